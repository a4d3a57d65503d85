// The menu scene: the whole scene file read into a new scene graph, its
// camera, and the "NOBCAM" object whose character carries the camera.
#include "screens/menu_scene.h"

#include <platform/sys.h>

#include "engine/core/engine_facade.h"
#include "game/stage/scene.h"
#include "scene/scene_facade.h"

MenuScene::~MenuScene() {
    // The loaded scene owns its graph; only a bare graph is destroyed here.
    if (owner) {
        owner.reset();
    } else if (scene != 0) {
        EngineRootHandle r;
        r.Set(root);
        r.DestroyScene(scene);
    }
}

std::unique_ptr<MenuScene> LoadMenuScene(uint32_t root, const char* file) {
    if (root == 0 || file == nullptr) return nullptr;
    auto loaded = std::make_shared<Scene>();
    if (!loaded->Load(root, file, "menu")) {
        plat::DebugPrintf("Error: LoadMenuScene(): \"%s\" does not load\n", file);
        return nullptr;
    }
    auto menu = std::make_unique<MenuScene>();
    menu->root = root;
    menu->scene = loaded->graphHandle;
    menu->camera = loaded->cameraHandle;
    menu->cameraNode = loaded->FindObjectNode("NOBCAM");
    menu->cameraCharacter = menu->cameraNode != 0 ? loaded->FindObjectCharacter("NOBCAM") : 0;
    menu->owner = std::move(loaded);
    return menu;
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
