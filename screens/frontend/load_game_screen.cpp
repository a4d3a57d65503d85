/*
 * Shows the saved characters as a scrolling page of radio-button slots, and leads on to the
 * chapter screen, the lobby or character creation. The root is made with the menu, while the
 * controls are built on first use, because the helpers that reach a control call BuildControls
 * first. Handler receives the messages: pointer events go on to Clicked and SetHighlight, and keys
 * move the pointer or scroll the page. The shared state lives in the context's Words(): pageStart
 * is the save in the top row and selectedSave is an index into the whole list, so a row is
 * selectedSave minus pageStart.
 */
#include "screens/frontend/load_game_screen.h"

#include <string>

#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/main_menu.h"
#include "ui/slider.h"

using namespace frontend;

namespace {

// The controls, built first when the menu opened without them.
UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    LoadGameScreen::BuildControls(fe, fe->Words().displayMode);
    return fe->Ui().FindChild(fe->Words().loadRoot, id);
}

// Inset of a portrait inside its slot: a fixed 2 plus a scaled 2. BuildControls and ShowPage both
// take it from here, so a replaced portrait lands where the old one was.
int PortraitOffset(int mode) {
    return 2 + Scaled(2, mode);
}

// The slider counts 20 units per row scrolled, so callers divide by 20 to get a page start:
// position 45 means page 2.
int SliderPosition(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: none
    int32_t q = 0;
    LoadGameScreen::BuildControls(fe, fe->Words().displayMode);
    // The slider writes its answer through the pointer; q starts at 0 so that an unanswered
    // message reads as the top of the list.
    fe->Ui().SendMessage(fe->Words().slotScrollBar, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&q), 0);
    return q;
}

void SetSliderPosition(FrontEndScreenContext* fe, int q) {
    if (fe == nullptr) return;  // no front end: nothing to do
    LoadGameScreen::BuildControls(fe, fe->Words().displayMode);
    fe->Ui().SendMessage(fe->Words().slotScrollBar, UiMsgSetSliderPos, static_cast<UiParam>(q), 0);
}

void PointAt(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    // Id 0 means there is nowhere to go, and the pointer stays where it is.
    if (id) fe->PointAtControl(fe->Words().loadRoot, id);
}

// Both refresh bytes share one counter: the page refills every fifth call
// until the counter passes 30.
void RunRefresh(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    if (!w.loadRefreshPending && !w.deleteRefreshPending) return;
    ++w.loadRefreshCounter;
    // The refills fall on counts 5, 10, 15, 20, 25 and 30, with the first save on top and no slot
    // checked; call 31 ends the run. A flag raised during a run joins it and does not restart the
    // count.
    if (w.loadRefreshCounter % 5 == 0) {
        LoadGameScreen::ShowPage(fe, 0, -1);
        LoadGameScreen::SelectSlot(fe, -1);
    }
    if (w.loadRefreshCounter > 30) {
        w.loadRefreshPending = 0;
        w.deleteRefreshPending = 0;
        w.loadRefreshCounter = 0;
    }
}

// Receives the id of a clicked control from RouteButtonEvent. Slots are handled first as a range,
// and the remaining buttons go through the switch; an unknown id does nothing.
void Clicked(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (id >= LoadGameScreen::kSlot && id < LoadGameScreen::kSlot + LoadGameScreen::kRows) {
        LoadGameScreen::SelectSlot(fe, id);
        // Turns the row into a list index: with pageStart 2, a click on kSlot + 1 selects save 3.
        w.selectedSave = w.pageStart + (id - LoadGameScreen::kSlot);
        c.SaveSlots().Show(w.selectedSave);
        return;
    }
    switch (id) {
        case LoadGameScreen::kBack:
            // Unchecks the slots and drops their frames before the screen slides out, so none is
            // still checked when it is opened again.
            LoadGameScreen::SelectSlot(fe, -1);
            LoadGameScreen::Hide(fe);
            MainMenuScreen::Show(fe);
            c.FocusMainMenu();
            break;
        case LoadGameScreen::kDelete:
            // Deleting needs a save on preview; without one only a notice appears and the dialog
            // stays closed.
            if (!w.previewShown) {
                c.ShowNotice(66);
                break;
            }
            // Set before the dialog opens, because the dialog is shared and this word tells its
            // uses apart.
            w.quitPrompt = 0;
            FrontEndQuizDialog::Show(fe);
            c.FocusQuizDialog();
            break;
        case LoadGameScreen::kNewCharacter:
            // The limit depends on the kind of game, so it is fetched again on each click. A count
            // equal to the limit already refuses: with a limit of 10, the tenth save is the last.
            w.slotLimit = c.SaveLimit(w.gameKind);
            if (c.SaveSlots().Count() >= w.slotLimit) {
                c.ShowNotice(84);
                break;
            }
            LoadGameScreen::Hide(fe);
            CharacterCreationScreen::Show(fe);
            c.FocusCharacterCreation();
            c.SetPreviewCharacter(1, 1, 0, 0);
            break;
        case LoadGameScreen::kStart:
            if (!w.previewShown) {
                c.ShowNotice(77);
                break;
            }
            LoadGameScreen::Hide(fe);
            // The same button serves two routes: toLobby sends the player to the lobby, otherwise
            // the chapter screen comes next.
            if (w.toLobby) {
                c.ShowLobby();
                c.FocusLobby(0);
            } else {
                ChapterScreen::Show(fe);
                c.FocusChapterBack();
            }
            break;
        default:
            break;
    }
}

}  // namespace

