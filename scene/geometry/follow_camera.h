// The camera that follows the local player from behind. It owns no node: once
// per in-game frame it moves the scene's camera node towards a target node,
// easing distance, height, heading and pitch each by its own step rule and
// limits, kept out of walls by one ray and above the ground by another.
// Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/engine_math.h"
#include "scene/scene_facade.h"

class FollowCamera {
  public:
    FollowCamera() = default;
    virtual ~FollowCamera() = default;

    void Init(uint32_t sceneGraph, uint32_t groundNode, uint32_t targetNode, uint32_t cameraNode);
    // One easing step; `steps` is the frame's count of 1/30-second steps.
    void Update(float steps, float unused = 0.0f);

    void SetTurnDeadZone(float degrees) { deadZone = degrees; }
    void SetDistanceLimits(float nearLimit, float farLimit) {
        nearDistance = nearLimit;
        farDistance = farLimit;
    }
    void SetHeightLimits(float low, float high) {
        lowHeight = low;
        highHeight = high;
    }
    void SetPitchLimits(float low, float high) {
        lowPitch = low;
        highPitch = high;
    }
    void SetGroundClearance(float clearance) { groundClearance = clearance; }
    // The wall nodes of the current scene the camera keeps out of (the
    // scene keeps the list; the camera only reads it).
    void SetWalls(const uint32_t* walls, int count) {
        walls_ = walls;
        wallCount_ = walls != nullptr && count > 0 ? count : 0;
    }

    void ZoomCurrent(float delta);
    void Zoom(float delta);
    void Raise(float delta);
    void Turn(float degrees) { orbitAngle += degrees; }
    void ResetBehind();
    void SnapBehind();
    void BeginCarryView();

    // The height of body the stage's camera lengths (target 37 above the
    // feet, 100 behind, limits 20 to 150) frame whole from behind: the
    // target then sits at its neck.
    static constexpr float kFramedBodyHeight = 48.0f;
    // How much the stage's lengths grow to frame a body `height` tall the
    // same way; 1 for that body or a smaller one, or an unknown height (0).
    static float ScaleForBody(float height);

    // The stage's configuration of every follow camera, its lengths (the
    // distances, their limits, the height limits and the clearance) times
    // `scale`. A camera configured again keeps its player's zoom, rescaled.
    void ConfigureForStage(float scale = 1.0f);
    float Scale() const { return scale_; }

    float resetSpeed = 20.0f;
    float desiredDistance = 100.0f;
    uint32_t groundNode = 0;
    SceneGraphHandle scene;
    SceneNodeHandle target;
    SceneNodeHandle camera;
    Vec3 targetPos{}, targetFront{}, targetUp{};
    Vec3 cameraPos{}, cameraFront{}, cameraUp{};
    uint8_t disabled = 1;
    uint8_t turning = 1, zooming = 1, pitching = 1, raising = 1;
    float turnStep = 0.0f, zoomStep = 0.0f, pitchStep = 0.0f, heightStep = 0.0f;
    float currentDistance = 100.0f;
    float heightValue = 0.0f;
    float orbitAngle = 0.0f;
    float pitch = 0.0f;
    float deadZone = 1.0f;
    float nearDistance = 10.0f, farDistance = 500.0f;
    float lowHeight = -10.0f, highHeight = 20.0f;
    float lowPitch = -3.0f, highPitch = 0.0f;
    float groundClearance = 1.0f;

  private:
    void ReadTarget();
    void ReadCamera();

    float scale_ = 1.0f;
    const uint32_t* walls_ = nullptr;
    int wallCount_ = 0;
    // How near the camera may come to its target when a wall stands behind:
    // half the wanted distance, never under the near limit. Closer, the
    // head fills the view.
    float WallViewDistance() const { return std::max(nearDistance, desiredDistance * 0.5f); }
    // How far above the target a close wall lifts the camera; 0 when none does.
    float wallRise_ = 0.0f;
};
