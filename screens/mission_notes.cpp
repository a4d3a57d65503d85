/*
 * Holds a level's mission notes in numbered slots and tells the notes window which of them to list
 * and what text to show. LoadFromPack gathers the bytes of a file, Load cuts them into lines, and
 * ParseLine turns a line into the note of one slot. Refresh then tests the filled slots against
 * the player's stats and the script globals and rebuilds the shown list. ShowNote maps a list
 * position back to its slot, and ScrollNote works on the slot chosen last. Loading overwrites
 * slots without emptying the others, so Clear has to come before it when a book is replaced, and
 * Refresh after it.
 */
#include "screens/mission_notes.h"

#include <platform/sys.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "characters/actor_stats.h"
#include "engine/files/pack_entry_source.h"

namespace {

// The cast matters where char is signed: there a byte such as 0xB0 is negative and would compare
// as less than 0x80.
bool IsLead(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

// Walks the text as the notes window wraps it, handing each finished line on.
template <typename Emit>
void WalkWrapped(std::string_view text, Emit emit) {
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        // The mark is two characters of the text, not a newline byte. It emits even an empty line,
        // so two marks in a row leave a blank line between paragraphs.
        if (ch == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            emit(line);
            line.clear();
            i += 2;
            continue;
        }
        // A lead byte that ends the text has no second byte and is taken alone, which keeps i
        // within the text.
        const size_t width = (IsLead(ch) && i + 1 < text.size()) ? 2 : 1;
        // With 13 bytes on the line a two-byte character would make 15, so the 13 bytes go out and
        // the character starts the next line.
        if (line.size() + width > static_cast<size_t>(kNoteLineBytes)) {
            emit(line);
            line.clear();
        }
        line.append(text.substr(i, width));
        i += width;
        // A full line goes out at once, so a break mark right after 14 bytes adds an empty line.
        if (line.size() == static_cast<size_t>(kNoteLineBytes)) {
            emit(line);
            line.clear();
        }
    }
    if (!line.empty()) emit(line);
}

// Whole-token integer; false for anything else (a blank, a trailing letter,
// a value beyond 32 bits).
bool ParseInt(std::string_view token, int32_t* out) {
    // The view has no terminator, which strtol needs, so the token is copied; 15 characters and
    // the zero just fill the buffer.
    if (token.empty() || token.size() > 15) return false;
    char buffer[16];
    token.copy(buffer, token.size());
    buffer[token.size()] = 0;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(buffer, &end, 10);
    // errno catches values too big for long, the range test those that fit only a 64-bit long, and
    // the end test leftover characters or a token without digits.
    if (errno != 0 || end != buffer + token.size() || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

std::string MissionNoteFileName(int level) {
    char name[64];
    std::snprintf(name, sizeof name, "..\\Data\\Database\\note%02d.txt", level);
    return name;
}

std::vector<std::string> WrapNoteText(std::string_view text) {
    std::vector<std::string> lines;
    WalkWrapped(text, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

std::vector<std::string> WrapNoteTextFrom(std::string_view text, float fraction) {
    const std::vector<std::string> all = WrapNoteText(text);
    if (fraction < 0.0f) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    const size_t first =
        static_cast<size_t>(static_cast<float>(text.size() / static_cast<size_t>(kNoteLineBytes)) * fraction);
    std::vector<std::string> shown;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i >= first || i + 1 == all.size()) shown.push_back(all[i]);
    }
    return shown;
}

void MissionNotes::Clear() {
    ResetList();
    for (auto& t : titles_) t.reset();
    for (auto& t : texts_) t.reset();
    for (auto& n : notes_) n = MissionNote{};
    current_ = 0;
}

// Empties the list in the book and in the view together, since both use the same row numbers. The
// notes and the current note stay.
void MissionNotes::ResetList() {
    shown_.fill(0);
    shownCount_ = 0;
    view_->ClearList();
}

void MissionNotes::AddToList(int note) {
    if (!HasNote(note) || shownCount_ >= kMissionNoteCount) return;
    // The count before the increment is both the view's row and the index in shown_, which lets
    // ShownNote translate a row back.
    view_->AddTitle(shownCount_, titles_[static_cast<size_t>(note)]->c_str());
    shown_[static_cast<size_t>(shownCount_)] = note;
    ++shownCount_;
}

int MissionNotes::ShownNote(int position) const {
    if (position < 0 || position >= shownCount_) return -1;
    return shown_[static_cast<size_t>(position)];
}

// A position outside the list changes neither the current note nor the text on view.
void MissionNotes::ShowNote(int position) {
    const int note = ShownNote(position);
    if (note < 0 || note >= kMissionNoteCount) return;
    current_ = note;
    if (texts_[static_cast<size_t>(note)]) view_->ShowText(texts_[static_cast<size_t>(note)]->c_str());
}

void MissionNotes::ScrollNote(float fraction) {
    if (current_ < 0 || current_ >= kMissionNoteCount || !texts_[static_cast<size_t>(current_)]) return;
    view_->ShowTextFrom(texts_[static_cast<size_t>(current_)]->c_str(), fraction);
}

// The pointer belongs to the slot's string and ends with it, when the slot is cleared or loaded
// again.
const char* MissionNotes::Title(int n) const {
    return HasNote(n) ? titles_[static_cast<size_t>(n)]->c_str() : nullptr;
}

const char* MissionNotes::Text(int n) const {
    return HasNote(n) && texts_[static_cast<size_t>(n)] ? texts_[static_cast<size_t>(n)]->c_str() : nullptr;
}

const MissionNote* MissionNotes::Note(int n) const {
    return HasNote(n) ? &notes_[static_cast<size_t>(n)] : nullptr;
}

bool MissionNotes::ParseLine(std::string_view line, int n, const char* name, size_t offset) {
    // Twelve numbers and the title, each ended by a tab; the rest is the text.
    std::array<std::string_view, 13> tokens;
    size_t pos = 0;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            // Only the title may lack its tab; it then runs to the end of the line and the text is
            // empty.
            if (t < 12) {
                static plat::LogLimiter limiter;
                limiter.Printf("MissionNotes: %s offset %zu: note %d has %zu of 13 fields; left out\n",
                               plat::EscapeLogText(name).c_str(), offset, n, t);
                return false;
            }
            tokens[t] = line.substr(pos);
            pos = line.size();
            break;
        }
        tokens[t] = line.substr(pos, tab - pos);
        pos = tab + 1;
    }
    // The first token may also end at a blank.
    const size_t blank = tokens[0].find(' ');
    if (blank != std::string_view::npos) tokens[0] = tokens[0].substr(0, blank);

    int32_t v[12];
    for (int i = 0; i < 12; ++i) {
        if (!ParseInt(tokens[static_cast<size_t>(i)], &v[i])) {
            static plat::LogLimiter limiter;
            limiter.Printf("MissionNotes: %s offset %zu: note %d field %d is not a number; left out\n",
                           plat::EscapeLogText(name).c_str(), offset, n, i + 1);
            return false;
        }
    }
    MissionNote note;
    for (int k = 0; k < 3; ++k) {
        const int32_t code = v[2 * k];
        MissionNote::Condition& c = note.conditions[static_cast<size_t>(k)];
        c.expected = v[2 * k + 1];
        // The indices keep their default of -1, which Refresh takes as no condition.
        if (code == -1) continue;
        // a, b and c name a word of the stats table: 0..2, 0..5, 0..4.
        if (code < 0 || code / 100 > 2 || (code / 10) % 10 > 5 || code % 10 > 4) {
            static plat::LogLimiter limiter;
            limiter.Printf(
                "MissionNotes: %s offset %zu: note %d condition %d names no table word; left out\n",
                plat::EscapeLogText(name).c_str(), offset, n, code);
            return false;
        }
        // Code 123 gives a = 1, b = 2, c = 3. The highest code accepted is 254; 260 fails because
        // its middle digit is above 5.
        c.a = code / 100;
        c.b = (code / 10) % 10;
        c.c = code % 10;
    }
    // Fields 7 to 12 hold three pairs of global number and expected value, so k = 1 reads v[8] and
    // v[9].
    for (int k = 0; k < 3; ++k) {
        MissionNote::GlobalTest& g = note.globals[static_cast<size_t>(k)];
        g.number = v[6 + 2 * k];
        g.expected = v[7 + 2 * k];
        if (g.number < -1) {
            static plat::LogLimiter limiter;
            limiter.Printf("MissionNotes: %s offset %zu: note %d global %d out of range; left out\n",
                           plat::EscapeLogText(name).c_str(), offset, n, g.number);
            return false;
        }
    }
    // Stored after every check has passed, so a rejected line leaves the slot as it was. The
    // title's presence is what HasNote tests.
    notes_[static_cast<size_t>(n)] = note;
    titles_[static_cast<size_t>(n)] = std::make_unique<std::string>(tokens[12]);
    texts_[static_cast<size_t>(n)] = std::make_unique<std::string>(line.substr(pos));
    return true;
}

int MissionNotes::Load(const uint8_t* data, size_t size, const char* name) {
    if (name == nullptr) name = "notes";
    const std::string_view all(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    size_t pos = 0;
    bool header = true;
    int n = 0;
    while (pos < all.size() && n < kMissionNoteCount) {
        const size_t start = pos;
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        pos = end + 1;
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A NUL ends the text of a line.
        const size_t nul = line.find('\0');
        if (nul != std::string_view::npos) line = line.substr(0, nul);
        // The first line is skipped whatever it holds, even when blank, and takes no note number.
        if (header) {
            header = false;
            continue;
        }
        if (line.size() >= kNoteFileLineMax) {
            static plat::LogLimiter limiter;
            limiter.Printf("MissionNotes: %s offset %zu: line longer than %zu bytes is cut\n",
                           plat::EscapeLogText(name).c_str(), start, kNoteFileLineMax - 1);
            line = line.substr(0, kNoteFileLineMax - 1);
        }
        const size_t first = line.find_first_not_of(" \t");
        // A blank line ends the book just as the end word does; lines after it are not read.
        if (first == std::string_view::npos) break;
        const std::string_view head = line.substr(first, line.find_first_of(" \t", first) - first);
        if (plat::EqualsIgnoringCase(head, "Endoffile")) break;
        ParseLine(line, n, name, start);
        // Counts rejected lines too, so a bad line does not shift the numbers of later notes; the
        // returned total includes them.
        ++n;
    }
    view_->ClearSelection();
    return n;
}

int MissionNotes::LoadFromPack(PackEntrySource& packs, const char* fileName) {
    if (fileName == nullptr) return 0;
    // The pack keys entries by the file name without its folder.
    const char* base = fileName;
    for (const char* p = fileName; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') base = p + 1;
    }
    // When the entry does not open, notes already held stay in place; just the view's selection is
    // cleared.
    if (!packs.OpenPackEntry(base, kPackDat)) {
        view_->ClearSelection();
        return 0;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    // A notes file is at most 100 lines of 2 KB; anything past that is not read.
    constexpr size_t kLimit = (kMissionNoteCount + 2) * kNoteFileLineMax;
    // The size is tested before each read, so the last chunk may pass the limit by less than 4096
    // bytes.
    for (size_t got; bytes.size() < kLimit && (got = packs.ReadPackEntry(kPackDat, chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    packs.ClosePackEntry(kPackDat);
    return Load(bytes.data(), bytes.size(), base);
}

void MissionNotes::Refresh(const ActorStats* stats, const GlobalReader& global) {
    ResetList();
    // Slots are visited in rising order, so the list follows the file. A note without any
    // comparison is listed on every refresh.
    for (int n = 0; n < kMissionNoteCount; ++n) {
        if (!HasNote(n)) continue;
        const MissionNote& note = notes_[static_cast<size_t>(n)];
        bool holds = true;
        for (const MissionNote::Condition& c : note.conditions) {
            if (c.a == -1 && c.b == -1 && c.c == -1) continue;
            // ParseLine has already limited a, b and c to the table's ranges, so the indices
            // passed here are within them.
            if (stats == nullptr || stats->GetTableEntry(c.a, c.b, c.c) != c.expected) holds = false;
        }
        for (const MissionNote::GlobalTest& g : note.globals) {
            if (g.number == -1) continue;
            // An empty reader fails just the notes that compare a global; the others can still be
            // listed.
            if (!global || global(g.number) != g.expected) holds = false;
        }
        if (holds) AddToList(n);
    }
    view_->ClearSelection();
}
