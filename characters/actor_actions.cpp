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
    if (a == kActIdle && kind != 0 && action == kActIdle) return;
    if (a == kActTakeOff && action == kActJump) return;
    if (IsEntryAction(a) && appeared) return;
    if (a == kActCoast && action == kActIdle) return;

    const int reached = transitionReached;
    transitionReached = transitionPassed = 0;
    if (kind == 0) ++actionSeq;
    if (rootDetached) AttachRoot();
    if (!IsActionIn(a, kActJump, kActFall) && airborne) ResetLanding();
    if (!appeared && !IsEntryAction(a)) {
        appeared = 1;
        SetVisible(1);
    }
    if (stanceMode == 2) {
        for (int i = 0; i < 2; ++i) {
            if (stanceEffectOn[i]) continue;
            StartEffect(23 + i, 1);
            stanceEffectOn[i] = 1;
        }
    } else {
        if (a != kActStanceChange && stanceEffectOn[0]) {
            StopEffect(23);
            stanceEffectOn[0] = 0;
        }
        if (!IsActionIn(a, kActAttack1, kActTargetAttack3)) {
            if (stanceEffectOn[1]) StopEffect(24);
            stanceEffectOn[1] = 0;
            armed = 0;
        }
    }

    auto clip = [this](int c) {
        if (CurrentClip() != c) PoseClip(c, 0);
    };
    auto fadeTrails = [this] {
        if (trails) trails->FadeAll();
    };
    switch (a) {
        case kActIdle: {
            const int idleClip = armed ? 20 : 1;
            if (CurrentClip() != idleClip) BlendInto(idleClip, reached);
            moveSpeed = rampSpeed = 0.0f;
            moving = 0;
            targetCount = 0;
            for (Target& t : targets) t = Target{};
            target = nullptr;
            mayMove = controllable = targetable = 1;
            fadeTrails();
            StopActionEffect();
            action = kActIdle;
            break;
        }
        case kActWalk:
            moving = 1;
            mayMove = 1;
            if (!armed) {
                walkSpeed = 2.3f;
                action = kActWalk;
                clip(2);
            } else {
                walkSpeed = moveSpeed = 2.0f;
                action = kActArmedWalk;
                clip(21);
            }
            break;
        case kActRun:
            moving = 1;
            action = kActRun;
            clip(3);
            mayMove = 1;
            break;
        case kActJump:
        case kActFall:
            action = a;
            airborne = 1;
            verticalSpeed = a == kActJump ? jumpSpeed : 0.0f;
            clip(7);
            moveSpeed = std::max(moveSpeed, walkSpeed);
            if (a == kActFall) stanceMode = 0;
            break;
        case kActTakeOff:
            action = kActTakeOff;
            airborne = 1;
            jumpHeight = 0.0f;
            clip(6);
            stanceMode = 0;
            break;
        case kActLand:
            action = kActLand;
            airborne = 1;
            clip(8);
            PlayActionEffect(8, 0, 1);
            stanceMode = 0;
            break;
        case kActClimbUp:
        case kActClimbDown:
        case kActOnLadder:
            action = a;
            clip(a == kActClimbUp ? 17 : (a == kActClimbDown ? 18 : 16));
            stanceMode = 0;
            break;
        case kActClimbOff:
            action = kActClimbOff;
            clip(19);
            if (kind == 0) DetachRoot();
            stanceMode = 0;
            break;
        case kActHoldMoveA:
        case kActHoldMoveB:
        case kActHoldObject: {
            static constexpr int kClip[3] = {12, 13, 11};
            action = a;
            clip(kClip[a - kActHoldMoveA]);
            PlayActionEffect(kClip[a - kActHoldMoveA], 0, 1);
            break;
        }
        case kActFaceTo:
            action = kActFaceTo;
            break;
        case kActWalkTo:
        case kActRunTo:
            action = a;
            clip(a == kActWalkTo ? 2 : 3);
            break;
        case kActTalking:
            action = kActTalking;
            clip(1);
            Services().Balloons().ShowTalkText(talkText.c_str());
            smoother.Reset();
            break;
        case kActStartTalk:
            action = kActStartTalk;
            Services().StartTalk(*this);
            talkFlag = 1;
            clip(1);
            smoother.Reset();
            break;
        case kActEmote:
            action = kActEmote;
            PoseClip(emoteClip, 0);
            stanceMode = 0;
            break;
        case kActArmedIdle:
            moving = 0;
            action = kActArmedIdle;
            mayMove = controllable = targetable = 1;
            target = nullptr;
            if (CurrentClip() != 20) BlendInto(20, reached);
            break;
        case kActArmedWalk:
            clip(21);
            moving = 1;
            walkSpeed = 0.8f;
            action = kActArmedWalk;
            mayMove = controllable = targetable = 1;
            target = nullptr;
            break;
        case kActAttack1:
        case kActAttack2:
        case kActAttack3:
            action = a;
            StartAttackClip(a - kActAttack1, startFrame);
            break;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3:
            StartAttackClip(a - kActTargetAttack1, startFrame);
            break;
        case kActGuard:
            controllable = 0;
            action = kActGuard;
            PoseClip(25, startFrame);
            PlayActionEffect(25, startFrame, 1);
            fadeTrails();
            stanceMode = 0;
            break;
        case kActKnockDown:
            hits.Clear();
            plate.Show(false, true);
            mayMove = controllable = targetable = 0;
            action = kActKnockDown;
            DetachRoot();
            PoseClip(31, 0);
            PlayActionEffect(31, startFrame, 1);
            break;
        case kActVanish:
            hits.Clear();
            plate.Show(false, true);
            mayMove = controllable = targetable = 0;
            actionClock = 60.0f;
            action = kind == 3 ? kActFadeOut : kActDefeated;
            break;
        case kActFadeOut:
            hits.Clear();
            mayMove = targetable = 0;
            actionClock = 60.0f;
            action = kActFadeOut;
            break;
        case kActOneShot4:
        case kActOneShot5:
            action = a;
            PoseClip(a == kActOneShot4 ? 4 : 5, startFrame);
            mayMove = targetable = 1;
            break;
        case kActEnterDrop:
        case kActEnterAppear:
        case kActEnterRise:
            mayMove = 1;
            controllable = targetable = 0;
            action = a;
            SetVisible(1);
            if (a == kActEnterDrop) {
                enterDrop.Start(this);
                StartEffect(20, 0);
            } else if (a == kActEnterAppear) {
                actionClock = 0.0f;
                PoseClip(8, 0);
                StartEffect(21, 0);
            } else {
                enterRise.Start(this);
                StartEffect(22, 0);
            }
            break;
        case kActBlownAway:
            controllable = 0;
            StartBlownAway(startFrame);
            targetable = 0;
            fadeTrails();
            stanceMode = 0;
            break;
        case kActGetUpA:
        case kActGetUpB:
            targetable = 1;
            mayMove = 0;
            action = a;
            PoseClip(a == kActGetUpA ? 38 : 41, startFrame);
            break;
        case kActRevive:
            health = 100;
            action = kActRevive;
            StartEffect(21, 0);
            PoseClip(33, 0);
            break;
        case kActStanceChange:
            action = kActStanceChange;
            // Never ends by itself: a walk is the way out of it, so one that
            // cut a get-up short must not keep the get-up's hold.
            mayMove = 1;
            stance.Start(stanceMode);
            break;
        case kActCoast:
            targetable = 1;
            if (!moving && kind != 1) {
                SetAction(kActIdle, 0);
            } else if (action != kActCoast) {
                action = kActCoast;
                coast.Start(this, startFrame);
            }
            break;
        case kActArmedApproach:
            FaceToward(target);
            walkSpeed = 0.8f;
            action = kActArmedApproach;
            clip(21);
            break;
        case kActRest:
            PoseClip(20, 0);
            action = kActRest;
            StartEffect(27, 0);
            break;
        case kActKeepClip:
            action = kActKeepClip;
            break;
        case kActDefeated:
            hits.Clear();
            action = kActDefeated;
            defeatReported = 0;
            break;
        case kActItemWarp:
            hits.Clear();
            mayMove = controllable = 0;
            action = kActItemWarp;
            StartEffect(30, 0);
            actionClock = 0.0f;
            break;
        default:
            break;
    }
}

