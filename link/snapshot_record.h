// One entity of a world snapshot as the protocol client read it, handed to
// the networked world to move, act and hit the matching character.
#pragma once

#include <array>
#include <cstdint>

#include "gamedata/actor_action.h"

namespace gamelink {

// What a snapshot record moves; the reader tells them apart by their fields.
enum class EntityKind : int32_t {
    kNone = 0,
    kPlayer = 1,
    kSceneObject = 2,
    kNpc = 3,
};

// Entity ids on the wire (u16): bit 15 names a non-player character or
// monster, bit 14 alone a placed character or scene object (0x4000 + its
// slot), anything else a player (the link's client id).
constexpr uint32_t kNpcIdBit = 0x8000;
constexpr uint32_t kSceneObjectIdBit = 0x4000;
constexpr bool IsNpcId(uint32_t id) {
    return (id & kNpcIdBit) != 0;
}
constexpr bool IsSceneObjectId(uint32_t id) {
    return !IsNpcId(id) && (id & kSceneObjectIdBit) != 0;
}
constexpr bool IsPlayerId(uint32_t id) {
    return (id & (kNpcIdBit | kSceneObjectIdBit)) == 0;
}
constexpr uint32_t SceneObjectId(uint32_t slot) {
    return kSceneObjectIdBit + slot;
}

struct SnapshotHit {
    uint8_t first = 0;                // u1
    ActorAction reaction = kActIdle;  // u6 reaction action
    uint8_t second = 0;               // u1
    float value = 0;                  // s7
    uint8_t health = 0;               // u8
    int32_t damage = 0;               // s12
    uint32_t attacker = 0;            // u16 entity id
    bool operator==(const SnapshotHit&) const = default;
};

struct SnapshotRecord {
    static constexpr int kMaxTargets = 4;
    static constexpr int kMaxHits = 3;

    uint32_t stamp = 0;
    EntityKind kind = EntityKind::kNone;
    uint32_t id = 0;
    int32_t character = 0;
    ActorAction action = kActIdle;  // the reader refuses a number no action has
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
