// The menu scene as the game reads it: the whole ".rsd" scene file through the
// stage's scene reader, handed to the front end the world makes.
#pragma once

#include "game/stage/scene.h"
#include "screens/menu_scene.h"

class GameWorld;

// The scene file's scene behind the menu, stepped by the menu's frames as
// the stage's scene is in play. Every menu scene WorldMenuSceneLoader makes
// holds one.
class LoadedMenuScene final : public MenuSceneContent {
  public:
    Scene scene;
    void Update(float steps) override;
    void Cull() override;
};

class WorldMenuSceneLoader : public MenuSceneLoader {
  public:
    // The world's loading bar shows the read; `world` outlives the loader.
    explicit WorldMenuSceneLoader(const GameWorld& world) : world_(world) {}
    std::unique_ptr<MenuScene> Load(uint32_t root, const char* file) override;

  private:
    const GameWorld& world_;
};
