// One entity of a world snapshot as the protocol client read it, handed to
// the networked world to move, act and hit the matching character.
#pragma once

#include <array>
#include <cstdint>

namespace gamelink {

struct SnapshotHit {
    uint8_t first = 0;      // u1
    int32_t reaction = 0;   // u6 reaction action
    uint8_t second = 0;     // u1
    float value = 0;        // s7
    uint8_t health = 0;     // u8
    int32_t damage = 0;     // s12
    uint32_t attacker = 0;  // u16 entity id
    bool operator==(const SnapshotHit&) const = default;
};

struct SnapshotRecord {
    static constexpr int kMaxTargets = 4;
    static constexpr int kMaxHits = 3;

    uint32_t stamp = 0;
    int32_t kind = 0;  // 1 player, 2 scene object, 3 non-player character
    uint32_t id = 0;
    int32_t character = 0;
    int32_t action = 0;
    float position[3] = {};
    float heading = 0;  // radians
    int32_t clip = 0;
    int32_t stance = 0;
    uint8_t health = 0;  // non-player characters: the plate's fraction of 255
    float frame = 0;
    int32_t heldIndex = -1;
    float heldPosition[3] = {};
    uint8_t serial = 0;
    int32_t targetCount = 0;
    std::array<uint32_t, kMaxTargets> targets{};
    float jump[2] = {};
    int32_t hitCount = 0;
    std::array<SnapshotHit, kMaxHits> hits{};
    bool operator==(const SnapshotRecord&) const = default;
};

// Radians per step of an 8-bit heading.
constexpr float kHeadingStep = 0.024639944f;

// A game time in seconds from the wire: a value no clock holds (not finite,
// negative, beyond 32 bits) is no limit, 0.
inline int32_t GameTimeSeconds(float t) {
    if (!(t > 0.0f) || !(t < 2147483520.0f)) return t >= 2147483520.0f ? INT32_MAX : 0;
    return static_cast<int32_t>(t);
}

}  // namespace gamelink
