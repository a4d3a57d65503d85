/*
 * Builds effect shapes in main memory, edits them there and copies them into scene nodes. A Build
 * method sizes the buffers through Allocate, then fills them with SetVertex and 16-bit triangle
 * indices. UploadEffectMesh turns the result into a hidden node and returns its handle;
 * PushEffectMesh later rewrites that node's vertices in place and calls FlagEffectNode, so the
 * engine refreshes the changed fields. Both copies use the same eight floats per vertex: position,
 * colour, texture coordinates.
 */
#include "effects/effect_mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "effects/effect_context.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

// Packs as 0xAARRGGBB: (300, 128, -5, 255) gives 0xFFFF8000. A negative alpha leaves the top byte
// 0.
uint32_t PackColour(int r, int g, int b, int a) {
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const uint32_t rgb = clamp(r) << 16 | clamp(g) << 8 | clamp(b);
    if (a < 0) return rgb;
    return static_cast<uint32_t>(a > 255 ? 255 : a) << 24 | rgb;
}

uint32_t ColourFromFloats(float r, float g, float b, float a) {
    // Out-of-range floats saturate before the integer conversion, which
    // would otherwise be undefined; the clamp in PackColour does the rest.
    auto toInt = [](float v) {
        const float s = v * 255.0f;
        // Written as a negated comparison so that NaN lands here too and ends up as 0 after the
        // clamp.
        if (!(s > -1e6f)) return -1000000;
        if (s > 1e6f) return 1000000;
        return static_cast<int>(s);
    };
    return PackColour(toInt(r), toInt(g), toInt(b), toInt(a));
}

// Drops the old contents first, so a failure leaves an empty mesh. The counts are set only once
// both buffers exist, so loops over vertexCount never run past the storage. New contents are zero.
int EffectMesh::Allocate(int vertices, int faces, int indexTotal) {
    Clear();
    if (vertices < 0 || faces < 0 || indexTotal < 0) return 0;
    try {
        words.assign(static_cast<size_t>(vertices) * Stride(), 0);
        indices.assign(static_cast<size_t>(indexTotal), 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return 0;
    }
    vertexCount = vertices;
    faceCount = faces;
    indexCount = indexTotal;
    return 1;
}

void EffectMesh::Clear() {
    vertexCount = faceCount = indexCount = 0;
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint32_t>().swap(words);
    std::vector<uint16_t>().swap(indices);
}

void EffectMesh::Translate(float x, float y, float z) {
    for (int i = 0; i < vertexCount; ++i) {
        float* p = Position(i);
        p[0] += x;
        p[1] += y;
        p[2] += z;
    }
}

// Works in place because EffectTransformPoint finishes its result before writing. Normals are not
// turned; UploadEffectMesh does not read them.
void EffectMesh::Transform(const EffectMatrix& m) {
    for (int i = 0; i < vertexCount; ++i) EffectTransformPoint(Position(i), Position(i), m);
}

// Packs the colour once and overwrites the alpha of the vertices as well, then returns the packed
// value.
uint32_t EffectMesh::SetColour(float r, float g, float b, float a) {
    const uint32_t c = ColourFromFloats(r, g, b, a);
    for (int i = 0; i < vertexCount; ++i) Colour(i) = c;
    return c;
}

// Offsets add up over calls and are not wrapped into 0..1.
void EffectMesh::OffsetTexCoords(float du, float dv) {
    for (int i = 0; i < vertexCount; ++i) {
        float* t = TexCoord(i);
        t[0] += du;
        t[1] += dv;
    }
}

// The index is not checked here, so Allocate must have made room for it.
void EffectMesh::SetVertex(int i, float x, float y, float z, const float* normal, uint32_t colour, float u,
                           float v) {
    float* p = Position(i);
    p[0] = x;
    p[1] = y;
    p[2] = z;
    // Normal returns null when the mesh stores no normals; a null argument instead writes a zero
    // normal.
    if (float* n = Normal(i)) {
        const float zero[3] = {0, 0, 0};
        const float* src = normal != nullptr ? normal : zero;
        n[0] = src[0];
        n[1] = src[1];
        n[2] = src[2];
    }
    Colour(i) = colour;
    float* t = TexCoord(i);
    t[0] = u;
    t[1] = v;
}

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The curved shapes all use this fixed grid. The largest, the donut, has 840 vertices, well within
// 16-bit indices.
constexpr int kSlices = 20;
constexpr int kRings = 20;

}  // namespace

