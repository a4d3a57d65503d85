// The simulation's share of one core: one scene of chapter 1's courtyard
// stepped 15 times a second (the server world's update rate) with players and
// bandits that choose targets, chase, strike and separate. Reports the cost
// per player (64 players, no bandits) and per bandit at a fixed player count:
// a bandit's cost grows with the players it weighs as targets, so the figure
// is the step from 100 to 200 bandits with the players held at 64, and again
// with one player. Each as a share of one core at 15 updates a second.
#include <benchmark/benchmark.h>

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
    CharDefStore* defs = nullptr;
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
    MonsterSpawner near;
    GroundItemPool pool(1);
    ServerScene scene(1, &sample.gsn, &sample.db, &host);
    scene.SetGroundItemPool(&pool);
    host.scene = &scene;
    const ActorStats fighter = botrig::SampleWorld::Fighter(20);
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
    ->Args({64, 100})
    ->Args({64, 200})
    ->Args({1, 100})
    ->Args({1, 200});

// Per player and per bandit from the runs above: share(64, 0) / 64, and
// (share(P, 200) - share(P, 100)) / 100 at P = 64 and P = 1; printed by the
// run below.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        std::map<std::string, double> share;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& r : runs)
                share[r.run_name.args] = r.GetAdjustedRealTime() * 1e-6 * 15.0;  // microseconds per tick
        }
        void Finalize() override {
            ConsoleReporter::Finalize();
            std::printf("per player (64 players, no bandits): %.6f of one core\n", share["64/0"] / 64.0);
            for (const char* p : {"64", "1"}) {
                const double perBandit =
                    (share[std::string(p) + "/200"] - share[std::string(p) + "/100"]) / 100.0;
                std::printf("per bandit at %s player(s), from 100 to 200 bandits: %.6f of one core\n", p,
                            perBandit);
            }
            std::printf("64 players and 200 bandits together: %.4f of one core\n", share["64/200"]);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
