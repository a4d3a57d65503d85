// A scene without a level: players, a hand-made monster and placed
// characters, the world snapshot it writes bit by bit, the send-rate rule,
// the tail records of removed and added objects, and the world's scenes and
// ground-item pools as players come and go.
#include "server/server_scene.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gamedata/actor_action.h"
#include "server/nav_mesh.h"
#include "server/placed_npc.h"
#include "server/server_npc.h"
#include "server/server_player.h"
#include "server/server_world.h"
#include "tests/server/snapshot_reader.h"
#include "tests/server/test_defs.h"

using namespace gameserver;

namespace {

// Answers the questions that players and scenes ask of their host. A test sets either world or
// scene; when both are set, world decides. Scenes keep pointers to the players, so the tests
// declare the host first and it is destroyed last.
class Host : public PlayerHost {
  public:
    // Each player sits in its own allocation, so the references returned by Add stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<ServerPlayer>> players;
    ServerWorld* world = nullptr;
    ServerScene* scene = nullptr;
    const std::vector<std::unique_ptr<ServerPlayer>>& Roster() const override { return players; }
    ServerScene* SceneOf(int n) override {
        if (world) return world->FindScene(n);
        // A number other than the single scene's own yields null, so a player elsewhere is seen as
        // having no scene here.
        return scene && scene->SceneNumber() == n ? scene : nullptr;
    }
    int HomeScene() const override { return 1; }
    bool FirstOptionFlag() const override { return false; }

    // Only puts the player on the roster; the test still has to add it to a scene or give it a
    // scene number. Health goes into both the stats and hp, so that the two agree from the start.
    ServerPlayer& Add(uint16_t id, int health = 80, int maxHealth = 100) {
        players.push_back(std::make_unique<ServerPlayer>(id, nullptr, this));
        ServerPlayer& p = *players.back();
        p.stats.Set(stats_id::kHealth, health);
        p.stats.Set(stats_id::kMaxHealth, maxHealth);
        p.stats.Set(stats_id::kMana, 30);
        p.stats.Set(stats_id::kMaxMana, 60);
        p.hp = health;
        return p;
    }
};

// Reads a finished packet field by field, in exactly the order it was written. A wrong width
// shifts everything after it, so one layout change shows up in many later checks.
struct Bits {
    std::vector<uint8_t> bytes;
    std::unique_ptr<gamelink::BitPacket> r;
    explicit Bits(gamelink::BitPacket& p) {
        bytes.assign(p.Data(), p.Data() + p.SendSize());
        r = gamelink::BitPacket::FromBytes(bytes.data(), bytes.size());
        uint32_t code = 0;
        // The message code is consumed here, so the first value a test reads is the stamp.
        r->ReadBits(&code, gamelink::kMsgCodeBits);
    }
    uint32_t operator()(int n) {
        uint32_t v = 0;
        // Reading past the end fails the test instead of quietly returning zero.
        EXPECT_TRUE(r->ReadBits(&v, n));
        return v;
    }
    float F() {
        float f = 0;
        EXPECT_TRUE(r->ReadFloatBits(&f, 32));
        return f;
    }
};

// Runs the whole path from scene to finished packet. The count is the number of the sending round,
// which decides which of the farther objects take their turn.
std::unique_ptr<gamelink::BitPacket> Snapshot(ServerScene& scene, ServerPlayer& p, uint32_t count = 0) {
    gamelink::WorldSnapshot s;
    scene.BuildSnapshot(s, p, count);
    // The scene does not supply this value; it is set here so the layout test can recognise it.
    s.stamp = 77;
    auto packet = std::make_unique<gamelink::BitPacket>(gamelink::kServerPacketBytes);
    EXPECT_TRUE(gamelink::EncodeWorldSnapshot(s, *packet));
    EXPECT_TRUE(packet->Finish());
    return packet;
}

}  // namespace

