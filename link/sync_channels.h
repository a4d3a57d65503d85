// Changes that must reach the other side exactly once although they ride in
// unreliable messages: removed characters' ids (tag 0), ground items
// appearing and disappearing (tag 1) and item references (tags 9 and 10).
// The sender writes its pending record into every carrier message until the
// matching acknowledgement comes back the other way; there is no timer.
// Each end belongs to one thread; nothing here is locked.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "link/bit_packet.h"
#include "link/game_messages.h"

namespace gamelink {

enum SyncTag : uint8_t { kSyncIdList = 0, kSyncGroundItems = 1, kSyncItemUse = 9, kSyncItemRef = 10 };

// The records as they travel, after their tag. Decoding touches nothing
// but the result; the receiving end applies a decoded record.
struct IdListRecord {
    uint32_t sequence = 0;      // u8
    std::vector<uint16_t> ids;  // u4 count
    bool operator==(const IdListRecord&) const = default;
};
std::optional<IdListRecord> DecodeIdList(BitPacket& packet);
bool EncodeIdList(const IdListRecord& record, BitPacket& packet);

struct GroundItemRecord;
struct GroundItemBlock;
std::optional<GroundItemBlock> DecodeGroundItems(BitPacket& packet);
bool EncodeGroundItems(const GroundItemBlock& block, BitPacket& packet);

// The ground-item acknowledgement: the ids of both lists still known.
struct GroundItemAck {
    std::vector<uint32_t> appearances;  // u4 count, u12 ids
    std::vector<uint32_t> removals;
    bool operator==(const GroundItemAck&) const = default;
};
std::optional<GroundItemAck> DecodeGroundItemAck(BitPacket& packet);
bool EncodeGroundItemAck(const GroundItemAck& ack, BitPacket& packet);

struct ItemRefRecord {
    uint32_t sequence = 0;  // u2
    uint32_t type = 0;      // u5
    uint32_t id = 0;        // u13
    bool operator==(const ItemRefRecord&) const = default;
};
std::optional<ItemRefRecord> DecodeItemRef(BitPacket& packet);
bool EncodeItemRef(const ItemRefRecord& record, BitPacket& packet);

// ---- Id lists (server to client) ----

class IdListSender {
  public:
    static constexpr size_t kMaxPerRecord = 10;
    // Ids waiting at most; beyond this the oldest are the client's problem
    // no longer (a client that never acknowledges cannot grow the server).
    static constexpr size_t kMaxPending = 1024;

    void Push(uint16_t id);
    // Tag, sequence, count and ids; nothing when no id is pending.
    bool Write(BitPacket& snapshot);
    // The record Write sends (after its tag), starting a new one when none
    // is in flight; nothing when no id is pending.
    std::optional<IdListRecord> Next();
    // After the tag: the 8-bit sequence.
    bool ReadAck(BitPacket& update);
    void ApplyAck(uint32_t sequence);
    void Reset();
    size_t Pending() const { return pending_.size(); }

  private:
    std::vector<uint16_t> pending_;
    int sequence_ = -1;
    size_t inFlight_ = 0;
};

class IdListReceiver {
  public:
    // After the tag.
    bool Read(BitPacket& snapshot);
    void Apply(const IdListRecord& record);
    bool WriteAck(BitPacket& update) const;
    void Reset();
    void ClearReceived() {
        received_ = false;
        newIds_.clear();
    }
    const std::vector<uint16_t>& NewIds() const { return newIds_; }

  private:
    bool received_ = false;
    int lastSequence_ = -1;
    std::vector<uint16_t> newIds_;
};

// ---- Ground items (server to client) ----

struct GroundItemRecord {
    uint32_t id = 0;  // its low 12 bits travel
    uint32_t type = 0;
    uint32_t value = 0;
    Vec3f pos;
    bool operator==(const GroundItemRecord&) const = default;
};

struct GroundItemBlock {
    std::vector<GroundItemRecord> appearances;  // u4 count
    std::vector<uint32_t> removals;             // u4 count, u12 ids
    bool operator==(const GroundItemBlock&) const = default;
};

class GroundItemSync {
  public:
    static constexpr size_t kMaxAppearancesPerRecord = 10;
    static constexpr size_t kMaxRemovalsPerRecord = 8;
    static constexpr size_t kMaxPending = 1024;

    void PushAppearance(const GroundItemRecord& item);
    // Withdraws a pending appearance of the id, then queues the removal.
    void PushRemoval(uint32_t id);
    void Clear();
    bool Write(BitPacket& snapshot) const;
    // The block Write sends (after its tag); nothing when nothing waits.
    std::optional<GroundItemBlock> Next() const;
    // After the tag.
    bool ReadAck(BitPacket& update);
    void ApplyAck(const GroundItemAck& ack);
    size_t PendingAppearances() const { return appearances_.size(); }
    size_t PendingRemovals() const { return removals_.size(); }

  private:
    std::vector<GroundItemRecord> appearances_;
    std::vector<uint32_t> removals_;
};

class GroundItemReceiver {
  public:
    static constexpr size_t kMaxKnown = 256;

    // After the tag.
    bool Read(BitPacket& snapshot);
    void Apply(const GroundItemBlock& block);
    // Forgets what the last snapshot no longer listed, then names the rest.
    bool WriteAck(BitPacket& update);
    void BeginSnapshot();
    void Reset();
    const std::vector<GroundItemRecord>& NewAppearances() const { return newAppearances_; }
    const std::vector<uint32_t>& NewRemovals() const { return newRemovals_; }

  private:
    struct Known {
        uint32_t id;
        bool seen;
    };
    std::vector<Known> appearances_;
    std::vector<Known> removals_;
    std::vector<GroundItemRecord> newAppearances_;
    std::vector<uint32_t> newRemovals_;
};

// ---- Item references (tag 9: client to server, tag 10: the reverse) ----

class ItemRefSender {
  public:
    static constexpr size_t kMaxPending = 256;

    explicit ItemRefSender(bool useTag9) : tag_(useTag9 ? kSyncItemUse : kSyncItemRef) {}
    bool Push(uint32_t type, uint32_t id);
    bool Write(BitPacket& message);
    // The record Write sends (after its tag); nothing when none is pending.
    std::optional<ItemRefRecord> Next();
    // After the tag.
    bool ReadAck(BitPacket& message);
    void ApplyAck(uint32_t sequence);
    size_t Pending() const { return pending_.size(); }

  private:
    uint8_t tag_;
    std::vector<std::pair<uint32_t, uint32_t>> pending_;
    int sequence_ = 0;
    bool inFlight_ = false;
};

class ItemRefReceiver {
  public:
    explicit ItemRefReceiver(bool useTag9) : tag_(useTag9 ? kSyncItemUse : kSyncItemRef) {}
    // After the tag.
    bool Read(BitPacket& message);
    void Apply(const ItemRefRecord& record);
    bool WriteAck(BitPacket& message) const;
    // The sequence WriteAck names; nothing when no record came in.
    std::optional<uint32_t> AckSequence() const {
        if (!received_) return std::nullopt;
        return static_cast<uint32_t>(lastSequence_) & 3u;
    }
    void ClearReceived() {
        received_ = false;
        isNew_ = false;
    }
    bool IsNew() const { return isNew_; }
    uint32_t Type() const { return type_; }
    uint32_t Id() const { return id_; }

  private:
    uint8_t tag_;
    bool received_ = false;
    bool isNew_ = false;
    int lastSequence_ = -1;
    uint32_t type_ = 0, id_ = 0;
};

}  // namespace gamelink
