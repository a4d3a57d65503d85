/*
 * Runs one yes/no box for two questions, quitting the program or deleting a saved character, with
 * the shared words deciding which one is meant. The hidden root comes first and its controls on
 * the first showing. Button notifications reach FrontEndHandler, which passes clicks to Answer and
 * highlight changes to SetFrontEndHighlight. Enter clicks at the pointer, so the keyboard answers
 * through the same buttons. The caller must set quitPrompt, and selectedSave for a deletion,
 * before the question is answered, since both are read only then.
 */
#include "screens/frontend/front_end_quiz.h"

#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/load_game_screen.h"

using namespace frontend;

namespace {

UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Ui().FindChild(fe->Words().quizRoot, id);
}

void Answer(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // Any other control id returns before the box is hidden, so the question stays open.
    if (id != FrontEndQuizDialog::kYes && id != FrontEndQuizDialog::kNo) return;
    Show(fe->Ui(), w.quizRoot, false);
    if (id == FrontEndQuizDialog::kYes) {
        if (w.quitPrompt) {
            c.RequestQuit();
            return;
        }
        // With no character selected (-1) nothing is deleted, but the load screen is still reset
        // below.
        if (w.selectedSave != -1) {
            if (w.online)
                c.SaveSlots().DeleteOnline(w.selectedSave);
            else
                c.SaveSlots().Delete(w.selectedSave);
        }
        // These steps follow the deletion, so the page is shown from the slots as they are
        // afterwards. ShowPage is given the old selection; only then is slot -1 chosen, and the
        // preview and portrait are cleared last.
        LoadGameScreen::ClearInfo(fe);
        c.FocusLoadGame();
        LoadGameScreen::ShowPage(fe, w.pageStart, w.selectedSave);
        LoadGameScreen::SelectSlot(fe, -1);
        c.SaveSlots().SetPreviewVisible(0);
        LoadGameScreen::ClearSlotPortrait(fe);
        return;
    }
    // No to quitting brings the main menu back; No to deleting drops the slot selection, which
    // Escape keeps.
    if (w.quitPrompt) {
        Show(fe->Ui(), w.mainMenuRoot, true);
        c.FocusMainMenu();
    } else {
        c.FocusLoadGame();
        LoadGameScreen::SelectSlot(fe, -1);
    }
}

}  // namespace

void FrontEndQuizDialog::CreateFrontEnd(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

void FrontEndQuizDialog::CreateRoot(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    const NameRowEntry& e = FrontEndPick(kPicQuizBackground, mode);
    const UiHandle root =
        fe->Ui().CreateWidget(UiTypeImage, nullptr, Scaled(360, mode), Scaled(250, mode), e.width, e.height,
                              0, kRoot, 0, FrontEndHandler, &kFrontEndStyle);
    // The stored handle is what BuildControls, Find and Show work from later, so this must run
    // before any of them can have an effect.
    fe->Words().quizRoot = OwnRoot(fe, root);
    frontend::Show(fe->Ui(), root, false);
}

void FrontEndQuizDialog::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    const UiHandle root = fe->Words().quizRoot;
    // The question picture serves as the mark that the controls exist, which lets Show call this
    // every time without making a second set.
    if (root == 0 || Find(fe, kQuestion) != 0) return;  // no root, or built already
    UiManager& ui = fe->Ui();
    // The root's picture, drawn under the rest; it takes no pointer, so a
    // click on it reaches the root as a click on the root's own picture would.
    const UiHandle background = MakePicture(ui, UiTypeImage, kPicQuizBackground, 0, 0, 0, root, mode);
    ui.SendMessage(background, UiMsgSetMouseTransparent, 1, 0);
    Opacity(ui, background, 50);
    MakePicture(ui, UiTypeImage, kPicQuizQuestion, 0, 0, kQuestion, root, mode);
    // Each highlight is made just before its button and at the same position, so the two coincide;
    // SetFrontEndHighlight later finds it by its own id.
    const UiHandle noLight = MakePicture(ui, UiTypeImage, kPicQuizHighlight, Scaled(160, mode),
                                         Scaled(140, mode), kNoHighlight, root, mode);
    MakePicture(ui, UiTypePushButton, kPicQuizNo, Scaled(160, mode), Scaled(140, mode), kNo, root, mode);
    const UiHandle yesLight = MakePicture(ui, UiTypeImage, kPicQuizHighlight, Scaled(40, mode),
                                          Scaled(140, mode), kYesHighlight, root, mode);
    MakePicture(ui, UiTypePushButton, kPicQuizYes, Scaled(40, mode), Scaled(140, mode), kYes, root, mode);
    Opacity(ui, noLight, 65);
    Opacity(ui, yesLight, 65);
    frontend::Show(ui, root, false);
}

void FrontEndQuizDialog::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    // The mode comes from the shared words, as the caller gives none. BuildControls ends by hiding
    // the root, so the box has to be shown after it.
    BuildControls(fe, fe->Words().displayMode);
    frontend::Show(fe->Ui(), fe->Words().quizRoot, true);
}

void FrontEndQuizDialog::SetFrontEndHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id == kYes) frontend::Show(fe->Ui(), Find(fe, kYesHighlight), on != 0);
    if (id == kNo) frontend::Show(fe->Ui(), Find(fe, kNoHighlight), on != 0);
}

int FrontEndQuizDialog::FrontEndHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                        UiParam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        RouteButtonEvent(
            fe, event, id,
            [&w](FrontEndScreenContext* fe, int control) {
                // The focus goes to the box's root before the answer is carried out, because
                // Answer hides that root and may hand the focus to another screen.
                fe->Ui().SendMessage(w.quizRoot, UiMsgSetFocus, 0, 0);
                Answer(fe, control);
            },
            SetFrontEndHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const int key = PressedKey(wparam);
    if (key == vk::kReturn) {
        c.ClickAtPointer();
        return 1;
    }
    if (key == vk::kEscape) {
        // While menuReady is 0 Escape does nothing and the question stays up.
        if (!w.menuReady) return 0;
        // Escape closes the box without going through Answer: nothing is deleted and no quit is
        // requested. It returns 0, where Enter and the arrow keys return 1.
        frontend::Show(ui, w.quizRoot, false);
        if (w.quitPrompt) {
            frontend::Show(ui, w.mainMenuRoot, true);
            c.FocusMainMenu();
        } else {
            c.FocusLoadGame();  // the slot selection stays
        }
        return 0;
    }
    if (key == vk::kLeft || key == vk::kRight) {
        const int id = key == vk::kLeft ? c.FocusLeft() : c.FocusRight();
        // An id of 0 means the focus grid has no control there; the pointer then stays put, but
        // the key still returns 1.
        if (id) c.PointAtControl(w.quizRoot, id);
        return 1;
    }
    return 0;
}
