// The spawner of one monster block of a scene: wakes when a player comes
// within the block's radius, spawns waves of the block's monsters by its
// Spawn row's mode, counts them and clears the group when every monster of
// a limited group is killed. And the scene's allocator of monster ids, which
// gives ids back when monsters leave so that long sessions keep spawning.
// Server thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "server/spawn_defs.h"

namespace gameserver {

class ServerPlayer;

class MonsterSpawner {
  public:
    virtual ~MonsterSpawner() = default;

    void Start(MonsterSpawnDef* def);
    // Ground-plane range test; appends the player when it counts as near.
    bool CheckPlayer(ServerPlayer* player, Vec3 position);
    bool InRange(Vec3 point) const;
    // After the players were offered: extra players and waking state.
    void EndCheck();
    // Whether a monster is due; gives its kind and number.
    bool Tick(float dt, int& kind, int& number);
    void OnSpawned();
    // True when this death cleared the group.
    bool OnKilled();
    void OnRemoved();
    void Reset();
    // The scene empties the nearby list before each round of checks.
    void ClearPlayers() { nearby.clear(); }

    MonsterSpawnDef* definition = nullptr;
    float timer = 0;
    std::vector<ServerPlayer*> nearby;  // not owned; refilled every update
    int extraPlayers = 0;
    int waveCount = 0;
    bool active = false;
    bool ready = true;
};

// Monster ids 0..4094 (sent as 0x8000 | id), each handed out once; only after
// all of them were used are released ids taken again, oldest first.
class MonsterIdAllocator {
  public:
    static constexpr int kIds = 4095;
    int Take();
    void Release(int id);
    int InUse() const { return inUse_; }

  private:
    int next_ = 0;
    int inUse_ = 0;
    std::vector<int> freed_;
    std::vector<uint8_t> taken_ = std::vector<uint8_t>(kIds, 0);
};

}  // namespace gameserver