void Actor::StartAttackClip(int i, float startFrame) {
    mayMove = 0;
    if (magicRecords[i] != 0 && (i < 2 || kind == 3)) {
        magicAttack.Start(this, i);
        if (trails) trails->FadeAll();
        return;
    }
    const int attackClip = 22 + i;
    if (i < 2 && useTransitionPose)
        PoseTransition(attackClip, attackClip + 1, startFrame);
    else
        PoseClip(attackClip, startFrame);
    DetachRoot();
    PlayActionEffect(attackClip, startFrame, 1);
    if (attackFlags[i] & 0x100) {
        LaunchProjectiles(attackClip, startFrame);
    } else if (i == 2 && (weaponTypes[0] == 10 || weaponTypes[0] == 11)) {
        LaunchMagic(attackClip, startFrame);
    } else if (trails) {
        trails->StartAll();
    }
}

void Actor::StartAttack(ActorAction attack, int /*value*/) {
    if (!IsActionIn(attack, kActAttack1, kActAttack3)) return;
    const int stage = attack - kActAttack1;
    if (!canMelee && !(attackFlags[stage] & 0x100)) return;
    ActorServices& s = Services();
    s.FillTargets(*this);
    if (targetCount > 0) s.ClearWalkTo();
    if (targetCount == 0) {
        target = nullptr;
        SetAction(attack, 0);
        return;
    }
    if (targetCount == 1) {
        if (target == nullptr) target = targets[0].actor;
        if (target != nullptr) target->plate.Show(true, true);
        const Vec3 f = FrontOf(node);
        frontAtLock[0] = f.x;
        frontAtLock[1] = f.y;
        frontAtLock[2] = f.z;
        actionClock = 0.0f;
        lockFacing = 1;
        // A locked target lets the chain move on to the next stage; without
        // one a press in the window repeats the stage.
        ComboTimer* combo = s.Combo();
        if (combo != nullptr && combo->ChainMode() && combo->CurrentStage() >= 0) combo->SetAdvanceStep(1);
    } else {
        target = nullptr;
        for (int i = 0; i < targetCount; ++i) {
            if (targets[i].actor != nullptr) targets[i].actor->plate.Show(true, true);
        }
        lockFacing = 0;
    }
    action = TargetAttackAction(stage);
    SetAction(TargetAttackAction(stage), 0);
}

