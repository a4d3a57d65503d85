/*
 * Checks the engine's vector, matrix, quaternion, easing, frustum, spline, LU and random-number
 * helpers against values worked out by hand or against a plainer way to the same result. Small
 * builders supply the inputs: an axis and angle become a quaternion, and the quaternion, a scale
 * and an offset become a 4x4 matrix. Points are row vectors, so translation sits in row 3 and a
 * projection is the right-hand factor of a product. No test depends on another, and the one that
 * draws random numbers seeds the generator itself.
 */
#include "engine/core/engine_math.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cmath>
#include <cstdint>

namespace {

// The tolerance is absolute, which suits the unit-sized vectors compared here.
void ExpectVec(const Vec3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The default tolerance is wider than for vectors because matrix entries gather rounding from
// several products; pass 0 to demand exact equality.
void ExpectMatrix(const Matrix44& a, const Matrix44& b, float tolerance = 1e-4f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
}

Matrix44 Affine(const Quat& rotation, float scale, float tx, float ty, float tz) {
    Matrix43 m;
    QuatToMatrix43(rotation, &m);
    // Only the 3x3 part is scaled, and the offset is written afterwards, so it stays as given:
    // scale 2 with tx 1 leaves m[3][0] at 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] *= scale;
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
    Matrix44 out;
    Matrix43ToMatrix44(m, &out);
    return out;
}

Quat AxisAngle(float degrees, Vec3 axis) {
    // The axis is a by-value copy, so callers can pass any non-zero direction such as {1, 2, 3}
    // without having theirs changed.
    Vec3Normalize(&axis);
    Quat q;
    QuatFromAxisAngle(degrees, axis, &q);
    return q;
}

// A left-handed perspective projection looking along +z, near 1, far 100.
Matrix44 Perspective() {
    const float zf = 100.0f, zn = 1.0f;
    // Depth runs from 0 to 1 after the divide: z = 1 gives 100/99 - 100/99 = 0, and z = 100 gives
    // (10000 - 100)/99 = 100, over w = 100, which is 1. The unit x and y scales make the visible
    // half-width at depth z equal to z.
    return {
        {{1.0f, 0, 0, 0}, {0, 1.0f, 0, 0}, {0, 0, zf / (zf - zn), 1.0f}, {0, 0, -zn * zf / (zf - zn), 0}}};
}

TEST(EngineMathTest, NormaliseAndCrossZeroDegenerateVectors) {
    // A length of 1e-6 is treated as no direction at all and gives zero, where a plain division
    // would have given (0, 0, 1).
    Vec3 tiny{0.0f, 0.0f, 1e-6f};
    Vec3Normalize(&tiny);
    ExpectVec(tiny, 0, 0, 0);
    Vec3 v{3.0f, 0.0f, 4.0f};
    Vec3Normalize(&v);
    ExpectVec(v, 0.6f, 0.0f, 0.8f);

    Vec3 out;
    // The second vector is twice the first, so the cross product has no length and must come out
    // as zero, not as a division by zero.
    Vec3Cross(&out, {1, 2, 3}, {2, 4, 6});
    ExpectVec(out, 0, 0, 0);
    // The raw product is (0, 0, 6); the expected (0, 0, 1) shows that the result is normalised.
    Vec3Cross(&out, {2, 0, 0}, {0, 3, 0});
    ExpectVec(out, 0, 0, 1);
}

TEST(EngineMathTest, AffineAndProjectionProductsMatchTheFullProduct) {
    const Matrix44 a = Affine(AxisAngle(30, {1, 2, 3}), 2.0f, 1, -2, 5);
    const Matrix44 b = Affine(AxisAngle(-75, {0, 1, 1}), 0.5f, -3, 4, 0.25f);
    Matrix44 full, fast;
    Matrix44Multiply(&full, a, b);
    // Both operands hold only rotation, uniform scale and translation, which is the condition for
    // the short product to equal the full one.
    Matrix44MultiplyAffine(&fast, a, b);
    ExpectMatrix(fast, full);

    const Matrix44 p = Perspective();
    Matrix44Multiply(&full, a, p);
    // The affine matrix goes on the left and the projection on the right; the shortcut is tested
    // for that order only.
    Matrix44MultiplyProjection(&fast, a, p);
    ExpectMatrix(fast, full);

    // The 4x3 product agrees with the 4x4 one on widened matrices.
    Matrix43 a43, b43, c43;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            a43.m[i][j] = a.m[i][j];
            b43.m[i][j] = b.m[i][j];
        }
    Matrix43Multiply(&c43, a43, b43);
    Matrix44 widened;
    Matrix43ToMatrix44(c43, &widened);
    // full held the product with the projection until here, so a times b is computed again; the
    // in-place check below relies on it too.
    Matrix44Multiply(&full, a, b);
    ExpectMatrix(widened, full);

    // Products may overwrite an operand; the transpose too.
    Matrix44 in = a;
    // Output and left operand are the same matrix, so a product that wrote entries before it had
    // finished reading a row would differ from full.
    Matrix44Multiply(&in, in, b);
    ExpectMatrix(in, full);
    Matrix44 t, back;
    Matrix44Transpose(a, &t);
    EXPECT_FLOAT_EQ(t.m[0][3], a.m[3][0]);
    Matrix44Transpose(t, &back);
    // Exact comparison is fair because a transpose only moves values about; the identity product
    // below merely multiplies by 1 and adds zeros.
    ExpectMatrix(back, a, 0.0f);
    Matrix44 id;
    Matrix44Identity(&id);
    Matrix44Multiply(&full, a, id);
    ExpectMatrix(full, a, 0.0f);
}

TEST(EngineMathTest, QuaternionAxisAngleRoundTrip) {
    const Quat q = AxisAngle(90, {0, 1, 0});
    // The quaternion stores the half angle: cos(45 degrees) is the square root of 0.5.
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
    Vec3 axis;
    float degrees = 0;
    QuatToAxisAngle(q, &axis, &degrees);
    ExpectVec(axis, 0, 1, 0);
    EXPECT_NEAR(degrees, 90.0f, 1e-3f);

    // The identity rotation has no axis of its own, so the conversion must supply a fixed one, +Z,
    // along with an angle of exactly 0.
    QuatToAxisAngle({1, 0, 0, 0}, &axis, &degrees);
    ExpectVec(axis, 0, 0, 1);
    EXPECT_EQ(degrees, 0.0f);
    // A w rounded past 1 still gives an angle, not NaN.
    QuatToAxisAngle({1.0000001f, 0.01f, 0, 0}, &axis, &degrees);
    EXPECT_FALSE(std::isnan(degrees));
}

TEST(EngineMathTest, QuaternionMatrixRoundTripUpToSign) {
    // Positive trace, and each of the three largest-diagonal branches.
    const Quat cases[] = {AxisAngle(40, {1, 2, 3}), AxisAngle(170, {1, 0.1f, 0.1f}),
                          AxisAngle(170, {0.1f, 1, 0.1f}), AxisAngle(170, {0.1f, 0.1f, 1}),
                          AxisAngle(180, {0, 0, 1})};
    // At 170 degrees the trace is 1 + 2cos(170), about -0.97, so w is too small to divide by and
    // the largest diagonal entry decides the branch. At 180 degrees w is practically zero.
    for (const Quat& q : cases) {
        Matrix43 m;
        QuatToMatrix43(q, &m);
        EXPECT_EQ(m.m[3][0], 0.0f);
        Quat back;
        QuatFromMatrix(m, &back);
        // q and -q are the same rotation, so the dot product may be 1 or -1 and only its size is
        // compared.
        const float dot = q.w * back.w + q.x * back.x + q.y * back.y + q.z * back.z;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << q.w << " " << q.x << " " << q.y << " " << q.z;
    }
    // A point rotated by the matrix: 90 degrees about +Z takes +X to +Y.
    Matrix43 m;
    QuatToMatrix43(AxisAngle(90, {0, 0, 1}), &m);
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-6f);
}

