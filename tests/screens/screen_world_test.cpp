// The screens over a fake world view, without the world library: the play
// commands, the screens' context and the in-game screen set reach the world
// only through the views their front end was made over.
#include <gtest/gtest.h>

#include <string>

#include "screens/front_end.h"
#include "screens/front_end_context.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/front_end_screen_context.h"
#include "screens/frontend/main_menu.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/save_slots.h"
#include "tests/screens/ingame/fake_screen_world.h"
#include "tests/ui/ui_fixture.h"

namespace {

class TwoFrontEndsTest : public ui_test::UiTest {
  protected:
    // A click on control `id` of `screen`, as its handler is told of it.
    void Press(ScreenHandler handler, UiHandle screen, int group, int id) {
        const UiHandle button = ui_.FindChild(group != 0 ? ui_.FindChild(screen, group) : screen, id);
        ASSERT_NE(button, 0u);
        handler(ui_, button, UiMsgNotify, UiNotifyWord(UiMsgLButtonDown, static_cast<uint16_t>(id)), 0);
    }
};

// Two front ends over two worlds, each with its menu's screens open: what one
// front end's screens and commands do reaches its own world and its own
// saved characters, whichever front end was made last.
TEST_F(TwoFrontEndsTest, EachFrontEndsScreensReachItsOwnWorld) {
    FakeScreenWorld firstWorld, secondWorld;
    firstWorld.root = secondWorld.root = root_;
    FrontEnd first(firstWorld.Views(), ui_);
    FrontEnd second(secondWorld.Views(), ui_);
    for (FrontEnd* front : {&first, &second}) front->Init(layer_);
    for (FrontEnd* front : {&first, &second}) ASSERT_EQ(front->OpenMenu(0, nullptr), 1);
    const FrontEndHandles& a = first.Context().Words();
    const FrontEndHandles& b = second.Context().Words();
    ASSERT_NE(a.mainMenuRoot, b.mainMenuRoot);

    // The first one's quit question, answered yes, quits the first world only.
    Press(MainMenuScreen::Handler, a.mainMenuRoot, MainMenuScreen::kQuit - 10, MainMenuScreen::kQuit);
    ASSERT_EQ(a.quitPrompt, 1);
    Press(FrontEndQuizDialog::FrontEndHandler, a.quizRoot, 0, FrontEndQuizDialog::kYes);
    EXPECT_EQ(firstWorld.quitRequests, 1);
    EXPECT_EQ(secondWorld.quitRequests, 0);

    // The second one's LAN button searches in the second world's LAN mode and
    // shows the second one's load preview.
    firstWorld.playMode = secondWorld.playMode = 0;
    Press(MainMenuScreen::Handler, b.mainMenuRoot, MainMenuScreen::kLan - 10, MainMenuScreen::kLan);
    EXPECT_EQ(secondWorld.playMode, 1);
    EXPECT_EQ(firstWorld.playMode, 0);
    EXPECT_EQ(second.loadPreviewOn, 1);
    EXPECT_EQ(first.loadPreviewOn, 0);

    // The commands and the network services work on the context handed in.
    EXPECT_TRUE(HostChapterGame(first.Context(), 2));
    EXPECT_EQ(firstWorld.levelsEntered, std::vector<int>{2});
    EXPECT_TRUE(secondWorld.levelsEntered.empty());
    second.Context().Net().SetPlayMode(2);
    EXPECT_EQ(secondWorld.playMode, 2);
    EXPECT_EQ(firstWorld.playMode, 0);

    // Each lists its own saved characters.
    ASSERT_NE(&first.SaveList(), &second.SaveList());
    EXPECT_GE(second.Context().SaveSlots().Add(1, 1, 0, 0, "Other", "save01"), 0);
    EXPECT_EQ(second.SaveList().CountSaveSlots(), 1);
    EXPECT_EQ(first.SaveList().CountSaveSlots(), 0);

    // The toolkit is one for both: the fixture shuts it down.
    for (FrontEnd* front : {&second, &first}) front->CloseMenu();
}

// Two front ends handed two UI managers: each builds its screens, keeps its
// display mode and sounds, answers its presses and takes its screens down on
// its own manager only.
TEST_F(TwoFrontEndsTest, EachFrontEndWorksOnTheManagerItIsHanded) {
    FakeScreenWorld firstWorld, secondWorld;
    firstWorld.root = secondWorld.root = root_;
    secondWorld.width = 800;
    secondWorld.height = 600;
    UiManager firstUi, secondUi;
    FrontEnd first(firstWorld.Views(), firstUi);
    FrontEnd second(secondWorld.Views(), secondUi);
    for (FrontEnd* front : {&first, &second}) front->Init(layer_);
    for (FrontEnd* front : {&first, &second}) ASSERT_EQ(front->OpenMenu(0, nullptr), 1);

    EXPECT_EQ(&first.Context().Ui(), &firstUi);
    EXPECT_EQ(&second.Context().Ui(), &secondUi);
    const UiHandle a = first.Context().Words().mainMenuRoot;
    const UiHandle b = second.Context().Words().mainMenuRoot;
    ASSERT_NE(firstUi.LookupWidget(a), nullptr);
    ASSERT_NE(secondUi.LookupWidget(b), nullptr);
    EXPECT_EQ(firstUi.ContextOf(a), &first.Context());
    EXPECT_EQ(secondUi.ContextOf(b), &second.Context());
    EXPECT_EQ(firstUi.Resources().Mode(), 1);
    EXPECT_EQ(secondUi.Resources().Mode(), 2);

    // The quit question comes up on the first manager's screens only.
    const UiHandle quit =
        firstUi.FindChild(firstUi.FindChild(a, MainMenuScreen::kQuit - 10), MainMenuScreen::kQuit);
    ASSERT_NE(quit, 0u);
    MainMenuScreen::Handler(firstUi, quit, UiMsgNotify,
                            UiNotifyWord(UiMsgLButtonDown, static_cast<uint16_t>(MainMenuScreen::kQuit)), 0);
    EXPECT_EQ(first.Context().Words().quitPrompt, 1);
    EXPECT_EQ(second.Context().Words().quitPrompt, 0);
    EXPECT_TRUE(firstUi.LookupWidget(first.Context().Words().quizRoot)->Visible());
    EXPECT_FALSE(secondUi.LookupWidget(second.Context().Words().quizRoot)->Visible());

    first.Release();
    EXPECT_TRUE(firstUi.roots.empty());
    EXPECT_FALSE(secondUi.roots.empty());
    second.Release();
    EXPECT_TRUE(secondUi.roots.empty());
}

TEST(ScreenWorldTest, PlayCommandsReachTheWorldThroughThePlayView) {
    // A front end without a world hosts nothing.
    UiManager ui;
    EXPECT_FALSE(HostChapterGame(FrontEnd(ScreenWorld{}, ui).Context(), 1));

    FakeScreenWorld world;
    FrontEnd front(world.Views(), ui);
    FrontEndContext& c = front.Context();
    // Without the game link the chapter runs in the world alone, in story mode.
    world.playMode = 2;
    EXPECT_TRUE(HostChapterGame(c, 3));
    EXPECT_EQ(world.playMode, 0);
    ASSERT_EQ(world.levelsEntered.size(), 1u);
    EXPECT_EQ(world.levelsEntered[0], 3);
    world.levelMade = false;
    EXPECT_FALSE(HostChapterGame(c, 4));

    // A failed login leaves the play mode and the limits as they were.
    world.playMode = 1;
    EXPECT_FALSE(StartOnlineLogin(c, "account", "password"));
    EXPECT_EQ(world.playMode, 1);
    EXPECT_EQ(world.limits[6], 3);
    EXPECT_EQ(world.limits[0], 1);

    StartLanLobby(c);
    EXPECT_EQ(world.playMode, 1);
    RequestQuitFromMenu(c);
    EXPECT_EQ(world.quitRequests, 1);
}

TEST(ScreenWorldTest, TheScreensContextReadsLimitsAndSettingsFromTheWorld) {
    FakeScreenWorld world;
    UiManager ui;
    FrontEnd front(world.Views(), ui);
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
    UiManager ui;
    FrontEnd front(world.Views(), ui);
    GameScreenSet set(front.Ui());
    set.SetWorld(world.Views(), &front);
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
