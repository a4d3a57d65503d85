// The game's own small geometry kit beside the engine's maths: vector and
// distance functions for the follow camera and the scene readers, 4x4 matrix
// functions and texture projections for the shadow projector, a vision cone,
// ray tests against spheres and upright cylinders, a triangle height probe,
// a 2-D segment crossing test; the path splitting lives in pack_key.h.
// Free functions without state (apart from ViewCone). Z points up; angles
// are in degrees. Work is done in double and stored as float.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/engine_math.h"
#include "gamedata/pack_key.h"

namespace geo {
inline constexpr double kDegreesPerRadian = 57.3;  // the game's own rounding of 180 / pi
inline constexpr Vec3 kAxisX{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kAxisZ{0.0f, 0.0f, 1.0f};
}  // namespace geo

float Distance(const Vec3& a, const Vec3& b);
float DistanceSquared(const Vec3& a, const Vec3& b);
float DistanceXY(const Vec3& a, const Vec3& b);
float VectorLength(const Vec3& v);
// Scales v to unit length in place; a zero vector stays (0, 0, 0).
void Normalize(Vec3* v);
// out = b - a, normalised.
void DirectionTo(const Vec3& a, const Vec3& b, Vec3* out);
// out = b - a.
void Difference(Vec3* out, const Vec3& a, const Vec3& b);
float Dot(const Vec3& a, const Vec3& b);
void CrossProduct(Vec3* out, const Vec3& a, const Vec3& b);
// Normalises a and b in place; out = a x b normalised, components below
// 0.00001 in size set to 0 (parallel vectors give (0, 0, 0)).
void NormalizedCross(Vec3* a, Vec3* b, Vec3* out);
// Unsigned angle in degrees; normalises a and b in place.
float AngleBetween(Vec3* a, Vec3* b);
// Signed angle about Z in degrees, negative when a x b points up; normalises
// a and b in place.
float SignedAngleAboutZ(Vec3* a, Vec3* b);
// Mean vertex position of the node's current mesh part; (0, 0, 0) when it has none.
void MeshPartCentre(uint32_t node, Vec3* out);

// 4x4 matrices: 16 floats row-major applied to row vectors; a 4x3 affine
// matrix is three rotation rows and a translation row.
void TransformPoint(float out[3], const float p[3], const float m[16]);
void TransformPoint4(float out[4], const float p[3], const float m[16]);
void MatrixMultiply44(float out[16], const float a[16], const float b[16]);
void MatrixMultiply43x44(float out[16], const float a[12], const float b[16]);
// 0 when m is singular (out untouched), else 1.
int MatrixInverse(const float m[16], float out[16]);
void LookAtMatrix(float out[16], const Vec3& eye, const Vec3& up, const Vec3& front);
void PerspectiveTextureMatrix(float out[16], float fov, float aspect, float nearPlane, float farPlane);
void OrthoTextureMatrix(float out[16], float size, float nearPlane, float farPlane);

// A vision wedge seen from above with a height band.
struct ViewCone {
    Vec3 position{};
    Vec3 direction{};
    float range = 0.0f;
    float angle = 0.0f;  // full opening; above 180 the wedge is reflex
    float below = 0.0f, above = 0.0f;
    float edgeA[2] = {};
    float edgeB[2] = {};
    float cosHalf = 1.0f, sinHalf = 0.0f;

    void Set(float range, float angle, float below, float above);
    void Place(const Vec3& position, const Vec3& direction);
    // centreRadius: x, y, z, radius.
    bool ContainsSphere(const float centreRadius[4]) const;
    bool ContainsCylinder(const struct Cylinder& cylinder, float* outDistance) const;
};

// An upright cylinder standing on its base point.
struct Cylinder {
    Vec3 base{};
    float radius = 0.0f;
    float height = 0.0f;
};

// direction of unit length; centreRadius: x, y, z, radius. From inside, the exit distance.
bool RaySphereIntersect(const Vec3& origin, const Vec3& direction, const float centreRadius[4],
                        float* outDistance);
bool RayCylinderIntersect(const Vec3& origin, const Vec3& direction, const Cylinder& cylinder,
                          float* outDistance);
// Height of the up-facing (counter-clockwise from above) triangle at (x, y).
bool TriangleHeightAt(float x, float y, const Vec3& p0, const Vec3& p1, const Vec3& p2, float* outZ);
// Crossing of two segments in x-y; t is the position along the second one.
bool SegmentIntersect2D(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, float* outT);
