/*
 * Forwards a scene's requests for packs, materials and geometry operations to the engine root it
 * was made for, and supplies the two functions through which that root creates and deletes scene
 * graphs. The environment keeps a bare pointer to the root, so the root has to outlive it. A scene
 * made here is handed its environment to own, so the two go together when the scene is deleted.
 */
#include "scene/scene_root.h"

#include <memory>

#include "engine/core/engine_root.h"
#include "engine/core/root_hooks.h"
#include "scene/scene_graph.h"

DataPack* RootSceneEnvironment::GetPack(int slot) {
    return root_->GetPack(slot);
}

int RootSceneEnvironment::CreateMaterial(const MaterialDesc& s) {
    return root_->CreateMaterial(s.texture, s.frames, s.ambient, s.diffuse, s.specular, s.power, s.emissive,
                                 s.keyFlag, s.key[0], s.key[1], s.key[2], s.alphaMap, nullptr, 0, nullptr,
                                 s.option1, s.option2);
}

int RootSceneEnvironment::AddMaterialTextures(int material, const char* texture, int frames, int mapType,
                                              int keyFlag, const uint8_t key[3], const char* alphaMap) {
    return root_->AddMaterialTextures(material, texture, frames, mapType, keyFlag, key[0], key[1], key[2],
                                      alphaMap, 0, 0);
}

int RootSceneEnvironment::CloneMaterial(int material) {
    return root_->CloneMaterial(material);
}

void RootSceneEnvironment::ReleaseMaterial(int material) {
    root_->ReleaseMaterial(material);
}

void RootSceneEnvironment::AddMaterialRefs(int material, int count) {
    ::AddMaterialRefs(material, count);
}

// A handle that finds no material counts as opaque, like a material that is not keyed.
int RootSceneEnvironment::IsMaterialTranslucent(int material) const {
    const Material* m = LookupMaterial(material);
    return m != nullptr && m->keyed ? 1 : 0;
}

const RenderGeometryOps* RootSceneEnvironment::GeometryOps() const {
    return root_->Hooks().renderGeometry;
}

namespace {

SceneGraph* CreateRootScene(EngineRoot* root, int groups) {
    auto env = std::make_unique<RootSceneEnvironment>(root);
    // The constructor gets the bare pointer and the next line the ownership. Moving the unique_ptr
    // does not move the object, so the scene's pointer stays valid.
    auto* scene = new SceneGraph(root, env.get(), groups);
    scene->OwnEnvironment(std::move(env));
    return scene;
}

void DestroyRootScene(SceneGraph* scene) {
    delete scene;
}

}  // namespace

void InstallSceneHooks(RootObjectHooks& hooks) {
    hooks.createScene = CreateRootScene;
    hooks.destroyScene = DestroyRootScene;
}
