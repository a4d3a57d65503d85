/*
 * Checks how note text is cut into display lines, how a notes file is parsed, which notes the
 * player's state lets through, and that written files read back the same. The gating tests build a
 * file in memory, load it into MissionNotes and call Refresh, which tests the conditions against
 * the stats and globals and sends the passing titles to the attached view. FakeView records those
 * calls, so results are read from its fields. Rows on screen and notes in the file are numbered
 * separately, and ShownNote turns the first into the second.
 */
#include "screens/mission_notes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "screens/mission_notes_writer.h"

namespace {

using Lines = std::vector<std::string>;

// Twelve numbers, the title and the text of one note line.
std::string NoteLine(const std::vector<int>& numbers, const std::string& title, const std::string& text) {
    // A tab follows each number, so with twelve numbers the title is the thirteenth field. Passing
    // fewer numbers moves the title into a number's place, which the bad-line test relies on.
    std::string s;
    for (int n : numbers) s += std::to_string(n) + "\t";
    return s + title + "\t" + text + "\r\n";
}

// Six pairs of what to test and the value expected: three on stats words, then three on globals. A
// first number of -1 leaves the pair unused, so this note has no conditions.
const std::vector<int> kAlways = {-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0};

class FakeView : public NotesView {
  public:
    void ClearList() override { rows.clear(); }
    void AddTitle(int row, const char* title) override {
        // Titles must arrive in row order from 0 after ClearList, or rows would no longer mirror
        // the screen.
        EXPECT_EQ(row, static_cast<int>(rows.size()));
        rows.emplace_back(title);
    }
    void ShowText(const char* text) override { shown = text; }
    // std::to_string prints six decimals, so scrolling "Two tests" to 0.5 records "Two
    // tests0.500000".
    void ShowTextFrom(const char* text, float fraction) override { shown = text + std::to_string(fraction); }
    void ClearSelection() override { ++selectionCleared; }
    Lines rows;
    std::string shown;
    int selectionCleared = 0;
};

// Returns the number of note lines read, rejected ones included.
int Load(MissionNotes& notes, const std::string& file) {
    return notes.Load(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "note01.txt");
}

}  // namespace

