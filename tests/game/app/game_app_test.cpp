// The game application's window procedure: what each message does to the
// world in each state.
#include "game/app/game_app.h"

#include <gtest/gtest.h>
#include <platform/input.h>
#include <platform/key_numbers.h>
#include <platform/sys.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "engine/app/interval_timer.h"
#include "engine/core/engine_handle.h"
#include "engine/input/input_devices.h"
#include "game/net/net_game_world.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "screens/front_end.h"
#include "screens/front_end_context.h"
#include "tests/support/recording_world_link.h"
#include "ui/ime_text_input.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

namespace fs = std::filesystem;

namespace {

// Feeds window messages straight into GameApp::WndProc and checks what they change in a GameWorld
// for a given state. The fixture opens a world without an engine in a scratch folder and lends it
// to the application; a test then sets the state, sends messages and reads the world's interface,
// input block, media player or the recorded UI calls. One test also steps frames on a hand-driven
// clock, because the Escape key reaches the world by device polling as well as by message. The
// last two tests work without the fixture: one creates and closes the whole application, the other
// checks the display size codes.
class RecordingUi : public UiInputHooks {
  public:
    std::vector<int> chars;
    int keyUps = 0;
    void Char(int c) override { chars.push_back(c); }
    void KeyUp(int) override { ++keyUps; }
};

// The working directory and VH_WINDOW belong to the whole process, so what SetUp changes here
// TearDown has to put back, or later tests in the same run would inherit it.
class GameAppMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VH_WINDOW", "null", 1);
        dir_ = fs::temp_directory_path() / ("vh_app_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "bin");
        old_ = fs::current_path();
        fs::current_path(dir_ / "bin");
        world_ = std::make_unique<GameWorld>();
        world_->Open(0);  // no engine: only the world's own state matters here
        app_.SetUiInput(ui_);
        app_.UseWorld(world_.get());
    }
    void TearDown() override {
        // The application was given a raw pointer, so it must let go of the world before the world
        // is destroyed.
        app_.UseWorld(nullptr);
        world_.reset();
        // Leave the scratch folder first: the next line deletes the tree that holds the current
        // directory.
        fs::current_path(old_);
        fs::remove_all(dir_);
        unsetenv("VH_WINDOW");
    }
    void Send(uint32_t message, plat::WParam w, plat::LParam l = 0) { app_.WndProc(nullptr, message, w, l); }

    fs::path dir_, old_;
    std::unique_ptr<GameWorld> world_;
    // Declared before app_ and so destroyed after it, since app_ keeps calling into this object
    // once SetUp has handed it over.
    RecordingUi ui_;
    GameApp app_;
};

TEST_F(GameAppMessages, NavigationPutsTheWorldsCursorWhereTheInterfacePointerGoes) {
    world_->SetState(kStateMenu);
    world_->Ui().SetCursorMover([this](int x, int y) { app_.MoveCursorTo(x, y); });
    world_->Ui().MoveCursorTo(UiMsgMouseMove, 120, 45);
    // The mover captures this fixture, so it is taken out before the test ends.
    world_->Ui().SetCursorMover(nullptr);
    EXPECT_EQ(world_->Interface().MouseX(), 120);
    EXPECT_EQ(world_->Interface().MouseY(), 45);
}

TEST_F(GameAppMessages, MenuTypingAndBackspace) {
    world_->SetState(kStateMenu);
    world_->Interface().SetMenuTyping(true);
    Send(plat::kMsgKeyDown, 8);
    EXPECT_STREQ(world_->Interface().TypedLine(), "") << "Backspace on an empty line changes nothing";
    Send(plat::kMsgKeyDown, 'A');
    Send(plat::kMsgKeyDown, 'B');
    Send(plat::kMsgKeyDown, 8);
    EXPECT_STREQ(world_->Interface().TypedLine(), "A");
    // The line already holds "A", so 98 of these 120 are accepted and the rest are dropped.
    for (int i = 0; i < 120; ++i) Send(plat::kMsgKeyDown, 'Z');
    EXPECT_EQ(std::string(world_->Interface().TypedLine()).size(), 99u) << "at most 99 characters";
}

