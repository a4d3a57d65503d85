/*
 * Exercises how one server object is hit by another, how the resulting reactions play out over
 * time, and how bodies steer around each other. ResolveHit is called on the target: it asks the
 * object's TestHit for raw damage parts and queues timed records in pending. ProcessPendingActions
 * later applies the records that fall due and starts their moves, and UpdateMove carries a
 * knock-away to its end. The steering tests use bare ServerBody objects, whose Separation returns
 * a body's own push and adds the reaction to its neighbour's force.
 */
#include "server/server_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gamedata/actor_action.h"
#include "tests/server/test_defs.h"

using namespace gameserver;
using botrig::Defs;

namespace {

// An object whose TestHit takes fixed damage parts off its own hit points.
class Dummy : public ServerObject {
  public:
    // Two hit-point values are kept apart on purpose. GetHp answers life, which TestHit lowers at
    // once, while the inherited hp changes only when a pending record is applied. Tests can
    // therefore tell a resolved hit from one that has taken effect.
    explicit Dummy(int hpStart = 100) : ServerObject(kNpc), life(hpStart) {
        hp = hpStart;
        TakeDefinition(&Defs().store, Defs().Make());
    }
    // Hands back the parts uncut although life stops at zero: with life 25 and a part of 40 the
    // caller sees 40 while life becomes 0. Cutting the damage to what was left is thus the job of
    // ResolveHit.
    bool TestHit(int, ServerObject&, HitResult& r) override {
        // A miss must leave both life and the result untouched.
        if (!lands) return false;
        r.count = static_cast<int>(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) r.damage[i] = parts[i];
        r.criticalFlag[0] = 1;
        int sum = 0;
        for (int p : parts) sum += p;
        life = std::max(0, life - sum);
        return true;
    }
    void Update(float) override {}
    int GetHp() const override { return life; }
    int GetMaxHp() const override { return 100; }

    int life;
    bool lands = true;
    std::vector<int> parts{10};
};

// Builds a square ground from (0,0) to (side,side) out of two triangles that share the diagonal
// from corner 0 to corner 2, with a wall along each outer edge. The triangles run
// counter-clockwise and the walls clockwise. Objects keep a pointer to the mesh, so the caller's
// copy must outlive their use of it.
NavMesh Floor(float side) {
    NavMeshData m;
    m.boundsMax = {side, side, 0};
    m.vertices = {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}};
    m.triangles = {{0, 1, 2}, {0, 2, 3}};
    m.walls = {{0, 3}, {3, 2}, {2, 1}, {1, 0}};
    NavMesh mesh;
    mesh.SetData(m);
    mesh.BuildGrid(100);
    return mesh;
}

// Attacker at (0,0) facing +x, target at (100,0) facing `targetFacing`.
struct Duel {
    Dummy a, t;
    // The default facing of -x looks back at the attacker, so a hit comes from the front unless a
    // test turns the target round.
    explicit Duel(Vec3 targetFacing = {-1, 0, 0}, int attack = 0) {
        a.id = 1;
        // The ids must differ, because contact lists and the source of a record name objects by id
        // alone.
        t.id = 0x8001;
        t.position = {100, 0, 0};
        t.facing = targetFacing;
        // ResolveHit accepts a hit only while the attacker is in a fitting attack action. The
        // attack number counts from 0, so 2 is the third attack.
        a.action = TargetAttackAction(attack);
    }
};

}  // namespace

