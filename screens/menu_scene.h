// The 3-D scene behind the menu: a scene graph of the engine root with the
// scene's own camera and, when the scene file has one, the "NOBCAM" node
// whose character carries the camera along its path. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

// What the scene loader keeps alive for the scene's lifetime; the menu's
// frame steps it like the stage's scene (looping characters, scrolling and
// animated textures, billboards, morphs and fades, the octree's culling).
class MenuSceneContent {
  public:
    virtual ~MenuSceneContent() = default;
    // Animates the scene's objects by `steps` 1/30-second steps.
    virtual void Update(float steps) = 0;
    // Hides what lies outside the camera's view before the scene is drawn.
    virtual void Cull() = 0;
};

struct MenuScene {
    uint32_t root = 0;
    uint32_t scene = 0;            // scene graph handle
    uint32_t camera = 0;           // the scene's camera node
    uint32_t cameraNode = 0;       // the "NOBCAM" node, 0 when the file has none
    uint32_t cameraCharacter = 0;  // its character model, 0 when none
    // The loaded scene; null for a bare graph (EmptyMenuScene), which has
    // nothing to animate.
    std::unique_ptr<MenuSceneContent> content;

    ~MenuScene();
    // One menu frame of the scene: its animation, then its culling.
    void Step(float steps);
};

// Reads a menu scene file into a new scene of a root. The screens read no
// scene file themselves: the game's scene reader implements this
// (WorldMenuSceneLoader) and the world hands it to the front end it makes.
class MenuSceneLoader {
  public:
    virtual ~MenuSceneLoader() = default;
    // Null when the root is 0 or the scene cannot be made.
    virtual std::unique_ptr<MenuScene> Load(uint32_t root, const char* file) = 0;
};

// An empty scene with its camera, for when the scene file does not load:
// drawing through its camera still clears the view.
std::unique_ptr<MenuScene> EmptyMenuScene(uint32_t root);
