// The main menu over the menu scene, drawn by the client's world on the
// OpenGL backend (offscreen driver) at 800 x 600 from the sample content.
// What the picture must show is worked out here, not taken from an earlier
// picture of it:
//  - the five buttons lie where the layout puts them at 800 x 600 (x = 437,
//    y = 330 + 65 k at 1024, times 0.781 and truncated; the 800 picture
//    "Mmain0100" is 118 x 39), and each shows the sample's caption for its
//    role (single player, LAN, online, settings, quit) and no other's;
//  - above the horizon, away from every screen, the view shows its clear
//    colour: with the quality setting Resolution 2 the sky of the menu fog,
//    (200, 220, 220); with Resolution 1 the fog is black and the far plane at
//    2000, so nothing but black shows there.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_encode.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "game/world/game_world.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"
#include "screens/front_end.h"
#include "tests/support/caption_search.h"
#include "tests/support/game_copy.h"
#include "tests/support/offscreen_root.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace fs = std::filesystem;

namespace {

// The menu screens' words as the front end's menu context holds them;
// defaults while a level runs (the context is out) or without a front end.
[[maybe_unused]] FrontEndHandles& MenuWords(const FrontEnd* front) {
    static FrontEndHandles none;
    none = FrontEndHandles{};
    return FrontEndWordsOr(front != nullptr ? front->MenuContext() : nullptr, none);
}

constexpr int kWidth = 800, kHeight = 600;

// The menu drawn once with the sample's data and the given quality setting;
// with `creationPreview`, the creation screen's preview character drawn
// into its view as the menu frame draws it.
RgbaImage DrawMainMenu(int resolution, bool* built, bool creationPreview = false) {
    GameCopy folder("vh_main_menu", GameCopySettings(VH_GAME_DIR, resolution));
    const fs::path old = fs::current_path();
    fs::current_path(folder.Bin());
    plat::FlushPathCache();
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    RgbaImage shot;
    test_support::OffscreenRoot offscreen;
    offscreen.Open("main menu", kWidth, kHeight, 1, hooks);
    std::vector<uint32_t> pixels;
    {
        GameWorld world;
        world.SetScreenSize(kWidth, kHeight);
        // The world keeps the quality its window was made at: code 1 is
        // Resolution 2, code 2 Resolution 1. The layout follows the width.
        world.SetDisplay(nullptr, world.ViewState().width, world.ViewState().height, resolution == 2 ? 1 : 2);
        world.Open(offscreen.handle);
        EXPECT_EQ(world.OpenError(), nullptr) << world.OpenError();
        world.SetState(kStateMenu);
        *built = MenuWords(world.Front()).mainMenuRoot != 0;
        // The load and creation screens' preview, job 1 and body type 1
        // ("m011.lsk"), is loaded when a preview first shows it: the menu
        // alone draws none.
        EXPECT_EQ(world.Front()->character, 0u) << "the preview character came with the menu";
        for (int i = 0; i < 3; ++i) world.Front()->Update(1.0f);
        if (creationPreview) {
            world.Front()->ShowPreview(1);
            world.Front()->creationPreviewOn = 1;
            world.Front()->creationPreviewCountdown = 0;
            EXPECT_NE(world.Front()->character, 0u) << "no preview character";
        }
        world.Front()->RenderMenu(world.ViewState().mainView, 1.0f);
        if (RenderView* view = LookupRenderView(world.ViewState().mainView)) {
            // The screens are left out of the preview's picture: they cover its view.
            if (!creationPreview) DrawLayerIntoView(view, LookupLayer2D(world.ViewState().mainLayer), 0);
            EXPECT_EQ(offscreen.device->device->ReadPixels(0, 0, kWidth, kHeight, &pixels),
                      plat::gfx::Result::Ok);
        }
        world.Close();
    }
    offscreen.Close();
    fs::current_path(old);
    plat::FlushPathCache();
    if (pixels.size() != static_cast<size_t>(kWidth * kHeight)) return shot;
    // Read-back rows come top row first.
    shot = RgbaImage(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
            shot.Set(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    return shot;
}

// Pixels of the strip above the logos and left of them (no screen covers
// x < 290, y < 60 at 800 x 600) within `tolerance` of (r, g, b).
double ShareOfColour(const RgbaImage& shot, int r, int g, int b, int tolerance) {
    int hit = 0, all = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 290; ++x, ++all) {
            const uint8_t* p = shot.At(x, y);
            if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                std::abs(p[2] - b) <= tolerance)
                ++hit;
        }
    return static_cast<double>(hit) / all;
}

TEST(MainMenuPicture, EachButtonShowsItsOwnCaptionWhereTheLayoutPutsIt) {
    ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) << "no sample content";
    bool built = false;
    const RgbaImage shot = DrawMainMenu(2, &built);
    if (!built) GTEST_SKIP() << "the main menu screen is not built yet";
    ASSERT_EQ(shot.width, kWidth);
    const char* captions[5] = {"SINGLE PLAYER", "LAN GAME", "ONLINE", "SETTINGS", "QUIT"};
    for (int k = 0; k < 5; ++k) {
        const test_support::PixelRect button{static_cast<int>(437 * 0.781),
                                             static_cast<int>((330 + 65 * k) * 0.781), 118, 39};
        SCOPED_TRACE(captions[k]);
        EXPECT_TRUE(test_support::MissingCaptionWords(shot, button, captions[k]).empty())
            << "the button at y " << button.y << " does not show its caption";
        for (int other = 0; other < 5; ++other) {
            if (other == k) continue;
            for (const std::string& word : test_support::CaptionWords(captions[other]))
                EXPECT_FALSE(test_support::FindCaptionWord(shot, button, word))
                    << word << " shows on the wrong button";
        }
    }
    // Resolution 2: the sky is the fog colour.
    EXPECT_GT(ShareOfColour(shot, 200, 220, 220, 6), 0.95)
        << "top left: " << int(shot.At(10, 10)[0]) << "," << int(shot.At(10, 10)[1]) << ","
        << int(shot.At(10, 10)[2]);
}

