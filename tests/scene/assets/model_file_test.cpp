/*
 * Feeds model files in a text form and two binary forms, DB3 and QVP, to their readers and checks
 * the objects, faces and materials that come out. Good input is either written inline or built
 * from fixtures, turned into bytes by the matching writer and read back. Bad input is mostly a
 * good file with one thing changed, so a refusal can be traced to that change. The readers share
 * one contract: they return false on failure and put the reason in an error string, and several
 * tests also require the model to be left without objects.
 */
#include "scene/assets/model_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/scene/assets/model_fixtures.h"

namespace {

// Callers that don't care about the message may leave error out; the reader is then given a local
// string, so it gets a valid pointer either way.
bool ReadText(const std::string& text, ModelFile* out, std::string* error = nullptr) {
    std::string scratch;
    return ReadTextModel(text.data(), text.size(), out, error != nullptr ? error : &scratch);
}

// Overwrites four bytes in place, low byte first. The vector must already reach at + 4, since
// nothing is grown or checked.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The sizes are asserted before the elements are indexed, so a short list ends the comparison
// rather than reading past it. Such an assertion leaves this helper alone; the calling test runs
// on.
void ExpectSameMeshes(const ModelFile& a, const ModelFile& b) {
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (size_t i = 0; i < a.objects.size(); ++i) {
        const ModelObject& x = a.objects[i];
        const ModelObject& y = b.objects[i];
        EXPECT_EQ(x.vertexCount, y.vertexCount);
        EXPECT_EQ(x.vertexKind, y.vertexKind);
        // Floats are compared exactly, so the text form passes only if its printed numbers read
        // back to the same values.
        EXPECT_EQ(x.vertices, y.vertices);
        ASSERT_EQ(x.faces.size(), y.faces.size());
        for (size_t f = 0; f < x.faces.size(); ++f) {
            EXPECT_EQ(x.faces[f].material, y.faces[f].material);
            EXPECT_EQ(x.faces[f].twoSided, y.faces[f].twoSided);
            EXPECT_EQ(std::memcmp(x.faces[f].v, y.faces[f].v, sizeof x.faces[f].v), 0);
        }
        ASSERT_EQ(x.materials.size(), y.materials.size());
        for (size_t m = 0; m < x.materials.size(); ++m) {
            EXPECT_EQ(x.materials[m].texture, y.materials[m].texture);
            EXPECT_EQ(x.materials[m].layers.size(), y.materials[m].layers.size());
        }
    }
}

}  // namespace

TEST(TextModelTest, PolygonsWeightsNamesAndMaterials) {
    ModelFile m;
    ASSERT_TRUE(
        ReadText("# a quad\n"
                 "Material 0 stone.tga AMBIENT 0.5 0.5 0.5 TextureKeyRGB 0 0 255\n"
                 "Material 1 MultipleTexture fire 3\n"
                 "BeginObject 1 body\n"
                 "v 0 0 0 vt 0 0 Weight -1 5 0.5\n"
                 "V 1 0 0 vt 1 0 Weight 2 0.25 3 0.75\n"
                 "v 1 1 0 vt 1 1\n"
                 "v 0 1 0 \\\n vt 0 1\n"
                 "f 4 0 0 1 2 3\n"
                 "EndObject\n",
                 &m));
    EXPECT_EQ(m.nodeName, "body");
    ASSERT_EQ(m.objects.size(), 1u);
    const ModelObject& o = m.objects[0];
    EXPECT_EQ(o.vertexCount, 4);
    // A polygon is split into a fan around its first corner: the quad 0 1 2 3 becomes (0,1,2) and
    // (0,2,3).
    ASSERT_EQ(o.faces.size(), 2u);
    EXPECT_EQ(o.faces[0].v[1], 1);
    EXPECT_EQ(o.faces[0].v[2], 2);
    EXPECT_EQ(o.faces[1].v[1], 2);
    EXPECT_EQ(o.faces[1].v[2], 3);
    EXPECT_EQ(o.faces[1].material, 0);
    ASSERT_TRUE(o.weighted);
    // In "Weight -1 5 0.5" the -1 stands for no bone and has no weight after it. The bone that
    // remains moves to the first place, leaving boneB at -1. The last two vertices carry no
    // weights, yet the object still counts as weighted.
    EXPECT_EQ(o.weights[0].boneA, 5);
    EXPECT_FLOAT_EQ(o.weights[0].weightA, 0.5f);
    EXPECT_EQ(o.weights[0].boneB, -1);
    EXPECT_EQ(o.weights[1].boneB, 3);
    // A vertex takes 8 floats with the texture coordinates last, so index 31 is the second
    // coordinate of the fourth vertex, the one written after the backslash.
    EXPECT_FLOAT_EQ(o.vertices[3 * 8 + 7], 1.0f);  // continued line
    ASSERT_EQ(o.materials.size(), 2u);
    EXPECT_EQ(o.materials[0].keyFlag, 1);
    EXPECT_EQ(o.materials[0].key[2], 255);
    EXPECT_FLOAT_EQ(o.materials[0].ambient[0], 0.5f);
    EXPECT_EQ(o.materials[1].texture, "fire");
    EXPECT_EQ(o.materials[1].frames, 3);
}

