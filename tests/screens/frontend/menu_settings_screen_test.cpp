// The menu settings window driven by injected pointer and keys: the preset
// button shows values without applying them, apply hands the sliders to the
// world, keys step the sliders within their range.
#include "tests/screens/frontend/options_screens_fixture.h"

using namespace screens_test;

namespace {

// Adds access to the sliders and buttons of the settings window to the shared fixture.
class MenuSettingsTest : public OptionsScreensTest {
  protected:
    int Slider(int k) {
        // Starts at -1, outside the slider range, so a message left unanswered cannot pass for a
        // slider at 0.
        int32_t pos = -1;
        ui_.SendMessage(Words().settingsSliders[k], UiMsgGetSliderPos, reinterpret_cast<UiParam>(&pos), 0);
        return pos;
    }
    void Open() {
        MenuSettingsScreen::Show(fe_.get());
        fe_->FocusMenuSettings();
        Settle();
    }
    UiHandle Button(int id) {
        // The back button is looked up under the window's root, the other buttons under its panel.
        return ui_.FindChild(id == MenuSettingsScreen::kBack ? Words().settingsRoot : Words().settingsPanel,
                             id);
    }
};

}  // namespace

TEST_F(MenuSettingsTest, PresetsShowWithoutApplyingAndApplyHandsTheSlidersOver) {
    MenuSettingsScreen::SetSliders(fe_.get(), 10, 20, 30);
    // SetSliders applies its values itself, so the count starts at one and the checks below
    // measure from there.
    ASSERT_EQ(fe_->applied.size(), 1u);
    Open();
    EXPECT_EQ(Slider(0), 10);
    Click(Button(MenuSettingsScreen::kPresets));
    EXPECT_EQ(Slider(0), 50);
    EXPECT_EQ(Slider(1), 30);
    EXPECT_EQ(Slider(2), 75);
    EXPECT_EQ(fe_->applied.size(), 1u) << "the presets are only shown";
    Click(Button(MenuSettingsScreen::kApply));
    ASSERT_EQ(fe_->applied.size(), 2u);
    // The three values arrive in slider order, 0 to 2, as the preset button showed them.
    EXPECT_EQ(fe_->applied[1], (std::array<int, 3>{50, 30, 75}));

    Click(Button(MenuSettingsScreen::kBack));
    Settle();
    EXPECT_FALSE(Shown(Words().settingsRoot));
    EXPECT_TRUE(Shown(Words().mainMenuRoot));
}

TEST_F(MenuSettingsTest, SideKeysStepTheFocusedSliderWithinItsRange) {
    // Puts the first slider at its lower end, the second at its upper end and the third in
    // between, so that both limits and a free step are covered.
    MenuSettingsScreen::SetSliders(fe_.get(), 0, 100, 40);
    Open();
    // Focus row n belongs to slider n - 1, so row 1 moves slider 0.
    fe_->Focus().row = 1;
    Key(vk::kLeft);
    EXPECT_EQ(Slider(0), 0);
    Key(vk::kRight);
    EXPECT_EQ(Slider(0), 1);
    fe_->Focus().row = 2;
    Key(vk::kRight);
    EXPECT_EQ(Slider(1), 100);
    fe_->Focus().row = 3;
    Key(vk::kLeft);
    EXPECT_EQ(Slider(2), 39);
    EXPECT_EQ(fe_->applied.size(), 1u) << "moving a slider applies nothing";
}

TEST_F(MenuSettingsTest, VolumeSlidersAtEightHundredAreEighteenHighAndGammaSeventeen) {
    // The screens are built again with the other size argument, 2, because the heights checked
    // here belong to that layout.
    fe_->CloseAll();
    fe_.reset();
    fe_ = std::make_unique<OptionsFrontEnd>(ui_);
    fe_->OpenAll(2);
    EXPECT_EQ(W(Words().settingsSliders[0])->height, 17);
    EXPECT_EQ(W(Words().settingsSliders[1])->height, 18);
    EXPECT_EQ(W(Words().settingsSliders[2])->height, 18);
}
