/*
 * Implements the geometry kit as plain calculations: inputs are widened to double, worked out
 * there and rounded to float at the end. The matrix functions collect their result in a local
 * array or work from a local copy, so the output may be one of the inputs. Angle and cross-product
 * helpers normalise the caller's vectors in place, so pass copies if the lengths still matter. A
 * ViewCone needs Set, then Place, before a containment test: Set stores the half-angle's cosine
 * and sine, Place turns them into two edge directions, and both tests end in the shared wedge
 * check.
 */
#include "scene/geometry/game_geometry.h"

#include <cmath>
#include <cstring>

#include "scene/scene_facade.h"

namespace {

using geo::kDegreesPerRadian;
constexpr double kTiny = 0.00001;

// The arguments are already double, so squaring even the largest finite float cannot overflow
// here.
double Len(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

float Distance(const Vec3& a, const Vec3& b) {
    return static_cast<float>(Len(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z));
}

float DistanceSquared(const Vec3& a, const Vec3& b) {
    const double x = double(b.x) - a.x, y = double(b.y) - a.y, z = double(b.z) - a.z;
    return static_cast<float>(x * x + y * y + z * z);
}

float DistanceXY(const Vec3& a, const Vec3& b) {
    const double x = double(b.x) - a.x, y = double(b.y) - a.y;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

float VectorLength(const Vec3& v) {
    return static_cast<float>(Len(v.x, v.y, v.z));
}

void Normalize(Vec3* v) {
    const double length = Len(v->x, v->y, v->z);
    // A zero vector has no direction: it stays zero rather than turning NaN.
    if (length == 0.0) {
        *v = {0.0f, 0.0f, 0.0f};
        return;
    }
    v->x = static_cast<float>(v->x / length);
    v->y = static_cast<float>(v->y / length);
    v->z = static_cast<float>(v->z / length);
}

// When the two points coincide the difference is zero and Normalize keeps it so; callers must be
// ready for (0, 0, 0).
void DirectionTo(const Vec3& a, const Vec3& b, Vec3* out) {
    Difference(out, a, b);
    Normalize(out);
}

void Difference(Vec3* out, const Vec3& a, const Vec3& b) {
    *out = {b.x - a.x, b.y - a.y, b.z - a.z};
}

float Dot(const Vec3& a, const Vec3& b) {
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

void CrossProduct(Vec3* out, const Vec3& a, const Vec3& b) {
    const double x = double(a.y) * b.z - double(a.z) * b.y;
    const double y = double(a.z) * b.x - double(a.x) * b.z;
    const double z = double(a.x) * b.y - double(a.y) * b.x;
    *out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void NormalizedCross(Vec3* a, Vec3* b, Vec3* out) {
    Normalize(a);
    Normalize(b);
    CrossProduct(out, *a, *b);
    Normalize(out);
    // The cut comes after normalising, so it judges a component against a unit vector, not against
    // the size of a x b. It keeps rounding noise from deciding a caller's sign test, such as the
    // follow camera's check of n.z.
    if (std::fabs(out->x) < kTiny) out->x = 0.0f;
    if (std::fabs(out->y) < kTiny) out->y = 0.0f;
    if (std::fabs(out->z) < kTiny) out->z = 0.0f;
}

float AngleBetween(Vec3* a, Vec3* b) {
    Normalize(a);
    Normalize(b);
    Vec3 c{};
    Vec3Cross(&c, *a, *b);
    const double d = double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
    // Opposite vectors are caught here because acos(-1) times 57.3 would give about 180.01 instead
    // of 180.
    if (std::fabs(c.x) < kTiny && std::fabs(c.y) < kTiny && std::fabs(c.z) < kTiny && d < 0.0) return 180.0f;
    if (d >= 1.0) return 0.0f;
    // The clamp keeps rounding from pushing acos out of its domain. A zero vector has d = 0 and so
    // comes out as roughly 90 degrees, not 0.
    return static_cast<float>(std::acos(d < -1.0 ? -1.0 : d) * kDegreesPerRadian);
}

float SignedAngleAboutZ(Vec3* a, Vec3* b) {
    Vec3Normalize(a);
    Vec3Normalize(b);
    // The dot product includes z, so the size is the full 3-D angle and only the sign comes from
    // the x-y plane. Callers wanting a pure heading must zero z first, as the follow camera does.
    const double d = double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
    double angle = 0.0;
    if (d <= -1.0) {
        angle = 3.14159265358979;
    } else if (d < 1.0) {
        angle = std::acos(d);
    }
    double degrees = angle * 180.0 / 3.1415927;
    const double crossZ = double(a->x) * b->y - double(a->y) * b->x;
    // A counter-clockwise turn is reported as negative: from (1, 0, 0) to (0, 1, 0) crossZ is 1
    // and the result is -90. Exactly opposite headings have crossZ = 0 and stay at +180.
    if (-crossZ < 0.0) degrees = -degrees;
    return static_cast<float>(degrees);
}

void MeshPartCentre(uint32_t node, Vec3* out) {
    *out = {0.0f, 0.0f, 0.0f};
    SceneNodeHandle h(node);
    const auto* count = static_cast<const int32_t*>(h.GetMeshPartInfo(1));
    const auto* vertices = static_cast<const float*>(h.GetMeshPartInfo(0));
    const auto* stride = static_cast<const int32_t*>(h.GetMeshPartInfo(5));
    // Without vertices there is no centre to take: the origin stands in.
    if (count == nullptr || vertices == nullptr || *count <= 0) return;
    // The stride counts floats, not bytes, because it steps a float pointer. Anything under 3
    // could not hold a position and falls back to 8.
    const int step = stride != nullptr && *stride >= 3 ? *stride : 8;
    double x = 0, y = 0, z = 0;
    for (int i = 0; i < *count; ++i) {
        const float* v = vertices + static_cast<size_t>(i) * step;
        x += v[0];
        y += v[1];
        z += v[2];
    }
    *out = {static_cast<float>(x / *count), static_cast<float>(y / *count), static_cast<float>(z / *count)};
}

// ---------------------------------------------------------------- matrices

void TransformPoint(float out[3], const float p[3], const float m[16]) {
    // The point is treated as having w = 1, so m[12] to m[14] are added as the translation. The
    // local copy lets out and p be the same array.
    float r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = static_cast<float>(double(p[0]) * m[c] + double(p[1]) * m[4 + c] + double(p[2]) * m[8 + c] +
                                  m[12 + c]);
    std::memcpy(out, r, sizeof r);
}

// Keeps the fourth component undivided. With a matrix from PerspectiveTextureMatrix it is -z, and
// the caller has to divide by it to get texture coordinates.
void TransformPoint4(float out[4], const float p[3], const float m[16]) {
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = static_cast<float>(double(p[0]) * m[c] + double(p[1]) * m[4 + c] + double(p[2]) * m[8 + c] +
                                  m[12 + c]);
    std::memcpy(out, r, sizeof r);
}

// With row vectors the product applies a first and b second; swapping the arguments changes the
// order of the transforms.
void MatrixMultiply44(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += double(a[i * 4 + k]) * b[k * 4 + j];
            r[i * 4 + j] = static_cast<float>(s);
        }
    }
    std::memcpy(out, r, sizeof r);
}

void MatrixMultiply43x44(float out[16], const float a[12], const float b[16]) {
    float full[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) full[i * 4 + j] = a[i * 3 + j];
        // The missing fourth column is 0, 0, 0, 1, which makes the first three rows directions and
        // the last one a translation.
        full[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
    }
    MatrixMultiply44(out, full, b);
}

namespace {

// Solves LU x = b in place (b permuted by the decomposition's pivots).
void LuBackSubstitute(const float* lu, const int* permutation, double* b, int n) {
    // Index of the first non-zero entry of b; -1 until one is found. Forward substitution can skip
    // the zeros before it, which pays off for the unit columns MatrixInverse passes in.
    int first = -1;
    for (int i = 0; i < n; ++i) {
        // Undoes the row swaps in the order the decomposition made them, while solving the lower
        // triangle, whose diagonal is taken as 1.
        const int p = permutation[i];
        double sum = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= double(lu[i * n + j]) * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= double(lu[i * n + j]) * b[j];
        // Divides by the diagonal without a check; MatrixInverse has already refused a zero there.
        b[i] = sum / lu[i * n + i];
    }
}

}  // namespace

int MatrixInverse(const float m[16], float out[16]) {
    float lu[16];
    std::memcpy(lu, m, sizeof lu);
    int permutation[4] = {};
    float parity = 1.0f;
    if (!LuDecompose(lu, permutation, &parity, 4)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (lu[i * 4 + i] == 0.0f) return 0;
    }
    float r[16];
    // Solves for one column of the identity at a time; solution j becomes column j of the inverse.
    for (int j = 0; j < 4; ++j) {
        double col[4] = {0, 0, 0, 0};
        col[j] = 1.0;
        LuBackSubstitute(lu, permutation, col, 4);
        for (int k = 0; k < 4; ++k) r[4 * k + j] = static_cast<float>(col[k]);
    }
    std::memcpy(out, r, sizeof r);
    return 1;
}

void LookAtMatrix(float out[16], const Vec3& eye, const Vec3& up, const Vec3& front) {
    // The view looks along its negative z axis, so z is the reversed front. For front (0, 1, 0)
    // and up (0, 0, 1), z is (0, -1, 0) and x = y x z is (1, 0, 0), the viewer's right.
    Vec3 z{-front.x, -front.y, -front.z};
    Vec3 y = up;
    Vec3 x{};
    // Also normalises y and z, which the matrix below uses. y is not rebuilt from the other two,
    // so up must be perpendicular to front for the axes to form a rotation.
    NormalizedCross(&y, &z, &x);
    const float m[16] = {
        x.x,          y.x,          z.x,          0.0f,  //
        x.y,          y.y,          z.y,          0.0f,  //
        x.z,          y.z,          z.z,          0.0f,  //
        -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f,
    };
    std::memcpy(out, m, sizeof m);
}

void PerspectiveTextureMatrix(float out[16], float fov, float aspect, float nearPlane, float farPlane) {
    std::memset(out, 0, 16 * sizeof(float));
    // The aspect scales the angle before the tangent is taken, not the tangent itself. The
    // constant turns a full angle in degrees into half of it in radians.
    out[0] = static_cast<float>(0.5 / std::tan(double(fov) * aspect * 0.0087267654));
    out[5] = static_cast<float>(-0.5 / std::tan(double(fov) * 0.0087267654));
    // As w is -z, these terms add 0.5 after the divide and centre the image. With a 90-degree fov
    // and aspect 1, the point x = 10, z = -10 gives u = (5 + 5) / 10 = 1, and x = -10 gives 0.
    out[8] = out[9] = -0.5f;
    out[10] = static_cast<float>(double(farPlane) / (double(nearPlane) - farPlane));
    out[11] = -1.0f;
    out[14] = static_cast<float>(-(double(nearPlane) * farPlane) / (double(nearPlane) - farPlane));
}

void OrthoTextureMatrix(float out[16], float size, float nearPlane, float farPlane) {
    std::memset(out, 0, 16 * sizeof(float));
    // size is half the covered width: x = -size maps to u = 0 and x = size to u = 1 once the 0.5
    // in out[12] is added. It must not be zero. v runs the other way, as out[5] is negative.
    out[0] = static_cast<float>(0.5 / size);
    out[5] = static_cast<float>(-0.5 / size);
    out[10] = static_cast<float>(double(farPlane) / (double(nearPlane) - farPlane));
    out[12] = out[13] = 0.5f;
    out[14] = static_cast<float>(double(nearPlane) * farPlane / (double(nearPlane) - farPlane));
    out[15] = 1.0f;
}

// ---------------------------------------------------------------- cone

void ViewCone::Set(float r, float a, float b, float up) {
    range = r;
    angle = a;
    below = b;
    above = up;
    const double half = double(a) * 0.00872665;
    cosHalf = static_cast<float>(std::cos(half));
    sinHalf = static_cast<float>(std::sin(half));
}

// Turns the x-y direction by half the opening, counter-clockwise for edgeA and clockwise for
// edgeB. Facing (1, 0) with 90 degrees, they are about (0.707, 0.707) and (0.707, -0.707). The
// direction must be of unit length in x-y, or the edge distances compared with a radius are
// scaled. After Set changes the angle, Place must run again.
void ViewCone::Place(const Vec3& p, const Vec3& d) {
    position = p;
    direction = d;
    edgeA[0] = cosHalf * d.x - sinHalf * d.y;
    edgeA[1] = sinHalf * d.x + cosHalf * d.y;
    edgeB[0] = cosHalf * d.x + sinHalf * d.y;
    edgeB[1] = cosHalf * d.y - sinHalf * d.x;
}

namespace {

// Steps 3 to 5 of the containment tests: the wedge and its two edges.
bool InWedge(const ViewCone& cone, const Vec3& c, float r, float dist) {
    const Vec3& p = cone.position;
    // dist must not be zero; both callers return before this point when it is.
    const double ux = (double(c.x) - p.x) / dist, uy = (double(c.y) - p.y) / dist;
    // a means on or to the left of edgeA, b the same for edgeB. Up to 180 degrees the inside is
    // right of A and left of B; a reflex wedge excludes only what is left of A and right of B.
    const bool a = uy * cone.edgeA[0] - ux * cone.edgeA[1] >= 0.0;
    const bool b = uy * cone.edgeB[0] - ux * cone.edgeB[1] >= 0.0;
    if (cone.angle <= 180.0f) {
        if (!a && b) return true;
    } else if (!(a && !b)) {
        return true;
    }
    // Signed distance of the centre from edgeA's line, so a body whose centre is outside still
    // counts when its radius reaches the edge. The line also runs back behind the apex, hence the
    // dot product test: facing +x with 90 degrees, a centre at (-10, -10) lies on A's line but is
    // refused.
    const double dA = double(cone.edgeA[1]) * (p.x - c.x) - double(cone.edgeA[0]) * (p.y - c.y);
    if (-r <= dA && dA <= r) return cone.angle >= 180.0f || ux * cone.edgeA[0] + uy * cone.edgeA[1] > 0.0;
    const double dB = double(cone.edgeB[0]) * (p.y - c.y) - double(cone.edgeB[1]) * (p.x - c.x);
    if (-r <= dB && dB <= r) return cone.angle >= 180.0f || ux * cone.edgeB[0] + uy * cone.edgeB[1] > 0.0;
    return false;
}

}  // namespace

bool ViewCone::ContainsSphere(const float cr[4]) const {
    const Vec3 c{cr[0], cr[1], cr[2]};
    const float r = cr[3];
    if (c.z + r < position.z - below || c.z - r > position.z + above) return false;
    const float dist = DistanceXY(position, c);
    // The range is measured in x-y and widened by the radius. A centre exactly above or below the
    // apex has no heading and counts as outside.
    if (dist > range + r || dist == 0.0f) return false;
    return InWedge(*this, c, r, dist);
}

bool ViewCone::ContainsCylinder(const Cylinder& cyl, float* outDistance) const {
    const Vec3& c = cyl.base;
    if (c.z + cyl.height < position.z - below || c.z > position.z + above) return false;
    const float dist = DistanceXY(position, c);
    if (dist == 0.0f || dist > range + cyl.radius) return false;
    // Written before the wedge test, so it may be set even when the result is false.
    if (outDistance != nullptr) *outDistance = dist;
    return InWedge(*this, c, cyl.radius, dist);
}

// ---------------------------------------------------------------- rays and areas

bool RaySphereIntersect(const Vec3& o, const Vec3& d, const float cr[4], float* outDistance) {
    const double lx = double(cr[0]) - o.x, ly = double(cr[1]) - o.y, lz = double(cr[2]) - o.z;
    const double r2 = double(cr[3]) * cr[3];
    const double l2 = lx * lx + ly * ly + lz * lz;
    // Distance along the ray to the point nearest the centre; m2 is the squared miss distance
    // there and thc half the chord. From the origin along x, a sphere of radius 3 at x = 10 is
    // entered at 10 - 3 = 7. A centre behind the origin rules out a hit only if the origin is
    // outside.
    const double tca = lx * d.x + ly * d.y + lz * d.z;
    const bool inside = l2 <= r2;
    if (tca < 0.0 && !inside) return false;
    const double m2 = l2 - tca * tca;
    if (m2 > r2) return false;
    const double thc = std::sqrt(r2 - m2);
    if (outDistance != nullptr) *outDistance = static_cast<float>(inside ? tca + thc : tca - thc);
    return true;
}

bool RayCylinderIntersect(const Vec3& o, const Vec3& d, const Cylinder& cyl, float* outDistance) {
    double ux = d.x, uy = d.y;
    const double ul = std::sqrt(ux * ux + uy * uy);
    // A vertical ray has no horizontal direction to measure along.
    if (ul == 0.0) return false;
    ux /= ul;
    uy /= ul;
    // The same chord method as the sphere, done in x-y with the horizontal direction rescaled to
    // unit length, so t is a horizontal distance. It is stored before the height check and may be
    // set when the result is false.
    const double lx = double(cyl.base.x) - o.x, ly = double(cyl.base.y) - o.y;
    const double l2 = lx * lx + ly * ly, r2 = double(cyl.radius) * cyl.radius;
    const double tca = lx * ux + ly * uy;
    if (tca < 0.0 && l2 > r2) return false;
    const double m2 = l2 - tca * tca;
    if (m2 > r2) return false;
    const double thc = std::sqrt(r2 - m2);
    const double t = l2 > r2 ? tca - thc : tca + thc;
    if (outDistance != nullptr) *outDistance = static_cast<float>(t);
    const double z = o.z + t * d.z;
    return cyl.base.z <= z && z <= double(cyl.base.z) + cyl.height;
}

bool TriangleHeightAt(float x, float y, const Vec3& p0, const Vec3& p1, const Vec3& p2, float* outZ) {
    const Vec3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Vec3 e2{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    Vec3 n{};
    CrossProduct(&n, e1, e2);
    // n.z is twice the triangle's area seen from above. Downward, vertical and degenerate
    // triangles stop here, which also protects the division by n.z below; the negated form refuses
    // NaN too.
    if (!(n.z > 0.0000001f)) return false;
    // Counter-clockwise from above: inside is left of (or on) every edge.
    auto side = [x, y](const Vec3& a, const Vec3& b) {
        return (double(b.x) - a.x) * (double(y) - a.y) - (double(b.y) - a.y) * (double(x) - a.x);
    };
    if (side(p0, p1) < 0.0 || side(p1, p2) < 0.0 || side(p2, p0) < 0.0) return false;
    // Solves the plane equation n.P = n.p0 for z. For (0,0,0), (1,0,0), (0,1,1), n is (0, -1, 1),
    // so at (0.25, 0.5) the height is 0.5.
    if (outZ != nullptr) {
        *outZ = static_cast<float>((double(n.x) * p0.x + double(n.y) * p0.y + double(n.z) * p0.z -
                                    double(n.x) * x - double(n.y) * y) /
                                   n.z);
    }
    return true;
}

bool SegmentIntersect2D(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, float* outT) {
    const double dax = double(a1.x) - a0.x, day = double(a1.y) - a0.y;
    const double dbx = double(b1.x) - b0.x, dby = double(b1.y) - b0.y;
    const double wx = double(a0.x) - b0.x, wy = double(a0.y) - b0.y;
    const double den = day * dbx - dax * dby;
    // Parallel segments report no crossing, even when they overlap on one line.
    if (den == 0.0) return false;
    const double sn = dby * wx - dbx * wy;
    const double tn = day * wx - dax * wy;
    // Checks that num / den lies in 0..1 without dividing; den may be negative, which flips the
    // comparisons. End points count as crossing. For (0,0)-(4,0) and (1,-1)-(1,3), den is -16 and
    // both numerators are -4, so t is 0.25.
    auto within = [den](double num) {
        return den > 0.0 ? (num >= 0.0 && num <= den) : (num <= 0.0 && num >= den);
    };
    if (!within(sn) || !within(tn)) return false;
    if (outT != nullptr) *outT = static_cast<float>(tn / den);
    return true;
}
