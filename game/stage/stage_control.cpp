/*
 * Keeps the player's input, carry and hazard state between frames. Commands are consumed once, and
 * carrying is a two-state switch whose repeated start or stop returns 0 and changes nothing.
 */
#include "game/stage/stage_control.h"

void StageControl::SetDesiredDirection(float x, float y, float z) {
    desiredDirection_[0] = x;
    desiredDirection_[1] = y;
    desiredDirection_[2] = z;
}

PlayerCommands StageControl::TakeCommands() {
    const PlayerCommands taken = commands_;
    commands_ = PlayerCommands{};
    return taken;
}

void StageControl::Stop() {
    // Drops commands not yet taken too, so old input cannot walk the player later; carrying and
    // the hazard clock are untouched.
    commands_ = PlayerCommands{};
    moving_ = 0;
    SetDesiredDirection(0.0f, 0.0f, 0.0f);
}

int StageControl::StartCarrying(Actor* carrier) {
    if (carrying_) return 0;
    carrying_ = 1;
    carried_.Attach(carrier);
    return 1;
}

int StageControl::StopCarrying() {
    if (!carrying_) return 0;
    carried_.Release();
    carrying_ = 0;
    return 1;
}

void StageControl::AimCarried(float tilt, float swing) {
    // The carry view turns by this step's change.
    const float dYaw = swing - carrySwing_, dPitch = tilt - carryTilt_;
    carryTilt_ = tilt;
    carrySwing_ = swing;
    if (dYaw != 0.0f || dPitch != 0.0f) carried_.Turn(dYaw, dPitch, 1);
}

bool StageControl::AdvanceHazardClock(float dt) {
    // The clock counts seconds; dt comes in 1/30 s.
    hazardClock_ += dt / 30.0f;
    // Stays true until SetHazardClock lowers the clock; at dt 1 that takes about 150 calls from
    // zero.
    return hazardClock_ > 5.0f;
}
