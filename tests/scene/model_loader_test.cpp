/*
 * Loads small model files through the scene graph and checks the parts, materials, names, normals
 * and bounds that come out. A test first puts its models on disk, either as loose text with Write
 * or in a pack with Pack, and then creates a node by model name. The loader finds them through
 * env_, whose folder and modelPack the fixture points at its own directory and pack. Materials are
 * followed in env_.materials, where a released entry stays in the list with alive cleared, so its
 * size and the number alive tell different things.
 */
#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>

#include "engine/files/pack_writer.h"
#include "scene/assets/model_file.h"
#include "tests/scene/assets/model_fixtures.h"
#include "tests/scene/scene_fixture.h"

namespace {

class ModelLoaderTest : public SceneFixture {
  protected:
    // The process id in the directory name keeps test processes that run at the same time out of
    // each other's files.
    void SetUp() override {
        SceneFixture::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("vhscene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        env_.folder = dir_.string();
    }
    // env_.modelPack may point at pack_, so the scene is torn down while the pack is still open.
    // The pack is then closed before its file is deleted.
    void TearDown() override {
        SceneFixture::TearDown();
        pack_.Close();
        std::filesystem::remove_all(dir_);
    }
    // A failing ASSERT leaves just this helper; the test body carries on after it.
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(plat::WriteFileAtomic((dir_ / name).string(), text.data(), text.size()));
    }
    // env_ keeps a plain pointer to the pack, which is why the pack is a fixture member and not a
    // local here.
    void Pack(std::vector<PackSource> entries) {
        std::string error;
        const std::string path = (dir_ / "mdl001.dfo").string();
        ASSERT_TRUE(WritePack(path, std::move(entries), false, &error)) << error;
        ASSERT_EQ(pack_.Open(path.c_str()), 1);
        env_.modelPack = &pack_;
    }

    std::filesystem::path dir_;
    DataPack pack_;
};

// A face line gives the corner count, the material slot and the vertex indices. The four-cornered
// face becomes two triangles and the other names slot 7, which no line defines, so three faces
// result. Slots 1 and 2 are defined but not used.
const char* kQuad =
    "Material 0 stone.tga\n"
    "Material 1 unused.tga\n"
    "Material 2 MultipleTexture glass 2 TextureKeyRGB 0 0 255\n"
    "BeginObject 1 body\n"
    "v 0 0 0 vt 0 0\nv 10 0 0 vt 1 0\nv 10 4 0 vt 1 1\nv 0 4 2 vt 0 1\n"
    "f 4 0 0 1 2 3\n"
    "f 3 7 0 1 2\n"
    "EndObject\n";

}  // namespace

TEST_F(ModelLoaderTest, LooseTextModelBuildsPartsAndHandsBackUnusedMaterials) {
    Write("quad.qv3", kQuad);
    SceneNodeHandle h(graph.CreateModel("quad", -1));
    SceneNode* n = Node(h.Get());
    ASSERT_EQ(n->PartCount(), 1);
    EXPECT_STREQ(h.GetName(), "body");
    const MeshData* mesh = n->FirstPart()->Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->faceCount, 3);
    // One entry exists for each material line. The two unused ones are released but not removed,
    // so the size stays 3.
    ASSERT_EQ(env_.materials.size(), 3u);
    EXPECT_EQ(mesh->faces[0].material, 0);
    EXPECT_EQ(env_.materials[0].refs, 2);   // creator + two faces
    EXPECT_FALSE(env_.materials[1].alive);  // no face used slot 1
    EXPECT_FALSE(env_.materials[2].alive);
    // A slot no material line defined gives no material, not another one.
    EXPECT_EQ(mesh->faces[2].material, -1);
    // The box holds minimum and maximum by axis, so box[1] is the largest x. The radius of 5 is
    // half the longest extent, 10; half the diagonal would be about 5.48.
    float box[6], r;
    ASSERT_EQ(h.GetBounds(box, nullptr, &r), 1);
    EXPECT_FLOAT_EQ(box[1], 10.0f);
    EXPECT_FLOAT_EQ(r, 5.0f);
    EXPECT_FLOAT_EQ(n->opacity, 1.0f);  // the keyed slot is not in use
}

