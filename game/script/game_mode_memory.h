// What the versus modes keep from one match to the next: the team the
// repeat button chooses again, the score display's place for each display
// size (the developer command "/XY" moves it, with or without a match) and
// the frame count of the team window's refresh. The world owns one and hands
// it to each mode through its view (GameModeWorld::Memory). Main thread only.
#pragma once

#include <cstdint>

// Where the score display sits on a screen.
struct ScorePosition {
    int x, y;
};

class GameModeMemory {
  public:
    // 0 for 1024 pixels wide or more, 1 for 800, 2 below.
    static int SizeClass(int screenWidth) { return screenWidth >= 1024 ? 0 : screenWidth >= 800 ? 1 : 2; }

    // 0 or 1 once a team was chosen in this program, -1 before.
    int LastChoice() const { return lastChoice_; }
    void RememberChoice(int choice) { lastChoice_ = choice; }

    ScorePosition ScorePositionFor(int screenWidth) const { return scorePositions_[SizeClass(screenWidth)]; }
    void SetScorePosition(int screenWidth, ScorePosition at) { scorePositions_[SizeClass(screenWidth)] = at; }

    // True on the frames the team window rebuilds its lines: once in 31,
    // counted across windows and matches.
    bool TeamWindowRefreshDue() { return teamWindowFrames_++ % 31 == 0; }

  private:
    int32_t lastChoice_ = -1;
    ScorePosition scorePositions_[3] = {{800, 320}, {630, 260}, {460, 220}};
    int32_t teamWindowFrames_ = 0;
};
