// The network's side of the game world: it holds the world the client
// creates and turns the entity ids of game messages into the characters of the current
// stage and applies what the server's snapshots report: remote players
// appearing, moving, acting and being hit; server characters created, driven
// and removed; scene objects moved; chat shown over players. The protocol
// client changes the world only through the operations below; they never
// send anything. What the server relays of scripts (shown characters,
// object states, blocks, teleports) and of dropped items goes to the
// world's own operations, which apply without sending. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "game/stage/reported_status.h"
#include "game/world/game_world.h"
#include "gamedata/actor_action.h"
#include "link/game_messages.h"
#include "link/snapshot_record.h"

class Actor;
class ActorStats;
class PlayerRecord;

// True when `a` is a later serial than `b`: different, and ahead by less than
// 10 (8-bit wrap).
bool IsNewerSerial(uint8_t a, uint8_t b);

class NetGameWorld {
  public:
    // Entity ids with this bit name server characters; 0xFFFF names nobody.
    static constexpr uint32_t kNpcBit = 0x8000, kNobody = 0xFFFF;
    // New characters appear this far above their reported position.
    static constexpr float kAppearHeight = 100.0f;

    // Applies to `world`, which outlives this.
    explicit NetGameWorld(GameWorld& world);
    virtual ~NetGameWorld();
    NetGameWorld(const NetGameWorld&) = delete;
    NetGameWorld& operator=(const NetGameWorld&) = delete;

    // The world the network applies to.
    GameWorld& World() const { return world_; }

    // Joining: the joined flag and the own player id the client sets.
    virtual void SetJoined(int j) { joined = j != 0 ? 1 : 0; }
    virtual int IsJoined() const { return joined; }
    virtual void SetOwnPlayerId(int32_t id) { ownPlayerId = id; }
    // Forgets the joined state and the own id (a new game gives new ones).
    void ResetNetState();
    // The world runs (1) or waits for its scene's states (0).
    virtual void SetActive(int active) { active_ = active != 0 ? 1 : 0; }
    virtual int IsActive() const { return active_; }
    // The eight game-settings words and the game-time word of MsgGameStart.
    virtual void SetGameSettings(const std::array<uint32_t, 8>& words) { gameSettings = words; }
    virtual void SetGameTime(int32_t seconds) { gameTimeSeconds = seconds; }
    // The name of the current region (null without a stage or region).
    virtual const char* CurrentRegionName() const;
    // The current region's scene number as the server numbers it (the two
    // hex digits before ".rsd" of its scene file); -1 when there is none.
    virtual int CurrentSceneNumber() const;
    // The stage's local actor and record, and the three party records by slot.
    virtual Actor* LocalActor();
    virtual ActorStats* LocalStats() { return world_.LocalStats(); }
    virtual ActorStats* PartyStats(int slot);
    virtual PlayerRecord* TradeRecord() { return world_.LocalRecord(); }
    // The local player's state for the periodic update and the enter record,
    // read from its actor and the scene camera; false while there is no
    // local actor (nothing is then sent).
    virtual bool LocalPlayerState(gamelink::PlayerUpdateHead* head, gamelink::CameraRecord* camera);
    virtual bool LocalPlayerEnter(gamelink::PlayerEnterRecord* enter);
    // The local actor's action serial (255 at a scene change), so the
    // action it stands in is not taken for a new one in the new scene.
    virtual void SetLocalActionSerial(uint8_t serial);
    // A held scene object's pose for the update's tag 2; false when the slot is empty.
    virtual bool SceneObjectPose(int slot, float* pos3, float* heading, ActorAction* action, int* clip);

    // Remote players: player `id` in the stage's party with character file
    // "m%03d.cha"; hidden unless `inScene`. Null when the stage cannot hold it.
    virtual Actor* CreateRemotePlayer(uint32_t id, int seat, int character, const float* pos3, float heading,
                                      bool inScene);
    // After the remote player's record was filled: its party panel, HUD
    // list entry and seat mark (Stage::SetupRemotePlayer).
    virtual void SetupRemotePlayer(Actor* actor, int seat);
    virtual void RemoveRemotePlayer(uint32_t id);
    virtual void ShowRemotePlayer(uint32_t id, const float* pos3, float heading, const uint8_t* flags5);
    virtual void HideRemotePlayer(uint32_t id);
    virtual void ShowChat(uint32_t id, const char* text);
    // Lookups by entity id (none without a stage); null when unknown.
    virtual ActorStats* FindPlayerStats(uint32_t id);
    virtual Actor* FindPartyMember(uint32_t id);
    virtual Actor* FindNpc(uint32_t id);
    // What the snapshots last showed of a player or server character,
    // kept by the stage's cast beside it: null when the stage holds none
    // with that id. The characters themselves come and go only through the
    // create and remove operations here.
    virtual ReportedStatus* PlayerReport(uint32_t id);
    virtual ReportedStatus* NpcReport(uint32_t id);
    // Each other player (server character) the stage holds, with its report.
    using ReportVisitor = std::function<void(uint32_t id, ReportedStatus& report)>;
    virtual void ForEachPlayerReport(const ReportVisitor& visit);
    virtual void ForEachNpcReport(const ReportVisitor& visit);
    // Bit 15: a server character; the own id: the local player; else a party member.
    Actor* ResolveEntity(uint32_t id);
    // Snapshot records.
    virtual void ApplyPlayerState(const gamelink::SnapshotRecord& record);
    virtual void QueuePlayerHits(const gamelink::SnapshotRecord& record);
    virtual void QueueLocalHits(const gamelink::SnapshotRecord& record);
    virtual void ApplyNpcState(const gamelink::SnapshotRecord& record);
    virtual void QueueNpcHits(const gamelink::SnapshotRecord& record);
    virtual void ApplySceneObjectState(const gamelink::SnapshotRecord& record);
    // Server characters: null when the character number has no table row
    // (there is no file to load) or the stage has no room for it.
    virtual Actor* CreateRemoteCharacter(uint32_t id, int character, const float* pos3, float heading,
                                         ActorAction action);
    virtual void RemoveNpc(uint32_t id);
    // Scene objects of the stage by slot: placed and shown by the scene states.
    // Slots the stage does not have, or empty ones, are skipped.
    virtual void PlaceSceneObject(int slot, uint32_t entityId, int shown, int keepShown, const float* pos3);
    // The i-th movable (kind 3) trigger object moved to a position; false past the last.
    virtual bool PlaceMovable(int i, const float* pos3);
    // The stage's ping display shows the link's average round trip.
    virtual void ShowPing(uint32_t milliseconds);
    // A lost link ends a showing loading screen and a running slide show.
    virtual void HideLoadingScreen();
    virtual void StopSlideShow();
    // Remote players' smoothing starts over after a scene's states.
    virtual void ResetRemoteSmoothing();

