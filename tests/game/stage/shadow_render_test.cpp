// The shadow drawn on the OpenGL backend (offscreen driver): a caster above
// the player darkens the ground where the shadow camera projects it, and
// nothing darkens without casters near the player.
#include <gtest/gtest.h>
#include <platform/window.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/render/render_device.h"
#include "game/stage/scene.h"
#include "game/stage/shadows.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"
#include "scene/scene_root.h"
#include "tests/support/offscreen_root.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

class ShadowRender : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::ResetWindowBackend();
        RootObjectHooks hooks;
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("shadow test", kWidth, kHeight, 3, hooks));
        root_.Set(offscreen_.handle);
        view_.Set(root_.GetMainView());
        graph_.Set(root_.GetMainScene());
        scene_ = std::make_unique<Scene>();
        ASSERT_TRUE(scene_->LoadInto(graph_.Get(), "shadow"));
        graph_.SelectGroup(0);
        camera_.Set(graph_.CreateCamera(0));
        // Straight down from 400 above the player.
        float at[3] = {0, 0, 400}, front[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        camera_.SetWorldPose(at, front, up);
        camera_.SetAspect(float(kWidth) / kHeight);
        view_.SetClearColor(0, 0, 0);

        // A white pre-lit ground of two faces, each the other's neighbour.
        ground_.Set(graph_.CreateModel(nullptr, -1));
        const float h = 300.0f;
        const float v[4][8] = {{-h, -h, 0, 1, 1, 1, 0, 0},
                               {h, -h, 0, 1, 1, 1, 1, 0},
                               {h, h, 0, 1, 1, 1, 1, 1},
                               {-h, h, 0, 1, 1, 1, 0, 1}};
        const MeshFace faces[2] = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
        ASSERT_EQ(ground_.AddMeshPart(&v[0][0], 4, 1, faces, 2, 1, kVertexPreLit), 1);
        auto g = std::make_unique<SceneObject>();
        g->kind = kSceneKindGround;
        g->node = ground_.Get();
        std::snprintf(g->name, sizeof g->name, "GROUND");
        scene_->grounds.push_back(std::move(g));
        GroundAdjacency adjacency;
        std::snprintf(adjacency.groundName, sizeof adjacency.groundName, "GROUND");
        adjacency.rows = {{1}, {0}};
        scene_->adjacency.push_back(adjacency);

        // The player stands on the ground at the origin.
        player_.Set(graph_.CreateGroupNode(0));
        float p[3] = {0, 0, 50};
        player_.SetWorldPose(p, nullptr, nullptr);
        ASSERT_TRUE(LookupSceneNode(player_.Get())->DropOnto(ground_.Get(), 0.0f));
        // A small white block 100..120 above the player: its shadow falls
        // about 44 towards -x and -y, clear of the block itself from above.
        caster_ = Block(-5, -5, 100, 5, 5, 120);
    }
    void TearDown() override {
        shadows_.reset();
        scene_.reset();
        offscreen_.Close();
    }
    uint32_t Block(float x0, float y0, float z0, float x1, float y1, float z1) {
        SceneNodeHandle n(graph_.CreateModel(nullptr, -1));
        std::vector<float> v;
        for (int i = 0; i < 8; ++i) {
            const float p[8] = {i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0, 1, 1, 1, 0, 0};
            v.insert(v.end(), p, p + 8);
        }
        static const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        std::vector<MeshFace> f;
        for (const auto& q : kQuads) {
            f.push_back({-1, 1, {q[0], q[1], q[2]}});
            f.push_back({-1, 1, {q[0], q[2], q[3]}});
        }
        EXPECT_EQ(n.AddMeshPart(v.data(), 8, 1, f.data(), static_cast<int>(f.size()), 1, kVertexPreLit), 1);
        return n.Get();
    }
    void SetUpShadows(int setting) {
        shadows_ = std::make_unique<ShadowCasters>();
        shadows_->Setup(root_.Get(), scene_.get(), ground_.Get(), player_.Get(), setting);
        ASSERT_EQ(shadows_->ready, 1);
    }
    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> px;
        EXPECT_EQ(view_.Render(camera_.Get(), 1, 1), 1);
        EXPECT_EQ(offscreen_.device->device->ReadPixels(0, 0, kWidth, kHeight, &px), plat::gfx::Result::Ok);
        return px;
    }
    // What the screen shows: the colour without the back buffer's alpha.
    static std::vector<uint32_t> Colours(std::vector<uint32_t> px) {
        for (uint32_t& c : px) c &= 0xFFFFFFu;
        return px;
    }
    static int Brightness(uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }
    // Pixels at least `by` darker in `after` than in `before`, and none lighter.
    static int Darkened(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int by,
                        int* lighter) {
        int n = 0;
        *lighter = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
            const int d = Brightness(before[i]) - Brightness(after[i]);
            if (d >= by) ++n;
            if (d < 0) ++*lighter;
        }
        return n;
    }

    test_support::OffscreenRoot offscreen_;
    EngineRootHandle root_;
    RenderViewHandle view_;
    SceneGraphHandle graph_;
    SceneNodeHandle camera_, ground_, player_;
    uint32_t caster_ = 0;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<ShadowCasters> shadows_;
};

}  // namespace

