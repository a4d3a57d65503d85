// The stage's marks: the named markers of the level and what the action key
// would use now (the nearest prop, trigger object and dropped item in front
// of the player, and which of them the markers show). The stage chooses them
// each frame; everything it frees is forgotten here first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Actor;
class DroppedItem;
struct StageTrigger;

struct StageMarker {
    std::string name;
    uint32_t node = 0;
    int32_t block = 0;
    int32_t enable = 0;
};

class StageMarks {
  public:
    // What the markers show.
    enum Thing : int32_t { kNothing = 0, kProp = 1, kItem = 2, kTriggerObject = 3 };

    Actor* NearestProp() const { return nearestProp_; }
    StageTrigger* NearestTriggerObject() const { return nearestTriggerObject_; }
    DroppedItem* NearestDroppedItem() const { return nearestDroppedItem_; }
    void SetNearestProp(Actor* a) { nearestProp_ = a; }
    void SetNearestTriggerObject(StageTrigger* t) { nearestTriggerObject_ = t; }
    void SetNearestDroppedItem(DroppedItem* d) { nearestDroppedItem_ = d; }
    int32_t MarkedThing() const { return markedThing_; }
    void SetMarkedThing(int32_t thing) { markedThing_ = thing; }
    // The nearest things forgotten; what is marked stays until the next choice.
    void ForgetNearest();
    // The nearest things and what is marked forgotten.
    void Clear();
    // A drop going away: no mark may point at it after.
    void ForgetDroppedItem(const DroppedItem* item);

    void AddMarker(const StageMarker& marker) { markers_.push_back(marker); }
    // The marker of that name (any case); null when there is none.
    StageMarker* FindMarker(const char* name);

  private:
    std::vector<StageMarker> markers_;
    Actor* nearestProp_ = nullptr;
    StageTrigger* nearestTriggerObject_ = nullptr;
    DroppedItem* nearestDroppedItem_ = nullptr;
    int32_t markedThing_ = kNothing;
};
