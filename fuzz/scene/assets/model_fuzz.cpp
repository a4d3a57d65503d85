// One reader per target, chosen at build time; every input must come back
// as a model or a clean refusal, and a model's faces must stay inside its
// vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scene/assets/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ModelFile model;
    std::string error;
#if defined(VH_FUZZ_DB3)
    const bool ok = ReadDb3Model(data, size, &model, &error);
#elif defined(VH_FUZZ_QVP)
    const bool ok = ReadQvpModel(data, size, &model, &error);
#else
    const bool ok = ReadTextModel(reinterpret_cast<const char*>(data), size, &model, &error);
#endif
    if (!ok) return 0;
    for (const ModelObject& o : model.objects) {
        const int perFrame = o.progressive ? o.vertexCount : o.VerticesPerFrame();
        if (!FacesInRange(o.faces.data(), static_cast<int>(o.faces.size()), perFrame)) std::abort();
        if (o.progressive) {
            LodMesh lod;
            if (!lod.Set(o.vertices.data(), o.vertexCount, o.faces.data(), static_cast<int>(o.faces.size()),
                         o.collapse.data(), o.minVertexCount, 1, o.vertexKind))
                std::abort();
            lod.SetLevel(0.0f, 1);
            lod.SetLevel(0.5f, 0);
            lod.ComputeNormals();
        }
    }
    return 0;
}
