// The manager of the chat balloons, as the game world uses it before the
// toolkit exists: there are no balloons, so shutting down has nothing to do.
#pragma once

class TextBalloonManager {
  public:
    static TextBalloonManager& Instance() {
        static TextBalloonManager manager;
        return manager;
    }
    static void Shutdown() {}
};
