/*
 * Queues reaction records in arrival order and hands each out once its delay has run down.
 * AddUnique puts a record in, Tick ages it and TakeDue returns a copy, marking the queued one
 * consumed instead of erasing it. That consumed entry is what AddUnique matches a late repeat
 * against.
 */
#include "characters/pending_hit_queue.h"

#include <algorithm>

#include "gamedata/actor_action.h"

PendingHit PendingHit::FromReaction(ActorAction action, uint8_t play, Actor* source, float delay,
                                    uint32_t seq, int damage, uint8_t health, uint8_t effectParam) {
    PendingHit h;
    h.play = play;
    h.source = source;
    h.delay = delay;
    h.seq = seq;
    h.health = health;
    h.effectParam = effectParam;
    h.action = action;
    h.damage = damage;
    if (IsHitReaction(action) || action == kActBlownAway) {
        h.kind = 0;
    } else if (action == kActGuard) {
        h.kind = 1;
        h.damage = 0;
    } else if (action == kActKnockDown || action == kActVanish || action == kActDefeated) {
        h.kind = 4;
    } else {
        h.kind = 5;
    }
    return h;
}

PendingHit PendingHit::Make(uint32_t kind, float delay, int damage, uint8_t health) {
    PendingHit h;
    h.kind = kind;
    h.delay = delay;
    h.damage = damage;
    h.health = health;
    return h;
}

bool PendingHitQueue::AddUnique(const PendingHit& hit, bool check) {
    // Records from Make share a null source, sequence 0 and play 0, so with the check on, a second
    // would be refused while the first is queued.
    if (check) {
        // Two attackers may use the same 8-bit sequence value: the attacker
        // is part of what makes a report a repeat.
        for (const PendingHit& h : hits_) {
            if (h.source == hit.source && h.seq == hit.seq && h.play == hit.play) return false;
        }
    }
    hits_.push_back(hit);
    return true;
}

void PendingHitQueue::Tick(float dt) {
    for (PendingHit& h : hits_) {
        h.delay -= dt;
        h.elapsed += dt;
    }
    // Age counts from queueing, not from taking: a record taken at 30 stays about 170 units more.
    // An untaken one is never dropped here.
    hits_.erase(std::remove_if(hits_.begin(), hits_.end(),
                               [](const PendingHit& h) { return h.consumed && h.elapsed >= kKeepTime; }),
                hits_.end());
}

// Returns the earliest queued due record, not the most overdue; call until false to drain.
bool PendingHitQueue::TakeDue(PendingHit& out) {
    for (PendingHit& h : hits_) {
        if (!h.consumed && h.delay <= 0) {
            h.consumed = 1;
            out = h;
            return true;
        }
    }
    return false;
}

bool PendingHitQueue::AllConsumed() const {
    return std::all_of(hits_.begin(), hits_.end(), [](const PendingHit& h) { return h.consumed != 0; });
}

void PendingHitQueue::DropSource(const Actor* source) {
    hits_.erase(std::remove_if(hits_.begin(), hits_.end(),
                               [source](const PendingHit& h) { return h.source == source; }),
                hits_.end());
}
