/*
 * Converts a scene node's parts into batches of 32-bit vertex words and 16-bit indices, and keeps
 * them current. A scene works through BatchListOps: index 0 builds and registers a list, while
 * another index updates it, either reconverting a part or copying changed fields in place. The
 * copying finds the mesh vertex behind a batch vertex through sourceMap, so the word layouts
 * written by AppendMeshVertex and by RefreshField must agree. A part's flag word selects the work
 * and is cleared once it is done. Version counters on a batch record that its data changed since
 * it was last sent to a device.
 */
#include "scene/render/batch_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tables.h"
#include "scene/render_geometry.h"
#include "scene/scene_node.h"

namespace {

// Holds the lists that BuildBatchList registers. LookupBatchList casts the entries straight to
// BatchList, so nothing else may be registered here.
RendererTable& BatchTable() {
    // Never destroyed, like the other renderer tables.
    static RendererTable* const table = new RendererTable(kTagBatchList, 1024, 512);
    return *table;
}

// Vertex data mixes floats and packed colours in one word array, so a float is stored by its bit
// pattern, not converted to an integer.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// An index that names no Material counts as opaque.
bool MaterialTranslucent(int material) {
    const Material* m = LookupMaterial(material);
    return m != nullptr && m->keyed != 0;
}

// Returns 0 when the Material, its shader or a usable device shader is absent; ComputeVertexShader
// takes 0 as the request to derive a fixed vertex format instead.
int MaterialShader(int material) {
    const Material* m = LookupMaterial(material);
    if (m == nullptr || m->vertexShader == nullptr || m->vertexShader->deviceShader == 0xFFFFFFFFu) return 0;
    return static_cast<int>(m->vertexShader->deviceShader);
}

// alpha is truncated and clamped: 0.5 gives 127, 1.5 gives 255, -1 gives 0. blended is decided by
// opacity and not by alpha, so 0.9985 and 0.9995 both give alpha 254 but only the first is
// blended.
void SetOpacity(RenderBatch& b, float opacity) {
    b.opacity = opacity;
    const float a = std::trunc(opacity * 255.0f);
    b.alpha = a > 255.0f ? 255 : a < 0.0f ? 0 : static_cast<int32_t>(a);
    b.blended = opacity < 0.999f ? 1 : 0;
}

// Conversion state: which source vertex became which batch vertex.
using SourceIndex = std::map<RenderBatch*, std::vector<int32_t>>;

// Returns a batch with space for `room` more vertices, reusing the first slot that matches part,
// vertex type, primitive, Material and extra sets. lit and opacity are not part of the key: a
// reused batch keeps its own. extraDims may be null when extraSets is 0.
RenderBatch* FindOrAddBatch(const NodePart* part, BatchList& list, int vertexType, int primitive,
                            int material, int lit, int extraSets, const int32_t* extraDims, int vertexWords,
                            float opacity, int room) {
    for (auto& slot : list.slots) {
        RenderBatch* b = slot.get();
        if (b == nullptr || b->part != part || b->vertexType != vertexType || b->primitive != primitive ||
            b->material != material || b->extraSetCount != extraSets)
            continue;
        // The set counts were found equal above, so both arrays have the same length and the
        // three-argument form reads no further than extraDims holds.
        if (extraSets > 0 && !std::equal(b->extraDims.begin(), b->extraDims.end(), extraDims)) continue;
        // With room 3, a batch of 65532 vertices still takes a triangle (65535), one of 65533 does
        // not. The highest index is therefore 65534, which fits 16 bits.
        if (b->vertexCount + room > kMaxBatchVertices) continue;  // full: the part goes on in another batch
        // The caller appends to it.
        b->VerticesChanged();
        // The indices grow along with the vertices, so both versions must move or a device copy
        // would keep the old index data.
        ++b->indexVersion;
        return b;
    }
    auto batch = std::make_unique<RenderBatch>();
    RenderBatch* b = batch.get();
    b->material = material;
    b->vertexType = vertexType;
    b->part = part;
    b->primitive = primitive;
    b->lit = lit;
    b->vertexSize = vertexWords * 4;
    b->extraSetCount = extraSets;
    if (extraSets > 0) b->extraDims.assign(extraDims, extraDims + extraSets);
    SetOpacity(*b, opacity);
    // Fills a slot emptied by RemovePartBatches before growing the vector, so repeated rebuilds of
    // a part do not keep lengthening the list.
    auto empty =
        std::find_if(list.slots.begin(), list.slots.end(), [](const auto& s) { return s == nullptr; });
    if (empty != list.slots.end())
        *empty = std::move(batch);
    else
        list.slots.push_back(std::move(batch));
    // The partition moves the owning pointers and not the batches, so b stays valid although its
    // slot may change. Empty slots fail the test and land behind the translucent batches. With lit
    // 0 the order is left as it is.
    if (lit) {
        // Batches of keyed or alpha-mapped Materials first: the list is
        // drawn from its last slot, so they are drawn after the opaque ones.
        std::stable_partition(list.slots.begin(), list.slots.end(),
                              [](const auto& s) { return s != nullptr && MaterialTranslucent(s->material); });
    }
    // Must come after vertexType, extraSetCount and extraDims are set, because the format code is
    // derived from them. A reused batch keeps the code it got here.
    b->ComputeVertexShader(MaterialShader(material));
    return b;
}

// A common view of a mesh or of the current level of a LOD mesh. It borrows the part's arrays and
// owns nothing, so it is filled anew for each conversion or refresh and must not outlive a change
// to the mesh.
struct MeshSource {
    const float* vertices = nullptr;
    int vertexCount = 0;
    int vertexKind = 0;
    const MeshFace* faces = nullptr;
    int faceCount = 0;
    int extraSets = 0;
    const int32_t* extraDims = nullptr;
    const float* extraCoords = nullptr;
    int extraStride = 0;  // floats of all sets per vertex
};

// Expects a fresh MeshSource, since extraStride is added to and not reset. Returns false for a
// part that is neither kind of mesh or has no vertices, and callers then do nothing. A LOD mesh
// leaves the extra sets at 0.
bool SourceOf(const NodePart* part, MeshSource* s) {
    if (const MeshData* m = part->Mesh()) {
        s->vertices = m->current;
        s->vertexCount = m->vertexCount;
        s->vertexKind = m->vertexKind;
        s->faces = m->faces.data();
        s->faceCount = m->faceCount;
        s->extraSets = m->extraSetCount;
        s->extraDims = m->extraSetSize;
        s->extraCoords = m->extraCoords.empty() ? nullptr : m->extraCoords.data();
        for (int i = 0; i < m->extraSetCount; ++i) s->extraStride += m->extraSetSize[i];
        // Declared sets without coordinates are dropped, so AppendMeshVertex cannot read through
        // the null pointer.
        if (s->extraCoords == nullptr) s->extraSets = 0;
        return s->vertices != nullptr;
    }
    if (const LodMesh* l = part->Lod()) {
        s->vertices = l->inUse;
        s->vertexCount = l->levelVertexCount;
        s->vertexKind = l->vertexKind;
        s->faces = l->levelFaces.data();
        s->faceCount = l->levelFaceCount;
        return s->vertices != nullptr;
    }
    return false;
}

// Words per vertex before extra sets. Pre-lit sources shrink from 8 floats to 7 words because
// three colour floats become one packed diffuse word plus one specular word.
int BatchVertexWords(int vertexKind) {
    return vertexKind == kVertexPreLit ? 7 : 8;
}

// Returns the batch index of a source vertex, copying it on first use so that faces sharing a
// vertex share the copy. `map` belongs to this batch and holds -1 for vertices not yet copied;
// `source` must already be range-checked.
int AppendMeshVertex(RenderBatch* b, std::vector<int32_t>& map, const MeshSource& s, int source) {
    if (map[source] >= 0) return map[source];
    const int stride = FloatsPerVertex(s.vertexKind);
    const float* v = s.vertices + static_cast<size_t>(source) * stride;
    const size_t at = b->vertexData.size();
    // Resizing may move the array, so the write pointer is taken afterwards.
    b->vertexData.resize(at + b->Words());
    uint32_t* out = b->vertexData.data() + at;
    if (s.vertexKind == kVertexPlain) {
        for (int i = 0; i < 8; ++i) out[i] = FloatBits(v[i]);
    } else if (s.vertexKind == kVertexPreLit) {
        out[0] = FloatBits(v[0]);
        out[1] = FloatBits(v[1]);
        out[2] = FloatBits(v[2]);
        out[3] = PackBatchColour(v + 3, b->alpha);
        out[4] = 0;
        out[5] = FloatBits(v[6]);
        out[6] = FloatBits(v[7]);
    } else {
        // x y z rhw stay as floats, the colour from floats 4 to 6 is packed into word 4, and u v
        // move from floats 7 and 8 to words 6 and 7.
        for (int i = 0; i < 4; ++i) out[i] = FloatBits(v[i]);
        out[4] = PackBatchColour(v + 4, b->alpha);
        out[5] = 0;
        out[6] = FloatBits(v[7]);
        out[7] = FloatBits(v[8]);
    }
    int w = BatchVertexWords(s.vertexKind);
    for (int e = 0; e < s.extraSets; ++e) {
        // Extra sets are stored per vertex, each set after the other.
        int offset = 0;
        // Sets lie back to back within a vertex. With dims 2 and 3 the stride is 5, so set 1 of
        // vertex 4 starts at float 4 * 5 + 2 = 22.
        for (int k = 0; k < e; ++k) offset += s.extraDims[k];
        for (int d = 0; d < s.extraDims[e]; ++d)
            out[w++] = FloatBits(s.extraCoords[static_cast<size_t>(source) * s.extraStride + offset + d]);
    }
    // sourceMap gains one entry per vertex, keeping it parallel to the vertex data; RefreshField
    // indexes it by batch vertex.
    b->sourceMap.push_back(source);
    map[source] = b->vertexCount;
    return b->vertexCount++;
}

// Walks the faces and appends each to the batch for its Material. A vertex used by faces of two
// Materials is copied into both batches, which is why the vertex map is kept per batch.
void ConvertMeshTriangles(NodePart* part, BatchList& list, float opacity, int lit) {
    MeshSource s;
    if (!SourceOf(part, &s)) return;
    const int vtype = s.vertexKind == kVertexPreLit        ? kBatchPreLit
                      : s.vertexKind == kVertexTransformed ? kBatchTransformed
                                                           : kBatchMesh;
    int words = BatchVertexWords(s.vertexKind);
    // The extra sets widen the vertex. A plain mesh with one set of 2 floats needs 8 + 2 = 10
    // words, or 40 bytes.
    for (int e = 0; e < s.extraSets; ++e) words += s.extraDims[e];
    SourceIndex index;
    for (int f = 0; f < s.faceCount; ++f) {
        const MeshFace& face = s.faces[f];
        // The check covers all three corners before a batch is requested, so a rejected face
        // neither creates a batch nor leaves stray vertices.
        bool inRange = true;
        for (int32_t v : face.v) inRange = inRange && v >= 0 && v < s.vertexCount;
        if (!inRange) continue;  // a face naming no vertex of this level draws nothing
        RenderBatch* b = FindOrAddBatch(part, list, vtype, kPrimTriangleList, face.material, lit, s.extraSets,
                                        s.extraDims, words, opacity, 3);
        std::vector<int32_t>& map = index[b];
        if (map.empty()) map.assign(static_cast<size_t>(s.vertexCount), -1);
        int corner[3];
        for (int c = 0; c < 3; ++c) corner[c] = AppendMeshVertex(b, map, s, face.v[c]);
        // Corners go in reversed, turning the winding round: a face 0 1 2 is stored as 2 1 0.
        b->indices.insert(b->indices.end(),
                          {static_cast<uint16_t>(corner[2]), static_cast<uint16_t>(corner[1]),
                           static_cast<uint16_t>(corner[0])});
        ++b->primitiveCount;
        // The back side is a second triangle in the face's own order. It reuses the same three
        // vertices, so it adds indices but no vertex data.
        if (face.twoSided) {
            b->indices.insert(b->indices.end(),
                              {static_cast<uint16_t>(corner[0]), static_cast<uint16_t>(corner[1]),
                               static_cast<uint16_t>(corner[2])});
            ++b->primitiveCount;
        }
    }
}

// Turns faces into line pairs. Vertices are copied whole in the source layout, colours unpacked
// and extra sets left out, so vertexSize follows the source stride and RefreshField treats these
// batches separately.
void ConvertMeshWireframe(NodePart* part, BatchList& list, float opacity, int lit) {
    MeshSource s;
    if (!SourceOf(part, &s)) return;
    const int stride = FloatsPerVertex(s.vertexKind);
    SourceIndex index;
    std::map<RenderBatch*, std::set<std::pair<int, int>>> lines;
    for (int f = 0; f < s.faceCount; ++f) {
        const MeshFace& face = s.faces[f];
        bool inRange = true;
        for (int32_t v : face.v) inRange = inRange && v >= 0 && v < s.vertexCount;
        if (!inRange) continue;
        RenderBatch* b = FindOrAddBatch(part, list, kBatchLines, kPrimLineList, face.material, lit, 0,
                                        nullptr, stride, opacity, 3);
        std::vector<int32_t>& map = index[b];
        if (map.empty()) map.assign(static_cast<size_t>(s.vertexCount), -1);
        int corner[3];
        for (int c = 0; c < 3; ++c) {
            const int src = face.v[c];
            if (map[src] < 0) {
                const float* v = s.vertices + static_cast<size_t>(src) * stride;
                for (int i = 0; i < stride; ++i) b->vertexData.push_back(FloatBits(v[i]));
                b->sourceMap.push_back(src);
                map[src] = b->vertexCount++;
            }
            corner[c] = map[src];
        }
        auto& seen = lines[b];
        // An edge is keyed with its smaller index first, so both directions match and a shared
        // edge is drawn once per batch. Faces 0 1 2 and 2 1 3 give 5 lines, not 6, because 2-1
        // repeats 1-2.
        for (int e = 0; e < 3; ++e) {
            const int a = corner[e], c = corner[(e + 1) % 3];
            if (seen.count({std::min(a, c), std::max(a, c)})) continue;
            seen.insert({std::min(a, c), std::max(a, c)});
            b->indices.push_back(static_cast<uint16_t>(a));
            b->indices.push_back(static_cast<uint16_t>(c));
            ++b->primitiveCount;
        }
    }
}

// Writes a quad whose four positions stay zero; the size and centre go into the SpriteRecord
// instead. Data is assigned and not appended, so the batch holds exactly one quad. sourceMap is
// left empty, since RefreshField returns early for sprites.
void ConvertSprite(NodePart* part, BatchList& list, float opacity, int lit, bool outline) {
    const SpriteData* s = part->Sprite();
    if (s == nullptr) return;
    RenderBatch* b = FindOrAddBatch(part, list, outline ? kBatchSpriteOutline : kBatchSprite,
                                    outline ? kPrimLineStrip : kPrimTriangleList, s->material, lit, 0,
                                    nullptr, 8, opacity, 4);
    static const float kQuadUv[4][2] = {{0.99f, 0.99f}, {0, 0.99f}, {0, 0}, {0.99f, 0}};
    static const float kLineUv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    b->vertexData.assign(32, 0);
    for (int i = 0; i < 4; ++i) {
        uint32_t* v = b->Vertex(i);
        v[5] = FloatBits(1.0f);
        v[6] = FloatBits(outline ? kLineUv[i][0] : kQuadUv[i][0]);
        v[7] = FloatBits(outline ? kLineUv[i][1] : kQuadUv[i][1]);
    }
    b->vertexCount = 4;
    if (outline) {
        // Five indices close the strip back to vertex 0, giving 4 lines. The filled form shares
        // the diagonal 0-2 between two triangles.
        b->indices = {0, 1, 2, 3, 0};
        b->primitiveCount = 4;
    } else {
        b->indices = {0, 2, 1, 0, 3, 2};
        b->primitiveCount = 2;
    }
    b->sprite = std::make_unique<SpriteRecord>();
    b->sprite->halfWidth = s->width / 2;
    b->sprite->halfHeight = s->height / 2;
    std::memcpy(b->sprite->centre, s->centre, sizeof s->centre);
}

void ConvertPointList(NodePart* part, BatchList& list, float opacity) {
    const PointListData* p = part->PointList();
    if (p == nullptr || p->count <= 0) return;
    // One vertex is held back for the closing copy that mode 3 adds, so n + 1 stays within
    // kMaxBatchVertices. Points beyond the limit are dropped.
    const int n = std::min(p->count, kMaxBatchVertices - 1);
    const int prim = p->mode == 1 ? kPrimLineList : kPrimLineStrip;
    RenderBatch* b =
        FindOrAddBatch(part, list, kBatchLines, prim, p->material, 0, 0, nullptr, 8, opacity, n + 1);
    b->lit = 0;
    const int base = b->vertexCount;
    for (int i = 0; i < n; ++i) {
        const float v[8] = {p->points[i * 3], p->points[i * 3 + 1], p->points[i * 3 + 2], 0, 0, 0, 0, 0};
        for (float f : v) b->vertexData.push_back(FloatBits(f));
        b->indices.push_back(static_cast<uint16_t>(base + i));
    }
    b->vertexCount += n;
    if (p->mode == 3) {
        const uint32_t* first = b->Vertex(base);
        // The first vertex is copied out before the insert, because growing vertexData may move it
        // and leave `first` dangling.
        std::vector<uint32_t> copy(first, first + 8);
        b->vertexData.insert(b->vertexData.end(), copy.begin(), copy.end());
        ++b->vertexCount;
        b->indices.push_back(static_cast<uint16_t>(base));
    }
    // For 6 points, mode 1 gives 3 separate lines, mode 3 gives 6 with the closing one, and other
    // modes give an open strip of 5.
    b->primitiveCount += p->mode == 1 ? n / 2 : p->mode == 3 ? n : n - 1;
}

// Destroying a batch also returns its device buffers. The slot stays behind as null, so code that
// walks the slots has to test for it.
void RemovePartBatches(BatchList& list, const NodePart* part) {
    for (auto& slot : list.slots) {
        if (slot != nullptr && slot->part == part) slot.reset();
    }
}

// Copies one field of every source vertex into the batches of a part.
void RefreshField(NodePart* part, BatchList& list, uint32_t field) {
    // Sprites and point lists have no mesh source and stop here; their batches change by
    // conversion, not by field copies.
    MeshSource s;
    if (!SourceOf(part, &s)) return;
    const int stride = FloatsPerVertex(s.vertexKind);
    // Transformed vertices carry rhw after x y z, which pushes the following source fields along
    // by one float.
    const int shift = s.vertexKind == kVertexTransformed ? 1 : 0;
    for (auto& slot : list.slots) {
        RenderBatch* b = slot.get();
        if (b == nullptr || b->part != part) continue;
        const bool whole = b->vertexType == kBatchLines;  // wireframes hold whole source vertices
        b->VerticesChanged();
        for (int i = 0; i < b->vertexCount; ++i) {
            const int src = b->sourceMap[static_cast<size_t>(i)];
            // A vertex the current source no longer has keeps its old values.
            if (src < 0 || src >= s.vertexCount) continue;
            const float* v = s.vertices + static_cast<size_t>(src) * stride;
            uint32_t* out = b->Vertex(i);
            if (field == kPartPositions) {
                for (int c = 0; c < 3; ++c) out[c] = FloatBits(v[c]);
            } else if (field == kPartNormals && (whole || s.vertexKind == kVertexPlain)) {
                for (int c = 3; c < 6; ++c)
                    out[c + (whole ? shift : 0)] = FloatBits(v[c + (whole ? shift : 0)]);
            } else if (field == kPartTexCoords) {
                // Transformed u v are read from float 7 and land in word 6, pre-lit ones go from 6
                // to 5, matching AppendMeshVertex. Wireframes use the source position for both.
                const int from = 6 + shift;
                const int to = whole                           ? from
                               : s.vertexKind == kVertexPlain  ? 6
                               : s.vertexKind == kVertexPreLit ? 5
                                                               : 6;
                out[to] = FloatBits(v[from]);
                out[to + 1] = FloatBits(v[from + 1]);
            } else if (field == kPartColours && s.vertexKind != kVertexPlain && !whole) {
                const int at = s.vertexKind == kVertexPreLit ? 3 : 4;
                // The packed word also carries alpha, so the batch's current alpha is put back in
                // along with the new colour.
                out[at] = PackBatchColour(v + 3 + shift, b->alpha);
                out[at + 1] = 0;
            }
        }
    }
}

uint32_t UpdateOp(uint32_t index, SceneNode& node) {
    return index == 0 ? BuildBatchList(node) : UpdateBatchList(index, node);
}

const RenderGeometryOps kOps = {UpdateOp, FreeBatchList,
                                [](uint32_t index, float opacity) { SetBatchListAlpha(index, opacity); },
                                SetBatchListLighting, RemoveNodePartBatches};

}  // namespace

