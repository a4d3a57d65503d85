/*
 * Drives scene nodes through their handles and checks the results either through the handle's
 * matrices or on the raw node that Node() finds for it. The node tests share one pattern: build a
 * small hierarchy in the fixture's graph, change one thing, then read back what else had to change
 * with it, such as a descendant's world matrix, a place in the drawn list or a reference count.
 * Parent 0 stands for the top level. The last test needs no graph and samples key tracks directly.
 */
#include <cmath>
#include <cstring>

#include "tests/scene/scene_fixture.h"

using SceneNodeTest = SceneFixture;

namespace {

void ExpectMatrixNear(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "element " << i;
}

}  // namespace

TEST_F(SceneNodeTest, TransformModes) {
    SceneNodeHandle n(graph.CreateGroupNode(0));
    n.Rotate(2, 90, 0);
    n.Translate(1, 2, 3, 0);  // mode 0 removes the rotation
    // The pointer is fetched once and read again after the later Rotate and Translate calls, so it
    // must point at the node's live matrix and not at a snapshot.
    const float* m = n.GetLocalMatrix();
    // Three rows of rotation come first and the position takes elements 9 to 11.
    const float expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
    ExpectMatrixNear(m, expected, 12);
    n.Rotate(2, 90, 0);  // mode 0 removes the position
    EXPECT_FLOAT_EQ(m[9], 0.0f);
    // Mode 1 adds to what is there: the 90 degree turn carries the step (1, 0, 0) into element 10
    // and leaves 9 at zero.
    n.Translate(1, 0, 0, 1);  // along the node's own X, now world Y
    EXPECT_NEAR(m[9], 0.0f, 1e-5f);
    EXPECT_NEAR(m[10], 1.0f, 1e-5f);

    SceneNodeHandle a(graph.CreateGroupNode(0)), b(graph.CreateGroupNode(0));
    // Axis 3 turns the opposite way to axis 0, so 30 about one equals -30 about the other.
    a.Rotate(3, 30, 1);
    b.Rotate(0, -30, 1);
    ExpectMatrixNear(a.GetLocalMatrix(), b.GetLocalMatrix(), 12);
    a.Rotate(9, 30, 1);  // unknown axis: nothing
    ExpectMatrixNear(a.GetLocalMatrix(), b.GetLocalMatrix(), 12);
}

TEST_F(SceneNodeTest, MovingAParentReachesAGrandchildNeverAskedBefore) {
    SceneNodeHandle top(graph.CreateGroupNode(0));
    SceneNodeHandle mid(graph.CreateGroupNode(top.Get()));
    SceneNodeHandle leaf(graph.CreateGroupNode(mid.Get()));
    mid.Translate(0, 5, 0, 0);
    EXPECT_FLOAT_EQ(leaf.GetWorldMatrix()[13], 5.0f);
    top.Translate(10, 0, 0, 0);
    // World matrices have sixteen elements with the translation in 12 to 14. Nothing is rotated,
    // so top's 10 and mid's 5 simply add up.
    const float* w = leaf.GetWorldMatrix();
    EXPECT_FLOAT_EQ(w[12], 10.0f);
    EXPECT_FLOAT_EQ(w[13], 5.0f);
    EXPECT_FLOAT_EQ(w[15], 1.0f);
}

