#include "scene/geometry/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "scene/geometry/game_geometry.h"

namespace {

using geo::kDegreesPerRadian;

// Cuts `v` to [-limit, limit] (strictly beyond only); inside the open band
// (-0.1, 0.1) it settles: the caller's step and flag are cleared.
float CutOrSettle(float v, float limit, float* step, uint8_t* flag) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    if (v > -0.1f && v < 0.1f) {
        *step = 0.0f;
        *flag = 0;
        return 0.0f;
    }
    return v;
}

}  // namespace

void FollowCamera::Init(uint32_t sceneGraph, uint32_t ground, uint32_t targetNode, uint32_t cameraNode) {
    scene.Set(sceneGraph);
    groundNode = ground;
    target.Set(targetNode);
    camera.Set(cameraNode);
    disabled = 0;
}

float FollowCamera::ScaleForBody(float height) {
    return std::isfinite(height) && height > kFramedBodyHeight ? height / kFramedBodyHeight : 1.0f;
}

void FollowCamera::ConfigureForStage(float scale) {
    if (!(scale >= 1.0f) || !std::isfinite(scale)) scale = 1.0f;
    desiredDistance *= scale / scale_;
    scale_ = scale;
    SetTurnDeadZone(1.0f);
    SetDistanceLimits(20.0f * scale, 150.0f * scale);
    SetHeightLimits(-150.0f * scale, 0.0f);
    SetPitchLimits(-80.0f, 80.0f);
    SetGroundClearance(30.0f * scale);
    Zoom(0.0f);
    ZoomCurrent(100.0f * scale);
    Raise(0.0f);
}

void FollowCamera::ReadTarget() {
    target.GetWorldPose(&targetPos.x, &targetFront.x, &targetUp.x);
}

void FollowCamera::ReadCamera() {
    camera.GetWorldPose(&cameraPos.x, &cameraFront.x, &cameraUp.x);
}

void FollowCamera::ZoomCurrent(float delta) {
    currentDistance += delta;
    if (currentDistance > farDistance) {
        currentDistance = farDistance;
    } else if (currentDistance < nearDistance) {
        currentDistance = nearDistance;
    }
    zooming = 1;
}

void FollowCamera::Zoom(float delta) {
    desiredDistance += delta;
    if (desiredDistance > farDistance) {
        desiredDistance = farDistance;
    } else if (desiredDistance < nearDistance) {
        desiredDistance = nearDistance;
    }
}

void FollowCamera::Raise(float delta) {
    heightValue += delta;
    if (heightValue > highHeight) {
        heightValue = highHeight;
    } else if (heightValue < lowHeight) {
        heightValue = lowHeight;
    }
    raising = 1;
}

void FollowCamera::ResetBehind() {
    ReadTarget();
    ReadCamera();
    Vec3 a{cameraFront.x, cameraFront.y, 0.0f};
    Vec3 b{targetFront.x, targetFront.y, 0.0f};
    Turn(SignedAngleAboutZ(&a, &b));
}

void FollowCamera::SnapBehind() {
    ReadTarget();
    float position[3] = {targetPos.x, targetPos.y, targetPos.z};
    float front[3] = {targetFront.x, targetFront.y, 0.0f};
    float up[3] = {targetUp.x, targetUp.y, targetUp.z};
    camera.SetWorldPose(position, front, up);
    camera.MoveForward(-100.0f * scale_, 0, 0.0f, 0, 0);
    pitch = 0.0f;
    heightValue = 0.0f;
}

void FollowCamera::BeginCarryView() {
    heightValue = 0.0f;
    currentDistance = 100.0f * scale_;
    turning = zooming = pitching = raising = 1;
    for (int i = 0; i < 30; ++i) Update(1.0f);
}

