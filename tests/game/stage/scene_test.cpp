// Scenes built from scene files into a test scene graph: each object kind's
// handling, blend classes, lights and the start dummy, the per-frame object
// animation, octree culling and ground adjacency.
#include "game/stage/scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "platform/sys.h"
#include "scene/assets/character_file.h"
#include "scene/assets/model_file.h"
#include "scene/character_model.h"
#include "scene/scene_kinds.h"
#include "tests/scene/scene_fixture.h"
#include "tools/samplegen/sample.h"
#include "tools/samplegen/sample_models.h"

namespace {

using samplegen::BoxBetween;

// A quad standing in the XZ plane at (x, y), 40 wide and 60 high, textured
// whole: a billboard's mesh.
ModelObject Quad(float x, float y) {
    ModelObject o;
    o.name = "quad";
    o.smoothing = 0;
    // A row holds position, normal, then u and v: the first corner is (x - 20, y, 0) with its
    // normal along -Y and u, v at 0, 0. The update test relies on this layout when it reads the
    // first vertex's u and v at floats 6 and 7.
    const float v[4][8] = {{x - 20, y, 0, 0, -1, 0, 0, 0},
                           {x + 20, y, 0, 0, -1, 0, 1, 0},
                           {x + 20, y, 60, 0, -1, 0, 1, 1},
                           {x - 20, y, 60, 0, -1, 0, 0, 1}};
    for (const auto& row : v) o.vertices.insert(o.vertices.end(), row, row + 8);
    // The count is set by hand and must match the 4 rows of 8 floats, 32 in total, copied in
    // above.
    o.vertexCount = 4;
    // The two triangles share the diagonal from corner 0 to corner 2, and their winding gives the
    // same -Y direction as the stored normals.
    o.faces.push_back(MeshFace{0, 0, {0, 1, 2}});
    o.faces.push_back(MeshFace{0, 0, {0, 2, 3}});
    o.materials.push_back(samplegen::TexturedMaterial("mdl_stone.tga"));
    return o;
}

// A one-segment character whose clip 1 runs 10 frames.
std::vector<uint8_t> Spinner() {
    const ModelObject body = BoxBetween("spin", -10, -10, 0, 10, 10, 20, "mdl_stone.tga");
    CharacterSegmentDef s;
    s.name = "spin";
    s.hasMesh = true;
    s.mesh = body;
    s.framesGiven = true;
    s.keysWithPosition = true;
    // Frame 0 belongs to the rest pose and frames 1 to 10 to the spin, so 11 frames are needed for
    // a clip of 10.
    constexpr int kFrames = 11;
    for (int f = 0; f < kFrames; ++f) {
        // A key is seven floats here because keysWithPosition is set. Only the first value
        // changes, by 9 a frame, from 0 at frame 0 to 90 at frame 10, so a change of frame is a
        // change of pose.
        const float k[7] = {9.0f * static_cast<float>(f), 0, 0, 1, 0, 0, 0};
        s.keys.insert(s.keys.end(), k, k + 7);
    }
    CharacterFile c;
    c.hasBase = true;
    c.segments = {s};
    c.relations = {{1, 0}};
    c.frames = kFrames;
    // Three zeros per frame, 33 floats, so the clip carries no movement of its own.
    c.moves.assign(static_cast<size_t>(kFrames) * 3, 0.0f);
    MotionClipDef rest, spin;
    rest.index = 0;
    spin.index = 1;
    // The loop range equals the clip's full range, 1 to 10, so a looping player repeats the whole
    // spin, while a one-shot player has a definite last frame to stop at.
    spin.first = 1;
    spin.last = kFrames - 1;
    spin.loopStart = 1;
    spin.loopEnd = kFrames - 1;
    c.clips = {rest, spin};
    return WriteCharacterBinary(c);
}

void AddModel(samplegen::SampleContext& ctx, const std::string& file, const ModelObject& object) {
    ModelFile f;
    f.objects.push_back(object);
    const std::vector<uint8_t> bytes = WriteDb3Model(f);
    ctx.AddPackEntry("mdl001", file, bytes.data(), bytes.size());
}

// One object line: file, a b c d, alpha, e f, scrollU scrollV extra.
std::string Obj(const std::string& file, int a, int b, int c, int d, float alpha, int e, int f, float u = 0,
                float v = 0) {
    // snprintf cuts a line that does not fit, which would also lose the line end and run into the
    // next object. The file names used here are far shorter than that. The fixed 7 at the end is
    // the extra value that the ABCfoo check looks for.
    char line[256];
    std::snprintf(line, sizeof line, "OBJ %s %d %d %d %d %g %d %d %g %g 7\r\n", file.c_str(), a, b, c, d,
                  alpha, e, f, u, v);
    return line;
}

// The part of the scene file before the object lines; it has no EndOfFile, so the caller must add
// one. Some entries are there to be rejected or left alone: "fov 9" lies outside the 4 frames, and
// the dummy "other" must not replace the start position given by "people". In a cell line the
// second number is the parent, with -1 for the root, so cell 2 hangs under cell 1 and cell 1 under
// cell 0.
const char* kStatic =
    "# every kind\r\n"
    "NumFrame 4\r\n"
    "Ambient a 0.2 0.2 0.2\r\n"
    "BeginOctTree\r\n"
    "3\r\n"
    "Cell 0 -1 0 0 0 10000\r\n"
    "Cell 1 0 0 5000 0 400\r\n"
    "Cell 2 1 0 5000 0 100 OTGhouse\r\n"
    "EndOctTree\r\n"
    "BeginLightObject Light SUN\r\n"
    "Color 1 1 1\r\nIntensity 1\r\nRange 0\r\nMatrix 1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 500 1\r\n"
    "BeginLightObject Light lamp\r\n"
    "Color 1 0.5 0\r\nIntensity 2\r\nRange 300\r\nMatrix 1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n10 20 30 1\r\n"
    "BeginCameraObject\r\nfov 2 45\r\nfov 9 50\r\nEndCameraObject\r\n"
    "BeginDummyObject Dummy people\r\nPosition 100 200 0\r\n"
    "BeginDummyObject Dummy other\r\n";

// Sample packs are written once for the suite, then opened afresh for each test around a new Scene
// in the fixture's graph. SetUp reads no scene file, so a test first calls ReadAll or one of the
// read methods itself, and can look at the state between the two reading passes.
class SceneBuild : public SceneFixture {
  protected:
    // Runs once before the first test. The process id in the folder name keeps two test processes
    // running at the same time from writing over each other's packs.
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/scene_build_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data"));
        samplegen::SampleContext ctx(dir_);
        const ModelObject box = BoxBetween("box", -20, -20, 0, 20, 20, 40, "mdl_stone.tga");
        for (const char* f :
             {"tree01_nob02.lb3", "x_walnorth.lb3", "x_skydome.lb3", "x_objglow.lb3", "x_objdark.lb3",
              "x_nobhalf.lb3", "x_ovjfan.lb3", "x_abcfoo.lb3", "x_scrnob.lb3", "x_nobanim.lb3"})
            AddModel(ctx, f, box);
        // The house stands around y = 5000, inside cells 1 and 2 of the static part. The culling
        // test depends on it being far from the origin in the +Y direction.
        AddModel(ctx, "x_otghouse.lb3", BoxBetween("house", -50, 4950, 0, 50, 5050, 100, "mdl_stone.tga"));
        AddModel(ctx, "x_bdfsign.lb3", Quad(300, 400));
        AddModel(ctx, "x_bdvtree.lb3", Quad(-300, 400));
        // The floor ends at x = 1000, exactly where the stair begins, and the stair's name carries
        // the floor's letter. Keep the two in step, since the test expects a link between them in
        // both directions.
        AddModel(ctx, "x_stw_a.lb3", BoxBetween("floor", -1000, -1000, -1, 1000, 1000, 0, "mdl_ground.tga"));
        AddModel(ctx, "x_stb_a_b.lb3", BoxBetween("stair", 1000, -100, 0, 1200, 100, 50, "mdl_ground.tga"));
        const std::vector<uint8_t> spinner = Spinner();
        // The spinner goes into the character pack and the model pack alike, so a .lbc object is
        // found whichever of the two is searched.
        for (const char* pack : {"cha001", "mdl001"}) {
            ctx.AddPackEntry(pack, "x_trl.lbc", spinner.data(), spinner.size());
            ctx.AddPackEntry(pack, "x_trospike.lbc", spinner.data(), spinner.size());
        }
        std::string text = kStatic;
        // The tests look an object up by its file name without the part up to the first underscore
        // and without the extension: "tree01_NOB02.lb3" becomes "NOB02", and "x_STB_a_b.lb3" keeps
        // its later underscores as "STB_a_b". The pack entries above are in lower case, so loading
        // also has to match them regardless of case.
        text += Obj("tree01_NOB02.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_TRL.lbc", 1, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_TROspike.lbc", 1, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_WALnorth.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_SKYdome.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_OBJglow.lb3", 0, 0, 0, 0, 1.0f, 1, 0);
        text += Obj("x_OBJdark.lb3", 0, 0, 0, 0, 1.0f, 0, 1);
        text += Obj("x_NOBhalf.lb3", 0, 0, 0, 0, 0.5f, 0, 0);
        text += Obj("x_OVJfan.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_ABCfoo.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_OTGhouse.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_BDFsign.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_BDVtree.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        // The fourth flag is set together with speeds of 0.5 and -0.25; the update test works out
        // its expected texture shift from these two numbers.
        text += Obj("x_SCRnob.lb3", 0, 0, 0, 1, 1.0f, 0, 0, 0.5f, -0.25f);
        // The third flag is what marks this object as having an animated texture.
        text += Obj("x_NOBanim.lb3", 0, 0, 1, 0, 1.0f, 0, 0);
        text += Obj("x_STW_a.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += Obj("x_STB_a_b.lb3", 0, 0, 0, 0, 1.0f, 0, 0);
        text += "EndOfFile\r\n";
        ctx.AddPackText("rsd001", "kinds.rsd", text);
        ctx.AddPackText("rsd001", "broken.rsd",
                        std::string(kStatic) + Obj("x_NOB.lb3", 0, 0, 0, 0, 1.0f, 0, 0));
        // The floor box has 12 faces: one row each, face k next to k + 1.
        std::vector<std::vector<int32_t>> rows(12);
        for (int k = 0; k < 12; ++k) rows[static_cast<size_t>(k)] = {(k + 1) % 12};
        const std::vector<uint8_t> adj = WriteGroundAdjacencyFile(rows);
        ctx.AddPackEntry("adj001", "kinds_STW_a.adj", adj.data(), adj.size());
        // Dropping the last row leaves 11 rows for a ground of 12 faces, a file that is well
        // formed in itself but does not fit the floor.
        rows.resize(11);
        const std::vector<uint8_t> shortAdj = WriteGroundAdjacencyFile(rows);
        ctx.AddPackEntry("adj001", "short_STW_a.adj", shortAdj.data(), shortAdj.size());
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }

    // The base fixture comes first because LoadInto needs its graph. Models and characters are
    // reached through env_, scene and adjacency files through packs_, and both are filled in
    // before the scene is used. A pack that fails to open is a fatal failure, so the test body is
    // then skipped.
    void SetUp() override {
        SceneFixture::SetUp();
        for (auto& [name, pack] : {std::pair<const char*, DataPack*>{"mdl001", &models_},
                                   {"cha001", &characters_},
                                   {"rsd001", &scenes_},
                                   {"adj001", &adjacency_}})
            ASSERT_EQ(pack->Open((dir_ + "/Data/" + name + ".dfo").c_str()), 1) << name;
        env_.modelPack = &models_;
        env_.characterPack = &characters_;
        packs_.SetPack(kPackRsd, &scenes_);
        packs_.SetPack(kPackAdj, &adjacency_);
        scene.SetPackSource(&packs_);
        ASSERT_TRUE(scene.LoadInto(graph.Get(), "kinds"));
    }
    void TearDown() override {
        // The scene lets go of its nodes before the base fixture is torn down, because they were
        // made in that fixture's graph.
        scene.Release();
        SceneFixture::TearDown();
    }

    // The static pass has to come first: it builds the octree cells that the object pass then ties
    // objects such as OTGhouse to. The "lv\\" folder is not part of the pack entry's name, so
    // these reads succeed only if the folder is dropped.
    void ReadAll() {
        ASSERT_TRUE(scene.ReadRegionScene("lv\\kinds.rsd"));
        ASSERT_TRUE(scene.ReadRegionObjects("lv\\kinds.rsd"));
    }
    // FindObject ignores case, which is why callers may ask for "OBJGLOW" or "objdark". A fatal
    // assertion cannot be used in a function that returns a value, so a miss is recorded as a
    // failure and null still goes back to the caller.
    SceneObject* Find(const char* name) {
        SceneObject* o = scene.FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Points the scene camera from `from` along `front`.
    void Aim(const float* from, float fx, float fy, float fz) {
        // Up: the world's vertical made square to the front.
        float front[3] = {fx, fy, fz}, up[3] = {-fz * fx, -fz * fy, 1.0f - fz * fz};
        // The up vector is the Z axis minus its share along the front. For the front (-0.6, 0,
        // -0.8) it is (-0.48, 0, 0.36), whose dot product with the front is 0. The front must have
        // unit length and must not be vertical, or up becomes zero.
        SceneNodeHandle(scene.cameraHandle).SetWorldPose(from, front, up);
        static_cast<CameraNode*>(Node(scene.cameraHandle))->SetAspect(4.0f / 3.0f);
        // The far plane lies well beyond the house at y = 5000, so the direction of view decides
        // what is culled, not the distance.
        SceneNodeHandle(scene.cameraHandle).SetFarPlane(20000.0f);
    }

    static inline std::string dir_;
    // Members are destroyed in reverse order, so the scene, declared last, goes before the pack
    // source it was given, and that goes before the packs themselves.
    DataPack models_, characters_, scenes_, adjacency_;
    DataPackEntrySource packs_;
    Scene scene;
};

TEST_F(SceneBuild, TheStaticPartGivesLightsCameraTableStartAndOctree) {
    ASSERT_TRUE(scene.ReadRegionScene("kinds.rsd"));
    EXPECT_TRUE(scene.objects.empty()) << "objects come with the region's entry";
    EXPECT_FLOAT_EQ(scene.startPosition[0], 100.0f);
    EXPECT_FLOAT_EQ(scene.startPosition[1], 200.0f);
    ASSERT_EQ(scene.lights.size(), 2u);
    // Newest first: the lamp, then the sun.
    EXPECT_STREQ(scene.lights[0]->name, "LAMP");
    EXPECT_EQ(scene.lights[0]->isSun, 0);
    // The two lights differ in type as well as in the isSun flag: the lamp is expected as type 1,
    // the sun as type 2.
    EXPECT_EQ(static_cast<LightNode*>(Node(scene.lights[0]->node))->lightType, 1);
    EXPECT_EQ(scene.lights[1]->isSun, 1);
    EXPECT_EQ(static_cast<LightNode*>(Node(scene.lights[1]->node))->lightType, 2);
    const float* m = SceneNodeHandle(scene.lights[0]->node).GetLocalMatrix();
    // The file gives four rows of four, while the node's matrix has rows of three, so the position
    // row starts at float 9: x = 10 there and z = 30 at float 11.
    EXPECT_FLOAT_EQ(m[9], 10.0f);
    EXPECT_FLOAT_EQ(m[11], 30.0f);
    ASSERT_EQ(scene.cameraFov.size(), 4u);
    EXPECT_FLOAT_EQ(scene.cameraFov[2], 45.0f) << "frame 9 is outside the table and left out";
    ASSERT_EQ(scene.cells.size(), 3u);
    EXPECT_EQ(scene.cells[0]->children[0], scene.cells[1].get());
    // Depth counts the steps from the root: cell 2 to cell 1 to cell 0 makes 2.
    EXPECT_EQ(scene.cells[2]->depth, 2);

    // A sun light named with its line end still turns directional.
    SceneLight* sun = scene.AddLight(SceneGraphHandle(graph.Get()).CreateLight(0), "sun\n");
    EXPECT_EQ(sun->isSun, 1);
    EXPECT_STREQ(sun->name, "SUN");
}

TEST_F(SceneBuild, ReadingObjectsMovesTheLoadingBar) {
    std::vector<int> steps;
    scene.SetLoadingProgress([&steps](int percent) { steps.push_back(percent); });
    ASSERT_TRUE(scene.ReadRegionScene("kinds.rsd"));
    EXPECT_TRUE(steps.empty()) << "the static part shows no bar";
    // 17 objects: one step after every fourth.
    ASSERT_TRUE(scene.ReadRegionObjects("kinds.rsd"));
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 1}));

