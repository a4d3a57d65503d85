// The game's geometry helpers and the pack key of a path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gamedata/pack_key.h"
#include "scene/geometry/game_geometry.h"

namespace {

// The helpers take pointers and the table is const, so each call works on fresh copies. Reloading
// a and b between the two calls keeps whatever the first does to its arguments out of the second.
TEST(GameGeometry, AnglesOnATableIncludingDegenerateVectors) {
    struct Case {
        Vec3 a, b;
        float unsignedDeg, signedDeg;
    };
    // The unsigned right angle is expected as acos(0) * 57.3, about 90.0066, so with a tolerance
    // of 1e-3 an exact 90 would fail, while the signed angle has to be 90 itself. The sign depends
    // on the order: from +X to +Y is -90, from +Y to +X is +90. Opposite vectors give +180, not
    // -180.
    const Case cases[] = {
        {{1, 0, 0}, {-1, 0, 0}, 180.0f, 180.0f},
        {{1, 0, 0}, {0, 1, 0}, static_cast<float>(std::acos(0.0) * 57.3), -90.0f},
        {{0, 1, 0}, {1, 0, 0}, static_cast<float>(std::acos(0.0) * 57.3), 90.0f},
        {{3, 0, 0}, {5, 0, 0}, 0.0f, 0.0f},  // lengths do not matter
    };
    for (const Case& c : cases) {
        Vec3 a = c.a, b = c.b;
        EXPECT_NEAR(AngleBetween(&a, &b), c.unsignedDeg, 1e-3f);
        a = c.a, b = c.b;
        EXPECT_NEAR(SignedAngleAboutZ(&a, &b), c.signedDeg, 1e-3f);
    }
    // A zero vector has no direction: no NaN comes out of any of them.
    Vec3 zero{0, 0, 0}, x{1, 0, 0};
    // Normalize works in place, and the result is used again below as the zero operand.
    Normalize(&zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    // Starting from nines shows that NormalizedCross writes the zeros itself instead of leaving
    // the output as it was.
    Vec3 out{9, 9, 9};
    NormalizedCross(&zero, &x, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_FALSE(std::isnan(AngleBetween(&zero, &x)));
    DirectionTo(Vec3{1, 2, 3}, Vec3{1, 2, 3}, &out);
    EXPECT_EQ(VectorLength(out), 0.0f);
    // Parallel vectors cross to zero.
    Vec3 p{2, 0, 0}, q{-4, 0, 0};
    NormalizedCross(&p, &q, &out);
    EXPECT_EQ(VectorLength(out), 0.0f);
    // The heights 5 and -7 must not count: 3 and 4 give 5, whereas the full distance would be 13.
    EXPECT_FLOAT_EQ(DistanceXY(Vec3{0, 0, 5}, Vec3{3, 4, -7}), 5.0f);
    // No root is taken: 1 + 4 + 4 = 9.
    EXPECT_FLOAT_EQ(DistanceSquared(Vec3{0, 0, 0}, Vec3{1, 2, 2}), 9.0f);
}

TEST(GameGeometry, MatricesInvertAndMultiply) {
    // A turn of 90 degrees about Z, scaled by 2, moved by (5, -3, 1).
    const float m[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, -3, 1, 1};
    // Points are row vectors, so the translation sits in elements 12 to 14 and m times inv must
    // give the identity. Its diagonal is found with i % 5 == 0, which picks elements 0, 5, 10 and
    // 15.
    float inv[16], product[16];
    ASSERT_EQ(MatrixInverse(m, inv), 1);
    MatrixMultiply44(product, m, inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
    const float p[3] = {1, 0, 0};
    float t[3], back[3];
    // The turn and scale take (1, 0, 0) to (0, 2, 0), then the move adds (5, -3, 1), giving (5,
    // -1, 1). Sending that through inv must return the starting point.
    TransformPoint(t, p, m);
    EXPECT_FLOAT_EQ(t[0], 5.0f);
    EXPECT_FLOAT_EQ(t[1], -1.0f);
    TransformPoint(back, t, inv);
    EXPECT_NEAR(back[0], 1.0f, 1e-5f);
    // A matrix without an inverse is reported with 0. The call gets the same inv that the affine
    // product below still needs, so a failing inversion has to leave its output untouched.
    const float singular[16] = {};
    EXPECT_EQ(MatrixInverse(singular, inv), 0);

    // The affine product matches the full product with the implicit column.
    const float a[12] = {0, 2, 0, -2, 0, 0, 0, 0, 2, 5, -3, 1};
    float viaAffine[16];
    MatrixMultiply43x44(viaAffine, a, inv);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(viaAffine[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;

    // The view matrix puts the eye at the origin looking down -Z.
    float view[16];
    // The eye stands at (10, 0, 0) and faces -X with +Z up, so the world origin lies 10 units
    // straight ahead and comes out at z = -10.
    LookAtMatrix(view, Vec3{10, 0, 0}, Vec3{0, 0, 1}, Vec3{-1, 0, 0});
    const float ahead[3] = {0, 0, 0};
    TransformPoint(t, ahead, view);
    EXPECT_NEAR(t[0], 0.0f, 1e-5f);
    EXPECT_NEAR(t[1], 0.0f, 1e-5f);
    EXPECT_NEAR(t[2], -10.0f, 1e-5f);

    float ortho[16];
    // The corner (50, -50) must land on (1, 1), so y changes its sign on the way to the texture
    // coordinate.
    OrthoTextureMatrix(ortho, 50.0f, 1.0f, 100.0f);
    const float corner[3] = {50, -50, 0};
    TransformPoint(t, corner, ortho);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], 1.0f);
}

TEST(GameGeometry, ViewConeOnATable) {
    ViewCone cone;
    // The angle is the full opening, 45 degrees to either side of the facing. The band reaches 10
    // above and below the apex.
    cone.Set(100.0f, 90.0f, 10.0f, 10.0f);
    cone.Place(Vec3{0, 0, 0}, Vec3{1, 0, 0});
    struct Case {
        // Centre x, y, z, then the radius.
        float c[4];
        bool in;
    };
    // The edge cases follow from the distance to the 45-degree line. (50, 51) is about 0.7 outside
    // it, less than its radius of 2, so it counts as in; (50, 60) is about 7.1 outside with a
    // radius of 1 and does not.
    const Case cases[] = {
        {{50, 0, 0, 1}, true},    // straight ahead
        {{50, 40, 0, 1}, true},   // inside the 45-degree edge
        {{50, 60, 0, 1}, false},  // outside it
        {{50, 51, 0, 2}, true},   // touching the edge with its radius
        {{-50, 0, 0, 1}, false},  // behind
        {{150, 0, 0, 1}, false},  // out of range
        {{50, 0, 30, 1}, false},  // above the band
        {{0, 0, 0, 1}, false},    // at the apex
    };
    for (const Case& c : cases)
        EXPECT_EQ(cone.ContainsSphere(c.c), c.in) << c.c[0] << "," << c.c[1] << "," << c.c[2];

    ViewCone all;
    // With 360 degrees the facing no longer matters, so spheres behind and beside it are in. One
    // straight above the apex is still refused, although its height of 5 is within the band.
    all.Set(100.0f, 360.0f, 10.0f, 10.0f);
    all.Place(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    const float behind[4] = {0, -50, 0, 1}, side[4] = {-30, 5, 0, 1}, apex[4] = {0, 0, 5, 1};
    EXPECT_TRUE(all.ContainsSphere(behind));
    EXPECT_TRUE(all.ContainsSphere(side));
    EXPECT_FALSE(all.ContainsSphere(apex));

    // Base, radius and height: this one spans z -5 to 15 and so overlaps the band of -10 to 10.
    // The distance returned runs to the axis, 50, and is not shortened by the radius.
    Cylinder cyl{{50, 0, -5}, 3.0f, 20.0f};
    float d = 0.0f;
    EXPECT_TRUE(cone.ContainsCylinder(cyl, &d));
    EXPECT_FLOAT_EQ(d, 50.0f);
    cyl.base.z = 20.0f;  // starts above the band
    EXPECT_FALSE(cone.ContainsCylinder(cyl, &d));
}

TEST(GameGeometry, RaysTrianglesAndSegments) {
    const float sphere[4] = {10, 0, 0, 2};
    float t = 0.0f;
    EXPECT_TRUE(RaySphereIntersect(Vec3{0, 0, 0}, Vec3{1, 0, 0}, sphere, &t));
    EXPECT_FLOAT_EQ(t, 8.0f);
    EXPECT_TRUE(RaySphereIntersect(Vec3{10, 0, 0}, Vec3{1, 0, 0}, sphere, &t));
    EXPECT_FLOAT_EQ(t, 2.0f) << "from inside: the exit";
    EXPECT_FALSE(RaySphereIntersect(Vec3{0, 0, 0}, Vec3{-1, 0, 0}, sphere, &t));
    EXPECT_FALSE(RaySphereIntersect(Vec3{0, 5, 0}, Vec3{1, 0, 0}, sphere, &t));

    const Cylinder cyl{{10, 0, 0}, 2.0f, 5.0f};
    EXPECT_TRUE(RayCylinderIntersect(Vec3{0, 0, 1}, Vec3{1, 0, 0}, cyl, &t));
    EXPECT_FLOAT_EQ(t, 8.0f);
    EXPECT_FALSE(RayCylinderIntersect(Vec3{0, 0, 9}, Vec3{1, 0, 0}, cyl, &t)) << "over the top";
    EXPECT_FALSE(RayCylinderIntersect(Vec3{0, 0, 1}, Vec3{0, 0, 1}, cyl, &t)) << "a vertical ray";

    // The triangle lies in the plane z = x, so the height at (2, 2) is 2. The point (8, 8) is
    // outside because the long edge runs along x + y = 10. Swapping p1 and p2 reverses the
    // winding, and such a face gives no height.
    const Vec3 p0{0, 0, 0}, p1{10, 0, 10}, p2{0, 10, 0};
    float z = 0.0f;
    EXPECT_TRUE(TriangleHeightAt(2, 2, p0, p1, p2, &z));
    EXPECT_NEAR(z, 2.0f, 1e-5f);
    EXPECT_TRUE(TriangleHeightAt(5, 0, p0, p1, p2, &z)) << "on an edge";
    EXPECT_FALSE(TriangleHeightAt(8, 8, p0, p1, p2, &z));
    EXPECT_FALSE(TriangleHeightAt(2, 2, p0, p2, p1, &z)) << "clockwise from above";
    EXPECT_FALSE(TriangleHeightAt(0, 0, p0, p0, p0, &z)) << "degenerate";

    // The diagonals cross halfway along both segments. The next case shows which one t belongs to:
    // the meeting point (10, 0) is the end of the first segment and the start of the second, and t
    // is 0, so it measures along the second.
    EXPECT_TRUE(SegmentIntersect2D(Vec3{0, 0, 0}, Vec3{10, 10, 0}, Vec3{0, 10, 0}, Vec3{10, 0, 0}, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(SegmentIntersect2D(Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{10, 0, 0}, Vec3{10, 5, 0}, &t));
    EXPECT_FLOAT_EQ(t, 0.0f) << "meeting at an end point";
    EXPECT_FALSE(SegmentIntersect2D(Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 1, 0}, Vec3{10, 1, 0}, &t));
    EXPECT_FALSE(SegmentIntersect2D(Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0}, &t));
}

TEST(PackKey, SplitPathIntoSizedOutputs) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    };
    // The name ends at the first dot, not the last, so "b.c.d" splits into "b" and "c.d". The
    // separator before the name belongs to neither output.
    const Case cases[] = {
        {"..\\a\\b.c.d", "..\\a", "b", "c.d"},
        {"plain", "", "plain", ""},
        {"dir\\", "dir", "", ""},
        {"name.", "", "name", ""},
        {"..\\Data\\Database\\Item_Attr.txt", "..\\Data\\Database", "Item_Attr", "txt"},
        // Big5 characters whose second byte is '\' (A5 5C, B3 5C): they stay in the name.
        {"x\\\xA5\\\xB3\\.bmp", "x", "\xA5\\\xB3\\", "bmp"},
        {"\xA5\\\\a.b", "\xA5\\", "a", "b"},
    };
    for (const Case& c : cases) {
        char folder[64], name[64], ext[64];
        ASSERT_EQ(SplitPath(c.path, folder, sizeof folder, name, sizeof name, ext, sizeof ext), 0) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Without a path, or with a path but no outputs, the result is -1. Leaving out just the
    // extension is accepted, as the long path below does.
    EXPECT_EQ(SplitPath(nullptr, nullptr, 0, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(SplitPath("a.b", nullptr, 0, nullptr, 0, nullptr, 0), -1);

    // A long path is cut to the outputs, which stay terminated; bytes past
    // them are untouched (AddressSanitizer watches).
    std::string longPath(300, 'f');
    longPath += "\\" + std::string(300, 'n') + "." + std::string(300, 'e');
    // Nine bytes hold eight characters and the terminator, so 300 characters are cut to eight and
    // the call still returns 0.
    char small[9] = {};
    char name[9];
    ASSERT_EQ(SplitPath(longPath.c_str(), small, sizeof small, name, sizeof name, nullptr, 0), 0);
    EXPECT_STREQ(small, "ffffffff");
    EXPECT_STREQ(name, "nnnnnnnn");
}

// The key drops the folder, whichever slash ends it, and keeps the dot even without an extension:
// "README" becomes "readme." and an empty path ".". A null path gives an empty key instead.
TEST(PackKey, KeysAreLowerCaseNameDotExtension) {
    EXPECT_EQ(MakePackKey("..\\Data\\Database\\Item_Attr.txt"), "item_attr.txt");
    EXPECT_EQ(MakePackKey("README"), "readme.");
    EXPECT_EQ(MakePackKey("a/B.Tar.GZ"), "b.tar.gz");
    EXPECT_EQ(MakePackKey(""), ".");
    EXPECT_EQ(MakePackKey(nullptr), "");
}

}  // namespace