TEST_F(GameAppMessages, EnterOpensTheChatLineOnlyInPlay) {
    struct Case {
        int32_t state;
        int chat;
    };
    for (const Case& c : {Case{kStateMenu, 0}, Case{kStateMovie, 0}, Case{kStateSlideShow, 0},
                          Case{kStatePlay, 1}, Case{kStateTalk, 1}, Case{kStateDown, 1}}) {
        // Enter toggles the line. Left open by the kStatePlay case, it would be closed by the
        // Enter of the kStateTalk case, and the expected 1 would read 0.
        world_->Interface().SetChatTyping(false);
        world_->SetState(c.state);
        Send(plat::kMsgKeyDown, 13);
        EXPECT_EQ(world_->Interface().ChatTyping(), c.chat) << "state " << c.state;
    }
}

TEST_F(GameAppMessages, TheChatLineRunsWhenTypingEnds) {
    RecordingWorldLink link;
    // The recording link is local to the test while the world lives on until TearDown, so the
    // application's own link is kept and put back at the end.
    WorldLink* const appLink = world_->Link();
    world_->SetLink(&link);
    world_->SetStage(world_->MakeStage());
    world_->CurrentStage()->Cast().SetPlayer(std::make_unique<Actor>(world_->Actors()));
    world_->SetState(kStatePlay);
    Send(plat::kMsgKeyDown, 13);
    ASSERT_EQ(world_->Interface().ChatTyping(), 1);
    EXPECT_STREQ(world_->Input()->text, "") << "opening the line clears it";
    std::string typed(150, 'x');
    // The text goes directly into the input buffer rather than through character messages;
    // snprintf cuts it to the buffer's size if 150 characters do not fit.
    std::snprintf(world_->Input()->text, sizeof world_->Input()->text, "%s", typed.c_str());
    Send(plat::kMsgKeyDown, 13);
    EXPECT_EQ(world_->Interface().ChatTyping(), 0);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], "chat " + std::string(60, 'x')) << "the chat copy is the first 60 characters";
    EXPECT_STREQ(world_->Interface().TypedLine(), "") << "the line is used up";
    // The first Enter opens the line, the second closes it with nothing typed, so the count of
    // sent lines stays at 1.
    Send(plat::kMsgKeyDown, 13);
    Send(plat::kMsgKeyDown, 13);
    EXPECT_EQ(link.sent.size(), 1u) << "an empty line runs and sends nothing";
    // A two-byte character across the 60th byte is left out whole.
    Send(plat::kMsgKeyDown, 13);
    // 59 single bytes put the two-byte character at bytes 60 and 61. A plain cut at 60 would send
    // its first half alone, so the expected text stops at 59.
    const std::string big5 = std::string(59, 'x') + "\xA4\x40" + "y";
    std::snprintf(world_->Input()->text, sizeof world_->Input()->text, "%s", big5.c_str());
    Send(plat::kMsgKeyDown, 13);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1], "chat " + std::string(59, 'x'));
    world_->SetStage(nullptr);
    world_->SetLink(appLink);
}

// Escape in the open chat line closes it and drops what was typed: nothing
// is sent, and no box glyph gets into the line on the way.
TEST_F(GameAppMessages, EscapeClosesTheChatLineWithoutSendingIt) {
    RecordingWorldLink link;
    WorldLink* const appLink = world_->Link();
    world_->SetLink(&link);
    world_->SetStage(world_->MakeStage());
    world_->CurrentStage()->Cast().SetPlayer(std::make_unique<Actor>(world_->Actors()));
    // One world and one link serve all three states, so a line sent in an earlier round would
    // still show up in the later checks.
    for (int32_t state : {kStatePlay, kStateTalk, kStateDown}) {
        SCOPED_TRACE(state);
        world_->SetState(state);
        Send(plat::kMsgKeyDown, 13);
        ASSERT_EQ(world_->Interface().ChatTyping(), 1);
        for (char c : std::string("hi")) Send(plat::kMsgChar, static_cast<plat::WParam>(c));
        Send(plat::kMsgChar, 27);  // the character of the key comes too
        Send(plat::kMsgChar, '\t');
        EXPECT_STREQ(world_->Input()->text, "hi") << "control codes are not text";
        Send(plat::kMsgKeyDown, 27);
        EXPECT_EQ(world_->Interface().ChatTyping(), 0);
        EXPECT_EQ(world_->Input()->imeActive, 0);
        EXPECT_EQ(world_->State(), state);
        EXPECT_TRUE(link.sent.empty()) << "a cancelled line is not sent";
        EXPECT_STREQ(world_->Interface().TypedLine(), "");
    }
    world_->SetStage(nullptr);
    world_->SetLink(appLink);
}