void Actor::SetTargetedAction(Actor* t, ActorAction a, float startFrame) {
    const Vec3 f = FrontOf(node);
    frontAtLock[0] = f.x;
    frontAtLock[1] = f.y;
    frontAtLock[2] = f.z;
    actionClock = 0.0f;
    if (canMelee) lockFacing = 1;
    target = t;
    action = a;
    SetAction(a, startFrame);
}

void Actor::ChangeStance(int mode) {
    stanceMode = mode;
    if (mode == 2) {
        ComboTimer* combo = Services().Combo();
        if (combo == nullptr || combo->StateValue() == ComboTimer::kNothing) armed = 1;
        stanceEffectOn[0] = stanceEffectOn[1] = 1;
    }
    if (mode >= 0) stanceEffectOn[0] = 1;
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
            emoteClip = e.clip;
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
    if (kind == 2) return;
    sector.Update();
    plate.Update(dt);
    if (trails) trails->Update(dt);
}

void Actor::StepBallistic(float dt) {
    const float d = verticalSpeed * dt - 0.5f * kGravity * dt * dt;
    const float before = verticalSpeed;
    verticalSpeed -= kGravity * dt;
    CharacterModel* m = Model();
    SceneNode* root = m != nullptr ? m->Root() : nullptr;
    jumpHeight += d;
    if (root != nullptr && !rootDetached) root->Translate(0, 0, jumpHeight, 0);
    if (before > 0.0f && IsBlocked()) {
        jumpHeight -= d;
        if (root != nullptr && !rootDetached) root->Translate(0, 0, jumpHeight, 0);
    }
}

void Actor::StepTargetedFacing(float /*dt*/) {
    if (targetCount != 1 || target == nullptr || transitionReached) return;
    const Vec3 p = PositionOf(node);
    Vec3 tp = target->sector.CentrePoint();
    if (target->sector.Owner() == nullptr) tp = PositionOf(target->node);
    float dx = tp.x - p.x, dy = tp.y - p.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-6f) return;
    dx /= len;
    dy /= len;
    if (actionClock < 10.0f) {
        const float t = actionClock;
        Face(node, frontAtLock[0] * (10.0f - t) / 10.0f + dx * t / 10.0f,
             frontAtLock[1] * (10.0f - t) / 10.0f + dy * t / 10.0f);
    } else {
        Face(node, dx, dy);
    }
}

bool Actor::StepAttack(float dt) {
    if (magicAttack.Active()) {
        if (magicAttack.Update(dt)) {
            stanceMode = 0;
            SetAction(kActIdle, 0);
        }
        return true;
    }
    const float r = PlayRootMotion(dt);
    if (r == -3.0f || transitionPassed) {
        AttachRoot();
        stanceMode = 0;
        SetAction(kActIdle, 0);
    }
    return true;
}

