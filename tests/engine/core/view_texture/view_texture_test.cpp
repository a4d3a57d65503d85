// A render view draws chosen nodes into a render-texture Material through the
// facade; the texture is read back from the device.
#include <gtest/gtest.h>
#include <platform/window.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_root.h"
#include "tests/support/offscreen_root.h"

namespace {

constexpr int kSize = 64;

// gtest builds a new fixture for each test, so the handles below start again from their initial
// values and SetUp opens a root of its own.
class ViewTextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::ResetWindowBackend();
        RootObjectHooks hooks;
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        // The hooks are handed over here, so both Install calls have to come first. The macro ends
        // SetUp when an assertion inside Open fails; without it such a failure would only return
        // from Open, and the lines below would use an unopened root.
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("view texture test", 160, 120, 3, hooks));
        root_.Set(offscreen_.handle);
        device_ = offscreen_.device;
        view_.Set(root_.GetMainView());
        scene_.Set(root_.GetMainScene());
        scene_.SelectGroup(0);
        camera_.Set(scene_.CreateCamera(0));  // at the origin, looking along -Z
        scene_.SelectGroup(1);
        const float grey[3] = {0.5f, 0.5f, 0.5f}, zero[3] = {0, 0, 0};
        target_ = root_.CreateRenderTargetMaterial("shadow", kSize, kSize, grey, grey, zero, 1, zero);
        ASSERT_GE(target_, 0);
    }
    void TearDown() override { offscreen_.Close(); }
    // A white pre-lit 4 x 4 quad facing the camera at depth 40, offset by x and y.
    SceneNodeHandle Quad(float x, float y = 0) {
        SceneNodeHandle n(scene_.CreateModel(nullptr, -1));
        // The corners go counter-clockwise seen from +Z, where the camera is. Both triangles in
        // faces keep that winding and share the diagonal from 0 to 2.
        const float v[4][8] = {{-2, -2, 0, 1, 1, 1, 0, 0},
                               {2, -2, 0, 1, 1, 1, 1, 0},
                               {2, 2, 0, 1, 1, 1, 1, 1},
                               {-2, 2, 0, 1, 1, 1, 0, 1}};
        const MeshFace faces[2] = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
        EXPECT_EQ(n.AddMeshPart(&v[0][0], 4, 1, faces, 2, 1, kVertexPreLit), 1);
        n.Translate(x, y, -40, 0);
        return n;
    }
    // Returns an empty vector when the texture cannot be found or made the render target, so
    // callers have to tell that apart from an image.
    std::vector<uint32_t> Texture() {
        DeviceTexture* t = LookupDeviceTexture(GetMaterialTexture(target_, 0));
        std::vector<uint32_t> px;
        if (t == nullptr || device_->device->SetRenderTarget(t->image.videoCopy) != plat::gfx::Result::Ok)
            return px;
        EXPECT_EQ(device_->device->ReadPixels(0, 0, kSize, kSize, &px), plat::gfx::Result::Ok);
        // Target 0 is put back so that later drawing is not left bound to the texture. The read
        // above uses EXPECT, so this line runs even when it fails.
        device_->device->SetRenderTarget(0);
        return px;
    }
    // The mask drops the top byte of a pixel. An empty image gives 0xDEADBEEF unmasked, which is
    // above 0xFFFFFF and so matches no colour. Coordinates are not checked and must be in 0 to
    // kSize - 1.
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) {
        return px.empty() ? 0xDEADBEEF : px[static_cast<size_t>(y) * kSize + x] & 0xFFFFFF;
    }

    test_support::OffscreenRoot offscreen_;
    EngineRootHandle root_;
    RenderDevice* device_ = nullptr;
    RenderViewHandle view_;
    SceneGraphHandle scene_;
    SceneNodeHandle camera_;
    int target_ = -1;
};

}  // namespace

