#include "scene/character_model.h"

#include <platform/async_read.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine_facade.h"
#include "engine/core/motion_data.h"
#include "scene/assets/motion_file.h"
#include "scene/character_model_source.h"
#include "tests/scene/scene_fixture.h"

namespace {

// A root with two segments: "hips" (keys with positions) and "arm" under it,
// whose pose sits one unit up (pivot offset).
class CharacterTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        root = scene_->CreateGroupNode(0);
        hips = scene_->CreateGroupNode(root);
        arm = scene_->CreateGroupNode(hips);
        Node(hips)->SetName("hips");
        Node(arm)->SetName("Arm");
        Node(arm)->pivotOffset[2] = 1.0f;
        ch = new CharacterModel(scene_.get());
        ch->SetRoot(root);
        ASSERT_EQ(ch->AddSegment(hips), 0);
        ASSERT_EQ(ch->AddSegment(arm), 1);
        ch->SetSegmentPositionFlag(0, 1);
        ASSERT_NE(RegisterCharacterModel(ch), 0u);
    }
    void TearDown() override {
        SceneFixture::TearDown();
        EXPECT_EQ(LiveMotionDataCount(), 0);
    }
    int Load(const std::string& text, int append = 0) {
        return ch->LoadMotionBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 12, append,
                                   "test");
    }
    // `frames` identity keys, clip lines after Frames.
    static std::string Still(int frames, const std::string& clips = "") {
        std::string s = "Frames " + std::to_string(frames) + "\n" + clips + "Motion 1\n";
        for (int f = 0; f < frames; ++f) s += "0 0 0 1 0 0 0 1 0 0 0\n";
        return s;
    }
    const MotionClip* Clip(int i) { return LookupMotionData(ch->MotionDataHandle())->Clip(i); }

    uint32_t root = 0, hips = 0, arm = 0;
    CharacterModel* ch = nullptr;
};

TEST_F(CharacterTest, TwoBoneSkinAtKnownPoses) {
    // Frame 1 turns the arm 90 degrees about Z.
    ASSERT_EQ(Load("Frames 2\nMotion 1\n0 0 0 1 0 0 0  1 0 0 0\n0 0 0 1 0 0 0  0.70710678 0 0 0.70710678\n"),
              1);
    const uint32_t mesh = scene_->CreateGroupNode(0);
    // Vertex 0 on the arm alone, 1 shared half and half, 2 on the hips, 3 on a bone the skeleton lacks.
    std::vector<float> v = {1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0,
                            2, 0, 0, 0, 0, 1, 0, 0, 5, 5, 5, 0, 0, 1, 0, 0};
    std::vector<VertexWeight> w = {{1, 1.0f, -1, 0}, {0, 0.5f, 1, 0.5f}, {0, 1.0f, -1, 0}, {7, 1.0f, 9, 0}};
    std::vector<MeshFace> f = {{-1, 0, {0, 1, 2}}, {-1, 0, {1, 2, 3}}};
    ASSERT_NE(Node(mesh)->AddWeightedMeshPart(v.data(), w.data(), 4, 1, f.data(), 2, 1, kVertexPlain, 0),
              nullptr);
    ASSERT_EQ(ch->AttachNode(mesh), 0);
    ch->SetPose(0, 1, 1);
    const MeshData* m = Node(mesh)->FirstPart()->Mesh();
    ASSERT_EQ(m->current, m->skinOutput.data());
    const float want[4][3] = {{0, 1, 1}, {0.5f, 0.5f, 1}, {2, 0, 0}, {5, 5, 5}};
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m->current[i * 8 + c], want[i][c], 1e-5) << i << "," << c;
    }
    EXPECT_EQ(ch->SkinDirty(), 0);
    // Back at frame 0 the bind pose returns.
    ch->SetPose(0, 0, 1);
    EXPECT_NEAR(m->current[0], 1.0f, 1e-5);
    EXPECT_NEAR(m->current[1], 0.0f, 1e-5);
}

