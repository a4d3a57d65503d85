// The main menu, load game, character creation, chapter and quiz screens
// driven by injected pointer and keys: a new player's whole path, the quit
// and delete questions, the refusals of create, and the layout per display size.
#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"
#include "tests/screens/frontend/fake_front_end.h"
#include "tests/ui/ui_fixture.h"
#include "ui/list_box.h"

using namespace ui_test;
using namespace screens_test;

namespace {

// Drives the screens with injected input and reads the result from three places: the widgets, the
// context's words and what the fake recorded. Each test gets a new fake, and no screen exists
// before Open, so a test that needs saved files or a missing level sets them up first.
class FrontEndScreensTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ui_.SetListKeyLayout(0);
        ui_.ResetListKeyTime();
        fe_ = std::make_unique<FakeFrontEnd>(ui_);
    }
    void TearDown() override {
        // The fake works on ui_, so it goes before the base fixture is taken down.
        fe_.reset();
        UiTest::TearDown();
    }
    void Open(int mode = 1) {
        fe_->OpenMenu(mode);
        Settle();
    }
    FrontEndWords& Words() { return fe_->Words(); }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ui_.Tick(1);
    }
    // Long enough for any slide out and in.
    void Settle() { Ticks(25); }
    // False as well for a zero handle and for a handle that no longer has a widget.
    bool Shown(UiHandle h) { return h && W(h) && W(h)->Visible(); }
    UiHandle In(UiHandle parent, int id) { return ui_.FindChild(parent, id); }
    UiPoint Centre(UiHandle h) {
        Widget* w = W(h);
        const UiPoint p = w->ScreenPosition();
        return UiPoint{p.x + w->width / 2, p.y + w->height / 2};
    }
    // Goes through the input layer, so the click reaches whatever lies at that point on the
    // screen. A control that is still sliding has to settle first. The assertion leaves only this
    // helper, and the calling test runs on.
    void Click(UiHandle h) {
        ASSERT_NE(h, 0u);
        const UiPoint c = Centre(h);
        ui_.Input().MouseMove(c.x, c.y);
        ui_.Input().LButtonDown(c.x, c.y);
        ui_.Input().LButtonUp(c.x, c.y);
    }
    void Key(int k) {
        // The clock moves on before each press, so no two presses share a time.
        g_now += 200;
        ui_.Input().KeyDown(k);
        ui_.Input().KeyUp(k);
    }
    // Sends characters only, without key presses, so the box must already be taking text. The cast
    // keeps bytes from 0x80 up from turning negative.
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) ui_.Input().Char(static_cast<unsigned char>(*p));
    }
    // Here the size goes in the first parameter and the buffer in the second. The buffer starts
    // zeroed, so a message nobody answers reads as empty text.
    std::string NameBoxText(UiHandle box) {
        char buf[40] = {};
        ui_.SendMessage(box, UiMsgGetText, sizeof buf, reinterpret_cast<UiParam>(buf));
        return buf;
    }
    std::string SlotName(int row) {
        Widget* slot = W(In(Words().loadRoot, LoadGameScreen::kSlot + row));
        TextItem* t = slot ? slot->FindItem(LoadGameScreen::kSlotName + row) : nullptr;
        return t ? t->text : "<none>";
    }
    // Gives 52 for a used slot, 1 for an empty row and -1 when there is no such widget.
    int PortraitWidth(int row) {
        Widget* p = W(In(In(Words().loadRoot, LoadGameScreen::kSlot + row), LoadGameScreen::kPortrait + row));
        return p ? p->width : -1;
    }
    // Each button sits in a plate whose id is 10 lower, so the lookup takes two steps.
    UiHandle MainButton(int id) { return In(In(Words().mainMenuRoot, id - 10), id); }
    std::string RowValue(int row) {
        Widget* plate = W(Words().creationRows[row]);
        TextItem* t = plate ? plate->FindItem(CharacterCreationScreen::kRowValue + row) : nullptr;
        return t ? t->text : "<none>";
    }
    // The list fills the vector through the pointer. A row past the end gives 0, which Click
    // reports as a failure.
    UiHandle ChapterRowLabel(int visibleRow) {
        std::vector<UiHandle> labels;
        ui_.SendMessage(Words().chapterList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
        return visibleRow < static_cast<int>(labels.size()) ? labels[static_cast<size_t>(visibleRow)] : 0;
    }

    std::unique_ptr<FakeFrontEnd> fe_;
};

