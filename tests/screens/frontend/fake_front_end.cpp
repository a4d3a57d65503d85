/*
 * Runs the slides of the front-end tests as timers on single widgets: Slide turns a kind into a
 * callback, which gets a step number n and returns nonzero while it has more to do. Moves out use
 * the early steps and moves in use steps 11 to 20, so one screen has left before the next arrives.
 * The steps after that show or hide a control and set menuReady in the context's words. OpenMenu
 * builds the five screens on that context, and CloseMenu destroys them again.
 */
#include "tests/screens/frontend/fake_front_end.h"

#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_focus.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"

namespace screens_test {

namespace {

void MoveBy(UiManager& ui, UiHandle h, int dx, int dy) {
    UiPoint p;
    ui.SendMessage(h, UiMsgGetPosition, reinterpret_cast<UiParam>(&p), 0);
    p.x += dx;
    p.y += dy;
    ui.SendMessage(h, UiMsgSetPosition, reinterpret_cast<UiParam>(&p), 0);
}

// The slide timers run on the controls of a fake's screens (none once the
// context is taken off them).
void MarkReady(UiManager& ui, UiHandle h) {
    if (FrontEndScreenContext* c = ContextOf(ui, h)) c->Words().menuReady = 1;
}

// With n from 0 to 9 this makes ten steps of 100, 1000 units in all. SlideLater covers the same
// distance, so a control sent out and brought back lands where it began.
template <int dx, int dy>
int SlideNow(UiManager& ui, UiHandle h, int n) {
    if (n >= 10) return 0;
    MoveBy(ui, h, dx, dy);
    return 1;
}

template <int dx, int dy>
int SlideLater(UiManager& ui, UiHandle h, int n) {
    if (n >= 11 && n <= 20) MoveBy(ui, h, dx, dy);
    if (n == 22) MarkReady(ui, h);
    return n < 22;
}

// Waits for the last move of SlideLater at n 20, shows the control one step later and reports
// ready one step after that.
int ShowAfterSlide(UiManager& ui, UiHandle h, int n) {
    if (n == 21) ui.SendMessage(h, UiMsgShow, 1, 0);
    if (n == 22) MarkReady(ui, h);
    return n < 22;
}
// Hides one step after SlideNow has stopped at n 10. Unlike its neighbours it leaves menuReady
// alone.
int HideAfterSlide(UiManager& ui, UiHandle h, int n) {
    if (n == 11) ui.SendMessage(h, UiMsgShow, 0, 0);
    return n < 11;
}
int HideAfterDelay(UiManager& ui, UiHandle h, int n) {
    if (n == 21) ui.SendMessage(h, UiMsgShow, 0, 0);
    if (n == 22) MarkReady(ui, h);
    return n < 22;
}

}  // namespace

void FakeSaveSlots::SetPreviewVisible(int on) {
    // Needs owner to be set, which the FakeFrontEnd constructor does.
    owner->Words().previewShown = static_cast<uint8_t>(on != 0);
}

void FakeFrontEnd::Slide(UiHandle widget, FrontEndSlide kind) {
    TimerCallback cb = nullptr;
    switch (kind) {
        case FrontEndSlide::kLeft:
            cb = SlideNow<-100, 0>;
            break;
        case FrontEndSlide::kRight:
            cb = SlideNow<100, 0>;
            break;
        case FrontEndSlide::kUp:
            cb = SlideNow<0, -100>;
            break;
        case FrontEndSlide::kDown:
            cb = SlideNow<0, 100>;
            break;
        case FrontEndSlide::kDelayedLeft:
            cb = SlideLater<-100, 0>;
            break;
        case FrontEndSlide::kDelayedRight:
            cb = SlideLater<100, 0>;
            break;
        case FrontEndSlide::kDelayedUp:
            cb = SlideLater<0, -100>;
            break;
        case FrontEndSlide::kDelayedDown:
            cb = SlideLater<0, 100>;
            break;
        case FrontEndSlide::kShowAfterSlide:
            cb = ShowAfterSlide;
            break;
        case FrontEndSlide::kHideAfterSlide:
            cb = HideAfterSlide;
            break;
        case FrontEndSlide::kHideAfterDelay:
            cb = HideAfterDelay;
            break;
    }
    Ui().SendMessage(widget, UiMsgSetTimer, reinterpret_cast<UiParam>(cb), 0);
}

// Only switching on has an effect; a call with on = 0 changes nothing.
void FakeFrontEnd::SetMenuPreviewState(FrontEndPreviewScreen screen, int on) {
    if (screen == kPreviewLoad && on) {
        slots.SetPreviewVisible(0);
        LoadGameScreen::SelectSlot(this, -1);
    }
    if (screen == kPreviewCreation && on) {
        slots.SetPreviewVisible(1);
        SetPreviewJobAndType(1, 1);
        Words().descriptionRefreshPending = 1;
    }
}

void FakeFrontEnd::OpenMenu(int mode) {
    Ui().Resources().SetMode(mode);
    MainMenuScreen::Create(this, mode);
    ChapterScreen::Create(this, mode);
    LoadGameScreen::Create(this, mode);
    FrontEndQuizDialog::CreateFrontEnd(this, mode);
    CharacterCreationScreen::Create(this, mode);
}

void FakeFrontEnd::CloseMenu() {
    FrontEndWords& w = Words();
    for (UiHandle root : {w.mainMenuRoot, w.loadRoot, w.quizRoot, w.creationRoot, w.chapterRoot})
        Ui().DestroyWidget(root);
    // Both ends are included, so the two constants must stay the lowest and highest id of one
    // unbroken range.
    for (int id = kSoundPushButton; id <= kSoundStartGame; ++id) Ui().UnloadSound(id);
}

}  // namespace screens_test
