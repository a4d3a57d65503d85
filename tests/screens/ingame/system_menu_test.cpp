// The system menu in chapter 1 of a world opened without an engine, driven
// by injected pointer and pad input: open it from the HUD, save (and a save
// that cannot be written), change the settings, quit to the main menu, close
// with Escape and the right button; the HUD's buttons open and close the
// character state, notes and system menu windows (one at a time) and the
// bag, by mouse and by pad.
#include "screens/ingame/system_menu.h"

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/actor_stats_events.h"
#include "characters/player_record.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/main_menu.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"
#include "screens/ingame/notes_screen.h"
#include "screens/mission_notes_writer.h"
#include "screens/save_slots.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/ui_clicks.h"
#include "ui/drag_layer.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace fs = std::filesystem;

namespace {

// The menu screens' words as the front end's menu context holds them;
// defaults while a level runs (the context is out) or without a front end.
[[maybe_unused]] FrontEndHandles& MenuWords(const FrontEnd* front) {
    static FrontEndHandles none;
    none = FrontEndHandles{};
    return FrontEndWordsOr(front != nullptr ? front->MenuContext() : nullptr, none);
}

class SystemMenuTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    // Pointer input as a player gives it, on that manager.
    UiPoint Centre(UiHandle w) const { return test_support::Centre(Ui(), w); }
    bool Shown(UiHandle w) const { return test_support::Shown(Ui(), w); }
    void Click(UiHandle w) const { test_support::Click(Ui(), w); }
    void RightClick(UiHandle w) const { test_support::RightClick(Ui(), w); }
    void SetUp() override {
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        world_->Open(0);
        std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
        ASSERT_TRUE(HostChapterGame(world_->Front()->Context(), 1));
        ASSERT_EQ(world_->Front()->gameScreensCreated, 1);
        ASSERT_TRUE(world_->CurrentStage());
        ASSERT_TRUE(world_->LocalRecord());
        // Without the sample's regions no local character is made: the test
        // gives the world its player's record.
        stats_.SetName("Hero");
        stats_.Set(stats_id::kLevel, 3);
        stats_.SetRules(world_->Database());
        world_->SetLocalStats(&stats_);
        world_->Session().SetLevelNumber(1);
        world_->Limits().Set(0, 1);
    }
    void TearDown() override {
        world_->SetLocalStats(nullptr);
        world_.reset();
        plat::SetClockSource(nullptr);
    }