TEST(EngineMathTest, SlerpTakesTheShorterArc) {
    const Quat q = AxisAngle(60, {0, 0, 1});
    Quat out;
    // The second input is q negated, the same rotation with a dot product of -1. Without a sign
    // flip the halfway blend would pass through zero; with it the result stays q.
    QuatSlerp(q, {-q.w, -q.x, -q.y, -q.z}, 0.5f, &out);
    EXPECT_NEAR(out.w, q.w, 1e-6f);
    EXPECT_NEAR(out.z, q.z, 1e-6f);

    // Halfway from 0 to 90 degrees is 45, whose half angle of 22.5 gives w near 0.924 and z near
    // 0.383.
    QuatSlerp({1, 0, 0, 0}, AxisAngle(90, {0, 0, 1}), 0.5f, &out);
    const Quat half = AxisAngle(45, {0, 0, 1});
    EXPECT_NEAR(out.w, half.w, 1e-5f);
    EXPECT_NEAR(out.z, half.z, 1e-5f);

    // Slightly over-long inputs blend linearly instead of giving NaN.
    QuatSlerp({1.00001f, 0, 0, 0}, {1.00001f, 0, 0, 0}, 0.3f, &out);
    // The dot product of these inputs is about 1.00002, outside the domain of acos.
    EXPECT_FALSE(std::isnan(out.w));
}