// A level whose file the data lacks gets no row: its row would lead into a
// level with no regions and no player.
TEST_F(FrontEndScreensTest, ChapterListLeavesOutALevelTheDataLacks) {
    // Has to be set before Open, since the rows are made while the screens are built.
    fe_->missingLevel = 0;
    Open();
    FrontEndWords& w = Words();
    int32_t rows = 0;
    ui_.SendMessage(w.chapterList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
    EXPECT_EQ(rows, ChapterScreen::kChapterRows - 1);
    uint32_t first = 0;
    // The row's data is the level number, not the row's index: with level 0 left out, row 0
    // carries 1.
    ui_.SendMessage(w.chapterList, UiMsgListGetData, 0, reinterpret_cast<UiParam>(&first));
    EXPECT_EQ(first, 1u) << "the first row is chapter 1";
    // A row plays its own chapter, whatever its place in the list.
    ChapterScreen::Show(fe_.get());
    Settle();
    // A screen that passed on the index of the row would host chapter 0 here.
    Click(ChapterRowLabel(0));
    EXPECT_EQ(fe_->hosted, std::vector<int>{1});
}

// The job is described as the screen opens, before the pointer or a key
// reaches the screen: the box was empty until the player moved the mouse.
TEST_F(FrontEndScreensTest, CreationDescribesTheFirstJobAsItOpens) {
    Open();
    FrontEndWords& w = Words();
    Click(MainButton(MainMenuScreen::kSinglePlayer));
    Settle();
    // Pins the count before the click. There is no Settle after the click either, so the
    // description has to come with the opening itself and not from a later tick.
    ASSERT_EQ(fe_->slots.descriptions, 0);
    Click(In(w.loadRoot, LoadGameScreen::kNewCharacter));
    EXPECT_EQ(fe_->slots.descriptions, 1);
    EXPECT_EQ(fe_->job, 1);
}

TEST_F(FrontEndScreensTest, NewPlayerCreatesCharacterSelectsItAndStartsChapterOneByMouse) {
    Open();
    FrontEndWords& w = Words();
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    EXPECT_FALSE(Shown(w.loadRoot));

    Click(MainButton(MainMenuScreen::kSinglePlayer));
    EXPECT_EQ(w.gameKind, 1);
    EXPECT_EQ(w.toLobby, 0);
    // The 25 ticks outlast step 22 of the longest slide, the step that sets menuReady again.
    Settle();
    EXPECT_FALSE(Shown(w.mainMenuRoot)) << "the menu slid out and was hidden";
    ASSERT_TRUE(Shown(w.loadRoot));
    // SlideLater covers 1000 units, so a slot that rests at 526 came in from 1526.
    EXPECT_EQ(W(In(w.loadRoot, LoadGameScreen::kSlot))->x, 526) << "the slots slid back in from the right";
    EXPECT_EQ(w.menuReady, 1);

    Click(In(w.loadRoot, LoadGameScreen::kStart));
    EXPECT_EQ(fe_->notices, std::vector<int>{77}) << "start without a chosen save";

    Click(In(w.loadRoot, LoadGameScreen::kNewCharacter));
    Settle();
    ASSERT_TRUE(Shown(w.creationRoot));
    EXPECT_FALSE(Shown(w.loadRoot));
    EXPECT_TRUE(Shown(w.creationBackground)) << "the background shows once the controls are in place";

    Click(In(w.creationRows[0], CharacterCreationScreen::kRightArrow));
    EXPECT_EQ(fe_->job, 2);
    // The job stands at 2, so the first click gives 1 and the second wraps to 4.
    Click(In(w.creationRows[0], CharacterCreationScreen::kLeftArrow));
    Click(In(w.creationRows[0], CharacterCreationScreen::kLeftArrow));
    EXPECT_EQ(fe_->job, 4) << "stepping back from job 1 wraps to 4";
    // Arrow ids go up with the row, so row 1 adds 1 and row 2 adds 2. One step back from body type
    // 1 wraps to 2.
    Click(In(w.creationRows[1], CharacterCreationScreen::kLeftArrow + 1));
    EXPECT_EQ(fe_->bodyType, 2);
    Click(In(w.creationRows[2], CharacterCreationScreen::kRightArrow + 2));
    EXPECT_EQ(fe_->face, 1);
    // Each row names its choice: the job from the string table, the body
    // type by name, face and body by number.
    EXPECT_EQ(RowValue(0), "S3") << "job 4's name";
    EXPECT_EQ(RowValue(1), "\xC5\xE9\xAB\xAC\xA4\x47") << "body type 2";
    EXPECT_EQ(RowValue(2), "\xC1\x79\xAB\xAC 2") << "face 1, counted from 1";
    EXPECT_EQ(RowValue(3), "\xAA\x41\xB8\xCB 1");

    // A click on the name plate, even on its caption above the box, types into the box.
    Widget* plate = W(w.namePanel);
    const UiPoint corner = plate->ScreenPosition();
    ui_.Input().MouseMove(corner.x + 6, corner.y + 6);
    ui_.Input().LButtonDown(corner.x + 6, corner.y + 6);
    ui_.Input().LButtonUp(corner.x + 6, corner.y + 6);
    Type("Hero");
    EXPECT_EQ(NameBoxText(w.nameBox), "Hero");
    EXPECT_GT(W(w.nameBox)->width, plate->width / 2) << "the box spans the plate";
    Click(In(w.creationRoot, CharacterCreationScreen::kCreate));
    // No file exists yet, so the first free name is save00. This check has to come before the
    // reads below, because operator[] on the map would quietly add a missing entry.
    ASSERT_EQ(fe_->slots.files.count("save00"), 1u);
    EXPECT_EQ(fe_->slots.files["save00"].name, "Hero");
    EXPECT_EQ(fe_->slots.files["save00"].job, 4);
    EXPECT_EQ(fe_->slots.files["save00"].bodyType, 2);
    EXPECT_EQ(fe_->slots.files["save00"].face, 1);
    EXPECT_EQ(fe_->playerName, "Hero");
    EXPECT_EQ(NameBoxText(w.nameBox), "") << "the name box is emptied on the way out";
    Settle();
    ASSERT_TRUE(Shown(w.loadRoot));
    EXPECT_FALSE(Shown(w.creationRoot));
    // Listed and chosen at once, with no pointer move or click on its row.
    EXPECT_EQ(SlotName(0), "Hero");
    EXPECT_EQ(PortraitWidth(0), 52);
    EXPECT_EQ(w.selectedSave, 0);
    EXPECT_EQ(w.previewShown, 1);
    // Starts at the value the test does not expect, so an unanswered message fails the check.
    int32_t checked = 0;
    ui_.SendMessage(In(w.loadRoot, LoadGameScreen::kSlot), UiMsgGetCheck, reinterpret_cast<UiParam>(&checked),
                    0);
    EXPECT_EQ(checked, 1);

    Click(In(w.loadRoot, LoadGameScreen::kStart));
    Settle();
    ASSERT_TRUE(Shown(w.chapterRoot));
    EXPECT_FALSE(Shown(w.loadRoot));
    int32_t rows = 0;
    ui_.SendMessage(w.chapterList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
    // All four levels are present here, against one fewer in the test with a missing level.
    EXPECT_EQ(rows, 4);
    EXPECT_STREQ(fe_->LevelRows()[1].text, "Chapter 1");

    // The fake has two open chapters, 0 and 1. Row 2 is therefore the first closed one, and row 1
    // the last that starts.
    Click(ChapterRowLabel(2));
    EXPECT_TRUE(fe_->hosted.empty()) << "a closed chapter does not start";
    EXPECT_TRUE(Shown(w.chapterRoot));
    Click(ChapterRowLabel(1));
    EXPECT_EQ(fe_->hosted, std::vector<int>{1});
    EXPECT_FALSE(Shown(w.chapterRoot));

    // After a restart the character is read back from its file.
    fe_->CloseMenu();
    // There is no Settle here: the slot rows must be filled as soon as the screens are built.
    fe_->OpenMenu(1);
    EXPECT_EQ(SlotName(0), "Hero");
    EXPECT_EQ(PortraitWidth(0), 52);
}

TEST_F(FrontEndScreensTest, QuitQuestionNoShowsMenuAgainYesQuits) {
    Open();
    FrontEndWords& w = Words();
    // No ticks run between this click and the checks, so a question that waited for a slide would
    // fail them.
    Click(MainButton(MainMenuScreen::kQuit));
    EXPECT_FALSE(Shown(w.mainMenuRoot)) << "hidden at once, without a slide";
    EXPECT_TRUE(Shown(w.quizRoot));
    EXPECT_EQ(w.quitPrompt, 1);

    Key(vk::kReturn);  // the keyboard starts on "no"
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    EXPECT_EQ(fe_->quit, 0);

    Click(MainButton(MainMenuScreen::kQuit));
    // The first round answered with Return on "no"; Esc has to lead to the same end.
    Key(vk::kEscape);
    EXPECT_TRUE(Shown(w.mainMenuRoot)) << "Esc answers no while the menu is ready";
    EXPECT_EQ(fe_->quit, 0);

    Click(MainButton(MainMenuScreen::kQuit));
    Click(In(w.quizRoot, FrontEndQuizDialog::kYes));
    // The fake only records the request, so the test can go on and look at the screens afterwards.
    EXPECT_EQ(fe_->quit, 1);
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_FALSE(Shown(w.mainMenuRoot)) << "the menu does not come back";
}

// Two screen sets side by side: each screen's handlers and timers work on the
// context its root was made with, never on the other's.
TEST_F(FrontEndScreensTest, TwoScreenSetsEachWorkOnTheirOwnContext) {
    // Made first, so its widgets lie below and pointer clicks land on our set.
    FakeFrontEnd other(ui_);
    other.OpenMenu(1);
    Open();  // ours, made after the other's, lies on top
    FrontEndWords& w = Words();
    const FrontEndWords& o = other.Words();
    ASSERT_NE(w.mainMenuRoot, o.mainMenuRoot);

    Click(MainButton(MainMenuScreen::kSinglePlayer));
    // The click clears menuReady in our words only. The other set still has the 1 from its own
    // opening, which shows that the two do not share the flag.
    EXPECT_EQ(w.menuReady, 0);
    EXPECT_EQ(o.menuReady, 1);
    Settle();
    EXPECT_TRUE(Shown(w.loadRoot));
    EXPECT_EQ(w.menuReady, 1) << "our slides mark our menu ready";
    EXPECT_FALSE(Shown(o.loadRoot));
    EXPECT_TRUE(Shown(o.mainMenuRoot));

    // The other's quit button, through the main menu's handler, asks the other's question.
    const UiHandle theirQuit = In(In(o.mainMenuRoot, MainMenuScreen::kQuit - 10), MainMenuScreen::kQuit);
    // The other button is covered by our screens and cannot be clicked, so its handler is called
    // with the notification a press would send. The handler gets no context as an argument and has
    // to find it from the widget.
    MainMenuScreen::Handler(ui_, theirQuit, UiMsgNotify,
                            UiNotifyWord(UiMsgLButtonDown, MainMenuScreen::kQuit), 0);
    EXPECT_EQ(o.quitPrompt, 1);
    EXPECT_TRUE(Shown(o.quizRoot));
    EXPECT_EQ(w.quitPrompt, 0);
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_EQ(other.Focus().FirstControl(), FrontEndQuizDialog::kNo)
        << "the other's keys are on its question";
    EXPECT_EQ(fe_->Focus().FirstControl(), LoadGameScreen::kSlot) << "ours stay on the load screen";
    // The roots carry a pointer to other, which ends with this test while ui_ lives on until
    // TearDown. They have to be destroyed first.
    other.CloseMenu();
}

// While a level runs the front end takes its context off the screens' roots:
// the menu's controls may still get input, and then change nothing.
TEST_F(FrontEndScreensTest, WithoutAnInstalledContextTheScreensDoNothing) {
    Open();
    FrontEndWords& w = Words();
    // Fetched while the screens are attached; the widget itself stays after the detach.
    const UiHandle quit = MainButton(MainMenuScreen::kQuit);
    // Takes the context off the roots but leaves the widgets standing and visible, so the input
    // below still reaches them.
    DetachFrontEndScreens(fe_.get());
    Click(quit);
    Key(vk::kDown);
    Key(vk::kReturn);
    Key(vk::kEscape);
    Settle();
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    EXPECT_FALSE(Shown(w.quizRoot));
    EXPECT_EQ(fe_->quit, 0);
    MainMenuScreen::Create(nullptr, 1);  // builds nothing into no context

    // Putting the context back on two roots is enough for the quit path, which uses only the menu
    // and the question. Detaching has therefore lost nothing that the screens need.
    for (UiHandle root : {w.mainMenuRoot, w.quizRoot}) ui_.SetContext(root, fe_.get());
    Click(quit);
    EXPECT_TRUE(Shown(w.quizRoot));
    Click(In(w.quizRoot, FrontEndQuizDialog::kYes));
    EXPECT_EQ(fe_->quit, 1);
}

TEST_F(FrontEndScreensTest, DeleteQuestionDeletesOnlyOnYes) {
    // The file is called save03 but fills the first free slot, so the character shows in row 0.
    fe_->slots.files["save03"] = FakeFile{"Old", 2, 1, 0, 0};
    Open();
    FrontEndWords& w = Words();
    Click(MainButton(MainMenuScreen::kSinglePlayer));
    Settle();
    Click(In(w.loadRoot, LoadGameScreen::kDelete));
    EXPECT_EQ(fe_->notices, std::vector<int>{66}) << "nothing chosen";
    EXPECT_FALSE(Shown(w.quizRoot));

    Click(In(w.loadRoot, LoadGameScreen::kSlot));
    Click(In(w.loadRoot, LoadGameScreen::kDelete));
    ASSERT_TRUE(Shown(w.quizRoot));
    // The delete and quit questions share one dialog, and quitPrompt tells them apart: with 0, yes
    // deletes the save and does not quit.
    EXPECT_EQ(w.quitPrompt, 0);
    // Esc is ignored while a slide runs, so the press below proves something only when the menu is
    // ready.
    ASSERT_EQ(w.menuReady, 1);
    Key(vk::kEscape);
    EXPECT_FALSE(Shown(w.quizRoot));
    // Starts at 0, the opposite of what is expected, so a message without an answer cannot pass.
    int32_t kept = 0;
    ui_.SendMessage(In(w.loadRoot, LoadGameScreen::kSlot), UiMsgGetCheck, reinterpret_cast<UiParam>(&kept),
                    0);
    EXPECT_EQ(kept, 1) << "Esc keeps the slot selection";
    EXPECT_EQ(fe_->slots.files.count("save03"), 1u);

    // The slot needs no new click, because Esc left it chosen.
    Click(In(w.loadRoot, LoadGameScreen::kDelete));
    ASSERT_TRUE(Shown(w.quizRoot));
    Click(In(w.quizRoot, FrontEndQuizDialog::kNo));
    EXPECT_EQ(fe_->slots.files.count("save03"), 1u);
    EXPECT_TRUE(Shown(w.loadRoot));
    // Starts at 1 for the same reason: the expected answer is 0. The "no" button and Esc both keep
    // the file, but only the button clears the choice.
    int32_t checked = 1;
    ui_.SendMessage(In(w.loadRoot, LoadGameScreen::kSlot), UiMsgGetCheck, reinterpret_cast<UiParam>(&checked),
                    0);
    EXPECT_EQ(checked, 0) << "no clears the slot selection";

    // The button "no" dropped the choice, so the slot has to be picked again before the delete.
    Click(In(w.loadRoot, LoadGameScreen::kSlot));
    Click(In(w.loadRoot, LoadGameScreen::kDelete));
    Click(In(w.quizRoot, FrontEndQuizDialog::kYes));
    EXPECT_EQ(fe_->slots.files.count("save03"), 0u);
    EXPECT_EQ(fe_->quit, 0);
    EXPECT_EQ(w.previewShown, 0);
    EXPECT_EQ(SlotName(0), "");
    Click(In(w.loadRoot, LoadGameScreen::kStart));
    EXPECT_EQ(fe_->notices.back(), 77) << "start asks for a new choice after a delete";
}

TEST_F(FrontEndScreensTest, TheSamePathByKeyboardOnly) {
    Open();
    FrontEndWords& w = Words();
    Key(vk::kDown);  // no position yet: the first Down reaches single player
    EXPECT_TRUE(Shown(In(In(w.mainMenuRoot, 10004), 10009))) << "the pointer rests on single player";
    Key(vk::kReturn);
    Settle();
    ASSERT_TRUE(Shown(w.loadRoot));

    Key(vk::kUp);     // from the first slot row up to the bottom row
    Key(vk::kRight);  // delete
    Key(vk::kRight);  // new character
    Key(vk::kReturn);
    Settle();
    ASSERT_TRUE(Shown(w.creationRoot));

    Key(vk::kRight);  // job: next
    Key(vk::kReturn);
    EXPECT_EQ(fe_->job, 2);
    // The job row is row 0, with body type, face and body below it, so the fourth press lands on
    // the name box.
    for (int i = 0; i < 4; ++i) Key(vk::kDown);  // to the name box
    Key(vk::kReturn);                            // starts editing it
    EXPECT_EQ(w.nameBoxEditing, 1);
    // Characters reach the box because Return has put it into editing. The next Return ends that
    // mode and does not create the character.
    Type("Kai");
    Key(vk::kReturn);  // ends editing
    EXPECT_EQ(w.nameBoxEditing, 0);
    EXPECT_EQ(NameBoxText(w.nameBox), "Kai");
    Key(vk::kDown);   // to the bottom row, "to main menu"
    Key(vk::kRight);  // "to load screen"
    Key(vk::kRight);  // create
    Key(vk::kReturn);
    ASSERT_EQ(fe_->slots.files.count("save00"), 1u);
    EXPECT_EQ(fe_->slots.files["save00"].name, "Kai");
    EXPECT_EQ(fe_->slots.files["save00"].job, 2);
    Settle();
    ASSERT_TRUE(Shown(w.loadRoot));

    // Down and Up end on the row they began with, so Return acts on slot 0.
    Key(vk::kDown);
    Key(vk::kUp);  // back onto the first slot
    Key(vk::kReturn);
    EXPECT_EQ(w.selectedSave, 0);
    Key(vk::kUp);  // wraps to the bottom row: back
    // The bottom row runs back, delete, new character, start, so start is three steps from back.
    for (int i = 0; i < 3; ++i) Key(vk::kRight);
    Key(vk::kReturn);  // start
    Settle();
    ASSERT_TRUE(Shown(w.chapterRoot));

    Key(vk::kUp);  // from the back button into the list: its first row is highlighted
    // Starts at -1, which is no row, so a highlight that was never set fails the check.
    int32_t highlighted = -1;
    ui_.SendMessage(w.chapterList, UiMsgListGetHighlight, reinterpret_cast<UiParam>(&highlighted), 0);
    EXPECT_EQ(highlighted, 0);
    // Moves from row 0 to row 1, and with every level present row 1 is chapter 1.
    Key(vk::kDown);
    Key(vk::kReturn);
    EXPECT_EQ(fe_->hosted, std::vector<int>{1});
}

TEST_F(FrontEndScreensTest, KeyboardNavigationPutsThePointerOnEachFocusedButton) {
    // What the game application installs: the system pointer follows.
    std::vector<UiPoint> warped;
    ui_.SetCursorMover([&](int x, int y) { warped.push_back(UiPoint{x, y}); });
    Open();
    FrontEndWords& w = Words();
    // Gives the id of the main menu button under a point, or 0 for none. The right and lower edges
    // do not belong to a button, so buttons that touch cannot both match.
    auto buttonAt = [&](UiPoint p) {
        for (int id = MainMenuScreen::kSinglePlayer; id < MainMenuScreen::kSinglePlayer + 5; ++id) {
            Widget* b = W(MainButton(id));
            if (b == nullptr) continue;
            const UiPoint at = b->ScreenPosition();
            if (p.x >= at.x && p.x < at.x + b->width && p.y >= at.y && p.y < at.y + b->height) return id;
        }
        return 0;
    };
    std::vector<int> visited;
    for (int i = 0; i < 3; ++i) {
        // The size is taken before each key, so an old entry cannot pass for a move made by this
        // one.
        const size_t before = warped.size();
        Key(vk::kDown);
        ASSERT_GT(warped.size(), before) << "key " << i << " moved no pointer";
        const UiPoint p = warped.back();
        visited.push_back(buttonAt(p));
        EXPECT_NE(visited.back(), 0) << "key " << i << " left the pointer off every button";
        // The interface's cursor image stands where the pointer went.
        UiPoint image;
        ui_.GetDragLayerPosition(&image);
        EXPECT_EQ(image.x, p.x);
        EXPECT_EQ(image.y, p.y);
    }
    // The mover writes to warped by reference, and warped ends with this test, so it has to be
    // taken out before that.
    ui_.SetCursorMover(nullptr);
    EXPECT_EQ(visited[0], MainMenuScreen::kSinglePlayer);
    EXPECT_NE(visited[1], visited[0]) << "each key moves to the next button";
    EXPECT_NE(visited[2], visited[1]);
    EXPECT_TRUE(Shown(w.mainMenuRoot));
}

TEST_F(FrontEndScreensTest, CreateRefusesEmptyAndForbiddenNamesAndAFullList) {
    Open();
    FrontEndWords& w = Words();
    Click(MainButton(MainMenuScreen::kSinglePlayer));
    Settle();
    Click(In(w.loadRoot, LoadGameScreen::kNewCharacter));
    Settle();
    const UiHandle create = In(w.creationRoot, CharacterCreationScreen::kCreate);

    // The name box is still empty. That refusal has its own notice, 64, apart from the 65 for a
    // forbidden character.
    Click(create);
    EXPECT_EQ(fe_->notices, std::vector<int>{64});
    Click(w.nameBox);
    Type("a'b");
    Click(create);
    EXPECT_EQ(fe_->notices.back(), 65);
    EXPECT_EQ(fe_->popup, 65);
    EXPECT_EQ(NameBoxText(w.nameBox), "a'b") << "kept for correction";
    // The pop-up closes by itself after 40 interface ticks; a second refusal
    // on the way shows a new one with its own full time.
    Ticks(30);
    // The first pop-up has used up 30 ticks by now. If the second refusal kept that time, the
    // pop-up would be gone well before the 41 ticks that follow.
    Click(create);
    EXPECT_EQ(fe_->popup, 65);
    // The first call starts its time; it goes once more than 40 calls have passed.
    Ticks(CharacterCreationScreen::kPopupTicks + 1);
    EXPECT_EQ(fe_->popup, 65);
    // Tick 41 is the 40th after the one that started the time, which is not yet more than 40. This
    // one is.
    Ticks(1);
    EXPECT_EQ(fe_->popup, 0);
    // A timer left over from the first refusal would show up in this stretch.
    Ticks(100);
    EXPECT_EQ(fe_->popup, 0);

    // Replaces the whole text with a message, so nothing is left of the refused name.
    ui_.SendMessage(w.nameBox, UiMsgSetText, reinterpret_cast<UiParam>("Ok"), 0);
    // Makes Add return -1 although the slots are free, so the test need not fill the list.
    fe_->slots.refuseAdd = true;  // every slot in use
    Click(create);
    EXPECT_EQ(fe_->notices.back(), 84);
    // The slot comes before the file: when no slot is given, nothing may be written.
    EXPECT_TRUE(fe_->slots.files.empty());
    Settle();
    EXPECT_TRUE(Shown(w.creationRoot)) << "the creation stops on the screen";

    fe_->slots.refuseAdd = false;
    // Takes all ten names from save00 to save09, so FindFreeName hands back empty text.
    for (int n = 0; n < 10; ++n) fe_->slots.files["save0" + std::to_string(n)] = FakeFile{"x"};
    Click(create);
    EXPECT_EQ(fe_->notices.back(), 84) << "no save name left";
    // These files were added after the screens were built, so no slot was filled from them. A
    // count above 0 would be the refused character left behind in the list.
    EXPECT_EQ(fe_->slots.Count(), 0);
}

// A plain TEST, as the name check takes only text and needs no UI.
TEST(FrontEndNames, ForbiddenBytesOnlyOutsideTwoByteCharacters) {
    const struct {
        const char* name;
        // Index of the first forbidden byte, -1 for none. In "it's" that is 2. It is also 2 when
        // an apostrophe follows a two-byte character, which takes up bytes 0 and 1.
        int at;
    } cases[] = {
        {"Hero", -1},
        {"a;b", 1},
        {"\"", 0},
        {"it's", 2},
        {"\xA4\x27\xA5\x40", -1},  // the apostrophe is a trail byte
        {"\xA4\x40'", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(FindForbiddenNameByte(c.name, 32), c.at) << c.name;
}

TEST_F(FrontEndScreensTest, LayoutPerDisplayModeAndEscapeWaitsForTheSlide) {
    Open(3);
    FrontEndWords& w = Words();
    // Listed one by one because the gaps are uneven: 40, 41, 41 and 40.
    const int ys[5] = {206, 246, 287, 328, 368};
    for (int k = 0; k < 5; ++k) {
        Widget* plate = W(In(w.mainMenuRoot, MainMenuScreen::kPlate + k));
        EXPECT_EQ(plate->x, 273);
        EXPECT_EQ(plate->y, ys[k]);
        EXPECT_EQ(plate->width, 94);
    }
    EXPECT_EQ(W(In(w.mainMenuRoot, MainMenuScreen::kLogo01))->width, 222);
    EXPECT_EQ(W(In(w.mainMenuRoot, MainMenuScreen::kLogo01))->imageName, "llogo01");
    // The slot waits at 1328, and ten steps of -100 bring it to 328.
    EXPECT_EQ(W(In(w.loadRoot, LoadGameScreen::kSlot))->x, 328 + 1000) << "parked off screen";

    Click(MainButton(MainMenuScreen::kSinglePlayer));
    // At 12 ticks the delayed slide has begun to move but is far from step 22, so menuReady is
    // still 0.
    Ticks(12);
    Key(vk::kEscape);
    EXPECT_TRUE(Shown(w.loadRoot)) << "Esc is ignored while the screen slides in";
    // With the 12 ticks before, this makes 25, enough for the slide to finish and for Esc to
    // count.
    Ticks(13);
    Key(vk::kEscape);
    Settle();
    EXPECT_FALSE(Shown(w.loadRoot));
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    // The slides move a control relative to where it stands, so a lost or extra step on the way
    // out or in would show here as a wrong y.
    EXPECT_EQ(W(In(w.mainMenuRoot, MainMenuScreen::kPlate))->y, 206) << "back in place";
}

TEST_F(FrontEndScreensTest, SlotPagesFollowTheScrollBar) {
    // Eight characters for ten slots, so the last page has both used and free rows.
    for (int n = 0; n < 8; ++n)
        fe_->slots.files["save0" + std::to_string(n)] = FakeFile{"c" + std::to_string(n)};
    Open();
    FrontEndWords& w = Words();
    // A font size chosen by the test, so that the check below can tell whether drawing the page
    // restored it.
    ui_.SetFont("Arial", 20, 20);
    ui_.SendMessage(w.slotScrollBar, UiMsgSetSliderPos, 47, 0);
    // Setting the position does not stand in for a drag, so the test sends the bar's drag
    // notification itself.
    W(w.slotScrollBar)->Notify(UiMsgSliderDrag, 0, 0);
    EXPECT_EQ(w.pageStart, 2) << "47 / 20";
    EXPECT_EQ(ui_.GetFontHeight(), 20) << "the page puts the UI font back as it found it";
    EXPECT_EQ(SlotName(0), "c2");
    EXPECT_EQ(SlotName(4), "c6");
    ui_.SendMessage(w.slotScrollBar, UiMsgSetSliderPos, 100, 0);
    W(w.slotScrollBar)->Notify(UiMsgSliderDrag, 0, 0);
    // 100 / 20 gives 5, the last page: ten slots less the five visible rows.
    EXPECT_EQ(w.pageStart, 5);
    // Row 2 of the page that starts at 5 is slot 7, the last of the eight characters, and row 3 is
    // free.
    EXPECT_EQ(SlotName(2), "c7");
    EXPECT_EQ(SlotName(3), "") << "free entries show an empty row";
    EXPECT_EQ(PortraitWidth(3), 1);
}

}  // namespace

namespace {

TEST_F(FrontEndScreensTest, DownFromTheLastRowScrollsThenReachesTheBackButton) {
    // Fills all ten slots, so every page up to the last one shows five characters.
    for (int n = 0; n < 10; ++n)
        fe_->slots.files["save0" + std::to_string(n)] = FakeFile{"c" + std::to_string(n)};
    Open();
    FrontEndWords& w = Words();
    Click(MainButton(MainMenuScreen::kSinglePlayer));
    Settle();
    // The focus starts on row 0, so four presses bring it to row 4, the last visible one.
    for (int i = 0; i < 4; ++i) Key(vk::kDown);
    EXPECT_EQ(fe_->FocusRow(), 4);
    // Five presses take pageStart from 0 to 5, one slot at a time, after which no further page
    // exists.
    for (int page = 1; page <= 5; ++page) {
        Key(vk::kDown);
        EXPECT_EQ(w.pageStart, page);
        EXPECT_EQ(fe_->FocusRow(), 4) << "the focus stays on the last row while the list scrolls";
    }
    // Row 4 of the page that starts at 5 is slot 9, the last.
    EXPECT_EQ(SlotName(4), "c9");
    int32_t q = 0;
    ui_.SendMessage(w.slotScrollBar, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&q), 0);
    // The keyboard moves the scroll bar along: page 5 times 20 gives 100, the reverse of the
    // division a drag goes through.
    EXPECT_EQ(q, 100);
    // With no page left to scroll to, the same key now moves the focus from row 4 to the row of
    // buttons below the list.
    Key(vk::kDown);
    EXPECT_EQ(w.pageStart, 5);
    EXPECT_EQ(fe_->FocusRow(), 5);
    Key(vk::kReturn);  // the pointer rests on the back button
    Settle();
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    EXPECT_FALSE(Shown(w.loadRoot));
}

}  // namespace
