// The game's polled input: key bindings from the settings file, scripted
// keyboard, mouse and controller frames on the null input backend turned into
// commands, movement bits, injected UI keys, repeats, carrying and attack
// stages, and a character that walks, runs and turns with the camera behind it.
#include <gtest/gtest.h>
#include <platform/input.h>
#include <platform/sys.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/combo_timer.h"
#include "engine/app/interval_timer.h"
#include "engine/core/engine_handle.h"
#include "engine/input/input_devices.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "game/world/program_managers.h"
#include "gamedata/actor_action.h"
#include "scene/geometry/game_geometry.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_focus.h"
#include "screens/frontend/front_end_screen_context.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/recording_world_link.h"
#include "ui/hud/hud_hooks.h"
#include "ui/ime_text_input.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

namespace fs = std::filesystem;

namespace {

class RecordingUi : public UiInputHooks {
  public:
    std::vector<int> keys;
    int moves = 0;
    void KeyDown(int key) override { keys.push_back(key); }
    void MouseMove(int, int) override { ++moves; }
};

using W = GameWorld;

// A world opened without an engine root in a scratch game folder, its input
// object reading the null backend, with a manual clock.
class InputFixture : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        plat::NullInput().Reset();
        dir_.emplace("vh_input");
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
    }
    void TearDown() override {
        // The region's scene goes with the test.
        if (world_ && world_->CurrentStage()) world_->CurrentStage()->SetScene(nullptr);
        if (world_) world_->Close();
        world_.reset();
        programs_.reset();
        if (devicesHandle_ != 0) UnregisterInputDevices(&devices_);
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        dir_.reset();
        plat::NullInput().Reset();
        SceneFixture::TearDown();
    }
    void WriteSettings(const std::string& text) {
        std::ofstream(dir_->Root() / "bin" / "vhconfig.ini") << text;
    }
    // The managers the client hands its world, with a one-stage-variant
    // combo timer, handed to the open world.
    ComboTimer& UseComboTimer() {
        programs_ = std::make_unique<ProgramManagers>();
        world_->SetProgramManagers(programs_.get());
        programs_->Combo()->Configure(1, 0, 0);
        return *programs_->Combo();
    }
    // Opens the world and gives its input object devices over the null feed.
    void OpenWorld() {
        world_ = std::make_unique<GameWorld>();
        world_->SetUiInput(ui_);
        world_->Open(0);
        ASSERT_EQ(devices_.OpenWith(nullptr, plat::CreateInputSystem(nullptr)), 1);
        devicesHandle_ = RegisterInputDevices(&devices_);
        world_->Input()->SetInputDevices(devicesHandle_);
        world_->OpenInputDevices();
        world_->SetState(kStatePlay);
        world_->SetStage(world_->MakeStage());
        world_->CurrentStage()->Cast().SetPlayer(std::make_unique<Actor>(world_->Actors()));
    }
    // One sampling pass of the world's bindings over its devices, with the
    // previous states stored afterwards, as the menu step makes it.
    void Sample(uint8_t* held, uint8_t* pressed, uint8_t* released) {
        if (!sampler_) {
            sampler_.emplace();
            sampler_->Bind(world_->Settings().Values());
        }
        sampler_->Poll(devicesHandle_);
        sampler_->Sample(devicesHandle_, true, held, pressed, released);
        sampler_->StorePrevious(true, true, true, true);
    }
    // One due frame outside play: the world polls the devices and runs its
    // state's step (the menu's, the movie's, the one while down).
    void DueFrame() {
        clock_.AdvanceSeconds(1.0 / 30.0 + 1e-4);
        world_->Frame();
    }
    void GameStep(float steps = 1.0f) {
        world_->PollInput();
        world_->HandleGameInput(steps);
    }
    // A play step on through the stage's step, which acts on the commands
    // the input handed it, as a frame in play does.
    void PlayStep(float steps = 1.0f) {
        GameStep(steps);
        Stage& stage = *world_->CurrentStage();
        stage.SetActive(1);
        stage.Update(steps);
    }
    // The stage's player on a wide flat ground in an active region, the
    // follow camera behind it.
    void StandOnGround() {
        Stage& stage = *world_->CurrentStage();
        Actor& actor = *stage.Player();
        const uint32_t ground = scene_->CreateModel(nullptr, -1);
        const float v[32] = {-2000, -2000, 0, 0, 0, 1, 0, 0, 2000,  -2000, 0, 0, 0, 1, 1, 0,
                             2000,  2000,  0, 0, 0, 1, 1, 1, -2000, 2000,  0, 0, 0, 1, 0, 1};
        const MeshFace f[2] = {{-1, 0, {0, 1, 2}}, {-1, 0, {0, 2, 3}}};
        Node(ground)->AddMeshPart(v, 4, 1, f, 2, 1, kVertexPlain, 1);
        ASSERT_EQ(actor.Create(graph.Get(), nullptr, "player", 0), 1);
        actor.PlayerSide().TakeCameraTarget(scene_->CreateGroupNode(actor.Node()));
        Node(actor.PlayerSide().CameraTarget())->Translate(0, 0, 37, 0);
        cameraNode_ = scene_->CreateCamera(0);
        Node(cameraNode_)->Translate(0, 100, 37, 0);  // behind: the actor looks along -Y
        float front[3] = {0, -1, 0}, up[3] = {0, 0, 1};
        Node(cameraNode_)->SetWorldPose(nullptr, front, up);
        stage.SetCamera(std::make_unique<FollowCamera>());
        stage.Camera()->Init(graph.Get(), ground, actor.PlayerSide().CameraTarget(), cameraNode_);
        stage.Camera()->ConfigureForStage();
        region_.graphHandle = graph.Get();
        region_.cameraHandle = cameraNode_;
        region_.grounds.push_back(std::make_unique<SceneObject>());
        region_.grounds.back()->node = ground;
        stage.SetScene(&region_);
        stage.SetActive(1);
        Node(actor.Node())->Translate(0, 0, 10, 0);
        ASSERT_EQ(stage.PlaceOnGround(actor.Node()), 1);
    }
    // `n` due frames of the world.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) DueFrame();
    }
    static plat::ControllerInfo Pad() {
        plat::ControllerInfo info;
        info.name = "pad";
        info.axes = 6;
        info.buttons = 12;
        info.hats = 1;
        return info;
    }

    std::optional<ScratchGameDir> dir_;
    plat::ManualClock clock_;
    RecordingUi ui_;
    InputDevices devices_;
    uint32_t devicesHandle_ = 0;
    std::unique_ptr<ProgramManagers> programs_;
    std::optional<WorldInput> sampler_;
    std::unique_ptr<GameWorld> world_;
    Scene region_;
    uint32_t cameraNode_ = 0;
};