// Safe to repeat: the record is reset at the end, so a second call finds no buffers and returns at
// once. The serial test keeps handles from being released on a later device that took over the
// same slot.
void ReleaseBatchBuffers(BatchBuffers* buffers) {
    if (buffers->vertices == 0 && buffers->indices == 0) return;
    RenderDevice* d = LookupRenderDevice(buffers->device);
    if (d != nullptr && d->serial == buffers->serial && d->device != nullptr) {
        if (buffers->vertices != 0) d->device->ReleaseBuffer(buffers->vertices);
        if (buffers->indices != 0) d->device->ReleaseBuffer(buffers->indices);
    }
    // A device that is gone took its buffers with it.
    *buffers = BatchBuffers{};
}

// Channels are truncated and cut to their low byte, so they are expected within 0..1. With alpha
// 255, the colour 1, 0.5, 0 packs to 0xFFFF7F00, as 127.5 becomes 127.
uint32_t PackBatchColour(const float* rgb, int alpha) {
    auto channel = [](float f) { return static_cast<uint32_t>(static_cast<int64_t>(f * 255.0f)) & 0xFFu; };
    return static_cast<uint32_t>(alpha & 0xFF) << 24 | channel(rgb[0]) << 16 | channel(rgb[1]) << 8 |
           channel(rgb[2]);
}

