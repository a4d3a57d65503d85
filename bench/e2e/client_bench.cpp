// client_bench [RUNS]: the whole client at 1024 x 768 on the offscreen driver,
// playing chapter 1 as the menu starts it (its own game server on the worker
// thread, the opening slides skipped, ten seconds of walking in the
// courtyard, the change to the gate), beside the same figures for the
// sample's smallest level, the one-region versus arena entered straight from
// the menu with the same walk. Each run is a process of its own in a game
// folder of its own, running the client's body with a timing application
// over it; the scripted play is the test drivers' level visit
// (tests/support/level_visit.h).
//
// The two sides run in pairs, the chapter first in even pairs and the arena
// first in odd ones. Prints, as the median of RUNS runs (default 3) of each:
// start-up time to the first menu frame, level load time (the level's start
// at the menu to its first frame of play), the work time of a frame in play
// (50th, 95th and 99th percentile: the client paces itself at 30 frames a
// second, so the time spent inside a frame is what a slower machine would
// feel) and the same in processor time of all its threads (steadier on a
// busy machine), the time its threads waited for a core (summed over the
// threads; in the median frame and in the slowest 1 %: how much of the tail
// is spent ready to run without a core), the frames under the loading or
// black picture, and the peak resident memory; the frame that changes the region
// loads it inside itself behind the loading screen, presenting frames of its
// own, so it is counted apart as a loading frame, not as play (the fade-out
// of the loading screen that follows is play and counts); then the chapter's figures over the
// arena's, and the load ratio's range over the paired runs. The load is
// split into its steps as the frames see them (the level's start to its
// stage, the opening slides, the rest up to play) and into the time spent
// inside frames against the time between them (the loop's pacing and waits
// on the server).
//
// Profiling the load alone: with VH_PERF_CTL naming the control fifo of a
// `perf record -D -1 --control fifo:CTL`, the chapter runs switch the
// recording on at the level's start and off at its first frame of play
// (VH_PERF_SIDE=arena records the arena runs instead). VH_PERF_FRAMES records
// frames of play in place of the load: "fade" the frames that begin with the
// loading or black picture over the scene, "play" the others, "N-M" the
// frames N to M as the play trace numbers them (from 1). With VH_LOAD_TRACE
// naming a file, the same runs append each frame of their load to it (its
// start and length in ms, the world's state, whether the stage exists).
// With VH_PLAY_TRACE naming a file, the chapter runs append each frame after
// the load: "P" (play) or "L" (region load), its length in ms, the world's
// state, the loading screen's shown flag and fade, the black screen's flag,
// the region's name, the processor time of all the process's threads in
// the frame, the triangles the device drew since the scene began, the
// current scene's particle emitters and live particles and the threads'
// wait for a core in the frame: the trace that names the spikes of play.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine_handle.h"
#include "game/app/client_main.h"
#include "game/app/game_app.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/world_engine.h"
#include "scene/particle_nodes.h"
#include "scene/scene_graph.h"
#include "tests/support/game_copy.h"
#include "tests/support/level_visit.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double startupMs = 0, loadMs = 0, p50 = 0, p95 = 0, p99 = 0;
    double peakMb = 0;
    int frames = 0;
    // The same frames in processor time of all the process's threads (the
    // software rasterizer's too): steadier than the wall clock on a busy
    // machine, where a frame waits for its threads to be scheduled.
    double cpuP50 = 0, cpuP95 = 0, cpuP99 = 0;
    // The time its threads waited for a core, in the median frame and in the
    // median of the slowest 1 % (the frames that make the 99th percentile).
    double waitP50 = 0, waitSlowest = 0;
    // Frames of play that began under the loading or black picture, and
    // their median in wall-clock.
    int fadeFrames = 0;
    double fadeP50 = 0;
    // Frames in play that changed the region (loading inside themselves):
    // how many, and the longest.
    int regionLoads = 0;
    double regionLoadMaxMs = 0;
    // The load's steps, in ms from the level's start at the menu: its stage
    // exists, the opening slides begin and end (0 when there are none); and
    // the time spent inside frames during the load, and the longest frame.
    double stageMs = 0, slidesInMs = 0, slidesOutMs = 0, loadWorkMs = 0, loadMaxFrameMs = 0;
};

