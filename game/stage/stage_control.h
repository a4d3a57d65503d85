// The local player's control on the stage: this frame's commands, whether
// it walks, the way it turns to and how fast, the object it carries with its
// aim, and the clock of the hazard checks. The world hands in the commands,
// the aim and the turn rate; the stage's step acts on them and writes the rest.
#pragma once

#include <cstdint>

#include "characters/player_commands.h"
#include "game/stage/carry_view.h"

class Actor;

class StageControl {
  public:
    // This frame's commands, until the stage's step takes them.
    const PlayerCommands& Commands() const { return commands_; }
    // The world's input hands in a frame's commands; they replace any the
    // stage's step has not taken.
    void Command(const PlayerCommands& commands) { commands_ = commands; }
    // The stage's step takes the commands once: a frame without new input
    // (the player down, a step the input skipped) neither walks nor attacks.
    PlayerCommands TakeCommands();
    // 1 while the input walks the player this frame.
    int32_t Moving() const { return moving_; }
    void SetMoving(int32_t on) { moving_ = on; }
    const float* DesiredDirection() const { return desiredDirection_; }
    // Where the player turns to walk; all zero: nowhere.
    void SetDesiredDirection(float x, float y, float z);
    // The player turns nowhere (a walk to a place given up).
    void ForgetDirection() { SetDesiredDirection(0.0f, 0.0f, 0.0f); }
    // The share of the turn to the desired direction taken each frame.
    float TurnFactor() const { return turnFactor_; }
    void SetTurnFactor(float f) { turnFactor_ = f; }
    // The commands, the walk and the way to turn forgotten (a region entered).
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
    PlayerCommands commands_;
    int32_t moving_ = 0;
    float desiredDirection_[3] = {0, 0, 0};
    float turnFactor_ = 0.5f;
    int32_t carrying_ = 0;
    CarriedObject carried_;
    float carryTilt_ = 0.0f, carrySwing_ = 0.0f;  // the carried object's aim
    int32_t hazardChecks_ = 0;
    float hazardClock_ = 0.0f;
};
