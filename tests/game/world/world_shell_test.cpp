// The game world's frame, timers and saved games.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "characters/save_game.h"
#include "engine/files/pack_writer.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/world/game_timer.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "gamedata/game_database.h"
#include "gamedata/settings_file.h"
#include "screens/front_end.h"
#include "screens/save_slots.h"
#include "talk/talk_session.h"
#include "tests/characters/stats_fixture.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/recording_world_link.h"
#include "ui/hud/hud_hooks.h"
#include "ui/ime_text_input.h"

namespace fs = std::filesystem;

namespace {

// The timers as this file's tests read them; the rest as the shared recorder does.
class RecordingLink : public RecordingWorldLink {
  public:
    // The seconds are cut to a whole number, so 30.0f is recorded as "30", and a null label
    // becomes empty text, because building a std::string from a null pointer is undefined. A start
    // of slot 2 for 30 s with label GO and value 7 reads "set 2 30 GO 7".
    void SendSetTimer(int n, float seconds, const char* label, int value) override {
        sent.push_back("set " + std::to_string(n) + " " + std::to_string(static_cast<int>(seconds)) + " " +
                       (label ? label : "") + " " + std::to_string(value));
    }
    void SendStopTimer(int n) override { sent.push_back("stop " + std::to_string(n)); }
    // The tests read lobbyStores to see how many records reached the link and set lobbyAccepts to
    // choose its answer. The default of 0 is a refusal, so a test that wants a stored record has
    // to raise it first.
    int lobbyStores = 0;
    int lobbyAccepts = 0;
    // Counts before it answers, so a refused store is counted too. The online save test relies on
    // this: it expects one store after the refusal and two after the accepted one.
    int SaveGameToLobby(const ActorStats&) override {
        ++lobbyStores;
        return lobbyAccepts;
    }
};

// A world (not opened through the engine) with a manual clock, its timers
// made, installed as the program's world.
class WorldFixture : public ::testing::Test {
  protected:
    // The manual clock goes in before the world is made, so that no time the world takes while
    // being built can come from the real clock. The link is set on the finished world; a test that
    // replaces world_ gets one without this link unless it sets it again.
    void SetUp() override {
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
        world_ = std::make_unique<GameWorld>();
        world_->SetLink(&link_);
    }
    // The reverse of SetUp: the world goes first, while the clock and link it was given still
    // exist. The clock source is then taken out, since clock_ dies with the fixture and the
    // platform would otherwise keep a pointer to it into the next test.
    void TearDown() override {
        world_.reset();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
    }
    // Opens in the scratch folder (no packs: the open reports them).
    void OpenWorld() { world_->Open(0); }
    // Enters level n of the scratch folder, which holds no level content,
    // and stays in it instead of going back to the menu as the world does
    // for a level it cannot play.
    void EnterEmptyLevel(int n) {
        world_->EnterLevel(n);
        // EnterLevel leaves the return request raised for a level without regions. If it stayed
        // raised, the next Frame would drop the stage and go to the menu, so tests that need to
        // remain in the level depend on the clear that follows.
        EXPECT_EQ(world_->Session().ReturnToMenuPending(), 1) << "a level without regions is left";
        world_->Session().ClearReturnToMenu();
    }