    UiPoint Pointer() const {
        UiPoint p{};
        Ui().GetDragLayerPosition(&p);
        return p;
    }
    void Pad(int key) {
        Ui().Input().KeyDown(key);
        Ui().Input().KeyUp(key);
    }
    UiHandle MenuButton(int id) { return Ui().FindChild(Screens().Windows().systemMenuRoot, id); }
    UiHandle HudButton(int id) { return Ui().FindChild(Screens().Windows().hudRoot, id); }
    std::string SaveBytes() const {
        std::ifstream in(dir_.Path("Save/Hero.sav"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool AtCentreOf(UiHandle w) const {
        const UiPoint c = Centre(w), p = Pointer();
        return c.x == p.x && c.y == p.y;
    }

    ScratchGameDir dir_{"vh_system_menu"};
    ActorStats stats_;
    plat::ManualClock clock_;
    // The in-game windows of the world's front end.
    InGameScreenContext& Screens() const { return *world_->Front()->GameScreens(); }
    std::unique_ptr<GameWorld> world_;
};

TEST_F(SystemMenuTest, MouseOpensTheMenuSavesAndAFailedSaveKeepsTheOldFileAndSaysSo) {
    const GameScreenHandles& h = Screens().Windows();
    ASSERT_NE(h.systemMenuRoot, 0u);
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    Click(HudButton(10061));
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.systemMenuOpen, 1);
    EXPECT_TRUE(AtCentreOf(MenuButton(50001))) << "the pad starts on save";

    Click(MenuButton(50001));
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_TRUE(Shown(h.quizRoot));
    EXPECT_TRUE(Shown(Ui().FindChild(h.quizPanel, 40002)));
    EXPECT_FALSE(Shown(Ui().FindChild(h.quizPanel, 40001)));
    EXPECT_EQ(h.quizSaveMode, 1);
    EXPECT_EQ(h.systemMenuOpen, 1) << "the menu stays open behind the question";

    EXPECT_FALSE(fs::exists(dir_.Path("Save/Hero.sav")));
    Click(Ui().FindChild(h.quizPanel, 40004));
    ASSERT_TRUE(fs::exists(dir_.Path("Save/Hero.sav")));
    const std::string first = SaveBytes();
    EXPECT_EQ(first.size(), 3660u);
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    EXPECT_TRUE(AtCentreOf(MenuButton(50001)));

    // The next save writes what the character has now.
    world_->LocalStats()->Set(327, world_->LocalStats()->GetMoney() + 250);
    Click(MenuButton(50001));
    Click(Ui().FindChild(h.quizPanel, 40004));
    const std::string second = SaveBytes();
    EXPECT_NE(second, first);

    // A save that cannot be written leaves the old one and tells the player.
    fs::permissions(dir_.Path("Save/Hero.sav"), fs::perms::owner_read | fs::perms::group_read);
    world_->LocalStats()->Set(327, world_->LocalStats()->GetMoney() + 250);
    world_->Notice().Show("");
    Click(MenuButton(50001));
    Click(Ui().FindChild(h.quizPanel, 40004));
    EXPECT_EQ(SaveBytes(), second);
    EXPECT_EQ(world_->Notice().Text(), "\xA6\x73\xC0\xC9\xA5\xA2\xB1\xD1");
    fs::permissions(dir_.Path("Save/Hero.sav"), fs::perms::owner_all);

    // Escape closes the menu and the pad goes back to the HUD's system button.
    Pad(27);
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.systemMenuOpen, 0);
    EXPECT_TRUE(AtCentreOf(HudButton(10061)));
    EXPECT_EQ(Screens().Focus().column, 3);
}

TEST_F(SystemMenuTest, QuitAsksFirstThenLeavesForTheMainMenuOnTheNextFrame) {
    const GameScreenHandles& h = Screens().Windows();
    Click(HudButton(10061));
    Click(MenuButton(50003));
    EXPECT_TRUE(Shown(Ui().FindChild(h.quizPanel, 40001)));
    EXPECT_FALSE(Shown(Ui().FindChild(h.quizPanel, 40002)));
    EXPECT_TRUE(AtCentreOf(Ui().FindChild(h.quizPanel, 40003))) << "the pointer rests on no";
    // No goes back; a right click on a menu button closes the menu.
    Click(Ui().FindChild(h.quizPanel, 40003));
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    RightClick(MenuButton(50002));
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.settingsOpen, 0) << "a right click opens nothing";

    Click(HudButton(10061));
    Click(MenuButton(50003));
    Click(Ui().FindChild(h.quizPanel, 40004));
    EXPECT_EQ(world_->Session().ReturnToMenuPending(), 1);
    EXPECT_EQ(world_->Front()->gameScreensCreated, 1) << "the windows outlive the handler that asked";
    world_->Frame();
    EXPECT_EQ(world_->Front()->gameScreensCreated, 0);
    EXPECT_EQ(world_->State(), kStateMenu);
    EXPECT_NE(MenuWords(world_->Front()).mainMenuRoot, 0u) << "the main menu is built again";
    EXPECT_EQ(world_->Front()->GameScreens(), nullptr) << "no in-game call can reach a reused handle";
}

