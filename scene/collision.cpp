/*
 * Answers yes-or-no overlap questions between rays, segments, oriented boxes and triangles,
 * returning 1 for a hit and 0 for a miss. Apart from the ray against a triangle, which solves for
 * the hit point, the tests look for a separating axis: one direction on which the projections of
 * the two shapes don't meet proves a miss and ends the test early. The functions share no state,
 * only the small projection helpers.
 */
#include "scene/collision.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 Unit(const Vec3& v) {
    const float l = std::sqrt(Dot(v, v));
    return l > 0 ? Scale(v, 1.0f / l) : Vec3{0, 0, 0};
}

// Projection radius of a box onto an axis.
float BoxRadius(const OrientedBox& b, const Vec3& axis) {
    // The axis need not be unit length: radius and projected distances grow with it alike, so
    // comparisons still hold.
    return b.half[0] * std::fabs(Dot(b.axes[0], axis)) + b.half[1] * std::fabs(Dot(b.axes[1], axis)) +
           b.half[2] * std::fabs(Dot(b.axes[2], axis));
}

// Triangle's interval on an axis.
void Interval(const Vec3* t, const Vec3& axis, float* lo, float* hi) {
    const float a = Dot(t[0], axis), b = Dot(t[1], axis), c = Dot(t[2], axis);
    *lo = std::min({a, b, c});
    *hi = std::max({a, b, c});
}

bool NearZero(const Vec3& v) {
    // Compares the squared length, so the limit is a length of about 0.000001.
    return Dot(v, v) < 1e-12f;
}

}  // namespace

int RayHitsTriangle(Vec3* hit, float* distance, const Vec3& origin, const Vec3& dir, const Vec3& p0,
                    const Vec3& p1, const Vec3& p2, float* plane) {
    Vec3 n = Cross(Sub(p1, p0), Sub(p2, p0));
    Vec3Normalize(&n);
    const float w = -Dot(n, p0);
    // Written before the rejections below, so the caller gets the plane even on a miss.
    if (plane != nullptr) {
        plane[0] = n.x;
        plane[1] = n.y;
        plane[2] = n.z;
        plane[3] = w;
    }
    const float denominator = Dot(dir, n);
    // One-sided: a ray parallel to the plane or running along the normal misses, which also keeps
    // the division below from dividing by zero.
    if (denominator >= 0) return 0;
    const float t = -(Dot(n, origin) + w) / denominator;
    if (t < -0.00001f) return 0;
    const Vec3 h = Add(origin, Scale(dir, t));
    const Vec3 a = Unit(Sub(p0, h)), b = Unit(Sub(p1, h)), c = Unit(Sub(p2, h));
    // For a hit inside, the three cross products point the same way as the normal, so no component
    // pair has opposite signs. A hit exactly on a corner makes that unit vector zero, and the two
    // products using it pass.
    for (const Vec3& x : {Cross(a, b), Cross(b, c), Cross(c, a)}) {
        if (x.x * n.x < -0.00001f || x.y * n.y < -0.00001f || x.z * n.z < -0.00001f) return 0;
    }
    if (hit != nullptr) *hit = h;
    // t counts lengths of dir, so it is scaled back: from height 6 above the plane with dir (0, 0,
    // -2), t is 3 and the distance 6.
    if (distance != nullptr) *distance = std::sqrt(Dot(dir, dir)) * std::fabs(t);
    return 1;
}

int RayHitsBox(const Vec3& o, const Vec3& d, const OrientedBox& box) {
    const Vec3 w = Sub(o, box.centre);
    for (int i = 0; i < 3; ++i) {
        const float wu = Dot(w, box.axes[i]);
        // Outside this pair of faces and heading further away, the ray can't come back. A parallel
        // ray gives a product of 0 and is left to the second loop.
        if (std::fabs(wu) > box.half[i] && wu * Dot(d, box.axes[i]) >= 0.00001f) return 0;
    }
    const Vec3 q = Cross(d, w);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // Dot(q, axis) equals w projected on the cross product of that box axis and d, where only
        // the other two half sizes contribute.
        if (std::fabs(Dot(q, box.axes[i])) >
            box.half[j] * std::fabs(Dot(d, box.axes[k])) + box.half[k] * std::fabs(Dot(d, box.axes[j])))
            return 0;
    }
    return 1;
}

