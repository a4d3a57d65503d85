// The server's running copy of one region of the level: the players standing
// in it, the monsters spawned in it, its placed characters, its monster
// spawners, item groups and push-pull objects, its ground items, and the
// navigation mesh its objects move on. It is stepped 15 times a second and
// writes each of its players' world snapshots. Server thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "link/bit_packet.h"
#include "link/snapshot_message.h"
#include "server/drops.h"
#include "server/ground_items.h"
#include "server/monster_spawner.h"
#include "server/nav_mesh.h"
#include "server/nearest_bodies.h"
#include "server/server_body.h"
#include "server/spawn_defs.h"

class GameDatabase;

namespace gameserver {

class ServerNpc;
class ServerPlayer;
class PlacedNpc;
class ServerObject;
class PlayerHost;

// What a scene tells the server it lives in.
class SceneHost {
  public:
    virtual ~SceneHost() = default;
    // A monster group's last monster fell.
    virtual void MonsterGroupCleared(const std::string& name) = 0;
};

class ServerScene {
  public:
    // Monsters a scene holds at once; spawns beyond wait.
    static constexpr size_t kMaxPendingSpawns = 64;
    // Frames unseen after which a monster is sent back.
    static constexpr float kUnseenLimit = 540.0f;

    // `gsn` holds the level's navigation meshes (may be empty: no mesh).
    ServerScene(int sceneNumber, const std::vector<uint8_t>* gsn, const GameDatabase* db, PlayerHost* server,
                SceneHost* host = nullptr);
    virtual ~ServerScene();
    ServerScene(const ServerScene&) = delete;
    ServerScene& operator=(const ServerScene&) = delete;

    void AttachNavMesh(int sceneNumber, const std::vector<uint8_t>* gsn);
    void SetUp(SpawnDef* definition);
    void CreatePlacedNpcs(RegionDef* region);
    void SetGroundItemPool(GroundItemPool* pool) { pool_ = pool; }
    void AddPlayer(ServerPlayer* player);
    // True when no player is left.
    bool RemovePlayer(ServerPlayer* player);
    void Update(float dt);

    // ---- snapshot (the body of MsgWorldSnapshot after the time stamp)
    // Fills the scene number, the player's own state, the records in view
    // and the tagged records of `snapshot`; the caller adds the stamp and
    // the versus records. Advances the player's reliable channels as
    // sending them does.
    void BuildSnapshot(gamelink::WorldSnapshot& snapshot, ServerPlayer& player, uint32_t snapshotCount);
    static void FillOwnPlayer(gamelink::SnapshotLocal& l, ServerPlayer& player);
    void FillPlayer(gamelink::SnapshotEntity& e, const ServerPlayer& player) const;
    static void FillRemotePlayer(gamelink::SnapshotEntity& e, const ServerPlayer& player);
    static void FillObject(gamelink::SnapshotEntity& e, const PlacedNpc& object);
    static bool ShouldSendObject(int index, float d2, uint32_t snapshotCount);
    // The player records a snapshot may carry beside its 16 nearby objects
    // within the message's 5-bit record count. A game whose other players fit
    // lists them all; a larger crowd lists the receiver's nearest scene-mates.
    static constexpr size_t kMaxPlayerRecords = 31 - 16;
    void WriteSceneObjects(gamelink::BitPacket& p) const;

    // Takes over a monster made elsewhere (scripts, tests); its groups and
    // mesh become the scene's.
    ServerNpc* AdoptMonster(std::unique_ptr<ServerNpc> monster);
    bool CanHit(ServerPlayer& attacker, int targetId);
    ServerPlayer* FindPlayer(int id) const;
    ServerNpc* FindMonster(int id) const;
    PlacedNpc* FindPlacedNpc(const std::string& name) const;
    void StopMonsterGroup(const std::string& name);
    void Reset();

    // ---- rewards, drops and ground items
    void RewardKillers(ServerNpc& monster);
    void DropItems(ServerNpc& monster);
    void PlaceDrops(const std::vector<DropCandidate>& candidates, Vec3 position);
    // A player's drop: false when nothing was put down (the player keeps it).
    bool PutItemOnGround(int type, int itemId, Vec3 position, ServerPlayer* player, bool noOwner);
    bool PlaceTimedItem(float delaySeconds, int type, int itemId, const std::string& placeName);
    void ForgetGroundItem(int groundItemId, const ServerPlayer* picker);
    void UpdateGroundItems(float dt);
    void DropPermanentItems(ServerPlayer& player);

    int SceneNumber() const { return sceneNumber_; }
    NavMesh* Mesh() const { return mesh_.get(); }
    GroundItemPool* Pool() const { return pool_; }
    SpawnDef* Definition() const { return definition_; }
    const std::vector<ServerBody*>& PlayerBodies() const { return players_; }
    const std::vector<ServerBody*>& MonsterBodies() const { return monsters_; }
    const std::vector<ServerBody*>& PlacedBodies() const { return placed_; }
    ServerPlayer* PlayerAt(size_t i) const;
    ServerNpc* MonsterAt(size_t i) const;
    PlacedNpc* PlacedAt(size_t i) const;
    const std::vector<PushPullDef*>& PushPulls() const { return pushPulls_; }
    const std::vector<std::unique_ptr<MonsterSpawner>>& Spawners() const { return spawners_; }
    size_t PendingSpawnCount() const { return pendingSpawns_.size(); }
    MonsterIdAllocator& MonsterIds() { return ids_; }

  private:
    void UpdateSpawnerRanges();
    void UpdateSpawners(float dt);
    bool SpawnMonster(int kind, int number, MonsterSpawner* spawner);
    void UpdateItemGroups(float dt);
    void PushMonstersAside();
    void ForgetObject(int id);
    void DeleteMonster(size_t i);
    void PushToAll(const GroundItem& item);
    void AddNearestPlayers(gamelink::WorldSnapshot& snapshot, const ServerPlayer& player,
                           uint32_t snapshotCount);

    MonsterIdAllocator ids_;
    SpawnDef* definition_ = nullptr;
    int sceneNumber_;
    std::unique_ptr<NavMesh> mesh_;
    std::vector<ServerBody*> players_;
    // players_ by place for one snapshot pass (the pass count it was built
    // for); players joining or leaving make it stale.
    NearestBodies playerTree_;
    uint32_t playerTreePass_ = 0;
    bool playerTreeValid_ = false;
    std::vector<ServerBody*> monsters_;  // owned ServerNpc
    NeighbourGrid monsterGrid_;          // monsters_ by place while they step
    std::vector<ServerBody*> placed_;    // owned PlacedNpc
    std::vector<std::unique_ptr<MonsterSpawner>> spawners_;
    std::vector<ItemGroupBase*> itemGroups_;
    std::vector<PushPullDef*> pushPulls_;
    std::vector<std::tuple<int, int, MonsterSpawner*>> pendingSpawns_;
    std::vector<uint8_t> rewarded_;
    GroundItemPool* pool_ = nullptr;
    const GameDatabase* db_;
    PlayerHost* server_;
    SceneHost* host_;
};

}  // namespace gameserver