// The order matters: CreateRoot zeroes slotScrollBar and makes the root, and BuildControls returns
// without building unless both have happened.
void LoadGameScreen::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

void LoadGameScreen::CreateRoot(FrontEndScreenContext* fe, int /*mode*/) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    // The scroll bar of an earlier menu is a destroyed control.
    w.slotScrollBar = 0;
    w.loadRoot = MakeRoot(fe, 0, Handler, nullptr);
    frontend::Show(fe->Ui(), w.loadRoot, false);
    // The saves are read with the menu, as before: what changes them
    // (a new character, a deletion) works on this list whether or not the
    // page has been built yet.
    fe->SaveSlots().Clear();
    fe->SaveSlots().ScanFolder();
}

void LoadGameScreen::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = w.loadRoot;
    // Built already (the scroll bar is made before anything below reaches
    // the controls through Find), or no root.
    if (root == 0 || w.slotScrollBar != 0) return;
    const UiHandle background =
        MakePicture(fe->Ui(), UiTypeImage, kPicLoadBackground, 0, 0, kBackground, root, mode);
    Opacity(fe->Ui(), background, 50);
    // Controls are placed off screen on the side they enter from: the panel to the left, the slot
    // column to the right and the bottom buttons below. The slides in Show bring them in, so an
    // offset and its slide direction must be changed together.
    MakePicture(fe->Ui(), UiTypeImage, kPicLoadPanel, Scaled(56, mode) - kOffScreen, Scaled(67, mode), kPanel,
                root, mode);
    w.layoutX = Scaled(526, mode) + kOffScreen;
    // Rows are 62 apart before scaling, so row 2 sits at 67 + 124 = 191. Frame and slot button
    // share the same position, which lets the frame outline its slot.
    for (int k = 0; k < kRows; ++k)
        MakePicture(fe->Ui(), UiTypeImage, kPicSlotFrame, w.layoutX, Scaled(67 + 62 * k, mode), kFrame + k,
                    root, mode);
    for (int k = 0; k < kRows; ++k)
        MakePicture(fe->Ui(), UiTypeRadioButton, kPicSlotButton, w.layoutX, Scaled(67 + 62 * k, mode),
                    kSlot + k, root, mode);
    for (int k = 0; k < kRows; ++k)
        fe->Ui().SendMessage(root, UiMsgAddToGroup, 0, static_cast<UiParam>(kSlot + k));
    const UiHandle info = MakePicture(fe->Ui(), UiTypeImage, kPicLoadInfo, w.layoutX, Scaled(403, mode),
                                      kInfoPanel, root, mode);
    fe->Ui().AddTextItem(info, kInfoText, Scaled(420, mode), Scaled(210, mode), kFrontEndStyle.value,
                         Scaled(5, mode), Scaled(5, mode));
    const UiHandle scrollFrame =
        MakePicture(fe->Ui(), UiTypeImage, kPicScrollFrame, Scaled(943, mode) + kOffScreen, Scaled(68, mode),
                    kScrollFrame, root, mode);
    const NameRowEntry& thumb = FrontEndPick(kPicThumb, mode);
    SliderShape shape;
    shape.flags = 2;
    shape.thumbWidth = thumb.width;
    shape.thumbHeight = thumb.height;
    shape.thumb = thumb.name;
    shape.style = &kFrontEndStyle;
    // Storing this handle is also what marks the screen as built. A Find placed above this line
    // would enter BuildControls again and start a second set of controls.
    w.slotScrollBar = fe->Ui().CreateWidget(UiTypeSlider, nullptr, Scaled(3, mode), 1,
                                            FrontEndPick(kPicScrollFrame, mode).width, Scaled(308, mode), 2,
                                            kScrollBar, scrollFrame, nullptr, &shape);
    w.layoutY = Scaled(658, mode) + kOffScreen;
    // A button and its highlight share one x and the common layoutY, so they cover each other
    // exactly.
    const struct {
        int light, lightPicture, button, buttonPicture, x;
    } bottom[4] = {
        {kBackHighlight, kPicBackMainHighlight, kBack, kPicBackMain, 56},
        {kDeleteHighlight, kPicLoadHighlight, kDelete, kPicDelete, 526},
        {kNewHighlight, kPicLoadHighlight, kNewCharacter, kPicNewCharacter, 686},
        {kStartHighlight, kPicLoadHighlight, kStart, kPicStart, 846},
    };
    for (const auto& b : bottom) {
        MakePicture(fe->Ui(), UiTypeImage, b.lightPicture, Scaled(b.x, mode), w.layoutY, b.light, root, mode);
        MakePicture(fe->Ui(), UiTypePushButton, b.buttonPicture, Scaled(b.x, mode), w.layoutY, b.button, root,
                    mode);
    }
    for (int id = kFrame; id <= kStartHighlight; ++id) Opacity(fe->Ui(), Find(fe, id), 65);
    const int p = PortraitOffset(mode);
    // Gives each slot a 1-to-1 pair of children: a portrait without a picture and a text item for
    // the name. ShowPage replaces the portraits but only writes into the text items, so those must
    // exist before it runs.
    for (int k = 0; k < kRows; ++k) {
        const UiHandle slot = Find(fe, kSlot + k);
        const UiHandle portrait =
            fe->Ui().CreateWidget(UiTypeImage, nullptr, p, p, 2, 2, 0, kPortrait + k, slot, nullptr, nullptr);
        // A click on the portrait belongs to its slot.
        fe->Ui().SendMessage(portrait, UiMsgSetMouseTransparent, 1, 0);
        fe->Ui().AddTextItem(slot, kSlotName + k, 128, 32, kFrontEndStyle.value, Scaled(128, mode),
                             Scaled(20, mode));
    }
    // ShowPage takes its mode from Words().displayMode and not from the parameter, so the two must
    // agree for the portraits to fit their slots.
    ShowPage(fe, 0, -1);
    frontend::Show(fe->Ui(), background, false);
}