// A vertex-animated mesh keeps one weight record per vertex and frame: each
// morph frame is skinned with its own.
TEST_F(CharacterTest, AMorphFrameIsSkinnedWithItsOwnWeights) {
    ASSERT_EQ(Load("Frames 2\nMotion 1\n0 0 0 1 0 0 0  1 0 0 0\n0 0 0 1 0 0 0  0.70710678 0 0 0.70710678\n"),
              1);
    const uint32_t mesh = scene_->CreateGroupNode(0);
    const std::vector<float> frame = {1, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 5, 5, 5, 0, 0, 1, 0, 0};
    std::vector<float> v = frame;
    v.insert(v.end(), frame.begin(), frame.end());
    // Frame 0 hangs every vertex on the hips; frame 1 hangs vertex 0 on the arm.
    const std::vector<VertexWeight> w = {{0, 1.0f, -1, 0}, {0, 1.0f, -1, 0}, {0, 1.0f, -1, 0},
                                         {1, 1.0f, -1, 0}, {0, 1.0f, -1, 0}, {0, 1.0f, -1, 0}};
    const std::vector<MeshFace> f = {{-1, 0, {0, 1, 2}}};
    NodePart* part =
        Node(mesh)->AddWeightedMeshPart(v.data(), w.data(), 3, 2, f.data(), 1, 1, kVertexPlain, 0);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(ch->AttachNode(mesh), 0);
    const MeshData* m = part->Mesh();
    for (int morph : {1, 0}) {
        part->currentFrame = morph;
        ch->SetPose(0, 1, 1);  // the arm turned 90 degrees about Z
        const float want = morph == 1 ? 0.0f : 1.0f;
        EXPECT_NEAR(m->current[0], want, 1e-5) << "vertex 0 x in morph frame " << morph;
        EXPECT_NEAR(m->current[1], 1.0f - want, 1e-5) << "vertex 0 y in morph frame " << morph;
        EXPECT_NEAR(m->current[8], 2.0f, 1e-5) << "vertex 1 stays on the hips";
    }
}

TEST_F(CharacterTest, LoopAndPlayOnceTiming) {
    ASSERT_EQ(Load(Still(30, "DefinePose 0 10 20\nDefinePose 1 5 5\n")), 1);
    ch->SetPose(0, 9, 0);
    EXPECT_FLOAT_EQ(ch->Animate(0.5f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), 9.5f);
    EXPECT_FLOAT_EQ(ch->PredictFrame(2.0f, 2, nullptr), 1.5f);
    EXPECT_FLOAT_EQ(ch->Animate(2.0f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), 1.5f);
    EXPECT_FLOAT_EQ(ch->CurrentFrame(), 11.5f);
    // A clip of one frame stays at its start.
    ch->SetPose(1, 0, 0);
    EXPECT_FLOAT_EQ(ch->Animate(3.0f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), 0.0f);
    // Played once: landing on the end poses it, going past keeps the pose.
    ch->SetPose(0, 9, 0);
    EXPECT_FLOAT_EQ(ch->Animate(1.0f, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0), -3.0f);
    EXPECT_FLOAT_EQ(ch->CurrentFrame(), 20.0f);
    EXPECT_FLOAT_EQ(ch->Animate(1.0f, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0), -3.0f);
    EXPECT_FLOAT_EQ(ch->CurrentFrame(), 20.0f);
    // No clip, no motion: -1.
    ch->ClearMotion();
    EXPECT_FLOAT_EQ(ch->Animate(1.0f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), -1.0f);
}

