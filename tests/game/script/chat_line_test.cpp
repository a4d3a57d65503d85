// The chat line on a world with a test stage and a recording game link:
// plain chat and its 60-character cut, emotes, the access codes, the
// developer commands and their effects; the line is always used up.
#include "game/script/chat_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "game/app/world_chat_commands.h"
#include "game/script/chat_commands.h"
#include "game/script/game_mode_memory.h"
#include "game/script/game_mode_world.h"
#include "game/stage/shadows.h"
#include "gamedata/actor_action.h"
#include "tests/game/world/script_world_fixture.h"
#include "tests/support/null_root.h"
#include "ui/text_balloon_manager.h"

namespace {

// Every developer command call as a line of text.
class RecordingChatCommands : public ChatCommands {
  public:
    // Kept in call order and emptied by Take(), so each check sees only the calls made since the
    // last one.
    std::vector<std::string> calls;
    // All arguments travel as doubles, which is why the formats use %g even for ints: a step of 1
    // prints as "1" and 300.5 stays "300.5". A format naming fewer values than three ignores the
    // rest, and text beyond 95 characters is cut by snprintf.
    void Add(const char* fmt, double a = 0, double b = 0, double c = 0) {
        char line[96];
        std::snprintf(line, sizeof line, fmt, a, b, c);
        calls.emplace_back(line);
    }
    void SetSunPosition(GameWorld&, const float* v) override { Add("sun %g %g %g", v[0], v[1], v[2]); }
    void SetShadowHeight(GameWorld&, float v) override { Add("height %g", v); }
    void SetParallelShadow(GameWorld&, int on) override { Add("parallel %g", on); }
    void SetShadowAdjust(GameWorld&, float v) override { Add("adjust %g", v); }
    void SetShadowRadius(GameWorld&, float v) override { Add("radius %g", v); }
    void SetShadowFieldOfView(GameWorld&, float v) override { Add("fov %g", v); }
    void MoveShadowSun(GameWorld&, const float* v) override { Add("sun node %g %g %g", v[0], v[1], v[2]); }
    void LoadTestSlides(GameWorld&) override { Add("slides load"); }
    void ReleaseSlides(GameWorld&) override { Add("slides release"); }
    void StartSlides(GameWorld&) override { Add("slides start"); }
    void TradeScreenTest(GameWorld&, int step, int value) override { Add("trade %g %g", step, value); }
    void ShowPanelMark(GameWorld&, int panel, int mark) override { Add("mark %g %g", panel, mark); }
    void CloseTalkBalloon(GameWorld&) override { Add("close balloon"); }
    void SetViewDistance(GameWorld&, float v) override { Add("view %g", v); }
    void ReloadData(GameWorld&, int notesAndTalk) override { Add("reload %g", notesAndTalk); }
    // Joins the calls with "; " and forgets them. An empty result therefore means that no hook
    // ran, which is how the refused commands are told from the accepted ones, and two calls from
    // one line would show up as a mismatch.
    std::string Take() {
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
        calls.clear();
        return out;
    }
};

class ChatLine : public ScriptWorldFixture {
  protected:
    // The image hooks must be filled in before the root opens with them, and the root must be open
    // before the base fixture builds its world. The balloons come last because they need that
    // world's stage, camera and player. The codes are given in upper case; the tests type them in
    // mixed case to show that case does not matter. The health of 80 is what the "/SYS Q ATTR_311"
    // row reads back.
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        ASSERT_NO_FATAL_FAILURE(root_.Open(hooks));
        ScriptWorldFixture::SetUp();
        OpenBalloons();
        settings_.developerSwitch = true;
        settings_.developerCode = "/KELP";
        settings_.buildNumberCode = "/MARBLEFOXWINTERGLOW";
        stats.ChangeAttr(stats_id::kHealth, 0, 80);
    }
    // The reverse of SetUp: the world goes first, while the engine root it was built on is still
    // open.
    void TearDown() override {
        ScriptWorldFixture::TearDown();
        root_.Close();
    }
    // The level's balloon pictures on a layer of their own, as a region
    // entry sets them up, and the player's chat balloon in its slot.
    void OpenBalloons() {
        EngineRootHandle root;
        root.Set(root_.handle);
        Layer2DHandle layer;
        layer.Set(root.GetMainLayer());
        // Two blank pictures stand in for the balloon art, 128x24 and 256x96. They are passed to
        // the balloon manager in this order.
        uint32_t images[2] = {layer.CreateImage(0), layer.CreateImage(0)};
        const int sizes[2][2] = {{128, 24}, {256, 96}};
        for (int i = 0; i < 2; ++i) {
            Image2DHandle image;
            image.Set(images[i]);
            image.Load(nullptr, 1, sizes[i][0], sizes[i][1], 0);
        }
        ASSERT_EQ(world->Balloons().Init(graph.Get(), root.GetMainView(),
                                         world->CurrentStage()->CurrentScene()->cameraHandle, images[0],
                                         images[1], -1),
                  1);
        // Gives the player balloon slot 5. Balloon() asks the presentation for the slot rather
        // than repeating the number, so this has to succeed before a test reads the balloon.
        Player()->CreateBalloon(5);
        ASSERT_EQ(Player()->Presentation().Balloon(), 5);
    }
    // The player's chat balloon.
    const TextBalloon& Balloon() { return *world->Balloons().Get(Player()->Presentation().Balloon()); }

