// The front end on a world opened without an engine: slides and the ready
// flag, focus moves by keys, the play commands and the preview tables.
#include "screens/front_end.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "screens/front_end_link_hooks.h"
#include "screens/frontend/account_check_dialog.h"
#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_focus.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/game_options_screen.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/frontend/main_menu.h"
#include "screens/frontend/menu_settings_screen.h"
#include "screens/save_slots.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/ui_clicks.h"
#include "ui/drag_layer.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// The menu screens' words as the front end's menu context holds them;
// defaults while a level runs (the context is out) or without a front end.
[[maybe_unused]] FrontEndHandles& MenuWords(const FrontEnd* front) {
    static FrontEndHandles none;
    none = FrontEndHandles{};
    return FrontEndWordsOr(front != nullptr ? front->MenuContext() : nullptr, none);
}

class RecordingFrontEndLink : public FrontEndLinkHooks {
  public:
    bool Installed() const override { return true; }
    bool HostLocalGame(int level) override {
        calls.push_back("host " + std::to_string(level));
        return true;
    }
    void SetNetMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    bool LoginToLobby(const char* account, const char*) override {
        calls.push_back(std::string("login ") + account);
        return loginWorks;
    }
    bool JoinLobbyGameServer(int entry) override {
        calls.push_back("join " + std::to_string(entry));
        return true;
    }
    bool RequestGameList() override {
        calls.push_back("list");
        return true;
    }
    int LobbySaveSlots() const override { return slots; }
    void AbandonLogin() override { calls.push_back("abandon"); }
    std::vector<std::string> calls;
    bool loginWorks = true;
    int slots = 0;
};

class FrontEndTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    void SetUp() override {
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        world_->Open(0);
    }
    void TearDown() override {
        world_.reset();
        plat::SetClockSource(nullptr);
    }
    UiPoint Position(UiHandle w) const {
        UiPoint p{};
        Ui().SendMessage(w, UiMsgGetPosition, reinterpret_cast<UiParam>(&p), 0);
        return p;
    }
    bool Shown(UiHandle w) const {
        uint32_t flag = 0;
        Ui().SendMessage(w, UiMsgGetFlag, 0, reinterpret_cast<UiParam>(&flag));
        return flag != 0;
    }
    UiPoint Pointer() const {
        UiPoint p{};
        Ui().GetDragLayerPosition(&p);
        return p;
    }
    // A screen root as the front end makes one: on the menu's context.
    UiHandle Root(ScreenHandler handler = nullptr) {
        const UiHandle root =
            Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, 0, 0, handler, &kFrontEndStyle);
        Ui().SetContext(root, world_->Front()->MenuContext());
        return root;
    }

    ScratchGameDir dir_{"vh_front_end"};
    plat::ManualClock clock_;
    // A world made again, whose front end's screens reach the game link
    // through `link_`.
    void ReopenWithLink() {
        world_.reset();
        world_ = std::make_unique<GameWorld>();
        world_->SetFrontEndLink(&link_);
        world_->Open(0);
    }
    // Declared before the world, which reaches it until it goes.
    RecordingFrontEndLink link_;
    std::unique_ptr<GameWorld> world_;
};

// ---------------------------------------------------------------- slides

TEST_F(FrontEndTest, ParkedControlSlidesInAndMarksTheMenuReadyAtCall22) {
    MenuWords(world_->Front()).displayMode = 2;
    const UiHandle root = Root();
    // At 800 x 600 a control placed at (526 + 1000, 67) lies at (1410, 52).
    const int mode = MenuWords(world_->Front()).displayMode;
    const UiHandle c = Ui().CreateWidget(UiTypeImage, nullptr, UiScale(526, mode) + fe::kSlideOffset,
                                         UiScale(67, mode), 40, 40, 0, 7, root, nullptr, &kFrontEndStyle);
    EXPECT_EQ(Position(c).x, 1410);
    EXPECT_EQ(Position(c).y, 52);
    FeBeginTransition(world_->Front()->MenuContext());
    FeSetTimer(Ui(), root, 7, DelayedSlideLeft);
    std::vector<int> xs;
    for (int tick = 0; tick < 23; ++tick) {
        Ui().Tick(1);
        xs.push_back(Position(c).x);
        if (tick < 22) {
            EXPECT_EQ(MenuWords(world_->Front()).menuReady, 0) << "tick " << tick;
        }
    }
    EXPECT_EQ(xs[10], 1410) << "waits while the old screen slides out";
    EXPECT_EQ(xs[11], 1310);
    EXPECT_EQ(xs[20], 410);
    EXPECT_EQ(xs[22], 410);
    EXPECT_EQ(MenuWords(world_->Front()).menuReady, 1);
}