// A Material's own shader wins; otherwise a flexible vertex format code is assembled from the
// vertex type and the texture coordinate sets.
int RenderBatch::ComputeVertexShader(int materialShader) {
    if (vertexType < 1 || vertexType > 6) return 0;
    if (materialShader != 0) {
        vertexShader = static_cast<uint32_t>(materialShader);
        return 1;
    }
    uint32_t code = vertexType == kBatchPreLit        ? (kFvfXyz | kFvfDiffuse | kFvfSpecular)
                    : vertexType == kBatchTransformed ? (kFvfXyzRhw | kFvfDiffuse | kFvfSpecular)
                                                      : (kFvfXyz | kFvfNormal);
    const int k = extraSetCount;
    // The set count sits from bit 8 up and includes the base u v, hence k + 1 for k from 1 to 7.
    code |= (k >= 1 && k <= 7) ? 0x100u * static_cast<uint32_t>(k + 1) : kFvfTex1;
    for (int i = 0; i < k && i < static_cast<int>(extraDims.size()); ++i) {
        const int d = extraDims[i];
        // Two bits per set give its size, from bit 16 up, where 0 means two floats. Set 0 is the
        // base u v, so extra sets start at bit 18. A mesh with one 3-float set gets 0x12 | 0x200 |
        // 0x40000 = 0x40212.
        const uint32_t size = d == 1 ? 3u : d == 3 ? 1u : d == 4 ? 2u : 0u;
        code |= size << (2 * (i + 1) + 16);
    }
    vertexShader = code;
    return 1;
}

