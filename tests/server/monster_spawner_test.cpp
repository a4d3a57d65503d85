/*
 * Each spawner test builds a Block, which loads one spawn row into a definition and starts a
 * spawner on it. Offer then runs a full round of player checks, and RunUntil ticks the spawner and
 * acknowledges each spawn. The spawner works on the Block's own definition, so the assertions read
 * progress from both objects. The last test drives the id allocator alone.
 */
#include "server/monster_spawner.h"

#include <gtest/gtest.h>

#include <memory>

#include "server/server_player.h"

using namespace gameserver;

namespace {

// A block at the origin with radius 100 and the given mode.
struct Block {
    MonsterSpawnDef def{"B"};
    MonsterSpawner spawner;
    GameDatabase db;
    Block(int mode, int maxTotal, int kind = 0) {
        // The row must be filled before ApplySpawnRow reads it, and the const_cast gives write
        // access to the table that Spawns exposes as const.
        auto& t = const_cast<DatabaseTable&>(db.Spawns());
        t.Setup(1, 12, {1, 8, 9, 10});
        std::snprintf(t.MutableCell(0, 1)->text, 32, "B");
        // RunUntil expects this text to come back from Tick as the number 101.
        std::snprintf(t.MutableCell(0, 8)->text, 32, "E101");
        t.MutableCell(0, 2)->number = 1;
        t.MutableCell(0, 3)->number = kind;
        t.MutableCell(0, 4)->number = mode;
        t.MutableCell(0, 5)->number = maxTotal;
        Matrix12 m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        Matrix12 s = {10, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0};
        def.SetMatrices(m, s);
        def.ApplySpawnRow(t.Row(0));
        spawner.Start(&def);
    }
    // Owns the players whose raw pointers go to the spawner, keeping them alive through later
    // ticks until the next Offer.
    std::vector<std::unique_ptr<ServerPlayer>> players;
    void Offer(std::vector<Vec3> at) {
        players.clear();
        spawner.ClearPlayers();
        for (const Vec3& p : at) {
            players.push_back(
                std::make_unique<ServerPlayer>(static_cast<uint16_t>(players.size() + 1), nullptr));
            players.back()->position = p;
            spawner.CheckPlayer(players.back().get(), p);
        }
        spawner.EndCheck();
    }
    // Scene steps of 2 frames, one tick each, until `count` spawns or
    // `limit` steps; the number of steps taken.
    int RunUntil(int count, int limit) {
        int kind, number, steps = 0, spawned = 0;
        while (spawned < count && steps < limit) {
            ++steps;
            if (spawner.Tick(2, kind, number)) {
                EXPECT_EQ(number, 101);
                // Tick only announces a spawn; this call confirms it, as the caller must for each
                // one.
                spawner.OnSpawned();
                ++spawned;
            }
        }
        // Running out of steps gives -1, so a caller's check for a result above 0 also catches a
        // timeout.
        return spawned >= count ? steps : -1;
    }
};

}  // namespace

TEST(MonsterSpawner, WakesWithinTheRadiusAndSleepsBeyondTheFarRadius) {
    Block b(3, 0);
    EXPECT_NEAR(b.def.radius, 100, 1e-3);
    b.Offer({{110, 0, 0}});
    EXPECT_FALSE(b.spawner.active) << "10 beyond the radius";
    b.Offer({{90, 0, 0}});
    EXPECT_TRUE(b.spawner.active);
    // At 590 the player is inside 100 + 500, so an awake spawner stays awake, although 110 was too
    // far to wake a sleeping one.
    b.Offer({{590, 0, 0}});
    EXPECT_TRUE(b.spawner.active) << "awake until 500 beyond the radius";
    b.Offer({{601, 0, 0}});
    EXPECT_FALSE(b.spawner.active);
}

TEST(MonsterSpawner, WavesFollowTheModeAndExtraPlayers) {
    Block b(3, 0);
    EXPECT_FLOAT_EQ(b.def.interval, 1350);
    b.Offer({{10, 0, 0}, {20, 0, 0}});
    EXPECT_EQ(b.spawner.extraPlayers, 1);
    ASSERT_GT(b.RunUntil(4, 100), 0);
    EXPECT_EQ(b.def.alive, 4) << "a wave of three and one for the extra player";
    int kind, number;
    EXPECT_FALSE(b.spawner.Tick(2, kind, number));
    // At 2 frames a step, 1350 frames take 675 steps; the tolerance absorbs steps already spent,
    // such as the Tick just above.
    EXPECT_NEAR(b.RunUntil(1, 1000), 675, 6) << "the next wave 1350 frames later";
}

TEST(MonsterSpawner, KeepWaveWaitsForTheWholeGroupToGo) {
    Block b(12, 0);
    b.Offer({{10, 0, 0}});
    ASSERT_GT(b.RunUntil(8, 100), 0);
    EXPECT_EQ(b.RunUntil(1, 2000), -1) << "nothing until all eight are gone";
    for (int i = 0; i < 8; ++i) b.spawner.OnKilled();
    EXPECT_GT(b.RunUntil(1, 100), 0);
}

TEST(MonsterSpawner, LimitedGroupsClearAndDespawnsGiveBack) {
    Block unique(0, 1);
    EXPECT_EQ(unique.def.immediate, 1) << "a unique monster spawns without a player near";
    EXPECT_GT(unique.RunUntil(1, 100), 0);
    EXPECT_EQ(unique.RunUntil(1, 1000), -1);
    // OnKilled returns true only for the kill that finishes the group, which moves it to state 2;
    // SetState then refuses a return to 1.
    EXPECT_TRUE(unique.spawner.OnKilled());
    EXPECT_EQ(unique.def.state, 2);
    EXPECT_FALSE(unique.def.SetState(1));

    Block five(0, 5);
    five.Offer({{10, 0, 0}});
    ASSERT_GT(five.RunUntil(5, 5000), 0);
    five.spawner.OnRemoved();
    EXPECT_EQ(five.def.spawned, 4) << "a despawned monster is given back";
    EXPECT_GT(five.RunUntil(1, 5000), 0);
    // The removal lowered spawned from 5 to 4 and one replacement came, so five kills are still
    // needed: four return false and the fifth true.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(five.spawner.OnKilled());
    EXPECT_TRUE(five.spawner.OnKilled());
    EXPECT_EQ(five.def.state, 2);

    five.spawner.Reset();
    EXPECT_EQ(five.def.state, 1);
    EXPECT_EQ(five.def.spawned, 0);
}

TEST(MonsterIdAllocator, ReleasedIdsWaitUntilEveryFreshIdWasUsed) {
    MonsterIdAllocator ids;
    ASSERT_EQ(ids.Take(), 0);
    ASSERT_EQ(ids.Take(), 1);
    ids.Release(0);
    EXPECT_EQ(ids.Take(), 2) << "a released id may still be in a player's removal list";
    for (int i = 3; i < MonsterIdAllocator::kIds; ++i) ASSERT_EQ(ids.Take(), i);
    EXPECT_EQ(ids.Take(), 0) << "a scene that used every id takes back the longest released";
    EXPECT_EQ(ids.Take(), -1);
    // The repeated 17 is queued once and the out-of-range 5000 is ignored, so just 17 and 3 come
    // back, in release order, before -1.
    ids.Release(17);
    ids.Release(17);
    ids.Release(5000);
    ids.Release(3);
    EXPECT_EQ(ids.Take(), 17);
    EXPECT_EQ(ids.Take(), 3);
    EXPECT_EQ(ids.Take(), -1);
    EXPECT_EQ(ids.InUse(), MonsterIdAllocator::kIds);
}
