// Chapter 1 as the sample builder writes it and the server reads it: the
// region list, spawn files and Spawn rows give the courtyard its bandits, and
// the navigation meshes carry bodies across both regions.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "characters/actor_stats.h"
#include "characters/npc_stats.h"
#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "gamedata/game_database.h"
#include "server/drops.h"
#include "server/global_var_list.h"
#include "server/nav_mesh.h"
#include "server/npc_brain.h"
#include "server/spawn_defs.h"
#include "tools/samplegen/chapter_layout.h"
#include "tools/samplegen/sample.h"

using namespace gameserver;

TEST(SampleChapter, RegionsSpawnsAndMeshesLoad) {
    const std::string dir = ::testing::TempDir() + "/sample_server_" + std::to_string(::getpid());
    ASSERT_TRUE(plat::MakeDirectories(dir + "/Data/Database"));
    samplegen::SampleContext ctx(dir);
    samplegen::WriteDatabaseContent(ctx);
    samplegen::WriteServerContent(ctx);
    ASSERT_TRUE(ctx.WritePacks());
    ASSERT_EQ(ctx.Errors(), 0);

    DataPack dat, slv, stg;
    ASSERT_EQ(dat.Open((dir + "/Data/dat001.dfo").c_str()), 1);
    ASSERT_EQ(slv.Open((dir + "/Data/slv001.dfo").c_str()), 1);
    ASSERT_EQ(stg.Open((dir + "/Data/stg001.dfo").c_str()), 1);
    GameDatabase db;
    PackDatabaseSource source(&dat);
    db.Load(source);
    DataPackEntrySource packs;
    packs.SetPack(kPackSlv, &slv);
    packs.SetPack(kPackStg, &stg);

    ASSERT_NE(db.Level(1), nullptr);
    LevelDefinitions defs;
    GlobalVarList globals;
    ASSERT_TRUE(LoadLevelDefinitions(packs, db.Level(1)->file, &db, defs, globals));
    EXPECT_EQ(defs.defaultRegion, 1);
    ASSERT_EQ(defs.regions.size(), 2u);
    EXPECT_EQ(globals.Size(), 4u);
    int region = -1;
    auto* yard = static_cast<MonsterSpawnDef*>(defs.FindTrigger("COURTYARD", &region));
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(region, 1);
    EXPECT_EQ(yard->state, 1);
    EXPECT_EQ(yard->maxTotal, 3) << "three bandits";
    EXPECT_EQ(yard->monsterNumbers[0], 101);
    EXPECT_GT(yard->radius, 0);
    auto* potions = static_cast<ItemGroupBase*>(defs.FindTrigger("POTIONS", nullptr));
    ASSERT_NE(potions, nullptr);
    EXPECT_EQ(potions->members.size(), 2u);
    std::vector<ItemGroupBase::Pick> picks;
    potions->PickItems(2, picks);
    for (const ItemGroupBase::Pick& pick : picks)
        EXPECT_TRUE(static_cast<bool>(GetItemRecord(&db, pick.type, pick.id)))
            << "no record of item " << pick.type << "/" << pick.id;
    ASSERT_NE(defs.FindNpcPlacement("VILLAGER"), nullptr);
    EXPECT_EQ(defs.FindNpcPlacement("VILLAGER")->npcNumber, 201);

    std::ifstream f(dir + "/Data/Database/gsn.dat", std::ios::binary);
    std::vector<uint8_t> gsn{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    for (int scene : {1, 2}) {
        NavMesh mesh;
        ASSERT_TRUE(mesh.Load(gsn.data(), gsn.size(), NavSectionName(scene))) << scene;
        mesh.BuildGrid(100);
        NavVec ground;
        EXPECT_TRUE(mesh.GroundHeight({300, scene == 1 ? 300.0f : 1500.0f, 0}, ground, 40)) << scene;
        // No ground under the region's solid object (the well, the post):
        // no server character stands inside what the players collide with.
        EXPECT_FALSE(mesh.GroundHeight(scene == 1 ? NavVec{500, 500, 0} : NavVec{200, 1800, 0}, ground, 40))
            << scene;
    }
}

TEST(SampleChapter, BanditDropsRewardsAndPlayerDrops) {
    const std::string dir = ::testing::TempDir() + "/sample_drops_" + std::to_string(::getpid());
    ASSERT_TRUE(plat::MakeDirectories(dir + "/Data"));
    samplegen::SampleContext ctx(dir);
    samplegen::WriteDatabaseContent(ctx);
    ASSERT_TRUE(ctx.WritePacks());
    DataPack dat;
    ASSERT_EQ(dat.Open((dir + "/Data/dat001.dfo").c_str()), 1);
    GameDatabase db;
    PackDatabaseSource source(&dat);
    db.Load(source);

    // The courtyard block's own drop: the chance is k x weight / 10000, k 2
    // for a bandit and 4 for a boss.
    NpcRecord bandit = FindNpcRecord(&db, 101);
    ASSERT_TRUE(bandit);
    ItemRecord potion = GetItemRecord(&db, 20, 2);
    ASSERT_TRUE(potion);
    const int weight = potion.Num(9);
    plat::SRand(7);
    for (auto [number, k] : {std::pair{101, 2}, {601, 4}}) {
        int hits = 0;
        const int rolls = 2000;
        for (int i = 0; i < rolls; ++i) {
            for (const DropCandidate& c : RollMonsterDrops(&db, NpcRecord{}, 20, 2, number))
                hits += c.type == 20;
        }
        double expected = std::min(1.0, k * weight / 10000.0);
        EXPECT_NEAR(hits / double(rolls), expected, 0.04) << number;
    }
    EXPECT_TRUE(RollMonsterDrops(&db, NpcRecord{}, 20, 999, 101).empty()) << "no record, no drop";

    // Rewards by share of the damage; two attackers split the bandit.
    NpcStats stats;
    stats.LoadFromNpcTable(bandit);
    auto shares = ShareRewards(stats, {{1, 100}, {2, 50}}, 150);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_GE(shares[0].experience, shares[1].experience);
    EXPECT_EQ(ShareRewards(stats, {{1, 10}}, 0).size(), 1u) << "an empty pool does not divide by zero";

    // A player's drop leaves the record only when the server can put it down;
    // an item is used only when the player had one.
    ActorStats player;
    player.SetRules(&db);
    player.GiveItems(20, 2, 1, false);
    player.GiveItems(20, 999, 1, false);
    bool permanent = true;
    EXPECT_FALSE(TakeItemForDrop(&db, &player, 20, 999, permanent));
    EXPECT_EQ(player.CountItem(20, 999), 1) << "an item without a record is kept";
    EXPECT_TRUE(TakeItemForDrop(&db, &player, 20, 2, permanent));
    EXPECT_EQ(player.CountItem(20, 2), 0);
    EXPECT_FALSE(TakeItemForDrop(&db, &player, 20, 2, permanent)) << "not owned any more";
    EXPECT_FALSE(UseOwnedItem(player, 20, 2));
    player.GiveItems(20, 2, 1, false);
    EXPECT_TRUE(UseOwnedItem(player, 20, 2));
    EXPECT_EQ(player.CountItem(20, 2), 0);
}

TEST(SampleChapter, TheBanditsSkillsLoadFromTheKungFuTable) {
    const std::string dir = ::testing::TempDir() + "/sample_skills_" + std::to_string(::getpid());
    ASSERT_TRUE(plat::MakeDirectories(dir + "/Data"));
    samplegen::SampleContext ctx(dir);
    samplegen::WriteDatabaseContent(ctx);
    ASSERT_TRUE(ctx.WritePacks());
    DataPack dat;
    ASSERT_EQ(dat.Open((dir + "/Data/dat001.dfo").c_str()), 1);
    GameDatabase db;
    PackDatabaseSource source(&dat);
    db.Load(source);

    NpcSkills skills;
    int kinds[3] = {9, 9, 9};
    LoadNpcSkills(&db, FindNpcRecord(&db, 101), skills, kinds);
    ASSERT_EQ(skills.count, 2) << "skills 700 and 701";
    EXPECT_GE(skills.next, 0);
    EXPECT_LT(skills.next, 2);
    EXPECT_GT(skills.slots[0].range, 0);
    EXPECT_EQ(skills.slots[0].kongFuIndex, FindKongFuIndex(&db, 700));
    EXPECT_NE(kinds[0], 9);

    // The villager has none: no slot, no row read, and its brain wanders.
    LoadNpcSkills(&db, FindNpcRecord(&db, 201), skills, kinds);
    EXPECT_EQ(skills.count, 0);
    EXPECT_EQ(skills.next, -1);
}

// A new character must reach the guard and the way to the gate (and there
// the villager) before the first fight: the courtyard's start and the straight
// walks from it to the guard's talk and to the gate's portal stay beyond the
// bandits' block's reach, which wakes as soon as a player comes within it.
TEST(SampleChapter, ANewcomerReachesTheGateBeforeWakingTheBandits) {
    const std::string dir = ::testing::TempDir() + "/sample_newcomer_" + std::to_string(::getpid());
    ASSERT_TRUE(plat::MakeDirectories(dir + "/Data/Database"));
    samplegen::SampleContext ctx(dir);
    samplegen::WriteDatabaseContent(ctx);
    samplegen::WriteServerContent(ctx);
    ASSERT_TRUE(ctx.WritePacks());
    DataPack dat, slv, stg;
    ASSERT_EQ(dat.Open((dir + "/Data/dat001.dfo").c_str()), 1);
    ASSERT_EQ(slv.Open((dir + "/Data/slv001.dfo").c_str()), 1);
    ASSERT_EQ(stg.Open((dir + "/Data/stg001.dfo").c_str()), 1);
    GameDatabase db;
    PackDatabaseSource source(&dat);
    db.Load(source);
    DataPackEntrySource packs;
    packs.SetPack(kPackSlv, &slv);
    packs.SetPack(kPackStg, &stg);
    LevelDefinitions defs;
    GlobalVarList globals;
    ASSERT_TRUE(LoadLevelDefinitions(packs, db.Level(1)->file, &db, defs, globals));
    auto* yard = static_cast<MonsterSpawnDef*>(defs.FindTrigger("COURTYARD", nullptr));
    ASSERT_NE(yard, nullptr);
    ASSERT_GT(yard->radius, 0);

    const float* start = samplegen::kCourtyardStart;
    const float guardTalk[2] = {500, 880}, portal[2] = {500, 960};  // the courtyard's trigger file
    for (const float* to : {guardTalk, portal}) {
        for (int step = 0; step <= 100; ++step) {
            const float x = start[0] + (to[0] - start[0]) * step / 100.0f;
            const float y = start[1] + (to[1] - start[1]) * step / 100.0f;
            EXPECT_GT(std::hypot(x - yard->position.x, y - yard->position.y), yard->radius)
                << "the bandits wake at " << x << "," << y;
        }
    }
}
