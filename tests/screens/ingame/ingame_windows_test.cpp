// The character state, notes, game settings, quiz and result board windows
// driven by injected pointer and keys on a null engine: what each shows, the
// pad and keyboard focus moves, what reaches the world, the notes book and
// the game mode, and the layout per display size.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screens/ingame/character_state_screen.h"
#include "screens/ingame/game_settings_screen.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/quiz_dialog.h"
#include "screens/ingame/team_result_board.h"
#include "tests/screens/ingame/fake_ingame_context.h"
#include "tests/ui/ui_fixture.h"
#include "ui/list_box.h"
#include "ui/ui_input.h"

using namespace ui_test;
using namespace ingame_test;

namespace {

// Drives the in-game windows through injected mouse and key events and checks what is shown, where
// the pointer rests and which calls reach the fake context. A test first calls Create, which
// builds the windows hidden on the shared ui_, and then opens a screen through its static
// functions. Results are read back from three places: the handles returned by Words, widget state
// queried by message, and the counters and call list kept in ctx_. Keys also move the pointer, so
// many checks compare the pointer with a widget's centre to prove that the focus moved.
class InGameWindowsTest : public UiTest {
  protected:
    // The base set-up runs first because the lines after it already use ui_. The list key layout
    // and key time are set again here so that no list state carries over from an earlier test.
    void SetUp() override {
        UiTest::SetUp();
        ui_.SetListKeyLayout(1);
        ui_.ResetListKeyTime();
        ctx_ = std::make_unique<FakeInGameContext>(ui_);
    }
    // The context works on ui_, so it is released before the base fixture tears down.
    void TearDown() override {
        ctx_.reset();
        UiTest::TearDown();
    }
    // Kept apart from SetUp so that a test can choose the display mode. The layout test passes 1
    // to 3, the others take mode 1.
    void Create(int mode = 1) { ctx_->CreateWindows(mode); }
    GameScreenHandles& Words() { return ctx_->Windows(); }

    // A zero handle, or one that no longer resolves to a widget, counts as not shown. A negative
    // check therefore passes for a destroyed window as well as for a hidden one.
    bool Shown(UiHandle h) { return h && W(h) && W(h)->Visible(); }
    UiHandle In(UiHandle parent, int id) { return ui_.FindChild(parent, id); }
    // Halves are cut to whole pixels: a widget at x 10 with width 25 gives 22. The handle must
    // resolve, since the widget is read without a null check.
    UiPoint Centre(UiHandle h) {
        Widget* w = W(h);
        const UiPoint p = w->ScreenPosition();
        return UiPoint{p.x + w->width / 2, p.y + w->height / 2};
    }
    UiPoint Pointer() {
        UiPoint p{};
        ui_.GetDragLayerPosition(&p);
        return p;
    }
    // Demands the exact centre, not just a point inside the widget. This tells a pointer placed by
    // the focus code from one that merely happens to lie over the widget, and it must use the same
    // rounding as Centre.
    bool PointerOn(UiHandle h) {
        const UiPoint c = Centre(h), p = Pointer();
        return c.x == p.x && c.y == p.y;
    }
    // The move comes before the press so that hover handling sees the widget first, as with a real
    // mouse. A failed ASSERT leaves only this helper, and the calling test goes on.
    void Click(UiHandle h) {
        ASSERT_NE(h, 0u);
        const UiPoint c = Centre(h);
        ui_.Input().MouseMove(c.x, c.y);
        ui_.Input().LButtonDown(c.x, c.y);
        ui_.Input().LButtonUp(c.x, c.y);
    }
    void RightClick(UiHandle h) {
        ASSERT_NE(h, 0u);
        const UiPoint c = Centre(h);
        ui_.Input().MouseMove(c.x, c.y);
        ui_.Input().RButtonDown(c.x, c.y);
    }
    // The test clock moves on by 200 before the press, so successive keys never share a time and
    // are not taken as coming at the same instant.
    void Key(int k) {
        g_now += 200;
        ui_.Input().KeyDown(k);
        ui_.Input().KeyUp(k);
    }
    // The marker for an absent page or item differs from an empty string, so a test can tell "no
    // such item" from "item with empty text".
    std::string ItemText(UiHandle parent, int id) {
        TextItem* t = W(parent) ? W(parent)->FindItem(id) : nullptr;
        return t ? t->text : "<none>";
    }
    // The slider writes its position through the pointer passed as the message parameter. If
    // nothing answers, the result stays -1, which none of the expected positions equals.
    int SliderAt(UiHandle slider) {
        int32_t q = -1;
        ui_.SendMessage(slider, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&q), 0);
        return q;
    }
    // Drops the y positions so that wrapping can be compared as plain strings; the tests check y
    // separately.
    std::vector<std::string> Texts(const std::vector<NotesScreen::Line>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(l.text);
        return out;
    }

