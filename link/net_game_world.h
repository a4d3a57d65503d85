// The networked form of the game world, the only world the client creates.
// It turns the entity ids of game messages into the characters of the current
// stage and applies what the server's snapshots report: remote players
// appearing, moving, acting and being hit; server characters created, driven
// and removed; scene objects moved; chat shown over players. The protocol
// client calls these operations; they never send anything. Main thread only.
#pragma once

#include <cstdint>

#include "game/world/game_world.h"
#include "link/snapshot_record.h"

class Actor;
class ActorStats;

// True when `a` is a later serial than `b`: different, and ahead by less than
// 10 (8-bit wrap).
bool IsNewerSerial(uint8_t a, uint8_t b);

class NetGameWorld : public GameWorld {
  public:
    // Entity ids with this bit name server characters; 0xFFFF names nobody.
    static constexpr uint32_t kNpcBit = 0x8000, kNobody = 0xFFFF;
    // The link's silence time-out while this world runs.
    static constexpr uint32_t kLinkTimeoutMs = 1200000;
    // New characters appear this far above their reported position.
    static constexpr float kAppearHeight = 100.0f;

    NetGameWorld();
    ~NetGameWorld() override;

    // ---- lookups (none without a stage)
    Actor* FindPartyMember(uint32_t id) const;
    Actor* FindNpc(uint32_t id) const;
    ActorStats* FindPlayerStats(uint32_t id) const;
    // Bit 15: a server character; the own id: the local player; else a party member.
    Actor* ResolveEntity(uint32_t id) const;

    // ---- players
    // Remote player `id` in the stage's party with character file
    // "m%03d.cha"; hidden unless `placed`. Null when the stage cannot hold it.
    Actor* CreateRemotePlayer(uint32_t id, int slot, int characterNumber, const float* position, float heading,
                              bool placed);
    void ShowRemotePlayer(uint32_t id, const float* position, float heading, const uint8_t statusFlags[5]);
    void HideRemotePlayer(uint32_t id);
    void RemoveRemotePlayer(uint32_t id);
    void ShowChat(uint32_t id, const char* text);
    void ApplyPlayerState(const SnapshotRecord& record);
    void QueuePlayerHits(const SnapshotRecord& record);
    void QueueLocalHits(const SnapshotRecord& record);

    // ---- server characters
    // Null when the character number has no table row (there is no file to
    // load) or the stage has no room for it.
    Actor* CreateRemoteCharacter(uint32_t id, int characterNumber, const float* position, float heading, int action);
    void RemoveNpc(uint32_t id);
    void ApplyNpcState(const SnapshotRecord& record);
    void QueueNpcHits(const SnapshotRecord& record);

    // ---- scene objects
    void ApplySceneObjectState(const SnapshotRecord& record);

    // ---- level start and return to the menu
    // Forgets the joined state and the own id (a new game gives new ones).
    void ResetNetState();

    uint8_t joined = 0;
    int32_t ownPlayerId = -1;

  private:
    // Resolves the first hit attackers and queues the record's hits on
    // `target`; `npcTarget` limits attackers to the local player and the
    // party and clears the combo's advance step for a guard by the local
    // player; `attach` attaches the smoother to the first found attacker.
    void QueueHits(Actor* target, const SnapshotRecord& record, bool npcTarget, bool attach, bool local);
    void Attach(Actor* actor, const Actor* to, const float* point, int action);
    void StartTargetedAction(Actor* actor, const SnapshotRecord& record, bool npcAttacker);
};
