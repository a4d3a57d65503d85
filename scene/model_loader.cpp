// SceneNode::LoadModel: find a model file in the packs or the model folder,
// read it with the reader of its kind, and build the node's parts and the
// Materials its faces use.
#include "scene/model_loader.h"

#include <platform/sys.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "engine/files/file_lookup.h"
#include "scene/assets/model_file.h"
#include "scene/node_parts.h"
#include "scene/scene_environment.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

// The loaders' shared part of finding an asset: reading what the packs opened.
int AssetKindOf(const char* path) {
    // The three buffers are scratch space; only the number returned by ParseFileName is kept.
    char folder[256], name[128], ext[32];
    return ParseFileName(path, folder, name, ext);
}

bool ReadOpenedAsset(DataPack* pack, const char* key, std::vector<uint8_t>* bytes, int* kind) {
    bytes->resize(pack->CurrentEntrySize());
    // An entry of size zero skips the read and still succeeds, because got and the size are both
    // 0. It yields an empty byte vector.
    const size_t got = bytes->empty() ? 0 : pack->Read(bytes->data(), bytes->size());
    // The entry is closed before the length check, so a short read closes it as well. On that path
    // `kind` is left unwritten and `bytes` keeps its full resized length.
    pack->CloseEntry();
    if (got != bytes->size()) return false;
    *kind = AssetKindOf(key);
    return true;
}

namespace {

// Looks in the packs first and in the model folder second. A pack that opens the file settles the
// matter: if reading it then fails, the folder is not tried. `kind` is written only on success.
bool FindModelBytes(SceneEnvironment* env, const char* fileName, std::vector<uint8_t>* bytes, int* kind) {
    // The copy holds at most 127 characters plus the terminator; a longer name is cut there before
    // either search sees it.
    char copy[128];
    std::snprintf(copy, sizeof copy, "%s", fileName);
    char folder[128], name[128], ext[32];
    ParseFileName(copy, folder, name, ext);
    char key[256];
    DataPack* pack = OpenFileInPacks(key, sizeof key, folder, name, ext, env->GetPack(5), env->GetPack(1),
                                     "lb3", "qvp", "qv3");
    // The kind comes from the key the pack search filled in, not from the caller's name, so
    // LoadModel picks its reader by the entry that was really opened.
    if (pack != nullptr) return ReadOpenedAsset(pack, key, bytes, kind);
    char found[512];
    // The name is split again so that the folder search starts from the name as given, whatever
    // the pack search left in the three buffers.
    ParseFileName(copy, folder, name, ext);
    if (!FindFile(found, sizeof found, folder, name, ext, env->ModelFolder(), nullptr, "lb3", "qvp", "qv3"))
        return false;
    if (!plat::ReadWholeFile(plat::ResolvePath(found), bytes)) return false;
    *kind = AssetKindOf(found);
    return true;
}

// Returns the new Material's index, or the negative value CreateMaterial gave. A plain record
// carries its one texture in the description; a layered one is created without a texture and then
// gets its layers one by one, in record order.
int CreateModelMaterial(SceneEnvironment* env, const ModelMaterial& m) {
    MaterialDesc desc;
    // The sizes are those of the description's arrays, so the record's arrays must be at least as
    // long.
    std::memcpy(desc.ambient, m.ambient, sizeof desc.ambient);
    std::memcpy(desc.diffuse, m.diffuse, sizeof desc.diffuse);
    std::memcpy(desc.specular, m.specular, sizeof desc.specular);
    std::memcpy(desc.emissive, m.emissive, sizeof desc.emissive);
    desc.power = m.power;
    if (!m.layered) {
        // An empty name is passed as null. Otherwise the pointer refers to the string inside `m`,
        // which outlives the CreateMaterial call.
        desc.texture = m.texture.empty() ? nullptr : m.texture.c_str();
        desc.frames = m.frames;
        desc.keyFlag = m.keyFlag;
        std::memcpy(desc.key, m.key, sizeof desc.key);
        return env->CreateMaterial(desc);
    }
    desc.frames = 1;
    desc.keyFlag = m.keyFlag;
    std::memcpy(desc.key, m.key, sizeof desc.key);
    const int index = env->CreateMaterial(desc);
    // Without a valid index there is nothing to attach the layers to, so the failure goes straight
    // back to the caller.
    if (index < 0) return index;
    for (const ModelMaterialLayer& l : m.layers) {
        env->AddMaterialTextures(index, l.file.c_str(), l.frames, l.mapType, l.keyFlag, l.key,
                                 l.alphaMap.empty() ? nullptr : l.alphaMap.c_str());
    }
    return index;
}

}  // namespace