BatchList* LookupBatchList(uint32_t index) {
    return static_cast<BatchList*>(BatchTable().Lookup(index));
}

// Counts by scanning the table, as freed lists leave null slots.
uint32_t BatchListCount() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < BatchTable().Count(); ++i) n += BatchTable().Slot(i) != nullptr ? 1 : 0;
    return n;
}

// Appends to the list without removing earlier batches of the part, so a caller that reconverts
// must call RemovePartBatches first. The wireframe bit has to be set beforehand as well.
void ConvertPart(NodePart* part, BatchList& list, float opacity, int lit) {
    const bool wire = (part->flags & kPartWireframe) != 0;
    if (part->data != nullptr) {
        switch (part->kind) {
            case kPartMesh:
            case kPartLodMesh:
                if (wire)
                    ConvertMeshWireframe(part, list, opacity, lit);
                else
                    ConvertMeshTriangles(part, list, opacity, lit);
                break;
            case kPartSprite:
                ConvertSprite(part, list, opacity, lit, wire);
                break;
            case kPartPointList:
                ConvertPointList(part, list, opacity);
                break;
            default:
                break;  // labels draw nothing; no operation makes curves or surfaces
        }
    }
    // Cleared even when the part has no data. This wipes the wireframe bit too, so it must be set
    // again before the next conversion.
    part->flags = 0;
}