    test_support::NullRoot root_;
    // Types `line` into the world's chat line and runs it.
    void Say(const std::string& line) {
        // The line is run from the world's own buffer, not from the argument, so RunChatLine can
        // clear it in place. The check below runs for each typed line, refused commands and emote
        // attempts included.
        world->Interface().SetTypedLine(line.c_str());
        RunChatLine(*world, *commands, settings_, world->Interface().TypedLine());
        EXPECT_STREQ(world->Interface().TypedLine(), "") << "the line is used up: " << line;
    }
    // Enters developer mode by typing the code, which needs the developer switch on. What was sent
    // so far is dropped and the player is put back to idle, so the caller's first command starts
    // from a known state.
    void Developer() {
        Say("/kelp");
        ASSERT_EQ(world->Interface().DeveloperMode(), 1);
        link.sent.clear();
        Player()->StartAction(kActIdle, 0);
    }

    // What the chat line is run with: a developer build's switch and codes.
    ChatLineSettings settings_;

  protected:
    // The developer commands' calls go to the recording fake unless a test
    // hands the line the game's own.
    RecordingChatCommands hooks;
    // The game's own commands, which act on the real stage. A test selects them by pointing
    // `commands` here before its first line; the recording fake then sees nothing.
    WorldChatCommands worldCommands;
    ChatCommands* commands = &hooks;
};

// Covers the shown and the sent text together: 80 letters typed leave 60 in both the message and
// the balloon. An empty line and a world without a stage send nothing.
TEST_F(ChatLine, PlainChatIsShownAndSentCutToSixtyCharacters) {
    Say("hello");
    EXPECT_EQ(Sent(), "chat hello");
    EXPECT_STREQ(Balloon().title, "Hero") << "the player's own line over it, under its name";
    EXPECT_STREQ(Balloon().text, "hello");
    EXPECT_EQ(Balloon().active, 1);
    EXPECT_EQ(Player()->Presentation().TalkFlag(), 1);
    link.sent.clear();
    Say(std::string(80, 'a'));
    EXPECT_EQ(Sent(), "chat " + std::string(60, 'a'));
    EXPECT_EQ(Balloon().text, std::string(60, 'a')) << "a new line replaces the last";
    link.sent.clear();
    Say("");
    EXPECT_EQ(Sent(), "") << "an empty line sends nothing";
    // The stage is left before the world lets go of it, so that the last line below runs with no
    // current stage at all.
    world->CurrentStage()->Exit();
    world->SetStage(nullptr);
    Say("hello");
    EXPECT_EQ(Sent(), "") << "no chat without a stage";
}

