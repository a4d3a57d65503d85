// What a statistics record may ask of the character that owns it. The
// character fills every hook and hands the record this object, so the record
// never names the character's class; a record without a character (the game
// server's records, the player record's working copy) has none.
#pragma once

#include <functional>

class ActorStats;

struct StatsOwner {
    // One of ActorIdentity's kinds (local player, remote player, trigger prop,
    // server character).
    std::function<int()> kind;
    // Re-applies the weapons of the record's active equipment set.
    std::function<void(ActorStats*)> wearSet;
    // Shows the weapon model of an equipped item in weapon slot 0 or 1.
    std::function<void(int slot, int itemType, int itemId)> showWeapon;
    std::function<void(int slot)> clearWeapon;
};