TEST(TextModelTest, UnfinishedLastObjectKeepsItsExtraSetsAndTheDefaultName) {
    ModelFile m;
    ASSERT_TRUE(
        ReadText("TextureCoordinates 2\n"
                 "v 0 0 0 vt 0 0 0.5 0.5\n"
                 "v 1 0 0 vt 1 0 0.25 0.25\n"
                 "v 0 1 0 vt 0 1 0.75 0.75\n"
                 "f 3 -1 0 1 2 BOTH\n",
                 &m));
    EXPECT_EQ(m.nodeName, "Qv3_Model");
    ASSERT_EQ(m.objects.size(), 1u);
    // One of the two declared sets is stored with the vertices, so one counts as extra. Its pairs
    // lie one after another in vertex order. The end of the text closes the object, as there is no
    // EndObject.
    EXPECT_EQ(m.objects[0].extraSetCount, 1);
    EXPECT_EQ(m.objects[0].extraCoords, (std::vector<float>{0.5f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f}));
    EXPECT_EQ(m.objects[0].faces[0].twoSided, 1);
    EXPECT_EQ(m.objects[0].faces[0].material, -1);
}

TEST(TextModelTest, TransformedVerticesAndSmoothingSwitches) {
    ModelFile m;
    ASSERT_TRUE(
        ReadText("Transformed_Vertex\n"
                 "v 0 0 0 1 vc 1 0 0 vt 0 0\n"
                 "v 1 0 0 1 vt 1 0\n"
                 "v 0 1 0 1 vt 0 1\n"
                 "f 3 0 0 1 2\n"
                 "EndObject\n"
                 "v 0 0 0 1\nv 1 0 0 1\nv 0 1 0 1\nNormal_Smooth TRUE\nf 3 -1 0 1 2\nEndObject\n",
                 &m));
    ASSERT_EQ(m.objects.size(), 2u);
    EXPECT_EQ(m.objects[0].vertexKind, kVertexTransformed);
    // A transformed vertex takes 9 floats instead of 8, so three of them make 27. The extra one is
    // w, which moves the colour to index 4.
    EXPECT_EQ(m.objects[0].vertices.size(), 27u);
    EXPECT_FLOAT_EQ(m.objects[0].vertices[4], 1.0f);  // colour after w
    EXPECT_EQ(m.objects[0].smoothing, 0);
    EXPECT_EQ(m.objects[1].vertexKind, kVertexTransformed);  // carries over
    EXPECT_EQ(m.objects[1].smoothing, 1);
}