TEST_F(InputFixture, DefaultBindings) {
    OpenWorld();
    const WorldInput& in = world_->Controls();
    auto k = [&in](int command) { return in.CommandKey(command); };
    EXPECT_EQ(k(W::kCmdUp), plat::kKeyW);
    EXPECT_EQ(k(W::kCmdLeft), plat::kKeyA);
    EXPECT_EQ(k(W::kCmdAction), plat::kKeyL);
    EXPECT_EQ(k(W::kCmdMessage), plat::kKeyEnter);
    EXPECT_EQ(k(W::kCmdUiOk), plat::kKeyPad5);
    EXPECT_EQ(k(W::kCmdMouseLook), plat::kKeyLeftShift);
    EXPECT_EQ(k(W::kCmdZoomOut), plat::kKeyUp);
    EXPECT_EQ(k(W::kCmdSystem), -1);
    EXPECT_EQ(k(W::kCmdPadUp), plat::kKeyPad8);
    EXPECT_EQ(k(W::kCmdPageDown), plat::kKeyPageDown);
    EXPECT_EQ(k(W::kCmdUnbound), -1);
    EXPECT_EQ(world_->Controls().MouseCommand(0), W::kCmdAction);
    EXPECT_EQ(world_->Controls().MouseCommand(1), W::kCmdJump);
    EXPECT_EQ(world_->Controls().MouseCommand(2), W::kCmdCameraReset);
    EXPECT_EQ(world_->Controls().ControllerCommand(1), W::kCmdAction);
    EXPECT_EQ(world_->Controls().ControllerCommand(5), W::kCmdUiOk)
        << "System's 5 maps nothing; UI confirm's does";
    EXPECT_EQ(world_->Controls().ControllerCommand(6), W::kCmdUiCancel);
    EXPECT_EQ(world_->Controls().ControllerCommand(10), W::kCmdUnbound);
}

TEST_F(InputFixture, BadKeyCodesFromTheSettingsFileTakeTheirDefaults) {
    for (int code : {-5, 0, 54, 99, 100000}) EXPECT_EQ(KeyCodeToScanCode(code), -1) << code;
    EXPECT_EQ(KeyCodeToScanCode(53), 73);
    EXPECT_EQ(KeyCodeToScanCode(5), plat::kKeyA);
    // Out-of-range codes (back to their defaults: the forward key stays
    // bound), code 0 (no key), two commands on one mouse button (the later
    // wins), and System bound everywhere.
    WriteSettings("Up 99\r\nLeft -7\r\nAction 0 1 1\r\nJump 14 2 1\r\nSystem 26 3 2\r\n");
    OpenWorld();
    EXPECT_EQ(world_->Controls().CommandKey(W::kCmdUp), plat::kKeyW);
    EXPECT_EQ(world_->Controls().CommandKey(W::kCmdLeft), plat::kKeyA);
    EXPECT_EQ(world_->Controls().CommandKey(W::kCmdAction), -1);
    EXPECT_EQ(world_->Controls().MouseCommand(0), W::kCmdJump);
    EXPECT_EQ(world_->Controls().MouseCommand(1), W::kCmdUnbound);
    EXPECT_EQ(world_->Controls().ControllerCommand(3), W::kCmdHeal);

    // Every key down at once: nothing reads outside the state, and no key,
    // button or controller ever produces the System command.
    for (int key = 0; key < 256; ++key) plat::NullInput().SetKey(key, true);
    plat::NullInput().SetMouseButton(1, true);
    uint8_t held[27], pressed[27], released[27];
    Sample(held, pressed, released);
    EXPECT_EQ(held[W::kCmdSystem], 0);
    EXPECT_EQ(held[W::kCmdAction], 0) << "unbound";
    EXPECT_EQ(held[W::kCmdUp], 1);
    EXPECT_EQ(held[W::kCmdDown], 1);
}

