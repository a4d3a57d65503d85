/*
 * Builds small meshes, point lists and sprites on scene nodes and checks the render batches that
 * come out of them. A test adds parts to a node, calls UpdateRenderGeometry, then follows the
 * index from GetRenderGeometry to the node's batch list and reads its indices, colours and counts.
 * The fixture plugs the batch list code into the fake environment, and without that step a node
 * keeps no geometry. Nothing is drawn here, so the checks need no device. After a change of mode
 * or material the geometry has to be updated again before it is read.
 */
#include "scene/render/batch_list.h"

#include <cstring>

#include "tests/scene/scene_fixture.h"

namespace {

class BatchListTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Set after the base SetUp and before a test adds parts. The scene reaches the batch code
        // through this pointer, and a scene whose environment lacks it answers 0 from
        // UpdateRenderGeometry.
        env_.geometryOps = &BatchListOps();
    }
    SceneNode* CubeNode(int materialA, int materialB, int materialC) {
        std::vector<float> v;
        std::vector<MeshFace> f;
        Cube(0, 0, 0, 1, 1, 1, materialA, &v, &f);
        // The cube has 12 triangles: 0 to 3 keep materialA, 4 to 7 take materialB and 8 to 11
        // materialC. Passing the same number three times gives a cube of one material.
        for (int i = 4; i < 8; ++i) f[i].material = materialB;
        for (int i = 8; i < 12; ++i) f[i].material = materialC;
        SceneNode* n = Node(graph.CreateGroupNode(0));
        n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
        return n;
    }
    // Collects the filled slots in slot order, which need not be material order. The list keeps
    // ownership, so fetch the pointers again after an update instead of holding on to earlier
    // ones.
    static std::vector<RenderBatch*> Batches(uint32_t index) {
        std::vector<RenderBatch*> out;
        for (auto& s : LookupBatchList(index)->slots)
            if (s) out.push_back(s.get());
        return out;
    }
};

}  // namespace

TEST_F(BatchListTest, OneBatchPerMaterialSharingVerticesBySource) {
    SceneNode* n = CubeNode(0, 1, 2);
    ASSERT_EQ(n->UpdateRenderGeometry(), 1);
    auto batches = Batches(n->GetRenderGeometry());
    ASSERT_EQ(batches.size(), 3u);
    int primitives = 0;
    for (RenderBatch* b : batches) {
        primitives += b->primitiveCount;
        // Four triangles have 12 corners, but corners that name the same source vertex share one
        // batch vertex, so a batch can't exceed the cube's 8.
        EXPECT_LE(b->vertexCount, 8);
        EXPECT_EQ(b->vertexShader, kFvfXyz | kFvfNormal | kFvfTex1);
    }
    EXPECT_EQ(primitives, 12);
    // Front faces list their corners 2, 1, 0.
    RenderBatch* b = batches[0];
    // The slot order is not assumed: the batch's own material picks the first face it should hold,
    // 0, 4 or 8. sourceMap leads from a batch vertex back to the mesh vertex it came from.
    const MeshFace& first = n->FirstPart()->Mesh()->faces[b->material == 0 ? 0 : b->material == 1 ? 4 : 8];
    EXPECT_EQ(b->sourceMap[b->indices[0]], first.v[2]);
    EXPECT_EQ(b->sourceMap[b->indices[2]], first.v[0]);
}

TEST_F(BatchListTest, OnlyTheScenesARendererWasHandedToKeepRenderGeometry) {
    // A renderer one scene was given is not every later scene's: a scene made
    // without one keeps no geometry, whatever other scenes draw.
    SceneNode* drawn = CubeNode(0, 0, 0);
    // Declared before the graph that points to it, so the graph is destroyed first and never
    // outlives its environment.
    FakeEnvironment plain;
    SceneGraph other(nullptr, &plain, 1);
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 1, 1, 1, 0, &v, &f);
    SceneNode* bare = Node(other.CreateGroupNode(0));
    ASSERT_NE(bare, nullptr);
    bare->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    EXPECT_EQ(drawn->UpdateRenderGeometry(), 1);
    EXPECT_EQ(bare->UpdateRenderGeometry(), 0);
    EXPECT_EQ(bare->GetRenderGeometry(), 0u);
}

TEST_F(BatchListTest, TwoSidedFacesWireframesAndModeSwitches) {
    const float v[4 * 8] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,
                            0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
    // The second value of a face makes it two-sided. Face 0 is drawn from both sides and face 1
    // from one, so the batch holds 2 + 1 = 3 triangles.
    const MeshFace f[2] = {{-1, 1, {0, 1, 2}}, {-1, 0, {2, 1, 3}}};
    SceneNode* n = Node(graph.CreateGroupNode(0));
    n->AddMeshPart(v, 4, 1, f, 2, 1, 0);
    n->UpdateRenderGeometry();
    RenderBatch* solid = Batches(n->GetRenderGeometry())[0];
    ASSERT_EQ(solid->primitiveCount, 3);
    EXPECT_EQ(std::vector<uint16_t>(solid->indices.begin(), solid->indices.begin() + 6),
              (std::vector<uint16_t>{2, 1, 0, 0, 1, 2}));
    // A copy rather than a pointer, because the switches of mode below rebuild the batches and the
    // solid one has to be compared at the end.
    const std::vector<uint16_t> solidIndices = solid->indices;

    n->SetVertexMode(3);
    n->UpdateRenderGeometry();
    auto wire = Batches(n->GetRenderGeometry());
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0]->vertexType, kBatchLines);
    EXPECT_EQ(wire[0]->primitiveCount, 5);  // the shared edge 1-2 once
    // A part rebuilt while its node draws wireframes stays a wireframe.
    ASSERT_EQ(n->ReplacePartMaterial(-2, -5, 0), 1);
    n->UpdateRenderGeometry();
    wire = Batches(n->GetRenderGeometry());
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0]->vertexType, kBatchLines);
    EXPECT_EQ(wire[0]->material, -5);
    n->SetVertexMode(1);
    n->UpdateRenderGeometry();
    auto back = Batches(n->GetRenderGeometry());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->indices, solidIndices);
}