// Centred on the origin in the XY plane, facing +Z. With w = 4 and h = 2, vertex 2 lies at (2, 1,
// 0); both triangles share the diagonal from vertex 0 to 2.
int EffectMesh::BuildQuad(float w, float h) {
    if (!Allocate(4, 2, 6)) return 0;
    const float n[3] = {0, 0, 1};
    SetVertex(0, -w / 2, -h / 2, 0, n, kWhite, 0, 0);
    SetVertex(1, w / 2, -h / 2, 0, n, kWhite, 1, 0);
    SetVertex(2, w / 2, h / 2, 0, n, kWhite, 1, 1);
    SetVertex(3, -w / 2, h / 2, 0, n, kWhite, 0, 1);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices.data(), idx, sizeof idx);
    return 1;
}

// Three faces meet at each corner with different normals and texture coordinates, so corners are
// not shared: 6 faces x 4 = 24 vertices.
int EffectMesh::BuildBox(float w, float h, float d) {
    if (!Allocate(24, 12, 36)) return 0;
    const float X = w / 2, Y = h / 2, Z = d / 2;
    // Per face: normal, then four corners as sign triples and u v.
    struct Face {
        float n[3];
        float c[4][5];
    };
    static const Face kFaces[6] = {
        {{0, 0, 1}, {{-1, -1, 1, 0, 0}, {1, -1, 1, 1, 0}, {1, 1, 1, 1, 1}, {-1, 1, 1, 0, 1}}},
        {{0, 0, -1}, {{-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}, {1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}}},
        {{0, 1, 0}, {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}}},
        {{0, -1, 0}, {{-1, -1, -1, 0, 0}, {1, -1, -1, 1, 0}, {1, -1, 1, 1, 1}, {-1, -1, 1, 0, 1}}},
        {{-1, 0, 0}, {{-1, -1, -1, 0, 0}, {-1, -1, 1, 1, 0}, {-1, 1, 1, 1, 1}, {-1, 1, -1, 0, 1}}},
        {{1, 0, 0}, {{1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}, {1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}}},
    };
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const float* c = kFaces[f].c[k];
            SetVertex(f * 4 + k, c[0] * X, c[1] * Y, c[2] * Z, kFaces[f].n, kWhite, c[3], c[4]);
        }
    // Faces 1, 2 and 5 list their corners in the opposite turning sense, so their triangles swap
    // the last two indices (4, 6, 5). All faces then wind counter-clockwise seen from outside.
    static const uint16_t kIdx[36] = {0,  1,  2,  0,  2,  3,  4,  6,  5,  4,  7,  6,  8,  10, 9,  8,  11, 10,
                                      12, 13, 14, 12, 14, 15, 16, 17, 18, 16, 18, 19, 20, 22, 21, 20, 23, 22};
    std::memcpy(indices.data(), kIdx, sizeof kIdx);
    return 1;
}