    // The whole file in one pass: past the octree, the objects, the end.
    Scene menu;
    menu.SetPackSource(&packs_);
    ASSERT_TRUE(menu.LoadInto(graph.Get(), "menu"));
    steps.clear();
    menu.SetLoadingProgress([&steps](int percent) { steps.push_back(percent); });
    ASSERT_TRUE(menu.ReadSceneFile("kinds.rsd"));
    // The values are increments, not totals: 5 once the octree is passed, 1 after objects 4, 8, 12
    // and 16, and 3 at the end of the file. The 17th object starts a new group of four and adds
    // nothing.
    EXPECT_EQ(steps, (std::vector<int>{5, 1, 1, 1, 1, 3}));
    menu.Release();
}

TEST_F(SceneBuild, EachKindGetsItsFlagsBlendAndSetUp) {
    ReadAll();
    // The file has 17 object lines. The two grounds, STW_a and STB_a_b, go to their own list,
    // which leaves 15 in objects.
    ASSERT_EQ(scene.grounds.size(), 2u);
    EXPECT_EQ(scene.objects.size(), 15u);

    // What loading should make of each line. An alpha of 0.5 alone makes NOBhalf translucent,
    // while the additive, subtractive and billboard objects end at 0.99 although their lines say
    // 1.0. The sky is exempt from the node's own culling, and so is the octree object, whose
    // visibility follows its cell instead.
    struct Case {
        const char* name;
        int32_t kind;
        int32_t blend;
        float alpha;
        bool shown;
        int culling;
    } cases[] = {
        {"NOB02", kSceneKindPlainNob, kSceneBlendOpaque, 1.0f, true, 1},
        {"WALnorth", kSceneKindWall, kSceneBlendOpaque, 1.0f, false, 0},
        {"SKYdome", kSceneKindSky, kSceneBlendOpaque, 1.0f, true, 0},
        {"OBJglow", kSceneKindSolid, kSceneBlendAdditive, 0.99f, true, 1},
        {"OBJdark", kSceneKindSolid, kSceneBlendSubtractive, 0.99f, true, 1},
        {"NOBhalf", kSceneKindPlainNob, kSceneBlendTranslucent, 0.5f, true, 1},
        {"ABCfoo", kSceneKindOther, kSceneBlendOpaque, 1.0f, true, 1},
        {"OTGhouse", kSceneKindOctree, kSceneBlendOpaque, 1.0f, true, 0},
        {"BDFsign", kSceneKindBillboard, kSceneBlendOpaque, 0.99f, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = Find(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_EQ(o->blendClass, c.blend);
        EXPECT_FLOAT_EQ(o->alpha, c.alpha);
        EXPECT_EQ((o->flags & kSceneFlagShown) != 0, c.shown);
        SceneNode* n = Node(o->node);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->visible, c.shown ? 1 : 0);
        EXPECT_EQ(n->culling, c.culling);
        EXPECT_EQ(n->RenderOption(10), 0);
        EXPECT_FLOAT_EQ(n->opacity, c.alpha);
        EXPECT_EQ(o->character, 0u);
    }
    // OBJglow has the first of its two blend flags set and OBJdark the second. That choice shows
    // up in the node's render options as well as in blendClass.
    SceneNode* glow = Node(Find("OBJGLOW")->node);
    EXPECT_EQ(glow->RenderOption(11), 2);
    EXPECT_EQ(glow->RenderOption(12), 2);
    EXPECT_EQ(glow->RenderOption(5), 0);
    SceneNode* dark = Node(Find("objdark")->node);
    EXPECT_EQ(dark->RenderOption(11), 1);
    EXPECT_EQ(dark->RenderOption(12), 4);
    EXPECT_EQ(Find("OVJfan")->flags & kSceneFlagMorph, kSceneFlagMorph);
    EXPECT_EQ(Find("NOBanim")->flags & kSceneFlagAnimatedTexture, kSceneFlagAnimatedTexture);
    // Only an upper bound is checked, not a fixed start value. The update test sets the delay
    // itself for the same reason.
    EXPECT_LT(Find("NOBanim")->textureDelay, 100);
    EXPECT_FLOAT_EQ(Find("ABCfoo")->extra, 7.0f);

    // Characters: TRL ends in 'L', so it loops from the start; the spike rests.
    SceneObject* trl = Find("TRL");
    ASSERT_NE(trl, nullptr);
    EXPECT_EQ(trl->kind, kSceneKindHazard);
    ASSERT_NE(trl->character, 0u);
    // A character object has no separate node: its node is the character's segment 0, so code that
    // works on nodes treats it like a plain model.
    EXPECT_EQ(trl->node, LookupCharacterModel(trl->character)->GetSegment(0));
    EXPECT_EQ(trl->looping, 1);
    EXPECT_EQ(trl->playing, 1);
    EXPECT_EQ(LookupCharacterModel(trl->character)->CurrentClip(), 1);
    SceneObject* spike = Find("TROspike");
    EXPECT_EQ(spike->kind, kSceneKindHazardAnim);
    EXPECT_EQ(spike->looping, 0);
    EXPECT_EQ(spike->playing, 0);

    // Grounds are hidden and kept apart; the stair links both ways.
    SceneObject* flat = scene.FindGround("STW_a");
    SceneObject* stair = scene.FindGround("STB_a_b");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(stair, nullptr);
    EXPECT_EQ(scene.FindGround("stw_a"), nullptr) << "grounds are found by their exact name";
    EXPECT_EQ(Node(flat->node)->visible, 0);
    const auto& links = static_cast<ModelNode*>(Node(flat->node))->adjacentGrounds;
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], Node(stair->node));
    // The stair's name mentions a and b, but no ground for b is in the scene, so one link is
    // expected.
    EXPECT_EQ(static_cast<ModelNode*>(Node(stair->node))->adjacentGrounds.size(), 1u);

    // The wall list and the finds.
    ASSERT_EQ(scene.wallCount, 1);
    EXPECT_EQ(scene.wallNodes[0], Find("WALnorth")->node);
    EXPECT_EQ(scene.FindObjectNode("nob02"), Find("NOB02")->node);
    EXPECT_EQ(scene.FindObjectCharacter("trl"), trl->character);
    EXPECT_EQ(scene.FindObject("nothing"), nullptr);

    // Leaving the region destroys the objects; the static part stays.
    const int before = SceneNode::LiveCount();
    scene.ReleaseObjects();
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_TRUE(scene.grounds.empty());
    // Seventeen objects go and each owned at least one node, so the count must fall by more than
    // 15.
    EXPECT_LT(SceneNode::LiveCount(), before - 15);
    // The cell outlives the object it pointed to, so the pointer has to be cleared or the next
    // culling pass would reach a destroyed object.
    EXPECT_EQ(scene.cells[2]->object, nullptr);
    EXPECT_EQ(scene.lights.size(), 2u);
    // The objects can be read again on top of the kept static part, as happens when a region is
    // entered a second time. The count is 15 again, not 30.
    ASSERT_TRUE(scene.ReadRegionObjects("kinds.rsd"));
    EXPECT_EQ(scene.objects.size(), 15u);
}

