// What the character state, notes, game settings, quiz and result board
// windows need from the in-game screen set around them: the one focus grid
// with its pointer moves, the hand-back of the pad focus to the HUD and the
// system menu, and the world, mission notes and game mode they drive. The
// screen set implements it and hands itself to the windows it creates, in
// their one record with their handles and open flags (g_gameScreenHandles);
// the tests hand a fake. Main thread only.
#pragma once

#include <cstdint>

#include "screens/ingame/game_screen_handles.h"
#include "ui/ui_types.h"

class InGameScreenContext {
  public:
    virtual ~InGameScreenContext() = default;

    // ---- the focus grid (one set installed at a time)
    virtual void FocusHudMenu(int button) = 0;
    virtual void FocusCharacterState() = 0;
    virtual void FocusNotes() = 0;
    virtual void FocusSystemMenu() = 0;
    virtual void FocusGameQuiz() = 0;
    virtual void FocusGameSettings() = 0;
    virtual void FocusTeamBoard() = 0;
    // The four steps: the control id reached, or 0 without a current row.
    virtual int FocusPrevColumn() = 0;
    virtual int FocusNextColumn() = 0;
    virtual int FocusPrevRow() = 0;
    virtual int FocusNextRow() = 0;
    // The current row (-1: none) and column, the current row's length and
    // the control there (0: none).
    virtual int FocusRow() = 0;
    virtual int FocusColumn() = 0;
    virtual int FocusRowLength() = 0;
    virtual int FocusControl() = 0;
    virtual void SetFocusPosition(int row, int column) = 0;

    // ---- the pointer
    // Puts the pointer on the centre of a widget (nothing for handle 0).
    virtual void PointAtControl(UiHandle widget) = 0;
    virtual void PointAtSliderThumb(UiHandle slider) = 0;
    // A left-button press where the pointer is.
    virtual void PressAtPointer() = 0;

    // ---- the world
    // Applies gamma, music and sound (0..100 each) and keeps them in the settings file.
    virtual void SetGammaAndVolumes(int gamma, int music, int sound) = 0;
    // The world's sound volume, 0..1.
    virtual float SoundVolume() = 0;
    // Saves the local player's progress (with the notice that says so).
    virtual void SaveProgress() = 0;
    // Cancels a trade or shop in progress and returns to the front-end menu.
    virtual void QuitToMenu() = 0;

    // ---- the mission notes book
    virtual void ShowNote(int position) = 0;
    virtual void ScrollNote(float fraction) = 0;

    // ---- the game mode behind the result board
    virtual void ChooseFirstOption() = 0;
    virtual void ChooseSecondOption() = 0;
    virtual void RepeatLastOption() = 0;
    virtual void LeaveToMenu() = 0;
};

// The set that made the windows, which it hands them in their record when it
// creates them; null while no set has made any, and then a window's call
// does nothing.
inline InGameScreenContext* InGameContext() {
    return g_gameScreenHandles.context;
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
