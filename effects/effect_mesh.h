// The effect library's CPU-side meshes, their upload into engine scene nodes
// and the partial refresh of changed vertex data; the colour packing; the box
// corners used for bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/effect_math.h"

// Packs integer channels: red, green and blue clamped to 0..255; a negative
// alpha leaves the top byte 0, otherwise alpha is capped at 255.
uint32_t PackColour(int r, int g, int b, int a);
// Each float times 255, truncated toward zero, then packed.
uint32_t ColourFromFloats(float r, float g, float b, float a);

class EffectMesh {
  public:
    static constexpr int kLit = 0;       // 36 bytes: position, normal, colour, u v
    static constexpr int kColoured = 2;  // 24 bytes: position, colour, u v

    EffectMesh() = default;

    int Allocate(int vertexCount, int faceCount, int indexCount);
    void Clear();
    void SetVertexKind(int kind) { vertexKind = kind == kLit ? kLit : kColoured; }
    void Translate(float x, float y, float z);
    void Transform(const EffectMatrix& m);
    uint32_t SetColour(float r, float g, float b, float a);
    void OffsetTexCoords(float du, float dv);

    // Vertex fields (4-byte words, so a colour shares storage with floats).
    int Stride() const { return vertexKind == kLit ? 9 : 6; }
    float* Position(int i) { return reinterpret_cast<float*>(&words[static_cast<size_t>(i) * Stride()]); }
    const float* Position(int i) const {
        return reinterpret_cast<const float*>(&words[static_cast<size_t>(i) * Stride()]);
    }
    float* Normal(int i) { return vertexKind == kLit ? Position(i) + 3 : nullptr; }
    uint32_t& Colour(int i) {
        return words[static_cast<size_t>(i) * Stride() + (vertexKind == kLit ? 6 : 3)];
    }
    uint32_t Colour(int i) const {
        return words[static_cast<size_t>(i) * Stride() + (vertexKind == kLit ? 6 : 3)];
    }
    float* TexCoord(int i) {
        return reinterpret_cast<float*>(&words[static_cast<size_t>(i) * Stride() + Stride() - 2]);
    }
    const float* TexCoord(int i) const {
        return reinterpret_cast<const float*>(&words[static_cast<size_t>(i) * Stride() + Stride() - 2]);
    }
    // Writes one vertex: position, normal (lit kind only), colour, u v.
    void SetVertex(int i, float x, float y, float z, const float* normal, uint32_t colour, float u, float v);

    // Shape builders (colour 0xFFFFFFFF); 0 when the allocation fails.
    int BuildQuad(float w, float h);
    int BuildBox(float w, float h, float d);
    int BuildCylinder(float a0, float a1, float rb, float rt, float h);
    int BuildSphere(float r, float lat0, float lat1, float lon0, float lon1);
    int BuildUnitSphere(float r) { return BuildSphere(r, -90.0f, 90.0f, 90.0f, 450.0f); }
    int BuildDonut(float ri, float ro, float s0, float s1, float t0, float t1);
    void BuildDonutStrip(int k, float ri, float ro, float s0, float s1, float t0, float t1);
    int BuildDragStrip(int n, float length, float width);

    int32_t vertexCount = 0;
    int32_t faceCount = 0;
    int32_t indexCount = 0;
    int32_t vertexKind = kColoured;
    std::vector<uint32_t> words;    // vertexCount x Stride()
    std::vector<uint16_t> indices;  // three per triangle
};

class EffectContext;

// The engine node made from a mesh (hidden, no view test), or 0; made in the
// context's first node group, which it selects the second one after.
uint32_t UploadEffectMesh(const EffectContext& context, uint32_t sceneGraph, const EffectMesh* mesh,
                          int material, uint32_t meshOption);
// Parts: 1 positions, 2 colours, 4 texture coordinates, 7 everything.
void PushEffectMesh(uint32_t node, int parts, const EffectMesh& mesh);
// Tells the engine which vertex fields of the node's part changed (parts as
// above), keeping the fields already pending this frame.
void FlagEffectNode(uint32_t node, int parts);

// Corners (-x,-y,-z), (x,-y,-z), (x,-y,z), (-x,-y,z), (-x,y,-z), (x,y,-z),
// (x,y,z), (-x,y,z) of a box of half extents h, each times the matrix.
void EffectBoxCorners(const float* h, const EffectMatrix& m, float out[8][3]);
