// Effect maths, colour packing and box corners as tables of the system's
// own numbers.
#include "effects/effect_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/effect_context.h"
#include "effects/effect_mesh.h"

namespace {

// The tolerance is absolute per component. Passing an eps of 0 demands exact equality, which suits
// values that must come back untouched.
void ExpectVec(const float* v, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(v[0], x, eps);
    EXPECT_NEAR(v[1], y, eps);
    EXPECT_NEAR(v[2], z, eps);
}

}  // namespace

TEST(EffectMath, PerpendicularFollowsTheFixedRule) {
    struct Case {
        float in[3];
        float out[3];
    };
    const float h = 1.0f / std::sqrt(2.0f);
    // Infinitely many directions are perpendicular to an input, so the table pins which one is
    // chosen, sign included: (1,0,0) and (-1,0,0) both give (0,0,-1). Results have unit length
    // even when the input does not: (5,3,4) gives (0,4,-3)/5.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, -1}},       {{0, 1, 0}, {0, 0, -1}},  {{0, 0, 1}, {0, -1, 0}},
        {{-1, 0, 0}, {0, 0, -1}},      {{0, 0, -1}, {0, -1, 0}}, {{1, 1, 1}, {h, -h, 0}},
        {{5, 3, 4}, {0, 0.8f, -0.6f}}, {{0, 3, 4}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        float out[3];
        EffectVectorPerpendicular(out, c.in[0], c.in[1], c.in[2]);
        SCOPED_TRACE(testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2]);
        ExpectVec(out, c.out[0], c.out[1], c.out[2]);
        // Checks the geometry independently of the table, so a mistyped expected row cannot pass:
        // for (5,3,4), 3 * 0.8 - 4 * 0.6 = 0.
        EXPECT_NEAR(out[0] * c.in[0] + out[1] * c.in[1] + out[2] * c.in[2], 0.0f, 1e-5f);
    }
}

