#include <gtest/gtest.h>
#include <platform/sys.h>

#include "characters/actor_stats.h"
#include "characters/npc_stats.h"
#include "tests/characters/stats_fixture.h"

namespace {

class StatRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = fixture::Shared();
        plat::SRand(11);
    }

    // Attacker and target whose rolls cannot change the outcome: the hit
    // chance is far above 100 and the critical chance 0.
    ActorStats Fighter(int attack, int defence, int health) const {
        ActorStats s;
        s.SetRules(db_);
        s.Init("m011");
        s.Set(stats_id::kAttack, attack);
        s.Set(stats_id::kDefence, defence);
        s.Set(stats_id::kHealth, health);
        s.Set(stats_id::kMaxHealth, 100);
        s.Set(stats_id::kHitLevel, 1000);
        s.Set(stats_id::kCriticalFactor, -70001);
        return s;
    }
    NpcStats Bandit() {
        NpcStats n;
        n.LoadFromNpcTable(FindNpcRecord(db_, 7));
        return n;
    }

    const GameDatabase* db_ = nullptr;
};

TEST(StatFormulas, HitAndCriticalChance) {
    struct Hit {
        int attacker, target, targetWeight, attackerWeight, chance;
    };
    const Hit hits[] = {
        {10, 10, 100, 100, 80},                          // equal levels and weights
        {30, 10, 100, 100, 90}, {11, 10, 100, 100, 80},  // half the difference, truncated
        {0, 10, 100, 100, 80},                           // a lower level never lowers it below 80 - w
        {10, 10, 500, 100, 76}, {0, 10, 500, 100, 76},  {10, 10, 100, 350, 82},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(AttackHitChance(h.attacker, h.target, h.targetWeight, h.attackerWeight), h.chance)
            << h.attacker << " " << h.target << " " << h.targetWeight << " " << h.attackerWeight;
    }
    EXPECT_EQ(AttackCriticalChance(0, 0), 10);
    EXPECT_EQ(AttackCriticalChance(6999, 0), 11);
    EXPECT_EQ(AttackCriticalChance(0, 14999), 9);
    EXPECT_EQ(AttackCriticalChance(-70001, 0), 0);
}

TEST_F(StatRulesTest, PlayerAttackDamage) {
    struct Case {
        const char* name;
        int attack, defence, health, type, id, combo, damageIn, reduced, practice;
        int damage, healthAfter;
    };
    // The spear (type 7) draws exactly -10 and never misses.
    const Case cases[] = {
        {"practice doubles the drawn value", 50, 10, 100, 7, 3, 0, 0, 0, 99999, 60, 40},
        {"reduced second weapon", 50, 10, 100, 7, 3, 0, 0, 1, 99999, 48, 52},
        {"practice 0", 50, 10, 100, 7, 3, 0, 0, 0, 0, 50, 50},
        {"below 0 becomes 1", 5, 100, 100, 7, 3, 0, 0, 0, 0, 1, 99},
        {"no weapon: attack minus defence", 10, 4, 100, 0, 0, 0, 0, 0, 0, 6, 94},
        {"no weapon: exactly 0 stays 0", 10, 10, 100, 0, 0, 0, 0, 0, 0, 0, 100},
        {"no weapon: negative becomes 1", 5, 10, 100, 0, 0, 0, 0, 0, 0, 1, 99},
        {"unknown weapon", 30, 10, 100, 9, 9, 0, 0, 0, 0, 20, 80},
        {"first row is no damage row", 50, 10, 100, 3, 8, 0, 0, 0, 0, 40, 60},
        {"combo follow-up", 50, 10, 100, 7, 3, 2, 50, 0, 0, 60, 40},
        {"combo with stored damage 1 is a normal hit", 50, 10, 100, 7, 3, 2, 1, 0, 0, 50, 50},
        {"health is floored at 0", 50, 10, 5, 7, 3, 0, 0, 0, 99999, 60, 0},
    };
    for (const Case& c : cases) {
        ActorStats a = Fighter(c.attack, 0, 100);
        a.Set(336, c.practice);  // the tally of weapon types 7 and 8
        ActorStats t = Fighter(0, c.defence, c.health);
        t.Set(stats_id::kHitLevel, 0);
        AttackResult r = a.ResolveAttack(t, 0, c.type, c.id, c.combo, c.reduced, c.damageIn, 0);
        EXPECT_EQ(r.damage, c.damage) << c.name;
        EXPECT_EQ(t.Word(stats_id::kHealth), c.healthAfter) << c.name;
        EXPECT_EQ(r.evaded + r.missed + r.critical, 0) << c.name;
    }
}

