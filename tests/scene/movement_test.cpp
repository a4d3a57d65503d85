/*
 * Walks nodes over small hand-made grounds and against boxes, then checks the overlap and ray
 * tests directly. A walker is first put on a ground with DropOnto, which records the ground node,
 * part and face; MoveForward then follows that ground and updates the record. An unturned node
 * faces -Y, so a positive distance lowers y. MoveForward returns 0 when the move is made, -1 when
 * the ground does not allow it and -2 when a collision pair blocks it, and a refused move leaves
 * the position as it was.
 */
#include <cmath>

#include "scene/collision.h"
#include "tests/scene/scene_fixture.h"

namespace {

class MovementTest : public SceneFixture {
  protected:
    // A flat square ground of two upward faces, x0..x1 by y0..y1 at height z.
    uint32_t Ground(float x0, float y0, float x1, float y1, float z) {
        const uint32_t h = scene_->CreateModel(nullptr, -1);
        // Eight floats for a vertex: position, upward normal, texture coordinates.
        const float v[32] = {x0, y0, z, 0, 0, 1, 0, 0, x1, y0, z, 0, 0, 1, 1, 0,
                             x1, y1, z, 0, 0, 1, 1, 1, x0, y1, z, 0, 0, 1, 0, 1};
        // The faces share the diagonal from (x0, y0) to (x1, y1) and run counter-clockwise seen
        // from above, which makes them face up.
        const MeshFace f[2] = {{-1, 0, {0, 1, 2}}, {-1, 0, {0, 2, 3}}};
        Node(h)->AddMeshPart(v, 4, 1, f, 2, 1, kVertexPlain, 1);
        // This has to follow AddMeshPart, because it works on the faces of the mesh.
        static_cast<ModelNode*>(Node(h))->BuildAdjacency(4);
        return h;
    }
    uint32_t Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        const uint32_t h = scene_->CreateGroupNode(0);
        std::vector<float> v;
        std::vector<MeshFace> f;
        Cube(x0, y0, z0, x1, y1, z1, -1, &v, &f);
        Node(h)->AddMeshPart(v.data(), 8, 1, f.data(), static_cast<int>(f.size()), 1, kVertexPlain, 1);
        return h;
    }
    // The walker has no parts, so its collisions rest on the default bounds of an empty node.
    uint32_t Walker(float x, float y, float z) {
        const uint32_t h = scene_->CreateGroupNode(0);
        Node(h)->Translate(x, y, z, 0);
        return h;
    }
    // GetWorldPose accepts null for the outputs that are not wanted.
    Vec3 Pos(uint32_t h) {
        Vec3 p;
        Node(h)->GetWorldPose(&p, nullptr, nullptr);
        return p;
    }
};

TEST_F(MovementTest, WalkerCrossesFaceEdges) {
    // The walker starts at (2, 8), on the face above the diagonal y = x, and ends at (2, 1), on
    // the face below it.
    const uint32_t ground = Ground(0, 0, 10, 10, 0);
    const uint32_t w = Walker(2, 8, 10);
    ASSERT_EQ(Node(w)->DropOnto(ground, 0), 1);
    EXPECT_NEAR(Pos(w).z, 0.0f, 1e-4);
    const int startFace = Node(w)->groundFace;
    // Straight down -Y across the diagonal into the other face.
    EXPECT_EQ(Node(w)->MoveForward(7, 1, 0, 0, 0), 0);
    EXPECT_NEAR(Pos(w).y, 1.0f, 1e-4);
    EXPECT_NE(Node(w)->groundFace, startFace);
    EXPECT_EQ(Node(w)->groundNode, Node(ground));
}

TEST_F(MovementTest, StepLimitRefusesAndDescentSucceeds) {
    const uint32_t ground = scene_->CreateModel(nullptr, -1);
    // Low square y 0..10 at 0, high square y -10..0 at 60.
    const float v[64] = {0, 0, 0, 0,  0,  1, 0,  0, 10, 0, 0, 0,   0,  1, 0,  0, 10, 10, 0,  0,   0,  1,
                         0, 0, 0, 10, 0,  0, 0,  1, 0,  0, 0, -10, 60, 0, 0,  1, 0,  0,  10, -10, 60, 0,
                         0, 1, 0, 0,  10, 0, 60, 0, 0,  1, 0, 0,   0,  0, 60, 0, 0,  1,  0,  0};
    // The squares meet along y = 0 in plan but share no vertices: 0 and 7, like 1 and 6, have the
    // same x and y at heights 0 and 60. No upright face joins them.
    const MeshFace f[4] = {{-1, 0, {0, 1, 2}}, {-1, 0, {0, 2, 3}}, {-1, 0, {4, 5, 6}}, {-1, 0, {4, 6, 7}}};
    Node(ground)->AddMeshPart(v, 8, 1, f, 4, 1, kVertexPlain, 1);
    static_cast<ModelNode*>(Node(ground))->BuildAdjacency(4);
    const uint32_t w = Walker(5, 3, 100);
    ASSERT_EQ(Node(w)->DropOnto(ground, 0), 1);
    const Vec3 before = Pos(w);
    // Five units from y = 3 would cross y = 0 and climb 60. The walker must not be left at the
    // edge either, hence the comparison of y and z with the values before.
    EXPECT_EQ(Node(w)->MoveForward(5, 1, 0, 0, 0), -1);
    const Vec3 after = Pos(w);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
    // From the high square, stepping down by 60 is allowed.
    const uint32_t high = Walker(5, -5, 100);
    ASSERT_EQ(Node(high)->DropOnto(ground, 0), 1);
    EXPECT_NEAR(Pos(high).z, 60.0f, 1e-3);
    // A negative distance walks backwards, from y = -5 to y = 3, and so off the high square.
    EXPECT_EQ(Node(high)->MoveForward(-8, 1, 0, 0, 0), 0);
    EXPECT_NEAR(Pos(high).z, 0.0f, 1e-3);
}