// Rewrites the faces of `model` in place: MeshFace::material goes in as a slot number and comes
// out as a Material index. The same ModelFile therefore cannot be applied a second time. Parts of
// earlier objects stay on the node when a later object fails.
int ApplyModelFile(SceneNode& node, ModelFile& model) {
    SceneEnvironment* env = node.Scene() != nullptr ? node.Scene()->Environment() : nullptr;
    int alphaMappedInUse = 0;
    for (ModelObject& obj : model.objects) {
        // Slot table: the Material of each slot; later definitions win and
        // the ones they replace are handed back.
        int slots[kModelMaxSlots];
        bool alpha[kModelMaxSlots] = {};
        bool used[kModelMaxSlots] = {};
        std::fill(std::begin(slots), std::end(slots), -1);
        for (const ModelMaterial& m : obj.materials) {
            // Without an environment every slot stays at -1, which is why the ReleaseMaterial
            // calls below need no null check of their own.
            const int index = env != nullptr ? CreateModelMaterial(env, m) : -1;
            // If two records name slot 3 and create Materials 7 and 9, then 7 is released here and
            // slot 3 ends up as 9. The alpha flag follows the later record too.
            if (slots[m.slot] >= 0) env->ReleaseMaterial(slots[m.slot]);
            slots[m.slot] = index;
            alpha[m.slot] = m.AlphaMapped();
        }
        for (MeshFace& f : obj.faces) {
            if (f.material >= 0) {
                used[f.material] = true;
                // A slot no material record defined gives no material.
                f.material = slots[f.material];
            } else {
                f.material = -1;
            }
        }
        const int perFrame = obj.VerticesPerFrame();
        const int faceCount = static_cast<int>(obj.faces.size());
        NodePart* part = nullptr;
        // A progressive object is passed with its whole vertex count as one frame, plus the
        // collapse table. A plain one is passed as morphFrames frames of perFrame vertices each.
        if (obj.progressive) {
            part = obj.weighted
                       ? node.AddWeightedLodMeshPart(obj.vertices.data(), obj.weights.data(), obj.vertexCount,
                                                     1, obj.faces.data(), faceCount, obj.collapse.data(),
                                                     obj.minVertexCount, obj.smoothing, 0, obj.vertexKind)
                       : node.AddLodMeshPart(obj.vertices.data(), obj.vertexCount, 1, obj.faces.data(),
                                             faceCount, obj.collapse.data(), obj.minVertexCount,
                                             obj.smoothing, 0, obj.vertexKind);
        } else {
            part = obj.weighted
                       ? node.AddWeightedMeshPart(obj.vertices.data(), obj.weights.data(), perFrame,
                                                  obj.morphFrames, obj.faces.data(), faceCount, 0,
                                                  obj.vertexKind, obj.smoothing)
                       : node.AddMeshPart(obj.vertices.data(), perFrame, obj.morphFrames, obj.faces.data(),
                                          faceCount, 0, obj.vertexKind, obj.smoothing);
            if (part != nullptr && obj.extraSetCount > 0) {
                int sizes[kMaxExtraCoordSets];
                // Each extra set has two floats per vertex. All entries are filled, although only
                // the first extraSetCount belong to sets that exist.
                std::fill(std::begin(sizes), std::end(sizes), 2);
                AddTextureCoordSets(part, obj.extraCoords.data(), sizes, obj.extraSetCount);
            }
        }
        // This pass waits until the faces have been walked, since only then is `used` complete. It
        // runs before the null check on `part`, so unused Materials are handed back even when the
        // part could not be built.
        for (int s = 0; s < kModelMaxSlots; ++s) {
            if (slots[s] < 0) continue;
            if (!used[s] && model.releaseUnused) {
                // No face holds this index, because a face that named the slot would have set
                // `used`.
                env->ReleaseMaterial(slots[s]);
            } else if (alpha[s] && (used[s] || !model.releaseUnused)) {
                ++alphaMappedInUse;
            }
        }
        if (part == nullptr) return 0;
    }
    node.geometryChanged = 1;
    if (alphaMappedInUse > 0) {
        // Only a practically opaque node is changed: 1.0 becomes 0.99, while a node already at 0.5
        // keeps its value.
        if (node.opacity >= 0.999f) node.SetAlpha(0.99f);
        node.SetRenderOption(2, 1);
    }
    // The bounds are computed after the last part is added, so that they cover all of them; the
    // collision tests build their boxes from these bounds.
    node.UpdateBounds(0);
    if (!model.nodeName.empty()) node.SetName(model.nodeName.c_str());
    return 1;
}

// Returns 1 on success and 0 otherwise. The node is not touched until the whole file has been
// found, read and parsed, so a failure up to that point leaves it as it was. Parts are appended,
// so loading a second file adds to the first.
int SceneNode::LoadModel(const char* fileName) {
    SceneEnvironment* env = scene != nullptr ? scene->Environment() : nullptr;
    if (fileName == nullptr || env == nullptr) return 0;
    std::vector<uint8_t> bytes;
    int fileKind = kFileUnknown;
    if (!FindModelBytes(env, fileName, &bytes, &fileKind)) return 0;
    ModelFile model;
    std::string error;
    bool ok = false;
    // The kind was taken from the extension of the file found, so a name that matched under
    // another extension still reaches the right reader.
    switch (fileKind) {
        case kFileQv3:
            ok = ReadTextModel(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &model, &error);
            break;
        case kFileLb3:
            ok = ReadDb3Model(bytes.data(), bytes.size(), &model, &error);
            break;
        case kFileQvp:
            ok = ReadQvpModel(bytes.data(), bytes.size(), &model, &error);
            break;
        default:
            return 0;
    }
    if (!ok) {
        plat::DebugPrintf("model %s: %s\n", plat::EscapeLogText(fileName != nullptr ? fileName : "").c_str(),
                          plat::EscapeLogText(error).c_str());
        return 0;
    }
    return ApplyModelFile(*this, model);
}