TEST_F(SceneBuild, BrokenAndMissingFilesAreFailures) {
    EXPECT_FALSE(scene.ReadRegionScene("missing.rsd"));
    EXPECT_FALSE(scene.ReadRegionObjects("broken.rsd")) << "no EndOfFile";
    EXPECT_FALSE(scene.ReadSceneFile("broken.rsd"));
    EXPECT_TRUE(scene.objects.empty());
}

TEST_F(SceneBuild, ShowKindRestoresTheShownFlag) {
    ReadAll();
    SceneObject* wall = Find("WALnorth");
    // Walls load hidden with the flag off, so this first call has to set the flag as well as the
    // node's visibility.
    scene.ShowKind(kSceneKindWall, 1);
    EXPECT_NE(wall->flags & kSceneFlagShown, 0u);
    EXPECT_EQ(Node(wall->node)->visible, 1);
    scene.ShowKind(kSceneKindWall, 0);
    EXPECT_EQ(wall->flags & kSceneFlagShown, 0u);
    scene.ShowKind(kSceneKindWall, 1);
    EXPECT_NE(wall->flags & kSceneFlagShown, 0u);

    // ShowObjects hides everything and brings back what is flagged shown.
    scene.ShowKind(kSceneKindSky, 0);
    // Hiding everything must leave the shown flags alone, since they are the only record of what
    // to bring back. The wall, flagged on above, returns, while the sky, flagged off just before,
    // stays hidden.
    scene.ShowObjects(0);
    EXPECT_EQ(Node(Find("NOB02")->node)->visible, 0);
    scene.ShowObjects(1);
    EXPECT_EQ(Node(Find("NOB02")->node)->visible, 1);
    EXPECT_EQ(Node(wall->node)->visible, 1);
    EXPECT_EQ(Node(Find("SKYdome")->node)->visible, 0);
}

