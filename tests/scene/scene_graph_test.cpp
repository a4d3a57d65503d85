/*
 * Exercises group selection, walk order and node lifetime in the scene graph. Nodes are mostly
 * created through the facade and then checked through their handles or directly on scene_. Handles
 * resolve through one node table shared by all scenes, so a handle can outlive its node, or name a
 * node of another scene, and the tests pin down what such handles answer. A test that makes a
 * second scene has to get rid of its nodes before TearDown counts the live ones.
 */
#include <cmath>

#include "tests/scene/scene_fixture.h"

using SceneGraphTest = SceneFixture;

TEST(SceneGraphGroups, CountBelowOneGivesOneGroup) {
    FakeEnvironment env;
    for (int count : {0, -3}) {
        SceneGraph s(nullptr, &env, count);
        EXPECT_EQ(s.GroupCount(), 1);
        EXPECT_NE(s.FindGroup(0), nullptr);
        EXPECT_EQ(s.FindGroup(1), nullptr);
        // Selecting a group that does not exist falls back to group 0, whereas FindGroup returns
        // null for it.
        EXPECT_EQ(s.SelectGroup(7)->number, 0);
    }
}

TEST_F(SceneGraphTest, WalkSkipsHiddenKindsAndOrdersGroupsFrontInsertionAndTranslucentLast) {
    EXPECT_EQ(scene_->NextNode(0), nullptr);  // no walk begun
    graph.SelectGroup(1);
    const uint32_t a = graph.CreateGroupNode(0);
    const uint32_t b = graph.CreateGroupNode(0);
    const uint32_t glass = graph.CreateGroupNode(0);
    SceneNodeHandle(glass).SetAlpha(0.5f);
    const uint32_t c = graph.CreateGroupNode(0);  // opaque, created after the glass
    graph.CreateCamera(0);
    graph.CreateLight(0);
    graph.SelectGroup(0);
    const uint32_t first = graph.CreateModel(nullptr, -1);
    // Group 0 comes first although its node was created last. Within group 1 the newest opaque
    // node leads, giving c, b, a, and glass follows them even though it is older than c. The
    // camera and the light are left to the hidden walk below.
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{first, c, b, a, glass}));
    EXPECT_EQ(scene_->NextNode(0), nullptr);  // past the end stays null
    int hidden = 0;
    for (SceneNode* n = scene_->NextHiddenNode(1); n != nullptr; n = scene_->NextHiddenNode(0)) ++hidden;
    EXPECT_EQ(hidden, 2);
}

TEST_F(SceneGraphTest, DestroyingAParentOrphansChildrenAndLeavesStaleHandles) {
    const uint32_t parent = graph.CreateGroupNode(0);
    const uint32_t child = graph.CreateGroupNode(parent);
    EXPECT_EQ(SceneNodeHandle(child).GetParent(), parent);
    EXPECT_EQ(graph.DestroyNode(parent), 1);
    SceneNodeHandle stale(parent);
    // Calls through a stale handle fail softly, each with its own value: 0, null or -1.
    EXPECT_EQ(stale.Translate(1, 2, 3, 0), 0);
    EXPECT_EQ(stale.GetWorldMatrix(), nullptr);
    EXPECT_FLOAT_EQ(stale.GetFarPlane(), -1.0f);
    EXPECT_EQ(SceneNodeHandle(child).GetParent(), 0u);
    EXPECT_EQ(Walk(), std::vector<uint32_t>{child});
    graph.DestroyNode(parent);  // twice: nothing
    // A parent handle from another scene means top level.
    FakeEnvironment env;
    // This scene is never registered, and its node dies with it at the end of the test, before
    // TearDown counts.
    SceneGraph other(nullptr, &env, 1);
    const uint32_t foreign = other.CreateGroupNode(0);
    const uint32_t orphan = graph.CreateGroupNode(foreign);
    EXPECT_EQ(SceneNodeHandle(orphan).GetParent(), 0u);
}

TEST_F(SceneGraphTest, LastNodeFreesTheTableAndTheNextStartsAtSlotZero) {
    const uint32_t h = graph.CreateGroupNode(0);
    graph.DestroyNode(h);
    EXPECT_FALSE(SceneNodeTable().HasArray());
    const uint32_t again = graph.CreateGroupNode(0);
    EXPECT_EQ(HandleSlotOf(again), 0u);
    EXPECT_EQ(SceneNodeTable().Capacity(), 2048u);
    EXPECT_EQ(SceneNodeHandle(h).SetVisible(0), 0);  // the old handle stays stale
}

TEST_F(SceneGraphTest, DestroyingTheSceneDeletesEveryNode) {
    // The first pass makes one top-level group node; the other four each make a light and a group
    // node under it, so 1 + 4 * 2 = 9 nodes are alive.
    for (int i = 0; i < 5; ++i) graph.CreateGroupNode(i > 0 ? graph.CreateLight(0) : 0);
    EXPECT_EQ(SceneNode::LiveCount(), 9);
    UnregisterSceneGraph(scene_.get());
    scene_.reset();
    EXPECT_EQ(SceneNode::LiveCount(), 0);
    // graph still holds the handle of the unregistered scene, so creating a node through it gives
    // 0.
    EXPECT_EQ(SceneGraphHandle(graph.Get()).CreateGroupNode(0), 0u);
    // TearDown unregisters and resets scene_, so the test puts a live, registered scene back.
    scene_ = std::make_unique<SceneGraph>(nullptr, &env_, 1);
    RegisterSceneGraph(scene_.get());
}

TEST_F(SceneGraphTest, MoveToSceneKeepsTheHandleAndFallsBackToGroupZero) {
    SceneGraph target(nullptr, &env_, 1);
    const uint32_t tHandle = RegisterSceneGraph(&target);
    // Group 2 exists in the three-group fixture scene but not in the one-group target, which
    // forces the fallback to group 0.
    graph.SelectGroup(2);
    const uint32_t light = graph.CreateLight(0);
    SceneNodeHandle n(light);
    EXPECT_EQ(n.MoveToScene(tHandle), 1);
    EXPECT_EQ(Node(light)->scene, &target);
    EXPECT_EQ(Node(light)->group, 0);
    EXPECT_NE(target.Lights().Find(Node(light)), nullptr);
    EXPECT_EQ(scene_->Lights().Find(Node(light)), nullptr);
    // target is a local, so its node and its registration are removed before it goes out of scope.
    target.DestroyNode(light);
    UnregisterSceneGraph(&target);
}
