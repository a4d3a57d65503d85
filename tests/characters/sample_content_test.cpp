// The sample world's database tables, written by the sample builder into the
// "dat" pack and read back through the pack: the rows the rules read are
// there and a level-1 character can fight the bandit with them.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <string>

#include "characters/actor_stats.h"
#include "characters/npc_stats.h"
#include "characters/weapon_trails.h"
#include "engine/files/data_pack.h"
#include "gamedata/game_database.h"
#include "tools/samplegen/sample.h"

namespace {

class SampleDatabase : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One folder per process: CTest runs the cases of this suite side by side.
        const std::string dir = ::testing::TempDir() + "/sample_database_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir + "/Data"));
        samplegen::SampleContext ctx(dir);
        samplegen::WriteDatabaseContent(ctx);
        samplegen::WriteShopContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
        pack_ = new DataPack;
        ASSERT_EQ(pack_->Open((dir + "/Data/dat001.dfo").c_str()), 1);
        db_ = new GameDatabase;
        PackDatabaseSource source(pack_);
        loadedAll_ = db_->Load(source);
    }
    static void TearDownTestSuite() {
        delete db_;
        delete pack_;
    }

    static inline DataPack* pack_ = nullptr;
    static inline GameDatabase* db_ = nullptr;
    static inline int loadedAll_ = 0;
};

TEST_F(SampleDatabase, EveryTableIsThere) {
    EXPECT_EQ(loadedAll_, 1);  // no file missing
    for (auto [type, id] :
         {std::pair{1, 2}, {3, 3}, {12, 10}, {13, 11}, {20, 2}, {20, 3}, {20, 4}, {26, 2}}) {
        EXPECT_TRUE(GetItemRecord(db_, type, id)) << type << "_" << id;
    }
    EXPECT_EQ(GetItemRecord(db_, 1, 2).Num(23), 251);  // weapons begin with a damage row
    // The starting sword draws a trail in its swings.
    const TrailStyle sword =
        ParseTrailStyle(GetItemRecord(db_, 1, 2).Text(116), GetItemRecord(db_, 1, 2).Text(117));
    EXPECT_TRUE(sword.enabled);
    EXPECT_EQ(sword.texture, "fx_glow.tga");
    EXPECT_TRUE(FindKongFuRecord(db_, 700));
    EXPECT_EQ(FindNpcRecord(db_, 101).Num(46), 700);
    EXPECT_TRUE(FindNpcRecord(db_, 201));
    EXPECT_TRUE(FindNpcRecord(db_, 600));
    EXPECT_EQ(FindAiRecord(db_, 1).Num(4), 1);
    EXPECT_EQ(FindHitFrameRecord(db_, "m011w01").Num(6), 14);
    EXPECT_EQ(db_->SkillLevels().Num(GameDatabase::SkillLevelRow(0, 1, 19), 2), 20);
    EXPECT_STREQ(db_->SoundName(100), "pickup.wav");
    EXPECT_STREQ(db_->Level(1)->file, "chapter1.lvl");
    EXPECT_NE(db_->GetString(74), nullptr);
    EXPECT_STREQ(db_->FontName(), "AR PL UMing TW");
    EXPECT_STREQ(db_->Spawns().Text(0, 8), "E101");
    EXPECT_STREQ(db_->ColumnTitleText(61), "NextExp");
}

TEST_F(SampleDatabase, LevelsOneToFiftyAndAFight) {
    ActorStats player;
    player.SetRules(db_);
    player.Init("m011");
    player.ApplyLevel(1, 1);
    EXPECT_GT(player.Word(stats_id::kMaxHealth), 0);
    EXPECT_EQ(player.AddExperience(100000000), 49);
    EXPECT_EQ(player.Word(stats_id::kLevel), 50);

    plat::SRand(5);
    ActorStats fighter;
    fighter.SetRules(db_);
    fighter.Init("m011");
    fighter.ApplyLevel(1, 1);
    fighter.ChangeItemCount(1, 2, 1, 1);
    fighter.EquipItem(1, 2, 1, 0);
    EXPECT_TRUE(fighter.CanPayWeaponCost() || fighter.Word(stats_id::kMana) < 2);
    NpcStats bandit;
    bandit.LoadFromNpcTable(FindNpcRecord(db_, 101));
    int rounds = 0;
    while (bandit.Word(npc_word::kHealth) > 0 && fighter.Word(stats_id::kHealth) > 0 && rounds < 100) {
        fighter.ResolveAttackOnNpc(bandit, 0, 1, 2, 0, 0, 0, 0);
        fighter.ResolveSkill(bandit, FindKongFuIndex(db_, 700));
        ++rounds;
    }
    EXPECT_LT(rounds, 100);  // someone wins
}

}  // namespace