TEST(ServerScene, SnapshotLayoutBitForBit) {
    Host roster;
    ServerScene scene(1, nullptr, nullptr, &roster);
    roster.scene = &scene;
    ServerPlayer& me = roster.Add(1);
    ServerPlayer& near = roster.Add(2, 50, 100);
    ServerPlayer& away = roster.Add(3, 100, 100);
    scene.AddPlayer(&me);
    scene.AddPlayer(&near);
    // This player is never added to the scene and only carries another scene's number, which leads
    // to the short record.
    away.sceneNumber = 2;
    me.action = kActLand;
    me.actionSerial = 0x1AB;
    me.status[2] = 1;
    // The record holds 25 hit points of a maximum of 100 and a time of 4.7, both chosen so that
    // cutting and rounding would give different results.
    me.pending = {{kActHit3, 1, 0, 4.7f, 1, 25, 25, 0x8001, 1}};
    near.position = {10, 20, 30};
    near.facing = {0, 1, 0};
    near.action = kActTargetAttack2;
    near.moveElapsed = 3.9f;
    near.actionSerial = 9;
    near.stance = 2;
    near.contactIds = {0x8001, 0x8002};

    auto monster =
        std::make_unique<ServerNpc>(nullptr, 0, 101, 0x8001, nullptr, Vec3{100, 0, 0}, Vec3{1, 0, 0});
    // The scene takes ownership; the raw pointer is good only while the monster stays in the
    // scene.
    ServerNpc* m = scene.AdoptMonster(std::move(monster));
    // Hit points are kept both in the stats and in the plain fields, so both are filled in.
    m->stats.SetWord(npc_word::kHealth, 1);
    m->stats.SetWord(npc_word::kMaxHealth, 10000);
    m->hp = 1;
    m->maxHp = 10000;
    m->action = kActIdle;
    // No update runs in this test, so the list the snapshot draws its monsters from is filled by
    // hand.
    me.nearby = {{m, 100.0f}};

    auto packet = Snapshot(scene, me);
    Bits b(*packet);
    EXPECT_EQ(b(9), 77u);
    EXPECT_EQ(b(8), 1u) << "scene";
    // Own player.
    EXPECT_EQ(b(6), 5u);
    EXPECT_EQ(b(8), 0xABu) << "low 8 bits of the serial";
    EXPECT_EQ(b(20), 80u);
    EXPECT_EQ(b(20), 30u) << "mana";
    EXPECT_EQ(b(20), 0u) << "energy";
    // The five status flags travel as single bits in index order, and only index 2 was set.
    for (uint32_t s : {0u, 0u, 1u, 0u, 0u}) EXPECT_EQ(b(1), s);
    EXPECT_EQ(b(2), 1u) << "one pending reaction";
    EXPECT_EQ(b(1), 1u);
    EXPECT_EQ(b(6), 31u);
    EXPECT_EQ(b(1), 1u) << "critical";
    EXPECT_EQ(b(7), 4u) << "time cut toward zero";
    // 25 x 255 / 100 = 63.75, which is cut to 63.
    EXPECT_EQ(b(8), 63u) << "25 of 100 as a byte";
    EXPECT_EQ(b(12), 25u);
    EXPECT_EQ(b(16), 0x8001u);
    EXPECT_EQ(b(1), 0u) << "no event batch";
    EXPECT_EQ(b(1), 0u) << "no request acknowledgement";
    // Other players and monsters share one count, with the players written first.
    EXPECT_EQ(b(5), 3u) << "two players and the monster";
    // The player in this scene: the full record.
    EXPECT_EQ(b(16), 2u);
    // Other players' values are scaled to 7 bits: 50 x 127 / 100 = 63.5, cut to 63. The receiver's
    // own values above travel in full.
    EXPECT_EQ(b(7), 63u) << "health 50 of 100";
    EXPECT_EQ(b(7), 63u) << "mana 30 of 60";
    // A maximum of zero must not be divided by.
    EXPECT_EQ(b(7), 0u) << "no maximum energy sends 0";
    EXPECT_EQ(b(5), 0u);
    EXPECT_EQ(b(1), 1u) << "full";
    EXPECT_FLOAT_EQ(b.F(), 10);
    EXPECT_FLOAT_EQ(b.F(), 20);
    EXPECT_FLOAT_EQ(b.F(), 30);
    EXPECT_EQ(b(8), gamelink::BitPacket::QuantiseDirection(0, 1, 8));
    EXPECT_EQ(b(6), 27u);
    // The elapsed 3.9 is cut to 3, not rounded to 4.
    EXPECT_EQ(b(8), 3u) << "move time";
    EXPECT_EQ(b(8), 9u);
    EXPECT_EQ(b(2), 2u) << "stance";
    EXPECT_EQ(b(2), 0u) << "no hits";
    EXPECT_EQ(b(2), 1u) << "two contacts";
    EXPECT_EQ(b(16), 0x8001u);
    EXPECT_EQ(b(16), 0x8002u);
    // The player in another scene: the short record, its record's health.
    EXPECT_EQ(b(16), 3u);
    // Full health reaches the top of the 7-bit range.
    EXPECT_EQ(b(7), 127u);
    EXPECT_EQ(b(7), 63u);
    EXPECT_EQ(b(7), 0u);
    EXPECT_EQ(b(5), 0u);
    EXPECT_EQ(b(1), 0u) << "short";
    // The monster: 1 hit point of 10000 still shows.
    EXPECT_EQ(b(16), 0x8001u);
    EXPECT_EQ(b(10), 101u);
    // 1 x 255 / 10000 would be cut to 0 and make a living monster look dead, so anything above
    // zero sends at least 1.
    EXPECT_EQ(b(8), 1u);
    // These reads only move past fields that are not checked; their widths must still match the
    // layout.
    for (int i = 0; i < 5; ++i) b(1);
    EXPECT_FLOAT_EQ(b.F(), 100);
    b.F();
    b.F();
    b(8);
    EXPECT_EQ(b(6), 0u);
    b(8);
    b(8);
    EXPECT_EQ(b(2), 0u);
    // With no bits left over, the reads above have covered the whole message.
    EXPECT_EQ(gamelink::RemainingBits(*b.r), 0u) << "no tail records";

    // At zero the monster sends 0; four pending reactions send three.
    m->hp = 0;
    // The count has 2 bits, so 4 would wrap to 0 and the receiver would see no hits at all. It is
    // held at 3 instead.
    m->pending.assign(4, PendingAction{kActHit1, 1, 0, 1, 1, 0, 5, 2, 0});
    auto again = Snapshot(scene, me);
    botrig::Snapshot snap;
    gamelink::GameEventReceiver events;
    auto r = gamelink::BitPacket::FromBytes(again->Data(), again->SendSize());
    uint32_t code = 0;
    // ReadSnapshot begins after the message code, so the code has to be taken off first.
    r->ReadBits(&code, gamelink::kMsgCodeBits);
    ASSERT_TRUE(botrig::ReadSnapshot(*r, snap, events, nullptr, nullptr, nullptr));
    ASSERT_EQ(snap.records.size(), 3u);
    // The health word in the stats is still 1 here, so the 0 shows that the snapshot reads hp.
    EXPECT_EQ(snap.records[2].health, 0u);
    EXPECT_EQ(snap.records[2].hits.size(), 3u) << "the count never wraps to zero";
}

