/*
 * Turns sparse position reports into a carrier pose at each Update. PushSample and PushStop set a
 * target, a wanted speed and an acceleration; Update moves the target on, lets position chase it
 * and writes the pose through Apply. The two sample slots give speed and direction, and newest =
 * -1 marks them empty, so a snap also drops the old pair. sinceSample counts from the last push
 * and decides when to snap or give up. UpdateAttached places the carrier without the chase and
 * clears that state as it goes.
 */
#include "characters/motion_smoother.h"

#include <cmath>
#include <utility>

#include "engine/core/engine_handle.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

float Length(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float Wrap(float d) {
    if (d > kPi) return d - kTwoPi;
    if (d < -kPi) return d + kTwoPi;
    return d;
}

void Copy(float* to, const float* from) {
    for (int k = 0; k < 3; ++k) to[k] = from[k];
}

}  // namespace

// Expects x and y of a unit vector. Rounding can carry x just past 1, where acos has no value,
// hence the two clamps. (0, -1) gives pi/2, mirrored to 3 pi/2.
float HeadingOf(float x, float y) {
    float a;
    if (x >= 1.0f) {
        a = 0.0f;
    } else if (x <= -1.0f) {
        a = kPi;
    } else {
        a = std::acos(x);
    }
    return y < 0.0f ? kTwoPi - a : a;
}

void MotionSmoother::Bind(SmoothedBody body, uint32_t carrierNode, uint32_t modelHandle) {
    body_ = std::move(body);
    node = carrierNode;
    model = modelHandle;
    Reset();
}

