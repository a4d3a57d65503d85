#include "characters/shop_money.h"

#include "characters/actor_stats.h"

int32_t ResalePrice(int32_t price) {
    if (price < 1) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(price) * 7 / 10);
}

bool CanPayMoney(const ActorStats& stats, int32_t amount) {
    return amount >= 0 && stats.GetMoney() >= amount;
}

bool PayMoney(ActorStats& stats, int32_t amount) {
    if (!CanPayMoney(stats, amount)) return false;
    stats.ChangeMoney(2, amount);
    return true;
}
