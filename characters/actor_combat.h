// What one character fights with and against: its health and whether it
// may be targeted, the characters its attack aims at (up to kMaxTargets,
// each with the hit point struck), the one it holds on to, the one whose hit
// it reacts to, those its part effects play on, whether it may strike in
// melee, and the records its three attack stages use (attack flags, item
// records, magic numbers). Owned by its Actor; the pointers are to other
// live actors, which Forget drops when one goes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "gamedata/game_database.h"

class Actor;

class ActorCombat {
  public:
    static constexpr int kMaxTargets = 4;
    struct Target {
        Actor* actor = nullptr;
        int32_t hitPoint = -1;
    };

    int32_t TargetCount() const { return targetCount_; }
    const Target& TargetAt(int i) const { return targets_[i]; }
    bool HasTargets() const { return targetCount_ > 0; }
    void ClearTargets() {
        targetCount_ = 0;
        for (Target& t : targets_) t = Target{};
    }
    // Beyond kMaxTargets a target is dropped.
    void AddTarget(Target t) {
        if (targetCount_ < kMaxTargets) targets_[targetCount_++] = t;
    }

    Actor* HeldTarget() const { return held_; }
    // Its attacks aim at `target` (null lets go).
    void LockOn(Actor* target) { held_ = target; }
    Actor* HitSource() const { return hitSource_; }
    // It reacts to a hit by `attacker`: the reaction faces and follows it.
    void HitBy(Actor* attacker) { hitSource_ = attacker; }
    // The characters the part effects it launches play on, once its launch
    // clip ends.
    const std::vector<Actor*>& PartEffectTargets() const { return partTargets_; }
    void AimPartEffects(std::vector<Actor*> targets) { partTargets_ = std::move(targets); }
    int32_t Health() const { return health_; }
    void SetHealth(int32_t v) { health_ = v; }
    // A script changes its health: `op` 0 sets it to `value`, 1 adds, 2
    // subtracts; the sum stops at the ends of the range instead of wrapping.
    // Another op changes nothing.
    void ChangeHealth(int op, int32_t value) {
        int64_t v = health_;
        if (op == 0)
            v = value;
        else if (op == 1)
            v += value;
        else if (op == 2)
            v -= value;
        health_ = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    // Others' attacks may pick it; off while it is down or gone.
    int32_t Targetable() const { return targetable_; }
    void SetTargetable(int32_t v) { targetable_ = v; }
    int32_t CanMelee() const { return canMelee_; }
    // No melee attack starts while it carries and aims; AllowMelee ends that.
    void HoldOffMelee() { canMelee_ = 0; }
    void AllowMelee() { canMelee_ = 1; }

    // The three attack stages: flag 0x100 launches projectiles.
    uint32_t AttackFlag(int i) const { return attackFlags_[i]; }
    void SetAttackFlag(int i, uint32_t v) { attackFlags_[i] = v; }
    const DbRecord& AttackRecord(int i) const { return attackRecords_[i]; }
    void SetAttackRecord(int i, DbRecord v) { attackRecords_[i] = v; }
    int32_t MagicRecord(int i) const { return magicRecords_[i]; }
    // The magic record attack stage `stage` (0..2) plays, as the effect
    // system found it in the weapon's or skill's effect text; 0 none.
    void UseMagicForStage(int stage, int32_t record) { magicRecords_[stage] = record; }

    // A character made anew: no targets, none held, no hit source, may
    // strike and be struck; its health stays.
    void ResetForCreate() {
        ClearTargets();
        held_ = hitSource_ = nullptr;
        canMelee_ = targetable_ = 1;
    }
    // What Forget dropped that the owner's action depends on.
    struct Forgotten {
        bool targetsEmptied = false;
        bool hitSource = false;
    };
    // Drops `gone` wherever it is named; the remaining targets keep their order.
    Forgotten Forget(const Actor* gone) {
        Forgotten out;
        if (held_ == gone) held_ = nullptr;
        int n = 0;
        for (int i = 0; i < targetCount_ && i < kMaxTargets; ++i) {
            if (targets_[i].actor != gone) targets_[n++] = targets_[i];
        }
        out.targetsEmptied = targetCount_ > 0 && n == 0;
        for (int i = n; i < kMaxTargets; ++i) targets_[i] = Target{};
        targetCount_ = n;
        partTargets_.erase(std::remove(partTargets_.begin(), partTargets_.end(), gone), partTargets_.end());
        if (hitSource_ == gone) {
            hitSource_ = nullptr;
            out.hitSource = true;
        }
        return out;
    }

  private:
    int32_t targetCount_ = 0;
    Target targets_[kMaxTargets];
    Actor* held_ = nullptr;
    Actor* hitSource_ = nullptr;
    std::vector<Actor*> partTargets_;
    int32_t health_ = 100;
    int32_t targetable_ = 1;
    int32_t canMelee_ = 1;
    uint32_t attackFlags_[3] = {};
    DbRecord attackRecords_[3];
    int32_t magicRecords_[3] = {};
};