TEST_F(SceneBuild, ACellOutsideTheViewHidesItsWholeSubtreeInOneStep) {
    ReadAll();
    SceneObject* house = Find("OTGhouse");
    ASSERT_EQ(house->cell, scene.cells[2].get());
    // Fitted to the house's box.
    EXPECT_FLOAT_EQ(scene.cells[2]->boxMin[1], 4950.0f);
    // Half the height of the house, whose box runs from z = 0 to 100, so turning the camera along
    // Y is enough to lose it or face it.
    const float origin[3] = {0, 0, 50};
    // Looking away (-Y): cell 1 is behind the camera, decided at once with its child.
    Aim(origin, 0, -1, 0);
    scene.CullOctree();
    EXPECT_EQ(scene.cellVisible[1], 0);
    // Cell 2 counts as decided though it was not tested itself: its parent lies wholly outside the
    // view, and the result is passed down to it and on to the house's node.
    EXPECT_EQ(scene.cellDecided[2], 1);
    EXPECT_EQ(scene.cellVisible[2], 0);
    EXPECT_EQ(house->cellShown, 0);
    EXPECT_EQ(Node(house->node)->visible, 0);
    EXPECT_EQ(scene.cellVisible[0], 1) << "the root straddles the view";

    // Turned toward it, the house shows again.
    Aim(origin, 0, 1, 0);
    scene.CullOctree();
    EXPECT_EQ(scene.cellVisible[2], 1);
    EXPECT_EQ(house->cellShown, 1);
    EXPECT_EQ(Node(house->node)->visible, 1);
}