TEST(TextModelTest, LayeredMaterialsResolveTheirTextureRecords) {
    ModelFile m;
    ASSERT_TRUE(
        ReadText("Texture 4 leaf.tga Alphamap leafa.bmp\n"
                 "Texture 5 AnimatedTexture water 4 TextureKeyRGB 1 2 3\n"
                 "Material2 0 DIFFUSE 0.5 0.5 0.5 Texture 4 TEXTUREMAP Texture 9 LIGHTMAP Texture 5 lightmap "
                 "VertexShader a.vsh 1\n"
                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 0 0 1 2\n",
                 &m));
    const ModelMaterial& mat = m.objects[0].materials[0];
    // The layer list closes up when a record isn't found: Texture 5 was named third but ends at
    // index 1. File, frame count and alpha map come from the Texture line with that id, not from
    // the material.
    ASSERT_EQ(mat.layers.size(), 2u);  // id 9 names no record
    EXPECT_EQ(mat.layers[0].alphaMap, "leafa.bmp");
    EXPECT_TRUE(mat.AlphaMapped());
    EXPECT_EQ(mat.layers[1].file, "water");
    EXPECT_EQ(mat.layers[1].frames, 4);
    EXPECT_EQ(mat.layers[1].mapType, 1);  // map type words compare with case
    EXPECT_FLOAT_EQ(mat.diffuse[0], 0.5f);
}

TEST(TextModelTest, BrokenFilesFailWithTheLine) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // All 65 indices are 0 and so valid by themselves; the corner count, one above the limit of
    // 64, is what makes this line fail.
    std::string big = "f 65 0";
    for (int i = 0; i < 65; ++i) big += " 0";
    // Each text breaks one rule and keeps the others. Three vertices can't be shared out over 2
    // morph frames, and face and material slots end at 63. The triangle has vertices 0 to 2, so
    // index 3 is the first one out of range.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"index beyond the vertices", tri + "f 3 0 0 1 3\n"},
        {"negative index", tri + "f 3 0 0 -1 2\n"},
        {"polygon above 64", tri + big + "\n"},
        {"polygon count beyond its indices", tri + "f 4 0 0 1 2\n"},
        {"face slot 64", tri + "f 3 64 0 1 2\n"},
        {"material slot 64", "Material 64 a.tga\n" + tri},
        {"morph 0", "Morph 0\n" + tri},
        {"vertices not whole frames", "Morph 2\n" + tri + "f 3 0 0 1 0\n"},
        {"ten coordinate sets", "TextureCoordinates 10\n" + tri},
    };
    for (const auto& c : cases) {
        ModelFile m;
        std::string error;
        EXPECT_FALSE(ReadText(c.text, &m, &error)) << c.what;
        EXPECT_NE(error.find("line "), std::string::npos) << c.what;
        // The triangle's vertices had been read in some of these cases, but a failed read must not
        // leave a half-built object behind.
        EXPECT_TRUE(m.objects.empty()) << c.what;
    }
}

TEST(BinaryModelTest, TextAndBinaryGiveTheSameMeshes) {
    ModelFile src;
    src.objects.push_back(FixtureBox(2, 3, 4, "crate.tga"));
    src.objects.push_back(FixtureBox(1, 1, 1, "pillar.tga"));
    src.objects[1].name = "second";
    std::string text = WriteTextModel(src);
    std::vector<uint8_t> db3 = WriteDb3Model(src);
    ModelFile fromText, fromDb3;
    std::string error;
    ASSERT_TRUE(ReadText(text, &fromText, &error)) << error;
    ASSERT_TRUE(ReadDb3Model(db3.data(), db3.size(), &fromDb3, &error)) << error;
    // The two readers are compared with each other and the binary one with the source, which ties
    // the text result to the source as well.
    ExpectSameMeshes(fromText, fromDb3);
    ExpectSameMeshes(src, fromDb3);
    // With two objects in the file, the model takes its node name from the later one.
    EXPECT_EQ(fromDb3.nodeName, "second");
    EXPECT_EQ(fromText.nodeName, "second");
}