TEST_F(InputFixture, ScriptedFramesBecomeCommands) {
    plat::NullInput().AttachController(Pad());
    OpenWorld();
    world_->PollInput();
    ASSERT_EQ(world_->Controls().ControllerCount(), 1);
    struct Frame {
        std::vector<int> keys;  // held this frame
        int mouse;              // held buttons, bit per button
        int32_t x, y;           // controller stick, raw
        uint32_t hat;
        int button;  // a held controller button (0-based) or -1
        std::vector<int> held, pressed, released;
    };
    const uint32_t centred = 0xFFFFFFFFu;
    const std::vector<Frame> frames = {
        {{plat::kKeyW}, 0, 0, 0, centred, -1, {W::kCmdUp}, {W::kCmdUp}, {}},
        {{plat::kKeyW, plat::kKeyL}, 0, 0, 0, centred, -1, {W::kCmdUp, W::kCmdAction}, {W::kCmdAction}, {}},
        // The left button takes over the action as the key goes up: pressed by the one, released by the
        // other.
        {{}, 1, 0, 0, centred, -1, {W::kCmdAction}, {W::kCmdAction}, {W::kCmdUp, W::kCmdAction}},
        {{}, 0, 0, -32768, centred, -1, {W::kCmdUp}, {}, {W::kCmdAction}},
        {{}, 0, 32767, 0, 4500, -1, {W::kCmdRight, W::kCmdPadUp}, {W::kCmdPadUp}, {}},
        {{}, 0, -32768, 0, 9000, 1, {W::kCmdLeft, W::kCmdPadRight, W::kCmdJump}, {W::kCmdJump}, {}},
        {{}, 0, 0, 32767, 27000, -1, {W::kCmdDown, W::kCmdPadLeft}, {}, {W::kCmdJump}},
    };
    int n = 0;
    for (const Frame& f : frames) {
        plat::NullInput().keys[0] = 0;
        for (int key = 1; key < 256; ++key) plat::NullInput().SetKey(key, false);
        for (int key : f.keys) plat::NullInput().SetKey(key, true);
        for (int b = 0; b < 3; ++b) plat::NullInput().SetMouseButton(b, (f.mouse >> b) & 1);
        plat::ControllerState raw;
        raw.x = f.x;
        raw.y = f.y;
        raw.pov[0] = f.hat;
        if (f.button >= 0) raw.buttons[f.button] = 0x80;
        plat::NullInput().SetControllerRaw(0, raw);
        uint8_t held[27], pressed[27], released[27];
        Sample(held, pressed, released);
        auto list = [](const uint8_t* a) {
            std::vector<int> out;
            for (int c = 0; c < 27; ++c)
                if (a[c]) out.push_back(c);
            return out;
        };
        auto sorted = [](std::vector<int> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(list(held), sorted(f.held)) << "frame " << n;
        EXPECT_EQ(list(pressed), sorted(f.pressed)) << "frame " << n;
        EXPECT_EQ(list(released), sorted(f.released)) << "frame " << n;
        ++n;
    }
}

TEST_F(InputFixture, MovementBitsAndMouseOverTheUi) {
    WriteSettings("Jump 14 2 1\r\n");  // jump on the left button
    plat::NullInput().AttachController(Pad());
    OpenWorld();
    Stage& stage = *world_->CurrentStage();
    plat::NullInput().SetKey(plat::kKeyW, true);
    plat::NullInput().SetKey(plat::kKeyD, true);
    GameStep();
    EXPECT_EQ(stage.Control().Commands().move, Actor::kMoveUp | Actor::kMoveRight);
    plat::NullInput().Reset();
    plat::NullInput().AttachController(Pad());
    plat::ControllerState raw;
    raw.y = 32767;
    raw.x = -32768;
    plat::NullInput().SetControllerRaw(0, raw);
    GameStep();
    EXPECT_EQ(stage.Control().Commands().move, Actor::kMoveDown | Actor::kMoveLeft);

    plat::NullInput().SetControllerRaw(0, plat::ControllerState{});
    plat::NullInput().SetMouseButton(0, true);
    world_->Interface().PressRight(7);  // the press began over a UI image
    GameStep();
    EXPECT_EQ(stage.Control().Commands().move, 0u);
    world_->Interface().SetMouseLook(true);
    GameStep();
    EXPECT_EQ(stage.Control().Commands().move, Actor::kMoveJump);

    // Typing steers nothing.
    world_->Interface().SetChatTyping(true);
    plat::NullInput().SetKey(plat::kKeyW, true);
    GameStep();
    EXPECT_EQ(stage.Control().Commands().move, 0u);
}

// A key or button held when the window loses the focus is let go: the
// character stops where it is instead of running (or attacking) on in the
// background, and the keys count again once the focus is back.
TEST_F(InputFixture, LosingTheFocusLetsGoOfHeldKeysAndButtons) {
    WriteSettings("Jump 14 2 1\r\n");  // jump on the left button
    OpenWorld();
    Stage& stage = *world_->CurrentStage();
    world_->Interface().SetMouseLook(true);
    plat::NullInput().SetKey(plat::kKeyW, true);
    plat::NullInput().SetMouseButton(0, true);
    GameStep();
    ASSERT_EQ(stage.Control().Commands().move, Actor::kMoveUp | Actor::kMoveJump);
    plat::NullInput().SetForeground(false);
    for (int i = 0; i < 3; ++i) {
        GameStep();
        EXPECT_EQ(stage.Control().Commands().move, 0u) << "step " << i << " without the focus";
    }
    plat::NullInput().SetForeground(true);
    GameStep();  // this poll takes the devices back
    GameStep();
    EXPECT_EQ(stage.Control().Commands().move, Actor::kMoveUp | Actor::kMoveJump);
}

// Tab steps down the menu's focus set; onto the account or password box it
// also presses Enter, which clicks the box and gives it the caret.
TEST_F(InputFixture, TabOntoTheLoginBoxesAlsoPressesEnter) {
    OpenWorld();
    ASSERT_NE(world_->Front(), nullptr);
    world_->SetState(kStateMenu);
    struct Case {
        int row, column;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {0, 0, {vk::kDown, vk::kReturn}},  // the account box
        {1, 0, {vk::kDown, vk::kReturn}},  // the password box
        {2, 1, {vk::kDown}},               // a button
    };
    FrontEndScreenContext* const fe = world_->Front()->MenuContext();
    ASSERT_NE(fe, nullptr) << "the menu's screens have their context";
    for (const Case& c : cases) {
        fe->Focus().Set({{25001}, {25002}, {25006, 25007}}, c.row, c.column);
        ui_.keys.clear();
        plat::NullInput().SetKey(plat::kKeyTab, true);
        DueFrame();
        plat::NullInput().SetKey(plat::kKeyTab, false);
        DueFrame();
        EXPECT_EQ(ui_.keys, c.keys) << fe->Focus().Current();
    }
    fe->Focus().Set({}, -1, 0);
}

TEST_F(InputFixture, KeypadRepeatsInTheMenuAndInPlay) {
    OpenWorld();
    world_->SetState(kStateMenu);
    plat::NullInput().SetKey(plat::kKeyPad8, true);
    for (int i = 0; i < 11; ++i) {
        DueFrame();
    }
    // Once as its keypad key, then arrows every fifth step.
    EXPECT_EQ(ui_.keys, (std::vector<int>{vk::kNumpad8, vk::kUp, vk::kUp}));

    ui_.keys.clear();
    plat::NullInput().SetKey(plat::kKeyPad8, false);
    DueFrame();
    world_->SetState(kStatePlay);
    plat::NullInput().SetKey(plat::kKeyPad8, true);
    for (int i = 0; i < 11; ++i) GameStep();
    EXPECT_EQ(ui_.keys, (std::vector<int>{vk::kNumpad8, vk::kNumpad8, vk::kNumpad8}));

    // Confirm and cancel in the menu; the message key toggles menu typing,
    // and ending it checks the unlock word.
    ui_.keys.clear();
    world_->SetState(kStateMenu);
    plat::NullInput().SetKey(plat::kKeyPad8, false);
    plat::NullInput().SetKey(plat::kKeyPad5, true);
    plat::NullInput().SetKey(plat::kKeyEscape, true);
    DueFrame();
    EXPECT_EQ(ui_.keys, (std::vector<int>{vk::kReturn, vk::kEscape}));
    plat::NullInput().Reset();
    for (bool down : {true, false, true}) {
        plat::NullInput().SetKey(plat::kKeyEnter, down);
        DueFrame();
        if (down && world_->Interface().MenuTyping()) world_->Interface().SetTypedLine("moonlanterns now");
    }
    EXPECT_EQ(world_->Interface().MenuTyping(), 0);
    EXPECT_EQ(world_->LocalSide().appearance[1][5], 1);
    EXPECT_EQ(world_->LocalSide().appearance[2][5], 1);
}

// What a window of the toolkit heard: key-down and key-up with their keys.
std::vector<std::pair<uint32_t, int>> g_heard;
int HearKeys(UiManager&, UiHandle, uint32_t message, UiParam wparam, UiParam) {
    if (message == UiMsgKeyDown || message == UiMsgKeyUp)
        g_heard.emplace_back(message, static_cast<int>(wparam));
    return 0;
}

// A widget hears each key the input step sends it go down and then up, both
// from the step's polled keys: the release comes from the step that finds
// the key (or the pad direction, however often it repeated) let go, and the
// window's key-up message adds nothing.
TEST_F(InputFixture, AWidgetHearsEachKeyGoDownAndThenUpOnTheOneRoad) {
    OpenWorld();
    UiManager ui;
    const UiHandle box = ui.CreateWidget(UiTypeImage, nullptr, 0, 0, 100, 100, 0, 1, 0, HearKeys, nullptr);
    ASSERT_NE(box, 0u);
    ui.Input().LButtonDown(10, 10);  // the box takes the keyboard focus
    world_->SetUiInput(ui.Input());
    g_heard.clear();
    using Heard = std::vector<std::pair<uint32_t, int>>;

    // Play: the pad's confirm, held for a few steps.
    plat::NullInput().SetKey(plat::kKeyPad5, true);
    for (int i = 0; i < 3; ++i) GameStep();
    EXPECT_EQ(g_heard, (Heard{{UiMsgKeyDown, vk::kNumpad5}}));
    plat::NullInput().SetKey(plat::kKeyPad5, false);
    GameStep();
    EXPECT_EQ(g_heard, (Heard{{UiMsgKeyDown, vk::kNumpad5}, {UiMsgKeyUp, vk::kNumpad5}}));

    // A held direction repeats its key down; it goes up once.
    g_heard.clear();
    plat::NullInput().SetKey(plat::kKeyPad8, true);
    for (int i = 0; i < 11; ++i) GameStep();
    plat::NullInput().SetKey(plat::kKeyPad8, false);
    GameStep();
    ASSERT_EQ(g_heard.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_heard[i], (std::pair<uint32_t, int>{UiMsgKeyDown, vk::kNumpad8}));
    EXPECT_EQ(g_heard[3], (std::pair<uint32_t, int>{UiMsgKeyUp, vk::kNumpad8}));

    // The menu: Tab goes down as Down and comes up as Down, in due frames.
    g_heard.clear();
    world_->SetState(kStateMenu);
    plat::NullInput().SetKey(plat::kKeyTab, true);
    DueFrame();
    plat::NullInput().SetKey(plat::kKeyTab, false);
    DueFrame();
    EXPECT_EQ(g_heard, (Heard{{UiMsgKeyDown, vk::kDown}, {UiMsgKeyUp, vk::kDown}}));
    world_->SetUiInput(ui_);
}

// The opening movie starts with the previous states clear, and the movie
// step never stores the keyboard: a key held from the start stops it at once.
TEST_F(InputFixture, AKeyHeldSinceBeforeTheMovieStopsItOnTheFirstStep) {
    plat::NullInput().SetKey(plat::kKeyL, true);
    OpenWorld();
    world_->Media()->moviePlaying = 1;
    world_->SetState(kStateMovie);
    DueFrame();
    EXPECT_FALSE(world_->Media()->IsMoviePlaying());
    // A key pressed during the movie and still held stops the next one too.
    world_->Media()->moviePlaying = 1;
    world_->SetState(kStateMovie);
    DueFrame();
    EXPECT_FALSE(world_->Media()->IsMoviePlaying());
}

TEST_F(InputFixture, EscapeRisesFromDefeat) {
    OpenWorld();
    world_->SetState(kStateDown);
    world_->Notice().Show("down");
    plat::NullInput().SetKey(plat::kKeyEscape, true);
    DueFrame();
    EXPECT_EQ(world_->State(), kStatePlay);
    EXPECT_FALSE(world_->Notice().Shown());
    EXPECT_EQ(world_->CurrentStage()->Regions().Entries(), 1);
    EXPECT_EQ(world_->CurrentStage()->Player()->PlayerSide().RevivalValue(), 100);
}

// Down, the defeat notice goes after its 75 steps like any notice; the
// player stays down until Escape (or health coming back).
TEST_F(InputFixture, TheDefeatNoticeGoesAfterItsTimeWhileThePlayerStaysDown) {
    OpenWorld();
    world_->OnLocalPlayerDefeated();
    ASSERT_EQ(world_->State(), kStateDown);
    world_->Notice().Show("down");
    for (int i = 0; i < 70; ++i) DueFrame();
    EXPECT_TRUE(world_->Notice().Shown()) << "75 steps are not yet over";
    for (int i = 0; i < 10; ++i) DueFrame();
    EXPECT_FALSE(world_->Notice().Shown()) << "still up after 80 steps";
    EXPECT_EQ(world_->State(), kStateDown);
    plat::NullInput().SetKey(plat::kKeyEscape, true);
    DueFrame();
    EXPECT_EQ(world_->State(), kStatePlay);
}

TEST_F(InputFixture, HoldingCameraResetCarriesAndAShortPressRecentres) {
    OpenWorld();
    Stage& stage = *world_->CurrentStage();
    stage.SetCamera(std::make_unique<FollowCamera>());
    plat::NullInput().SetKey(plat::kKeyR, true);
    for (int i = 0; i < 5; ++i) GameStep();
    plat::NullInput().SetKey(plat::kKeyR, false);
    GameStep();
    EXPECT_EQ(stage.Control().Carrying(), 0) << "under 10 steps only re-centres";

    plat::NullInput().SetKey(plat::kKeyR, true);
    for (int i = 0; i < 12; ++i) GameStep();
    EXPECT_EQ(stage.Control().Carrying(), 1);
    EXPECT_EQ(stage.Player()->Combat().CanMelee(), 0);
    // While carrying the keys aim the object instead of moving.
    plat::NullInput().SetKey(plat::kKeyW, true);
    GameStep(2.0f);
    EXPECT_EQ(stage.Control().Commands().move, 0u);
    EXPECT_FLOAT_EQ(stage.Control().CarryTilt(), 0.01f);
    plat::NullInput().SetKey(plat::kKeyR, false);
    GameStep();
    EXPECT_EQ(stage.Control().Carrying(), 0);
    EXPECT_EQ(stage.Player()->Combat().CanMelee(), 1);

    // Walking: no pick-up however long the key is held.
    stage.Player()->Motion().SetAction(kActWalk);
    plat::NullInput().SetKey(plat::kKeyR, true);
    for (int i = 0; i < 15; ++i) GameStep();
    EXPECT_EQ(stage.Control().Carrying(), 0);
}

TEST_F(InputFixture, TheActionKeyRunsTheAttackStagesUnlessTheStageTakesIt) {
    OpenWorld();
    ComboTimer& combo = UseComboTimer();
    Actor& actor = *world_->CurrentStage()->Player();
    uint8_t seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_NE(actor.Motion().ActionSeq(), seq) << "the first attack stage started";

    // The stage takes the next press (a talk or an interaction): no attack.
    plat::NullInput().SetKey(plat::kKeyL, false);
    PlayStep();
    combo.Reset();
    // A ladder's middle in front of the player: the stage uses the key.
    StageTrigger ladder;
    ladder.kind = 2;
    world_->CurrentStage()->Marks().SetNearestTriggerObject(&ladder);
    seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_EQ(actor.Motion().ActionSeq(), seq);
    EXPECT_TRUE(world_->Controls().ActionTaken());
    plat::NullInput().SetKey(plat::kKeyL, false);
    PlayStep();
    EXPECT_FALSE(world_->Controls().ActionTaken());

    world_->CurrentStage()->Marks().SetNearestTriggerObject(nullptr);

    // Status effect 1 from the game link forbids attacking until it goes.
    world_->Actions().StartStatusEffect(1);
    seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_EQ(actor.Motion().ActionSeq(), seq) << "no attack under status effect 1";
    plat::NullInput().SetKey(plat::kKeyL, false);
    PlayStep();
    world_->Actions().EndStatusEffect(1);
    combo.Reset();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_NE(actor.Motion().ActionSeq(), seq) << "the effect is over: the key attacks again";
    plat::NullInput().SetKey(plat::kKeyL, false);
    PlayStep();

    // A received hit played in the character's last hit step makes it busy:
    // the key waits for a step that plays none, so the reaction is seen.
    combo.Reset();
    ASSERT_TRUE(
        actor.Hits().AddUnique(PendingHit::FromReaction(kActIdle, 1, nullptr, 0.0f, 9, 0, 100, 0), true));
    ASSERT_EQ(actor.ApplyDueHits(1.0f), 1);
    seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_EQ(actor.Motion().ActionSeq(), seq) << "no attack over the hit just played";
    // The next hit step plays nothing: the released key reaches the combo
    // again and the next press attacks.
    plat::NullInput().SetKey(plat::kKeyL, false);
    ASSERT_EQ(actor.ApplyDueHits(1.0f), 0);
    PlayStep();
    combo.Reset();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_NE(actor.Motion().ActionSeq(), seq) << "a step without a hit frees the key";
}

TEST_F(InputFixture, AnEndedChainLeavesTheCharacterFreeToAttackAgain) {
    OpenWorld();
    ComboTimer& combo = UseComboTimer();
    Actor& actor = *world_->CurrentStage()->Player();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    plat::NullInput().SetKey(plat::kKeyL, false);
    PlayStep();
    // The first stage runs out: the chain ends and the stance changes.
    combo.Advance(100.0f);
    PlayStep();
    EXPECT_EQ(actor.Combat().CanMelee(), 1);
    const uint8_t seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyL, true);
    PlayStep();
    EXPECT_NE(actor.Motion().ActionSeq(), seq) << "a new chain starts";
    EXPECT_EQ(combo.CurrentStage(), 0) << "at its first stage";
}

