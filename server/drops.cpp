/*
 * Rolls what a monster leaves, divides its reward by damage, and takes an item from a player's
 * record when it is dropped or used. The functions share no state: the database, the enemy row and
 * the player's record come in as arguments, and results go back as lists or flags. Placing an item
 * on the ground or paying a share is left to the caller.
 */
#include "server/drops.h"

#include <platform/sys.h>

namespace gameserver {

std::vector<DropCandidate> RollMonsterDrops(const GameDatabase* db, const NpcRecord& row, int blockDropType,
                                            int blockDropId, int characterNumber) {
    const bool boss = characterNumber > 600;
    const int64_t k = boss ? 4 : 2;
    std::vector<std::pair<int, int>> pairs{{blockDropType, blockDropId}};
    // Four pairs lie in columns 38 to 45 and five in 77 to 86; with the block's own pair up to ten
    // items roll independently, so one kill can leave several.
    for (int c = 38; c <= 44; c += 2) pairs.push_back({row.Num(c), row.Num(c + 1)});
    for (int c = 77; c <= 85; c += 2) pairs.push_back({row.Num(c), row.Num(c + 1)});
    std::vector<DropCandidate> out;
    for (auto [type, id] : pairs) {
        if (type == 0 || id == 0) continue;
        ItemRecord rec = GetItemRecord(db, type, id);
        if (!rec) continue;
        int64_t w = rec.Num(9);
        // With weight 100 and k 2, 6553600 must exceed the random number times 10000, so 0 to 655
        // pass, about 2 percent over 0 to 32767. The 64-bit product is needed: weight 32768 with k
        // 2 already reaches 2 to the 31st.
        if (!(w * k * 32768 > static_cast<int64_t>(plat::Rand()) * 10000)) continue;
        if (boss && type >= 0 && type <= 17) {
            int q = plat::Rand() * 10000 / 32767;
            int better = q > 9500 ? id + 200 : q > 8500 ? id + 100 : id;
            // If id + 200 has no record the plain id stays; id + 100 is not tried in its place.
            if (better != id && GetItemRecord(db, type, better)) {
                id = better;
                // The record is read again because the permanent flag below must come from the
                // better item.
                rec = GetItemRecord(db, type, id);
            }
        }
        out.push_back({type, id, rec.Num(10) == 1});
    }
    return out;
}

std::vector<RewardShare> ShareRewards(const NpcStats& stats, const std::vector<std::pair<int, int>>& damageBy,
                                      int damagePool) {
    std::vector<RewardShare> out;
    const int attackers = static_cast<int>(damageBy.size());
    for (auto [player, damage] : damageBy) {
        // A pool of zero would divide by zero: the whole reward goes round.
        float share = damagePool > 0 ? static_cast<float>(damage) / static_cast<float>(damagePool) : 1.0f;
        out.push_back(
            {player, stats.ExperienceReward(attackers, share), stats.MoneyReward(attackers, share)});
    }
    return out;
}

bool TakeItemForDrop(const GameDatabase* db, ActorStats* player, int type, int id, bool& permanent) {
    permanent = false;
    // This type leaves before the lookup, with permanent false and the player's record untouched.
    if (type == 26) return true;
    ItemRecord rec = GetItemRecord(db, type, id);
    // The record is checked before the item leaves the player, so an item
    // the server cannot put down stays where it was.
    if (!rec) return false;
    permanent = rec.Num(10) == 1;
    // A null player skips the taking and the drop still succeeds.
    if (player && player->TakeOneItem(type, id) != 0) return false;
    return true;
}

bool UseOwnedItem(ActorStats& player, int type, int id) {
    // The test for id 0 comes first, so an empty slot never reaches the record.
    if (id == 0 || player.TakeOneItem(type, id) != 0) return false;
    player.ApplyItemEffects(type, id);
    return true;
}

}  // namespace gameserver
