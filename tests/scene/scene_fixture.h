// A registered scene over a fake environment, reached through the facade.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "tests/scene/fake_environment.h"

// Each test gets a fresh three-group scene, held by scene_ and reached through graph, which stores
// its registered handle. env_ is declared before scene_ because the scene keeps using it and
// members are destroyed in reverse order.
class SceneFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_ = std::make_unique<SceneGraph>(nullptr, &env_, 3);
        graph.Set(RegisterSceneGraph(scene_.get()));
        ASSERT_NE(graph.Get(), 0u);
    }
    void TearDown() override {
        // The registry was given a raw pointer, so the scene is unregistered before it is deleted.
        // The live count must then be zero, which also catches nodes left behind by any second
        // scene a test made.
        UnregisterSceneGraph(scene_.get());
        scene_.reset();
        EXPECT_EQ(SceneNode::LiveCount(), 0);
    }

    SceneNode* Node(uint32_t h) { return LookupSceneNode(h); }
    // The drawn walk as handles.
    std::vector<uint32_t> Walk() {
        std::vector<uint32_t> out;
        // Passing 1 restarts the walk and 0 continues it. The position is kept in the scene, so a
        // nested walk would disturb this one.
        for (SceneNode* n = scene_->NextNode(1); n != nullptr; n = scene_->NextNode(0))
            out.push_back(n->Handle());
        return out;
    }
    // A unit cube (8 vertices, 12 faces) from (x0,y0,z0) to (x1,y1,z1), every face on `material`.
    static void Cube(float x0, float y0, float z0, float x1, float y1, float z1, int material,
                     std::vector<float>* verts, std::vector<MeshFace>* faces) {
        verts->clear();
        faces->clear();
        // The bits of i pick the corner: bit 0 chooses x, bit 1 y and bit 2 z, so i = 5 gives (x1,
        // y0, z1).
        for (int i = 0; i < 8; ++i) {
            const float p[8] = {i & 1 ? x1 : x0, i & 2 ? y1 : y0,    i & 4 ? z1 : z0, 0, 0, 1,
                                float(i & 1),    float((i >> 1) & 1)};
            verts->insert(verts->end(), p, p + 8);
        }
        static const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // Each quad is split along its first diagonal: {0, 2, 3, 1} becomes the triangles 0, 2, 3
        // and 0, 3, 1.
        for (const auto& q : kQuads) {
            MeshFace a{material, 0, {q[0], q[1], q[2]}}, b{material, 0, {q[0], q[2], q[3]}};
            faces->push_back(a);
            faces->push_back(b);
        }
    }

    FakeEnvironment env_;
    std::unique_ptr<SceneGraph> scene_;
    SceneGraphHandle graph;
};