// Covers the rule on its own first and then its effect in a real snapshot, where at most 16
// objects are sent.
TEST(ServerScene, SendRateThinsOutFarObjectsAndHeldOnesAreSkipped) {
    struct Case {
        int i;
        float d;
        uint32_t r;
        bool sent;
    };
    // The fields are the place in the nearby list, the distance value and the round. Place 7 is
    // sent even at 9000, while place 8 at 700 waits in round 0 and goes in round 1. Later places
    // are thus sent less often but are not forgotten.
    const Case cases[] = {
        {7, 9000, 0, true},  {8, 100, 0, false},   {9, 100, 0, true},   {8, 700, 1, true},
        {8, 700, 0, false},  {8, 2000, 0, true},   {9, 2000, 0, false}, {8, 4000, 5, true},
        {8, 4000, 4, false}, {20, 6000, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerScene::ShouldSendObject(c.i, c.d, c.r), c.sent) << c.i << " " << c.d << " " << c.r;
    }

    Host roster;
    ServerScene scene(1, nullptr, nullptr, &roster);
    roster.scene = &scene;
    ServerPlayer& me = roster.Add(1);
    scene.AddPlayer(&me);
    std::vector<ServerNpc*> monsters;
    for (int i = 0; i < 20; ++i) {
        monsters.push_back(scene.AdoptMonster(std::make_unique<ServerNpc>(
            nullptr, 0, 101, 0x8000 | i, nullptr, Vec3{float(i), 0, 0}, Vec3{1, 0, 0})));
        // All share one distance value, so only the place in the list can decide who is sent.
        me.nearby.emplace_back(monsters.back(), 100.0f);
    }
    auto packet = Snapshot(scene, me, 0);
    botrig::Snapshot snap;
    gamelink::GameEventReceiver events;
    auto r = gamelink::BitPacket::FromBytes(packet->Data(), packet->SendSize());
    uint32_t code = 0;
    r->ReadBits(&code, gamelink::kMsgCodeBits);
    ASSERT_TRUE(botrig::ReadSnapshot(*r, snap, events, nullptr, nullptr, nullptr));
    // Twenty are on offer, but place 8 sits out this round and the snapshot stops at 16.
    ASSERT_EQ(snap.records.size(), 16u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(snap.records[i].id, 0x8000u | i);
    EXPECT_EQ(snap.records[8].id, 0x8000u | 9) << "index 8 waits its turn";

    // A placed character the player holds counts toward the 16 but is not sent.
    NpcPlacementDef place;
    place.walks = 1;
    PlacedNpc held(&place, nullptr);
    held.id = 0x4000;
    // Being held by the receiver is what keeps this character out of the receiver's own snapshot.
    held.holder = &me;
    // At the head of the list it is among the places that are sent in every round, so its absence
    // can only come from the holder.
    me.nearby.insert(me.nearby.begin(), {&held, 0.0f});
    auto second = Snapshot(scene, me, 0);
    r = gamelink::BitPacket::FromBytes(second->Data(), second->SendSize());
    r->ReadBits(&code, gamelink::kMsgCodeBits);
    botrig::Snapshot snap2;
    ASSERT_TRUE(botrig::ReadSnapshot(*r, snap2, events, nullptr, nullptr, nullptr));
    // The held character uses up one of the 16 places without being replaced by another object.
    EXPECT_EQ(snap2.records.size(), 15u);
    // The held character is a local that goes before the player does, so the player must not keep
    // a pointer to it.
    me.nearby.clear();
}

// A player's nearby list, which the snapshot walks from its head: nearest
// first and equal distances in the scene's order, for a few monsters and for
// a crowd, with ties on both sides of the axis and one on the camera itself.
namespace {

// Other players as the snapshot lists them: (id, full record).
std::vector<std::pair<uint32_t, bool>> ListedPlayers(ServerScene& scene, ServerPlayer& p, uint32_t count) {
    gamelink::WorldSnapshot s;
    scene.BuildSnapshot(s, p, count);
    auto packet = std::make_unique<gamelink::BitPacket>(gamelink::kServerPacketBytes);
    EXPECT_TRUE(gamelink::EncodeWorldSnapshot(s, *packet)) << "a snapshot the encoder refuses is never sent";
    std::vector<std::pair<uint32_t, bool>> listed;
    // Monsters and other objects share this list, so only the player records are picked out. The
    // flag tells the full form from the short one.
    for (const auto& e : s.entities) {
        if (e.record.kind == gamelink::EntityKind::kPlayer) listed.emplace_back(e.record.id, e.inView);
    }
    return listed;
}

}  // namespace

// The first part checks small rosters on both sides of the limit's lower range, the second
// compares a crowd with a plain search over the whole roster.
TEST(ServerScene, SnapshotListsEveryOtherPlayerWhileTheyFitAndTheNearestOfACrowd) {
    // Up to 16 players every snapshot lists all the others in roster order,
    // those of another scene in short form; one more and it lists the
    // receiver's nearest scene-mates only, nearest first.
    for (const int total : {7, 16}) {
        Host roster;
        ServerScene scene(1, nullptr, nullptr, &roster);
        roster.scene = &scene;
        std::vector<std::pair<uint32_t, bool>> want;
        for (int i = 0; i < total; ++i) {
            ServerPlayer& q = roster.Add(static_cast<uint16_t>(i + 1));
            q.position = {static_cast<float>(100 - i), 0, 0};
            // Every third player is put in another scene, so short records are mixed in between
            // full ones and their order can be checked as well.
            if (i % 3 == 2) {
                q.sceneNumber = 2;
            } else {
                scene.AddPlayer(&q);
            }
            // The receiver itself is never listed among the others.
            if (i > 0) want.emplace_back(i + 1, i % 3 != 2);
        }
        EXPECT_EQ(ListedPlayers(scene, *roster.players[0], 0), want) << total << " players";
    }
    Host roster;
    ServerScene scene(1, nullptr, nullptr, &roster);
    roster.scene = &scene;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // Gives steps of 0.05 from 0 up to just below 1000. The fixed seed repeats the same crowd
        // on every run.
        return static_cast<float>((seed >> 8) % 20000) * 0.05f;
    };
    for (int i = 0; i < 200; ++i) {
        ServerPlayer& q = roster.Add(static_cast<uint16_t>(i + 1));
        q.position = {next(), next(), 0};
        // Every tenth player is elsewhere, which leaves 179 possible scene-mates, far more than a
        // snapshot lists.
        if (i % 10 == 9) {
            q.sceneNumber = 2;
        } else {
            scene.AddPlayer(&q);
        }
    }
    ServerPlayer& me = *roster.players[0];
    // Works out the expected list from the players' current places each time it is called, so it
    // stays usable after they move.
    auto nearest = [&] {
        std::vector<std::pair<float, uint32_t>> all;
        for (const auto& q : roster.players) {
            if (q.get() == &me || q->sceneNumber != 1) continue;
            const float dx = q->position.x - me.position.x, dy = q->position.y - me.position.y;
            // Squared distances sort in the same order as real ones and need no root. Equal ones
            // would fall back to the lower id.
            all.emplace_back(dx * dx + dy * dy, q->Id());
        }
        std::sort(all.begin(), all.end());
        std::vector<std::pair<uint32_t, bool>> want;
        // Each entry is expected in full form, since players of other scenes drop out once the
        // roster is too large to list whole.
        for (size_t i = 0; i < ServerScene::kMaxPlayerRecords; ++i) want.emplace_back(all[i].second, true);
        return want;
    };
    EXPECT_EQ(ListedPlayers(scene, me, 0), nearest());
    // The next pass sees where everybody went since.
    for (auto& q : roster.players) q->position = {next(), next(), 0};
    // Round 1 must not reuse the order found in round 0. The receiver has moved too, so both ends
    // of each distance have changed.
    EXPECT_EQ(ListedPlayers(scene, me, 1), nearest());
}

