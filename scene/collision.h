// Geometric tests shared by collision, the movement sweep and ray casts:
// rays against triangles and oriented boxes, segments against boxes, boxes
// against boxes and triangles, and triangles against triangles.
#pragma once

#include "engine/core/engine_math.h"

struct OrientedBox {
    Vec3 centre{0, 0, 0};
    Vec3 axes[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float half[3] = {0, 0, 0};
};

// Only faces turned towards the ray count. `plane` (optional) gets (n, -n.P0);
// `distance` (optional) |t * dir|.
int RayHitsTriangle(Vec3* hit, float* distance, const Vec3& origin, const Vec3& dir, const Vec3& p0,
                    const Vec3& p1, const Vec3& p2, float* plane);
// 0 when the ray is separated from the box.
int RayHitsBox(const Vec3& origin, const Vec3& dir, const OrientedBox& box);
int SegmentCrossesBox(const Vec3& p, const Vec3& q, const OrientedBox& box);
int BoxesOverlap(const OrientedBox& a, const OrientedBox& b);
int TriangleHitsBox(const Vec3* triangle, const OrientedBox& box);
int TrianglesIntersect(const Vec3* a, const Vec3* b);

inline Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scale(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
