// An in-game screen set around the five windows for the tests: the
// product's focus sets, steps and pointer moves, a system menu root to come
// back to, and a world, notes book and game mode that record what they were
// asked.
#pragma once

#include <string>
#include <vector>

#include "screens/ingame/ingame_screen_context.h"
#include "ui/ui_types.h"

namespace ingame_test {

class FakeInGameContext : public InGameScreenContext {
  public:
    explicit FakeInGameContext(UiManager& ui) : InGameScreenContext(ui) {}
    ~FakeInGameContext() override = default;

    void FocusHudMenu(int button) override;
    void FocusCharacterState() override;
    void FocusNotes() override;
    void FocusSystemMenu() override;
    void FocusGameQuiz() override;
    void FocusGameSettings() override;
    void FocusTeamBoard() override;
    int FocusPrevColumn() override;
    int FocusNextColumn() override;
    int FocusPrevRow() override;
    int FocusNextRow() override;
    int FocusRow() override;
    int FocusColumn() override;
    int FocusRowLength() override;
    int FocusControl() override;
    void SetFocusPosition(int r, int c) override;

    void PointAtControl(UiHandle widget) override;
    void PointAtSliderThumb(UiHandle slider) override;
    void PressAtPointer() override;

    void SetGammaAndVolumes(int g, int m, int s) override;
    float SoundVolume() override { return sound * 0.01f; }
    void SaveProgress() override { calls.push_back("save"); }
    void QuitToMenu() override { calls.push_back("quit"); }
    void ShowNote(int position) override { calls.push_back("note " + std::to_string(position)); }
    void ScrollNote(float fraction) override {
        calls.push_back("scroll " + std::to_string(static_cast<int>(fraction * 100.0f + 0.5f)));
    }
    void ChooseFirstOption() override { calls.push_back("first"); }
    void ChooseSecondOption() override { calls.push_back("second"); }
    void RepeatLastOption() override { calls.push_back("repeat"); }
    void LeaveToMenu() override { calls.push_back("leave"); }

    // Builds the five windows and a system menu stand-in for the display
    // mode, and hands itself to them as the screen set does.
    void CreateWindows(int mode);
    void DestroyWindows();

    // The HUD button the focus went back to (0: none yet) and the system menu set installed.
    int hudButton = 0, systemMenuFocused = 0;
    int gamma = -1, music = -1, sound = -1, applied = 0;
    std::vector<std::string> calls;
};

}  // namespace ingame_test
