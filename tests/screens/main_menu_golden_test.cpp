// The main menu over the menu scene, drawn by the client's world on the
// OpenGL backend (offscreen driver) at 800 x 600 from the sample content,
// against a stored picture. VH_WRITE_GOLDEN=1 rewrites the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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
#include "engine/render/scene_renderer.h"
#include "game/world/game_world.h"
#include "scene/scene_root.h"
#include "screens/front_end.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace fs = std::filesystem;

namespace {

// Draws one frame of the menu from a throwaway game folder and reads it back into an image, which
// is either written out as the new reference or compared with it pixel by pixel. The folder object
// is created first and so destroyed last, after the world and the offscreen root that run inside
// it. The pixels are copied out before either closes, so the comparison needs neither. A menu
// without a root handle ends as a skip before the reference is touched.
constexpr int kWidth = 800, kHeight = 600;

// A 24-bit bottom-up BMP as EncodeBmp24 writes it; false for anything else.
bool ReadBmp24(const fs::path& path, RgbaImage* out) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path.string().c_str(), &bytes) || bytes.size() < 54) return false;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    const int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
    const uint32_t offset = u32(10);
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16, while 800
    // gives 2400 with no padding.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    // Keeps the row reads below inside the buffer; 800 x 600 with pixels at offset 54 needs
    // 1,440,054 bytes.
    if (w <= 0 || h <= 0 || bytes[28] != 24 || offset + stride * h > bytes.size()) return false;
    *out = RgbaImage(w, h);
    for (int y = 0; y < h; ++y) {
        // The last row in the file is the top of the picture, and each pixel is stored blue,
        // green, red.
        const uint8_t* row = &bytes[offset + stride * (h - 1 - y)];
        for (int x = 0; x < w; ++x) out->Set(x, y, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return true;
}

// Settings files are copied, so changes to them stay in the scratch folder, while Data is only
// linked. The process id in the name keeps parallel runs apart.
class GameFolderCopy {
  public:
    GameFolderCopy() {
        root_ = fs::temp_directory_path() / ("vh_menu_golden_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "Save");
        for (const char* f : {"vhconfig.ini", "netcfg.ini"}) {
            const fs::path from = fs::path(VH_GAME_DIR) / "bin" / f;
            // copy_file throws on a missing source, so an absent settings file is simply left out.
            if (fs::exists(from)) fs::copy_file(from, root_ / "bin" / f);
        }
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", root_ / "Data");
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
        plat::FlushPathCache();
    }
    ~GameFolderCopy() {
        fs::current_path(old_);
        std::error_code ec;
        // Removes the Data link, not the folder it points to; the error code keeps a failed
        // cleanup from throwing in a destructor.
        fs::remove_all(root_, ec);
        plat::FlushPathCache();
    }

  private:
    fs::path root_, old_;
};

TEST(MainMenuPicture, MatchesTheStoredPictureAt800x600) {
    ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) << "no sample content";
    GameFolderCopy folder;
    ResetRenderGlobals();
    InstallImage2DHooks();
    InstallSceneHooks();
    InstallSceneRenderer();
    test_support::OffscreenRoot offscreen;
    ASSERT_NO_FATAL_FAILURE(offscreen.Open("main menu", kWidth, kHeight, 1));
    std::vector<uint32_t> pixels;
    bool built = false;
    {
        GameWorld world;
        world.width = kWidth;
        world.height = kHeight;
        world.resolutionCode = 2;
        g_world = &world;
        world.Open(offscreen.handle);
        EXPECT_EQ(world.OpenError(), nullptr) << world.OpenError();
        world.state = kStateMenu;
        built = g_frontEndHandles.mainMenuRoot != 0;
        for (int i = 0; i < 3; ++i) world.Front()->Update(1.0f);
        world.Front()->RenderMenu(world.mainView);
        RenderView* view = LookupRenderView(world.mainView);
        ASSERT_NE(view, nullptr);
        DrawLayerIntoView(view, LookupLayer2D(world.mainLayer), 0);
        // A failed read does not return here, so the world and the root still get closed.
        EXPECT_EQ(offscreen.device->device->ReadPixels(0, 0, kWidth, kHeight, &pixels), plat::gfx::Result::Ok);
        world.Close();
        g_world = nullptr;
    }
    offscreen.Close();
    // Skipping waits until here so that everything opened above is closed first.
    if (!built) GTEST_SKIP() << "the main menu screen is not built yet";
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));

    // Read-back rows come top row first, as the picture stores them.
    RgbaImage shot(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Red sits in bits 16 to 23 and the top byte is dropped: 0x00C8DCDC becomes (200, 220,
            // 220).
            const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
            shot.Set(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    const fs::path fixture = fs::path(VH_FIXTURE_DIR) / "screens" / "main_menu_800.bmp";
    if (const char* w = std::getenv("VH_WRITE_GOLDEN"); w != nullptr && std::strcmp(w, "1") == 0) {
        fs::create_directories(fixture.parent_path());
        const std::vector<uint8_t> bytes = EncodeBmp24(shot);
        ASSERT_TRUE(plat::WriteFileAtomic(fixture.string().c_str(), bytes.data(), bytes.size()));
        // A run that rewrites the picture reports a skip, not a pass, because nothing was
        // compared.
        GTEST_SKIP() << "wrote " << fixture;
    }
    RgbaImage stored;
    ASSERT_TRUE(ReadBmp24(fixture, &stored)) << "missing " << fixture << " (VH_WRITE_GOLDEN=1 writes it)";
    ASSERT_EQ(stored.width, kWidth);
    ASSERT_EQ(stored.height, kHeight);
    // Drivers round differently: a few levels everywhere, and a few pixels
    // (edges of scaled pictures) may differ more.
    long far = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* a = shot.At(x, y);
            const uint8_t* b = stored.At(x, y);
            // A channel difference of 24 is accepted and 25 is not; the break counts a pixel once
            // however many channels differ.
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[c] - b[c]) > 24) {
                    ++far;
                    break;
                }
        }
    // The limit is 480000 / 200 = 2400, so at most 2399 pixels may differ.
    EXPECT_LT(far, kWidth * kHeight / 200) << "pixels that differ from the stored picture";
}

}  // namespace