// An emote line is split at its first word: the word selects the clip and the remainder goes out
// as ordinary chat. The two halves are independent, as the defeated player shows: the action stays
// idle and the text is still sent.
TEST_F(ChatLine, EmotesPlayAndSendTheirText) {
    Say("/wave hi there");
    EXPECT_EQ(Player()->Motion().Action(), kActEmote);
    EXPECT_EQ(Player()->Motion().EmoteClip(), 51);
    EXPECT_EQ(Sent(), "chat hi there");
    EXPECT_STREQ(Balloon().text, "hi there") << "the text behind the emote word is shown";
    link.sent.clear();
    // Back to idle first, or the emote still playing from the line above would hide whether the
    // next one started.
    Player()->StartAction(kActIdle, 0);
    world->SetState(kStateDown);
    Say("/wave still here");
    EXPECT_EQ(Player()->Motion().Action(), kActIdle) << "a defeated player does not emote";
    EXPECT_EQ(Sent(), "chat still here");
    link.sent.clear();
    // With no text behind the first word there is nothing to say, so the line sends nothing.
    Say("/fps");
    EXPECT_EQ(world->Interface().FrameRateOverlay(), 0)
        << "developer commands are emote attempts outside developer mode";
    EXPECT_EQ(Sent(), "");
}

TEST_F(ChatLine, TheChatTextBehindALongFirstWordStaysInsideTheCopy) {
    // The first word runs past the 60-character copy: no text is left to send.
    Say("/" + std::string(70, 'w') + " tail");
    EXPECT_EQ(Sent(), "");
    // Slash and 57 letters make 58 characters, the space is the 59th and 'a' the 60th. The cut
    // falls right behind it, so of "abcdef" only "a" is sent.
    Say("/" + std::string(57, 'w') + " abcdef");
    EXPECT_EQ(Sent(), "chat a");
}

// The steps build on each other: developer mode must still be 0 after the switched-off code and
// after the longer word "/KELPX", so that the final "/Kelp" is what turns it on.
TEST_F(ChatLine, AccessCodes) {
    settings_.developerSwitch = false;
    Say("/KELP");
    EXPECT_EQ(world->Interface().DeveloperMode(), 0) << "without the developer switch the code does nothing";
    Say("/marblefoxwinterglow");
    EXPECT_EQ(world->Interface().BuildNumberOverlay(), 1) << "the build-number code works in every build";
    settings_.developerSwitch = true;
    Say("/KELPX");
    EXPECT_EQ(world->Interface().DeveloperMode(), 0) << "the whole first word must match";
    Say("/Kelp");
    EXPECT_EQ(world->Interface().DeveloperMode(), 1);
#if VH_DEVELOPER_COMMANDS
    Say("/fps");
    EXPECT_EQ(world->Interface().FrameRateOverlay(), 1);
#endif
}

TEST_F(ChatLine, TheCodesAreSettings) {
    {
        // The inner scope closes the stream, so the text is on disk before it is loaded. The codes
        // are written in lower case and expected in upper case, and the unknown "Other" entry must
        // not disturb the two known ones.
        std::ofstream f("devcodes.ini");
        f << "DeveloperCode /open\r\nBuildNumberCode /which\r\nOther 1\r\n";
    }
    const ChatLineSettings s = LoadChatLineSettings("devcodes.ini");
    EXPECT_EQ(s.buildNumberCode, "/WHICH");
    // A file that cannot be opened leaves the built-in codes in place instead of empty ones.
    const ChatLineSettings none = LoadChatLineSettings("missing.ini");
    EXPECT_EQ(none.buildNumberCode, "/MARBLEFOXWINTERGLOW");
#if VH_DEVELOPER_COMMANDS
    EXPECT_TRUE(s.developerSwitch);
    EXPECT_EQ(s.developerCode, "/OPEN");
    EXPECT_EQ(none.developerCode, "/KELP");
#else
    EXPECT_FALSE(s.developerSwitch);
#endif
}

