// The motion and action state of one character: what it does (its
// ActorAction and the clock and flags of that action), its speeds, the
// points it faces, walks and runs to, its jump and airborne state, the
// smoothing of its networked motion, root motion and the scripted motions
// (action controllers). Owned by its Actor, which drives it; no other part
// reads these fields.
#pragma once

#include <cstdint>

#include "characters/action_controllers.h"
#include "characters/motion_smoother.h"
#include "gamedata/actor_action.h"

class ActorMotion {
  public:
    float WalkSpeed() const { return walkSpeed_; }
    float RunSpeed() const { return runSpeed_; }
    float JumpSpeed() const { return jumpSpeed_; }
    float VerticalSpeed() const { return verticalSpeed_; }
    float MoveSpeed() const { return moveSpeed_; }
    float JumpHeight() const { return jumpHeight_; }
    uint8_t Airborne() const { return airborne_; }
    int32_t RootDetached() const { return rootDetached_; }
    int32_t LockFacing() const { return lockFacing_; }
    const float* WalkToPoint() const { return walkToPoint_; }
    int32_t EmoteClip() const { return emoteClip_; }
    uint8_t ActionSeq() const { return actionSeq_; }
    int32_t StanceMode() const { return stanceMode_; }
    int32_t Busy() const { return busy_; }
    int32_t MayMove() const { return mayMove_; }
    int32_t TransitionReached() const { return transitionReached_; }
    const void* LadderBottom() const { return ladderBottom_; }
    const MotionSmoother& Smoother() const { return smoother_; }
    const BlownAwayControl& BlownAway() const { return blownAway_; }
    const EnterDropControl& EnterDrop() const { return enterDrop_; }
    const StanceControl& Stance() const { return stance_; }
    const MagicAttackControl& MagicAttack() const { return magicAttack_; }
    const EffectLaunchControl& EffectLaunch() const { return effectLaunch_; }

  private:
    // The owner's bodies (actor.cpp, actor_actions.cpp) step this state.
    friend class Actor;

    ActorAction action_ = kActIdle;  // what the character does; the link carries its number
    uint8_t actionSeq_ = 0;
    float actionClock_ = 0.0f;
    int32_t transitionReached_ = 0, transitionPassed_ = 0;
    int32_t mayMove_ = 1, useTransitionPose_ = 0;
    int32_t emoteClip_ = 0;
    int32_t stanceMode_ = 0;
    int32_t busy_ = 0;
    float walkSpeed_ = 2.0f, runSpeed_ = 3.7f, verticalSpeed_ = 0.0f, jumpSpeed_ = 7.0f, moveSpeed_ = 0.0f,
          rampSpeed_ = 0.0f;
    float faceToPoint_[3] = {}, walkToPoint_[3] = {}, runToPoint_[3] = {};
    float aimOrigin_[3] = {}, aimDirection_[3] = {0, 1, 0};
    float frontAtLock_[3] = {0, 1, 0};
    int32_t lockFacing_ = 0, rootDetached_ = 0;
    float jumpHeight_ = 0.0f;
    float fallDistance_ = 0.0f;
    int32_t airborneControl_ = 0;
    uint8_t airborne_ = 0;
    uint8_t moving_ = 0;
    const void* ladderTop_ = nullptr;  // trigger objects of the ladder being climbed
    const void* ladderBottom_ = nullptr;
    uint32_t ladderTopNode_ = 0, ladderBottomNode_ = 0;  // their nodes bound climbing up and down
    MotionSmoother smoother_;
    BlownAwayControl blownAway_;
    CoastControl coast_;
    EnterRiseControl enterRise_;
    EnterDropControl enterDrop_;
    StanceControl stance_;
    MagicAttackControl magicAttack_;
    EffectLaunchControl effectLaunch_;
};
