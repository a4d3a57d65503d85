// The simulation's share of one core: one scene of chapter 1's courtyard
// stepped 15 times a second (the server world's update rate) with players and
// bandits that choose targets, chase, strike and separate. Only the scene's
// world step is timed (ServerScene::Update: players, bandits, ground items,
// spawners); the network side of the server's tick (messages, snapshots,
// sends) is server_tick_bench's. Reports the cost per player (64 players, no
// bandits) and per bandit at a fixed player count (the step from 100 to 200
// bandits with the players held at 64, and again with one player), each as a
// share of one core at 15 updates a second, and how the step grows as the
// bandits double from 50 to 400 with 64 players.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

void BM_SceneTick(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const int npcs = static_cast<int>(state.range(1));
    botrig::SampleWorld& sample = Sample();
    if (!sample.ok) {
        state.SkipWithError("no sample content");
        return;
    }
    plat::SRand(1);
    Host host;
    host.defs = &sample.defs;
    host.db = &sample.db;
    MonsterSpawner near;
    GroundItemPool pool(1);
    ServerScene scene(1, &sample.gsn, &sample.db, &host);
    scene.SetGroundItemPool(&pool);
    host.scene = &scene;
    const ActorStats fighter = sample.Fighter(20);
    for (int i = 0; i < players; ++i) {
        host.players.push_back(std::make_unique<ServerPlayer>(static_cast<uint16_t>(i + 1), nullptr, &host));
        ServerPlayer& p = *host.players.back();
        p.stats = fighter;
        p.weaponNumber = botrig::SampleWorld::kBareHanded;
        p.Setup();
        p.position = {100.0f + 100.0f * static_cast<float>(i % 8),
                      100.0f + 100.0f * static_cast<float>(i / 8), 0};
        p.frustum = ViewFrustum{p.position, {1, 0, 0}, 3000, 60};
        p.frustum.SetView();
        p.frustum.Update();
        scene.AddPlayer(&p);
        near.nearby.push_back(&p);
    }
    const NpcRecord row = FindNpcRecord(&sample.db, 101);
    const AiRecord ai = FindAiRecord(&sample.db, row.Num(36));
    for (int i = 0; i < npcs; ++i) {
        const Vec3 at{50.0f + 45.0f * static_cast<float>(i % 20), 50.0f + 45.0f * static_cast<float>(i / 20),
                      0};
        ServerNpc* m = scene.AdoptMonster(
            std::make_unique<ServerNpc>(&sample.db, 0, 101, 0x8000 | i, &near, at, Vec3{1, 0, 0}));
        m->Configure(row, ai);
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // Players never die here and everyone stays seen.
        for (auto& p : host.players) p->stats.Set(stats_id::kHealth, p->stats.GetAttr(stats_id::kMaxHealth));
        for (size_t i = 0; i < scene.MonsterBodies().size(); ++i) scene.MonsterAt(i)->unseenTime = 0;
        const auto t0 = Clock::now();
        scene.Update(2.0f);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["monsters"] = static_cast<double>(scene.MonsterBodies().size());
}

}  // namespace

BENCHMARK(BM_SceneTick)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Args({64, 0})
    ->Args({64, 50})
    ->Args({64, 100})
    ->Args({64, 200})
    ->Args({64, 400})
    ->Args({1, 100})
    ->Args({1, 200});

// Per player and per bandit from the runs above: share(64, 0) / 64, and
// (share(P, 200) - share(P, 100)) / 100 at P = 64 and P = 1; printed by the
// run below. With --benchmark_repetitions each size's figure is the median of
// its repetitions; the aggregate rows (mean, median, deviation) are skipped so
// they cannot stand in for a size's time.
int main(int argc, char** argv) {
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
    benchmark::Shutdown();
    return 0;
}
