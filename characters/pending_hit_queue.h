// Hits and other reactions the server reports ahead of time wait here until
// they are due; taken records stay a while so that a repeated report of the
// same hit is recognised and ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/actor_action.h"

class Actor;

// What a pending record plays when it is due.
enum PendingHitKind : uint32_t {
    kHitTaken = 0,
    kHitGuarded = 1,
    kHitFollowUpAction = 2,
    kHitLevelUp = 3,  // the level-up effect
    kHitFallOrVanish = 4,
    kHitOtherAction = 5,
    kHitDamageNumber = 6,  // a red number only
    kHitMagic = 7,
    kHitHeavyMagic = 8,
};

struct PendingHit {
    uint32_t kind =
        0;  // a PendingHitKind: 0 hit, 1 guard, 4 fall or vanish, 5 other action; 2, 3, 6, 7, 8 follow-ups
    uint8_t play = 0;
    int32_t damage = 0;
    uint8_t health = 0;
    uint32_t seq = 0;
    ActorAction action = kActIdle;  // what the record shows; hits made here play none
    uint8_t effectParam = 0;
    Actor* source = nullptr;
    float delay = 0;
    float elapsed = 0;
    uint8_t consumed = 0;

    static PendingHit FromReaction(ActorAction action, uint8_t play, Actor* source, float delay, uint32_t seq,
                                   int damage, uint8_t health, uint8_t effectParam);
    static PendingHit Make(uint32_t kind, float delay, int damage, uint8_t health);
};

class PendingHitQueue {
  public:
    static constexpr float kKeepTime = 200.0f;

    PendingHitQueue() { hits_.reserve(16); }

    // With `check`, a record naming the same attacker, sequence and play flag
    // as a queued one (taken or not) is refused.
    bool AddUnique(const PendingHit& hit, bool check);
    void Tick(float dt);
    bool TakeDue(PendingHit& out);
    bool AllConsumed() const;
    void DropSource(const Actor* source);
    void Clear() { hits_.clear(); }

    size_t Size() const { return hits_.size(); }
    const PendingHit& At(size_t i) const { return hits_[i]; }

  private:
    std::vector<PendingHit> hits_;
};