uint32_t BuildBatchList(SceneNode& node) {
    auto list = std::make_unique<BatchList>();
    list->slots.reserve(8);
    // Mode 2 is the unlit mode and mode 3 the wireframe mode; other modes are lit and filled.
    const int lit = node.renderMode != 2 ? 1 : 0;
    for (NodePart* p = node.FirstPart(); p != nullptr; p = p->next) {
        if (p->enabled == 0) continue;
        p->flags = (p->flags & ~kPartWireframe) | (node.renderMode == 3 ? kPartWireframe : 0u);
        ConvertPart(p, *list, node.opacity, lit);
    }
    list->renderMode = node.renderMode;
    // The table gets a plain pointer while the unique_ptr still owns the list. If registering
    // fails, the list is freed on return; release() hands over ownership only after success, and
    // FreeBatchList then deletes it.
    const uint32_t index = BatchTable().Register(list.get());
    if (index == 0) return 0;
    list.release();
    return index;
}

uint32_t UpdateBatchList(uint32_t index, SceneNode& node) {
    BatchList* list = LookupBatchList(index);
    if (list == nullptr) return 0;
    // Only a switch into or out of wireframe changes the geometry and forces a rebuild of the
    // parts. Between other modes the batches are kept, and lit is passed on only for parts that
    // are rebuilt.
    const bool changed = (list->renderMode == 3) != (node.renderMode == 3);
    const int lit = node.renderMode != 2 ? 1 : 0;
    for (NodePart* p = node.FirstPart(); p != nullptr; p = p->next) {
        if ((p->flags & kPartRebuild) != 0 || changed) {
            // The wire bit follows the node's mode: a part flagged for a
            // rebuild elsewhere (a Material swap, skinning) may lack it.
            p->flags = (p->flags & ~kPartWireframe) | (node.renderMode == 3 ? kPartWireframe : 0u);
            RemovePartBatches(*list, p);
            ConvertPart(p, *list, node.opacity, lit);
            // A rebuild reads the current source in full and clears the flags, so field copies
            // would be redundant.
            continue;
        }
        for (uint32_t field : {kPartPositions, kPartNormals, kPartColours, kPartTexCoords}) {
            if (p->flags & field) RefreshField(p, *list, field);
        }
        p->flags = 0;
    }
    list->renderMode = node.renderMode;
    return index;
}