TEST_F(CharacterTest, TransitionCrossFadesIntoTheNextClip) {
    ASSERT_EQ(Load(Still(40, "DefinePose 0 0 29 0 29 0 25 1 0\nDefinePose 1 30 39 30 39 10 39 1 0\n")), 1);
    // An offset at the end of clip a changes nothing.
    ch->SetTransitionPose(0, 1, 29, 0, 1, 0);
    EXPECT_EQ(ch->PlayWord(), 0);
    ch->SetTransitionPose(0, 1, 24, 0, 1, 0);
    EXPECT_EQ(ch->PlayWord(), 2);
    EXPECT_FLOAT_EQ(ch->Animate(3.0f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), -2.0f);
    EXPECT_FLOAT_EQ(ch->FadeTime(), 2.0f);
    EXPECT_EQ(ch->FadeWord(), 1);
    EXPECT_FLOAT_EQ(ch->Animate(4.0f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), -2.0f);
    EXPECT_FLOAT_EQ(ch->Animate(4.0f, 2, 0, 0, 1, 1, 1, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ(ch->CurrentClip(), 1);
    EXPECT_FLOAT_EQ(ch->CurrentFrame(), 30.0f);
    EXPECT_EQ(ch->PlayWord(), 0);
}

TEST_F(CharacterTest, RootMotionMovesForward) {
    std::string s = Still(10);
    s += "Speed\n";
    for (int f = 0; f < 10; ++f) s += "0 -2 0\n";
    ASSERT_EQ(Load(s), 1);
    ch->SetPose(0, 0, 0);
    ch->Animate(0.5f, 2, 0, 1, 1, 1, 1, 0, 0, 0, 0);
    const float* local = Node(root)->GetLocalMatrix();
    EXPECT_NEAR(local[10], -1.0f, 1e-5);  // a node looks along -Y
    EXPECT_NEAR(local[9], 0.0f, 1e-5);
    EXPECT_EQ(ch->LastMoveResult(), 0);
}

TEST_F(CharacterTest, DistanceBecomesStepsAndClipsFillSlots) {
    ASSERT_EQ(Load("Frames 3\nDefinePose -1 0 1\nDefinePose -1 1 2\nDistance\n0 0 0\n1 0 0\n3 0 0\n"), 1);
    float key[7];
    const float want[3] = {1, 2, 0};
    for (int k = 0; k < 3; ++k) {
        Node(root)->GetKey(k, key, nullptr);
        EXPECT_FLOAT_EQ(key[4], want[k]) << k;
    }
    EXPECT_NE(Clip(0), nullptr);
    EXPECT_EQ(Clip(1)->first, 1);
    // A file without clips gets clip 0 over all its frames.
    ASSERT_EQ(Load(Still(5)), 1);
    EXPECT_EQ(Clip(0)->last, 4);
    EXPECT_EQ(Clip(0)->transition, 5);
}

TEST_F(CharacterTest, AppendNumbersFramesOnAndModifyClipClamps) {
    ASSERT_EQ(Load(Still(30)), 1);
    ASSERT_EQ(Load(Still(10, "DefinePose -1 0 9\n"), 1), 1);
    EXPECT_EQ(ch->FrameCount(), 40);
    EXPECT_EQ(Clip(1)->first, 30);
    EXPECT_EQ(Clip(1)->loopEnd, 39);
    EXPECT_EQ(Node(hips)->keyTrack->Count(), 40);
    MotionData* data = LookupMotionData(ch->MotionDataHandle());
    data->ModifyClip(1, 7, 100);
    EXPECT_EQ(Clip(1)->transition, 39);
    EXPECT_EQ(data->SetClip(-1, 0, 1, 0, 1, 0, 1, 1, 0), 0);
    // A broken file keeps the motion already loaded.
    EXPECT_EQ(Load("Frames 3\nMotion 1\n1 2\n"), 0);
    EXPECT_EQ(ch->FrameCount(), 40);
}

TEST_F(CharacterTest, VisibilityAttachmentsAndSegments) {
    Node(arm)->SetVisible(0);
    ch->SetVisible(0);
    ch->SetVisible(1);
    EXPECT_EQ(Node(root)->visible, 1);
    EXPECT_EQ(Node(arm)->visible, 0);  // bones stay hidden
    EXPECT_EQ(ch->FindSegment("ARM"), arm);
    const uint32_t a = scene_->CreateGroupNode(0), b = scene_->CreateGroupNode(0),
                   c = scene_->CreateGroupNode(0);
    EXPECT_EQ(ch->AttachNode(a), 0);
    EXPECT_EQ(ch->AttachNode(b), 1);
    EXPECT_EQ(ch->DetachNode(a), 1);
    EXPECT_EQ(ch->AttachNode(c), 0);
    // A node destroyed by its scene leaves the character.
    scene_->DestroyNode(arm);
    EXPECT_EQ(ch->GetSegment(1), 0u);
    SceneGraph other(nullptr, &env_, 1);
    EXPECT_EQ(ch->AttachNode(other.CreateGroupNode(0)), -1);
}

TEST_F(CharacterTest, CloneShowsTheSameFrame) {
    // Before any motion the bind pose is the identity: a copy skins from it too.
    CharacterModel* bare = LookupCharacterModel(ch->Clone());
    ASSERT_NE(bare, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&bare->InverseBind(i), &ch->InverseBind(i), sizeof(Matrix44)), 0)
            << "segment " << i;
    scene_->DestroyCharacter(bare->Handle());
    ASSERT_EQ(Load(Still(10, "DefinePose 0 0 9\n")), 1);
    ch->SetPose(0, 4, 0);
    CharacterModel* copy = LookupCharacterModel(ch->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CurrentClip(), 0);
    EXPECT_FLOAT_EQ(copy->CurrentFrame(), 4.0f);
    EXPECT_EQ(copy->SegmentCount(), 2);
    EXPECT_EQ(copy->Segment(1)->Parent(), copy->Segment(0));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&copy->InverseBind(i), &ch->InverseBind(i), sizeof(Matrix44)), 0)
            << "segment " << i;
    EXPECT_EQ(copy->MotionDataHandle(), ch->MotionDataHandle()) << "the clips are shared";
    scene_->DestroyCharacter(copy->Handle());
}

