#include "characters/shop_money.h"

#include <cmath>

#include "characters/actor_stats.h"

int32_t ResalePrice(int32_t price) {
    if (price < 1) return 0;
    // The share is the single-precision 0.7 (a hair below 0.7), multiplied
    // without rounding the product back to single precision: 100 gives 69
    // and 10 gives 6, as the shop has always paid.
    constexpr float kShare = 0.7f;
    return static_cast<int32_t>(std::trunc(static_cast<double>(price) * static_cast<double>(kShare)));
}

bool CanPayMoney(const ActorStats& stats, int32_t amount) {
    return amount >= 0 && stats.GetMoney() >= amount;
}

bool PayMoney(ActorStats& stats, int32_t amount) {
    if (!CanPayMoney(stats, amount)) return false;
    stats.ChangeMoney(2, amount);
    return true;
}
