// The toolkit drawn through the engine's 2-D layer on the OpenGL backend
// (offscreen driver) at 800 x 600: a push button shows its hover and pressed
// rows as the pointer moves over it and presses it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <platform/sys.h>

#include "tests/support/offscreen_root.h"

#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_encode.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

class UiRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vh_ui_render_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        ResetRenderGlobals();
        InstallImage2DHooks();
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("ui render", 800, 600, 1));
        offscreen_.root->SetImageFolder(dir_.string().c_str());
        UiResources::Init(offscreen_.root->GetMainLayer(), offscreen_.handle);
        UiSetDisplayMode(2);
    }
    void TearDown() override {
        UiResources::Shutdown();
        UiSetDisplayMode(1);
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
};

TEST_F(UiRenderTest, ButtonChangesImageOnHoverAndPress) {
    // Four rows of the button's size: normal red, hover green, pressed white, disabled grey.
    const NameRow row = MakeNameRow("btn", 80, 40, 64, 32, 50, 24);
    const NameRowEntry& e = NameRowPick(row);
    ASSERT_STREQ(e.name, "Mbtn");
    const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {128, 128, 128}};
    RgbaImage img(e.width, e.height * 4);
    for (int r = 0; r < 4; ++r)
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) img.Set(x, r * e.height + y, rgb[r][0], rgb[r][1], rgb[r][2]);
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    ASSERT_TRUE(plat::WriteFileAtomic((dir_ / "Mbtn.bmp").string().c_str(), bytes.data(), bytes.size()));

    // Centred on the screen's middle row, so the read-back row order does not matter.
    const int x = UiScale(400), y = 300 - e.height / 2;
    const UiHandle screen = UiCreateWidget(UiTypeImage, nullptr, 0, 0, 800, 600, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(UiCreateWidget(UiTypePushButton, e.name, x, y, e.width, e.height, 0, 1, screen, nullptr, nullptr), 0u);
    const int cx = x + e.width / 2;
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFF0000u) << "normal";
    UiInjectMouseMove(cx, 300);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0x00FF00u) << "hover";
    UiInjectLButtonDown(cx, 300);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFFFFFFu) << "pressed";
    UiInjectLButtonUp(cx, 300);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFF0000u) << "released";
    UiInjectMouseMove(10, 10);
    EXPECT_EQ(PixelAfterDraw(cx, 300), 0xFF0000u);
    EXPECT_EQ(PixelAfterDraw(10, 300), 0u) << "nothing drawn beside it";
}

}  // namespace