void Actor::StepHitReaction(float dt) {
    if (actionClock == 0.0f) {
        if (PlayRootMotion(dt) != -3.0f) return;
        AttachRoot();
        if (health <= 0) {
            SetAction(kActKnockDown, 0);
            return;
        }
        actionClock = std::max(dt, 1e-3f);
        return;
    }
    actionClock += dt;
    if (kind != 3)
        SetAction(kActIdle, 0);
    else if (actionClock > 5.0f)
        SetAction(kActArmedIdle, 0);
}

bool Actor::StepAction(float dt) {
    ActorServices& s = Services();
    switch (action) {
        case kActWalk:
            if (kind == 0) {
                moveSpeed = walkSpeed;
                rampSpeed += s.AccelerationStep();
                if (rampSpeed > walkSpeed) {
                    SetAction(kActRun, 0);
                    break;
                }
            }
            AnimateLoop(dt);
            break;
        case kActRun:
            moveSpeed = runSpeed;
            if (rampSpeed < runSpeed) rampSpeed += s.AccelerationStep();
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
                jumpHeight = 0.0f;
                SetAction(kActIdle, 0);
            }
            break;
        case kActClimbUp:
            AnimateLoop(dt);
            if (kind != 0) break;
            SceneNodeHandle(node).MoveUp(dt * walkSpeed, 0);
            if (ladderTopNode != 0 && PositionOf(node).z >= PositionOf(ladderTopNode).z - 30.0f)
                SetAction(kActClimbOff, 0);
            break;
        case kActClimbDown:
            AnimateLoop(dt);
            if (kind != 0) break;
            SceneNodeHandle(node).MoveUp(-dt * walkSpeed, 0);
            if (ladderBottomNode != 0 && PositionOf(node).z <= PositionOf(ladderBottomNode).z) {
                const Vec3 b = PositionOf(ladderBottomNode);
                const float at[3] = {b.x, b.y, b.z + 30.0f};
                SceneNodeHandle(node).SetWorldPose(at, nullptr, nullptr);
                SceneNodeHandle(node).MoveForward(-10.0f, 0, 0.0f, 0, 0);
                s.PlaceOnGround(node);
                SetAction(kActIdle, 0);
            }
            break;
        case kActClimbOff:
            if (AnimateOnce(dt) != -3.0f) break;
            if (kind == 0) {
                AttachRoot();
                SceneNodeHandle(node).MoveForward(30.0f, 0, 0.0f, 0, 0);
                SceneNodeHandle(node).MoveUp(40.0f, 0);
                s.PlaceOnGround(node);
                SetAction(kActIdle, 0);
            } else if (rootDetached) {
                AttachRoot();
            }
            break;
        case kActFaceTo: {
            const Vec3 p = PositionOf(node), f = FrontOf(node);
            const float dx = faceToPoint[0] - p.x, dy = faceToPoint[1] - p.y;
            // Turn() turns clockwise seen from above for positive degrees.
            const float angle = -std::atan2(f.x * dy - f.y * dx, f.x * dx + f.y * dy) * 57.29578f;
            if (std::fabs(angle) < 100.0f) {
                SceneNodeHandle(node).Turn(angle, 0);
                SetAction(kActIdle, 0);
                break;
            }
            AnimateLoop(dt);
            if (SceneNodeHandle(node).Turn(0.1f * angle * dt, 1) != 0) SetAction(kActIdle, 0);
            break;
        }
        case kActWalkTo:
        case kActRunTo: {
            const bool walk = action == kActWalkTo;
            const float* goal = walk ? walkToPoint : runToPoint;
            const float stepLength = dt * (walk ? walkSpeed : runSpeed);
            const Vec3 p = PositionOf(node);
            const float dx = goal[0] - p.x, dy = goal[1] - p.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            AnimateLoop(dt);
            if (distance <= 1.2f * stepLength) {
                const float at[3] = {goal[0], goal[1], p.z};
                SceneNodeHandle(node).SetWorldPose(at, nullptr, nullptr);
                SetAction(kActIdle, 0);
                if (walk) s.ClearWalkTo();
            } else {
                Face(node, dx, dy);
                SceneNodeHandle(node).MoveForward(stepLength, 1, 0.0f, 0, 1);
            }
            break;
        }
        case kActTalking:
            if (kind == 0 || kind == 1) UpdateBalloon(1.0f);
            AnimateLoop(dt);
            if (!talkFlag && s.TalkEnded()) {
                s.EndTalk();
                SetAction(kActIdle, 0);
            }
            break;
        case kActStartTalk: {
            const Vec3 p = PositionOf(node);
            Face(node, faceToPoint[0] - p.x, faceToPoint[1] - p.y);
            smoother.Reset();
            SetAction(kActTalking, 0);
            break;
        }
        case kActEmote:
            if (AnimateOnce(dt) != -3.0f) break;
            if (kind == 2) {
                BlendInto(1, 0);
                action = kActTalking;
            } else {
                SetAction(kActIdle, 0);
            }
            break;
        case kActLaunchEffects:
            if (effectLaunch.Update(dt)) SetAction(kActIdle, 0);
            break;
        case kActAttack1:
        case kActAttack2:
        case kActAttack3:
            StepAttack(dt);
            break;
        case kActTargetAttack1:
        case kActTargetAttack2:
        case kActTargetAttack3:
            actionClock += dt;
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
                SetAction(kind == 3 ? kActFadeOut : kActDefeated, 0);
            }
            break;
        case kActFadeOut:
            actionClock -= dt;
            if (actionClock > 0.0f) {
                SetAlpha(actionClock / 60.0f);
            } else {
                SetVisible(0);
                SetAction(kActDefeated, 0);
            }
            break;
        case kActEnterDrop:
        case kActEnterRise:
            if (action == kActEnterDrop ? enterDrop.Update(dt) : enterRise.Update(dt)) {
                appeared = 1;
                SetAction(kActIdle, 0);
            }
            break;
        case kActEnterAppear:
            actionClock += 1.2f * dt;
            if (actionClock <= 60.0f) {
                AnimateOnce(dt);
            } else {
                appeared = 1;
                SetAction(kActIdle, 0);
            }
            break;
        case kActBlownAway: {
            const int r = blownAway.Update(dt);
            if (r == 1)
                SetAction(health > 0 ? kActGetUpA : kActVanish, 0);
            else if (r == 2)
                SetAction(health > 0 ? kActGetUpB : kActVanish, 0);
            break;
        }
        case kActStanceChange:
            stance.Update(dt);
            break;
        case kActCoast:
            if (coast.Update(dt))
                SetAction(kActIdle, 0);
            else
                AnimateLoop(dt);
            break;
        case kActRest:
            AnimateOnce(dt);
            break;
        case kActDefeated:
            if (kind == 0) {
                s.OnLocalPlayerDefeated();
            } else {
                appeared = 0;
                targetable = 0;
                mayMove = 0;
                if (kind == 1 && !defeatReported) s.OnRemotePlayerDefeated(netId);
                defeatReported = 1;
            }
            return false;
        case kActItemWarp:
            actionClock += dt;
            if (actionClock <= 40.0f) break;
            mayMove = controllable = 1;
            if (kind == 0) {
                action = kActIdle;
                ++actionSeq;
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
    verticalSpeed = vertical;
    jumpHeight = std::max(height, smoother.SettleHeight());
    CharacterModel* m = Model();
    if (SceneNode* root = m != nullptr ? m->Root() : nullptr) {
        if (!rootDetached) root->Translate(0, 0, jumpHeight, 0);
    }
}

