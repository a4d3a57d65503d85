#include "scene/assets/mesh_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A strip of n vertices along x; faces (i, i+1, i+2) in order, each vertex
// collapsing into the one before it.
struct Strip {
    explicit Strip(int n) {
        for (int i = 0; i < n; ++i) {
            const float v[8] = {float(i), float(i % 2), 0, 0, 0, 0, 0, 0};
            vertices.insert(vertices.end(), v, v + 8);
            collapse.push_back(i > 0 ? static_cast<uint32_t>(i - 1) : 0u);
        }
        for (int i = 0; i + 2 < n; ++i) faces.push_back(MeshFace{i % 3, 0, {i, i + 1, i + 2}});
    }
    std::vector<float> vertices;
    std::vector<MeshFace> faces;
    std::vector<uint32_t> collapse;
};

}  // namespace

TEST(LodMeshTest, LevelCountsFollowTheFractionAndTheMinimum) {
    Strip s(100);
    LodMesh lod;
    ASSERT_TRUE(lod.Set(s.vertices.data(), 100, s.faces.data(), 98, s.collapse.data(), 40, 1, 0));
    EXPECT_EQ(lod.SetLevel(0.5f, 1), 1);
    EXPECT_EQ(lod.levelVertexCount, 70);
    EXPECT_EQ(lod.SetLevel(0.5f, 0), 1);
    EXPECT_EQ(lod.levelVertexCount, 51);
    EXPECT_EQ(lod.SetLevel(0.5f, 0), 0);  // same level
    EXPECT_EQ(lod.SetLevel(2.0f, 0), 1);
    EXPECT_EQ(lod.levelVertexCount, 100);
    EXPECT_EQ(lod.levelFaceCount, 98);
    EXPECT_EQ(lod.SetLevel(-1.0f, 0), 1);
    EXPECT_EQ(lod.levelVertexCount, 3);
    for (int f = 0; f < lod.levelFaceCount; ++f)
        for (int32_t v : lod.levelFaces[f].v) EXPECT_LT(v, 3);
}

TEST(LodMeshTest, DegenerateFirstFaceKeepsThePreviousLevel) {
    Strip s(6);
    // Every vertex collapses straight to vertex 0, so face 0 degenerates
    // at any level below the full one.
    for (auto& c : s.collapse) c = 0;
    LodMesh lod;
    ASSERT_TRUE(lod.Set(s.vertices.data(), 6, s.faces.data(), 4, s.collapse.data(), 3, 1, 0));
    lod.fullFaces[0] = MeshFace{0, 0, {0, 4, 5}};
    EXPECT_EQ(lod.SetLevel(0.0f, 0), 0);
    EXPECT_EQ(lod.levelVertexCount, 6);
}

TEST(LodMeshTest, SetRefusesBrokenInput) {
    Strip s(10);
    LodMesh lod;
    std::vector<uint32_t> loop = s.collapse;
    loop[7] = 7;  // a vertex that collapses into itself would never get below the level
    EXPECT_FALSE(lod.Set(s.vertices.data(), 10, s.faces.data(), 8, loop.data(), 3, 1, 0));
    loop[7] = 9;
    EXPECT_FALSE(lod.Set(s.vertices.data(), 10, s.faces.data(), 8, loop.data(), 3, 1, 0));
    std::vector<MeshFace> faces = s.faces;
    faces[2].v[2] = 10;
    EXPECT_FALSE(lod.Set(s.vertices.data(), 10, faces.data(), 8, s.collapse.data(), 3, 1, 0));
    // A minimum beyond the vertices and a frame count above 1 are held in range.
    ASSERT_TRUE(lod.Set(s.vertices.data(), 10, s.faces.data(), 8, s.collapse.data(), 50, 4, 0));
    EXPECT_EQ(lod.minVertexCount, 10);
    EXPECT_EQ(lod.frameCount, 1);
    EXPECT_EQ(lod.SetLevel(0.0f, 1), 0);
}

TEST(LodMeshTest, CopyStartsAtFullLevelWithoutWeightsUnlessTheSourceHasThem) {
    Strip s(8);
    LodMesh lod;
    ASSERT_TRUE(lod.Set(s.vertices.data(), 8, s.faces.data(), 6, s.collapse.data(), 3, 1, 0));
    lod.SetLevel(0.0f, 0);
    auto copy = lod.Copy();
    EXPECT_EQ(copy->levelVertexCount, 8);
    EXPECT_EQ(copy->levelFaceCount, 6);
    EXPECT_TRUE(copy->weights.empty());
    std::vector<VertexWeight> w(8);
    LodMesh weighted;
    ASSERT_TRUE(
        weighted.SetWeighted(s.vertices.data(), w.data(), 8, s.faces.data(), 6, s.collapse.data(), 3, 1, 0));
    EXPECT_EQ(weighted.Copy()->weights.size(), 8u);
}

TEST(LodMeshTest, NormalsOfALevelGiveUnusedVerticesUp) {
    Strip s(5);
    s.faces.resize(1);  // only vertices 0..2 are used
    LodMesh lod;
    ASSERT_TRUE(lod.Set(s.vertices.data(), 5, s.faces.data(), 1, s.collapse.data(), 3, 1, 0));
    lod.ComputeNormals();
    EXPECT_FLOAT_EQ(lod.vertices[4 * 8 + 5], 1.0f);
    EXPECT_FLOAT_EQ(lod.vertices[0 * 8 + 5], -1.0f);  // (1,1,0)-(0,0,0) x (2,0,0)-(0,0,0) points down
}
