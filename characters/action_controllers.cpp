/*
 * Moves a character through knock-backs, coasting, scene entries, stances and casts, each as a
 * small state machine advanced by Update. The controllers keep a pointer to a ControlledBody,
 * which must outlive them, and act on the character through its callbacks and its scene node. A
 * clip call that returns -3.0f is taken as the end of the clip, and that drives many of the state
 * changes. The caller starts a controller, passes it the elapsed dt, and watches the result of
 * Update where there is one to learn when the action is over.
 */
#include "characters/action_controllers.h"

#include <cmath>

#include "characters/motion_smoother.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"

namespace {

constexpr float kGravity = 0.49f;

// Returns the origin when the handle finds no node; two such readings then show no height change.
Vec3 PositionOf(uint32_t n) {
    Vec3 p{0, 0, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(&p, nullptr, nullptr);
    return p;
}

// One frame of a fall under gravity: the root moves by the frame's distance,
// which is returned.
float FallStep(const ControlledBody& b, float dt, float& verticalSpeed, float& height) {
    // The distance uses the speed from before this step, with the half-g term added, so the fall
    // does not depend on how time is cut into frames. From rest with dt = 1 the steps are -0.245
    // and -0.735, together -0.98, the same as one step of dt = 2.
    const float g = kGravity * dt;
    const float d = dt * verticalSpeed - 0.5f * g * dt;
    b.raiseRoot(d);
    height += d;
    verticalSpeed -= g;
    b.animateOnce(dt);
    return d;
}

}  // namespace

// ---------------------------------------------------------------- blown away

void BlownAwayControl::StartFlight() {
    state = 2;
    // This is the length of the backward slide in state 3; state 2 plays its clip without using it
    // up.
    timer = 6.0f;
    body->poseClip(34, 0);
    body->actionEffect(34, 0, 1);
    body->detachRoot();
}

void BlownAwayControl::Start(const ControlledBody* b, float t) {
    body = b;
    if (body == nullptr) return;
    if (t >= 0.0f) {
        StartFlight();
    } else {
        // A negative t asks for a delay: t = -5 waits 5 units in state 1 before the flight starts.
        state = 1;
        timer = -t;
    }
}

int BlownAwayControl::Update(float dt, MotionSmoother& smoother) {
    if (body == nullptr) return 0;
    const ControlledBody& b = *body;
    int result = 0;
    switch (state) {
        case 1:
            timer -= dt;
            // The clip already playing may finish during the delay, so its root is attached again
            // here; StartFlight then detaches it for the new clip.
            if (b.playRootMotion(dt) == -3.0f) b.attachRoot();
            if (timer <= 0.0f) StartFlight();
            break;
        case 2:
            if (b.playRootMotion(dt) == -3.0f) {
                b.attachRoot();
                if (SceneNode* n = LookupSceneNode(b.node())) {
                    Vec3 f{};
                    n->GetWorldPose(nullptr, &f, nullptr);
                    direction[0] = f.x;
                    direction[1] = f.y;
                    direction[2] = f.z;
                }
                state = 3;
            }
            break;
        case 3:
            if (timer > 0.0f) {
                const Vec3 p = PositionOf(b.node());
                // The negative distance moves the node backwards, 8 units per unit of dt. The
                // timer of 6 gives 48 units at dt = 1; the last step is not shortened, so a coarse
                // dt goes further.
                const int moved = SceneNodeHandle(b.node()).MoveForward(-8.0f * dt, 1, 0.0f, 0, 1);
                const Vec3 q = PositionOf(b.node());
                // A nonzero move result, a height change above 30 or blocked() ends the slide
                // early. The node goes back to where this frame began, and states 6 and 7 replace
                // 4 and 5.
                if (moved != 0 || std::fabs(q.z - p.z) > 30.0f || b.blocked()) {
                    const float back[3] = {p.x, p.y, p.z};
                    SceneNodeHandle(b.node()).SetWorldPose(back, nullptr, nullptr);
                    b.poseClip(39, 0);
                    b.actionEffect(39, 0, 1);
                    state = 6;
                    // Stays off through the clip and the pause that follow; states 5 and 7 turn it
                    // on again as they finish.
                    smoother.attachEnabled = 0;
                }
                timer -= dt;
            } else {
                b.poseClip(36, 0);
                b.actionEffect(36, 0, 1);
                b.detachRoot();
                state = 4;
                smoother.attachEnabled = 0;
                timer -= dt;
            }
            break;
        case 4:
            if (b.playRootMotion(dt) == -3.0f) {
                b.attachRoot();
                timer = 30.0f;
                state = 5;
            }
            break;
        case 5:
            timer -= dt;
            if (timer <= 0.0f) {
                smoother.attachEnabled = 1;
                // 1 reports a slide that ran its full time; state 7 reports 2 for one that was
                // stopped.
                result = 1;
            }
            break;
        case 6:
            if (b.animateOnce(dt) == -3.0f) {
                timer = 30.0f;
                state = 7;
            }
            break;
        case 7:
            timer -= dt;
            if (timer <= 0.0f) {
                smoother.attachEnabled = 1;
                result = 2;
            }
            break;
        default:
            break;
    }
    // Back to idle, so the result is returned by one call only and later updates give 0.
    if (result != 0) state = 0;
    return result;
}

// ---------------------------------------------------------------- coast

void CoastControl::Start(const ControlledBody* b, float startFrame, bool isSteered) {
    body = b;
    steered = isSteered ? 1 : 0;
    // startFrame is expected to be negative: -11 gives a timer of 10.
    if (body != nullptr && steered) timer = -1.0f - startFrame;
}

bool CoastControl::Update(float dt, float walkSpeed) {
    if (body == nullptr || !steered) return false;
    const float before = timer;
    timer -= dt;
    bool done = false;
    float step = dt;
    if (timer < 0.0f) {
        // The last step covers only the time that was left. With 0.4 remaining and dt = 1 the node
        // moves 0.4 x walkSpeed, so the distance does not depend on the frame length.
        step = before;
        done = true;
    }
    const uint32_t node = body->node();
    const Vec3 p = PositionOf(node);
    // A nonzero move result ends the coast without restoring the position; the height and
    // blocked() checks below do restore it. Nothing is reset on completion, so the caller must
    // stop updating once this returns true.
    if (SceneNodeHandle(node).MoveForward(step * walkSpeed, 1, 0.0f, 0, 1) != 0) return true;
    const Vec3 q = PositionOf(node);
    if (std::fabs(q.z - p.z) > 20.0f || body->blocked()) {
        const float back[3] = {p.x, p.y, p.z};
        SceneNodeHandle(node).SetWorldPose(back, nullptr, nullptr);
        return true;
    }
    return done;
}

// ---------------------------------------------------------------- entries

bool EnterRiseControl::Start(const ControlledBody* b) {
    // started is not cleared in these methods, so a second Start returns false and leaves the
    // entry as it is.
    if (started || b == nullptr) return false;
    body = b;
    body->raiseRoot(startOffset);
    verticalSpeed = initialSpeed;
    height = startOffset;
    state = 0;
    body->poseClip(7, 0);
    started = 1;
    return true;
}

bool EnterRiseControl::Update(float dt) {
    if (body == nullptr) return false;
    if (state == 2) return body->animateOnce(dt) == -3.0f;
    const float d = FallStep(*body, dt, verticalSpeed, height);
    // Landing is tested only after the step has turned downward; otherwise a low startOffset would
    // count as landed on the way up. With a speed of 2 and dt = 1, the fifth step is the first
    // negative one (-0.205).
    if (state == 0) {
        if (d < 0.0f) state = 1;
    } else if (state == 1 && height < dt) {
        state = 2;
        body->poseClip(8, 1.0f);
        body->resetLanding();
    }
    return false;
}

bool EnterDropControl::Start(const ControlledBody* b) {
    if (started || b == nullptr) return false;
    body = b;
    body->raiseRoot(startHeight);
    height = startHeight;
    verticalSpeed = 0.0f;
    // There is no rise to wait for, so the landing test applies from the first update. From a
    // height of 10 with dt = 1, the seventh step brings height below 1.
    state = 1;
    body->poseClip(7, 0);
    started = 1;
    return true;
}

bool EnterDropControl::Update(float dt) {
    if (body == nullptr) return false;
    if (state == 2) return body->animateOnce(dt) == -3.0f;
    FallStep(*body, dt, verticalSpeed, height);
    if (height < dt) {
        state = 2;
        body->poseClip(8, 1.0f);
        body->resetLanding();
    }
    return false;
}

// ---------------------------------------------------------------- stance

void StanceControl::Start(int newMode, int reached) {
    if (body == nullptr) return;
    mode = newMode;
    const ControlledBody& b = *body;
    switch (mode) {
        case 0:
            // Asking for the stance already held returns early in each case, so its clip and
            // effects do not restart.
            if (state == 2) return;
            if (ranged) {
                b.poseTransition(22, 23, 0);
                b.magicEffect(0, 0, 0);
            } else {
                b.poseClip(20, 0);
                b.startEffect(23, 1);
            }
            state = 2;
            break;
        case 1:
            if (state == 3) return;
            if (ranged) {
                b.poseClip(23, 0);
                b.magicEffect(1, 1, 1);
            } else {
                // Clip 20 is shared by the non-ranged stances, so it is left running when it is
                // already current.
                if (b.currentClip() != 20) b.poseClip(20, 0);
                b.startEffect(23, 1);
            }
            state = 3;
            break;
        case 2:
            if (state == 4) return;
            if (ranged) {
                // Coming from mode 1 with clip 23 still current, the clip and its magic effect
                // carry on, and only the two effects below are added.
                if (b.currentClip() != 23) {
                    b.poseClip(23, 0);
                    b.magicEffect(1, 1, 1);
                }
            } else if (b.currentClip() != 20) {
                b.poseClip(20, 0);
            }
            b.startEffect(23, 1);
            b.startEffect(24, 1);
            state = 4;
            break;
        default:
            if (state == 1) return;
            b.blendInto(20, reached);
            state = 1;
            break;
    }
}

void StanceControl::Update(float dt) {
    if (body == nullptr) return;
    // Only the ranged mode 0 transition plays once; the other stances loop.
    if (state == 2 && ranged)
        body->animateOnce(dt);
    else
        body->animateLoop(dt);
}

// ---------------------------------------------------------------- magic attack

void MagicAttackControl::Start(const ControlledBody* b, int /*stage*/) {
    if (b == nullptr) return;
    // Every stage casts the same magic: the third record, with the third
    // attack's clip.
    constexpr int kMagicRecord = 2, kMagicClip = 24;
    body = b;
    state = 2;
    record = kMagicRecord;
    body->poseClip(kMagicClip, 0);
    body->magicEffect(kMagicRecord, kMagicRecord, 0);
    body->launchMagic(kMagicClip, 0);
}

bool MagicAttackControl::Update(float dt) {
    if (body == nullptr) return false;
    if (state == 2 && body->animateOnce(dt) == -3.0f) {
        // Dropping the body makes the end of the cast reported once; updates return false until
        // the next Start.
        body = nullptr;
        state = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- part effects

bool EffectLaunchControl::Update(float dt) {
    // Without a body this counts as finished, so a caller waiting for true is not held up.
    if (body == nullptr) return true;
    // The effects are launched only when the clip has ended, in the same call that returns true.
    if (body->animateOnce(dt) != -3.0f) return false;
    casterPartKind = partKind;
    body->launchPartEffects(partKind);
    return true;
}
