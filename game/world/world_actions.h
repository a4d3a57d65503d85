// What the script keywords do to the world's stage and the local player: the
// game link applies the other players' copies through the same operations.
// Names compare without regard to case. Owned by the world and reached
// through GameWorld::Actions; it reads the stage, the link, the game mode and
// the local player through the world's own accessors. Main thread only.
#pragma once

#include <cstdint>

class Actor;
class GameWorld;
class Stage;
class WorldLink;
struct LocalPlayerSide;

class WorldActions {
  public:
    // `local` is the owner's local player side: the held prop is let go here.
    WorldActions(GameWorld& world, LocalPlayerSide& local) : world_(world), local_(local) {}
    WorldActions(const WorldActions&) = delete;
    WorldActions& operator=(const WorldActions&) = delete;

    // A named marker: a trigger object of the current region, then of each
    // region in turn, then one of the stage's named markers.
    struct MarkerRef {
        uint32_t node = 0;
        int32_t* block = nullptr;
        int32_t* enable = nullptr;
        explicit operator bool() const { return block != nullptr; }
    };
    MarkerRef FindMarker(const char* name) const;
    // The block word of a named marker (0 when there is none), its enable
    // word, and whether the local player touches it.
    int GetMarkerBlock(const char* name) const;
    void SetMarkerEnable(const char* name, int value);
    int IsPlayerInMarker(const char* name) const;
    // An NPC among the stage's prop slots, or null.
    Actor* FindNpc(const char* name) const;
    // The stage slot of `actor` among the props, -1 when it is none.
    int PropSlotOf(const Actor* actor) const;
    // The current region's number; 0 without a stage or region.
    int CurrentRegionNumber() const;

    // An actor put at the marker (upright, lifted to drop to the ground) or
    // at the position; nothing when neither is given.
    void PlaceActor(Actor* actor, const float* position, const float* front, const float* up,
                    const char* marker);
    void ActorFaceTo(Actor* actor, const float* position, const char* marker);
    void ActorWalkTo(Actor* actor, const float* position, const char* marker);
    void ActorRunTo(Actor* actor, const float* position, const char* marker);
    void ActorPlayAct(Actor* actor, int act);
    void SetPlayerPosition(const float* position, const float* front, const float* up, const char* marker);
    void TeleportAllPlayers(const float* position, const char* marker);
    void TeleportTeamPlayers(const float* position, const char* marker);
    // An NPC shown or hidden (0); a hidden one the local player holds is let go.
    void ShowNpc(const char* name, int show);
    void ShowNpcWeapon(const char* name, int show);
    // "npc_marker": the NPC put at the marker, its smoothing started over.
    void PlaceNpcAtMarker(const char* text);
    // The marker's block word changes: 1 holds the local player back at it,
    // any other value lets it pass.
    void ApplyBlock(const char* name, int block);
    // "region_object"; states 0..4.
    void ApplyObjectState(const char* text, int state);
    // "region_object_pose_sound".
    void ApplyObjectPose(const char* text, int looping);
    // "name", "name_sound" or "name sound": a character object of the current scene.
    void ApplyTrap(const char* text);
    // Lets go of the held prop (sent to the server); nothing when none is held.
    void ReleaseHeldProp();

    // A change of the local player's attribute: only health shows, as a red
    // number over the player.
    void OnAttributeChanged(int attributeId, int change);
    // The hidden props hidden again and the local player's first equipment set.
    void ResetNpcsAndEquipmentSet();
    // The local player's shop: opened with the pointer shown, or given up.
    void OpenShop(int shopNumber);
    void CancelShop();
    // The server's count of item group `group`; 0 without a link.
    int QueryItemGroup(int group);
    // One of the local player's five status effects (0..4) begins or ends as
    // the game link reports it.
    void StartStatusEffect(int index);
    void EndStatusEffect(int index);

    // Record changes of the local player, sent first with their scope; ids,
    // items and counts the record cannot hold are refused and nothing is sent.
    void ChangeAttribute(int id, int op, int value, int scope);
    // `text` is "type_id".
    void ChangeItem(const char* text, int op, int value, int scope);
    void ChangeMoney(int op, int value, int scope);
    void EquipItem(int type, int id, int count, int slot);
    // Race variables 0..kRaceVarCount-1, only while a game mode exists.
    void ChangeRaceVar(int op, int n, int value);
    int RaceVar(int n) const;
    // The race of a versus level: started and ended here (sent, and the game
    // mode counts in or ends), or as another player started or ended it.
    void StartRace();
    void EndRace(int value);
    void ApplyStartRace(float time);
    void ApplyEndRace();

  private:
    Stage* CurrentStage() const;
    WorldLink* Link() const;

    GameWorld& world_;
    LocalPlayerSide& local_;
};
