/*
 * Checks the scene text reader and writer and the binary ground adjacency reader and writer
 * against literal text and byte vectors built in memory. One shared scene text goes through Read
 * with different ScenePart values, so the whole, static and objects results are judged on the same
 * input. The order of its OBJ lines matters, because wall and stair results are indexes into the
 * object list. The adjacency cases are assembled by a small encoder of their own, which also
 * serves to check the real writer byte for byte. Broken input is expected to come back as false.
 */
#include "game/stage/scene_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes size(), which leaves out the terminating null, so the reader gets an exact byte range and
// an empty string arrives as zero bytes.
bool Read(const std::string& text, ScenePart part, SceneFileData* out) {
    return ReadSceneFile("test.rsd", reinterpret_cast<const uint8_t*>(text.data()), text.size(), part, out);
}

// Other tests depend on positions in this text: the wall is object 9, the stair is object 1
// between grounds 0 and 2, and the additive billboard is object 6. Inserting or moving an OBJ line
// shifts all of these, along with the expected table in ObjectKindsFlagsAndBlend. The parent cell
// stands before its children because the reader refuses the reverse order.
const char* kRegionScene =
    "# courtyard\n"
    "NumFrame 3\n"
    "Ambient a 0.25 0.5 0.75\n"
    "BeginOctTree\n"
    "3\n"
    "c 0 -1 0 0 0 100 OTG_root\n"
    "c 1 0 -50 0 0 50\n"
    "c 2 0 50 0 0 50 OTG_east\n"
    "EndOctTree\n"
    "BeginLightObject l sun\n"
    "c 1 0.9 0.8\n"
    "i 1.5\n"
    "r 800\n"
    "m 1 0 0 0\n"
    "0 1 0 0\n"
    "0 0 1 0\n"
    "10 20 30 1\n"
    "BeginLightObject l lamp01\n"
    "c 1 1 1\n"
    "i 1\n"
    "r 200\n"
    "m 1 0 0 0\n"
    "0 1 0 0\n"
    "0 0 1 0\n"
    "0 0 0 1\n"
    "BeginCameraObject\n"
    "fov 0 60\n"
    "fov 2 45\n"
    "fov 7 30\n"
    "EndCameraObject\n"
    "BeginDummyObject d start\n"
    "BeginDummyObject d people\n"
    "p 120 -40 8\n"
    "OBJ court_STW_yard.lb3 0 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ court_STB_yard_gate.lb3 0 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ court_STW_gate.lb3 0 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ tree01_NOB02.lb3 0 0 1 0 0.5 0 0 0 0 0\n"
    "OBJ x_TRL.lbc 1 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ mill_TROwheel.lbc 1 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ Fire_BDF01.LB3 0 0 0 0 1.0 1 0 0.5 0.25 7\n"
    "OBJ smoke_BDV01.lb3 0 0 0 0 1.0 0 1 0 0 0\n"
    "OBJ flag_OVJflag.lb3 0 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ wall_WAL01.lb3 0 0 0 0 1.0 0 0 0 0 0\n"
    "OBJ pond_ZZZpond.lb3 0 0 0 1 1.0 0 0 0.1 0 0\n"
    "EndOfFile\n";

