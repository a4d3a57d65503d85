/*
 * Checks how an NPC brain picks a target, turns it into a decision and lets it go again, using
 * bare bodies instead of real actors or a world. Most tests follow one path: ChooseTarget or
 * SetTarget, then Decide with the frames passed, then Reset with a reason number. Brain and body
 * share state: the brain enters its own body in the target's watchers, and reads and spends that
 * body's energy. Reset takes the entry out again, so tests call it before a brain goes out of
 * scope while its target lives on.
 */
#include "server/npc_brain.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

using namespace gameserver;

namespace {

// Hit points are held twice: GetHp() returns life, while the inherited hp is a separate copy.
// Setting hp later leaves GetHp() at its constructed value.
class Body : public ServerObject {
  public:
    Body(Vec3 at, int hpNow, int hpMax, int level = 1)
        : ServerObject(kPlayer), life(hpNow), most(hpMax), lvl(level) {
        position = at;
        hp = hpNow;
        maxHp = hpMax;
    }
    void Update(float) override {}
    int GetHp() const override { return life; }
    int GetMaxHp() const override { return most; }
    int Level() const override { return lvl; }
    int life, most, lvl;
};

// The members must stay in this order, because brain is built from self and skills.
struct Npc {
    Body self{{0, 0, 0}, 100, 100};
    NpcSkills skills;
    NpcBrain brain{self, skills};
    Npc(int mode, int style, int skillCount = 1, float energy = 50) {
        self.energy = energy;
        skills.count = skillCount;
        // The first number is the energy cost: slot 0 costs 20, slot 1 costs 30. The default
        // energy of 50 pays for either, an energy of 5 for neither.
        for (int i = 0; i < skillCount; ++i) skills.slots[i] = {20 + 10 * i, 60, 90, 50, 40, 8, i};
        brain.SetMode(mode, style, 1);
    }
};

}  // namespace

TEST(NpcBrain, TargetsAreScoredByDistanceCrowdAndMode) {
    // healthy and hurt both lie 100 units away, so only crowd or mode can separate them. far has
    // the fewest hit points but lies one unit out of range.
    Body healthy({100, 0, 0}, 100, 100), hurt({-100, 0, 0}, 20, 100), far({0, 1001, 0}, 1, 100);
    Body watcher({0, 0, 0}, 1, 1);
    struct Case {
        const char* what;
        int mode;
        bool crowdOnHealthy;
        Body* expected;
    };
    const Case cases[] = {
        {"nearest, a tie keeps the first", 0, false, &healthy},
        {"crowd of one pushes the first back", 0, true, &hurt},
        {"mode 1", 1, false, &healthy},
        {"mode 2", 2, false, &hurt},
    };
    for (const Case& c : cases) {
        // ChooseTarget leaves the chooser in the watchers, and an entry from the previous case
        // would count as crowd.
        healthy.watchers.clear();
        hurt.watchers.clear();
        if (c.crowdOnHealthy) healthy.watchers.push_back(&watcher);
        Npc n(c.mode, 0);
        n.brain.ChooseTarget({&healthy, &hurt, &far});
        EXPECT_EQ(n.brain.Target(), c.expected) << c.what;
        EXPECT_EQ(n.brain.TargetState(), 2);
        EXPECT_EQ(c.expected->watchers.back(), &n.self) << c.what;
    }
    healthy.watchers.clear();
    hurt.watchers.clear();

    // Only the far one, beyond 1000 units: no target. A player without
    // maximum hit points or level scores without dividing by zero.
    Npc alone(1, 0);
    alone.brain.ChooseTarget({&far});
    EXPECT_EQ(alone.brain.Target(), nullptr);
    EXPECT_EQ(alone.brain.TargetState(), 1);
    Body broken({10, 0, 0}, 0, 0, 0);
    for (int mode : {1, 2}) {
        Npc n(mode, 0);
        n.brain.ChooseTarget({&broken});
        EXPECT_EQ(n.brain.Target(), &broken);
        n.brain.Reset(6);
    }
    Npc none(-1, 0);
    none.brain.ChooseTarget({&healthy});
    EXPECT_EQ(none.brain.Target(), nullptr) << "no AI row: never chooses";
}

