// Decode and apply of the world snapshots of a crowded scene on the client's
// own networked world. The client runs in this process as the program runs
// it: chapter 1 of the sample content hosted on the in-process server, the
// client joined on 127.0.0.1, the world's frames drawn at 1024x768 (the
// offscreen driver unless SDL_VIDEODRIVER says otherwise). Once the player
// stands in the courtyard the region's monsters are sent away; then a
// protocol client of the benchmark's own over the running world is handed a
// crowd of the remote players the stage has room for and bandits up to the
// stage's limit of server characters, around the player, each player
// attacking with one hit taken, the bandits idle, attacking or reeling from a
// hit. The first round makes the actors (their characters loaded, as a
// server's first snapshot of them does); every later round moves them and
// starts their next actions (new places and headings, a newer serial). A
// snapshot counts at most 31 entities (u5), so a round is a few snapshots.
//
// Only the hand-over is timed (decode, and the world's apply to its actors);
// between two rounds the client runs one world frame of its own, untimed, so
// the actors carry out what they were given and queues drain as in play.
//
// Environment: VH_SAMPLE_GAME_DIR (default: the build's game folder).
#include <benchmark/benchmark.h>
#include <platform/sys.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/game/chapter_client.h"
#include "characters/actor.h"
#include "engine/image2d/image_pages.h"
#include "game/app/game_app.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "game/net/net_glue.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "gamedata/actor_action.h"
#include "link/bit_packet.h"
#include "link/game_messages.h"
#include "link/net_config.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_root.h"
#include "server/local_game_server.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "tests/support/client_loop.h"
#include "tests/support/game_copy.h"
#include "tests/support/level_visit.h"

using namespace gamelink;
using client_loop::Pass;
using client_loop::RunUntil;
using namespace chapter_bench;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kPlayers = Stage::kRemotePlayers;
constexpr int kBandits = Stage::kMaxNpcs;
constexpr int kPerSnapshot = 31;
constexpr uint32_t kFirstPlayerId = 100;
constexpr int kBanditNumber = 101;    // the sample's bandit, E101
constexpr int kPlayerCharacter = 11;  // the sample's player, m011
constexpr int kRounds = 256;          // one serial each, so every round is newer than the last

// Where the crowd stands: round the local player, moving a little each round.
float centreX = 0, centreY = 0, groundZ = 0;
int round_ = 0;

void Pos(BitPacket& p, float x, float y) {
    const float xyz[3] = {x, y, groundZ};
    p.WriteFloats(xyz, 3);
}

void Hit(BitPacket& p, uint32_t attacker) {
    p.WriteBits(1, 1);
    p.WriteBits(static_cast<uint32_t>(kActHit1), 6);
    p.WriteBits(0, 1);
    p.WriteBits(5, 7);
    p.WriteBits(200, 8);
    p.WriteBits(37, 12);
    p.WriteBits(attacker, 16);
}

void Player(BitPacket& p, uint32_t id, int n) {
    p.WriteBits(id, 16);
    p.WriteBits(100, 7);
    p.WriteBits(64, 7);
    p.WriteBits(90, 7);
    p.WriteBits(0, 5);
    p.WriteBits(1, 1);  // in view
    const float a = 0.7f * static_cast<float>(n) + 0.05f * static_cast<float>(round_);
    Pos(p, centreX + 120.0f * std::cos(a), centreY + 120.0f * std::sin(a));
    p.WriteBits(static_cast<uint32_t>(n * 40 + round_) & 0xFF, 8);
    p.WriteBits(static_cast<uint32_t>(kActTargetAttack1), 6);
    p.WriteBits(4, 8);
    p.WriteBits(static_cast<uint32_t>(round_) & 0xFF, 8);
    p.WriteBits(1, 2);  // stance
    p.WriteBits(1, 2);
    Hit(p, 0x8000u | static_cast<uint32_t>(n % kBandits));
    p.WriteBits(0, 2);  // one target
    p.WriteBits(0x8000u | static_cast<uint32_t>(n % kBandits), 16);
}

void Bandit(BitPacket& p, uint32_t n) {
    p.WriteBits(0x8000u | n, 16);
    p.WriteBits(kBanditNumber, 10);
    p.WriteBits(180, 8);
    p.WriteBits(n % 7 == 0 ? 1u : 0u, 5);
    // Rings of 16 from 150 units out, each bandit stepping round its ring.
    const float ring = 150.0f + 40.0f * static_cast<float>(n / 16);
    const float a = 0.3927f * static_cast<float>(n % 16) + 0.02f * static_cast<float>(round_);
    Pos(p, centreX + ring * std::cos(a), centreY + ring * std::sin(a));
    p.WriteBits((n * 16 + static_cast<uint32_t>(round_)) & 0xFF, 8);
    const uint32_t kind = (n + static_cast<uint32_t>(round_)) % 3;
    const ActorAction action = kind == 0 ? kActIdle : kind == 1 ? kActTargetAttack2 : kActHit1;
    p.WriteBits(static_cast<uint32_t>(action), 6);
    p.WriteBits(9, 8);
    p.WriteBits(static_cast<uint32_t>(round_) & 0xFF, 8);
    if (kind == 2) {
        p.WriteBits(1, 2);
        Hit(p, kFirstPlayerId + n % kPlayers);
    } else {
        p.WriteBits(0, 2);
    }
    if (kind == 1) p.WriteBits(kFirstPlayerId + n % kPlayers, 16);  // target
    if (kind == 2) p.WriteBits(kFirstPlayerId + n % kPlayers, 16);  // attacker
}

