/*
 * Builds the notes window, a list of titles beside a text panel with a scroll bar, and fills both.
 * Picking a title makes the handler read the number stored with that list row and pass it to the
 * context, and dragging the slider passes on a fraction. Text to display is wrapped into lines,
 * and each line is written both to the panel and to the context's NoteLines. Create has to run
 * first, since the other functions work on the handles it stores.
 */
#include "screens/ingame/notes_screen.h"

#include <cstring>

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"
#include "ui/list_box.h"

using namespace ingame;

namespace {

void WriteLines(InGameScreenContext& cx, const std::vector<std::string>& lines) {
    // Lines are numbered from 0 and added to what is there, so callers run ClearText first.
    for (size_t i = 0; i < lines.size(); ++i)
        NotesScreen::SetTextLine(cx, static_cast<int>(i), lines[i].c_str());
}

}  // namespace

void NotesScreen::Create(InGameScreenContext& cx, int mode) {
    GameScreenHandles& w = cx.Windows();
    cx.NoteLines().clear();
    const UiHandle root = MakePicture(cx.Ui(), UiTypeImage, kPicNotesBackground, Scaled(630, mode),
                                      Scaled(262, mode), 0, 0, mode, Handler);
    w.notesRoot = root;
    Opacity(cx.Ui(), root, 50);
    MakePicture(cx.Ui(), UiTypeImage, kPicNotesFrame, 0, 0, kFrame, root, mode);

    const NameRowEntry& thumb = InGameWindowPick(kPicNotesThumb, mode);
    ListBoxShape shape;
    shape.headerHeight = 0;
    shape.rowHeight = Scaled(32, mode);
    const uint32_t look[6] = {5, 0, 0x7F7F7F, 0x7F7F00, 0x7FFFFF, 0};
    // Copies all six values, so rowLook must hold at least six 32-bit entries.
    std::memcpy(shape.rowLook, look, sizeof look);
    shape.scrollStyle = 2;
    shape.scrollImage = nullptr;
    shape.scrollX = Scaled(120, mode);
    shape.scrollY = Scaled(3, mode);
    shape.scrollWidth = Scaled(25, mode);
    shape.scrollHeight = Scaled(360, mode);
    shape.scroll.flags = 2;
    shape.scroll.thumbWidth = thumb.width;
    shape.scroll.thumbHeight = thumb.height;
    shape.scroll.thumb = thumb.name;
    shape.further = reinterpret_cast<uintptr_t>(&kGameScreenStyle);
    shape.style = &kGameScreenStyle;
    const NameRowEntry& listRow = InGameWindowPick(kPicNotesList, mode);
    w.notesList = cx.Ui().CreateWidget(UiTypeListBox, listRow.name, Scaled(18, mode), Scaled(18, mode),
                                       listRow.width, listRow.height, 0, kTitleList, root, nullptr, &shape);
    ListColumnShape column;
    column.width = 60;
    column.flags = 0x20002;
    cx.Ui().SendMessage(w.notesList, UiMsgListAddColumn, reinterpret_cast<UiParam>(&column), 0);

    const UiHandle panel =
        MakePicture(cx.Ui(), UiTypeImage, kPicNotesText, Scaled(180, mode), Scaled(18, mode), 0, root, mode);
    w.notesTextPanel = panel;
    MakeTextItem(cx.Ui(), panel, kText, Scaled(144, mode), Scaled(276, mode), Scaled(5, mode),
                 Scaled(5, mode));

    // The text panel's bar uses the same thumb image and size as the list's own scroll bar.
    SliderShape bar;
    bar.flags = 2;
    bar.thumbWidth = thumb.width;
    bar.thumbHeight = thumb.height;
    bar.thumb = thumb.name;
    bar.style = &kGameScreenStyle;
    w.notesScrollBar =
        cx.Ui().CreateWidget(UiTypeSlider, nullptr, Scaled(153, mode), Scaled(2, mode), Scaled(20, mode),
                             Scaled(290, mode), 2, kScrollBar, panel, nullptr, &bar);
    // The window is built hidden and stays so until Open.
    Show(cx.Ui(), root, false);
}

