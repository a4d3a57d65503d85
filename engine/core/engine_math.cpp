/*
 * Supplies the engine's math: vectors, matrices, quaternions, easing curves, box culling,
 * B-splines, LU decomposition and a random pick. Vectors are rows multiplied from the left, so in
 * a product a * b the transform a applies first and row 3 holds the translation. Sums are mostly
 * formed in double and narrowed to float when stored. Both box tests share one corner count per
 * clip plane, and a spline caller finds the span first, then passes it on to get the basis values.
 * Results go to the caller's storage or the return value, and nothing is kept between calls.
 */
#include "engine/core/engine_math.h"

#include <platform/sys.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Powers go through exp2/log2 as the motion blending always computed them;
// a base of 0 gives 0.
float Power(float base, float exponent) {
    // Negative bases also give 0, since log2 would turn them into NaN.
    if (base <= 0.0f) return 0.0f;
    return std::exp2(exponent * std::log2(base));
}

float Clamp01(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// A corner in clip coordinates.
struct Clip {
    float x, y, z, w;
};

// Row vector times matrix with an implied input w of 1. There is no divide by w, so callers
// compare against w directly and corners behind the eye need no special case.
Clip Transform(float x, float y, float z, const Matrix44& m) {
    Clip c;
    c.x =
        static_cast<float>(double(x) * m.m[0][0] + double(y) * m.m[1][0] + double(z) * m.m[2][0] + m.m[3][0]);
    c.y =
        static_cast<float>(double(x) * m.m[0][1] + double(y) * m.m[1][1] + double(z) * m.m[2][1] + m.m[3][1]);
    c.z =
        static_cast<float>(double(x) * m.m[0][2] + double(y) * m.m[1][2] + double(z) * m.m[2][2] + m.m[3][2]);
    c.w =
        static_cast<float>(double(x) * m.m[0][3] + double(y) * m.m[1][3] + double(z) * m.m[2][3] + m.m[3][3]);
    return c;
}

// For each of the six clip planes, how many of the box's corners lie inside.
void CountInside(const Box& box, const Matrix44& m, int counts[6]) {
    for (int p = 0; p < 6; ++p) counts[p] = 0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number choose min or max per axis: corner 5 (binary 101) is
        // maxX, minY, maxZ.
        const Clip c = Transform(corner & 1 ? box.maxX : box.minX, corner & 2 ? box.maxY : box.minY,
                                 corner & 4 ? box.maxZ : box.minZ, m);
        // The comparisons are strict, so a corner exactly on a plane counts as outside it. Depth
        // runs from 0 to w, unlike x and y, which run from -w to w.
        counts[0] += c.x < c.w;
        counts[1] += c.x > -c.w;
        counts[2] += c.y < c.w;
        counts[3] += c.y > -c.w;
        counts[4] += c.z > 0.0f;
        counts[5] += c.z < c.w;
    }
}

}  // namespace

void Vec3Normalize(Vec3* v) {
    const double length = std::sqrt(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z);
    // A vector too short to have a dependable direction becomes zero instead of being divided by
    // almost nothing, so callers can get a zero vector back.
    if (length < 1e-5) {
        *v = {0.0f, 0.0f, 0.0f};
        return;
    }
    v->x = static_cast<float>(v->x / length);
    v->y = static_cast<float>(v->y / length);
    v->z = static_cast<float>(v->z / length);
}

// Gives the unit-length cross product, not the raw one. The components are computed before out is
// written, so out may be a or b.
void Vec3Cross(Vec3* out, const Vec3& a, const Vec3& b) {
    const double x = double(a.y) * b.z - double(a.z) * b.y;
    const double y = double(a.z) * b.x - double(a.x) * b.z;
    const double z = double(a.x) * b.y - double(a.y) * b.x;
    const double squared = x * x + y * y + z * z;
    // The limit applies to the squared length, so products shorter than about 0.0032 give zero.
    // Short inputs can trigger this even when perpendicular: (0.05,0,0) and (0,0.05,0) give z =
    // 0.0025, squared 0.00000625.
    if (squared < 1e-5) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const double length = std::sqrt(squared);
    *out = {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

void Matrix43Identity(Matrix43* m) {
    *m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
}

void Matrix44Identity(Matrix44* m) {
    *m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

void Matrix44Multiply(Matrix44* out, const Matrix44& a, const Matrix44& b) {
    // The product is built in a local and copied at the end, so out may be the same matrix as a or
    // b.
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a.m[i][k]) * b.m[k][j];
            r.m[i][j] = static_cast<float>(sum);
        }
    }
    *out = r;
}

