// The local player as the world keeps it between its character's lives: its
// record and statistics, what it holds, the appearance entries it may choose
// and the status effects the game link sets. Owned by the world; others read
// it through GameWorld's accessors.
#pragma once

#include <cstdint>
#include <memory>

class ActorStats;
class ExchangeServices;
class HeldItemSource;
class PlayerRecord;

struct LocalPlayerSide {
    // What the player record reaches through; it outlives the record.
    std::unique_ptr<ExchangeServices> exchangeServices;
    std::unique_ptr<PlayerRecord> playerRecord;
    // The local player's statistics record; the world owns the one it makes
    // for the level, or points it at one it is handed.
    ActorStats* localStats = nullptr;
    // The stage prop slot the local player holds for push and pull, -1 none.
    int32_t heldProp = -1;
    // The held-icon answers when set, else the front end's icons; not owned.
    HeldItemSource* heldItems = nullptr;
    uint8_t appearance[8][6] = {};  // character-appearance table: 1 enabled
    // The local player's five status effects as the game link sets them;
    // effect 1 forbids attacking.
    int32_t statusFlags[5] = {};
    // How far ahead of the local player its facing point lies.
    float movementScale = 100.0f;
    int32_t turnSpeed = 1;
};