TEST(ResolveHit, ReactionsAndClipsFollowTheAttackAndTheSide) {
    struct Case {
        const char* what;
        Vec3 targetFacing;
        // thirdKind is written to attackKind[2], the entry belonging to the third attack.
        int attack, characterNumber, secondMarkValue, thirdKind;
        int reaction, lastClip;
    };
    // The ordinary reactions count up with the attack number: 29 + n from the front and 32 + n
    // from behind. The first attack thus gives 29 or 32, and the third gives 31 or 34. A
    // knock-away replaces this with 44, but only from the front.
    const Case cases[] = {
        {"front, first attack", {-1, 0, 0}, 0, 0, 0, 0, 29, 26},
        {"from behind", {1, 0, 0}, 0, 0, 0, 0, 32, 30},
        {"behind beats the third attack's knock-away", {1, 0, 0}, 2, 0, 0, 0, 34, 30},
        {"third attack of a kind-0 weapon knocks away", {-1, 0, 0}, 2, 0, 0, 0, 44, 0},
        {"third attack of a kind-2 weapon: the first mark decides", {-1, 0, 0}, 2, 0, 0, 2, 31, 34},
        {"fixed object 600 shows 32+n, the side picks the clip", {-1, 0, 0}, 1, 600, 0, 0, 33, 27},
        {"fixed object above 600 is always hit from behind", {-1, 0, 0}, 1, 601, 0, 0, 33, 30},
    };
    for (const Case& c : cases) {
        // Each row needs a new pair, since resolving a hit lowers life and leaves records behind.
        Duel d(c.targetFacing, c.attack);
        d.t.characterNumber = c.characterNumber;
        d.a.attackKind[2] = c.thirdKind;
        // Starting at -1 shows that ResolveHit really writes the damage.
        int damage = -1;
        ASSERT_TRUE(d.t.ResolveHit(d.a, damage)) << c.what;
        EXPECT_EQ(damage, 10) << c.what;
        // This has to stop the test, because front() and back() on an empty queue are undefined.
        ASSERT_FALSE(d.t.pending.empty()) << c.what;
        EXPECT_EQ(d.t.pending.front().action, c.reaction) << c.what;
        // The reaction is read from the first record and the clip from the last, as one attack may
        // queue several records.
        EXPECT_EQ(d.t.pending.back().clip, c.lastClip) << c.what;
        EXPECT_EQ(d.t.opponent, &d.a);
    }
}

TEST(ResolveHit, DamagePartsAreCutToTheHitPointsAndRecordsNeverGoBelowZero) {
    Duel d;
    // Two marks in the attacker's definition make two records, the second due at time 9.
    d.a.TakeDefinition(&Defs().store, Defs().Make({{26, 4}, {27, 9}}));
    d.t.life = 25;
    // One part of 40 meets 25 hit points. The first record takes the whole 25 and reaches 0, so
    // the second has nothing left to take and must stay at 0 rather than go to a negative value.
    d.t.parts = {40};
    int damage = 0;
    ASSERT_TRUE(d.t.ResolveHit(d.a, damage));
    EXPECT_EQ(damage, 25);
    ASSERT_EQ(d.t.pending.size(), 2u);
    EXPECT_EQ(d.t.pending[0].hpValue, 0);
    EXPECT_EQ(d.t.pending[0].damage, 25);
    EXPECT_EQ(d.t.pending[0].critical, 1);
    EXPECT_EQ(d.t.pending[1].hpValue, 0);
    EXPECT_EQ(d.t.pending[1].damage, 0);
    EXPECT_FLOAT_EQ(d.t.pending[1].time, 9);
    // Only the opening record of a hit carries the first flag.
    EXPECT_EQ(d.t.pending[0].first, 1);
    EXPECT_EQ(d.t.pending[1].first, 0);
}

TEST(ResolveHit, ProjectilesDelayByDistanceAndTheAttackAlreadyRun) {
    // At a distance of 200, kind 1 takes 10 frames, or 20 units a frame, and kind 2 takes 25, or 8
    // units a frame. Kind 0 adds no flight time.
    for (auto [kind, delay] : {std::pair{1, 10.0f}, {2, 25.0f}, {0, 0.0f}}) {
        Duel d;
        d.t.position = {200, 0, 0};
        d.a.attackKind[0] = kind;
        d.a.moveElapsed = 3;
        int damage;
        ASSERT_TRUE(d.t.ResolveHit(d.a, damage));
        // The mark lies at 8 and the attack has already run 3 frames, so the records fall due at
        // 10 - 3 + 8 = 15, 25 - 3 + 8 = 30 and 0 - 3 + 8 = 5.
        EXPECT_FLOAT_EQ(d.t.pending[0].time, delay - 3 + 8) << kind;
    }
}

