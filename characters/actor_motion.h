// The motion and action state of one character: what it does (its
// ActorAction and the clock and flags of that action), its speeds, the
// points it faces, walks and runs to, its jump and airborne state, the
// smoothing of its networked motion, root motion and the scripted motions
// (action controllers). Owned by its Actor, which drives it through these
// verbs; others read it const.
#pragma once

#include <cstdint>
#include <utility>

#include "characters/action_controllers.h"
#include "characters/motion_smoother.h"
#include "gamedata/actor_action.h"

class ActorMotion {
  public:
    ActorAction Action() const { return action_; }
    float ActionClock() const { return actionClock_; }
    float WalkSpeed() const { return walkSpeed_; }
    float RunSpeed() const { return runSpeed_; }
    float JumpSpeed() const { return jumpSpeed_; }
    float VerticalSpeed() const { return verticalSpeed_; }
    float MoveSpeed() const { return moveSpeed_; }
    float RampSpeed() const { return rampSpeed_; }
    float JumpHeight() const { return jumpHeight_; }
    uint8_t Airborne() const { return airborne_; }
    uint8_t Moving() const { return moving_; }
    int32_t RootDetached() const { return rootDetached_; }
    int32_t LockFacing() const { return lockFacing_; }
    const float* FaceToPoint() const { return faceToPoint_; }
    const float* WalkToPoint() const { return walkToPoint_; }
    const float* RunToPoint() const { return runToPoint_; }
    const float* AimOrigin() const { return aimOrigin_; }
    const float* AimDirection() const { return aimDirection_; }
    const float* FrontAtLock() const { return frontAtLock_; }
    int32_t EmoteClip() const { return emoteClip_; }
    uint8_t ActionSeq() const { return actionSeq_; }
    int32_t StanceMode() const { return stanceMode_; }
    // The last hit step played a received hit (Actor::ApplyDueHits): the
    // local control starts no attack meanwhile.
    int32_t Busy() const { return busy_; }
    // The player's control reaches it; off while a reaction or defeat runs.
    int32_t Controllable() const { return controllable_; }
    // Its entry action has played (or it never had one).
    int32_t Appeared() const { return appeared_; }
    int32_t MayMove() const { return mayMove_; }
    int32_t TransitionReached() const { return transitionReached_; }
    int32_t TransitionPassed() const { return transitionPassed_; }
    int32_t UseTransitionPose() const { return useTransitionPose_; }
    const void* LadderBottom() const { return ladderBottom_; }
    uint32_t LadderTopNode() const { return ladderTopNode_; }
    uint32_t LadderBottomNode() const { return ladderBottomNode_; }
    const MotionSmoother& Smoother() const { return smoother_; }
    const BlownAwayControl& BlownAway() const { return blownAway_; }
    const EnterDropControl& EnterDrop() const { return enterDrop_; }
    const StanceControl& Stance() const { return stance_; }
    const MagicAttackControl& MagicAttack() const { return magicAttack_; }
    const EffectLaunchControl& EffectLaunch() const { return effectLaunch_; }