    std::unique_ptr<FakeInGameContext> ctx_;
};

// ---------------------------------------------------------------- character state

TEST_F(InGameWindowsTest, CharacterStatePagesHoldTheRecordsFiguresOnTheirOwnPage) {
    Create();
    GameScreenHandles& w = Words();
    // What the front end writes for a level 12 fighter.
    const struct {
        int id;
        const char* text;
        // The page on which the text must appear. SetText takes no page, so the id alone decides:
        // in this table 30005 to 30015 go to the base page and 30016 to 30028 to the weapon page.
        bool weapon;
    } figures[] = {
        {30005, "Arden", false},   {30006, "12", false},       {30007, "3400", false},
        {30008, "600", false},     {30009, "80 / 120", false}, {30012, "14 - 22", false},
        {30015, "   2500", false}, {30016, "7", true},         {30020, "31", true},
        {30027, "5", true},        {30028, "   2500", true},
    };
    for (const auto& f : figures) CharacterStateScreen::SetText(*ctx_, f.text, f.id);
    // Checked in a second pass, after all the writes, so a figure that overwrote another one would
    // show up. The second expectation proves that the text did not land on both pages.
    for (const auto& f : figures) {
        EXPECT_EQ(ItemText(f.weapon ? w.stateWeaponPage : w.stateBasePage, f.id), f.text) << f.id;
        EXPECT_EQ(ItemText(f.weapon ? w.stateBasePage : w.stateWeaponPage, f.id), "<none>") << f.id;
    }
    CharacterStateScreen::SetText(*ctx_, "13", 30006);
    EXPECT_EQ(ItemText(w.stateBasePage, 30006), "13") << "a new value replaces the old";
    // These ids lie just outside the table's range of 30005 to 30028. Writing to 30029 must not
    // create an item on the weapon page.
    CharacterStateScreen::SetText(*ctx_, "x", 30029);
    CharacterStateScreen::SetText(*ctx_, "x", 30004);
    EXPECT_EQ(ItemText(w.stateWeaponPage, 30029), "<none>");
    EXPECT_FALSE(Shown(w.stateRoot)) << "the window is built hidden";
}

TEST_F(InGameWindowsTest, CharacterStateTabsByMouseAndPad) {
    Create();
    GameScreenHandles& w = Words();
    CharacterStateScreen::Open(*ctx_);
    ASSERT_TRUE(Shown(w.stateRoot));
    EXPECT_TRUE(Shown(w.stateBasePage));
    EXPECT_FALSE(Shown(w.stateWeaponPage));
    EXPECT_TRUE(PointerOn(In(w.stateBasePage, CharacterStateScreen::kBaseTab)));

    // Moving the focus to a tab switches the page at once, with no confirming key. The pointer
    // must then rest on the weapon page's own tab widget, because the base page is hidden.
    Key(vk::kNumpad6);
    EXPECT_TRUE(Shown(w.stateWeaponPage));
    EXPECT_FALSE(Shown(w.stateBasePage));
    EXPECT_EQ(ctx_->FocusControl(), CharacterStateScreen::kWeaponTab);
    EXPECT_TRUE(PointerOn(In(w.stateWeaponPage, CharacterStateScreen::kWeaponTab)));
    Key(vk::kNumpad6);
    EXPECT_EQ(ctx_->FocusColumn(), 1) << "no wrap past the weapon tab";
    EXPECT_TRUE(Shown(w.stateWeaponPage));

    Key(vk::kNumpad4);
    EXPECT_TRUE(Shown(w.stateBasePage));
    EXPECT_EQ(ctx_->FocusControl(), CharacterStateScreen::kBaseTab);
    Key(vk::kNumpad4);
    EXPECT_EQ(ctx_->FocusColumn(), 0);

    // Each page has its own widget for the tab that leads to the other page, so a click has to use
    // the one on the page now shown.
    Click(In(w.stateBasePage, CharacterStateScreen::kBasePageWeaponTab));
    EXPECT_TRUE(Shown(w.stateWeaponPage));
    Click(In(w.stateWeaponPage, CharacterStateScreen::kWeaponPageBaseTab));
    EXPECT_TRUE(Shown(w.stateBasePage));
    EXPECT_FALSE(Shown(w.stateWeaponPage));
}

// ---------------------------------------------------------------- every window closes

