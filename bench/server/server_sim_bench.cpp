// The simulation's share of one core: one scene of chapter 1's courtyard
// stepped 15 times a second (the server world's update rate) with players and
// bandits that choose targets, chase, strike and separate. Only the scene's
// world step is timed (ServerScene::Update: players, bandits, ground items,
// spawners); the network side of the server's tick (messages, snapshots,
// sends) is server_tick_bench's. Reports the cost per player (64 players, no
// bandits) and per bandit at a fixed player count (the step from 100 to 200
// bandits with the players held at 64, and again with one player), each as a
// share of one core at 15 updates a second, and how the step grows as the
// bandits double from 50 to 400 with 64 players. Every size runs the same
// number of steps (--sim_steps=N, default 300) from a scene made afresh;
// then the 400 / 200 line is measured again in rounds that take turns
// (--scaling_rounds=N, default 5) and printed with its range. Steps are
// timed in the stepping thread's processor time.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/spread.h"
#include "server/server_npc.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "tests/server/sample_world.h"

using namespace gameserver;

namespace {

class Host : public PlayerHost {
  public:
    std::vector<std::unique_ptr<ServerPlayer>> players;
    ServerScene* scene = nullptr;
    const std::vector<std::unique_ptr<ServerPlayer>>& Roster() const override { return players; }
    ServerScene* SceneOf(int) override { return scene; }
    int HomeScene() const override { return 1; }
    bool FirstOptionFlag() const override { return false; }
    CharDefStore* CharDefs() const override { return defs; }
    const GameDatabase* Database() const override { return db; }
    CharDefStore* defs = nullptr;
    const GameDatabase* db = nullptr;
};

botrig::SampleWorld& Sample() {
    static botrig::SampleWorld sample("bench");
    return sample;
}

double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A courtyard scene with `players` fighters on a grid and `npcs` bandits
// among them, each made anew from the same seed: every size starts from the
// same kind of state.
class SimScene {
  public:
    SimScene(botrig::SampleWorld& sample, int players, int npcs)
        : pool_(1), scene_(1, &sample.gsn, &sample.db, &host_) {
        plat::SRand(1);
        host_.defs = &sample.defs;
        host_.db = &sample.db;
        scene_.SetGroundItemPool(&pool_);
        host_.scene = &scene_;
        const ActorStats fighter = sample.Fighter(20);
        for (int i = 0; i < players; ++i) {
            host_.players.push_back(
                std::make_unique<ServerPlayer>(static_cast<uint16_t>(i + 1), nullptr, &host_));
            ServerPlayer& p = *host_.players.back();
            p.stats = fighter;
            p.weaponNumber = botrig::SampleWorld::kBareHanded;
            p.Setup();
            p.position = {100.0f + 100.0f * static_cast<float>(i % 8),
                          100.0f + 100.0f * static_cast<float>(i / 8), 0};
            p.frustum = ViewFrustum{p.position, {1, 0, 0}, 3000, 60};
            p.frustum.SetView();
            p.frustum.Update();
            scene_.AddPlayer(&p);
            near_.nearby.push_back(&p);
        }
        const NpcRecord row = FindNpcRecord(&sample.db, 101);
        const AiRecord ai = FindAiRecord(&sample.db, row.Num(36));
        for (int i = 0; i < npcs; ++i) {
            const Vec3 at{50.0f + 45.0f * static_cast<float>(i % 20),
                          50.0f + 45.0f * static_cast<float>(i / 20), 0};
            ServerNpc* m = scene_.AdoptMonster(
                std::make_unique<ServerNpc>(&sample.db, 0, 101, 0x8000 | i, &near_, at, Vec3{1, 0, 0}));
            m->Configure(row, ai);
        }
    }
    // One world step, timed alone: seconds of this thread's processor time
    // (the step runs on one thread; unlike the wall clock, this does not
    // count the time other processes take the core from it).
    double Step() {
        // Players never die here and everyone stays seen.
        for (auto& p : host_.players) p->stats.Set(stats_id::kHealth, p->stats.GetAttr(stats_id::kMaxHealth));
        for (size_t i = 0; i < scene_.MonsterBodies().size(); ++i) scene_.MonsterAt(i)->unseenTime = 0;
        const double t0 = ThreadSeconds();
        scene_.Update(2.0f);
        return ThreadSeconds() - t0;
    }
    size_t Monsters() const { return scene_.MonsterBodies().size(); }