    // clock_ and link_ are declared before world_, so they are destroyed after it. Keep this
    // order, as the world works with both through plain pointers.
    plat::ManualClock clock_;
    RecordingLink link_;
    std::unique_ptr<GameWorld> world_;
};

// ---------------------------------------------------------------- timers

TEST_F(WorldFixture, TimerExpiresStrictlyAfterItsDurationAndQueuesItsLabelOnce) {
    // The scratch folder has to exist before the world opens. Open writes vhconfig.ini by a
    // relative name, and the settings tests below find that file under bin of this folder.
    ScratchGameDir dir;
    OpenWorld();
    // The label of an expired timer goes to the queue of the talk session, and it needs a dialogue
    // host there. Both are put in place by hand because no level has been entered that would make
    // a session.
    world_->Focus().SetTalk(std::make_unique<TalkSession>(world_->Talk()));
    world_->Focus().Talk()->running = 1;
    world_->Focus().Talk()->host = std::make_unique<DialogueHost>(0, world_->Talk());

    // A timer of the world, as the world keeps forty: its frame updates them.
    GameTimer t(world_.get());
    t.Start(1.0f, 10.0f, "WAKE");
    clock_.AdvanceSeconds(10.0);
    t.Update(1.0f);
    EXPECT_EQ(t.running, 1) << "exactly the duration is not yet expiry";
    clock_.AdvanceSeconds(0.001);
    t.Update(1.0f);
    // The second update after expiry is deliberate: the queue must still hold a single WAKE, so a
    // stopped timer may not queue its label again.
    t.Update(1.0f);
    EXPECT_EQ(t.running, 0);
    EXPECT_EQ(world_->Focus().Talk()->queued, std::deque<std::string>{"WAKE"});

    // A zero duration expires on the first update after any time has passed;
    // without a dialogue host the expiry is silent.
    world_->Focus().Talk()->host.reset();
    GameTimer late(world_.get());
    late.Start(1.0f, 0.0f, "LATE");
    clock_.AdvanceTicks(1);
    late.Update(1.0f);
    EXPECT_EQ(late.running, 0);
    // The size is still 1 from the WAKE of the first timer; LATE would have made it 2.
    EXPECT_EQ(world_->Focus().Talk()->queued.size(), 1u);

    // The world's own start runs its slot from now for the duration asked.
    world_->Timers().Start(3, 10.0f, "WAKE", 0, 1);
    EXPECT_EQ(world_->Timers().Timer(3)->running, 1);
    EXPECT_FLOAT_EQ(world_->Timers().Timer(3)->duration, 10.0f);
    EXPECT_STREQ(world_->Timers().Timer(3)->label, "WAKE");
}

// The last argument of Start tells a networked start (0) from a local one (1), and the slot
// remembers which it was: Stop takes no such flag, yet the stop of slot 2 is sent and the stop of
// slot 5 is not. ApplyStart and ApplyStop carry out what the link reports, and sending from them
// would echo a message back to where it came from.
TEST_F(WorldFixture, NetworkedAndLocalStartsAndStops) {
    ScratchGameDir dir;
    OpenWorld();
    world_->Timers().Start(2, 30.0f, "GO", 7, 0);  // script start, networked
    world_->Timers().Stop(2);                      // its stop goes out too
    world_->Timers().Start(5, 30.0f, "X", 0, 1);   // local only
    world_->Timers().Stop(5);
    world_->Timers().ApplyStart(6, 12.0f, "NET", 9);  // from the link: nothing goes back
    EXPECT_EQ(world_->Timers().Timer(6)->running, 1);
    world_->Timers().ApplyStart(7, 12.0f, "NET", 9);
    world_->Timers().ApplyStop(7);
    EXPECT_EQ(world_->Timers().Timer(7)->running, 0);
    // The whole list is compared, so this also proves that slots 5, 6 and 7 sent nothing.
    EXPECT_EQ(link_.sent, (std::vector<std::string>{"set 2 30 GO 7", "stop 2"}));

    // Slots outside 0..39 are ignored by all four operations.
    link_.sent.clear();
    // These are the nearest numbers outside the forty slots, one below the first and one above the
    // last, where an off-by-one in a range check would show. Start is given 0 as its last argument
    // here, so an accepted slot would have been sent and noticed.
    for (int n : {-1, 40}) {
        world_->Timers().Start(n, 5.0f, "A", 0, 0);
        world_->Timers().ApplyStart(n, 5.0f, "A", 0);
        world_->Timers().Stop(n);
        world_->Timers().ApplyStop(n);
    }
    EXPECT_TRUE(link_.sent.empty());
}

// Slot 0 is the one tied to the bar on screen: its start shows the bar and its stop hides it,
// while UpdateTimeBar works out the width from the clock. The width is therefore as old as the
// last UpdateTimeBar call.
TEST_F(WorldFixture, TimerZeroDrivesTheTimeBar) {
    ScratchGameDir dir;
    OpenWorld();
    // The last argument is the resolution code, as the settings test below passes it. Width and
    // height are handed back as they were, so just the code is chosen here; code 0 has no bar
    // layout.
    world_->SetDisplay(nullptr, world_->ViewState().width, world_->ViewState().height, 1);
    world_->Timers().Start(0, 20.0f, nullptr, 0, 1);
    EXPECT_EQ(world_->ViewState().timeBarShown, 1);
    clock_.AdvanceSeconds(15.0);
    world_->Timers().UpdateTimeBar();
    // A full bar is 188 wide, so a quarter of the time left gives 188 * 5 / 20 = 47.
    EXPECT_EQ(world_->Timers().TimeBarWidth(), 47);  // 5 s left of 20 s
    world_->Timers().Stop(0);
    EXPECT_EQ(world_->ViewState().timeBarShown, 0);

    // A zero-second timer drawn in the frame it starts has no width.
    world_->Timers().Start(0, 0.0f, nullptr, 0, 1);
    // No time has passed and the duration is 0, so a plain share of time left would be 0 / 0. The
    // width has to come out as 0 instead.
    world_->Timers().UpdateTimeBar();
    EXPECT_EQ(world_->Timers().TimeBarWidth(), 0);
}

TEST(TimeBar, FillWidthAndLayout) {
    struct Case {
        double duration, elapsed;
        int width;
    };
    // The width is 188 times the share of time left: 15 s of 20 leave 47, and 0 s leave the full
    // 188. At 11 s of 10 the share is negative and the width stops at 0. Durations of zero or less
    // give 0 as well, whatever has elapsed.
    for (const Case& c :
         {Case{20, 15, 47}, Case{20, 0, 188}, Case{10, 11, 0}, Case{0, 0, 0}, Case{-1, 0, 0}}) {
        EXPECT_EQ(TimeBarFillWidth(c.duration, c.elapsed), c.width) << c.duration << " " << c.elapsed;
    }
    TimeBarLayout at{};
    ASSERT_TRUE(TimeBarLayoutFor(2, &at));
    EXPECT_EQ(at.frameX, 308);
    EXPECT_EQ(at.fillY, 114);
    // Code 0 has no layout, and the function says so by returning false, so callers have to check
    // the result before using the positions.
    EXPECT_FALSE(TimeBarLayoutFor(0, &at));
}

// ---------------------------------------------------------------- frame

TEST_F(WorldFixture, FramePacingAndTheMovieEndingInTheMenu) {
    ScratchGameDir dir;
    OpenWorld();
    EXPECT_EQ(world_->State(), kStateMenu) << "without an engine no movie can be made: no movie state";
    world_->SetState(kStateMovie);  // as a movie that has just ended leaves it

    // A frame is due every 1/30 s. After 1/60 s the call returns without running one, so the state
    // set above is untouched.
    clock_.AdvanceSeconds(1.0 / 60.0);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStateMovie) << "half a period is not due";

    // Together with the skipped call, 0.05 s have now passed since the world opened, which is more
    // than one period.
    clock_.AdvanceSeconds(1.0 / 30.0);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStateMenu) << "an ended movie without a level leads to the menu";

    // Steps measures elapsed time in thirtieths of a second, so one second would be 30. It is held
    // at 6, which keeps a stall from moving the game on by a whole second in a single frame.
    clock_.AdvanceSeconds(1.0);  // a stall
    world_->Frame();
    EXPECT_FLOAT_EQ(world_->Steps(), 6.0f);
    // The frame that left the movie state does not count as a menu frame; the one after the stall
    // is the first.
    EXPECT_EQ(world_->MenuFrames(), 1);

    // 0.05 s * 30 = 1.5 steps. The time cut off by the limit in the frame before is dropped and
    // not carried over.
    clock_.AdvanceSeconds(0.05);
    world_->Frame();
    EXPECT_FLOAT_EQ(world_->Steps(), 1.5f);
}