// Makes the side wall only, around the z axis, from angle a0 to a1 in degrees. The radii rb and rt
// belong to the lower and upper rim, so a zero rt makes a cone.
int EffectMesh::BuildCylinder(float a0, float a1, float rb, float rt, float h) {
    const int n = kSlices;
    if (!Allocate(2 * n + 2, 2 * n, 6 * n)) return 0;
    // Runs to n inclusive: 21 columns for 20 slices. On a full turn the last column repeats the
    // first position but carries u = 1, so the texture does not run backwards across the seam.
    for (int i = 0; i <= n; ++i) {
        const float a = (a0 + i * (a1 - a0) / n) * kEffectDegToRad;
        const float c = std::cos(a), s = std::sin(a);
        const float nn[3] = {c, s, 0};
        const float u = static_cast<float>(i) / n;
        SetVertex(2 * i, rb * c, rb * s, -h / 2, nn, kWhite, u, 0);
        SetVertex(2 * i + 1, rt * c, rt * s, h / 2, nn, kWhite, u, 1);
    }
    for (int i = 0; i < n; ++i) {
        const int b = 2 * i;
        const uint16_t t[6] = {uint16_t(b),     uint16_t(b + 2), uint16_t(b + 1),
                               uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(&indices[static_cast<size_t>(i) * 6], t, sizeof t);
    }
    return 1;
}

// All angles are degrees; latitude rises from the XY plane towards +z. The grid has 21 x 21 = 441
// vertices, and partial ranges cut out a patch with the same number of triangles.
int EffectMesh::BuildSphere(float r, float lat0, float lat1, float lon0, float lon1) {
    const int n = kSlices, m = kRings;
    if (!Allocate((n + 1) * (m + 1), 2 * n * m, 6 * n * m)) return 0;
    for (int j = 0; j <= m; ++j) {
        const float p = (lat0 + j * (lat1 - lat0) / m) * kEffectDegToRad;
        for (int i = 0; i <= n; ++i) {
            const float q = (lon0 + i * (lon1 - lon0) / n) * kEffectDegToRad;
            float pos[3] = {r * std::cos(p) * std::cos(q), r * std::cos(p) * std::sin(q), r * std::sin(p)};
            float nn[3] = {pos[0], pos[1], pos[2]};
            EffectVectorNormalise(nn);
            SetVertex(j * (n + 1) + i, pos[0], pos[1], pos[2], nn, kWhite, static_cast<float>(i) / n,
                      static_cast<float>(j) / m);
        }
    }
    size_t k = 0;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            // A row is n + 1 vertices long, so b + n + 1 is the vertex one latitude step on. For j
            // = 1, i = 0 the triangles are 21, 22, 42 and 22, 43, 42.
            const int b = j * (n + 1) + i;
            const int t[6] = {b, b + 1, b + n + 1, b + 1, b + n + 2, b + n + 1};
            for (int v : t) indices[k++] = static_cast<uint16_t>(v);
        }
    return 1;
}

namespace {

// Tube frame of a donut at sweep angle g (radians): X, Y and the centre.
void DonutFrame(float g, float centreRadius, float* x, float* y, float* c) {
    // x points outward from the donut's axis and y along z; together they span the plane of the
    // tube's cross-section.
    x[0] = std::cos(g);
    x[1] = std::sin(g);
    x[2] = 0;
    y[0] = 0;
    y[1] = 0;
    y[2] = 1;
    c[0] = centreRadius * x[0];
    c[1] = centreRadius * x[1];
    c[2] = 0;
}

}  // namespace