    // ---- the action
    // A character made anew: free to move and controllable, appeared, on the
    // ground, no stance, no transition, not facing a lock.
    void ResetForCreate();
    // The character file's speeds and an idle action, before the model loads.
    void ResetSpeeds();
    // No point to face, walk or run to, no ladder.
    void ForgetPoints();
    void SetAction(ActorAction a) { action_ = a; }
    // A new action starts: the old one's transition flags clear; the local
    // player's sequence number counts it. The old "reached" flag is returned.
    int32_t BeginAction(bool counted);
    // The serial the owner of this character gave its current action.
    void TakeActionSerial(uint8_t serial) { actionSeq_ = serial; }
    void NextActionSeq() { ++actionSeq_; }
    void SetActionClock(float v) { actionClock_ = v; }
    // The clock moved by `d` (negative counts down); its new value.
    float AdvanceClock(float d) { return actionClock_ += d; }
    // The running clip reached its transition frame; past it, the clip ended.
    void ReachTransition() { transitionReached_ = 1; }
    void PassTransition() { transitionPassed_ = 1; }
    void SetMayMove(int32_t v) { mayMove_ = v; }
    void SetUseTransitionPose(int32_t v) { useTransitionPose_ = v; }
    void SetStanceMode(int32_t v) { stanceMode_ = v; }
    // The clip the next emote action plays.
    void ChooseEmote(int32_t clip) { emoteClip_ = clip; }
    void SetBusy(int32_t v) { busy_ = v; }
    void SetControllable(int32_t v) { controllable_ = v; }
    // Its entry action has played; until then it does not count as made.
    void Appear() { appeared_ = 1; }
    // An entry is to play again (a character brought back or dropped in).
    void AwaitEntry() { appeared_ = 0; }
    // Free to move and under control again (a player shown in the scene).
    void FreeToMove() {
        mayMove_ = 1;
        controllable_ = 1;
    }
    // Out of play: no control, no stance (a player hidden from the scene).
    void Withdraw() {
        controllable_ = 0;
        stanceMode_ = 0;
    }

    // ---- speeds, movement and the jump
    // Speeds a script or a test gives: walking, and the jump's take-off.
    void TakeSpeeds(float walk, float jump) {
        walkSpeed_ = walk;
        jumpSpeed_ = jump;
    }
    void SetRunSpeed(float s) { runSpeed_ = s; }
    // Runs at `speed` from now on, a run under way included: the pace a
    // round's rule gives (a flag carrier slowed, the others back at their
    // own) or a command asks for.
    void RunAt(float speed) {
        runSpeed_ = speed;
        if (action_ == kActRun) moveSpeed_ = speed;
    }
    void SetVerticalSpeed(float v) { verticalSpeed_ = v; }
    void SetMoveSpeed(float v) { moveSpeed_ = v; }
    // Walking or running speeds the ramp up by `step` a frame.
    void RampUp(float step) { rampSpeed_ += step; }
    void SetMoving(uint8_t v) { moving_ = v; }
    // Standing still: no speed, no ramp.
    void StopMoving();
    // Off the ground: a jump starts with the jump speed, a fall with none,
    // and either keeps at least the walking speed forward.
    void TakeOff(bool jump);
    void SetAirborne(uint8_t v) { airborne_ = v; }
    // Back on the ground: no height, not airborne.
    void Land();
    // Down at the ground's height, still airborne: the landing that follows
    // clears the flag when it ends.
    void TouchDown() { jumpHeight_ = 0.0f; }
    // One step of a ballistic flight under `gravity`: the speed falls and
    // the height moves; the height change is returned so a blocked rise
    // can be undone.
    float StepFlight(float dt, float gravity);
    void UndoRise(float d) { jumpHeight_ -= d; }
    void AddFallDistance(float d) { fallDistance_ += d; }
    void SetRootDetached(bool on) { rootDetached_ = on ? 1 : 0; }

    // ---- where it faces and goes
    void FaceTo(const float* point3);
    void WalkTo(const float* point3);
    void RunTo(const float* point3);
    // The eye it aims from and the direction it looks along (carrying an
    // object in first person).
    void AimAlong(const float* origin3, const float* direction3);
    // The front when an attack locked on, with the action's clock at 0: the
    // facing turns from it to the target over the action's first frames.
    void LockFront(float x, float y, float z);
    void SetLockFacing(int32_t v) { lockFacing_ = v; }
    void GrabLadder(const void* top, const void* bottom, uint32_t topNode, uint32_t bottomNode);