void Actor::PushNetPosition(ActorAction a, const float* position3, const float* front3, float stamp) {
    const float h = front3 != nullptr ? HeadingOf(front3[0], front3[1]) : smoother.heading;
    if (a == kActIdle || a == kActLand || a == kActHoldObject || a == kActArmedIdle)
        smoother.PushStop(position3, h);
    else
        smoother.PushSample(position3, h, static_cast<uint32_t>(stamp),
                            a != kActHoldMoveA && a != kActHoldMoveB);
}

void Actor::UpdateRemoteMotion(float dt) {
    const Vec3 before = PositionOf(node);
    const int stopped = smoother.Update(dt);
    if (IsHoldAction(action) && heldNode != 0) {
        const Vec3 after = PositionOf(node);
        SceneNodeHandle(heldNode).Translate(after.x - before.x, after.y - before.y, after.z - before.z, 2);
    }
    if (stopped) {
        if (!(kind == 3 && action == kActArmedIdle)) SetAction(kind == 3 ? kActArmedIdle : kActIdle, 0);
        mayMove = 1;
        return;
    }
    auto walkFrom = [this](ActorAction from, int walkClip, ActorAction walkAction) {
        if (action != from || CurrentClip() == walkClip) return;
        PoseClip(walkClip, 0);
        action = walkAction;
        mayMove = 1;
    };
    if (!smoother.stopMode || !airborne) {
        walkFrom(kActIdle, 2, kActWalk);
        walkFrom(kActArmedIdle, 21, kActArmedWalk);
    } else if (action == kActLand) {
        PoseClip(3, 0);
        action = kActRun;
        ResetLanding();
        mayMove = 1;
    }
}
