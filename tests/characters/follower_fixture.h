// A headless engine root (null graphics device, null sound) with one scene
// graph, a camera and the main render view, gathered as the view handles
// the characters' on-screen followers are made with.
#pragma once

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/sys.h>

#include <cstdlib>
#include <memory>

#include "characters/view_handles.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_root.h"
#include "tests/support/null_root.h"

class FollowerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        // The followers project through the scene camera as the client does.
        InstallSceneRenderer(hooks);
        ASSERT_NO_FATAL_FAILURE(nullRoot_.Open(hooks));
        root_ = nullRoot_.handle;
        EngineRootHandle root;
        root.Set(root_);
        scene_ = root.CreateScene(3);
        ASSERT_NE(scene_, 0u);
        camera_ = SceneGraphHandle(scene_).CreateCamera(0);
        views_ = ViewHandles{root_, scene_, root.GetMainView(), root.GetMainLayer(), camera_};
        plat::SRand(1);
    }
    void TearDown() override { nullRoot_.Close(); }

    static const float* Vertices(uint32_t node) {
        return static_cast<const float*>(SceneNodeHandle(node).GetMeshPartInfo(0));
    }
    static int VertexCount(uint32_t node) {
        const int* n = static_cast<const int*>(SceneNodeHandle(node).GetMeshPartInfo(1));
        return n != nullptr ? *n : 0;
    }
    static int FaceCount(uint32_t node) {
        const int* n = static_cast<const int*>(SceneNodeHandle(node).GetMeshPartInfo(3));
        return n != nullptr ? *n : 0;
    }

    test_support::NullRoot nullRoot_;
    uint32_t root_ = 0;
    uint32_t scene_ = 0;
    uint32_t camera_ = 0;
    // The handles the followers under test are made with.
    ViewHandles views_;
};