// All 64 players stand on the default position, so no distance tells them apart. The list must
// still be full, without doubles and without the receiver.
TEST(ServerScene, ACrowdOnOneSpotStillGetsItsSnapshot) {
    Host roster;
    ServerScene scene(1, nullptr, nullptr, &roster);
    roster.scene = &scene;
    for (int i = 0; i < 64; ++i) scene.AddPlayer(&roster.Add(static_cast<uint16_t>(i + 1)));
    for (auto& q : roster.players) {
        const auto listed = ListedPlayers(scene, *q, 0);
        ASSERT_EQ(listed.size(), ServerScene::kMaxPlayerRecords);
        std::vector<uint32_t> ids;
        for (const auto& [id, full] : listed) ids.push_back(id);
        // adjacent_find sees only neighbouring equals, so the ids have to be sorted first.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<uint32_t>(q->Id())), 0);
    }
}

TEST(ServerScene, NearbyListIsNearestFirstWithTiesInSceneOrder) {
    // The two sizes check that a short list and a long one come out in the same order.
    for (int count : {5, 70}) {
        Host roster;
        ServerScene scene(1, nullptr, nullptr, &roster);
        roster.scene = &scene;
        ServerPlayer& me = roster.Add(1);
        scene.AddPlayer(&me);
        // The view starts at the origin and looks along +x with a range of 3000. The monsters lie
        // between 100 and 325 ahead and at most 20 to the side, so all of them are in view.
        me.frustum = ViewFrustum{{0, 0, 0}, {1, 0, 0}, 3000, 60};
        me.frustum.SetView();
        me.frustum.Update();
        std::vector<std::pair<ServerObject*, float>> expected;
        for (int i = 0; i < count; ++i) {
            // Distances repeat every seven monsters; odd ones mirror even ones.
            const Vec3 at =
                i == 3 ? Vec3{} : Vec3{100.0f + 37.5f * float((i * 5) % 7), (i % 2 ? 20.0f : -20.0f), 0};
            ServerNpc* m = scene.AdoptMonster(
                std::make_unique<ServerNpc>(nullptr, 0, 101, 0x8000 | i, nullptr, at, Vec3{1, 0, 0}));
            m->position = at;
            // The expected value is the squared distance from the origin. Monsters 0 and 7 are at
            // (100,-20) and (100,20) and both give 10400, which is a tie.
            expected.emplace_back(m, at.x * at.x + at.y * at.y);
        }
        // A stable sort keeps monsters of equal distance in the order in which the scene adopted
        // them, which is the rule being checked.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        // The player's own update fills the nearby list; nothing in this test writes to it
        // directly.
        me.Update(1);
        ASSERT_EQ(me.nearby.size(), expected.size()) << count;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(me.nearby[i].first, expected[i].first) << count << " monsters, place " << i;
            // Exact equality is intended here: the stored value has to be the same squared
            // distance, not a rounded or rooted one.
            EXPECT_EQ(me.nearby[i].second, expected[i].second) << count << " monsters, place " << i;
        }
    }
}