// Entering a second level keeps the same Stage and TalkSession objects and changes what they hold,
// so pointers to them survive a change of level. They do not survive the return to the menu, which
// removes both.
TEST_F(WorldFixture, LevelsReuseTheStageAndTalkAndLeaveToTheMenu) {
    ScratchGameDir dir;
    OpenWorld();
    world_->EnterLevel(1);
    ASSERT_TRUE(world_->CurrentStage());
    Stage* stage = world_->CurrentStage();
    TalkSession* talk = world_->Focus().Talk();
    EXPECT_EQ(stage->LevelFile(), "chapter1.lvl");
    EXPECT_EQ(world_->Front()->gameScreensCreated, 1);

    world_->EnterLevel(2);
    EXPECT_EQ(world_->CurrentStage(), stage) << "the stage object is reused";
    EXPECT_EQ(world_->Focus().Talk(), talk) << "the talk session object is reused";
    EXPECT_EQ(world_->Session().LevelNumber(), 2);
    EXPECT_EQ(stage->LevelFile(), "chapter2.lvl");

    // The request is ignored as a whole: the session stays on level 2 and does not take a number
    // that has no level file.
    world_->EnterLevel(7);  // an empty entry of the level list
    EXPECT_EQ(world_->Session().LevelNumber(), 2);

    world_->SetState(kStatePlay);
    world_->Session().RequestReturnToMenu();
    // The clock has not been advanced before this call, so a requested return does not wait for a
    // frame period to pass.
    world_->Frame();
    EXPECT_EQ(world_->State(), kStateMenu);
    EXPECT_FALSE(world_->CurrentStage());
    EXPECT_FALSE(world_->Focus().Talk());
    // The request is used up by the frame that served it. If it stayed raised, it would end the
    // next level too.
    EXPECT_EQ(world_->Session().ReturnToMenuPending(), 0);
}

// Each world's records read its own database: another world of the process
// opening and closing (as a second client in one test binary does) leaves
// them their rules.
TEST_F(WorldFixture, RecordsKeepTheirWorldsRulesWhenAnotherWorldCloses) {
    ScratchGameDir dir;
    OpenWorld();
    EnterEmptyLevel(1);
    fixture::MapSource tables = fixture::Source();
    world_->Database()->Load(tables);
    {
        // The second world is opened, closed and destroyed inside this block, so what follows sees
        // the state after it is entirely gone. If the rules were shared by the process, its
        // closing would take them from the records below.
        GameWorld other;
        other.Open(0);
        other.Close();
    }
    ASSERT_TRUE(world_->LocalRecord());
    ASSERT_TRUE(world_->CurrentStage());
    // The local record and the first party record are reached by different routes, so both are
    // checked. The pointers are borrowed; the party record is owned by the cast of the stage and
    // lives no longer than that.
    ActorStats* const records[] = {world_->LocalRecord(),
                                   world_->CurrentStage()->Cast().PartyRecords()[0].get()};
    for (ActorStats* r : records) {
        // The second argument is the level, and the health of 130 comes from its row in the
        // tables. A record cut off from its database could not find that number.
        r->ApplyLevel(1, 3);
        EXPECT_EQ(r->Word(stats_id::kMaxHealth), 130) << "the level-3 row of the world's tables";
    }
}

// The trace is asked for through the environment, which the world reads while it is being built.
// That is why the world from SetUp is replaced here, and why the variable is removed straight
// afterwards: worlds made later in this process must not trace.
TEST_F(WorldFixture, InGameFramesTraceOnRequestAndTheDownStateEndsWithHealth) {
    ScratchGameDir dir;
    setenv("VH_FRAME_TRACE", "1", 1);
    world_ = std::make_unique<GameWorld>();
    unsetenv("VH_FRAME_TRACE");
    OpenWorld();
    EnterEmptyLevel(1);
    world_->SetState(kStatePlay);
    clock_.AdvanceSeconds(0.04);
    world_->Frame();
    clock_.AdvanceSeconds(0.01);
    world_->Frame();  // not due: no letters

    // The world keeps a pointer to this local record and reads the health from it in each down
    // frame: at 0 the state stays down, and at 5 the next frame returns to play.
    ActorStats stats;
    world_->SetLocalStats(&stats);
    stats.Set(stats_id::kHealth, 0);
    world_->SetState(kStateDown);
    clock_.AdvanceSeconds(0.04);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStateDown);
    stats.Set(stats_id::kHealth, 5);
    clock_.AdvanceSeconds(0.04);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStatePlay);
    // Takes the pointer back while the record still exists, before the world is closed.
    world_->SetLocalStats(nullptr);

    world_.reset();  // closes the trace
    std::vector<uint8_t> trace;
    ASSERT_TRUE(plat::ReadWholeFile("test.txt", &trace));
    // The file is compared as a whole, so a single letter written by the frame that was not due
    // would fail the test.
    EXPECT_EQ(std::string(trace.begin(), trace.end()), "abcdef")
        << "only in-game frames that ran write letters";
}

// The same state ends in two ways, decided by whether a level is entered: without one the frame
// goes to the menu, with one it goes to play. The return request has to be cleared for the second
// half, which EnterEmptyLevel does.
TEST_F(WorldFixture, SlideShowEndsInTheMenuWithoutALevel) {
    ScratchGameDir dir;
    OpenWorld();
    world_->SetState(kStateSlideShow);
    clock_.AdvanceSeconds(0.04);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStateMenu);
    EnterEmptyLevel(1);
    world_->SetState(kStateSlideShow);
    clock_.AdvanceSeconds(0.04);
    world_->Frame();
    EXPECT_EQ(world_->State(), kStatePlay);
}

// Each group starts with a heading line, so the headings are at 0, 6, 17 and 21 and the first data
// lines at 1, 7, 18 and 22. The money line is last, at 32, for 33 lines in all.
TEST(DebugOverlay, LinesOfTheLocalRecord) {
    ActorStats r;
    r.Set(stats_id::kMissionTable, 9);
    r.Set(300, 42);
    r.ChangeMoney(0, 1234);
    const std::vector<DebugLine> lines = BuildDebugOverlayLines(r);
    // FLAG + 5, ITEM + 10, EQUIP + 3, ATTR + 10, MONEY
    ASSERT_EQ(lines.size(), 6u + 11u + 4u + 11u + 1u);
    // rfind with position 0 can match at the start of the line alone, so this is a prefix test and
    // the rest of the line is left open.
    EXPECT_EQ(lines[1].text.rfind(" ( 9 0 0 0 0  ) ", 0), 0u) << lines[1].text;
    EXPECT_EQ(lines[7].text,
              std::string(" ( 0 0 ) ") + " ( 0 0 ) " + " ( 0 0 ) " + " ( 0 0 ) " + " ( 0 0 ) ");
    EXPECT_EQ(lines[22].text.rfind("42  0  ", 0), 0u) << lines[22].text;
    EXPECT_EQ(lines.back().text, "MONEY 1234");
    EXPECT_EQ(lines.back().r, 255);
    EXPECT_EQ(lines.back().g, 0);
}

