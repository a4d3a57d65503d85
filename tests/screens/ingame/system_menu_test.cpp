// The system menu in chapter 1 of a world opened without an engine, driven
// by injected pointer and pad input: open it from the HUD, save (and a save
// that cannot be written), quit to the main menu, close with Escape and the
// right button. The quiz dialog is another window's; a small stand-in with
// its controls asks the questions here.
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
#include "characters/player_record.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "screens/front_end.h"
#include "screens/front_end_hooks.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/system_menu.h"
#include "tests/game/world/scratch_game_dir.h"
#include "ui/drag_layer.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace fs = std::filesystem;

namespace {

// The quiz dialog's controls and what its buttons do: yes saves (save
// question) or quits, no and Escape go back to the system menu.
int QuizStandIn(UiHandle, uint32_t message, UiParam wparam, UiParam) {
    GameScreenHandles& h = g_gameScreenHandles;
    auto back = [] {
        GameScreenHandles& h = g_gameScreenHandles;
        UiSendMessage(h.quizRoot, UiMsgShow, 0, 0);
        UiSendMessage(h.systemMenuRoot, UiMsgShow, 1, 0);
        FocusSystemMenu();
        h.quizOpen = 0;
        h.quizSaveMode = 0;
    };
    if (message == UiMsgNotify && (wparam >> 16) == UiMsgLButtonDown) {
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (id == 40003) back();
        if (id == 40004 && h.quizSaveMode) {
            g_world->SaveProgress(1);
            back();
        } else if (id == 40004) {
            QuitToMenu();
            h.quizOpen = 0;
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const auto* rec = reinterpret_cast<const UiInputRecord*>(wparam);
    if (rec->message != UiMsgKeyDown) return 0;
    const int key = static_cast<int>(rec->wparam & 0xFF);
    if (key == 27) back();
    if (key == 100 || key == 102) return PointAtStep(h.quizPanel, key == 100 ? FocusPrevColumn() : FocusNextColumn());
    if (key == 101) PressAtPointer();
    return key == 27 || key == 101;
}

void BuildQuizStandIn() {
    GameScreenHandles& h = g_gameScreenHandles;
    h.quizRoot = UiCreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, 0, 0, QuizStandIn, nullptr);
    h.quizPanel = UiCreateWidget(UiTypeImage, nullptr, 281, 195, 228, 184, 0, 0, h.quizRoot, nullptr, &GameScreenStyle);
    for (int id : {40002, 40001})
        UiCreateWidget(UiTypeImage, nullptr, 0, 0, 228, 184, 0, id, h.quizPanel, nullptr, &GameScreenStyle);
    UiCreateWidget(UiTypePushButton, nullptr, 124, 109, 78, 38, 0, 40003, h.quizPanel, nullptr, &GameScreenStyle);
    UiCreateWidget(UiTypePushButton, nullptr, 31, 109, 78, 38, 0, 40004, h.quizPanel, nullptr, &GameScreenStyle);
    UiSendMessage(h.quizRoot, UiMsgShow, 0, 0);
}

class SystemMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        g_world = world_.get();
        world_->Open(0);
        g_frontEndHandles = FrontEndHandles{};
        std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
        ASSERT_TRUE(HostChapterGame(1));
        ASSERT_EQ(world_->Front()->gameScreensCreated, 1);
        ASSERT_TRUE(world_->stage);
        ASSERT_TRUE(world_->playerRecord);
        // Without the sample's regions no local character is made: the test
        // gives the world its player's record.
        stats_.SetName("Hero");
        stats_.Set(stats_id::kLevel, 3);
        world_->localStats = &stats_;
        world_->levelNumber = 1;
        world_->limits[0] = 1;
        BuildQuizStandIn();
    }
    void TearDown() override {
        UiDestroyWidget(g_gameScreenHandles.quizRoot);
        world_->localStats = nullptr;
        g_world = nullptr;
        world_.reset();
        g_frontEndHandles = FrontEndHandles{};
        UiSetDisplayMode(1);
        plat::SetClockSource(nullptr);
    }

