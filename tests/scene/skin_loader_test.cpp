/*
 * Writes small skin, motion and character files into a temporary folder, loads them by name
 * through the scene and checks the segments, pivots and frames that come out. Most inputs are
 * produced by the project's own writers from structures filled in here; damaged ones are made by
 * cutting or overwriting those bytes, or typed by hand. A refused load is expected to give handle
 * 0 and to leave nothing in the scene's character list. The two SkinFile tests skip the scene and
 * call the name check and the binary reader directly.
 */
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/motion_data.h"
#include "scene/assets/character_file.h"
#include "scene/assets/motion_file.h"
#include "scene/assets/skin_file.h"
#include "scene/character_model.h"
#include "tests/scene/assets/motion_fixtures.h"
#include "tests/scene/scene_fixture.h"

namespace {

class SkinTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() / ("vhskin_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        env_.folder = dir_.string();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        SceneFixture::TearDown();
        // Checked only after the scene is gone, because loaded characters refer to motion data. A
        // count above 0 means that some load, possibly a refused one, left a record behind.
        EXPECT_EQ(LiveMotionDataCount(), 0);
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before a following Load reads it. Binary mode keeps the bytes
        // unchanged.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    CharacterModel* Load(const char* name) { return LookupCharacterModel(scene_->LoadCharacter(name)); }

    std::filesystem::path dir_;
};

TEST_F(SkinTest, TextSkinBuildsTheSkeleton) {
    Write("body.lsk",
          "# two bones\nUpDirection Y\nRoot hip\nParent NULL\nPivot 0 0 0\n"
          "Segment leg\nParent hip\nPivot 1 2 3\nSegment foot\nParent leg\nPivot 0 0 -1\n");
    CharacterModel* ch = Load("body");
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->Name(), "body");
    SceneNode* hip = ch->Segment(0);
    SceneNode* leg = ch->Segment(1);
    SceneNode* foot = ch->Segment(2);
    // A segment whose parent is NULL still hangs under the character's own root node.
    EXPECT_EQ(hip->Parent(), ch->Root());
    EXPECT_EQ(leg->Parent(), hip);
    EXPECT_EQ(foot->Parent(), leg);
    EXPECT_EQ(ch->SegmentPositionFlag(0), 1);
    EXPECT_EQ(ch->SegmentPositionFlag(1), 0);
    EXPECT_EQ(hip->visible, 0);
    // Y-up pivot (1, 2, 3) is kept as (1, -3, 2).
    EXPECT_FLOAT_EQ(leg->pivotOffset[1], -3.0f);
    // The file's y becomes z, and its z becomes y with the sign changed. That is a quarter turn
    // about X, so pivot lengths stay the same.
    EXPECT_FLOAT_EQ(leg->pivotOffset[2], 2.0f);
    // The parent's line points at the child's pivot; a leaf's is 0.2 of the longest pivot.
    const PointListData* line = hip->FirstPart()->PointList();
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->points[1], -3.0f);
    const PointListData* leaf = foot->FirstPart()->PointList();
    ASSERT_NE(leaf, nullptr);
    // The pivots are 0, sqrt(1 + 4 + 9) and 1 long, so leg's counts: 0.2 * 3.742 is about 0.748.
    EXPECT_NEAR(leaf->points[0], 0.2f * std::sqrt(14.0f), 1e-5);
}

TEST_F(SkinTest, TextSkinLoadsItsMotionAndRefusesPathNames) {
    const MotionFile m = SmallMotion();
    Write("walk.lmt", WriteMotionText(m, TwoSegmentWidths()));
    Write("body.lsk",
          "Root hip\nParent NULL\nSegment arm\nParent hip\nPivot 0 0 1\n"
          "UseMotion walk\nApplySkin ..\\..\\secret\nApplySkin /etc/passwd\n");
    CharacterModel* ch = Load("body.lsk");
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->FrameCount(), 3);
    EXPECT_EQ(ch->CurrentClip(), 0);
    EXPECT_EQ(ch->AttachedCount(), 0);  // both mesh names leave the folder
    // A motion that is missing leaves the skeleton loaded without motion.
    Write("lone.lsk", "Root hip\nUseMotion nowhere\n");
    CharacterModel* lone = Load("lone");
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->FrameCount(), 0);
}

