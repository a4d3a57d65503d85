/*
 * Clears the per-snapshot marks before each snapshot while keeping the acknowledged sequence
 * numbers, and starts the scene-bound state afresh for a new scene.
 */
#include "game/net/world_replica.h"

namespace gamelink {

void WorldReplica::Reset(int sceneNumber) {
    scene_ = sceneNumber;
    groundItems.Reset();
    removedIds.Reset();
    charactersSeen_ = 0;
}

void WorldReplica::BeginFrame() {
    damage.received = false;
    reward.received = false;
    itemRefIn.ClearReceived();
    local_.Roll();
    groundItems.BeginSnapshot();
    removedIds.ClearReceived();
    charactersSeen_ = 0;
}

}  // namespace gamelink
