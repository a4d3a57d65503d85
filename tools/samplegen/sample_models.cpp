/*
 * Builds the textured boxes that the sample scenes and props are made of. BoxBetween turns two
 * corners into six separate sides, each with its own vertices and two triangles, and gives the
 * whole box one material from TexturedMaterial. Each start coordinate must be below its end, since
 * swapping one pair would turn the faces inward.
 */
#include "tools/samplegen/sample_models.h"

namespace samplegen {

ModelMaterial TexturedMaterial(const char* texture) {
    ModelMaterial m;
    m.slot = 0;
    m.texture = texture;
    m.ambient[0] = m.ambient[1] = m.ambient[2] = 0.4f;
    return m;
}

ModelObject BoxBetween(const char* name, float x0, float y0, float z0, float x1, float y1, float z1,
                       const char* texture, float repeat) {
    ModelObject o;
    o.name = name;
    o.smoothing = 0;
    // Each 0 or 1 picks the low or high end of x, y and z; the rows run in the same order as
    // kNormals.
    static const int kSides[6][4][3] = {
        {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}},
        {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
    static const float kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    static const float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int s = 0; s < 6; ++s) {
        for (int c = 0; c < 4; ++c) {
            const float v[8] = {kSides[s][c][0] ? x1 : x0,
                                kSides[s][c][1] ? y1 : y0,
                                kSides[s][c][2] ? z1 : z0,
                                kNormals[s][0],
                                kNormals[s][1],
                                kNormals[s][2],
                                kUv[c][0] * repeat,
                                kUv[c][1] * repeat};
            o.vertices.insert(o.vertices.end(), v, v + 8);
        }
        // Side 1 starts at vertex 4, giving triangles 4, 5, 6 and 4, 6, 7.
        const int b = s * 4;
        o.faces.push_back(MeshFace{0, 0, {b, b + 1, b + 2}});
        o.faces.push_back(MeshFace{0, 0, {b, b + 2, b + 3}});
    }
    o.vertexCount = 24;
    o.materials.push_back(TexturedMaterial(texture));
    return o;
}

}  // namespace samplegen