TEST(ServerScene, RemovedAndAddedObjectsRideInTheTail) {
    Host roster;
    GroundItemPool pool(1);
    ServerScene scene(1, nullptr, nullptr, &roster);
    scene.SetGroundItemPool(&pool);
    roster.scene = &scene;
    ServerPlayer& me = roster.Add(1);
    // The player is marked as having acknowledged the scene's states before it is added.
    me.statesAcked = true;
    scene.AddPlayer(&me);
    ServerNpc* m = scene.AdoptMonster(
        std::make_unique<ServerNpc>(nullptr, 0, 101, 0x8007, nullptr, Vec3{100, 0, 0}, Vec3{1, 0, 0}));
    m->stats.SetWord(npc_word::kHealth, 10);
    m->stats.SetWord(npc_word::kMaxHealth, 10);
    // The limit is 540 and must be exceeded. One frame brings the count to 540, where the monster
    // stays, and two more bring it to 542, where it goes.
    m->unseenTime = 539;
    scene.Update(1);  // 540 exactly: it stays
    ASSERT_EQ(scene.MonsterBodies().size(), 1u);
    scene.Update(2);  // the player sees nothing: unseen beyond 540, sent back
    EXPECT_TRUE(scene.MonsterBodies().empty());
    ASSERT_TRUE(scene.PutItemOnGround(gamelink::kMoneyItemType, 40, {5, 6, 7}, nullptr, false));

    auto packet = Snapshot(scene, me);
    auto r = gamelink::BitPacket::FromBytes(packet->Data(), packet->SendSize());
    uint32_t code = 0;
    r->ReadBits(&code, gamelink::kMsgCodeBits);
    botrig::Snapshot snap;
    gamelink::GameEventReceiver events;
    gamelink::GroundItemReceiver ground;
    gamelink::IdListReceiver ids;
    ASSERT_TRUE(botrig::ReadSnapshot(*r, snap, events, nullptr, &ground, &ids));
    // The tags also fix the order of the tail, on which a reader of the message depends.
    EXPECT_EQ(snap.tags, (std::vector<uint32_t>{0, 1})) << "removed ids first, then ground items";
    EXPECT_EQ(ids.NewIds(), (std::vector<uint16_t>{0x8007}));
    ASSERT_EQ(ground.NewAppearances().size(), 1u);
    EXPECT_EQ(ground.NewAppearances()[0].value, 40u);
    // An id that was not returned would be lost to later monsters, and the supply would slowly run
    // out.
    EXPECT_EQ(scene.MonsterIds().InUse(), 0) << "the id went back";
}

// A monster's drops ring round where it fell; a point of the ring off the
// ground (here past the floor's edge) would be out of every player's reach,
// so that item lies where the monster fell.
TEST(ServerScene, DropsOffTheGroundLieWhereTheMonsterFell) {
    Host roster;
    GroundItemPool pool(1);
    ServerScene scene(1, nullptr, nullptr, &roster);
    scene.SetGroundItemPool(&pool);
    NavMeshData floor;
    floor.boundsMin = {0, 0, 0};
    floor.boundsMax = {300, 300, 0};
    floor.vertices = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}};
    floor.triangles = {{0, 1, 2}, {0, 2, 3}};
    // The file has a section for scene 1 only, built in memory so that no game data is needed.
    const std::vector<uint8_t> gsn = WriteNavFile({{NavSectionName(1), floor}});
    scene.AttachNavMesh(1, &gsn);
    // The drops below rely on this mesh to decide what is ground.
    ASSERT_NE(scene.Mesh(), nullptr);

    // Two drops lie on opposite sides at a radius of 30, so their points are x = 40 and x = -20.
    // The floor spans 0 to 300, so the second point has no ground and falls back to x = 10.
    scene.PlaceDrops({{20, 1, false}, {26, 50, false}}, Vec3{10, 150, 0});
    ASSERT_EQ(pool.Items().size(), 2u);
    const gamelink::Vec3f& onGround = pool.Items()[0]->position;   // 30 out along +x
    const gamelink::Vec3f& offGround = pool.Items()[1]->position;  // 30 out along -x: past the edge
    EXPECT_NEAR(onGround.x, 40.0f, 0.01f);
    EXPECT_NEAR(onGround.y, 150.0f, 0.01f);
    EXPECT_NEAR(offGround.x, 10.0f, 0.01f);
    EXPECT_NEAR(offGround.y, 150.0f, 0.01f);
}

namespace {
// The log callback receives nothing but the text, so the totals have to live outside it. They are
// atomic so that lines from another thread are counted correctly as well.
std::atomic<int> g_sceneLogLines{0};
std::atomic<size_t> g_sceneLogBytes{0};
// Counts only; the text is not kept.
void CountSceneLog(const char* text) {
    ++g_sceneLogLines;
    g_sceneLogBytes += std::strlen(text);
}
}  // namespace

