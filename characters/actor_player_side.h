// What the game world and the stage keep on a character, the local player
// above all: the group node the follow camera looks at, the count and value
// of its revivals, and for props whether the action key may talk to them.
// Owned by its Actor, which destroys the camera node with its model.
#pragma once

#include <cstdint>

class ActorPlayerSide {
  public:
    uint32_t CameraTarget() const { return cameraTarget_; }
    // The group node the stage made for the follow camera to look at; the
    // actor destroys it with its model and then forgets it.
    void TakeCameraTarget(uint32_t node) { cameraTarget_ = node; }
    void ForgetCameraTarget() { cameraTarget_ = 0; }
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
    // A script puts the prop in state `state`: 1 runs its own commands, 2
    // holds them as in a talk; the action key talks to it in either, in
    // none of the others.
    void EnterScriptedState(int32_t state) { moveMode_ = state; }
    // A prop the player talks to: its own commands wait, the action key
    // still reaches it.
    void HoldForTalk() { moveMode_ = 2; }

  private:
    uint32_t cameraTarget_ = 0;
    uint8_t revivalCount_ = 0;
    int32_t revivalValue_ = 0;
    int32_t moveMode_ = 0;
};