TEST(BinaryModelTest, Db3BoundariesAndBrokenFiles) {
    ModelFile src;
    src.objects.push_back(FixtureBox(1, 1, 1, "a.tga"));
    src.objects.push_back(FixtureProgressive(12, 5));
    const std::vector<uint8_t> good = WriteDb3Model(src);
    ModelFile out;
    std::string error;
    ASSERT_TRUE(ReadDb3Model(good.data(), good.size(), &out, &error)) << error;
    ASSERT_EQ(out.objects.size(), 2u);
    EXPECT_TRUE(out.objects[1].progressive);
    EXPECT_EQ(out.objects[1].minVertexCount, 5);

    // One byte short: the chunk area no longer fits.
    EXPECT_FALSE(ReadDb3Model(good.data(), good.size() - 1, &out, &error));
    EXPECT_NE(error.find("offset"), std::string::npos);

    // The file header takes 16 bytes and the chunk's tag and size another 8, so the object begins
    // at byte 24. The patches at 12 and 20 hit the size of the chunk area and of this first chunk.
    const size_t obj = 16 + 8;  // first object header
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Walks the chunks after the 72-byte object header. The stored size leaves out the 8 bytes of
    // tag and size, so a chunk of size 100 is passed by moving 108. The low two size bytes are
    // enough for chunks as small as the fixture's.
    size_t vtx = obj + 72;
    while (std::memcmp(&good[vtx], "VTX ", 4) != 0) vtx += 8 + (good[vtx + 4] | good[vtx + 5] << 8);
    // Skips the box's 24 vertices of 32 bytes, 768 in all, to reach the face chunk. Past its
    // 8-byte header, a face starts with its slot, and its first vertex index comes 8 bytes in,
    // where 24 is the lowest value out of range.
    const size_t face = vtx + 8 + 24 * 32;
    const Patch patches[] = {
        {"vertex count beyond the data", obj + 36, 0x10000000},
        {"negative face count", obj + 40, 0xFFFFFFFF},
        {"face index out of range", face + 8 + 8, 24},
        {"face slot beyond 63", face + 8, 64},
        {"unknown vertex kind", obj + 56, 3},
        {"chunk area beyond the file", 12, 0xFFFFFF00},
        {"chunk size beyond the area", 20, 0x7FFFFFFF},
    };
    for (const Patch& p : patches) {
        // Each patch is put on a fresh copy, so the damage doesn't add up from one case to the
        // next.
        std::vector<uint8_t> bad = good;
        PutU32(bad, p.at, p.value);
        EXPECT_FALSE(ReadDb3Model(bad.data(), bad.size(), &out, &error)) << p.what;
        EXPECT_TRUE(out.objects.empty()) << p.what;
    }
    // A name filling its whole field loads, cut at the field.
    std::vector<uint8_t> longName = good;
    // The 36-byte field is left without a terminator, so the reader has to stop at the field's
    // end; looking for a NUL would run on into the counts behind it.
    std::memset(&longName[obj], 'N', 36);
    ASSERT_TRUE(ReadDb3Model(longName.data(), longName.size(), &out, &error));
    EXPECT_EQ(out.objects[0].name, std::string(36, 'N'));

    std::vector<uint8_t> noMagic = good;
    noMagic[0] = 'X';
    EXPECT_FALSE(ReadDb3Model(noMagic.data(), noMagic.size(), &out, &error));
    // An empty chunk area is a model without objects.
    const uint8_t empty[16] = {'D', 'B', '3', ' ', 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    // The area starts at byte 16, which is also the file's length, and has size 0. An offset equal
    // to the length is accepted as long as nothing has to be read there.
    ASSERT_TRUE(ReadDb3Model(empty, sizeof empty, &out, &error));
    EXPECT_TRUE(out.objects.empty());
}

TEST(BinaryModelTest, Db3ObjectsNeedVerticesFacesAndAValidCollapseMap) {
    ModelFile src;
    src.objects.push_back(FixtureProgressive(8, 3));
    // A vertex must collapse into a lower one. Vertex 6 pointing at itself would never get below a
    // smaller level, so the reader refuses the whole file.
    src.objects[0].collapse[6] = 6;
    std::vector<uint8_t> bytes = WriteDb3Model(src);
    ModelFile out;
    std::string error;
    EXPECT_FALSE(ReadDb3Model(bytes.data(), bytes.size(), &out, &error));
    EXPECT_NE(error.find("collapse"), std::string::npos);
}

TEST(ProgressiveModelTest, RoundTripsBothVersionsAndBoundsFaceSlots) {
    // The same round trip is made with a plain material and with a layered one, because the layers
    // have to survive as well as the single texture name.
    for (bool layered : {false, true}) {
        ModelFile src;
        src.objects.push_back(FixtureProgressive(16, 6));
        if (layered) {
            ModelMaterial& m = src.objects[0].materials[0];
            m.layered = true;
            m.layers.push_back(ModelMaterialLayer{"disc.tga", 0, 2, 0, {0, 0, 0}, "disca.bmp"});
        }
        // One material record exists, so slot 5 names nothing. Unlike a slot beyond the limit in
        // DB3, this isn't an error: the face is read back with -1, and its neighbour keeps slot 0.
        src.objects[0].faces[3].material = 5;  // no such record
        std::vector<uint8_t> bytes = WriteQvpModel(src);
        ModelFile out;
        std::string error;
        ASSERT_TRUE(ReadQvpModel(bytes.data(), bytes.size(), &out, &error)) << error;
        ASSERT_EQ(out.objects.size(), 1u);
        const ModelObject& o = out.objects[0];
        EXPECT_TRUE(o.progressive);
        EXPECT_EQ(o.collapse, src.objects[0].collapse);
        EXPECT_EQ(o.faces[3].material, -1);
        EXPECT_EQ(o.faces[2].material, 0);
        EXPECT_FALSE(out.releaseUnused);
        if (layered) {
            ASSERT_EQ(o.materials[0].layers.size(), 1u);
            EXPECT_EQ(o.materials[0].layers[0].mapType, 2);
            EXPECT_EQ(o.materials[0].layers[0].alphaMap, "disca.bmp");
        } else {
            EXPECT_EQ(o.materials[0].texture, "disc.tga");
        }
        EXPECT_FALSE(ReadQvpModel(bytes.data(), bytes.size() - 1, &out, &error));
        std::vector<uint8_t> many = bytes;
        // 0x40000000 is over a billion objects, far more than these bytes could hold, so the count
        // has to be checked against the file's size.
        PutU32(many, 36, 0x40000000);  // object count
        EXPECT_FALSE(ReadQvpModel(many.data(), many.size(), &out, &error));
    }
}

TEST(Db3ModelTest, LayeredMaterialsKeepTheirColourKey) {
    ModelFile src;
    src.objects.push_back(FixtureBox(10, 10, 10, "crate.tga"));
    ModelMaterial& m = src.objects[0].materials[0];
    m.layered = true;
    m.texture.clear();
    // The key is set on the material while the layer's own key stays at zero, so the 255 read back
    // can only have come from the material's fields. The texture name is cleared to leave the
    // layer as the one place that names the file.
    m.keyFlag = 1;
    m.key[2] = 255;
    m.layers.push_back(ModelMaterialLayer{"crate.tga", 0, 1, 0, {0, 0, 0}, ""});
    const std::vector<uint8_t> bytes = WriteDb3Model(src);
    ModelFile out;
    std::string error;
    ASSERT_TRUE(ReadDb3Model(bytes.data(), bytes.size(), &out, &error)) << error;
    ASSERT_TRUE(out.objects[0].materials[0].layered);
    EXPECT_EQ(out.objects[0].materials[0].keyFlag, 1);
    EXPECT_EQ(out.objects[0].materials[0].key[2], 255);
}