void MotionSmoother::Reset() {
    float p[3] = {}, front[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    SceneNodeHandle(node).GetWorldPose(p, front, up);
    Copy(position, p);
    Copy(target, p);
    heading = targetHeading = HeadingOf(front[0], front[1]);
    stopMode = 1;
    sinceSample = 0;
    speed = 0;
    newest = -1;
}

void MotionSmoother::ShowActor() {
    if (body_.shown && body_.show && !body_.shown()) body_.show(true);
}

void MotionSmoother::HideActor() {
    if (body_.shown && body_.show && body_.shown()) body_.show(false);
}

void MotionSmoother::AddSample(const float* p, float h, uint32_t stamp) {
    MotionSample s;
    Copy(s.position, p);
    s.heading = h;
    s.stamp = stamp;
    // The first sample fills both slots, so PushSample finds a stamp difference of 0 and no speed,
    // and the drawn state starts right on the sample.
    if (newest < 0) {
        samples[0] = samples[1] = s;
        newest = 1;
        Copy(position, p);
        heading = h;
        return;
    }
    newest = 1 - newest;
    samples[newest] = s;
}

void MotionSmoother::Snap(const float* p, float h) {
    Copy(position, p);
    Copy(target, p);
    heading = targetHeading = h;
    newest = -1;
    Apply();
}

void MotionSmoother::EaseHeading(float factor) {
    float d = targetHeading - heading;
    // Gaps under about 10 degrees are left alone. Beyond that the given share of the gap closes, a
    // tenth per frame with the factor Update passes.
    if (std::fabs(d) < kDeadZone) return;
    d = Wrap(d);
    heading += d * factor;
}

void MotionSmoother::PushSample(const float* p, float h, uint32_t stamp, int moving) {
    ShowActor();
    // After more than 20 frames without a push the old pair no longer describes the motion; Snap
    // empties it before the new sample goes in.
    if (sinceSample > kSnapGap) Snap(p, h);
    AddSample(p, h, stamp);

    // Speed and direction of the last two samples.
    const MotionSample& a = samples[newest];
    const MotionSample& b = samples[1 - newest];
    // Stamps wrap at 512: from 509 to 3 the masked difference is 6.
    const uint32_t dt = (a.stamp - b.stamp) & 511u;
    float s = 0;
    float dir[3] = {};
    if (dt != 0) {
        for (int k = 0; k < 3; ++k) dir[k] = a.position[k] - b.position[k];
        const float len = Length(dir);
        if (len > 0.001f) {
            for (float& v : dir) v /= len;
            s = len / static_cast<float>(dt);
        }
    }
    if (s > kSnapSpeed) {
        Snap(p, h);
    } else if (s > kMaxSpeed) {
        s = kMaxSpeed;
    }
    // Set when the character travels within about 45 degrees of its heading; Update then steers it
    // along a curve.
    forward = moving != 0 && dir[0] * std::cos(h) + dir[1] * std::sin(h) > kForwardTest ? 1 : 0;
    sampleSpeed = s;
    Copy(direction, dir);

    float toSample[3];
    for (int k = 0; k < 3; ++k) toSample[k] = p[k] - position[k];
    const float distance = Length(toSample);
    // Frames needed to reach the sample at speed s. Above 6, the catch-up time grows by at most 5
    // and the speed follows from it: 60 units at speed 3 give c = 20, a time of 11 and min(5.45,
    // 5) = 5.
    const float c = distance != 0.0f && s > 0.1f ? distance / s : 0.0f;
    catchUpTime = kSampleInterval;
    if (c > kSampleInterval) {
        catchUpTime = kSampleInterval + std::fmin(c - kSampleInterval, 5.0f);
        s = std::fmin(distance / catchUpTime, kMaxSpeed);
    }
    acceleration = (s - speed) * kEasing;
    targetSpeed = s;
    for (int k = 0; k < 3; ++k) target[k] = p[k] + kSampleInterval * direction[k];
    targetHeading = h;
    sinceSample = 0;
    stopMode = 0;
}

void MotionSmoother::PushStop(const float* p, float h) {
    ShowActor();
    if (sinceSample > kSnapGap) Snap(p, h);
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = target[k] - p[k];
    if (Length(d) > kJumpLimit) Snap(p, h);
    sampleSpeed = 0;
    for (float& v : direction) v = 0;
    Copy(target, p);
    targetHeading = h;
    // From speed 5 this takes 7.5 frames to come down to 2. A speed already below 2 is lifted to 2
    // by the clamp in Update, so the character still moves toward the stop point.
    acceleration = kStopDeceleration;
    targetSpeed = kStopSpeed;
    sinceSample = 0;
    stopMode = 1;
}

uint8_t MotionSmoother::Update(float dt) {
    if (sinceSample > kStaleLimit) {
        Copy(position, target);
        heading = targetHeading;
        Apply();
        if (hideWhenStale) HideActor();
        return 1;
    }
    sinceSample += dt;
    for (int k = 0; k < 3; ++k) target[k] += direction[k] * sampleSpeed * dt;
    float v[3];
    for (int k = 0; k < 3; ++k) v[k] = target[k] - position[k];
    const float L = Length(v);

    // Arrived: this frame's step covers the rest, or at most 4 units remain. In stop mode the
    // position is left there.
    if (dt * speed >= L || L <= kArrival) {
        EaseHeading(kEasing * dt);
        if (stopMode) {
            Apply();
            return 1;
        }
        if (sinceSample >= catchUpTime + kSnapGap) {
            sampleSpeed = 0;
        } else {
            Copy(position, target);
        }
        Apply();
        return 0;
    }

    float n[3];
    // L is above 4 here, since shorter distances returned above, so the division is sound.
    for (int k = 0; k < 3; ++k) n[k] = v[k] / L;
    const float s0 = speed;
    speed += dt * acceleration;
    // Passing targetSpeed from either side pins the speed to it and ends the acceleration.
    if ((acceleration >= 0 && speed > targetSpeed) || (acceleration < 0 && speed < targetSpeed)) {
        speed = targetSpeed;
        acceleration = 0;
    }

    // Moves along its own heading, which bends toward the target as time passes since the last
    // push: 6 frames into a run the turn is 6/30 = 0.2 of the gap per frame.
    if (forward) {
        const float h = HeadingOf(n[0], n[1]);
        const float k = stopMode ? 10.0f : 30.0f;
        if (sinceSample >= k) {
            heading = h;
        } else {
            float d = h - heading;
            if (std::fabs(d) >= kDeadZone) {
                d = Wrap(d);
                heading += d * (sinceSample / k) * dt;
            }
        }
        const float step = s0 * dt + 0.5f * acceleration * dt * dt;
        position[0] += std::cos(heading) * step;
        position[1] += std::sin(heading) * step;
        position[2] += n[2] * step;
        Apply();
        return 0;
    }

    // Goes straight at the target while the facing eases toward the reported heading, so the
    // character can move sideways or backward.
    for (int k = 0; k < 3; ++k) position[k] += n[k] * speed * dt;
    EaseHeading(kEasing * dt);
    Apply();
    return 0;
}

float MotionSmoother::SettleHeight() {
    if (newest < 0) return 0.0f;
    const float z = samples[newest].position[2];
    const float d = std::fabs(position[2] - z);
    // The target is levelled too, or the next Update would pull the height back.
    position[2] = target[2] = z;
    direction[2] = 0;
    acceleration = 0.5f;
    SceneNodeHandle(node).SetWorldPose(position, nullptr, nullptr);
    return d;
}

void MotionSmoother::AttachToNode(uint32_t attach, const float* point, int faceAttached) {
    ShowActor();
    faceNode = faceAttached ? 1 : 0;
    // A node already attached stays; a later call only refreshes the origin and direction, read
    // from that node.
    if (attachNode == 0) attachNode = attach;
    float front[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    SceneNodeHandle(attachNode).GetWorldPose(attachOrigin, front, up);
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = point[k] - attachOrigin[k];
    const float len = Length(d);
    for (int k = 0; k < 3; ++k) attachDirection[k] = len > 0.0f ? d[k] / len : 0.0f;
}

void MotionSmoother::UpdateAttached() {
    if (!attachEnabled) return;
    // Cleared before the node test, so the next PushSample starts a new pair instead of measuring
    // speed across the attachment.
    sampleSpeed = 0;
    sinceSample = 0;
    speed = 0;
    newest = -1;
    if (attachNode == 0) return;
    float q[3] = {}, front[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    SceneNodeHandle(node).GetWorldPose(q, front, up);
    float v[3];
    for (int k = 0; k < 3; ++k) v[k] = attachOrigin[k] - q[k];
    const float L = Length(v);
    if (L == 0.0f) return;
    float h = HeadingOf(v[0] / L, v[1] / L);
    if (faceNode == 0) h += kPi;
    // Keeps the present distance L but moves the character onto the stored line: L = 5 along (1,
    // 0, 0) puts it 5 units in x from the origin point. The height stays its own.
    for (int k = 0; k < 3; ++k) position[k] = attachOrigin[k] + attachDirection[k] * L;
    position[2] = q[2];
    heading = targetHeading = h;
    forward = 0;
    Copy(target, q);
    float f[3] = {std::cos(h), std::sin(h), 0}, u[3] = {0, 0, 1};
    SceneNodeHandle(node).SetWorldPose(position, f, u);
    // A reaction's clip runs with the model's root detached: the root must
    // go along, or the character stays where the reaction began.
    if (CharacterModel* m = LookupCharacterModel(CurrentModel())) {
        SceneNode* root = m->Root();
        if (root != nullptr && root->Parent() != LookupSceneNode(node)) {
            float f2[3] = {std::cos(h), std::sin(h), 0}, u2[3] = {0, 0, 1};
            SceneNodeHandle(root->Handle()).SetWorldPose(position, f2, u2);
        }
    }
}

uint32_t MotionSmoother::CurrentModel() const {
    // The owner may have taken another model since it was bound (a clone, a
    // model set by the caller).
    const uint32_t now = body_.model ? body_.model() : 0;
    return now != 0 ? now : model;
}

void MotionSmoother::Apply() {
    float f[3] = {std::cos(heading), std::sin(heading), 0}, u[3] = {0, 0, 1};
    SceneNodeHandle(node).SetWorldPose(position, f, u);
}
