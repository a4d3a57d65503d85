// The toolkit drawn through the engine's 2-D layer on the OpenGL backend
// (offscreen driver) at 800 x 600: a push button shows its hover and pressed
// rows as the pointer moves over it and presses it.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_encode.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_root.h"
#include "tests/support/offscreen_root.h"
#include "ui/text_balloon_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

class UiRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vh_ui_render_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("ui render", 800, 600, 1, hooks));
        offscreen_.root->SetImageFolder(dir_.string().c_str());
        ui_.Resources().Init(offscreen_.root->GetMainLayer(), offscreen_.handle);
        ui_.Resources().SetMode(2);
    }
    void TearDown() override {
        ui_.Resources().Shutdown();
        offscreen_.Close();
        std::filesystem::remove_all(dir_);
    }
    uint32_t PixelAfterDraw(int x, int y) {
        RenderView* view = LookupRenderView(offscreen_.root->GetMainView());
        view->SetClearColor(0, 0, 0);
        EXPECT_EQ(DrawLayerIntoView(view, LookupLayer2D(offscreen_.root->GetMainLayer()), 1), 1);
        std::vector<uint32_t> out;
        EXPECT_EQ(offscreen_.device->device->ReadPixels(x, y, 1, 1, &out), plat::gfx::Result::Ok);
        return out.empty() ? 0 : out[0] & 0xFFFFFF;
    }
    std::filesystem::path dir_;
    test_support::OffscreenRoot offscreen_;
    UiManager ui_;
};

TEST_F(UiRenderTest, ButtonChangesImageOnHoverAndPress) {
    // Four rows of the button's size: normal red, hover green, pressed white, disabled grey.
    const NameRow row = MakeNameRow("btn", 80, 40, 64, 32, 50, 24);
    const NameRowEntry& e = ui_.Resources().Pick(row);
    ASSERT_STREQ(e.name, "Mbtn");
    const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {128, 128, 128}};
    RgbaImage img(e.width, e.height * 4);
    for (int r = 0; r < 4; ++r)
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) img.Set(x, r * e.height + y, rgb[r][0], rgb[r][1], rgb[r][2]);
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    ASSERT_TRUE(plat::WriteFileAtomic((dir_ / "Mbtn.bmp").string().c_str(), bytes.data(), bytes.size()));

    // Centred on the screen's middle row, so the read-back row order does not matter.
    const int x = ui_.Resources().Scale(400), y = 300 - e.height / 2;
    const UiHandle screen = ui_.CreateWidget(UiTypeImage, nullptr, 0, 0, 800, 600, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(
        ui_.CreateWidget(UiTypePushButton, e.name, x, y, e.width, e.height, 0, 1, screen, nullptr, nullptr),
        0u);
    const int cx = x + e.width / 2;
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFF0000u) << "normal";
    ui_.Input().MouseMove(cx, 300);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0x00FF00u) << "hover";
    ui_.Input().LButtonDown(cx, 300);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFFFFFFu) << "pressed";
    ui_.Input().LButtonUp(cx, 300);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFF0000u) << "released";
    ui_.Input().MouseMove(10, 10);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFF0000u);
    EXPECT_EQ(PixelAfterDraw(10, 300), 0u) << "nothing drawn beside it";
}

