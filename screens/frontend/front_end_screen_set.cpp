// The shared machinery of the front-end screens: words, layout, slides,
// highlights, sounds, the preview switch and the teardown.
#include "screens/frontend/front_end_screen_set.h"

#include <memory>

#include "gamedata/game_database.h"
#include "screens/front_end.h"
#include "screens/front_end_context.h"
#include "screens/ingame/screen_world.h"
#include "ui/drag_layer.h"
#include "ui/hud/notice_box.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

FrontEndScreenSet::FrontEndScreenSet(FrontEndContext* context) : context_(context) {}

FrontEndScreenSet::~FrontEndScreenSet() = default;

void FrontEndScreenSet::CreateAll(int displayMode) {
    CreateMainMenu(displayMode);
    CreateChapterScreen(displayMode);
    CreateLoadGameScreen(displayMode);
    CreateQuizDialog(displayMode);
    CreateCheckUserDialog(displayMode);
    CreateCharacterCreation(displayMode);
    CreateLobbyScreen(displayMode);
    CreateMenuSettings(displayMode);
    CreateGameOptions(displayMode);
}

// ---------------------------------------------------------------- slides

namespace {

// Reads the position and writes it back changed, so a slide is relative to wherever the control is
// now and needs no stored start point.
void MoveBy(UiManager& ui, UiHandle w, int dx, int dy) {
    UiPoint p{};
    ui.SendMessage(w, UiMsgGetPosition, reinterpret_cast<UiParam>(&p), 0);
    p.x += dx;
    p.y += dy;
    ui.SendMessage(w, UiMsgSetPosition, reinterpret_cast<UiParam>(&p), 0);
}

// `n` is the timer's tick count. Ticks 0 to 9 give ten moves of 100 pixels, 1000 in all, which is
// exactly kSlideOffset: a parked control ends at its place. Changing the step or the tick count
// alone would break that match.
int Slide(UiManager& ui, UiHandle w, int n, int dx, int dy) {
    if (n >= 10) return 0;
    MoveBy(ui, w, dx * fe::kSlideStep, dy * fe::kSlideStep);
    return 1;
}

// Ticks 0 to 10 only wait, 11 to 20 move, 21 does nothing and 22 sets menuReady and ends. An
// immediate slide started at the same time makes its last move at tick 9, so the leaving screen is
// out before the entering one starts to move.
int DelayedSlide(UiManager& ui, UiHandle w, int n, int dx, int dy) {
    FrontEndHandles none;
    // `none` is the spare record for a control without a context; a flag written to it is lost
    // when the call returns.
    FrontEndHandles& words = FrontEndWordsOr(ContextOf(ui, w), none);
    if (n >= 11 && n <= 20) MoveBy(ui, w, dx * fe::kSlideStep, dy * fe::kSlideStep);
    if (n == 22) {
        words.menuReady = 1;
        return 0;
    }
    return 1;
}

}  // namespace

int SlideLeft(UiManager& ui, UiHandle w, int n) {
    return Slide(ui, w, n, -1, 0);
}
int SlideRight(UiManager& ui, UiHandle w, int n) {
    return Slide(ui, w, n, 1, 0);
}
int SlideUp(UiManager& ui, UiHandle w, int n) {
    return Slide(ui, w, n, 0, -1);
}
int SlideDown(UiManager& ui, UiHandle w, int n) {
    return Slide(ui, w, n, 0, 1);
}
int DelayedSlideLeft(UiManager& ui, UiHandle w, int n) {
    return DelayedSlide(ui, w, n, -1, 0);
}
int DelayedSlideRight(UiManager& ui, UiHandle w, int n) {
    return DelayedSlide(ui, w, n, 1, 0);
}
int DelayedSlideUp(UiManager& ui, UiHandle w, int n) {
    return DelayedSlide(ui, w, n, 0, -1);
}
int DelayedSlideDown(UiManager& ui, UiHandle w, int n) {
    return DelayedSlide(ui, w, n, 0, 1);
}

