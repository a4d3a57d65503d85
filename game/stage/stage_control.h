// The local player's control on the stage: this frame's input bits, whether
// it walks, the way it turns to and how fast, the object it carries with its
// aim, and the clock of the hazard checks. The world writes the input, the
// aim and the turn rate; the stage's step reads them and writes the rest.
#pragma once

#include <cstdint>

#include "game/stage/carry_view.h"

class Actor;

class StageControl {
  public:
    uint32_t InputBits() const { return inputBits_; }
    void SetInputBits(uint32_t bits) { inputBits_ = bits; }
    // 1 while the input walks the player this frame.
    int32_t Moving() const { return moving_; }
    void SetMoving(int32_t on) { moving_ = on; }
    const float* DesiredDirection() const { return desiredDirection_; }
    // Where the player turns to walk; all zero: nowhere.
    void SetDesiredDirection(float x, float y, float z);
    // The share of the turn to the desired direction taken each frame.
    float TurnFactor() const { return turnFactor_; }
    void SetTurnFactor(float f) { turnFactor_ = f; }
    // The input, the walk and the way to turn forgotten (a region entered).
    void Stop();

    int32_t Carrying() const { return carrying_; }
    const CarriedObject& Carried() const { return carried_; }
    // The carry view's camera: the current scene's.
    void SetCarryCamera(uint32_t camera) { carried_.camera = camera; }
    // The carry view takes `carrier` (0 when it already carries).
    int StartCarrying(Actor* carrier);
    // The carry view lets go (0 when nothing is carried).
    int StopCarrying();
    float CarryTilt() const { return carryTilt_; }
    float CarrySwing() const { return carrySwing_; }
    // The carried object aimed at `tilt` and `swing`: the carry view turns by the change.
    void AimCarried(float tilt, float swing);
    // The carried object's glide and hold, one frame on.
    void StepCarried(float dt) { carried_.Update(dt); }

    int32_t HazardChecks() const { return hazardChecks_; }
    void CountHazardCheck() { ++hazardChecks_; }
    // Seconds since the last hazard check. Leaving a level does not reset
    // it: the clock runs on into the next one.
    float HazardClock() const { return hazardClock_; }
    void SetHazardClock(float seconds) { hazardClock_ = seconds; }
    // The clock `dt` (1/30 s frames) on; true when a check is due (past 5 s).
    bool AdvanceHazardClock(float dt);

  private:
    uint32_t inputBits_ = 0;
    int32_t moving_ = 0;
    float desiredDirection_[3] = {0, 0, 0};
    float turnFactor_ = 0.5f;
    int32_t carrying_ = 0;
    CarriedObject carried_;
    float carryTilt_ = 0.0f, carrySwing_ = 0.0f;  // the carried object's aim
    int32_t hazardChecks_ = 0;
    float hazardClock_ = 0.0f;
};
