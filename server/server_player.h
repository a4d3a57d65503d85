// The server's copy of one connected player: its statistics record, its
// weapons and their costs, what of the world it can see, its life states
// (alive, dying, dead, recalled) and the queues that carry what happened to
// it and to others back to the clients. The client decides where the player
// is and what it does; the handlers copy that in, and this object resolves
// what the server is in charge of: hits on it and by it, item use, rewards,
// deaths and revivals. Server thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "characters/actor_stats.h"
#include "link/event_batches.h"
#include "link/game_messages.h"
#include "link/snapshot_message.h"
#include "link/sync_channels.h"
#include "server/server_object.h"

namespace gameserver {

class ServerPlayer;
class ServerScene;

// What a player needs of the server that holds it: the roster (every joined
// player, in join order), the scenes, and two settings of the game.
class PlayerHost {
  public:
    virtual ~PlayerHost() = default;
    virtual const std::vector<std::unique_ptr<ServerPlayer>>& Roster() const = 0;
    virtual ServerScene* SceneOf(int sceneNumber) = 0;
    // The scene a recall item takes the player to.
    virtual int HomeScene() const = 0;
    // The game's first option flag: area items also reach players.
    virtual bool FirstOptionFlag() const = 0;
    // The character definitions the client shares with the server thread;
    // null leaves the objects without definitions (no clips, no hit marks).
    virtual CharDefStore* CharDefs() const { return nullptr; }
    // The database the players' records read their rules from; null: none.
    virtual const GameDatabase* Database() const { return nullptr; }
};

// What the player's camera covers on the ground.
struct ViewFrustum {
    Vec3 position;
    Vec3 direction{1, 0, 0};
    float depth = 0;
    float fov = 0;
    float halfWidth = 0, halfHeight = 0;
    float k0 = 0, k1 = 0, k2 = 0;
    float backOffset = 100.0f;

    void SetView();
    void Update();
    // Inside or not; `d2` gets the squared ground distance to the camera.
    bool Contains(Vec3 p, float& d2) const;
};

class ServerPlayer : public ServerObject {
  public:
    enum LifeState { kAlive = 0, kDying = 1, kDead = 2, kRecalled = 3 };
    static constexpr int kWatched = 11;
    static const int kWatchedIds[kWatched];

    ServerPlayer(uint16_t clientId, gamelink::RequestHandler* requests, PlayerHost* host = nullptr);
    ~ServerPlayer() override = default;

    uint16_t Id() const { return static_cast<uint16_t>(id); }

    // ---- ServerObject
    bool TestHit(int n, ServerObject& attacker, HitResult& result) override;
    void OnHit(float delay, int damage, bool self) override;
    void Update(float dt) override;
    int GetHp() const override { return stats.GetAttr(stats_id::kHealth); }
    int GetMaxHp() const override { return stats.GetAttr(stats_id::kMaxHealth); }
    bool TestTarget(ServerObject*) override { return true; }
    int Level() const override { return stats.GetAttr(stats_id::kLevel); }
    void ApplyItem(int type, int itemId) override;

    // Fills what follows from the record once the client entered.
    void Setup();
    void ApplyDefinition();
    void RefreshWeapons();
    void EquipItem(int slot, int type, int itemId, int count);
    void SelectEquipmentSet(int set);
    bool PayWeaponCost();
    void ResetForScene();
    void AttackPlayer(ServerPlayer& target);
    void GiveReward(int experience, int money);
    void AnnounceWeapons(int type1, int type2);
    // A new item-use record of the player's update: applied only when the
    // player really had such an item.
    void UseItem(int type, int itemId);
    void SetPendingEffect(int value) { pendingEffect = value; }
    void OnAttrChanged(int attrId);
    void Revive();
    void AckDamage(int sequence);
    void AckReward(int sequence);
    // The first unacknowledged notice as a snapshot record (tag 5 or 6),
    // starting its sequence when it is new; false when none waits.
    bool NextDamageNotice(gamelink::SnapshotTagged* t);
    bool NextRewardNotice(gamelink::SnapshotTagged* t);
    void CaptureStats();
    void DiffStats();
    void AreaKnockAway();
    // The ids and objects an area item reaches (at most 7).
    void CollectTargets(int r, bool players, bool monsters, std::vector<uint16_t>& ids,
                        std::vector<ServerObject*>& objects);
    ServerScene* Scene() const;

    // ---- written by the handlers
    uint32_t lobbyId = 0xFFFFFFFFu;
    int seat = -1;
    gamelink::Vec3f previousPos;
    uint32_t facingCode = 0;    // the 8-bit ground angle the client sent
    uint32_t lastSerial = 256;  // none yet
    uint32_t stance = 0;
    gamelink::CameraRecord camera;
    uint32_t character = 0;
    bool ready = false;
    int inWorld = 0;
    bool statesAcked = false;
    uint32_t modeChoice = 0;
    float timeSinceUpdate = 0;
    float pendingTimedDelay = -1;
    float jump[2] = {0, 0};

    // ---- the player's own state
    int playerState = kAlive;
    float stateTimer = 0;
    int emote = -1;
    ViewFrustum frustum;
    int weaponNumber = -1;
    std::vector<std::pair<ServerObject*, float>> nearby;
    int nearbyMonsterCount = 0;
    int heldObject = -1;  // index of the push-pull object carried
    int weaponSlot[2] = {-1, -1};
    int scores[3] = {0, 0, 0};
    int pendingEffect = 0;
    std::vector<std::pair<float, int>> damageNotices;
    bool damageInFlight = false;
    int damageSeq = 0;
    std::vector<std::pair<int, int>> rewardNotices;
    bool rewardInFlight = false;
    int rewardSeq = 0;
    gamelink::ItemRefReceiver itemUse{true};
    gamelink::ItemRefSender itemRefs{false};
    gamelink::ActionQueue events;
    gamelink::RequestReceiver requests;
    gamelink::IdListSender idList;
    gamelink::GroundItemSync groundItems;
    PlayerHost* server = nullptr;
    bool weaponsAnnounced = false;
    int weaponCost[2] = {0, 0};
    int comboDamage[2] = {0, 0};
    bool recallReady = false;
    bool untargetable = false;
    int statSnapshot[kWatched] = {};
    float attackerClock = 0;
    int weaponType[2] = {0, 0}, weaponId[2] = {0, 0};

    // The statistics record is 7 KB, of which an update and a tick read a
    // few lines. It comes last so that the fields above, which both read,
    // lie together with the object's base in about 1.2 KB instead of on
    // both sides of the record, 7 KB apart.
    ActorStats stats;

  private:
    void QueueForOthers(const gamelink::GameEvent& e);
    void QueueForAll(const gamelink::GameEvent& e);
};

}  // namespace gameserver