// Every game pack with one entry of its own; the "dat" pack with the tables
// given.
void WriteGamePacks(const ScratchGameDir& dir, const std::vector<std::string>& tables) {
    fs::create_directories(dir.Path("Data"));
    for (int i = 0; i < kWorldPackCount; ++i) {
        // The pack names are paths with backslashes, and only the part after the last one is kept.
        // A name without any would stay whole, since npos + 1 is 0.
        std::string file = kWorldPackFiles[i];
        file = file.substr(file.find_last_of('\\') + 1);
        const std::string stem = file.substr(0, 3);
        // The probe entry holds its own three-letter stem as its content, so a test that reads it
        // back can tell which pack answered. For "cha" the entry is cha_probe.txt with the bytes
        // c, h, a.
        std::vector<PackSource> entries = {{stem + "_probe.txt", {}}};
        entries[0].data.assign(stem.begin(), stem.end());
        if (stem == "dat") {
            // The tables get one byte of content, as the tests using this helper look at whether a
            // table is present and not at its rows.
            for (const std::string& t : tables) entries.push_back({t, {'1'}});
        }
        std::string error;
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with the packs written so far.
        ASSERT_TRUE(WritePack(dir.Path("Data").string() + "/" + file, entries, true, &error)) << error;
    }
    // The packs were created just now, so path lookups remembered from before must be dropped or
    // they could still report the files as absent.
    plat::FlushPathCache();
}

TEST_F(WorldFixture, PackEntriesByPackIndex) {
    ScratchGameDir dir;
    WriteGamePacks(dir, {"item_attr.txt", "string.txt"});
    OpenWorld();
    EXPECT_EQ(world_->OpenErrors(), std::vector<std::string>{"Open Gameworld Failed! (no engine root)"})
        << "with every pack and the core tables, only the missing root is reported";
    struct Case {
        int index;
        const char* stem;
    };
    // The index of a pack is fixed, and callers pass it as a bare number, so a change in the order
    // of kWorldPackFiles would send them to the wrong pack. This table pins the order.
    for (const Case& c :
         {Case{0, "cha"}, Case{1, "tgr"}, Case{2, "dat"}, Case{3, "lvl"}, Case{4, "ptk"}, Case{5, "rsd"},
          Case{6, "adj"}, Case{7, "dhe"}, Case{8, "eff"}, Case{9, "slv"}, Case{10, "stg"}}) {
        // The entry was stored as a bare lower-case name. Asking for it with folders in front and
        // in capitals shows that the lookup drops the folders and ignores case.
        const std::string name = std::string("..\\Data\\Some\\") + c.stem + "_PROBE.TXT";
        ASSERT_TRUE(world_->OpenPackEntry(name.c_str(), c.index)) << c.index;
        // The entry is three letters without a closing zero; the zeroed buffer supplies it, so the
        // comparison as a string works.
        char buf[8] = {};
        EXPECT_EQ(world_->ReadPackEntry(c.index, buf, sizeof buf), 3u);
        EXPECT_STREQ(buf, c.stem) << "pack index " << c.index;
        EXPECT_EQ(world_->ClosePackEntry(c.index), 1);
    }
    // The first two names exist in the dat pack and fail on the index alone, just past the end and
    // below 0. The third has a good index and fails on the name.
    EXPECT_FALSE(world_->OpenPackEntry("dat_probe.txt", 11));
    EXPECT_FALSE(world_->OpenPackEntry("dat_probe.txt", -1));
    EXPECT_FALSE(world_->OpenPackEntry("missing.txt", 2));
}

// Leaves out string.txt but keeps item_attr.txt. The message is searched for in the list because
// the missing engine root is reported there as well.
TEST_F(WorldFixture, MissingCoreTablesStopTheClient) {
    ScratchGameDir dir;
    WriteGamePacks(dir, {"item_attr.txt"});
    OpenWorld();
    const std::vector<std::string>& errors = world_->OpenErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "the database table string.txt is missing"),
              errors.end());
}

TEST_F(WorldFixture, OpenReportsWhatTheClientCannotRunWithout) {
    ScratchGameDir dir;
    OpenWorld();
    ASSERT_NE(world_->OpenError(), nullptr);
    EXPECT_EQ(world_->QuitRequested(), 1) << "no root asks the program to quit";
    // Errors do not undo the open: the world counts as open, and Close is still needed to end it.
    EXPECT_TRUE(world_->IsOpen());
    world_->Close();
    EXPECT_FALSE(world_->IsOpen());
    world_->Close();  // twice is harmless
}

// While the world's frame waits on the link, the waiting box keeps the scene
// on show behind it: in play that is the level's camera.
TEST_F(WorldFixture, AWaitingBoxInPlayKeepsTheLevelsCamera) {
    ScratchGameDir dir;
    OpenWorld();
    HudHooks& hooks = world_->Hud();
    EXPECT_EQ(hooks.SceneCamera(), 0u) << "no menu scene and no level";
    // The stage is installed directly, without EnterLevel, so the scene given to it below is the
    // one the hook has to find.
    world_->SetStage(world_->MakeStage());
    Scene scene;
    scene.cameraHandle = 0x09000042;
    world_->CurrentStage()->SetScene(&scene);
    world_->SetState(kStatePlay);
    EXPECT_EQ(hooks.SceneCamera(), scene.cameraHandle);
    // The scene is a local object that the stage merely points to. It is detached before the stage
    // goes, so nothing can reach it afterwards.
    world_->CurrentStage()->SetScene(nullptr);
    world_->SetStage(nullptr);
    world_->Close();
}

