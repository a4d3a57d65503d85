/*
 * Checks the small parts a game server relies on: lists that travel in bit packets, the item
 * delay, the pool of ground items and the guard on attribute changes. The packet tests write a
 * list, pass it through RoundTrip and read it back with the receiving side's reader. The others
 * call a part directly and check its limits, including what a refused call leaves unchanged.
 */
#include <gtest/gtest.h>

#include "characters/actor_stats.h"
#include "link/game_messages.h"
#include "link/named_state_list.h"
#include "server/attr_guard.h"
#include "server/global_var_list.h"
#include "server/ground_items.h"
#include "server/local_game_server.h"
#include "server/scene_state_registry.h"

using namespace gameserver;

namespace {

// Finishes the packet before taking its data and size, then opens a reader on a copy. The copy
// lives in the caller's vector, so it stays available for as long as the reader is in use.
std::unique_ptr<gamelink::BitPacket> RoundTrip(gamelink::BitPacket& p, std::vector<uint8_t>* keep) {
    EXPECT_TRUE(p.Finish());
    keep->assign(p.Data(), p.Data() + p.SendSize());
    return gamelink::BitPacket::FromBytes(keep->data(), keep->size());
}

}  // namespace

TEST(GlobalVarList, TravelsAndIgnoresIndexesPastTheEnd) {
    GlobalVarList g;
    for (int v : {3, 7, 300}) g.Add(v);
    // Three values fill indexes 0 to 2, so index 3 is the first one past the end. Setting it is
    // refused and does not lengthen the list, and reading past the end gives 0.
    EXPECT_FALSE(g.Set(3, 1));
    EXPECT_EQ(g.Get(63), 0);
    gamelink::BitPacket p(64);
    ASSERT_TRUE(g.Write(p));
    std::vector<uint8_t> bytes;
    auto r = RoundTrip(p, &bytes);
    ClientGlobalVarList c;
    // The client starts with five entries, so a size of 3 after reading proves that the list is
    // replaced and not merged.
    for (int i = 0; i < 5; ++i) c.Add(1);
    ASSERT_TRUE(c.Read(*r));
    ASSERT_EQ(c.Size(), 3u);
    // 300 - 256 = 44.
    EXPECT_EQ(c.Get(2), 44) << "300 travels as its low 8 bits";
    // A list that does not read whole leaves the copy alone.
    const uint8_t cut[] = {0x05, 0x00};
    auto bad = gamelink::BitPacket::FromBytes(cut, sizeof cut);
    EXPECT_FALSE(c.Read(*bad));
    EXPECT_EQ(c.Size(), 3u);
}

TEST(SceneStateRegistry, KeysByNameKeepsTheFirstKindAndWritesRecords) {
    SceneStateRegistry r;
    r.Set(3, kStateObjectShown, "door1", 1);
    // The same scene and name address the same entry, so this changes its value instead of adding
    // a second one.
    r.Set(3, kStateObjectShown, "door1", 0);
    EXPECT_EQ(r.Count(3), 1u);
    r.Set(3, kStateNpcWeapon, "guard", 0);
    // The entry keeps the kind it was created with and takes only the new value, which is why it
    // is later read back as kind 1 with value 1.
    r.Set(3, kStateObjectPose, "guard", 1);
    EXPECT_EQ(r.Count(3), 2u) << "a pose under a weapon entry's name updates that entry";
    r.Set(3, kStateTrap, "pit", 1);
    r.Set(3, kStateTrap, "Pit", 1);
    EXPECT_EQ(r.Count(4), 0u);
    gamelink::BitPacket p(256);
    // The last two arguments are a start and a count. The four records fit, while starting at 2
    // and asking for 3 would need a fifth and is refused.
    ASSERT_TRUE(r.WriteRecords(3, p, 0, 4));
    EXPECT_FALSE(r.WriteRecords(3, p, 2, 3));
    std::vector<uint8_t> bytes;
    auto in = RoundTrip(p, &bytes);
    // The records come out in the order in which their names were first set.
    const gamelink::SceneStateRecord expected[] = {
        {2, "door1", 0}, {1, "guard", 1}, {4, "pit", 1}, {4, "Pit", 1}};
    for (const auto& e : expected) {
        gamelink::SceneStateRecord got;
        ASSERT_TRUE(gamelink::ReadSceneStateRecord(*in, &got));
        EXPECT_EQ(got, e);
    }
}

