// A versus game mode as the game world drives it before game modes exist: it
// is started with its mode number, stepped while running, and ended.
#pragma once

class GameMode {
  public:
    void Start(int mode) {
        number = mode;
        running = 1;
    }
    // 1 when the step ended the mode.
    int Step(float /*steps*/) { return 0; }
    void End() { running = 0; }

    int number = 0;
    int running = 0;
    int phase = 0;  // 6 while a goal is shown
};