void FollowCamera::Update(float steps, float /*unused*/) {
    if (disabled) return;

    // 1. Poses.
    ReadTarget();
    ReadCamera();

    // 2. Walls: a wall between the target and where the camera wants to be
    // pulls the camera in front of it.
    bool walled = false;
    if (wallCount_ > 0) {
        const float origin[3] = {targetPos.x, targetPos.y, targetPos.z};
        // A camera the wall step lifted looks steeply down; cast along its
        // pitched front, the ray would rise over the wall top, miss, and let
        // the camera back out through the wall. While lifted it is cast level.
        Vec3 front = cameraFront;
        if (wallRise_ > 0.0f) {
            Vec3 level{front.x, front.y, 0.0f};
            Normalize(&level);
            // Straight down there is no heading: the front stays as it is.
            if (level.x != 0.0f || level.y != 0.0f) front = level;
        }
        const float back[3] = {-front.x, -front.y, -front.z};
        uint32_t hitNode = 0;
        float hit[3] = {};
        if (scene.CastRay(walls_, wallCount_, origin, back, &hitNode, hit) == 1) {
            const Vec3 h{hit[0], hit[1], hit[2]};
            if (Distance(h, targetPos) <= farDistance - 2.0f) {
                float moved[3] = {hit[0] + front.x, hit[1] + front.y, hit[2] + front.z};
                // A close wall would put the camera in the head it follows:
                // it rises along the wall instead, keeping WallViewDistance
                // from the target, and looks down over it.
                const float across = DistanceXY(Vec3{moved[0], moved[1], moved[2]}, targetPos);
                const float keep = WallViewDistance();
                wallRise_ = across < keep ? std::sqrt(keep * keep - across * across) : 0.0f;
                moved[2] = std::max(moved[2], targetPos.z + wallRise_);
                camera.SetWorldPose(moved, nullptr, nullptr);
                currentDistance = Distance(Vec3{moved[0], moved[1], moved[2]}, targetPos);
                walled = true;
            }
        }
    }
    if (!walled) {
        wallRise_ = 0.0f;
        ZoomCurrent((desiredDistance - currentDistance) * 0.05f);
    }

    // 3. Level the camera before turning and moving it.
    camera.Pitch(-pitch, 0);

    // 4. Orbit about the target.
    if (orbitAngle != 0.0f) {
        ReadCamera();
        const float d = DistanceXY(cameraPos, targetPos);
        camera.MoveForward(d, 0, 0.0f, 0, 0);
        camera.Turn(orbitAngle * 0.2f, 0);
        orbitAngle *= 0.8f;
        if (std::fabs(orbitAngle) < 1.0f) orbitAngle = 0.0f;
        camera.MoveForward(-d, 0, 0.0f, 0, 0);
    }

    // 5. Heading.
    ReadCamera();
    {
        Vec3 a{cameraFront.x, cameraFront.y, 0.0f};
        Vec3 b{};
        DirectionTo(cameraPos, targetPos, &b);
        b.z = 0.0f;
        Vec3 bCopy = b;
        const float angle = AngleBetween(&a, &bCopy);
        if (angle > deadZone || turning) {
            turning = 1;
            Vec3 front = cameraFront;
            Vec3 n{};
            NormalizedCross(&front, &b, &n);
            turnStep = angle * 0.25f;
            if (n.z > 0.0f) turnStep = -turnStep;
            const float s = CutOrSettle(turnStep * steps, 10.0f, &turnStep, &turning);
            camera.Turn(s, 0);
        }
    }

    // 6. Distance (a wall has set it when it stands behind).
    ReadCamera();
    if (!walled) {
        const float d = DistanceXY(cameraPos, targetPos);
        if (d > farDistance || d < nearDistance || zooming) {
            zooming = turning = 1;
            zoomStep = (d - currentDistance) * 0.33333334f;
            const float s = CutOrSettle(zoomStep * steps, 30.0f, &zoomStep, &zooming);
            camera.MoveForward(s, 1, 10.0f, 0, 0);
        }
    }

    // 7. Height (eased per update, not per step).
    raising = 1;
    ReadCamera();
    {
        const float h = targetPos.z - cameraPos.z;
        const float wanted = std::min(heightValue, -wallRise_);
        if (h > highHeight || h < lowHeight || raising) {
            pitching = raising = 1;
            heightStep = CutOrSettle((h - wanted) * 0.25f, 10.0f, &heightStep, &raising);
            camera.MoveUp(heightStep, 0);
        }
    }

    // 8. Ground clearance.
    ReadCamera();
    if (groundNode != 0) {
        const float origin[3] = {cameraPos.x, cameraPos.y, cameraPos.z};
        const float down[3] = {0.0f, 0.0f, -1.0f};
        uint32_t hitNode = 0;
        float hit[3] = {};
        if (scene.CastRay(&groundNode, 1, origin, down, &hitNode, hit) == 1) {
            const float distance = Distance(Vec3{hit[0], hit[1], hit[2]}, cameraPos);
            if (distance < groundClearance) {
                camera.MoveUp(groundClearance - distance, 0);
                ReadCamera();
                raising = 1;
            }
        }
    }

    // 9. Pitch. atan2 keeps a camera straight above or below its target at
    // +-90 degrees instead of dividing by a zero distance.
    ReadCamera();
    {
        const double rise = double(targetPos.z) - cameraPos.z;
        const double across = DistanceXY(cameraPos, targetPos);
        const float elevation = static_cast<float>(std::atan2(rise, across) * kDegreesPerRadian);
        if (elevation > highPitch || elevation < lowPitch || pitching) {
            pitching = 1;
            pitchStep = CutOrSettle((elevation - pitch) * 0.25f, 6.0f, &pitchStep, &pitching);
            pitch += pitchStep;
        }
    }

    // 10.
    camera.Pitch(pitch, 0);
}