// The panels' hooks answer from the world's own open state: nothing of a
// world before Open or after Close, even where its fields still hold values.
TEST_F(WorldFixture, HeadUpHooksReachOnlyTheOpenWorld) {
    ScratchGameDir dir;
    HudHooks& hooks = world_->Hud();
    const auto expectNoWorld = [&](const char* when) {
        // The fields are filled first on purpose: 7 and 9 would be returned by a hook that looked
        // at the values and not at the open state.
        world_->SetEngineHandles(7, 0, 9);
        world_->Interface().MovePointer(10, world_->Interface().MouseY());
        EXPECT_EQ(hooks.Root(), 0u) << when;
        EXPECT_EQ(hooks.UiLayer(), 0u) << when;
        EXPECT_EQ(hooks.SceneCamera(), 0u) << when;
        EXPECT_EQ(hooks.KeyboardState(), nullptr) << when;
        EXPECT_EQ(hooks.InputDevices(), 0u) << when;
        EXPECT_STREQ(hooks.GameString(8), "") << when;
        hooks.PollInput();
        hooks.MoveCursor(5, 0);
        // The pointer was put at 10, so a cursor move of 5 that got through would give 15, as it
        // does in the open world further down.
        EXPECT_EQ(world_->Interface().MouseX(), 10) << when;
        // 7 and 9 are made-up handles with no engine object behind them, so they are removed
        // before the world is opened or closed.
        world_->SetEngineHandles(0, 0, 0);
    };
    ASSERT_FALSE(world_->IsOpen());
    expectNoWorld("before Open");

    // The second pass uses the same hooks reference, taken before the first open. It has to work
    // again after a close, so the hooks may not hold on to anything from the first opening.
    for (const char* pass : {"first open", "reopened"}) {
        OpenWorld();
        ASSERT_TRUE(world_->IsOpen()) << pass;
        ASSERT_NE(world_->Input(), nullptr) << pass;
        EXPECT_NE(hooks.KeyboardState(), nullptr) << pass;
        world_->SetEngineHandles(7, 0, 9);
        EXPECT_EQ(hooks.Root(), 7u) << pass;
        EXPECT_EQ(hooks.UiLayer(), 9u) << pass;
        world_->Interface().MovePointer(10, world_->Interface().MouseY());
        hooks.MoveCursor(5, 0);
        EXPECT_EQ(world_->Interface().MouseX(), 15) << pass;

        // Open had no root: it made no layer either.
        world_->SetEngineHandles(0, 0, 0);
        world_->Close();
        ASSERT_FALSE(world_->IsOpen()) << pass;
        expectNoWorld(pass);
    }
}

TEST_F(WorldFixture, RewrittenSettingsKeepTheResolutionTheClientStartedWith) {
    ScratchGameDir dir;
    // No settings file: the display settings start at 800 x 600 (code 2).
    DisplaySettings display;
    // A result of 0 means no file was read, and the defaults stay in place.
    EXPECT_EQ(ReadDisplaySettings("vhconfig.ini", &display), 0);
    // Passes the code on before the open, because the open rewrites the file. If the world did not
    // know the code by then, the file would not keep the resolution the client started with.
    world_->SetDisplay(nullptr, world_->ViewState().width, world_->ViewState().height,
                       display.resolutionCode);
    OpenWorld();  // the sliders rewrite the file
    ASSERT_TRUE(fs::exists(dir.Path("bin/vhconfig.ini")));
    DisplaySettings next;
    EXPECT_EQ(ReadDisplaySettings("vhconfig.ini", &next), 1);
    EXPECT_EQ(next.resolutionCode, 2);
    // The file holds code 2 while the world's own value is 1 for the same resolution, so the two
    // numbers must not be swapped for each other without converting.
    EXPECT_EQ(world_->Settings().Values().resolution, 1);
}

// A settings file that does not read is kept beside the new one, the first
// menu frame says so, and the bad forward key takes its default.
TEST_F(WorldFixture, DamagedSettingsFileIsKeptAndReported) {
    ScratchGameDir dir;
    const std::string damaged = "\x01\xFF\xFE\x80junk\r\nUp 9999\r\nBGM 20\r\n";
    // Binary mode keeps the line ends and odd bytes exactly as given. The stream is a temporary,
    // closed at the end of this statement, so the file is complete before the world opens.
    std::ofstream(dir.Path("bin/vhconfig.ini"), std::ios::binary) << damaged;
    OpenWorld();
    std::ifstream kept(dir.Path("bin/vhconfig.ini.bad"), std::ios::binary);
    ASSERT_TRUE(kept) << "no backup";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
    GameSettings rewritten{};
    ASSERT_EQ(LoadSettingsFile("vhconfig.ini", &rewritten), 1);
    EXPECT_EQ(rewritten.up, 27) << "the forward key is bound";
    EXPECT_EQ(rewritten.bgm, 20) << "what did read is kept";

    ASSERT_EQ(world_->State(), kStateMenu);
    // 0.05 s is more than one frame period, so the next call does run a menu frame, and that frame
    // puts up the notice.
    clock_.AdvanceSeconds(0.05);
    world_->Frame();
    EXPECT_NE(world_->Notice().Text().find("vhconfig.ini.bad"), std::string::npos) << world_->Notice().Text();
}

// A file the writer made reads clean: no backup, no notice.
TEST_F(WorldFixture, CleanSettingsFileMakesNoBackup) {
    ScratchGameDir dir;
    GameSettings s;
    SetDefaultSettings(&s);
    ASSERT_EQ(SaveSettingsFile("vhconfig.ini", s), 1);
    OpenWorld();
    clock_.AdvanceSeconds(0.05);
    world_->Frame();
    EXPECT_FALSE(fs::exists(dir.Path("bin/vhconfig.ini.bad")));
    EXPECT_EQ(world_->Notice().Text(), "");
}