// Clients name the scenes they enter: with a navigation file on hand, every
// hostile number is a section the file lacks, and the log says a few lines
// of it, not one a message.
TEST(ServerScene, HostileSceneNumbersOverARealNavigationFileFillNoLog) {
    Host roster;
    NavMeshData floor;
    floor.vertices = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}};
    floor.triangles = {{0, 1, 2}};
    const std::vector<uint8_t> gsn = WriteNavFile({{NavSectionName(1), floor}});
    // The counters are global and are cleared so that earlier output cannot count against the
    // limit.
    g_sceneLogLines = 0;
    g_sceneLogBytes = 0;
    // The callback is installed just around the loop and taken out again before the test prints
    // its own line.
    plat::SetDebugOutputSink(CountSceneLog);
    constexpr int kScenes = 584;
    // The numbers run from 2 to 251 and then repeat, so 584 rounds try each of them at least
    // twice. Scene 1, the only one in the file, is never asked for.
    for (int i = 0; i < kScenes; ++i) {
        // A new scene is made each time, so any limit on the log must outlast a single scene.
        ServerScene scene(2 + i % 250, nullptr, nullptr, &roster);
        scene.AttachNavMesh(2 + i % 250, &gsn);
    }
    plat::SetDebugOutputSink(nullptr);
    std::printf("%d hostile scenes logged %d lines, %zu bytes\n", kScenes, g_sceneLogLines.load(),
                g_sceneLogBytes.load());
    EXPECT_LE(g_sceneLogLines, 12) << "each site a few lines, then one with the count";
}