TEST_F(ViewTextureTest, ChosenNodesRenderIntoTheTextureAndClearIsOptional) {
    SceneNodeHandle left = Quad(-4), right = Quad(4), unlisted = Quad(0, 3);
    // At depth 40 the quads at x = -4 and 4 centre 14 texels either side of
    // the middle; the one at y = 3 15 texels above or below it.
    const int mid = kSize / 2, lx = mid - 14, rx = mid + 14;
    // Reports left, right and unlisted in that order. 14 texels for 4 units is 3.5 per unit, so a
    // side quad covers about 7 to 21 texels from the middle and leaves the centre column to the
    // unlisted one. Sampling above and below makes the result independent of the readback's row
    // order.
    auto drawn = [&](const std::vector<uint32_t>& px) {
        return std::vector<bool>{At(px, lx, mid) == 0xFFFFFF, At(px, rx, mid) == 0xFFFFFF,
                                 At(px, mid, mid - 15) == 0xFFFFFF || At(px, mid, mid + 15) == 0xFFFFFF};
    };
    using V = std::vector<bool>;
    // An empty list with clear set still succeeds and wipes the texture, which gives the later
    // checks a known start.
    ASSERT_EQ(view_.RenderToTexture(camera_.Get(), target_, 0, 0, 1), 1);
    EXPECT_EQ(drawn(Texture()), (V{false, false, false}));

    // The list lives on the heap, so its address does not fit 32 bits here.
    auto nodes = std::make_unique<uint32_t[]>(2);
    const uintptr_t list = reinterpret_cast<uintptr_t>(nodes.get());
    nodes[0] = left.Get();
    nodes[1] = 0xDEAD;  // stale entries are skipped
    ASSERT_EQ(view_.RenderToTexture(camera_.Get(), target_, list, 2, 1), 1);
    EXPECT_EQ(drawn(Texture()), (V{true, false, false}));

    // Only `count` entries are drawn; without clear the earlier drawing stays.
    nodes[0] = right.Get();
    nodes[1] = unlisted.Get();
    ASSERT_EQ(view_.RenderToTexture(camera_.Get(), target_, list, 1, 0), 1);
    EXPECT_EQ(drawn(Texture()), (V{true, true, false}));
    ASSERT_EQ(view_.RenderToTexture(camera_.Get(), target_, list, 2, 1), 1);
    EXPECT_EQ(drawn(Texture()), (V{false, true, true}));
}

TEST_F(ViewTextureTest, StaleViewCameraOrMaterialDrawsNothing) {
    SceneNodeHandle left = Quad(-4);
    const uint32_t nodes[1] = {left.Get()};
    const uintptr_t list = reinterpret_cast<uintptr_t>(nodes);
    ASSERT_EQ(view_.RenderToTexture(camera_.Get(), target_, 0, 0, 1), 1);
    const std::vector<uint32_t> before = Texture();
    // Two failed reads would both be empty and compare equal at the end, so the baseline must hold
    // pixels.
    ASSERT_FALSE(before.empty());

    RenderViewHandle staleView;
    staleView.Set(view_.Get() ^ (1u << kHandleSlotBits));  // same slot, other generation
    RenderViewHandle otherView;
    otherView.Set(root_.CreateView(0, 0, 32, 32));
    root_.DestroyView(otherView.Get());
    SceneNodeHandle goneCamera(scene_.CreateCamera(0));
    scene_.DestroyNode(goneCamera.Get());
    // Each case spoils one argument and passes a list that holds a valid quad. The baseline shows
    // no quad, so a case that drew it would change the texture.
    const struct {
        const char* what;
        RenderViewHandle view;
        uint32_t camera;
        int material;
    } cases[] = {
        {"view handle 0", RenderViewHandle(), camera_.Get(), target_},
        {"altered view handle", staleView, camera_.Get(), target_},
        {"destroyed view", otherView, camera_.Get(), target_},
        {"camera handle 0", view_, 0, target_},
        {"destroyed camera", view_, goneCamera.Get(), target_},
        {"model node as camera", view_, left.Get(), target_},
        {"no Material", view_, camera_.Get(), -1},
    };
    for (const auto& c : cases) {
        RenderViewHandle v = c.view;
        EXPECT_EQ(v.RenderToTexture(c.camera, c.material, list, 1, 1), 0) << c.what;
    }
    EXPECT_EQ(Texture(), before);
}