TEST_F(FrontEndTest, SlideOutMovesTenTimesAndTheRootHidesAtCall11) {
    const UiHandle root = Root();
    const UiHandle c =
        Ui().CreateWidget(UiTypeImage, nullptr, 300, 200, 40, 40, 0, 5, root, nullptr, &kFrontEndStyle);
    FeSetTimer(Ui(), root, 5, SlideUp);
    FeSetTimer(Ui(), root, 0, HideAfterSlide);
    for (int tick = 0; tick < 11; ++tick) Ui().Tick(1);
    EXPECT_EQ(Position(c).y, 200 - 1000);
    EXPECT_TRUE(Shown(root));
    Ui().Tick(1);
    EXPECT_FALSE(Shown(root));
    for (int tick = 0; tick < 20; ++tick) Ui().Tick(1);
    EXPECT_EQ(Position(c).y, 200 - 1000) << "the slide was removed after ten moves";

    // A background shown after the slide-in: hidden until call 21.
    const UiHandle bg =
        Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 40, 40, 0, 0, 0, nullptr, &kFrontEndStyle);
    Ui().SendMessage(bg, UiMsgShow, 0, 0);
    Ui().SetContext(bg, world_->Front()->MenuContext());
    FeBeginTransition(world_->Front()->MenuContext());
    Ui().SendMessage(bg, UiMsgSetTimer, reinterpret_cast<UiParam>(&ShowAfterSlide), 0);
    for (int tick = 0; tick < 21; ++tick) Ui().Tick(1);
    EXPECT_FALSE(Shown(bg));
    Ui().Tick(1);
    EXPECT_TRUE(Shown(bg));
    EXPECT_EQ(MenuWords(world_->Front()).menuReady, 0);
    Ui().Tick(1);
    EXPECT_EQ(MenuWords(world_->Front()).menuReady, 1);
}

// The menu opens with the game options screen's root alone, hidden, in its
// place among the menu's screens; the host's way there builds its controls
// and shows them, once per menu. A menu opened again builds them again.
TEST_F(FrontEndTest, GameOptionsAreBuiltWhenFirstOpenedInTheirPlace) {
    FrontEndHandles& h = MenuWords(world_->Front());
    UiManager& ui = Ui();
    auto place = [&](UiHandle w) { return ui.RootIndex(ui.LookupWidget(w)); };
    auto checked = [this](UiHandle w) {
        int32_t on = 0;
        Ui().SendMessage(w, UiMsgGetCheck, reinterpret_cast<UiParam>(&on), 0);
        return on;
    };
    for (int menu = 0; menu < 2; ++menu) {
        SCOPED_TRACE(menu == 0 ? "first menu" : "menu opened again");
        world_->Front()->OpenMenu(0, nullptr);
        const UiHandle root = h.gameOptions[GameOptionsScreen::kRoot];
        ASSERT_NE(place(root), 0);
        EXPECT_EQ(place(root), place(h.settingsRoot) + 1) << "drawn over the settings, as before";
        EXPECT_FALSE(Shown(root));
        EXPECT_EQ(h.gameOptions[GameOptionsScreen::kPanel], 0u) << "no controls before it is opened";

        world_->Front()->MenuContext()->ShowGameOptions();
        const UiHandle panel = h.gameOptions[GameOptionsScreen::kPanel];
        ASSERT_NE(ui.LookupWidget(panel), nullptr);
        EXPECT_TRUE(Shown(root));
        EXPECT_EQ(place(root), place(h.settingsRoot) + 1);
        int32_t rows = 0;
        Ui().SendMessage(h.gameOptions[GameOptionsScreen::kList], UiMsgListGetCount,
                         reinterpret_cast<UiParam>(&rows), 0);
        EXPECT_EQ(rows, 0) << "a world without level files offers none of the nine levels";
        EXPECT_FALSE(Shown(h.gameOptions[GameOptionsScreen::kList])) << "the list opens on its button";
        // The record's first choices are checked: no password, the switch off, four players.
        for (int id :
             {GameOptionsScreen::kPasswordOff, GameOptionsScreen::kSwitchOff, GameOptionsScreen::kPlayers4})
            EXPECT_EQ(checked(Ui().FindChild(panel, id)), 1) << id;
        EXPECT_EQ(checked(Ui().FindChild(panel, GameOptionsScreen::kPasswordOn)), 0);
        // Opened again in the same menu: the same controls.
        GameOptionsScreen::Hide(world_->Front()->MenuContext());
        world_->Front()->MenuContext()->ShowGameOptions();
        EXPECT_EQ(h.gameOptions[GameOptionsScreen::kPanel], panel);
        world_->Front()->CloseMenu();
        EXPECT_EQ(ui.LookupWidget(panel), nullptr);
    }
}

