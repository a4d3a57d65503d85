/*
 * Tests what cameras, lights and models add to a plain scene node. Each test creates a node
 * through the facade, keeps its handle, and casts the looked-up node to its concrete kind to read
 * fields the handle does not show. Calls go through both routes, so a setter used on the handle is
 * often checked on the node itself. Cloning is covered for lights, which join the scene's light
 * list, and for models, which share mesh data.
 */
#include <cmath>

#include "tests/scene/scene_fixture.h"

using SceneKindsTest = SceneFixture;

TEST_F(SceneKindsTest, CameraLensFieldOfViewWindowAndPlanes) {
    SceneNodeHandle h(graph.CreateCamera(0));
    auto* cam = static_cast<CameraNode*>(Node(h.Get()));
    EXPECT_NEAR(h.GetFieldOfView(), 24.65f, 0.01f);
    h.SetFieldOfView(24.65f);
    EXPECT_NEAR(cam->lens, 50.0f, 0.05f);
    cam->SetWindow(-1, -1, 1, 2);
    // The right edge of the left half lies at x = 0: m00 + m20 ... the
    // projected x of a point at the frustum's right is +1 at x = 0.
    const Matrix44& p = cam->projection;
    const float z = -10.0f;
    // Points are row vectors and w is -z, so at x = 0 the result is -10 * m20 / 10 = -m20. The
    // check therefore needs m20 to be -1.
    const float ndcAtZero = (0.0f * p.m[0][0] + z * p.m[2][0]) / -z;
    EXPECT_NEAR(ndcAtZero, 1.0f, 1e-5f);
    float planes[24];
    EXPECT_EQ(h.GetFrustumPlanes(planes, 0), 1);
    // The near plane contains (0, 0, -near) and faces along -Z.
    EXPECT_FLOAT_EQ(planes[2], -1.0f);
    // A plane is stored as a normal and a distance d with normal · point = d. For (0, 0, -near)
    // and a z normal of -1 that gives d = near.
    EXPECT_FLOAT_EQ(planes[2] * -cam->nearPlane, planes[3]);
    // World space: a camera moved along +X keeps a right plane through its edge.
    h.Translate(100, 0, 0, 0);
    float world[24];
    h.GetFrustumPlanes(world, 2);
    // Plane 0 is the near plane. Its normal has no X part, so moving the camera 100 along X
    // changes neither the normal nor the distance.
    EXPECT_NEAR(world[0 * 4 + 2], -1.0f, 1e-5f);
    EXPECT_NEAR(world[0 * 4 + 3], cam->nearPlane, 1e-4f);
    EXPECT_FLOAT_EQ(SceneNodeHandle(graph.CreateLight(0)).GetFarPlane(), -1.0f);
}

TEST_F(SceneKindsTest, LightScopeListsAGlobalLightOnce) {
    SceneNodeHandle h(graph.CreateLight(0));
    auto* light = static_cast<LightNode*>(Node(h.Get()));
    auto count = [&] {
        int n = 0;
        for (ObjectListEntry* e = scene_->Lights().first; e != nullptr; e = e->next) ++n;
        return n;
    };
    EXPECT_EQ(light->GetScope(), 2);
    EXPECT_EQ(count(), 1);
    light->SetScope(1);
    EXPECT_EQ(count(), 0);
    light->SetScope(2);
    // Setting the global scope again must not add a second list entry.
    light->SetScope(2);
    EXPECT_EQ(count(), 1);
    SceneNodeHandle copy(h.Clone());
    EXPECT_EQ(static_cast<LightNode*>(Node(copy.Get()))->GetScope(), 2);
    // The clone copies scope 2 and gets a list entry of its own.
    EXPECT_EQ(count(), 2);
    SceneNodeHandle cam(graph.CreateCamera(0));
    // A handle to another kind of node refuses the light setter with 0.
    EXPECT_EQ(cam.SetLightRange(5), 0);
    EXPECT_EQ(h.SetLightRange(5), 1);
    EXPECT_FLOAT_EQ(light->range, 5.0f);
}

TEST_F(SceneKindsTest, ModelAdjacencyBuildsLoadsAndRefusesBadFiles) {
    SceneNodeHandle h(graph.CreateModel(nullptr, -1));
    auto* model = static_cast<ModelNode*>(Node(h.Get()));
    // Two triangles sharing the edge 1-2.
    const float v[4 * 8] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,
                            0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
    const MeshFace f[2] = {{-1, 0, {0, 1, 2}}, {-1, 0, {2, 1, 3}}};
    model->AddMeshPart(v, 4, 1, f, 2, 1, 0);
    model->BuildAdjacency(3);
    const std::vector<int32_t>& adj = model->FirstPart()->Mesh()->adjacency;
    // Two faces with three edges each, and two integers per edge, make 12. Edge e is face * 3 +
    // corner, and its partner edge sits at adj[e * 2 + 1], or -1 where the edge is open.
    ASSERT_EQ(adj.size(), 12u);
    EXPECT_EQ(adj[1 * 2 + 1], 3);  // edge 1 (1->2) pairs with edge 3 (2->1)
    EXPECT_EQ(adj[3 * 2 + 1], 1);
    EXPECT_EQ(adj[0 * 2 + 1], -1);

    // The file image is those 12 integers at four bytes each, written low byte first by put.
    std::vector<uint8_t> file(48, 0);
    auto put = [&](int at, int32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    };
    for (int e = 0; e < 6; ++e) put(e * 8 + 4, -1);
    // Edges run from 0 to 5, so 5 is the highest partner that can be accepted and 6, tried below,
    // is the first that cannot.
    put(4, 5);
    EXPECT_EQ(model->LoadAdjacencyBytes(file.data(), file.size()), 1);
    EXPECT_EQ(model->FirstPart()->Mesh()->adjacency[1], 5);
    EXPECT_EQ(model->LoadAdjacencyBytes(file.data(), 47), 0);  // short
    put(4, 6);                                                 // partner beyond the part's edges
    EXPECT_EQ(model->LoadAdjacencyBytes(file.data(), file.size()), 0);
    // The refused load left the earlier table in place, so the bytes are checked before any are
    // stored.
    EXPECT_EQ(model->FirstPart()->Mesh()->adjacency[1], 5);  // unchanged
    EXPECT_EQ(h.LoadFaceAdjacency("no such file.adj"), 0);

    const uint32_t ground = graph.CreateGroupNode(0);
    EXPECT_EQ(h.AddAdjacentGround(ground), 1);
    // Adding the same ground again still reports success but stores no duplicate, while handle 0
    // is refused.
    EXPECT_EQ(h.AddAdjacentGround(ground), 1);
    EXPECT_EQ(h.AddAdjacentGround(0), 0);
    EXPECT_EQ(model->adjacentGrounds.size(), 1u);
    auto* copy = static_cast<ModelNode*>(Node(h.Clone()));
    EXPECT_EQ(copy->adjacentGrounds.size(), 1u);
    // The clone points at the same mesh data as the original instead of copying it.
    EXPECT_EQ(copy->FirstPart()->data, model->FirstPart()->data);
    graph.DestroyNode(ground);  // no model keeps a neighbour that is gone
    EXPECT_TRUE(model->adjacentGrounds.empty());
    EXPECT_TRUE(copy->adjacentGrounds.empty());
}
