// The carry view: while the local player carries an object the scene camera
// glides in 15 frames to a point behind the player's head, then turns with
// the player's input within 60 degrees either way of where the glide ended,
// and writes the player's aim point and aim direction. On release the camera
// is turned to the player's facing; the follow camera takes over again.
#pragma once

#include <cstdint>

class Actor;

class CarriedObject {
  public:
    enum Phase : int32_t { kIdle = 0, kGliding = 1, kFollowing = 2, kReleased = 3 };

    CarriedObject() = default;
    virtual ~CarriedObject() = default;

    // Starts the glide from where `camera` is now.
    void Attach(Actor* carrier);
    // Ends the carry: the actor is shown fully again and the camera faces the
    // actor's way.
    void Release();
    // `dt` in 1/30 s frames.
    void Update(float dt);
    // Angle input (radians): speeds build up to 0.1 a call and stop at once
    // when the input turns; `relative` adds the speed to the angle, else the
    // angle becomes it. Both angles stay within their limits.
    void Turn(float dYaw, float dPitch, int relative);

    int32_t phase = kIdle;
    uint32_t camera = 0;  // the current scene's camera node
    float savedMatrix[16] = {};
    float startPosition[3] = {}, startForward[3] = {}, startUp[3] = {};
    Actor* actor = nullptr;
    float timer = 0.0f;  // frames since the phase began
    float duration = 15.0f;
    float eye[3] = {};
    float actorForward[3] = {}, actorUp[3] = {};
    float current[3] = {}, currentForward[3] = {}, currentUp[3] = {};
    float actorPosition[3] = {};
    float endMatrix[16] = {};
    float endForward[3] = {0, 1, 0}, endUp[3] = {0, 0, 1};
    float back = 40.0f, raise = 10.0f;
    uint8_t turned = 0;
    float pitch = 0.0f, yaw = 0.0f;
    float pitchLimit = 1.0471976f, yawLimit = 1.0471976f;
    float inputRates[2] = {};
    float pitchSpeed = 0.0f, yawSpeed = 0.0f;

  private:
    void RefreshActor();
    void Glide(float dt);
    void Follow();
};
