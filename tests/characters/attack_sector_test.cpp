/*
 * Checks which bodies an attack reach or a ray touches, and at what distance, using fake owners
 * whose collision boxes and poses are plain data. Setup measures the owner's boxes, Update then
 * places the reach, body and parts from the current poses, and TestActor and TestSegment query the
 * result. They answer -1 for no hit, 0 for the body and 1 for the first part, and lower the
 * caller's best distance on a hit. The last tests build debug meshes from the same shapes, with
 * views taken from the fixture.
 */
#include "characters/attack_sector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "tests/characters/follower_fixture.h"

namespace {

// A character whose collision nodes are boxes standing at given places.
struct FakeOwner : SectorOwner {
    struct Node {
        float box[6];  // local min x, max x, min y, max y, min z, max z
        Vec3 position, front{1, 0, 0}, up{0, 0, 1};
        bool target = false;
    };
    std::vector<Node> nodes;
    int CollisionNodeCount() const override { return static_cast<int>(nodes.size()); }
    bool CollisionBounds(int i, float box6[6]) const override {
        for (int k = 0; k < 6; ++k) box6[k] = nodes[static_cast<size_t>(i)].box[k];
        return true;
    }
    bool CollisionPose(int i, Vec3* p, Vec3* f, Vec3* u) const override {
        const Node& n = nodes[static_cast<size_t>(i)];
        // Each output may be null, so a caller can ask for only the vectors it needs.
        if (p) *p = n.position;
        if (f) *f = n.front;
        if (u) *u = n.up;
        return true;
    }
    bool PartIsTarget(int i) const override { return nodes[static_cast<size_t>(i)].target; }
};

// A body of radius r and height 40 whose node sits at (x, y, 20): its base is at z 0.
FakeOwner::Node Body(float x, float y, float r) {
    // The box is local to the node: z -20 to 20 around a node at z 20 covers world z 0 to 40.
    return FakeOwner::Node{{-r, r, -r, r, -20, 20}, Vec3{x, y, 20}};
}

// The sectors tested without a scene draw nothing.
const ViewHandles kNoViews;

// Ties an owner to the sector that watches it. The sector gets the owner's address and reads the
// nodes again in Update, so a copied or moved Placed would still point at the old owner.
struct Placed {
    FakeOwner owner;
    AttackSector sector{kNoViews};
    Placed(float x, float y, float r, float range = 50, float angle = 30) {
        // The node must exist before Setup, which measures its box; Update then works out the
        // positions that the tests query.
        owner.nodes.push_back(Body(x, y, r));
        sector.Setup(&owner, range, angle, 10, 50);
        sector.Update();
    }
};

TEST(AttackSector, WithoutAnOwnerNothingHappens) {
    AttackSector lone(kNoViews);
    lone.Update();
    Placed target(20, 0, 5);
    float best = FLT_MAX;
    EXPECT_EQ(lone.TestActor(target.sector, &best), -1);
    EXPECT_EQ(target.sector.TestActor(lone, &best), -1);
    EXPECT_EQ(lone.TestSegment(Vec3{-100, 0, 20}, Vec3{1, 0, 0}, &best), -1);
    EXPECT_EQ(best, FLT_MAX);
}

TEST(AttackSector, MeasuresItsOwnerOnceAndPlacesItsReach) {
    FakeOwner owner;
    owner.nodes.push_back(FakeOwner::Node{{-6, 6, -4, 4, 0, 40}, Vec3{10, 20, 30}});
    owner.nodes.push_back(
        FakeOwner::Node{{0, 3, 0, 6, 0, 9}, Vec3{10, 20, 60}, Vec3{1, 0, 0}, Vec3{0, 0, 1}});
    AttackSector s(kNoViews);
    s.Setup(&owner, 50, 30, 10, 50);
    EXPECT_FLOAT_EQ(s.BodyHeight(), 40.0f);
    EXPECT_FLOAT_EQ(s.Body().radius, 6.0f);
    ASSERT_EQ(s.Parts().size(), 1u);
    // The expected radius is the box's farthest y, 6, and not half its width, which would be 3.
    // The height of 9 is halved.
    EXPECT_FLOAT_EQ(s.Parts()[0].radius, 6.0f);
    EXPECT_FLOAT_EQ(s.Parts()[0].halfHeight, 4.5f);
    owner.nodes[0].box[5] = 100;  // later setups change the reach only
    s.Setup(&owner, 200, 80, 10, 50);
    EXPECT_FLOAT_EQ(s.BodyHeight(), 40.0f);
    EXPECT_FLOAT_EQ(s.Reach().range, 200.0f);
    s.Update();
    EXPECT_FLOAT_EQ(s.CentrePoint().z, 30.0f);
    // 30 - 40 / 2 = 10. Had the second Setup measured the box again, now 100 high, the apex would
    // be at -20.
    EXPECT_FLOAT_EQ(s.Reach().position.z, 10.0f) << "the apex is half a body height below the node";
    EXPECT_FLOAT_EQ(s.Body().base.z, 10.0f);
    EXPECT_FLOAT_EQ(s.Parts()[0].centre[2], 64.5f) << "part centre = node + up x half height";
}

// The angle is the full opening, so 30 degrees reaches 15 to each side, and the target's radius
// widens the reach. At 20 degrees and distance 30 the axis lies 30 x sin(5 degrees), about 2.6,
// outside the edge: radius 1 misses and radius 5 touches. An opening of 200 reaches 100 degrees to
// each side, so 95 is inside.
TEST(AttackSector, ReachEdgeCases) {
    struct Case {
        const char* name;
        float angle, x, y, r;
        int expected;
    };
    const float off20x = 30 * std::cos(20 * 3.14159265f / 180),
                off20y = 30 * std::sin(20 * 3.14159265f / 180);
    const Case cases[] = {
        {"axis on the apex", 30, 0, 0, 5, -1},
        {"exactly range + radius", 30, 55, 0, 5, 0},
        {"just beyond range + radius", 30, 55.01f, 0, 5, -1},
        {"20 degrees off, thin", 30, off20x, off20y, 1, -1},
        {"20 degrees off, across the edge", 30, off20x, off20y, 5, 0},
        {"20 degrees off, behind the apex", 30, -off20x, off20y, 5, -1},
        {"wide reach, to the side", 200, 0, 30, 1, 0},
        {"wide reach, behind", 200, -30, 0, 1, -1},
        {"wide reach, 95 degrees round", 200, 30 * std::cos(1.658f), 30 * std::sin(1.658f), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placed attacker(0, 0, 5, 50, c.angle);
        Placed target(c.x, c.y, c.r);
        float best = FLT_MAX;
        EXPECT_EQ(attacker.sector.TestActor(target.sector, &best), c.expected);
    }
}

TEST(AttackSector, NearestPartWinsAndTheBestDistanceIsShared) {
    Placed attacker(0, 0, 5);
    Placed target(40, 0, 5);
    // A flagged part sphere at x 30 (nearer than the body at 40).
    target.owner.nodes.push_back(FakeOwner::Node{{-2, 2, -2, 2, -2, 2}, Vec3{30, 0, 10}});
    target.owner.nodes[1].target = true;
    // The target's own sector measured its owner while there was one node and keeps that result,
    // so a new sector is needed to see the added part.
    AttackSector fresh(kNoViews);
    fresh.Setup(&target.owner, 50, 30, 10, 50);
    fresh.Update();
    float best = FLT_MAX;
    EXPECT_EQ(attacker.sector.TestActor(fresh, &best), 1);
    // The distance is horizontal and runs to the part's centre: neither its radius of 2 nor its
    // height above the apex changes the 30.
    EXPECT_NEAR(best, 30.0f, 1e-4);

    // An equally near part does not replace the body.
    target.owner.nodes[1].position = Vec3{40, 0, 10};
    // Poses are read in Update, so a moved node needs no new Setup.
    fresh.Update();
    best = FLT_MAX;
    EXPECT_EQ(attacker.sector.TestActor(fresh, &best), 0);

    // A scan keeps the nearest: a farther candidate inside the reach answers -1.
    Placed near(20, 0, 5), far(45, 0, 5);
    // Best is both limit and result, so it is reset before each separate scan but kept between the
    // candidates of one scan.
    best = FLT_MAX;
    EXPECT_EQ(attacker.sector.TestActor(near.sector, &best), 0);
    EXPECT_EQ(attacker.sector.TestActor(far.sector, &best), -1);
    EXPECT_NEAR(best, 20.0f, 1e-4);
}

TEST(AttackSector, RaysHitTheBodyAndFlaggedParts) {
    Placed target(0, 0, 5);
    float best = FLT_MAX;
    EXPECT_EQ(target.sector.TestSegment(Vec3{-100, 0, 20}, Vec3{1, 0, 0}, &best), 0);
    // The ray starts at x -100 and meets the cylinder of radius 5 at x -5, which is 95 along.
    EXPECT_NEAR(best, 95.0f, 1e-3);
    // With a limit of 50 the hit at 95 is too far, and the limit stays as it was.
    float nearer = 50.0f;
    EXPECT_EQ(target.sector.TestSegment(Vec3{-100, 0, 20}, Vec3{1, 0, 0}, &nearer), -1);
    EXPECT_EQ(nearer, 50.0f);
}

// ---------------------------------------------------------------- debug meshes

using HitVolumeMeshes = FollowerFixture;

TEST_F(HitVolumeMeshes, SphereCounts) {
    SphereMesh ico(views_), dome(views_);
    ico.Setup(3.0f, 2, false, false);
    dome.Setup(3.0f, 2, false, true);
    // Two rounds of splitting each of 20 faces into four give 20 x 4 x 4 = 320; with three
    // unshared vertices per face that makes 960.
    EXPECT_EQ(FaceCount(ico.Node()), 320);
    EXPECT_EQ(VertexCount(ico.Node()), 960);
    EXPECT_EQ(FaceCount(dome.Node()), 640);
    for (const auto& v : ico.Parts()[0].vertices)
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.0f, 1e-3);
    const float to[3] = {10, 0, 0};
    ico.MoveTo(to);
    EXPECT_FLOAT_EQ(ico.Position()[0], 10.0f);
    // MoveTo changes the position only; the vertices stay local to the sphere.
    EXPECT_NEAR(Vertices(ico.Node())[0] - ico.Parts()[0].vertices[0].x, 0.0f, 1e-5);
}

TEST_F(HitVolumeMeshes, SectorAndBodyShapes) {
    struct Case {
        float angle;
        int vertices, faces;
    };
    // The counts fit n steps along the rim, with 2 x (n + 2) vertices and 3 x n + 4 faces: n is 2,
    // 3 and 5 here.
    for (const Case& c : {Case{30, 8, 10}, Case{50, 10, 13}, Case{80, 14, 19}}) {
        SCOPED_TRACE(c.angle);
        ViewCone reach;
        reach.Set(50, c.angle, 10, 50);
        reach.Place(Vec3{0, 0, 0}, Vec3{1, 0, 0});
        SectorMesh m(views_);
        m.Build(reach);
        EXPECT_EQ(VertexCount(m.Node()), c.vertices);
        EXPECT_EQ(FaceCount(m.Node()), c.faces);
        // The rim runs from one edge to the other at the range.
        const auto& v = m.LastPart().vertices;
        EXPECT_NEAR(std::atan2(v[2].y, v[2].x) * 180 / 3.14159265, c.angle / 2, 1e-3);
        EXPECT_NEAR(std::atan2(v[v.size() - 2].y, v[v.size() - 2].x) * 180 / 3.14159265, -c.angle / 2, 1e-3);
    }
    BodyCylinder body;
    body.radius = 4;
    body.height = 40;
    BodyMesh b(views_);
    b.Build(body);
    // These counts fit 18 steps round the body: 2 x (18 + 1) vertices and 3 x 18 faces.
    EXPECT_EQ(VertexCount(b.Node()), 38);
    EXPECT_EQ(FaceCount(b.Node()), 54);
}

TEST_F(HitVolumeMeshes, StripsFollowTheSectorAndReuseTheirSpheres) {
    FakeOwner owner;
    owner.nodes.push_back(Body(0, 0, 5));
    owner.nodes.push_back(FakeOwner::Node{{-2, 2, -2, 2, -2, 2}, Vec3{0, 0, 50}});
    AttackSector s(views_);
    s.Setup(&owner, 50, 30, 10, 50);
    s.ShowStrips(true);
    ASSERT_EQ(s.PartMeshes().size(), 1u);
    // Kept only to compare addresses: hiding and showing the strips again must not create a new
    // sphere.
    const SphereMesh* first = s.PartMeshes()[0].get();
    s.Update();
    EXPECT_NE(s.SectorDebugMesh().Node(), 0u);
    EXPECT_NE(s.BodyDebugMesh().Node(), 0u);
    EXPECT_FLOAT_EQ(first->Position()[2], s.Parts()[0].centre[2]);
    s.ShowStrips(false);
    s.ShowStrips(true);
    EXPECT_EQ(s.PartMeshes()[0].get(), first);

    FakeOwner single;
    single.nodes.push_back(Body(0, 0, 5));
    AttackSector one(views_);
    one.Setup(&single, 50, 30, 10, 50);
    one.ShowStrips(true);
    // Node 0 is the body, so an owner with a single node has no part spheres.
    EXPECT_TRUE(one.PartMeshes().empty());
}

}  // namespace