    // Level and play.
    virtual void EnterLevel(int level) { world_.EnterLevel(level); }
    virtual void TakeSeat(int seat) { world_.TakeSeat(seat); }
    virtual void StartVersusGame(int level) { world_.StartVersusGame(level); }
    virtual void ResetNpcsAndEquipmentSet() { world_.Actions().ResetNpcsAndEquipmentSet(); }
    virtual void SetStatusFlag(int index, int on) {
        if (on)
            world_.Actions().StartStatusEffect(index);
        else
            world_.Actions().EndStatusEffect(index);
    }
    // One status icon (0..4) of a head-up panel (0 the local player, 1..3 the
    // party), the others hidden; -1 hides them all.
    virtual void ShowHudStatusIcon(int panel, int icon);
    // A number of `style` rising over the character (nothing without one).
    virtual void ShowFloatingNumber(Actor* actor, int value, int style);
    virtual void ApplyStartTimer(int n, float seconds, const char* label, int value) {
        world_.Timers().ApplyStart(n, seconds, label, value);
    }
    virtual void ApplyStopTimer(int n) { world_.Timers().ApplyStop(n); }
    virtual void ApplyStartRace(float time) { world_.Actions().ApplyStartRace(time); }
    virtual void ApplyEndRace(int /*result*/) { world_.Actions().ApplyEndRace(); }
    virtual void RunAuto(int n) { world_.RunAuto(n); }
    virtual void SpawnMarkerEffect(const char* name, int code) { world_.SpawnMarkerEffect(name, code); }
    virtual void QueueTalkLabel(const char* label) { world_.QueueTalkLabel(label); }
    virtual void RefreshMissionNotes() { world_.RefreshMissionNotes(); }
    // Runs the talk host's "AUTOCHECK" talk (nothing without a level's talks).
    virtual void RunAutoCheck();
    // The talk label of the monster-group table's row named `group` (the
    // first whose name matches byte for byte); false when none.
    virtual bool FindMonsterGroupLabel(const char* group, std::string* label);
    // The kind cell of an item's record (-1 without one).
    virtual int ItemKind(int type, int id);

    // Script-driven things of the scene, by name.
    // Dropped items: `picker` -1 is the local player.
    virtual void PickUpDroppedItem(int picker, int groundId);
    virtual void AddDroppedItem(int type, int id, const float* pos3, int groundId, int amount) {
        world_.Drops().Add(type, id, pos3, groundId, amount);
    }
    virtual void RemoveDroppedItem(int groundId) { world_.Drops().Remove(groundId); }
    virtual void SetNpcVisible(const char* name, int shown) { world_.Actions().ShowNpc(name, shown); }
    virtual void SetNpcWeaponVisible(const char* name, int shown) {
        world_.Actions().ShowNpcWeapon(name, shown);
    }
    virtual void ApplyObjectState(const char* name, int state) {
        world_.Actions().ApplyObjectState(name, state);
    }
    virtual void ApplyObjectPose(const char* name, int pose) { world_.Actions().ApplyObjectPose(name, pose); }
    virtual void ApplyTrap(const char* name) { world_.Actions().ApplyTrap(name); }
    virtual void SetBlock(const char* name, int blocked) { world_.Actions().ApplyBlock(name, blocked); }
    // Every player to the named marker (or the position when there is none).
    virtual void TeleportAllPlayers(const float* pos3, const char* markerName) {
        world_.Actions().TeleportAllPlayers(pos3, markerName);
    }
    // "NPC_MARKER" to the marker, or to the position when one is given.
    virtual void SetNpcPosition(const char* text, const float* pos3OrNull);

    uint8_t joined = 0;
    int32_t ownPlayerId = -1;
    std::array<uint32_t, 8> gameSettings{};
    int32_t gameTimeSeconds = 0;

  private:
    GameWorld& world_;
    int active_ = 1;
    // Resolves the first hit attackers and queues the record's hits on
    // `target`; `npcTarget` limits attackers to the local player and the
    // party and clears the combo's advance step for a guard by the local
    // player; `attach` attaches the smoother to the first found attacker.
    void QueueHits(Actor* target, const gamelink::SnapshotRecord& record, bool npcTarget, bool attach,
                   bool local);
    void Attach(Actor* actor, const Actor* to, const float* point, ActorAction action);
    void StartTargetedAction(Actor* actor, const gamelink::SnapshotRecord& record, ActorAction action,
                             bool npcAttacker);
};
