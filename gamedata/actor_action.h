// The numbered actions of a character. The same ids travel in the game
// link's messages and snapshots and in scripts, so the client's actors, the
// stage, the link and the server all name them from here.
#pragma once

#include <cstdint>
#include <optional>

enum ActorAction : int32_t {
    kActIdle = 0,
    kActWalk = 1,
    kActRun = 2,
    kActJump = 3,
    kActTakeOff = 4,
    kActLand = 5,
    kActFall = 6,
    kActClimbUp = 7,
    kActClimbDown = 8,
    kActOnLadder = 9,
    kActClimbOff = 10,
    kActHoldMoveA = 11,
    kActHoldMoveB = 12,
    kActHoldObject = 13,
    kActFaceTo = 14,
    kActWalkTo = 15,
    kActRunTo = 16,
    kActTalking = 17,
    kActStartTalk = 18,
    kActEmote = 19,
    kActLaunchEffects = 20,
    kActArmedIdle = 21,
    kActArmedWalk = 22,
    kActAttack1 = 23,
    kActAttack2 = 24,
    kActAttack3 = 25,
    kActTargetAttack1 = 26,
    kActTargetAttack2 = 27,
    kActTargetAttack3 = 28,
    kActHit1 = 29,
    kActHit2 = 30,
    kActHit3 = 31,
    kActHeavyHit1 = 32,
    kActHeavyHit2 = 33,
    kActHeavyHit3 = 34,
    kActGuard = 35,
    kActKnockDown = 36,
    kActVanish = 37,
    kActFadeOut = 38,
    kActOneShot4 = 39,
    kActOneShot5 = 40,
    kActEnterDrop = 41,
    kActEnterAppear = 42,
    kActEnterRise = 43,
    kActBlownAway = 44,
    kActGetUpA = 45,
    kActGetUpB = 46,
    kActRevive = 47,
    kActStanceChange = 48,
    kActCoast = 49,
    kActArmedApproach = 50,
    kActRest = 51,
    kActKeepClip = 52,
    kActDefeated = 53,
    kActItemWarp = 54,
};

// The last id; ids above it are ignored. Every id fits the six bits the link
// carries it in.
constexpr ActorAction kActLast = kActItemWarp;
static_assert(kActLast < 64, "action ids travel in six bits");

// The action a number read off the link or from a file names, or none for a
// number outside the table. Numbers become actions here, where they are
// decoded, and nowhere else.
constexpr std::optional<ActorAction> ActionFromId(int64_t id) {
    if (id < kActIdle || id > kActLast) return std::nullopt;
    return static_cast<ActorAction>(id);
}

constexpr bool IsActionIn(int32_t a, ActorAction first, ActorAction last) {
    return a >= first && a <= last;
}

// The three attack stages (0..2): the swing without a locked target, the
// swing at locked targets, and the normal and heavy hit reactions to it.
constexpr ActorAction AttackAction(int32_t stage) {
    return static_cast<ActorAction>(kActAttack1 + stage);
}
constexpr ActorAction TargetAttackAction(int32_t stage) {
    return static_cast<ActorAction>(kActTargetAttack1 + stage);
}
constexpr ActorAction HitAction(int32_t stage) {
    return static_cast<ActorAction>(kActHit1 + stage);
}
constexpr ActorAction HeavyHitAction(int32_t stage) {
    return static_cast<ActorAction>(kActHeavyHit1 + stage);
}
// The three entrance poses (0..2) of a character that rises into the scene.
constexpr ActorAction EntryAction(int32_t pose) {
    return static_cast<ActorAction>(kActEnterDrop + pose);
}

// An attack at locked targets (26..28).
constexpr bool IsTargetAttack(int32_t a) {
    return IsActionIn(a, kActTargetAttack1, kActTargetAttack3);
}
// A hit reaction, normal or heavy (29..34).
constexpr bool IsHitReaction(int32_t a) {
    return IsActionIn(a, kActHit1, kActHeavyHit3);
}
// A heavy hit reaction (32..34): a hit from behind, which leaves the
// character facing away from the attacker.
constexpr bool IsHeavyHitReaction(int32_t a) {
    return IsActionIn(a, kActHeavyHit1, kActHeavyHit3);
}
// The reactions whose record names the attacker: the hits, the guard and
// being blown away (29..35, 44).
constexpr bool IsReactionToAttacker(int32_t a) {
    return IsActionIn(a, kActHit1, kActGuard) || a == kActBlownAway;
}
// Holding or moving a push-pull object (11..13).
constexpr bool IsHoldAction(int32_t a) {
    return IsActionIn(a, kActHoldMoveA, kActHoldObject);
}
// The entrance of a character that has not appeared yet (41..43).
constexpr bool IsEntryAction(int32_t a) {
    return IsActionIn(a, kActEnterDrop, kActEnterRise);
}
