// A headless engine root (null graphics device, null sound) with one scene
// that the effect library makes its nodes in.
#pragma once

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/sys.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_io.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"
#include "scene/scene_root.h"
#include "tests/support/null_root.h"

class EffectFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(nullRoot_.Open());
        rootHandle_ = nullRoot_.handle;
        EngineRootHandle root;
        root.Set(rootHandle_);
        scene_ = root.CreateScene(3);
        ASSERT_NE(scene_, 0u);
        context_.SetScene(scene_, 2, 0);
        context_.SetCloneScene(scene_);
        plat::SRand(1);
    }
    void TearDown() override {
        context_.Reset();
        nullRoot_.Close();
    }

    // Nodes of the effect scene.
    static SceneNode* Node(uint32_t handle) { return LookupSceneNode(handle); }
    static int VertexCount(uint32_t node) {
        const int* n = static_cast<const int*>(SceneNodeHandle(node).GetMeshPartInfo(1));
        return n != nullptr ? *n : 0;
    }
    static const float* Vertices(uint32_t node) {
        return static_cast<const float*>(SceneNodeHandle(node).GetMeshPartInfo(0));
    }

    test_support::NullRoot nullRoot_;
    uint32_t rootHandle_ = 0;
    uint32_t scene_ = 0;
    // What the effects a test makes by hand play in.
    EffectContext context_;
};

// Builders for effect files in tests: objects made in code and saved.
inline EffectKeyframe Key(EffectObject* o, float t, float x = 0, float y = 0, float z = 0) {
    EffectKeyframe k(o);
    k.time = t;
    k.position[0] = x;
    k.position[1] = y;
    k.position[2] = z;
    return k;
}
