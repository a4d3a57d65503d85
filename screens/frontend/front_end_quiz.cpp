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
    if (id != FrontEndQuizDialog::kYes && id != FrontEndQuizDialog::kNo) return;
    Show(fe->Ui(), w.quizRoot, false);
    if (id == FrontEndQuizDialog::kYes) {
        if (w.quitPrompt) {
            c.RequestQuit();
            return;
        }
        if (w.selectedSave != -1) {
            if (w.online)
                c.SaveSlots().DeleteOnline(w.selectedSave);
            else
                c.SaveSlots().Delete(w.selectedSave);
        }
        LoadGameScreen::ClearInfo(fe);
        c.FocusLoadGame();
        LoadGameScreen::ShowPage(fe, w.pageStart, w.selectedSave);
        LoadGameScreen::SelectSlot(fe, -1);
        c.SaveSlots().SetPreviewVisible(0);
        LoadGameScreen::ClearSlotPortrait(fe);
        return;
    }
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
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = MakePicture(fe->Ui(), UiTypeImage, kPicQuizBackground, Scaled(360, mode),
                                      Scaled(250, mode), kRoot, 0, mode, FrontEndHandler);
    fe->Ui().SetContext(root, fe);
    w.quizRoot = root;
    Opacity(fe->Ui(), root, 50);
    MakePicture(fe->Ui(), UiTypeImage, kPicQuizQuestion, 0, 0, kQuestion, root, mode);
    const UiHandle noLight = MakePicture(fe->Ui(), UiTypeImage, kPicQuizHighlight, Scaled(160, mode),
                                         Scaled(140, mode), kNoHighlight, root, mode);
    MakePicture(fe->Ui(), UiTypePushButton, kPicQuizNo, Scaled(160, mode), Scaled(140, mode), kNo, root,
                mode);
    const UiHandle yesLight = MakePicture(fe->Ui(), UiTypeImage, kPicQuizHighlight, Scaled(40, mode),
                                          Scaled(140, mode), kYesHighlight, root, mode);
    MakePicture(fe->Ui(), UiTypePushButton, kPicQuizYes, Scaled(40, mode), Scaled(140, mode), kYes, root,
                mode);
    Opacity(fe->Ui(), noLight, 65);
    Opacity(fe->Ui(), yesLight, 65);
    Show(fe->Ui(), root, false);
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
        if (!w.menuReady) return 0;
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
        if (id) c.PointAtControl(w.quizRoot, id);
        return 1;
    }
    return 0;
}