class RecordingItemUse : public RecordingWorldLink {
  public:
    std::vector<std::pair<int, int>> used;
    void PushItemUse(int type, int id) override { used.emplace_back(type, id); }
};

TEST_F(InputFixture, QuickItemsAndHotKeysUseTheirInventorySlots) {
    OpenWorld();
    RecordingItemUse link;
    world_->SetLink(&link);
    ActorStats stats;
    stats.SetRules(world_->Database());
    world_->SetLocalStats(&stats);
    auto put = [&](int slot, int type, int id, int column, int row) {
        ItemSlot s;
        s.type = type;
        s.id = id;
        s.ix = column;
        s.iy = row;
        stats.SetInventory(slot, s);
    };
    put(0, 20, 1, 3, 2);  // heal potions: the one in the smallest row, then column, is used
    put(1, 20, 2, 1, 2);
    put(2, 20, 3, 4, 1);
    put(3, 20, 4, 4, 1);                          // same place: the later slot wins
    put(4, 30, 9, 0, 7);                          // F1's place
    put(5, 21, 5, 5, 6);                          // F11's place
    plat::NullInput().SetKey(plat::kKeyC, true);  // heal
    plat::NullInput().SetKey(plat::kKeyF1, true);
    plat::NullInput().SetKey(plat::kKeyF11, true);
    GameStep();
    GameStep();  // held, not pressed again
    world_->SetLink(nullptr);
    world_->SetLocalStats(nullptr);
    EXPECT_EQ(link.used, (std::vector<std::pair<int, int>>{{20, 4}, {30, 9}, {21, 5}}));
}