// A line holds 14 bytes, so 30 letters give 14, 14 and 2. The break is the two characters
// backslash and n, not a newline byte. Leading breaks give empty lines, but one at the very end
// adds none.
TEST(MissionNoteWrap, BreaksEscapesAndTwoByteCharacters) {
    const std::string big5 = "\xA4\x40";  // one two-byte character
    const std::string gong = "\xA5\x5C";  // its second byte is a backslash
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {std::string(30, 'a'), {std::string(14, 'a'), std::string(14, 'a'), "aa"}},
        {"ab\\ncd", {"ab", "cd"}},
        {"ab\\n", {"ab"}},
        {"\\n\\nx", {"", "", "x"}},
        {"", {}},
        // 13 bytes then a two-byte character: it moves whole to the next line.
        {std::string(13, 'a') + big5 + "b", {std::string(13, 'a'), big5 + "b"}},
        // Seven characters fill a line exactly.
        {big5 + big5 + big5 + big5 + big5 + big5 + big5 + "z",
         {big5 + big5 + big5 + big5 + big5 + big5 + big5, "z"}},
        // A trail byte of '\' followed by "n" is not a line break.
        {"a" + gong + "nb", {"a" + gong + "nb"}},
        // A lead byte at the very end stays a single byte.
        {"ab\xA4", {"ab\xA4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapNoteText(c.text), c.lines) << c.text;
}

TEST(MissionNoteWrap, ScrollingStartsAtTheFractionsLine) {
    std::string text;
    for (char ch = 'a'; ch < 'f'; ++ch) text += std::string(14, ch);  // 70 bytes, five lines
    // Half of five lines is 2.5, which must start at index 2, the 'c' line, leaving c, d and e.
    const Lines from = WrapNoteTextFrom(text, 0.5f);
    ASSERT_EQ(from.size(), 3u);
    EXPECT_EQ(from[0], std::string(14, 'c'));
    // The last line is always shown, even scrolled past.
    EXPECT_EQ(WrapNoteTextFrom(text + "zz", 1.0f), Lines{"zz"});
    // Fractions outside 0 to 1 act as the nearest end: 7 shows the last line, -1 the whole text.
    EXPECT_EQ(WrapNoteTextFrom(text, 7.0f), Lines{std::string(14, 'e')});
    EXPECT_EQ(WrapNoteTextFrom(text, -1.0f).size(), 5u);
}

TEST(MissionNotes, GatedByStatsWordsAndGlobals) {
    std::string file = "header\r\n";
    file += NoteLine(kAlways, "Always", "Go north.");
    // 123 is split into the digits 1, 2 and 3, which name the stats table entry; 7 is the value it
    // must hold.
    file += NoteLine({123, 7, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0}, "Word93", "The gate");
    // Needs three things at once: entry (0, 0, 0) equal to 1, entry (2, 5, 4) equal to 2, and
    // global 5 equal to 9.
    file += NoteLine({0, 1, 254, 2, -1, 0, 5, 9, -1, 0, -1, 0}, "Both", "Two tests");
    file += "Endoffile\r\n";
    file += NoteLine(kAlways, "After", "never read");
    MissionNotes notes;
    FakeView view;
    notes.SetView(&view);
    // Three, not four: reading stops at "Endoffile", and the header line is not counted.
    EXPECT_EQ(Load(notes, file), 3);
    EXPECT_EQ(view.selectionCleared, 1);
    const MissionNote* gate = notes.Note(1);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->conditions[0].a * 100 + gate->conditions[0].b * 10 + gate->conditions[0].c, 123);

    std::map<int, int> globals;
    // The map's operator[] gives 0 for a global not set yet, so global 5 fails its test until it
    // is made 9.
    auto global = [&](int32_t n) { return globals[n]; };
    ActorStats stats;
    notes.Refresh(&stats, global);
    EXPECT_EQ(view.rows, Lines{"Always"});

    // Condition 123 reads the word SetTableEntry(1, 2, 3) writes: word 93.
    stats.SetTableEntry(1, 2, 3, 7);
    EXPECT_EQ(stats.Words()[93], 7);
    stats.SetTableEntry(0, 0, 0, 1);
    stats.SetTableEntry(2, 5, 4, 2);
    globals[5] = 9;
    notes.Refresh(&stats, global);
    EXPECT_EQ(view.rows, (Lines{"Always", "Word93", "Both"}));

    // A write that makes a condition false takes the note off; file order stays.
    stats.SetTableEntry(1, 2, 3, 0);
    notes.Refresh(&stats, global);
    EXPECT_EQ(view.rows, (Lines{"Always", "Both"}));
    // Row 1 is now note 2, because note 1 dropped out of the list. ShowNote below takes the row,
    // while Current gives the note.
    EXPECT_EQ(notes.ShownNote(1), 2);

    notes.ShowNote(1);
    EXPECT_EQ(notes.Current(), 2);
    EXPECT_EQ(view.shown, "Two tests");
    notes.ShowNote(2);  // past the shown list: nothing changes
    notes.ShowNote(-1);
    EXPECT_EQ(notes.Current(), 2);
    notes.ScrollNote(0.5f);
    EXPECT_EQ(view.shown, "Two tests0.500000");

    // No local player: stats conditions do not hold.
    notes.Refresh(nullptr, global);
    EXPECT_EQ(view.rows, Lines{"Always"});
}

// A rejected line still uses up its number, so the one usable note is found at index 5, its place
// in the file.
TEST(MissionNotes, BadLinesAreLeftOutAndNumberingKept) {
    std::string file = "header\r\n";
    file += NoteLine({345, 1, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0}, "NoSuchWord", "a > 2");
    file += NoteLine({-1, 0, -1, 0, -1, 0, -7, 0, -1, 0, -1, 0}, "BadGlobal", "x");
    // The empty title lands in the twelfth number's field, where no number can be read.
    file += NoteLine({-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1}, "", "");  // only 11 numbers before the title
    file += "-1\t0\tx1\t0\t-1\t0\t-1\t0\t-1\t0\t-1\t0\tNotANumber\ttext\r\n";
    file += "12\t1\r\n";  // short line
    file += NoteLine(kAlways, "Good", "kept");
    MissionNotes notes;
    FakeView view;
    notes.SetView(&view);
    EXPECT_EQ(Load(notes, file), 6);
    for (int n = 0; n < 5; ++n) EXPECT_FALSE(notes.HasNote(n)) << n;
    EXPECT_STREQ(notes.Title(5), "Good");
    // Null stats and a null globals function are accepted here, as the one remaining note has no
    // conditions to look up.
    notes.Refresh(nullptr, nullptr);
    EXPECT_EQ(view.rows, Lines{"Good"});
}

TEST(MissionNotes, HeaderOnlyAndHundredNoteLimit) {
    MissionNotes notes;
    // No view is attached yet, so loading has to work without one.
    EXPECT_EQ(Load(notes, "header only\r\n"), 0);
    EXPECT_EQ(notes.Load(nullptr, 0, nullptr), 0);

    // This header ends in a bare line feed, while the other files use CR LF; both must end the
    // line.
    std::string file = "header\n";
    for (int i = 0; i < 120; ++i) file += NoteLine(kAlways, "T" + std::to_string(i), "text");
    // Of 120 lines the first 100 are kept, T0 to T99, and the return value counts just those.
    EXPECT_EQ(Load(notes, file), kMissionNoteCount);
    FakeView view;
    notes.SetView(&view);
    notes.Refresh(nullptr, nullptr);
    EXPECT_EQ(notes.ShownCount(), kMissionNoteCount);
    EXPECT_EQ(view.rows.back(), "T99");

    notes.Clear();
    EXPECT_EQ(notes.ShownCount(), 0);
    EXPECT_FALSE(notes.HasNote(0));
    EXPECT_EQ(MissionNoteFileName(1), "..\\Data\\Database\\note01.txt");
}

TEST(MissionNotes, WriterRoundTrip) {
    MissionNoteSource gated;
    // Digits 1, 3 and 1 with expected value 2: the file must carry this as the pair 131 and 2.
    gated.note.conditions[0] = {1, 3, 1, 2};
    gated.note.globals[2] = {4, 1};
    gated.title = "Gate";
    // Holds a line break mark and a two-byte character ending in a backslash; both must come back
    // byte for byte, not converted.
    gated.text = "line\\nnext \xA5\x5C";
    const std::string file = FormatMissionNotesFile({MissionNoteSource{{}, "Plain", ""}, gated});
    MissionNotes notes;
    ASSERT_EQ(Load(notes, file), 2);
    EXPECT_STREQ(notes.Title(0), "Plain");
    EXPECT_STREQ(notes.Text(0), "");
    const MissionNote* n = notes.Note(1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->conditions[0].a * 100 + n->conditions[0].b * 10 + n->conditions[0].c, 131);
    EXPECT_EQ(n->conditions[0].expected, 2);
    // Conditions left at their defaults must be written as -1, or the note would gain a test on
    // reading.
    EXPECT_EQ(n->conditions[1].a, -1);
    EXPECT_EQ(n->globals[2].number, 4);
    EXPECT_STREQ(notes.Text(1), gated.text.c_str());
}
