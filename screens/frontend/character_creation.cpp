#include "screens/frontend/character_creation.h"

#include <cstdio>
#include <cstring>

#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"
#include "ui/drag_layer.h"

using namespace frontend;

int FindForbiddenNameByte(const char* name, size_t size) {
    for (size_t i = 0; i < size && name[i]; ++i) {
        const unsigned char b = static_cast<unsigned char>(name[i]);
        if (b >= 0x80) {
            ++i;  // the trail byte of the pair
            continue;
        }
        if (b == ';' || b == '"' || b == '\'') return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Shown when no slot or save name is left for the new character (the limit text).
constexpr int kTextSlotLimit = 84;
// The words on the body type, face and body rows (Big5): "體型一", "體型二",
// "臉型 " and "服裝 " before a number counted from 1.
constexpr const char* kBodyTypeNames[2] = {"\xC5\xE9\xAB\xAC\xA4\x40", "\xC5\xE9\xAB\xAC\xA4\x47"};
constexpr const char* kFaceWord = "\xC1\x79\xAB\xAC\x20";
constexpr const char* kBodyWord = "\xAA\x41\xB8\xCB\x20";
constexpr const char* kSaveFailed = "The character could not be saved.";

UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Ui().FindChild(fe->Words().creationRoot, id);
}

void EmptyNameBox(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    fe->Ui().SendMessage(fe->Words().nameBox, UiMsgSetText, reinterpret_cast<UiParam>(""), 0);
}

void LeaveNameBox(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    w.nameBoxEditing = 0;
    fe->Ui().SendMessage(w.nameBox, UiMsgKillFocus, 0, 0);
    fe->Ui().DetachCaret(w.nameBox);
}

void BackToMainMenu(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    LeaveNameBox(fe);
    CharacterCreationScreen::Hide(fe);
    MainMenuScreen::Show(fe);
    EmptyNameBox(fe);
    fe->FocusMainMenu();
}

void BackToLoad(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    LeaveNameBox(fe);
    LoadGameScreen::Show(fe);
    CharacterCreationScreen::Hide(fe);
    EmptyNameBox(fe);
    fe->FocusLoadGame();
}

void StepJob(FrontEndScreenContext* fe, int direction) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    int job = c.PreviewJob() + direction;
    if (job < 1) job = 4;
    if (job > 4) job = 1;
    c.SetPreviewJobAndType(job, c.PreviewBodyType());
    c.ReloadPreview();
    c.SaveSlots().ShowJobDescription();
    CharacterCreationScreen::ShowChoices(fe);
}

void ToggleBodyType(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    c.SetPreviewJobAndType(c.PreviewJob(), c.PreviewBodyType() == 1 ? 2 : 1);
    c.ReloadPreview();
    CharacterCreationScreen::ShowChoices(fe);
}

// A new local character is listed and chosen at once, as a click on its row
// would: the list no longer waits for the pointer to move over it.
void SelectNewCharacter(FrontEndScreenContext* fe, int slot) {
    if (fe == nullptr) return;  // no front end: nothing to show
    FrontEndWords& w = fe->Words();
    LoadGameScreen::ShowPage(fe, w.pageStart, slot);
    // A row off the shown page is chosen all the same; its page shows it when scrolled to.
    if (slot >= w.pageStart && slot < w.pageStart + LoadGameScreen::kRows)
        LoadGameScreen::SelectSlot(fe, LoadGameScreen::kSlot + slot - w.pageStart);
    w.selectedSave = slot;
    fe->SaveSlots().Show(slot);
}

