/*
 * Decides whether a client's change to a player record goes through, and carries it out.
 * CheckSetAttr tests the request in a fixed order, and the first rule that refuses it supplies the
 * reason; a valid request for a word that no rule names is allowed, on the sender's own record or
 * another's. ApplySetAttr asks it first, changes the record only when allowed, and then trims an
 * addition that went past the maximum.
 */
#include "server/attr_guard.h"

#include "characters/actor_stats.h"
#include "server/guest_checks.h"

namespace gameserver {

namespace {

// The maximum word of a value a player may set for itself, 0 for none.
int MaximumOf(int id) {
    // The 0 also tells CheckSetAttr that the word is not bounded, so the result decides both the
    // limit and whether the word is closed to other players.
    switch (id) {
        case stats_id::kHealth:
            return stats_id::kMaxHealth;
        case stats_id::kMana:
            return stats_id::kMaxMana;
        case stats_id::kEnergy:
            return stats_id::kMaxEnergy;
        default:
            return 0;
    }
}

// The three maxima are listed too: if a client could set them, the limits on health, mana and
// energy would mean nothing.
bool ServerOwned(int id) {
    switch (id) {
        case stats_id::kDirty:
        case stats_id::kOwnerId:
        case stats_id::kLevelRow:
        case stats_id::kEquipSet:
        case stats_id::kKind:
        case stats_id::kFilenameFlag:
        case stats_id::kLevel:
        case stats_id::kExperience:
        case stats_id::kHealthRegen:
        case stats_id::kHealthInterval:
        case stats_id::kManaRegen:
        case stats_id::kManaInterval:
        case stats_id::kAttack:
        case stats_id::kDefence:
        case stats_id::kHitLevel:
        case stats_id::kEnergyRegen:
        case stats_id::kEnergyInterval:
        case stats_id::kCriticalFactor:
        case stats_id::kNextExperience:
        case stats_id::kMaxHealth:
        case stats_id::kMaxMana:
        case stats_id::kMaxEnergy:
            return true;
        default:
            break;
    }
    // Resistances, then the inventory, equipment and modifier words.
    return (id >= stats_id::kResistBase && id < stats_id::kResistBase + 10) || id >= stats_id::kInventory;
}

}  // namespace

AttrVerdict CheckSetAttr(const ActorStats& record, bool self, int id, int op, int32_t value,
                         const char** why) {
    const char* reason = nullptr;
    AttrVerdict verdict = AttrVerdict::kApply;
    const int maximum = MaximumOf(id);
    if (!ActorStats::IsPlainAttrId(id)) {
        reason = "not a number of the record";
    } else if (op < 0 || op > 2) {
        reason = "no such operation";
    } else if (ServerOwned(id)) {
        reason = "the server keeps it";
    } else if (!self && (maximum != 0 || id == stats_id::kMoney)) {
        reason = "only the player itself may change it";
    } else if (maximum != 0) {
        const int64_t max = record.GetAttr(maximum);
        // With a maximum of 100, setting 100 passes and 101 is refused, not lowered.
        if (op == 0 && (value < 0 || value > max)) {
            reason = "outside 0 to the maximum";
        } else if (op == 1) {
            // The cap applies to the sum, not to the amount added, so it is left to ApplySetAttr
            // after the change.
            verdict = AttrVerdict::kApplyCapped;
        }
    } else if (id == stats_id::kMoney) {
        // The server credits pick-ups and rewards itself, so a client's "add"
        // would count them twice. Shops and trades are settled by the client,
        // which then states its own purse outright; it never goes negative.
        if (op == 1)
            reason = "the server credits money itself";
        else if (op == 0 && value < 0)
            reason = "money below 0";
        else if (op == 0 && value > kMoneyCap)
            reason = "money past the cap";
    }
    // Refusal follows from the reason alone, so the reason handed back is null whenever the change
    // is allowed.
    if (reason != nullptr) verdict = AttrVerdict::kRefused;
    if (why != nullptr) *why = reason;
    return verdict;
}

bool ApplySetAttr(ActorStats& record, bool self, int id, int op, int32_t value, const char** why) {
    const AttrVerdict v = CheckSetAttr(record, self, id, op, value, why);
    if (v == AttrVerdict::kRefused) return false;
    record.ChangeAttr(id, op, value);
    if (v == AttrVerdict::kApplyCapped) {
        // Health 90 with a maximum of 100 and 30 added stands at 120 here, and the second change
        // sets it to 100.
        const int max = record.GetAttr(MaximumOf(id));
        if (record.GetAttr(id) > max) record.ChangeAttr(id, 0, max);
    }
    return true;
}

}  // namespace gameserver
