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
    static int FrontEndHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                               UiParam lparam);
    static void SetFrontEndHighlight(FrontEndScreenContext* fe, int controlId, int on);
};
