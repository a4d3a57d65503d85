// A shape effect drawn on the OpenGL backend (the offscreen driver when no
// display is set): it covers the expected pixels and fades with its alpha
// track.
#include <gtest/gtest.h>
#include <platform/window.h>

#include <cstdlib>

#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_shapes.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/render/render_device.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_root.h"
#include "tests/support/offscreen_root.h"

namespace {

// Draws one red plane over a blue background and reads the pixels back, so key evaluation, node
// visibility and blending are checked together. SetUp opens an offscreen root, puts a camera in
// its main scene and binds the effect context to that scene. The test then repeats Evaluate,
// UpdateVisibility and Frame for each time it looks at. Its Effect is a local, so it is gone
// before TearDown resets the context and closes the root.
class EffectRenderTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 160, kHeight = 120;

    void SetUp() override {
        // The last argument 0 keeps a video driver the environment already names, while the audio
        // setting is overwritten and unset again in TearDown.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("VH_AUDIO", "null", 1);
        plat::ResetWindowBackend();
        RootObjectHooks hooks;
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        // The macro returns from SetUp when Open fails, so the lines below do not go through a
        // root that was not opened.
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("effect test", kWidth, kHeight, 3, hooks));
        view_ = LookupRenderView(offscreen_.root->GetMainView());
        view_->SetClearColor(0, 0, 1);
        scene_.Set(offscreen_.root->GetMainScene());
        scene_.SelectGroup(0);
        camera_.Set(scene_.CreateCamera(0));
        camera_.SetAspect(float(kWidth) / kHeight);
        // At (0, -60, 0) looking along +Y, Z up.
        camera_.Rotate(0, 90, 0);
        camera_.Translate(0, -60, 0, 2);
        context_.SetScene(scene_.Get(), 1, 0);
        context_.SetCloneScene(scene_.Get());
    }
    void TearDown() override {
        context_.Reset();
        offscreen_.Close();
        unsetenv("VH_AUDIO");
    }
    std::vector<uint32_t> Frame() {
        EXPECT_EQ(view_->Render(camera_.Get(), 0, 0), 1);
        std::vector<uint32_t> px;
        EXPECT_EQ(offscreen_.device->device->ReadPixels(0, 0, kWidth, kHeight, &px), plat::gfx::Result::Ok);
        return px;
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
        // Pixels lie row by row: (80, 60) is element 60 * 160 + 80 = 9680.
        return px[static_cast<size_t>(y) * kWidth + x];
    }

    test_support::OffscreenRoot offscreen_;
    RenderView* view_ = nullptr;
    SceneGraphHandle scene_;
    SceneNodeHandle camera_;
    EffectContext context_;
};

}  // namespace

TEST_F(EffectRenderTest, APlaneCoversTheMiddleAndFadesWithItsAlphaTrack) {
    Effect e(context_);
    auto plane = std::make_unique<EffectPlane>(&e, true);
    // p stays valid after the move into e below, because only the ownership changes hands.
    EffectPlane* p = plane.get();
    p->width = p->height = 20;
    p->data->material.colour[1] = 0.0f;
    p->data->material.colour[2] = 0.0f;
    p->data->material.blendMode = 3;
    EffectKeyframe a(p), b(p);
    a.time = 0.0f;
    a.alpha = 1.0f;
    b.time = 1.0f;
    b.alpha = 0.0f;
    p->InsertKey(a);
    p->InsertKey(b);
    p->Build();
    e.AddObject(std::move(plane));
    e.Restart();

    e.Evaluate(0.0f);
    e.UpdateVisibility();
    std::vector<uint32_t> px = Frame();
    const uint32_t centre = At(px, kWidth / 2, kHeight / 2);
    // Red is in bits 16 to 23 and blue in the low byte, so an opaque plane shows high red and
    // little of the clear colour.
    EXPECT_GT((centre >> 16) & 0xFF, 200u) << std::hex << centre;
    EXPECT_LT(centre & 0xFF, 60u) << std::hex << centre;
    // Outside the plane the clear colour shows.
    EXPECT_EQ(At(px, 2, 2) & 0xFFFFFF, 0x0000FFu);

    // Alpha is 0.5 halfway between the keys, so red over blue leaves about 0.5 * 255 = 128 in both
    // channels.
    e.Evaluate(0.5f);
    e.UpdateVisibility();
    px = Frame();
    const uint32_t half = At(px, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 30) << std::hex << half;
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 30) << std::hex << half;

    // After its window the plane is hidden.
    e.Evaluate(1.5f);
    e.UpdateVisibility();
    px = Frame();
    EXPECT_EQ(At(px, kWidth / 2, kHeight / 2) & 0xFFFFFF, 0x0000FFu);
}
