// Chapter 1 as the sample builder writes it and the server reads it: the
// region list, spawn files and Spawn rows give the courtyard its bandits, and
// the navigation meshes carry bodies across both regions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <platform/sys.h>

#include "engine/files/data_pack.h"
#include "game/world/data_pack_entry_source.h"
#include "game/world/game_database.h"
#include "server/global_var_list.h"
#include "server/nav_mesh.h"
#include "server/spawn_defs.h"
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
    ASSERT_NE(defs.FindNpcPlacement("VILLAGER"), nullptr);
    EXPECT_EQ(defs.FindNpcPlacement("VILLAGER")->npcNumber, 201);

    std::ifstream f(dir + "/Data/Database/gsn.dat", std::ios::binary);
    std::vector<uint8_t> gsn{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    for (int scene : {1, 2}) {
        NavMesh mesh;
        ASSERT_TRUE(mesh.Load(gsn.data(), gsn.size(), NavSectionName(scene))) << scene;
        mesh.BuildGrid(100);
        NavVec ground;
        EXPECT_TRUE(mesh.GroundHeight({500, scene == 1 ? 500.0f : 1500.0f, 0}, ground, 40)) << scene;
    }
}
