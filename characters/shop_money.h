// Money that changes hands in a shop. Selling gives back 70 % of an item's
// price and buying it back costs the same amount; the screens' "can afford"
// test and the deduction itself go through these functions, so the test
// never passes for an amount the deduction would take the money below 0.
#pragma once

#include <cstdint>

class ActorStats;

// What the shop pays for an item of `price` and asks to buy it back: the
// whole part of price x 0.7f (69 for 100, 6 for 10); 0 for a price below 1.
// Every place that takes the 70 % share goes through this one rule.
int32_t ResalePrice(int32_t price);
// True when the record's money (attribute 327) covers `amount` (>= 0).
bool CanPayMoney(const ActorStats& stats, int32_t amount);
// Subtracts `amount` from the money when it covers it; false (money
// unchanged) when it does not or the amount is negative.
bool PayMoney(ActorStats& stats, int32_t amount);
