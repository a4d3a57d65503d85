// Model files: the text model (".qv3"), the chunked binary model ("lb3",
// magic "DB3 ") and the progressive model (".qvp"). Each reader turns bytes
// into a ModelFile: its objects with their vertices, faces (material slots),
// weights, collapse maps and material definitions. Building node parts and
// engine Materials from it is the scene's business (SceneNode::LoadModel).
//
// Readers check every count, size, slot and vertex index against the bytes
// and the object before using it; a broken file yields false and an error
// text naming the offset (or line), and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/assets/mesh_records.h"

constexpr int kModelMaxSlots = 64;
constexpr int kModelMaxPolygon = 64;

// One texture layer of a layered material, resolved from its texture record.
struct ModelMaterialLayer {
    std::string file;
    int32_t frames = 0;
    int32_t mapType = 1;  // 1 texture, 2 light, 5 specular, 6 environment map; 0 unspecified
    int32_t keyFlag = 0;
    uint8_t key[3] = {0, 0, 0};
    std::string alphaMap;  // empty: none
};

struct ModelMaterial {
    int32_t slot = 0;
    float ambient[3] = {0.7f, 0.7f, 0.7f};
    float diffuse[3] = {1.0f, 1.0f, 1.0f};
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    float power = 20.0f;
    bool layered = false;
    // Single-texture materials.
    std::string texture;  // empty: untextured
    int32_t frames = 0;
    int32_t keyFlag = 0;
    uint8_t key[3] = {0, 0, 0};
    // Layered materials (no base texture, one frame).
    std::vector<ModelMaterialLayer> layers;

    bool AlphaMapped() const;
};

struct ModelObject {
    std::string name;  // empty when the file gave none
    int32_t vertexKind = kVertexPlain;
    int32_t smoothing = 1;
    int32_t morphFrames = 1;
    bool weighted = false;
    int32_t vertexCount = 0;  // all morph frames together
    std::vector<float> vertices;
    // material holds the slot (-1 none); the builder maps slots to Materials.
    std::vector<MeshFace> faces;
    std::vector<VertexWeight> weights;  // one per vertex when weighted
    bool progressive = false;
    std::vector<uint32_t> collapse;
    int32_t minVertexCount = 3;
    int32_t extraSetCount = 0;             // extra 2-float coordinate sets (text models)
    std::vector<float> extraCoords;        // per vertex, 2 x extraSetCount floats
    std::vector<ModelMaterial> materials;  // in file order; later ones win a slot

    int VerticesPerFrame() const { return morphFrames > 0 ? vertexCount / morphFrames : 0; }
};

enum class ModelFormat { Text, Db3, Progressive };

struct ModelFile {
    ModelFormat format = ModelFormat::Text;
    std::vector<ModelObject> objects;
    // Materials no face uses are handed back after each object (text and
    // binary models; the progressive reader keeps them).
    bool releaseUnused = true;
    // The name the node takes: the last object name the file gave (a text
    // model without any is "Qv3_Model"); empty keeps the node's own.
    std::string nodeName;
};

bool ReadTextModel(const char* text, size_t size, ModelFile* out, std::string* error);
bool ReadDb3Model(const uint8_t* data, size_t size, ModelFile* out, std::string* error);
bool ReadQvpModel(const uint8_t* data, size_t size, ModelFile* out, std::string* error);

// Writers for the sample content and the tests. The binary writers store
// single-texture materials as "MAT " records and layered ones as "MAT2"
// (a file uses one kind per object); the progressive writer writes version 2
// when any material is layered.
std::string WriteTextModel(const ModelFile& model);
std::vector<uint8_t> WriteDb3Model(const ModelFile& model);
std::vector<uint8_t> WriteQvpModel(const ModelFile& model);