// The chapter, load, character creation, lobby and settings screens too open
// as a hidden root alone, in their places among the menu's screens; the first
// Show builds their controls, which slide in to the places the layout gives
// them. A menu opened again builds them again.
TEST_F(FrontEndTest, HiddenScreensAreBuiltWhenFirstOpenedInTheirPlace) {
    FrontEndHandles& h = MenuWords(world_->Front());
    UiManager& ui = Ui();
    auto place = [&](UiHandle w) { return ui.RootIndex(ui.LookupWidget(w)); };
    const struct {
        const char* name;
        UiHandle* root;
        UiHandle* below;  // the root drawn just under it
        UiHandle* built;  // a control the first Show makes
        void (*show)(FrontEndScreenContext*);
        void (*hide)(FrontEndScreenContext*);
        int control, x, y;  // a sliding control and where it comes to rest
    } screens[] = {
        {"chapter", &h.chapterRoot, &h.mainMenuRoot, &h.chapterList, ChapterScreen::Show, ChapterScreen::Hide,
         ChapterScreen::kBack, 145, 658},
        {"load", &h.loadRoot, &h.chapterRoot, &h.slotScrollBar, LoadGameScreen::Show, LoadGameScreen::Hide,
         LoadGameScreen::kStart, 846, 658},
        {"creation", &h.creationRoot, &h.accountRoot, &h.nameBox, CharacterCreationScreen::Show,
         CharacterCreationScreen::Hide, CharacterCreationScreen::kTitleBar, 56, 68},
        {"lobby", &h.lobbyRoot, &h.creationRoot, &h.lobbyList, LobbyScreen::Show, LobbyScreen::Hide,
         LobbyScreen::kRefresh, 680, 200},
        {"settings", &h.settingsRoot, &h.lobbyRoot, &h.settingsPanel, MenuSettingsScreen::Show,
         MenuSettingsScreen::Hide, MenuSettingsScreen::kBack, 56, 708},
    };
    for (const auto& screen : screens) {
        for (int menu = 0; menu < 2; ++menu) {
            SCOPED_TRACE(std::string(screen.name) + (menu == 0 ? ", first menu" : ", menu opened again"));
            world_->Front()->OpenMenu(0, nullptr);
            const UiHandle root = *screen.root;
            ASSERT_NE(place(root), 0);
            EXPECT_EQ(place(root), place(*screen.below) + 1) << "drawn in its place, as before";
            EXPECT_FALSE(Shown(root));
            EXPECT_EQ(*screen.built, 0u) << "no controls before it is opened";

            screen.show(world_->Front()->MenuContext());
            const UiHandle built = *screen.built;
            ASSERT_NE(ui.LookupWidget(built), nullptr);
            EXPECT_TRUE(Shown(root));
            EXPECT_EQ(place(root), place(*screen.below) + 1);
            const UiHandle control = Ui().FindChild(root, screen.control);
            for (int tick = 0; tick < 30; ++tick) Ui().Tick(1);
            EXPECT_EQ(Position(control).x, UiScale(screen.x, h.displayMode));
            EXPECT_EQ(Position(control).y, UiScale(screen.y, h.displayMode));
            EXPECT_EQ(h.menuReady, 1);
            // Opened again in the same menu: the same controls.
            screen.hide(world_->Front()->MenuContext());
            for (int tick = 0; tick < 30; ++tick) Ui().Tick(1);
            screen.show(world_->Front()->MenuContext());
            EXPECT_EQ(*screen.built, built);
            world_->Front()->CloseMenu();
            EXPECT_EQ(ui.LookupWidget(built), nullptr);
        }
    }
}