TEST_F(SceneBuild, UpdateAnimatesScrollsFadesAndTurnsBillboards) {
    ReadAll();
    const float here[3] = {0, 0, 100};
    Aim(here, 0, 1, 0);

    // The looping character plays near the camera; the one-shot clip stops at its end.
    SceneObject* loop = Find("TRL");
    CharacterModel* loopModel = LookupCharacterModel(loop->character);
    const float frame0 = loopModel->CurrentFrame();
    SceneObject* spike = Find("TROspike");
    // The spike rests after loading, so the test puts it on clip 1 and starts it by hand. With
    // looping at 0 it must then stop by itself.
    LookupCharacterModel(spike->character)->SetPose(1, 0, 1);
    spike->playing = 1;
    for (int i = 0; i < 3; ++i) scene.Update(1.0f);
    EXPECT_NE(loopModel->CurrentFrame(), frame0);
    // The limit of 20 turns a clip that fails to stop into a failed check below instead of an
    // endless loop.
    for (int i = 0; i < 20 && spike->playing; ++i) scene.Update(1.0f);
    EXPECT_EQ(spike->playing, 0);
    EXPECT_EQ(loop->playing, 1);

    // Scrolling moves every texture coordinate by dt times the speed.
    SceneObject* scroll = Find("SCRnob");
    const MeshData* mesh = Node(scroll->node)->FirstPart()->Mesh();
    const float u = mesh->current[6], v = mesh->current[7];
    scene.Update(2.0f);
    // The step is 2.0, so u moves by 2 * 0.5 = 1.0 and v by 2 * -0.25 = -0.5.
    EXPECT_NEAR(mesh->current[6], u + 1.0f, 1e-4f);
    EXPECT_NEAR(mesh->current[7], v - 0.5f, 1e-4f);

    // The animated texture waits out its delay a frame at a time.
    SceneObject* anim = Find("NOBanim");
    anim->textureDelay = 5;
    scene.Update(1.0f);
    EXPECT_EQ(anim->textureDelay, 4);

    // A fade out lowers the alpha by 0.025 a frame, then hides the object.
    SceneObject* plain = Find("NOB02");
    // A fade of 2 lowers the alpha, 1 raises it, and 0 means no fade is running; Update sets it
    // back to 0 when the end is reached.
    plain->fade = 2;
    scene.Update(1.0f);
    EXPECT_NEAR(Node(plain->node)->opacity, 0.975f, 1e-4f);
    // At 0.025 a frame a full fade takes about 40 frames. The 46 run in total leave room for
    // rounding, and the alpha must stop at exactly 0 instead of going below it.
    for (int i = 0; i < 45; ++i) scene.Update(1.0f);
    EXPECT_EQ(plain->fade, 0);
    EXPECT_FLOAT_EQ(plain->alpha, 0.0f);
    EXPECT_EQ(Node(plain->node)->visible, 0);
    plain->fade = 1;
    for (int i = 0; i < 45; ++i) scene.Update(1.0f);
    EXPECT_FLOAT_EQ(plain->alpha, 1.0f);
    EXPECT_EQ(plain->fade, 0);

    // Billboards: rebuilt about their centre, then turned against the camera.
    SceneObject* sign = Find("BDFsign");
    Vec3 p{}, f{};
    Node(sign->node)->GetWorldPose(&p, &f, nullptr);
    EXPECT_NEAR(p.x, 300.0f, 1e-3f);
    EXPECT_NEAR(p.z, 30.0f, 1e-3f);
    EXPECT_NEAR(f.y, -1.0f, 1e-4f) << "faces back along the camera's view";
    const MeshData* quad = Node(sign->node)->FirstPart()->Mesh();
    // The quad was built at (300, 400) with z from 0 to 60, so its centre is at z = 30. The first
    // corner, (280, 400, 0), becomes x = -20 and z = -30 relative to that centre, while the node's
    // position takes over the centre itself.
    EXPECT_NEAR(quad->current[0], -20.0f, 1e-4f);
    EXPECT_NEAR(quad->current[2], -30.0f, 1e-4f);
    // Seen from above and aside, the upright one stays upright.
    const float above[3] = {500, 400, 800};
    // The reverse of this view is (0.6, 0, 0.8). The BDF sign takes it as it is, so its front has
    // z = 0.8. The upright BDV tree drops the z part and is scaled back to unit length, which
    // gives (1, 0, 0).
    Aim(above, -0.6f, 0.0f, -0.8f);
    scene.Update(1.0f);
    Vec3 up{};
    Node(Find("BDVtree")->node)->GetWorldPose(nullptr, &f, &up);
    EXPECT_NEAR(f.z, 0.0f, 1e-4f);
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    EXPECT_NEAR(up.z, 1.0f, 1e-4f);
    Node(sign->node)->GetWorldPose(nullptr, &f, nullptr);
    EXPECT_NEAR(f.z, 0.8f, 1e-4f);
}