    static bool Shown(UiHandle w) {
        uint32_t flag = 0;
        UiSendMessage(w, UiMsgGetFlag, 0, reinterpret_cast<UiParam>(&flag));
        return flag != 0;
    }
    static UiPoint Pointer() {
        UiPoint p{};
        UiGetDragLayerPosition(&p);
        return p;
    }
    static UiPoint Centre(UiHandle w) {
        UiPoint p{};
        UiSize s{};
        UiSendMessage(w, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
        UiSendMessage(w, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
        return {p.x + s.width / 2, p.y + s.height / 2};
    }
    // A mouse click on a control: the pointer moves there and presses.
    static void Click(UiHandle w) {
        const UiPoint c = Centre(w);
        UiInjectMouseMove(c.x, c.y);
        UiInjectLButtonDown(c.x, c.y);
        UiInjectLButtonUp(c.x, c.y);
    }
    static void RightClick(UiHandle w) {
        const UiPoint c = Centre(w);
        UiInjectMouseMove(c.x, c.y);
        UiInjectRButtonDown(c.x, c.y);
    }
    static void Pad(int key) {
        UiInjectKeyDown(key);
        UiInjectKeyUp(key);
    }
    static UiHandle MenuButton(int id) { return UiFindChild(g_gameScreenHandles.systemMenuRoot, id); }
    static UiHandle HudButton(int id) { return UiFindChild(g_gameScreenHandles.hudRoot, id); }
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
    std::unique_ptr<GameWorld> world_;
};

TEST_F(SystemMenuTest, MouseOpensTheMenuSavesAndAFailedSaveKeepsTheOldFileAndSaysSo) {
    const GameScreenHandles& h = g_gameScreenHandles;
    ASSERT_NE(h.systemMenuRoot, 0u);
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    Click(HudButton(10061));
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.systemMenuOpen, 1);
    EXPECT_TRUE(AtCentreOf(MenuButton(50001))) << "the pad starts on save";

    Click(MenuButton(50001));
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_TRUE(Shown(h.quizRoot));
    EXPECT_TRUE(Shown(UiFindChild(h.quizPanel, 40002)));
    EXPECT_FALSE(Shown(UiFindChild(h.quizPanel, 40001)));
    EXPECT_EQ(h.quizSaveMode, 1);
    EXPECT_EQ(h.systemMenuOpen, 1) << "the menu stays open behind the question";

    EXPECT_FALSE(fs::exists(dir_.Path("Save/Hero.sav")));
    Click(UiFindChild(h.quizPanel, 40004));
    ASSERT_TRUE(fs::exists(dir_.Path("Save/Hero.sav")));
    const std::string first = SaveBytes();
    EXPECT_EQ(first.size(), 3660u);
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    EXPECT_TRUE(AtCentreOf(MenuButton(50001)));

    // The next save writes what the character has now.
    world_->localStats->Set(327, world_->localStats->GetMoney() + 250);
    Click(MenuButton(50001));
    Click(UiFindChild(h.quizPanel, 40004));
    const std::string second = SaveBytes();
    EXPECT_NE(second, first);

    // A save that cannot be written leaves the old one and tells the player.
    fs::permissions(dir_.Path("Save/Hero.sav"), fs::perms::owner_read | fs::perms::group_read);
    world_->localStats->Set(327, world_->localStats->GetMoney() + 250);
    world_->ShowNoticeText("");
    Click(MenuButton(50001));
    Click(UiFindChild(h.quizPanel, 40004));
    EXPECT_EQ(SaveBytes(), second);
    EXPECT_EQ(world_->NoticeText(), "\xA6\x73\xC0\xC9\xA5\xA2\xB1\xD1");
    fs::permissions(dir_.Path("Save/Hero.sav"), fs::perms::owner_all);

    // Escape closes the menu and the pad goes back to the HUD's system button.
    Pad(27);
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.systemMenuOpen, 0);
    EXPECT_TRUE(AtCentreOf(HudButton(10061)));
    EXPECT_EQ(g_focusGrid.column, 3);
}

TEST_F(SystemMenuTest, QuitAsksFirstThenLeavesForTheMainMenuOnTheNextFrame) {
    const GameScreenHandles& h = g_gameScreenHandles;
    Click(HudButton(10061));
    Click(MenuButton(50003));
    EXPECT_TRUE(Shown(UiFindChild(h.quizPanel, 40001)));
    EXPECT_FALSE(Shown(UiFindChild(h.quizPanel, 40002)));
    EXPECT_TRUE(AtCentreOf(UiFindChild(h.quizPanel, 40003))) << "the pointer rests on no";
    // No goes back; a right click on a menu button closes the menu.
    Click(UiFindChild(h.quizPanel, 40003));
    EXPECT_TRUE(Shown(h.systemMenuRoot));
    RightClick(MenuButton(50002));
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.settingsOpen, 0) << "a right click opens nothing";

    Click(HudButton(10061));
    Click(MenuButton(50003));
    Click(UiFindChild(h.quizPanel, 40004));
    EXPECT_EQ(world_->returnToMenuPending, 1);
    EXPECT_EQ(world_->Front()->gameScreensCreated, 1) << "the windows outlive the handler that asked";
    world_->Frame();
    EXPECT_EQ(world_->Front()->gameScreensCreated, 0);
    EXPECT_EQ(world_->state, kStateMenu);
    EXPECT_NE(FrontEndW().mainMenuRoot, 0u) << "the main menu is built again";
    EXPECT_EQ(g_gameScreenHandles.hudRoot, 0u) << "no in-game call can reach a reused handle";
    g_gameScreenHandles.quizRoot = 0;
}

TEST_F(SystemMenuTest, QuittingDuringAShopVisitRestoresTheMoneyOfTheVisit) {
    PlayerRecord& record = *world_->playerRecord;
    const int money = world_->localStats->GetMoney();
    record.exchangeState = PlayerRecord::kShop;
    record.savedMoney = money;
    world_->localStats->Set(327, money - 40);
    QuitToMenu();
    EXPECT_EQ(record.exchangeState, PlayerRecord::kNone);
    EXPECT_EQ(world_->localStats->GetMoney(), money);
}

