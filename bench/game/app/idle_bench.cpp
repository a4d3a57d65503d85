// idle_bench [SECONDS [ROUNDS]]: the processor share of the client idling at
// its menu beside a plain SDL program drawing a full-window picture 30 times a
// second in the same window as the client's, a full-screen one at the
// desktop's size (idle_plain_sdl), each measured over the same
// SECONDS (default 3) once it is running, in ROUNDS rounds (default 5) that
// alternate which side goes first. Both use the environment's video driver;
// without a display SDL_VIDEODRIVER=offscreen is set (the drawing then runs
// on the processor). The client also runs on the null window, which shows the
// cost of its loop alone. Prints the median and the range of each side's
// share of one core, and the median and range of the ratio client / plain
// program taken round by round, and the same for their resident memory
// read at the end of each measure. The client's memory is read twice: with
// the sound it finds (on a machine without a sound device, the null device
// it falls back to) and with its sound device really open, the sound
// library's null backend mixing to nowhere (ALSOFT_DRIVERS=null), beside the
// plain program holding the same sound device open (its mixer's voices are
// a fixed cost of any program with sound, not the client's). Then
// start-up: the time from starting the client (its movie not played, as when
// it is skipped at once) to its first menu frame beside the time from
// starting the plain program to its first frame, in rounds that alternate,
// with the ratio client / plain program, in wall-clock and in processor time
// (every thread's, read when the first frame is reported). VH_BENCH_GAME
// runs the client of another game folder in place of this build's.
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/spread.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// User and system time of every thread of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3..13 come first; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Processor seconds of a process to within a microsecond: the run time of
// each of its live threads (/proc's tick count is 10 ms coarse, too coarse
// for a start-up), or the tick count when that is larger (threads that have
// ended are counted only there).
double PreciseCpuSeconds(pid_t pid) {
    const double coarse = CpuSeconds(pid);
    double sum = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) sum += static_cast<double>(ns) / 1e9;
    }
    return std::max(coarse, sum);
}

// Resident memory of a process in MiB; negative when unreadable.
double ResidentMib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return -1;
}

// The share of one core a running program uses over `seconds`, from a
// moment past its first frames; negative when it could not be read.
double Measure(pid_t pid, double seconds, double* residentMib) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu0 = CpuSeconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = CpuSeconds(pid);
    *residentMib = ResidentMib(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (cpu0 < 0 || cpu1 < 0) return -1;
    return (cpu1 - cpu0) / wall;
}

// Runs a program until `marker` shows in its output, then `whileRunning`
// (when given), then ends it as a user would (the client closes in order on
// SIGTERM; the plain program may have ended by itself). Returns the seconds
// from its start to the marker, negative when it never came.
double RunTo(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
             const std::vector<std::string>& env, const char* marker,
             const std::function<void(pid_t)>& whileRunning = {}) {
    test_support::ProcessLaunch launch;
    launch.program = program;
    launch.args = args;
    launch.folder = folder;
    launch.env = env;
    launch.log = fs::temp_directory_path() / ("vh_idle_bench_" + std::to_string(::getpid()) + ".log");
    launch.terminateOnLog = marker;
    launch.whileRunning = whileRunning;
    const test_support::ProcessRun run = test_support::RunProcess(launch);
    std::error_code ignored;
    fs::remove(launch.log, ignored);
    return run.logLineAfter;
}