TEST(ResolveHit, MissesUnhittableTargetsAndStrayActions) {
    Duel miss;
    miss.t.lands = false;
    int damage = -1;
    // A miss still returns true: it was resolved, with no damage and a guard reaction. False is
    // kept for hits that are not taken up at all.
    ASSERT_TRUE(miss.t.ResolveHit(miss.a, damage));
    EXPECT_EQ(damage, 0);
    ASSERT_EQ(miss.t.pending.size(), 1u);
    EXPECT_EQ(miss.t.pending[0].action, kActGuard);
    EXPECT_EQ(miss.t.pending[0].clip, 25);
    // With setsHp at 0 the guard record must not overwrite the target's hit points when it is
    // applied.
    EXPECT_EQ(miss.t.pending[0].setsHp, 0);

    Duel dead;
    // GetHp reads life, so this alone makes the target count as dead even though hp is still 100.
    dead.t.life = 0;
    EXPECT_FALSE(dead.t.ResolveHit(dead.a, damage));
    Duel still;
    still.t.hittable = 0;
    EXPECT_FALSE(still.t.ResolveHit(still.a, damage));
    Duel unmarked;
    // Without marks there is no moment at which the attack could connect.
    unmarked.a.TakeDefinition(&Defs().store, Defs().Make({}));
    EXPECT_FALSE(unmarked.t.ResolveHit(unmarked.a, damage));
    for (ActorAction action : {kActIdle, kActAttack3, kActHit1, kActBlownAway}) {
        Duel stray;
        stray.a.action = action;
        EXPECT_FALSE(stray.t.ResolveHit(stray.a, damage)) << action;
        EXPECT_TRUE(stray.t.pending.empty());
        // The contact is noted before the action is checked, so an id in contactIds does not prove
        // that a hit was accepted.
        EXPECT_EQ(stray.a.contactIds, std::vector<int>{0x8001}) << "the attacker still notes the target";
    }
}

TEST(ResolveHit, RecoilQueuesHalfTheDamageOnTheAttacker) {
    // Halving rounds down, so 7 returns 3, but a dealt 2 comes back as 2 and not as 1.
    for (auto [dealt, back] : {std::pair{30, 15}, {7, 3}, {2, 2}}) {
        Duel d;
        d.a.status[3] = 1;
        // The attacker's life stays 100 while hp is 50, so the expected 50 - 15 = 35 shows that
        // recoil is reckoned from hp and not from GetHp.
        d.a.hp = 50;
        d.t.parts = {dealt};
        int damage;
        ASSERT_TRUE(d.t.ResolveHit(d.a, damage));
        ASSERT_EQ(d.a.pending.size(), 1u);
        EXPECT_EQ(d.a.pending[0].damage, back) << dealt;
        EXPECT_EQ(d.a.pending[0].hpValue, 50 - back);
        EXPECT_EQ(d.a.pending[0].sourceId, 0x8001);
        EXPECT_FLOAT_EQ(d.a.pending[0].time, 20);
    }
}

TEST(PendingActions, DueRecordsApplyInOrderAndStartTheirMoves) {
    Duel d;
    int damage;
    ASSERT_TRUE(d.t.ResolveHit(d.a, damage));
    // Stale contacts are planted to show that starting the reaction replaces the list with the
    // attacker's id alone.
    d.t.contactIds = {5, 6};
    // The record is due after 8 frames: 6 are not enough, and the further 2 bring it to its time
    // exactly.
    EXPECT_FALSE(d.t.ProcessPendingActions(6));
    // The hit has already cost the target 10 life, but hp waits for the record.
    EXPECT_EQ(d.t.hp, 100);
    EXPECT_TRUE(d.t.ProcessPendingActions(2));
    EXPECT_EQ(d.t.contactIds, std::vector<int>{1});
    EXPECT_EQ(d.t.hp, 90);
    EXPECT_EQ(d.t.action, kActHit1);
    EXPECT_EQ(d.t.actionSerial, 1);
    EXPECT_EQ(d.t.moveState, 1);
    EXPECT_FLOAT_EQ(d.t.moveDuration, 12);
    EXPECT_FLOAT_EQ(d.t.facing.x, -1) << "faces its attacker";
}

TEST(Knockback, AFreeSlideCovers48UnitsThenFallsAndAWallEndsInASlump) {
    NavMesh mesh = Floor(1000);
    Dummy t;
    t.navMesh = &mesh;
    t.position = {500, 500, 0};
    // The object is thrown backwards, against its facing, so x grows in this test.
    t.facing = {-1, 0, 0};
    t.QueueKnockAway(7);
    ASSERT_TRUE(t.ProcessPendingActions(2));
    EXPECT_EQ(t.moveState, 2);
    EXPECT_EQ(t.knockback.State(), 2) << "a due-now record throws at once";
    // UpdateMove does its work in the loop condition. The bound of 100 turns a sequence that never
    // ends into a failed check instead of a hang.
    for (int i = 0; i < 100 && !t.UpdateMove(2); ++i) {
    }
    EXPECT_EQ(t.knockOutcome, 1);
    EXPECT_FLOAT_EQ(t.position.x, 540 + 48) << "40 thrown, 48 slid";
    EXPECT_TRUE(t.UpdateMove(2)) << "a finished sequence reports done at once";

    Dummy w;
    w.navMesh = &mesh;
    // From 950 the throw of 40 and the slide of 48 would end at 1038, past the wall at 1000, so
    // the slide has to be cut short.
    w.position = {950, 500, 0};
    w.facing = {-1, 0, 0};
    w.QueueKnockAway(7);
    w.ProcessPendingActions(2);
    for (int i = 0; i < 100 && !w.UpdateMove(2); ++i) {
    }
    // Outcome 2 marks the end at a wall, where the free slide above gave 1.
    EXPECT_EQ(w.knockOutcome, 2);
}

