// The menu scene's graph and camera; the scene file is read by the loader the
// front end is handed.
#include "screens/menu_scene.h"

#include <platform/sys.h>

#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

MenuScene::~MenuScene() {
    // The loaded scene owns its graph; only a bare graph is destroyed here.
    if (content) {
        content.reset();
    } else if (scene != 0) {
        EngineRootHandle r;
        r.Set(root);
        r.DestroyScene(scene);
    }
}

void MenuScene::Step(float steps) {
    if (!content) return;
    content->Update(steps);
    content->Cull();
}

std::unique_ptr<MenuScene> EmptyMenuScene(uint32_t root) {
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
