// The characters and slots of the stage's current region: the local player,
// the other players with their party records and the party panels they take,
// the server characters (each player and server character with what the
// snapshots last showed of it), the props and trigger objects with their counts,
// the dropped items and the level's object numbers. The slot views let
// callers reach what a slot holds; a slot is filled or emptied through the
// setters, which ignore a slot out of range.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "game/stage/dropped_items.h"
#include "game/stage/region.h"
#include "game/stage/reported_status.h"
#include "game/stage/stage_content.h"

class StageCast {
  public:
    static constexpr int kRemotePlayers = 3, kMaxProps = 60, kMaxNpcs = 64, kMaxTriggers = 512,
                         kMaxItems = 300, kObjectSlots = 60;

    StageCast();

    Actor* Player() const { return player_.get(); }
    void SetPlayer(std::unique_ptr<Actor> actor) { player_ = std::move(actor); }
    std::unique_ptr<Actor> TakePlayer() { return std::move(player_); }

    std::span<const std::unique_ptr<Actor>> RemotePlayers() const { return remotePlayers_; }
    void SetRemotePlayer(int i, std::unique_ptr<Actor> actor);
    std::span<const std::unique_ptr<Actor>> Npcs() const { return npcs_; }
    void SetNpc(int i, std::unique_ptr<Actor> actor);
    // The server character in slot `i`, taken out of the stage.
    std::unique_ptr<Actor> TakeNpc(int i);
    // What the snapshots last showed of the player or server character in
    // slot `i`: it starts afresh whenever the slot is filled or emptied.
    // Null out of range.
    ReportedStatus* PlayerReport(int i);
    ReportedStatus* NpcReport(int i);
    // The first empty slot; -1 when every one is taken.
    int FreeRemotePlayerSlot() const;
    int FreeNpcSlot() const;

    // The other players' records, seats 0..2: null before the stage's Init.
    std::span<const std::unique_ptr<ActorStats>> PartyRecords() const { return partyRecords_; }
    void SetPartyRecord(int i, std::unique_ptr<ActorStats> record);
    // Whether party panel `panel` (1..3) shows a player; 0 outside the range.
    int32_t PanelTaken(int panel) const;
    void SetPanelTaken(int panel, int32_t on);

    std::span<const std::unique_ptr<Actor>> Props() const { return props_; }
    int32_t PropCount() const { return propCount_; }
    // Slot `i` holds `actor` (null empties it); the count is the caller's.
    void SetProp(int i, std::unique_ptr<Actor> actor);
    void SetPropCount(int32_t n) { propCount_ = n; }
    std::span<const std::unique_ptr<StageTrigger>> TriggerObjects() const { return triggerObjects_; }
    int32_t TriggerObjectCount() const { return triggerObjectCount_; }
    void SetTriggerObject(int i, std::unique_ptr<StageTrigger> t);
    void SetTriggerObjectCount(int32_t n) { triggerObjectCount_ = n; }
    std::span<const std::unique_ptr<DroppedItem>> DroppedItems() const { return droppedItems_; }
    void SetDroppedItem(int i, std::unique_ptr<DroppedItem> item);
    // Whether a drop has a free slot, and a drop put in the first one (false
    // with the drop let go when there is none).
    bool HasRoomForDrop() const;
    bool AddDroppedItem(std::unique_ptr<DroppedItem> item);
    // The dropped item in slot `i`, taken out; the stage's marks are the
    // stage's to clear (Stage::TakeDroppedItem does both).
    std::unique_ptr<DroppedItem> TakeDroppedItem(int i);

    // The object numbers of the level's 60 object slots; -1 where none is.
    int32_t ObjectNumber(int i) const { return i >= 0 && i < kObjectSlots ? objectNumbers_[i] : -1; }
    void SetObjectNumber(int i, int32_t n) {
        if (i >= 0 && i < kObjectSlots) objectNumbers_[i] = n;
    }

    // The region's props and trigger objects with their counts, moved into
    // the stage's slots, or back into the region being left.
    void TakeObjectsFrom(Region& region);
    void PutObjectsIn(Region& region);
    // Each character released and gone: the player, the props (count 0),
    // the other players, the server characters.
    void ReleaseCharacters();
    void ReleaseNpcs();
    // The trigger objects (count 0) and the dropped items released from
    // scene graph `graph` and gone.
    void ReleaseTriggerObjects(uint32_t graph);
    void ReleaseDroppedItems(uint32_t graph);

  private:
    std::unique_ptr<Actor> player_;
    std::unique_ptr<Actor> remotePlayers_[kRemotePlayers];
    ReportedStatus playerReports_[kRemotePlayers];
    std::unique_ptr<Actor> props_[kMaxProps];
    int32_t propCount_ = 0;
    std::unique_ptr<Actor> npcs_[kMaxNpcs];
    ReportedStatus npcReports_[kMaxNpcs];
    std::unique_ptr<StageTrigger> triggerObjects_[kMaxTriggers];
    int32_t triggerObjectCount_ = 0;
    std::unique_ptr<DroppedItem> droppedItems_[kMaxItems];
    std::unique_ptr<ActorStats> partyRecords_[kRemotePlayers];
    int32_t panelTaken_[kRemotePlayers] = {};
    int32_t objectNumbers_[kObjectSlots];
};
