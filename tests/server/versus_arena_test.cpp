// The versus arena on the server as the sample builder writes it: the arena
// has a navigation mesh of its own (not chapter 1's), a character walks on
// it and stops at the arena's wall, and the flag games' places put the flags
// and the ball where the client's markers stand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "server/ground_items.h"
#include "server/nav_mesh.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "server/server_world.h"
#include "tests/server/sample_world.h"
#include "tools/samplegen/arena_levels.h"

using namespace gameserver;

namespace {

class Host : public PlayerHost {
  public:
    std::vector<std::unique_ptr<ServerPlayer>> players;
    ServerWorld* world = nullptr;
    CharDefStore* defs = nullptr;
    const std::vector<std::unique_ptr<ServerPlayer>>& Roster() const override { return players; }
    ServerScene* SceneOf(int n) override { return world->FindScene(n); }
    int HomeScene() const override { return samplegen::kArenaSceneNumber; }
    bool FirstOptionFlag() const override { return false; }
    CharDefStore* CharDefs() const override { return defs; }
    const GameDatabase* Database() const override { return db; }
    const GameDatabase* db = nullptr;
};

class NoGroups : public SceneHost {
  public:
    void MonsterGroupCleared(const std::string&) override {}
};

constexpr int kGetFlagLevel = 13;

class VersusArena : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sample.ok);
        content = WorldContent{&sample.db, &sample.packs, sample.gsn};
        host.world = &world;
        host.defs = &sample.defs;
        host.db = &sample.db;
        world.SetContent(&content);
        world.SetHosts(&host, &groups);
        world.SwitchScene(kGetFlagLevel);
        host.players.push_back(std::make_unique<ServerPlayer>(1, nullptr, &host));
        player = host.players.back().get();
        player->stats = sample.Fighter(5);
        player->weaponNumber = botrig::SampleWorld::kBareHanded;
        player->Setup();
        player->position = {500, 500, 0};
        player->facing = {1, 0, 0};
        scene = world.PlacePlayer(samplegen::kArenaSceneNumber, *player);
        ASSERT_NE(scene, nullptr);
    }

    botrig::SampleWorld sample{"versus_arena", samplegen::WriteArenaServerContent};
    WorldContent content;
    Host host;
    NoGroups groups;
    ServerWorld world;
    ServerPlayer* player = nullptr;
    ServerScene* scene = nullptr;
};

TEST_F(VersusArena, TheArenaHasANavigationMeshOfItsOwnBesideTheChapters) {
    const std::vector<std::string> names = NavSectionNames(sample.gsn.data(), sample.gsn.size());
    EXPECT_EQ(names, (std::vector<std::string>{"sn01", "sn02", "sn11"})) << "the chapter's sections are kept";
    ASSERT_NE(scene->Mesh(), nullptr);
    EXPECT_FALSE(scene->Mesh()->Empty());
    EXPECT_EQ(player->navMesh, scene->Mesh());
    NavVec ground;
    EXPECT_TRUE(scene->Mesh()->GroundHeight({990, 10, 20}, ground, 40.0f)) << "the floor reaches the corners";
    EXPECT_FALSE(scene->Mesh()->GroundHeight({1010, 500, 20}, ground, 40.0f)) << "nothing beyond the wall";
}

TEST_F(VersusArena, ACharacterWalksAcrossTheArenaAndStopsAtItsWall) {
    const Vec3 start = player->position;
    ASSERT_TRUE(player->MoveOnNavMesh(50.0f));
    EXPECT_GT(player->position.x, start.x + 49.0f);
    EXPECT_NEAR(player->position.y, start.y, 0.01f);
    // On towards the east wall: the steps end there, inside the arena.
    int steps = 0;
    while (steps < 100 && player->MoveOnNavMesh(50.0f)) ++steps;
    EXPECT_LT(steps, 100) << "the wall stops the walk";
    EXPECT_GT(player->position.x, 900.0f);
    EXPECT_LE(player->position.x, samplegen::kArenaSide) << "never past the wall";
    // And back the other way, across the floor.
    const float atWall = player->position.x;
    player->facing = {-1, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(player->MoveOnNavMesh(50.0f)) << i;
    EXPECT_NEAR(player->position.x, atWall - 500.0f, 0.5f);
}

TEST_F(VersusArena, TheFlagGamesPlacesHoldTheFlagsAndTheBall) {
    // The names come upper-cased from the client's script actions.
    ASSERT_TRUE(scene->PlaceTimedItem(0, 24, 2, "RED"));
    ASSERT_TRUE(scene->PlaceTimedItem(0, 25, 2, "BLUE"));
    ASSERT_TRUE(scene->PlaceTimedItem(0, 23, 2, "ORIGINALPLACE"));
    EXPECT_FALSE(scene->PlaceTimedItem(0, 24, 2, "NOWHERE"));
    const struct {
        int type;
        const float* at;
    } expected[] = {
        {24, samplegen::kArenaRedBase}, {25, samplegen::kArenaBlueBase}, {23, samplegen::kArenaBallPlace}};
    ASSERT_EQ(scene->Pool()->Items().size(), 3u);
    for (const auto& e : expected) {
        const GroundItem* found = nullptr;
        for (const auto& item : scene->Pool()->Items()) {
            if (item->type == e.type && item->value == 2) found = item.get();
        }
        ASSERT_NE(found, nullptr) << e.type;
        EXPECT_EQ(found->position.x, e.at[0]);
        EXPECT_EQ(found->position.y, e.at[1]);
        EXPECT_EQ(found->ownerId, -1) << "anyone may take a flag";
    }
    // Putting a flag back replaces the one on the ground: one red flag only.
    ASSERT_TRUE(scene->PlaceTimedItem(0, 24, 2, "RED"));
    int red = 0;
    for (const auto& item : scene->Pool()->Items()) red += item->type == 24 ? 1 : 0;
    EXPECT_EQ(red, 1);
}

}  // namespace