TEST(SceneFile, WholeFileGivesEveryBlock) {
    SceneFileData d;
    ASSERT_TRUE(Read(kRegionScene, ScenePart::kAll, &d));
    EXPECT_EQ(d.numFrame, 3);
    EXPECT_TRUE(d.hasAmbient);
    EXPECT_FLOAT_EQ(d.ambient[2], 0.75f);

    ASSERT_EQ(d.cells.size(), 3u);
    // The cell line gives just index 2 and parent 0. Depth 1 and the root's child slots are
    // derived from the parent links, the slots filling in line order: cell 1, then cell 2.
    EXPECT_EQ(d.cells[2].parent, 0);
    EXPECT_EQ(d.cells[2].depth, 1);
    EXPECT_EQ(d.cells[0].children[0], 1);
    EXPECT_EQ(d.cells[0].children[1], 2);
    EXPECT_STREQ(d.cells[2].name, "OTG_east");
    // Cell 1 has centre (-50, 0, 0) and half size 50, so its lowest x is -50 - 50 = -100 and the z
    // of corner 7 is 0 + 50 = 50.
    EXPECT_FLOAT_EQ(d.cells[1].boxMin[0], -100.0f);
    EXPECT_FLOAT_EQ(d.cells[1].corners[7][2], 50.0f);

    ASSERT_EQ(d.lights.size(), 2u);
    // The text says "sun" in lower case, so this pins both the upper-cased stored name and the sun
    // flag that goes with it.
    EXPECT_STREQ(d.lights[0].name, "SUN");
    EXPECT_TRUE(d.lights[0].isSun);
    EXPECT_FALSE(d.lights[1].isSun);
    EXPECT_FLOAT_EQ(d.lights[0].intensity, 1.5f);
    EXPECT_FLOAT_EQ(d.lights[0].range, 800.0f);
    // The four matrix lines are stored one after another, so the last line starts at element 12
    // and its second value, 20, lands in element 13.
    EXPECT_FLOAT_EQ(d.lights[0].matrix[13], 20.0f);

    // A frame outside the table is left out.
    ASSERT_EQ(d.cameraFov.size(), 3u);
    // NumFrame 3 sizes the table for frames 0 to 2, which leaves no slot for the "fov 7" line.
    // Frame 1 has no line of its own and is not checked.
    EXPECT_FLOAT_EQ(d.cameraFov[0], 60.0f);
    EXPECT_FLOAT_EQ(d.cameraFov[2], 45.0f);

    ASSERT_TRUE(d.hasStart);
    // The text's one "p" line stands under the people dummy, so the start position comes from
    // there although a dummy named start precedes it.
    EXPECT_FLOAT_EQ(d.startPosition[0], 120.0f);
    EXPECT_FLOAT_EQ(d.startPosition[1], -40.0f);
    EXPECT_EQ(d.objects.size(), 11u);
}

TEST(SceneFile, ObjectKindsFlagsAndBlend) {
    SceneFileData d;
    ASSERT_TRUE(Read(kRegionScene, ScenePart::kObjects, &d));
    // One row for each OBJ line, in file order. The name is what follows the first underscore,
    // without the extension: "court_STB_yard_gate.lb3" gives "STB_yard_gate". The fifth number is
    // alpha, where 0.5 makes NOB02 translucent. A 1 in sixth or seventh place goes with additive
    // or subtractive blending, and both of those rows expect 0.99 instead of the written 1.0.
    // OVJflag has zeros in the first four places, so its morph flag comes from the name.
    struct Want {
        const char* name;
        int32_t kind;
        uint32_t flags;
        int32_t blend;
        float alpha;
        int32_t looping;
    } want[] = {
        {"STW_yard", kSceneKindGround, 0, kSceneBlendOpaque, 1.0f, 0},
        {"STB_yard_gate", kSceneKindStairGround, 0, kSceneBlendOpaque, 1.0f, 0},
        {"STW_gate", kSceneKindGround, 0, kSceneBlendOpaque, 1.0f, 0},
        {"NOB02", kSceneKindPlainNob, kSceneFlagAnimatedTexture, kSceneBlendTranslucent, 0.5f, 0},
        {"TRL", kSceneKindHazard, kSceneFlagCharacter, kSceneBlendOpaque, 1.0f, 0},
        {"TROwheel", kSceneKindHazardAnim, kSceneFlagCharacter, kSceneBlendOpaque, 1.0f, 0},
        {"BDF01", kSceneKindBillboard, 0, kSceneBlendAdditive, 0.99f, 0},
        {"BDV01", kSceneKindBillboardV, 0, kSceneBlendSubtractive, 0.99f, 0},
        {"OVJflag", kSceneKindMorphSolid, kSceneFlagMorph, kSceneBlendOpaque, 1.0f, 0},
        {"WAL01", kSceneKindWall, 0, kSceneBlendOpaque, 1.0f, 0},
        {"ZZZpond", kSceneKindOther, kSceneFlagScrollTexture, kSceneBlendOpaque, 1.0f, 0},
    };
    // Fatal on purpose: the loop below indexes d.objects by the table's size and would read past
    // the end of a shorter list.
    ASSERT_EQ(d.objects.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const SceneObjectRecord& o = d.objects[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(o.name, want[i].name);
        EXPECT_EQ(o.kind, want[i].kind);
        EXPECT_EQ(o.flags, want[i].flags);
        EXPECT_EQ(o.blendClass, want[i].blend);
        EXPECT_FLOAT_EQ(o.alpha, want[i].alpha);
        // The delay is held to the range 0 to 99 and has no expected value in the table.
        EXPECT_GE(o.textureDelay, 0);
        EXPECT_LT(o.textureDelay, 100);
    }
    // The record keeps the spelling of the file, while LoadName gives the lower-case form used for
    // looking the model up.
    EXPECT_EQ(d.objects[6].file, "Fire_BDF01.LB3");
    EXPECT_EQ(d.objects[6].LoadName(), "fire_bdf01.lb3");
    EXPECT_FLOAT_EQ(d.objects[6].scrollU, 0.5f);
    EXPECT_FLOAT_EQ(d.objects[6].extra, 7.0f);
    // The objects part reads no static block.
    EXPECT_TRUE(d.cells.empty());
    EXPECT_TRUE(d.lights.empty());
    EXPECT_FALSE(d.hasStart);

    auto walls = CollectWallObjects(d);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0], 9);
    auto links = StairGroundLinks(d);
    // The stair "STB_yard_gate" names two grounds, "STW_yard" and "STW_gate". Each link is a pair
    // of object indexes with the stair first: (1, 0) and (1, 2).
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], std::make_pair(1, 0));
    EXPECT_EQ(links[1], std::make_pair(1, 2));
}

