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

    static void Create(int displayMode);
    static int Handler(UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    // Appends a title row whose value is `row`; the list shows only while the window is open.
    static void AddTitle(int row, const char* title);
    static void ClearList();
    static void ShowText(const char* text);
    // Shows the text from the wrapped line the scroll fraction (0..1) picks.
    static void ShowTextFrom(const char* text, float fraction);
    static void SetTextLine(int line, const char* text);
    static void ClearText();
    // Leaves no title highlighted or selected.
    static void ClearSelection();
    // What the HUD's notes button does: shows the window, installs its focus
    // set and leaves no title chosen.
    static void Open();
    // Hides the window and hands the focus back to the HUD's notes button.
    static void Close();
    static const std::vector<Line>& Lines();
};

// The notes window as the notes book sees it. It holds nothing, so one
// program-wide view serves every level's book.
class NotesScreenView : public NotesView {
  public:
    static NotesScreenView& Instance() {
        static NotesScreenView view;
        return view;
    }
    void ClearList() override { NotesScreen::ClearList(); }
    void AddTitle(int row, const char* title) override { NotesScreen::AddTitle(row, title); }
    void ShowText(const char* text) override { NotesScreen::ShowText(text); }
    void ShowTextFrom(const char* text, float fraction) override {
        NotesScreen::ShowTextFrom(text, fraction);
    }
    void ClearSelection() override { NotesScreen::ClearSelection(); }
};
