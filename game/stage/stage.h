// The current level as the game world drives it before levels load: it is
// stepped, prepared and rendered each in-game frame and exited when the level
// is left. Nothing is loaded, so every step does nothing.
#pragma once

#include <cstdint>

class Stage {
public:
    void Update(float /*steps*/) {}
    void PrepareScene() {}
    void RenderScene(uint32_t /*view*/) {}
    void Exit() {}
};