  private:
    Host host_;
    MonsterSpawner near_;
    GroundItemPool pool_;
    ServerScene scene_;
};

// Steps per measure, the same at every size: the step grows as the bandits
// close in on the players, so a size run for fewer steps would be timed on an
// earlier, cheaper part of the fight. 300 steps are 20 s of play.
int g_steps = 300;

void BM_SceneTick(benchmark::State& state) {
    botrig::SampleWorld& sample = Sample();
    if (!sample.ok) {
        state.SkipWithError("no sample content");
        return;
    }
    SimScene scene(sample, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) state.SetIterationTime(scene.Step());
    state.counters["monsters"] = static_cast<double>(scene.Monsters());
}

// Mean microseconds of a step over g_steps steps of a fresh scene.
double MeanStepMicros(int players, int npcs) {
    SimScene scene(Sample(), players, npcs);
    double seconds = 0;
    for (int i = 0; i < g_steps; ++i) seconds += scene.Step();
    return seconds * 1e6 / g_steps;
}

// The step with `big` bandits over the step with `small`, 64 players, in
// `rounds` rounds that alternate which size goes first; each round's ratio
// compares the same steps of two fresh scenes.
void PrintScalingLine(int small, int big, int rounds) {
    std::vector<double> ratios, smallUs, bigUs;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0;
        if (r % 2 == 0) {
            a = MeanStepMicros(64, small);
            b = MeanStepMicros(64, big);
        } else {
            b = MeanStepMicros(64, big);
            a = MeanStepMicros(64, small);
        }
        smallUs.push_back(a);
        bigUs.push_back(b);
        if (a > 0) ratios.push_back(b / a);
    }
    const bench::Spread ratio = bench::SpreadOf(ratios), s = bench::SpreadOf(smallUs),
                        l = bench::SpreadOf(bigUs);
    std::printf(
        "64 players, step with %d bandits / with %d, %d steps from a fresh scene, %d rounds in turns: "
        "median %.2f (%.2f .. %.2f); %.1f us / %.1f us\n",
        big, small, g_steps, rounds, ratio.median, ratio.low, ratio.high, l.median, s.median);
}

// Takes this program's own flags out of the command line: --sim_steps=N
// (steps per measure) and --scaling_rounds=N (rounds of the paired line).
int TakeOwnFlags(int* argc, char** argv) {
    int rounds = 5;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--sim_steps=", 12) == 0) {
            g_steps = std::max(1, std::atoi(argv[i] + 12));
        } else if (std::strncmp(argv[i], "--scaling_rounds=", 17) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 17));
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return rounds;
}

}  // namespace

// Per player and per bandit from the runs above: share(64, 0) / 64, and
// (share(P, 200) - share(P, 100)) / 100 at P = 64 and P = 1; printed by the
// run below. With --benchmark_repetitions each size's figure is the median of
// its repetitions; the aggregate rows (mean, median, deviation) are skipped so
// they cannot stand in for a size's time.
int main(int argc, char** argv) {
    const int rounds = TakeOwnFlags(&argc, argv);
    // Registered here, once the step count is known: every size runs it.
    benchmark::RegisterBenchmark("BM_SceneTick", BM_SceneTick)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(g_steps)
        ->Args({64, 0})
        ->Args({64, 50})
        ->Args({64, 100})
        ->Args({64, 200})
        ->Args({64, 400})
        ->Args({1, 100})
        ->Args({1, 200});
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        std::map<std::string, std::vector<double>> micros;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& r : runs) {
                if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
                micros[r.run_name.args].push_back(r.GetAdjustedRealTime());  // microseconds per update
            }
        }
        double Micros(const std::string& args) {
            std::vector<double>& v = micros[args];
            if (v.empty()) return 0;
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
        }
        double Share(const std::string& args) { return Micros(args) * 1e-6 * 15.0; }
        void Finalize() override {
            ConsoleReporter::Finalize();
            std::printf(
                "timed: the scene's world step (ServerScene::Update), 15 a second; no network work\n");
            std::printf("per player (64 players, no bandits): %.6f of one core\n", Share("64/0") / 64.0);
            for (const char* p : {"64", "1"}) {
                const double perBandit =
                    (Share(std::string(p) + "/200") - Share(std::string(p) + "/100")) / 100.0;
                std::printf("per bandit at %s player(s), from 100 to 200 bandits: %.6f of one core\n", p,
                            perBandit);
            }
            std::printf("64 players and 200 bandits together: %.4f of one core\n", Share("64/200"));
            for (int b : {100, 200, 400}) {
                const double from = Micros("64/" + std::to_string(b / 2));
                const double to = Micros("64/" + std::to_string(b));
                std::printf("64 players, step with %d bandits / with %d: %.2f (%.1f us / %.1f us)\n", b,
                            b / 2, from > 0 ? to / from : 0.0, to, from);
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (Sample().ok) PrintScalingLine(200, 400, rounds);
    benchmark::Shutdown();
    return 0;
}
