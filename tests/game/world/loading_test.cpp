// The loading screen and bar on the OpenGL backend (offscreen driver): the
// bar's widths and places at the three display sizes, its percent limits,
// and the shared screen image of the loading and black screens.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_encode.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "game/world/game_world.h"
#include "game/world/loading_bar.h"
#include "game/world/loading_screen.h"
#include "tests/support/offscreen_root.h"

namespace {

namespace fs = std::filesystem;

// Written as 0xRRGGBB. Start paints the two pictures in these colours, so what Pixel returns can
// be compared with them directly.
constexpr uint32_t kBack = 0x404040, kFill = 0xF0A000;

class LoadingTest : public ::testing::Test {
  protected:
    // Runs even after a test that has already called Stop, as the loop over display sizes does, so
    // every step of Stop has to bear a second call.
    void TearDown() override { Stop(); }

    void Start(int width, int height) {
        // The last argument 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The process id in the name keeps test programs running side by side out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("vh_loading_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        plat::ResetWindowBackend();
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        // A failure here leaves only Start, not the test. That is why each test asks
        // HasFatalFailure right after calling it.
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("loading test", width, height, 1, hooks));
        window_ = offscreen_.window;
        rootHandle_ = offscreen_.handle;
        device_ = offscreen_.device;
        EngineRoot* root = offscreen_.root;
        root->SetImageFolder(dir_.string().c_str());
        // The layer made here goes into the world's view, and Bind reads it back from there. The
        // handles must therefore be set first.
        world_.SetEngineHandles(rootHandle_, root->GetMainView(), root->CreateLayer());
        world_.SetScreenSize(width, height);
        bar_.Bind(LoadingTarget{rootHandle_, world_.ViewState().mainView, world_.ViewState().overlayLayer,
                                width, height});
        // The bar's pictures: blue key in the corners, as in the sample content.
        RgbaImage back(322, 40), fill(322, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 322; ++x) {
                // Marks a 2 by 2 block in each corner: x is 0, 1, 320 or 321 while y is 0, 1, 38
                // or 39.
                const bool corner = (x < 2 || x > 319) && (y < 2 || y > 37);
                back.Set(x, y, corner ? 0 : 0x40, corner ? 0 : 0x40, corner ? 255 : 0x40);
                fill.Set(x, y, corner ? 0 : 0xF0, corner ? 0 : 0xA0, corner ? 255 : 0);
            }
        Write("loadingbar00.bmp", back);
        Write("loadingbar01.bmp", fill);
    }

    // The bar gives up its images while the engine root is still open; only then is the root
    // closed and the picture folder deleted.
    void Stop() {
        bar_.Hide();
        offscreen_.Close();
        rootHandle_ = 0;
        window_ = nullptr;
        // The path is empty when Start never got as far as choosing a folder. Removing a folder
        // that is already gone is no error.
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void Write(const std::string& name, const RgbaImage& image) {
        const std::vector<uint8_t> bytes = EncodeBmp24(image);
        ASSERT_TRUE(plat::WriteFileAtomic((dir_ / name).string(), bytes.data(), bytes.size()));
    }

    // Masks off the top byte, so only the colour is compared. A read that returns nothing gives 0,
    // the same value as black.
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> out;
        device_->device->ReadPixels(x, y, 1, 1, &out);
        return out.empty() ? 0 : out[0] & 0xFFFFFF;
    }

    fs::path dir_;
    plat::WindowHandle window_ = nullptr;
    test_support::OffscreenRoot offscreen_;
    uint32_t rootHandle_ = 0;
    RenderDevice* device_ = nullptr;
    GameWorld world_;
    LoadingBar bar_;
};

// Position and drawn width are in display pixels. The width is cut to whole pixels: 106 × 0.625 =
// 66.25 gives 66, and 106 × 0.78125 = 82.8 gives 82.
struct DisplayCase {
    int width, height, barX, barY, drawnWidth;
};

TEST_F(LoadingTest, BarAt33PercentShows106DesignPixelsScaledAtEachDisplaySize) {
    // The bar sits where the world puts it for each size; 106 of its 322
    // design pixels show, scaled with the display.
    const DisplayCase cases[] = {
        {640, 480, 430, 450, 66},  // 106 × 0.625
        {800, 600, 540, 562, 82},  // 106 × 0.78125
        {1024, 768, 690, 720, 106},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Each size gets an engine root and world view of its own, so nothing scaled for one
        // display is reused for the next.
        Start(c.width, c.height);
        if (HasFatalFailure()) return;
        EXPECT_EQ(bar_.Show(kLoadingBarFillFile, kLoadingBarBackFile, c.barX, c.barY, 322, 40), 0);
        bar_.Advance(33);
        EXPECT_EQ(bar_.percent, 33);
        // 33 % of 322 is 106.26, cut to 106.
        EXPECT_EQ(bar_.ShownWidth(), 106);
        Image2D* fill = LookupImage2D(bar_.fillImage);
        ASSERT_NE(fill, nullptr);
        // sourceWidth counts pixels of the picture and stays 106 at every size; the screen
        // rectangle below counts display pixels and changes with the display.
        EXPECT_EQ(fill->sourceWidth, 106);
        EXPECT_EQ(fill->screen.left, c.barX);
        EXPECT_EQ(fill->screen.right - fill->screen.left, c.drawnWidth);
        Image2D* back = LookupImage2D(bar_.backImage);
        // The back picture keeps its full width. At 640 that is 322 × 0.625 = 201.25, so its right
        // edge is 430 + 201 = 631.
        EXPECT_EQ(back->screen.right, c.barX + static_cast<int>(322 * DesignScaleX(c.width)));
        const int midY = c.barY + 10;
        // Three samples along one row pin down the end of the fill. At 640 it ends at 430 + 66 =
        // 496, so x = 434 and 494 show the fill and 498 shows the back.
        EXPECT_EQ(Pixel(c.barX + 4, midY), kFill);
        EXPECT_EQ(Pixel(c.barX + c.drawnWidth - 2, midY), kFill);
        EXPECT_EQ(Pixel(c.barX + c.drawnWidth + 2, midY), kBack);
        // The keyed corner shows what was there before (black).
        EXPECT_EQ(Pixel(c.barX, c.barY), 0u);
        Stop();
    }
}

