// Small model descriptions the reader tests, the fuzz seeds and the sample
// content share: a textured box and a progressive strip.
#pragma once

#include "scene/assets/model_file.h"

inline ModelObject FixtureBox(float sx, float sy, float sz, const char* texture) {
    ModelObject o;
    o.name = "box";
    o.smoothing = 0;
    // Four vertices per side so each side keeps its own normal and texture.
    static const int kSides[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}},
        {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
    static const float kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int s = 0; s < 6; ++s) {
        for (int c = 0; c < 4; ++c) {
            const float v[8] = {(kSides[s][c][0] - 0.5f) * sx,
                                (kSides[s][c][1] - 0.5f) * sy,
                                kSides[s][c][2] * sz,
                                kNormals[s][0],
                                kNormals[s][1],
                                kNormals[s][2],
                                kUv[c][0],
                                kUv[c][1]};
            o.vertices.insert(o.vertices.end(), v, v + 8);
        }
        const int b = s * 4;
        o.faces.push_back(MeshFace{0, 0, {b, b + 1, b + 2}});
        o.faces.push_back(MeshFace{0, 0, {b, b + 2, b + 3}});
    }
    o.vertexCount = 24;
    ModelMaterial m;
    m.slot = 0;
    m.texture = texture != nullptr ? texture : "";
    o.materials.push_back(m);
    return o;
}

// A fan of n vertices around vertex 0; vertex i collapses into i - 1, and
// faces are ordered so that removing the highest vertex drops the last face.
inline ModelObject FixtureProgressive(int n, int minVertices) {
    ModelObject o;
    o.name = "disc";
    o.progressive = true;
    o.minVertexCount = minVertices;
    for (int i = 0; i < n; ++i) {
        const float a = i == 0 ? 0.0f : 6.2831853f * (i - 1) / (n - 1);
        const float r = i == 0 ? 0.0f : 10.0f;
        const float v[8] = {r * __builtin_cosf(a), r * __builtin_sinf(a), 0, 0, 0, 1, 0.5f, 0.5f};
        o.vertices.insert(o.vertices.end(), v, v + 8);
        o.collapse.push_back(i > 0 ? static_cast<uint32_t>(i - 1) : 0u);
    }
    for (int i = 1; i + 1 < n; ++i) o.faces.push_back(MeshFace{0, 0, {0, i, i + 1}});
    o.vertexCount = n;
    ModelMaterial m;
    m.slot = 0;
    m.texture = "disc.tga";
    o.materials.push_back(m);
    return o;
}