void CreateCharacter(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    char name[33] = {};
    fe->Ui().SendMessage(w.nameBox, UiMsgGetText, 32, reinterpret_cast<UiParam>(name));
    if (name[0] == '\0') {
        c.ShowNotice(64);
        return;
    }
    if (FindForbiddenNameByte(name, sizeof name) >= 0) {
        c.ShowNotice(65);
        c.DeletePopup();
        c.ShowPopup(65);
        // The new pop-up gets its full time, whatever the last one had left.
        w.popupCloseStart = -1;
        return;
    }
    // Refused before anything changes: no save name left, or no free slot.
    char saveName[16] = {};
    if (!w.online) {
        c.SaveSlots().FindFreeName(saveName, sizeof saveName);
        if (saveName[0] == '\0') {
            c.ShowNotice(kTextSlotLimit);
            return;
        }
    }
    name[CharacterCreationScreen::kNameLength] = '\0';
    const int slot =
        c.SaveSlots().Add(c.PreviewJob(), c.PreviewBodyType(), c.PreviewFace(), c.PreviewBody(), name, "");
    if (slot < 0 || slot >= FrontEndSaveSlots::kSlotCount) {
        c.ShowNotice(kTextSlotLimit);
        return;
    }
    LoadGameScreen::Show(fe);
    CharacterCreationScreen::Hide(fe);
    c.SetPlayerName(name);
    bool saved;
    if (!w.online) {
        c.SaveSlots().SetFileName(slot, saveName);
        saved = c.SaveSlots().CreateLocal(slot, saveName);
    } else {
        saved = c.SaveSlots().CreateOnline(slot);
    }
    if (!saved) {
        // The list must not show a character that has no save.
        if (!w.online) c.SaveSlots().Delete(slot);
        c.ShowNoticeText(kSaveFailed);
    }
    if (saved && !w.online) {
        SelectNewCharacter(fe, slot);
    } else {
        // The lobby answers later: the page refills a few times meanwhile.
        w.loadRefreshPending = 1;
    }
    EmptyNameBox(fe);
    c.FocusLoadGame();
}

void Clicked(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    switch (id) {
        case CharacterCreationScreen::kLeftArrow:
            StepJob(fe, -1);
            break;
        case CharacterCreationScreen::kRightArrow:
            StepJob(fe, 1);
            break;
        case CharacterCreationScreen::kLeftArrow + 1:
        case CharacterCreationScreen::kRightArrow + 1:
            ToggleBodyType(fe);
            break;
        case CharacterCreationScreen::kLeftArrow + 2:
            c.StepPreviewFace(-1);
            CharacterCreationScreen::ShowChoices(fe);
            break;
        case CharacterCreationScreen::kRightArrow + 2:
            c.StepPreviewFace(1);
            CharacterCreationScreen::ShowChoices(fe);
            break;
        case CharacterCreationScreen::kLeftArrow + 3:
            c.StepPreviewBody(-1);
            CharacterCreationScreen::ShowChoices(fe);
            break;
        case CharacterCreationScreen::kRightArrow + 3:
            c.StepPreviewBody(1);
            CharacterCreationScreen::ShowChoices(fe);
            break;
        case CharacterCreationScreen::kToMainMenu:
            BackToMainMenu(fe);
            break;
        case CharacterCreationScreen::kToLoad:
            BackToLoad(fe);
            break;
        case CharacterCreationScreen::kCreate:
            CreateCharacter(fe);
            break;
        case CharacterCreationScreen::kNamePanel:
            // The plate around the box (its caption): typing goes to the box all the same.
            c.PointAtControl(c.Words().namePanel, CharacterCreationScreen::kNameBox);
            c.ClickAtPointer();
            break;
        default:
            break;
    }
}

void RunDescriptionRefresh(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    if (!w.descriptionRefreshPending) return;
    ++w.creationRefreshCounter;
    if (w.creationRefreshCounter % 10 == 0) fe->SaveSlots().ShowJobDescription();
    if (w.creationRefreshCounter > 30) {
        w.descriptionRefreshPending = 0;
        w.creationRefreshCounter = 0;
    }
}

}  // namespace

void CharacterCreationScreen::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

void CharacterCreationScreen::CreateRoot(FrontEndScreenContext* fe, int /*mode*/) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    // The controls of an earlier menu are destroyed.
    w.creationBackground = w.namePanel = w.nameBox = 0;
    for (UiHandle& row : w.creationRows) row = 0;
    const UiHandle root = MakeRoot(fe, 0, Handler, nullptr);
    w.creationRoot = root;
    frontend::Show(fe->Ui(), root, false);
    w.popupCloseStart = -1;
    fe->Ui().SendMessage(root, UiMsgSetTimer, reinterpret_cast<UiParam>(&PopupCloseTimer), 0);
}

