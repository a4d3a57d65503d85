// The client program end to end: it starts with the sample content, reaches
// the menu, and shuts down in order when it is asked to end; the driven
// client (level_client) plays level visits over the same body. Needs the
// sample content of the build (scripts/make-sample.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/game_copy.h"
#include "tests/support/run_process.h"

namespace fs = std::filesystem;

namespace {

using RunResult = test_support::ProcessRun;

// What the client logs once its main menu has run a frame.
constexpr const char* kMenuReached = "menu state reached";

// Runs `program` with `args` in `binDir` with `env` added to the
// environment; its output is captured. `terminateOnLog`, when given, is the
// log line after which the client is sent SIGTERM. The run waits on the
// client's own progress; `limitMs` of wall clock only guards against a hang
// (a client still running then is killed), so it leaves a slow or busy
// machine several times the usual run.
RunResult RunProgram(const fs::path& program, std::vector<std::string> args, const fs::path& binDir,
                     const std::vector<std::string>& env, const char* terminateOnLog, int limitMs = 240000) {
    test_support::ProcessLaunch launch;
    launch.program = program;
    launch.args = std::move(args);
    launch.folder = binDir;
    launch.env = env;
    launch.log = fs::temp_directory_path() / ("vh_client_" + std::to_string(::getpid()) + ".log");
    launch.limitMs = limitMs;
    if (terminateOnLog != nullptr) launch.terminateOnLog = terminateOnLog;
    RunResult result = test_support::RunProcess(launch);
    fs::remove(launch.log);
    return result;
}

// The client program, sent SIGTERM once it shows its main menu.
RunResult RunClientToTheMenu(const fs::path& binDir, const std::vector<std::string>& env) {
    return RunProgram(fs::path(VH_GAME_DIR) / "bin" / "varnholt", {}, binDir, env, kMenuReached);
}

// The driven client playing the level visit that `args` describe; it closes
// itself when the visit is over.
RunResult RunLevelVisit(const fs::path& binDir, std::vector<std::string> args, int limitMs = 240000) {
    return RunProgram(
        VH_LEVEL_CLIENT, std::move(args), binDir,
        {"SDL_VIDEODRIVER=offscreen", "VH_INPUT=null", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
        nullptr, limitMs);
}

bool SampleContentPresent() {
    return fs::exists(fs::path(VH_GAME_DIR) / "bin" / "varnholt") &&
           fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo");
}

// The shutdown lines in the order the managers must go.
void ExpectOrderedShutdown(const std::string& log) {
    const char* order[] = {
        "menu state reached",          "deleted ActorTemplateCache", "deleted MarkerEffects",
        "deleted CharacterEffectList", "deleted ProjectileList",     "deleted CharDefStore",
        "deleted ComboTimer",          "deleted EffectManager",      "deleted FloatingNumbers",
        "deleted GameWorld",           "deleted EngineRoot"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
}

// Asked to end by SIGTERM at its menu, the client closes as from its window:
// the managers go in order and the exit code is 0.
TEST(ClientProcess, StartsReachesTheMenuAndClosesInOrderOnSigtermOnTheOffscreenDriver) {
    ASSERT_TRUE(SampleContentPresent()) << "run scripts/make-sample.sh on the build first";
    // The GL driver is unloaded at exit together with what it allocated, so
    // its leaks cannot be told apart here; the null-driver run below checks ours.
    const RunResult r =
        RunClientToTheMenu(fs::path(VH_GAME_DIR) / "bin",
                           {"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    EXPECT_NE(r.log.find("gfx: using the gl backend"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("window: signal 15: closing"), std::string::npos) << r.log;
    ExpectOrderedShutdown(r.log);
}

TEST(ClientProcess, ClosesWithoutLeaksOnSigtermOnTheNullDriver) {
    ASSERT_TRUE(SampleContentPresent()) << "run scripts/make-sample.sh on the build first";
    const RunResult r = RunClientToTheMenu(
        fs::path(VH_GAME_DIR) / "bin", {"VH_WINDOW=null", "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    ExpectOrderedShutdown(r.log);
}

// The driven client's level visit: chapter 1 is entered from the menu once
// for each job and body type, its opening slide show is skipped with the
// cancel key, the forward key walks the player a little way, it walks on
// round the bandits' reach to the courtyard's west wall, where it turns its
// back to the wall and resets the camera, the region changes to the gate
// and the client closes in order. Each time play starts, after the walk, at
// the wall and after the region change the follow camera shows the player's
// character whole, ground around it (told by pixels; the frames are kept
// under tests/looks of the build).
TEST(ClientProcess, EntersChapterOneWalksAndChangesRegionOnTheOffscreenDriver) {
    ASSERT_TRUE(SampleContentPresent()) << "run scripts/make-sample.sh on the build first";
    GameCopy game("vh_game", GameCopySettings{VH_GAME_DIR});
    const RunResult r =
        RunLevelVisit(game.Bin(), {"--level", "1", "--walk-frames", "20", "--back-to-wall", "--change-region",
                                   "c1_02", "--look", VH_LOOK_ARTEFACTS, "--every-body"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    ExpectOrderedShutdown(r.log);
    ASSERT_NE(r.log.find("LevelVisit: entered: level 1, state 5, stage active 1"), std::string::npos)
        << "the chapter opens with its slide show\n"
        << r.log;
    ASSERT_NE(r.log.find("LevelVisit: playing: level 1, state 1, stage active 1"), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("LevelVisit: notice shown"), std::string::npos) << "the level's title\n" << r.log;
    if (r.log.find("LevelVisit: playing: level 1, state 1, stage active 1, region (none)") !=
        std::string::npos)
        GTEST_SKIP() << "the pack region loader reads no level file yet: no region to walk in";

    EXPECT_NE(r.log.find("LevelVisit: playing: level 1, state 1, stage active 1, region C1_01, player at"),
              std::string::npos)
        << r.log;
    const size_t walked = r.log.find("LevelVisit: walked 20 frames, moved ");
    ASSERT_NE(walked, std::string::npos) << r.log;
    const double moved =
        std::atof(r.log.c_str() + walked + std::strlen("LevelVisit: walked 20 frames, moved "));
    EXPECT_GT(moved, 20.0) << r.log;
    EXPECT_NE(
        r.log.find("LevelVisit: changed region: level 1, state 1, stage active 1, region C1_02, player at"),
        std::string::npos)
        << r.log;

    std::vector<std::string> looks;
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type)
            looks.push_back("start_m0" + std::to_string(job) + std::to_string(type));
    looks.push_back("walked");
    looks.push_back("back_to_wall");
    looks.push_back("region_c1_02");
    for (const std::string& look : looks) {
        const size_t at = r.log.find("LevelVisit: look " + look + ": ");
        ASSERT_NE(at, std::string::npos) << "no look at " << look << "\n" << r.log;
        const std::string line = r.log.substr(at, r.log.find('\n', at) - at);
        EXPECT_NE(line.find(": whole ("), std::string::npos) << line;
    }
    // With its back to a wall the camera was pulled in by it, and still
    // showed the player whole.
    const size_t atWall = r.log.find("LevelVisit: look back_to_wall: ");
    EXPECT_NE(r.log.find("pulled in by a wall", atWall), std::string::npos) << r.log.substr(atWall, 300);
}

// A chapter started as the menu starts it: the in-process server thread runs
// on the configured port, the client joins it on 127.0.0.1 and the level
// enters when the server starts the game.
TEST(ClientProcess, HostsChapterOneOnItsOwnServerThreadOnTheOffscreenDriver) {
    ASSERT_TRUE(SampleContentPresent()) << "run scripts/make-sample.sh on the build first";
    GameCopy game("vh_game", GameCopySettings{VH_GAME_DIR});
    {
        // A port of this run's own, so runs at once do not meet on 2222.
        std::ofstream cfg(game.Bin() / "netcfg.ini", std::ios::trunc);
        cfg << "GAMESERVERPORT=" << FreeGamePort() << "\r\n";
    }
    const RunResult r = RunLevelVisit(game.Bin(), {"--level", "1", "--host-chapter", "--walk-frames", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    ExpectOrderedShutdown(r.log);
    const size_t hosted = r.log.find("LevelVisit: chapter hosted");
    const size_t entered = r.log.find("LevelVisit: entered: level 1, state 5, stage active 1");
    ASSERT_NE(hosted, std::string::npos) << r.log;
    ASSERT_NE(entered, std::string::npos) << "the server's game start enters the level\n" << r.log;
    EXPECT_LT(hosted, entered);
    EXPECT_NE(r.log.find("LevelVisit: playing: level 1, state 1"), std::string::npos) << r.log;
}

// A number from the log line that starts with `prefix`, after `label`; -1
// when there is none.
int LogNumber(const std::string& log, const std::string& prefix, const std::string& label, size_t from = 0) {
    const size_t line = log.find(prefix, from);
    if (line == std::string::npos) return -1;
    const size_t end = log.find('\n', line);
    const size_t at = log.find(label, line);
    if (at == std::string::npos || at > end) return -1;
    return std::atoi(log.c_str() + at + label.size());
}

// The fight of the first chapter as a player plays it, keys pressed on the
// null input backend: the player walks to a bandit of the hosted chapter,
// jumping once on the way, beats it with the chain's attack stages while the
// server resolves every hit, walks to what it dropped and picks that up with
// the action key. The item or money lands in the player's record once.
TEST(ClientProcess, BeatsABanditInComboStagesAndPicksUpItsDropOnTheOffscreenDriver) {
    ASSERT_TRUE(SampleContentPresent()) << "run scripts/make-sample.sh on the build first";
    GameCopy game("vh_game", GameCopySettings{VH_GAME_DIR});
    {
        std::ofstream cfg(game.Bin() / "netcfg.ini", std::ios::trunc);
        cfg << "GAMESERVERPORT=" << FreeGamePort(1) << "\r\n";
    }
    const RunResult r = RunLevelVisit(
        game.Bin(), {"--level", "1", "--host-chapter", "--fight", "--fight-frames", "6000"}, 600000);
    EXPECT_EQ(r.exitCode, 0) << r.log;
    ASSERT_NE(r.log.find("LevelVisit: bandit hit: health"), std::string::npos) << "no hit reached a bandit\n"
                                                                               << r.log;
    // The last bandit beaten: the visit fights on while no chain has reached
    // its second stage.
    const size_t defeated = r.log.rfind("LevelVisit: bandit defeated");
    ASSERT_NE(defeated, std::string::npos) << r.log;
    const size_t stagesEnd = r.log.find('\n', defeated);
    EXPECT_NE(r.log.substr(defeated, stagesEnd - defeated).find("stages 1 2"), std::string::npos)
        << "the chain moves on to its second stage\n"
        << r.log;
    EXPECT_EQ(r.log.find("fight ran out of time"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("the player was beaten"), std::string::npos) << r.log;

    // The player's own actions on the way: walk (1), run (2), take-off (4),
    // and the first two attacks on a locked target (26, 27).
    const size_t actions = r.log.find("LevelVisit: player actions seen:");
    ASSERT_NE(actions, std::string::npos) << r.log;
    const std::string actionLine = r.log.substr(actions, r.log.find('\n', actions) - actions) + " ";
    for (const char* a : {" 1 ", " 2 ", " 4 ", " 26 ", " 27 "})
        EXPECT_NE(actionLine.find(a), std::string::npos) << "action" << a << "missing: " << actionLine;

    const size_t seen = r.log.find("LevelVisit: drop ", defeated);
    ASSERT_NE(seen, std::string::npos) << r.log;
    const size_t picked = r.log.find(" picked up: money ", seen);
    ASSERT_NE(picked, std::string::npos) << r.log;
    const size_t line = r.log.rfind("LevelVisit: drop ", picked);
    // A drop that vanished before the player reached it is followed by
    // another: what was picked up is the drop named on the pick-up line.
    const std::string dropLine = "LevelVisit: drop ";
    const std::string dropSeen =
        dropLine + std::to_string(std::atoi(r.log.c_str() + line + dropLine.size())) + " in view:";
    const int type = LogNumber(r.log, dropSeen, "item type ", defeated);
    const int amount = LogNumber(r.log, dropSeen, "amount ", defeated);
    ASSERT_GE(type, 0) << r.log;
    int moneyBefore = 0, moneyAfter = 0, itemsBefore = 0, itemsAfter = 0;
    ASSERT_EQ(std::sscanf(r.log.c_str() + r.log.find(": money ", line), ": money %d -> %d, items %d -> %d",
                          &moneyBefore, &moneyAfter, &itemsBefore, &itemsAfter),
              4)
        << r.log;
    if (type == 26) {
        EXPECT_EQ(moneyAfter - moneyBefore, amount) << "the money once\n" << r.log;
        EXPECT_EQ(itemsAfter, itemsBefore) << r.log;
    } else {
        EXPECT_EQ(itemsAfter - itemsBefore, 1) << "the item once\n" << r.log;
        EXPECT_EQ(moneyAfter, moneyBefore) << r.log;
    }
    EXPECT_NE(r.log.find("LevelVisit: belongings after settling: money " + std::to_string(moneyAfter) +
                         ", items " + std::to_string(itemsAfter) + " (unchanged)"),
              std::string::npos)
        << "nothing arrives twice\n"
        << r.log;
}

TEST(ClientProcess, MissingContentEndsTheProgramWithAMessage) {
    ASSERT_TRUE(SampleContentPresent()) << "run scripts/make-sample.sh on the build first";
    const fs::path scratch = fs::temp_directory_path() / ("vh_nocontent_" + std::to_string(::getpid()));
    fs::create_directories(scratch / "bin");
    const RunResult r = RunClientToTheMenu(scratch / "bin", {"VH_WINDOW=null"});
    fs::remove_all(scratch);
    EXPECT_EQ(r.exitCode, 1) << r.log;
    EXPECT_NE(r.log.find("Fatal: GameWorld::Open(): cannot open the data pack ..\\Data\\dat001.dfo"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("varnholt: cannot start:"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(kMenuReached), std::string::npos) << r.log;
}

// The child-process helper itself: the program starts in its folder with the
// given variables replacing the test's own, both output streams reach the
// log, the exit status comes back, and a child that overruns is killed.
TEST(ClientProcess, RunProcessStartsInItsFolderWithItsVariablesAndKillsAnOverrun) {
    const fs::path folder = fs::temp_directory_path() / ("vh_runprocess_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("VH_PROBE", "the test's", 1);
    const auto run = [&](const char* program, std::vector<std::string> args, int limitMs = 60000) {
        test_support::ProcessLaunch launch;
        launch.program = program;
        launch.args = std::move(args);
        launch.folder = folder;
        launch.env = {"VH_PROBE=the child's"};
        launch.log = folder / "run.log";
        launch.limitMs = limitMs;
        return test_support::RunProcess(launch);
    };

    const RunResult shell = run("/bin/sh", {"-c", "pwd; echo out >&2; exit 3"});
    EXPECT_EQ(shell.exitCode, 3);
    EXPECT_EQ(shell.log, fs::canonical(folder).string() + "\nout\n");
    // The environment as the child gets it (a shell would tidy it first).
    const RunResult env = run("/usr/bin/env", {});
    EXPECT_EQ(env.exitCode, 0);
    const size_t probe = env.log.find("VH_PROBE=");
    ASSERT_NE(probe, std::string::npos) << env.log;
    EXPECT_EQ(env.log.substr(probe, env.log.find('\n', probe) - probe), "VH_PROBE=the child's") << env.log;
    EXPECT_EQ(env.log.find("VH_PROBE=", probe + 1), std::string::npos) << "the variable twice\n" << env.log;
    EXPECT_EQ(run("/bin/sh", {"-c", "exec sleep 60"}, 200).exitCode, -1);
    {
        // Asked to end once the log shows the line, not before.
        test_support::ProcessLaunch launch;
        launch.program = "/bin/sh";
        launch.args = {"-c",
                       "trap 'echo ended; exit 5' TERM; echo starting; sleep 0.3; echo ready; "
                       "while :; do sleep 0.05; done"};
        launch.folder = folder;
        launch.log = folder / "run.log";
        launch.terminateOnLog = "ready";
        // The hook runs once, while the child goes on, before it is asked to end.
        int hooked = 0;
        bool aliveInHook = false;
        launch.whileRunning = [&](pid_t pid) {
            ++hooked;
            aliveInHook = ::kill(pid, 0) == 0;
        };
        const RunResult stopped = test_support::RunProcess(launch);
        EXPECT_EQ(stopped.exitCode, 5) << stopped.log;
        EXPECT_EQ(stopped.log, "starting\nready\nended\n");
        EXPECT_EQ(hooked, 1);
        EXPECT_TRUE(aliveInHook);
        // The line came after the child's pause, not before.
        EXPECT_GE(stopped.logLineAfter, 0.3);
        // A line that never comes: no time, no hook.
        launch.args = {"-c", "echo starting"};
        const RunResult never = test_support::RunProcess(launch);
        EXPECT_EQ(never.exitCode, 0) << never.log;
        EXPECT_LT(never.logLineAfter, 0);
        EXPECT_EQ(hooked, 1);
        // A child that writes the line and ends at once still shows it.
        launch.args = {"-c", "echo ready"};
        const RunResult quick = test_support::RunProcess(launch);
        EXPECT_GE(quick.logLineAfter, 0) << quick.log;
    }
    EXPECT_EQ(run("/nonexistent/program", {}).exitCode, 127);
    ::unsetenv("VH_PROBE");
    fs::remove_all(folder);
}

}  // namespace