void FreeBatchList(uint32_t index) {
    BatchList* list = LookupBatchList(index);
    if (list == nullptr) return;
    // Taken out of the table before deletion, so the index no longer leads to a list being
    // destroyed.
    BatchTable().Unregister(index);
    delete list;
}

void RemoveNodePartBatches(uint32_t index, const NodePart* part) {
    if (BatchList* list = LookupBatchList(index)) RemovePartBatches(*list, part);
}

// Returns the number of slots, empty ones included, or 0 for an unknown index.
int SetBatchListAlpha(uint32_t index, float opacity) {
    BatchList* list = LookupBatchList(index);
    if (list == nullptr) return 0;
    for (auto& slot : list->slots) {
        RenderBatch* b = slot.get();
        if (b == nullptr) continue;
        SetOpacity(*b, opacity);
        // These two types hold alpha inside their diffuse words, so the stored vertices must be
        // rewritten; for the others, setting the batch's fields is enough here.
        if (b->vertexType == kBatchPreLit || b->vertexType == kBatchTransformed) {
            b->VerticesChanged();
            const int at = b->vertexType == kBatchPreLit ? 3 : 4;
            for (int i = 0; i < b->vertexCount; ++i) {
                uint32_t& c = b->Vertex(i)[at];
                // Replaces the top byte and keeps the colour: 0xFF204060 at opacity 0.5 becomes
                // 0x7F204060.
                c = (c & 0x00FFFFFFu) | static_cast<uint32_t>(b->alpha) << 24;
            }
        }
    }
    return static_cast<int>(list->slots.size());
}

void SetBatchListLighting(uint32_t index, int lit) {
    BatchList* list = LookupBatchList(index);
    if (list == nullptr) return;
    for (auto& slot : list->slots) {
        // Line batches keep the lit value they were built with, so point lists stay unlit whatever
        // the node's mode.
        if (slot != nullptr && slot->vertexType != kBatchLines) slot->lit = lit;
    }
}

const RenderGeometryOps& BatchListOps() {
    return kOps;
}