TEST(EffectMath, InverseTimesMatrixIsIdentityAndASingularMatrixGivesIdentity) {
    EffectMatrix m;
    m.RotateAxisAngle(0.7f, 1, 2, 3, false);
    m.Scale(2, 3, 4);
    // Rotation, uneven scale and translation together give the inverse something to undo in every
    // part of the matrix.
    m.Translate(5, -6, 7, true);
    EffectMatrix inv, product;
    ASSERT_EQ(m.Inverse(&inv), 1);
    EffectMatrixMultiply(&product, m, inv);
    // In a flat 4x4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;

    EffectMatrix identity, out;
    ASSERT_EQ(identity.Inverse(&out), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], identity.m[i]);

    // An object keyed to scale 0: no inf or NaN reaches the inverse.
    EffectMatrix flat;
    flat.Scale(0, 1, 1);
    // out still holds the identity from the inverse above, so without this stray value a failing
    // Inverse that wrote nothing would pass unnoticed.
    out.m[3] = 42;
    EXPECT_EQ(flat.Inverse(&out), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(EffectMath, TranslateMovesAlongOwnAxesOrTheParentFrame) {
    EffectMatrix m;
    m.RotateAxisAngle(1.5707964f, 0, 1, 0, false);  // z axis now points along world x
    EffectMatrix own = m, parent = m;
    // The own z axis now lies along world x, so 5 units along it land at (5,0,0); the parent-frame
    // move stays on world z.
    own.Translate(0, 0, 5, false);
    parent.Translate(0, 0, 5, true);
    float t[3];
    ExpectVec(own.GetRow(3, t), 5, 0, 0);
    ExpectVec(parent.GetRow(3, t), 0, 0, 5);
}

TEST(EffectMath, RotationsAndNormalisation) {
    EffectMatrix m;
    // A zero axis has no direction: the call reports 0 and the matrix keeps its identity.
    EXPECT_EQ(m.RotateAxisAngle(1.0f, 0, 0, 0, false), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EffectMatrix a, b;
    // The axis length must not change the angle, so (0,0,2) and (0,0,1) have to build the same
    // rotation.
    a.RotateAxisAngle(0.5f, 0, 0, 2, false);
    b.RotateAxisAngle(0.5f, 0, 0, 1, false);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-6f);
    // Rotating (1, 0, 0) about +z by a gives (cos a, sin a, 0).
    const float p[3] = {1, 0, 0};
    float out[3];
    EffectTransformPoint(out, p, b);
    ExpectVec(out, std::cos(0.5f), std::sin(0.5f), 0);

    float tiny[3] = {0, 0, 0.001f};
    // A vector this short is refused, not blown up to unit length, and its components stay exactly
    // as they were.
    EXPECT_EQ(EffectVectorNormalise(tiny), 0);
    ExpectVec(tiny, 0, 0, 0.001f, 0);

    // Nearly equal quaternions: the plain weighted sum.
    const float q1[4] = {0, 0, 0, 1}, q2[4] = {0.001f, 0, 0, 0.9999995f};
    float s[4];
    EffectQuaternionSlerp(s, q1, q2, 0.25f);
    // The sum is not normalised again: x is 0.25 * 0.001 = 0.00025.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s[i], 0.75f * q1[i] + 0.25f * q2[i]);
}

TEST(EffectMesh, ColourPackingClampsEachChannel) {
    struct Case {
        int r, g, b, a;
        uint32_t out;
    };
    // Alpha takes the top byte, then red, green, blue. In the first row 300 becomes FF, -5 becomes
    // 00, 128 is 80 and alpha -1 becomes 00.
    const Case cases[] = {{300, -5, 128, -1, 0x00FF0080u},
                          {1, 2, 3, 999, 0xFF010203u},
                          {0, 0, 0, 0, 0u},
                          {255, 255, 255, 255, 0xFFFFFFFFu}};
    for (const Case& c : cases) EXPECT_EQ(PackColour(c.r, c.g, c.b, c.a), c.out);
    // Fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 7F.
    EXPECT_EQ(ColourFromFloats(1.0f, 0.5f, 2.0f, 1.0f), 0xFFFF7FFFu);
    // Converting NaN or a huge float to an integer is undefined in C++, so these inputs need
    // handling before the conversion; NaN comes out as 0.
    EXPECT_EQ(ColourFromFloats(NAN, -1e30f, 1e30f, 0.5f), 0x7F0000FFu);
}

TEST(EffectMesh, BoxCornersComeInTheirOrder) {
    const float h[3] = {1, 2, 3};
    EffectMatrix m;
    m.Translate(10, 0, 0, true);
    float c[8][3];
    EffectBoxCorners(h, m, c);
    // h holds half extents, so x runs from 10 - 1 to 10 + 1. The four corners at low y come first,
    // then the four at high y in the same order.
    const float expected[8][3] = {{9, -2, -3}, {11, -2, -3}, {11, -2, 3}, {9, -2, 3},
                                  {9, 2, -3},  {11, 2, -3},  {11, 2, 3},  {9, 2, 3}};
    for (int i = 0; i < 8; ++i) ExpectVec(c[i], expected[i][0], expected[i][1], expected[i][2]);
}

TEST(EffectClock, StepsAndCameraVectors) {
    EffectContext c;
    c.AdvanceClock(0.5f);
    c.AdvanceClock(0.25f);
    EXPECT_FLOAT_EQ(c.FrameTime(), 0.25f);
    EXPECT_FLOAT_EQ(c.ClockSum(), 0.75f);
    // A gap: the manager hands in one long step; the clock takes it as given.
    c.AdvanceClock(3.0f);
    EXPECT_FLOAT_EQ(c.FrameTime(), 3.0f);
    EXPECT_FLOAT_EQ(c.ClockSum(), 3.75f);

    EffectMatrix cam;
    // The scale of 2 shows that the axis vectors come back at unit length.
    cam.Scale(2, 2, 2);
    cam.Translate(1, 2, 3, true);
    c.SetCamera(&cam);
    // Vectors 0 and 2 are the camera's x and z axes negated, 1 is its y axis as it stands, and 3
    // is its position.
    ExpectVec(c.CameraVector(0), -1, 0, 0);
    ExpectVec(c.CameraVector(1), 0, 1, 0);
    ExpectVec(c.CameraVector(2), 0, 0, -1);
    ExpectVec(c.CameraVector(3), 1, 2, 3);
    ExpectVec(c.CameraVector(7), 0, 0, 0);
    c.SetCamera(nullptr);
    // A null camera leaves the last vectors in place.
    ExpectVec(c.CameraVector(3), 1, 2, 3);
    // A reset clears the clock and the camera.
    c.Reset();
    EXPECT_FLOAT_EQ(c.ClockSum(), 0.0f);
    ExpectVec(c.CameraVector(3), 0, 0, 0);
}
