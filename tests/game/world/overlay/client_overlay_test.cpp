// The client's loading overlay from the sample content's own image pack, on
// the OpenGL backend (offscreen driver): the cursor shows its arrow and lets
// the picture through its blue key, the bar shows half its fill over its back.
#include "tests/game/world/overlay/client_overlay.h"

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/samplegen/sample.h"

namespace {

class ClientOverlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // One folder per process: CTest runs the cases of this suite side by side.
        dir_ = ::testing::TempDir() + "/overlay_sample_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data"));
        samplegen::SampleContext ctx(dir_);
        samplegen::WriteImageContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static std::string dir_;
};
std::string ClientOverlayTest::dir_;

int Red(uint32_t p) {
    return static_cast<int>(p >> 16 & 255);
}
int Green(uint32_t p) {
    return static_cast<int>(p >> 8 & 255);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 255);
}

TEST_F(ClientOverlayTest, CursorAndLoadingBarOfTheSampleContentShowOverTheLoadingPicture) {
    plat::ResetWindowBackend();
    ClientOverlay overlay;
    std::string error;
    ASSERT_TRUE(overlay.Start(dir_ + "/Data/img001.dfo", 800, 600, &error)) << error;
    overlay.ShowLoading(400, 300, 50);
    const std::vector<uint32_t> frame = overlay.ReadFrame();
    ASSERT_EQ(frame.size(), 800u * 600u);
    auto at = [&](int x, int y) {
        return frame[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] & 0xFFFFFF;
    };

    // The arrow is white; beside it the key lets the loading picture through.
    EXPECT_EQ(at(402, 305), 0xFFFFFFu);
    const uint32_t keyed = at(420, 302);
    EXPECT_FALSE(Blue(keyed) == 255 && Red(keyed) == 0 && Green(keyed) == 0) << std::hex << keyed;
    EXPECT_NE(keyed, 0u);
    // The loading picture fills the screen.
    EXPECT_NE(at(100, 100), 0u);

    // Half the bar: 161 design pixels of orange-to-yellow fill, scaled to 125.
    EXPECT_EQ(overlay.bar.percent, 50);
    const uint32_t fill = at(540 + 10, 562 + 20);
    EXPECT_GT(Red(fill), 200) << std::hex << fill;
    EXPECT_LT(Blue(fill), 60) << std::hex << fill;
    EXPECT_EQ(at(540 + 230, 562 + 5), 0x282830u);  // the bar's dark trough
    overlay.Stop();
    plat::ResetWindowBackend();
}

}  // namespace
