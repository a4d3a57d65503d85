/*
 * Steers the scene camera while an actor carries something. Attach records the camera's pose and
 * resets the turn state; Update then glides to a point behind the actor and, once there, follows
 * the angles that Turn has gathered. Release turns the camera to the actor's facing and lets the
 * actor go. The `camera` handle has to be set before Attach, which reads it.
 */
#include "game/stage/carry_view.h"

#include <cmath>
#include <cstring>

#include "characters/actor.h"
#include "scene/scene_facade.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kMaxSpeed = 0.1f;

void Normalise(float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 1e-6f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

float Clamp(float v, float limit) {
    return v > limit ? limit : (v < -limit ? -limit : v);
}

// One angle's speed and value from one call's input.
void TurnAngle(float input, int relative, float limit, float* speed, float* angle) {
    // The limit is tested before the input is added: a speed of 0.09 with input 0.05 becomes 0.14,
    // and more input of that sign then adds nothing. Reversed input starts again from 0.
    if ((input > 0.0f && *speed < 0.0f) || (input < 0.0f && *speed > 0.0f)) *speed = 0.0f;
    if (std::fabs(*speed) < kMaxSpeed) *speed += input;
    *angle = Clamp(relative ? *angle + *speed : *speed, limit);
}

}  // namespace

void CarriedObject::Attach(Actor* carrier) {
    actor = carrier;
    phase = kGliding;
    timer = 0.0f;
    pitch = yaw = 0.0f;
    pitchSpeed = yawSpeed = 0.0f;
    turned = 0;
    SceneNodeHandle cam(camera);
    if (const float* m = cam.GetLocalMatrix()) std::memcpy(savedMatrix, m, sizeof savedMatrix);
    cam.GetWorldPose(startPosition, startForward, startUp);
    std::memcpy(current, startPosition, sizeof current);
    std::memcpy(currentForward, startForward, sizeof currentForward);
    std::memcpy(currentUp, startUp, sizeof currentUp);
}

void CarriedObject::Release() {
    if (actor != nullptr) {
        SceneNodeHandle(actor->Node()).SetAlpha(1.0f);
        SceneNodeHandle(actor->Node()).SetVisible(1);
        float f[3], u[3];
        if (SceneNodeHandle(actor->Node()).GetWorldPose(nullptr, f, u))
            SceneNodeHandle(camera).SetWorldPose(nullptr, f, u);
    }
    actor = nullptr;
    timer = 0.0f;
    phase = kReleased;
}

void CarriedObject::RefreshActor() {
    float p[3] = {0, 0, 0};
    SceneNodeHandle(actor->Node()).GetWorldPose(p, actorForward, actorUp);
    const float height = actor->Sector().BodyHeight();
    actorPosition[0] = p[0];
    actorPosition[1] = p[1];
    actorPosition[2] = p[2] + height + raise;
    // Back along the facing: facing (0, 1, 0) with `back` 40 puts the eye 40 behind the raised
    // head point.
    for (int i = 0; i < 3; ++i) eye[i] = actorPosition[i] - actorForward[i] * back;
}

void CarriedObject::Update(float dt) {
    if (actor == nullptr) return;
    RefreshActor();
    if (phase == kGliding)
        Glide(dt);
    else if (phase == kFollowing)
        Follow();
}

void CarriedObject::Glide(float dt) {
    timer += dt;
    SceneNodeHandle cam(camera);
    if (timer < duration) {
        // Squared, so the glide starts slowly: at 7.5 of 15 frames s is 0.25 and a is sin(0.39),
        // about 0.38. The position closes the share s of the gap still left, so it keeps up with a
        // moving actor.
        const float s = (timer / duration) * (timer / duration);
        for (int i = 0; i < 3; ++i) current[i] += (eye[i] - current[i]) * s;
        const float a = std::sin(s * kHalfPi);
        float d[3];
        for (int i = 0; i < 3; ++i) d[i] = startForward[i] * (1.0f - a) + actorForward[i] * a;
        d[2] = 0.0f;
        Normalise(d);
        std::memcpy(currentForward, d, sizeof d);
        actor->Motion().AimAlong(current, d);
        float up[3] = {0, 0, 1};
        cam.SetWorldPose(current, d, up);
        inputRates[0] = inputRates[1] = 0.0f;
        return;
    }
    float f[3], u[3];
    std::memcpy(f, actorForward, sizeof f);
    std::memcpy(u, actorUp, sizeof u);
    cam.SetWorldPose(eye, f, u);
    if (const float* m = cam.GetWorldMatrix()) std::memcpy(endMatrix, m, sizeof endMatrix);
    // The view's axes at the end of the glide, whatever axis the camera node
    // looks along: the turns are measured from them.
    cam.GetWorldPose(nullptr, endForward, endUp);
    phase = kFollowing;
}

void CarriedObject::Follow() {
    // Until the first Turn the camera stays where the glide put it.
    if (!turned) return;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Up cross forward. With forward (0, 1, 0) and up (0, 0, 1) it is (-1, 0, 0), so positive yaw
    // turns toward -x and positive pitch looks down.
    const float right[3] = {endUp[1] * endForward[2] - endUp[2] * endForward[1],
                            endUp[2] * endForward[0] - endUp[0] * endForward[2],
                            endUp[0] * endForward[1] - endUp[1] * endForward[0]};
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = sy * cp * right[i] + cy * cp * endForward[i] - sp * endUp[i];
    Normalise(d);
    actor->Motion().AimAlong(eye, d);
    // World up less its part along the unit vector d, which leaves an up at right angles to the
    // view.
    float p[3], up[3] = {-d[2] * d[0], -d[2] * d[1], d[0] * d[0] + d[1] * d[1]};
    for (int i = 0; i < 3; ++i) p[i] = actorPosition[i] - d[i] * back;
    float front[3] = {d[0], d[1], d[2]};
    SceneNodeHandle(camera).SetWorldPose(p, front, up);
    float h[3] = {d[0], d[1], 0.0f};
    // Looking straight up or down leaves no heading to normalise, so the actor keeps its own.
    if (h[0] * h[0] + h[1] * h[1] > 1e-8f) {
        Normalise(h);
        SceneNodeHandle(actor->Node()).SetWorldPose(nullptr, h, nullptr);
    }
}

void CarriedObject::Turn(float dYaw, float dPitch, int relative) {
    TurnAngle(dYaw, relative, yawLimit, &yawSpeed, &yaw);
    TurnAngle(dPitch, relative, pitchLimit, &pitchSpeed, &pitch);
    turned = 1;
}