TEST(NamedStateList, SetsGetsAndKeepsCase) {
    gamelink::NamedStateList l;
    l.SetState("A", 1);
    l.SetState("B", 0);
    l.SetState("A", 2);
    l.SetState("a", 1);
    int32_t s = -1;
    EXPECT_EQ(l.Size(), 3u);
    ASSERT_TRUE(l.GetState("A", &s));
    EXPECT_EQ(s, 2);
    // A failed lookup must leave the output as it was, so s still holds the 2 from the previous
    // call.
    EXPECT_FALSE(l.GetState("C", &s));
    EXPECT_EQ(s, 2);
}

TEST(TimedItemDelay, SubtractsTheRoundTripInSecondsAndNeverGoesBelowZero) {
    struct Case {
        uint32_t delay;
        int pingMs;
        float expected;
    };
    // The ping is in milliseconds and the delay in seconds: 2 - 90 / 1000 = 1.91. A ping longer
    // than the delay gives 0, and a negative ping counts as none, so 63 does not grow to 63.005.
    for (const Case& c : {Case{2, 90, 1.91f}, Case{2, 10, 1.99f}, Case{2, 0, 2.0f}, Case{0, 300, 0.0f},
                          Case{1, 5000, 0.0f}, Case{63, -5, 63.0f}}) {
        EXPECT_NEAR(TimedItemDelay(c.delay, c.pingMs), c.expected, 1e-4f) << c.delay << " " << c.pingMs;
    }
}

TEST(GroundItemPool, BoundedIdsByLowBitsAndOwners) {
    GroundItemPool pool(3);
    for (int i = 0; i < 5001; ++i) {
        GroundItem* item = pool.Create();
        ASSERT_NE(item, nullptr);
        item->Set(5, i, i == 5000 ? 2 : -1, i % 2 ? 18000.0f : -1.0f, 0);
        // Once 300 items lie in the pool, the oldest goes after each creation. Item 4999 pushes
        // out 4700, and item 5000 fills the pool again, leaving 4701 to 5000 alive.
        if (pool.Count() == GroundItemPool::kMaxItems && i < 5000) pool.Remove(item->id - 299);
    }
    EXPECT_EQ(pool.Count(), GroundItemPool::kMaxItems);
    EXPECT_EQ(pool.Create(), nullptr) << "300 live at most";
    GroundItem out;
    // 5000 - 4096 = 904, the value a picker sends. No other live item shares these low bits,
    // because the live ids span only 300.
    EXPECT_FALSE(pool.TakeForPicker(1, 904, &out)) << "item 5000 is reserved for player 2";
    ASSERT_TRUE(pool.TakeForPicker(2, 904, &out)) << "5000 is found by its low 12 bits";
    EXPECT_EQ(out.id, 5000);
    std::vector<int32_t> ids;
    // Player 2's only item was just taken, so nothing is left to report.
    pool.RemoveOwnedBy(2, &ids);
    EXPECT_TRUE(ids.empty());
    // Odd items were given a time of 18000 and even ones -1, which marks them as untimed. The
    // purge removes 4701, 4703 and so on, while 4702 stays.
    pool.PurgeTimed();
    for (int v = 4701; v < 5000; v += 2) EXPECT_EQ(pool.FindByTypeValue(5, v), nullptr);
    EXPECT_NE(pool.FindByTypeValue(5, 4702), nullptr);
}