    // ---- the smoothing of networked motion
    void BindSmoother(SmoothedBody body, uint32_t carrierNode, uint32_t modelHandle) {
        smoother_.Bind(std::move(body), carrierNode, modelHandle);
    }
    void ResetSmoothing() { smoother_.Reset(); }
    void PushMotionSample(const float* position3, float heading, uint32_t stamp, int moving) {
        smoother_.PushSample(position3, heading, stamp, moving);
    }
    void PushMotionStop(const float* position3, float heading) { smoother_.PushStop(position3, heading); }
    void SmoothAttachTo(uint32_t node, const float* point, int faceAttached) {
        smoother_.AttachToNode(node, point, faceAttached);
    }
    void FollowSmoothAttachment() { smoother_.UpdateAttached(); }
    void AllowSmoothAttach(bool on) { smoother_.attachEnabled = on ? 1 : 0; }
    void KeepShownWhenStale() { smoother_.hideWhenStale = 0; }
    // A big character's smoothing leaves its attach point alone until a
    // blown-away motion ends and allows it again.
    void StayOffAttachPoint() { smoother_.attachEnabled = 0; }
    float SettleHeight() { return smoother_.SettleHeight(); }
    // Nonzero when the samples came to a stop.
    int StepSmoothing(float dt) { return smoother_.Update(dt); }

    // ---- the scripted motions; each Step* is true (nonzero) when it ended
    // What they move and play, filled by the owner once.
    void BindBody(ControlledBody body) { body_ = std::move(body); }
    const ControlledBody& Body() const { return body_; }
    void StartBlownAway(float t) { blownAway_.Start(&body_, t); }
    int StepBlownAway(float dt);
    // `steered`: the local player's character; no other coasts.
    void StartCoast(float startFrame, bool steered) { coast_.Start(&body_, startFrame, steered); }
    bool StepCoast(float dt) { return coast_.Update(dt, walkSpeed_); }
    void StartRise() {
        if (enterRise_.Start(&body_)) airborne_ = 1;
    }
    void StartDrop() {
        if (enterDrop_.Start(&body_)) airborne_ = 1;
    }
    bool StepRise(float dt) { return enterRise_.Update(dt); }
    bool StepDrop(float dt) { return enterDrop_.Update(dt); }
    void BindStance(bool ranged) { stance_.Bind(&body_, ranged); }
    // The stance change in the current stance mode.
    void StartStance() { stance_.Start(stanceMode_, transitionReached_); }
    void StepStance(float dt) { stance_.Update(dt); }
    void StartMagicAttack(int stage) { magicAttack_.Start(&body_, stage); }
    bool StepMagicAttack(float dt) { return magicAttack_.Update(dt); }
    void BindEffectLaunch() { effectLaunch_.body = &body_; }
    void QueueEffectLaunch(int partKind) { effectLaunch_.partKind = partKind; }
    bool StepEffectLaunch(float dt) { return effectLaunch_.Update(dt); }

  private:
    // Only the owner sets these fields one by one: its own actions pick the
    // speeds and heights the character file and the clips give.
    friend class Actor;
    void SetWalkSpeed(float s) { walkSpeed_ = s; }
    void SetJumpSpeed(float s) { jumpSpeed_ = s; }
    void SetJumpHeight(float h) { jumpHeight_ = h; }

    ActorAction action_ = kActIdle;  // what the character does; the link carries its number
    uint8_t actionSeq_ = 0;
    float actionClock_ = 0.0f;
    int32_t transitionReached_ = 0, transitionPassed_ = 0;
    int32_t mayMove_ = 1, useTransitionPose_ = 0;
    int32_t emoteClip_ = 0;
    int32_t stanceMode_ = 0;
    int32_t busy_ = 0;
    int32_t controllable_ = 1;
    int32_t appeared_ = 1;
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
    ControlledBody body_;
    BlownAwayControl blownAway_;
    CoastControl coast_;
    EnterRiseControl enterRise_;
    EnterDropControl enterDrop_;
    StanceControl stance_;
    MagicAttackControl magicAttack_;
    EffectLaunchControl effectLaunch_;
};