TEST(Steering, LimitsSeparationAndCoincidentBodies) {
    ServerBody still;
    still.maxSpeed = 5;
    still.maxForce = 0;
    still.steerMode = ServerBody::kWander;
    still.Step(2);
    EXPECT_FLOAT_EQ(still.speed, 0) << "no force, no acceleration";

    ServerBody caged;
    caged.maxForce = 10;
    // The counterpart of the case before: force is allowed but the speed limit is zero, so the
    // body must not leave its place.
    caged.maxSpeed = 0;
    caged.steerMode = ServerBody::kWander;
    caged.Step(2);
    EXPECT_FLOAT_EQ(caged.position.x, 0);

    // Coincident pursuer and target, and keep-range on the same spot: no NaN.
    for (int mode : {ServerBody::kPursue, ServerBody::kKeepRange, ServerBody::kFlank, ServerBody::kFlee}) {
        // Both bodies start on the same point, where the direction between them has no length and
        // normalising it would divide by zero.
        ServerBody target, chaser;
        chaser.steerMode = mode;
        chaser.steerTarget = &target;
        chaser.maxForce = 4;
        chaser.maxSpeed = 4;
        chaser.Step(2);
        EXPECT_FALSE(std::isnan(chaser.position.x) || std::isnan(chaser.facing.x)) << mode;
    }

    // Two overlapping bodies of a group with range 15: each pushed by 300 x (15 - gap).
    std::vector<ServerBody*> list;
    ServerBody a, b;
    a.predicted = {0, 0, 0};
    b.predicted = {30, 0, 0};  // gap -10
    // The group is handed over by address, so the list must stay alive for as long as the body may
    // use it.
    list = {&a, &b};
    a.SetGroup(2, &list);
    a.SetGroupParams(2, 15, 300, 300);
    Vec3 s = a.Separation();
    // The gap of -10 is the distance of 30 less both radii. It gives 300 x (15 + 10) = 7500,
    // pushing a toward -x.
    EXPECT_FLOAT_EQ(s.x, -300 * 25);
    // The reaction goes straight into b's force, although b never joined a group itself.
    EXPECT_FLOAT_EQ(b.force.x, 300 * 25);

    // A pursuer far away runs toward the target and faces its motion.
    ServerBody target, chaser;
    target.predicted = {1000, 0, 0};
    chaser.steerMode = ServerBody::kPursue;
    chaser.steerTarget = &target;
    chaser.maxForce = 6;
    chaser.maxSpeed = 4;
    // Twenty steps of 2 frames at a speed of 4 or less cover 160 units at most, so the target at
    // 1000 is still well ahead and the heading stays +x.
    for (int i = 0; i < 20; ++i) chaser.Step(2);
    EXPECT_GT(chaser.position.x, 10);
    EXPECT_NEAR(chaser.facing.x, 1, 1e-4);
}

