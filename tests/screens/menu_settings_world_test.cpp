// The menu settings window on a world opened without an engine: the preset
// button changes neither the world nor the settings file; apply sets the
// world's gamma and volumes and rewrites "vhconfig.ini".
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/world/game_world.h"
#include "gamedata/settings_file.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/menu_settings_screen.h"
#include "tests/game/world/scratch_game_dir.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// The menu screens' words as the front end's menu context holds them;
// defaults while a level runs (the context is out) or without a front end.
[[maybe_unused]] FrontEndHandles& MenuWords(const FrontEnd* front) {
    static FrontEndHandles none;
    none = FrontEndHandles{};
    return FrontEndWordsOr(front != nullptr ? front->MenuContext() : nullptr, none);
}

class MenuSettingsWorldTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    void SetUp() override {
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        world_->Open(0);
        ASSERT_NE(world_->Front(), nullptr);
        world_->Front()->OpenMenu(0, nullptr);
    }
    void TearDown() override {
        world_->Front()->CloseMenu();
        world_.reset();
        plat::SetClockSource(nullptr);
    }
    std::string SettingsPath() const { return dir_.Path("bin/vhconfig.ini"); }
    GameSettings StoredSettings() const {
        std::ifstream in(SettingsPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        GameSettings stored;
        SetDefaultSettings(&stored);
        stored.gamma = stored.bgm = stored.sound = -1;
        ParseSettingsText(s.data(), s.size(), &stored);
        return stored;
    }
    int Slider(int k) const {
        int32_t pos = -1;
        Ui().SendMessage(MenuWords(world_->Front()).settingsSliders[k], UiMsgGetSliderPos,
                         reinterpret_cast<UiParam>(&pos), 0);
        return pos;
    }

    ScratchGameDir dir_{"vh_menu_settings"};
    plat::ManualClock clock_;
    std::unique_ptr<GameWorld> world_;
};

}  // namespace

TEST_F(MenuSettingsWorldTest, PresetsChangeNothingUntilApplyRewritesTheSettingsFile) {
    // The window open, as the player has it: its sliders are built when it is first shown.
    MenuSettingsScreen::Show(world_->Front()->MenuContext());
    MenuSettingsScreen::SetSliders(world_->Front()->MenuContext(), 40, 20, 60);
    EXPECT_EQ(Slider(0), 40) << "the sliders start from what the game uses";
    ASSERT_EQ(world_->Levels().gamma, 40);
    std::filesystem::remove(SettingsPath());

    MenuSettingsScreen::ShowStoredValues(world_->Front()->MenuContext());
    EXPECT_EQ(Slider(0), 50);
    EXPECT_EQ(Slider(1), 30);
    EXPECT_EQ(Slider(2), 75);
    EXPECT_EQ(world_->Levels().gamma, 40);
    EXPECT_EQ(world_->Levels().sound, 60);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "showing the presets writes nothing";

    MenuSettingsScreen::Apply(world_->Front()->MenuContext());
    EXPECT_EQ(world_->Levels().gamma, 50);
    EXPECT_EQ(world_->Levels().music, 30);
    EXPECT_EQ(world_->Levels().sound, 75);
    EXPECT_FLOAT_EQ(world_->Levels().soundVolume, 0.75f);
    const GameSettings stored = StoredSettings();
    EXPECT_EQ(stored.gamma, 50);
    EXPECT_EQ(stored.bgm, 30);
    EXPECT_EQ(stored.sound, 75);
}