TEST_F(SystemMenuTest, TheMenuReachedByQuittingWorksAsTheFirstOne) {
    const GameScreenHandles& h = Screens().Windows();
    Click(HudButton(10061));
    Click(MenuButton(50003));
    Click(Ui().FindChild(h.quizPanel, 40004));
    world_->Frame();
    ASSERT_EQ(world_->State(), kStateMenu);

    // The screens are the front end's own, where the frame and the teardown look.
    const FrontEndHandles& w = MenuWords(world_->Front());
    ASSERT_NE(world_->Front()->MenuContext(), nullptr);
    EXPECT_EQ(&world_->Front()->MenuContext()->Words(), static_cast<const FrontEndWords*>(&w));
    ASSERT_NE(w.mainMenuRoot, 0u);
    EXPECT_NE(w.loadRoot, 0u);
    EXPECT_NE(w.quizRoot, 0u);
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    EXPECT_EQ(world_->Front()->saveSlots, &world_->Front()->SaveList())
        << "the load screen lists the saves again";

    // Its quit button asks, as the first menu's does.
    Click(Ui().FindChild(Ui().FindChild(w.mainMenuRoot, MainMenuScreen::kQuit - 10), MainMenuScreen::kQuit));
    EXPECT_EQ(w.quitPrompt, 1);
    EXPECT_FALSE(Shown(w.mainMenuRoot));
    EXPECT_TRUE(Shown(w.quizRoot));

    // And a chapter can be entered again, leaving the menu's screens behind.
    ASSERT_TRUE(HostChapterGame(world_->Front()->Context(), 1));
    EXPECT_EQ(world_->Front()->gameScreensCreated, 1);
    EXPECT_NE(Screens().Windows().hudRoot, 0u);
    EXPECT_EQ(w.mainMenuRoot, 0u) << "the menu's screens went with the menu";
}

TEST_F(SystemMenuTest, QuittingDuringAShopVisitRestoresTheMoneyOfTheVisit) {
    PlayerRecord& record = *world_->LocalRecord();
    const int money = world_->LocalStats()->GetMoney();
    record.exchangeState = PlayerRecord::kShop;
    record.savedMoney = money;
    world_->LocalStats()->Set(327, money - 40);
    QuitToMenu(Screens());
    EXPECT_EQ(record.exchangeState, PlayerRecord::kNone);
    EXPECT_EQ(world_->LocalStats()->GetMoney(), money);
}

TEST_F(SystemMenuTest, ThePadWorksTheSameMenu) {
    const GameScreenHandles& h = Screens().Windows();
    // From the bag button three steps right reach the system button.
    for (int i = 0; i < 3; ++i) Pad(vk::kNumpad6);
    EXPECT_TRUE(AtCentreOf(HudButton(10061)));
    Pad(vk::kNumpad5);
    ASSERT_TRUE(Shown(h.systemMenuRoot));
    EXPECT_TRUE(AtCentreOf(MenuButton(50001)));
    Pad(vk::kNumpad2);
    EXPECT_TRUE(AtCentreOf(MenuButton(50002)));
    Pad(vk::kNumpad8);
    Pad(vk::kNumpad8);
    EXPECT_TRUE(AtCentreOf(MenuButton(50003))) << "up from save wraps to quit";
    Pad(vk::kNumpad4);
    EXPECT_TRUE(AtCentreOf(MenuButton(50003))) << "a row of one keeps its button";

    // Quit by pad: the question comes up on no; right then press says yes.
    Pad(vk::kNumpad5);
    ASSERT_TRUE(Shown(h.quizRoot));
    EXPECT_TRUE(AtCentreOf(Ui().FindChild(h.quizPanel, 40003)));
    Pad(27);
    EXPECT_TRUE(Shown(h.systemMenuRoot)) << "Escape in the question goes back to the menu";
    Pad(vk::kNumpad8);
    Pad(vk::kNumpad5);
    Pad(vk::kNumpad6);
    EXPECT_TRUE(AtCentreOf(Ui().FindChild(h.quizPanel, 40004)));
    Pad(vk::kNumpad5);
    EXPECT_EQ(world_->Session().ReturnToMenuPending(), 1);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStateMenu);
}

// The three windows the HUD's state, notes and system buttons toggle.
struct HudWindowCase {
    const char* name;
    int button;  // HUD control id
    UiHandle GameScreenHandles::*root;
    uint8_t GameScreenHandles::*open;
};
constexpr HudWindowCase kHudWindows[] = {
    {"character state", 10059, &GameScreenHandles::stateRoot, &GameScreenHandles::stateOpen},
    {"notes", 10060, &GameScreenHandles::notesRoot, &GameScreenHandles::notesOpen},
    {"system menu", 10061, &GameScreenHandles::systemMenuRoot, &GameScreenHandles::systemMenuOpen},
};

