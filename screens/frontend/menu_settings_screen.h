// The menu settings window: sliders for the screen gamma, the music and the
// sound volume, a button for the menu's preset values, apply and back.
// Nothing reaches the game before apply.
#pragma once

#include <cstdint>

#include "ui/ui_types.h"

class FrontEndScreenContext;

namespace MenuSettingsScreen {

enum Control : int {
    kTitle = 50001,
    kGamma = 50002,
    kMusic = 50003,
    kSound = 50004,
    kPresets = 50005,
    kApply = 50006,
    kPresetsHighlight = 50007,
    kApplyHighlight = 50008,
    kRule = 50009,
    kBack = 50010,
    kBackBackdrop = 50011,
    kBackHighlight = 50012,
};
// The menu's preset values.
constexpr int kPresetGamma = 50, kPresetMusic = 30, kPresetSound = 75;

// The root and its controls at once.
void Create(FrontEndScreenContext* fe, int displayMode);
// The hidden root alone, in its place among the menu's screens, with the
// sliders' values kept for later; the first Show builds the controls
// (BuildControls), once per menu.
void CreateRoot(FrontEndScreenContext* fe, int displayMode);
void BuildControls(FrontEndScreenContext* fe, int displayMode);
int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
void Show(FrontEndScreenContext* fe);
void Hide(FrontEndScreenContext* fe);
void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
// The sliders at the preset values, without applying them.
void ShowStoredValues(FrontEndScreenContext* fe);
// The sliders' values to the game: gamma ramp, volumes, the settings file,
// and the menu sounds' volume.
void Apply(FrontEndScreenContext* fe);
// The sliders at these values, applied at once.
void SetSliders(FrontEndScreenContext* fe, int gamma, int music, int sound);

}  // namespace MenuSettingsScreen
