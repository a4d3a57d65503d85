/*
 * Lets the player pick a story chapter from a list and starts hosting it, or goes back to the load
 * screen. The root is made with the menu and the controls on the first Show, placed off screen so
 * that Show can slide them in and Hide can slide them out. Each list row carries its chapter
 * number as data, which RowChosen reads back and checks before starting the game. Handler turns
 * mouse events and keys into these actions and moves the focus between the list and the back
 * button.
 */
#include "screens/frontend/chapter_screen.h"

#include <cstring>

#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/load_game_screen.h"
#include "ui/list_box.h"

using namespace frontend;

namespace {

UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Ui().FindChild(fe->Words().chapterRoot, id);
}

bool ListHasFocus(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: nothing has the focus
    return fe->FocusFirstControl() == ChapterScreen::kList;
}

// Hide comes first but only starts the slides, so this screen is still moving out while the load
// screen is shown.
void BackToLoad(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    ChapterScreen::Hide(fe);
    LoadGameScreen::Show(fe);
    fe->FocusLoadGame();
}

// Turns a clicked row into a chapter and hosts it. A row without a valid number or a chapter that
// is not open is ignored without sound or notice.
void RowChosen(FrontEndScreenContext* fe, int index) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    // The row's own chapter number: rows of levels the data lacks are left
    // out, so a row's place is not its chapter.
    uint32_t value = 0xFFFFFFFFu;
    // The value starts as all ones, which reads as -1 when signed. If the list writes nothing, as
    // for a row that does not exist, the test below stops here.
    fe->Ui().SendMessage(w.chapterList, UiMsgListGetData, static_cast<UiParam>(index),
                         reinterpret_cast<UiParam>(&value));
    const int32_t chapter = static_cast<int32_t>(value);
    if (chapter < 0) return;
    FrontEndScreenContext& c = *fe;
    if (!c.SaveSlots().IsChapterOpen(chapter)) return;
    fe->Ui().PlaySound(kSoundStartGame, 1);
    // Hidden at once, not through Hide, since the game starts now and no slide back is wanted.
    frontend::Show(fe->Ui(), w.chapterRoot, false);
    c.HostChapterGame(chapter);
}

}  // namespace

void ChapterScreen::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

// Zeroing chapterList lets BuildControls run again for the new root, because it takes a nonzero
// list handle to mean the controls exist.
void ChapterScreen::CreateRoot(FrontEndScreenContext* fe, int /*mode*/) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    // The list of an earlier menu is a destroyed control.
    w.chapterList = 0;
    w.chapterRoot = MakeRoot(fe, 0, Handler, &kFrontEndStyle);
    frontend::Show(fe->Ui(), w.chapterRoot, false);
}

void ChapterScreen::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = w.chapterRoot;
    if (root == 0 || w.chapterList != 0) return;  // no root, or built already
    // Starts kOffScreen above its resting place; the delayed downward slide in Show brings it into
    // view.
    const UiHandle panel = MakePicture(fe->Ui(), UiTypeImage, kPicChapterPanel, Scaled(400, mode),
                                       Scaled(300, mode) - kOffScreen, kPanel, root, mode);
    MakePicture(fe->Ui(), UiTypeImage, kPicChapterImage, 0, 0, kImage, panel, mode);
    Opacity(fe->Ui(), panel, 50);

    const NameRowEntry& thumb = FrontEndPick(kPicThumb, mode);
    ListBoxShape shape;
    shape.headerHeight = 0;
    shape.rowHeight = Scaled(32, mode);
    const uint32_t look[6] = {5, 0, 0x7F7F7F, 0x7F7F00, 0x7FFFFF, 0};
    // Copies six 32-bit values, 24 bytes, so rowLook must have at least that much room.
    std::memcpy(shape.rowLook, look, sizeof look);
    shape.scrollStyle = 2;
    shape.scrollImage = thumb.name;
    shape.scrollX = Scaled(150, mode);
    shape.scrollY = 0;
    shape.scrollWidth = thumb.width;
    shape.scrollHeight = Scaled(163, mode);
    shape.scroll.flags = 2;
    shape.scroll.thumbWidth = thumb.width;
    shape.scroll.thumbHeight = thumb.height;
    shape.scroll.thumb = thumb.name;
    shape.style = &kFrontEndStyle;
    w.chapterList =
        fe->Ui().CreateWidget(UiTypeListBox, nullptr, Scaled(30, mode), Scaled(50, mode), Scaled(168, mode),
                              Scaled(182, mode), 0, kList, panel, nullptr, &shape);
    ListColumnShape column;
    column.width = Scaled(60, mode);
    column.flags = 0x20002;
    fe->Ui().SendMessage(w.chapterList, UiMsgListAddColumn, reinterpret_cast<UiParam>(&column), 0);

    FrontEndScreenContext& c = *fe;
    for (int n = 0; n < kChapterRows; ++n) {
        // Missing levels leave no gap. If only level 1 is missing, rows 0, 1 and 2 carry chapters
        // 0, 2 and 3.
        if (!c.HasLevel(n)) continue;
        const char* name = c.LevelName(n);
        AddChapterRow(fe, name ? name : "", n, 0);
    }

    // The bottom row starts kOffScreen below its resting place and slides up in Show.
    const int lineY = Scaled(644, mode) + kOffScreen, buttonY = Scaled(658, mode) + kOffScreen;
    MakePicture(fe->Ui(), UiTypeImage, kPicLine, Scaled(56, mode), lineY, kLine, root, mode);
    // Plate, highlight and button are made in this order at one position, and only the button's
    // id, kBack, is acted on in Handler.
    const UiHandle plate = MakePicture(fe->Ui(), UiTypePushButton, kPicChapterPlate, Scaled(145, mode),
                                       buttonY, kBackPlate, root, mode);
    Opacity(fe->Ui(), plate, 50);
    const UiHandle light = MakePicture(fe->Ui(), UiTypeImage, kPicBackHighlight, Scaled(145, mode), buttonY,
                                       kBackHighlight, root, mode);
    Opacity(fe->Ui(), light, 65);
    MakePicture(fe->Ui(), UiTypePushButton, kPicBackToLoad, Scaled(145, mode), buttonY, kBack, root, mode);
}

