// The current level as the game world drives it before levels load: it is
// initialised from a level-list entry, stepped, prepared and rendered each
// in-game frame and exited when the level is left. Nothing is loaded, so
// every step only keeps its state.
#pragma once

#include <cstdint>
#include <string>

class Stage {
  public:
    int Init(uint32_t /*root*/, const char* levelPath, const char* levelFile) {
        path = levelPath != nullptr ? levelPath : "";
        file = levelFile != nullptr ? levelFile : "";
        loaded = 1;
        return 1;
    }
    void RegisterBlockers() {}
    void Update(float /*steps*/) {}
    void PrepareScene() {}
    void RenderScene(uint32_t /*view*/) {}
    void Exit() { loaded = 0; }

    std::string path;
    std::string file;
    int loaded = 0;
};
