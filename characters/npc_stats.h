// The game server's statistics record of a non-player character: the 97
// values of its enemy-attribute row, five status flags and 30 timed
// modifiers whose `attr` is a word index.
#pragma once

#include <array>
#include <cstdint>

#include "characters/actor_stats.h"

namespace npc_word {
constexpr int kExperienceBase = 10;
constexpr int kMaxHealth = 12;
constexpr int kMoneyBase = 16;
constexpr int kHealth = 51;
constexpr int kAttack = 57;
constexpr int kDefence = 58;
constexpr int kHitLevel = 59;
constexpr int kResistBase = 67;  // 67, 69, ... 75 for status kinds 4..8
}  // namespace npc_word

class NpcStats {
  public:
    static constexpr int kWords = 97;
    static constexpr int kModifiers = 30;

    NpcStats() = default;

    void LoadFromNpcTable(const NpcRecord& row);
    int ExperienceReward(int attackers, float share) const;
    int MoneyReward(int attackers, float share) const;
    void UpdateTimedModifiers(float dt);
    // Item `type`/`id` of `db` used on the character.
    void ApplyItem(const GameDatabase* db, int type, int id);
    void AddTimedModifier(const TimedModifier& m);
    void RemoveModifiersOfKind(int kind);

    int32_t Word(int i) const { return (i >= 0 && i < kWords) ? words_[static_cast<size_t>(i)] : 0; }
    void SetWord(int i, int32_t v) {
        if (i >= 0 && i < kWords) words_[static_cast<size_t>(i)] = v;
    }
    int32_t StatusFlag(int i) const { return (i >= 0 && i < 5) ? status_[static_cast<size_t>(i)] : 0; }
    const TimedModifier& Modifier(int i) const { return modifiers_[static_cast<size_t>(i)]; }
    // The resistance to status kind 4..8, 0 for other kinds.
    int32_t Resistance(int statusKind) const;

  private:
    int Reward(int base, int attackers, float share) const;
    bool AnyStatusModifierActive() const;
    bool ModifierActiveOnWord(int word) const;

    std::array<int32_t, kWords> words_{};
    std::array<int32_t, 5> status_{};
    std::array<TimedModifier, kModifiers> modifiers_{};
};