TEST_F(SceneBuild, AdjacencyIsReadAgainstTheGroundsFaceCount) {
    ReadAll();
    SceneObject* flat = scene.FindGround("STW_a");
    EXPECT_FALSE(scene.LoadAdjacency("STW_a", "short_STW_a.adj")) << "11 rows for 12 faces";
    EXPECT_FALSE(scene.LoadAdjacency("STWnone", "kinds_STW_a.adj"));
    EXPECT_FALSE(scene.LoadAdjacency("STW_a", "missing.adj"));
    // None of the three failed loads may leave a table behind, not even the short file, which was
    // found and read but did not fit.
    EXPECT_EQ(scene.FindAdjacency(flat->node), nullptr);
    // A folder written with a forward slash is dropped too, as the backslash one is in ReadAll.
    ASSERT_TRUE(scene.LoadAdjacency("STW_a", "lv/kinds_STW_a.adj"));
    const GroundAdjacency* table = scene.FindAdjacency(flat->node);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), 12u);
    // The rows wrap around: face 11 is next to (11 + 1) % 12 = 0.
    EXPECT_EQ(table->rows[11], std::vector<int32_t>{0});
    EXPECT_EQ(scene.FindAdjacency(scene.FindGround("STB_a_b")->node), nullptr);
    // Freeing the tables leaves the grounds in place, so the same node can still be asked for and
    // now has no table.
    scene.FreeAdjacency();
    EXPECT_EQ(scene.FindAdjacency(flat->node), nullptr);
}

}  // namespace