// Colour floats are scaled by 255 and cut, not rounded: 0.5 gives 127, or 0x7F, hence 0xFFFF7F00.
// For alpha, 0.999 and 0.998 both end as 254, yet just the second counts as blended, so blending
// is decided from the float and not from the byte. SetAlpha rewrites the existing batch, which is
// why b stays usable without an update.
TEST_F(BatchListTest, OpacityAlphaAndPreLitColours) {
    const float v[3 * 8] = {0, 0, 0, 1, 0.5f, 0, 0, 0, 1, 0, 0, 1, 0.5f, 0, 0, 0, 0, 1, 0, 1, 0.5f, 0, 0, 0};
    const MeshFace f[1] = {{-1, 0, {0, 1, 2}}};
    SceneNode* n = Node(graph.CreateGroupNode(0));
    n->AddMeshPart(v, 3, 1, f, 1, 1, kVertexPreLit);
    n->UpdateRenderGeometry();
    RenderBatch* b = Batches(n->GetRenderGeometry())[0];
    EXPECT_EQ(b->vertexType, kBatchPreLit);
    EXPECT_EQ(b->Vertex(0)[3], 0xFFFF7F00u);
    const struct {
        float opacity;
        int blended, alpha;
    } cases[] = {{0.999f, 0, 254}, {0.998f, 1, 254}, {1.0f, 0, 255}, {0.5f, 1, 127}};
    for (const auto& c : cases) {
        n->SetAlpha(c.opacity);
        EXPECT_EQ(b->blended, c.blended) << c.opacity;
        EXPECT_EQ(b->alpha, c.alpha) << c.opacity;
        EXPECT_EQ(b->Vertex(0)[3], static_cast<uint32_t>(c.alpha) << 24 | 0xFF7F00u) << c.opacity;
    }
}

TEST_F(BatchListTest, VertexShaderCodeOfExtraSets) {
    RenderBatch b;
    b.vertexType = kBatchMesh;
    b.extraSetCount = 2;
    b.extraDims = {3, 1};
    EXPECT_EQ(b.ComputeVertexShader(), 1);
    // In the vertex format code 0x12 is position and normal, and 0x300 is three coordinate sets:
    // the base set and two extra. Each set has two size bits from bit 16 up, where 1 means three
    // floats and 3 means one float, so the extra sets fill bits 18 and 20.
    EXPECT_EQ(b.vertexShader, 0x12u | 0x300u | (1u << 18) | (3u << 20));
    b.vertexType = 9;
    EXPECT_EQ(b.ComputeVertexShader(), 0);
}

TEST_F(BatchListTest, ClosedPointListAndSprites) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    const float pts[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    n->AddPointListPart(3, -1, pts, 4);
    const float c[3] = {1, 2, 3};
    n->AddSpritePart(c, 4, 2, nullptr, 0, 0, 0, 0, 0, 1);
    n->UpdateRenderGeometry();
    RenderBatch* lines = nullptr;
    RenderBatch* sprite = nullptr;
    for (RenderBatch* b : Batches(n->GetRenderGeometry()))
        (b->vertexType == kBatchLines ? lines : sprite) = b;
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->vertexCount, 5);
    // Closing the outline repeats index 0 at the end: four points give five indices and four
    // lines.
    EXPECT_EQ(lines->indices, (std::vector<uint16_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(lines->primitiveCount, 4);
    EXPECT_EQ(lines->lit, 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_FLOAT_EQ(sprite->sprite->halfWidth, 2.0f);
    EXPECT_FLOAT_EQ(sprite->sprite->centre[2], 3.0f);
}

TEST_F(BatchListTest, PartsBeyondSixteenBitIndicesSplitAndTheTableEmpties) {
    // 17000 quads of 4 vertices are more than the 65536 that a 16-bit index can address, so the
    // 34000 triangles must spread over two batches, each with indices counted from its own first
    // vertex.
    const int quads = 17000;  // 68000 vertices
    std::vector<float> v;
    std::vector<MeshFace> f;
    for (int q = 0; q < quads; ++q) {
        for (int k = 0; k < 4; ++k) v.insert(v.end(), {float(q), float(k & 1), float(k >> 1), 0, 0, 1, 0, 0});
        const int b = q * 4;
        f.push_back({-1, 0, {b, b + 1, b + 2}});
        f.push_back({-1, 0, {b + 1, b + 3, b + 2}});
    }
    SceneNode* n = Node(graph.CreateGroupNode(0));
    n->AddMeshPart(v.data(), quads * 4, 1, f.data(), quads * 2, 1, 0);
    n->UpdateRenderGeometry();
    auto batches = Batches(n->GetRenderGeometry());
    ASSERT_EQ(batches.size(), 2u);
    int primitives = 0;
    for (RenderBatch* b : batches) {
        EXPECT_LE(b->vertexCount, kMaxBatchVertices);
        for (uint16_t i : b->indices) ASSERT_LT(i, b->vertexCount);
        primitives += b->primitiveCount;
    }
    EXPECT_EQ(primitives, quads * 2);
    EXPECT_EQ(BatchListCount(), 1u);
    n->ClearParts();
    EXPECT_EQ(n->UpdateRenderGeometry(), 0);
    // Clearing the parts is not enough by itself; the update that follows finds nothing to build
    // and gives the list back.
    EXPECT_EQ(BatchListCount(), 0u);
}