// An item used from the bag starts its effect on the local character, and
// the use goes to the server with the link's next update.
TEST_F(InputFixture, AnItemEffectOnTheLocalCharacterQueuesItsUse) {
    OpenWorld();
    RecordingItemUse link;
    world_->SetLink(&link);
    world_->CurrentStage()->Player()->StartItemEffect(20, 4);
    world_->CurrentStage()->Player()->StartItemEffect(21, 5);
    world_->SetLink(nullptr);
    EXPECT_EQ(link.used, (std::vector<std::pair<int, int>>{{20, 4}, {21, 5}}));
}

TEST_F(InputFixture, ControllerAxesAndMouseLookDriveTheCamera) {
    plat::NullInput().AttachController(Pad());
    OpenWorld();
    world_->CurrentStage()->SetCamera(std::make_unique<FollowCamera>());
    FollowCamera& cam = *world_->CurrentStage()->Camera();
    plat::ControllerState raw;
    raw.z = 32767;    // about +1000
    raw.rz = -32768;  // -1000
    plat::NullInput().SetControllerRaw(0, raw);
    GameStep();
    EXPECT_NEAR(cam.desiredDistance, 80.0f, 0.1f) << "zoomed by -(Z x 0.02)";
    EXPECT_NEAR(cam.orbitAngle, 10.0f, 0.1f) << "turned by -(RZ x 0.01)";
    plat::NullInput().SetControllerRaw(0, plat::ControllerState{});
    cam.orbitAngle = 0.0f;
    // The mouse-look key turns the mouse into the camera's.
    plat::NullInput().SetKey(plat::kKeyLeftShift, true);
    GameStep();
    EXPECT_EQ(world_->Interface().MouseLook(), 1);
    plat::NullInput().MoveMouse(10, 0, 120);
    GameStep();
    EXPECT_NEAR(cam.orbitAngle, 6.0f, 1e-4f);
    EXPECT_NEAR(cam.desiredDistance, 104.0f, 0.1f);
    EXPECT_EQ(ui_.moves, 0) << "no pointer moves in mouse-look";
}