TEST(NpcBrain, DecisionsChaseFlankApproachOrWander) {
    Body p({100, 0, 0}, 100, 100);
    struct Case {
        const char* what;
        int style, skills;
        float energy;
        int code;
        bool canAttack;
        int skill;
    };
    const Case cases[] = {
        {"style 0 with a ready skill: pursue", 0, 1, 50, 1, true, 0},
        {"style 2: pursue", 2, 1, 50, 1, true, 0},
        {"style 1: flank", 1, 1, 50, 2, true, 0},
        {"style 3: approach to strike", 3, 1, 50, 3, true, 0},
        {"too little energy: approach and keep out of reach", 0, 2, 5, 3, false, 1},
        {"no skill at all: wander instead of reading a missing row", 0, 0, 50, 0, false, -1},
    };
    for (const Case& c : cases) {
        Npc n(0, c.style, c.skills, c.energy);
        n.brain.ChooseTarget({&p});
        NpcDecision d;
        ASSERT_TRUE(n.brain.Decide(2, d)) << c.what;
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.canAttack, c.canAttack) << c.what;
        EXPECT_EQ(d.skill, c.skill) << c.what;
        EXPECT_FALSE(n.brain.Decide(2, d)) << "nothing new to decide: " << c.what;
        // p outlives n, so n has to leave its watchers here; the check after the loop depends on
        // it.
        n.brain.Reset(6);
    }
    EXPECT_TRUE(p.watchers.empty());

    Npc idle(0, 0);
    idle.brain.NoTarget();
    NpcDecision d;
    ASSERT_TRUE(idle.brain.Decide(2, d));
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.target, nullptr);
}

TEST(NpcBrain, SelfCareFleesOrHealsAtMostOnceEvery150Frames) {
    Body p({100, 0, 0}, 100, 100);
    // The extremes 0 and 101 each fix one outcome: code 4 flees, code 6 heals and carries the
    // amount in skill.
    for (auto [fleeShare, code] : {std::pair{0, 4}, {101, 6}}) {
        Npc n(0, 0);
        n.self.hp = 20;
        n.brain.SetCare(50, fleeShare, 30);
        n.brain.ChooseTarget({&p});
        NpcDecision d;
        ASSERT_TRUE(n.brain.Decide(2, d));
        EXPECT_EQ(d.code, code);
        if (code == 6) {
            EXPECT_EQ(d.skill, 30) << "30 % of 100";
        }
        // The second decision comes only 2 frames after the first, well inside the 150, so this
        // reset must not clear the cooldown.
        n.brain.Reset(5);
        n.brain.ChooseTarget({&p});
        NpcDecision again;
        ASSERT_TRUE(n.brain.Decide(2, again));
        EXPECT_NE(again.code, 4) << "the cooldown holds";
        EXPECT_NE(again.code, 6);
        n.brain.Reset(6);
    }
    // Above the threshold the character fights.
    Npc fine(0, 0);
    fine.brain.ChooseTarget({&p});
    NpcDecision d;
    ASSERT_TRUE(fine.brain.Decide(2, d));
    EXPECT_EQ(d.code, 1);
    fine.brain.Reset(6);
}

TEST(NpcBrain, GettingUpKeepsTheTargetAndAFinishedAttackPays) {
    Body p({100, 0, 0}, 100, 100);
    Npc n(0, 0);
    n.brain.ChooseTarget({&p});
    NpcDecision d;
    ASSERT_TRUE(n.brain.Decide(2, d));
    // Decide has made slot 0 current, which is the skill Reset(1) charges for: 50 - 20 = 30.
    EXPECT_EQ(n.skills.current, 0);
    n.brain.Reset(1);
    EXPECT_FLOAT_EQ(n.self.energy, 30) << "the skill's 20 paid";
    EXPECT_EQ(n.brain.Target(), nullptr);
    EXPECT_TRUE(p.watchers.empty());

    n.brain.SetTarget(&p);
    n.brain.Reset(2);
    EXPECT_TRUE(n.brain.Suspended());
    // 224 calls of 2 frames make 448, still short of the limit; the call after the loop reaches
    // 450.
    for (int i = 0; i < 224; ++i) {
        n.brain.Decide(2, d);
        ASSERT_EQ(n.brain.Target(), &p) << i;
    }
    n.brain.Decide(2, d);
    EXPECT_FALSE(n.brain.Suspended()) << "450 frames later the target is let go";
    EXPECT_EQ(n.brain.Target(), nullptr);
}