using bench::Spread;
using bench::SpreadOf;

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 3.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    // VH_BENCH_GAME names another game folder (its bin/ and Data/), as of
    // an earlier build, to set the two builds side by side on the same cores.
    const char* otherGame = std::getenv("VH_BENCH_GAME");
    const fs::path game = otherGame && *otherGame ? fs::path(otherGame) : fs::path(VH_GAME_DIR);
    if (!fs::exists(game / "bin" / "varnholt") || !fs::exists(game / "Data" / "dat001.dfo")) {
        std::fprintf(stderr, "idle_bench: no client or sample content in %s (run scripts/make-sample.sh)\n",
                     game.c_str());
        return 1;
    }
    // The sample settings' "Resolution 1" is 800 x 600.
    double rss = -1;
    const std::string clientProgram = (game / "bin" / "varnholt").string();
    // The sound library's own null backend: a device that opens and mixes
    // on any machine, as a real one would.
    const std::string soundOn = "ALSOFT_DRIVERS=null";
    auto client = [&](const char* window, bool withSound = false) {
        double share = -1;
        std::vector<std::string> env;
        if (window) env.push_back(std::string("VH_WINDOW=") + window);
        if (withSound) env.push_back(soundOn);
        RunTo(clientProgram, {}, game / "bin", env, "menu state reached",
              [&](pid_t pid) { share = Measure(pid, seconds, &rss); });
        return share;
    };
    auto plain = [&](bool withSound = false) {
        double share = -1;
        // The client always runs full screen (its picture scaled onto the desktop).
        std::vector<std::string> args = {std::to_string(seconds + 2), "800", "600", "full"};
        std::vector<std::string> env;
        if (withSound) {
            args.push_back("sound");
            env.push_back(soundOn);
        }
        RunTo(VH_PLAIN_SDL, args, fs::temp_directory_path(), env, "idle_plain_sdl: drawing",
              [&](pid_t pid) { share = Measure(pid, seconds, &rss); });
        return share;
    };
    std::vector<double> clientShares, plainShares, ratios, loopShares;
    std::vector<double> clientRss, plainRss, rssRatios, soundRss, soundRatios, plainSoundRss, bothSoundRatios;
    for (int r = 0; r < rounds; ++r) {
        double c, p;
        double cRss, pRss;
        if (r % 2 == 0) {
            c = client(nullptr);
            cRss = rss;
            p = plain();
            pRss = rss;
        } else {
            p = plain();
            pRss = rss;
            c = client(nullptr);
            cRss = rss;
        }
        if (c < 0 || p < 0) {
            std::printf("idle_bench: %s did not start (no video driver here?)\n",
                        c < 0 ? "the client" : "the plain SDL program");
            return 1;
        }
        clientShares.push_back(c);
        plainShares.push_back(p);
        if (p > 0) ratios.push_back(c / p);
        if (cRss > 0 && pRss > 0) {
            clientRss.push_back(cRss);
            plainRss.push_back(pRss);
            rssRatios.push_back(cRss / pRss);
        }
        const double loop = client("null");
        if (loop >= 0) loopShares.push_back(loop);
        if (client(nullptr, true) >= 0 && rss > 0 && pRss > 0) {
            const double cSound = rss;
            soundRss.push_back(cSound);
            soundRatios.push_back(cSound / pRss);
            if (plain(true) >= 0 && rss > 0) {
                plainSoundRss.push_back(rss);
                bothSoundRatios.push_back(cSound / rss);
            }
        }
    }
    auto row = [](const char* what, const Spread& s) {
        std::printf("  %-52s median %5.1f %%  (%5.1f .. %5.1f)\n", what, s.median * 100, s.low * 100,
                    s.high * 100);
    };
    std::printf("over %.1f s per side, %d rounds alternating which side goes first, share of one core:\n",
                seconds, rounds);
    row("idle client at the menu, drawing 30 frames a second", SpreadOf(clientShares));
    row("plain SDL program drawing 30 frames a second", SpreadOf(plainShares));
    if (!loopShares.empty()) row("idle client on the null window (its loop alone)", SpreadOf(loopShares));
    const Spread ratio = SpreadOf(ratios);
    std::printf("  ratio client / plain program, round by round          median %.2f  (%.2f .. %.2f)\n",
                ratio.median, ratio.low, ratio.high);
    auto mib = [](const char* what, const Spread& s) {
        std::printf("  %-52s median %5.1f MiB (%5.1f .. %5.1f)\n", what, s.median, s.low, s.high);
    };
    std::printf("resident memory at the end of each measure:\n");
    mib("idle client at the menu, the sound it finds", SpreadOf(clientRss));
    mib("idle client at the menu, its sound device open", SpreadOf(soundRss));
    mib("plain SDL program", SpreadOf(plainRss));
    mib("plain SDL program, its sound device open", SpreadOf(plainSoundRss));
    const Spread rssRatio = SpreadOf(rssRatios);
    std::printf("  ratio client / plain program, round by round          median %.2f  (%.2f .. %.2f)\n",
                rssRatio.median, rssRatio.low, rssRatio.high);
    const Spread soundRatio = SpreadOf(soundRatios);
    std::printf("  ratio with its sound device open, round by round      median %.2f  (%.2f .. %.2f)\n",
                soundRatio.median, soundRatio.low, soundRatio.high);
    const Spread bothSound = SpreadOf(bothSoundRatios);
    std::printf("  ratio both with their sound device open, by round     median %.2f  (%.2f .. %.2f)\n",
                bothSound.median, bothSound.low, bothSound.high);

    // Start-up. Without its movie the client goes from the open world
    // straight to the menu, as when the movie is skipped at once.
    // Each returns the wall-clock seconds to the first frame and leaves the
    // processor seconds spent by then in `cpu`.
    double cpu = -1;
    auto cpuAtMarker = [&](pid_t pid) { cpu = PreciseCpuSeconds(pid); };
    auto clientStart = [&] {
        cpu = -1;
        return RunTo(clientProgram, {}, game / "bin", {"VH_MEDIA=null"}, "menu state reached", cpuAtMarker);
    };
    auto plainStart = [&] {
        cpu = -1;
        return RunTo(VH_PLAIN_SDL, {"0.2", "800", "600", "full"}, fs::temp_directory_path(), {},
                     "idle_plain_sdl: first frame", cpuAtMarker);
    };
    std::vector<double> clientStarts, plainStarts, startRatios, clientCpus, plainCpus, cpuRatios;
    for (int r = 0; r < rounds; ++r) {
        double c, p, cCpu, pCpu;
        if (r % 2 == 0) {
            c = clientStart();
            cCpu = cpu;
            p = plainStart();
            pCpu = cpu;
        } else {
            p = plainStart();
            pCpu = cpu;
            c = clientStart();
            cCpu = cpu;
        }
        if (c < 0 || p < 0) continue;
        clientStarts.push_back(c);
        plainStarts.push_back(p);
        if (p > 0) startRatios.push_back(c / p);
        if (cCpu > 0 && pCpu > 0) {
            clientCpus.push_back(cCpu);
            plainCpus.push_back(pCpu);
            cpuRatios.push_back(cCpu / pCpu);
        }
    }
    auto ms = [](const char* what, const Spread& s) {
        std::printf("  %-52s median %5.0f ms (%5.0f .. %5.0f)\n", what, s.median * 1000, s.low * 1000,
                    s.high * 1000);
    };
    std::printf("start-up, %d rounds alternating which side goes first:\n", rounds);
    ms("client from start to its first menu frame (no movie)", SpreadOf(clientStarts));
    ms("plain SDL program from start to its first frame", SpreadOf(plainStarts));
    const Spread startRatio = SpreadOf(startRatios);
    std::printf("  ratio client / plain program, round by round          median %.2f  (%.2f .. %.2f)\n",
                startRatio.median, startRatio.low, startRatio.high);
    std::printf("processor time to the first frame (every thread):\n");
    ms("client to its first menu frame (no movie)", SpreadOf(clientCpus));
    ms("plain SDL program to its first frame", SpreadOf(plainCpus));
    const Spread cpuRatio = SpreadOf(cpuRatios);
    std::printf("  ratio client / plain program, round by round          median %.2f  (%.2f .. %.2f)\n",
                cpuRatio.median, cpuRatio.low, cpuRatio.high);
    return 0;
}