// The character walks, runs and turns with the keyboard and a controller, and
// the camera follows it.
TEST_F(InputFixture, TheCharacterWalksRunsAndTurnsAndTheCameraFollows) {
    plat::NullInput().AttachController(Pad());
    OpenWorld();
    Stage& stage = *world_->CurrentStage();
    Actor& actor = *stage.Player();
    ASSERT_NO_FATAL_FAILURE(StandOnGround());
    const uint32_t cameraNode = cameraNode_;
    auto pos = [&](uint32_t h) {
        Vec3 p{};
        Node(h)->GetWorldPose(&p, nullptr, nullptr);
        return p;
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock_.AdvanceSeconds(1.0 / 30.0 + 1e-4);
            world_->Frame();
        }
    };
    frames(30);  // the camera settles behind
    const Vec3 start = pos(actor.Node());

    // Walk: the first step starts the walk, the second turns it into a run.
    plat::NullInput().SetKey(plat::kKeyW, true);
    frames(1);
    EXPECT_EQ(actor.Motion().Action(), kActWalk);
    frames(1);
    EXPECT_EQ(actor.Motion().Action(), kActRun);
    const Vec3 walked = pos(actor.Node());
    EXPECT_NEAR(Distance(start, walked), actor.Motion().WalkSpeed(), 0.5f);
    // Then run.
    frames(20);
    EXPECT_EQ(actor.Motion().Action(), kActRun);
    const Vec3 ran = pos(actor.Node());
    EXPECT_GT(Distance(walked, ran), 19 * actor.Motion().RunSpeed());
    plat::NullInput().SetKey(plat::kKeyW, false);

    // Right walks to the camera's right: the player turns a quarter round,
    // at the turn rate "/TURNRATE" sets a quarter of that turn in a step,
    // at the default rate the rest at once.
    Vec3 before{};
    Node(actor.Node())->GetWorldPose(nullptr, &before, nullptr);
    world_->Tuning().SetTurnRate(0.25f);
    plat::NullInput().SetKey(plat::kKeyD, true);
    frames(1);
    Vec3 after{};
    Node(actor.Node())->GetWorldPose(nullptr, &after, nullptr);
    EXPECT_NEAR(AngleBetween(&before, &after), 22.5f, 1.0f);
    world_->Tuning().SetTurnRate(1.0f);
    frames(1);
    Node(actor.Node())->GetWorldPose(nullptr, &after, nullptr);
    EXPECT_NEAR(AngleBetween(&before, &after), 90.0f, 1.0f);
    frames(8);
    plat::NullInput().SetKey(plat::kKeyD, false);

    const Vec3 beforeStick = pos(actor.Node());
    plat::ControllerState raw;
    raw.y = -32768;
    plat::NullInput().SetControllerRaw(0, raw);
    frames(10);
    plat::NullInput().SetControllerRaw(0, plat::ControllerState{});
    EXPECT_GT(Distance(beforeStick, pos(actor.Node())), 10.0f);

    // The camera followed: behind the target at its eased distance, looking at it.
    frames(60);
    const Vec3 target = pos(actor.PlayerSide().CameraTarget()), cam = pos(cameraNode);
    const float d = DistanceXY(cam, target);
    EXPECT_GE(d, 20.0f);
    EXPECT_LE(d, 150.0f);
    EXPECT_NEAR(d, 100.0f, 5.0f);
    Vec3 front{};
    Node(cameraNode)->GetWorldPose(nullptr, &front, nullptr);
    front.z = 0;
    Vec3 to{};
    DirectionTo(cam, target, &to);
    to.z = 0;
    EXPECT_LT(AngleBetween(&front, &to), 2.0f);
    EXPECT_GT(Distance(start, target), 100.0f) << "the player went somewhere";
}

}  // namespace