// A crowd stepped in list order, each body's separation weighed against the
// bodies not yet stepped: with the grid filed, every sum and every reaction
// force is the scan's to the bit, through a crowded patch, a scattered edge,
// a far outlier (coarser cells), negative places, bodies already stepped, and
// a body leaving mid-update.
TEST(Steering, FiledSeparationMatchesTheScanToTheBit) {
    // The list and the grid hold pointers into bodies, so the vector is created at full size and
    // must not grow afterwards.
    struct Crowd {
        std::vector<ServerBody> bodies = std::vector<ServerBody>(300);
        std::vector<ServerBody*> list;
        NeighbourGrid grid;
    };
    auto make = [](Crowd& c, bool filed, bool outlier) {
        // The seed restarts on each call, which gives the scanned and the filed crowd identical
        // bodies.
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Dropping 8 bits leaves 24, which a float holds exactly, so the result lies in [0, 1)
            // without rounding.
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (size_t i = 0; i < c.bodies.size(); ++i) {
            ServerBody& b = c.bodies[i];
            const float spread = i < 200 ? 300.0f : 3000.0f;  // a dense patch, then a scattered ring
            // A braced list is evaluated from left to right, so the draws reach x, y and z in a
            // fixed order.
            b.predicted = {next() * spread - spread / 2, next() * spread - spread / 2, next() * 20};
            b.radius = 10 + next() * 30;
            // Indexes 0, 17, 34 and so on begin as already stepped.
            b.stepPending = i % 17 != 0;
            c.list.push_back(&b);
        }
        if (outlier) c.bodies.back().predicted = {250000, -90000, 0};
        // An empty place in the list must be passed over by both ways of searching.
        c.list.push_back(nullptr);
        for (ServerBody& b : c.bodies) {
            b.SetGroup(0, &c.list);
            b.SetGroupParams(0, 15, 200, 10000);
            if (filed) b.SetGroupGrid(0, &c.grid);
        }
        // Building comes last, once the predicted places and the radii have their final values.
        if (filed) c.grid.Build(c.list);
    };
    for (bool outlier : {false, true}) {
        SCOPED_TRACE(outlier ? "with a far outlier" : "one patch and its ring");
        Crowd scan, filed;
        make(scan, false, outlier);
        make(filed, true, outlier);
        ASSERT_TRUE(filed.grid.Active());
        std::vector<ServerBody*> near;
        ASSERT_TRUE(filed.grid.Near(filed.bodies[0].predicted, 60, near)) << "the grid answers, not the scan";
        // Fewer than 100 of the 300 bodies shows that the grid narrows the search. With the
        // outlier the cells are coarser, so no such bound is checked.
        if (!outlier) EXPECT_LT(near.size(), 100u);
        for (size_t i = 0; i < scan.bodies.size(); ++i) {
            if (i == 150) {
                // Body 151 leaves: the grid must not answer it again.
                for (Crowd* c : {&scan, &filed}) c->list[151] = nullptr;
                filed.grid.Remove(&filed.bodies[151]);
            }
            // Separation also changes the neighbours' forces, so it runs exactly once for each
            // body, in the same order in both crowds.
            const Vec3 a = scan.bodies[i].Separation();
            const Vec3 b = filed.bodies[i].Separation();
            // Float sums depend on the order of adding, so equal bytes require the grid to yield
            // neighbours in the scan's order.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "body " << i;
            scan.bodies[i].stepPending = filed.bodies[i].stepPending = false;
        }
        for (size_t i = 0; i < scan.bodies.size(); ++i)
            EXPECT_EQ(std::memcmp(&scan.bodies[i].force, &filed.bodies[i].force, sizeof(Vec3)), 0)
                << "body " << i;
    }

    // A place that is no place leaves the grid unfiled: callers scan.
    NeighbourGrid grid;
    ServerBody lost;
    lost.predicted = {std::nanf(""), 0, 0};
    std::vector<ServerBody*> list{&lost};
    grid.Build(list);
    std::vector<ServerBody*> out;
    EXPECT_FALSE(grid.Active());
    // False means that the grid cannot answer, which is different from finding no neighbours.
    EXPECT_FALSE(grid.Near({0, 0, 0}, 10, out));
}

TEST(Steering, RingPointsSpreadDropsRoundTheSpot) {
    Vec3 c{100, 100, 5};
    // The arguments are the count, the centre, the radius and the index. A single drop lies on the
    // centre, and the second of two lies opposite the +x direction, at 100 - 30 = 70.
    EXPECT_FLOAT_EQ(RingPoint(1, c, 30, 0).x, 100);
    EXPECT_FLOAT_EQ(RingPoint(2, c, 30, 1).x, 70);
    EXPECT_FLOAT_EQ(RingPoint(5, c, 30, 0).x, 100) << "four or more: the first at the centre";
    // With five, the other four stand a quarter turn apart: index 1 is at 130 on +x, and index 3
    // is half a turn on, at 70.
    EXPECT_FLOAT_EQ(RingPoint(5, c, 30, 1).x, 130);
    EXPECT_NEAR(RingPoint(5, c, 30, 3).x, 70, 1e-4);
}
