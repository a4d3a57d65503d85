#include "characters/action_controllers.h"

#include <algorithm>
#include <cmath>

#include "characters/actor.h"
#include "scene/character_model.h"
#include "scene/scene_node.h"

namespace {

constexpr float kGravity = 0.49f;

Vec3 PositionOf(uint32_t n) {
    Vec3 p{0, 0, 0};
    if (SceneNode* s = LookupSceneNode(n)) s->GetWorldPose(&p, nullptr, nullptr);
    return p;
}

// Moves the model's root up (no collision).
void RaiseRoot(Actor* a, float d) {
    CharacterModel* m = a->Model();
    if (m != nullptr) m->MoveUp(d, 0);
}

// One frame of a fall under gravity: the root moves by the frame's distance,
// which is returned.
float FallStep(Actor* a, float dt, float& verticalSpeed, float& height) {
    const float g = kGravity * dt;
    const float d = dt * verticalSpeed - 0.5f * g * dt;
    RaiseRoot(a, d);
    height += d;
    verticalSpeed -= g;
    a->AnimateOnce(dt);
    return d;
}

}  // namespace

// ---------------------------------------------------------------- blown away

void BlownAwayControl::StartFlight() {
    state = 2;
    timer = 6.0f;
    owner->PoseClip(34, 0);
    owner->PlayActionEffect(34, 0, 1);
    owner->DetachRoot();
}

void BlownAwayControl::Start(Actor* a, float t) {
    owner = a;
    if (owner == nullptr) return;
    if (t >= 0.0f) {
        StartFlight();
    } else {
        state = 1;
        timer = -t;
    }
}

