// The engine handles the characters' on-screen followers (weapon trails,
// debug meshes, overhead plates, floating numbers) and the stage's effect
// lists draw with: the engine root, the scene graph of the current scene, the
// render view, the main 2-D layer and the scene camera. The game world keeps
// one set in its actor services and sets it when it opens and whenever the
// stage's scene changes; each is 0 until then. Whoever makes a follower hands
// it a set that outlives it. Main thread only.
#pragma once

#include <cstdint>

struct ViewHandles {
    uint32_t engineRoot = 0;
    uint32_t sceneGraph = 0;
    uint32_t renderView = 0;
    uint32_t layer2D = 0;
    uint32_t sceneCamera = 0;
};
