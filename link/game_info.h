// The game-information record "Q7gM" that a game server answers discovery
// queries with: a bit-packed body made safe for a zero-terminated text by
// replacing each zero byte with '$' and listing the positions after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gamelink {

constexpr size_t kGameInfoCapacity = 256;

// Choice codes of the game creation screen.
enum GameChoiceCode : uint32_t {
    kChoicePassword = 61005,
    kChoiceNoPassword = 61006,
    kChoiceFirstOptionOn = 61009,
    kChoiceFirstOptionOff = 61010,
    kChoiceMaxPlayers2 = 61011,
    kChoiceTimeLimit1 = 61014,
    kChoiceOptionA1 = 61019,
    kChoiceFlagBOn = 61024,
    kChoiceFlagBOff = 61025,
    kChoiceOptionC1 = 61026,
    kChoiceFlagDOn = 61031,
    kChoiceFlagDOff = 61032,
};

// What a server says about its game (filled by the game server from its
// game description).
struct GameInfoDescription {
    uint32_t gameNumber = 0;   // 16 bits on the wire; shown as major.minor
    uint32_t levelNumber = 0;  // 7 bits
    std::string gameName;      // str(5)
    bool password = false;
    bool firstOption = false;
    bool flagD = false;       // the option of codes 61031/61032
    bool flagB = false;       // the option of codes 61024/61025
    uint32_t maxPlayers = 0;  // 2..4 for a listed game
    uint32_t timeLimit = 0;   // 1..5
    uint32_t optionA = 0;     // 1..5, codes 61019..61023
    uint32_t optionC = 0;     // 1..5, codes 61026..61030
};

// One player of the record: the stats record's name and its attributes 308
// (level), 303 (character kind) and 306.
struct GameInfoPlayer {
    std::string name;
    uint32_t level = 0;
    uint32_t kind = 0;
    uint32_t attribute306 = 0;
};

// The eight choice codes in the order password, first option, maximum
// players, time limit, option 61019.., flag 61024/5, option 61026.., flag
// 61031/2, and the game name.
struct GameChoices {
    uint32_t codes[8] = {};
    std::string gameName;
};

// Writes the escaped record into `out` (at most capacity bytes, terminator
// included; capacity is normally 256) and returns its length without the
// terminator, or 0 when even the fixed part does not fit. Players that would
// make the escaped text overflow are left out (the player list count says how
// many follow). `players` may be null (no list).
size_t WriteGameInfoRecord(int playerCount, const std::vector<GameInfoPlayer>* players,
                           const GameInfoDescription& game, bool lanFlag, char* out, size_t capacity);
std::string WriteGameInfoRecord(int playerCount, const std::vector<GameInfoPlayer>* players,
                                const GameInfoDescription& game, bool lanFlag);

// False when the text is no valid record (no magic, longer than 255, broken
// positions, short body, maximum players outside 2..4). `choices` keeps the
// caller's code for a 3-bit option outside 1..5. `players` may be null.
bool ReadGameInfoRecord(const char* text, uint32_t* gameNumber, int* playerCount, uint32_t* levelNumber,
                        GameChoices* choices, std::vector<GameInfoPlayer>* players);

// "%d.%02d" of (game number mod 1000) / 100 and (game number mod 1000) mod 100.
std::string GameVersionText(uint32_t gameNumber);

// One row of the lobby screen's game list, as the found-game list makes it.
// The row is named by its game's key (SessionClient::GetFoundGameKey), not
// by its place: the list may lose a game while the player chooses.
struct FoundGameRow {
    int key = 0;
    std::string gameName;
    std::string levelName;
    int playerCount = 0;
    int maxPlayers = 0;
    std::string versionText;
    std::string optionText;
    uint32_t roundTrip = 0;
    std::string passwordText;
};

// What a found-game row needs from the game: the level list, the string
// table and the lobby screen's list. The protocol client provides it.
class GameListView {
  public:
    virtual ~GameListView() = default;
    virtual std::string LevelName(uint32_t levelNumber) = 0;
    // String-table entry by number (51 and 52 are the yes and no marks).
    virtual std::string GameString(int id) = 0;
    // Adds the row, or rewrites the one with the same key.
    virtual void AddGameRow(const FoundGameRow& row) = 0;
    // Removes the rows whose keys are not in `keys` (games no longer found).
    virtual void KeepRows(const std::vector<int>& keys) = 0;
    // Empties the list before a new search or lobby list.
    virtual void ClearRows() = 0;
};

void AddFoundGameRow(GameListView& view, int key, uint32_t levelNumber, uint32_t gameNumber,
                     const GameChoices& choices, int playerCount, uint32_t roundTrip);

}  // namespace gamelink
