// One entity of a world snapshot as the snapshot reader hands it to the
// networked world: a player, a scene object or a server character with its
// position, action and the hits it receives.
#pragma once

#include <cstdint>

struct SnapshotHit {
    uint8_t firstFlag = 0;
    int32_t reaction = 0;  // the reaction action
    uint8_t secondFlag = 0;
    float signedValue = 0.0f;
    uint8_t value = 0;
    int32_t damage = 0;
    uint32_t attacker = 0xFFFF;  // entity id
};

struct SnapshotRecord {
    static constexpr int kMaxTargets = 4, kMaxHits = 3;
    enum Kind : int32_t { kPlayer = 1, kSceneObject = 2, kNpc = 3 };

    uint32_t timeStamp = 0;
    int32_t kind = kPlayer;
    uint32_t id = 0xFFFF;
    int32_t characterNumber = 0;
    int32_t action = 0;
    float position[3] = {};
    float heading = 0.0f;  // radians
    int32_t clip = 0;
    int32_t stance = 0;
    uint8_t characterByte = 0;  // a server character's plate fill, 0 when down
    float frame = 0.0f;
    int32_t heldIndex = -1;
    float heldPosition[3] = {};
    uint8_t serial = 0;
    int32_t targetCount = 0;
    uint32_t targets[kMaxTargets] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    float jump[2] = {};  // vertical speed and height of a jump
    int32_t hitCount = 0;
    SnapshotHit hits[kMaxHits];
};