void EffectMesh::BuildDonutStrip(int k, float ri, float ro, float s0, float s1, float t0, float t1) {
    const int n = kSlices, m = kRings;
    // Inner radius 2 and outer radius 4 give a centre circle R = 3 and a tube radius r = 1.
    const float R = (ri + ro) / 2, r = (ro - ri) / 2;
    const float a = (s0 + k * (s1 - s0) / m) * kEffectDegToRad;
    const float b = a + (s1 - s0) / m * kEffectDegToRad;
    const int base = 2 * (n + 1) * k;
    for (int i = 0; i <= n; ++i) {
        const float u = (t0 + i * (t1 - t0) / n) * kEffectDegToRad;
        // Even vertices lie on the edge at angle a and odd ones on the edge at b, which the index
        // pattern below relies on.
        for (int side = 0; side < 2; ++side) {
            float X[3], Y[3], C[3];
            DonutFrame(side == 0 ? a : b, R, X, Y, C);
            float p[3], nn[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = C[c] + r * std::cos(u) * X[c] + r * std::sin(u) * Y[c];
                nn[c] = p[c] - C[c];
            }
            EffectVectorNormalise(nn);
            SetVertex(base + 2 * i + side, p[0], p[1], p[2], nn, kWhite, static_cast<float>(k + side) / m,
                      static_cast<float>(i) / n);
        }
    }
    // Strips before this one fill 6 x 20 indices each, so strip 2 starts at index 240 and vertex
    // 84.
    size_t at = static_cast<size_t>(6 * n * k);
    for (int i = 0; i < n; ++i) {
        const int v = base + 2 * i;
        const int t[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
        for (int x : t) indices[at++] = static_cast<uint16_t>(x);
    }
}

int EffectMesh::BuildDonut(float ri, float ro, float s0, float s1, float t0, float t1) {
    const int n = kSlices, m = kRings;
    if (!Allocate(2 * (n + 1) * m, 2 * n * m, 6 * n * m)) return 0;
    for (int k = 0; k < m; ++k) BuildDonutStrip(k, ri, ro, s0, s1, t0, t1);
    return 1;
}

int EffectMesh::BuildDragStrip(int n, float length, float width) {
    // 16383 segments use indices up to 65531, which still fit uint16_t. A refused count returns
    // before Allocate, leaving the old mesh intact. Zero gives an empty mesh, and the divisions by
    // n are never reached.
    if (n < 0 || n > 16383) return 0;
    if (!Allocate(4 * n, 2 * n, 6 * n)) return 0;
    const float nn[3] = {0, 0, 1};
    for (int s = 0; s < n; ++s) {
        // With length 10 and n = 5, segment 1 runs from x = -3 to -1. Neighbouring segments
        // duplicate their common edge, so each can be moved separately.
        const float x0 = -length / 2 + s * length / n, x1 = x0 + length / n;
        const float u0 = static_cast<float>(s) / n, u1 = static_cast<float>(s + 1) / n;
        SetVertex(4 * s, x0, -width / 2, 0, nn, kWhite, u0, 0);
        SetVertex(4 * s + 1, x1, -width / 2, 0, nn, kWhite, u1, 0);
        SetVertex(4 * s + 2, x1, width / 2, 0, nn, kWhite, u1, 1);
        SetVertex(4 * s + 3, x0, width / 2, 0, nn, kWhite, u0, 1);
        const int t[6] = {4 * s, 4 * s + 1, 4 * s + 2, 4 * s, 4 * s + 2, 4 * s + 3};
        for (int k = 0; k < 6; ++k) indices[static_cast<size_t>(6 * s + k)] = static_cast<uint16_t>(t[k]);
    }
    return 1;
}

namespace {

constexpr float kByteToUnit = 0.003921569f;

// Returns red, green and blue only; the vertex alpha does not reach the node.
void ColourToFloats(uint32_t c, float* out) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) * kByteToUnit;
    out[1] = static_cast<float>((c >> 8) & 0xFF) * kByteToUnit;
    out[2] = static_cast<float>(c & 0xFF) * kByteToUnit;
}

// Engine part flags: 1 full rebuild, 2 positions, 4 second vectors, 8
// texture coordinates; pre-lit colours are refreshed by 0x10 as well.
constexpr uint32_t kFlagRebuild = 1, kFlagPositions = 2, kFlagSecond = 4 | 0x10, kFlagTexCoords = 8;

}  // namespace

// Returns 0 for a null mesh, a zero scene graph or a failed node creation. The node keeps copies,
// so later edits to the mesh show only after PushEffectMesh.
uint32_t UploadEffectMesh(const EffectContext& context, uint32_t sceneGraph, const EffectMesh* mesh,
                          int material, uint32_t meshOption) {
    if (mesh == nullptr || sceneGraph == 0) return 0;
    SceneGraphHandle scene(sceneGraph);
    scene.SelectGroup(context.GroupA());
    const uint32_t handle = scene.CreateGroupNode(0);
    // Selected before the handle is tested, so a failed creation does not leave group A current.
    scene.SelectGroup(context.GroupB());
    if (handle == 0) return 0;
    SceneNodeHandle node(handle);
    std::vector<float> vertices(static_cast<size_t>(mesh->vertexCount) * 8);
    for (int i = 0; i < mesh->vertexCount; ++i) {
        float* v = &vertices[static_cast<size_t>(i) * 8];
        std::memcpy(v, mesh->Position(i), 3 * sizeof(float));
        ColourToFloats(mesh->Colour(i), v + 3);
        v[6] = mesh->TexCoord(i)[0];
        v[7] = mesh->TexCoord(i)[1];
    }
    const int faceTotal = mesh->indexCount / 3;
    std::vector<MeshFace> faces(static_cast<size_t>(faceTotal));
    for (int f = 0; f < faceTotal; ++f) {
        faces[f].material = material;
        faces[f].twoSided = static_cast<int32_t>(meshOption);
        for (int k = 0; k < 3; ++k) faces[f].v[k] = mesh->indices[static_cast<size_t>(f) * 3 + k];
    }
    // An empty mesh gets no part, but its node is still created and returned.
    if (mesh->vertexCount > 0)
        node.AddMeshPart(vertices.data(), mesh->vertexCount, 1, faces.data(), faceTotal, 1, kVertexPreLit);
    node.SetCulling(0);
    node.SetVisible(0);
    node.SetRenderOption(5, 0);
    return handle;
}