TEST_F(SceneNodeTest, ReparentingDirtiesTheSubtreeAndRefusesLoops) {
    SceneNodeHandle a(graph.CreateGroupNode(0)), b(graph.CreateGroupNode(0));
    SceneNodeHandle child(graph.CreateGroupNode(a.Get()));
    SceneNodeHandle grandchild(graph.CreateGroupNode(child.Get()));
    b.Translate(0, 0, 7, 0);
    // These reads must come before SetParent. Without them the later reads would be the first
    // ones, and a missing invalidation would go unnoticed.
    EXPECT_FLOAT_EQ(grandchild.GetWorldMatrix()[14], 0.0f);
    EXPECT_FLOAT_EQ(child.GetWorldMatrix()[14], 0.0f);  // both clean now
    EXPECT_EQ(child.SetParent(b.Get()), 1);
    EXPECT_FLOAT_EQ(child.GetWorldMatrix()[14], 7.0f);
    EXPECT_FLOAT_EQ(grandchild.GetWorldMatrix()[14], 7.0f);
    // Own handle, a child or a grandchild as parent would close a loop.
    EXPECT_EQ(child.SetParent(child.Get()), 0);
    // The chain is now b, child, grandchild, so this would make b its own ancestor. A refusal
    // returns 0 and must leave the parent links as they were.
    EXPECT_EQ(b.SetParent(grandchild.Get()), 0);
    EXPECT_EQ(b.GetParent(), 0u);
    EXPECT_EQ(child.GetParent(), b.Get());
    EXPECT_EQ(child.SetParent(0), 1);
    EXPECT_EQ(child.GetParent(), 0u);
    EXPECT_FLOAT_EQ(grandchild.GetWorldMatrix()[14], 0.0f);
}

TEST_F(SceneNodeTest, AlphaMovesTheNodeWithinItsGroupAndSetsDepthWrite) {
    SceneNodeHandle a(graph.CreateGroupNode(0)), b(graph.CreateGroupNode(0));
    ObjectList* drawn = scene_->GetDrawnList(0);
    // A new opaque node goes to the front, so b, created second, precedes a.
    EXPECT_EQ(drawn->first->object, Node(b.Get()));
    b.SetAlpha(0.5f);
    EXPECT_EQ(drawn->last->object, Node(b.Get()));
    EXPECT_EQ(Node(b.Get())->RenderOption(2), 0);
    // 0.5 * 255 = 127.5, and the fraction is dropped.
    EXPECT_EQ(Node(b.Get())->opacityByte, 127);
    a.SetAlpha(0.4f);  // translucent ones go to the back in turn
    EXPECT_EQ(drawn->last->object, Node(a.Get()));
    b.SetAlpha(1.0f);
    EXPECT_EQ(drawn->first->object, Node(b.Get()));
    EXPECT_EQ(Node(b.Get())->RenderOption(2), 1);
    // The float keeps values above 1 unchanged; only the byte derived from it is held at 255.
    b.SetAlpha(1.2f);
    EXPECT_FLOAT_EQ(Node(b.Get())->opacity, 1.2f);
    EXPECT_EQ(Node(b.Get())->opacityByte, 255);
    // Hidden and shown again: the translucent node keeps its place at the back.
    a.SetVisible(0);
    EXPECT_EQ(scene_->GetHiddenList(0)->first->object, Node(a.Get()));
    a.SetVisible(1);
    EXPECT_EQ(drawn->last->object, Node(a.Get()));
}

TEST_F(SceneNodeTest, RenderOptionOneAlsoSetsTwoAndUnknownNumbersAreIgnored) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    n->SetRenderOption(1, 0);
    EXPECT_EQ(n->RenderOption(2), 0);
    n->SetRenderOption(13, 9);
    n->SetRenderOption(0, 9);
    // Options run from 1 to 12 and are stored from index 0, so 0 and 13 lie just outside at either
    // end. The two leading zeros are what SetRenderOption(1, 0) leaves.
    const int defaults[12] = {0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 5, 6};
    EXPECT_EQ(std::memcmp(n->renderOptions, defaults, sizeof defaults), 0);
}

