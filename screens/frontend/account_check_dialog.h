// The account check: account name and password before online play, shown
// over the menu scene when the player chooses online play and is not logged
// in. OK logs in through the lobby and opens the load screen with the
// account's saves; a failed login shows the lobby's state text for a moment.
#pragma once

#include "ui/ui_types.h"

class FrontEndScreenContext;

class CheckUserDialog {
  public:
    enum Control : int {
        kAccountBox = 25001,
        kPasswordBox = 25002,
        kMessage = 25003,
        kMessagePanel = 25004,
        kMessageText = 25005,  // text item of kMessage
        kOk = 25006,
        kCancel = 25007,
        kOkHighlight = 25008,
        kCancelHighlight = 25009,
    };
    // The longest account name and password the boxes take.
    static constexpr int kTextLength = 16;

    static void Create(FrontEndScreenContext* fe, int displayMode);
    // The menu opens with the dialog's root alone, in its place among the
    // screens and sized as its picture; the picture, the boxes and the
    // buttons are built when it is first shown (BuildControls, from Show),
    // as Create would have.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    // Shows the dialog, building it first when it was never shown.
    static void Show(FrontEndScreenContext* fe);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
    static void ShowMessage(FrontEndScreenContext* fe, const char* text);
};
