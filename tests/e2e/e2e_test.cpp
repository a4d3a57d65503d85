// The whole client played through under Xvfb: e2e_client runs the real
// client with a scripted player twice in a game folder of the test's own,
// first from an empty save folder to a saved game, then as a new process
// that loads it. Run through scripts/xvfb-test.sh (CTest does).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_copy.h"

namespace fs = std::filesystem;

namespace {

// How long one run may take under AddressSanitizer on a busy machine.
constexpr int kRunSeconds = 240;

struct RunResult {
    int exitCode = -1;
    std::string log;
};

// The game folder at 1024 x 768, the size of the virtual screen: the
// full-screen window then shows the frame unscaled, and a click lands where
// the screen's control is. A game-server port of its own.
GameCopySettings E2eGame() {
    GameCopySettings s{VH_GAME_DIR, 2};
    s.netcfg = "LOBBYSERVER 127.0.0.1\r\nGAMESERVERPORT " + std::to_string(20000 + ::getpid() % 20000) + "\r\n";
    return s;
}

RunResult RunDriver(const fs::path& bin, const char* phase) {
    RunResult run;
    const fs::path artefacts = VH_E2E_ARTEFACTS;
    const fs::path logPath = artefacts / (std::string(phase) + ".log");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(bin.c_str()) != 0) ::_exit(126);
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // The GL driver is unloaded at exit with what it allocated; the
        // client's own leaks are checked by the null-driver process test.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::execl(VH_E2E_CLIENT, "e2e_client", phase, artefacts.c_str(), VH_E2E_FIXTURES,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    for (int waited = 0; waited < kRunSeconds * 1000; waited += 50) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        ::usleep(50000);
    }
    if (run.exitCode < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::ifstream in(logPath);
    std::stringstream ss;
    ss << in.rdbuf();
    run.log = ss.str();
    return run;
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

    const RunResult first = RunDriver(game.Bin(), "first");
    ASSERT_NE(first.log.find("gfx: using the gl backend"), std::string::npos)
        << "the client got no OpenGL device under Xvfb (is Mesa's libgl1-mesa-dri installed?)\n"
        << first.log;
    ASSERT_EQ(first.exitCode, 0) << Steps(first.log) << "whole log: " << VH_E2E_ARTEFACTS << "/first.log";
    std::cout << Steps(first.log);

    const RunResult second = RunDriver(game.Bin(), "restart");
    ASSERT_EQ(second.exitCode, 0) << Steps(second.log) << "whole log: " << VH_E2E_ARTEFACTS << "/restart.log";
    std::cout << Steps(second.log);
    std::cout << "pictures of each milestone: " << VH_E2E_ARTEFACTS << "\n";
}

}  // namespace