TEST(MainMenuPicture, TheMiddleQualityMenuShowsBlackBeyondItsFarPlane) {
    ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) << "no sample content";
    bool built = false;
    const RgbaImage shot = DrawMainMenu(1, &built);
    if (!built) GTEST_SKIP() << "the main menu screen is not built yet";
    ASSERT_EQ(shot.width, kWidth);
    EXPECT_GT(ShareOfColour(shot, 0, 0, 0, 6), 0.95);
    // The buttons are the same at every quality.
    const test_support::PixelRect quit{static_cast<int>(437 * 0.781), static_cast<int>(590 * 0.781), 118, 39};
    EXPECT_TRUE(test_support::FindCaptionWord(shot, quit, "QUIT"));
}

// The creation screen's preview holds the whole character: the sample's
// figure stands about 170 units high, and the view (270, 126, 281 x 365 at
// 800 wide, cleared black) shows it from head to feet with black all round,
// its head in the top third and its feet in the bottom third.
TEST(MainMenuPicture, TheCreationPreviewShowsTheWholeCharacter) {
    ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) << "no sample content";
    bool built = false;
    const RgbaImage shot = DrawMainMenu(2, &built, true);
    ASSERT_EQ(shot.width, kWidth);
    constexpr int kX = 270, kY = 126, kW = 281, kH = 365;
    int first = -1, last = -1;  // the rows of the view the figure shows in
    bool edges = false;         // a figure pixel on the view's left or right edge
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = shot.At(kX + x, kY + y);
            if (p[0] + p[1] + p[2] < 24) continue;
            if (first < 0) first = y;
            last = y;
            edges = edges || x == 0 || x == kW - 1;
        }
    ASSERT_GE(first, 0) << "no character in the preview";
    EXPECT_GT(first, 0) << "cut at the top of the view";
    EXPECT_LT(last, kH - 1) << "cut at the bottom of the view";
    EXPECT_FALSE(edges) << "cut at a side of the view";
    EXPECT_LT(first, kH / 3) << "the head is not in the top third";
    EXPECT_GT(last, kH * 2 / 3) << "the feet are not in the bottom third";
}

}  // namespace
