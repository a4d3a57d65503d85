/*
 * Adds parts to empty group nodes and checks selection, materials, bounds, morphing, detail and
 * vertex updates. A newly added part becomes the current one, and calls such as
 * ReplacePartMaterial and SetMeshVertices work on the current part, so the order of adding and
 * selecting decides what they change. Changes to a mesh also set flags on the part that tell the
 * renderer what to convert again. Material references are counted in env_ and follow the faces
 * that use them.
 */
#include "scene/node_parts.h"

#include "tests/scene/scene_fixture.h"

using NodePartsTest = SceneFixture;

TEST_F(NodePartsTest, SelectAndDeleteParts) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    EXPECT_EQ(n->SelectPart(5, 0), 0);  // no parts
    n->AddLabelPart(5);
    const float pts[6] = {0, 0, 0, 1, 1, 1};
    NodePart* lines = n->AddPointListPart(1, -1, pts, 2);
    n->AddLabelPart(6);
    // The second argument counts onwards from the part with the label: one after label 5 is the
    // point list.
    EXPECT_EQ(n->SelectPart(5, 1), 1);
    EXPECT_EQ(n->CurrentPart(), lines);
    EXPECT_EQ(n->SelectPart(99, 0), 0);  // unknown label: the last part
    EXPECT_EQ(n->CurrentPart()->kind, kPartLabel);
    EXPECT_EQ(n->SelectPart(6, 3), 0);  // past the end: the last part
    n->DeletePart();                    // the last: the previous becomes current
    EXPECT_EQ(n->CurrentPart(), lines);
    EXPECT_EQ(n->PartCount(), 2);
    n->SelectPart(-2, 0);
    n->DeletePart();
    n->DeletePart();
    EXPECT_EQ(n->PartCount(), 0);
    EXPECT_EQ(n->CurrentPart(), nullptr);
    n->DeletePart();  // nothing left: nothing happens
}

TEST_F(NodePartsTest, ReplaceEveryMaterialReleasesOncePerFace) {
    const int a = env_.CreateMaterial(MaterialDesc());
    const int b = env_.CreateMaterial(MaterialDesc());
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 1, 1, 1, a, &v, &f);
    // Four faces use b and the other eight keep a.
    for (int i = 0; i < 4; ++i) f[i].material = b;
    SceneNode* n = Node(graph.CreateGroupNode(0));
    n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    EXPECT_EQ(n->CountPartMaterials(), 2);
    const int c = env_.CreateMaterial(MaterialDesc());
    const int releasesBefore = env_.releases;
    // Here -2 stands for every material of the part. The twelve faces release their old material
    // one by one, eight times a and four times b, and c gains twelve references.
    EXPECT_EQ(n->ReplacePartMaterial(-2, c, 1), 1);
    EXPECT_EQ(env_.releases - releasesBefore, 12);
    EXPECT_EQ(env_.materials[a].refs, 0);
    EXPECT_EQ(env_.materials[c].refs, 12);
    int list[4];
    EXPECT_EQ(n->GetPartMaterials(list, 4), 1);
    EXPECT_EQ(list[0], c);
    EXPECT_NE(n->CurrentPart()->flags & kPartRebuild, 0u);
    n->AddLabelPart(1);
    // The label is now the current part and has no faces to change, so the call reports 0 even
    // though c is still in use on the mesh.
    EXPECT_EQ(n->ReplacePartMaterial(c, a, 1), 0);
}

TEST_F(NodePartsTest, BoundsFromPartsSkipPreTransformedMeshes) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 10, 4, 2, -1, &v, &f);
    // Pre-transformed vertices take nine floats, not eight. Their x runs from 100 to 107, so
    // counting them would show in the box at once.
    std::vector<float> v9;
    for (int i = 0; i < 8; ++i) {
        v9.insert(v9.end(), {100.0f + i, 100, 100, 1, 0, 0, 0, 0, 0});
    }
    n->AddMeshPart(v9.data(), 8, 1, f.data(), 12, 1, kVertexTransformed);
    float box[6];
    n->GetBoundingBox(box);
    EXPECT_FLOAT_EQ(box[0], -1.0f);  // untouched defaults
    EXPECT_EQ(n->preTransformed, 1);
    n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    float c[3], r;
    n->GetBoundingBox(box);
    n->GetBoundingSphere(c, &r);
    // The bounds come from the ordinary mesh alone, and the radius is half of its longest side,
    // 10.
    EXPECT_FLOAT_EQ(box[1], 10.0f);
    EXPECT_FLOAT_EQ(box[3], 4.0f);
    EXPECT_FLOAT_EQ(r, 5.0f);
    EXPECT_FLOAT_EQ(c[0], 5.0f);
}

TEST_F(NodePartsTest, MeshPartRefusesFaceIndicesOutsideItsVertices) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 1, 1, 1, -1, &v, &f);
    // With 8 vertices the valid indices are 0 to 7, so 8 is the first one too high. A refused mesh
    // adds no part at all.
    f[3].v[1] = 8;
    EXPECT_EQ(n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0), nullptr);
    f[3].v[1] = -1;
    EXPECT_EQ(n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0), nullptr);
    EXPECT_EQ(n->PartCount(), 0);
}

