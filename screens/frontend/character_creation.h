// Character creation: job, body type, face and body of the preview character
// chosen with arrow pairs, a name box and a description of the job; create
// stores the new character and returns to the load screen.
#pragma once

#include <cstddef>

#include "ui/ui_types.h"

class FrontEndScreenContext;

class CharacterCreationScreen {
  public:
    enum Control : int {
        kBackground = 60001,
        kTitleBar = 60002,
        kJobRow = 60003,  // + k: job, body type, face, body
        kNamePanel = 60007,
        kNameBox = 60008,
        kLeftArrow = 60009,   // + k, inside row k
        kRightArrow = 60013,  // + k, inside row k
        kInfoPanel = 60017,
        kInfoText = 60018,  // text item of the info panel
        kLine = 60019,
        kToMainMenu = 60020,
        kToLoad = 60021,
        kCreate = 60022,
        kToMainHighlight = 60023,
        kToLoadHighlight = 60024,
        kCreateHighlight = 60025,
        kRowValue = 60026,  // + k: the text item of row k naming the choice
    };
    static constexpr int kNameLength = 10;

    // The whole screen, hidden.
    static void Create(FrontEndScreenContext* fe, int displayMode);
    // Only the screen's root, hidden, with its pop-up timer, in its place
    // among the menu's screens: the menu's first frame shows none of its
    // controls, which Show builds when the screen is first opened
    // (BuildControls), as Create would have.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(FrontEndScreenContext* fe);
    static void Hide(FrontEndScreenContext* fe);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
    static void SetInfoLine(FrontEndScreenContext* fe, int line, const char* text);
    static void ClearInfo(FrontEndScreenContext* fe);
    // Names the current job, body type, face and body on their rows.
    static void ShowChoices(FrontEndScreenContext* fe);
    static UiHandle FocusParent(FrontEndScreenContext* fe, int controlId);
    // Ticks a shown front-end pop-up: it goes after more than this many
    // calls (interface ticks, one a frame).
    static constexpr int kPopupTicks = 40;
    // The root's timer: closes the front-end pop-up once it has been up
    // kPopupTicks calls; stays installed.
    static int PopupCloseTimer(UiManager& ui, UiHandle widget, int tick);
};

// The name check of create: the first single-byte semicolon, double quote or
// apostrophe outside a two-byte character, or -1. Bytes of 0x80 and above
// start a two-byte character.
int FindForbiddenNameByte(const char* name, size_t size);
