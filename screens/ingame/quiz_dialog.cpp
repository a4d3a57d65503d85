/*
 * Runs a modal yes/no panel in front of the system menu. Create builds the widgets once and leaves
 * them hidden; Ask then picks the question, sets the open and save flags in the shared window
 * handles and moves the focus. Handler receives mouse notifications and previewed input, and
 * passes button presses to Pressed, which reads the save flag to decide what yes means. Because
 * that flag carries the meaning, Ask has to run before an answer is handled.
 */
#include "screens/ingame/quiz_dialog.h"

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"

using namespace ingame;

namespace {

UiHandle Find(InGameScreenContext& cx, int id) {
    return cx.Ui().FindChild(cx.Windows().quizPanel, id);
}

// Back to the system menu; a finished save also ends the save mode.
void GoBack(InGameScreenContext& cx, bool endSaveMode) {
    GameScreenHandles& w = cx.Windows();
    Show(cx.Ui(), w.quizRoot, false);
    Show(cx.Ui(), w.systemMenuRoot, true);
    cx.FocusSystemMenu();
    w.quizOpen = 0;
    if (endSaveMode) w.quizSaveMode = 0;
}

// No leaves quizSaveMode as it is, which does no harm because Ask writes it again each time. Yes
// in save mode saves first and then returns to the system menu; yes when quitting clears both
// flags without showing that menu again.
void Pressed(InGameScreenContext& cx, int id) {
    GameScreenHandles& w = cx.Windows();
    if (id == QuizDialog::kNo) {
        GoBack(cx, false);
    } else if (id == QuizDialog::kYes && w.quizSaveMode) {
        cx.SaveProgress();
        GoBack(cx, true);
    } else if (id == QuizDialog::kYes) {
        cx.QuitToMenu();
        w.quizSaveMode = 0;
        w.quizOpen = 0;
    }
}

}  // namespace

void QuizDialog::Create(InGameScreenContext& cx, int mode) {
    GameScreenHandles& w = cx.Windows();
    const UiHandle root = MakeScreenRoot(cx.Ui(), UiTypeImage, Handler);
    w.quizRoot = root;
    const UiHandle panel = MakePicture(cx.Ui(), UiTypeImage, kPicGameQuizBackground, Scaled(360, mode),
                                       Scaled(250, mode), 0, root, mode);
    w.quizPanel = panel;
    Opacity(cx.Ui(), panel, 50);
    // Both questions sit at the same place on the panel, so Ask must show one and hide the other.
    MakePicture(cx.Ui(), UiTypeImage, kPicGameQuizSave, 0, 0, kSaveQuestion, panel, mode);
    MakePicture(cx.Ui(), UiTypeImage, kPicGameQuizQuit, 0, 0, kQuitQuestion, panel, mode);
    Opacity(cx.Ui(),
            MakePicture(cx.Ui(), UiTypeImage, kPicGameQuizHighlight, Scaled(160, mode), Scaled(140, mode),
                        kNoHighlight, panel, mode),
            65);
    MakePicture(cx.Ui(), UiTypePushButton, kPicGameQuizNo, Scaled(160, mode), Scaled(140, mode), kNo, panel,
                mode);
    Opacity(cx.Ui(),
            MakePicture(cx.Ui(), UiTypeImage, kPicGameQuizHighlight, Scaled(40, mode), Scaled(140, mode),
                        kYesHighlight, panel, mode),
            65);
    MakePicture(cx.Ui(), UiTypePushButton, kPicGameQuizYes, Scaled(40, mode), Scaled(140, mode), kYes, panel,
                mode);
    Show(cx.Ui(), root, false);
}

void QuizDialog::SetHighlight(InGameScreenContext& cx, int id, int on) {
    // Each highlight id is its button's id plus 2: kNo 40003 gives 40005, kYes 40004 gives 40006.
    // Other ids are ignored, so the enum values must keep this distance.
    if (id == kNo || id == kYes) Show(cx.Ui(), Find(cx, id + 2), on != 0);
}

void QuizDialog::Ask(InGameScreenContext& cx, int saveMode) {
    GameScreenHandles& w = cx.Windows();
    w.quizOpen = 1;
    w.quizSaveMode = saveMode ? 1 : 0;
    Show(cx.Ui(), w.systemMenuRoot, false);
    Show(cx.Ui(), w.quizRoot, true);
    Show(cx.Ui(), Find(cx, kSaveQuestion), saveMode != 0);
    Show(cx.Ui(), Find(cx, kQuitQuestion), saveMode == 0);
    cx.FocusGameQuiz();
}

int QuizDialog::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        RouteButtonEvent(
            ui, NotifyEvent(wparam), NotifyControl(wparam), [&cx](int id) { Pressed(cx, id); },
            [&cx](int id, int on) { SetHighlight(cx, id, on); });
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    if (IsRightPress(wparam)) {
        // A right press goes back just as Escape does, but returns 0 where Escape returns 1.
        GoBack(cx, false);
        return 0;
    }
    switch (PressedKey(wparam)) {
        case vk::kEscape:
            GoBack(cx, false);
            return 1;
        case vk::kNumpad4:
        case vk::kNumpad6: {
            const int id = PressedKey(wparam) == vk::kNumpad4 ? cx.FocusPrevColumn() : cx.FocusNextColumn();
            // An id of 0 means the focus has no control to move to; the pointer then stays put and
            // the key is reported with 0.
            if (id) cx.PointAtControl(Find(cx, id));
            return id ? 1 : 0;
        }
        case vk::kNumpad5:
            cx.PressAtPointer();
            return 1;
        default:
            return 0;
    }
}