// Movement and the attack chain come from the one frame's keys and the
// stage's step acts on both in that frame: an attack starts at once, and a
// chain run out ends in a change of stance that the walk of the same frame
// takes over, before anything is drawn.
TEST_F(InputFixture, OneFrameActsOnAMoveAndAnAttackCommandAlike) {
    OpenWorld();
    ComboTimer& combo = UseComboTimer();
    ASSERT_NO_FATAL_FAILURE(StandOnGround());
    Stage& stage = *world_->CurrentStage();
    Actor& actor = *stage.Player();
    Frames(30);  // the camera settles behind
    uint8_t seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyL, true);
    Frames(1);
    EXPECT_NE(actor.Motion().ActionSeq(), seq) << "the attack started in the frame of its key";
    EXPECT_EQ(combo.CurrentStage(), 0);
    plat::NullInput().SetKey(plat::kKeyL, false);
    Frames(1);

    // The first stage runs out; the next frame's chain step ends the chain
    // while the move key goes down: the player walks off in that frame.
    combo.Advance(100.0f);
    plat::NullInput().SetKey(plat::kKeyW, true);
    Frames(1);
    EXPECT_LT(combo.CurrentStage(), 0) << "the chain ended";
    EXPECT_EQ(actor.Motion().Action(), kActWalk);
    EXPECT_EQ(stage.Control().Moving(), 1);
    EXPECT_FALSE(stage.Control().Commands().attack) << "a frame's commands are acted on once";
}

