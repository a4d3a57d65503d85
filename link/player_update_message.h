// MsgPlayerUpdate (client code 3) as a plain record: the fixed part and the
// action part, the request batch and event acknowledgement, the camera and
// the tagged records. The server decodes the whole message before it changes
// anything of its player, so an update cut short changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "link/bit_packet.h"
#include "link/event_batches.h"
#include "link/game_messages.h"
#include "link/sync_channels.h"

namespace gamelink {

// Tag 2: the scene object the player holds.
struct HeldObjectReport {
    uint32_t slot = 0;  // u6
    Vec3f pos;
    uint32_t facing = 0;            // dir8
    ActorAction action = kActIdle;  // u6; the reader takes only those the table names
    uint32_t clip = 0;              // u7, action 19 only
    bool operator==(const HeldObjectReport&) const = default;
};

// One tagged record; `tag` says which fields count.
struct UpdateTagged {
    uint8_t tag = 0;
    uint32_t value = 0;         // 0: u8 sequence; 5, 6, 10: u2 sequence; 8: u8 value
    GroundItemAck groundItems;  // 1
    HeldObjectReport held;      // 2
    ItemRefRecord itemRef;      // 9
    bool operator==(const UpdateTagged&) const;
};

struct PlayerUpdateRecord {
    PlayerUpdateHead head;
    std::optional<RequestBatch> requests;  // u1 then the batch
    std::optional<uint32_t> eventAck;      // u1 then u2
    CameraRecord camera;
    std::vector<UpdateTagged> tagged;  // in message order; tags that carry nothing are not kept
};

// Reads the message after its code; nothing but the result is touched.
std::optional<PlayerUpdateRecord> DecodePlayerUpdate(BitPacket& packet);
// Writes the whole message, code included.
bool EncodePlayerUpdate(const PlayerUpdateRecord& update, BitPacket& packet);

bool operator==(const PlayerUpdateHead& a, const PlayerUpdateHead& b);
bool operator==(const CameraRecord& a, const CameraRecord& b);
bool operator==(const PlayerUpdateRecord& a, const PlayerUpdateRecord& b);

}  // namespace gamelink