void CharacterCreationScreen::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = w.creationRoot;
    if (root == 0 || w.nameBox != 0) return;  // no root, or built already
    w.creationBackground =
        MakePicture(fe->Ui(), UiTypeImage, kPicCreationBackground, 0, 0, kBackground, root, mode);
    Opacity(fe->Ui(), w.creationBackground, 50);
    MakePicture(fe->Ui(), UiTypePushButton, kPicTitleBar, Scaled(56, mode), Scaled(68, mode) - kOffScreen,
                kTitleBar, root, mode);
    const int rowX = Scaled(56, mode) - kOffScreen;
    const int rowPictures[4] = {kPicJobRow, kPicBodyTypeRow, kPicFaceRow, kPicBodyRow};
    for (int k = 0; k < 4; ++k) {
        w.creationRows[k] = MakePicture(fe->Ui(), UiTypePushButton, rowPictures[k], rowX,
                                        Scaled(154 + 94 * k, mode), kJobRow + k, root, mode);
        MakePicture(fe->Ui(), UiTypePushButton, kPicLeftArrow, Scaled(4, mode), Scaled(4, mode),
                    kLeftArrow + k, w.creationRows[k], mode);
        MakePicture(fe->Ui(), UiTypePushButton, kPicRightArrow, Scaled(200, mode), Scaled(4, mode),
                    kRightArrow + k, w.creationRows[k], mode);
        // The choice's name, between the arrows and below the row's caption.
        fe->Ui().AddTextItem(w.creationRows[k], kRowValue + k, Scaled(140, mode), Scaled(24, mode),
                             kFrontEndStyle.value, Scaled(57, mode), Scaled(34, mode));
    }
    w.namePanel =
        MakePicture(fe->Ui(), UiTypeImage, kPicNamePanel, rowX, Scaled(530, mode), kNamePanel, root, mode);
    // The box fills the plate below its caption, inside the plate's frame, so
    // a click anywhere there types into it.
    const int plateWidth = FrontEndPick(kPicNamePanel, mode).width;
    w.nameBox = fe->Ui().CreateWidget(UiTypeEditBox, nullptr, Scaled(12, mode), Scaled(40, mode),
                                      plateWidth - 2 * Scaled(12, mode), Scaled(44, mode), 0, kNameBox,
                                      w.namePanel, nullptr, &kFrontEndStyle);
    fe->Ui().SendMessage(w.nameBox, UiMsgSetMaxLength, kNameLength, 0);
    const int bottomY = Scaled(658, mode) + kOffScreen;
    MakePicture(fe->Ui(), UiTypeImage, kPicLine, Scaled(56, mode), Scaled(644, mode) + kOffScreen, kLine,
                root, mode);
    const UiHandle info = MakePicture(fe->Ui(), UiTypeImage, kPicInfoPanel, Scaled(339, mode) + kOffScreen,
                                      Scaled(154, mode), kInfoPanel, root, mode);
    fe->Ui().AddTextItem(info, kInfoText, Scaled(230, mode), Scaled(470, mode), kFrontEndStyle.value,
                         Scaled(395, mode), 0);
    const struct {
        int light, lightPicture, button, buttonPicture, x;
    } bottom[3] = {
        {kToMainHighlight, kPicToMainHighlight, kToMainMenu, kPicToMain, 56},
        {kToLoadHighlight, kPicBackHighlight, kToLoad, kPicBackToLoad, 245},
        {kCreateHighlight, kPicCreateHighlight, kCreate, kPicCreate, 890},
    };
    for (const auto& b : bottom) {
        Opacity(fe->Ui(),
                MakePicture(fe->Ui(), UiTypePushButton, b.lightPicture, Scaled(b.x, mode), bottomY, b.light,
                            root, mode),
                65);
        MakePicture(fe->Ui(), UiTypePushButton, b.buttonPicture, Scaled(b.x, mode), bottomY, b.button, root,
                    mode);
    }
    frontend::Show(fe->Ui(), w.creationBackground, false);
}

int CharacterCreationScreen::PopupCloseTimer(UiManager& ui, UiHandle widget, int tick) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the timer stops
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (!c.HasPopup()) {
        w.popupCloseStart = -1;
        return 1;
    }
    if (w.popupCloseStart < 0 || tick < w.popupCloseStart) {
        w.popupCloseStart = tick;
    } else if (tick - w.popupCloseStart > kPopupTicks) {
        c.DeletePopup();
        w.popupCloseStart = -1;
    }
    return 1;
}

UiHandle CharacterCreationScreen::FocusParent(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    FrontEndWords& w = fe->Words();
    if (id >= kLeftArrow && id < kLeftArrow + 4) return w.creationRows[id - kLeftArrow];
    if (id >= kRightArrow && id < kRightArrow + 4) return w.creationRows[id - kRightArrow];
    if (id == kNameBox) return w.namePanel;
    return w.creationRoot;
}

void CharacterCreationScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id >= kToMainMenu && id <= kCreate) frontend::Show(fe->Ui(), Find(fe, id + 3), on != 0);
}

void CharacterCreationScreen::SetInfoLine(FrontEndScreenContext* fe, int line, const char* text) {
    if (fe == nullptr) return;
    fe->Ui().SetItemText(Find(fe, kInfoPanel), kInfoText, text, 0, fe->Ui().GetFontHeight() + 16 * line);
}