// The input hands the stage one record per step, the attack with the move;
// nothing attacks until the stage's step acts on it. A wait box that polls
// the devices while a step is held up sees the keys without changing the
// ones the world's step compares against.
TEST_F(InputFixture, OneStepHandsOverMoveAndAttackAndAWaitBoxKeepsToItsOwnKeys) {
    OpenWorld();
    ASSERT_TRUE(world_->IsOpen());
    UseComboTimer();
    Actor& actor = *world_->CurrentStage()->Player();
    const uint8_t seq = actor.Motion().ActionSeq();
    plat::NullInput().SetKey(plat::kKeyW, true);
    plat::NullInput().SetKey(plat::kKeyL, true);
    GameStep();
    const PlayerCommands& handed = world_->CurrentStage()->Control().Commands();
    EXPECT_EQ(handed.move, Actor::kMoveUp);
    EXPECT_TRUE(handed.action);
    EXPECT_TRUE(handed.attack);
    EXPECT_EQ(actor.Motion().ActionSeq(), seq) << "the stage's step starts the attack";

    plat::NullInput().SetKey(plat::kKeyEscape, true);
    HudHooks& hooks = world_->Hud();
    hooks.PollInput();
    ASSERT_NE(hooks.KeyboardState(), nullptr);
    EXPECT_NE(hooks.KeyboardState()[plat::kKeyEscape] & 0x80, 0) << "the box sees the key";
    EXPECT_FALSE(world_->Controls().KeyDown(plat::kKeyEscape)) << "the step's keys are those it polled";
    EXPECT_TRUE(world_->Controls().KeyDown(plat::kKeyW));
    world_->PollInput();
    EXPECT_TRUE(world_->Controls().KeyDown(plat::kKeyEscape)) << "and the next step's poll reads it";
}
