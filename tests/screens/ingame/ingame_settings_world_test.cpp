// The game settings window on a world opened without an engine: a slider
// moved and applied changes the world's gamma and volumes and rewrites the
// settings file; closing without applying leaves both alone.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/world/game_world.h"
#include "gamedata/settings_file.h"
#include "screens/ingame/game_settings_screen.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/screens/ingame/fake_ingame_context.h"
#include "ui/drag_layer.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// The test screen set, with the world behind the settings.
class WorldSettingsContext : public ingame_test::FakeInGameContext {
  public:
    explicit WorldSettingsContext(GameWorld& world) : FakeInGameContext(world.Ui()), world_(world) {}
    void SetGammaAndVolumes(int g, int m, int s) override {
        FakeInGameContext::SetGammaAndVolumes(g, m, s);
        world_.Settings().SetGammaAndVolumes(g, m, s);
    }
    float SoundVolume() override { return world_.Levels().soundVolume; }

  private:
    GameWorld& world_;
};

class InGameSettingsWorldTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    void SetUp() override {
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        world_->Open(0);
        ctx_ = std::make_unique<WorldSettingsContext>(*world_);
        ctx_->CreateWindows(1);
    }
    void TearDown() override {
        ctx_->DestroyWindows();
        ctx_.reset();
        world_.reset();
        plat::SetClockSource(nullptr);
    }
    void Key(int k) {
        Ui().Input().KeyDown(k);
        Ui().Input().KeyUp(k);
    }
    void Click(UiHandle h) {
        Widget* w = Ui().LookupWidget(h);
        ASSERT_NE(w, nullptr);
        const UiPoint p = w->ScreenPosition();
        Ui().Input().MouseMove(p.x + w->width / 2, p.y + w->height / 2);
        Ui().Input().LButtonDown(p.x + w->width / 2, p.y + w->height / 2);
        Ui().Input().LButtonUp(p.x + w->width / 2, p.y + w->height / 2);
    }
    GameSettings StoredSettings() const {
        std::ifstream in(dir_.Path("bin/vhconfig.ini"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        GameSettings stored;
        SetDefaultSettings(&stored);
        stored.gamma = stored.bgm = stored.sound = -1;
        ParseSettingsText(s.data(), s.size(), &stored);
        return stored;
    }

    ScratchGameDir dir_{"vh_ingame_settings"};
    plat::ManualClock clock_;
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<WorldSettingsContext> ctx_;
};

TEST_F(InGameSettingsWorldTest, AppliedSliderChangesTheWorldAndTheSettingsFile) {
    GameSettingsScreen::SetValues(*ctx_, 40, 20, 60);  // the stored values, as a game starts
    ASSERT_EQ(world_->Levels().gamma, 40);
    EXPECT_FLOAT_EQ(world_->Levels().soundVolume, 0.6f);

    GameSettingsScreen::Open(*ctx_);
    Key(vk::kNumpad2);  // gamma
    for (int i = 0; i < 3; ++i) Key(vk::kNumpad6);
    Key(vk::kNumpad2);  // music
    for (int i = 0; i < 10; ++i) Key(vk::kNumpad4);
    Key(vk::kNumpad2);  // sound
    Key(vk::kNumpad4);
    EXPECT_EQ(world_->Levels().gamma, 40) << "keys move the sliders only";

    Click(Ui().FindChild(ctx_->Windows().settingsPanel, GameSettingsScreen::kApply));
    EXPECT_EQ(world_->Levels().gamma, 43);
    EXPECT_EQ(world_->Levels().music, 10);
    EXPECT_EQ(world_->Levels().sound, 59);
    EXPECT_FLOAT_EQ(world_->Levels().musicVolume, 0.8f) << "music 10 plays at 0.1 + 0.7";
    EXPECT_FLOAT_EQ(world_->Levels().soundVolume, 0.59f);
    EXPECT_EQ(world_->Settings().Values().gamma, 43);
    const GameSettings stored = StoredSettings();
    EXPECT_EQ(stored.gamma, 43);
    EXPECT_EQ(stored.bgm, 10);
    EXPECT_EQ(stored.sound, 59);

    // Moved, then closed with Escape: the applied values stay, in the world and the file.
    Key(vk::kNumpad8);
    Key(vk::kNumpad8);  // gamma
    for (int i = 0; i < 20; ++i) Key(vk::kNumpad6);
    Key(vk::kEscape);
    EXPECT_EQ(world_->Levels().gamma, 43);
    EXPECT_EQ(StoredSettings().gamma, 43);
}

}  // namespace