TEST_F(StatRulesTest, EvadedOrMissedAttacksDealNothing) {
    ActorStats a = Fighter(50, 0, 100);
    ActorStats t = Fighter(0, 0, 100);
    t.Set(stats_id::kMaxHealth, 100000);  // a weight that pushes the hit chance below 0
    AttackResult r = a.ResolveAttack(t, 0, 7, 3, 0, 0, 0, 0);
    EXPECT_EQ(r.evaded, 1);
    EXPECT_EQ(r.damage, 0);
    EXPECT_EQ(t.Word(stats_id::kHealth), 100);
}

TEST_F(StatRulesTest, CriticalsOnlyComeFromDamageRows) {
    int withRow = 0, combo = 0, bare = 0;
    for (int i = 0; i < 100; ++i) {
        ActorStats a = Fighter(50, 0, 100);
        a.Set(stats_id::kCriticalFactor, 700000);  // a critical chance of 110
        ActorStats t = Fighter(0, 0, 1000);
        withRow += a.ResolveAttack(t, 0, 7, 3, 0, 0, 0, 0).critical;
        combo += a.ResolveAttack(t, 0, 7, 3, 1, 0, 10, 0).critical;
        bare += a.ResolveAttack(t, 0, 0, 0, 0, 0, 0, 0).critical;
    }
    EXPECT_EQ(withRow, 100);
    EXPECT_EQ(combo, 0);
    EXPECT_EQ(bare, 0);
}

TEST_F(StatRulesTest, AResistedStatusRowSkipsOnlyItself) {
    // The sword's fourth row poisons the target (minimum 5); its fifth gives
    // the attacker a timed +3 on attribute 320.
    for (int resistance : {10, 0}) {
        ActorStats a = Fighter(50, 0, 100);
        ActorStats t = Fighter(0, 0, 100);
        t.Set(stats_id::kResistBase, resistance);
        a.ResolveAttack(t, 0, 1, 5, 0, 0, 0, 0);
        EXPECT_EQ(a.Word(320), 3) << resistance;
        EXPECT_EQ(a.Modifier(0).kind, 1) << resistance;
        EXPECT_EQ(t.Modifier(0).kind, resistance > 5 ? 0 : 4) << resistance;
    }
}

// A cure row frees the wielder's poison; a row on attribute 251 becomes a
// timed modifier of the target's health (attribute 11).
TEST_F(StatRulesTest, WeaponRowsCureTheWielderAndBleedTheTarget) {
    ActorStats a = Fighter(50, 0, 100);
    ActorStats t = Fighter(0, 0, 100);
    a.AddTimedModifier(TimedModifier{90, 30, 0, 4, 0});
    ASSERT_EQ(a.Modifier(0).kind, 4);
    a.ResolveAttack(t, 0, 1, 6, 0, 0, 0, 0);
    EXPECT_EQ(a.Modifier(0).kind, 0) << "the poison is cured";
    const TimedModifier bleed = t.Modifier(0);
    EXPECT_EQ(bleed.kind, 2);
    EXPECT_EQ(bleed.attr, 11);
    EXPECT_EQ(bleed.amount, -5);
    EXPECT_EQ(bleed.duration, 30);
    EXPECT_EQ(bleed.interval, 10);
}

TEST_F(StatRulesTest, AttackOnNpc) {
    NpcStats bandit = Bandit();
    EXPECT_EQ(bandit.Word(npc_word::kHealth), 150);
    EXPECT_EQ(bandit.Word(npc_word::kDefence), 6);
    ActorStats a = Fighter(50, 0, 100);
    a.Set(336, 99999);  // no practice factor against characters
    AttackResult r = a.ResolveAttackOnNpc(bandit, 0, 7, 3, 0, 0, 0, 0);
    EXPECT_EQ(r.damage, 54);
    EXPECT_EQ(bandit.Word(npc_word::kHealth), 96);
    EXPECT_EQ(a.ResolveAttackOnNpc(bandit, 0, 0, 0, 0, 0, 0, 0).damage, 44);
    a.ResolveAttackOnNpc(bandit, 0, 7, 3, 0, 0, 0, 0);
    EXPECT_EQ(bandit.Word(npc_word::kHealth), 0);

    // Its status resistance (word 67 = 3) does not stop the sword's poison (5).
    NpcStats other = Bandit();
    a.ResolveAttackOnNpc(other, 0, 1, 5, 0, 0, 0, 0);
    EXPECT_EQ(other.Modifier(0).kind, 4);
    EXPECT_EQ(other.Modifier(0).attr, 0);
}