// The quit question and the account check wait for their first use too: the
// menu opens with their roots alone, in their places and as large as their
// pictures; the main menu's button builds the dialog there, and a dialog
// asked again, or answered, keeps its controls until the menu closes.
TEST_F(FrontEndTest, DialogsAreBuiltWhenFirstAskedInTheirPlace) {
    FrontEndHandles& h = MenuWords(world_->Front());
    UiManager& ui = Ui();
    auto place = [&](UiHandle w) { return ui.RootIndex(ui.LookupWidget(w)); };
    auto size = [this](UiHandle w) {
        UiSize s{};
        Ui().SendMessage(w, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
        return s;
    };
    auto settle = [this] {
        for (int tick = 0; tick < 30; ++tick) Ui().Tick(1);
    };
    const struct {
        const char* name;
        UiHandle* root;
        UiHandle* below;  // the root drawn just under it
        int opener;       // the main menu's button that opens it
        int built;        // a control the first opening makes
        int closer;       // the button that closes it again
    } dialogs[] = {
        {"quit question", &h.quizRoot, &h.loadRoot, MainMenuScreen::kQuit, FrontEndQuizDialog::kYes,
         FrontEndQuizDialog::kNo},
        {"account check", &h.accountRoot, &h.quizRoot, MainMenuScreen::kOnline, CheckUserDialog::kAccountBox,
         CheckUserDialog::kCancel},
    };
    for (const auto& dialog : dialogs) {
        for (int menu = 0; menu < 2; ++menu) {
            SCOPED_TRACE(std::string(dialog.name) + (menu == 0 ? ", first menu" : ", menu opened again"));
            world_->Front()->OpenMenu(0, nullptr);
            const UiHandle root = *dialog.root;
            ASSERT_NE(place(root), 0);
            EXPECT_EQ(place(root), place(*dialog.below) + 1) << "drawn in its place, as before";
            EXPECT_FALSE(Shown(root));
            EXPECT_EQ(Ui().FindChild(root, dialog.built), 0u) << "no controls before it is asked";
            const UiHandle opener =
                Ui().FindChild(Ui().FindChild(h.mainMenuRoot, dialog.opener - 10), dialog.opener);

            test_support::Click(Ui(), opener);
            settle();
            const UiHandle built = Ui().FindChild(root, dialog.built);
            ASSERT_NE(built, 0u);
            EXPECT_TRUE(Shown(root));
            EXPECT_TRUE(Shown(built));
            EXPECT_EQ(place(root), place(*dialog.below) + 1);
            // Its picture lies under the whole root, as the root's own did.
            const UiHandle picture = Ui().FindChild(root, 0);
            ASSERT_NE(picture, 0u);
            EXPECT_EQ(Position(picture).x, 0);
            EXPECT_EQ(Position(picture).y, 0);
            EXPECT_EQ(size(picture).width, size(root).width);
            EXPECT_EQ(size(picture).height, size(root).height);

            test_support::Click(Ui(), Ui().FindChild(root, dialog.closer));
            settle();
            EXPECT_FALSE(Shown(root));
            EXPECT_TRUE(Shown(h.mainMenuRoot)) << "answered, the menu comes back";
            test_support::Click(Ui(), opener);
            settle();
            EXPECT_TRUE(Shown(root));
            EXPECT_EQ(Ui().FindChild(root, dialog.built), built) << "asked again: the same controls";
            world_->Front()->CloseMenu();
            EXPECT_EQ(ui.LookupWidget(built), nullptr);
        }
    }
}

// What reaches the lobby and the settings window before they are first
// shown is kept: a game found, the sliders' values the world set.
TEST_F(FrontEndTest, WhatReachesAHiddenScreenBeforeItIsBuiltIsShown) {
    FrontEndHandles& h = MenuWords(world_->Front());
    world_->Front()->OpenMenu(0, nullptr);
    FrontEndScreenContext* fe = world_->Front()->MenuContext();
    ASSERT_EQ(h.lobbyList, 0u);
    ASSERT_EQ(h.settingsPanel, 0u);

    LobbyScreen::SetGameRow(fe, 7, "Host", "Level", 2, 4, "1.0", "", 30, "");
    MenuSettingsScreen::SetSliders(fe, 10, 20, 30);
    LobbyScreen::Show(fe);
    MenuSettingsScreen::Show(fe);

    int32_t rows = 0, row = -1;
    Ui().SendMessage(h.lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
    Ui().SendMessage(h.lobbyList, UiMsgListFindData, 7, reinterpret_cast<UiParam>(&row));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(row, 0);
    const int expected[3] = {10, 20, 30};
    for (int k = 0; k < 3; ++k) {
        int32_t pos = -1;
        Ui().SendMessage(h.settingsSliders[k], UiMsgGetSliderPos, reinterpret_cast<UiParam>(&pos), 0);
        EXPECT_EQ(pos, expected[k]) << "slider " << k;
    }
    world_->Front()->CloseMenu();
}

// The load screen's page waits for its first use, but the saves are read
// when the menu opens: a character made before anything reaches the page is
// in the list, and the page built afterwards shows it in its place.
TEST_F(FrontEndTest, TheMenuReadsTheSavesBeforeTheLoadPageIsBuilt) {
    FrontEndHandles& h = MenuWords(world_->Front());
    world_->Front()->OpenMenu(0, nullptr);
    SaveSlotList& slots = world_->Front()->SaveList();
    ASSERT_EQ(slots.CountSaveSlots(), 0);
    ASSERT_EQ(slots.CreateNewLocalCharacter(1, 1, 0, 0, "Tester"), 0);
    world_->Front()->CloseMenu();
    slots.ClearSaveSlots();  // the list as a program started afresh finds it

    world_->Front()->OpenMenu(0, nullptr);
    EXPECT_EQ(h.slotScrollBar, 0u) << "no page before it is reached";
    EXPECT_EQ(slots.CountSaveSlots(), 1) << "the saves are read with the menu";
    // Choosing the save reaches the page, which is built then; the list
    // stays as it was.
    slots.ShowSaveSlot(0, 800);
    EXPECT_NE(h.slotScrollBar, 0u);
    EXPECT_EQ(slots.CountSaveSlots(), 1);
    EXPECT_STREQ(slots.Slot(0).name, "Tester");
    world_->Front()->CloseMenu();
}

TEST_F(FrontEndTest, ClosingTheMenuDestroysTheScreensWithTheirTimers) {
    MenuWords(world_->Front()).mainMenuRoot = Root();
    MenuWords(world_->Front()).chapterRoot = Root();
    const UiHandle c = Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 4, 4, 0, 3,
                                         MenuWords(world_->Front()).chapterRoot, nullptr, &kFrontEndStyle);
    FeSetTimer(world_->Front()->Ui(), MenuWords(world_->Front()).chapterRoot, 3, DelayedSlideDown);
    FeBeginTransition(world_->Front()->MenuContext());
    world_->Front()->CloseMenu();
    EXPECT_EQ(MenuWords(world_->Front()).mainMenuRoot, 0u);
    EXPECT_EQ(MenuWords(world_->Front()).chapterRoot, 0u);
    EXPECT_EQ(Ui().LookupWidget(c), nullptr);
    for (int tick = 0; tick < 30; ++tick) Ui().Tick(1);
    EXPECT_EQ(MenuWords(world_->Front()).menuReady, 0) << "no timer of a destroyed screen runs";
}

// ---------------------------------------------------------------- focus

TEST(FrontEndFocusGrid, NavigationWrapsAndCutsColumns) {
    FrontEndFocus f;
    // Main menu: no position before the first key.
    f.Set({{10014}, {10015}, {10016}, {10017}, {10018}}, -1, 0);
    EXPECT_EQ(f.Left(), 0);
    EXPECT_EQ(f.Right(), 0);
    EXPECT_EQ(f.Down(), 10014);
    f.row = -1;
    EXPECT_EQ(f.Up(), 10018);

    // Load screen: Down from the bottom row wraps; Right on a slot row stays.
    f.Set({{30003}, {30004}, {30005}, {30006}, {30007}, {30017, 30018, 30019, 30020}}, 5, 2);
    EXPECT_EQ(f.Down(), 30003);
    EXPECT_EQ(f.Right(), 30003);
    EXPECT_EQ(f.Up(), 30017) << "from row 0 to the last row, column 0 kept";
    EXPECT_EQ(f.Left(), 30020);

    // Account dialog: Up from Cancel/OK keeps the column only as far as the row allows.
    f.Set({{25001}, {25002}, {25006, 25007}}, 2, 1);
    EXPECT_EQ(f.Up(), 25002);
    EXPECT_EQ(f.column, 0);
}

int g_clicks = 0;
int g_lastClicked = 0;
int MenuRecorder(UiManager&, UiHandle, uint32_t message, UiParam wparam, UiParam) {
    if (message == UiMsgNotify && (wparam >> 16) == UiMsgLButtonDown) {
        ++g_clicks;
        g_lastClicked = static_cast<int>(wparam & 0xFFFF);
    }
    return 0;
}

TEST_F(FrontEndTest, KeysMoveThePointerOntoButtonsAndEnterClicksThere) {
    MenuWords(world_->Front()).displayMode = 1;
    const UiHandle root = Root(MenuRecorder);
    MenuWords(world_->Front()).mainMenuRoot = root;
    for (int k = 0; k < 5; ++k) {
        const UiHandle plate = Ui().CreateWidget(UiTypeImage, nullptr, 437, 330 + 65 * k, 150, 48, 0,
                                                 10004 + k, root, nullptr, &kFrontEndStyle);
        Ui().CreateWidget(UiTypePushButton, nullptr, 0, 0, 150, 48, 0, 10014 + k, plate, nullptr,
                          &kFrontEndStyle);
    }
    world_->Front()->MenuContext()->FocusMainMenu();
    EXPECT_EQ(Pointer().x, 512);
    EXPECT_EQ(Pointer().y, 384);

    auto key = [this](int vkey) {
        const UiInputRecord r{UiMsgKeyDown, UiKeyParam(vkey), 0};
        return FrontEndFocusKey(world_->Front()->MenuContext(), &r, MainMenuScreen::FocusParent);
    };
    EXPECT_EQ(key(vk::kDown), 0) << "Up and Down are passed on";
    EXPECT_EQ(Pointer().x, 437 + 75);
    EXPECT_EQ(Pointer().y, 330 + 24);
    EXPECT_EQ(key(vk::kDown), 0);
    EXPECT_EQ(Pointer().y, 395 + 24);
    g_clicks = 0;
    EXPECT_EQ(key(vk::kReturn), 1) << "Enter is swallowed";
    EXPECT_EQ(g_clicks, 1);
    EXPECT_EQ(g_lastClicked, 10015);
    EXPECT_EQ(key(vk::kUp), 0);
    EXPECT_EQ(key(vk::kUp), 0);
    EXPECT_EQ(Pointer().y, 590 + 24) << "up from the first entry wraps to quit";
    EXPECT_EQ(key(vk::kEscape), -1) << "Esc is the screen's own";
}

// The quit question as the menu opens it: the keyboard starts on "no", so
// Enter at once answers no and the menu comes back; Left then Enter quits.
TEST_F(FrontEndTest, QuitQuestionStartsOnNo) {
    world_->Front()->OpenMenu(0, nullptr);
    FrontEndHandles& h = MenuWords(world_->Front());
    ASSERT_NE(h.quizRoot, 0u);
    h.menuReady = 1;
    world_->Session().ClearQuit();  // a world opened without an engine asks to quit at once
    auto ask = [&h, this] {
        h.quitPrompt = 1;
        Ui().SendMessage(h.mainMenuRoot, UiMsgShow, 0, 0);
        FrontEndQuizDialog::Show(world_->Front()->MenuContext());
        world_->Front()->MenuContext()->FocusQuizDialog();
    };
    ask();
    const UiHandle no = Ui().FindChild(h.quizRoot, 20003);
    UiPoint at{};
    UiSize size{};
    Ui().SendMessage(no, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&at), 0);
    Ui().SendMessage(no, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
    EXPECT_EQ(Pointer().x, at.x + size.width / 2);
    EXPECT_EQ(Pointer().y, at.y + size.height / 2);
    Ui().Input().KeyDown(vk::kReturn);
    Ui().Input().KeyUp(vk::kReturn);
    EXPECT_FALSE(Shown(h.quizRoot));
    EXPECT_TRUE(Shown(h.mainMenuRoot));
    EXPECT_EQ(world_->QuitRequested(), 0);

    ask();
    Ui().Input().KeyDown(vk::kLeft);
    Ui().Input().KeyDown(vk::kReturn);
    EXPECT_EQ(world_->QuitRequested(), 1);
    EXPECT_FALSE(Shown(h.mainMenuRoot)) << "the menu does not come back";
    world_->Front()->CloseMenu();
}

// Each front-end builder on the menu's own screens: its rows, its start, and
// where the pointer goes (the screen's centre, or the centre of a control).
TEST_F(FrontEndTest, BuildersInstallTheirSetsAndPlaceThePointer) {
    world_->Front()->OpenMenu(0, nullptr);
    FrontEndHandles& h = MenuWords(world_->Front());
    ASSERT_NE(world_->Front()->MenuContext(), nullptr);
    FrontEndFocus& grid = world_->Front()->MenuContext()->Focus();
    // The lobby's and the dialogs' controls are built when first shown.
    LobbyScreen::Show(world_->Front()->MenuContext());
    FrontEndQuizDialog::Show(world_->Front()->MenuContext());
    CheckUserDialog::Show(world_->Front()->MenuContext());
    const int mode = h.displayMode;
    using Rows = std::vector<std::vector<int>>;
    auto centreOf = [this](UiHandle w) {
        UiPoint p{};
        UiSize size{};
        Ui().SendMessage(w, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
        Ui().SendMessage(w, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
        return UiPoint{p.x + size.width / 2, p.y + size.height / 2};
    };
    const UiPoint centre{UiScale(512, mode), UiScale(384, mode)};
    const struct {
        const char* name;
        void (FrontEndScreenContext::*build)();
        Rows rows;
        int row, column;
        UiHandle pointAt;  // 0: the screen's centre
    } cases[] = {
        {"main menu",
         &FrontEndScreenContext::FocusMainMenu,
         {{10014}, {10015}, {10016}, {10017}, {10018}},
         -1,
         0,
         0},
        {"quiz",
         &FrontEndScreenContext::FocusQuizDialog,
         {{20003, 20002}},
         0,
         0,
         Ui().FindChild(h.quizRoot, 20003)},
        {"account",
         &FrontEndScreenContext::FocusCheckUser,
         {{25001}, {25002}, {25006, 25007}},
         0,
         0,
         Ui().FindChild(h.accountRoot, 25001)},
        {"load",
         &FrontEndScreenContext::FocusLoadGame,
         {{30003}, {30004}, {30005}, {30006}, {30007}, {30017, 30018, 30019, 30020}},
         0,
         0,
         0},
        {"creation",
         &FrontEndScreenContext::FocusCharacterCreation,
         {{60009, 60013}, {60010, 60014}, {60011, 60015}, {60012, 60016}, {60008}, {60020, 60021, 60022}},
         0,
         0,
         0},
        {"settings",
         &FrontEndScreenContext::FocusMenuSettings,
         {{50001}, {50002}, {50003}, {50004}, {50005, 50006}, {50010}},
         0,
         0,
         0},
        {"lobby panel",
         &FrontEndScreenContext::FocusLobbyPanel,
         {{40006}, {40010, 40011}},
         0,
         0,
         Ui().FindChild(Ui().FindChild(h.lobbyRoot, 40004), 40006)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ui().Input().MouseMove(1, 1);
        (world_->Front()->MenuContext()->*c.build)();
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.row, c.row);
        EXPECT_EQ(grid.column, c.column);
        const UiPoint want = c.pointAt ? centreOf(c.pointAt) : centre;
        EXPECT_EQ(Pointer().x, want.x);
        EXPECT_EQ(Pointer().y, want.y);
    }

    // The game options set starts by its argument; other arguments keep the
    // place. The screen's controls are built when it is first shown.
    GameOptionsScreen::Show(world_->Front()->MenuContext());
    const UiHandle options = h.gameOptions[4];  // the panel that holds the options
    const struct {
        int n, row, column;
        int pointAt;
    } starts[] = {{1, -1, 0, 0}, {2, 0, 1, 61033}, {3, 1, 1, 61006}};
    for (const auto& c : starts) {
        SCOPED_TRACE(c.n);
        Ui().Input().MouseMove(1, 1);
        world_->Front()->MenuContext()->FocusGameOptions(c.n);
        EXPECT_EQ(grid.rows.size(), 10u);
        EXPECT_EQ(grid.row, c.row);
        EXPECT_EQ(grid.column, c.column);
        const UiPoint want = c.pointAt ? centreOf(Ui().FindChild(options, c.pointAt)) : centre;
        EXPECT_EQ(Pointer().x, want.x);
        EXPECT_EQ(Pointer().y, want.y);
    }
    // The level list takes the keys and the pointer.
    world_->Front()->MenuContext()->FocusGameOptionsList();
    EXPECT_EQ(grid.rows, (Rows{{61034}}));
    const UiHandle levels = Ui().FindChild(options, 61034);
    ASSERT_EQ(levels, h.gameOptions[1]);
    EXPECT_EQ(Pointer().x, centreOf(levels).x);
    EXPECT_EQ(Pointer().y, centreOf(levels).y);
    UiManager& ui = Ui();
    EXPECT_EQ(ui.LookupWidget(options)->focusChild, ui.LookupWidget(levels)) << "the keys reach the list";
    grid.row = 4;
    grid.column = 3;
    world_->Front()->MenuContext()->FocusGameOptions(7);
    EXPECT_EQ(grid.row, 4);
    EXPECT_EQ(grid.column, 3);

    // The lobby set's five starts, each pointing at the control it starts on.
    const int lobbyStarts[5][3] = {{-1, 0, 0}, {0, 0, 40017}, {0, 1, 40018}, {2, 0, 40021}, {3, 0, 40022}};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        Ui().Input().MouseMove(1, 1);
        world_->Front()->MenuContext()->FocusLobby(n);
        EXPECT_EQ(grid.rows, (Rows{{40017, 40018}, {40019, 40020}, {40021}, {40022}}));
        EXPECT_EQ(grid.row, lobbyStarts[n][0]);
        EXPECT_EQ(grid.column, lobbyStarts[n][1]);
        const UiPoint want = n == 0 ? centre : centreOf(Ui().FindChild(h.lobbyRoot, lobbyStarts[n][2]));
        EXPECT_EQ(Pointer().x, want.x);
        EXPECT_EQ(Pointer().y, want.y);
    }

    // The chapter screen's back button is pointed at by position.
    world_->Front()->MenuContext()->FocusChapterBack();
    EXPECT_EQ(grid.rows, (Rows{{12004}}));
    EXPECT_EQ(Pointer().x, UiScale(176, mode));
    EXPECT_EQ(Pointer().y, UiScale(676, mode));
    world_->Front()->CloseMenu();
}

// ---------------------------------------------------------------- commands

TEST_F(FrontEndTest, ChapterOneStartsInTheWorldWithoutTheLinkAndThroughItsServerWithIt) {
    world_->Session().SetMode(2);
    ASSERT_TRUE(HostChapterGame(world_->Front()->Context(), 1));
    EXPECT_EQ(world_->Session().Mode(), 0);
    ASSERT_TRUE(world_->CurrentStage());
    EXPECT_EQ(world_->CurrentStage()->LevelFile(), "chapter1.lvl");
    EXPECT_EQ(world_->Front()->gameScreensCreated, 1);
    EXPECT_EQ(world_->Front()->menuSceneLoaded, 0);

    ReopenWithLink();
    EXPECT_TRUE(HostChapterGame(world_->Front()->Context(), 1));
    EXPECT_EQ(link_.calls, std::vector<std::string>{"host 1"});
}

TEST_F(FrontEndTest, FailedLoginLeavesNoOnlineModeAndAGrantlessAccountPlaysWithoutSaving) {
    ReopenWithLink();
    RecordingFrontEndLink& link = link_;
    world_->Session().SetMode(1);
    link.loginWorks = false;
    EXPECT_FALSE(StartOnlineLogin(world_->Front()->Context(), "hero", "pw"));
    EXPECT_EQ(world_->Session().Mode(), 1);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"mode 0", "login hero", "abandon"}));

    link.calls.clear();
    link.loginWorks = true;
    world_->Limits().Set(0, 1);
    EXPECT_TRUE(StartOnlineLogin(world_->Front()->Context(), "hero", "pw"));
    EXPECT_EQ(world_->Session().Mode(), 2);
    EXPECT_EQ(world_->Limits().Values()[6], 1);
    EXPECT_EQ(world_->Limits().Values()[0], 0);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"mode 0", "login hero", "join 0", "list"}));

    link.slots = 4;
    world_->Limits().Set(0, 1);
    EXPECT_TRUE(StartOnlineLogin(world_->Front()->Context(), "hero", "pw"));
    EXPECT_EQ(world_->Limits().Values()[6], 4);
    EXPECT_EQ(world_->Limits().Values()[0], 1);

    link.calls.clear();
    EXPECT_TRUE(StartLanLobby(world_->Front()->Context()));
    EXPECT_EQ(world_->Session().Mode(), 1);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"mode 1", "list"}));
}