// The Escape press that closed the chat line is used up: a defeated player
// does not rise and no window hears it; the next press does its usual work.
TEST_F(GameAppMessages, TheEscapeThatClosesTheChatLineIsUsedUp) {
    // The null input backend is shared by the process; it is reset here and at the end so that no
    // held key passes between tests.
    plat::NullInput().Reset();
    plat::ManualClock clock;
    plat::SetClockSource(&clock);
    // Makes the engine timer take its frequency afresh after the clock source changes; the same
    // call follows when the real clock returns.
    ResetEngineTimerFrequency();
    // A world whose frame timer runs on that clock.
    app_.UseWorld(nullptr);
    world_ = std::make_unique<GameWorld>();
    world_->Open(0);
    app_.UseWorld(world_.get());
    InputDevices devices;
    ASSERT_EQ(devices.OpenWith(nullptr, plat::CreateInputSystem(nullptr)), 1);
    const uint32_t handle = RegisterInputDevices(&devices);
    world_->Input()->SetInputDevices(handle);
    world_->OpenInputDevices();
    world_->SetStage(world_->MakeStage());
    world_->CurrentStage()->Cast().SetPlayer(std::make_unique<Actor>(world_->Actors()));
    auto frame = [&] {
        // A little over a thirtieth of a second, about 33.4 ms, so rounding cannot leave the step
        // just short of a frame.
        clock.AdvanceSeconds(1.0 / 30.0 + 1e-4);
        world_->Frame();
    };
    world_->SetState(kStateDown);
    frame();
    Send(plat::kMsgKeyDown, 13);
    ASSERT_EQ(world_->Interface().ChatTyping(), 1);
    // The key is held on the polled device as well as sent as a message: the message closes the
    // line, while the polled key is what could raise the player in the frames that follow.
    plat::NullInput().SetKey(plat::kKeyEscape, true);
    Send(plat::kMsgKeyDown, 27);
    EXPECT_EQ(world_->Interface().ChatTyping(), 0);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(world_->State(), kStateDown) << "the press that closed the line raised the player";
    // One frame with the key up is needed before the next press, otherwise the world would see the
    // same key still held.
    plat::NullInput().SetKey(plat::kKeyEscape, false);
    frame();
    plat::NullInput().SetKey(plat::kKeyEscape, true);
    frame();
    EXPECT_EQ(world_->State(), kStatePlay) << "a new press raises the player";
    world_->SetStage(nullptr);
    // The world drops its handle before the devices are unregistered, as they are a local object
    // that ends with this test.
    world_->Input()->SetInputDevices(0);
    UnregisterInputDevices(&devices);
    app_.UseWorld(nullptr);
    // The world goes while the manual clock is still installed. TearDown repeats the detach and
    // reset, which do nothing harmful on an empty pointer.
    world_.reset();
    plat::SetClockSource(nullptr);
    ResetEngineTimerFrequency();
    plat::NullInput().Reset();
}

TEST_F(GameAppMessages, EscapeStopsOnlyAMovie) {
    // Only the flag is set and no movie is opened, so the test sees whether Escape clears it in
    // each state.
    world_->Media()->moviePlaying = 1;
    world_->SetState(kStateMenu);
    Send(plat::kMsgKeyDown, vk::kEscape);
    EXPECT_EQ(world_->Media()->moviePlaying, 1);
    world_->SetState(kStateMovie);
    Send(plat::kMsgKeyDown, vk::kEscape);
    EXPECT_EQ(world_->Media()->moviePlaying, 0);
}

