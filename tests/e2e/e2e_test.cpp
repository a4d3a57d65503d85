// The whole client played through under Xvfb: e2e_client runs the real
// client with a scripted player twice in a game folder of the test's own,
// first from an empty save folder to a saved game, then as a new process
// that loads it. Run through scripts/xvfb-test.sh (CTest does).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/game_copy.h"
#include "tests/support/run_process.h"

namespace fs = std::filesystem;

namespace {

// Only a guard against a hang: the driver waits in the client's own time and
// frames, and a run under AddressSanitizer on a slow or busy machine takes
// several times what it takes on an idle one.
constexpr int kRunSeconds = 900;

// The game folder at 1024 x 768, the size of the virtual screen: the
// full-screen window then shows the frame unscaled, and a click lands where
// the screen's control is. A game-server port of its own.
GameCopySettings E2eGame() {
    GameCopySettings s{VH_GAME_DIR, 2};
    s.netcfg = "LOBBYSERVER 127.0.0.1\r\nGAMESERVERPORT " + std::to_string(FreeGamePort()) + "\r\n";
    return s;
}

// One run of the driver in the game folder's bin/, its log among the
// artefacts under the phase's name.
test_support::ProcessRun RunDriver(const fs::path& bin, const char* phase) {
    const fs::path artefacts = VH_E2E_ARTEFACTS;
    test_support::ProcessLaunch launch;
    launch.program = VH_E2E_CLIENT;
    launch.args = {phase, artefacts.string()};
    launch.folder = bin;
    // The GL driver is unloaded at exit with what it allocated; the
    // client's own leaks are checked by the null-driver process test.
    launch.env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "SDL_VIDEODRIVER=x11"};
    launch.log = artefacts / (std::string(phase) + ".log");
    launch.limitMs = kRunSeconds * 1000;
    return test_support::RunProcess(launch);
}

// The driver's own report lines, for a readable failure.
std::string Steps(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("E2E", 0) == 0 || line.find("cannot start") != std::string::npos) out += line + "\n";
    return out;
}

TEST(EndToEnd, ChapterOnePlayedSavedAndLoadedInTheRealClient) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display != nullptr && display[0] != '\0')
        << "no X display: run this test through scripts/xvfb-test.sh (CTest does)";
    ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo"))
        << "no sample content: run scripts/make-sample.sh on the build first";
    fs::create_directories(VH_E2E_ARTEFACTS);
    GameCopy game("vh_e2e", E2eGame());

    const test_support::ProcessRun first = RunDriver(game.Bin(), "first");
    ASSERT_NE(first.log.find("gfx: using the gl backend"), std::string::npos)
        << "the client got no OpenGL device under Xvfb (is Mesa's libgl1-mesa-dri installed?)\n"
        << first.log;
    ASSERT_EQ(first.exitCode, 0) << Steps(first.log) << "whole log: " << VH_E2E_ARTEFACTS << "/first.log";
    std::cout << Steps(first.log);

    const test_support::ProcessRun second = RunDriver(game.Bin(), "restart");
    ASSERT_EQ(second.exitCode, 0) << Steps(second.log) << "whole log: " << VH_E2E_ARTEFACTS << "/restart.log";
    std::cout << Steps(second.log);
    std::cout << "pictures of each milestone: " << VH_E2E_ARTEFACTS << "\n";
}

}  // namespace
