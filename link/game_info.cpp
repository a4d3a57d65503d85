/*
 * Packs the description of a running game into one short zero-free text and turns such a text back
 * into choice codes and a player list. Writing goes from PackBody, which lays out the bits, to
 * WriteGameInfoRecord, which escapes zero bytes and drops trailing players until the result fits.
 * Reading undoes this in the opposite order, the escapes first and then the bit fields in the
 * order PackBody wrote them, so a change on one side needs the same change on the other. The last
 * functions turn a record that was read into a row of the game list.
 */
#include "link/game_info.h"

#include <cstdio>
#include <cstring>

#include "link/bit_packet.h"

namespace gamelink {
namespace {

constexpr char kMagic[4] = {'Q', '7', 'g', 'M'};
// The longest escaped text a reader accepts (without its terminator).
constexpr size_t kMaxRecordText = 255;

// Packs the body with the first `listed` players (or no list) and returns the
// packed bytes.
std::vector<uint8_t> PackBody(int playerCount, const std::vector<GameInfoPlayer>* players, int listed,
                              const GameInfoDescription& g, bool* ok) {
    BitPacket p(kGameInfoCapacity);
    for (char c : kMagic) p.WriteBits(static_cast<uint8_t>(c), 8);
    // Holds the place of the length byte at index 4, which is filled in once the body is complete.
    p.WriteBits(1, 8);
    p.WriteBits(g.gameNumber, 16);
    p.WriteBits(g.levelNumber, 7);
    p.WriteString(g.gameName.c_str(), 5);
    p.WriteBits(static_cast<uint32_t>(playerCount), 3);
    p.WriteBits(g.password ? 1 : 0, 1);
    p.WriteBits(g.firstOption ? 1 : 0, 1);
    p.WriteBits(g.flagD ? 1 : 0, 1);
    p.WriteBits(g.flagB ? 1 : 0, 1);
    p.WriteBits(g.maxPlayers, 3);
    p.WriteBits(g.timeLimit, 3);
    p.WriteBits(g.optionA, 3);
    p.WriteBits(g.optionC, 3);
    if (players) {
        p.WriteBits(static_cast<uint32_t>(listed), 3);
        for (int i = 0; i < listed; ++i) {
            const GameInfoPlayer& pl = (*players)[static_cast<size_t>(i)];
            p.WriteString(pl.name.c_str(), 5);
            p.WriteBits(pl.level, 20);
            p.WriteBits(pl.kind, 20);
            p.WriteBits(pl.attribute306, 20);
        }
    } else {
        p.WriteBits(0, 3);
    }
    p.AlignToByte();
    *ok = !p.IsBad();
    std::vector<uint8_t> bytes(p.Data(), p.Data() + p.ByteCount());
    // The length counts the packed bytes before escaping, so the reader knows where the body ends
    // and the position list begins. A body over 255 bytes would not fit in this byte, but the
    // caller's length limit rejects it.
    if (bytes.size() > 4) bytes[4] = static_cast<uint8_t>(bytes.size());
    return bytes;
}

// A zero byte costs one extra character, its position after the body: 60 packed bytes with 4 zeros
// become 64 characters.
size_t EscapedLength(const std::vector<uint8_t>& bytes) {
    size_t zeros = 0;
    for (uint8_t b : bytes) zeros += b == 0;
    return bytes.size() + zeros;
}

}  // namespace

size_t WriteGameInfoRecord(int playerCount, const std::vector<GameInfoPlayer>* players,
                           const GameInfoDescription& game, bool lanFlag, char* out, size_t capacity) {
    (void)lanFlag;  // the same record serves both kinds of search
    if (!out || capacity == 0) return 0;
    out[0] = '\0';
    // The count is a 3-bit field and stays as given when the list below gets shorter: 4 players
    // with room for 2 go out as count 4 and a list of 2.
    playerCount &= 7;
    int listed = 0;
    if (players) {
        listed =
            playerCount < static_cast<int>(players->size()) ? playerCount : static_cast<int>(players->size());
    }
    const size_t limit = capacity - 1 < kMaxRecordText ? capacity - 1 : kMaxRecordText;
    // Leave out trailing players until the escaped text fits.
    for (; listed >= 0; --listed) {
        bool ok = false;
        const std::vector<uint8_t> bytes = PackBody(playerCount, players, listed, game, &ok);
        if (!ok || EscapedLength(bytes) > limit) continue;
        size_t len = 0;
        for (uint8_t b : bytes) out[len++] = b == 0 ? '$' : static_cast<char>(b);
        // Positions go out as raw bytes. None of them can be zero and end the text early, since
        // indexes 0 to 4 hold the magic and a nonzero length.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == 0) out[len++] = static_cast<char>(static_cast<uint8_t>(i));
        }
        out[len] = '\0';
        return len;
    }
    // Reached when the record is too long even with an empty list; `out` still holds the empty
    // text set at the start.
    return 0;
}

std::string WriteGameInfoRecord(int playerCount, const std::vector<GameInfoPlayer>* players,
                                const GameInfoDescription& game, bool lanFlag) {
    char buf[kGameInfoCapacity];
    const size_t len = WriteGameInfoRecord(playerCount, players, game, lanFlag, buf, sizeof buf);
    return std::string(buf, len);
}

