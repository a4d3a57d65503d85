// A notice shown through the world, drawn by the world's menu frame on the
// OpenGL backend (offscreen driver) at 800 x 600 from the sample content: the
// box shows in the middle of the frame, in front of the menu screens, and
// goes once the world's frames have aged it past 75 steps.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/interval_timer.h"
#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "game/world/game_world.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"
#include "screens/front_end.h"
#include "tests/support/offscreen_root.h"
#include "tests/support/recording_world_link.h"
#include "ui/hud/notice_box.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The client's folder: bin as the working folder, the sample's Data beside it.
class GameFolder {
  public:
    GameFolder() {
        root_ = fs::temp_directory_path() / ("vh_notice_frame_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "Save");
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", root_ / "Data");
        old_ = fs::current_path();
        fs::current_path(root_ / "bin");
        plat::FlushPathCache();
    }
    ~GameFolder() {
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(root_, ec);
        plat::FlushPathCache();
    }

  private:
    fs::path root_, old_;
};

class NoticeFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "dat001.dfo")) << "no sample content";
        folder_ = std::make_unique<GameFolder>();
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("notice frame", kWidth, kHeight, 1, hooks));
        world_ = std::make_unique<GameWorld>();
        world_->SetScreenSize(kWidth, kHeight);
        world_->SetDisplay(nullptr, world_->ViewState().width, world_->ViewState().height, 2);
        world_->Open(offscreen_.handle);
        ASSERT_EQ(world_->OpenError(), nullptr) << world_->OpenError();
        world_->SetState(kStateMenu);
    }
    void TearDown() override {
        if (world_) world_->Close();
        world_.reset();
        offscreen_.Close();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        folder_.reset();
    }
    // One world frame of one 1/30-second step.
    void RunFrame() {
        clock_.AdvanceSeconds(1.0 / 30.0);
        world_->Frame();
    }
    // The world's menu picture (scene, then its main layer) read back, top
    // row first, without presenting it.
    std::vector<uint32_t> DrawMenuPicture() {
        world_->Front()->RenderMenu(world_->ViewState().mainView, 1.0f);
        RenderView* view = LookupRenderView(world_->ViewState().mainView);
        EXPECT_NE(view, nullptr);
        if (view == nullptr) return {};
        DrawLayerIntoView(view, LookupLayer2D(world_->ViewState().mainLayer), 0);
        std::vector<uint32_t> pixels;
        EXPECT_EQ(offscreen_.device->device->ReadPixels(0, 0, kWidth, kHeight, &pixels),
                  plat::gfx::Result::Ok);
        return pixels;
    }
    // Pixels of the box's rectangle that differ clearly between two pictures.
    static int ChangedInBox(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int left, int top,
                            int width, int height) {
        if (a.size() != b.size() || a.size() != static_cast<size_t>(kWidth * kHeight)) return -1;
        int changed = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const uint32_t p = a[static_cast<size_t>(y) * kWidth + x],
                               q = b[static_cast<size_t>(y) * kWidth + x];
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255);
                    if (d > 24 || d < -24) {
                        ++changed;
                        break;
                    }
                }
            }
        return changed;
    }

    std::unique_ptr<GameFolder> folder_;
    plat::ManualClock clock_;
    test_support::OffscreenRoot offscreen_;
    std::unique_ptr<GameWorld> world_;
};

// Shows or hides the box's three pictures, so one frame can be read with
// and without it (the menu moves from frame to frame).
void ShowBoxPictures(const MessagePopup& box, int on) {
    for (uint32_t image : {box.BackgroundImage(), box.IconImage(), box.TextImage()}) {
        Image2DHandle h;
        h.Set(image);
        h.SetVisible(on);
    }
}

TEST_F(NoticeFrameTest, ANoticeShowsInTheMiddleOfTheFrameAndGoesAfterItsTime) {
    for (int i = 0; i < 3; ++i) RunFrame();
    world_->Notice().Show("Not enough money");
    const MessagePopup* box = world_->Notice().Popup();
    ASSERT_NE(box, nullptr);
    // At 800 x 600 the "breakline" box is 274 x 48, centred with its bottom
    // on the middle row.
    EXPECT_EQ(box->Width(), 274);
    EXPECT_EQ(box->Height(), 48);
    const int left = kWidth / 2 - 137, top = kHeight / 2 - 48;
    RunFrame();
    const std::vector<uint32_t> shown = DrawMenuPicture();
    ShowBoxPictures(*box, 0);
    const std::vector<uint32_t> without = DrawMenuPicture();
    ShowBoxPictures(*box, 1);
    EXPECT_GT(ChangedInBox(without, shown, left, top, 274, 48), 274 * 48 / 4)
        << "the box is drawn over the menu";
    EXPECT_EQ(ChangedInBox(without, shown, 0, 0, kWidth, top - 1), 0) << "nothing above it";
    EXPECT_EQ(ChangedInBox(without, shown, 0, top + 49, kWidth, kHeight - top - 49), 0) << "nothing below it";

    // It stays while its clock is at most 75 steps; the frame that takes the
    // clock past 75 takes it away, pictures and all. (A frame's steps are
    // measured, so they are only about 1.0 each.)
    const uint32_t frame = box->IconImage();
    ASSERT_NE(LookupImage2D(frame), nullptr);
    int frames = 1;
    float lastClock = world_->Notice().Clock();
    while (world_->Notice().Shown() && frames < 200) {
        EXPECT_NE(world_->Notice().Popup(), nullptr);
        lastClock = world_->Notice().Clock();
        RunFrame();
        ++frames;
    }
    EXPECT_FALSE(world_->Notice().Shown());
    EXPECT_GE(frames, 75);
    EXPECT_LE(frames, 77);
    EXPECT_LE(lastClock, 75.0f);
    EXPECT_GT(lastClock, 73.0f);
    EXPECT_EQ(world_->Notice().Popup(), nullptr);
    EXPECT_EQ(LookupImage2D(frame), nullptr);
}

// The loading frame (a region change, a warp) deletes the notice: its box
// goes from the main layer too, not only its text.
TEST_F(NoticeFrameTest, TheLoadingFrameTakesTheNoticeBoxAway) {
    RunFrame();
    world_->Notice().Show("Not enough money");
    ASSERT_NE(world_->Notice().Popup(), nullptr);
    const uint32_t frame = world_->Notice().Popup()->IconImage();
    world_->ShowLoadingFrame();
    EXPECT_FALSE(world_->Notice().Shown());
    EXPECT_EQ(world_->Notice().Popup(), nullptr);
    EXPECT_EQ(LookupImage2D(frame), nullptr);
}

// The chat line's "/netstate" switch draws the link's statistics on the
// world's drawn frames through its link, and only while it is on.
TEST_F(NoticeFrameTest, TheNetStatisticsDrawEachFrameWhileSwitchedOn) {
    RecordingWorldLink link;
    world_->SetLink(&link);
    RunFrame();
    EXPECT_TRUE(link.sent.empty());
    world_->Interface().SetNetStatsMode(1);
    for (int i = 0; i < 3; ++i) RunFrame();  // steps are measured: about one drawn frame each
    EXPECT_GE(link.sent.size(), 2u);
    for (const std::string& call : link.sent) EXPECT_EQ(call, "netstats");
    world_->Interface().SetNetStatsMode(0);
    link.sent.clear();
    RunFrame();
    EXPECT_TRUE(link.sent.empty());
    world_->SetLink(nullptr);
}

}  // namespace
