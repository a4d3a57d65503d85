// The front end's yes/no question box: whether to quit the program (from the
// main menu) or whether to delete the chosen saved character (from the load
// screen). The quit-prompt word tells the two apart.
#pragma once

#include "ui/ui_types.h"

class FrontEndScreenContext;

class FrontEndQuizDialog {
  public:
    enum Control : int {
        kRoot = 20000,
        kQuestion = 20001,
        kYes = 20002,
        kNo = 20003,
        kYesHighlight = 20004,
        kNoHighlight = 20005,
    };

    static void CreateFrontEnd(FrontEndScreenContext* fe, int displayMode);
    // The menu opens with the question's root alone, in its place among the
    // screens and sized as its picture; the picture and the buttons are built
    // when it is first asked (BuildControls, from Show), as CreateFrontEnd
    // would have.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    // Shows the question, building it first when it was never asked.
    static void Show(FrontEndScreenContext* fe);
    static int FrontEndHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                               UiParam lparam);
    static void SetFrontEndHighlight(FrontEndScreenContext* fe, int controlId, int on);
};
