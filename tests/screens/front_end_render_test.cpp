// The menu frame on the OpenGL backend (offscreen driver) at 800 x 600: the
// menu scene is drawn first each frame, so a UI image that moves leaves no
// copy at its old place.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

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
#include "screens/menu_scene.h"
#include "tests/support/offscreen_root.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

class FrontEndRenderTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_.Ui(); }
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vh_fe_render_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("front end render", 800, 600, 1, hooks));
        offscreen_.root->SetImageFolder(dir_.string().c_str());
        world_.SetScreenSize(800, 600);
        world_.SetEngineHandles(offscreen_.handle, 0, 0);
        front_.Init(offscreen_.root->GetMainLayer());
    }
    void TearDown() override {
        front_.Release();
        offscreen_.Close();
        std::filesystem::remove_all(dir_);
    }
    // The world's menu frame without the present: scene, then the UI layer.
    void DrawMenuFrame() {
        front_.RenderMenu(offscreen_.root->GetMainView(), 1.0f);
        RenderView* view = LookupRenderView(offscreen_.root->GetMainView());
        ASSERT_EQ(DrawLayerIntoView(view, LookupLayer2D(offscreen_.root->GetMainLayer()), 0), 1);
    }
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> out;
        EXPECT_EQ(offscreen_.device->device->ReadPixels(x, y, 1, 1, &out), plat::gfx::Result::Ok);
        return out.empty() ? 0 : out[0] & 0xFFFFFF;
    }

    std::filesystem::path dir_;
    test_support::OffscreenRoot offscreen_;
    GameWorld world_;
    FrontEnd front_{ScreenWorld{}, world_.Ui()};
};

TEST_F(FrontEndRenderTest, AMovingImageLeavesNoCopyBehind) {
    // No menu scene file lies here: the menu opens and its frame clears the view.
    ASSERT_EQ(front_.OpenMenu(offscreen_.handle, nullptr), 1);
    EXPECT_EQ(front_.menuSceneLoaded, 0);

    RgbaImage img(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) img.Set(x, y, 255, 255, 255);
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    ASSERT_TRUE(plat::WriteFileAtomic((dir_ / "dot.bmp").string().c_str(), bytes.data(), bytes.size()));
    // On the screen's middle row, so the read-back row order does not matter.
    const UiHandle dot = Ui().CreateWidget(UiTypeImage, "dot", 100, 280, 40, 40, 0, 1, 0, nullptr, nullptr);
    ASSERT_NE(dot, 0u);

    ASSERT_NO_FATAL_FAILURE(DrawMenuFrame());
    EXPECT_EQ(Pixel(120, 300), 0xFFFFFFu) << "the image is drawn";
    const UiPoint moved{500, 280};
    Ui().SendMessage(dot, UiMsgSetPosition, reinterpret_cast<UiParam>(&moved), 0);
    ASSERT_NO_FATAL_FAILURE(DrawMenuFrame());
    EXPECT_EQ(Pixel(520, 300), 0xFFFFFFu);
    EXPECT_EQ(Pixel(120, 300), 0u) << "the old place shows the scene again";
}

// The front end reads no scene file itself: it asks the loader it was handed
// for the file of the Resolution setting and looks through that scene's camera.
TEST_F(FrontEndRenderTest, TheMenuSceneComesFromTheHandedLoader) {
    class RecordingLoader : public MenuSceneLoader {
      public:
        std::unique_ptr<MenuScene> Load(uint32_t root, const char* file) override {
            files.emplace_back(file);
            auto scene = EmptyMenuScene(root);
            if (scene) camera = scene->camera;
            return scene;
        }
        std::vector<std::string> files;
        uint32_t camera = 0;
    } loader;
    front_.SetMenuSceneLoader(&loader);
    ASSERT_EQ(front_.OpenMenu(offscreen_.handle, nullptr), 1);
    EXPECT_EQ(loader.files, std::vector<std::string>{MenuSceneFile(2)});
    EXPECT_EQ(front_.menuSceneLoaded, 1);
    ASSERT_NE(loader.camera, 0u);
    EXPECT_EQ(front_.camera, loader.camera);
    ASSERT_NO_FATAL_FAILURE(DrawMenuFrame());
}

}  // namespace
