// Keyboard and controller focus of the in-game windows. There is no focus
// frame: a step moves the real pointer onto the centre of the chosen control
// and injects a pointer move there, so the ordinary hover path shows where
// navigation stands, and the press key injects a left press at the pointer.
// Each window installs its set when it opens; a set replaces the previous one
// whole. Each in-game context has one grid. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/ui_types.h"

class InGameScreenContext;

class FocusGrid {
  public:
    // Replaces every row, then places the current position.
    void Install(const std::vector<std::vector<int32_t>>& newRows, int32_t row, int32_t column);

    // The steps; each returns the control id reached, 0 when there is no
    // current row (or no rows) and nothing changes. Columns wrap within the
    // row; rows wrap and clamp the column to the new row's last.
    int32_t NextColumn();
    int32_t PrevColumn();
    int32_t NextRow();
    int32_t PrevRow();
    // The id at the current position, 0 when none.
    int32_t Current() const;
    bool HasRow() const;
    int32_t RowLength() const;

    std::vector<std::vector<int32_t>> rows;
    int32_t row = 0;
    int32_t column = 0;
    std::vector<int32_t> scratch;  // empty between builds
};

// The four steps of the installed set.
int32_t FocusNextColumn(InGameScreenContext& cx);
int32_t FocusPrevColumn(InGameScreenContext& cx);
int32_t FocusNextRow(InGameScreenContext& cx);
int32_t FocusPrevRow(InGameScreenContext& cx);

// Puts the pointer on the centre of `widget` (halves truncated) and sends
// `message` there; nothing for a missing widget.
void PointAtControl(UiManager& ui, UiHandle widget, uint32_t message = UiMsgMouseMove);
// The same on a slider's thumb.
void PointAtSliderThumb(UiManager& ui, UiHandle slider, uint32_t message = UiMsgMouseMove);
// A left press where the pointer is.
void PressAtPointer(UiManager& ui);
// Points at control `id` inside `parent` when id is not 0; the step result
// as a handler's: 1 when it pointed, 0 for id 0.
int PointAtStep(UiManager& ui, UiHandle parent, int32_t id);

// The builders of every in-game set.
void FocusHudMenu(InGameScreenContext& cx, int n);
void FocusCharacterState(InGameScreenContext& cx);
void FocusNotes(InGameScreenContext& cx);
void FocusSystemMenu(InGameScreenContext& cx);
void FocusGameQuiz(InGameScreenContext& cx);
void FocusGameSettings(InGameScreenContext& cx);
void FocusTeamBoard(InGameScreenContext& cx);
void FocusBagButton(InGameScreenContext& cx);
void FocusBagButtons(InGameScreenContext& cx, int n);
void FocusBagGrid(InGameScreenContext& cx, int row, int column);
void FocusDropZone(InGameScreenContext& cx);
void FocusEquipWindow(InGameScreenContext& cx);
void FocusEquipSet(InGameScreenContext& cx, int set, uint8_t point);
void FocusExchangeGrid(InGameScreenContext& cx);
void FocusExchangeList(InGameScreenContext& cx);
void FocusExchangeButtons(InGameScreenContext& cx);
void FocusTradePartners(InGameScreenContext& cx);
void FocusTradeRequest(InGameScreenContext& cx);
void FocusAmountDialog(InGameScreenContext& cx);
