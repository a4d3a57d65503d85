// The head-up panels on the sample content, drawn on the OpenGL backend
// (offscreen driver) at 800 x 600: the region map of the L-shaped sample
// ground shows the player's marker over the filled ground, the speed icon
// takes its rows from its picture, the map's frame leaves the map open and
// the notice boxes find theirs.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include "engine/core/render_view.h"
#include "engine/files/data_pack.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_pages.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "tests/scene/fake_environment.h"
#include "tests/support/offscreen_root.h"
#include "tools/samplegen/sample.h"
#include "ui/hud/connection_indicator.h"
#include "ui/hud/hud_hooks.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/region_map.h"

namespace {

class RootHooks : public HudHooks {
  public:
    uint32_t Root() override { return root; }
    const char* GameString(int) override { return ""; }
    void PollInput() override {}
    const uint8_t* KeyboardState() override { return nullptr; }
    uint32_t InputDevices() override { return 0; }
    void MoveCursor(int, int) override {}
    uint32_t SceneCamera() override { return 0; }
    uint32_t UiLayer() override { return 0; }
    uint32_t root = 0;
};

class HudSample : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/hud_sample_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data"));
        samplegen::SampleContext ctx(dir_);
        samplegen::WriteHudContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("hud sample", 800, 600, 1, hooks));
        ASSERT_EQ(offscreen_.root->OpenPack((dir_ + "/Data/img001.dfo").c_str(), 5), 1);
        hooks_.root = offscreen_.handle;
        ASSERT_EQ(models_.Open((dir_ + "/Data/mdl001.dfo").c_str()), 1);
        env_.modelPack = &models_;
        scene_ = std::make_unique<SceneGraph>(nullptr, &env_, 3);
        ASSERT_NE(RegisterSceneGraph(scene_.get()), 0u);
    }
    void TearDown() override {
        UnregisterSceneGraph(scene_.get());
        scene_.reset();
        offscreen_.Close();
    }
    // The colour at (x, 300) after drawing the main layer over black; the
    // middle row reads the same whichever way the read-back counts rows.
    uint32_t PixelAfterDraw(int x) {
        RenderView* view = LookupRenderView(offscreen_.root->GetMainView());
        view->SetClearColor(0, 0, 0);
        EXPECT_EQ(DrawLayerIntoView(view, LookupLayer2D(offscreen_.root->GetMainLayer()), 1), 1);
        std::vector<uint32_t> out;
        EXPECT_EQ(offscreen_.device->device->ReadPixels(x, 300, 1, 1, &out), plat::gfx::Result::Ok);
        return out.empty() ? 0 : out[0] & 0xFFFFFF;
    }

    static inline std::string dir_;
    test_support::OffscreenRoot offscreen_;
    RootHooks hooks_;
    DataPack models_;
    FakeEnvironment env_;
    std::unique_ptr<SceneGraph> scene_;
};

TEST_F(HudSample, RegionMapShowsThePlayersMarkerOnTheGround) {
    const uint32_t ground = scene_->CreateModel("mapground", -1);
    ASSERT_NE(ground, 0u);
    // The ground spans -200..200 both ways: 124 / 400 = 0.31 pixels a unit.
    // A player at (-100, 0) maps to (31, 62); the map's top-left is put so
    // that lands on the screen's middle row.
    RegionMap map(offscreen_.root->GetMainLayer(), 8, 124, 250.0f, 300, 300 - 62);
    ASSERT_EQ(map.Build("SN", ground, 0), 1);
    ASSERT_EQ(map.Outlines().size(), 1u);
    EXPECT_FLOAT_EQ(map.Transform().scale, 0.31f);

    map.Draw(0, -100.0f, 0.0f, 1.0f, 0.0f);  // facing +x: frame row 2
    map.SetMarkerVisible(0, 1);
    Image2D* marker = LookupImage2D(map.MarkerImage(0));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->rows, 8) << "the marker picture has a row per direction";
    EXPECT_EQ(marker->frameRow, 2);
    int x = 0, y = 0;
    marker->GetPosition(&x, &y);
    EXPECT_EQ(x, 300 + 31 - 8);
    EXPECT_EQ(y, 300 - 8);

    EXPECT_EQ(PixelAfterDraw(331), 0xFAE63Cu) << "slot 0's marker (250, 230, 60) at the player";
    EXPECT_EQ(PixelAfterDraw(310), 0x5A8C8Cu) << "the ground's fill (90, 140, 140) beside it";
    EXPECT_EQ(PixelAfterDraw(440), 0u) << "nothing right of the map";
    map.SetMarkerVisible(0, 0);
    EXPECT_EQ(PixelAfterDraw(331), 0x5A8C8Cu) << "a hidden marker uncovers the ground";
}

// The panel's frame is drawn over the map: only its rims may cover it. A
// frame picture that is missing loads as a blank, opaque black square.
TEST_F(HudSample, RegionMapFramesLeaveTheMapWindowOpen) {
    struct Case {
        const char* name;
        int width, height, windowX, windowY, mapSize;
    };
    const Case cases[] = {
        {"lgame0301", 122, 128, 12, 11, 96},
        {"mgame0301", 154, 160, 12, 11, 124},
        {"game0301", 196, 204, 12, 11, 168},
    };
    Layer2DHandle layer;
    layer.Set(offscreen_.root->GetMainLayer());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image2DHandle img;
        img.Set(layer.CreateImage(0));
        ASSERT_EQ(img.Load(c.name, 1, c.width, c.height, 1), 1) << "the frame picture is in the image pack";
        img.SetColorKey(0, 0, 255, 1);
        Image2D* frame = LookupImage2D(img.Get());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(IsTransparentPixel(frame, 1, 1), 0) << "the rim shows";
        const int step = c.mapSize / 4;
        for (int y = c.windowY + 1; y < c.windowY + c.mapSize - 1; y += step)
            for (int x = c.windowX + 1; x < c.windowX + c.mapSize - 1; x += step)
                EXPECT_EQ(IsTransparentPixel(frame, x, y), 1) << "the map shows at " << x << "," << y;
        layer.DestroyImage(img.Get());
    }
}

TEST_F(HudSample, SpeedIconAndNoticesFindTheirPictures) {
    PingIcon icon(offscreen_.root->GetMainLayer(), 800);
    Image2D* img = LookupImage2D(icon.Image());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->rows, 4);
    icon.SetPing(250);
    EXPECT_EQ(img->frameRow, 2);
    icon.SetPing(120);
    EXPECT_EQ(img->frameRow, 1);

    ConnectionIndicator ind(&hooks_, kIndicatorConnecting);
    ASSERT_NE(ind.Box(), nullptr);
    Image2D* frame = LookupImage2D(ind.Box()->IconImage());
    ASSERT_NE(frame, nullptr);
    int w = 0, h = 0;
    frame->GetSize(&w, &h);
    EXPECT_EQ(w, 132);
    EXPECT_EQ(h, 32);
    // The frame's rim shows and its inside is transparent.
    EXPECT_EQ(IsTransparentPixel(frame, 0, 0), 0);
    EXPECT_EQ(IsTransparentPixel(frame, 60, 16), 1);
    ind.RenderFrame();
}

}  // namespace
