// Render batches: a node's parts converted into ready-to-draw vertex and
// index arrays, one RenderBatch per part, vertex type, primitive and
// Material, kept current as parts change. Lists are named by renderer
// indexes (tag 0x04) in their own table. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class SceneNode;
struct NodePart;
struct RenderGeometryOps;

// Vertex types.
enum BatchVertexType : int32_t {
    kBatchMesh = 1,         // x y z, normal, u v (+ extra sets)
    kBatchPreLit = 2,       // x y z, diffuse, specular, u v (+ extra sets)
    kBatchTransformed = 3,  // x y z rhw, diffuse, specular, u v (+ extra sets)
    kBatchLines = 4,        // 8 floats: wireframes, point lists
    kBatchSprite = 5,
    kBatchSpriteOutline = 6,
};

// Primitive codes.
constexpr int32_t kPrimLineList = 2;
constexpr int32_t kPrimLineStrip = 3;
constexpr int32_t kPrimTriangleList = 4;

// Flexible vertex format codes.
constexpr uint32_t kFvfXyz = 0x2;
constexpr uint32_t kFvfXyzRhw = 0x4;
constexpr uint32_t kFvfNormal = 0x10;
constexpr uint32_t kFvfDiffuse = 0x40;
constexpr uint32_t kFvfSpecular = 0x80;
constexpr uint32_t kFvfTex1 = 0x100;

// A batch holds at most this many vertices (16-bit indices); a bigger part
// continues in further batches of the same key.
constexpr int kMaxBatchVertices = 65535;

struct SpriteRecord {
    float halfWidth = 0, halfHeight = 0;
    float centre[3] = {0, 0, 0};
};

// A batch's copy in one device's vertex and index buffers, made when it is
// first drawn and sent again only when the batch's data changed since.
struct BatchBuffers {
    uint32_t device = 0;  // renderer index of the device holding them
    uint32_t serial = 0;  // and its serial: a later device in the same slot holds none of them
    uint32_t vertices = 0, indices = 0;
    int vertexBytes = 0, indexBytes = 0;
    uint32_t vertexVersion = 0, indexVersion = 0;  // of the data they hold
};
// Gives the buffers back to their device when it is still the one that made them.
void ReleaseBatchBuffers(BatchBuffers* buffers);

struct RenderBatch {
    RenderBatch() = default;
    RenderBatch(const RenderBatch&) = delete;
    RenderBatch& operator=(const RenderBatch&) = delete;
    ~RenderBatch() { ReleaseBatchBuffers(&buffers); }

    int32_t material = -1;
    int32_t vertexType = 0;
    const NodePart* part = nullptr;
    int32_t primitive = kPrimTriangleList;
    int32_t blended = 0;
    int32_t lit = 1;
    float opacity = 1.0f;
    int32_t alpha = 255;
    int32_t vertexCount = 0;
    int32_t vertexSize = 0;  // bytes
    std::vector<int32_t> sourceMap;
    std::vector<uint32_t> vertexData;  // 32-bit words, vertexSize / 4 per vertex
    uint32_t vertexShader = 0;
    int32_t primitiveCount = 0;
    std::vector<uint16_t> indices;
    int32_t extraSetCount = 0;
    std::vector<int32_t> extraDims;
    std::unique_ptr<SpriteRecord> sprite;
    // Bumped whenever vertexData (or indices) change, so device copies follow.
    uint32_t vertexVersion = 1, indexVersion = 1;
    BatchBuffers buffers;

    int Words() const { return vertexSize / 4; }
    uint32_t* Vertex(int i) { return vertexData.data() + static_cast<size_t>(i) * Words(); }
    void VerticesChanged() { ++vertexVersion; }
    // 1, or 0 for a vertex type outside 1..6 (the code is left unchanged).
    int ComputeVertexShader(int materialShader = 0);
};

struct BatchList {
    std::vector<std::unique_ptr<RenderBatch>> slots;  // null: empty slot
    int32_t renderMode = 1;
};

// Table of lists: renderer index = slot | 0x04000000.
BatchList* LookupBatchList(uint32_t index);
uint32_t BatchListCount();  // lists alive

// Builds (index 0) or brings a list up to date; the list's index, 0 for an
// index that names no list.
uint32_t BuildBatchList(SceneNode& node);
uint32_t UpdateBatchList(uint32_t index, SceneNode& node);
void FreeBatchList(uint32_t index);
void RemoveNodePartBatches(uint32_t index, const NodePart* part);
int SetBatchListAlpha(uint32_t index, float opacity);
void SetBatchListLighting(uint32_t index, int lit);
// Converts one part into `list`; clears the part's flag word.
void ConvertPart(NodePart* part, BatchList& list, float opacity, int lit);

// The list operations, as a scene's render geometry.
const RenderGeometryOps& BatchListOps();

// Packs a colour of floats 0..1 with an alpha byte: A << 24 | R << 16 | G << 8 | B.
uint32_t PackBatchColour(const float* rgb, int alpha);
