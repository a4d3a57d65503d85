// A scene environment for tests: Materials are counted records (no device),
// packs are what the test opens, loose models come from a folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "scene/scene_environment.h"

// A material handle is its index in the materials list. Records are marked dead but not erased, so
// a handle is not reused and a test can still inspect a material after its release.
class FakeEnvironment : public SceneEnvironment {
  public:
    struct Record {
        std::string texture;
        int frames = 0;
        int refs = 0;  // 0 = one user
        bool alive = true;
        bool translucent = false;
        std::vector<std::string> layers;
    };

    // The packs belong to the test, which must keep them alive while the scene may ask for them.
    DataPack* GetPack(int slot) override {
        return slot == 1 ? modelPack : slot == 5 ? characterPack : nullptr;
    }
    const char* ModelFolder() const override { return folder.c_str(); }

    int CreateMaterial(const MaterialDesc& desc) override {
        Record r;
        r.texture = desc.texture != nullptr ? desc.texture : "";
        r.frames = desc.frames;
        r.translucent = desc.keyFlag != 0 || desc.alphaMap != nullptr;
        materials.push_back(r);
        return static_cast<int>(materials.size()) - 1;
    }
    // A layer can make a material translucent but never opaque again.
    int AddMaterialTextures(int m, const char* texture, int, int, int keyFlag, const uint8_t*,
                            const char* alphaMap) override {
        if (!Valid(m)) return 0;
        materials[m].layers.push_back(texture != nullptr ? texture : "");
        if (keyFlag != 0 || alphaMap != nullptr) materials[m].translucent = true;
        return 1;
    }
    int CloneMaterial(int m) override {
        if (!Valid(m)) return -1;
        // Copied out first, because push_back may move the list's storage. The clone starts with
        // one user, whatever the source had.
        Record r = materials[m];
        r.refs = 0;
        materials.push_back(r);
        return static_cast<int>(materials.size()) - 1;
    }
    // With refs at 2, the first two releases count down to 0 and the third marks the record dead.
    // A further release fails Valid and does not add to releases.
    void ReleaseMaterial(int m) override {
        if (!Valid(m)) return;
        ++releases;
        if (materials[m].refs > 0)
            --materials[m].refs;
        else
            materials[m].alive = false;
    }
    void AddMaterialRefs(int m, int n) override {
        if (Valid(m)) materials[m].refs += n;
    }
    int IsMaterialTranslucent(int m) const override { return Valid(m) && materials[m].translucent ? 1 : 0; }
    const RenderGeometryOps* GeometryOps() const override { return geometryOps; }

    // A released material counts as invalid, the same as an index out of range.
    bool Valid(int m) const { return m >= 0 && m < static_cast<int>(materials.size()) && materials[m].alive; }
    // Counts materials, not users: one with refs at 3 adds 1.
    int Alive() const {
        int n = 0;
        for (const Record& r : materials) n += r.alive ? 1 : 0;
        return n;
    }

    std::vector<Record> materials;
    int releases = 0;
    DataPack* modelPack = nullptr;
    DataPack* characterPack = nullptr;
    std::string folder = ".";
    // Null: no renderer, as for a scene nothing draws.
    const RenderGeometryOps* geometryOps = nullptr;
};