// Moves nothing: it shows the control at tick 21, one tick after the last move of a delayed slide,
// and then reports ready at 22 as that slide does.
int ShowAfterSlide(UiManager& ui, UiHandle w, int n) {
    FrontEndHandles none;
    FrontEndHandles& words = FrontEndWordsOr(ContextOf(ui, w), none);
    if (n == 21) ui.SendMessage(w, UiMsgShow, 1, 0);
    if (n == 22) {
        words.menuReady = 1;
        return 0;
    }
    return 1;
}

// Hides at tick 11, after the ten moves of an immediate slide are done. It leaves menuReady alone,
// so something else has to set the flag for the transition to end.
int HideAfterSlide(UiManager& ui, UiHandle w, int n) {
    if (n == 11) ui.SendMessage(w, UiMsgShow, 0, 0);
    return n < 12 ? 1 : 0;
}

int HideAfterDelay(UiManager& ui, UiHandle w, int n) {
    FrontEndHandles none;
    FrontEndHandles& words = FrontEndWordsOr(ContextOf(ui, w), none);
    if (n == 21) ui.SendMessage(w, UiMsgShow, 0, 0);
    if (n == 22) {
        words.menuReady = 1;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- helpers

void FeSetTimer(UiManager& ui, UiHandle parent, int id, TimerCallback cb) {
    // Id 0 stands for the parent itself, so a child created with id 0 cannot be reached through
    // here. A child that is not found is passed over.
    const UiHandle w = id == 0 ? parent : ui.FindChild(parent, id);
    if (w) ui.SendMessage(w, UiMsgSetTimer, reinterpret_cast<UiParam>(cb), 0);
}

void FeShow(UiManager& ui, UiHandle parent, int id, int on) {
    const UiHandle w = id == 0 ? parent : ui.FindChild(parent, id);
    if (w) ui.SendMessage(w, UiMsgShow, on ? 1 : 0, 0);
}

void FeSetHighlight(UiManager& ui, UiHandle parent, int highlightId, int on) {
    FeShow(ui, parent, highlightId, on);
}

void FePlaySound(UiManager& ui, int soundId) {
    ui.PlaySound(soundId, 0);
}

void RegisterFrontEndSounds(UiManager& ui) {
    ui.LoadSound("push_button", fe::kSoundPush);
    ui.LoadSound("button_move", fe::kSoundMove);
    ui.LoadSound("interface_move", fe::kSoundInterface);
    ui.LoadSound("start_game", fe::kSoundStart);
}

void UnloadFrontEndSounds(UiManager& ui) {
    // The loop relies on the four sound ids being consecutive, 15000 to 15003. A new sound needs
    // an id inside the range, or the bounds here must change with it.
    for (int id = fe::kSoundPush; id <= fe::kSoundStart; ++id) ui.UnloadSound(id);
}

void FeBeginTransition(FrontEndScreenContext* fe) {
    FrontEndHandles none;
    FrontEndHandles& words = FrontEndWordsOr(fe, none);
    // Operations that test menuReady stay blocked from here until a delayed timer reaches tick 22.
    words.menuReady = 0;
}

// ---------------------------------------------------------------- preview and teardown

namespace {
// The context's hooks, or none while there is no context.
FrontEndScreenHooks CurrentHooks(FrontEndScreenContext* c) {
    return c != nullptr ? c->Hooks() : FrontEndScreenHooks{};
}

// An installed hook replaces the default completely: previewShown and the front end are then left
// for the hook to deal with. Without one, the flag is recorded and the front end is told directly.
void ShowPreviewCharacter(FrontEndContext& fe, int flag) {
    if (const FrontEndScreenHooks hooks = CurrentHooks(&fe); hooks.setPreviewVisible) {
        hooks.setPreviewVisible(&fe, flag);
        return;
    }
    fe.Words().previewShown = flag ? 1 : 0;
    fe.Front().ShowPreview(flag);
}
}  // namespace

// Any `screen` other than 1 takes the creation path. Switching a preview off clears its own flag
// but leaves its countdown, and it does not hide the preview character.
void SetMenuPreviewState(FrontEndContext& fe, int screen, int flag) {
    FrontEnd& front = fe.Front();
    if (screen == 1) {
        if (flag) {
            // The creation character is hidden before the load preview starts, as the two screens
            // share the preview. The slot selection is then reset with -1, if that hook is
            // installed.
            ShowPreviewCharacter(fe, 0);
            front.loadPreviewOn = 1;
            front.loadPreviewCountdown = 30;
            if (const FrontEndScreenHooks hooks = CurrentHooks(&fe); hooks.selectLoadSlot)
                hooks.selectLoadSlot(&fe, -1);
        } else {
            front.loadPreviewOn = 0;
        }
        return;
    }
    if (flag) {
        ShowPreviewCharacter(fe, 1);
        fe.Words().descriptionRefreshPending = 1;
        front.creationPreviewOn = 1;
        front.creationPreviewCountdown = 30;
        // Each entry to the creation screen starts again from job 1 and body type 1, whatever was
        // chosen on an earlier visit.
        front.job = 1;
        front.bodyType = 1;
        front.SetChatLineEnabled(1);
    } else {
        front.creationPreviewOn = 0;
        front.SetChatLineEnabled(0);
    }
}

void DetachFrontEndScreens(FrontEndScreenContext* context) {
    if (context == nullptr) return;
    // The handles are only read here, not cleared, so DestroyFrontEndScreens can still find and
    // destroy the roots afterwards.
    const FrontEndHandles& h = context->Words();
    for (UiHandle root : {h.mainMenuRoot, h.loadRoot, h.quizRoot, h.creationRoot, h.lobbyRoot, h.settingsRoot,
                          h.gameOptions[0], h.chapterRoot, h.accountRoot})
        if (root && context->Ui().ContextOf(root) == context) context->Ui().SetContext(root, nullptr);
}

void DestroyFrontEndScreens(UiManager& ui, FrontEndHandles& h) {
    // Pointers to the handles, not copies, so that the loop can zero each one in the record. Of
    // the gameOptions slots only the first is cleared; GameOptionsScreen::CreateRoot zeroes all
    // six before it builds again.
    UiHandle* const roots[9] = {&h.mainMenuRoot,   &h.loadRoot,    &h.quizRoot,
                                &h.creationRoot,   &h.lobbyRoot,   &h.settingsRoot,
                                &h.gameOptions[0], &h.chapterRoot, &h.accountRoot};
    for (UiHandle* r : roots) {
        if (*r) ui.DestroyWidget(*r);
        // A later widget may get the same handle: a screen that is not built
        // again must not destroy it.
        *r = 0;
    }
    DeleteFrontEndPopup(h);
    UnloadFrontEndSounds(ui);
}

// The box is anchored at the middle of the display's width and at the lower edge of a centred box:
// with a display 768 high and a box 100 high, y is 434, and the box spans 334 to 434.
void ShowFrontEndPopup(FrontEndHandles& words, const ScreenWorld& world, int stringId) {
    // The old box goes first, so a missing display, database or text leaves no pop-up at all, not
    // the earlier one.
    DeleteFrontEndPopup(words);
    const ScreenDisplayView* display = world.display;
    if (display == nullptr || display->Database() == nullptr) return;
    const char* text = display->Database()->GetString(stringId);
    if (text == nullptr) return;
    // The front end's handle record keeps the box until DeleteFrontEndPopup.
    MessagePopup* popup = std::make_unique<MessagePopup>(world.hud, text).release();
    // In front of the menu screens, as the other message boxes.
    popup->PlaceWithText(display->ScreenWidth() / 2, (display->ScreenHeight() + popup->Height()) / 2,
                         0x7FFFFFFF - 11);
    popup->SetVisible(1);
    words.popup = popup;
}

void DeleteFrontEndPopup(FrontEndHandles& words) {
    // Deleting a null pointer does nothing, and the pointer is cleared next, so this may be called
    // again or with no pop-up open.
    delete words.popup;
    words.popup = nullptr;
}
