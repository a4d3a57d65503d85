// The menu scene until the stage's scene loader reads scene files: an empty
// scene with its camera, so the menu frame draws (and clears) the view.
#include "screens/menu_scene.h"

#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

MenuScene::~MenuScene() {
    owner.reset();
    if (scene != 0) {
        EngineRootHandle r;
        r.Set(root);
        r.DestroyScene(scene);
    }
}

std::unique_ptr<MenuScene> LoadMenuScene(uint32_t root, const char* /*file*/) {
    if (root == 0) return nullptr;
    EngineRootHandle r;
    r.Set(root);
    auto menu = std::make_unique<MenuScene>();
    menu->root = root;
    menu->scene = r.CreateScene(1);
    if (menu->scene == 0) return nullptr;
    SceneGraphHandle scene(menu->scene);
    menu->camera = scene.CreateCamera(0);
    return menu;
}