TEST(SetAttrGuard, ClientsChangeOnlyWhatIsTheirsAndHealthStaysUnderItsMaximum) {
    // The rows below are judged against these values: health 150 of 200, 40 money and 10
    // experience.
    ActorStats record;
    record.Set(stats_id::kMaxHealth, 200);
    record.Set(stats_id::kHealth, 150);
    record.Set(stats_id::kMoney, 40);
    record.Set(stats_id::kExperience, 10);
    struct Case {
        const char* what;
        bool self;
        int id, op, value;
        AttrVerdict verdict;
    };
    // Operation 0 sets, 1 adds and 2 subtracts; anything else is refused. Money shows that the
    // operation matters as well as the result: a player may state a purse of 41 while holding 40,
    // but may not add 10 to it.
    const Case cases[] = {
        {"experience", true, stats_id::kExperience, 1, 100000, AttrVerdict::kRefused},
        {"level", true, stats_id::kLevel, 0, 50, AttrVerdict::kRefused},
        {"maximum health", true, stats_id::kMaxHealth, 0, 99999, AttrVerdict::kRefused},
        {"attack", true, stats_id::kAttack, 0, 9999, AttrVerdict::kRefused},
        {"a resistance", true, stats_id::kResistBase + 4, 0, 100, AttrVerdict::kRefused},
        {"owner id", true, stats_id::kOwnerId, 0, 7, AttrVerdict::kRefused},
        {"an inventory word", true, stats_id::kInventory, 0, 1, AttrVerdict::kRefused},
        {"a modifier word", true, 1800, 0, 1, AttrVerdict::kRefused},
        {"the name text", true, stats_id::kName, 0, 1, AttrVerdict::kRefused},
        {"below the record", true, 50, 0, 1, AttrVerdict::kRefused},
        {"operation 3", true, 105, 3, 1, AttrVerdict::kRefused},
        {"health above the maximum", true, stats_id::kHealth, 0, 201, AttrVerdict::kRefused},
        {"health to the maximum (revival)", true, stats_id::kHealth, 0, 200, AttrVerdict::kApply},
        {"a heal past the maximum is capped", true, stats_id::kHealth, 1, 500, AttrVerdict::kApplyCapped},
        {"another player's health", false, stats_id::kHealth, 0, 1, AttrVerdict::kRefused},
        {"another player's money", false, stats_id::kMoney, 0, 99999, AttrVerdict::kRefused},
        {"own money to 0", true, stats_id::kMoney, 0, 0, AttrVerdict::kApply},
        {"negative money", true, stats_id::kMoney, 0, -5, AttrVerdict::kRefused},
        {"own money raised", true, stats_id::kMoney, 1, 10, AttrVerdict::kRefused},
        {"own purse stated after a sale", true, stats_id::kMoney, 0, 41, AttrVerdict::kApply},
        {"own money spent", true, stats_id::kMoney, 2, 15, AttrVerdict::kApply},
        {"a script variable", true, 105, 1, 10, AttrVerdict::kApply},
        {"another player's score", false, stats_id::kScoreA, 0, 3, AttrVerdict::kApply},
    };
    for (const Case& c : cases) {
        const char* why = nullptr;
        EXPECT_EQ(CheckSetAttr(record, c.self, c.id, c.op, c.value, &why), c.verdict) << c.what;
        // A reason is given exactly when the verdict is a refusal, so callers can rely on it being
        // non-null then.
        EXPECT_EQ(why != nullptr, c.verdict == AttrVerdict::kRefused) << c.what;
    }
    // A refusal changes nothing; a capped heal ends at the maximum.
    EXPECT_FALSE(ApplySetAttr(record, true, stats_id::kExperience, 1, 5, nullptr));
    EXPECT_EQ(record.Word(stats_id::kExperience), 10);
    // 150 + 500 = 650 is cut to the maximum of 200, and the call still reports success because the
    // change was applied.
    EXPECT_TRUE(ApplySetAttr(record, true, stats_id::kHealth, 1, 500, nullptr));
    EXPECT_EQ(record.Word(stats_id::kHealth), 200);
}
