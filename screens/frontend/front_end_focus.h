// Keyboard and controller focus of the front-end screens: a grid of control
// ids per screen. Keys never draw a focus frame; they move the pointer onto
// the chosen control (and Enter clicks there). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "screens/frontend/character_creation.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/frontend/main_menu.h"
#include "ui/ui_types.h"

class FrontEndScreenContext;

// The parent in which control `id` of the current screen lies, for pointing.
using FocusParentFn = UiHandle (*)(FrontEndScreenContext* fe, int id);

// The parents of the screens whose controls do not all lie in the root.
namespace MenuSettingsScreen {
UiHandle FocusParent(FrontEndScreenContext* fe, int id);
}

// The common key step of the front-end handlers for a UiMsgInputPreview
// record, on `fe`'s grid: Enter clicks at the pointer (swallowed), Left/Right move within the
// row (swallowed), Up/Down between rows (passed on); `parent` finds a
// control's parent. Esc and other keys are the screen's: returns -1 for
// them so the screen decides; else the handler's result (0 or 1).
int FrontEndFocusKey(FrontEndScreenContext* fe, const UiInputRecord* input, FocusParentFn parent);