// The counterpart of the objects-only read. The reader still has to get past the OBJ lines to
// reach EndOfFile and succeed.
TEST(SceneFile, StaticPartSkipsObjects) {
    SceneFileData d;
    ASSERT_TRUE(Read(kRegionScene, ScenePart::kStatic, &d));
    EXPECT_TRUE(d.objects.empty());
    EXPECT_EQ(d.lights.size(), 2u);
    EXPECT_TRUE(d.hasStart);
}

// A character whose name ends in "l" is not enough for looping: TROwheel in kRegionScene is one
// and expects 0. These OBJ lines also carry nine numbers instead of ten, so the missing last one
// must read as 0, and the end line is accepted in lower case.
TEST(SceneFile, LoopingCharacterAndLongNames) {
    SceneFileData d;
    // Eighty letters overrun the name field. The stored name is cut to kSceneNameSize - 1, which
    // leaves room for the terminator that strlen needs.
    std::string name(80, 'n');
    std::string text =
        "OBJ a_NOBflagl.lbc 1 0 0 0 1 0 0 0 0\nOBJ a_" + name + ".lb3 0 0 0 0 1 0 0 0 0\nendoffile\n";
    ASSERT_TRUE(Read(text, ScenePart::kAll, &d));
    EXPECT_EQ(d.objects[0].looping, 1);
    EXPECT_EQ(d.objects[0].playing, 1);
    EXPECT_EQ(std::strlen(d.objects[1].name), static_cast<size_t>(kSceneNameSize - 1));
    EXPECT_FLOAT_EQ(d.objects[0].extra, 0.0f);
}

// The limit applies to the collected wall list, not to reading: a file with 510 walls still loads,
// and the surplus is left out of the result.
TEST(SceneFile, MoreThan500WallsAreBounded) {
    std::string text;
    for (int i = 0; i < 510; ++i) text += "OBJ w_WAL" + std::to_string(i) + ".lb3 0 0 0 0 1 0 0 0 0 0\n";
    text += "EndOfFile\n";
    SceneFileData d;
    ASSERT_TRUE(Read(text, ScenePart::kObjects, &d));
    EXPECT_EQ(CollectWallObjects(d).size(), static_cast<size_t>(kSceneMaxWalls));
}