int BlownAwayControl::Update(float dt) {
    if (owner == nullptr) return 0;
    int result = 0;
    switch (state) {
        case 1:
            timer -= dt;
            if (owner->PlayRootMotion(dt) == -3.0f) owner->AttachRoot();
            if (timer <= 0.0f) StartFlight();
            break;
        case 2:
            if (owner->PlayRootMotion(dt) == -3.0f) {
                owner->AttachRoot();
                if (SceneNode* n = LookupSceneNode(owner->Node())) {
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
                const Vec3 p = PositionOf(owner->Node());
                const int moved = SceneNodeHandle(owner->Node()).MoveForward(-8.0f * dt, 1, 0.0f, 0, 1);
                const Vec3 q = PositionOf(owner->Node());
                if (moved != 0 || std::fabs(q.z - p.z) > 30.0f || owner->IsBlocked()) {
                    const float back[3] = {p.x, p.y, p.z};
                    SceneNodeHandle(owner->Node()).SetWorldPose(back, nullptr, nullptr);
                    owner->PoseClip(39, 0);
                    owner->PlayActionEffect(39, 0, 1);
                    state = 6;
                    owner->Motion().AllowSmoothAttach(false);
                }
                timer -= dt;
            } else {
                owner->PoseClip(36, 0);
                owner->PlayActionEffect(36, 0, 1);
                owner->DetachRoot();
                state = 4;
                owner->Motion().AllowSmoothAttach(false);
                timer -= dt;
            }
            break;
        case 4:
            if (owner->PlayRootMotion(dt) == -3.0f) {
                owner->AttachRoot();
                timer = 30.0f;
                state = 5;
            }
            break;
        case 5:
            timer -= dt;
            if (timer <= 0.0f) {
                owner->Motion().AllowSmoothAttach(true);
                result = 1;
            }
            break;
        case 6:
            if (owner->AnimateOnce(dt) == -3.0f) {
                timer = 30.0f;
                state = 7;
            }
            break;
        case 7:
            timer -= dt;
            if (timer <= 0.0f) {
                owner->Motion().AllowSmoothAttach(true);
                result = 2;
            }
            break;
        default:
            break;
    }
    owner->Motion().SetMayMove(0);
    if (result != 0) state = 0;
    return result;
}

// ---------------------------------------------------------------- coast

void CoastControl::Start(Actor* a, float startFrame) {
    owner = a;
    if (owner != nullptr && owner->Identity().Kind() == 0) timer = -1.0f - startFrame;
}

bool CoastControl::Update(float dt) {
    if (owner == nullptr || owner->Identity().Kind() != 0) return false;
    const float before = timer;
    timer -= dt;
    bool done = false;
    float step = dt;
    if (timer < 0.0f) {
        step = before;
        done = true;
    }
    const Vec3 p = PositionOf(owner->Node());
    if (SceneNodeHandle(owner->Node()).MoveForward(step * owner->Motion().WalkSpeed(), 1, 0.0f, 0, 1) != 0)
        return true;
    const Vec3 q = PositionOf(owner->Node());
    if (std::fabs(q.z - p.z) > 20.0f || owner->IsBlocked()) {
        const float back[3] = {p.x, p.y, p.z};
        SceneNodeHandle(owner->Node()).SetWorldPose(back, nullptr, nullptr);
        return true;
    }
    return done;
}

// ---------------------------------------------------------------- entries

void EnterRiseControl::Start(Actor* a) {
    if (started || a == nullptr) return;
    owner = a;
    owner->Motion().SetAirborne(1);
    RaiseRoot(owner, startOffset);
    verticalSpeed = initialSpeed;
    height = startOffset;
    state = 0;
    owner->PoseClip(7, 0);
    started = 1;
}

bool EnterRiseControl::Update(float dt) {
    if (owner == nullptr) return false;
    if (state == 2) return owner->AnimateOnce(dt) == -3.0f;
    const float d = FallStep(owner, dt, verticalSpeed, height);
    if (state == 0) {
        if (d < 0.0f) state = 1;
    } else if (state == 1 && height < dt) {
        state = 2;
        owner->PoseClip(8, 1.0f);
        owner->ResetLanding();
    }
    return false;
}

void EnterDropControl::Start(Actor* a) {
    if (started || a == nullptr) return;
    owner = a;
    owner->Motion().SetAirborne(1);
    RaiseRoot(owner, startHeight);
    height = startHeight;
    verticalSpeed = 0.0f;
    state = 1;
    owner->PoseClip(7, 0);
    started = 1;
}

bool EnterDropControl::Update(float dt) {
    if (owner == nullptr) return false;
    if (state == 2) return owner->AnimateOnce(dt) == -3.0f;
    FallStep(owner, dt, verticalSpeed, height);
    if (height < dt) {
        state = 2;
        owner->PoseClip(8, 1.0f);
        owner->ResetLanding();
    }
    return false;
}

// ---------------------------------------------------------------- stance

void StanceControl::Start(int newMode) {
    if (owner == nullptr) return;
    mode = newMode;
    Actor& a = *owner;
    switch (mode) {
        case 0:
            if (state == 2) return;
            if (ranged) {
                a.PoseTransition(22, 23, 0);
                a.PlayMagicEffect(0, 0, 0);
            } else {
                a.PoseClip(20, 0);
                a.StartEffect(23, 1);
            }
            state = 2;
            break;
        case 1:
            if (state == 3) return;
            if (ranged) {
                a.PoseClip(23, 0);
                a.PlayMagicEffect(1, 1, 1);
            } else {
                if (a.CurrentClip() != 20) a.PoseClip(20, 0);
                a.StartEffect(23, 1);
            }
            state = 3;
            break;
        case 2:
            if (state == 4) return;
            if (ranged) {
                if (a.CurrentClip() != 23) {
                    a.PoseClip(23, 0);
                    a.PlayMagicEffect(1, 1, 1);
                }
            } else if (a.CurrentClip() != 20) {
                a.PoseClip(20, 0);
            }
            a.StartEffect(23, 1);
            a.StartEffect(24, 1);
            state = 4;
            break;
        default:
            if (state == 1) return;
            a.BlendInto(20, a.Motion().TransitionReached());
            state = 1;
            break;
    }
}

void StanceControl::Update(float dt) {
    if (owner == nullptr) return;
    if (state == 2 && ranged)
        owner->AnimateOnce(dt);
    else
        owner->AnimateLoop(dt);
}

// ---------------------------------------------------------------- magic attack

void MagicAttackControl::Start(Actor* a, int /*stage*/) {
    if (a == nullptr) return;
    // Every stage casts the same magic: the third record, with the third
    // attack's clip.
    constexpr int kMagicRecord = 2, kMagicClip = 24;
    owner = a;
    state = 2;
    record = kMagicRecord;
    owner->PoseClip(kMagicClip, 0);
    owner->PlayMagicEffect(kMagicRecord, kMagicRecord, 0);
    owner->LaunchMagic(kMagicClip, 0);
}

bool MagicAttackControl::Update(float dt) {
    if (owner == nullptr) return false;
    if (state == 2 && owner->AnimateOnce(dt) == -3.0f) {
        owner = nullptr;
        state = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- part effects

bool EffectLaunchControl::Update(float dt) {
    if (owner == nullptr) return true;
    if (owner->AnimateOnce(dt) != -3.0f) return false;
    casterPartKind = partKind;
    owner->Services().LaunchPartEffects(*owner, partKind, targets);
    return true;
}

void EffectLaunchControl::Forget(const Actor* gone) {
    targets.erase(std::remove(targets.begin(), targets.end(), gone), targets.end());
}
