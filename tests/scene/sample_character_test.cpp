// The sample player as the builder writes it: loaded from the character pack
// in its text and binary forms, animated and walked over the sample ground.
#include <platform/sys.h>
#include <unistd.h>

#include "engine/core/motion_data.h"
#include "engine/files/data_pack.h"
#include "scene/character_model.h"
#include "tests/scene/scene_fixture.h"
#include "tools/samplegen/sample.h"

namespace {

// Suite setup generates the packs once into a directory named after the process id. Each test then
// opens them through its own pair of DataPack members and lends those to env_ by pointer. The
// packs are members of the fixture, so they outlive the scene, which the base TearDown destroys.
class SampleCharacter : public SceneFixture {
  protected:
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/sample_character_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data"));
        samplegen::SampleContext ctx(dir_);
        samplegen::WriteCharacterContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }
    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_EQ(characters_.Open((dir_ + "/Data/cha001.dfo").c_str()), 1);
        ASSERT_EQ(models_.Open((dir_ + "/Data/mdl001.dfo").c_str()), 1);
        env_.characterPack = &characters_;
        env_.modelPack = &models_;
    }
    void TearDown() override {
        // The scene goes first, taking its characters with it. A motion data count above zero
        // after that means something still holds on to a loaded motion.
        SceneFixture::TearDown();
        EXPECT_EQ(LiveMotionDataCount(), 0);
    }

    static inline std::string dir_;
    DataPack characters_, models_;
};

TEST_F(SampleCharacter, TextAndBinarySkinsGiveTheSameCharacter) {
    CharacterModel* binary = LookupCharacterModel(scene_->LoadCharacter("player"));
    CharacterModel* text = LookupCharacterModel(scene_->LoadCharacter("player.lsk"));
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(text, nullptr);
    for (CharacterModel* ch : {binary, text}) {
        EXPECT_EQ(ch->SegmentCount(), 9);
        EXPECT_EQ(ch->FrameCount(), 600);
        const MotionData* motion = LookupMotionData(ch->MotionDataHandle());
        EXPECT_EQ(motion->ClipCount(), 40);
        // The clips the actions play (stand, walk, attack stages, hit
        // reactions) last longer than the frame they start in.
        for (int clip = 20; clip <= 39; ++clip) {
            // The fatal check guards the dereference on the next line; the clip number is printed
            // with either failure.
            ASSERT_NE(motion->Clip(clip), nullptr) << clip;
            EXPECT_GT(motion->Clip(clip)->Length(), 1) << clip;
        }
        ASSERT_EQ(ch->AttachedCount(), 1);
        const SceneNode* body = LookupSceneNode(ch->GetAttachedNode(0));
        ASSERT_NE(body->FirstPart(), nullptr);
        EXPECT_FALSE(body->FirstPart()->Mesh()->weights.empty());
        EXPECT_NE(ch->FindSegment("d_wpn_00_P"), 0u);
    }
    // Both skins are sampled at the same frames, from the first (0) to the last (599) of the 600,
    // and the seven key values must agree within 1e-5 rather than bit for bit.
    for (int seg = 0; seg < 9; ++seg) {
        for (int frame : {0, 45, 120, 229, 320, 599}) {
            float a[7] = {}, b[7] = {};
            binary->Segment(seg)->GetKey(frame, a, nullptr);
            text->Segment(seg)->GetKey(frame, b, nullptr);
            for (int k = 0; k < 7; ++k) EXPECT_NEAR(a[k], b[k], 1e-5) << seg << " " << frame << " " << k;
        }
    }
    // One weapon is loaded by its bare name and the other by its .lsk name, so both ways of naming
    // a skin are covered here too.
    for (const char* weapon : {"sword", "staff.lsk"}) {
        CharacterModel* w = LookupCharacterModel(scene_->LoadCharacter(weapon));
        ASSERT_NE(w, nullptr) << weapon;
        EXPECT_EQ(w->AttachedCount(), 1);
    }
}

TEST_F(SampleCharacter, WalksOverTheGround) {
    const uint32_t ground = scene_->CreateModel("walkground", -1);
    ASSERT_GT(Node(ground)->PartCount(), 0);
    static_cast<ModelNode*>(Node(ground))->BuildAdjacency(4);
    CharacterModel* ch = LookupCharacterModel(scene_->LoadCharacter("player"));
    ASSERT_NE(ch, nullptr);
    // The player starts 50 above the height the test ends at, and DropOnto has to report 1 before
    // the walk begins.
    ch->Root()->Translate(0, 200, 50, 0);
    ASSERT_EQ(ch->Root()->DropOnto(ground, 0), 1);
    ch->SetPose(1, 0, 1);  // walk
    // Thirty steps of 1.0 each must report move result 0. The expected end is y = 200 - 3 * 30 =
    // 110, so a step covers 3 units towards -Y, and z near 0 shows that the player stayed on the
    // ground after the drop.
    for (int i = 0; i < 30; ++i) {
        EXPECT_GE(ch->Animate(1.0f, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0), 0.0f);
        EXPECT_EQ(ch->LastMoveResult(), 0);
    }
    Vec3 p;
    ch->Root()->GetWorldPose(&p, nullptr, nullptr);
    EXPECT_NEAR(p.y, 200 - 3 * 30, 1.0);
    EXPECT_NEAR(p.z, 0, 1e-3);
    EXPECT_EQ(ch->SkinDirty(), 0);
}

}  // namespace