// Big5 text in the interface font ("Arial", a Latin face) is drawn with real
// glyphs from a face that has them, not the Latin face's empty boxes: the
// middle column of "中" is lit down most of the glyph (its stroke), where a
// box lights only its top and bottom edge.
TEST_F(UiRenderTest, Big5TextInTheInterfaceFontShowsGlyphsNotBoxes) {
    const UiHandle screen = ui_.CreateWidget(UiTypeImage, nullptr, 0, 0, 800, 600, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(screen, 0u);
    constexpr int kX = 380, kY = 280, kSide = 40;
    ASSERT_EQ(ui_.AddTextItem(screen, 7, kSide, kSide, 0, kX, kY), 1);
    ui_.SetItemText(screen, 7, "\xA4\xA4", 0, ui_.GetFontHeight());
    PixelAfterDraw(0, 0);
    std::vector<uint32_t> block;
    ASSERT_EQ(offscreen_.device->device->ReadPixels(kX, 600 - kY - kSide, kSide, kSide, &block),
              plat::gfx::Result::Ok);
    std::vector<uint32_t> flipped;
    ASSERT_EQ(offscreen_.device->device->ReadPixels(kX, kY, kSide, kSide, &flipped), plat::gfx::Result::Ok);
    // The read-back may start at the top or the bottom row: take the block
    // that holds the text.
    auto lit = [](uint32_t p) { return (p & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80; };
    auto count = [&](const std::vector<uint32_t>& b) { return std::count_if(b.begin(), b.end(), lit); };
    const std::vector<uint32_t>& text = count(block) >= count(flipped) ? block : flipped;
    int left = kSide, right = -1, top = kSide, bottom = -1;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (lit(text[static_cast<size_t>(y * kSide + x)])) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "no text drawn";
    const int height = bottom - top + 1;
    ASSERT_GE(height, 8);
    int best = 0;  // the longest lit run near the middle column
    for (int x = (left + right) / 2 - 1; x <= (left + right) / 2 + 1; ++x) {
        int run = 0;
        for (int y = top; y <= bottom; ++y) {
            run = lit(text[static_cast<size_t>(y * kSide + x)]) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    EXPECT_GE(best * 10, height * 6) << "the middle stroke of the glyph, not a box's outline";
}

// A balloon's tail drawn by the scene renderer: the screen-space triangle
// from the body's middle down to the speaker, white where nothing covers it.
TEST(BalloonTailRender, TheTriangleReachesTheSpeaker) {
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    test_support::OffscreenRoot offscreen;
    ASSERT_NO_FATAL_FAILURE(offscreen.Open("balloon tail", 800, 600, 3, hooks));
    RenderView* view = LookupRenderView(offscreen.root->GetMainView());
    view->SetClearColor(0, 0, 0);
    SceneGraphHandle scene(offscreen.root->GetMainScene());
    SceneNodeHandle camera(scene.CreateCamera(0));
    Layer2DHandle layer;
    layer.Set(offscreen.root->GetMainLayer());
    Image2DHandle title, body;
    title.Set(layer.CreateImage(0));
    body.Set(layer.CreateImage(0));
    title.Load(nullptr, 1, 128, 24, 0);
    body.Load(nullptr, 1, 256, 96, 0);
    TextBalloonManager m;
    m.SetDefaults("", 16);
    ASSERT_EQ(m.Init(scene.Get(), offscreen.root->GetMainView(), camera.Get(), title.Get(), body.Get(), -1),
              1);
    const int b = m.CreateBalloon();
    ASSERT_GE(b, 0);
    m.SetTag(b, 1);
    m.AppendText(b, "a");
    while (m.Get(b)->state == kBalloonOpening) m.SetMode(b, 1);
    // The body stands at (430, 394), 102.4 x 32: the base runs from (461.2,
    // 410) to (501.2, 410) and the tip is the speaker at (500, 500).
    m.PlaceAtScreen(b, 500, 500, true, 1);
    ASSERT_EQ(view->Render(camera.Get(), 0, 0), 1);
    std::vector<uint32_t> frame;
    ASSERT_EQ(offscreen.device->device->ReadPixels(0, 0, 800, 600, &frame), plat::gfx::Result::Ok);
    auto white = [&](int x, int y) {
        const uint32_t p = frame[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
        return (p & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) > 200;
    };
    // The read-back may run bottom-up: take the order in which the tail shows.
    const bool bottomUp = !white(490, 450);
    auto at = [&](int x, int y) { return white(x, bottomUp ? 599 - y : y); };
    EXPECT_TRUE(at(490, 450)) << "inside the triangle, under the body";
    EXPECT_TRUE(at(499, 495)) << "next to the tip";
    EXPECT_FALSE(at(470, 450)) << "left of the triangle";
    EXPECT_FALSE(at(510, 450)) << "right of the triangle";
    EXPECT_FALSE(at(490, 520)) << "below the speaker";
    // Hidden with the balloon's tag cleared.
    m.SetTag(b, 0);
    m.PlaceAtScreen(b, 500, 500, true, 1);
    ASSERT_EQ(view->Render(camera.Get(), 0, 0), 1);
    ASSERT_EQ(offscreen.device->device->ReadPixels(0, 0, 800, 600, &frame), plat::gfx::Result::Ok);
    EXPECT_FALSE(at(490, 450));
    m.Shutdown();
    offscreen.Close();
}

}  // namespace
