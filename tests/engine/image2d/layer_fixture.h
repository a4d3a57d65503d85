// A real engine root on the OpenGL backend (the offscreen driver when no
// display is set), its main layer and a scratch folder for image files.
#pragma once

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_encode.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "tests/support/offscreen_root.h"

namespace image2d_test {

// Channel values from 0 to 255, passed on unchanged to RgbaImage::Set and
// Image2DHandle::FillFrame.
struct Rgb {
    uint8_t r, g, b;
};

inline RgbaImage Solid(int w, int h, Rgb c) {
    RgbaImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Set(x, y, c.r, c.g, c.b);
    return img;
}

// SetUp opens the root and resolves its main layer and view. A test then places images on layer_,
// calls DrawFrame and reads the result back with Pixel.
class GlLayerTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        // The last argument 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The process id keeps test processes that run at the same time out of one another's
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("vh_layer_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        plat::ResetWindowBackend();
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        // A failed ASSERT inside Open leaves only Open. The macro passes the failure on, so SetUp
        // stops before it reads the fields below.
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("layer test", kWidth, kHeight, 1, hooks));
        window_ = offscreen_.window;
        rootHandle_ = offscreen_.handle;
        root_ = offscreen_.root;
        device_ = offscreen_.device;
        root_->SetImageFolder(dir_.string().c_str());
        layer_.Set(root_->GetMainLayer());
        // layer_ holds just a handle number, so this checks that the number resolves to a layer
        // before a test draws with it.
        ASSERT_NE(LookupLayer2D(layer_.Get()), nullptr);
        view_ = LookupRenderView(root_->GetMainView());
        ASSERT_NE(view_, nullptr);
    }

    void TearDown() override {
        // The root was given dir_ as its image folder, so it is closed before the folder is
        // deleted.
        offscreen_.Close();
        std::filesystem::remove_all(dir_);
    }

    void WriteBmp(const std::string& name, const RgbaImage& image) {
        const std::vector<uint8_t> bytes = EncodeBmp24(image);
        // A failure here returns from WriteBmp only. The calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(plat::WriteFileAtomic((dir_ / name).string().c_str(), bytes.data(), bytes.size()));
    }

    // A new image on the main layer.
    Image2DHandle NewImage(uint32_t parent = 0) {
        Image2DHandle h;
        h.Set(layer_.CreateImage(parent));
        return h;
    }

    // A blank image of one frame filled with a colour, at (x, y).
    Image2DHandle FilledImage(int w, int h, Rgb c, int x, int y) {
        Image2DHandle img = NewImage();
        // ASSERT needs a function that returns void, so a failed load is recorded with EXPECT and
        // the handle is still returned.
        EXPECT_EQ(img.Load("", 1, w, h, 0), 1);
        img.FillFrame(0, c.r, c.g, c.b);
        img.SetPosition(x, y);
        return img;
    }

    // Clears the back buffer to black and draws the main layer.
    void DrawFrame(float clearR = 0, float clearG = 0, float clearB = 0) {
        // Black is just the default. A test can pass another clear colour to tell untouched
        // background from black pixels.
        view_->SetClearColor(clearR, clearG, clearB);
        ASSERT_EQ(DrawLayerIntoView(view_, LookupLayer2D(layer_.Get()), 1), 1);
    }

    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> out;
        EXPECT_EQ(device_->device->ReadPixels(x, y, 1, 1, &out), plat::gfx::Result::Ok);
        // The mask drops the top byte, so tests compare 24 bits of colour. An empty read gives 0,
        // the same value as a black pixel.
        return out.empty() ? 0 : out[0] & 0xFFFFFF;
    }

    std::filesystem::path dir_;
    plat::WindowHandle window_ = nullptr;
    test_support::OffscreenRoot offscreen_;
    uint32_t rootHandle_ = 0;
    EngineRoot* root_ = nullptr;
    RenderDevice* device_ = nullptr;
    RenderView* view_ = nullptr;
    Layer2DHandle layer_;
};

}  // namespace image2d_test