bool ReadGameInfoRecord(const char* text, uint32_t* gameNumber, int* playerCount, uint32_t* levelNumber,
                        GameChoices* choices, std::vector<GameInfoPlayer>* players) {
    if (!text) return false;
    // The scan stops at 256 bytes, so a text without a terminator is not read past that point, and
    // a result of 256 means too long.
    const size_t len = strnlen(text, kMaxRecordText + 1);
    if (len > kMaxRecordText || len < 5) return false;
    uint8_t buf[kMaxRecordText + 1];
    std::memcpy(buf, text, len);
    if (std::memcmp(buf, kMagic, 4) != 0) return false;
    const size_t n = buf[4];
    if (n < 5 || n > len) return false;
    for (size_t i = n; i < len; ++i) {
        const size_t pos = buf[i];
        // A position must lie after the length byte and inside the body. A '$' whose index is not
        // listed is real data and stays.
        if (pos <= 4 || pos >= n) return false;
        buf[pos] = 0;
    }
    uint32_t game = 0, level = 0, count = 0, pw = 0, first = 0, flagD = 0, flagB = 0, maxp = 0, tl = 0,
             oa = 0, oc = 0;
    char name[33];
    std::vector<uint8_t> padded(buf + 5, buf + n);
    padded.push_back(0);  // closing byte 0: every byte of the body is data
    BitPacket in(0);
    in.AttachReceived(padded.data(), padded.size());
    in.ReadBits(&game, 16);
    in.ReadBits(&level, 7);
    in.ReadString(name, sizeof name, 5);
    in.ReadBits(&count, 3);
    in.ReadBits(&pw, 1);
    in.ReadBits(&first, 1);
    in.ReadBits(&flagD, 1);
    in.ReadBits(&flagB, 1);
    in.ReadBits(&maxp, 3);
    in.ReadBits(&tl, 3);
    in.ReadBits(&oa, 3);
    in.ReadBits(&oc, 3);
    // The reads above are not checked one by one; this test catches a body that ended too early.
    if (in.IsBad() || maxp < 2 || maxp > 4) return false;
    std::vector<GameInfoPlayer> list;
    if (players) {
        uint32_t listed = 0;
        in.ReadBits(&listed, 3);
        for (uint32_t i = 0; i < listed && !in.IsBad(); ++i) {
            GameInfoPlayer pl;
            char pname[33];
            in.ReadString(pname, sizeof pname, 5);
            pl.name = pname;
            in.ReadBits(&pl.level, 20);
            in.ReadBits(&pl.kind, 20);
            in.ReadBits(&pl.attribute306, 20);
            list.push_back(pl);
        }
        if (in.IsBad()) return false;
    }
    // Results are stored from here on, after the last check, so a refused record leaves the
    // caller's values untouched.
    if (gameNumber) *gameNumber = game;
    if (levelNumber) *levelNumber = level;
    if (playerCount) *playerCount = static_cast<int>(count);
    if (choices) {
        choices->gameName = name;
        choices->codes[0] = pw ? kChoicePassword : kChoiceNoPassword;
        choices->codes[1] = first ? kChoiceFirstOptionOn : kChoiceFirstOptionOff;
        // A wire value of 4 gives 61011 + 2 = 61013; the range test above keeps the result within
        // 61011 to 61013.
        choices->codes[2] = kChoiceMaxPlayers2 + (maxp - 2);
        if (tl >= 1 && tl <= 5) choices->codes[3] = kChoiceTimeLimit1 + (tl - 1);
        if (oa >= 1 && oa <= 5) choices->codes[4] = kChoiceOptionA1 + (oa - 1);
        choices->codes[5] = flagB ? kChoiceFlagBOn : kChoiceFlagBOff;
        if (oc >= 1 && oc <= 5) choices->codes[6] = kChoiceOptionC1 + (oc - 1);
        choices->codes[7] = flagD ? kChoiceFlagDOn : kChoiceFlagDOff;
    }
    if (players) *players = std::move(list);
    return true;
}

std::string GameVersionText(uint32_t gameNumber) {
    // Game number 2107 leaves 107 and is shown as "1.07"; the thousands are dropped.
    const uint32_t v = gameNumber % 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%02u", v / 100, v % 100);
    return buf;
}

void AddFoundGameRow(GameListView& view, int key, uint32_t levelNumber, uint32_t gameNumber,
                     const GameChoices& choices, int playerCount, uint32_t roundTrip) {
    FoundGameRow row;
    row.key = key;
    row.gameName = choices.gameName;
    row.levelName = view.LevelName(levelNumber);
    row.playerCount = playerCount;
    // Undoes the coding of ReadGameInfoRecord: 61013 - 61011 + 2 = 4. The caller must pass a
    // maximum-players code in codes[2].
    row.maxPlayers = static_cast<int>(choices.codes[2] - kChoiceMaxPlayers2) + 2;
    row.versionText = GameVersionText(gameNumber);
    row.optionText = view.GameString(choices.codes[1] == kChoiceFirstOptionOn ? 51 : 52);
    row.roundTrip = roundTrip;
    row.passwordText = view.GameString(choices.codes[0] == kChoicePassword ? 51 : 52);
    view.AddGameRow(row);
}

}  // namespace gamelink