TEST_F(SceneNodeTest, CloneSharesPartsAndTurnsTranslucentMaterialsTranslucent) {
    MaterialDesc keyed;
    keyed.keyFlag = 1;
    const int m = env_.CreateMaterial(keyed);
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 1, 1, 1, m, &v, &f);
    SceneNodeHandle src(graph.CreateGroupNode(0));
    src.AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    // The default for option 9 is 1, so a 2 in the clone can only have been copied.
    src.SetRenderOption(9, 2);
    SceneNodeHandle copy(src.Clone());
    ASSERT_NE(copy.Get(), 0u);
    SceneNode* c = Node(copy.Get());
    EXPECT_EQ(c->FirstPart()->data, Node(src.Get())->FirstPart()->data);
    EXPECT_EQ(c->FirstPart()->data->refCount, 2);
    EXPECT_FLOAT_EQ(c->opacity, 0.99f);
    // Option 2 stays on although the opacity is below 1, unlike after SetAlpha(0.5f), which turns
    // it off.
    EXPECT_EQ(c->RenderOption(2), 1);
    EXPECT_EQ(c->RenderOption(9), 2);
    // The shared record outlives the source.
    graph.DestroyNode(src.Get());
    EXPECT_EQ(c->FirstPart()->data->refCount, 1);
    EXPECT_TRUE(env_.Valid(m));
}

TEST_F(SceneNodeTest, DeepCopyOwnsItsDataAndMaterialsButNotTheChildren) {
    const int m = env_.CreateMaterial(MaterialDesc());
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 1, 1, 1, m, &v, &f);
    SceneNodeHandle src(graph.CreateGroupNode(0));
    src.AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    // Gives the source a child, so that the copy's empty child list means something.
    graph.CreateGroupNode(src.Get());
    SceneNodeHandle copy(src.DeepCopy());
    SceneNode* c = Node(copy.Get());
    EXPECT_NE(c->FirstPart()->data, Node(src.Get())->FirstPart()->data);
    EXPECT_EQ(c->FirstChild(), nullptr);
    const int fresh = c->FirstPart()->Mesh()->faces[0].material;
    EXPECT_NE(fresh, m);
    EXPECT_EQ(env_.materials[fresh].refs, 12);  // creator + one per face
    graph.DestroyNode(copy.Get());
    EXPECT_EQ(env_.materials[fresh].refs, 0);
    EXPECT_EQ(env_.materials[m].refs, 12);
}

TEST(KeyTrackTest, SamplingHoldsTheEndsAndOtherFormatsGiveIdentity) {
    KeyTrack euler(3, 4, true);
    Matrix43 m;
    euler.SampleMatrix(1.5f, &m);
    Matrix43 id;
    Matrix43Identity(&id);
    EXPECT_EQ(std::memcmp(&m, &id, sizeof m), 0);

    KeyTrack track(1 | KeyTrack::kWithPosition, 2, true);
    // A key is a quaternion with w first, then a position: k1 is a 90 degree turn about Z at x =
    // 10. Halfway between the two keys x is therefore 5.
    const float k0[7] = {1, 0, 0, 0, 0, 0, 0};
    const float k1[7] = {0.70710678f, 0, 0, 0.70710678f, 10, 0, 0};
    track.SetKey(0, k0);
    track.SetKey(1, k1);
    track.SetKey(2, k1);  // outside: ignored
    Quat q;
    Vec3 p;
    track.SampleQuat(0.5f, &q, &p);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    // Past the last key (where the next key would be read) the last key holds.
    track.SampleQuat(1.5f, &q, &p);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6f);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    track.SampleMatrix(1.0f, &m);
    EXPECT_NEAR(m.m[3][0], 10.0f, 1e-5f);
    EXPECT_EQ(track.GetKey(-1, nullptr, nullptr), nullptr);

    KeyTrack shared(0, 0, false);
    shared.Share(track);
    // Releasing the first track must not take the keys away from the one sharing them.
    track.Release();
    EXPECT_EQ(shared.Count(), 2);
    EXPECT_NE(shared.GetKey(1, nullptr, nullptr), nullptr);
    KeyTrack bad(3 | KeyTrack::kWithPosition, 4, true);
    EXPECT_EQ(bad.Count(), 0);
}