#if VH_DEVELOPER_COMMANDS
// One world runs through the whole table, so the order of the rows matters. "/FPS" turns off what
// "/fps" turned on, "/TURNRATE 0" must leave the 2.5 of the row before, and "/DROPITEM 3 15" sends
// the 300 400 that "/GOTO" moved the player to. A row moved or inserted can change what later ones
// expect.
TEST_F(ChatLine, DeveloperCommandsAndTheirEffects) {
    Developer();
    const uint32_t camera = world->CurrentStage()->CurrentScene()->cameraHandle;
    // The score display's place for this screen, kept by the world across matches.
    auto ScoreAt = [&] { return world->GameModeView().Memory().ScorePositionFor(world->ViewState().width); };
    // `sent` is compared for each row, with "" meaning that nothing may go out. `effect` may be
    // null where the sent text is the whole check. The lambdas capture by reference and run
    // straight after their line.
    struct Row {
        const char* line;
        const char* sent;
        std::function<bool()> effect;
    };
    const std::vector<Row> rows = {
        {"/fps", "", [&] { return world->Interface().FrameRateOverlay() == 1; }},
        {"/FPS", "", [&] { return world->Interface().FrameRateOverlay() == 0; }},
        {"/debug", "", [&] { return world->Interface().DebugOverlay() == 1; }},
        {"/netstate", "", [&] { return world->Interface().NetStatsMode() == 1; }},
        {"/FPSX", "", [&] { return world->Interface().FrameRateOverlay() == 0; }},  // an emote attempt
        {"/SYS Q ATTR_311", "",
         [&] { return std::string(world->Interface().DebugText()) == "Q ATTR_311 80"; }},
        {"/SYS S ATTR_311", "", [&] { return stats.GetAttr(311) == 80; }},
        {"/SYS S attr_311 50", "setattr 0 311 0 50",
         [&] {
             return stats.GetAttr(311) == 50 &&
                    std::string(world->Interface().DebugText()) == "S ATTR_311 50";
         }},
        {"/SYS E showNpc_guard", "shownpc GUARD 1 10", nullptr},
        {"/SYS X ATTR_311", "", nullptr},
        {"/CAM 10", "", [&] { return SceneNodeHandle(camera).GetNearPlane() != 10.0f; }},
        {"/CAM 10 50000", "",
         [&] {
             // Near and far plane are set together: the row before gives only the near plane and
             // must change nothing. The third number, the field of view, is optional.
             return SceneNodeHandle(camera).GetNearPlane() == 10.0f &&
                    SceneNodeHandle(camera).GetFarPlane() == 50000.0f;
         }},
        {"/CAM 10 50000 60", "",
         [&] { return std::fabs(SceneNodeHandle(camera).GetFieldOfView() - 60.0f) < 1e-3f; }},
        {"/SNOW 1", "", [&] { return world->CurrentStage()->Look().SnowOn() == 1; }},
        {"/RAIN 1", "", [&] { return world->CurrentStage()->Look().RainOn() == 1; }},
        {"/SHADOW 0", "", [&] { return world->CurrentStage()->Look().ShadowsOn() == 0; }},
        {"/SHOWSCENE 0", "", [&] { return world->CurrentStage()->CurrentScene()->objectsShown == 0; }},
        {"/TURNRATE 2.5", "", [&] { return world->Tuning().TurnRate() == 2.5f; }},
        {"/TURNRATE 0", "", [&] { return world->Tuning().TurnRate() == 2.5f; }},
        {"/STOPTURNRATE 0.25", "", [&] { return world->CurrentStage()->Control().TurnFactor() == 0.25f; }},
        {"/WALKSPEED 4", "", [&] { return Player()->Motion().WalkSpeed() == 4.0f; }},
        {"/JUMPSPEED 9", "", [&] { return Player()->Motion().JumpSpeed() == 9.0f; }},
        {"/RESETSPEED 7", "", [&] { return world->CurrentStage()->Camera()->resetSpeed == 7.0f; }},
        {"/TEAM 0", "", [&] { return stats.Word(kTeamWord) == 0; }},
        {"/TEAM 9", "", [&] { return stats.Word(kTeamWord) == 0; }},
        {"/EXP 25", "setattr 0 310 1 25", [&] { return stats.GetAttr(310) == 25; }},
        {"/GETITEM 3 15", "", [&] { return stats.CountItem(3, 15) == 1; }},
        {"/GETITEM 99 15", "", [&] { return stats.CountItem(99, 15) == 0; }},
        {"/GOTO 300 400 0", "",
         [&] {
             // Only x and y are compared, to within one unit; the height is left out.
             const Vec3 p = Pos(Player()->Node());
             return std::fabs(p.x - 300) < 1 && std::fabs(p.y - 400) < 1;
         }},
        {"/DROPITEM 3 15", "drop 3 15 300 400 100 1", nullptr},
        {"/DROPITEM 3", "", nullptr},
        {"/WALKTO 0 0 0", "", [&] { return Player()->Motion().Action() == kActWalkTo; }},
        {"/POSE 6", "",
         [&] { return Player()->Motion().EmoteClip() == 6 && Player()->Motion().Action() == kActEmote; }},
        {"/STARTTIMER 5_30_Tick", "settimer 5 30 Tick 0",
         [&] { return std::string(world->Timers().Timer(5)->label) == "Tick"; }},
        {"/STOPTIMER 5", "stoptimer 5", nullptr},
        {"/SCRIPT 50", "", [&] { return world->State() == kStatePlay; }},
        {"/MOUSECAM", "", [&] { return world->Interface().MouseLook() == 1; }},
        {"/SHOWTIMER", "", nullptr},
        {"/XY 100 120", "", [&] { return ScoreAt().x == 100 && ScoreAt().y == 120; }},
        {"/XY 900 10", "", [&] { return ScoreAt().x == 100; }},  // off the 800-wide screen
        {"/XY -5 10", "", [&] { return ScoreAt().x == 100; }},
        {"/R", "", nullptr},  // a match that is not running puts nobody anywhere
        {"/wave hi", "chat hi", [&] { return Player()->Motion().EmoteClip() == 51; }},
    };
    for (const Row& row : rows) {
        // Emptied before each line, so that Sent() holds what this row sent and nothing from the
        // rows before.
        link.sent.clear();
        Say(row.line);
        EXPECT_EQ(Sent(), row.sent) << row.line;
        if (row.effect) {
            EXPECT_TRUE(row.effect()) << row.line;
        }
    }
}