TEST_F(ModelLoaderTest, AlphaMappedLayerInUseMakesTheNodeTranslucentWithDepthWrite) {
    Write("leaf.qv3",
          "Texture 1 leaf.tga Alphamap leafa.bmp\n"
          "Material2 0 Texture 1 TEXTUREMAP\n"
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 0 0 1 2\n");
    SceneNodeHandle h(graph.CreateModel("leaf.qv3", -1));
    SceneNode* n = Node(h.Get());
    // The file has no BeginObject line to take a name from, so a fixed one is used. The model name
    // may carry its extension, as here, or leave it out.
    EXPECT_STREQ(h.GetName(), "Qv3_Model");
    EXPECT_FLOAT_EQ(n->opacity, 0.99f);
    EXPECT_EQ(n->RenderOption(2), 1);
    EXPECT_EQ(scene_->GetDrawnList(0)->last->object, n);
}

TEST_F(ModelLoaderTest, PackedBinaryAndProgressiveModels) {
    ModelFile box;
    box.objects.push_back(FixtureBox(2, 2, 2, "crate.tga"));
    ModelFile disc;
    disc.objects.push_back(FixtureProgressive(20, 6));
    // The requests below differ from these entries: "mdl\Crate" must match in spite of its
    // capital, and neither name has an extension, so the loader has to supply it.
    Pack({{"mdl\\crate.lb3", WriteDb3Model(box)}, {"disc.qvp", WriteQvpModel(disc)}});
    SceneNodeHandle crate(graph.CreateModel("mdl\\Crate", -1));
    ASSERT_EQ(Node(crate.Get())->PartCount(), 1);
    EXPECT_EQ(Node(crate.Get())->FirstPart()->kind, kPartMesh);
    EXPECT_STREQ(crate.GetName(), "box");
    SceneNodeHandle d(graph.CreateModel("disc", -1));
    NodePart* p = Node(d.Get())->FirstPart();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->kind, kPartLodMesh);
    EXPECT_EQ(p->Lod()->fullFaceCount, 18);
    // Detail 0 goes down to the 6 vertices given as the fixture's second argument, not to nothing,
    // and the part is flagged for rebuilding.
    d.SetDetail(0.0f, 1);
    EXPECT_EQ(p->Lod()->levelVertexCount, 6);
    EXPECT_NE(p->flags & kPartRebuild, 0u);
    // The progressive reader keeps its Materials: one per record.
    EXPECT_EQ(env_.Alive(), 2);
}

TEST_F(ModelLoaderTest, MissingOrBrokenFilesLeaveTheNodeAsItWas) {
    Write("quad.qv3", kQuad);
    // The face refers to vertices 1 and 2, but the file defines just vertex 0.
    Write("broken.qv3", "Material 0 a.tga\nv 0 0 0\nf 3 0 0 1 2\n");
    SceneNodeHandle h(graph.CreateModel("quad", -1));
    // Released materials would still count in this size, so an unchanged value means the broken
    // file created none, even though its material line is valid.
    const size_t materials = env_.materials.size();
    EXPECT_EQ(h.LoadModel("nothing"), 0);
    EXPECT_EQ(h.LoadModel("broken"), 0);
    EXPECT_EQ(Node(h.Get())->PartCount(), 1);
    EXPECT_EQ(env_.materials.size(), materials);
    EXPECT_EQ(SceneNodeHandle(0).LoadModel("quad"), 0);
}

TEST_F(ModelLoaderTest, SmoothingOffKeepsTheFileNormalsOfMeshParts) {
    // Two faces meeting at an edge, each with its own vertices and normals:
    // "vn" switches smoothing off, so the edge stays sharp. The second object
    // asks for smoothing and gets computed normals, merged along the edge.
    const char* corner =
        "v 0 0 0 vn 0 0 1\nv 1 0 0 vn 0 0 1\nv 0 1 0 vn 0 0 1\n"
        "v 0 0 0 vn 0 -1 0\nv 0 0 1 vn 0 -1 0\nv 1 0 0 vn 0 -1 0\n"
        "f 3 -1 0 1 2\nf 3 -1 3 4 5\n";
    // Both objects use the same text with indices 0 to 5, so face indices count from the start of
    // their own object.
    Write("corner.qv3", std::string("BeginObject 1 sharp\n") + corner + "EndObject\n" +
                            "BeginObject 2 smooth\n" + corner + "Normal_Smooth TRUE\nEndObject\n");
    SceneNodeHandle h(graph.CreateModel("corner", -1));
    SceneNode* n = Node(h.Get());
    ASSERT_EQ(n->PartCount(), 2);
    const MeshData* sharp = n->FirstPart()->Mesh();
    const MeshData* smooth = n->FirstPart()->next->Mesh();
    ASSERT_NE(sharp, nullptr);
    ASSERT_NE(smooth, nullptr);
    // Vertices are interleaved, with the normal in the three floats after the position.
    auto normal = [](const MeshData* m, int v) {
        const float* p = m->allVertices.data() + static_cast<size_t>(v) * m->floatsPerVertex + 3;
        return std::vector<float>{p[0], p[1], p[2]};
    };
    // Vertices 0 and 3 are the two faces' copies of the corner at the origin.
    EXPECT_EQ(normal(sharp, 0), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(normal(sharp, 3), (std::vector<float>{0, -1, 0}));
    // Smoothed: both copies of the shared corner carry one mean normal.
    EXPECT_EQ(normal(smooth, 0), normal(smooth, 3));
    // This rules out the second copy simply taking over the first face's normal.
    EXPECT_NE(normal(smooth, 0), (std::vector<float>{0, 0, 1}));
}
