// Decode and apply of the world snapshots of a crowded scene on the client:
// 64 players and 200 bandits in view, each player attacking with one hit
// taken, the bandits idle, attacking or reeling from a hit. A snapshot
// counts at most 31 entities (u5), so the scene arrives as nine snapshots;
// one iteration hands all nine to the protocol client's dispatcher. The
// world behind it keeps the records it is given and nothing more, so the
// figure is the client's own cost, not the characters'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "characters/actor_stats.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "gamedata/actor_action.h"
#include "link/bit_packet.h"
#include "link/game_messages.h"

using namespace gamelink;

namespace {

constexpr int kPlayers = 64;
constexpr int kBandits = 200;
constexpr int kPerSnapshot = 31;
constexpr uint32_t kFirstPlayerId = 2;
constexpr uint32_t kScene = 1;

// A world that stores what the client applies: the party records the stat
// fractions land in and the last record of each entity.
class KeepingWorld : public NetGameWorld {
  public:
    KeepingWorld() {
        for (int i = 0; i < kPlayers; ++i)
            players[i].Set(stats_id::kOwnerId, static_cast<int32_t>(kFirstPlayerId + i));
        for (ActorStats& s : players) {
            s.Set(stats_id::kMaxHealth, 900);
            s.Set(stats_id::kMaxMana, 300);
            s.Set(stats_id::kMaxEnergy, 200);
        }
        localStats = &local;
    }
    int CurrentSceneNumber() const override { return static_cast<int>(kScene); }
    Actor* LocalActor() override { return nullptr; }
    ActorStats* LocalStats() override { return &local; }
    ActorStats* FindPlayerStats(uint32_t id) override {
        const uint32_t i = id - kFirstPlayerId;
        return i < kPlayers ? &players[i] : nullptr;
    }
    Actor* FindPartyMember(uint32_t) override { return nullptr; }
    Actor* FindNpc(uint32_t) override { return nullptr; }
    Actor* CreateRemotePlayer(uint32_t, int, int, const float*, float, bool) override { return nullptr; }
    void SetupRemotePlayer(Actor*, int) override {}
    void ShowRemotePlayer(uint32_t, const float*, float, const uint8_t*) override { ++shown; }
    void HideRemotePlayer(uint32_t) override {}
    void ApplyPlayerState(const SnapshotRecord& r) override { Keep(r); }
    void QueuePlayerHits(const SnapshotRecord& r) override { hits += r.hitCount; }
    void QueueLocalHits(const SnapshotRecord& r) override { hits += r.hitCount; }
    void ApplyNpcState(const SnapshotRecord& r) override { Keep(r); }
    void QueueNpcHits(const SnapshotRecord& r) override { hits += r.hitCount; }
    void ApplySceneObjectState(const SnapshotRecord& r) override { Keep(r); }
    Actor* CreateRemoteCharacter(uint32_t, int, const float*, float, ActorAction) override { return nullptr; }
    void RemoveNpc(uint32_t) override {}
    void SetStatusFlag(int, int) override {}
    void ShowHudStatusIcon(int, int) override {}
    void ResetNpcsAndEquipmentSet() override {}

    void Keep(const SnapshotRecord& r) { last[(r.id & 0x8000 ? kPlayers : 0) + (r.id & 0x3FF) % 256] = r; }

    ActorStats local;
    std::array<ActorStats, kPlayers> players;
    std::array<SnapshotRecord, kPlayers + 256> last{};
    int64_t shown = 0;
    int64_t hits = 0;
};

void Pos(BitPacket& p, float x, float y) {
    const float xyz[3] = {x, y, 12.5f};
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
    Pos(p, 10.0f * static_cast<float>(n), 20.0f);
    p.WriteBits(static_cast<uint32_t>(n) & 0xFF, 8);
    p.WriteBits(static_cast<uint32_t>(kActTargetAttack1), 6);
    p.WriteBits(4, 8);
    p.WriteBits(static_cast<uint32_t>(n) & 0xFF, 8);
    p.WriteBits(1, 2);  // stance
    p.WriteBits(1, 2);
    Hit(p, 0x8000u | static_cast<uint32_t>(n % kBandits));
    p.WriteBits(0, 2);  // one target
    p.WriteBits(0x8000u | static_cast<uint32_t>(n % kBandits), 16);
}

void Bandit(BitPacket& p, uint32_t n) {
    p.WriteBits(0x8000u | n, 16);
    p.WriteBits(12, 10);
    p.WriteBits(180, 8);
    p.WriteBits(n % 7 == 0 ? 1u : 0u, 5);
    Pos(p, 5.0f * static_cast<float>(n), -40.0f);
    p.WriteBits(n & 0xFF, 8);
    const uint32_t kind = n % 3;
    const ActorAction action = kind == 0 ? kActIdle : kind == 1 ? kActTargetAttack2 : kActHit1;
    p.WriteBits(static_cast<uint32_t>(action), 6);
    p.WriteBits(9, 8);
    p.WriteBits(n & 0xFF, 8);
    if (kind == 2) {
        p.WriteBits(1, 2);
        Hit(p, kFirstPlayerId + n % kPlayers);
    } else {
        p.WriteBits(0, 2);
    }
    if (kind == 1) p.WriteBits(kFirstPlayerId + n % kPlayers, 16);  // target
    if (kind == 2) p.WriteBits(kFirstPlayerId + n % kPlayers, 16);  // attacker
}

// The nine snapshots of the scene, players first.
std::vector<std::vector<uint8_t>> SceneSnapshots() {
    std::vector<std::vector<uint8_t>> out;
    int next = 0;
    const int total = kPlayers + kBandits;
    while (next < total) {
        BitPacket p(kServerPacketBytes);
        WriteSnapshotHeader(p, 17, kScene);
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

void BM_SnapshotDecodeApply(benchmark::State& state) {
    KeepingWorld world;
    NetGameClient client(&world);
    const auto snapshots = SceneSnapshots();
    // The first round creates the bandits; every later one moves them.
    for (const auto& s : snapshots) client.OnReceive(s.data(), s.size());
    for (auto _ : state) {
        for (const auto& s : snapshots) client.OnReceive(s.data(), s.size());
        benchmark::DoNotOptimize(world.hits);
    }
    if (client.DroppedMessages() != 0) state.SkipWithError("a snapshot was dropped");
    state.counters["entities"] = kPlayers + kBandits;
    state.counters["snapshots"] = static_cast<double>(snapshots.size());
    state.SetItemsProcessed(state.iterations() * (kPlayers + kBandits));
}
BENCHMARK(BM_SnapshotDecodeApply)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