TEST_F(InGameWindowsTest, EachWindowClosesWithEscapeAndOnARightClick) {
    Create();
    GameScreenHandles& w = Words();
    // One row per window. The members root and flag are pointers to members, so the same loop body
    // can read the right handle and open flag from w for any row.
    const struct Window {
        const char* name;
        void (*open)(InGameScreenContext&);
        UiHandle GameScreenHandles::*root;
        uint8_t GameScreenHandles::*flag;
        int hudButton;  // 0: the system menu comes back instead
    } windows[] = {
        {"character state", CharacterStateScreen::Open, &GameScreenHandles::stateRoot,
         &GameScreenHandles::stateOpen, 2},
        {"notes", NotesScreen::Open, &GameScreenHandles::notesRoot, &GameScreenHandles::notesOpen, 3},
        {"settings", GameSettingsScreen::Open, &GameScreenHandles::settingsRoot,
         &GameScreenHandles::settingsOpen, 0},
        {"save question", [](InGameScreenContext& c) { QuizDialog::Ask(c, 1); }, &GameScreenHandles::quizRoot,
         &GameScreenHandles::quizOpen, 0},
        {"quit question", [](InGameScreenContext& c) { QuizDialog::Ask(c, 0); }, &GameScreenHandles::quizRoot,
         &GameScreenHandles::quizOpen, 0},
    };
    for (const Window& win : windows) {
        for (int byKey = 0; byKey < 2; ++byKey) {
            SCOPED_TRACE(std::string(win.name) + (byKey ? " by Escape" : " by right click"));
            // Both markers are cleared before opening, so the values checked after closing must
            // come from this pass and not from the one before.
            ctx_->hudButton = 0;
            ctx_->systemMenuFocused = 0;
            // Parks the pointer away from the menu button, so finding it there at the end proves
            // that closing moved it.
            ui_.Input().MouseMove(1, 1);
            win.open(*ctx_);
            ASSERT_TRUE(Shown(w.*win.root));
            EXPECT_EQ(w.*win.flag, 1);
            if (byKey) {
                Key(vk::kEscape);
            } else {
                // Anywhere on the window: its top left corner area.
                const UiPoint p = W(w.*win.root)->ScreenPosition();
                // The two windows opened from the HUD are small, so the click stays near their
                // corner: a root at (710, 390) is clicked at (713, 430). The others have
                // full-screen roots and are clicked further in, at (400, 300) for a root at the
                // origin. A negative origin is raised to 0 to keep the point on the screen.
                const int x = std::max(p.x, 0) + (win.hudButton ? 3 : 400),
                          y = std::max(p.y, 0) + (win.hudButton ? 40 : 300);
                ui_.Input().MouseMove(x, y);
                ui_.Input().RButtonDown(x, y);
            }
            EXPECT_FALSE(Shown(w.*win.root));
            EXPECT_EQ(w.*win.flag, 0);
            if (win.hudButton) {
                EXPECT_EQ(ctx_->hudButton, win.hudButton)
                    << "the focus goes back to the HUD button that opened it";
            } else {
                EXPECT_TRUE(Shown(w.systemMenuRoot));
                EXPECT_EQ(ctx_->systemMenuFocused, 1);
                EXPECT_TRUE(PointerOn(In(w.systemMenuRoot, 50001)));
            }
        }
    }
}

// ---------------------------------------------------------------- notes

