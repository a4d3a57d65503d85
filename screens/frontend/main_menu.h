// The main menu: three logos and five stacked buttons over the menu scene
// (single player, LAN, online, settings, quit). Visible right after the menu
// opens; the other front-end screens come back here.
#pragma once

#include "ui/ui_types.h"

class FrontEndScreenContext;

class MainMenuScreen {
  public:
    enum Control : int {
        kRoot = 10000,
        kLogo01 = 10001,
        kLogo02 = 10002,
        kLogo03 = 10003,
        kPlate = 10004,      // + k, k = 0..4
        kHighlight = 10009,  // + k, inside plate k
        kSinglePlayer = 10014,
        kLan = 10015,
        kOnline = 10016,
        kSettings = 10017,
        kQuit = 10018,
    };

    static void Create(FrontEndScreenContext* fe, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(FrontEndScreenContext* fe);
    static void Hide(FrontEndScreenContext* fe);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
    // The plate a button lies in, for pointing at it.
    static UiHandle FocusParent(FrontEndScreenContext* fe, int controlId);
};
