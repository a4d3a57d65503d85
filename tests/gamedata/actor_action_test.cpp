/*
 * Pins the numbering of the actor actions and checks the helpers built on it, mostly while
 * compiling. A constexpr walk compares a hand-written table with the enum, and static assertions
 * then probe the conversion from numbers and the helpers that pick an action by index. The one
 * run-time test sweeps the yes/no predicates over a range of raw ids, so a misplaced range
 * boundary shows up with the predicate's name and the id.
 */
#include "gamedata/actor_action.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The ids travel in messages, snapshots and scripts: a renumbered name would
// make this client act out another action than its peers. The numbers are
// the action table's, written out here rather than taken from the enum.
struct Pinned {
    ActorAction name;
    int id;
};
constexpr Pinned kPinned[] = {
    {kActIdle, 0},           {kActWalk, 1},           {kActRun, 2},
    {kActJump, 3},           {kActTakeOff, 4},        {kActLand, 5},
    {kActFall, 6},           {kActClimbUp, 7},        {kActClimbDown, 8},
    {kActOnLadder, 9},       {kActClimbOff, 10},      {kActHoldMoveA, 11},
    {kActHoldMoveB, 12},     {kActHoldObject, 13},    {kActFaceTo, 14},
    {kActWalkTo, 15},        {kActRunTo, 16},         {kActTalking, 17},
    {kActStartTalk, 18},     {kActEmote, 19},         {kActLaunchEffects, 20},
    {kActArmedIdle, 21},     {kActArmedWalk, 22},     {kActAttack1, 23},
    {kActAttack2, 24},       {kActAttack3, 25},       {kActTargetAttack1, 26},
    {kActTargetAttack2, 27}, {kActTargetAttack3, 28}, {kActHit1, 29},
    {kActHit2, 30},          {kActHit3, 31},          {kActHeavyHit1, 32},
    {kActHeavyHit2, 33},     {kActHeavyHit3, 34},     {kActGuard, 35},
    {kActKnockDown, 36},     {kActVanish, 37},        {kActFadeOut, 38},
    {kActOneShot4, 39},      {kActOneShot5, 40},      {kActEnterDrop, 41},
    {kActEnterAppear, 42},   {kActEnterRise, 43},     {kActBlownAway, 44},
    {kActGetUpA, 45},        {kActGetUpB, 46},        {kActRevive, 47},
    {kActStanceChange, 48},  {kActCoast, 49},         {kActArmedApproach, 50},
    {kActRest, 51},          {kActKeepClip, 52},      {kActDefeated, 53},
    {kActItemWarp, 54},
};

// Each row must hold its own position as id and an enum value equal to it, so a gap, duplicate or
// swap fails. The final count ties the table to the enum's end: 55 rows match a last id of 54, and
// raising kActLast without adding a row fails too.
constexpr bool AllPinned() {
    int expected = 0;
    for (const Pinned& p : kPinned) {
        if (p.id != expected++ || static_cast<int>(p.name) != p.id) return false;
    }
    return expected == kActLast + 1;
}
static_assert(AllPinned(), "an action id moved: peers and scripts read these numbers");

static_assert(ActionFromId(0) == kActIdle && ActionFromId(kActLast) == kActLast);
// 1LL << 32 has zero in its low 32 bits, so narrowing it before the range check would turn it into
// kActIdle.
static_assert(!ActionFromId(-1) && !ActionFromId(kActLast + 1) && !ActionFromId(63) &&
                  !ActionFromId(1LL << 32),
              "a number outside the table names no action");

// The indexes count from zero: attack 2 is id 25, while targeted attack 0 is id 26.
static_assert(AttackAction(2) == kActAttack3 && TargetAttackAction(0) == kActTargetAttack1);
static_assert(HitAction(1) == kActHit2 && HeavyHitAction(2) == kActHeavyHit3);
static_assert(EntryAction(0) == kActEnterDrop && EntryAction(2) == kActEnterRise);

// Each predicate against the ids the message layouts list for it, over every
// value six bits can carry.
TEST(ActorActionTest, PredicatesCoverTheListedIds) {
    struct Case {
        const char* name;
        bool (*test)(int32_t);
        std::set<int> ids;
    };
    const Case cases[] = {
        {"targeted attack", IsTargetAttack, {26, 27, 28}},
        {"hit reaction", IsHitReaction, {29, 30, 31, 32, 33, 34}},
        {"heavy hit", IsHeavyHitReaction, {32, 33, 34}},
        {"reaction naming the attacker", IsReactionToAttacker, {29, 30, 31, 32, 33, 34, 35, 44}},
        {"hold", IsHoldAction, {11, 12, 13}},
        {"entry", IsEntryAction, {41, 42, 43}},
    };
    for (const Case& c : cases) {
        // Ids left out of a set must answer false, including -1 and the unused 55 to 63.
        for (int a = -1; a < 64; ++a) EXPECT_EQ(c.test(a), c.ids.count(a) == 1) << c.name << " " << a;
    }
}

}  // namespace