// The arguments are gamma, music and sound. One call changes the playing levels and rewrites the
// file, and the file keeps the slider positions, not the volumes made from them.
TEST_F(WorldFixture, SlidersApplyTheVolumesAndRewriteTheSettings) {
    ScratchGameDir dir;
    OpenWorld();
    world_->Settings().SetGammaAndVolumes(80, 30, 20);
    // Both music checks fit 0.7 + music / 100: 30 gives 1.0 and 0 gives 0.7. Sound has no such
    // base, so 20 gives 0.2.
    EXPECT_FLOAT_EQ(world_->Levels().musicVolume, 1.0f) << "music 30 already plays at full volume";
    EXPECT_FLOAT_EQ(world_->Levels().soundVolume, 0.2f);
    GameSettings read{};
    ASSERT_EQ(LoadSettingsFile("vhconfig.ini", &read), 1);
    EXPECT_EQ(read.gamma, 80);
    EXPECT_EQ(read.bgm, 30);
    EXPECT_EQ(read.sound, 20);
    world_->Settings().SetGammaAndVolumes(50, 0, 50);
    EXPECT_FLOAT_EQ(world_->Levels().musicVolume, 0.7f) << "music 0 still plays at 70 %";
}

// ---------------------------------------------------------------- saved games

// A record with a distinct value in every saved field.
ActorStats DistinctRecord() {
    ActorStats r;
    r.SetName("Hero");
    r.SetFilename("m011.cha");
    r.Set(148, 3);
    r.Set(149, 4);
    for (int id = 300; id < 400; ++id) r.Set(id, id * 10);
    // The level is word 308, inside the range filled above, which left 3080 there. Set after the
    // loop, it becomes a level the reader accepts; with 3080 the file would be refused.
    r.Set(stats_id::kLevel, 12);
    for (int id = 150; id < 275; ++id) r.Set(id, id - 100);
    for (int id = stats_id::kInventory; id < 1072; ++id) r.Set(id, id + 1);
    return r;
}

// Puts the value together from single bytes, lowest first, so the check does not depend on the
// byte order of the machine. The top byte is made unsigned before the shift, since 128 or more
// moved up by 24 would not fit an int. At least four bytes must be left from the given offset.
int32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(SaveGame, LayoutIsExactly3660BytesAtTheFieldOffsets) {
    ScratchGameDir dir;
    const ActorStats r = DistinctRecord();
    ASSERT_EQ(WriteSaveFile(r, "Hero"), 1);
    std::vector<uint8_t> b;
    ASSERT_TRUE(plat::ReadWholeFile(dir.Path("Save/Hero.sav").string(), &b));
    ASSERT_EQ(b.size(), 3660u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "Hero");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32])), "m011.cha");
    struct Field {
        size_t offset;
        int id;
    };
    // The fields are the first and last words of each block. After two 32-byte names come words
    // 148 and 149 at 64, then 300 to 399 at 72, 150 to 274 at 472 and 400 to 1071 at 972. The last
    // block has 672 words of 4 bytes, and 972 + 2688 = 3660, the file size. Word 784 lies at 972 +
    // 4 * 384 = 2508.
    for (const Field& f : {Field{64, 148}, Field{68, 149}, Field{72, 300}, Field{468, 399}, Field{472, 150},
                           Field{968, 274}, Field{972, 400}, Field{2508, 784}, Field{3656, 1071}}) {
        EXPECT_EQ(Le32At(b, f.offset), r.Word(f.id)) << "offset " << f.offset;
    }
}

// Loading overwrites the words that a save holds and leaves the others, so a caller that needs a
// fresh character has to start from a fresh record.
TEST(SaveGame, RoundTripKeepsUnsavedWordsOfTheTarget) {
    ScratchGameDir dir;
    const ActorStats saved = DistinctRecord();
    ASSERT_EQ(WriteSaveFile(saved, "Hero"), 1);
    ActorStats loaded;
    loaded.Set(stats_id::kPoints, 77);  // not part of a save
    ASSERT_EQ(ReadSaveFile(&loaded, "Hero"), 1);
    EXPECT_EQ(loaded.Name(), "Hero");
    EXPECT_EQ(loaded.Filename(), "m011.cha");
    for (int id : {148, 149, 300, 308, 399, 150, 274, 400, 1071})
        EXPECT_EQ(loaded.Word(id), saved.Word(id)) << id;
    EXPECT_EQ(loaded.Word(stats_id::kPoints), 77);
}

// The reader checks size and level before it changes the record, so a refused file leaves no
// half-loaded character. A name without its zero is repaired and not refused.
TEST(SaveGame, BrokenFilesLeaveTheRecordAlone) {
    ScratchGameDir dir;
    uint8_t good[kSaveFileSize];
    EncodeSaveRecord(DistinctRecord(), good);
    std::vector<uint8_t> badLevel(good, good + kSaveFileSize);
    // Word 308 is the ninth of the block at 72, so its low byte is at 72 + 32 = 104. The other
    // three bytes are zero from the level 12 of the good record, and the word becomes 51.
    badLevel[72 + 4 * 8] = 51;  // level 51
    std::vector<uint8_t> unterminated(good, good + kSaveFileSize);
    std::memset(unterminated.data(), 'A', 32);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    const Case cases[] = {
        {"one byte short", std::vector<uint8_t>(good, good + kSaveFileSize - 1), 0},
        {"one byte long",
         [&] {
             auto v = std::vector<uint8_t>(good, good + kSaveFileSize);
             v.push_back(0);
             return v;
         }(),
         0},
        {"level out of range", badLevel, 0},
        {"name without its zero", unterminated, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::WriteFileAtomic(dir.Path("Save/P.sav").string(), c.bytes.data(), c.bytes.size()));
        ActorStats r;
        // The marks show whether a refused read touched anything: name and word 300 both belong to
        // a save and would be overwritten by a good one.
        r.SetName("Keep");
        r.Set(300, -5);
        EXPECT_EQ(ReadSaveFile(&r, "P"), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(r.Name(), "Keep") << c.name;
            EXPECT_EQ(r.Word(300), -5) << c.name;
        } else {
            // The name field has 32 bytes and the last is kept for the closing zero, which leaves
            // 31 letters.
            EXPECT_EQ(r.Name(), std::string(31, 'A')) << c.name;
        }
    }
    // A vast (sparse) file is refused by its size, not read into memory.
    std::filesystem::resize_file(dir.Path("Save/P.sav"), uint64_t{1} << 40);
    ActorStats huge;
    EXPECT_EQ(ReadSaveFile(&huge, "P"), 0);
    ActorStats r;
    EXPECT_EQ(ReadSaveFile(&r, "Nobody"), 0);
}