// The door is made kind 14 before the first command, and the check reads the visible flag of its
// node. Both directions are tried: 0 hides it and 1 shows it again.
TEST_F(ChatLine, ShowColIsNotShowCollid) {
    Developer();
    door->kind = 14;
    Say("/SHOWCOL 0");
    EXPECT_EQ(Node(door->node)->visible, 0);
    Say("/SHOWCOL 1");
    EXPECT_EQ(Node(door->node)->visible, 1);
}
#endif

// The commands that reach the world's parts, as the recording fake sees them.
using ChatHooks = ChatLine;

// Reaching a hook takes three things: a build with the commands, the developer switch and
// developer mode. The test takes them away in turn, and the same six lines must stay silent each
// time.
TEST_F(ChatHooks, OnlyDeveloperModeInADeveloperBuildReachesThem) {
    const char* lines[] = {"/SLIDE1", "/SUNPOS 1 2 3", "/EXG3", "/DATABASE", "/FRAME 1 1", "/TEST"};
    for (const char* line : lines) Say(line);
    EXPECT_EQ(hooks.Take(), "") << "outside developer mode a slash line is an emote attempt";
    // Developer mode forced on without the developer switch: still nothing.
    settings_.developerSwitch = false;
    // Sets the mode directly, since with the switch off the typed code would not. The mode stays
    // on for the rest of the test, so "/SLIDE1" below needs no code before it.
    world->Interface().EnterDeveloperMode();
    for (const char* line : lines) Say(line);
    EXPECT_EQ(hooks.Take(), "");
#if VH_DEVELOPER_COMMANDS
    settings_.developerSwitch = true;
    Say("/SLIDE1");
    EXPECT_EQ(hooks.Take(), "slides load");
#else
    settings_.developerSwitch = true;
    Say("/SLIDE1");
    EXPECT_EQ(hooks.Take(), "") << "a build without developer commands has none";
#endif
}

