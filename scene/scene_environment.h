// What a scene needs of the engine root that owns it: the data packs and
// folder its models are found in, and the Material operations its parts use.
// The root hands each scene one of these; tests hand in their own.
#pragma once

#include <cstdint>

class DataPack;
struct RenderGeometryOps;

// Arguments of a Material made from one texture (or none): a null or "NULL"
// texture gives an untextured Material; frames > 0 asks for a numbered set.
struct MaterialDesc {
    const char* texture = nullptr;
    int frames = 0;
    float ambient[3] = {0.7f, 0.7f, 0.7f};
    float diffuse[3] = {1.0f, 1.0f, 1.0f};
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    float power = 20.0f;
    int keyFlag = 0;
    uint8_t key[3] = {0, 0, 0};
    const char* alphaMap = nullptr;
    int option1 = 0;
    int option2 = 0;
};

class SceneEnvironment {
  public:
    virtual ~SceneEnvironment() = default;

    // Pack slot 1 (models) or 5 (characters, skins, motions); null when none.
    virtual DataPack* GetPack(int slot) = 0;
    // Folder searched for loose model files.
    virtual const char* ModelFolder() const = 0;

    // Material index, or -1 when the Material cannot be made. A new Material
    // has one user (its reference count 0).
    virtual int CreateMaterial(const MaterialDesc& desc) = 0;
    // Adds one texture layer; 1/0.
    virtual int AddMaterialTextures(int material, const char* texture, int frames, int mapType, int keyFlag,
                                    const uint8_t key[3], const char* alphaMap) = 0;
    // A new Material sharing the textures; -1 when the index names none.
    virtual int CloneMaterial(int material) = 0;
    // Drops one user; the last one destroys the Material.
    virtual void ReleaseMaterial(int material) = 0;
    virtual void AddMaterialRefs(int material, int count) = 0;
    // 1 when the Material carries a colour-keyed or alpha-mapped texture.
    virtual int IsMaterialTranslucent(int material) const = 0;
    // The renderer's operations on a node's render geometry; null when
    // nothing draws this scene (its nodes then keep no render geometry).
    virtual const RenderGeometryOps* GeometryOps() const = 0;
};
