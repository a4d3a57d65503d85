// A character's own hit volumes: the upright body cylinder and the spheres of
// its extra collision parts. World axes: x and y horizontal, z up.
#pragma once

#include "engine/core/engine_math.h"

struct BodyCylinder {
    Vec3 base{};
    Vec3 previousBase{};
    float radius = 0.0f;
    float height = 0.0f;
};

struct BodySphere {
    float centre[3] = {0, 0, 0};
    float radius = 0.0f;
    float halfHeight = 0.0f;
};
