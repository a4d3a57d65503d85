// The system menu opened with the HUD's system button: save the game, open
// the game settings, or quit to the front-end menu. Saving and quitting are
// confirmed in the quiz dialog. Its creator also builds the item description
// box the inventory and exchange windows share. Main thread only.
#pragma once

#include <cstdint>

#include "ui/ui_types.h"

class InGameScreenContext;

class SystemMenuScreen {
  public:
    static constexpr int kSave = 50001, kSettings = 50002, kQuit = 50003;

    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    // Shows or hides the highlight of button 50001..50003.
    static void SetHighlight(InGameScreenContext& cx, int id, int on);
    // What the HUD's system button does: shows the menu with no button lit
    // and installs its focus set.
    static void Open(InGameScreenContext& cx);
    // Clears the open flag, hides the menu and gives the pad focus back to
    // the HUD's system button.
    static void Close(InGameScreenContext& cx);
};

// The shared item description box (widget 10001 with its text item 10002),
// hidden.
void CreateItemDescriptionBox(InGameScreenContext& cx);