// Switches a `perf record --control fifo:` recording on and off.
class PerfControl {
  public:
    explicit PerfControl(bool wanted) {
        const char* path = std::getenv("VH_PERF_CTL");
        if (wanted && path != nullptr) fifo_ = std::fopen(path, "w");
    }
    ~PerfControl() {
        // A run that ends inside a recorded frame must not leave the
        // recording on for the next run.
        if (on_) Send("disable\n");
        if (fifo_ != nullptr) std::fclose(fifo_);
    }
    PerfControl(const PerfControl&) = delete;
    PerfControl& operator=(const PerfControl&) = delete;
    void Send(const char* command) {
        if (fifo_ == nullptr) return;
        std::fputs(command, fifo_);
        std::fflush(fifo_);
        on_ = std::strcmp(command, "enable\n") == 0;
    }

  private:
    std::FILE* fifo_ = nullptr;
    bool on_ = false;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of every thread of the process (the software rasterizer's
// too), in ms: steadier than the wall clock on a busy machine.
double ProcessCpuMs() {
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Time the process's threads spent ready to run but waiting for a core (the
// scheduler's run delay), summed over the threads, in ms: on a busy machine,
// what lies between a frame's wall time and its processor time.
double ProcessWaitMs() {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long run = 0, wait = 0;
        if (in >> run >> wait) ns += static_cast<double>(wait);
    }
    return ns / 1e6;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Which frames of play VH_PERF_FRAMES records (none when unset: the load).
struct PerfFrames {
    enum class Kind { kLoad, kFade, kPlay, kRange } kind = Kind::kLoad;
    int first = 0, last = 0;
    static PerfFrames FromEnvironment() {
        PerfFrames f;
        const char* v = std::getenv("VH_PERF_FRAMES");
        if (v == nullptr || v[0] == '\0') return f;
        if (std::strcmp(v, "fade") == 0) {
            f.kind = Kind::kFade;
        } else if (std::strcmp(v, "play") == 0) {
            f.kind = Kind::kPlay;
        } else if (std::sscanf(v, "%d-%d", &f.first, &f.last) == 2) {
            f.kind = Kind::kRange;
        } else {
            std::fprintf(stderr, "client_bench: VH_PERF_FRAMES is fade, play or N-M, not \"%s\"\n", v);
        }
        return f;
    }
    // `number` counts the frames of play from 1; `fading` says the frame
    // begins with a picture over the scene.
    bool Wants(int number, bool fading) const {
        switch (kind) {
            case Kind::kFade:
                return fading;
            case Kind::kPlay:
                return !fading;
            case Kind::kRange:
                return number >= first && number <= last;
            case Kind::kLoad:
                break;
        }
        return false;
    }
};

// The client's application, timing its frames.
class TimedApp : public GameApp {
  public:
    TimedApp(Clock::time_point born, bool profiled)
        : born_(born), perf_(profiled), perfFrames_(PerfFrames::FromEnvironment()) {
        const char* trace = std::getenv("VH_LOAD_TRACE");
        if (profiled && trace != nullptr) trace_ = std::fopen(trace, "a");
        const char* playTrace = std::getenv("VH_PLAY_TRACE");
        if (profiled && playTrace != nullptr) playTrace_ = std::fopen(playTrace, "a");
    }
    ~TimedApp() override {
        if (trace_ != nullptr) std::fclose(trace_);
        if (playTrace_ != nullptr) std::fclose(playTrace_);
    }
    int OnFrame() override {
        const void* regionBefore = World() != nullptr && World()->CurrentStage() != nullptr
                                       ? World()->CurrentStage()->Regions().Current()
                                       : nullptr;
        // A frame of play is recorded whole, the frames that only look at
        // the clock too (they cost next to nothing).
        const bool fading = World() != nullptr && (World()->ViewState().loadingScreenShown != 0 ||
                                                   World()->ViewState().blackScreenShown != 0);
        const bool recorded =
            load_ >= 0 && World() != nullptr && World()->State() == kStatePlay &&
            perfFrames_.Wants(static_cast<int>(frames_.size() + regionLoads_.size()) + 1, fading);
        if (recorded) perf_.Send("enable\n");
        const double waitBefore = ProcessWaitMs();
        const double cpuBefore = ProcessCpuMs();
        const Clock::time_point before = Clock::now();
        const int r = GameApp::OnFrame();
        const Clock::time_point after = Clock::now();
        if (recorded) perf_.Send("disable\n");
        const double cpuMs = ProcessCpuMs() - cpuBefore;
        // A thread that ended in the frame takes its wait with it.
        const double waitMs = std::max(0.0, ProcessWaitMs() - waitBefore);
        if (World() == nullptr) return r;
        // The level visit starts the level on the first menu frame.
        if (World()->MenuFrames() > 0 && startup_ < 0) {
            startup_ = Ms(after - born_);
            menuAt_ = before;
        }
        const bool loading = startup_ >= 0 && load_ < 0;
        if (loading) {
            if (trace_ != nullptr)
                std::fprintf(trace_, "%s frame %8.1f %8.1f state %d stage %d steps %.1f\n",
                             World()->CurrentStage() != nullptr ? "S" : "-", Ms(before - menuAt_),
                             Ms(after - before), World()->State(), World()->CurrentStage() != nullptr ? 1 : 0,
                             World()->Steps());
            loadWork_ += Ms(after - before);
            loadMaxFrame_ = std::max(loadMaxFrame_, Ms(after - before));
            if (World()->CurrentStage() != nullptr && stage_ < 0) stage_ = Ms(after - menuAt_);
            if (World()->State() == kStateSlideShow && slidesIn_ < 0) slidesIn_ = Ms(after - menuAt_);
            if (World()->State() != kStateSlideShow && slidesIn_ >= 0 && slidesOut_ < 0)
                slidesOut_ = Ms(after - menuAt_);
        }
        const bool playing = World()->State() == kStatePlay && World()->CurrentStage() &&
                             World()->CurrentStage()->Regions().Current();
        if (playing && loading) {
            load_ = Ms(after - menuAt_);
            if (perfFrames_.kind == PerfFrames::Kind::kLoad) perf_.Send("disable\n");
        }
        // A frame that was due renders; the others only look at the clock.
        if (playing && World()->Steps() >= 1.0f) {
            const bool regionLoad =
                regionBefore != nullptr && regionBefore != World()->CurrentStage()->Regions().Current();
            (regionLoad ? regionLoads_ : frames_).push_back(Ms(after - before));
            if (!regionLoad) {
                frameCpu_.push_back(cpuMs);
                frameWait_.push_back(waitMs);
                if (fading) fadeFrames_.push_back(Ms(after - before));
            }
            if (playTrace_ != nullptr)
                std::fprintf(playTrace_,
                             "%s %8.2f state %d loading %d fade %.2f black %d region %s cpu %.2f prims %u "
                             "emitters %d particles %d wait %.2f\n",
                             regionLoad ? "L" : "P", Ms(after - before), World()->State(),
                             World()->ViewState().loadingScreenShown, World()->ViewState().loadingFade,
                             World()->ViewState().blackScreenShown,
                             World()->CurrentStage()->Regions().CurrentName(), cpuMs,
                             world_engine::GetPrimitiveCount(World()->ViewState().rootHandle),
                             LiveParticles().emitters, LiveParticles().particles, waitMs);
        }
        return r;
    }
    struct Particles {
        int emitters = 0, particles = 0;
    };
    // What the current scene's emitters hold after the frame (those with
    // live particles, and the particles).
    Particles LiveParticles() const {
        Particles p;
        const Scene* scene = World()->CurrentStage()->CurrentScene();
        SceneGraph* graph = scene != nullptr ? LookupSceneGraph(scene->graphHandle) : nullptr;
        if (graph == nullptr) return p;
        for (ObjectListEntry* e = graph->Emitters().first; e != nullptr; e = e->next) {
            const int live = static_cast<const ParticleEmitterNode*>(e->object)->LiveCount();
            if (live > 0) ++p.emitters;
            p.particles += live;
        }
        return p;
    }
    Figures Result() const {
        Figures f;
        f.startupMs = startup_;
        f.loadMs = load_;
        f.p50 = Percentile(frames_, 0.50);
        f.p95 = Percentile(frames_, 0.95);
        f.p99 = Percentile(frames_, 0.99);
        f.frames = static_cast<int>(frames_.size());
        f.cpuP50 = Percentile(frameCpu_, 0.50);
        f.cpuP95 = Percentile(frameCpu_, 0.95);
        f.cpuP99 = Percentile(frameCpu_, 0.99);
        f.waitP50 = Percentile(frameWait_, 0.50);
        {
            // frameWait_ holds the wait of each frame of frames_, in order.
            std::vector<std::pair<double, double>> byWall;
            for (size_t i = 0; i < frames_.size() && i < frameWait_.size(); ++i)
                byWall.emplace_back(frames_[i], frameWait_[i]);
            std::sort(byWall.begin(), byWall.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            std::vector<double> slowest;
            for (size_t i = 0; i < std::max<size_t>(1, byWall.size() / 100) && i < byWall.size(); ++i)
                slowest.push_back(byWall[i].second);
            f.waitSlowest = Percentile(slowest, 0.50);
        }
        f.fadeFrames = static_cast<int>(fadeFrames_.size());
        f.fadeP50 = Percentile(fadeFrames_, 0.50);
        f.regionLoads = static_cast<int>(regionLoads_.size());
        for (double ms : regionLoads_) f.regionLoadMaxMs = std::max(f.regionLoadMaxMs, ms);
        f.stageMs = stage_;
        f.slidesInMs = std::max(0.0, slidesIn_);
        f.slidesOutMs = std::max(0.0, slidesOut_);
        f.loadWorkMs = loadWork_;
        f.loadMaxFrameMs = loadMaxFrame_;
        return f;
    }

    // The visit, with the recording switched on just before it starts the
    // level (the visit's own test: the first menu frame).
    class Observer : public GameFrameObserver {
      public:
        Observer(TimedApp& app, LevelVisit& visit) : app_(app), visit_(visit) {}
        void AfterWorldFrame(GameApp& app, GameWorld& world) override {
            if (!app_.perfOn_ && app_.perfFrames_.kind == PerfFrames::Kind::kLoad &&
                world.State() == kStateMenu && world.MenuFrames() >= 1) {
                app_.perf_.Send("enable\n");
                app_.perfOn_ = true;
            }
            visit_.AfterWorldFrame(app, world);
        }

      private:
        TimedApp& app_;
        LevelVisit& visit_;
    };

  private:
    Clock::time_point born_, menuAt_{};
    PerfControl perf_;
    PerfFrames perfFrames_;
    std::FILE* trace_ = nullptr;
    std::FILE* playTrace_ = nullptr;
    bool perfOn_ = false;
    double startup_ = -1, load_ = -1;
    double stage_ = -1, slidesIn_ = -1, slidesOut_ = -1, loadWork_ = 0, loadMaxFrame_ = 0;
    std::vector<double> frames_, regionLoads_, frameCpu_, frameWait_, fadeFrames_;
};

// One run in this process: prints "FIGURES startup load p50 p95 p99 frames".
int RunOnce(Clock::time_point born, bool chapter) {
    LevelVisitOptions options;
    options.walkFrames = 300;
    if (chapter) {
        options.level = 1;
        options.hostChapter = true;
        options.region = "c1_02";
    } else {
        options.level = 11;
    }
    LevelVisit visit(options);
    Figures f;
    {
        const char* side = std::getenv("VH_PERF_SIDE");
        const bool profiled = (side != nullptr && std::strcmp(side, "arena") == 0) ? !chapter : chapter;
        TimedApp app(born, profiled);
        TimedApp::Observer observer(app, visit);
        app.SetFrameObserver(&observer);
        // The loop's exit code is the last message's word; the figures tell
        // whether the visit ran.
        RunClient(app);
        f = app.Result();
    }
    std::printf("FIGURES %.1f %.1f %.2f %.2f %.2f %d\n", f.startupMs, f.loadMs, f.p50, f.p95, f.p99,
                f.frames);
    std::printf("LOADSTEPS %.1f %.1f %.1f %.1f %.1f\n", f.stageMs, f.slidesInMs, f.slidesOutMs, f.loadWorkMs,
                f.loadMaxFrameMs);
    std::printf("REGIONLOADS %d %.1f\n", f.regionLoads, f.regionLoadMaxMs);
    std::printf("CPUFRAMES %.2f %.2f %.2f %d %.2f\n", f.cpuP50, f.cpuP95, f.cpuP99, f.fadeFrames, f.fadeP50);
    std::printf("WAITFRAMES %.2f %.2f\n", f.waitP50, f.waitSlowest);
    std::fflush(stdout);
    return f.frames > 0 && f.loadMs >= 0 ? 0 : 3;
}

// A game folder of the run's own at 1024 x 768, with a server port of its own.
fs::path MakeGameFolder(int n) {
    const fs::path root = fs::temp_directory_path() /
                          ("vh_client_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    GameCopySettings s{VH_GAME_DIR, 2};
    s.netcfg = "LOBBYSERVER 127.0.0.1\r\nGAMESERVERPORT " + std::to_string(FreeGamePort(n)) + "\r\n";
    MakeGameCopy(root, s);
    return root;
}

// Runs this program as one client run with the level visit's settings.
bool RunChild(const char* self, bool chapter, int n, Figures* out) {
    const fs::path game = MakeGameFolder(n);
    const fs::path log = game / "run.log";
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFd[0]);
        ::dup2(pipeFd[1], 1);
        std::FILE* err = std::fopen(log.c_str(), "w");
        if (err != nullptr) ::dup2(::fileno(err), 2);
        if (::chdir((game / "bin").c_str()) != 0) ::_exit(126);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        ::setenv("VH_INPUT", "null", 1);
        // The child starts in the game folder: run this program by its own path.
        ::execl("/proc/self/exe", self, "--run", chapter ? "chapter" : "arena", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    std::string text;
    char buf[512];
    for (ssize_t got; (got = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(got));
    ::close(pipeFd[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const size_t at = text.find("FIGURES ");
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos &&
              std::sscanf(text.c_str() + at, "FIGURES %lf %lf %lf %lf %lf %d", &out->startupMs, &out->loadMs,
                          &out->p50, &out->p95, &out->p99, &out->frames) == 6;
    const size_t steps = text.find("LOADSTEPS ");
    ok = ok && steps != std::string::npos &&
         std::sscanf(text.c_str() + steps, "LOADSTEPS %lf %lf %lf %lf %lf", &out->stageMs, &out->slidesInMs,
                     &out->slidesOutMs, &out->loadWorkMs, &out->loadMaxFrameMs) == 5;
    const size_t loads = text.find("REGIONLOADS ");
    ok = ok && loads != std::string::npos &&
         std::sscanf(text.c_str() + loads, "REGIONLOADS %d %lf", &out->regionLoads, &out->regionLoadMaxMs) ==
             2;
    const size_t cpu = text.find("CPUFRAMES ");
    ok = ok && cpu != std::string::npos &&
         std::sscanf(text.c_str() + cpu, "CPUFRAMES %lf %lf %lf %d %lf", &out->cpuP50, &out->cpuP95,
                     &out->cpuP99, &out->fadeFrames, &out->fadeP50) == 5;
    const size_t wait = text.find("WAITFRAMES ");
    ok = ok && wait != std::string::npos &&
         std::sscanf(text.c_str() + wait, "WAITFRAMES %lf %lf", &out->waitP50, &out->waitSlowest) == 2;
    out->peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!ok)
        std::fprintf(stderr, "client_bench: the %s run failed; its log is %s\n",
                     chapter ? "chapter" : "arena", log.c_str());
    else
        fs::remove_all(game);
    return ok;
}

Figures Median(std::vector<Figures> runs) {
    auto med = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : runs) v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Figures m;
    m.startupMs = med(&Figures::startupMs);
    m.loadMs = med(&Figures::loadMs);
    m.p50 = med(&Figures::p50);
    m.p95 = med(&Figures::p95);
    m.p99 = med(&Figures::p99);
    m.peakMb = med(&Figures::peakMb);
    m.stageMs = med(&Figures::stageMs);
    m.slidesInMs = med(&Figures::slidesInMs);
    m.slidesOutMs = med(&Figures::slidesOutMs);
    m.loadWorkMs = med(&Figures::loadWorkMs);
    m.loadMaxFrameMs = med(&Figures::loadMaxFrameMs);
    m.regionLoadMaxMs = med(&Figures::regionLoadMaxMs);
    m.cpuP50 = med(&Figures::cpuP50);
    m.cpuP95 = med(&Figures::cpuP95);
    m.cpuP99 = med(&Figures::cpuP99);
    m.fadeP50 = med(&Figures::fadeP50);
    m.waitP50 = med(&Figures::waitP50);
    m.waitSlowest = med(&Figures::waitSlowest);
    m.fadeFrames = runs[runs.size() / 2].fadeFrames;
    m.regionLoads = runs[runs.size() / 2].regionLoads;
    m.frames = runs[runs.size() / 2].frames;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point born = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0)
        return RunOnce(born, std::strcmp(argv[2], "chapter") == 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) {
        std::fprintf(stderr, "client_bench: no sample content in %s (run scripts/make-sample.sh)\n",
                     VH_GAME_DIR);
        return 1;
    }
    std::vector<Figures> chapter, arena;
    int n = 0;
    // The sides take turns at going first, so neither always runs on a
    // machine the other has just warmed (its files cached, its memory freed).
    for (int i = 0; i < runs; ++i) {
        const bool chapterFirst = i % 2 == 0;
        for (bool chapterSide : {chapterFirst, !chapterFirst}) {
            Figures f;
            if (!RunChild(argv[0], chapterSide, n++, &f)) return 1;
            (chapterSide ? chapter : arena).push_back(f);
        }
    }
    const Figures c = Median(chapter), a = Median(arena);
    std::printf("client at 1024x768, offscreen driver, median of %d runs\n", runs);
    std::printf("%-28s %12s %12s %8s\n", "", "chapter 1", "arena", "ratio");
    auto row = [](const char* name, double x, double y, const char* unit) {
        std::printf("%-28s %9.1f %-2s %9.1f %-2s %8.2f\n", name, x, unit, y, unit, y > 0 ? x / y : 0.0);
    };
    row("start-up to the menu", c.startupMs, a.startupMs, "ms");
    row("level load", c.loadMs, a.loadMs, "ms");
    row("  start to stage", c.stageMs, a.stageMs, "ms");
    row("  start to slides", c.slidesInMs, a.slidesInMs, "ms");
    row("  start to slides' end", c.slidesOutMs, a.slidesOutMs, "ms");
    row("  inside frames", c.loadWorkMs, a.loadWorkMs, "ms");
    row("  longest frame", c.loadMaxFrameMs, a.loadMaxFrameMs, "ms");
    row("frame in play, 50th pct", c.p50, a.p50, "ms");
    row("frame in play, 95th pct", c.p95, a.p95, "ms");
    row("frame in play, 99th pct", c.p99, a.p99, "ms");
    std::printf("%-28s %9.2f    %9.2f\n", "  99th pct / 50th pct", c.p50 > 0 ? c.p99 / c.p50 : 0.0,
                a.p50 > 0 ? a.p99 / a.p50 : 0.0);
    row("  under a picture, 50th pct", c.fadeP50, a.fadeP50, "ms");
    row("frame's processor time, 50th", c.cpuP50, a.cpuP50, "ms");
    row("frame's processor time, 95th", c.cpuP95, a.cpuP95, "ms");
    row("frame's processor time, 99th", c.cpuP99, a.cpuP99, "ms");
    std::printf("%-28s %9.2f    %9.2f\n", "  99th pct / 50th pct", c.cpuP50 > 0 ? c.cpuP99 / c.cpuP50 : 0.0,
                a.cpuP50 > 0 ? a.cpuP99 / a.cpuP50 : 0.0);
    row("threads' wait for a core, 50th", c.waitP50, a.waitP50, "ms");
    row("  in the slowest 1 % frames", c.waitSlowest, a.waitSlowest, "ms");
    row("region-change frame", c.regionLoadMaxMs, a.regionLoadMaxMs, "ms");
    row("peak resident memory", c.peakMb, a.peakMb, "MB");
    std::printf("frames in play measured: %d (chapter), %d (arena); region-change frames, apart: %d, %d\n",
                c.frames, a.frames, c.regionLoads, a.regionLoads);
    std::printf("of them under the loading or black picture: %d (chapter), %d (arena)\n", c.fadeFrames,
                a.fadeFrames);
    // The tail's ratio run by run: its median hides how far one run strays.
    for (const auto* side : {&chapter, &arena}) {
        std::vector<double> r;
        for (const Figures& f : *side)
            if (f.p50 > 0) r.push_back(f.p99 / f.p50);
        std::sort(r.begin(), r.end());
        if (!r.empty())
            std::printf("p99 / p50 of the %s, run by run: median %.2f, range %.2f - %.2f\n",
                        side == &chapter ? "chapter" : "arena", r[r.size() / 2], r.front(), r.back());
    }
    // The load ratio of each pair of runs (run i of the chapter over run i of
    // the arena): its median and range.
    std::vector<double> ratios;
    for (size_t i = 0; i < chapter.size(); ++i)
        if (arena[i].loadMs > 0) ratios.push_back(chapter[i].loadMs / arena[i].loadMs);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        std::printf("level load ratio over the %zu pairs: median %.2f, range %.2f - %.2f\n", ratios.size(),
                    ratios[ratios.size() / 2], ratios.front(), ratios.back());
    return 0;
}