TEST_F(SkinTest, BinarySkinCarriesItsMotion) {
    SkinFile skin;
    skin.segments = {{"hip", "NULL", {0, 0, 0}, true}, {"arm", "hip", {0, 0, 1}, false}};
    Write("body.lss",
          WriteSkinContainer({WriteSkinChunks(skin), WriteMotionChunk(SmallMotion(), TwoSegmentWidths())}));
    // A decoy with the same stem: had it been read, the segment count below would not be 2.
    Write("body.lsk", "Segment other\n");
    // Without an extension the binary skin comes first.
    CharacterModel* ch = Load("body");
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->SegmentCount(), 2);
    EXPECT_EQ(ch->FrameCount(), 3);
    EXPECT_EQ(ch->Segment(1)->Parent(), ch->Segment(0));
    EXPECT_EQ(LookupMotionData(ch->MotionDataHandle())->ClipCount(), 2);
}

TEST_F(SkinTest, BrokenOrMissingFilesLeaveNoCharacter) {
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    Write("bad.lss", std::string("LSS \1\0\0\0\xff\0\0\0\0\0\0\0", 16));
    // A pivot before any Root or Segment line has no segment to belong to.
    Write("early.lsk", "Pivot 1 2 3\n");
    EXPECT_EQ(scene_->LoadCharacter("bad"), 0u);
    EXPECT_EQ(scene_->LoadCharacter("early"), 0u);
    EXPECT_EQ(scene_->LoadCharacter("absent"), 0u);
    EXPECT_EQ(scene_->Characters().first, nullptr);
}

TEST(SkinFile, PlainNames) {
    EXPECT_TRUE(IsPlainAssetName("sword"));
    // Searching byte by byte for a backslash would refuse this name, so the check has to step over
    // two-byte characters. In "a\\b" the same byte follows a plain letter and counts as a
    // separator.
    EXPECT_TRUE(IsPlainAssetName("\xa5\\\xa4"));  // a Big5 pair whose second byte is '\'
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "c:x", "..\\x"})
        EXPECT_FALSE(IsPlainAssetName(bad)) << bad;
}

TEST(SkinFile, BinaryBoundaries) {
    SkinFile skin;
    skin.segments = {{"hip", "NULL", {0, 0, 0}, true}};
    skin.meshes = {"body"};
    std::vector<uint8_t> b = WriteSkinContainer({WriteSkinChunks(skin)});
    SkinFile out;
    std::string error;
    ASSERT_TRUE(ReadSkinBinary(b.data(), b.size(), &out, &error));
    EXPECT_EQ(out.segments.size(), 1u);
    EXPECT_EQ(out.meshes.size(), 1u);
    // One byte short is enough for a refusal, and the message must say at which offset reading
    // failed.
    std::vector<uint8_t> cut(b.begin(), b.end() - 1);
    EXPECT_FALSE(ReadSkinBinary(cut.data(), cut.size(), &out, &error));
    EXPECT_NE(error.find("offset"), std::string::npos);
    // A segment name filling its whole field is cut at the field's end.
    skin.segments[0].name = std::string(40, 'x');
    b = WriteSkinContainer({WriteSkinChunks(skin)});
    // The name field covers bytes 24 to 55. Filling all 32 leaves no terminating zero in it,
    // whatever the writer did with the 40 characters, so the reader has to stop at the field's
    // width.
    for (size_t i = 24; i < 24 + 32; ++i) b[i] = 'x';
    ASSERT_TRUE(ReadSkinBinary(b.data(), b.size(), &out, &error));
    EXPECT_EQ(out.segments[0].name.size(), 32u);
}

}  // namespace