// Every name a player can type saves and loads back byte for byte, as one
// file inside the save folder: Big5 characters whose trail byte is '\\'
// (功 A5 5C, 許 B3 5C), dots and blanks anywhere, path tricks.
TEST(SaveGame, EveryTypedNameSavesAndLoadsBackInsideTheSaveFolder) {
    const std::string kung = "\xA5\x5C\xA4\xD2";  // 功夫
    std::string longest;
    // 15 characters of two bytes and one letter make 31 bytes, the most that fits the 32-byte name
    // field with its zero.
    for (int i = 0; i < 15; ++i) longest += "\xA5\x5C";  // 15 × 功
    longest += "x";
    // The list must not hold a name twice, or the uniqueness check at the end would fail. "a%2Fb"
    // has to come back as typed and not as "a/b", and the lone \xA4 is a lead byte with nothing
    // after it.
    const std::string names[] = {
        "Hero",  kung, "\xB3\x5C", "Mr.X",     "Old  Wang", " lead",   "trail ",
        ".",     "..", ".hidden",  "..\\x",    "/x",        "../../x", "a\\..\\..\\x",
        "C:\\x", "%",  "a%2Fb",    "\xA4\x2F", "\xA4",      longest,   "\xB3\x5C\\x",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        // A new folder for each name, so that the count of one file below concerns this name
        // alone.
        ScratchGameDir dir;
        ActorStats r = DistinctRecord();
        r.SetName(name);
        ASSERT_EQ(WriteSaveFile(r, name.c_str()), 1);
        // One file, in the save folder, and nothing anywhere else.
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(dir.Path("Save")))
            files.push_back(e.path().filename().string());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(dir.Path("Save") / files[0]));
        size_t outside = 0;
        // Counts the files of the whole scratch tree. The save itself is one of them, so 1 means
        // that nothing was written beside it.
        for (const auto& e : fs::recursive_directory_iterator(dir.Path(""))) outside += e.is_regular_file();
        EXPECT_EQ(outside, 1u);
        std::string back;
        ASSERT_TRUE(ProfileNameFromSaveFile(files[0], &back)) << files[0];
        EXPECT_EQ(back, name);

        ActorStats loaded;
        ASSERT_EQ(ReadSaveFile(&loaded, name.c_str()), 1);
        EXPECT_EQ(loaded.Name(), name);
        EXPECT_EQ(loaded.Word(stats_id::kLevel), 12);
    }
    // Different names never share a file.
    std::vector<std::string> fileNames;
    for (const std::string& name : names) {
        std::string file;
        ASSERT_TRUE(SaveFileName(name.c_str(), &file));
        fileNames.push_back(file);
    }
    // Sorting brings equal names together, so it is enough to look for two equal neighbours. A
    // shared file would let one character overwrite another.
    std::sort(fileNames.begin(), fileNames.end());
    EXPECT_EQ(std::adjacent_find(fileNames.begin(), fileNames.end()), fileNames.end());
}

TEST(SaveGame, EmptyOrOverlongNamesAndForeignFilesAreRefused) {
    ScratchGameDir dir;
    // The long name has 32 bytes, one more than fits beside the closing zero. Empty and overlong
    // names are refused before a file is made, which the empty folder below confirms.
    for (const char* name : {"", "1234567890123456789012345678901x"}) {
        EXPECT_FALSE(IsValidSaveName(name)) << name;
        EXPECT_EQ(WriteSaveFile(ActorStats(), name), 0) << name;
    }
    EXPECT_TRUE(fs::is_empty(dir.Path("Save")));
    std::string name;
    // Refused are another extension, an empty name, a percent sign without two hex digits after
    // it, and names with a path separator.
    for (const char* file : {"x.txt", ".sav", "a%zz.sav", "a%2.sav", "a/b.sav", "a\\b.sav"}) {
        EXPECT_FALSE(ProfileNameFromSaveFile(file, &name)) << file;
    }
}

// A level has a word that decides it, a stage word and a chapter word. A good decider sets the
// stage word to 2, and the chapter word follows once the other two stage words are 2 as well.
TEST(SaveGame, ChapterProgressRules) {
    struct Case {
        int level;
        int deciding, decidingValue;
        std::vector<int> alreadyDone;  // words already 2
        int stageWord, chapterWord;
        bool stageSet, chapterSet;
    };
    // On level 1 a decider of 1 with words 156 and 157 done sets 158 and then 151. With neither
    // done, 158 is set and 151 is not, and a decider of 0 sets nothing. Level 4 has no rule, so
    // the words stay as they are even with a decider that would do for level 1.
    const Case cases[] = {
        {1, 196, 1, {156, 157}, 158, 151, true, true},   {1, 196, 2, {}, 158, 151, true, false},
        {1, 196, 0, {156, 157}, 158, 151, false, false}, {2, 226, 1, {161, 162}, 163, 152, true, true},
        {3, 255, 1, {166, 167}, 168, 153, false, false},  // chapter 3 needs exactly 2
        {3, 255, 2, {166, 167}, 168, 153, true, true},   {4, 196, 2, {156, 157}, 158, 151, false, false},
    };
    for (const Case& c : cases) {
        ActorStats r;
        r.Set(c.deciding, c.decidingValue);
        for (int id : c.alreadyDone) r.Set(id, 2);
        ApplyChapterProgress(&r, c.level);
        EXPECT_EQ(r.Word(c.stageWord) == 2, c.stageSet)
            << "level " << c.level << " decider " << c.decidingValue;
        EXPECT_EQ(r.Word(c.chapterWord) == 2, c.chapterSet)
            << "level " << c.level << " decider " << c.decidingValue;
    }
}

// Supplies just the string table and refuses other files, so the notices in the save test are
// short words that can be compared.
class StringSource : public DatabaseFileSource {
  public:
    bool ReadFile(const char* path, std::vector<uint8_t>* out) override {
        if (std::string(path).find("String.txt") == std::string::npos) return false;
        const std::string text = "67 saved\r\n103 versus\r\n129 trading\r\n130 demo\r\nEndoffile";
        out->assign(text.begin(), text.end());
        return true;
    }
};