// The row argument is the number handed to ShowNote when the title is picked, not the position in
// the list.
void NotesScreen::AddTitle(InGameScreenContext& cx, int row, const char* title) {
    GameScreenHandles& w = cx.Windows();
    cx.Ui().SendMessage(w.notesList, UiMsgListInsertText, static_cast<UiParam>(-1),
                        reinterpret_cast<UiParam>(title ? title : ""));
    int32_t count = 0;
    cx.Ui().SendMessage(w.notesList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    // The title was inserted with position -1, which puts it at the end, so its index is the count
    // less one: after a third title the count is 3 and the number goes to row 2.
    if (count > 0)
        cx.Ui().SendMessage(w.notesList, UiMsgListSetData, static_cast<UiParam>(count - 1),
                            static_cast<UiParam>(row));
    // Titles may be added while the window is closed; the list is then hidden again and Open shows
    // it.
    Show(cx.Ui(), w.notesList, w.notesOpen != 0);
}

void NotesScreen::ClearList(InGameScreenContext& cx) {
    ClearText(cx);
    GameScreenHandles& w = cx.Windows();
    int32_t count = 0;
    cx.Ui().SendMessage(w.notesList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    // Deleting from the last row down keeps the indexes of the remaining rows unchanged.
    for (int32_t i = count - 1; i >= 0; --i)
        cx.Ui().SendMessage(w.notesList, UiMsgListDeleteRow, static_cast<UiParam>(i), 0);
}

void NotesScreen::ShowText(InGameScreenContext& cx, const char* text) {
    // Clearing comes before the empty check, so a null or empty text leaves a blank panel and not
    // the previous note.
    ClearText(cx);
    if (!text || !*text) return;
    // Cut on whole characters: a two-byte character moves whole to the next line.
    WriteLines(cx, WrapNoteText(text));
}

void NotesScreen::ShowTextFrom(InGameScreenContext& cx, const char* text, float fraction) {
    ClearText(cx);
    if (!text || !*text) return;
    WriteLines(cx, WrapNoteTextFrom(text, fraction));
}

void NotesScreen::SetTextLine(InGameScreenContext& cx, int line, const char* text) {
    const int y = cx.Ui().GetFontHeight() + kLineHeight * line;
    cx.Ui().SetItemText(cx.Windows().notesTextPanel, kText, text ? text : "", 0, y);
    // Each call appends a record, even for a line number used before, so replacing text starts
    // with ClearText.
    cx.NoteLines().push_back(Line{y, text ? text : ""});
}

void NotesScreen::ClearText(InGameScreenContext& cx) {
    // Panel and record are emptied together; clearing only one would make Lines disagree with what
    // is displayed.
    cx.Ui().ClearItem(cx.Windows().notesTextPanel, kText);
    cx.NoteLines().clear();
}

void NotesScreen::ClearSelection(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    cx.Ui().SendMessage(w.notesList, UiMsgListSetHighlight, static_cast<UiParam>(-1), 0);
    cx.Ui().SendMessage(w.notesList, UiMsgListSelect, static_cast<UiParam>(-1), 0);
}

void NotesScreen::Open(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    w.notesOpen = 1;
    cx.FocusNotes();
    Show(cx.Ui(), w.notesRoot, true);
    // Shown separately from the root because AddTitle hides the list itself while the window is
    // closed.
    Show(cx.Ui(), w.notesList, true);
    // Drops the previous pick, so the window opens with no title highlighted.
    ClearSelection(cx);
}

void NotesScreen::Close(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    w.notesOpen = 0;
    Show(cx.Ui(), w.notesRoot, false);
    cx.FocusHudMenu(kHudButton);
}

const std::vector<NotesScreen::Line>& NotesScreen::Lines(InGameScreenContext& cx) {
    // This is the live record, not a copy: the next text change alters it and can invalidate
    // references to its elements.
    return cx.NoteLines();
}

// Returns 1 only for Escape, which marks the key as used. A right press closes the window too but
// returns 0, as do notifications.
int NotesScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    GameScreenHandles& w = cx.Windows();
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        if (event == UiMsgListGetSelection && id == kTitleList) {
            // Preset to a marker that stays if the list writes no number for the row; ShowNote is
            // then not called.
            uint32_t value = 0xFFFFFFFFu;
            ui.SendMessage(w.notesList, UiMsgListGetData, lparam, reinterpret_cast<UiParam>(&value));
            if (value != 0xFFFFFFFFu) cx.ShowNote(static_cast<int>(value));
        } else if (event == UiMsgSliderDrag) {
            // The position is read from the bar itself and scaled to a fraction: 50 becomes 0.5.
            cx.ScrollNote(static_cast<float>(SliderPosition(ui, w.notesScrollBar)) * 0.01f);
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    if (IsRightPress(wparam)) {
        Close(cx);
        return 0;
    }
    if (PressedKey(wparam) == vk::kEscape) {
        Close(cx);
        return 1;
    }
    return 0;
}

// The view methods only pass their context to the NotesScreen function of the same name, so
// behaviour is changed there and not here.
void NotesScreenView::ClearList() {
    NotesScreen::ClearList(context_);
}
void NotesScreenView::AddTitle(int row, const char* title) {
    NotesScreen::AddTitle(context_, row, title);
}
void NotesScreenView::ShowText(const char* text) {
    NotesScreen::ShowText(context_, text);
}
void NotesScreenView::ShowTextFrom(const char* text, float fraction) {
    NotesScreen::ShowTextFrom(context_, text, fraction);
}
void NotesScreenView::ClearSelection() {
    NotesScreen::ClearSelection(context_);
}