TEST_F(SystemMenuTest, ThePadWorksTheSameMenu) {
    const GameScreenHandles& h = g_gameScreenHandles;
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
    EXPECT_TRUE(AtCentreOf(UiFindChild(h.quizPanel, 40003)));
    Pad(27);
    EXPECT_TRUE(Shown(h.systemMenuRoot)) << "Escape in the question goes back to the menu";
    Pad(vk::kNumpad8);
    Pad(vk::kNumpad5);
    Pad(vk::kNumpad6);
    EXPECT_TRUE(AtCentreOf(UiFindChild(h.quizPanel, 40004)));
    Pad(vk::kNumpad5);
    EXPECT_EQ(world_->returnToMenuPending, 1);
    world_->Frame();
    EXPECT_EQ(world_->state, kStateMenu);
    g_gameScreenHandles.quizRoot = 0;
}

TEST_F(SystemMenuTest, HudButtonsKeepAtMostOneOfTheirWindowsOpen) {
    GameScreenHandles& h = g_gameScreenHandles;
    // Stand-ins for the character state and notes roots.
    h.stateRoot = UiCreateWidget(UiTypeImage, nullptr, 500, 300, 100, 100, 0, 0, 0, nullptr, &GameScreenStyle);
    h.notesRoot = UiCreateWidget(UiTypeImage, nullptr, 500, 200, 100, 100, 0, 0, 0, nullptr, &GameScreenStyle);
    Click(HudButton(10061));
    Click(HudButton(10059));
    EXPECT_EQ(h.systemMenuOpen, 0);
    EXPECT_FALSE(Shown(h.systemMenuRoot));
    EXPECT_EQ(h.stateOpen, 1);
    EXPECT_TRUE(Shown(h.stateRoot));
    Click(HudButton(10060));
    EXPECT_EQ(h.stateOpen, 0);
    EXPECT_FALSE(Shown(h.stateRoot));
    EXPECT_EQ(h.notesOpen, 1);
    Click(HudButton(10060));
    EXPECT_EQ(h.notesOpen, 0);
    EXPECT_FALSE(Shown(h.notesRoot));
    EXPECT_TRUE(AtCentreOf(HudButton(10060)));
}

TEST_F(SystemMenuTest, TheFrontEndsHudCallsReachThePanels) {
    FrontEnd& front = *world_->Front();
    const GameScreenHandles& h = g_gameScreenHandles;
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Shown(h.partyPanels[k]));
    front.ShowPartyMember(1, "m11i00", 52, 52, "Ally", 5, 1.0f, 1.0f, 0.5f);
    EXPECT_TRUE(Shown(h.partyPanels[0]));
    EXPECT_NE(UiFindChild(h.partyPanels[0], 10041), 0u);
    front.HidePartyMember(1);
    EXPECT_FALSE(Shown(h.partyPanels[0]));
    EXPECT_EQ(UiFindChild(h.partyPanels[0], 10041), 0u);

    // A remote player leaving takes its party panel along.
    ASSERT_TRUE(world_->stage);
    ActorStats* record = world_->stage->partyRecords[1].get();
    ASSERT_NE(record, nullptr);
    record->Set(stats_id::kOwnerId, 7);
    record->Set(stats_id::kHudSlot, 2);
    front.ShowPartyMember(2, "m11i00", 52, 52, "Ally", 5, 1.0f, 1.0f, 0.5f);
    EXPECT_TRUE(Shown(h.partyPanels[1]));
    world_->stage->RemoveRemotePlayer(7);
    EXPECT_FALSE(Shown(h.partyPanels[1]));
    EXPECT_EQ(record->Word(stats_id::kOwnerId), -1);

    // The seat from the level start picks the player's mark.
    world_->SetPlayerSeat(1);
    EXPECT_TRUE(Shown(UiFindChild(h.playerPanel, 10070)));
    EXPECT_FALSE(Shown(UiFindChild(h.playerPanel, 10032)));

    // Switching sets from the game shows the set and opens no window.
    front.SelectEquipmentSet(2);
    EXPECT_EQ(stats_.Word(stats_id::kEquipSet), 2);
    EXPECT_EQ(h.equipmentSetShown, 3);
    EXPECT_EQ(h.equipWindowOpen, 0);

    // The records reach the player's panel through the front end's hooks.
    GetFrontEndHooks().UpdatePartyMember(0, "Hero", 12, 0.5f, 1.0f, 1.0f);
    const Widget* frame = UiManager::Instance().LookupWidget(UiFindChild(h.playerPanel, 10005));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FindItem(10030)->text, "Lv.12");

    // Entering another level replaces the windows instead of stacking them.
    const size_t roots = UiManager::Instance().roots.size();
    front.CreateGameScreens();
    EXPECT_EQ(UiManager::Instance().roots.size(), roots - 1) << "all but the test's quiz stand-in";
    g_gameScreenHandles.quizRoot = 0;
}

}  // namespace
