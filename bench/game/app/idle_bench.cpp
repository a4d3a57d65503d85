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
// read at the end of each measure. Then start-up: the time from starting the
// client (its movie not played, as when it is skipped at once) to its first
// menu frame beside the time from starting the plain program to its first
// frame, in rounds that alternate, with the ratio client / plain program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/spread.h"

extern char** environ;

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

struct Child {
    pid_t pid = -1;
    int errFd = -1;
    Clock::time_point started;
    std::atomic<bool> ready{false};
    Clock::time_point readyAt;  // written before `ready` is set
    std::thread reader;
};

// Starts `argv` in `folder` with its standard error on a pipe; `marker` on
// that stream says the program has reached the state to measure.
bool Start(Child* child, const std::vector<std::string>& args, const std::string& folder,
           const std::vector<std::string>& extraEnv, const char* marker) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const fs::path old = fs::current_path();
    fs::current_path(folder);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argp, envp;
    for (const auto& a : args) argp.push_back(const_cast<char*>(a.c_str()));
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    child->started = Clock::now();
    const int rc = ::posix_spawn(&child->pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    child->errFd = fds[0];
    const std::string want = marker;
    child->reader = std::thread([child, want] {
        std::string seen;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(child->errFd, buf, sizeof buf)) > 0) {
            if (child->ready) continue;  // keep draining so the program never blocks
            seen.append(buf, static_cast<size_t>(n));
            if (seen.find(want) != std::string::npos) {
                child->readyAt = Clock::now();
                child->ready = true;
            }
            if (seen.size() > 65536) seen.erase(0, seen.size() - want.size());
        }
    });
    return true;
}

void Finish(Child* child) {
    if (child->pid > 0) {
        // Ask the program to end as a user would (the client closes in
        // order on SIGTERM; the plain program may have ended by itself),
        // give it time, then stop it.
        ::kill(child->pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(child->pid, nullptr, WNOHANG) == child->pid) {
                child->pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (child->pid > 0) {
            ::kill(child->pid, SIGKILL);
            ::waitpid(child->pid, nullptr, 0);
        }
    }
    if (child->reader.joinable()) child->reader.join();
    if (child->errFd >= 0) ::close(child->errFd);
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

// Seconds from starting the child to its marker; negative when it never came.
double WaitReady(Child* child) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!child->ready && Clock::now() < deadline) {
        if (::waitpid(child->pid, nullptr, WNOHANG) == child->pid) {
            child->pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!child->ready) return -1;
    return std::chrono::duration<double>(child->readyAt - child->started).count();
}

// The share of one core the child uses over `seconds`, once it is ready;
// negative when it never got there.
double Measure(Child* child, double seconds, double* residentMib) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!child->ready && Clock::now() < deadline) {
        if (::waitpid(child->pid, nullptr, WNOHANG) == child->pid) {
            child->pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!child->ready) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first frames
    const double cpu0 = CpuSeconds(child->pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = CpuSeconds(child->pid);
    *residentMib = ResidentMib(child->pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (cpu0 < 0 || cpu1 < 0) return -1;
    return (cpu1 - cpu0) / wall;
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
    const fs::path game = VH_GAME_DIR;
    if (!fs::exists(game / "bin" / "varnholt") || !fs::exists(game / "Data" / "dat001.dfo")) {
        std::fprintf(stderr, "idle_bench: no client or sample content in %s (run scripts/make-sample.sh)\n",
                     game.c_str());
        return 1;
    }
    // The sample settings' "Resolution 1" is 800 x 600.
    double rss = -1;
    auto client = [&](const char* window) {
        Child child;
        double share = -1;
        std::vector<std::string> env;
        if (window) env.push_back(std::string("VH_WINDOW=") + window);
        if (Start(&child, {(game / "bin" / "varnholt").string()}, (game / "bin").string(), env,
                  "menu state reached")) {
            share = Measure(&child, seconds, &rss);
            Finish(&child);
        }
        return share;
    };
    auto plain = [&] {
        Child child;
        double share = -1;
        // The client always runs full screen (its picture scaled onto the desktop).
        if (Start(&child, {VH_PLAIN_SDL, std::to_string(seconds + 2), "800", "600", "full"},
                  fs::temp_directory_path().string(), {}, "idle_plain_sdl: drawing")) {
            share = Measure(&child, seconds, &rss);
            Finish(&child);
        }
        return share;
    };
    std::vector<double> clientShares, plainShares, ratios, loopShares;
    std::vector<double> clientRss, plainRss, rssRatios;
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
    mib("idle client at the menu", SpreadOf(clientRss));
    mib("plain SDL program", SpreadOf(plainRss));
    const Spread rssRatio = SpreadOf(rssRatios);
    std::printf("  ratio client / plain program, round by round          median %.2f  (%.2f .. %.2f)\n",
                rssRatio.median, rssRatio.low, rssRatio.high);

    // Start-up. Without its movie the client goes from the open world
    // straight to the menu, as when the movie is skipped at once.
    auto clientStart = [&] {
        Child child;
        double t = -1;
        if (Start(&child, {(game / "bin" / "varnholt").string()}, (game / "bin").string(), {"VH_MEDIA=null"},
                  "menu state reached")) {
            t = WaitReady(&child);
            Finish(&child);
        }
        return t;
    };
    auto plainStart = [&] {
        Child child;
        double t = -1;
        if (Start(&child, {VH_PLAIN_SDL, "0.2", "800", "600", "full"}, fs::temp_directory_path().string(), {},
                  "idle_plain_sdl: first frame")) {
            t = WaitReady(&child);
            Finish(&child);
        }
        return t;
    };
    std::vector<double> clientStarts, plainStarts, startRatios;
    for (int r = 0; r < rounds; ++r) {
        double c, p;
        if (r % 2 == 0) {
            c = clientStart();
            p = plainStart();
        } else {
            p = plainStart();
            c = clientStart();
        }
        if (c < 0 || p < 0) continue;
        clientStarts.push_back(c);
        plainStarts.push_back(p);
        if (p > 0) startRatios.push_back(c / p);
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
    return 0;
}
