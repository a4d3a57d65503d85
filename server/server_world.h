// The server's model of the level being played: the level's definitions
// (regions, their spawn and trigger definitions, placed characters and
// variables), one scene for each region in which a player stands, and one
// ground-item pool per region, which outlives the region's scene. Also the
// claims of scene objects and the monster- and item-group states the
// handlers keep. Server thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/global_var_list.h"
#include "server/ground_items.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "server/spawn_defs.h"

class GameDatabase;
class PackEntrySource;

namespace gameserver {

// Where the world finds a level's files: the game database (levels and
// tables), the packs holding the region lists and spawn files, and the bytes
// of "gsn.dat" with every scene's navigation mesh. Any may be missing: the
// world then runs with empty definitions or without meshes.
struct WorldContent {
    const GameDatabase* db = nullptr;
    PackEntrySource* packs = nullptr;
    std::vector<uint8_t> navMeshes;
};

class ServerWorld {
  public:
    // Scene objects a player can claim in one scene (u6 slots 0..59).
    static constexpr int kSceneObjects = 60;

    ServerWorld() { pools_.reserve(20); }
    ~ServerWorld();
    ServerWorld(const ServerWorld&) = delete;
    ServerWorld& operator=(const ServerWorld&) = delete;

    void SetContent(WorldContent* content) { content_ = content; }
    void SetHosts(PlayerHost* players, SceneHost* scenes) {
        playerHost_ = players;
        sceneHost_ = scenes;
    }

    int Level() const { return level_; }
    // Loads the level's definitions; the same level again changes nothing.
    void SwitchScene(int level);
    ServerScene* PlacePlayer(int sceneNumber, ServerPlayer& player);
    // Takes the player out of its scene; a player leaving the game
    // (`dropItems`) leaves its permanent items on the ground.
    void RemovePlayer(ServerPlayer& player, bool dropItems = false);
    ServerScene* FindScene(int sceneNumber) const;
    bool SceneExists(int sceneNumber) const { return FindScene(sceneNumber) != nullptr; }
    void Update(float frames);
    float Frames() const { return frames_; }
    int FindGroundItemPool(int sceneNumber) const;
    GroundItemPool* CreateGroundItemPool(int sceneNumber);
    PlacedNpc* FindSceneObject(const std::string& name) const;
    void ResetScenesForRace();
    void Clear();
    const std::vector<std::unique_ptr<ServerScene>>& Scenes() const { return scenes_; }
    const LevelDefinitions& Definitions() const { return *defs_; }

    // Whether the scene has a placed character at that index of its list.
    bool HasSceneObject(int sceneNumber, int slot) const;
    bool ClaimObject(int sceneNumber, int slot, uint16_t playerId);
    // The holder reported the character it leads; a claim whose holder
    // stops reporting it lapses after kClaimLapseFrames (Update).
    void NoteObjectReport(int sceneNumber, int slot);
    static constexpr float kClaimLapseFrames = 90.0f;
    bool ReleaseObject(int sceneNumber, int slot, uint16_t playerId);
    int ObjectHolder(int sceneNumber, int slot) const;

    // Monster-group states: the block's own state, 3 when the level has no
    // such group. A change is refused (false) for an unknown name, a cleared
    // group or the state it already has.
    int MonsterState(const std::string& name) const;
    bool SetMonsterState(const std::string& name, int state);
    int ItemGroupState(const std::string& name) const;
    void SetItemGroupState(const std::string& name, int state);

    GlobalVarList& Globals() { return globals_; }
    // The ground items of a region with a scene, the pool created on first use.
    GroundItemPool* Pool(int sceneNumber);
    const std::vector<std::unique_ptr<GroundItemPool>>& Pools() const { return pools_; }

  private:
    int level_ = -1;
    float frames_ = 0;
    WorldContent* content_ = nullptr;
    PlayerHost* playerHost_ = nullptr;
    SceneHost* sceneHost_ = nullptr;
    std::unique_ptr<LevelDefinitions> defs_ = std::make_unique<LevelDefinitions>();
    std::vector<std::unique_ptr<GroundItemPool>> pools_;
    std::vector<std::unique_ptr<ServerScene>> scenes_;
    GlobalVarList globals_;
    std::map<int, std::array<int, kSceneObjects>> holders_;
    // The world's frame count at each holder's last claim or report.
    std::map<int, std::array<float, kSceneObjects>> heldSince_;
    void LapseClaims();
};

}  // namespace gameserver