// SaveProgress picks its outcome from level number, mode, limits and versus play, and the notice
// has to match what happened. The steps share one world and build on each other, so their order
// matters.
TEST_F(WorldFixture, SaveProgressWritesOnlyWhenItMayAndSaysSavedOnlyWhenItDid) {
    ScratchGameDir dir;
    OpenWorld();
    StringSource strings;
    world_->Database()->Load(strings);
    std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
    ActorStats live = DistinctRecord();
    // Ties the record to the database of this world, which a record made on its own does not have.
    live.SetRules(world_->Database());
    live.Set(stats_id::kEquipSet, 2);
    world_->SetLocalStats(&live);

    world_->Session().SetLevelNumber(0);
    world_->SaveProgress(1);
    EXPECT_EQ(world_->Notice().Text(), "demo");
    EXPECT_FALSE(fs::exists(dir.Path("Save/Hero.sav")));

    world_->Session().SetLevelNumber(1);
    fs::remove_all(dir.Path("Save"));  // the write fails: the player is told
    world_->SaveProgress(0);
    // This text is not among the rows loaded above, so the failure notice does not depend on the
    // string table.
    EXPECT_EQ(world_->Notice().Text(), "\xA6\x73\xC0\xC9\xA5\xA2\xB1\xD1");

    fs::create_directories(dir.Path("Save"));
    world_->SaveProgress(1);
    EXPECT_EQ(world_->Notice().Text(), "saved");
    EXPECT_EQ(fs::file_size(dir.Path("Save/Hero.sav")), 3660u);
    EXPECT_EQ(live.Word(stats_id::kEquipSet), 2) << "the live character keeps its set";

    // Online the record goes to the lobby; a refusal there is no "saved" either.
    world_->Session().SetMode(2);
    world_->Notice().ShowString(-1);
    world_->SaveProgress(1);
    // The record did reach the link; it was the answer of 0 that kept the notice from saying it
    // was saved.
    EXPECT_EQ(link_.lobbyStores, 1);
    EXPECT_EQ(world_->Notice().Text(), "\xA6\x73\xC0\xC9\xA5\xA2\xB1\xD1");
    link_.lobbyAccepts = 1;
    world_->SaveProgress(1);
    EXPECT_EQ(world_->Notice().Text(), "saved");

    // Not allowed (an online account with no slot): told, nothing stored.
    const auto allowed = world_->Limits().Values()[0];
    world_->Limits().Set(0, 0);
    world_->Notice().ShowString(-1);
    world_->SaveProgress(1);
    EXPECT_EQ(world_->Notice().Text(), "versus");
    EXPECT_EQ(link_.lobbyStores, 2);
    // Puts the limit back, so that in the last step versus play alone stops the save.
    world_->Limits().Set(0, allowed);

    world_->Session().SetVersus(true);
    world_->SaveProgress(1);
    EXPECT_EQ(world_->Notice().Text(), "versus");
}

// A second client in the same game folder finds the save folder held: it
// says so on the menu and writes no save, while the first saves as before;
// the hold goes with the client that had it.
TEST_F(WorldFixture, ASecondClientInTheGameFolderWritesNoSave) {
    ScratchGameDir dir;
    // Stands in for the other client. A lock held by a second object in the same process is
    // refused just as one from another process would be, which the checks at the end use as well.
    plat::FolderLock firstClient;
    ASSERT_TRUE(firstClient.Acquire("../Save/", "varnholt.lock"));
    OpenWorld();
    EXPECT_TRUE(world_->SavesReadOnly());
    EXPECT_TRUE(world_->Front()->SaveList().ReadOnly()) << "creation and deletion write nothing either";
    clock_.AdvanceSeconds(0.05);
    world_->Frame();
    EXPECT_FALSE(world_->Notice().Text().empty()) << "the first menu says the saves are in use";

    std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
    ActorStats live = DistinctRecord();
    live.SetRules(world_->Database());
    world_->SetLocalStats(&live);
    world_->Session().SetLevelNumber(1);
    world_->SaveProgress(1);
    EXPECT_FALSE(fs::exists(dir.Path("Save/Hero.sav")));
    world_->SetLocalStats(nullptr);
    world_->Close();

    firstClient.Release();
    // The lock is tried in Open, so a world that found the folder held has to be opened again to
    // get it. This one is new and needs its link set again.
    world_ = std::make_unique<GameWorld>();
    world_->SetLink(&link_);
    OpenWorld();
    EXPECT_FALSE(world_->SavesReadOnly()) << "a free folder is taken";
    EXPECT_FALSE(world_->Front()->SaveList().ReadOnly()) << "its load screen writes saves again";
    plat::FolderLock another;
    EXPECT_FALSE(another.Acquire("../Save/", "varnholt.lock"));
    world_->Close();
    // The world object still exists here; it is Close that releases the folder, not the
    // destructor.
    EXPECT_TRUE(another.Acquire("../Save/", "varnholt.lock")) << "a closed world lets go of the folder";
}

// The update works on the save file and not on a live record: it reads the file, applies the
// chapter rules and writes it back. When the read fails there is nothing to write, and no file may
// appear.
TEST_F(WorldFixture, ChapterProgressIsWrittenBackOnlyAfterAGoodRead) {
    ScratchGameDir dir;
    OpenWorld();
    std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
    world_->Session().SetLevelNumber(1);
    world_->UpdateChapterProgress();
    EXPECT_FALSE(fs::exists(dir.Path("Save/Hero.sav"))) << "no save, nothing written";

    ActorStats r = DistinctRecord();
    // DistinctRecord gave word 196 the value 96, so it is set to the 1 that decides level 1. Word
    // 158 is cleared so that the 2 read back can come only from the update.
    r.Set(196, 1);
    r.Set(158, 0);
    ASSERT_EQ(WriteSaveFile(r, "Hero"), 1);
    world_->UpdateChapterProgress();
    ActorStats back;
    ASSERT_EQ(ReadSaveFile(&back, "Hero"), 1);
    EXPECT_EQ(back.Word(158), 2);
    EXPECT_EQ(back.Name(), "Hero");
}

}  // namespace