TEST_F(StatRulesTest, NpcSkillOnPlayer) {
    NpcStats bandit = Bandit();
    for (int i = 0; i < 50; ++i) {
        ActorStats t = Fighter(0, 6, 100);
        AttackResult r = t.ResolveSkill(bandit, 0);  // 38 - (-8..-13) - 6
        EXPECT_EQ(r.critical, 0);
        if (r.evaded || r.missed) {
            EXPECT_EQ(r.damage, 0);
        } else {
            EXPECT_GE(r.damage, 40);
            EXPECT_LE(r.damage, 45);
        }
        EXPECT_EQ(t.Word(stats_id::kHealth), 100 - r.damage);
    }
    // Target flag 0 strengthens the bandit itself (word 57), any other flag
    // the player (attribute 318).
    {
        NpcStats self = Bandit();
        ActorStats p = Fighter(0, 6, 100);
        p.ResolveSkill(self, 2);
        EXPECT_EQ(self.Word(npc_word::kAttack), 38 + 4);
        EXPECT_EQ(p.Word(stats_id::kDefence), 6 + 3);
    }
    // A skill whose first row is no damage row hits with attack power minus
    // defence, without a roll, and health stops at 0.
    ActorStats t = Fighter(0, 6, 20);
    AttackResult r = t.ResolveSkill(bandit, 1);
    EXPECT_EQ(r.damage, 32);
    EXPECT_EQ(r.evaded + r.missed, 0);
    EXPECT_EQ(t.Word(stats_id::kHealth), 0);
}

TEST_F(StatRulesTest, TimedModifiers) {
    ActorStats s = Fighter(50, 0, 100);
    s.Set(stats_id::kLevel, 9);
    TimedModifier bonus{60, 0, 17, 1, 5};
    s.AddTimedModifier(bonus);
    EXPECT_EQ(s.Word(stats_id::kAttack), 55);
    TimedModifier gain{35, 10, 20, 2, 2};  // +2 on 320 every 10
    s.AddTimedModifier(gain);
    TimedModifier later{20, 0, 20, 3, 7};  // +7 on 320 at its end
    s.AddTimedModifier(later);
    TimedModifier poison{35, 10, 0, 4, 0};
    s.AddTimedModifier(poison);
    TimedModifier blocked{60, 0, 18, 1, 9};  // refused while the poison runs
    s.AddTimedModifier(blocked);
    EXPECT_EQ(s.Word(stats_id::kDefence), 0);

    for (int step = 0; step < 4; ++step) s.UpdateTimedModifiers(11);  // 44 frames
    EXPECT_EQ(s.Word(320), 2 * 3 + 7);
    EXPECT_EQ(s.Word(stats_id::kHealth), 100 - 3 * 3);  // level 9: 3 per interval
    EXPECT_EQ(s.Word(stats_id::kStatusFlags), 0);       // the poison has ended
    EXPECT_EQ(s.Word(stats_id::kAttack), 55);
    s.UpdateTimedModifiers(20);
    EXPECT_EQ(s.Word(stats_id::kAttack), 50);  // the bonus is taken back

    TimedModifier stun{30, 0, 0, 6, 0};
    s.AddTimedModifier(stun);
    s.UpdateTimedModifiers(1);
    EXPECT_EQ(s.Word(stats_id::kStatusFlags + 2), 1);
    s.RemoveModifiersOfKind(6);
    s.UpdateTimedModifiers(1);
    EXPECT_EQ(s.Word(stats_id::kStatusFlags + 2), 0);

    // With all 30 entries in use a new modifier is dropped.
    for (int i = 0; i < 31; ++i) s.AddTimedModifier(TimedModifier{1000, 0, 30, 2, 1});
    int used = 0;
    for (int i = 0; i < 30; ++i) used += s.Modifier(i).kind != 0;
    EXPECT_EQ(used, 30);
    s.ClearTimedModifiers();
    EXPECT_EQ(s.Modifier(29).kind, 0);
}

