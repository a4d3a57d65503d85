// The load screen: the saved characters five at a time with their portraits
// and names, a 3-D preview and info lines of the chosen one, and back,
// delete, new character and start.
#pragma once

#include "ui/ui_types.h"

class FrontEndScreenContext;

class LoadGameScreen {
  public:
    enum Control : int {
        kBackground = 30001,
        kPanel = 30002,
        kSlot = 30003,   // + k, k = 0..4: radio buttons
        kFrame = 30008,  // + k
        kBackHighlight = 30013,
        kDeleteHighlight = 30014,
        kNewHighlight = 30015,
        kStartHighlight = 30016,
        kBack = 30017,
        kDelete = 30018,
        kNewCharacter = 30019,
        kStart = 30020,
        kSlotName = 30021,  // + k: text item of slot button k
        kPortrait = 30026,  // + k: child of slot button k
        kScrollFrame = 30031,
        kScrollBar = 30032,
        kInfoPanel = 30033,
        kInfoText = 30034,  // text item of the info panel
    };
    static constexpr int kRows = 5;

    // The whole screen, hidden.
    static void Create(FrontEndScreenContext* fe, int displayMode);
    // Only the screen's root, hidden, in its place among the menu's screens,
    // and the save folder read: the menu's first frame shows none of its
    // controls. They are built as Create would have the first time anything
    // reaches them (BuildControls), showing the list as it is then: the main
    // menu fills the page before showing it.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(FrontEndScreenContext* fe);
    static void Hide(FrontEndScreenContext* fe);
    static void ShowPage(FrontEndScreenContext* fe, int pageStart, int selected);
    static void SelectSlot(FrontEndScreenContext* fe, int controlId);
    static void ClearSlotPortrait(FrontEndScreenContext* fe);
    static void SetInfoLine(FrontEndScreenContext* fe, int line, const char* text);
    static void ClearInfo(FrontEndScreenContext* fe);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
};
