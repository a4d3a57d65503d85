// The menu scene: the whole scene file read into a new scene graph, its
// camera, and the "NOBCAM" object whose character carries the camera.
#include "game/world/world_menu_scene.h"

#include <platform/sys.h>

#include "game/stage/scene.h"
#include "game/world/game_world.h"
#include "game/world/loading_bar.h"

void LoadedMenuScene::Update(float steps) {
    scene.Update(steps);
}

void LoadedMenuScene::Cull() {
    scene.CullOctree();
}

std::unique_ptr<MenuScene> WorldMenuSceneLoader::Load(uint32_t root, const char* file) {
    if (root == 0 || file == nullptr) return nullptr;
    auto content = std::make_unique<LoadedMenuScene>();
    // This plain pointer stays good after content is moved into the menu below: the move hands
    // over ownership, and the scene itself keeps its address.
    Scene* loaded = &content->scene;
    LoadingBar* bar = world_.Bar();
    if (bar != nullptr) {
        bar->ShowStandard();
        loaded->SetLoadingProgress([bar](int percent) { bar->Advance(percent); });
    }
    const bool read = loaded->Load(root, file, "menu");
    // The scene lives on inside the menu, so the callback holding the bar's pointer is dropped as
    // soon as the read ends.
    loaded->SetLoadingProgress(nullptr);
    // Filled and hidden before the result is looked at, so a failed read takes the bar down too.
    if (bar != nullptr) {
        bar->Advance(100);
        bar->Hide();
    }
    if (!read) {
        plat::DebugPrintf("Error: WorldMenuSceneLoader::Load(): \"%s\" does not load\n",
                          plat::EscapeLogText(file).c_str());
        return nullptr;
    }
    auto menu = std::make_unique<MenuScene>();
    menu->root = root;
    menu->scene = loaded->graphHandle;
    menu->camera = loaded->cameraHandle;
    menu->cameraNode = loaded->FindObjectNode("NOBCAM");
    // A file without the object leaves both handles 0; the character is looked up only once the
    // node is found.
    menu->cameraCharacter = menu->cameraNode != 0 ? loaded->FindObjectCharacter("NOBCAM") : 0;
    menu->content = std::move(content);
    return menu;
}