TEST_F(NodePartsTest, MorphStepsKeepTheBoundsOnTheCurrentFrame) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    std::vector<float> frames;
    std::vector<MeshFace> f;
    // The three frames are cubes 1, 2 and 3 wide, stored one after another, so box[1] tells which
    // frame the bounds belong to.
    for (int k = 0; k < 3; ++k) {
        std::vector<float> v;
        Cube(0, 0, 0, 1.0f + k, 1, 1, -1, &v, &f);
        frames.insert(frames.end(), v.begin(), v.end());
    }
    n->AddMeshPart(frames.data(), 8, 3, f.data(), 12, 1, 0);
    float box[6];
    for (int expected : {2, 3, 1, 2}) {  // wraps after the third frame
        // Mode 2 wraps around: the steps visit frame indices 1, 2, 0 and 1, with widths 2, 3, 1
        // and 2.
        EXPECT_EQ(n->StepMorph(1, 2, 1), 1);
        n->GetBoundingBox(box);
        EXPECT_FLOAT_EQ(box[1], static_cast<float>(expected));
    }
    // Mode 1 stops at the end: five steps on from index 1 end at index 2, and the return value of
    // 0 reports it.
    EXPECT_EQ(n->StepMorph(5, 1, 1), 0);  // clamped at the last frame
    EXPECT_EQ(n->FirstPart()->currentFrame, 2);
    EXPECT_EQ(n->StepMorph(1, 7, 1), 0);  // unknown mode
}

TEST_F(NodePartsTest, AutomaticDetailFromDistance) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    // The sign of the distance does not matter, and coming closer does not raise the detail above
    // 0.85.
    n->AutoDetailFromDistance(-250);
    EXPECT_FLOAT_EQ(n->detail, 0.85f);
    n->AutoDetailFromDistance(260);
    EXPECT_FLOAT_EQ(n->detail, 0.85f);
    n->AutoDetailFromDistance(40);
    EXPECT_FLOAT_EQ(n->detail, 0.85f);
    n->AutoDetailFromDistance(1000);
    EXPECT_FLOAT_EQ(n->detail, 0.255f);
}

TEST_F(NodePartsTest, TextureCoordinateSetsAndSpriteMaterial) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    EXPECT_EQ(AddTextureCoordSets(nullptr, nullptr, nullptr, 1), 0);
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 1, 1, 1, -1, &v, &f);
    NodePart* p = n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    // Two sets of 3 and 2 floats make 5 for each of the 8 vertices, 40 in all.
    std::vector<float> coords(8 * 5, 0.5f);
    const int sizes[2] = {3, 2};
    EXPECT_EQ(AddTextureCoordSets(p, coords.data(), sizes, 0), 0);
    EXPECT_EQ(AddTextureCoordSets(p, coords.data(), sizes, 2), 1);
    EXPECT_EQ(p->Mesh()->extraSetCount, 2);
    EXPECT_EQ(p->Mesh()->extraCoords.size(), 40u);
    const float centre[3] = {0, 0, 5};
    // The result is the index of the sprite's material, not a part; a negative value would mean
    // failure.
    const int m = n->AddSpritePart(centre, 3, 4, "glow.tga", 0, 0, 0, 0, 0, 1);
    ASSERT_GE(m, 0);
    EXPECT_EQ(env_.materials[m].refs, 1);
    float r;
    n->GetBoundingSphere(nullptr, &r);
    // The radius has to exceed 2, half the sprite's longer side, to reach its corners.
    EXPECT_GT(r, 2.0f);
}

TEST_F(NodePartsTest, MeshVerticesAreOverwrittenInRangeAndMarkedForTheRenderer) {
    SceneNode* n = Node(graph.CreateGroupNode(0));
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(0, 0, 0, 2, 2, 2, -1, &v, &f);
    n->AddMeshPart(v.data(), 8, 1, f.data(), 12, 1, 0);
    n->CurrentPart()->flags = 0;  // as after the renderer converted it
    const float* now = static_cast<const float*>(n->GetMeshPartInfo(0));
    // A copy is needed because now points into the mesh itself and shows the overwritten values
    // after the call.
    const std::vector<float> before(now, now + 8 * 8);
    const float moved[16] = {5, 6, 7, 0, 0, 1, 0.5f, 0.5f, 8, 9, 10, 0, 0, 1, 0.25f, 0.75f};
    EXPECT_EQ(n->SetMeshVertices(6, 2, moved), 1);
    EXPECT_TRUE(std::equal(moved, moved + 16, now + 6 * 8));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 6 * 8, now)) << "the vertices before stay";
    // The flags were cleared above, so these three come from the call alone; a full rebuild is not
    // asked for.
    EXPECT_EQ(n->CurrentPart()->flags, kPartPositions | kPartColours | kPartTexCoords);
    float box[6];
    n->GetBoundingBox(box);
    EXPECT_EQ(box[1], 8.0f) << "bounds follow the moved vertices";
    // Past the end, before the start, no data: refused, nothing written.
    for (const int first : {7, -1}) EXPECT_EQ(n->SetMeshVertices(first, 2, moved), 0) << first;
    EXPECT_EQ(n->SetMeshVertices(0, 1, nullptr), 0);
    // Writing two vertices from index 7 would run one past the end. A partial write would have put
    // 5 here, so the 8 shows that the range is checked before anything is copied.
    EXPECT_EQ(now[7 * 8], 8.0f);
    // Not a mesh part: refused.
    n->AddLabelPart(3);
    EXPECT_EQ(n->SetMeshVertices(0, 1, moved), 0);
}
