/*
 * Changes a character's action, speed, flight and ladder state in small steps that its owner
 * calls. A flight begins in TakeOff, advances with each StepFlight and ends in Land; nothing here
 * detects the ground, so the caller decides when to land.
 */
#include "characters/actor_motion.h"

#include <algorithm>

// Leaves the speeds, the action and the stored points alone; ResetSpeeds and ForgetPoints reset
// those.
void ActorMotion::ResetForCreate() {
    lockFacing_ = 0;
    mayMove_ = useTransitionPose_ = 1;
    transitionReached_ = transitionPassed_ = 0;
    jumpHeight_ = 0.0f;
    airborneControl_ = 0;
    moving_ = airborne_ = 0;
    stanceMode_ = 0;
    busy_ = 0;  // its pending hits are dropped with it
    controllable_ = appeared_ = 1;
}

void ActorMotion::ResetSpeeds() {
    walkSpeed_ = 2.0f;
    runSpeed_ = 3.7f;
    verticalSpeed_ = 0.0f;
    jumpSpeed_ = 7.0f;
    moveSpeed_ = rampSpeed_ = 0.0f;
    action_ = kActIdle;
}

void ActorMotion::ForgetPoints() {
    ladderTop_ = ladderBottom_ = nullptr;
    for (int i = 0; i < 3; ++i) faceToPoint_[i] = walkToPoint_[i] = runToPoint_[i] = 0.0f;
}

int32_t ActorMotion::BeginAction(bool counted) {
    // Read before the clear below, or the caller would always get 0.
    const int32_t reached = transitionReached_;
    transitionReached_ = transitionPassed_ = 0;
    if (counted) ++actionSeq_;
    return reached;
}

void ActorMotion::StopMoving() {
    moveSpeed_ = rampSpeed_ = 0.0f;
    moving_ = 0;
}

void ActorMotion::TakeOff(bool jump) {
    airborne_ = 1;
    verticalSpeed_ = jump ? jumpSpeed_ : 0.0f;
    // Keeps a faster run-up: moving at 3.7 stays 3.7, while a standing start gets walkSpeed_, 2.0
    // by default.
    moveSpeed_ = std::max(moveSpeed_, walkSpeed_);
}

void ActorMotion::Land() {
    jumpHeight_ = 0.0f;
    airborne_ = 0;
    airborneControl_ = 0;
}

float ActorMotion::StepFlight(float dt, float gravity) {
    // Needs the speed from before this step, so it comes first. With speed 7, gravity 10 and dt
    // 0.1 the rise is 0.7 - 0.05 = 0.65, and the speed then drops to 6.
    const float d = verticalSpeed_ * dt - 0.5f * gravity * dt * dt;
    verticalSpeed_ -= gravity * dt;
    jumpHeight_ += d;
    return d;
}

void ActorMotion::FaceTo(const float* point3) {
    std::copy(point3, point3 + 3, faceToPoint_);
}

void ActorMotion::WalkTo(const float* point3) {
    std::copy(point3, point3 + 3, walkToPoint_);
}

void ActorMotion::RunTo(const float* point3) {
    std::copy(point3, point3 + 3, runToPoint_);
}

void ActorMotion::AimAlong(const float* origin3, const float* direction3) {
    std::copy(origin3, origin3 + 3, aimOrigin_);
    std::copy(direction3, direction3 + 3, aimDirection_);
}

void ActorMotion::LockFront(float x, float y, float z) {
    frontAtLock_[0] = x;
    frontAtLock_[1] = y;
    frontAtLock_[2] = z;
    actionClock_ = 0.0f;
}

void ActorMotion::GrabLadder(const void* top, const void* bottom, uint32_t topNode, uint32_t bottomNode) {
    ladderTop_ = top;
    ladderBottom_ = bottom;
    ladderTopNode_ = topNode;
    ladderBottomNode_ = bottomNode;
}

int ActorMotion::StepBlownAway(float dt) {
    // Without a body, mayMove_ stays as it was. Otherwise even the step that reports the end
    // clears it, so the caller has to allow movement again.
    if (blownAway_.body == nullptr) return 0;
    const int result = blownAway_.Update(dt, smoother_);
    // Flying, sliding or lying, it may not walk.
    mayMove_ = 0;
    return result;
}