int SegmentCrossesBox(const Vec3& p, const Vec3& q, const OrientedBox& box) {
    const Vec3 mid = Scale(Add(p, q), 0.5f);
    const Vec3 m = Sub(mid, box.centre);
    const Vec3 h = Sub(q, mid);
    for (int i = 0; i < 3; ++i) {
        // With half size 1 at the origin and a segment from x = 2 to 4, the middle is 3 and the
        // reach 1 + 1 = 2, so it misses. Exact touching counts as a hit.
        if (std::fabs(Dot(m, box.axes[i])) > std::fabs(Dot(h, box.axes[i])) + box.half[i]) return 0;
    }
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis = Cross(h, box.axes[i]);
        if (NearZero(axis)) continue;
        // The axis is perpendicular to the segment, which projects to a single point, so only the
        // box has a radius here.
        if (std::fabs(Dot(m, axis)) > BoxRadius(box, axis)) return 0;
    }
    return 1;
}

int BoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
    const Vec3 t = Sub(b.centre, a.centre);
    auto separated = [&](const Vec3& axis) {
        // Parallel edges give a cross product of almost nothing, whose projections are rounding
        // noise and must not count as a separation.
        if (NearZero(axis)) return false;
        return std::fabs(Dot(t, axis)) > BoxRadius(a, axis) + BoxRadius(b, axis);
    };
    for (int i = 0; i < 3; ++i) {
        if (separated(a.axes[i]) || separated(b.axes[i])) return 0;
    }
    // Face axes alone miss boxes that pass each other edge to edge, so the nine edge pairs are
    // tried too.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (separated(Cross(a.axes[i], b.axes[j]))) return 0;
        }
    }
    return 1;
}

int TriangleHitsBox(const Vec3* tri, const OrientedBox& box) {
    auto separated = [&](const Vec3& axis) {
        if (NearZero(axis)) return false;
        float lo, hi;
        Interval(tri, axis, &lo, &hi);
        const float c = Dot(box.centre, axis), r = BoxRadius(box, axis);
        return lo > c + r || hi < c - r;
    };
    const Vec3 e[3] = {Sub(tri[1], tri[0]), Sub(tri[2], tri[1]), Sub(tri[0], tri[2])};
    // The triangle's normal; a triangle without area has none and skips this axis.
    if (separated(Cross(e[0], e[1]))) return 0;
    for (const Vec3& u : box.axes) {
        if (separated(u)) return 0;
    }
    for (const Vec3& edge : e) {
        for (const Vec3& u : box.axes) {
            if (separated(Cross(edge, u))) return 0;
        }
    }
    return 1;
}

// Separating axes of two triangles: both normals and the nine edge cross
// products; coplanar triangles also try the in-plane edge normals.
int TrianglesIntersect(const Vec3* a, const Vec3* b) {
    auto separated = [&](const Vec3& axis) {
        if (NearZero(axis)) return false;
        float alo, ahi, blo, bhi;
        Interval(a, axis, &alo, &ahi);
        Interval(b, axis, &blo, &bhi);
        // Gaps up to the tolerance, measured in the scale of the unnormalised axis, still count as
        // contact.
        return alo > bhi + 0.00001f || blo > ahi + 0.00001f;
    };
    const Vec3 ea[3] = {Sub(a[1], a[0]), Sub(a[2], a[1]), Sub(a[0], a[2])};
    const Vec3 eb[3] = {Sub(b[1], b[0]), Sub(b[2], b[1]), Sub(b[0], b[2])};
    const Vec3 na = Cross(ea[0], ea[1]), nb = Cross(eb[0], eb[1]);
    if (separated(na) || separated(nb)) return 0;
    for (const Vec3& x : ea) {
        for (const Vec3& y : eb) {
            if (separated(Cross(x, y))) return 0;
        }
    }
    // In a shared plane the edge cross products all point along the normal and can't separate the
    // triangles, so directions within the plane are needed.
    if (NearZero(Cross(na, nb))) {
        for (const Vec3& x : ea) {
            if (separated(Cross(na, x))) return 0;
        }
        for (const Vec3& y : eb) {
            if (separated(Cross(nb, y))) return 0;
        }
    }
    return 1;
}