// parts is a bit mask: 1 positions, 2 colours, 4 texture coordinates. It writes directly into the
// engine's vertex array, so the layout must match the one UploadEffectMesh made.
void PushEffectMesh(uint32_t handle, int parts, const EffectMesh& mesh) {
    if (handle == 0) return;
    SceneNodeHandle node(handle);
    const int* count = static_cast<const int*>(node.GetMeshPartInfo(1));
    float* out = static_cast<float*>(const_cast<void*>(node.GetMeshPartInfo(0)));
    // A part with fewer vertices than the mesh would be written past its end, so nothing is copied
    // or flagged. Extra vertices in the part keep their old values.
    if (count == nullptr || out == nullptr || *count < mesh.vertexCount) return;
    const bool all = parts == 7;
    for (int i = 0; i < mesh.vertexCount; ++i) {
        float* v = out + static_cast<size_t>(i) * 8;
        if (all || (parts & 1)) std::memcpy(v, mesh.Position(i), 3 * sizeof(float));
        if (all || (parts & 2)) ColourToFloats(mesh.Colour(i), v + 3);
        if (all || (parts & 4)) {
            v[6] = mesh.TexCoord(i)[0];
            v[7] = mesh.TexCoord(i)[1];
        }
    }
    FlagEffectNode(handle, all ? 7 : parts);
}

void FlagEffectNode(uint32_t handle, int parts) {
    // Every field of an unchanged topology is refreshed in place rather than
    // rebuilt. The engine keeps only the last flags set on a part, so the
    // fields still pending from an earlier push this frame are kept.
    uint32_t flags = 0;
    if (parts & 1) flags |= kFlagPositions;
    if (parts & 2) flags |= kFlagSecond;
    if (parts & 4) flags |= kFlagTexCoords;
    if (flags == 0 || handle == 0) return;
    SceneNode* n = LookupSceneNode(handle);
    const NodePart* part = n != nullptr ? n->CurrentPart() : nullptr;
    if (part == nullptr) return;
    const uint32_t pending = part->flags;
    // A pending full rebuild replaces this push's own flags; the lines below add what else was
    // waiting. If positions (2) are pending and texture coordinates (8) are pushed, the part gets
    // 10.
    if (pending & kPartRebuild) flags = kFlagRebuild;
    if (pending & kPartPositions) flags |= kFlagPositions;
    if (pending & (kPartNormals | kPartColours)) flags |= kFlagSecond;
    if (pending & kPartTexCoords) flags |= kFlagTexCoords;
    SceneNodeHandle(handle).SetPartFlags(flags);
}

// h holds half extents. Corners 0..3 go round the lower y side and 4..7 the upper in the same
// order, so i and i + 4 share an edge. With h = (1, 2, 3) and the identity, corner 6 is (1, 2, 3).
void EffectBoxCorners(const float* h, const EffectMatrix& m, float out[8][3]) {
    static const float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                       {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {kSigns[i][0] * h[0], kSigns[i][1] * h[1], kSigns[i][2] * h[2]};
        EffectTransformPoint(out[i], p, m);
    }
}
