// MsgWorldSnapshot (server code 6) as a plain record: the local player's own
// state, every entity in view and the tagged records that ride along. The
// decoder reads the whole message into the record and touches nothing else,
// so a message that does not read whole changes nothing; the protocol client
// applies the record afterwards. Also the reliable records the snapshot
// carries (event batch, id list, ground items, item references) as records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/bit_packet.h"
#include "link/event_batches.h"
#include "link/snapshot_record.h"
#include "link/sync_channels.h"

namespace gamelink {

// Tags of the records after the entities.
enum SnapshotTag : uint8_t {
    kSnapTagIdList = 0,
    kSnapTagGroundItems = 1,
    kSnapTagScores = 3,
    kSnapTagGameTime = 4,
    kSnapTagDamage = 5,
    kSnapTagReward = 6,
    kSnapTagItemRefAck = 9,
    kSnapTagItemRef = 10,
};

struct SnapshotLocal {
    ActorAction action = kActIdle;     // u6
    uint32_t serial = 0;               // u8
    std::array<uint32_t, 3> vitals{};  // u20 health, mana, energy
    uint8_t flags = 0;                 // five status bits
    int32_t hitCount = 0;              // u2
    std::array<SnapshotHit, 3> hits{};
    uint8_t holdFlag = 0;                // actions 11..13 only
    std::optional<EventBatch> events;    // u1 then the batch
    std::optional<uint32_t> requestAck;  // u1 then u2
    bool operator==(const SnapshotLocal&) const = default;
};

struct SnapshotEntity {
    SnapshotRecord record;                // kind, id, action, position, hits...
    uint8_t flags = 0;                    // five status bits
    std::array<uint32_t, 3> fractions{};  // players: u7 health, mana, energy
    bool inView = true;                   // players: nothing more follows when 0
    uint32_t heading8 = 0;                // the raw u8 heading
    bool operator==(const SnapshotEntity&) const = default;
};

struct SnapshotScore {
    uint32_t id = 0;               // u16
    uint32_t a = 0, b = 0, c = 0;  // u10 each
    bool operator==(const SnapshotScore&) const = default;
};

// One tagged record; `tag` says which fields count.
struct SnapshotTagged {
    uint8_t tag = 0;
    IdListRecord idList;          // 0
    GroundItemBlock groundItems;  // 1
    float gameTime = 0;           // 4
    uint32_t sequence = 0;        // 5, 6, 9 (u2)
    uint32_t delay = 0;           // 5: u7
    uint32_t amount = 0;          // 5: u12 damage; 6: u11 experience
    uint32_t money = 0;           // 6: u14
    ItemRefRecord itemRef;        // 10
    bool operator==(const SnapshotTagged&) const;
};

struct WorldSnapshot {
    uint32_t stamp = 0;  // u9
    uint32_t scene = 0;  // u8
    SnapshotLocal local;
    std::vector<SnapshotEntity> entities;  // at most 31
    std::vector<SnapshotTagged> tagged;    // in message order, scores excepted
    bool hasScores = false;                // tag 3 ends the message
    std::vector<SnapshotScore> scores;
    bool operator==(const WorldSnapshot&) const = default;
};

// Reads the message after its code. Nothing but the result is touched.
std::optional<WorldSnapshot> DecodeWorldSnapshot(BitPacket& packet);
// Writes the whole message, code included.
bool EncodeWorldSnapshot(const WorldSnapshot& snapshot, BitPacket& packet);
// Everything after the time stamp: scene number, own state, entities and
// the tagged records.
bool EncodeSnapshotBody(const WorldSnapshot& snapshot, BitPacket& packet);

// The parts of the body on their own: a hit list (the own player's and each
// entity's), one entity record, and what follows an entity's hits.
bool EncodeSnapshotHits(BitPacket& packet, int32_t count, const std::array<SnapshotHit, 3>& hits);
bool EncodeSnapshotEntity(const SnapshotEntity& entity, BitPacket& packet);
// What follows an entity's hits, by its action and kind.
bool EncodeSnapshotActionPart(const SnapshotRecord& record, BitPacket& packet);

}  // namespace gamelink