TEST_F(FrontEndTest, JobAndBodyTypeStepsWrap) {
    FrontEnd& f = *world_->Front();
    f.job = 1;
    PrevPreviewJob(world_->Front()->Context());
    EXPECT_EQ(f.job, 4);
    NextPreviewJob(world_->Front()->Context());
    EXPECT_EQ(f.job, 1);
    f.job = 4;
    NextPreviewJob(world_->Front()->Context());
    EXPECT_EQ(f.job, 1);
    f.bodyType = 3;
    TogglePreviewBodyType(world_->Front()->Context());
    EXPECT_EQ(f.bodyType, 1);
    TogglePreviewBodyType(world_->Front()->Context());
    EXPECT_EQ(f.bodyType, 2);
    EXPECT_STREQ(f.modelFile, "m012.cha");
}

TEST_F(FrontEndTest, TheTypedNameIsCutAfterItsTenthByte) {
    const UiHandle root = Root();
    MenuWords(world_->Front()).nameBox =
        Ui().CreateWidget(UiTypeEditBox, nullptr, 0, 0, 200, 20, 0, 60008, root, nullptr, &kFrontEndStyle);
    Ui().SendMessage(MenuWords(world_->Front()).nameBox, UiMsgSetText,
                     reinterpret_cast<UiParam>("Wanderer of the hills"), 0);
    CopyNameToProfile(world_->Front()->Context());
    EXPECT_STREQ(world_->Front()->playerName, "Wanderer o");
}