TEST_F(MovementTest, FallsOffAnEdgeOrOntoAnAdjacentGround) {
    const uint32_t ground = Ground(0, 0, 10, 10, 0);
    const uint32_t w = Walker(5, 2, 1);
    ASSERT_EQ(Node(w)->DropOnto(ground, 0), 1);
    // The move would end at y = -2, beyond the ground, and no other ground is known yet, so it is
    // refused.
    EXPECT_EQ(Node(w)->MoveForward(4, 1, 0, 0, 0), -1);
    EXPECT_NEAR(Pos(w).y, 2.0f, 1e-4);
    EXPECT_EQ(Node(w)->groundNode, Node(ground));
    const uint32_t lower = Ground(0, -10, 10, 0, -5);
    // The lower square touches the first along y = 0, but it becomes reachable through this
    // registration. The same move then succeeds and the walker belongs to the new ground.
    static_cast<ModelNode*>(Node(ground))->AddAdjacentGround(lower);
    EXPECT_EQ(Node(w)->MoveForward(4, 1, 0, 0, 0), 0);
    EXPECT_NEAR(Pos(w).z, -5.0f, 1e-3);
    EXPECT_EQ(Node(w)->groundNode, Node(lower));
}

TEST_F(MovementTest, DestroyedGroundLeavesNoMoveAgainstIt) {
    const uint32_t ground = Ground(0, 0, 10, 10, 0);
    const uint32_t w = Walker(5, 5, 1);
    ASSERT_EQ(Node(w)->DropOnto(ground, 0), 1);
    scene_->DestroyNode(ground);
    // The walker's references to the destroyed node must be cleared together; a pointer left
    // behind would be followed by the next move.
    EXPECT_EQ(Node(w)->groundNode, nullptr);
    EXPECT_EQ(Node(w)->groundPart, nullptr);
    EXPECT_EQ(Node(w)->groundFace, -1);
    // It walks freely, straight along its front.
    EXPECT_EQ(Node(w)->MoveForward(20, 1, 0, 0, 0), 0);
    EXPECT_NEAR(Pos(w).y, -15.0f, 1e-4);
}

