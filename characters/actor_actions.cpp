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

constexpr float kGravity = 0.49f;

Vec3 PositionOf(uint32_t n) {
    Vec3 p{0, 0, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(&p, nullptr, nullptr);
    return p;
}
Vec3 FrontOf(uint32_t n) {
    Vec3 f{0, 1, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(nullptr, &f, nullptr);
    return f;
}
void Face(uint32_t n, float x, float y) {
    if (x * x + y * y < 1e-10f) return;
    float f[3] = {x, y, 0.0f}, up[3] = {0, 0, 1};
    SceneNodeHandle(n).SetWorldPose(nullptr, f, up);
}

struct Emote {
    int clip;
    const char* words[5];
};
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

void Actor::SetAction(ActorAction a, float startFrame) {
    // Values past the table (only a cast makes one), and the actions that
    // only other steps start, do nothing.
    if (a < kActIdle || a > kActLast || a == kActLaunchEffects || IsHitReaction(a)) return;
    // Refusals change nothing at all.
    if (a == kActIdle && identity_.Kind() != 0 && motion_.Action() == kActIdle) return;
    if (a == kActTakeOff && motion_.Action() == kActJump) return;
    if (IsEntryAction(a) && motion_.Appeared()) return;
    if (a == kActCoast && motion_.Action() == kActIdle) return;

    const int reached = motion_.BeginAction(identity_.Kind() == 0);
    if (motion_.RootDetached()) AttachRoot();
    if (!IsActionIn(a, kActJump, kActFall) && motion_.Airborne()) ResetLanding();
    if (!motion_.Appeared() && !IsEntryAction(a)) {
        motion_.SetAppeared(1);
        SetVisible(1);
    }
    if (motion_.StanceMode() == 2) {
        for (int i = 0; i < 2; ++i) {
            if (presentation_.StanceEffectOn(i)) continue;
            StartEffect(23 + i, 1);
            presentation_.SetStanceEffectOn(i, true);
        }
    } else {
        if (a != kActStanceChange && presentation_.StanceEffectOn(0)) {
            StopEffect(23);
            presentation_.SetStanceEffectOn(0, false);
        }
        if (!IsActionIn(a, kActAttack1, kActTargetAttack3)) {
            if (presentation_.StanceEffectOn(1)) StopEffect(24);
            presentation_.SetStanceEffectOn(1, false);
            equipment_.SetArmed(0);
        }
    }

    auto clip = [this](int c) {
        if (CurrentClip() != c) PoseClip(c, 0);
    };
    auto fadeTrails = [this] { presentation_.FadeTrails(); };
    switch (a) {
        case kActIdle: {
            const int idleClip = equipment_.Armed() ? 20 : 1;
            if (CurrentClip() != idleClip) BlendInto(idleClip, reached);
            motion_.StopMoving();
            combat_.ClearTargets();
            combat_.SetHeldTarget(nullptr);
            motion_.SetMayMove(1);
            motion_.SetControllable(1);
            combat_.SetTargetable(1);
            fadeTrails();
            StopActionEffect();
            motion_.SetAction(kActIdle);
            break;
        }
        case kActWalk:
            motion_.SetMoving(1);
            motion_.SetMayMove(1);
            if (!equipment_.Armed()) {
                motion_.SetWalkSpeed(2.3f);
                motion_.SetAction(kActWalk);
                clip(2);
            } else {
                motion_.SetWalkSpeed(2.0f);
                motion_.SetMoveSpeed(2.0f);
                motion_.SetAction(kActArmedWalk);
                clip(21);
            }
            break;
        case kActRun:
            motion_.SetMoving(1);
            motion_.SetAction(kActRun);
            clip(3);
            motion_.SetMayMove(1);
            break;
        case kActJump:
        case kActFall:
            motion_.SetAction(a);
            motion_.TakeOff(a == kActJump);
            clip(7);
            if (a == kActFall) motion_.SetStanceMode(0);
            break;
        case kActTakeOff:
            motion_.SetAction(kActTakeOff);
            motion_.SetAirborne(1);
            motion_.SetJumpHeight(0.0f);
            clip(6);
            motion_.SetStanceMode(0);
            break;
        case kActLand:
            motion_.SetAction(kActLand);
            motion_.SetAirborne(1);
            clip(8);
            PlayActionEffect(8, 0, 1);
            motion_.SetStanceMode(0);
            break;
        case kActClimbUp:
        case kActClimbDown:
        case kActOnLadder:
            motion_.SetAction(a);
            clip(a == kActClimbUp ? 17 : (a == kActClimbDown ? 18 : 16));
            motion_.SetStanceMode(0);
            break;
        case kActClimbOff:
            motion_.SetAction(kActClimbOff);
            clip(19);
            if (identity_.Kind() == 0) DetachRoot();
            motion_.SetStanceMode(0);
            break;
        case kActHoldMoveA:
        case kActHoldMoveB:
        case kActHoldObject: {
            static constexpr int kClip[3] = {12, 13, 11};
            motion_.SetAction(a);
            clip(kClip[a - kActHoldMoveA]);
            PlayActionEffect(kClip[a - kActHoldMoveA], 0, 1);
            break;
        }
        case kActFaceTo:
            motion_.SetAction(kActFaceTo);
            break;
        case kActWalkTo:
        case kActRunTo:
            motion_.SetAction(a);
            clip(a == kActWalkTo ? 2 : 3);
            break;
        case kActTalking:
            motion_.SetAction(kActTalking);
            clip(1);
            Services().Balloons().ShowTalkText(presentation_.TalkText().c_str());
            motion_.ResetSmoothing();
            break;
        case kActStartTalk:
            motion_.SetAction(kActStartTalk);
            Services().StartTalk(*this);
            presentation_.SetTalkFlag(1);
            clip(1);
            motion_.ResetSmoothing();
            break;
        case kActEmote:
            motion_.SetAction(kActEmote);
            PoseClip(motion_.EmoteClip(), 0);
            motion_.SetStanceMode(0);
            break;
        case kActArmedIdle:
            motion_.SetMoving(0);
            motion_.SetAction(kActArmedIdle);
            motion_.SetMayMove(1);
            motion_.SetControllable(1);
            combat_.SetTargetable(1);
            combat_.SetHeldTarget(nullptr);
            if (CurrentClip() != 20) BlendInto(20, reached);
            break;
        case kActArmedWalk:
            clip(21);
            motion_.SetMoving(1);
            motion_.SetWalkSpeed(0.8f);
            motion_.SetAction(kActArmedWalk);
            motion_.SetMayMove(1);
            motion_.SetControllable(1);
            combat_.SetTargetable(1);
            combat_.SetHeldTarget(nullptr);
            break;
        case kActAttack1:
        case kActAttack2:
        case kActAttack3:
            motion_.SetAction(a);
            StartAttackClip(a - kActAttack1, startFrame);
            break;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3:
            StartAttackClip(a - kActTargetAttack1, startFrame);
            break;
        case kActGuard:
            motion_.SetControllable(0);
            motion_.SetAction(kActGuard);
            PoseClip(25, startFrame);
            PlayActionEffect(25, startFrame, 1);
            fadeTrails();
            motion_.SetStanceMode(0);
            break;
        case kActKnockDown:
            hits_.Clear();
            presentation_.ShowPlate(false, true);
            motion_.SetMayMove(0);
            motion_.SetControllable(0);
            combat_.SetTargetable(0);
            motion_.SetAction(kActKnockDown);
            DetachRoot();
            PoseClip(31, 0);
            PlayActionEffect(31, startFrame, 1);
            break;
        case kActVanish:
            hits_.Clear();
            presentation_.ShowPlate(false, true);
            motion_.SetMayMove(0);
            motion_.SetControllable(0);
            combat_.SetTargetable(0);
            motion_.SetActionClock(60.0f);
            motion_.SetAction(identity_.Kind() == 3 ? kActFadeOut : kActDefeated);
            break;
        case kActFadeOut:
            hits_.Clear();
            motion_.SetMayMove(0);
            combat_.SetTargetable(0);
            motion_.SetActionClock(60.0f);
            motion_.SetAction(kActFadeOut);
            break;
        case kActOneShot4:
        case kActOneShot5:
            motion_.SetAction(a);
            PoseClip(a == kActOneShot4 ? 4 : 5, startFrame);
            motion_.SetMayMove(1);
            combat_.SetTargetable(1);
            break;
        case kActEnterDrop:
        case kActEnterAppear:
        case kActEnterRise:
            motion_.SetMayMove(1);
            motion_.SetControllable(0);
            combat_.SetTargetable(0);
            motion_.SetAction(a);
            SetVisible(1);
            if (a == kActEnterDrop) {
                motion_.StartDrop(this);
                StartEffect(20, 0);
            } else if (a == kActEnterAppear) {
                motion_.SetActionClock(0.0f);
                PoseClip(8, 0);
                StartEffect(21, 0);
            } else {
                motion_.StartRise(this);
                StartEffect(22, 0);
            }
            break;
        case kActBlownAway:
            motion_.SetControllable(0);
            StartBlownAway(startFrame);
            combat_.SetTargetable(0);
            fadeTrails();
            motion_.SetStanceMode(0);
            break;
        case kActGetUpA:
        case kActGetUpB:
            combat_.SetTargetable(1);
            motion_.SetMayMove(0);
            motion_.SetAction(a);
            PoseClip(a == kActGetUpA ? 38 : 41, startFrame);
            break;
        case kActRevive:
            combat_.SetHealth(100);
            motion_.SetAction(kActRevive);
            StartEffect(21, 0);
            PoseClip(33, 0);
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
            if (!motion_.Moving() && identity_.Kind() != 1) {
                SetAction(kActIdle, 0);
            } else if (motion_.Action() != kActCoast) {
                motion_.SetAction(kActCoast);
                motion_.StartCoast(this, startFrame);
            }
            break;
        case kActArmedApproach:
            FaceToward(combat_.HeldTarget());
            motion_.SetWalkSpeed(0.8f);
            motion_.SetAction(kActArmedApproach);
            clip(21);
            break;
        case kActRest:
            PoseClip(20, 0);
            motion_.SetAction(kActRest);
            StartEffect(27, 0);
            break;
        case kActKeepClip:
            motion_.SetAction(kActKeepClip);
            break;
        case kActDefeated:
            hits_.Clear();
            motion_.SetAction(kActDefeated);
            defeatReported_ = 0;
            break;
        case kActItemWarp:
            hits_.Clear();
            motion_.SetMayMove(0);
            motion_.SetControllable(0);
            motion_.SetAction(kActItemWarp);
            StartEffect(30, 0);
            motion_.SetActionClock(0.0f);
            break;
        default:
            break;
    }
}

void Actor::StartAttackClip(int i, float startFrame) {
    motion_.SetMayMove(0);
    if (combat_.MagicRecord(i) != 0 && (i < 2 || identity_.Kind() == 3)) {
        motion_.StartMagicAttack(this, i);
        presentation_.FadeTrails();
        return;
    }
    const int attackClip = 22 + i;
    if (i < 2 && motion_.UseTransitionPose())
        PoseTransition(attackClip, attackClip + 1, startFrame);
    else
        PoseClip(attackClip, startFrame);
    DetachRoot();
    PlayActionEffect(attackClip, startFrame, 1);
    if (combat_.AttackFlag(i) & 0x100) {
        LaunchProjectiles(attackClip, startFrame);
    } else if (i == 2 && (equipment_.WeaponType(0) == 10 || equipment_.WeaponType(0) == 11)) {
        LaunchMagic(attackClip, startFrame);
    } else {
        presentation_.StartTrails();
    }
}

void Actor::StartAttack(ActorAction attack, int /*value*/) {
    if (!IsActionIn(attack, kActAttack1, kActAttack3)) return;
    const int stage = attack - kActAttack1;
    if (!combat_.CanMelee() && !(combat_.AttackFlag(stage) & 0x100)) return;
    ActorServices& s = Services();
    s.FillTargets(*this);
    if (combat_.TargetCount() > 0) s.ClearWalkTo();
    if (combat_.TargetCount() == 0) {
        combat_.SetHeldTarget(nullptr);
        SetAction(attack, 0);
        return;
    }
    if (combat_.TargetCount() == 1) {
        if (combat_.HeldTarget() == nullptr) combat_.SetHeldTarget(combat_.TargetAt(0).actor);
        if (combat_.HeldTarget() != nullptr) combat_.HeldTarget()->Presentation().ShowPlate(true, true);
        const Vec3 f = FrontOf(node_);
        motion_.LockFront(f.x, f.y, f.z);
        motion_.SetLockFacing(1);
        // A locked target lets the chain move on to the next stage; without
        // one a press in the window repeats the stage.
        ComboTimer* combo = s.Combo();
        if (combo != nullptr && combo->ChainMode() && combo->CurrentStage() >= 0) combo->SetAdvanceStep(1);
    } else {
        combat_.SetHeldTarget(nullptr);
        for (int i = 0; i < combat_.TargetCount(); ++i) {
            if (combat_.TargetAt(i).actor != nullptr)
                combat_.TargetAt(i).actor->Presentation().ShowPlate(true, true);
        }
        motion_.SetLockFacing(0);
    }
    motion_.SetAction(TargetAttackAction(stage));
    SetAction(TargetAttackAction(stage), 0);
}

void Actor::SetTargetedAction(Actor* t, ActorAction a, float startFrame) {
    const Vec3 f = FrontOf(node_);
    motion_.LockFront(f.x, f.y, f.z);
    if (combat_.CanMelee()) motion_.SetLockFacing(1);
    combat_.SetHeldTarget(t);
    motion_.SetAction(a);
    SetAction(a, startFrame);
}

void Actor::ChangeStance(int mode) {
    motion_.SetStanceMode(mode);
    if (mode == 2) {
        ComboTimer* combo = Services().Combo();
        if (combo == nullptr || combo->StateValue() == ComboTimer::kNothing) equipment_.SetArmed(1);
        presentation_.SetStanceEffectOn(0, true);
        presentation_.SetStanceEffectOn(1, true);
    }
    if (mode >= 0) presentation_.SetStanceEffectOn(0, true);
    SetAction(kActStanceChange, 0);
}

int Actor::PlayEmote(const char* line) {
    if (line == nullptr) return 0;
    std::string word(line);
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    for (const Emote& e : kEmotes) {
        for (const char* w : e.words) {
            if (w == nullptr || word != w) continue;
            motion_.SetEmoteClip(e.clip);
            SetAction(kActEmote, 0);
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- each frame

void Actor::Update(float dt) {
    ApplyPendingEquip();
    if (!StepAction(dt)) return;
    if (identity_.Kind() == 2) return;
    sector_.Update();
    presentation_.Step(dt);
}

void Actor::StepBallistic(float dt) {
    const float before = motion_.VerticalSpeed();
    const float d = motion_.StepFlight(dt, kGravity);
    CharacterModel* m = Model();
    SceneNode* root = m != nullptr ? m->Root() : nullptr;
    if (root != nullptr && !motion_.RootDetached()) root->Translate(0, 0, motion_.JumpHeight(), 0);
    if (before > 0.0f && IsBlocked()) {
        motion_.UndoRise(d);
        if (root != nullptr && !motion_.RootDetached()) root->Translate(0, 0, motion_.JumpHeight(), 0);
    }
}

void Actor::StepTargetedFacing(float /*dt*/) {
    if (combat_.TargetCount() != 1 || combat_.HeldTarget() == nullptr || motion_.TransitionReached()) return;
    const Vec3 p = PositionOf(node_);
    Vec3 tp = combat_.HeldTarget()->Sector().CentrePoint();
    if (combat_.HeldTarget()->Sector().Owner() == nullptr) tp = PositionOf(combat_.HeldTarget()->node_);
    float dx = tp.x - p.x, dy = tp.y - p.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-6f) return;
    dx /= len;
    dy /= len;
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
            SetAction(kActIdle, 0);
        }
        return true;
    }
    const float r = PlayRootMotion(dt);
    if (r == -3.0f || motion_.TransitionPassed()) {
        AttachRoot();
        motion_.SetStanceMode(0);
        SetAction(kActIdle, 0);
    }
    return true;
}

void Actor::StepHitReaction(float dt) {
    if (motion_.ActionClock() == 0.0f) {
        if (PlayRootMotion(dt) != -3.0f) return;
        AttachRoot();
        if (combat_.Health() <= 0) {
            SetAction(kActKnockDown, 0);
            return;
        }
        motion_.SetActionClock(std::max(dt, 1e-3f));
        return;
    }
    motion_.AdvanceClock(dt);
    if (identity_.Kind() != 3)
        SetAction(kActIdle, 0);
    else if (motion_.ActionClock() > 5.0f)
        SetAction(kActArmedIdle, 0);
}

bool Actor::StepAction(float dt) {
    ActorServices& s = Services();
    switch (motion_.Action()) {
        case kActWalk:
            if (identity_.Kind() == 0) {
                motion_.SetMoveSpeed(motion_.WalkSpeed());
                motion_.RampUp(s.AccelerationStep());
                if (motion_.RampSpeed() > motion_.WalkSpeed()) {
                    SetAction(kActRun, 0);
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
            StepBallistic(dt);
            AnimateOnce(dt);
            break;
        case kActTakeOff:
            if (AnimateOnce(dt) == -3.0f) SetAction(kActJump, 0);
            break;
        case kActLand:
            if (AnimateOnce(dt) == -3.0f) {
                motion_.SetJumpHeight(0.0f);
                SetAction(kActIdle, 0);
            }
            break;
        case kActClimbUp:
            AnimateLoop(dt);
            if (identity_.Kind() != 0) break;
            SceneNodeHandle(node_).MoveUp(dt * motion_.WalkSpeed(), 0);
            if (motion_.LadderTopNode() != 0 &&
                PositionOf(node_).z >= PositionOf(motion_.LadderTopNode()).z - 30.0f)
                SetAction(kActClimbOff, 0);
            break;
        case kActClimbDown:
            AnimateLoop(dt);
            if (identity_.Kind() != 0) break;
            SceneNodeHandle(node_).MoveUp(-dt * motion_.WalkSpeed(), 0);
            if (motion_.LadderBottomNode() != 0 &&
                PositionOf(node_).z <= PositionOf(motion_.LadderBottomNode()).z) {
                const Vec3 b = PositionOf(motion_.LadderBottomNode());
                const float at[3] = {b.x, b.y, b.z + 30.0f};
                SceneNodeHandle(node_).SetWorldPose(at, nullptr, nullptr);
                SceneNodeHandle(node_).MoveForward(-10.0f, 0, 0.0f, 0, 0);
                s.PlaceOnGround(node_);
                SetAction(kActIdle, 0);
            }
            break;
        case kActClimbOff:
            if (AnimateOnce(dt) != -3.0f) break;
            if (identity_.Kind() == 0) {
                AttachRoot();
                SceneNodeHandle(node_).MoveForward(30.0f, 0, 0.0f, 0, 0);
                SceneNodeHandle(node_).MoveUp(40.0f, 0);
                s.PlaceOnGround(node_);
                SetAction(kActIdle, 0);
            } else if (motion_.RootDetached()) {
                AttachRoot();
            }
            break;
        case kActFaceTo: {
            const Vec3 p = PositionOf(node_), f = FrontOf(node_);
            const float dx = motion_.FaceToPoint()[0] - p.x, dy = motion_.FaceToPoint()[1] - p.y;
            // Turn() turns clockwise seen from above for positive degrees.
            const float angle = -std::atan2(f.x * dy - f.y * dx, f.x * dx + f.y * dy) * 57.29578f;
            if (std::fabs(angle) < 100.0f) {
                SceneNodeHandle(node_).Turn(angle, 0);
                SetAction(kActIdle, 0);
                break;
            }
            AnimateLoop(dt);
            if (SceneNodeHandle(node_).Turn(0.1f * angle * dt, 1) != 0) SetAction(kActIdle, 0);
            break;
        }
        case kActWalkTo:
        case kActRunTo: {
            const bool walk = motion_.Action() == kActWalkTo;
            const float* goal = walk ? motion_.WalkToPoint() : motion_.RunToPoint();
            const float stepLength = dt * (walk ? motion_.WalkSpeed() : motion_.RunSpeed());
            const Vec3 p = PositionOf(node_);
            const float dx = goal[0] - p.x, dy = goal[1] - p.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            AnimateLoop(dt);
            if (distance <= 1.2f * stepLength) {
                const float at[3] = {goal[0], goal[1], p.z};
                SceneNodeHandle(node_).SetWorldPose(at, nullptr, nullptr);
                SetAction(kActIdle, 0);
                if (walk) s.ClearWalkTo();
            } else {
                Face(node_, dx, dy);
                SceneNodeHandle(node_).MoveForward(stepLength, 1, 0.0f, 0, 1);
            }
            break;
        }
        case kActTalking:
            if (identity_.Kind() == 0 || identity_.Kind() == 1) UpdateBalloon(1.0f);
            AnimateLoop(dt);
            if (!presentation_.TalkFlag() && s.TalkEnded()) {
                s.EndTalk();
                SetAction(kActIdle, 0);
            }
            break;
        case kActStartTalk: {
            const Vec3 p = PositionOf(node_);
            Face(node_, motion_.FaceToPoint()[0] - p.x, motion_.FaceToPoint()[1] - p.y);
            motion_.ResetSmoothing();
            SetAction(kActTalking, 0);
            break;
        }
        case kActEmote:
            if (AnimateOnce(dt) != -3.0f) break;
            if (identity_.Kind() == 2) {
                BlendInto(1, 0);
                motion_.SetAction(kActTalking);
            } else {
                SetAction(kActIdle, 0);
            }
            break;
        case kActLaunchEffects:
            if (motion_.StepEffectLaunch(dt)) SetAction(kActIdle, 0);
            break;
        case kActAttack1:
        case kActAttack2:
        case kActAttack3:
            StepAttack(dt);
            break;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3:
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
            if (AnimateOnce(dt) == -3.0f) SetAction(kActIdle, 0);
            break;
        case kActKnockDown:
            if (PlayRootMotion(dt) == -3.0f) {
                AttachRoot();
                SetAction(identity_.Kind() == 3 ? kActFadeOut : kActDefeated, 0);
            }
            break;
        case kActFadeOut:
            if (motion_.AdvanceClock(-dt) > 0.0f) {
                SetAlpha(motion_.ActionClock() / 60.0f);
            } else {
                SetVisible(0);
                SetAction(kActDefeated, 0);
            }
            break;
        case kActEnterDrop:
        case kActEnterRise:
            if (motion_.Action() == kActEnterDrop ? motion_.StepDrop(dt) : motion_.StepRise(dt)) {
                motion_.SetAppeared(1);
                SetAction(kActIdle, 0);
            }
            break;
        case kActEnterAppear:
            if (motion_.AdvanceClock(1.2f * dt) <= 60.0f) {
                AnimateOnce(dt);
            } else {
                motion_.SetAppeared(1);
                SetAction(kActIdle, 0);
            }
            break;
        case kActBlownAway: {
            const int r = motion_.StepBlownAway(dt);
            if (r == 1)
                SetAction(combat_.Health() > 0 ? kActGetUpA : kActVanish, 0);
            else if (r == 2)
                SetAction(combat_.Health() > 0 ? kActGetUpB : kActVanish, 0);
            break;
        }
        case kActStanceChange:
            motion_.StepStance(dt);
            break;
        case kActCoast:
            if (motion_.StepCoast(dt))
                SetAction(kActIdle, 0);
            else
                AnimateLoop(dt);
            break;
        case kActRest:
            AnimateOnce(dt);
            break;
        case kActDefeated:
            if (identity_.Kind() == 0) {
                s.OnLocalPlayerDefeated();
            } else {
                motion_.SetAppeared(0);
                combat_.SetTargetable(0);
                motion_.SetMayMove(0);
                if (identity_.Kind() == 1 && !defeatReported_) s.OnRemotePlayerDefeated(identity_.NetId());
                defeatReported_ = 1;
            }
            return false;
        case kActItemWarp:
            if (motion_.AdvanceClock(dt) <= 40.0f) break;
            motion_.SetMayMove(1);
            motion_.SetControllable(1);
            if (identity_.Kind() == 0) {
                motion_.SetAction(kActIdle);
                motion_.NextActionSeq();
                s.FinishItemWarp();
                return false;
            }
            SetVisible(0);
            break;
        default:
            AnimateLoop(dt);
            break;
    }
    return true;
}

// ---------------------------------------------------------------- networked motion

void Actor::SetNetAction(ActorAction a, float vertical, float height, float startFrame) {
    SetAction(a, startFrame);
    motion_.SetVerticalSpeed(vertical);
    motion_.SetJumpHeight(std::max(height, motion_.SettleHeight()));
    CharacterModel* m = Model();
    if (SceneNode* root = m != nullptr ? m->Root() : nullptr) {
        if (!motion_.RootDetached()) root->Translate(0, 0, motion_.JumpHeight(), 0);
    }
}

void Actor::PushNetPosition(ActorAction a, const float* position3, const float* front3, float stamp) {
    const float h = front3 != nullptr ? HeadingOf(front3[0], front3[1]) : motion_.Smoother().heading;
    if (a == kActIdle || a == kActLand || a == kActHoldObject || a == kActArmedIdle)
        motion_.PushMotionStop(position3, h);
    else
        motion_.PushMotionSample(position3, h, static_cast<uint32_t>(stamp),
                                 a != kActHoldMoveA && a != kActHoldMoveB);
}

void Actor::UpdateRemoteMotion(float dt) {
    const Vec3 before = PositionOf(node_);
    const int stopped = motion_.StepSmoothing(dt);
    if (IsHoldAction(motion_.Action()) && equipment_.HeldNode() != 0) {
        const Vec3 after = PositionOf(node_);
        SceneNodeHandle(equipment_.HeldNode())
            .Translate(after.x - before.x, after.y - before.y, after.z - before.z, 2);
    }
    if (stopped) {
        if (!(identity_.Kind() == 3 && motion_.Action() == kActArmedIdle))
            SetAction(identity_.Kind() == 3 ? kActArmedIdle : kActIdle, 0);
        motion_.SetMayMove(1);
        return;
    }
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
        ResetLanding();
        motion_.SetMayMove(1);
    }
}
