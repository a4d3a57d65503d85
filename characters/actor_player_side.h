// What the game world and the stage keep on a character, the local player
// above all: the group node the follow camera looks at, the hit a combo
// waits on, the count and value of its revivals, and for props whether the
// action key may talk to them. Owned by its Actor, which destroys the camera
// node with its model.
#pragma once

#include <cstdint>

class ActorPlayerSide {
  public:
    uint32_t CameraTarget() const { return cameraTarget_; }
    void SetCameraTarget(uint32_t v) { cameraTarget_ = v; }
    int32_t PendingHit() const { return pendingHit_; }
    void SetPendingHit(int32_t v) { pendingHit_ = v; }
    uint8_t RevivalCount() const { return revivalCount_; }
    int32_t RevivalValue() const { return revivalValue_; }
    // One revival more, its value full.
    void CountRevival() {
        ++revivalCount_;
        revivalValue_ = 100;
    }
    // Props: 1 or 2 when the action key may talk to them.
    int32_t MoveMode() const { return moveMode_; }
    void SetMoveMode(int32_t v) { moveMode_ = v; }

  private:
    uint32_t cameraTarget_ = 0;
    int32_t pendingHit_ = 0;  // cleared when a combo is reset after a miss
    uint8_t revivalCount_ = 0;
    int32_t revivalValue_ = 0;
    int32_t moveMode_ = 0;
};