// Shortcut for matrices whose last column is 0, 0, 0, 1. That column is never read from a or b,
// only written to the result, so a projection matrix passed here would lose its w terms.
void Matrix44MultiplyAffine(Matrix44* out, const Matrix44& a, const Matrix44& b) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row 3 of a has an implied 1 in its last column, which brings in b's translation; the
            // other rows have a 0 there.
            double sum = i == 3 ? double(b.m[3][j]) : 0.0;
            for (int k = 0; k < 3; ++k) sum += double(a.m[i][k]) * b.m[k][j];
            r.m[i][j] = static_cast<float>(sum);
        }
        r.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    *out = r;
}

// Shortcut for a projection p whose first two rows are zero off the diagonal. Those entries are
// skipped, so a p that has them needs Matrix44Multiply. Rows 2 and 3 are used in full, which
// leaves room for an off-centre projection.
void Matrix44MultiplyProjection(Matrix44* out, const Matrix44& a, const Matrix44& p) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        const double a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2], a3 = a.m[i][3];
        r.m[i][0] = static_cast<float>(a0 * p.m[0][0] + a2 * p.m[2][0] + a3 * p.m[3][0]);
        r.m[i][1] = static_cast<float>(a1 * p.m[1][1] + a2 * p.m[2][1] + a3 * p.m[3][1]);
        r.m[i][2] = static_cast<float>(a2 * p.m[2][2] + a3 * p.m[3][2]);
        r.m[i][3] = static_cast<float>(a2 * p.m[2][3] + a3 * p.m[3][3]);
    }
    *out = r;
}

void Matrix44Transpose(const Matrix44& in, Matrix44* out) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.m[j][i] = in.m[i][j];
    }
    *out = r;
}

// Same scheme as Matrix44MultiplyAffine, with the last column 0, 0, 0, 1 implied by the type
// instead of stored.
void Matrix43Multiply(Matrix43* out, const Matrix43& a, const Matrix43& b) {
    Matrix43 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = i == 3 ? double(b.m[3][j]) : 0.0;
            for (int k = 0; k < 3; ++k) sum += double(a.m[i][k]) * b.m[k][j];
            r.m[i][j] = static_cast<float>(sum);
        }
    }
    *out = r;
}

void Matrix43ToMatrix44(const Matrix43& in, Matrix44* out) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = in.m[i][j];
        out->m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
}

void QuatFromAxisAngle(float degrees, const Vec3& unitAxis, Quat* out) {
    // Degrees to half the angle in radians: 90 gives pi/4, so w is about 0.7071. The axis must
    // have unit length for the quaternion to have it too.
    const double half = double(degrees) * kPi / 360.0;
    const double s = std::sin(half);
    *out = {static_cast<float>(std::cos(half)), static_cast<float>(s * unitAxis.x),
            static_cast<float>(s * unitAxis.y), static_cast<float>(s * unitAxis.z)};
}

void QuatToAxisAngle(const Quat& q, Vec3* axis, float* degrees) {
    const double squared = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z;
    // With almost no vector part the axis can't be recovered, so a zero turn about z is reported.
    // The limit is on the squared sine of the half angle, so turns below roughly 0.36 degrees end
    // up here.
    if (squared <= 1e-5) {
        *axis = {0.0f, 0.0f, 1.0f};
        *degrees = 0.0f;
        return;
    }
    const double length = std::sqrt(squared);
    *axis = {static_cast<float>(q.x / length), static_cast<float>(q.y / length),
             static_cast<float>(q.z / length)};
    // A w rounded just past 1 must not turn the angle into NaN.
    const double w = q.w > 1.0f ? 1.0 : (q.w < -1.0f ? -1.0 : double(q.w));
    *degrees = static_cast<float>(2.0 * std::acos(w) * 180.0 / kPi);
}