TEST(EngineMathTest, EaseCurveModes) {
    struct Case {
        float value;
        int mode;
        float expected;
    };
    // start 10, length 4
    const Case cases[] = {
        {12, 0, 0.5f},
        {11, 1, 0.5f},
        {18, 0, 2.0f},
        {11, 3, 0.0625f},
        {12, 4, 0.125f},
        {13, 2, std::pow(0.75f, 0.3333f)},
        {12, 5, 0.5f},
        {14, 5, 1.0f},
        {10, 5, 0.0f},
        {11, 5, 0.5f - std::sqrt(0.5f) / 2},
        {10, 6, 0.0f},
        {14, 6, 1.0f},
        {11, 6, 0.375f},
        {12, 9, 0.5f},
        // Before the start the eased modes hold at 0 instead of NaN; linear extrapolates.
        {8, 1, 0.0f},
        {8, 2, 0.0f},
        {8, 3, 0.0f},
        {8, 4, 0.0f},
        {8, 5, 0.0f},
        {8, 0, -0.5f},
        {20, 3, 1.0f},
    };
    for (const Case& c : cases) {
        // With start 10 and length 4, t is (value - 10) / 4. Value 11 gives t = 0.25, so mode 1
        // yields its root 0.5 and mode 3 its square 0.0625; value 12 in mode 4 yields 0.5 cubed,
        // 0.125. Linear mode 0 is not clamped, so 18 gives 2, while mode 3 holds at 1 for value
        // 20.
        const float got = EaseCurve(c.value, 10.0f, 4.0f, c.mode);
        EXPECT_NEAR(got, c.expected, 1e-5f) << "value " << c.value << " mode " << c.mode;
    }
    // A blend of no length is a step at its start.
    EXPECT_EQ(EaseCurve(9.0f, 10.0f, 0.0f, 1), 0.0f);
    // The start itself already counts as finished, so a zero length never reaches the division.
    EXPECT_EQ(EaseCurve(10.0f, 10.0f, 0.0f, 1), 1.0f);
    EXPECT_EQ(EaseCurve(11.0f, 10.0f, 0.0f, 0), 1.0f);
}

TEST(EngineMathTest, BoxAgainstTheFrustum) {
    const Matrix44 p = Perspective();
    struct Case {
        Box box;
        int expected;
    };
    // Bounds are given as min and max for x, y and z in turn. At depth 7 the view reaches only x =
    // 7, so a box starting at x = 20 lies outside.
    const Case cases[] = {
        {{-1, 1, -1, 1, 5, 7}, kBoxInside},
        {{-1, 1, -1, 1, -1, 5}, kBoxPartly},    // straddles the near plane
        {{-1, 1, -1, 1, -7, -2}, kBoxOutside},  // wholly behind the eye
        {{20, 22, -1, 1, 5, 7}, kBoxOutside},   // off to the right
        {{-1, 1, -1, 1, 95, 120}, kBoxPartly},  // through the far plane
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxInFrustum(c.box, false, p), c.expected) << c.box.minZ;
        // The yes-or-no form counts a partly visible box as visible.
        EXPECT_EQ(BoxVisible(c.box, p), c.expected == kBoxOutside ? 0 : 1) << c.box.minZ;
    }
    // With the flag set, the same box behind the eye that was outside above is reported as partly
    // inside.
    EXPECT_EQ(BoxInFrustum({-1, 1, -1, 1, -7, -2}, true, p), kBoxPartly);
}

