// The notes window: the titles of the mission notes the player has earned in
// this level, the text of the chosen one and a scroll bar for long texts.
// The level's notes book decides which notes are listed and asks for texts
// through these operations; choosing a title or moving the scroll bar asks
// the book back. Opened and closed with the HUD's notes button.
#pragma once

#include <string>
#include <vector>

#include "screens/mission_notes.h"
#include "ui/ui_types.h"

class InGameScreenContext;

class NotesScreen {
  public:
    enum Control : int {
        kScrollBar = 35000,
        kTitleList = 35001,
        kFrame = 35002,
        kText = 35003,
    };
    static constexpr int kHudButton = 3;
    static constexpr int kLineHeight = 16;

    // A line written into the text since the last clear, with its y in the item.
    struct Line {
        int y;
        std::string text;
    };

    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    // Appends a title row whose value is `row`; the list shows only while the window is open.
    static void AddTitle(InGameScreenContext& cx, int row, const char* title);
    static void ClearList(InGameScreenContext& cx);
    static void ShowText(InGameScreenContext& cx, const char* text);
    // Shows the text from the wrapped line the scroll fraction (0..1) picks.
    static void ShowTextFrom(InGameScreenContext& cx, const char* text, float fraction);
    static void SetTextLine(InGameScreenContext& cx, int line, const char* text);
    static void ClearText(InGameScreenContext& cx);
    // Leaves no title highlighted or selected.
    static void ClearSelection(InGameScreenContext& cx);
    // What the HUD's notes button does: shows the window, installs its focus
    // set and leaves no title chosen.
    static void Open(InGameScreenContext& cx);
    // Hides the window and hands the focus back to the HUD's notes button.
    static void Close(InGameScreenContext& cx);
    static const std::vector<Line>& Lines(InGameScreenContext& cx);
};

// The notes window as the notes book sees it: the windows of one in-game
// context.
class NotesScreenView : public NotesView {
  public:
    explicit NotesScreenView(InGameScreenContext& context) : context_(context) {}
    void ClearList() override;
    void AddTitle(int row, const char* title) override;
    void ShowText(const char* text) override;
    void ShowTextFrom(const char* text, float fraction) override;
    void ClearSelection() override;

  private:
    InGameScreenContext& context_;
};