void CharacterCreationScreen::ClearInfo(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;
    fe->Ui().ClearItem(Find(fe, kInfoPanel), kInfoText);
}

void CharacterCreationScreen::ShowChoices(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to name
    FrontEndScreenContext& c = *fe;
    const int job = c.PreviewJob(), type = c.PreviewBodyType();
    char text[4][64];
    std::snprintf(text[0], sizeof text[0], "%s", job >= 1 && job <= 4 ? c.GameText(job - 1) : "");
    std::snprintf(text[1], sizeof text[1], "%s", type == 1 || type == 2 ? kBodyTypeNames[type - 1] : "");
    std::snprintf(text[2], sizeof text[2], "%s%d", kFaceWord, c.PreviewFace() + 1);
    std::snprintf(text[3], sizeof text[3], "%s%d", kBodyWord, c.PreviewBody() + 1);
    const FrontEndWords& w = c.Words();
    for (int k = 0; k < 4; ++k) {
        fe->Ui().ClearItem(w.creationRows[k], kRowValue + k);
        fe->Ui().SetItemText(w.creationRows[k], kRowValue + k, text[k], 0, fe->Ui().GetFontHeight());
    }
}

void CharacterCreationScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // The menu opens with the screen's root alone; its controls are built
    // the first time a player comes here.
    BuildControls(fe, w.displayMode);
    w.menuReady = 0;
    w.nameBoxEditing = 0;
    frontend::Show(fe->Ui(), w.creationRoot, true);
    for (int id = kToMainHighlight; id <= kCreateHighlight; ++id)
        frontend::Show(fe->Ui(), Find(fe, id), false);
    for (int id = kLine; id <= kCreateHighlight; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedUp);
    for (int id = kJobRow; id <= kNamePanel; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedRight);
    c.Slide(Find(fe, kTitleBar), FrontEndSlide::kDelayedDown);
    c.Slide(Find(fe, kInfoPanel), FrontEndSlide::kDelayedLeft);
    frontend::Show(fe->Ui(), w.creationBackground, false);
    c.Slide(w.creationBackground, FrontEndSlide::kShowAfterSlide);
    // A new character starts as job 1, body type 1, with its job described.
    c.SetPreviewJobAndType(1, 1);
    // Written now, not only on the handler's refresh: that runs on UI input,
    // and a player who has not moved the pointer yet saw an empty box.
    c.SaveSlots().ShowJobDescription();
    w.descriptionRefreshPending = 1;
    ShowChoices(fe);
    c.SetMenuPreviewState(kPreviewCreation, 1);
}

void CharacterCreationScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    c.DeletePopup();
    fe->Ui().DetachCaret(w.nameBox);
    w.menuReady = 0;
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    for (int id = kLine; id <= kCreateHighlight; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDown);
    for (int id = kJobRow; id <= kNamePanel; ++id) c.Slide(Find(fe, id), FrontEndSlide::kLeft);
    c.Slide(Find(fe, kTitleBar), FrontEndSlide::kUp);
    c.Slide(Find(fe, kInfoPanel), FrontEndSlide::kRight);
    frontend::Show(fe->Ui(), w.creationBackground, false);
    c.Slide(w.creationRoot, FrontEndSlide::kHideAfterSlide);
    c.SetMenuPreviewState(kPreviewCreation, 0);
}

int CharacterCreationScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                     UiParam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    RunDescriptionRefresh(fe);
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        RouteButtonEvent(fe, event, id, Clicked, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const int key = PressedKey(wparam);
    if (key < vk::kReturn || key > vk::kDown) return 0;
    switch (key) {
        case vk::kReturn:
            if (c.FocusControl() == kNameBox) {
                if (w.nameBoxEditing) {
                    LeaveNameBox(fe);
                    return 0;
                }
                w.nameBoxEditing = 1;
            }
            c.ClickAtPointer();
            return 1;
        case vk::kEscape:
            if (w.menuReady) BackToLoad(fe);
            return 1;
        case vk::kLeft:
        case vk::kRight: {
            const int id = key == vk::kLeft ? c.FocusLeft() : c.FocusRight();
            if (id) c.PointAtControl(FocusParent(fe, id), id);
            return 1;
        }
        case vk::kUp:
        case vk::kDown: {
            const int id = key == vk::kUp ? c.FocusUp() : c.FocusDown();
            if (id) c.PointAtControl(FocusParent(fe, id), id);
            return 0;
        }
        default:
            return 0;
    }
}