TEST_F(StatRulesTest, NpcModifiersAndRewards) {
    NpcStats n = Bandit();
    n.AddTimedModifier(TimedModifier{35, 10, 0, 4, 0});
    n.UpdateTimedModifiers(11);
    EXPECT_EQ(n.Word(npc_word::kHealth), 147);  // 2 % of 150
    EXPECT_EQ(n.StatusFlag(0), 1);
    n.AddTimedModifier(TimedModifier{0, 0, 0, 0, 50});  // word 0 is never changed
    EXPECT_EQ(n.Word(0), 0);

    EXPECT_EQ(n.ExperienceReward(1, 1.0f), 40);
    EXPECT_EQ(n.ExperienceReward(3, 0.5f), 30);  // (2 x 0.2 + 1.1) x 40 x 0.5
    EXPECT_EQ(n.MoneyReward(2, 0.5f), 16);       // 1.3 x 25 x 0.5, truncated
}

TEST_F(StatRulesTest, ItemsOnANonPlayerCharacter) {
    NpcStats n = Bandit();
    n.AddTimedModifier(TimedModifier{90, 30, 0, 4, 0});
    const int word1 = n.Word(1), health = n.Word(npc_word::kHealth);
    n.ApplyItem(db_, 4, 6);
    for (int i = 0; i < 30; ++i) EXPECT_NE(n.Modifier(i).kind, 4) << "the poison is cured";
    EXPECT_EQ(n.Word(1), word1 + 2) << "attribute 201 is word 1";
    EXPECT_EQ(n.Word(npc_word::kAttack), 38 + 5);
    EXPECT_EQ(n.Word(npc_word::kHealth), health) << "rows of the player's attributes do nothing";
    n.ApplyItem(db_, 4, 6);
    EXPECT_EQ(n.Word(1), word1 + 4);
    EXPECT_EQ(n.Word(npc_word::kAttack), 38 + 5) << "the timed bonus does not stack";
}

TEST_F(StatRulesTest, ItemEffectsAndRegeneration) {
    ActorStats s;
    s.SetRules(db_);
    s.Init("m011");
    s.ApplyLevel(1, 1);  // max health 110, attack 22
    s.Set(stats_id::kHealth, 10);
    s.ApplyItemEffects(4, 2);  // potion: 30 % of the maximum
    EXPECT_EQ(s.Word(stats_id::kHealth), 43);
    s.ApplyItemEffects(4, 3);  // elixir: timed +6 attack, +2 on 320 at once
    s.ApplyItemEffects(4, 3);  // the timed bonus does not stack
    EXPECT_EQ(s.Word(stats_id::kAttack), 28);
    EXPECT_EQ(s.Word(320), 4);
    s.AddTimedModifier(TimedModifier{90, 30, 0, 4, 0});
    s.ApplyItemEffects(4, 4);  // antidote cures the poison
    for (int i = 0; i < 30; ++i) EXPECT_NE(s.Modifier(i).kind, 4);

    // A drawn value lies in [minimum, maximum).
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        plat::SRand(seed);
        const int before = s.Word(320);
        s.ApplyItemEffects(4, 5);
        EXPECT_GE(s.Word(320) - before, 10) << seed;
        EXPECT_LT(s.Word(320) - before, 20) << seed;
    }

    // Regeneration: health +2 every 30 frames, energy +3 every 15; a clock
    // that only reaches its interval has not passed it.
    s.Set(stats_id::kEnergy, 0);
    s.RegenerateEnergy(15);
    EXPECT_EQ(s.Word(stats_id::kEnergy), 0);
    s.RegenerateEnergy(1);
    EXPECT_EQ(s.Word(stats_id::kEnergy), 3);
    EXPECT_EQ(s.Word(stats_id::kHealth), 43);
    s.RegenerateEnergy(16);
    EXPECT_EQ(s.Word(stats_id::kHealth), 45);
    s.Set(stats_id::kHealth, 109);
    s.RegenerateEnergy(31);
    EXPECT_EQ(s.Word(stats_id::kHealth), 110);  // capped at the maximum
    s.AddEnergy(-1000);
    EXPECT_EQ(s.Word(stats_id::kEnergy), 0);
    s.AddMana(1000);
    EXPECT_EQ(s.Word(stats_id::kMana), s.Word(stats_id::kMaxMana));
}

}  // namespace
