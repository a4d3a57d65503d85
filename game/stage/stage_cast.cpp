/*
 * Holds the current region's characters, triggers and drops in fixed arrays of owning slots, so
 * filling a slot destroys what it held. Props and triggers change owner when a region is entered
 * or left: they move between these arrays and the Region, slot for slot. The bulk release methods
 * call Release on each actor and drop before destroying it, while the setters destroy the old
 * occupant without that call.
 */
#include "game/stage/stage_cast.h"

StageCast::StageCast() {
    // The array has no initializer in the class, and -1 is what ObjectNumber also answers for an
    // index out of range.
    for (int32_t& n : objectNumbers_) n = -1;
}

void StageCast::SetRemotePlayer(int i, std::unique_ptr<Actor> actor) {
    if (i < 0 || i >= kRemotePlayers) return;
    remotePlayers_[i] = std::move(actor);
    // The report belongs to the slot, not the actor: without this the newcomer would inherit what
    // was last shown of its predecessor.
    playerReports_[i] = {};
}

void StageCast::SetNpc(int i, std::unique_ptr<Actor> actor) {
    if (i < 0 || i >= kMaxNpcs) return;
    npcs_[i] = std::move(actor);
    npcReports_[i] = {};
}

std::unique_ptr<Actor> StageCast::TakeNpc(int i) {
    if (i < 0 || i >= kMaxNpcs) return nullptr;
    npcReports_[i] = {};
    // Moving out leaves the slot null, so FreeNpcSlot can hand it out again.
    return std::move(npcs_[i]);
}

ReportedStatus* StageCast::PlayerReport(int i) {
    return i >= 0 && i < kRemotePlayers ? &playerReports_[i] : nullptr;
}

ReportedStatus* StageCast::NpcReport(int i) {
    return i >= 0 && i < kMaxNpcs ? &npcReports_[i] : nullptr;
}

int StageCast::FreeRemotePlayerSlot() const {
    for (int i = 0; i < kRemotePlayers; ++i) {
        if (!remotePlayers_[i]) return i;
    }
    return -1;
}

int StageCast::FreeNpcSlot() const {
    for (int i = 0; i < kMaxNpcs; ++i) {
        if (!npcs_[i]) return i;
    }
    return -1;
}

void StageCast::SetPartyRecord(int i, std::unique_ptr<ActorStats> record) {
    if (i >= 0 && i < kRemotePlayers) partyRecords_[i] = std::move(record);
}

int32_t StageCast::PanelTaken(int panel) const {
    // Panels count from 1 and the array from 0: panel 3 reads element 2, while 0 and 4 answer 0.
    return panel >= 1 && panel <= kRemotePlayers ? panelTaken_[panel - 1] : 0;
}

void StageCast::SetPanelTaken(int panel, int32_t on) {
    if (panel >= 1 && panel <= kRemotePlayers) panelTaken_[panel - 1] = on;
}

void StageCast::SetProp(int i, std::unique_ptr<Actor> actor) {
    if (i >= 0 && i < kMaxProps) props_[i] = std::move(actor);
}

void StageCast::SetTriggerObject(int i, std::unique_ptr<StageTrigger> t) {
    if (i >= 0 && i < kMaxTriggers) triggerObjects_[i] = std::move(t);
}

void StageCast::SetDroppedItem(int i, std::unique_ptr<DroppedItem> item) {
    if (i >= 0 && i < kMaxItems) droppedItems_[i] = std::move(item);
}

bool StageCast::HasRoomForDrop() const {
    for (const auto& d : droppedItems_) {
        if (!d) return true;
    }
    return false;
}

bool StageCast::AddDroppedItem(std::unique_ptr<DroppedItem> item) {
    for (auto& d : droppedItems_) {
        if (d) continue;
        d = std::move(item);
        return true;
    }
    // With every slot taken, `item` is destroyed on return; HasRoomForDrop lets a caller ask
    // first.
    return false;
}

std::unique_ptr<DroppedItem> StageCast::TakeDroppedItem(int i) {
    if (i < 0 || i >= kMaxItems) return nullptr;
    return std::move(droppedItems_[i]);
}

void StageCast::TakeObjectsFrom(Region& region) {
    // The loop covers the whole array, not just propCount slots, so empty region slots also clear
    // the stage's and every prop keeps its index.
    for (int i = 0; i < kMaxProps; ++i) props_[i] = std::move(region.props[i]);
    propCount_ = region.propCount;
    for (int i = 0; i < kMaxTriggers; ++i) triggerObjects_[i] = std::move(region.triggerObjects[i]);
    triggerObjectCount_ = region.triggerObjectCount;
}

void StageCast::PutObjectsIn(Region& region) {
    for (int i = 0; i < kMaxProps; ++i) region.props[i] = std::move(props_[i]);
    region.propCount = propCount_;
    for (int i = 0; i < kMaxTriggers; ++i) region.triggerObjects[i] = std::move(triggerObjects_[i]);
    region.triggerObjectCount = triggerObjectCount_;
}

void StageCast::ReleaseCharacters() {
    // Release needs the live actor, so it comes before the reset that destroys it.
    if (player_) player_->Release();
    player_.reset();
    for (auto& p : props_) {
        if (p) p->Release();
        p.reset();
    }
    propCount_ = 0;
    for (auto& r : remotePlayers_) {
        if (r) r->Release();
        r.reset();
    }
    for (ReportedStatus& r : playerReports_) r = {};
    ReleaseNpcs();
}

void StageCast::ReleaseNpcs() {
    for (auto& n : npcs_) {
        if (n) n->Release();
        n.reset();
    }
    for (ReportedStatus& r : npcReports_) r = {};
}

void StageCast::ReleaseTriggerObjects(uint32_t graph) {
    // Passes the full capacity rather than the count, so triggers in slots past the count are
    // reached too.
    ReleaseTriggerList(graph, triggerObjects_, kMaxTriggers);
    triggerObjectCount_ = 0;
}

void StageCast::ReleaseDroppedItems(uint32_t graph) {
    for (auto& d : droppedItems_) {
        if (d) d->Release(graph);
        d.reset();
    }
}