TEST_F(ShadowRender, ACasterNearThePlayerDarkensTheGroundWhereItsShadowFalls) {
    ASSERT_NO_FATAL_FAILURE(SetUpShadows(2));
    EXPECT_EQ(shadows_->textureSize, 512);
    const std::vector<uint32_t> lit = Frame();
    shadows_->Add(caster_);
    shadows_->Update(1.0f);
    EXPECT_EQ(shadows_->lastRendered, 1);
    EXPECT_NE(shadows_->lastFace, -1);
    const std::vector<uint32_t> shadowed = Frame();
    int lighter = 0;
    const int dark = Darkened(lit, shadowed, 30, &lighter);
    // The 10 x 10 block's shadow, stretched by the slanted light: some tens
    // of pixels, far from the whole ground.
    EXPECT_GT(dark, 10);
    EXPECT_LT(dark, kWidth * kHeight / 10);
    EXPECT_EQ(lighter, 0);

    // Hidden with the stage's switch, the ground is lit again.
    shadows_->Show(0);
    EXPECT_EQ(Darkened(lit, Frame(), 1, &lighter), 0);
}

TEST_F(ShadowRender, CastersFarFromThePlayerCastNothing) {
    ASSERT_NO_FATAL_FAILURE(SetUpShadows(0));
    EXPECT_EQ(shadows_->textureSize, 256);
    const std::vector<uint32_t> lit = Frame();
    // 150 from the player: beyond the caster range.
    SceneNodeHandle(caster_).Translate(150, 0, 0, 2);
    shadows_->Add(caster_);
    shadows_->Update(1.0f);
    EXPECT_EQ(shadows_->lastRendered, 0);
    int lighter = 0;
    EXPECT_EQ(Darkened(lit, Frame(), 30, &lighter), 0);
}

TEST_F(ShadowRender, APlayerOffTheGroundRendersNoCasters) {
    ASSERT_NO_FATAL_FAILURE(SetUpShadows(3));
    shadows_->Add(caster_);
    LookupSceneNode(player_.Get())->groundFace = -1;
    shadows_->Update(1.0f);
    EXPECT_EQ(shadows_->lastRendered, 0);
    EXPECT_EQ(shadows_->lastFace, -1);
}

// The region's warm-up runs the shadow pass under the loading picture: what
// it leaves is what the first frame of play would show, and with no ground
// face under the player yet it fills the texture alone, showing nothing.
TEST_F(ShadowRender, AWarmUpShowsWhatTheFirstUpdateWouldAndWithoutAGroundFaceNothing) {
    ASSERT_NO_FATAL_FAILURE(SetUpShadows(2));
    shadows_->Add(caster_);
    const std::vector<uint32_t> lit = Frame();

    SceneNode* player = LookupSceneNode(player_.Get());
    const int face = player->groundFace;
    player->groundFace = -1;
    shadows_->WarmUp();
    EXPECT_EQ(shadows_->lastRendered, 1) << "the casters are drawn into the texture";
    EXPECT_EQ(shadows_->lastFace, -1);
    EXPECT_EQ(Colours(Frame()), Colours(lit)) << "no receiver placed, nothing shows";

    player->groundFace = face;
    shadows_->WarmUp();
    const std::vector<uint32_t> warmed = Frame();
    int lighter = 0;
    EXPECT_GT(Darkened(lit, warmed, 30, &lighter), 10);
    shadows_->Update(1.0f);
    EXPECT_EQ(Colours(Frame()), Colours(warmed)) << "the first update draws the same shadow";
}

// The shadow pass draws under whatever the scene's last node left on the
// device; fog is the view's, not the shadow camera's: left on (black, so a
// fogged caster would vanish into the cleared texture) it changes nothing.
TEST_F(ShadowRender, FogLeftOnByTheSceneDoesNotReachTheShadowPass) {
    ASSERT_NO_FATAL_FAILURE(SetUpShadows(2));
    shadows_->Add(caster_);
    shadows_->Update(1.0f);
    const std::vector<uint32_t> clear = Colours(Frame());

    plat::gfx::Device* g = offscreen_.device->device.get();
    const float start = 0.0f, end = 1.0f;
    uint32_t startBits = 0, endBits = 0;
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    g->SetRenderState(plat::gfx::RenderState::FogColor, 0xFF000000u);
    g->SetRenderState(plat::gfx::RenderState::FogTableMode, plat::gfx::kFogLinear);
    g->SetRenderState(plat::gfx::RenderState::FogStart, startBits);
    g->SetRenderState(plat::gfx::RenderState::FogEnd, endBits);
    g->SetRenderState(plat::gfx::RenderState::FogEnable, 1);
    shadows_->Update(1.0f);
    EXPECT_EQ(g->GetRenderState(plat::gfx::RenderState::FogEnable), 1u) << "the device keeps its fog";
    g->SetRenderState(plat::gfx::RenderState::FogEnable, 0);
    EXPECT_EQ(Colours(Frame()), clear);
}