TEST_F(MovementTest, TurnsAndWorldPose) {
    const uint32_t w = Walker(0, 0, 0);
    EXPECT_EQ(Node(w)->Turn(90, 0), 0);
    Vec3 front;
    Node(w)->GetWorldPose(nullptr, &front, nullptr);
    // A positive turn is clockwise seen from above: the front goes from -Y to -X.
    EXPECT_NEAR(front.x, -1.0f, 1e-5);
    EXPECT_NEAR(front.y, 0.0f, 1e-5);
    EXPECT_EQ(Node(w)->SideAxis(), 3);
    // A front opposite to the present one turns it about its up axis.
    float back[3] = {-front.x * 4, 0, 0};
    Node(w)->SetWorldPose(nullptr, back, nullptr);
    Vec3 up;
    Node(w)->GetWorldPose(nullptr, &front, &up);
    EXPECT_NEAR(front.x, 1.0f, 1e-5);
    EXPECT_NEAR(up.z, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(back[0], 1.0f);  // normalised in place
}

TEST_F(MovementTest, BoxPairsBlockMoves) {
    const uint32_t w = Walker(2, 0, 1);
    // The wall's near side is at y = -2.5. A move of 2 takes the walker's centre to y = -2, short
    // of the wall, but its box reaches into it.
    const uint32_t wall = Box(0, -3.5f, 0, 4, -2.5f, 2);
    // Without a pair nothing collides.
    EXPECT_EQ(Node(w)->MoveForward(2, 0, 0, 0, 1), 0);
    EXPECT_EQ(Node(w)->CollidesWithScene(), 0);
    // Back to y = 0, where the position checks below expect the walker.
    Node(w)->MoveForward(-2, 0, 0, 0, 0);
    // The pair is entered on both nodes, so either one can be asked for it.
    ASSERT_EQ(Node(w)->SetCollisionPair(wall, 0, 0, 0, 0), 1);
    EXPECT_EQ(Node(wall)->CollisionPairs().size(), 1u);
    // No probe: the move lands in the wall and is undone.
    EXPECT_EQ(Node(w)->ProbeBlocked(Vec3{0, -2, 0}), 0);
    EXPECT_EQ(Node(w)->MoveForward(2, 0, 0, 0, 1), -2);
    EXPECT_NEAR(Pos(w).y, 0.0f, 1e-5);
    // With a probe the sweep refuses before moving, even a move past the wall.
    ASSERT_EQ(Node(w)->SetCollisionPair(wall, 0, 0, 1, 0), 1);
    // The move would end at y = -10, clear of the wall on its far side, so testing the end
    // position alone would miss the contact.
    EXPECT_EQ(Node(w)->MoveForward(10, 0, 0, 0, 1), -2);
    EXPECT_NEAR(Pos(w).y, 0.0f, 1e-5);
    // Far apart: no contact.
    Node(w)->Translate(0, 50, 0, 1);
    EXPECT_EQ(Node(w)->CollidesWithScene(), 0);
    // Triangles of the wall against the walker's box.
    Node(w)->Translate(2, -3, 1, 0);
    // The walker now stands at the centre of the wall, 0.5 from its two broad sides, so its box
    // reaches their triangles.
    ASSERT_EQ(Node(w)->SetCollisionPair(wall, 0, 1, 0, 0), 1);
    EXPECT_EQ(Node(w)->CollidesWithScene(), 1);
    // A destroyed partner leaves no pair behind.
    scene_->DestroyNode(wall);
    EXPECT_TRUE(Node(w)->CollisionPairs().empty());
    // A node cannot be paired with itself.
    EXPECT_EQ(Node(w)->SetCollisionPair(w, 0, 0, 0, 0), 0);
}

TEST_F(MovementTest, RayPicksTheNearestHit) {
    const uint32_t far = Box(-1, -1, 0, 1, 1, 1);
    const uint32_t nearer = Box(-1, -1, 5, 1, 1, 6);
    const float origin[3] = {0, 0, 20}, down[3] = {0, 0, -1};
    uint32_t hit = 0;
    float point[3];
    // The nearer box comes second, so taking the first hit in the list would give the wrong node.
    // The tops are at z = 1 and z = 6.
    const uint32_t list[2] = {far, nearer};
    ASSERT_EQ(scene_->RayCast(list, 2, origin, down, &hit, point), 1);
    EXPECT_EQ(hit, nearer);
    EXPECT_NEAR(point[2], 6.0f, 1e-4);
    // A null list searches the scene's nodes instead of a given selection.
    EXPECT_EQ(scene_->RayCast(nullptr, 0, origin, down, &hit, point), 1);
    EXPECT_EQ(hit, nearer);
    // From inside a closed box outwards every face turns away.
    const float inside[3] = {0, 0, 0.5f};
    EXPECT_EQ(scene_->RayCast(&far, 1, inside, down, &hit, point), 0);
    // Parallel to the top face.
    const float level[3] = {-5, 0, 6}, along[3] = {1, 0, 0};
    const Vec3 p0{-1, -1, 6}, p1{1, -1, 6}, p2{1, 1, 6};
    EXPECT_EQ(RayHitsTriangle(nullptr, nullptr, Vec3{level[0], level[1], level[2]},
                              Vec3{along[0], along[1], along[2]}, p0, p1, p2, nullptr),
              0);
    EXPECT_EQ(scene_->RayCast(nullptr, 0, nullptr, down, &hit, point), 0);
}

TEST(Collision, GeometricTests) {
    OrientedBox a;
    a.half[0] = a.half[1] = a.half[2] = 1;
    OrientedBox b = a;
    b.centre = Vec3{2, 0, 0};
    // Half sizes of 1 and 1 add up to the centre distance of 2, and contact counts as overlap. At
    // 2.01 a gap of 0.01 separates the boxes.
    EXPECT_EQ(BoxesOverlap(a, b), 1);  // touching faces
    b.centre.x = 2.01f;
    EXPECT_EQ(BoxesOverlap(a, b), 0);
    const Vec3 t1[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    const Vec3 t2[3] = {{0, 0, -1}, {0, 0, 1}, {0, 2, 0}};
    const Vec3 t3[3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
    // The second triangle stands upright in the plane x = 0 and cuts through the first; the third
    // is parallel to it, 0.5 above.
    EXPECT_EQ(TrianglesIntersect(t1, t2), 1);
    EXPECT_EQ(TrianglesIntersect(t1, t3), 0);
    // The triangle lies within the box, so a test of surfaces crossing would not be enough.
    EXPECT_EQ(TriangleHitsBox(t3, a), 1);
    EXPECT_EQ(SegmentCrossesBox(Vec3{-5, 0, 0}, Vec3{5, 0, 0}, a), 1);
    EXPECT_EQ(SegmentCrossesBox(Vec3{-5, 3, 0}, Vec3{5, 3, 0}, a), 0);
    // The box lies behind the origin of this ray, whose line would otherwise pass through it.
    EXPECT_EQ(RayHitsBox(Vec3{-5, 0, 0}, Vec3{-1, 0, 0}, a), 0);
    EXPECT_EQ(RayHitsBox(Vec3{-5, 0, 0}, Vec3{1, 0, 0}, a), 1);
}

}  // namespace