// Refills the rows with the saves from pageStart on. `selected` is a list index, not a control id,
// and -1 frames no row; with pageStart 3 and selected 4, row 1 gets the frame. It neither stores
// pageStart nor checks a slot: callers set w.pageStart themselves and call SelectSlot for the
// check.
void LoadGameScreen::ShowPage(FrontEndScreenContext* fe, int pageStart, int selected) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    const int mode = w.displayMode;
    // The names use a larger font; the UI font is put back as it was found
    // rather than to a fixed size, so the page never changes the font of the
    // other screens.
    const UiFont* current = fe->Ui().font.get();
    // The face is copied and not kept as a pointer, since SetFont below may replace the font that
    // `current` points to.
    const std::string face = current ? current->face : "Arial";
    const int fontWidth = current ? current->fontWidth : 16, fontHeight = current ? current->fontHeight : 16;
    fe->Ui().SetFont("Arial", 30 - 4 * mode, 30 - 4 * mode);
    const int p = PortraitOffset(mode);
    for (int k = 0; k < kRows; ++k) {
        frontend::Show(fe->Ui(), Find(fe, kFrame + k), selected - pageStart == k);
        const UiHandle slot = Find(fe, kSlot + k);
        // The old portrait goes first, so that a slot never holds two children with the same id,
        // and the name is cleared for rows that turn out empty.
        fe->Ui().DestroyWidget(fe->Ui().FindChild(slot, kPortrait + k));
        fe->Ui().ClearItem(slot, kSlotName + k);
        FrontEndSaveSlotView entry;
        // The entry is read only when the lookup succeeded. A save whose icon has no width counts
        // as an empty row.
        const bool used = fe->SaveSlots().Entry(pageStart + k, &entry) && entry.iconWidth != 0;
        if (!used) {
            // An empty row still gets a portrait widget without a picture, so the next refill
            // finds a child under the same id to remove.
            const UiHandle empty = fe->Ui().CreateWidget(UiTypeImage, nullptr, p, p, 1, 1, 0, kPortrait + k,
                                                         slot, nullptr, nullptr);
            fe->Ui().SendMessage(empty, UiMsgSetMouseTransparent, 1, 0);
            continue;
        }
        // Both arrays are handed on as C strings; ending them here stops a completely filled one
        // from running past its last byte.
        entry.icon[sizeof entry.icon - 1] = '\0';
        entry.name[sizeof entry.name - 1] = '\0';
        const UiHandle portrait =
            fe->Ui().CreateWidget(UiTypeImage, entry.icon, p, p, entry.iconWidth, entry.iconHeight, 0,
                                  kPortrait + k, slot, nullptr, &kFrontEndStyle);
        fe->Ui().SendMessage(portrait, UiMsgSetMouseTransparent, 1, 0);
        uint32_t image = 0;
        fe->Ui().SendMessage(portrait, UiMsgGetImage, reinterpret_cast<UiParam>(&image), 0);
        // The scale is set on the image behind the portrait, because the widget was created with
        // the icon's own unscaled size.
        const float s = static_cast<float>(DisplayScale[mode]);
        UiResources::SetImageScale(image, s, s);
        // The font height is that of the larger name font, so this has to run before the font is
        // put back.
        fe->Ui().SetItemText(slot, kSlotName + k, entry.name, 0, fe->Ui().GetFontHeight());
    }
    fe->Ui().SetFont(face.c_str(), fontWidth, fontHeight);
}

