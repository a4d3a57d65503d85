// The rules that change statistics records beyond bookkeeping: attack and
// skill resolution, item effects, timed modifiers, regeneration and weapon
// costs, for players (ActorStats) and non-player characters (NpcStats).
// Attack and skill resolution run on the game server's thread; every roll is
// one draw of the runtime generator of the calling thread.
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "characters/actor_stats.h"
#include "characters/npc_stats.h"

namespace {

// Effect k of a row starts at base + 10 * k: an item's eight effects start at columns 23, 33 and
// on to 93, a skill's at 11 to 81.
constexpr int kItemRowBase = 23;
constexpr int kKongFuRowBase = 11;
constexpr int kRowStride = 10;
constexpr int kDamageRowAttr = 251;
constexpr int kSkillDamageAttr = 311;

struct EffectRow {
    int attr, target, kind, chance, minimum, maximum, duration, interval;
};

EffectRow ReadRow(const DbRecord& rec, int base) {
    return {rec.Num(base),     rec.Num(base + 1), rec.Num(base + 2), rec.Num(base + 3),
            rec.Num(base + 4), rec.Num(base + 6), rec.Num(base + 8), rec.Num(base + 9)};
}

// Gives 0 to 99. A test of Roll() >= chance therefore lets chance 100 through each time and chance
// 0 never.
int Roll() {
    return plat::Rand() % 100;
}

bool IsStatusKind(int k) {
    return k >= 4 && k <= 8;
}
// The kind minus 7 is the status kind it ends: 11 ends 4, 15 ends 8.
bool IsCureKind(int k) {
    return k >= 11 && k <= 15;
}

// NaN fails v == v and gives 0. Clamping comes before the cast because converting a double outside
// the int32 range is undefined.
int32_t Trunc(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// What the player-attack resolution needs of its target.
struct AttackTarget {
    int64_t hitLevel;
    int64_t weight;  // maximum health, weighed in the hit chance
    int64_t defence;
    // Both callbacks cast self back to a concrete type, so they must match it: the Player
    // functions for an ActorStats, the Npc functions for an NpcStats.
    int (*resistance)(const void* target, int statusKind);
    void (*addModifier)(void* target, const EffectRow& row, int kind);
    void* self;
};

// Only negative values are lifted: -5 gives 1, but an attack equal to the defence stays at 0.
double AtLeastOneWhenNegative(double v) {
    return v < 0 ? 1.0 : v;
}

// Steps shared by the attack on a player and on a non-player character. The
// returned damage has not been taken off the target yet.
AttackResult ResolvePlayerAttack(ActorStats& attacker, const AttackTarget& target, int itemType, int itemId,
                                 int comboCount, int reduced, int damage, int allowExtended,
                                 bool usePractice) {
    AttackResult result;
    double dmg = 0;
    int critChance = 0;  // no critical without a damage row
    const int64_t attack = attacker.Word(stats_id::kAttack);

    // A combo strike scales the damage handed in and skips the item, the defence and the hit
    // draws: comboCount 3 with damage 50 gives 1.3 * 50 = 65.
    if (comboCount != 0 && damage >= 2) {
        dmg = (comboCount * 0.1 + 1.0) * damage;
    } else {
        ItemRecord item = GetItemRecord(attacker.Rules(), itemType, itemId);
        if (!item || itemType == 0 || itemId == 0) {
            dmg = AtLeastOneWhenNegative(static_cast<double>(attack - target.defence));
        } else {
            EffectRow first = ReadRow(item, kItemRowBase);
            if (first.attr == kDamageRowAttr) {
                int hit = AttackHitChance(attacker.Word(stats_id::kHitLevel), target.hitLevel, target.weight,
                                          attacker.Word(stats_id::kMaxHealth));
                // A chance of 80 evades on rolls 81 to 99. The flag only zeroes the damage at the
                // end; the miss roll and the effect loop still run.
                if (Roll() > hit) result.evaded = 1;
                critChance = AttackCriticalChance(attacker.Word(stats_id::kCriticalFactor), target.hitLevel);
                if (Roll() > first.chance) result.missed = 1;
                double base = DrawAttackRowValue(first.minimum, first.maximum);
                if (usePractice) {
                    int practiceId = ActorStats::TallyAttrForType(itemType);
                    int64_t practice = practiceId != 0 ? attacker.Word(practiceId) : 0;
                    // Each practice point adds a thousandth of a percent: a tally of 9999
                    // multiplies the draw by 1.1.
                    base *= 1.0 + static_cast<double>(practice + 1) * 0.00001;
                }
                // The draw is subtracted, so a negative one raises the damage: attack 50, draw -15
                // and defence 20 give 45.
                dmg = AtLeastOneWhenNegative(static_cast<double>(attack) - base -
                                             static_cast<double>(target.defence));
            } else {
                // A weapon whose first row deals no damage hits with attack power alone.
                dmg = AtLeastOneWhenNegative(static_cast<double>(attack - target.defence));
            }
            for (int k = 1; k < 8; ++k) {
                EffectRow row = ReadRow(item, kItemRowBase + kRowStride * k);
                // Mana and attack rows, kind 200 and empty rows have no effect in an attack, and
                // kinds of 100 and more need allowExtended. Skipped rows draw no roll.
                if (row.kind == 200 || row.attr == stats_id::kMana || row.attr == stats_id::kAttack ||
                    (row.attr == 0 && row.kind == 0) || (row.kind > 99 && !allowExtended)) {
                    continue;
                }
                int kind = row.kind % 100;
                // A resisted status row is skipped on its own; the rows after it still apply.
                if (IsStatusKind(kind) && row.minimum < target.resistance(target.self, kind)) continue;
                if (Roll() >= row.chance) continue;
                if (IsCureKind(kind)) {
                    attacker.RemoveModifiersOfKind(kind - 7);
                } else if (row.attr > 300) {
                    // Attributes above 300 belong to the attacker and become offsets from 300, the
                    // form AddTimedModifier expects; the others go to the target through its
                    // callback.
                    TimedModifier m;
                    m.duration = row.duration;
                    m.interval = row.interval;
                    m.attr = row.attr - 300;
                    m.kind = kind;
                    m.amount = row.minimum;
                    attacker.AddTimedModifier(m);
                } else {
                    target.addModifier(target.self, row, kind);
                }
            }
        }
    }
    // The roll is drawn even when critChance is 0, where it cannot succeed. A critical is only
    // reported here; the damage is not raised.
    if (Roll() < critChance) result.critical = 1;
    // The cut comes before truncation, so a damage of 9 becomes 7 and one of 1 becomes 0.
    if (reduced) dmg *= 0.8;
    result.damage = (result.evaded || result.missed) ? 0 : Trunc(dmg);
    return result;
}

int PlayerResistance(const void* target, int kind) {
    // Resistances lie two words apart: kind 4 reads the base word, kind 6 the one at base + 4.
    return static_cast<const ActorStats*>(target)->Word(stats_id::kResistBase + 2 * (kind - 4));
}

void AddPlayerTargetModifier(void* target, const EffectRow& row, int kind) {
    TimedModifier m;
    m.duration = row.duration;
    m.interval = row.interval;
    m.attr = row.attr == kDamageRowAttr ? 11 : 0;
    m.kind = kind;
    m.amount = row.minimum;
    static_cast<ActorStats*>(target)->AddTimedModifier(m);
}

int NpcResistance(const void* target, int kind) {
    return static_cast<const NpcStats*>(target)->Resistance(kind);
}

void AddNpcTargetModifier(void* target, const EffectRow& row, int kind) {
    TimedModifier m;
    m.duration = row.duration;
    m.interval = row.interval;
    // Attribute 205 becomes word 5; anything at or below 200 becomes 0, a word that
    // NpcStats::AddTimedModifier leaves alone for kind 0.
    m.attr = IsStatusKind(kind) ? 0 : std::max(row.attr - 200, 0);
    m.kind = kind;
    m.amount = row.minimum;
    static_cast<NpcStats*>(target)->AddTimedModifier(m);
}

// The player attribute a modifier changes: only the attribute words 300..399.
bool IsModifierAttr(int attr) {
    return attr >= 0 && attr <= 99;
}

// Advances one timed modifier by dt, for players and NPCs alike: kind 1 takes
// its amount back when it runs out, 2 adds its amount every interval, 4 is
// poison (one `poison()` tick every interval), 3 gives its amount when it runs
// out, and status kinds simply end. `add(attr, delta)` changes the modified word.
template <typename Add, typename Poison>
void StepTimedModifier(TimedModifier& m, float dt, Add add, Poison poison) {
    // Kinds 2 and 4 end as soon as elapsed reaches the duration; the others have to pass it.
    m.elapsed += dt;
    const bool over = m.elapsed > static_cast<float>(m.duration);
    switch (m.kind) {
        case 1:
            if (over) {
                // AddTimedModifier added the amount when it stored the modifier, and this takes
                // the same sum back. The 64-bit cast lets even the lowest int32 be negated.
                add(m.attr, -static_cast<int64_t>(m.amount));
                m.kind = 0;
            }
            break;
        case 2:
        case 4:
            if (m.elapsed < static_cast<float>(m.duration)) {
                m.tick += dt;
                if (m.tick > static_cast<float>(m.interval)) {
                    if (m.kind == 2) {
                        add(m.attr, m.amount);
                    } else {
                        poison();
                    }
                    // Starting again from 0 drops the time beyond the interval, and one call gives
                    // at most one tick: interval 1 with dt 2.5 ticks once.
                    m.tick = 0;
                }
            } else {
                m.kind = 0;
            }
            break;
        case 3:
            if (over) {
                add(m.attr, m.amount);
                m.kind = 0;
            }
            break;
        default:
            if (over) m.kind = 0;
            break;
    }
}

}  // namespace

// Hit chance in percent from the two hit levels and the two maximum-health
// weights.
int AttackHitChance(int64_t attackerHit, int64_t targetHit, int64_t targetWeight, int64_t attackerWeight) {
    // Half the level difference counts only when it is not negative, so a lower hit level costs
    // nothing. Hit levels 100 against 60, with weights 1500 for the target and 500 for the
    // attacker, give 20 - 10 + 80 = 90.
    int64_t d = static_cast<int64_t>(std::trunc((attackerHit - targetHit) * 0.5));
    int64_t w = (targetWeight - attackerWeight) / 100;
    int64_t chance = d >= 0 ? d - w + 80 : 80 - w;
    return static_cast<int>(std::clamp<int64_t>(chance, -1000000, 1000000));
}

int AttackCriticalChance(int64_t criticalFactor, int64_t targetHit) {
    // The divisions are whole-number ones, so only full steps count: factor 13999 gives 2 and hit
    // level 14999 gives 1, a chance of 2 - 1 + 10 = 11.
    int64_t c = (criticalFactor + 1) / 7000 - (targetHit + 1) / 15000 + 10;
    return static_cast<int>(std::clamp<int64_t>(c, -1000000, 1000000));
}

int DrawItemRowValue(int minimum, int maximum) {
    // Equal bounds return early, since the span would be 0 and % by 0 is undefined. Otherwise
    // maximum itself is not drawn: 5 and 10 give 5 to 9.
    if (minimum == maximum) return minimum;
    int64_t span = static_cast<int64_t>(maximum) - minimum;
    return static_cast<int32_t>(minimum + plat::Rand() % span);
}

int DrawAttackRowValue(int minimum, int maximum) {
    if (minimum == maximum) return minimum;
    // Counts down from minimum, for rows whose maximum is the more negative bound: -10 and -20
    // give -10 to -19.
    int64_t span = static_cast<int64_t>(minimum) - maximum;
    return static_cast<int32_t>(minimum - plat::Rand() % span);
}

// ---------------------------------------------------------------- attacks

AttackResult ActorStats::ResolveAttack(ActorStats& target, int /*ignored*/, int itemType, int itemId,
                                       int comboCount, int reduced, int damage, int allowExtended) {
    AttackTarget t{target.Word(stats_id::kHitLevel), target.Word(stats_id::kMaxHealth),
                   target.Word(stats_id::kDefence),  PlayerResistance,
                   AddPlayerTargetModifier,          &target};
    AttackResult r =
        ResolvePlayerAttack(*this, t, itemType, itemId, comboCount, reduced, damage, allowExtended, true);
    // The effects on both records were already applied inside ResolvePlayerAttack; only the damage
    // is left to take. Add can bring the health below 0, so the floor follows it.
    target.Add(stats_id::kHealth, -static_cast<int64_t>(r.damage));
    if (target.Word(stats_id::kHealth) < 0) target.Set(stats_id::kHealth, 0);
    target.MarkDirty();
    return r;
}

AttackResult ActorStats::ResolveAttackOnNpc(NpcStats& target, int /*ignored*/, int itemType, int itemId,
                                            int comboCount, int reduced, int damage, int allowExtended) {
    AttackTarget t{target.Word(npc_word::kHitLevel),
                   target.Word(npc_word::kMaxHealth),
                   target.Word(npc_word::kDefence),
                   NpcResistance,
                   AddNpcTargetModifier,
                   &target};
    // The last argument is false: the practice tally does not scale the draw against an NPC,
    // unlike in ResolveAttack.
    AttackResult r =
        ResolvePlayerAttack(*this, t, itemType, itemId, comboCount, reduced, damage, allowExtended, false);
    int64_t health = static_cast<int64_t>(target.Word(npc_word::kHealth)) - r.damage;
    target.SetWord(npc_word::kHealth, static_cast<int32_t>(std::clamp<int64_t>(health, 0, INT32_MAX)));
    return r;
}

// This record is the target and the NPC attacks, the reverse of ResolveAttackOnNpc. A skill that
// tests false returns the initial result and changes neither record.
AttackResult ActorStats::ResolveSkill(NpcStats& attacker, int kongFuRow) {
    AttackResult result;
    KongFuRecord skill = rules_ ? rules_->KongFu().Row(kongFuRow) : KongFuRecord();
    if (!skill) return result;
    const int64_t attack = attacker.Word(npc_word::kAttack);
    const int64_t defence = Word(stats_id::kDefence);
    double dmg;
    EffectRow first = ReadRow(skill, kKongFuRowBase);
    if (first.attr == kSkillDamageAttr) {
        int hit = AttackHitChance(attacker.Word(npc_word::kHitLevel), Word(stats_id::kHitLevel),
                                  Word(stats_id::kMaxHealth), attacker.Word(npc_word::kMaxHealth));
        if (Roll() > hit) result.evaded = 1;
        if (Roll() > first.chance) result.missed = 1;
        double drawn = DrawAttackRowValue(first.minimum, first.maximum);
        dmg = AtLeastOneWhenNegative(static_cast<double>(attack) - drawn - static_cast<double>(defence));
    } else {
        // A skill whose first row deals no damage hits with attack power alone.
        dmg = AtLeastOneWhenNegative(static_cast<double>(attack - defence));
    }
    for (int k = 1; k < 8; ++k) {
        EffectRow row = ReadRow(skill, kKongFuRowBase + kRowStride * k);
        if (row.attr == 0 && row.kind == 0) continue;
        int kind = row.kind % 100;
        if (IsStatusKind(kind) && row.minimum < Word(stats_id::kResistBase + 2 * (kind - 4))) continue;
        if (Roll() >= row.chance) continue;
        TimedModifier m;
        m.duration = row.duration;
        m.interval = row.interval;
        m.kind = row.kind;
        m.amount = row.minimum;
        // Target 0 sends the effect to the attacking NPC, whose words count from 200; any other
        // value sends it to this player, whose attributes count from 300.
        if (row.target == 0) {
            m.attr = std::max(row.attr - 200, 0);
            attacker.AddTimedModifier(m);
        } else {
            m.attr = std::max(row.attr - 300, 0);
            AddTimedModifier(m);
        }
    }
    result.critical = 0;
    result.damage = (result.evaded || result.missed) ? 0 : Trunc(dmg);
    Add(stats_id::kHealth, -static_cast<int64_t>(result.damage));
    if (Word(stats_id::kHealth) < 0) Set(stats_id::kHealth, 0);
    MarkDirty();
    return result;
}

// ---------------------------------------------------------------- items

int ActorStats::ApplyItemEffects(int itemType, int itemId) {
    ItemRecord item = GetItemRecord(rules_, itemType, itemId);
    for (int k = 0; item && k < 8; ++k) {
        EffectRow row = ReadRow(item, kItemRowBase + kRowStride * k);
        if (row.kind == 200) continue;
        if (IsCureKind(row.kind)) {
            RemoveModifiersOfKind(row.kind - 7);
            continue;
        }
        if (row.attr <= 300 || row.attr > 399) continue;
        int v = DrawItemRowValue(row.minimum, row.maximum);
        int maxId = row.attr == stats_id::kHealth   ? stats_id::kMaxHealth
                    : row.attr == stats_id::kMana   ? stats_id::kMaxMana
                    : row.attr == stats_id::kEnergy ? stats_id::kMaxEnergy
                                                    : 0;
        // For health, mana and energy the drawn value is a percentage of the maximum, whether the
        // kind is 0 or 1: 20 with a maximum of 500 adds 100.
        if (maxId != 0) {
            Add(row.attr, Trunc(static_cast<double>(Word(maxId)) * v * 0.01));
        } else if (row.kind == 0) {
            Add(row.attr, v);
        } else if (row.kind == 1 && !ModifierActiveOnAttr(row.attr - 300)) {
            // Reached only while no modifier is active on the attribute, so repeated items of this
            // kind do not stack.
            TimedModifier m;
            m.duration = row.duration;
            m.interval = row.interval;
            m.attr = row.attr - 300;
            m.kind = 1;
            m.amount = v;
            AddTimedModifier(m);
        }
    }
    MarkDirty();
    return 1;
}

// ---------------------------------------------------------------- modifiers

bool ActorStats::AnyStatusModifierActive() const {
    for (int i = 0; i < kModifiers; ++i) {
        if (IsStatusKind(Modifier(i).kind)) return true;
    }
    return false;
}

bool ActorStats::ModifierActiveOnAttr(int attr) const {
    for (int i = 0; i < kModifiers; ++i) {
        TimedModifier m = Modifier(i);
        if (m.kind != 0 && m.attr == attr) return true;
    }
    return false;
}

// Kind 0 is an immediate, lasting change and is not stored. A timed one is dropped when a status
// is active, when its offset is outside 0 to 99 or when every slot is taken.
void ActorStats::AddTimedModifier(const TimedModifier& m) {
    if (m.kind == 0) {
        if (IsModifierAttr(m.attr)) Add(300 + m.attr, m.amount);
        return;
    }
    if (AnyStatusModifierActive()) return;
    if (!IsModifierAttr(m.attr)) return;
    for (int i = 0; i < kModifiers; ++i) {
        if (Modifier(i).kind != 0) continue;
        // Added only once a free slot is found: without a stored entry nothing would take a kind 1
        // amount back.
        if (m.kind == 1 || m.kind == 4) Add(300 + m.attr, m.amount);
        TimedModifier entry = m;
        entry.elapsed = 0;
        entry.tick = 0;
        SetModifier(i, entry);
        return;
    }
}

// Frees the matching slots without touching an attribute. A status flag goes out with the next
// UpdateTimedModifiers, which rebuilds all five.
void ActorStats::RemoveModifiersOfKind(int kind) {
    for (int i = 0; i < kModifiers; ++i) {
        TimedModifier m = Modifier(i);
        if (m.kind == kind) {
            m.kind = 0;
            SetModifier(i, m);
        }
    }
}

void ActorStats::UpdateTimedModifiers(float dt) {
    // Flags are cleared here, then set for the statuses still running after their step. One that
    // ends in this call has kind 0 by then, so its flag stays 0.
    for (int f = 0; f < 5; ++f) Set(stats_id::kStatusFlags + f, 0);
    for (int i = 0; i < kModifiers; ++i) {
        TimedModifier m = Modifier(i);
        if (m.kind == 0) continue;
        // Poison costs a third of the level per tick in whole points: 10 at level 30, nothing
        // below level 3. Since m is a copy, its advanced clocks last only through SetModifier.
        StepTimedModifier(
            m, dt, [this](int attr, int64_t v) { Add(300 + attr, v); },
            [this] { Add(stats_id::kHealth, -static_cast<int64_t>(Word(stats_id::kLevel) / 3)); });
        if (IsStatusKind(m.kind)) Set(stats_id::kStatusFlags + m.kind - 4, 1);
        SetModifier(i, m);
    }
}

void ActorStats::ClearTimedModifiers() {
    for (int f = 0; f < 5; ++f) Set(stats_id::kStatusFlags + f, 0);
    for (int i = 0; i < kModifiers; ++i) {
        TimedModifier m = Modifier(i);
        m.kind = 0;
        m.elapsed = 0;
        SetModifier(i, m);
    }
}

// ---------------------------------------------------------------- energy

void ActorStats::AddEnergy(int amount) {
    Add(stats_id::kEnergy, amount);
    // The maximum is raised to at least 0 because std::clamp requires a lower bound no greater
    // than the upper one; AddMana does the same.
    Set(stats_id::kEnergy, std::clamp(Word(stats_id::kEnergy), 0, std::max(Word(stats_id::kMaxEnergy), 0)));
}

void ActorStats::AddMana(int amount) {
    Add(stats_id::kMana, amount);
    Set(stats_id::kMana, std::clamp(Word(stats_id::kMana), 0, std::max(Word(stats_id::kMaxMana), 0)));
}

void ActorStats::RegenerateEnergy(float dt) {
    using namespace stats_id;
    struct Clock {
        int clock, interval, amount, value;
    };
    const Clock clocks[] = {{kEnergyClock, kEnergyInterval, kEnergyRegen, kEnergy},
                            {kManaClock, kManaInterval, kManaRegen, kMana},
                            {kHealthClock, kHealthInterval, kHealthRegen, kHealth}};
    for (const Clock& c : clocks) {
        float t = WordFloat(c.clock) + dt;
        // The clock has to pass the interval and restarts at 0, so time beyond it is lost and a
        // call gives at most one portion per value.
        if (t > static_cast<float>(Word(c.interval))) {
            Add(c.value, Word(c.amount));
            t = 0;
        }
        SetWordFloat(c.clock, t);
    }
    ClampVitals();
}

bool ActorStats::CanPayWeaponCost() const {
    int set = Word(stats_id::kEquipSet);
    if (set < 0 || set >= kEquipmentSets) return true;
    int64_t mana = 0, energy = 0;
    for (int slot = 0; slot < 2; ++slot) {
        ItemSlot s = Equipment(set, slot);
        if (s.type < 1 || s.type > 11) continue;
        mana += s.manaCost;
        // Slot 1 costs 1.3 times its energy, cut to whole points: 15 becomes 19.
        energy += slot == 1 ? static_cast<int64_t>(s.energyCost * 1.3) : s.energyCost;
    }
    return Word(stats_id::kMana) >= mana && Word(stats_id::kEnergy) >= energy;
}

// ---------------------------------------------------------------- NpcStats

void NpcStats::LoadFromNpcTable(const NpcRecord& row) {
    for (int i = 0; i < kWords; ++i) words_[static_cast<size_t>(i)] = row.NumOrZero(i);
    for (TimedModifier& m : modifiers_) {
        m.kind = 0;
        m.elapsed = 0;
    }
}

int NpcStats::Reward(int base, int attackers, float share) const {
    // A single attacker earns base * share. With more, the factor is 1.1 plus 0.2 for each one
    // after the first: three attackers, base 100 and share 0.5 give 1.5 * 100 * 0.5 = 75.
    if (attackers <= 1) return Trunc(static_cast<double>(base) * share);
    return Trunc(((attackers - 1) * 0.2 + 1.1) * base * share);
}

int NpcStats::ExperienceReward(int attackers, float share) const {
    return Reward(Word(npc_word::kExperienceBase), attackers, share);
}

int NpcStats::MoneyReward(int attackers, float share) const {
    return Reward(Word(npc_word::kMoneyBase), attackers, share);
}

int32_t NpcStats::Resistance(int statusKind) const {
    if (!IsStatusKind(statusKind)) return 0;
    return Word(npc_word::kResistBase + 2 * (statusKind - 4));
}

bool NpcStats::AnyStatusModifierActive() const {
    for (const TimedModifier& m : modifiers_) {
        if (IsStatusKind(m.kind)) return true;
    }
    return false;
}

bool NpcStats::ModifierActiveOnWord(int word) const {
    for (const TimedModifier& m : modifiers_) {
        if (m.kind != 0 && m.attr == word) return true;
    }
    return false;
}

void NpcStats::AddTimedModifier(const TimedModifier& m) {
    if (m.kind == 0) {
        // Word 0 is left out because callers turn attributes at or below 200 into 0. The timed
        // path below accepts it, as status effects of a player's attack are stored with attr 0.
        if (m.attr > 0 && m.attr < kWords)
            SetWord(m.attr, static_cast<int32_t>(static_cast<int64_t>(Word(m.attr)) + m.amount));
        return;
    }
    // One running status blocks every new timed modifier, other statuses included; kind 0 changes
    // have already returned above and still apply.
    if (AnyStatusModifierActive()) return;
    if (m.attr < 0 || m.attr >= kWords) return;
    for (TimedModifier& entry : modifiers_) {
        if (entry.kind != 0) continue;
        if (m.kind == 1 || m.kind == 4)
            SetWord(m.attr, static_cast<int32_t>(static_cast<int64_t>(Word(m.attr)) + m.amount));
        entry = m;
        entry.elapsed = 0;
        entry.tick = 0;
        return;
    }
}

void NpcStats::RemoveModifiersOfKind(int kind) {
    for (TimedModifier& m : modifiers_) {
        if (m.kind == kind) m.kind = 0;
    }
}

void NpcStats::UpdateTimedModifiers(float dt) {
    status_.fill(0);
    for (TimedModifier& m : modifiers_) {
        if (m.kind == 0) continue;
        // Poison leaves 98 % of the health per tick, and truncation makes a positive health lose
        // at least one point: 1000 becomes 980 and 10 becomes 9.
        StepTimedModifier(
            m, dt, [this](int word, int64_t v) { SetWord(word, static_cast<int32_t>(Word(word) + v)); },
            [this] { SetWord(npc_word::kHealth, Trunc(Word(npc_word::kHealth) * 0.98)); });
        if (IsStatusKind(m.kind)) status_[static_cast<size_t>(m.kind - 4)] = 1;
    }
}

void NpcStats::ApplyItem(const GameDatabase* db, int type, int id) {
    ItemRecord item = GetItemRecord(db, type, id);
    for (int k = 0; item && k < 8; ++k) {
        EffectRow row = ReadRow(item, kItemRowBase + kRowStride * k);
        if (IsCureKind(row.kind)) {
            RemoveModifiersOfKind(row.kind - 7);
            continue;
        }
        // Only 201 to 299 name NPC words here, so an item's rows for player attributes are passed
        // over, and % 100 below equals - 200.
        if (row.attr < 201 || row.attr > 299) continue;
        int v = DrawItemRowValue(row.minimum, row.maximum);
        int word = row.attr % 100;
        if (row.kind == 0) {
            SetWord(word, static_cast<int32_t>(static_cast<int64_t>(Word(word)) + v));
        } else if (row.kind == 1 && !ModifierActiveOnWord(row.attr - 200)) {
            TimedModifier m;
            m.duration = row.duration;
            m.interval = row.interval;
            m.attr = row.attr - 200;
            m.kind = 1;
            m.amount = v;
            AddTimedModifier(m);
        }
    }
}