void QuatSlerp(const Quat& a, const Quat& b, float t, Quat* out) {
    double c = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    double sign = 1.0;
    // q and -q are the same rotation; flipping b's sign when the dot product is negative makes the
    // blend take the shorter way round.
    if (c < 0.0) {
        c = -c;
        sign = -1.0;
    }
    double k0 = 1.0 - t;
    double k1 = t;
    // Past 1 (inputs not quite unit length) the arc is too short to measure: blend linearly.
    if (1.0 - c > 1e-5) {
        // c lies between 0 and just under 1 here, so theta is above 0 and at most pi/2 and the
        // sine can't be 0.
        const double theta = std::acos(c);
        const double s = std::sin(theta);
        k0 = std::sin((1.0 - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    k1 *= sign;
    *out = {static_cast<float>(k0 * a.w + k1 * b.w), static_cast<float>(k0 * a.x + k1 * b.x),
            static_cast<float>(k0 * a.y + k1 * b.y), static_cast<float>(k0 * a.z + k1 * b.z)};
}

// Recovers the largest component from the diagonal first, so the later division stays well
// conditioned. The overall sign is free: the identity has trace 3, so s = 2, w = 1, and the result
// is (-1, 0, 0, 0), the same rotation as +1.
void QuatFromMatrix(const Matrix43& m, Quat* out) {
    const double trace = double(m.m[0][0]) + m.m[1][1] + m.m[2][2];
    double w;
    double q[3];
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0);
        w = s / 2.0;
        s = 0.5 / s;
        q[0] = (double(m.m[2][1]) - m.m[1][2]) * s;
        q[1] = (double(m.m[0][2]) - m.m[2][0]) * s;
        q[2] = (double(m.m[1][0]) - m.m[0][1]) * s;
    } else {
        // Pick the largest diagonal element as i; j and k follow it cyclically, so i = 1 gives j =
        // 2 and k = 0.
        int i = 0;
        if (m.m[1][1] > m.m[0][0]) i = 1;
        if (m.m[2][2] > m.m[i][i]) i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        double s = std::sqrt(double(m.m[i][i]) - (double(m.m[j][j]) + m.m[k][k]) + 1.0);
        q[i] = s / 2.0;
        if (s != 0.0) s = 0.5 / s;
        w = (double(m.m[k][j]) - m.m[j][k]) * s;
        q[j] = (double(m.m[j][i]) + m.m[i][j]) * s;
        q[k] = (double(m.m[k][i]) + m.m[i][k]) * s;
    }
    *out = {static_cast<float>(-w), static_cast<float>(q[0]), static_cast<float>(q[1]),
            static_cast<float>(q[2])};
}

void QuatToMatrix43(const Quat& q, Matrix43* out) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double rows[4][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
        {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
        {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
        {0, 0, 0},
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = static_cast<float>(rows[i][j]);
    }
}

float EaseCurve(float value, float start, float length, int mode) {
    // A blend of no length is already complete once it has started.
    if (length == 0.0f) return value >= start ? 1.0f : 0.0f;
    float t = (value - start) / length;
    // Only the curved modes are clamped. Any other mode returns t as it is, so value 15 with start
    // 0 and length 10 gives 1.5.
    if (mode >= 1 && mode <= 6) t = Clamp01(t);
    switch (mode) {
        case 1:
            return Power(t, 0.5f);
        case 2:
            return Power(t, 0.3333f);
        case 3:
            return Power(t, 2.0f);
        case 4:
            return Power(t, 3.0f);
        case 5: {
            // Modes 5 and 6 map t to -1..1 and mirror the curve around the middle. Mode 5 is
            // steepest there (t = 0.625 gives 0.75), mode 6 flattest (t = 0.75 gives 0.625).
            const float u = 2.0f * (t - 0.5f);
            return u >= 0.0f ? (Power(u, 0.5f) + 1.0f) / 2.0f : 0.5f - Power(-u, 0.5f) / 2.0f;
        }
        case 6: {
            const float u = 2.0f * (t - 0.5f);
            return u >= 0.0f ? 0.5f + u * u / 2.0f : 0.5f - u * u / 2.0f;
        }
        default:
            return t;
    }
}

int BoxInFrustum(const Box& box, bool alwaysPartly, const Matrix44& m) {
    if (alwaysPartly) return kBoxPartly;
    int counts[6];
    CountInside(box, m, counts);
    bool allInside = true;
    for (int p = 0; p < 6; ++p) {
        // All eight corners beyond one plane prove the box is out of view. A box that crosses
        // several planes' outer sides without this is kept as partly inside, even if it misses the
        // view near a corner.
        if (counts[p] == 0) return kBoxOutside;
        if (counts[p] != 8) allInside = false;
    }
    return allInside ? kBoxInside : kBoxPartly;
}

int BoxVisible(const Box& box, const Matrix44& m) {
    int counts[6];
    CountInside(box, m, counts);
    for (int p = 0; p < 6; ++p) {
        if (counts[p] == 0) return 0;
    }
    return 1;
}

// Finds the span with knots[span] <= u < knots[span + 1], trying the caller's hint first, which
// pays off when u moves in small steps. The useful knots run from index degree to last.
int BSplineFindSpan(int hint, int last, int degree, float u, const float* knots) {
    if (hint >= 0 && hint < last) {
        if ((knots[hint] < u && u < knots[hint + 1]) || std::fabs(u - knots[hint]) < 1e-5f) return hint;
    }
    // The last knot closes the final span, since no half-open span starting before it contains it.
    if (std::fabs(u - knots[last]) < 1e-5f) return last - 1;
    // Outside the knot range the search would never settle: take the end spans.
    if (u < knots[degree]) return degree;
    if (u >= knots[last]) return last - 1;
    int low = degree;
    int high = last;
    int mid = (low + high) / 2;
    // Example with degree 3, last 5 and knots 0,0,0,0,1,2,2,2,2: u = 0.5 starts at mid 4, is below
    // knot 1, so high becomes 4 and mid 3, the answer.
    while (high - low > 1 && (u < knots[mid] || u >= knots[mid + 1])) {
        if (u < knots[mid]) {
            high = mid;
        } else {
            low = mid;
        }
        mid = (low + high) / 2;
    }
    return mid;
}

// Fills n[0..degree] with the basis functions that are non-zero on the span, raising the degree
// one step per pass. n needs degree + 1 entries, and knots from span + 1 - degree to span + degree
// are read.
void BSplineBasis(int span, float u, int degree, const float* knots, float* n) {
    if (degree < 0) return;
    constexpr int kLocal = 16;
    float leftLocal[kLocal], rightLocal[kLocal];
    std::vector<float> leftHeap, rightHeap;
    float* left = leftLocal;
    float* right = rightLocal;
    if (degree + 1 > kLocal) {
        leftHeap.resize(static_cast<size_t>(degree) + 1);
        rightHeap.resize(static_cast<size_t>(degree) + 1);
        left = leftHeap.data();
        right = rightHeap.data();
    }
    n[0] = 1.0f;
    for (int j = 1; j <= degree; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The divisor is a knot distance that covers the whole span, so the span must have
            // width. For degree 1 on knots 0 and 1, u = 0.25 gives n = 0.75, 0.25.
            const double temp = n[r] / (double(right[r + 1]) + left[j - r]);
            n[r] = static_cast<float>(saved + right[r + 1] * temp);
            saved = left[j - r] * temp;
        }
        n[j] = static_cast<float>(saved);
    }
}

// Splits the row-major n by n matrix in place into L below the diagonal, with an implied diagonal
// of 1, and U on and above it. permutation[j] is the row swapped with row j at step j, and parity
// flips with each swap. Returns 0 for a negative n or a zero row.
int LuDecompose(float* a, int* permutation, float* parity, int n) {
    if (n < 0) return 0;
    constexpr int kLocal = 16;
    double scaleLocal[kLocal];
    std::vector<double> scaleHeap;
    double* scale = scaleLocal;
    if (n > kLocal) {
        scaleHeap.resize(static_cast<size_t>(n));
        scale = scaleHeap.data();
    }
    auto at = [a, n](int row, int column) -> float& { return a[row * n + column]; };

    // A zero row has no scale; refuse before touching the matrix.
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::fmax(big, std::fabs(double(at(i, j))));
        if (big == 0.0) return 0;
        scale[i] = 1.0 / big;
    }
    *parity = 1.0f;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = at(i, j);
            for (int k = 0; k < i; ++k) sum -= double(at(i, k)) * at(k, j);
            at(i, j) = static_cast<float>(sum);
        }
        double big = 0.0;
        int pivot = j;
        for (int i = j; i < n; ++i) {
            double sum = at(i, j);
            for (int k = 0; k < j; ++k) sum -= double(at(i, k)) * at(k, j);
            at(i, j) = static_cast<float>(sum);
            // Candidates are weighed against their row's largest original element, so a row of
            // merely large numbers doesn't win the pivot. Ties go to the lower row.
            const double figure = scale[i] * std::fabs(sum);
            if (figure >= big) {
                big = figure;
                pivot = i;
            }
        }
        if (pivot != j) {
            for (int k = 0; k < n; ++k) std::swap(at(pivot, k), at(j, k));
            *parity = -*parity;
            // Row j is finished, so only the scale of the row moved down to pivot has to be kept.
            scale[pivot] = scale[j];
        }
        permutation[j] = pivot;
        // A zero pivot is replaced by a tiny one to keep the division below finite, so a singular
        // matrix without a zero row still returns 1.
        if (at(j, j) == 0.0f) at(j, j) = 1e-7f;
        if (j != n - 1) {
            const double inverse = 1.0 / at(j, j);
            for (int i = j + 1; i < n; ++i) at(i, j) = static_cast<float>(at(i, j) * inverse);
        }
    }
    return 1;
}

int RandomInRange(int min, int max, int current) {
    if (max < min) std::swap(min, max);
    // A current value inside the range is kept unless the draw is a multiple of 4. One outside the
    // range costs no draw here.
    if (current >= min && current <= max && plat::Rand() % 4 != 0) return current;
    // The span is formed in 64 bits so the widest int range cannot overflow.
    const int64_t span = int64_t(max) - min + 1;
    const int draws = plat::Rand() % 20 + 1;
    int64_t pick = 0;
    // Only the last draw counts; the earlier ones just move the generator on. The pick can be the
    // current value again.
    for (int i = 0; i < draws; ++i) pick = plat::Rand() % span;
    return static_cast<int>(min + pick);
}