TEST(EngineMathTest, BSplineSpansAndBasis) {
    // Cubic, knots 0 0 0 0 1 2 3 3 3 3: spans 3..5.
    const float knots[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    // knots[3] = 0 begins the usable range and knots[6] = 3 ends it, so last is one past the
    // highest span, 5.
    const int last = 6, degree = 3;
    struct Case {
        // A wrong hint must not alter the answer: 5 for u = 1.5 still finds span 4.
        int hint;
        float u;
        int span;
    };
    const Case cases[] = {
        {-1, 0.0f, 3}, {-1, 0.5f, 3}, {-1, 1.0f, 4},  {-1, 2.5f, 5}, {-1, 3.0f, 5},
        {4, 1.5f, 4},  {5, 1.5f, 4},  {-1, -1.0f, 3}, {-1, 9.0f, 5},  // outside the range: the end spans
    };
    // A span starts at its own knot, so u = 1 belongs to span 4 and not 3. The end value 3 has no
    // span of its own width after it and stays in span 5.
    for (const Case& c : cases) {
        EXPECT_EQ(BSplineFindSpan(c.hint, last, degree, c.u, knots), c.span) << c.hint << " " << c.u;
    }

    for (float u : {0.0f, 0.4f, 1.0f, 1.7f, 2.9f}) {
        // A basis of degree p fills p + 1 values, so this array must grow with the degree.
        float n[4];
        const int span = BSplineFindSpan(-1, last, degree, u, knots);
        BSplineBasis(span, u, degree, knots, n);
        float sum = 0;
        for (float v : n) {
            EXPECT_GE(v, -1e-6f);
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << u;  // partition of unity
    }
    float n[4];
    // The repeated first knots clamp the curve: at u = 0 the first control point has all the
    // weight.
    BSplineBasis(3, 0.0f, degree, knots, n);
    EXPECT_NEAR(n[0], 1.0f, 1e-6f);
    // Uniform quadratic: at the middle of its span the basis is 1/8, 6/8, 1/8.
    const float uniform[] = {0, 1, 2, 3, 4, 5};
    float q[3];
    BSplineBasis(2, 2.5f, 2, uniform, q);
    EXPECT_NEAR(q[0], 0.125f, 1e-6f);
    EXPECT_NEAR(q[1], 0.75f, 1e-6f);
    EXPECT_NEAR(q[2], 0.125f, 1e-6f);
}

TEST(EngineMathTest, LuDecompositionRebuildsThePermutedMatrix) {
    // The last entry is 10 because 9 would make the matrix singular; with 10 the determinant is
    // -3.
    const float original[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    float lu[9];
    std::copy(original, original + 9, lu);
    int perm[3];
    float parity = 0;
    ASSERT_EQ(LuDecompose(lu, perm, &parity, 3), 1);
    // Apply the recorded swaps to the original and compare with L * U.
    float permuted[9];
    std::copy(original, original + 9, permuted);
    float sign = 1.0f;
    // perm[j] names the row exchanged with row j at step j, so the swaps have to be replayed in
    // ascending order, and each real one flips the sign that parity must match.
    for (int j = 0; j < 3; ++j) {
        if (perm[j] != j) {
            for (int k = 0; k < 3; ++k) std::swap(permuted[j * 3 + k], permuted[perm[j] * 3 + k]);
            sign = -sign;
        }
    }
    EXPECT_EQ(parity, sign);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            // Both factors share one array. L has an implied diagonal of 1 that is not stored, and
            // terms past min(i, j) are zero in one factor or the other.
            for (int k = 0; k <= std::min(i, j); ++k) sum += (k == i ? 1.0 : lu[i * 3 + k]) * lu[k * 3 + j];
            EXPECT_NEAR(sum, permuted[i * 3 + j], 1e-4) << i << "," << j;
        }
    }
    // Singular but without a zero row: the zero pivot becomes 1e-7.
    float singular[4] = {1, 2, 2, 4};
    // Whichever row is the pivot, elimination leaves 0 in the last place (4 - 2 * 2 or 2 - 0.5 *
    // 4), yet the call still reports success.
    ASSERT_EQ(LuDecompose(singular, perm, &parity, 2), 1);
    EXPECT_EQ(singular[3], 1e-7f);
    // A zero row cannot be scaled: refused, matrix untouched.
    float zeroRow[4] = {1, 2, 0, 0};
    EXPECT_EQ(LuDecompose(zeroRow, perm, &parity, 2), 0);
    EXPECT_EQ(zeroRow[0], 1.0f);
}

TEST(EngineMathTest, RandomInRangeStaysInRange) {
    // A fixed seed repeats the same draws, so the count checked below cannot vary from run to run.
    plat::SRand(12345);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomInRange(3, 3, 7), 3);
    int kept = 0;
    for (int i = 0; i < 400; ++i) {
        const int r = RandomInRange(1, 6, 4);
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 6);
        kept += r == 4;
    }
    // About 300 of 400 draws keep the 4, and roughly a sixth of the other 100 land on it by
    // chance; 250 leaves room for spread.
    EXPECT_GT(kept, 250);  // three in four stay, plus chance picks
    // Reversed bounds are swapped; the widest range does not overflow.
    for (int i = 0; i < 50; ++i) {
        const int r = RandomInRange(9, 2, 100);
        EXPECT_GE(r, 2);
        EXPECT_LE(r, 9);
        const int wide = RandomInRange(INT32_MIN, INT32_MAX, 0);
        // The distance between these bounds does not fit in an int. A result is either the kept 0
        // or at most 32767 above the lower bound.
        EXPECT_TRUE(wide == 0 || wide <= INT32_MIN + 32767) << wide;
    }
    EXPECT_EQ(RandomInRange(5, 5, 5), 5);
}

}  // namespace