// ---------------------------------------------------------------- tables

TEST(FrontEndTables, PreviewOffersFacesAndBodiesZeroToThreeAndSixWithinRange) {
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type)
            for (int i = 0; i <= 6; ++i) EXPECT_EQ(PreviewIndexOffered(job, type, i), i != 4 && i != 5);
    // Numbers from outside (save files, lobby records) never index the table.
    EXPECT_FALSE(PreviewIndexOffered(0, 1, 0));
    EXPECT_FALSE(PreviewIndexOffered(5, 1, 0));
    EXPECT_FALSE(PreviewIndexOffered(1, 3, 0));
    EXPECT_FALSE(PreviewIndexOffered(1, 1, 7));
    EXPECT_FALSE(PreviewIndexOffered(1, 1, -1));

    EXPECT_STREQ(MenuSceneFile(0), "..\\Data\\Database\\menuL.rsd");
    EXPECT_STREQ(MenuSceneFile(1), "..\\Data\\Database\\menuM.rsd");
    EXPECT_STREQ(MenuSceneFile(2), "..\\Data\\Database\\menu.rsd");
    const PreviewRects r = PreviewRectsForWidth(800);
    EXPECT_EQ(r.load[2], 337);
    EXPECT_EQ(r.creation[3], 365);
}

}  // namespace
