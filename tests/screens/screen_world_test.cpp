// The screens over a fake world view, without the world library: the front
// end makes the views it was given the screens' world for its lifetime, and
// the play commands, the screens' context and the in-game screen set reach
// the world only through them.
#include <gtest/gtest.h>

#include <string>

#include "screens/front_end.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_screen_context.h"
#include "screens/ingame/game_screen_set.h"
#include "tests/screens/ingame/fake_screen_world.h"

namespace {

TEST(ScreenWorldTest, TheFrontEndInstallsItsWorldForItsLifetime) {
    FakeScreenWorld world;
    EXPECT_EQ(WorldPlay(), nullptr);
    {
        FrontEnd front(world.Views());
        EXPECT_EQ(CurrentFrontEnd(), &front);
        // The in-game windows read the icons and notes through the front end's data.
        ASSERT_EQ(CurrentFrontEndData(), &front);
        EXPECT_EQ(CurrentFrontEndData()->Icons(), front.icons.get());
        EXPECT_EQ(WorldDisplay(), &world);
        EXPECT_EQ(WorldPlayer(), &world);
        EXPECT_EQ(WorldPlay(), &world);
        EXPECT_EQ(front.World().play, &world);
    }
    // Nothing reaches a world that has gone with its front end.
    EXPECT_EQ(CurrentFrontEnd(), nullptr);
    EXPECT_EQ(CurrentFrontEndData(), nullptr);
    EXPECT_EQ(WorldPlay(), nullptr);
    EXPECT_FALSE(HostChapterGame(1));
}

TEST(ScreenWorldTest, PlayCommandsReachTheWorldThroughThePlayView) {
    FakeScreenWorld world;
    FrontEnd front(world.Views());
    // Without the game link the chapter runs in the world alone, in story mode.
    world.playMode = 2;
    EXPECT_TRUE(HostChapterGame(3));
    EXPECT_EQ(world.playMode, 0);
    ASSERT_EQ(world.levelsEntered.size(), 1u);
    EXPECT_EQ(world.levelsEntered[0], 3);
    world.levelMade = false;
    EXPECT_FALSE(HostChapterGame(4));

    // A failed login leaves the play mode and the limits as they were.
    world.playMode = 1;
    EXPECT_FALSE(StartOnlineLogin("account", "password"));
    EXPECT_EQ(world.playMode, 1);
    EXPECT_EQ(world.limits[6], 3);
    EXPECT_EQ(world.limits[0], 1);

    StartLanLobby();
    EXPECT_EQ(world.playMode, 1);
    RequestQuitFromMenu();
    EXPECT_EQ(world.quitRequests, 1);
}

TEST(ScreenWorldTest, TheScreensContextReadsLimitsAndSettingsFromTheWorld) {
    FakeScreenWorld world;
    FrontEnd front(world.Views());
    front.Init(0);
    FrontEndScreenContext* ctx = front.MenuContext();
    ASSERT_NE(ctx, nullptr);
    // Saved characters per game kind 1..3 are limits 4..6; others allow none.
    world.limits[4] = 7;
    world.limits[6] = 2;
    EXPECT_EQ(ctx->SaveLimit(1), 7);
    EXPECT_EQ(ctx->SaveLimit(3), 2);
    EXPECT_EQ(ctx->SaveLimit(0), 0);
    EXPECT_EQ(ctx->SaveLimit(4), 0);
    ctx->SetGammaAndVolumes(10, 20, 40);
    EXPECT_EQ(world.gamma, 10);
    EXPECT_EQ(world.music, 20);
    EXPECT_FLOAT_EQ(ctx->SoundVolume(), 0.4f);
    ctx->SetRaceVariable(5, 9);
    ASSERT_EQ(world.raceVars.size(), 1u);
    EXPECT_EQ(world.raceVars[0], std::make_pair(5, 9));
    ctx->ShowNoticeText("hello");
    ctx->RequestQuit();
    EXPECT_EQ(world.quitRequests, 1);
    ASSERT_EQ(world.notices.size(), 1u);
    EXPECT_EQ(world.notices[0], "hello");
    ctx->SetChatLineEnabled(1);
    EXPECT_EQ(world.menuChatLine, 1);
    // No database: no level names, and hosting without the link says why.
    EXPECT_EQ(ctx->LevelName(1), nullptr);
    std::string failure;
    EXPECT_FALSE(ctx->HostGame(GameCreateOptions{}, 11, &failure));
    EXPECT_FALSE(failure.empty());
    front.Release();
}

TEST(ScreenWorldTest, TheResultBoardAndSystemMenuReachTheWorld) {
    FakeScreenWorld world;
    FrontEnd front(world.Views());
    GameScreenSet set;
    set.ChooseFirstOption();
    set.ChooseSecondOption();
    set.RepeatLastOption();
    EXPECT_EQ(world.choices, (std::vector<int>{1, 2, 0}));
    set.SaveProgress();
    EXPECT_EQ(world.saves, (std::vector<int>{1}));
    set.LeaveToMenu();
    set.QuitToMenu();
    EXPECT_EQ(world.menuReturns, 2);
}

}  // namespace
