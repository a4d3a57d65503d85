// The front-end screen set: the nine menu screens shown over the menu scene,
// the words they share (in their context), their layout rule, the slide timers and
// the ready flag, button highlights, the four menu sounds and the switch of
// the preview character between the load and the creation screens.
// Main thread only.
#pragma once

#include <cstdint>

#include "screens/frontend/front_end_screen_context.h"
#include "ui/ui_types.h"
#include "ui/widget_factory.h"

class FrontEndContext;
struct ScreenWorld;

// Control ids and sounds the screens share.
namespace fe {
constexpr int kSoundPush = 15000;       // "push_button": any click
constexpr int kSoundMove = 15001;       // "button_move": the pointer enters a control
constexpr int kSoundInterface = 15002;  // "interface_move": a screen slides out
constexpr int kSoundStart = 15003;      // "start_game": a chapter starts
constexpr int kSlideOffset = 1000;      // parked controls lie this far outside, in every mode
constexpr int kSlideStep = 100;         // pixels per tick, in every mode
}  // namespace fe

// The one screen-set object. The screen creators are its operations; each
// builds one screen for display mode 1..3, hidden except the main menu.
class FrontEndScreenSet : public ImageWidget {
  public:
    // Every screen it builds works on `context` (not owned; it outlives the set).
    explicit FrontEndScreenSet(FrontEndContext* context);
    ~FrontEndScreenSet() override;

    void CreateMainMenu(int displayMode);
    void CreateChapterScreen(int displayMode);
    void CreateLoadGameScreen(int displayMode);
    void CreateQuizDialog(int displayMode);
    void CreateCheckUserDialog(int displayMode);
    void CreateCharacterCreation(int displayMode);
    void CreateLobbyScreen(int displayMode);
    void CreateMenuSettings(int displayMode);
    void CreateGameOptions(int displayMode);
    // All nine in their order.
    void CreateAll(int displayMode);

    // A creator stores one scaled x (or y) here and reuses it for a column
    // (or row) of controls.
    int32_t layoutX = 0;
    int32_t layoutY = 0;

  private:
    FrontEndContext* context_;
};

// The slide timers (install with UiMsgSetTimer). An immediate slide moves
// 100 px per tick for ten ticks; a delayed one waits eleven ticks, moves for
// ten and sets the ready flag at its call 22.
int SlideLeft(UiManager& ui, UiHandle w, int n);
int SlideRight(UiManager& ui, UiHandle w, int n);
int SlideUp(UiManager& ui, UiHandle w, int n);
int SlideDown(UiManager& ui, UiHandle w, int n);
int DelayedSlideLeft(UiManager& ui, UiHandle w, int n);
int DelayedSlideRight(UiManager& ui, UiHandle w, int n);
int DelayedSlideUp(UiManager& ui, UiHandle w, int n);
int DelayedSlideDown(UiManager& ui, UiHandle w, int n);
int ShowAfterSlide(UiManager& ui, UiHandle w, int n);
int HideAfterSlide(UiManager& ui, UiHandle w, int n);
int HideAfterDelay(UiManager& ui, UiHandle w, int n);

// Small helpers every screen uses.
// Installs `cb` on the child `id` of `parent` (on `parent` itself for id 0).
void FeSetTimer(UiManager& ui, UiHandle parent, int id, TimerCallback cb);
// Shows or hides the child `id` of `parent`.
void FeShow(UiManager& ui, UiHandle parent, int id, int on);
// Shows or hides highlight `highlightId` in `parent`; the screens' SetHighlight
// operations map their button ids onto it.
void FeSetHighlight(UiManager& ui, UiHandle parent, int highlightId, int on);
void FePlaySound(UiManager& ui, int soundId);
// Registers (and unloads) the four menu sounds.
void RegisterFrontEndSounds(UiManager& ui);
void UnloadFrontEndSounds(UiManager& ui);
// Clears the ready flag: the start of every show and hide operation.
void FeBeginTransition(FrontEndScreenContext* fe);

// Screen 1 is the load screen, 0 the character creation; the preview is
// `fe`'s front end's.
void SetMenuPreviewState(FrontEndContext& fe, int screen, int flag);
// Destroys the nine roots (their timers go with them), the pop-up, and
// unloads the sounds.
void DestroyFrontEndScreens(UiManager& ui, FrontEndHandles& words);
// Takes `context` off its nine roots: their controls then change nothing.
// A root that works on another context (its handle reused) keeps it.
void DetachFrontEndScreens(FrontEndScreenContext* context);
// The message pop-up with string-table text `stringId` of `world`'s database,
// centred on its display and replacing any; nothing when the string table
// has no such text.
void ShowFrontEndPopup(FrontEndHandles& words, const ScreenWorld& world, int stringId);
void DeleteFrontEndPopup(FrontEndHandles& words);