TEST_F(GameAppMessages, CharactersReachingTheScreens) {
    world_->SetState(kStateMenu);
    for (int c : {int{'a'}, 9, int{'7'}, 8}) Send(plat::kMsgChar, static_cast<plat::WParam>(c));
    Send(plat::kMsgKeyUp, 'X');
    EXPECT_EQ(ui_.keyUps, 0) << "the screens hear keys go up from the input step, not from here";
    world_->SetState(kStateMovie);
    Send(plat::kMsgChar, '5');
    EXPECT_EQ(ui_.chars, (std::vector<int>{'a', '7', 8})) << "Tab never, nothing during a movie";
}

TEST_F(GameAppMessages, MousePositionIsSignedAndButtonsFollowTheState) {
    // Each coordinate travels in 16 bits: -5 is packed as 0xFFFB, which would come back as 65531
    // if read unsigned.
    Send(plat::kMsgMouseMove, 0, plat::MakeLParam(-5, 300));
    EXPECT_EQ(world_->Interface().MouseX(), -5);
    EXPECT_EQ(world_->Interface().MouseY(), 300);
    world_->SetState(kStateMovie);
    Send(plat::kMsgLButtonDown, 0);
    EXPECT_EQ(world_->Interface().ClickPending(), 0) << "no clicks during a movie";
    world_->SetState(kStateMenu);
    Send(plat::kMsgLButtonDown, 0);
    EXPECT_EQ(world_->Interface().ClickPending(), 1);
    EXPECT_EQ(world_->Interface().LeftHeld(), 1);
    Send(plat::kMsgLButtonUp, 0);
    EXPECT_EQ(world_->Interface().LeftHeld(), 0);
}

// The whole application in this process on the null window backend, with
// the build's sample content: closed while the opening movie still plays.
TEST(GameAppLifecycle, ClosingDuringTheOpeningMovieShutsDownCleanly) {
    ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo"))
        << "run scripts/make-sample.sh first";
    // A game folder of its own: the sample data linked in, a fresh bin/.
    const fs::path game = fs::temp_directory_path() / ("vh_lifecycle_" + std::to_string(::getpid()));
    fs::create_directories(game / "bin");
    fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", game / "Data");
    setenv("VH_WINDOW", "null", 1);
    const fs::path old = fs::current_path();
    fs::current_path(game / "bin");
    {
        // The inner scope destroys the application before the working directory is restored and
        // its game folder removed.
        GameApp app;
        app.windowed = 0;
        app.width = 800;
        app.height = 600;
        ASSERT_EQ(app.Create(plat::ModuleInstance()), kAppOk)
            << (app.StartupError() ? app.StartupError() : "");
        ASSERT_NE(app.World(), nullptr);
        EXPECT_EQ(app.World()->State(), kStateMovie);
        // The menu's screens are built on the program's UI manager, handed down.
        UiManager& ui = app.Context().Ui();
        ASSERT_NE(app.World()->Front(), nullptr);
        EXPECT_EQ(&app.World()->Front()->Ui(), &ui);
        EXPECT_EQ(&app.World()->Front()->Context().Ui(), &ui);
        EXPECT_NE(ui.LookupWidget(app.World()->Front()->Context().Words().mainMenuRoot), nullptr);
        // SendMessage runs the window procedure before it returns, so the checks below already see
        // the closed state.
        plat::SendMessage(app.window, plat::kMsgClose, 0, 0);
        EXPECT_EQ(app.World(), nullptr) << "the world goes with the close";
        // The manager outlives the world but keeps no widget of its engine.
        EXPECT_TRUE(ui.roots.empty());
        EXPECT_EQ(app.root, 0u);
        EXPECT_EQ(app.Run(), 0);
    }
    fs::current_path(old);
    // remove_all deletes the Data link itself and does not follow it, so the build's sample
    // content stays.
    fs::remove_all(game);
    unsetenv("VH_WINDOW");
}

TEST(DisplaySize, ResolutionCodes) {
    int w = 0, h = 0;
    ASSERT_TRUE(DisplaySizeForCode(1, &w, &h));
    EXPECT_EQ(w, 1024);
    ASSERT_TRUE(DisplaySizeForCode(3, &w, &h));
    EXPECT_EQ(h, 480);
    // An unknown code is reported by the return value, so callers have to test it before using the
    // sizes.
    EXPECT_FALSE(DisplaySizeForCode(7, &w, &h));
}

}  // namespace