// Takes a control id, not a list index. Any id outside the slots, such as -1 or 0, clears every
// check and frame.
void LoadGameScreen::SelectSlot(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;
    for (int k = 0; k < kRows; ++k) {
        const bool on = id == kSlot + k;
        fe->Ui().SendMessage(Find(fe, kSlot + k), UiMsgSetCheck, on ? 1 : 0, 0);
        frontend::Show(fe->Ui(), Find(fe, kFrame + k), on);
    }
}

// Empties the row of the selected save, or does nothing when that save is scrolled off the page.
// The row has no portrait until ShowPage makes one again.
void LoadGameScreen::ClearSlotPortrait(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    const int row = w.selectedSave - w.pageStart;
    if (row < 0 || row >= kRows) return;
    const UiHandle slot = Find(fe, kSlot + row);
    fe->Ui().DestroyWidget(fe->Ui().FindChild(slot, kPortrait + row));
    fe->Ui().ClearItem(slot, kSlotName + row);
}

void LoadGameScreen::SetInfoLine(FrontEndScreenContext* fe, int line, const char* text) {
    if (fe == nullptr) return;
    fe->Ui().SetItemText(Find(fe, kInfoPanel), kInfoText, text, 0, fe->Ui().GetFontHeight() + 16 * line);
}

void LoadGameScreen::ClearInfo(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;
    fe->Ui().ClearItem(Find(fe, kInfoPanel), kInfoText);
}

void LoadGameScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id >= kSlot && id < kSlot + kRows) {
        const UiHandle frame = Find(fe, kFrame + (id - kSlot));
        if (on) {
            frontend::Show(fe->Ui(), frame, true);
            return;
        }
        // A checked slot keeps its frame when the pointer leaves it.
        int32_t checked = 0;
        fe->Ui().SendMessage(Find(fe, id), UiMsgGetCheck, reinterpret_cast<UiParam>(&checked), 0);
        if (!checked) frontend::Show(fe->Ui(), frame, false);
        return;
    }
    // A button finds its highlight by its distance from kBack, so the highlight ids must keep the
    // same order as the button ids.
    if (id >= kBack && id <= kStart)
        frontend::Show(fe->Ui(), Find(fe, kBackHighlight + (id - kBack)), on != 0);
}

void LoadGameScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    BuildControls(fe, w.displayMode);
    // Escape is ignored while this is 0, so the screen cannot be left by key in the middle of its
    // slide. Hide clears it for the same reason.
    w.menuReady = 0;
    frontend::Show(fe->Ui(), w.loadRoot, true);
    // Frames and highlights start hidden; they appear again through SelectSlot, ShowPage or
    // SetHighlight.
    for (int id = kFrame; id <= kStartHighlight; ++id) frontend::Show(fe->Ui(), Find(fe, id), false);
    for (int id = kSlot; id <= kFrame + kRows - 1; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedLeft);
    c.Slide(Find(fe, kScrollFrame), FrontEndSlide::kDelayedLeft);
    c.Slide(Find(fe, kInfoPanel), FrontEndSlide::kDelayedLeft);
    for (int id = kBackHighlight; id <= kStart; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedUp);
    c.Slide(Find(fe, kPanel), FrontEndSlide::kDelayedRight);
    frontend::Show(fe->Ui(), Find(fe, kBackground), false);
    c.Slide(Find(fe, kBackground), FrontEndSlide::kShowAfterSlide);
    c.SetMenuPreviewState(kPreviewLoad, 1);
}

void LoadGameScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.menuReady = 0;
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    frontend::Show(fe->Ui(), Find(fe, kBackground), false);
    for (int id = kSlot; id <= kFrame + kRows - 1; ++id) c.Slide(Find(fe, id), FrontEndSlide::kRight);
    c.Slide(Find(fe, kScrollFrame), FrontEndSlide::kRight);
    c.Slide(Find(fe, kInfoPanel), FrontEndSlide::kRight);
    for (int id = kBackHighlight; id <= kStart; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDown);
    c.Slide(Find(fe, kPanel), FrontEndSlide::kLeft);
    // The root is hidden through the slide and not at once, since hiding it here would take the
    // controls away before they had slid out.
    c.Slide(w.loadRoot, FrontEndSlide::kHideAfterSlide);
    c.SetMenuPreviewState(kPreviewLoad, 0);
}

int LoadGameScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                            UiParam lparam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    // The refresh has no timer of its own: it advances by one with each message that arrives here,
    // whatever the message is.
    RunRefresh(fe);
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        if (event == UiMsgSliderDrag && id == kScrollBar) {
            // Dragging within the same 20 units keeps the page and skips the refill: positions 40
            // to 59 all give page 2.
            const int page = SliderPosition(fe) / 20;
            if (page != w.pageStart) {
                w.pageStart = page;
                ShowPage(fe, page, w.selectedSave);
                // The check follows the save and not the row: save 4 on page 3 is kSlot + 1. A
                // save above the page gives 0, and one below it gives an id past the last slot, so
                // neither checks a row.
                SelectSlot(fe, w.selectedSave < page ? 0 : w.selectedSave - page + kSlot);
            }
        } else {
            RouteButtonEvent(fe, event, id, Clicked, SetHighlight);
        }
        (void)lparam;
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const int key = PressedKey(wparam);
    const int s = w.selectedSave;
    switch (key) {
        // The arrow keys move the pointer itself onto a control, so Return only has to click where
        // it stands.
        case vk::kReturn:
            c.ClickAtPointer();
            return 1;
        case vk::kEscape:
            if (w.menuReady) {
                Hide(fe);
                MainMenuScreen::Show(fe);
                c.FocusMainMenu();
            }
            return 1;
        case vk::kLeft:
            PointAt(fe, c.FocusLeft());
            return 1;
        case vk::kRight:
            PointAt(fe, c.FocusRight());
            return 1;
        case vk::kUp:
            // On the top row with saves above, the page scrolls and the focus stays; otherwise the
            // focus moves up.
            if (c.FocusRow() == 0 && w.pageStart > 0) {
                const int p = w.pageStart;
                // After scrolling up, a save sits one row lower: save 3 on page 2 was row 1 and
                // becomes row 2, kSlot + 2. From row 4 it leaves the page, and kPanel, which is no
                // slot, clears the checks.
                SelectSlot(fe, s - p < 4 ? s - p + kSlot + 1 : kPanel);
                --w.pageStart;
                ShowPage(fe, w.pageStart, s);
                // ShowPage framed only the selected save; the top row is framed as well because
                // the keyboard focus is still on it.
                frontend::Show(ui, Find(fe, kFrame), true);
                SetSliderPosition(fe, SliderPosition(fe) - 20);
            } else {
                frontend::Show(ui, Find(fe, kFrame), false);
                PointAt(fe, c.FocusUp());
            }
            return 0;
        case vk::kDown:
            if (c.FocusRow() == kRows - 1) {
                // 5 is the furthest page start that Down scrolls to. From there the focus leaves
                // the list for the Back button, and the last row gives up its frame.
                if (w.pageStart == 5) {
                    c.SetFocusRow(kRows);
                    PointAt(fe, kBack);
                    frontend::Show(ui, Find(fe, kFrame + kRows - 1), false);
                } else {
                    const int p = w.pageStart;
                    // Scrolling down moves a save one row up, to s - p - 1. The sum reaches that
                    // slot only while kPanel is the id directly before kSlot.
                    SelectSlot(fe, s > p ? s - p + kPanel : kPanel);
                    ++w.pageStart;
                    ShowPage(fe, w.pageStart, s);
                    frontend::Show(ui, Find(fe, kFrame + kRows - 1), true);
                    // One row is 20 units, in step with the division in the drag case: 45 on page
                    // 2 becomes 65, which is page 3.
                    SetSliderPosition(fe, SliderPosition(fe) + 20);
                }
            } else {
                PointAt(fe, c.FocusDown());
            }
            return 0;
        default:
            return 0;
    }
}