TEST_F(SystemMenuTest, EachHudButtonOpensItsWindowAloneAndClosesItAgain) {
    GameScreenHandles& h = Screens().Windows();
    for (const HudWindowCase& c : kHudWindows)
        ASSERT_NE(h.*c.root, 0u) << c.name << " is created with the level";
    for (const HudWindowCase& c : kHudWindows) {
        SCOPED_TRACE(c.name);
        // Another window open first: this one takes its place.
        const HudWindowCase& other = &c == &kHudWindows[0] ? kHudWindows[2] : kHudWindows[0];
        Click(HudButton(other.button));
        ASSERT_EQ(h.*other.open, 1);
        Click(HudButton(c.button));
        EXPECT_EQ(h.*c.open, 1);
        EXPECT_TRUE(Shown(h.*c.root));
        for (const HudWindowCase& o : kHudWindows) {
            if (&o == &c) continue;
            EXPECT_EQ(h.*o.open, 0) << o.name;
            EXPECT_FALSE(Shown(h.*o.root)) << o.name;
        }
        EXPECT_FALSE(AtCentreOf(HudButton(c.button))) << "the pad moved into the window";
        // The same button closes it and the pad is back on the button.
        Click(HudButton(c.button));
        EXPECT_EQ(h.*c.open, 0);
        EXPECT_FALSE(Shown(h.*c.root));
        EXPECT_TRUE(AtCentreOf(HudButton(c.button)));
    }
    // The character state opens on its base page.
    Click(HudButton(10059));
    EXPECT_TRUE(Shown(h.stateBasePage));
    EXPECT_FALSE(Shown(h.stateWeaponPage));
    Click(HudButton(10059));
}

TEST_F(SystemMenuTest, ThePadOpensEachHudWindowAndEscapeClosesIt) {
    GameScreenHandles& h = Screens().Windows();
    for (const HudWindowCase& c : kHudWindows) {
        SCOPED_TRACE(c.name);
        // The HUD set starts on the bag button (or the button a window gave
        // the pad back to): step right to this window's button and press.
        for (int i = 0; i < 4 && !AtCentreOf(HudButton(c.button)); ++i) Pad(vk::kNumpad6);
        ASSERT_TRUE(AtCentreOf(HudButton(c.button)));
        Pad(vk::kNumpad5);
        EXPECT_EQ(h.*c.open, 1);
        EXPECT_TRUE(Shown(h.*c.root));
        Pad(27);
        EXPECT_EQ(h.*c.open, 0);
        EXPECT_FALSE(Shown(h.*c.root));
        EXPECT_TRUE(AtCentreOf(HudButton(c.button))) << "Escape gives the pad back to the button";
    }
}

TEST_F(SystemMenuTest, TheNotesWindowListsTheLevelsNotesAndShowsTheChosenOne) {
    GameScreenHandles& h = Screens().Windows();
    MissionNotes* book = world_->Front()->notes;
    ASSERT_NE(book, nullptr) << "every level has its notes book";
    // The level's file as the sample writes it: one note without conditions.
    std::vector<MissionNoteSource> notes(1);
    notes[0].title = "The village";
    notes[0].text = "Bandits took the road to the north.";
    const std::string file = FormatMissionNotesFile(notes);
    ASSERT_EQ(book->Load(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "note01.txt"), 1);
    world_->Front()->RefreshMissionNotes();
    int32_t count = 0;
    Ui().SendMessage(h.notesList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    ASSERT_GE(count, 1) << "the note without conditions is listed";

    Click(HudButton(10060));
    ASSERT_EQ(h.notesOpen, 1);
    std::vector<UiHandle> rows;
    Ui().SendMessage(h.notesList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&rows), 0);
    ASSERT_FALSE(rows.empty());
    Click(rows.front());
    const std::vector<NotesScreen::Line>& lines = NotesScreen::Lines(Screens());
    ASSERT_FALSE(lines.empty()) << "choosing a title shows its text";
    EXPECT_EQ(lines.front().text, "Bandits took t") << "cut at 14 bytes";
    Pad(27);
    EXPECT_EQ(h.notesOpen, 0);
}

TEST_F(SystemMenuTest, TheBagButtonTogglesTheBagBesideTheOtherWindows) {
    GameScreenHandles& h = Screens().Windows();
    Click(HudButton(10060));
    Click(HudButton(10058));
    EXPECT_EQ(h.bagOpen, 1);
    EXPECT_EQ(h.equipWindowOpen, 1);
    EXPECT_EQ(h.notesOpen, 1) << "the bag closes none of the three";
    Click(HudButton(10058));
    EXPECT_EQ(h.bagOpen, 0);
    EXPECT_EQ(h.equipWindowOpen, 0);
    EXPECT_EQ(h.notesOpen, 1);
}

