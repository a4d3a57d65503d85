// The engine handles the characters' on-screen followers (weapon trails,
// debug meshes, overhead plates, floating numbers) draw with: the engine
// root, the scene graph of the current scene, the render view, the main 2-D
// layer and the scene camera. The game world sets them when it opens and
// whenever the stage's scene changes; each is 0 until then. Main thread only.
#pragma once

#include <cstdint>

struct SharedHandles {
    uint32_t engineRoot = 0;
    uint32_t sceneGraph = 0;
    uint32_t renderView = 0;
    uint32_t layer2D = 0;
    uint32_t sceneCamera = 0;
};

// The program's one set; writable so the world can set each handle.
SharedHandles& Shared();

inline uint32_t SharedEngineRoot() {
    return Shared().engineRoot;
}
inline uint32_t SharedSceneGraph() {
    return Shared().sceneGraph;
}
inline uint32_t SharedRenderView() {
    return Shared().renderView;
}
inline uint32_t SharedLayer2D() {
    return Shared().layer2D;
}
inline uint32_t SharedSceneCamera() {
    return Shared().sceneCamera;
}
