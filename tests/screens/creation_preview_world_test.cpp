// The character creation screen as the client's world shows it, on a null
// engine root with the sample content: the preview figure moves on by the
// time of each menu frame, not by one frame per drawing; and the text
// console under the screen's name box shows the input method's panel but
// never the chat line's strip.
#include <gtest/gtest.h>
#include <platform/input.h>
#include <platform/sys.h>

#include <filesystem>
#include <memory>

#include "engine/app/interval_timer.h"
#include "engine/core/engine_handle.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_pages.h"
#include "engine/input/input_devices.h"
#include "game/world/game_world.h"
#include "scene/character_model.h"
#include "screens/front_end.h"
#include "screens/front_end_context.h"
#include "screens/frontend/front_end_screen_set.h"
#include "tests/support/game_copy.h"
#include "tests/support/null_root.h"
#include "ui/ime_text_input.h"

namespace fs = std::filesystem;

namespace {

bool Visible(uint32_t image) {
    const Image2D* i = LookupImage2D(image);
    return i != nullptr && (i->flags & kImageVisible) != 0;
}

class CreationPreviewWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) << "no sample content";
        folder_ = std::make_unique<GameCopy>("vh_creation_preview", GameCopySettings(VH_GAME_DIR));
        old_ = fs::current_path();
        fs::current_path(folder_->Bin());
        plat::FlushPathCache();
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        ASSERT_NO_FATAL_FAILURE(root_.Open(hooks));
        world_ = std::make_unique<GameWorld>();
        world_->Open(root_.handle);
        ASSERT_EQ(world_->OpenError(), nullptr) << world_->OpenError();
        world_->SetState(kStateMenu);
    }
    void TearDown() override {
        if (world_) world_->Close();
        world_.reset();
        if (devicesHandle_ != 0) UnregisterInputDevices(&devices_);
        root_.Close();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        fs::current_path(old_);
        plat::FlushPathCache();
        folder_.reset();
    }
    // One world frame `steps` 1/30-second steps after the last.
    void Frame(int steps) {
        clock_.AdvanceSeconds(steps / 30.0 + 1e-4);
        world_->Frame();
    }
    CharacterModel* Figure() const { return LookupCharacterModel(world_->Front()->character); }

    std::unique_ptr<GameCopy> folder_;
    fs::path old_;
    plat::ManualClock clock_;
    test_support::NullRoot root_;
    InputDevices devices_;
    uint32_t devicesHandle_ = 0;
    std::unique_ptr<GameWorld> world_;
};

}  // namespace

TEST_F(CreationPreviewWorld, TheFigureMovesByTheFramesTime) {
    FrontEnd& front = *world_->Front();
    SetMenuPreviewState(front.Context(), 2, 1);  // the creation screen opens
    // The preview waits out its 30 frames first.
    for (int i = 0; i < 30; ++i) Frame(1);
    ASSERT_EQ(front.creationPreviewCountdown, 0);
    Frame(1);
    ASSERT_NE(Figure(), nullptr) << "no preview figure";
    ASSERT_EQ(Figure()->CurrentClip(), 1);
    const float before = Figure()->CurrentFrame();
    // A slow machine's frame of three steps moves the figure three frames.
    Frame(3);
    ASSERT_EQ(Figure()->CurrentClip(), 1) << "the idle clip ended: too short for this test";
    EXPECT_NEAR(Figure()->CurrentFrame() - before, 3.0f, 0.01f);
    SetMenuPreviewState(front.Context(), 2, 0);
}

TEST_F(CreationPreviewWorld, TheChatStripStaysHiddenUnderTheScreensNameBox) {
    FrontEnd& front = *world_->Front();
    // The null root has no window to read input from: the console is set up
    // again over the null input feed, as the world sets it up when it opens.
    ASSERT_EQ(devices_.OpenWith(nullptr, plat::CreateInputSystem(nullptr)), 1);
    devicesHandle_ = RegisterInputDevices(&devices_);
    ImeTextInput& console = *world_->Input();
    console.SetInputDevices(devicesHandle_);
    console.Init();
    console.ClearAndHide();
    ASSERT_NE(console.lineImage, 0u);
    SetMenuPreviewState(front.Context(), 2, 1);
    Frame(1);
    EXPECT_EQ(console.imeActive, 1) << "typed text reaches the screen's box";
    EXPECT_FALSE(Visible(console.lineImage)) << "the chat line's strip shows over the screen";
    ASSERT_NE(console.panel.nameImage, 0u) << "no input method panel";
    EXPECT_TRUE(Visible(console.panel.nameImage)) << "the input method's name is shown";
    SetMenuPreviewState(front.Context(), 2, 0);
    EXPECT_EQ(console.imeActive, 0);
    EXPECT_FALSE(Visible(console.lineImage));
    EXPECT_FALSE(Visible(console.panel.nameImage));
}
