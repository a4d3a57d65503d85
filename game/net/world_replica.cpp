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
    prevFlags_ = flags_;
    flags_ = {};
    groundItems.BeginSnapshot();
    removedIds.ClearReceived();
    charactersSeen_ = 0;
}

void WorldReplica::SetFrameFlag(int i, uint8_t value) {
    if (i >= 0 && i < kFlagCount) flags_[static_cast<size_t>(i)] = value;
}

}  // namespace gamelink