namespace {

// Cube is reached through a derived struct whose using declaration makes it public. Access is
// never instantiated; Cube is called as a static member, with -1 where other tests pass a material
// number.
void SceneFixture_Cube(std::vector<float>* v, std::vector<MeshFace>* f) {
    struct Access : SceneFixture {
        using SceneFixture::Cube;
        void TestBody() override {}
    };
    Access::Cube(-0.5f, -0.5f, 0, 0.5f, 0.5f, 1, -1, v, f);
}

// Two segments: "body" (a cube, under the base) and "head" under it; two frames.
CharacterFile RigidCharacter() {
    CharacterFile c;
    c.hasBase = true;
    CharacterSegmentDef body;
    body.name = "body";
    body.hasMesh = true;
    std::vector<float> v;
    std::vector<MeshFace> f;
    SceneFixture_Cube(&v, &f);
    body.mesh.vertices = v;
    body.mesh.vertexCount = 8;
    body.mesh.faces = f;
    body.framesGiven = true;
    body.keysWithPosition = true;
    // Seven numbers per frame: angle in degrees, axis, position. Frame 0 is at rest; frame 1 is 90
    // about (0, 0, 1) at (0, 0, 2).
    body.keys = {0, 0, 0, 1, 0, 0, 0, 90, 0, 0, 1, 0, 0, 2};
    CharacterSegmentDef head;
    head.name = "head";
    head.pivot[2] = 1;
    head.framesGiven = true;
    head.keys = {0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    c.segments = {body, head};
    // Pairs of child and parent, counted from 1, with 0 for the base: body under the base, head
    // under body.
    c.relations = {{1, 0}, {2, 1}};
    c.frames = 2;
    // The base's own movement, three numbers per frame: frame 1 moves it to y = -1.
    c.moves = {0, 0, 0, 0, -1, 0};
    return c;
}

TEST_F(SkinTest, CharacterFilesTextAndBinary) {
    const CharacterFile source = RigidCharacter();
    Write("rigid.qvc", WriteCharacterText(source));
    Write("rigid.lbc", WriteCharacterBinary(source));
    for (const char* name : {"rigid", "rigid.lbc"}) {
        CharacterModel* ch = Load(name);
        ASSERT_NE(ch, nullptr) << name;
        ASSERT_EQ(ch->SegmentCount(), 2);
        EXPECT_EQ(ch->Segment(0)->Parent(), ch->Root());
        EXPECT_EQ(ch->Segment(1)->Parent(), ch->Segment(0));
        EXPECT_EQ(ch->SegmentPositionFlag(0), 1);
        EXPECT_EQ(ch->SegmentPositionFlag(1), 0);
        EXPECT_EQ(ch->Segment(0)->PartCount(), 1);
        EXPECT_FLOAT_EQ(ch->Segment(1)->pivotOffset[2], 1.0f);
        // No clips given: clip 0 over both frames, transition 0.
        const MotionClip* c = LookupMotionData(ch->MotionDataHandle())->Clip(0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->last, 1);
        EXPECT_EQ(c->transition, 0);
        // Frame 1 turns the body 90 degrees about Z and lifts it by 2.
        ch->SetPose(0, 1, 0);
        const float* m = ch->Segment(0)->GetLocalMatrix();
        EXPECT_NEAR(m[11], 2.0f, 1e-5);
        // Only the size of the sine is checked, so either direction of turn passes.
        EXPECT_NEAR(std::fabs(m[1]), 1.0f, 1e-5);
        float key[7];
        ch->Root()->GetKey(1, key, nullptr);
        // The base's moves end up as keys on the root node. Four rotation numbers come first, so
        // index 5 is the y of the position.
        EXPECT_FLOAT_EQ(key[5], -1.0f);
    }
}

TEST_F(SkinTest, BrokenCharacterFilesAreRefused) {
    CharacterFile bad = RigidCharacter();
    // Names a fifth segment where only two exist; both formats must refuse it.
    bad.relations.push_back({5, 0});
    Write("badrel.qvc", WriteCharacterText(bad));
    Write("badrel.lbc", WriteCharacterBinary(bad));
    EXPECT_EQ(scene_->LoadCharacter("badrel.qvc"), 0u);
    EXPECT_EQ(scene_->LoadCharacter("badrel.lbc"), 0u);
    std::vector<uint8_t> cut = WriteCharacterBinary(RigidCharacter());
    // A frame block that claims more frames than it holds.
    for (size_t i = 0; i + 8 < cut.size(); ++i) {
        if (std::memcmp(&cut[i], "FRM ", 4) == 0) {
            // The frame count starts eight bytes after the start of the tag. Setting two of its
            // bytes to 0xFF puts it far above the two frames that follow.
            cut[i + 8] = 0xFF;
            cut[i + 9] = 0xFF;
            break;
        }
    }
    Write("short.lbc", cut);
    EXPECT_EQ(scene_->LoadCharacter("short.lbc"), 0u);
    // Three frames are promised, but the text ends inside the first frame block.
    Write("cut.qvc", "NumFrame 3\nBeginObject 1 a\nEndObject\nBeginFrame 1 0 0 0\nk 0 0 0 0 1\n");
    EXPECT_EQ(scene_->LoadCharacter("cut.qvc"), 0u);
    EXPECT_EQ(scene_->Characters().first, nullptr);
}

}  // namespace