#if VH_DEVELOPER_COMMANDS
// Each command is tried with good numbers and many also with bad ones; a refused line must not
// reach the hook at all. Missing, non-numeric, infinite and NaN values are refused, as is 1e9 for
// the sun. Limits are per command: "/SHADOWADJUST -1.5" passes while a radius of -3 does not,
// "/EXG1" takes -1 but not -2, and "/FRAME" takes 3 4 and 0 -1 but neither panel 4 nor mark 5.
TEST_F(ChatHooks, EachCommandCallsItsHookWithCheckedNumbers) {
    Developer();
    const struct {
        const char* line;
        const char* call;  // "" when refused
    } rows[] = {
        {"/sunpos 10 -20 300.5", "sun 10 -20 300.5"},
        {"/SUNPOS 10 20", ""},
        {"/SUNPOS 1e9 0 0", ""},
        {"/SUNPOS inf 0 0", ""},
        {"/SUNPOS 1 2 x", ""},
        {"/SHADOWH 450", "height 450"},
        {"/SHADOWH 0", ""},
        {"/SHADOWH nan", ""},
        {"/PARALLELSHADOW 0", "parallel 0"},
        {"/PARALLELSHADOW 2", ""},
        {"/SHADOWADJUST -1.5", "adjust -1.5"},
        {"/SHADOWRADIUS 150", "radius 150"},
        {"/SHADOWRADIUS 0", ""},
        {"/SHADOWRADIUS -3", ""},
        {"/SHADOWFOV 45", "fov 45"},
        {"/SHADOWFOV 180", ""},
        {"/SHADOWSUN 5 6 700", "sun node 5 6 700"},
        {"/SHADOWSUN 5 6", ""},
        {"/VIEWDISTANCE 9000", "view 9000"},
        {"/VIEWDISTANCE 0", ""},
        {"/VIEWDISTANCE", ""},
        {"/SLIDE1", "slides load"},
        {"/SLIDE2", "slides release"},
        {"/SLIDE3", "slides start"},
        {"/SLIDE4", ""},
        {"/EXG1 2", "trade 1 2"},
        {"/EXG2 -1", "trade 2 -1"},
        {"/EXG1 -2", ""},
        {"/EXG1", ""},
        {"/EXG3", "trade 3 0"},
        {"/EXG4", "trade 4 0"},
        {"/EXG5", "trade 5 0"},
        {"/EXG6", "trade 6 0"},
        {"/EXG7", "trade 7 0"},
        {"/EXG8", "trade 8 0"},
        {"/FRAME 3 4", "mark 3 4"},
        {"/FRAME 0 -1", "mark 0 -1"},
        {"/FRAME 4 1", ""},
        {"/FRAME 0 5", ""},
        {"/FRAME 1", ""},
        {"/TEST", "close balloon"},
        {"/DATABASE", "reload 1"},
        {"/RELOADDATA", "reload 0"},
    };
    for (const auto& row : rows) {
        Say(row.line);
        EXPECT_EQ(hooks.Take(), row.call) << row.line;
    }
    // The stage's commands do nothing without a stage.
    world->CurrentStage()->Exit();
    // Developer mode is still on here, so the missing stage is the only reason left for the lines
    // below to do nothing.
    world->SetStage(nullptr);
    for (const char* line :
         {"/SUNPOS 1 2 3", "/SHADOWH 5", "/PARALLELSHADOW 1", "/SHADOWRADIUS 9", "/VIEWDISTANCE 50"}) {
        Say(line);
        EXPECT_EQ(hooks.Take(), "") << line;
    }
}