// Each text is meant to break one rule, so a row that starts to pass points at the check that was
// lost. Keep the rest of a row valid when adding one.
TEST(SceneFile, BrokenFilesFail) {
    const char* cases[] = {
        "",                                             // empty
        "NumFrame 1\n",                                 // no end line
        "OBJ a_NOB.lb3 0 0 0\nEndOfFile\n",             // short OBJ line
        "BeginOctTree\n2001\nEndOctTree\nEndOfFile\n",  // above 2000 cells
        "BeginOctTree\n-1\nEndOctTree\nEndOfFile\n",
        "BeginOctTree\nmany\nEndOctTree\nEndOfFile\n",
        "BeginOctTree\n2\nc 2 -1 0 0 0 1\nEndOctTree\nEndOfFile\n",                  // index outside
        "BeginOctTree\n2\nc 0 5 0 0 0 1\nEndOctTree\nEndOfFile\n",                   // parent outside
        "BeginOctTree\n2\nc 1 0 0 0 0 1\nc 0 -1 0 0 0 1\nEndOctTree\nEndOfFile\n",   // child first
        "BeginOctTree\n2\nc 0 -1 0 0 0 1\nc 0 -1 0 0 0 1\nEndOctTree\nEndOfFile\n",  // twice
        "BeginOctTree\n2\nc 0 -1 0 0 0 1\nEndOfFile\n",                              // no EndOctTree
        "BeginLightObject l SUN\nc 1 1 1\ni 1\nEndOfFile\n",                         // light cut short
        "BeginDummyObject d PEOPLE\n",                                               // dummy cut short
        "NumFrame 100000000\nBeginCameraObject\nEndCameraObject\nEndOfFile\n",
        "BeginCameraObject\nfov 0 1\n",
    };
    // A fresh SceneFileData for each text keeps the remains of one failed read from influencing
    // the next.
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        SceneFileData d;
        EXPECT_FALSE(Read(text, ScenePart::kAll, &d));
    }
    SceneFileData d;
    // The size is 10 rather than 0, so the null pointer itself has to be refused, not an empty
    // length.
    EXPECT_FALSE(ReadSceneFile("null.rsd", nullptr, 10, ScenePart::kAll, &d));
}

// The count of 10, the indexes and the parent order are all valid here. What fails is the ninth
// child of cell 0, one more than its eight slots.
TEST(SceneFile, NineChildrenFail) {
    std::string text = "BeginOctTree\n10\nc 0 -1 0 0 0 1\n";
    for (int i = 1; i < 10; ++i) text += "c " + std::to_string(i) + " 0 0 0 0 1\n";
    text += "EndOctTree\nEndOfFile\n";
    SceneFileData d;
    EXPECT_FALSE(Read(text, ScenePart::kAll, &d));
}

// The written text need not equal kRegionScene, which has a comment line and its own number
// format. Writing what was read back must reproduce the text exactly. The field checks that follow
// catch a value the writer drops both times, which the text comparison alone would miss.
TEST(SceneFile, WriterRoundTrip) {
    SceneFileData d;
    ASSERT_TRUE(Read(kRegionScene, ScenePart::kAll, &d));
    std::string text = WriteSceneFile(d);
    SceneFileData back;
    ASSERT_TRUE(Read(text, ScenePart::kAll, &back));
    EXPECT_EQ(WriteSceneFile(back), text);
    ASSERT_EQ(back.objects.size(), d.objects.size());
    for (size_t i = 0; i < d.objects.size(); ++i) {
        EXPECT_STREQ(back.objects[i].name, d.objects[i].name);
        EXPECT_EQ(back.objects[i].flags, d.objects[i].flags);
        EXPECT_EQ(back.objects[i].blendClass, d.objects[i].blendClass);
    }
    EXPECT_EQ(back.cells.size(), 3u);
    EXPECT_STREQ(back.lights[0].name, "SUN");
    EXPECT_FLOAT_EQ(back.startPosition[1], -40.0f);
}

