// The result board a versus or team game shows at its end: the game mode's
// result lines and four buttons with which the player chooses how to go on
// (the first or second option, the last choice again, or back to the menu).
// The game mode writes the lines, enables the buttons that apply and hears
// the choice back. Driven with the arrow keys and Enter.
#pragma once

#include <string>
#include <vector>

#include "ui/ui_types.h"

class InGameScreenContext;

class TeamScreen {
  public:
    enum Control : int {
        kBoard = 62000,
        kListPanel = 62001,
        kLines = 62002,
        kFirstOption = 62003,
        kSecondOption = 62004,
        kRepeatOption = 62005,
        kLeave = 62006,
        kFirstHighlight = 62007,  // 62007..62010 light up 62003..62006
    };
    static constexpr int kHudButton = 1;
    static constexpr int kLineHeight = 16;

    // A line written into the result text since the last clear, with its y in the item.
    struct Line {
        int y;
        std::string text;
    };

    // Builds the board hidden, with the second option disabled.
    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(InGameScreenContext& cx);
    static void Hide(InGameScreenContext& cx);
    static void AddLine(InGameScreenContext& cx, int line, const char* text);
    static void ClearLines(InGameScreenContext& cx);
    static void SetHighlight(InGameScreenContext& cx, int controlId, int on);
    // The game mode enables the option buttons that apply (62003..62006).
    static void EnableButton(InGameScreenContext& cx, int controlId, int on);
    static const std::vector<Line>& Lines(InGameScreenContext& cx);
};