TEST(ServerWorld, ScenesComeAndGoWithTheirPlayersAndPoolsStay) {
    Host roster;
    ServerWorld world;
    // The link goes both ways: the host finds scenes through the world, and the world reaches the
    // players through the host.
    roster.world = &world;
    world.SetHosts(&roster, nullptr);
    // The level is set before anyone is placed, and the same number is used again near the end to
    // show that repeating it clears nothing.
    world.SwitchScene(1);
    ServerPlayer& a = roster.Add(1);
    ServerPlayer& b = roster.Add(2);
    ServerScene* s = world.PlacePlayer(4, a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(world.PlacePlayer(4, b), s) << "the scene is reused";
    // The item belongs to the scene's pool and not to the scene itself, which is why it can
    // outlast the scene.
    ASSERT_TRUE(s->PutItemOnGround(gamelink::kMoneyItemType, 9, {}, nullptr, false));
    world.RemovePlayer(a);
    world.RemovePlayer(b);
    EXPECT_EQ(world.FindScene(4), nullptr) << "the last player took the scene with it";
    ASSERT_GE(world.FindGroundItemPool(4), 0);
    // Scene 4's pool is the first one made, so it is at index 0, and the item is still in it after
    // the scene is gone.
    EXPECT_EQ(world.Pools()[0]->Count(), 1u);
    ServerScene* again = world.PlacePlayer(4, a);
    ASSERT_NE(again, nullptr);
    // A new scene for the same number has to pick up the old pool, or the items lying there would
    // vanish.
    EXPECT_EQ(again->Pool(), world.Pools()[0].get());
    gamelink::BitPacket p(256);
    EXPECT_TRUE(a.groundItems.Write(p));
    EXPECT_GT(p.Cursor(), 4u) << "the lying item is queued for the newcomer";
    world.SwitchScene(1);
    EXPECT_EQ(world.FindScene(4), again) << "the same level again changes nothing";
    // Eight bits end at 255, so 300 could not be sent unchanged and is refused here.
    EXPECT_EQ(world.PlacePlayer(300, b), nullptr) << "scene numbers have 8 bits";
}

TEST(ServerScene, APlayerLeavingDoesNotWakeADyingOrLeavingMonster) {
    Host roster;
    ServerScene scene(1, nullptr, nullptr, &roster);
    roster.scene = &scene;
    ServerPlayer& a = roster.Add(1);
    ServerPlayer& b = roster.Add(2);
    scene.AddPlayer(&a);
    scene.AddPlayer(&b);
    ServerNpc* leaving = scene.AdoptMonster(
        std::make_unique<ServerNpc>(nullptr, 0, 101, 0x8001, nullptr, Vec3{100, 0, 0}, Vec3{1, 0, 0}));
    leaving->stats.SetWord(npc_word::kHealth, 10);
    // Setting a target also enters the monster among the player's watchers, the link that has to
    // be undone when the player leaves.
    leaving->brain.SetTarget(&a);
    // From here the monster is on its way out. Losing its target must not make it choose the
    // remaining player b.
    leaving->SendAway();
    scene.RemovePlayer(&a);
    EXPECT_EQ(leaving->aiActive, 0);
    EXPECT_EQ(leaving->brain.Target(), nullptr);
    // A watcher left behind would be a pointer to a monster that is about to be destroyed.
    EXPECT_TRUE(a.watchers.empty());
    // Forty updates of 2 frames allow 80 frames, enough for the 60 the monster needs to go.
    for (int i = 0; i < 40 && !scene.MonsterBodies().empty(); ++i) scene.Update(2);
    EXPECT_TRUE(scene.MonsterBodies().empty()) << "the leaving monster went after its 60 frames";
}

TEST(ServerNpc, BodyStatesFollowTheBrainsDecisions) {
    struct Case {
        const char* what;
        int health, attackStyle, skills, fleeShare;
        int expectedState, expectedSteer;
    };
    // The hurt rows have 20 of 100 health, below the 50 given to SetCare. The value called
    // fleeShare works as a chance of staying: 0 makes the monster flee and 101 makes it heal, and
    // both ends take the luck out of the result. An expected value of -1 means that no exact one
    // is demanded.
    const Case cases[] = {
        {"healthy with a ready skill chases", 100, 0, 1, 50, ServerNpc::kChasing, ServerBody::kPursue},
        {"style 1 flanks", 100, 1, 1, 50, ServerNpc::kChasing, ServerBody::kFlank},
        {"style 3 approaches for its skill", 100, 3, 1, 50, ServerNpc::kApproaching, ServerBody::kKeepRange},
        {"hurt and never brave flees", 20, 0, 1, 0, ServerNpc::kFleeing, ServerBody::kFlee},
        {"hurt and always brave heals", 20, 0, 1, 101, ServerNpc::kHealing, -1},
        {"without skills it keeps wandering", 100, 0, 0, 50, -1, -1},
    };
    for (const Case& c : cases) {
        // The brain makes use of random numbers, so each row starts from the same seed and does
        // not depend on the rows before it.
        plat::SRand(9);
        Host roster;
        // The monster finds possible targets through its spawner's nearby list, so the player has
        // to be entered there as well as in the scene.
        MonsterSpawner near;
        ServerScene scene(1, nullptr, nullptr, &roster);
        roster.scene = &scene;
        ServerPlayer& p = roster.Add(1, 100, 100);
        // At 300 the player is far outside the skill's reach of 60, so the monster must choose a
        // way to move instead of striking at once.
        p.position = {300, 0, 0};
        scene.AddPlayer(&p);
        near.nearby.push_back(&p);
        ServerNpc* m = scene.AdoptMonster(
            std::make_unique<ServerNpc>(nullptr, 0, 101, 0x8001, &near, Vec3{0, 0, 0}, Vec3{1, 0, 0}));
        m->stats.SetWord(npc_word::kMaxHealth, 100);
        m->stats.SetWord(npc_word::kHealth, c.health);
        m->maxHp = 100;
        m->energy = m->energyMax = 50;
        m->skills.count = c.skills;
        m->skills.next = 0;
        // The second and third values are the reach and the cone, here 60 units and 90 degrees.
        for (int i = 0; i < c.skills; ++i) m->skills.slots[i] = {10, 60, 90, 50, 40, 8, -1};
        m->brain.SetMode(0, c.attackStyle, 1);
        m->brain.SetCare(50, c.fleeShare, 30);
        // Thirty-one updates of 2 frames make 62, just past the waiting time. More of them could
        // carry the monster beyond its first decision.
        for (int i = 0; i < 31; ++i) {
            // Clearing the count keeps the rule about unseen monsters out of this test.
            m->unseenTime = 0;
            m->Update(2);  // 60 frames of waiting, then the first decision
        }
        if (c.expectedState >= 0) {
            EXPECT_EQ(m->state, c.expectedState) << c.what;
        } else {
            // Which of these idle states it is in depends on chance, so any of the three will do.
            EXPECT_TRUE(m->state == ServerNpc::kStanding || m->state == ServerNpc::kWandering ||
                        m->state == ServerNpc::kTurning)
                << c.what << ": state " << m->state;
        }
        if (c.expectedSteer >= 0) {
            EXPECT_EQ(m->steerMode, c.expectedSteer) << c.what;
        }
        if (c.expectedState == ServerNpc::kHealing) {
            // 20 + 30 % of 100 = 50.
            EXPECT_EQ(m->GetHp(), 50) << "healed by 30 % of its maximum";
            EXPECT_EQ(m->action, kActRest);
        }
        if (c.skills == 0) {
            EXPECT_EQ(m->brain.TargetState(), 2) << "it has a target but nothing to reach it with";
        }
        // Player and brain refer to each other, and this cuts the link before the locals are
        // destroyed.
        m->brain.Forget(&p);
    }
}

TEST(ServerNpc, AChaserStrikesWhenItsTargetIsInItsCone) {
    plat::SRand(4);
    Host roster;
    MonsterSpawner near;
    ServerScene scene(1, nullptr, nullptr, &roster);
    roster.scene = &scene;
    ServerPlayer& p = roster.Add(1, 100, 100);
    p.position = {50, 0, 0};
    // With the last position equal to the present one, the player counts as standing still.
    p.lastPosition = p.position;
    scene.AddPlayer(&p);
    near.nearby.push_back(&p);
    ServerNpc* m = scene.AdoptMonster(
        std::make_unique<ServerNpc>(nullptr, 1, 101, 0x8001, &near, Vec3{0, 0, 0}, Vec3{1, 0, 0}));
    // The strike needs a definition with marks, as a hit by an attacker without them is refused
    // and would queue nothing.
    m->TakeDefinition(&botrig::Defs().store, botrig::Defs().Make());
    m->stats.SetWord(npc_word::kMaxHealth, 100);
    m->stats.SetWord(npc_word::kHealth, 100);
    m->maxHp = 100;
    m->energy = m->energyMax = 50;
    m->skills.count = 1;
    m->skills.next = 0;
    // A reach of 120 and a cone of 120 degrees cover the player, who stands 50 straight ahead.
    m->skills.slots[0] = {10, 120, 120, 100, 100, 8, -1};
    m->brain.SetMode(0, 0, 1);
    bool struck = false;
    // The loop ends with the first update that leaves the monster attacking, so the checks below
    // see the strike just begun.
    for (int i = 0; i < 200 && !struck; ++i) {
        m->unseenTime = 0;
        m->Update(2);
        p.lastPosition = p.position;
        struck = m->state == ServerNpc::kAttacking;
    }
    ASSERT_TRUE(struck);
    // Both the targeted and the plain form of the first attack are accepted.
    EXPECT_TRUE(m->action == kActTargetAttack1 || m->action == kActAttack1) << m->action;
    EXPECT_FALSE(p.pending.empty()) << "the strike queued its reaction on the player";
    EXPECT_EQ(p.pending.front().sourceId, 0x8001);
    // Chasing a target this close must not turn the position into NaN or infinity.
    EXPECT_TRUE(std::isfinite(m->position.x) && std::isfinite(m->position.y));
    m->brain.Forget(&p);
}

// Two bandits on one player: the one whose strike finds the player's attack
// slot taken keeps closing in, target held, until its 100 frames run out,
// and strikes as soon as the slot is free again.
TEST(ServerNpc, ARefusedStrikeKeepsClosingInUntilItsTimerRunsOut) {
    for (const bool freed : {false, true}) {
        // The same seed for both passes makes them run alike until the slot is freed or kept.
        plat::SRand(4);
        Host roster;
        MonsterSpawner near;
        ServerScene scene(1, nullptr, nullptr, &roster);
        roster.scene = &scene;
        ServerPlayer& p = roster.Add(1, 100, 100);
        p.position = p.lastPosition = {50, 0, 0};
        scene.AddPlayer(&p);
        p.attackerCount = 1;  // the other bandit's strike holds the slot
        near.nearby.push_back(&p);
        ServerNpc* m = scene.AdoptMonster(std::make_unique<ServerNpc>(nullptr, ServerNpc::kEnemy, 101, 0x8001,
                                                                      &near, Vec3{0, 0, 0}, Vec3{1, 0, 0}));
        m->TakeDefinition(&botrig::Defs().store, botrig::Defs().Make());
        m->stats.SetWord(npc_word::kMaxHealth, 100);
        m->stats.SetWord(npc_word::kHealth, 100);
        m->maxHp = 100;
        m->energy = m->energyMax = 50;
        m->skills.count = 1;
        m->skills.next = 0;
        // A reach all round and far beyond where keeping its range takes it.
        m->skills.slots[0] = {10, 5000, 360, 100, 100, 8, -1};
        m->brain.SetMode(0, 0, 1);
        auto step = [&] {
            m->unseenTime = 0;
            m->Update(2);
        };
        // The wait and the first decision happen in this loop; its length is not checked, only
        // that the refusal comes about.
        for (int i = 0; i < 200 && m->state != ServerNpc::kClosingIn; ++i) step();
        ASSERT_EQ(m->state, ServerNpc::kClosingIn) << "its strike was refused";
        if (freed) {
            p.attackerCount = 0;
            step();
            EXPECT_EQ(m->state, ServerNpc::kAttacking) << "the slot is free: it strikes";
            // The count goes from 0 to 1 because the monster now holds the slot itself.
            EXPECT_EQ(p.attackerCount, 1);
        } else {
            // Forty-five updates are 90 frames, still within the 100, so neither the state nor the
            // target may change.
            for (int i = 0; i < 45; ++i) {
                step();
                ASSERT_EQ(m->state, ServerNpc::kClosingIn) << "update " << i;
                ASSERT_EQ(m->decision.target, &p) << "update " << i;
            }
            // Ten more updates reach 110 frames, which leaves a little room past the limit without
            // tying the test to one exact update.
            for (int i = 0; i < 10 && m->decision.target == &p; ++i) step();
            EXPECT_NE(m->decision.target, &p) << "after 100 frames it gives up and chooses again";
            // The count is unchanged, so giving up must not release a slot that another monster
            // holds.
            EXPECT_EQ(p.attackerCount, 1) << "it never took the slot";
        }
        m->brain.Forget(&p);
    }
}

// Without "gsn.dat", or without the scene's section in it, the scene has an
// empty mesh: no ground anywhere and every move blocked, so its characters
// cannot glide through walls or off ledges.
TEST(ServerScene, WithoutItsMeshEveryMoveIsBlocked) {
    NavMeshData other;
    other.boundsMax = {100, 100, 0};
    other.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    other.triangles = {{0, 1, 2}};
    // The file is valid but holds a section for scene 2 only, while the scene under test is number
    // 1.
    const std::vector<uint8_t> otherScene = WriteNavFile({{NavSectionName(2), other}});
    // The cast gives both entries of the list one common type, which a bare nullptr would not
    // allow.
    for (const std::vector<uint8_t>* gsn : {static_cast<const std::vector<uint8_t>*>(nullptr), &otherScene}) {
        Host roster;
        ServerScene scene(1, gsn, nullptr, &roster);
        // The mesh pointer is set even when there is no data, so lack of ground shows in the
        // answers and not in a null mesh.
        ASSERT_NE(scene.Mesh(), nullptr);
        NavVec out;
        // The point (50,50) lies on the edge of scene 2's triangle, so using the wrong section
        // could show up as ground found here.
        EXPECT_FALSE(scene.Mesh()->GroundHeight({50, 50, 0}, out, 40.0f));
        ServerNpc* m = scene.AdoptMonster(std::make_unique<ServerNpc>(
            nullptr, ServerNpc::kEnemy, 101, 0x8001, nullptr, Vec3{50, 50, 0}, Vec3{1, 0, 0}));
        // The scene gives its mesh to each monster it adopts, and that pointer is what makes the
        // move below fail.
        ASSERT_EQ(m->navMesh, scene.Mesh());
        EXPECT_FALSE(m->MoveOnNavMesh(30));
        // The comparison is exact, since a blocked move must leave the position untouched and not
        // merely close to where it was.
        EXPECT_EQ(m->position.x, 50.0f);
        EXPECT_EQ(m->position.y, 50.0f);
    }
}
