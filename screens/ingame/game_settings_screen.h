// The in-game settings window, opened from the system menu: screen gamma,
// music volume and sound volume on three sliders from 0 to 100. Only the
// apply button hands the values to the game, which applies them at once and
// keeps them in the settings file; the keys and the defaults button only
// move the sliders.
#pragma once

#include "ui/ui_types.h"

class InGameScreenContext;

class GameSettingsScreen {
  public:
    enum Control : int {
        kTitle = 60001,
        kGamma = 60002,
        kMusic = 60003,
        kSound = 60004,
        kDefaults = 60005,
        kApply = 60006,
        kClose = 60007,
        kDefaultsHighlight = 60008,
        kApplyHighlight = 60009,
        kCloseHighlight = 60010,
    };
    static constexpr int kDefaultGamma = 50, kDefaultMusic = 30, kDefaultSound = 75;

    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    // The sliders back to 50, 30 and 75; nothing is applied.
    static void ResetSliders(InGameScreenContext& cx);
    // Hands the three slider positions to the game.
    static void Apply(InGameScreenContext& cx);
    // Sets the sliders, applies the values and sets every in-game UI sound
    // to the game's sound volume (a game starting).
    static void SetValues(InGameScreenContext& cx, int gamma, int music, int sound);
    static void SetHighlight(InGameScreenContext& cx, int controlId, int on);
    // What the system menu's settings button does: replaces the menu with
    // this window and installs its focus set.
    static void Open(InGameScreenContext& cx);
    // Hides the window and brings the system menu back.
    static void Close(InGameScreenContext& cx);
};
