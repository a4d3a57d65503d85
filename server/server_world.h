// The server's world as far as the handlers need it until the simulation
// lands: the level, its global variables, which scenes are occupied, the
// claimable objects of each scene and the states of monster and item groups.
// Scenes have no contents of their own yet. Server thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "server/global_var_list.h"
#include "server/ground_items.h"
#include "server/server_player.h"

namespace gameserver {

class ServerWorld {
  public:
    // Scene objects a player can claim in one scene (u6 slots 0..59).
    static constexpr int kSceneObjects = 60;

    int Level() const { return level_; }
    // A new level: globals emptied (the region lists that refill them are
    // read by the simulation), claims and group states forgotten.
    void SwitchScene(int level);
    void PlacePlayer(int sceneNumber, ServerPlayer& player) { player.scene = sceneNumber; }
    // Takes the player out of its scene and lets go of what it holds.
    void RemovePlayer(ServerPlayer& player);
    bool SceneExists(int sceneNumber) const { return sceneNumber >= 0 && sceneNumber <= 255; }
    void Update(float frames) { frames_ += frames; }
    float Frames() const { return frames_; }

    // Claims object `slot` of a scene for a player: true when it was free
    // (or already the player's).
    bool ClaimObject(int sceneNumber, int slot, uint16_t playerId);
    // Only the holder releases an object.
    bool ReleaseObject(int sceneNumber, int slot, uint16_t playerId);
    int ObjectHolder(int sceneNumber, int slot) const;

    // Monster-group states: 3 for a group the server does not know.
    int MonsterState(const std::string& name) const;
    void SetMonsterState(const std::string& name, int state);
    int ItemGroupState(const std::string& name) const;
    void SetItemGroupState(const std::string& name, int state);

    GlobalVarList& Globals() { return globals_; }
    // The ground items of a scene, created on first use.
    GroundItemPool* Pool(int sceneNumber);
    const std::map<int, std::unique_ptr<GroundItemPool>>& Pools() const { return pools_; }

  private:
    static constexpr size_t kMaxGroups = 1024;
    int level_ = -1;
    float frames_ = 0;
    GlobalVarList globals_;
    std::map<int, std::array<int, kSceneObjects>> holders_;
    std::map<std::string, int> monsters_;
    std::map<std::string, int> itemGroups_;
    std::map<int, std::unique_ptr<GroundItemPool>> pools_;
};

}  // namespace gameserver