// ---------------------------------------------------------------- adjacency

void Put(std::vector<uint8_t>* b, int32_t v) {
    // Lowest byte first, and shifted as unsigned so that negative values have defined bits: 400
    // becomes 90 01 00 00 in hex, and -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Writes face index, neighbour count and neighbours for each row. {{1, 2}, {0}, {}} takes 4 + 3 +
// 2 = 9 integers, or 36 bytes; an empty row still costs its two header integers.
std::vector<uint8_t> Adjacency(const std::vector<std::vector<int32_t>>& rows) {
    std::vector<uint8_t> b;
    for (size_t k = 0; k < rows.size(); ++k) {
        Put(&b, static_cast<int32_t>(k));
        Put(&b, static_cast<int32_t>(rows[k].size()));
        for (int32_t v : rows[k]) Put(&b, v);
    }
    return b;
}

TEST(AdjacencyFile, ReadsRowsAndTheLastByteCounts) {
    std::vector<uint8_t> b = Adjacency({{1, 2}, {0}, {}});
    GroundAdjacency a;
    ASSERT_TRUE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 3, "STW_yard", &a));
    EXPECT_STREQ(a.groundName, "STW_yard");
    ASSERT_EQ(a.rows.size(), 3u);
    EXPECT_EQ(a.rows[0], (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(a.rows[1], (std::vector<int32_t>{0}));
    EXPECT_TRUE(a.rows[2].empty());
    // One byte short fails and leaves nothing behind.
    EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size() - 1, 3, "STW_yard", &a));
    EXPECT_TRUE(a.rows.empty());
}

TEST(AdjacencyFile, WriterMatchesTheReader) {
    std::vector<std::vector<int32_t>> rows = {{1, 2}, {0}, {}};
    std::vector<uint8_t> b = WriteGroundAdjacencyFile(rows);
    // Comparing with the test's own encoder first matters: a writer and reader that shared the
    // same mistake would still pass the round trip below.
    EXPECT_EQ(b, Adjacency(rows));
    GroundAdjacency a;
    ASSERT_TRUE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 3, "g", &a));
    EXPECT_EQ(a.rows, rows);
}

TEST(AdjacencyFile, LimitsAreChecked) {
    GroundAdjacency a;
    {
        std::vector<uint8_t> b;  // face index equal to the face count
        // Two complete records for two faces, so the byte count fits and the index 2, outside 0 to
        // 1, is what must be refused.
        Put(&b, 2);
        Put(&b, 0);
        Put(&b, 0);
        Put(&b, 0);
        EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 2, "g", &a));
    }
    {
        std::vector<uint8_t> b;  // negative face index
        Put(&b, -1);
        Put(&b, 0);
        EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 1, "g", &a));
    }
    {
        // The file has one face, yet its neighbours are all 7. The read succeeds, so neighbour
        // values are not held to the face count; just the length of a row is limited.
        std::vector<std::vector<int32_t>> rows = {std::vector<int32_t>(500, 7)};
        std::vector<uint8_t> b = Adjacency(rows);  // exactly 500 values load
        EXPECT_TRUE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 1, "g", &a));
        rows[0].push_back(7);
        b = Adjacency(rows);  // 501 do not
        EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 1, "g", &a));
    }
    {
        std::vector<uint8_t> b;  // count larger than the data
        Put(&b, 0);
        // 400 is below the limit of 500, so this has to fail on the bytes left: one value follows
        // where 400 are promised.
        Put(&b, 400);
        Put(&b, 1);
        EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 1, "g", &a));
    }
    {
        std::vector<uint8_t> b = Adjacency({{}, {}});  // a face count the bytes cannot hold
        // A row needs at least 8 bytes, so the 16 bytes here can hold two faces at most. The count
        // has to be refused against the size.
        EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size(), 1000000000, "g", &a));
        EXPECT_FALSE(ReadAdjacencyFile("g.adj", b.data(), b.size(), -1, "g", &a));
    }
}

}  // namespace