TEST_F(LoadingTest, PercentStaysWithinItsLimitsAndAHiddenBarDrawsNothing) {
    Start(800, 600);
    if (HasFatalFailure()) return;
    // The baseline is taken before the first Advance, which runs without a Show and so must
    // neither present a frame nor move the percent.
    const uint64_t presents = device_->device->Stats().presents;
    bar_.Advance(50);
    EXPECT_EQ(device_->device->Stats().presents, presents);
    EXPECT_EQ(bar_.percent, 0);

    bar_.Show(kLoadingBarFillFile, kLoadingBarBackFile, 540, 562, 322, 40);
    EXPECT_EQ(LookupImage2D(bar_.fillImage)->sourceWidth, 0);
    bar_.Advance(-5);
    EXPECT_EQ(bar_.percent, 0);
    bar_.Advance(40);
    bar_.Advance(100);
    EXPECT_EQ(bar_.percent, 100);
    EXPECT_EQ(LookupImage2D(bar_.fillImage)->sourceWidth, 322);
    // Show and the three Advance calls since the baseline, the one with a negative step included,
    // add up to three presents.
    EXPECT_EQ(device_->device->Stats().presents, presents + 3);
    // Shown again, it starts over at 0 %.
    bar_.Show(kLoadingBarFillFile, kLoadingBarBackFile, 540, 562, 322, 40);
    EXPECT_EQ(bar_.percent, 0);
    EXPECT_EQ(bar_.Hide(), 1);
    EXPECT_EQ(bar_.fillImage, 0u);
    EXPECT_EQ(bar_.backImage, 0u);
}

TEST_F(LoadingTest, LoadingAndBlackScreensShareOneScaledImage) {
    Start(800, 600);
    if (HasFatalFailure()) return;
    plat::SRand(7);
    // The screens work on the world's view; a copy holds the same layer and size.
    WorldViewState view = world_.ViewState();
    // Predicts which of the eleven pictures the loading screen will draw. The same seed is set
    // again before ShowLoadingScreen, so its own draw gives this number and only this one file has
    // to exist.
    const int picture = plat::Rand() % 11;
    char name[32];
    std::snprintf(name, sizeof name, "loading%02d.bmp", picture);
    // The picture has the design size, hence the scale checked below: 800 / 1024 and 600 / 768 are
    // both 0.78125.
    RgbaImage screen(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) screen.Set(x, y, 0, 200, 0);
    Write(name, screen);
    plat::SRand(7);

    ShowLoadingScreen(view);
    EXPECT_EQ(view.loadingScreenShown, 1);
    EXPECT_FLOAT_EQ(view.loadingFade, 1.0f);
    const uint32_t first = view.screenImage;
    Image2D* image = LookupImage2D(first);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->surfaceCount, 1);
    EXPECT_FLOAT_EQ(image->scaleX, 0.78125f);
    EXPECT_NEAR(image->scaleY, 0.78125f, 1e-6);
    EXPECT_EQ(image->orderDepth, kScreenImageDepth);

    // The bar draws over the picture.
    bar_.Show(kLoadingBarFillFile, kLoadingBarBackFile, 540, 562, 322, 40);
    bar_.Advance(100);
    // The picture's green of 200 is 0xC8.
    EXPECT_EQ(Pixel(100, 100), 0x00C800u);
    EXPECT_EQ(Pixel(560, 570), kFill);

    // A changed fade shows whether the second call starts over. While the screen is up, it must
    // keep both the image and the fade.
    view.loadingFade = 0.4f;
    ShowLoadingScreen(view);
    EXPECT_EQ(view.screenImage, first);
    EXPECT_FLOAT_EQ(view.loadingFade, 0.4f);

    ShowBlackScreen(view);
    EXPECT_NE(view.screenImage, first);
    // The old handle no longer resolves, so the black screen has replaced the shared image instead
    // of adding a second one. The loading flag stays set all the same.
    EXPECT_EQ(LookupImage2D(first), nullptr);
    EXPECT_EQ(view.loadingScreenShown, 1);
    EXPECT_EQ(view.blackScreenShown, 1);
    EXPECT_FLOAT_EQ(view.blackFade, 1.0f);
    HideLoadingScreen(view);
    // Hiding either screen drops the shared image, but each hide call clears only its own flag.
    EXPECT_EQ(view.screenImage, 0u);
    EXPECT_EQ(view.loadingScreenShown, 0);
    EXPECT_EQ(view.blackScreenShown, 1);
    HideBlackScreen(view);
    EXPECT_EQ(view.blackScreenShown, 0);
}

}  // namespace