TEST_F(InGameWindowsTest, NotesTextIsCutIntoLinesOnCharacterBoundaries) {
    Create();
    using Lines = std::vector<std::string>;
    const std::string pair = "\xA4\xA4";  // one two-byte character
    // A line holds 14 bytes, so 30 letters become 14, 14 and 2. The break mark in the text is the
    // two characters backslash and n, not a newline byte. Leading marks give empty lines, while a
    // mark at the very end adds none.
    const struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {std::string(30, 'a'), {std::string(14, 'a'), std::string(14, 'a'), "aa"}},
        {"ab\\ncd", {"ab", "cd"}},
        {"ab\\n", {"ab"}},
        {"\\n\\nx", {"", "", "x"}},
        // Thirteen letters and a pair: the pair does not fit and moves down whole.
        {std::string(13, 'b') + pair + "c", {std::string(13, 'b'), pair + "c"}},
        // Seven pairs fill a line exactly.
        {pair + pair + pair + pair + pair + pair + pair + pair,
         {pair + pair + pair + pair + pair + pair + pair, pair}},
        {"x" + pair + pair + pair + pair + pair + pair + pair,
         {"x" + pair + pair + pair + pair + pair + pair, pair}},
        // A lead byte at the very end has no partner: it stays a byte of its own.
        {"abc\xA4", {"abc\xA4"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        NotesScreen::ShowText(*ctx_, c.text.c_str());
        EXPECT_EQ(Texts(NotesScreen::Lines(*ctx_)), c.lines) << c.text;
        // Walks the line character by character, two bytes for a lead byte and one otherwise. A
        // whole last character ends the walk at size(). If it stops one byte short, that byte must
        // be a single-byte character, or a lone lead byte on the last line: "abc\xA4" stops at 3
        // of 4 and passes. The address comparison relies on Lines returning the same storage on
        // each call.
        for (const NotesScreen::Line& l : NotesScreen::Lines(*ctx_)) {
            if (l.text.empty()) continue;
            const auto lead = [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; };
            size_t i = 0;
            while (i + 1 < l.text.size()) i += lead(l.text[i]) ? 2 : 1;
            EXPECT_TRUE(i == l.text.size() || (i + 1 == l.text.size() &&
                                               (!lead(l.text[i]) || &l == &NotesScreen::Lines(*ctx_).back())))
                << "a line ends inside a pair: " << c.text;
        }
    }
    NotesScreen::ShowText(*ctx_, "ab\\ncd\\nef");
    const int fh = ui_.GetFontHeight();
    ASSERT_EQ(NotesScreen::Lines(*ctx_).size(), 3u);
    EXPECT_EQ(NotesScreen::Lines(*ctx_)[2].y, fh + 32) << "line n at font height + 16 n";

    const std::string seventy(70, 'z');
    // Seventy letters wrap into five lines of 14. Starting from index 2 leaves three, and their y
    // counts from the top again instead of keeping the offset of 32.
    NotesScreen::ShowTextFrom(*ctx_, seventy.c_str(), 0.5f);
    ASSERT_EQ(NotesScreen::Lines(*ctx_).size(), 3u) << "from wrapped line 2 of 5";
    EXPECT_EQ(NotesScreen::Lines(*ctx_)[0].y, fh) << "the first shown line is written at the top";
    NotesScreen::ClearText(*ctx_);
    EXPECT_TRUE(NotesScreen::Lines(*ctx_).empty());
}

TEST_F(InGameWindowsTest, NotesTitlesAskTheBookForTheirNoteAndTheScrollBarScrollsIt) {
    Create();
    GameScreenHandles& w = Words();
    NotesScreen::AddTitle(*ctx_, 0, "Find the well");
    EXPECT_FALSE(Shown(w.notesList)) << "titles added while closed keep the list hidden";
    NotesScreen::AddTitle(*ctx_, 1, "The bandits");
    NotesScreen::AddTitle(*ctx_, 2, "Old road");
    NotesScreen::AddTitle(*ctx_, 3, "The chest");
    NotesScreen::Open(*ctx_);
    EXPECT_TRUE(Shown(w.notesList));
    // Started at 0 so that the expected -1 can only come from the list's answer.
    int32_t selected = 0, highlighted = 0;
    ui_.SendMessage(w.notesList, UiMsgListGetSelection, reinterpret_cast<UiParam>(&selected), 0);
    ui_.SendMessage(w.notesList, UiMsgListGetHighlight, reinterpret_cast<UiParam>(&highlighted), 0);
    EXPECT_EQ(selected, -1) << "opening leaves no title chosen";
    EXPECT_EQ(highlighted, -1);

    std::vector<UiHandle> labels;
    ui_.SendMessage(w.notesList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    ASSERT_GE(labels.size(), 4u);
    // The fourth row label stands for the title added with number 3, and that number is what the
    // book is asked for.
    Click(labels[3]);
    ASSERT_FALSE(ctx_->calls.empty());
    EXPECT_EQ(ctx_->calls.back(), "note 3");

    UiHandle thumb = 0;
    // The loop keeps the last child, which serves as the thumb to drag.
    for (Widget* c : W(w.notesScrollBar)->children) thumb = c->handle;
    ASSERT_NE(thumb, 0u);
    const UiPoint t = Centre(thumb);
    ui_.Input().MouseMove(t.x, t.y);
    ui_.Input().LButtonDown(t.x, t.y);
    ui_.Input().MouseMove(t.x, t.y + 130);
    g_now += 50;
    // The tick runs while the button is still held, so the drag gets a frame of its own before the
    // release.
    ui_.Tick(1);
    ui_.Input().LButtonUp(t.x, t.y + 130);
    ASSERT_FALSE(ctx_->calls.empty());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The next check ties the reported number to the slider's real position.
    EXPECT_EQ(ctx_->calls.back().rfind("scroll ", 0), 0u) << ctx_->calls.back();
    EXPECT_EQ(ctx_->calls.back(), "scroll " + std::to_string(SliderAt(w.notesScrollBar)));
    EXPECT_GT(SliderAt(w.notesScrollBar), 0);

    // Text is put up first so that the check on an empty note afterwards means something.
    NotesScreen::ShowText(*ctx_, "some text");
    NotesScreen::ClearList(*ctx_);
    int32_t count = -1;
    ui_.SendMessage(w.notesList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(NotesScreen::Lines(*ctx_).empty()) << "clearing the list clears the text";
}

// The notes set points at the list's first row label whether or not the
// list has titles; an empty list gets nothing chosen.
TEST_F(InGameWindowsTest, NotesFocusPointsAtTheFirstRowLabel) {
    Create();
    GameScreenHandles& w = Words();
    NotesScreen::Open(*ctx_);
    // Row labels exist even when the list has no titles. The same handles are used again after a
    // title is added, so adding one must not rebuild the rows.
    std::vector<UiHandle> labels;
    ui_.SendMessage(w.notesList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    ASSERT_FALSE(labels.empty());
    EXPECT_TRUE(PointerOn(labels[0])) << "an empty list still takes the pointer";
    int32_t selected = 0;
    ui_.SendMessage(w.notesList, UiMsgListGetSelection, reinterpret_cast<UiParam>(&selected), 0);
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(ctx_->FocusControl(), NotesScreen::kTitleList);
    Key(vk::kEscape);
    EXPECT_EQ(ctx_->hudButton, 3);

    NotesScreen::AddTitle(*ctx_, 0, "Find the well");
    // Moves the pointer off the label, since it could still be there from the first opening.
    ui_.Input().MouseMove(0, 0);
    NotesScreen::Open(*ctx_);
    EXPECT_TRUE(PointerOn(labels[0]));
    EXPECT_EQ(ctx_->calls, std::vector<std::string>{}) << "opening chooses no note";
}

TEST_F(InGameWindowsTest, NotesViewServesTheNotesBook) {
    Create();
    MissionNotes book;
    // The book writes to the fake context's notes view, so the results below are read from the
    // real notes window and not from the book.
    book.SetView(&ctx_->NotesView());
    // A header line, then one tab-separated record: six pairs of -1 and 0, the title, and the
    // note's text. The Endoffile line closes the data.
    const std::string file =
        "header\r\n-1\t0\t-1\t0\t-1\t0\t-1\t0\t-1\t0\t-1\t0\tWell\tGo to the well by the old "
        "mill\r\nEndoffile\r\n";
    ASSERT_EQ(book.Load(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "note01.txt"), 1);
    book.ResetList();
    book.AddToList(0);
    int32_t count = 0;
    ui_.SendMessage(Words().notesList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    EXPECT_EQ(count, 1);
    // Wrapping counts bytes and ignores words: the first line is exactly 14 long, the second
    // begins with the space, and "mill" is split after "mi".
    book.ShowNote(0);
    EXPECT_EQ(Texts(NotesScreen::Lines(*ctx_)),
              (std::vector<std::string>{"Go to the well", " by the old mi", "ll"}));
    book.ScrollNote(1.0f);
    EXPECT_EQ(Texts(NotesScreen::Lines(*ctx_)), std::vector<std::string>{"ll"})
        << "scrolled to the end: the last line";
}

// ---------------------------------------------------------------- game settings

TEST_F(InGameWindowsTest, SettingsSlidersMoveByPadAndOnlyApplyReachesTheGame) {
    Create();
    GameScreenHandles& w = Words();
    using S = GameSettingsScreen;
    // The sliders already hold the default values before the window is first opened.
    EXPECT_EQ(SliderAt(w.settingsSliders[0]), 50);
    EXPECT_EQ(SliderAt(w.settingsSliders[1]), 30);
    EXPECT_EQ(SliderAt(w.settingsSliders[2]), 75);
    S::Open(*ctx_);
    EXPECT_FALSE(Shown(w.systemMenuRoot)) << "the window replaces the system menu";
    EXPECT_TRUE(PointerOn(In(w.settingsPanel, S::kTitle)));

    Key(vk::kNumpad2);  // to the gamma slider
    UiHandle thumb = 0;
    for (Widget* c : W(w.settingsSliders[0])->children) thumb = c->handle;
    EXPECT_TRUE(PointerOn(thumb)) << "a slider row puts the pointer on its thumb";
    // Each key press moves the slider by one: 50 + 5 - 1 = 54.
    for (int i = 0; i < 5; ++i) Key(vk::kNumpad6);
    Key(vk::kNumpad4);
    EXPECT_EQ(SliderAt(w.settingsSliders[0]), 54);
    EXPECT_EQ(ctx_->applied, 0) << "moving a slider applies nothing";

    Key(vk::kNumpad2);  // music
    // From 30, 75 steps would reach 105, so the upper limit has to hold the slider at 100.
    for (int i = 0; i < 75; ++i) Key(vk::kNumpad6);
    EXPECT_EQ(SliderAt(w.settingsSliders[1]), 100) << "the slider stops at 100";

    // The first press goes to the sound slider and the second to the button row. Sound is left
    // untouched, which is why 75 is applied below.
    Key(vk::kNumpad2);
    Key(vk::kNumpad2);  // the button row, column 0: defaults
    EXPECT_EQ(ctx_->FocusControl(), S::kDefaults);
    EXPECT_TRUE(PointerOn(In(w.settingsPanel, S::kDefaults)));
    EXPECT_TRUE(Shown(In(w.settingsPanel, S::kDefaultsHighlight))) << "the pointer lights the button up";
    Key(vk::kNumpad6);
    EXPECT_EQ(ctx_->FocusControl(), S::kApply);
    EXPECT_FALSE(Shown(In(w.settingsPanel, S::kDefaultsHighlight)));
    Key(vk::kNumpad5);
    EXPECT_EQ(ctx_->applied, 1);
    EXPECT_EQ(ctx_->gamma, 54);
    EXPECT_EQ(ctx_->music, 100);
    EXPECT_EQ(ctx_->sound, 75);

    Key(vk::kNumpad2);
    EXPECT_EQ(ctx_->FocusControl(), S::kTitle) << "the rows wrap";

    // Defaults puts the sliders back but leaves the game's values at 54 and 100 until the click on
    // apply.
    Click(In(w.settingsPanel, S::kDefaults));
    EXPECT_EQ(SliderAt(w.settingsSliders[0]), 50);
    EXPECT_EQ(SliderAt(w.settingsSliders[1]), 30);
    EXPECT_EQ(ctx_->applied, 1) << "defaults only move the sliders";
    Click(In(w.settingsPanel, S::kApply));
    EXPECT_EQ(ctx_->applied, 2);
    EXPECT_EQ(ctx_->gamma, 50);
    EXPECT_EQ(ctx_->music, 30);

    // Moves the slider by message, without the focus, so there is an unapplied value for Escape to
    // discard.
    ui_.SendMessage(w.settingsSliders[2], UiMsgSetSliderPos, 10, 0);
    Key(vk::kEscape);
    EXPECT_EQ(ctx_->applied, 2) << "closing keeps the values in effect";
    EXPECT_EQ(ctx_->sound, 75);
    EXPECT_TRUE(Shown(w.systemMenuRoot));

    S::Open(*ctx_);
    Click(In(w.settingsPanel, S::kClose));
    EXPECT_FALSE(Shown(w.settingsRoot));
    EXPECT_TRUE(Shown(w.systemMenuRoot));
}

TEST_F(InGameWindowsTest, SettingsTakeTheStoredValuesWhenAGameStarts) {
    Create();
    // Unlike moving a slider by pad, SetValues sets the sliders and applies the values in the same
    // call, exactly once.
    GameSettingsScreen::SetValues(*ctx_, 20, 60, 40);
    EXPECT_EQ(SliderAt(Words().settingsSliders[0]), 20);
    EXPECT_EQ(SliderAt(Words().settingsSliders[1]), 60);
    EXPECT_EQ(SliderAt(Words().settingsSliders[2]), 40);
    EXPECT_EQ(ctx_->applied, 1);
    EXPECT_EQ(ctx_->gamma, 20);
    EXPECT_EQ(ctx_->sound, 40);
}

// ---------------------------------------------------------------- quiz

TEST_F(InGameWindowsTest, QuizSaveYesSavesAndComesBackToTheSystemMenu) {
    Create();
    GameScreenHandles& w = Words();
    // The second argument picks the question: 1 asks about saving, 0 about quitting. Both share
    // one panel, so the other question's widget must be hidden each time.
    QuizDialog::Ask(*ctx_, 1);
    EXPECT_TRUE(Shown(In(w.quizPanel, QuizDialog::kSaveQuestion)));
    EXPECT_FALSE(Shown(In(w.quizPanel, QuizDialog::kQuitQuestion)));
    EXPECT_FALSE(Shown(w.systemMenuRoot));
    EXPECT_TRUE(PointerOn(In(w.quizPanel, QuizDialog::kNo))) << "the pad starts on no";

    Key(vk::kNumpad6);
    EXPECT_TRUE(PointerOn(In(w.quizPanel, QuizDialog::kYes)));
    EXPECT_TRUE(Shown(In(w.quizPanel, QuizDialog::kYesHighlight)))
        << "the pointer lights up what it rests on";
    EXPECT_FALSE(Shown(In(w.quizPanel, QuizDialog::kNoHighlight)));
    Key(vk::kNumpad5);
    // Comparing the whole list also proves that the answer was sent only once and that nothing
    // else was called.
    EXPECT_EQ(ctx_->calls, std::vector<std::string>{"save"});
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_TRUE(Shown(w.systemMenuRoot));
    EXPECT_TRUE(PointerOn(In(w.systemMenuRoot, 50001))) << "back on the system menu's save button";
    EXPECT_EQ(w.quizOpen, 0);
    EXPECT_EQ(w.quizSaveMode, 0);
}

TEST_F(InGameWindowsTest, QuizQuitAnswers) {
    Create();
    GameScreenHandles& w = Words();
    QuizDialog::Ask(*ctx_, 0);
    EXPECT_TRUE(Shown(In(w.quizPanel, QuizDialog::kQuitQuestion)));
    EXPECT_FALSE(Shown(In(w.quizPanel, QuizDialog::kSaveQuestion)));
    Click(In(w.quizPanel, QuizDialog::kNo));
    EXPECT_TRUE(ctx_->calls.empty()) << "no quits nothing";
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_TRUE(Shown(w.systemMenuRoot));

    // The first answer closed the dialog, so it has to be asked again; the focus starts on no once
    // more.
    QuizDialog::Ask(*ctx_, 0);
    Key(vk::kNumpad4);  // wraps from no to yes
    EXPECT_TRUE(PointerOn(In(w.quizPanel, QuizDialog::kYes)));
    Click(In(w.quizPanel, QuizDialog::kYes));
    EXPECT_EQ(ctx_->calls, std::vector<std::string>{"quit"});
    EXPECT_EQ(w.quizOpen, 0);
    EXPECT_EQ(w.quizSaveMode, 0);
    EXPECT_FALSE(Shown(w.systemMenuRoot)) << "quitting does not bring the menu back";

    // A right click anywhere on the screen goes back, without answering.
    ctx_->calls.clear();
    QuizDialog::Ask(*ctx_, 1);
    RightClick(W(w.quizRoot)->handle);
    EXPECT_TRUE(ctx_->calls.empty());
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_TRUE(Shown(w.systemMenuRoot));
}

// ---------------------------------------------------------------- result board

TEST_F(InGameWindowsTest, TeamBoardRowsAndButtons) {
    Create();
    GameScreenHandles& w = Words();
    using T = TeamScreen;
    EXPECT_FALSE(Shown(w.teamRoot));
    EXPECT_FALSE(W(In(w.teamPanel, T::kSecondOption))->Enabled()) << "the second option starts disabled";

    T::Show(*ctx_);
    ASSERT_TRUE(Shown(w.teamRoot));
    // The highlights go off, then the pointer lands on the first option and lights it up.
    EXPECT_TRUE(PointerOn(In(w.teamPanel, T::kFirstOption)));
    EXPECT_TRUE(Shown(In(w.teamPanel, 62007)));
    for (int id = 62008; id <= 62010; ++id) EXPECT_FALSE(Shown(In(w.teamPanel, id))) << id;
    T::ClearLines(*ctx_);
    T::AddLine(*ctx_, 0, "Red team 3");
    T::AddLine(*ctx_, 1, "Blue team 1");
    // Row 2 is left out on purpose. The line is third in the list, but its y follows the row
    // number: font height + 16 * 3 = font height + 48.
    T::AddLine(*ctx_, 3, "Winner: red");
    const int fh = ui_.GetFontHeight();
    ASSERT_EQ(T::Lines(*ctx_).size(), 3u);
    EXPECT_EQ(T::Lines(*ctx_)[2].y, fh + 48);
    EXPECT_EQ(T::Lines(*ctx_)[2].text, "Winner: red");

    Click(In(w.teamPanel, T::kSecondOption));
    EXPECT_TRUE(ctx_->calls.empty()) << "a disabled option does nothing";
    T::EnableButton(*ctx_, T::kSecondOption, 1);
    // The three clicks come one after another without showing the board again, so choosing an
    // option must leave it open for the next.
    Click(In(w.teamPanel, T::kFirstOption));
    Click(In(w.teamPanel, T::kSecondOption));
    Click(In(w.teamPanel, T::kRepeatOption));
    EXPECT_EQ(ctx_->calls, (std::vector<std::string>{"first", "second", "repeat"}));

    // Arrow keys: along the top row, down to leave, and from leave both ways to repeat.
    ctx_->calls.clear();
    // Showing the board again puts the focus back on the first option, which the key steps below
    // count from.
    T::Show(*ctx_);
    Key(vk::kRight);
    EXPECT_TRUE(PointerOn(In(w.teamPanel, T::kSecondOption)));
    Key(vk::kDown);
    EXPECT_EQ(ctx_->FocusControl(), T::kLeave);
    EXPECT_TRUE(PointerOn(In(w.teamPanel, T::kLeave)));
    Key(vk::kUp);
    EXPECT_EQ(ctx_->FocusControl(), T::kRepeatOption);
    EXPECT_TRUE(PointerOn(In(w.teamPanel, T::kRepeatOption)));
    // Down goes from repeat to leave, and down again returns to repeat, so the column is kept
    // while passing through leave.
    Key(vk::kDown);
    Key(vk::kDown);
    EXPECT_TRUE(PointerOn(In(w.teamPanel, T::kRepeatOption)));
    Key(vk::kReturn);
    EXPECT_EQ(ctx_->calls, std::vector<std::string>{"repeat"});
    Key(9);
    Key(vk::kEscape);
    EXPECT_TRUE(Shown(w.teamRoot)) << "the board waits for a choice: Tab and Escape do not close it";

    // One step down from repeat reaches leave, which also shows that Tab and Escape did not move
    // the focus.
    Key(vk::kDown);
    Key(vk::kReturn);
    EXPECT_EQ(ctx_->calls.back(), "leave");
    EXPECT_FALSE(Shown(w.teamRoot));
    EXPECT_EQ(ctx_->hudButton, 1) << "the HUD focus comes back on the bag button";
}

// ---------------------------------------------------------------- layout

TEST_F(InGameWindowsTest, LayoutFollowsTheDisplaySize) {
    const struct Mode {
        int mode;
        // Positions shrink from mode 1 by 0.78125 in mode 2 and 0.625 in mode 3, with fractions
        // cut off: 710 becomes 554.69, so 554, and 443.75, so 443.
        UiPoint character, notes, settingsPanel, quizPanel, teamBoard, gammaSlider;
        const char* baseName;
        // Not always the scaled width: 292 * 0.625 would give 182, but mode 3 expects 184.
        int baseWidth;
    } modes[] = {
        {1, {710, 390}, {630, 262}, {200, 100}, {360, 250}, {360, 250}, {275, 108}, "basebg", 292},
        {2, {554, 304}, {492, 204}, {156, 78}, {281, 195}, {281, 195}, {214, 84}, "Mbasebg", 228},
        {3, {443, 243}, {393, 163}, {125, 62}, {225, 156}, {225, 156}, {171, 67}, "Lbasebg", 184},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        // Released before the new context is built. Assigning directly would construct the new one
        // first, and two contexts would briefly share ui_.
        ctx_.reset();
        ctx_ = std::make_unique<FakeInGameContext>(ui_);
        Create(m.mode);
        GameScreenHandles& w = Words();
        // Reads the widget's own x and y, not the ScreenPosition that the pointer checks use.
        const auto at = [this](UiHandle h) { return UiPoint{W(h)->x, W(h)->y}; };
        const auto same = [](UiPoint a, UiPoint b) { return a.x == b.x && a.y == b.y; };
        EXPECT_TRUE(same(at(w.stateRoot), m.character));
        EXPECT_TRUE(same(at(w.notesRoot), m.notes));
        EXPECT_TRUE(same(at(w.settingsPanel), m.settingsPanel));
        EXPECT_TRUE(same(at(w.quizPanel), m.quizPanel));
        EXPECT_TRUE(same(at(w.teamPanel), m.teamBoard));
        EXPECT_TRUE(same(at(w.settingsSliders[0]), m.gammaSlider));
        EXPECT_EQ(W(w.stateBasePage)->imageName, m.baseName);
        EXPECT_EQ(W(w.stateRoot)->width, m.baseWidth);
        for (UiHandle root : {w.settingsRoot, w.quizRoot, w.teamRoot}) {
            EXPECT_EQ(W(root)->width, 1024) << "full-screen roots keep 1024 x 768";
            EXPECT_EQ(W(root)->height, 768);
        }
        // Takes this mode's windows out of the shared manager before the next pass creates its own
        // set there.
        ctx_->DestroyWindows();
    }
}

}  // namespace
