// The in-game yes/no question the system menu asks before it saves the game
// or quits to the menu. One dialog serves both questions: the save mode
// decides which question shows and what yes does. Either way the dialog
// replaces the system menu and brings it back when it goes.
#pragma once

#include "ui/ui_types.h"

class InGameScreenContext;

class QuizDialog {
  public:
    enum Control : int {
        kQuitQuestion = 40001,
        kSaveQuestion = 40002,
        kNo = 40003,
        kYes = 40004,
        kNoHighlight = 40005,
        kYesHighlight = 40006,
    };

    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void SetHighlight(InGameScreenContext& cx, int controlId, int on);
    // What the system menu's save (1) and quit (0) buttons do: replaces the
    // menu with the question and installs the dialog's focus set.
    static void Ask(InGameScreenContext& cx, int saveMode);
};
