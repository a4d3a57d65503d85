// The level's book of mission notes: short titled texts that the notes
// window lists while their conditions hold (up to three words of the local
// player's stats table and up to three script globals). The world replaces
// the book on every level and asks it to refresh when those values may have
// changed. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ActorStats;
class PackEntrySource;

constexpr int kMissionNoteCount = 100;
constexpr int kNoteLineBytes = 14;  // bytes per wrapped line of the notes window
constexpr size_t kNoteFileLineMax = 2048;

// The notes file of a level: "..\Data\Database\note%02d.txt".
std::string MissionNoteFileName(int level);

// A note text cut into the notes window's lines: 14 bytes a line, a
// backslash followed by "n" ends a line, and a two-byte character is never
// split (it moves whole to the next line).
std::vector<std::string> WrapNoteText(std::string_view text);
// The lines shown when the text is scrolled to `fraction` (0..1): wrapped
// lines before int(length / 14 * fraction) are skipped; the last line is
// always shown.
std::vector<std::string> WrapNoteTextFrom(std::string_view text, float fraction);

struct MissionNote {
    struct Condition {
        int32_t a = -1, b = -1, c = -1;  // all -1: no condition
        int32_t expected = 0;
    };
    struct GlobalTest {
        int32_t number = -1;  // -1: no comparison
        int32_t expected = 0;
    };
    std::array<Condition, 3> conditions{};
    std::array<GlobalTest, 3> globals{};
};

// The notes window as the book drives it. The defaults stand in until the
// in-game notes window exists.
class NotesView {
  public:
    virtual ~NotesView() = default;
    virtual void ClearList() {}
    // Appends a row with the title; `row` is its position in the shown list.
    virtual void AddTitle(int /*row*/, const char* /*title*/) {}
    virtual void ShowText(const char* /*text*/) {}
    virtual void ShowTextFrom(const char* /*text*/, float /*fraction*/) {}
    // Leaves no row highlighted or selected.
    virtual void ClearSelection() {}
};

class MissionNotes {
  public:
    // Reads a script global by number.
    using GlobalReader = std::function<int32_t(int32_t)>;

    MissionNotes() = default;

    void SetView(NotesView* view) { view_ = view ? view : &standIn_; }

    void Clear();
    void ResetList();
    void AddToList(int note);
    // Makes the note at shown-list position `position` current and shows it.
    void ShowNote(int position);
    void ScrollNote(float fraction);

    // Reads a notes file from its bytes (`name` for log lines). A line with a
    // value out of range or too few tokens is logged and its note left empty
    // (never shown); numbering keeps file order. Returns the notes read.
    int Load(const uint8_t* data, size_t size, const char* name);
    // Reads the file from the "dat" pack; a missing file leaves the book empty.
    int LoadFromPack(PackEntrySource& packs, const char* fileName);

    // Rebuilds the shown list: every note whose used comparisons all hold.
    // Null stats: conditions on stats words do not hold.
    void Refresh(const ActorStats* stats, const GlobalReader& global);

    int Current() const { return current_; }
    int ShownCount() const { return shownCount_; }
    int ShownNote(int position) const;
    bool HasNote(int n) const { return n >= 0 && n < kMissionNoteCount && titles_[static_cast<size_t>(n)]; }
    const char* Title(int n) const;
    const char* Text(int n) const;
    const MissionNote* Note(int n) const;

  private:
    bool ParseLine(std::string_view line, int n, const char* name, size_t offset);

    int current_ = 0;
    int shownCount_ = 0;
    std::array<int32_t, kMissionNoteCount> shown_{};
    std::array<MissionNote, kMissionNoteCount> notes_{};
    std::array<std::unique_ptr<std::string>, kMissionNoteCount> titles_{};
    std::array<std::unique_ptr<std::string>, kMissionNoteCount> texts_{};
    NotesView standIn_;
    NotesView* view_ = &standIn_;
};
