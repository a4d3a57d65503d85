// How scenes are made by the engine root: the root's scene hooks, and the
// environment through which a scene uses its root's packs and Materials.
#pragma once

#include "scene/scene_environment.h"

class EngineRoot;
struct RootObjectHooks;

class RootSceneEnvironment : public SceneEnvironment {
  public:
    explicit RootSceneEnvironment(EngineRoot* root) : root_(root) {}

    DataPack* GetPack(int slot) override;
    const char* ModelFolder() const override { return "."; }
    int CreateMaterial(const MaterialDesc& desc) override;
    int AddMaterialTextures(int material, const char* texture, int frames, int mapType, int keyFlag,
                            const uint8_t key[3], const char* alphaMap) override;
    int CloneMaterial(int material) override;
    void ReleaseMaterial(int material) override;
    void AddMaterialRefs(int material, int count) override;
    int IsMaterialTranslucent(int material) const override;
    const RenderGeometryOps* GeometryOps() const override;

  private:
    EngineRoot* root_;
};

// Fills the hooks with which a root makes and destroys scene graphs.
void InstallSceneHooks(RootObjectHooks& hooks);