// The handles forward to the character and its clip table; a stale one
// answers its stale value and touches nothing.
TEST_F(CharacterTest, HandlesForwardAndStaleOnesAnswerTheirStaleValues) {
    ASSERT_EQ(Load(Still(10, "DefinePose 0 0 9\n")), 1);
    const CharacterModelHandle h(ch->Handle());
    EXPECT_EQ(h.GetSegmentCount(), 2);
    EXPECT_EQ(h.FindSegment("HIPS"), hips);
    EXPECT_EQ(h.GetRootNode(), root);
    const uint32_t mesh = scene_->CreateGroupNode(0);
    EXPECT_EQ(h.AttachNode(mesh), 0);
    EXPECT_EQ(h.GetAttachedNode(0), mesh);
    h.SetPose(0, 3, 1);
    EXPECT_EQ(h.GetClip(), 0);
    EXPECT_FLOAT_EQ(h.GetFrame(), 3.0f);
    EXPECT_EQ(h.GetMotionFrameCount(), 10);
    const MotionDataHandle m(h.GetMotionData());
    EXPECT_EQ(m.GetClipCount(), 1);
    EXPECT_EQ(m.SetClip(-1, 0, 1, 0, 1, 0, 1, 1.0f, 0), 0) << "a negative index is refused";
    EXPECT_EQ(m.AddClip(2, 5, 2, 5, 0, 5, 1.0f, 0), 1);
    int first = 0, last = 0;
    EXPECT_EQ(
        m.GetClip(1, &first, &last, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);

    const CharacterModelHandle stale(0x05000077u);
    EXPECT_EQ(stale.AttachNode(mesh), -1);
    EXPECT_EQ(stale.GetClip(), -1);
    EXPECT_EQ(stale.GetSegmentCount(), -1);
    EXPECT_FLOAT_EQ(stale.GetFrame(), -1.0f);
    EXPECT_FLOAT_EQ(stale.Animate(1.0f, 2, 1), -1.0f);
    EXPECT_EQ(stale.MoveUp(1.0f, 1), -3);
    EXPECT_EQ(stale.GetRootNode(), 0u);
    EXPECT_EQ(CharacterModelHandle(root).GetSegmentCount(), -1) << "a node's handle is the wrong kind";
    EXPECT_EQ(MotionDataHandle(0).AddClip(0, 1, 0, 1, 0, 1, 1.0f, 0), -1);
    EXPECT_EQ(MotionDataHandle(0).GetClipCount(), 0);
    EXPECT_EQ(SceneNodeHandle(0).MoveSideways(1.0f, 1, 0.0f, 0, 1), -3);
    EXPECT_EQ(SceneNodeHandle(0).GetGround(), 0u);
    EXPECT_EQ(SceneNodeHandle(root).SetEmitRate(3), 0) << "only emitters take particle settings";
}

TEST_F(CharacterTest, BackgroundLoadCompletesInTheWait) {
    const auto dir = std::filesystem::temp_directory_path() / ("vhmotion_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "walk.lmt") << Still(12, "DefinePose 0 0 11\n");
    env_.folder = dir.string();
    int called = 0;
    ASSERT_EQ(ch->LoadMotionAsync(
                  "walk", 0, [](void* p) { ++*static_cast<int*>(p); }, &called),
              1);
    EXPECT_EQ(ch->PendingMotionLoads(), 1);
    EXPECT_EQ(ch->FrameCount(), 0);  // nothing lands outside the wait
    int polls = 0;
    while (ch->PollMotionLoads() != 0 && ++polls < 100000) {
    }
    EXPECT_EQ(called, 1);
    EXPECT_EQ(ch->FrameCount(), 12);
    EXPECT_EQ(ch->LoadMotionAsync("missing", 0, nullptr, nullptr), 0);
    // A character deleted with a read pending never sees its completion.
    ASSERT_EQ(ch->LoadMotionAsync("walk", 0, nullptr, nullptr), 1);
    scene_->DestroyCharacter(ch->Handle());
    while (plat::PendingAsyncReads() != 0) plat::CompleteAsyncReads(1);
    std::filesystem::remove_all(dir);
}

}  // namespace

// What effects read of a character: the bones and root of the model it has
// mounted, read when asked (a dropped model reads as none), and its weapons,
// at most two; a weapon outside 0..1 has no node and reads weapon 0's points.
TEST_F(CharacterTest, ModelSourceReadsTheMountedModelAndWeaponsWhenAsked) {
    CharacterMounts mounts;
    mounts.model = ch->Handle();
    mounts.weaponNodes[1] = 77;
    mounts.weaponCount = 5;
    mounts.weaponOffset[0][2] = 3.0f;
    mounts.weaponRotation[1][0] = 4.0f;
    CharacterModelSource source(mounts);
    EXPECT_EQ(source.GetSegmentCount(), 2);
    char name[3];
    ASSERT_EQ(source.GetSegmentName(1, name, sizeof name), 1);
    EXPECT_STREQ(name, "Ar") << "cut to the buffer";
    EXPECT_EQ(source.GetSegmentName(2, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(source.GetSegment(1), arm);
    EXPECT_EQ(source.GetRootNode(), root);
    EXPECT_EQ(source.GetWeaponCount(), 2);
    EXPECT_EQ(source.GetWeapon(1), 77u);
    EXPECT_EQ(source.GetWeapon(2), 0u);
    EXPECT_FLOAT_EQ(source.GetWeaponOffset(-1)[2], 3.0f);
    EXPECT_FLOAT_EQ(source.GetWeaponRotation(1)[0], 4.0f);

    mounts.model = 0;
    mounts.weaponCount = -1;
    EXPECT_EQ(source.GetSegmentCount(), 0);
    EXPECT_EQ(source.GetSegmentName(0, name, sizeof name), 0);
    EXPECT_EQ(source.GetWeaponCount(), 0);
}
