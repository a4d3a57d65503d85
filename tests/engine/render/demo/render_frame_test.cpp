// The demo application on the real OpenGL backend (the offscreen driver in
// CI): the frame reads back right, and after a forced device loss every
// texture is restored and the next frame is the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/engine_root.h"
#include "engine/files/pack_writer.h"
#include "engine/render/device_resources.h"
#include "tests/engine/render/demo/render_demo_app.h"
#include "tools/samplegen/render_pictures.h"

namespace fs = std::filesystem;

namespace {

// Writes the sample pictures to a fresh pack for each test, so the tests depend on no installed
// data.
class RenderFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's directory.
        dir_ = fs::temp_directory_path() / ("vh_frame_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        std::vector<PackSource> entries;
        for (auto& [name, bytes] : renderdemo::Pictures()) entries.push_back(PackSource{name, bytes});
        std::string error;
        ASSERT_TRUE(WritePack((dir_ / "teh001.dfo").string(), entries, false, &error)) << error;
        plat::ResetWindowBackend();
    }
    void TearDown() override {
        plat::ResetWindowBackend();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// A failed ASSERT in here leaves only this helper, which is why callers test HasFatalFailure
// before going on. The size has to stay 640 x 480 for the points in CheckFrame.
void Start(RenderDemoApp& app, const fs::path& pack, int windowed) {
    app.packPath = pack.string();
    app.windowed = windowed;
    app.width = 640;
    app.height = 480;
    app.colourDepth = 32;
    ASSERT_EQ(app.Create(plat::ModuleInstance()), kAppOk);
    RenderDevice* d = LookupRenderDevice(LookupEngineRoot(app.root)->Device());
    ASSERT_NE(d, nullptr);
    // Reports a missing OpenGL context here instead of as a list of wrong colours later.
    ASSERT_STREQ(d->device->BackendName(), "gl") << "no OpenGL context: is SDL_VIDEODRIVER=offscreen set?";
}

TEST_F(RenderFrameTest, FrameReadsBackWithTexelsColourKeyAndBlend) {
    RenderDemoApp app;
    Start(app, dir_ / "teh001.dfo", 1);
    if (HasFatalFailure()) return;
    app.DrawFrame();
    std::vector<std::string> failures;
    EXPECT_EQ(app.CheckFrame(&failures), 0);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    // The loop: three frames, then the close.
    EXPECT_EQ(app.Run(), 0);
    // The direct DrawFrame above is not counted, as only OnFrame raises frames, so the loop alone
    // reaches the default maxFrames of 3.
    EXPECT_EQ(app.frames, 3);
}

// Runs full screen and walks the device through its states: lost, ready for a reset, then
// restored, with one DrawFrame for each step.
TEST_F(RenderFrameTest, ForcedDeviceLossRestoresEveryTextureAndTheNextFrameIsIdentical) {
    RenderDemoApp app;
    Start(app, dir_ / "teh001.dfo", 0);
    if (HasFatalFailure()) return;
    RenderDevice* d = LookupRenderDevice(LookupEngineRoot(app.root)->Device());
    app.DrawFrame();
    std::vector<std::string> failures;
    ASSERT_EQ(app.CheckFrame(&failures), 0) << (failures.empty() ? "" : failures.front());
    // A copy is needed because each completed DrawFrame reads into lastFrame again.
    const std::vector<uint32_t> before = app.lastFrame;

    d->device->ForceDeviceLoss();
    app.DrawFrame();  // lost: nothing shown, nothing restored yet
    EXPECT_EQ(d->device->TestCooperativeLevel(), gfx::Result::DeviceNotReset);
    app.DrawFrame();  // resettable: the present restores the device
    EXPECT_EQ(d->device->TestCooperativeLevel(), gfx::Result::Ok);
    for (uint32_t t : app.DeviceTextures()) {
        DeviceTexture* tex = LookupDeviceTexture(t);
        ASSERT_NE(tex, nullptr);
        EXPECT_NE(tex->image.videoCopy, 0u);
    }
    // The frame before this one was drawn while the device still waited for its reset, so only
    // this one can be compared.
    app.DrawFrame();
    EXPECT_EQ(app.lastFrame.size(), before.size());
    // Compares exactly, without the tolerance of CheckFrame, since the same scene is drawn on the
    // same device.
    EXPECT_TRUE(app.lastFrame == before) << "the frame after the restore differs";
    app.Cleanup();
}

}  // namespace