TEST_F(SystemMenuTest, TheSettingsFromTheMenuApplyToTheWorldAndComeBackToTheMenu) {
    const GameScreenHandles& h = Screens().Windows();
    Click(HudButton(10061));
    Click(MenuButton(50002));
    EXPECT_EQ(h.settingsOpen, 1);
    EXPECT_TRUE(Shown(h.settingsRoot));
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    // Down to the gamma slider, two steps left, then apply by pad.
    Pad(vk::kNumpad2);
    const int gamma = world_->Levels().gamma;
    const int position = ingame::SliderPosition(Ui(), h.settingsSliders[0]);
    Pad(vk::kNumpad4);
    Pad(vk::kNumpad4);
    Click(Ui().FindChild(h.settingsPanel, 60006));
    EXPECT_EQ(world_->Levels().gamma, position - 2);
    EXPECT_NE(world_->Levels().gamma, gamma);
    EXPECT_EQ(world_->Settings().Values().gamma, position - 2) << "kept for the settings file";
    // Escape brings the menu back.
    Pad(27);
    EXPECT_EQ(h.settingsOpen, 0);
    EXPECT_FALSE(Shown(h.settingsRoot));
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    EXPECT_TRUE(AtCentreOf(MenuButton(50001)));
}

TEST_F(SystemMenuTest, TheFrontEndsHudCallsReachThePanels) {
    FrontEnd& front = *world_->Front();
    const GameScreenHandles& h = Screens().Windows();
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Shown(h.partyPanels[k]));
    front.ShowPartyMember(1, "m11i00", 52, 52, "Ally", 5, 1.0f, 1.0f, 0.5f);
    EXPECT_TRUE(Shown(h.partyPanels[0]));
    EXPECT_NE(Ui().FindChild(h.partyPanels[0], 10041), 0u);
    front.HidePartyMember(1);
    EXPECT_FALSE(Shown(h.partyPanels[0]));
    EXPECT_EQ(Ui().FindChild(h.partyPanels[0], 10041), 0u);

    // A remote player leaving takes its party panel along.
    ASSERT_TRUE(world_->CurrentStage());
    ActorStats* record = world_->CurrentStage()->Cast().PartyRecords()[1].get();
    ASSERT_NE(record, nullptr);
    record->Set(stats_id::kOwnerId, 7);
    record->Set(stats_id::kHudSlot, 2);
    front.ShowPartyMember(2, "m11i00", 52, 52, "Ally", 5, 1.0f, 1.0f, 0.5f);
    EXPECT_TRUE(Shown(h.partyPanels[1]));
    world_->CurrentStage()->RemoveRemotePlayer(7);
    EXPECT_FALSE(Shown(h.partyPanels[1]));
    EXPECT_EQ(record->Word(stats_id::kOwnerId), -1);

    // The seat from the level start picks the player's mark.
    world_->TakeSeat(1);
    EXPECT_TRUE(Shown(Ui().FindChild(h.playerPanel, 10070)));
    EXPECT_FALSE(Shown(Ui().FindChild(h.playerPanel, 10032)));

    // Switching sets from the game shows the set and opens no window.
    front.SelectEquipmentSet(2);
    EXPECT_EQ(stats_.Word(stats_id::kEquipSet), 2);
    EXPECT_EQ(h.equipmentSetShown, 3);
    EXPECT_EQ(h.equipWindowOpen, 0);

    // The records reach the player's panel through the world's record events.
    world_->StatsEvents().UpdatePartyMember(0, "Hero", 12, 0.5f, 1.0f, 1.0f);
    const Widget* frame = Ui().LookupWidget(Ui().FindChild(h.playerPanel, 10005));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FindItem(10030)->text, "Lv.12");

    // Entering another level replaces the windows instead of stacking them.
    const size_t roots = Ui().roots.size();
    front.CreateGameScreens();
    EXPECT_EQ(Ui().roots.size(), roots);
}

}  // namespace
