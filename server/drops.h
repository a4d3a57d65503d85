// What a dead monster leaves and earns: the drop roll over its spawn
// block's item and its enemy row's drop pairs, the shares of experience and
// money among the players who hurt it, and the check a player's own drop
// passes before the item leaves its record. Server thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/npc_stats.h"
#include "gamedata/game_database.h"

namespace gameserver {

struct DropCandidate {
    int type = 0, id = 0;
    bool permanent = false;  // never expires on the ground
};

// Rolls the drops of a monster with `characterNumber` (above 600: a boss,
// twice the chance and a chance of a better item).
std::vector<DropCandidate> RollMonsterDrops(const GameDatabase* db, const NpcRecord& row, int blockDropType,
                                            int blockDropId, int characterNumber);

struct RewardShare {
    int playerId = 0;
    int experience = 0;
    int money = 0;
};

// Shares by damage dealt; `damagePool` is the monster's maximum hit points
// plus its heals.
std::vector<RewardShare> ShareRewards(const NpcStats& stats, const std::vector<std::pair<int, int>>& damageBy,
                                      int damagePool);

// A player's drop: false (and the player keeps the item) when the item has no
// record or the player does not have one; money needs no record and is not
// taken here. `permanent` tells whether the item never expires.
bool TakeItemForDrop(const GameDatabase* db, ActorStats* player, int type, int id, bool& permanent);

// A player's use of an item: applied only when one was taken from its record.
bool UseOwnedItem(ActorStats& player, int type, int id);

}  // namespace gameserver
