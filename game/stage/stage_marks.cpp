/*
 * Clears the stage's non-owning pointers to nearby things and finds markers by name.
 */
#include "game/stage/stage_marks.h"

#include <strings.h>

void StageMarks::ForgetNearest() {
    nearestProp_ = nullptr;
    nearestTriggerObject_ = nullptr;
    nearestDroppedItem_ = nullptr;
}

void StageMarks::Clear() {
    ForgetNearest();
    markedThing_ = kNothing;
}

void StageMarks::ForgetDroppedItem(const DroppedItem* item) {
    if (item != nullptr && nearestDroppedItem_ == item) nearestDroppedItem_ = nullptr;
}

// The first match wins; the returned pointer can go stale once AddMarker grows the vector.
StageMarker* StageMarks::FindMarker(const char* name) {
    if (name == nullptr) return nullptr;
    for (StageMarker& m : markers_) {
        if (strcasecmp(m.name.c_str(), name) == 0) return &m;
    }
    return nullptr;
}