// The game's commands on the fixture's stage: the current region's shadow
// casters and projector, and the scene camera's reach.
TEST_F(ChatLine, ShadowAndViewCommandsChangeTheStage) {
    // Chosen before Developer(), so that no line of this test goes to the fake.
    commands = &worldCommands;
    Developer();
    Region& region = *world->CurrentStage()->Regions().Slots()[0];
    region.shadows = std::make_unique<ShadowCasters>();
    ShadowCasters& shadows = *region.shadows;
    // Set up by hand: a projector with its own camera, released with the region.
    shadows.ready = 1;
    shadows.sceneGraph = graph.Get();
    // The projector is allocated by hand and given to the shadow casters, which the region owns
    // through its unique_ptr; the test must not delete it.
    shadows.projector = new ShadowProjector;
    const uint32_t sun = Camera(0, 0, 0);
    shadows.projector->camera = sun;
    // The commands find the shadows through the stage, so filling the region's slot alone is not
    // enough.
    world->CurrentStage()->SetShadows(&shadows);
    const uint32_t camera = world->CurrentStage()->CurrentScene()->cameraHandle;

    struct Row {
        const char* line;
        std::function<bool()> effect;
    };
    const std::vector<Row> rows = {
        {"/SUNPOS 10 20 300",
         [&] {
             return shadows.cameraOffset[0] == 10 && shadows.cameraOffset[1] == 20 &&
                    shadows.cameraOffset[2] == 300;
         }},
        {"/SHADOWH 450", [&] { return shadows.cameraOffset[0] == 10 && shadows.cameraOffset[2] == 450; }},
        {"/SHADOWH -5", [&] { return shadows.cameraOffset[2] == 450; }},
        {"/PARALLELSHADOW 0", [&] { return shadows.projector->orthographic == 0; }},
        {"/SHADOWADJUST 2.5", [&] { return shadows.projector->adjust == 2.5f; }},
        {"/SHADOWRADIUS 120", [&] { return shadows.projector->radius == 120.0f; }},
        {"/SHADOWRADIUS 0", [&] { return shadows.projector->radius == 120.0f; }},
        {"/SHADOWFOV 40",
         [&] {
             // The field of view has to reach both the projector's own value and its camera node.
             // The node's is compared with a tolerance, the stored one exactly.
             return shadows.projector->fieldOfView == 40.0f &&
                    std::fabs(SceneNodeHandle(sun).GetFieldOfView() - 40.0f) < 1e-3f;
         }},
        {"/SHADOWSUN 5 6 700",
         [&] {
             const Vec3 p = Pos(sun);
             return p.x == 5 && p.y == 6 && p.z == 700;
         }},
        {"/VIEWDISTANCE 9000", [&] { return SceneNodeHandle(camera).GetFarPlane() == 9000.0f; }},
        // Inside the near plane the camera would show nothing.
        {"/VIEWDISTANCE 1", [&] { return SceneNodeHandle(camera).GetFarPlane() == 9000.0f; }},
    };
    for (const Row& row : rows) {
        Say(row.line);
        EXPECT_TRUE(row.effect()) << row.line;
    }
    // A region without shadows ignores the shadow commands.
    world->CurrentStage()->SetShadows(nullptr);
    Say("/SHADOWRADIUS 77");
    EXPECT_EQ(shadows.projector->radius, 120.0f);
}
#endif

}  // namespace

// "/NETSTATE" switches the mode (see the developer commands' table); every
// in-game frame draws the link's statistics while it is on.
TEST_F(ChatLine, EveryFrameDrawsTheLinkStatisticsWhileTheModeIsOn) {
    // Off, on and off again: the last pass shows that switching the mode off really stops the
    // drawing.
    for (int mode : {0, 1, 0}) {
        world->Interface().SetNetStatsMode(mode);
        link.sent.clear();
        for (int i = 0; i < 2; ++i) {
            // A hair more than a thirtieth of a second, so that rounding cannot leave the step
            // just short of a full frame.
            clock_.AdvanceSeconds(1.0 / 30.0 + 1e-6);
            world->Frame();
        }
        // Two frames are run per mode, so mode 1 expects 2 entries and mode 0 none.
        EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), "netstats"), 2 * mode);
    }
}
