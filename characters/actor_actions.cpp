// The numbered actions of a character: what starting each does (clip,
// speeds, flags, effects, refusals), what each does every frame while it
// lasts, and which action follows when it ends.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "characters/actor.h"
#include "characters/combo_timer.h"
#include "scene/character_model.h"
#include "scene/scene_node.h"

namespace {

// Clip numbers every character's motion data shares. An action's effect is
// filed under the number of its clip, so effects are played by these too.
constexpr int kIdleClip = 1, kWalkClip = 2, kRunClip = 3;
constexpr int kOneShot4Clip = 4, kOneShot5Clip = 5;
constexpr int kTakeOffClip = 6, kAirClip = 7, kLandClip = 8;
constexpr int kHoldObjectClip = 11, kHoldMoveAClip = 12, kHoldMoveBClip = 13;
constexpr int kOnLadderClip = 16, kClimbUpClip = 17, kClimbDownClip = 18, kClimbOffClip = 19;
constexpr int kArmedIdleClip = 20, kArmedWalkClip = 21;
constexpr int kFirstAttackClip = 22;  // one clip per attack stage, 22..24
constexpr int kGuardClip = 25, kKnockDownClip = 31, kReviveClip = 33;
constexpr int kGetUpAClip = 38, kGetUpBClip = 41;

// Effect numbers in the character's definition.
constexpr int kStanceGlows = 2;  // the armed stance shows two glows
// The index here is also the slot number in StanceEffectOn(), so slot 0 tracks effect 23 and slot
// 1 effect 24. UpdateStanceEffects turns the two off under different conditions, so their order
// matters.
constexpr int kStanceEffects[kStanceGlows] = {23, 24};
constexpr int kDropEffect = 20, kAppearEffect = 21, kRiseEffect = 22;
constexpr int kRestEffect = 27, kItemWarpEffect = 30;

// Stance modes (ActorMotion::StanceMode): 2 is the armed stance.
constexpr int32_t kPlainStance = 0, kArmedStance = 2;

// Walk speeds in units per frame; armed, the character steps slowly.
constexpr float kBareWalkSpeed = 2.3f, kArmedWalkSpeed = 2.0f, kArmedStepSpeed = 0.8f;

constexpr float kFadeFrames = 60.0f;      // a fade out or an appearance
// The clock has to pass kFadeFrames, so at 1.2 per frame an appearance lasts 60 / 1.2 = 50 frames.
constexpr float kAppearRate = 1.2f;       // an appearance runs a little faster than the clock
constexpr float kItemWarpFrames = 40.0f;  // the item warp's effect before the character goes
constexpr int32_t kReviveHealth = 100;

// Ladder geometry: the climb stops this far below the top node, and the
// character steps off the bottom this high and this far back (or, at the
// top, this far forward and up) before it is put on the ground.
constexpr float kLadderTopMargin = 30.0f;
constexpr float kLadderStepOffHeight = 30.0f, kLadderStepOffBack = 10.0f;
constexpr float kClimbOffForward = 30.0f, kClimbOffUp = 40.0f;

constexpr float kRadianInDegrees = 57.29578f;
// A face-to turn under this many degrees is made at once; a larger one turns
// a tenth of the way per frame.
constexpr float kFaceToSnapDegrees = 100.0f, kFaceToTurnRate = 0.1f;
// A walk-to arrives within this many steps, so the last step never overshoots.
constexpr float kArriveSteps = 1.2f;

// What ActorMotion::StepBlownAway reports at the end of the flight.
constexpr int kBlownAwaySlidOut = 1, kBlownAwayStopped = 2;
constexpr float kGravity = 0.49f;

// World position of a node. A handle that no longer resolves gives the origin, which a caller
// cannot tell from a node that really stands there.
Vec3 PositionOf(uint32_t n) {
    Vec3 p{0, 0, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(&p, nullptr, nullptr);
    return p;
}
// World facing of a node, or +y when the handle does not resolve, so callers have a usable
// direction either way.
Vec3 FrontOf(uint32_t n) {
    Vec3 f{0, 1, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(nullptr, &f, nullptr);
    return f;
}
// Turns a node about the vertical towards (x, y), keeping it upright. Any length will do as input:
// StepGoTo passes the whole distance to its goal, StepTargetedFacing a unit vector or a blend of
// two.
void Face(uint32_t n, float x, float y) {
    // A vector shorter than 1e-5 has no usable direction, so the node keeps the facing it has.
    // This covers a goal right under the character and two opposite directions that cancel out in
    // a blend.
    if (x * x + y * y < 1e-10f) return;
    float f[3] = {x, y, 0.0f}, up[3] = {0, 0, 1};
    SceneNodeHandle(n).SetWorldPose(nullptr, f, up);
}

// One emote clip and the chat words that start it. Unused places in `words` are null and are
// skipped by the search; the goodbye emote fills all five.
struct Emote {
    int clip;
    const char* words[5];
};
// Words are stored in upper case because PlayEmote raises the typed line before comparing; a
// lower-case entry here would not match. The first match in table order wins, so a word should
// stand under one clip.
constexpr Emote kEmotes[] = {
    {51, {"/WAVE", "/:)", "/W"}},
    {52, {"/BOW", "/B"}},
    {53, {"/GOODBYE", "/BYE", "/86", "/881", "/81"}},
    {54, {"/CHEER", "/:P", "/CH"}},
    {55, {"/YES", "/Y"}},
    {56, {"/NO", "/N"}},
    {57, {"/SORRY", "/><", "/SO"}},
    {58, {"/LAUGH", "/:D", "/L", "/^^"}},
    {59, {"/CRY", "/:'(", "/C"}},
    {60, {"/SIGH", "/:[", "/S"}},
    {61, {"/CLAP", "/CL"}},
    {62, {"/ANGRY", "/:(", "/A"}},
    {63, {"/FOLLOW", "/F"}},
    {64, {"/SLEEPY", "/:O", "/SL"}},
    {65, {"/THINK", "/T"}},
};

}  // namespace

// ---------------------------------------------------------------- starting actions

void Actor::StartAction(ActorAction a, float startFrame) {
    // Tested before anything is touched: the steps below reattach the root, reveal the character
    // and change its glows, and a refused action must leave these as they were.
    if (RefusesAction(a)) return;
    // `reached` says whether the running clip had got to its transition frame. It is fetched
    // before the old action is left and goes to the two groups that blend into an idle clip.
    const int reached = motion_.BeginAction(identity_.Kind() == ActorIdentity::kLocalPlayer);
    // Leaving comes before starting because both handle the root: an attack cut short gives its
    // root back here, and the new action may then detach it again for its own clip. The other way
    // round, the new clip would lose its root motion.
    LeavePreviousAction(a);
    // This reads the stance mode as it was before the new action's own start. A take-off sets the
    // plain stance later, in StartMovement, so glows that were on go out with the action after it,
    // not with the take-off.
    UpdateStanceEffects(a);
    // Each action belongs to exactly one of these; the first that knows it
    // starts it.
    if (StartMovement(a, reached) || StartScripted(a) || StartFight(a, startFrame, reached) ||
        StartDownAndUp(a, startFrame))
        return;
    StartOther(a, startFrame);
}

// Asks without side effects whether `a` may start now. It goes by the action currently set, so a
// caller that calls SetAction() first changes the answer for the checks below.
bool Actor::RefusesAction(ActorAction a) const {
    // Values past the table (only a cast makes one), and the actions that
    // only other steps start, do nothing.
    if (a < kActIdle || a > kActLast || a == kActLaunchEffects || IsHitReaction(a)) return true;
    // Refusals change nothing at all.
    if (a == kActIdle && identity_.Kind() != ActorIdentity::kLocalPlayer && motion_.Action() == kActIdle)
        return true;
    if (a == kActTakeOff && motion_.Action() == kActJump) return true;
    // An entrance belongs to a character that has not appeared yet; one already in the scene would
    // otherwise drop in, fade in or rise a second time.
    if (IsEntryAction(a) && motion_.Appeared()) return true;
    // Someone standing idle has no motion left to slow down.
    return a == kActCoast && motion_.Action() == kActIdle;
}

void Actor::LeavePreviousAction(ActorAction a) {
    // A clip with root motion can be interrupted halfway, before the step that plays it would have
    // reattached the root.
    if (motion_.RootDetached()) AttachRoot();
    if (!IsActionIn(a, kActJump, kActFall) && motion_.Airborne()) ResetLanding();
    // An ordinary action, such as a walk, may be the first thing a character is told to do. It
    // then counts as appeared and is shown at once, as no entrance will do that for it.
    if (!motion_.Appeared() && !IsEntryAction(a)) {
        motion_.Appear();
        SetVisible(1);
    }
}

// Brings glows and drawn weapons in line with the stance. In the armed stance both glows are made
// to burn; in another stance slot 0 goes out unless the stance is just changing, and slot 1 and
// the weapons go unless an attack is starting.
void Actor::UpdateStanceEffects(ActorAction a) {
    if (motion_.StanceMode() == kArmedStance) {
        for (int i = 0; i < kStanceGlows; ++i) {
            // The glows loop, so starting one that is already on would add a second copy with each
            // new action.
            if (presentation_.StanceEffectOn(i)) continue;
            StartEffect(kStanceEffects[i], 1);
            presentation_.SetStanceEffectOn(i, true);
        }
        return;
    }
    if (a != kActStanceChange && presentation_.StanceEffectOn(0)) {
        StopEffect(kStanceEffects[0]);
        presentation_.SetStanceEffectOn(0, false);
    }
    // The range runs from the first plain attack to the last targeted one. Inside it the weapons
    // stay as they are, so a chain begun outside the armed stance can keep them out from stage to
    // stage.
    if (!IsActionIn(a, kActAttack1, kActTargetAttack3)) {
        if (presentation_.StanceEffectOn(1)) StopEffect(kStanceEffects[1]);
        presentation_.SetStanceEffectOn(1, false);
        equipment_.SetArmed(0);
    }
}

// Starting a walk or climb that already plays leaves its frame alone, so the legs do not jump
// back. Actions that must restart, such as emotes, attacks and a knock-down, call PoseClip
// directly.
void Actor::SwitchClip(int clip) {
    if (CurrentClip() != clip) PoseClip(clip, 0);
}

// Idle is the common way back to normal: it drops the targets and the lock, and gives back
// movement, control and being a target. Actions that take these away, such as a guard, a get-up or
// an attack, count on ending here.
void Actor::StartIdle(int reached) {
    // UpdateStanceEffects has run by now and put the weapons away outside the armed stance, so a
    // character idles in clip 20 only while still armed and in clip 1 otherwise.
    const int idleClip = equipment_.Armed() ? kArmedIdleClip : kIdleClip;
    if (CurrentClip() != idleClip) BlendInto(idleClip, reached);
    motion_.StopMoving();
    combat_.ClearTargets();
    combat_.LockOn(nullptr);
    motion_.SetMayMove(1);
    motion_.SetControllable(1);
    combat_.SetTargetable(1);
    presentation_.FadeTrails();
    StopActionEffect();
    motion_.SetAction(kActIdle);
}

bool Actor::StartMovement(ActorAction a, int reached) {
    switch (a) {
        case kActIdle:
            StartIdle(reached);
            return true;
        case kActWalk:
            motion_.SetMoving(1);
            motion_.SetMayMove(1);
            // Armed, a walk request ends up as kActArmedWalk at 2.0 units per frame. Asking for
            // kActArmedWalk itself goes through StartFight and sets 0.8 instead.
            if (!equipment_.Armed()) {
                motion_.SetWalkSpeed(kBareWalkSpeed);
                motion_.SetAction(kActWalk);
                SwitchClip(kWalkClip);
            } else {
                motion_.SetWalkSpeed(kArmedWalkSpeed);
                // Set here because no step function handles kActArmedWalk; it just loops its clip.
                // A local player's plain walk has its move speed refreshed by StepMovement in each
                // frame.
                motion_.SetMoveSpeed(kArmedWalkSpeed);
                motion_.SetAction(kActArmedWalk);
                SwitchClip(kArmedWalkClip);
            }
            return true;
        case kActRun:
            motion_.SetMoving(1);
            motion_.SetAction(kActRun);
            SwitchClip(kRunClip);
            motion_.SetMayMove(1);
            return true;
        case kActJump:
        case kActFall:
            motion_.SetAction(a);
            motion_.TakeOff(a == kActJump);
            SwitchClip(kAirClip);
            if (a == kActFall) motion_.SetStanceMode(kPlainStance);
            return true;
        case kActTakeOff:
            motion_.SetAction(kActTakeOff);
            // The character counts as in the air from the crouch on, though its height stays 0
            // until the take-off clip ends and kActJump begins.
            motion_.SetAirborne(1);
            motion_.SetJumpHeight(0.0f);
            SwitchClip(kTakeOffClip);
            motion_.SetStanceMode(kPlainStance);
            return true;
        case kActLand:
            motion_.SetAction(kActLand);
            // Airborne holds through the landing clip. The idle that follows runs
            // LeavePreviousAction, which sees the flag and calls ResetLanding.
            motion_.SetAirborne(1);
            SwitchClip(kLandClip);
            PlayActionEffect(kLandClip, 0, 1);
            motion_.SetStanceMode(kPlainStance);
            return true;
        default:
            return false;
    }
}

bool Actor::StartScripted(ActorAction a) {
    switch (a) {
        case kActClimbUp:
        case kActClimbDown:
        case kActOnLadder:
            motion_.SetAction(a);
            SwitchClip(a == kActClimbUp ? kClimbUpClip
                                        : (a == kActClimbDown ? kClimbDownClip : kOnLadderClip));
            motion_.SetStanceMode(kPlainStance);
            return true;
        case kActClimbOff:
            motion_.SetAction(kActClimbOff);
            SwitchClip(kClimbOffClip);
            // The local player is moved over the ladder's edge by the clip itself. Other
            // characters get their place from outside, so their climb-off plays without a detached
            // root.
            if (identity_.Kind() == ActorIdentity::kLocalPlayer) DetachRoot();
            motion_.SetStanceMode(kPlainStance);
            return true;
        case kActHoldMoveA:
        case kActHoldMoveB:
        case kActHoldObject: {
            // Indexed by distance from kActHoldMoveA, so the three hold actions must stay
            // consecutive in the order move A, move B, hold object. For kActHoldObject the index
            // is 2, which gives clip 11.
            static constexpr int kHoldClips[] = {kHoldMoveAClip, kHoldMoveBClip, kHoldObjectClip};
            motion_.SetAction(a);
            SwitchClip(kHoldClips[a - kActHoldMoveA]);
            PlayActionEffect(kHoldClips[a - kActHoldMoveA], 0, 1);
            return true;
        }
        case kActFaceTo:
            // No clip is switched: the character turns in whatever pose it has, and StepFaceTo
            // loops that clip during a long turn.
            motion_.SetAction(kActFaceTo);
            return true;
        case kActWalkTo:
        case kActRunTo:
            motion_.SetAction(a);
            SwitchClip(a == kActWalkTo ? kWalkClip : kRunClip);
            return true;
        case kActTalking:
            motion_.SetAction(kActTalking);
            SwitchClip(kIdleClip);
            Services().Balloons().ShowTalkText(presentation_.TalkText().c_str());
            motion_.ResetSmoothing();
            return true;
        case kActStartTalk:
            motion_.SetAction(kActStartTalk);
            Services().StartTalk(*this);
            // While this flag is set StepScripted keeps the conversation open, even if the talk
            // service already reports its end.
            presentation_.SetTalkFlag(1);
            SwitchClip(kIdleClip);
            motion_.ResetSmoothing();
            return true;
        case kActEmote:
            motion_.SetAction(kActEmote);
            PoseClip(motion_.EmoteClip(), 0);
            motion_.SetStanceMode(kPlainStance);
            return true;
        default:
            return false;
    }
}

bool Actor::StartFight(ActorAction a, float startFrame, int reached) {
    // Shared by armed idle and armed walk: free to move and act, may be targeted, locked on
    // nobody.
    auto readyToFight = [this] {
        motion_.SetMayMove(1);
        motion_.SetControllable(1);
        combat_.SetTargetable(1);
        combat_.LockOn(nullptr);
    };
    switch (a) {
        case kActArmedIdle:
            motion_.SetMoving(0);
            motion_.SetAction(kActArmedIdle);
            readyToFight();
            if (CurrentClip() != kArmedIdleClip) BlendInto(kArmedIdleClip, reached);
            return true;
        case kActArmedWalk:
            SwitchClip(kArmedWalkClip);
            motion_.SetMoving(1);
            motion_.SetWalkSpeed(kArmedStepSpeed);
            motion_.SetAction(kActArmedWalk);
            readyToFight();
            return true;
        case kActArmedApproach:
            // The approach does not call readyToFight, which would release the very target it is
            // walking up to.
            FaceToward(combat_.HeldTarget());
            motion_.SetWalkSpeed(kArmedStepSpeed);
            motion_.SetAction(kActArmedApproach);
            SwitchClip(kArmedWalkClip);
            return true;
        case kActAttack1:
        case kActAttack2:
        case kActAttack3:
            motion_.SetAction(a);
            StartAttackClip(a - kActAttack1, startFrame);
            return true;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3:
            // Unlike the plain attacks, a targeted attack does not set its action number here.
            // StartAttack and StartTargetedAction put it in place before they call StartAction.
            StartAttackClip(a - kActTargetAttack1, startFrame);
            return true;
        case kActGuard:
            motion_.SetControllable(0);
            motion_.SetAction(kActGuard);
            PoseClip(kGuardClip, startFrame);
            PlayActionEffect(kGuardClip, startFrame, 1);
            presentation_.FadeTrails();
            motion_.SetStanceMode(kPlainStance);
            return true;
        default:
            return false;
    }
}

bool Actor::StartDownAndUp(ActorAction a, float startFrame) {
    // Takes a beaten character out of the fight: queued hits are dropped so none plays on a body
    // lying down, the plate is hidden, and it can neither move, be controlled nor be targeted.
    auto outOfPlay = [this] {
        hits_.Clear();
        presentation_.ShowPlate(false, true);
        motion_.SetMayMove(0);
        motion_.SetControllable(0);
        combat_.SetTargetable(0);
    };
    switch (a) {
        case kActKnockDown:
            outOfPlay();
            motion_.SetAction(kActKnockDown);
            DetachRoot();
            PoseClip(kKnockDownClip, 0);
            PlayActionEffect(kKnockDownClip, startFrame, 1);
            return true;
        case kActVanish:
            outOfPlay();
            // kActVanish is a request, not a state that lasts. A server character goes on as
            // kActFadeOut and needs this clock for its 60 frames; other kinds are defeated at
            // once.
            motion_.SetActionClock(kFadeFrames);
            motion_.SetAction(identity_.Kind() == ActorIdentity::kServerCharacter ? kActFadeOut
                                                                                  : kActDefeated);
            return true;
        case kActFadeOut:
            hits_.Clear();
            motion_.SetMayMove(0);
            combat_.SetTargetable(0);
            motion_.SetActionClock(kFadeFrames);
            motion_.SetAction(kActFadeOut);
            return true;
        case kActBlownAway:
            motion_.SetControllable(0);
            StartBlownAway(startFrame);
            combat_.SetTargetable(0);
            presentation_.FadeTrails();
            motion_.SetStanceMode(kPlainStance);
            return true;
        case kActGetUpA:
        case kActGetUpB:
            // It can be hit again as soon as it starts to rise, but cannot walk until the clip
            // ends and StartIdle gives movement back.
            combat_.SetTargetable(1);
            motion_.SetMayMove(0);
            motion_.SetAction(a);
            PoseClip(a == kActGetUpA ? kGetUpAClip : kGetUpBClip, startFrame);
            return true;
        case kActRevive:
            combat_.SetHealth(kReviveHealth);
            motion_.SetAction(kActRevive);
            StartEffect(kAppearEffect, 0);
            PoseClip(kReviveClip, 0);
            return true;
        case kActDefeated:
            hits_.Clear();
            motion_.SetAction(kActDefeated);
            // Clears the mark that StepDefeated sets, so this defeat of a remote player is
            // reported once and later frames stay silent.
            defeatReported_ = 0;
            return true;
        default:
            return false;
    }
}

// Common start of the three entrances. The character is shown but stays out of control and out of
// reach until StepLifeChange ends the entrance with an idle, which restores both.
void Actor::StartEntry(ActorAction a) {
    motion_.SetMayMove(1);
    motion_.SetControllable(0);
    combat_.SetTargetable(0);
    motion_.SetAction(a);
    SetVisible(1);
    if (a == kActEnterDrop) {
        motion_.StartDrop();
        StartEffect(kDropEffect, 0);
    } else if (a == kActEnterAppear) {
        motion_.SetActionClock(0.0f);
        // The landing pose is where an appearing character stands.
        PoseClip(kLandClip, 0);
        StartEffect(kAppearEffect, 0);
    } else {
        motion_.StartRise();
        StartEffect(kRiseEffect, 0);
    }
}

void Actor::StartOther(ActorAction a, float startFrame) {
    switch (a) {
        case kActOneShot4:
        case kActOneShot5:
            motion_.SetAction(a);
            PoseClip(a == kActOneShot4 ? kOneShot4Clip : kOneShot5Clip, startFrame);
            motion_.SetMayMove(1);
            combat_.SetTargetable(1);
            break;
        case kActEnterDrop:
        case kActEnterAppear:
        case kActEnterRise:
            StartEntry(a);
            break;
        case kActStanceChange:
            motion_.SetAction(kActStanceChange);
            // Never ends by itself: a walk is the way out of it, so one that
            // cut a get-up short must not keep the get-up's hold.
            motion_.SetMayMove(1);
            motion_.StartStance();
            break;
        case kActCoast:
            combat_.SetTargetable(1);
            // With nothing to slow down the character goes straight to idle through a fresh
            // StartAction. A remote player coasts even so.
            if (!motion_.Moving() && identity_.Kind() != ActorIdentity::kRemotePlayer) {
                // This nested call runs the refusals and the leaving steps again, this time for
                // idle.
                StartAction(kActIdle, 0);
            } else if (motion_.Action() != kActCoast) {
                motion_.SetAction(kActCoast);
                motion_.StartCoast(startFrame, identity_.Kind() == 0);
            }
            break;
        case kActRest:
            PoseClip(kArmedIdleClip, 0);
            // No step ends kActRest: its clip plays once and the character stays in it until
            // another action starts.
            motion_.SetAction(kActRest);
            StartEffect(kRestEffect, 0);
            break;
        case kActKeepClip:
            // Changes just the number. No step function knows kActKeepClip, so StepAction goes on
            // looping whatever clip was running.
            motion_.SetAction(kActKeepClip);
            break;
        case kActItemWarp:
            hits_.Clear();
            motion_.SetMayMove(0);
            motion_.SetControllable(0);
            motion_.SetAction(kActItemWarp);
            StartEffect(kItemWarpEffect, 0);
            motion_.SetActionClock(0.0f);
            break;
        default:
            break;
    }
}

// Starts stage `i` (0 to 2) of an attack as a spell, a shot or a weapon swing. Spells run on their
// own stepper in ActorMotion, while the others play clip 22 + i with root motion.
void Actor::StartAttackClip(int i, float startFrame) {
    motion_.SetMayMove(0);
    // A magic record turns the stage into a spell, except that the third stage (i = 2) casts for
    // kind 3 alone; others play clip 24 there. The early return leaves the root attached, and
    // StepAttack picks the matching path by MagicAttack().Active().
    if (combat_.MagicRecord(i) != 0 && (i < 2 || identity_.Kind() == 3)) {
        motion_.StartMagicAttack(i);
        presentation_.FadeTrails();
        return;
    }
    const int attackClip = kFirstAttackClip + i;
    // The transition pose mixes a stage's clip with the next one's: 22 with 23, or 23 with 24. The
    // last stage has no successor, since 24 + 1 is the guard clip, hence i < 2.
    if (i < 2 && motion_.UseTransitionPose())
        PoseTransition(attackClip, attackClip + 1, startFrame);
    else
        PoseClip(attackClip, startFrame);
    DetachRoot();
    PlayActionEffect(attackClip, startFrame, 1);
    // Bit 0x100 marks a stage that shoots; StartAttack tests the same bit to let a character
    // attack that cannot fight hand to hand. Trails are left to the swings, the last case.
    if (combat_.AttackFlag(i) & 0x100) {
        LaunchProjectiles(attackClip, startFrame);
    } else if (i == 2 && (equipment_.WeaponType(0) == 10 || equipment_.WeaponType(0) == 11)) {
        LaunchMagic(attackClip, startFrame);
    } else {
        presentation_.StartTrails();
    }
}

// Starts a plain attack, or its targeted form when someone is in reach. One target gets locked on
// and faced, several are struck without a lock, and none leaves the plain attack. Other actions
// are ignored, so `stage` is 0 to 2.
void Actor::StartAttack(ActorAction attack, int /*value*/) {
    if (!IsActionIn(attack, kActAttack1, kActAttack3)) return;
    const int stage = attack - kActAttack1;
    if (!combat_.CanMelee() && !(combat_.AttackFlag(stage) & 0x100)) return;
    ActorServices& s = Services();
    // The target list is rebuilt for this attack, so the counts below must be read after this
    // call.
    s.FillTargets(*this);
    if (combat_.TargetCount() > 0) s.ClearWalkTo();
    if (combat_.TargetCount() == 0) {
        combat_.LockOn(nullptr);
        StartAction(attack, 0);
        return;
    }
    if (combat_.TargetCount() == 1) {
        // A target already held is kept, even when the list now names someone else.
        if (combat_.HeldTarget() == nullptr) combat_.LockOn(combat_.TargetAt(0).actor);
        if (combat_.HeldTarget() != nullptr) combat_.HeldTarget()->Presentation().ShowPlate(true, true);
        const Vec3 f = FrontOf(node_);
        // The present facing is saved as the start of the turn that StepTargetedFacing makes over
        // the first 10 frames of the attack.
        motion_.LockFront(f.x, f.y, f.z);
        motion_.SetLockFacing(1);
        // A locked target lets the chain move on to the next stage; without
        // one a press in the window repeats the stage.
        ComboTimer* combo = s.Combo();
        if (combo != nullptr && combo->ChainMode() && combo->CurrentStage() >= 0) combo->SetAdvanceStep(1);
    } else {
        // With several targets there is no single direction to turn to, so the lock is dropped and
        // the attack keeps its facing.
        combat_.LockOn(nullptr);
        for (int i = 0; i < combat_.TargetCount(); ++i) {
            if (combat_.TargetAt(i).actor != nullptr)
                combat_.TargetAt(i).actor->Presentation().ShowPlate(true, true);
        }
        motion_.SetLockFacing(0);
    }
    motion_.SetAction(TargetAttackAction(stage));
    StartAction(TargetAttackAction(stage), 0);
}

void Actor::StartTargetedAction(Actor* t, ActorAction a, float startFrame) {
    const Vec3 f = FrontOf(node_);
    motion_.LockFront(f.x, f.y, f.z);
    if (combat_.CanMelee()) motion_.SetLockFacing(1);
    // Locked before StartAction, because kActArmedApproach faces the held target as it starts. An
    // action whose start unlocks, such as idle, armed idle or armed walk, lets the target go
    // again.
    combat_.LockOn(t);
    motion_.SetAction(a);
    StartAction(a, startFrame);
}

void Actor::TakeReportedStance(int mode) {
    motion_.SetStanceMode(mode);
    // Only stance 2 acts at once. Leaving it takes effect with the next action that starts, when
    // UpdateStanceEffects puts out the glows and the weapons away.
    if (mode == 2) equipment_.Arm();
}

void Actor::ChangeStance(int mode) {
    motion_.SetStanceMode(mode);
    if (mode == 2) {
        ComboTimer* combo = Services().Combo();
        // While a combo is under way the weapons are left as they are; they are drawn here when
        // there is no combo timer or it is at rest.
        if (combo == nullptr || combo->StateValue() == ComboTimer::kNothing) equipment_.SetArmed(1);
        // Both slots are marked on before StartAction, so UpdateStanceEffects finds them burning
        // and does not start the effects itself.
        presentation_.SetStanceEffectOn(0, true);
        presentation_.SetStanceEffectOn(1, true);
    }
    // Also for the plain stance: UpdateStanceEffects spares slot 0 during kActStanceChange, and
    // the next action puts it out.
    if (mode >= 0) presentation_.SetStanceEffectOn(0, true);
    StartAction(kActStanceChange, 0);
}

void Actor::TurnToFace(const float* point3) {
    // The start of a face-to sets no more than the action number; StepFaceTo reads the point from
    // the motion in each frame. WalkTo and RunTo below store their goals for StepGoTo in the same
    // way.
    motion_.FaceTo(point3);
    StartAction(kActFaceTo, 0);
}

void Actor::WalkTo(const float* point3) {
    motion_.WalkTo(point3);
    StartAction(kActWalkTo, 0);
}

void Actor::RunTo(const float* point3) {
    motion_.RunTo(point3);
    StartAction(kActRunTo, 0);
}

void Actor::LoseAllHealth() {
    combat_.SetHealth(0);
    // A knock-down starts its clip from frame 0 each time, so repeated reports of zero health
    // would keep throwing the body down again.
    if (motion_.Action() != kActKnockDown && motion_.Action() != kActDefeated) KnockDown();
}

void Actor::LandWhenDown() {
    const ActorAction a = motion_.Action();
    // Height 0 alone does not mean a landing, as a jump begins there too. The character must also
    // be moving downwards, which rules out the moment it leaves the ground.
    if ((a != kActJump && a != kActLand && a != kActFall) || motion_.VerticalSpeed() >= 0.0f ||
        motion_.JumpHeight() > 0.0f)
        return;
    // StepBallistic lifts the model's root above the carrier node, not the node itself. Coming
    // down therefore means putting the root back at zero, unless a clip has it detached and moves
    // it.
    motion_.TouchDown();
    if (!motion_.RootDetached())
        SceneNodeHandle(CharacterModelHandle(equipment_.ModelHandle()).GetRootNode()).Translate(0, 0, 0, 0);
    if (motion_.Action() != kActLand) StartAction(kActLand, 0);
}

// Actions start on a change of keys, so a held key does not start the climb anew. While climbing,
// the opposite key is tested first, which turns the character round without a stop in the hanging
// pose.
bool Actor::ClimbLadder(bool up, bool down) {
    const ActorAction a = motion_.Action();
    if (a == kActOnLadder) {
        if (up)
            StartAction(kActClimbUp, 0);
        else if (down)
            StartAction(kActClimbDown, 0);
        return true;
    }
    if (a == kActClimbUp) {
        if (down)
            StartAction(kActClimbDown, 0);
        else if (!up)
            StartAction(kActOnLadder, 0);
        return true;
    }
    if (a == kActClimbDown) {
        if (up)
            StartAction(kActClimbUp, 0);
        else if (!down)
            StartAction(kActOnLadder, 0);
        return true;
    }
    // The climb-off at the top does not count as being on the ladder, so the keys cannot interrupt
    // it from here.
    return false;
}

void Actor::WalkFromStand() {
    const ActorAction a = motion_.Action();
    if (a == kActIdle || a == kActArmedIdle || a == kActStanceChange) StartAction(kActWalk, 0);
}

void Actor::StartFalling(float drop) {
    StartAction(kActFall, 0);
    motion_.AddFallDistance(drop);
}

void Actor::CoastToStand() {
    const ActorAction a = motion_.Action();
    if (!motion_.Airborne() && (a == kActWalk || a == kActRun || a == kActArmedWalk))
        StartAction(kActCoast, 0);
}

void Actor::TakeHoldOf(uint32_t node) {
    // Besides marking the hold, this is the node UpdateRemoteMotion drags along when another
    // player pushes the block.
    equipment_.HoldNode(node);
    StartAction(kActHoldObject, 0);
}

void Actor::BeginTalk() {
    playerSide_.HoldForTalk();
    StartAction(kActStartTalk, 0);
}

void Actor::PlayEmoteClip(int clip) {
    // The clip must be chosen first, since the start of kActEmote poses whatever EmoteClip()
    // returns.
    motion_.ChooseEmote(clip);
    StartAction(kActEmote, 0);
}

// The whole line has to be the emote word, in upper or lower case: "/wave" becomes "/WAVE" and
// plays clip 51, while "/wave hi" matches nothing and returns 0.
int Actor::PlayEmote(const char* line) {
    if (line == nullptr) return 0;
    std::string word(line);
    for (char& c : word) {
        // Only the letters a to z are raised; other bytes, such as parts of multi-byte characters,
        // pass unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    for (const Emote& e : kEmotes) {
        for (const char* w : e.words) {
            if (w == nullptr || word != w) continue;
            PlayEmoteClip(e.clip);
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- each frame

void Actor::Update(float dt) {
    // A pending change of equipment goes in before the step, so that this frame's action and reach
    // already work with it.
    ApplyPendingEquip();
    if (!StepAction(dt)) return;
    // A trigger prop neither fights nor shows a plate or trails, so its frame ends with its
    // action.
    if (identity_.Kind() == 2) return;
    sector_.Update();
    presentation_.Step(dt);
}

void Actor::StepBallistic(float dt) {
    // StepFlight changes the speed, so whether this frame began with a rise has to be noted
    // beforehand.
    const float before = motion_.VerticalSpeed();
    const float d = motion_.StepFlight(dt, kGravity);
    CharacterModel* m = Model();
    SceneNode* root = m != nullptr ? m->Root() : nullptr;
    // The model is raised before the blocking test so that its parts are tested at the new height.
    // If something is in the way, the rise `d` is taken back and the root is placed again.
    if (root != nullptr && !motion_.RootDetached()) root->Translate(0, 0, motion_.JumpHeight(), 0);
    if (before > 0.0f && IsBlocked()) {
        motion_.UndoRise(d);
        if (root != nullptr && !motion_.RootDetached()) root->Translate(0, 0, motion_.JumpHeight(), 0);
    }
}

// Turns an attacker towards its single target. Once the attack has reached its transition frame
// the facing is left alone.
void Actor::StepTargetedFacing(float /*dt*/) {
    if (combat_.TargetCount() != 1 || combat_.HeldTarget() == nullptr || motion_.TransitionReached()) return;
    const Vec3 p = PositionOf(node_);
    Vec3 tp = combat_.HeldTarget()->Sector().CentrePoint();
    // A reach that has no owner was not set up, so its centre means nothing and the target's node
    // stands in for it.
    if (combat_.HeldTarget()->Sector().Owner() == nullptr) tp = PositionOf(combat_.HeldTarget()->node_);
    float dx = tp.x - p.x, dy = tp.y - p.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Standing on the same spot gives no direction and would divide by zero.
    if (len < 1e-6f) return;
    dx /= len;
    dy /= len;
    // Over the first 10 frames the facing slides from the saved front to the target. With a front
    // of (0, 1), a target along (1, 0) and the clock at 4, it faces (0.4, 0.6); from 10 on it
    // looks straight at the target.
    if (motion_.ActionClock() < 10.0f) {
        const float t = motion_.ActionClock();
        Face(node_, motion_.FrontAtLock()[0] * (10.0f - t) / 10.0f + dx * t / 10.0f,
             motion_.FrontAtLock()[1] * (10.0f - t) / 10.0f + dy * t / 10.0f);
    } else {
        Face(node_, dx, dy);
    }
}

bool Actor::StepAttack(float dt) {
    if (motion_.MagicAttack().Active()) {
        if (motion_.StepMagicAttack(dt)) {
            motion_.SetStanceMode(0);
            StartAction(kActIdle, 0);
        }
        return true;
    }
    const float r = PlayRootMotion(dt);
    if (r == kClipEnded || motion_.TransitionPassed()) {
        AttachRoot();
        // The stance must be plain before idle starts. UpdateStanceEffects then puts the weapons
        // away, and StartIdle picks the bare-handed clip 1 instead of clip 20.
        motion_.SetStanceMode(0);
        StartAction(kActIdle, 0);
    }
    return true;
}

void Actor::StepHitReaction(float dt) {
    // The clock tells two phases apart: 0 while the reaction clip plays, above 0 for the pause
    // after it. A reaction must therefore begin with the clock at 0.
    if (motion_.ActionClock() == 0.0f) {
        if (PlayRootMotion(dt) != kClipEnded) return;
        AttachRoot();
        if (combat_.Health() <= 0) {
            StartAction(kActKnockDown, 0);
            return;
        }
        // The lower bound keeps the clock off 0 even when dt is 0; otherwise the next frame would
        // take the finished clip for one still playing.
        motion_.SetActionClock(std::max(dt, 1e-3f));
        return;
    }
    motion_.AdvanceClock(dt);
    // Kind 3 holds the end of its reaction until the clock passes 5 and then stands armed. Others
    // are idle in the frame after the clip.
    if (identity_.Kind() != 3)
        StartAction(kActIdle, 0);
    else if (motion_.ActionClock() > 5.0f)
        StartAction(kActArmedIdle, 0);
}

bool Actor::StepAction(float dt) {
    // Each action belongs to exactly one of these; the first that knows it
    // steps it, and an action none knows just loops its clip.
    ActionStep r = StepMovement(dt);
    if (r == ActionStep::kNotMine) r = StepScripted(dt);
    if (r == ActionStep::kNotMine) r = StepFight(dt);
    if (r == ActionStep::kNotMine) r = StepLifeChange(dt);
    if (r == ActionStep::kNotMine) AnimateLoop(dt);
    // Just two cases end the frame, both in StepLifeChange: a defeated character, and the local
    // player at the end of its item warp.
    return r != ActionStep::kEndsFrame;
}

Actor::ActionStep Actor::StepMovement(float dt) {
    ActorServices& s = Services();
    switch (motion_.Action()) {
        case kActWalk:
            // The local player's walk is the first part of a run: its ramp speed grows by the
            // acceleration step, and once it exceeds the walk speed the run takes over. Other
            // characters stay in the walk until another action starts.
            if (identity_.Kind() == ActorIdentity::kLocalPlayer) {
                motion_.SetMoveSpeed(motion_.WalkSpeed());
                motion_.RampUp(s.AccelerationStep());
                if (motion_.RampSpeed() > motion_.WalkSpeed()) {
                    StartAction(kActRun, 0);
                    break;
                }
            }
            AnimateLoop(dt);
            break;
        case kActRun:
            motion_.SetMoveSpeed(motion_.RunSpeed());
            if (motion_.RampSpeed() < motion_.RunSpeed()) motion_.RampUp(s.AccelerationStep());
            AnimateLoop(dt);
            break;
        case kActJump:
        case kActFall:
            // Nothing in this step ends a jump or fall. LandWhenDown does, once the height is used
            // up and the speed points down.
            StepBallistic(dt);
            AnimateOnce(dt);
            break;
        case kActTakeOff:
            if (AnimateOnce(dt) == kClipEnded) StartAction(kActJump, 0);
            break;
        case kActLand:
            if (AnimateOnce(dt) == kClipEnded) {
                motion_.SetJumpHeight(0.0f);
                StartAction(kActIdle, 0);
            }
            break;
        case kActClimbUp:
        case kActClimbDown:
            StepClimb(dt);
            break;
        case kActClimbOff:
            StepClimbOff(dt);
            break;
        default:
            return ActionStep::kNotMine;
    }
    return ActionStep::kGoesOn;
}

void Actor::StepClimb(float dt) {
    AnimateLoop(dt);
    // Only the local player moves itself along the ladder; the others are
    // placed from outside.
    if (identity_.Kind() != ActorIdentity::kLocalPlayer) return;
    if (motion_.Action() == kActClimbUp) {
        SceneNodeHandle(node_).MoveUp(dt * motion_.WalkSpeed(), 0);
        // A node of 0 means the ladder has no known end on that side, and the climb goes on. With
        // a top node at height 300 the climb-off starts at 270.
        if (motion_.LadderTopNode() != 0 &&
            PositionOf(node_).z >= PositionOf(motion_.LadderTopNode()).z - kLadderTopMargin)
            StartAction(kActClimbOff, 0);
        return;
    }
    SceneNodeHandle(node_).MoveUp(-dt * motion_.WalkSpeed(), 0);
    if (motion_.LadderBottomNode() == 0 || !(PositionOf(node_).z <= PositionOf(motion_.LadderBottomNode()).z))
        return;
    const Vec3 b = PositionOf(motion_.LadderBottomNode());
    // The character faces the ladder, so the step off goes backwards: 30 above the bottom node,
    // then 10 back. PlaceOnGround comes last so that it finds the ground under the final spot.
    const float at[3] = {b.x, b.y, b.z + kLadderStepOffHeight};
    SceneNodeHandle(node_).SetWorldPose(at, nullptr, nullptr);
    SceneNodeHandle(node_).MoveForward(-kLadderStepOffBack, 0, 0.0f, 0, 0);
    Services().PlaceOnGround(node_);
    StartAction(kActIdle, 0);
}

void Actor::StepClimbOff(float dt) {
    if (AnimateOnce(dt) != kClipEnded) return;
    if (identity_.Kind() == ActorIdentity::kLocalPlayer) {
        // The root is attached again before the node moves 30 forward and 40 up onto the ledge, so
        // model and node travel together. The extra height leaves room above the floor for
        // PlaceOnGround.
        AttachRoot();
        SceneNodeHandle(node_).MoveForward(kClimbOffForward, 0, 0.0f, 0, 0);
        SceneNodeHandle(node_).MoveUp(kClimbOffUp, 0);
        Services().PlaceOnGround(node_);
        StartAction(kActIdle, 0);
    } else if (motion_.RootDetached()) {
        // No idle is started for the others; they keep this action until a new one is given to
        // them.
        AttachRoot();
    }
}

void Actor::StepFaceTo(float dt) {
    const Vec3 p = PositionOf(node_), f = FrontOf(node_);
    const float dx = motion_.FaceToPoint()[0] - p.x, dy = motion_.FaceToPoint()[1] - p.y;
    // Turn() turns clockwise seen from above for positive degrees.
    const float angle = -std::atan2(f.x * dy - f.y * dx, f.x * dx + f.y * dy) * kRadianInDegrees;
    // A turn of less than 100 degrees either way is made in one go. A larger one goes in tenths:
    // at 150 degrees and dt 1 the first step is 15 degrees.
    if (std::fabs(angle) < kFaceToSnapDegrees) {
        SceneNodeHandle(node_).Turn(angle, 0);
        StartAction(kActIdle, 0);
        return;
    }
    AnimateLoop(dt);
    // The turn also counts as finished when Turn() returns something other than 0.
    if (SceneNodeHandle(node_).Turn(kFaceToTurnRate * angle * dt, 1) != 0) StartAction(kActIdle, 0);
}

void Actor::StepGoTo(float dt) {
    const bool walk = motion_.Action() == kActWalkTo;
    const float* goal = walk ? motion_.WalkToPoint() : motion_.RunToPoint();
    const float stepLength = dt * (walk ? motion_.WalkSpeed() : motion_.RunSpeed());
    const Vec3 p = PositionOf(node_);
    const float dx = goal[0] - p.x, dy = goal[1] - p.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    AnimateLoop(dt);
    // At walk speed 2.3 and dt 1 the goal is reached from 2.76 units away. The character is then
    // set exactly on it in x and y but keeps its own height.
    if (distance <= kArriveSteps * stepLength) {
        const float at[3] = {goal[0], goal[1], p.z};
        SceneNodeHandle(node_).SetWorldPose(at, nullptr, nullptr);
        StartAction(kActIdle, 0);
        if (walk) Services().ClearWalkTo();
    } else {
        // The direction is worked out anew in each frame, so a character pushed off its line still
        // heads for the goal.
        Face(node_, dx, dy);
        SceneNodeHandle(node_).MoveForward(stepLength, 1, 0.0f, 0, 1);
    }
}

Actor::ActionStep Actor::StepScripted(float dt) {
    ActorServices& s = Services();
    switch (motion_.Action()) {
        case kActFaceTo:
            StepFaceTo(dt);
            break;
        case kActWalkTo:
        case kActRunTo:
            StepGoTo(dt);
            break;
        case kActTalking:
            if (identity_.Kind() == ActorIdentity::kLocalPlayer ||
                identity_.Kind() == ActorIdentity::kRemotePlayer)
                UpdateBalloon(1.0f);
            AnimateLoop(dt);
            // Both are needed: the flag set at the start of the talk must be cleared and the
            // service must report the end.
            if (!presentation_.TalkFlag() && s.TalkEnded()) {
                s.EndTalk();
                StartAction(kActIdle, 0);
            }
            break;
        case kActStartTalk: {
            const Vec3 p = PositionOf(node_);
            // kActStartTalk lasts a single step: face the partner, drop the smoothing so that it
            // does not pull the old facing back, then talk.
            Face(node_, motion_.FaceToPoint()[0] - p.x, motion_.FaceToPoint()[1] - p.y);
            motion_.ResetSmoothing();
            StartAction(kActTalking, 0);
            break;
        }
        case kActEmote:
            if (AnimateOnce(dt) != kClipEnded) break;
            // A trigger prop emotes inside a conversation, so it goes back to
            // talking rather than to standing idle.
            if (identity_.Kind() == ActorIdentity::kTriggerProp) {
                BlendInto(kIdleClip, 0);
                // Set directly, because starting kActTalking through StartAction would show the
                // talk text again.
                motion_.SetAction(kActTalking);
            } else {
                StartAction(kActIdle, 0);
            }
            break;
        default:
            return ActionStep::kNotMine;
    }
    return ActionStep::kGoesOn;
}

Actor::ActionStep Actor::StepFight(float dt) {
    switch (motion_.Action()) {
        case kActLaunchEffects:
            if (motion_.StepEffectLaunch(dt)) StartAction(kActIdle, 0);
            break;
        case kActAttack1:
        case kActAttack2:
        case kActAttack3:
            StepAttack(dt);
            break;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3:
            // The clock is advanced first because StepTargetedFacing uses it as its progress
            // through the 10-frame turn.
            motion_.AdvanceClock(dt);
            StepTargetedFacing(dt);
            StepAttack(dt);
            break;
        case kActHit1:
        case kActHit2:
        case kActHit3:
        case kActHeavyHit1:
        case kActHeavyHit2:
        case kActHeavyHit3:
            StepHitReaction(dt);
            break;
        case kActGuard:
        case kActOneShot4:
        case kActOneShot5:
        case kActGetUpA:
        case kActGetUpB:
        case kActRevive:
            if (AnimateOnce(dt) == kClipEnded) StartAction(kActIdle, 0);
            break;
        case kActKnockDown:
            if (PlayRootMotion(dt) == kClipEnded) {
                AttachRoot();
                StartAction(identity_.Kind() == ActorIdentity::kServerCharacter ? kActFadeOut : kActDefeated,
                            0);
            }
            break;
        case kActBlownAway: {
            const int r = motion_.StepBlownAway(dt);
            // How the flight ended picks the get-up clip that fits the pose: 38 after sliding out,
            // 41 after being stopped. Without health left the character vanishes instead of
            // rising.
            if (r == kBlownAwaySlidOut)
                StartAction(combat_.Health() > 0 ? kActGetUpA : kActVanish, 0);
            else if (r == kBlownAwayStopped)
                StartAction(combat_.Health() > 0 ? kActGetUpB : kActVanish, 0);
            break;
        }
        default:
            return ActionStep::kNotMine;
    }
    return ActionStep::kGoesOn;
}

Actor::ActionStep Actor::StepLifeChange(float dt) {
    switch (motion_.Action()) {
        case kActFadeOut:
            // The clock runs down from 60 and gives the opacity directly: with 30 frames left it
            // is 30 / 60 = 0.5.
            if (motion_.AdvanceClock(-dt) > 0.0f) {
                SetAlpha(motion_.ActionClock() / kFadeFrames);
            } else {
                SetVisible(0);
                StartAction(kActDefeated, 0);
            }
            break;
        case kActEnterDrop:
        case kActEnterRise:
            if (motion_.Action() == kActEnterDrop ? motion_.StepDrop(dt) : motion_.StepRise(dt)) {
                motion_.Appear();
                StartAction(kActIdle, 0);
            }
            break;
        case kActEnterAppear:
            if (motion_.AdvanceClock(kAppearRate * dt) <= kFadeFrames) {
                AnimateOnce(dt);
            } else {
                motion_.Appear();
                StartAction(kActIdle, 0);
            }
            break;
        case kActStanceChange:
            motion_.StepStance(dt);
            break;
        case kActCoast:
            if (motion_.StepCoast(dt))
                StartAction(kActIdle, 0);
            else
                AnimateLoop(dt);
            break;
        case kActRest:
            AnimateOnce(dt);
            break;
        case kActDefeated:
            StepDefeated();
            return ActionStep::kEndsFrame;
        case kActItemWarp:
            return StepItemWarp(dt);
        default:
            return ActionStep::kNotMine;
    }
    return ActionStep::kGoesOn;
}

// Runs in each frame of a defeat. For the local player the service is therefore called again and
// again while the action lasts; a remote player's defeat is reported once, guarded by
// defeatReported_.
void Actor::StepDefeated() {
    ActorServices& s = Services();
    if (identity_.Kind() == ActorIdentity::kLocalPlayer) {
        s.OnLocalPlayerDefeated();
        return;
    }
    motion_.AwaitEntry();
    combat_.SetTargetable(0);
    motion_.SetMayMove(0);
    if (identity_.Kind() == ActorIdentity::kRemotePlayer && !defeatReported_)
        s.OnRemotePlayerDefeated(identity_.NetId());
    defeatReported_ = 1;
}

Actor::ActionStep Actor::StepItemWarp(float dt) {
    if (motion_.AdvanceClock(dt) <= kItemWarpFrames) return ActionStep::kGoesOn;
    motion_.SetMayMove(1);
    motion_.SetControllable(1);
    if (identity_.Kind() == ActorIdentity::kLocalPlayer) {
        // StartAction is bypassed: no idle clip is blended in and the targets stay as they are.
        // The sequence number is therefore moved on by hand, and the action is idle before the
        // service finishes the warp.
        motion_.SetAction(kActIdle);
        motion_.NextActionSeq();
        Services().FinishItemWarp();
        return ActionStep::kEndsFrame;
    }
    // Another character is hidden but stays in kActItemWarp, so this repeats until some other
    // action starts.
    SetVisible(0);
    return ActionStep::kGoesOn;
}

// ---------------------------------------------------------------- networked motion

void Actor::StartReportedJump(ActorAction a, float vertical, float height, float startFrame) {
    // The action starts first because a take-off sets the height to 0 as it starts. The owner's
    // speed and height then replace what the start set up.
    StartAction(a, startFrame);
    motion_.SetVerticalSpeed(vertical);
    // The model is not placed lower than its settling height, even if the report says so.
    motion_.SetJumpHeight(std::max(height, motion_.SettleHeight()));
    CharacterModel* m = Model();
    if (SceneNode* root = m != nullptr ? m->Root() : nullptr) {
        if (!motion_.RootDetached()) root->Translate(0, 0, motion_.JumpHeight(), 0);
    }
}

void Actor::PushNetPosition(ActorAction a, const float* position3, const float* front3, float stamp) {
    // Without a reported facing the sample repeats the smoother's heading, so the character does
    // not turn.
    const float h = front3 != nullptr ? HeadingOf(front3[0], front3[1]) : motion_.Smoother().heading;
    // Actions in which the character stands still push a stop, the rest a moving sample. The two
    // pushing moves pass false as the last argument, unlike other movement.
    if (a == kActIdle || a == kActLand || a == kActHoldObject || a == kActArmedIdle)
        motion_.PushMotionStop(position3, h);
    else
        motion_.PushMotionSample(position3, h, static_cast<uint32_t>(stamp),
                                 a != kActHoldMoveA && a != kActHoldMoveB);
}

void Actor::UpdateRemoteMotion(float dt) {
    // Noted before smoothing moves the node: a held block is shifted by the same difference, which
    // keeps it at its distance from the hands.
    const Vec3 before = PositionOf(node_);
    const int stopped = motion_.StepSmoothing(dt);
    if (IsHoldAction(motion_.Action()) && equipment_.HeldNode() != 0) {
        const Vec3 after = PositionOf(node_);
        SceneNodeHandle(equipment_.HeldNode())
            .Translate(after.x - before.x, after.y - before.y, after.z - before.z, 2);
    }
    if (stopped) {
        // Kind 3 comes to rest armed, others in plain idle. One already standing armed is not
        // started again, which would release its lock.
        if (!(identity_.Kind() == 3 && motion_.Action() == kActArmedIdle))
            StartAction(identity_.Kind() == 3 ? kActArmedIdle : kActIdle, 0);
        motion_.SetMayMove(1);
        return;
    }
    // Smoothing can still be moving a character whose action says it stands, which would make it
    // glide. This gives it the walking clip and action directly, leaving targets, glows and root
    // untouched. Once it walks, the first test keeps the clip from restarting.
    auto walkFrom = [this](ActorAction from, int walkClip, ActorAction walkAction) {
        if (motion_.Action() != from || CurrentClip() == walkClip) return;
        PoseClip(walkClip, 0);
        motion_.SetAction(walkAction);
        motion_.SetMayMove(1);
    };
    if (!motion_.Smoother().stopMode || !motion_.Airborne()) {
        walkFrom(kActIdle, 2, kActWalk);
        walkFrom(kActArmedIdle, 21, kActArmedWalk);
    } else if (motion_.Action() == kActLand) {
        PoseClip(3, 0);
        motion_.SetAction(kActRun);
        // SetAction does not go through LeavePreviousAction, so the landing has to be closed by
        // hand when the character runs on out of it.
        ResetLanding();
        motion_.SetMayMove(1);
    }
}