// Appends a row, ties the key to it and, when the key fits the table, records the row in
// LevelRows. A key outside 0 to 19 still gets its row in the list. A second row with the same key
// overwrites the first one's record.
void ChapterScreen::AddChapterRow(FrontEndScreenContext* fe, const char* text, int key, int flag) {
    if (fe == nullptr) return;  // no front end: nothing to do
    const UiHandle list = fe->Words().chapterList;
    int32_t n = 0;
    // Counted before the insertion: the old count is the new row's index, because the row is added
    // at the end. With two rows present, n is 2 and the third row gets the key.
    fe->Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&n), 0);
    fe->Ui().SendMessage(list, UiMsgListInsertText, static_cast<UiParam>(-1),
                         reinterpret_cast<UiParam>(text ? text : ""));
    fe->Ui().SendMessage(list, UiMsgListSetData, static_cast<UiParam>(n), static_cast<UiParam>(key));
    if (key < 0 || key >= kLevelRowCount) return;
    LevelRowRecord& r = fe->LevelRows()[key];
    // The row shows the whole text; the record keeps what fits.
    std::strncpy(r.text, text ? text : "", sizeof r.text - 1);
    r.text[sizeof r.text - 1] = '\0';
    r.key = key;
    r.flag = flag;
}

void ChapterScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id == kBack) frontend::Show(fe->Ui(), Find(fe, kBackHighlight), on != 0);
}

// Opens the screen. The controls must be built before the slides, which look them up by id.
void ChapterScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // The menu opens with the screen's root alone; its controls are built
    // the first time a player comes here.
    BuildControls(fe, w.displayMode);
    // Until something sets this again, Escape is swallowed in Handler, so the player cannot leave
    // while the screen is coming in.
    w.menuReady = 0;
    frontend::Show(fe->Ui(), w.chapterRoot, true);
    frontend::Show(fe->Ui(), Find(fe, kBackHighlight), false);
    c.Slide(Find(fe, kPanel), FrontEndSlide::kDelayedDown);
    // Relies on the ids from kLine to kBackPlate being consecutive, 12003 to 12006. The list and
    // the image are children of the panel and get no slide of their own.
    for (int id = kLine; id <= kBackPlate; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedUp);
}

void ChapterScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.menuReady = 0;
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    c.Slide(Find(fe, kPanel), FrontEndSlide::kUp);
    for (int id = kLine; id <= kBackPlate; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDown);
    // The root is hidden only after the slide; hiding it at once would take its children away
    // before they could be seen moving out.
    c.Slide(w.chapterRoot, FrontEndSlide::kHideAfterSlide);
}

int ChapterScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        if (event == UiMsgMouseEnter) {
            ui.PlaySound(kSoundButtonMove, 1);
            SetHighlight(fe, id, 1);
        } else if (event == UiMsgMouseLeave) {
            SetHighlight(fe, id, 0);
        } else if (event == UiMsgListGetSelection && id == kList) {
            // The row index arrives in lparam and is narrowed to 32 signed bits, so a -1 stays
            // negative whatever the width of UiParam.
            RowChosen(fe, static_cast<int>(static_cast<int32_t>(lparam)));
        } else if (event == UiMsgLButtonDown && id == kBack) {
            BackToLoad(fe);
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    // Read once before the switch, so the cases below decide on where the focus was before they
    // move it.
    const bool listFocus = ListHasFocus(fe);
    switch (PressedKey(wparam)) {
        // Only the back button is clicked from here; with the focus on the list, Return is
        // reported as not handled.
        case vk::kReturn:
            if (c.FocusFirstControl() == kBack) {
                c.ClickAtPointer();
                return 1;
            }
            return 0;
        case vk::kEscape:
            // Leaving by Escape takes two steps from the list: the first press moves to the back
            // button, the second returns to the load screen.
            if (w.menuReady) {
                if (listFocus)
                    c.FocusChapterBack();
                else
                    BackToLoad(fe);
            }
            return 1;
        case vk::kLeft:
        case vk::kRight:
            if (listFocus) {
                c.FocusChapterBack();
                return 1;
            }
            c.FocusChapterList();
            return 0;
        case vk::kUp:
        case vk::kDown:
            // Up and down inside the list are reported as not handled; from the back button they
            // bring the focus to the list.
            if (listFocus) return 0;
            c.FocusChapterList();
            return 1;
        default:
            return 0;
    }
}