// One round of the scene, players first, in snapshots of at most 31.
std::vector<std::vector<uint8_t>> RoundSnapshots(uint32_t scene) {
    std::vector<std::vector<uint8_t>> out;
    int next = 0;
    const int total = kPlayers + kBandits;
    while (next < total) {
        BitPacket p(kServerPacketBytes);
        WriteSnapshotHeader(p, static_cast<uint32_t>(17 + round_), scene);
        p.WriteBits(0, 6);
        p.WriteBits(3, 8);
        p.WriteBits(800, 20);
        p.WriteBits(250, 20);
        p.WriteBits(150, 20);
        p.WriteBits(0, 5);
        p.WriteBits(0, 2);
        p.WriteBits(0, 1);
        p.WriteBits(0, 1);
        const int count = std::min(kPerSnapshot, total - next);
        p.WriteBits(static_cast<uint32_t>(count), 5);
        for (int i = 0; i < count; ++i, ++next) {
            if (next < kPlayers) {
                Player(p, kFirstPlayerId + static_cast<uint32_t>(next), next);
            } else {
                Bandit(p, static_cast<uint32_t>(next - kPlayers));
            }
        }
        p.WriteBits(4, 4);  // game time
        p.WriteFloatBits(600.0f, 32);
        p.Finish();
        out.emplace_back(p.Data(), p.Data() + p.SendSize());
    }
    return out;
}

// The client the benchmark feeds (set while it runs).
GameApp* app_ = nullptr;

// Runs the client's loop until its world has run one frame.
void OneWorldFrame() {
    for (int i = 0; i < 10000 && !app_->quit; ++i) {
        if (Pass(*app_) >= 0) return;
        plat::SleepMs(0);
    }
}

void BM_SnapshotDecodeApply(benchmark::State& state) {
    NetGameWorld* world = app_->NetWorld();
    if (world == nullptr || !world->World().CurrentStage()) {
        state.SkipWithError("no networked world in play");
        return;
    }
    const uint32_t scene = static_cast<uint32_t>(world->CurrentSceneNumber());
    std::vector<std::vector<std::vector<uint8_t>>> rounds;
    for (round_ = 0; round_ < kRounds; ++round_) rounds.push_back(RoundSnapshots(scene));
    NetGameClient client(world);
    // The party's remote players come from the roster, not from snapshots.
    int players = 0;
    for (int i = 0; i < kPlayers; ++i) {
        const float at[3] = {centreX + 120.0f, centreY, groundZ};
        players += world->CreateRemotePlayer(kFirstPlayerId + static_cast<uint32_t>(i), 0, kPlayerCharacter,
                                             at, 0.0f, true) != nullptr;
    }
    // The first round makes the bandits.
    using Clock = std::chrono::steady_clock;
    const int before = StageNpcs(*app_);
    const auto t0 = Clock::now();
    for (const auto& s : rounds[0]) client.OnReceive(s.data(), s.size());
    const double makeMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const int made = StageNpcs(*app_) - before;
    OneWorldFrame();
    size_t next = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& s : rounds[next]) client.OnReceive(s.data(), s.size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        next = next + 1 < rounds.size() ? next + 1 : 0;
        OneWorldFrame();
    }
    if (client.DroppedMessages() != 0) state.SkipWithError("a snapshot was dropped");
    state.counters["players"] = players;
    state.counters["bandits_made"] = made;
    state.counters["first_round_ms"] = makeMs;
    state.counters["snapshots"] = static_cast<double>(rounds[0].size());
    state.SetItemsProcessed(state.iterations() * (kPlayers + kBandits));
}
BENCHMARK(BM_SnapshotDecodeApply)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const int result =
        RunInChapterOne("snapshot_apply_bench", "vh_snapshot_bench", kWidth, kHeight, [](GameApp& app) {
            app_ = &app;
            RunUntil(
                app, [&app] { return StageNpcs(app) == 0; }, 40000);
            const Actor& me = *app.World()->CurrentStage()->Player();
            float where[3] = {};
            SceneNodeHandle(me.Node()).GetWorldPose(where, nullptr, nullptr);
            centreX = where[0];
            centreY = where[1];
            groundZ = where[2];
            benchmark::RunSpecifiedBenchmarks();
            app_ = nullptr;
            return 0;
        });
    benchmark::Shutdown();
    return result;
}
