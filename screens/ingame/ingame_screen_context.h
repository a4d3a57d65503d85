// What the character state, notes, game settings, quiz and result board
// windows need from the in-game screen set around them: the one focus grid
// with its pointer moves, the hand-back of the pad focus to the HUD and the
// system menu, and the world, mission notes and game mode they drive. The
// screen set implements it and installs itself; until one is installed every
// call does nothing. Their handles and open flags are the screen set's one
// record, g_gameScreenHandles. Main thread only.
#pragma once

#include <cstdint>

#include "screens/ingame/game_screen_handles.h"
#include "ui/ui_types.h"

class InGameScreenContext {
  public:
    virtual ~InGameScreenContext() = default;

    // ---- the focus grid (one set installed at a time)
    virtual void FocusHudMenu(int /*button*/) {}
    virtual void FocusCharacterState() {}
    virtual void FocusNotes() {}
    virtual void FocusSystemMenu() {}
    virtual void FocusGameQuiz() {}
    virtual void FocusGameSettings() {}
    virtual void FocusTeamBoard() {}
    // The four steps: the control id reached, or 0 without a current row.
    virtual int FocusPrevColumn() { return 0; }
    virtual int FocusNextColumn() { return 0; }
    virtual int FocusPrevRow() { return 0; }
    virtual int FocusNextRow() { return 0; }
    // The current row (-1: none) and column, the current row's length and
    // the control there (0: none).
    virtual int FocusRow() { return -1; }
    virtual int FocusColumn() { return 0; }
    virtual int FocusRowLength() { return 0; }
    virtual int FocusControl() { return 0; }
    virtual void SetFocusPosition(int /*row*/, int /*column*/) {}

    // ---- the pointer
    // Puts the pointer on the centre of a widget (nothing for handle 0).
    virtual void PointAtControl(UiHandle /*widget*/) {}
    virtual void PointAtSliderThumb(UiHandle /*slider*/) {}
    // A left-button press where the pointer is.
    virtual void PressAtPointer() {}

    // ---- the world
    // Applies gamma, music and sound (0..100 each) and keeps them in the settings file.
    virtual void SetGammaAndVolumes(int /*gamma*/, int /*music*/, int /*sound*/) {}
    // The world's sound volume, 0..1.
    virtual float SoundVolume() { return 1.0f; }
    // Saves the local player's progress (with the notice that says so).
    virtual void SaveProgress() {}
    // Cancels a trade or shop in progress and returns to the front-end menu.
    virtual void QuitToMenu() {}

    // ---- the mission notes book
    virtual void ShowNote(int /*position*/) {}
    virtual void ScrollNote(float /*fraction*/) {}

    // ---- the game mode behind the result board
    virtual void ChooseFirstOption() {}
    virtual void ChooseSecondOption() {}
    virtual void RepeatLastOption() {}
    virtual void LeaveToMenu() {}
};

namespace ingame_screen_detail {
inline InGameScreenContext g_defaultContext;
inline InGameScreenContext* g_context = nullptr;
}  // namespace ingame_screen_detail

inline void SetInGameScreenContext(InGameScreenContext* context) {
    ingame_screen_detail::g_context = context;
}
inline InGameScreenContext& InGameCtx() {
    InGameScreenContext* c = ingame_screen_detail::g_context;
    return c ? *c : ingame_screen_detail::g_defaultContext;
}
// The windows' handles and open flags: the screen set's one record.
inline GameScreenHandles& InGameW() {
    return g_gameScreenHandles;
}

// The in-game UI sounds these windows play.
constexpr int kSoundInGamePush = ingame::kSoundPush, kSoundInGameHover = ingame::kSoundMove;
constexpr int kFirstInGameSound = 5000, kLastInGameSound = 5010;

// The style record of every in-game control but the full-screen roots: pure blue is transparent.
inline const StyleRecord kGameScreenStyle{1, 0xFF0000};
