/*
 * Carries id lists, ground items and item references over a lossy link by repeating pending data
 * until it is acknowledged, while the receiving end filters out the repeats. Id lists and item
 * references go out as one numbered record at a time, and the receiver takes a record as new when
 * its number differs from the last one. Ground items have no number: the acknowledgement names the
 * ids themselves, and the receiver remembers those still being listed. The Write and Read methods
 * wrap Next and Apply with the bit encoding, so the queue logic also works on plain records.
 * Writers put the 4-bit tag first, and readers expect the caller to have consumed it.
 */
#include "link/sync_channels.h"

#include <algorithm>

namespace gamelink {
namespace {

// Ground item ids are compared and sent by their low 12 bits, so 0x1005 and 0x0005 are the same
// item here.
constexpr uint32_t kIdMask = 0xFFF;

// The width depends on the type, so the type has to travel before the value for the reader to pick
// the same width. Higher bits are cut off: money holds up to 1048575, anything else up to 8191,
// and 8192 would arrive as 0.
bool WriteValue(BitPacket& p, uint32_t type, uint32_t value) {
    const int bits = type == kMoneyItemType ? 20 : 13;
    return p.WriteBits(value & ((1u << bits) - 1u), bits);
}

}  // namespace

// ---- IdListSender / IdListReceiver ----

void IdListSender::Push(uint16_t id) {
    // When the queue is full the new id is dropped without notice to the caller.
    if (pending_.size() < kMaxPending) pending_.push_back(id);
}

std::optional<IdListRecord> IdListSender::Next() {
    if (pending_.empty()) return std::nullopt;
    // The size of a record is fixed when it starts. Ids pushed later queue behind it and wait for
    // the next record, so a repeat under the same sequence carries the same ids. With 12 pending,
    // 10 go out first and the other 2 only after the acknowledgement.
    if (inFlight_ == 0) {
        // Starts at 0 from the initial -1 and wraps from 255 back to 0.
        sequence_ = (sequence_ + 1) & 0xFF;
        inFlight_ = std::min(pending_.size(), kMaxPerRecord);
    }
    return IdListRecord{
        static_cast<uint32_t>(sequence_),
        std::vector<uint16_t>(pending_.begin(), pending_.begin() + static_cast<long>(inFlight_))};
}

bool IdListSender::Write(BitPacket& p) {
    const std::optional<IdListRecord> r = Next();
    return !r || (p.WriteBits(kSyncIdList, 4) && EncodeIdList(*r, p));
}

// False means only that the bits ran out; an acknowledgement that matches nothing is still read
// successfully.
bool IdListSender::ReadAck(BitPacket& p) {
    uint32_t seq = 0;
    if (!p.ReadBits(&seq, 8)) return false;
    ApplyAck(seq);
    return true;
}

void IdListSender::ApplyAck(uint32_t seq) {
    // A second copy of an acknowledgement finds nothing in flight, and a late one for an earlier
    // record has another number. Without these checks either could erase ids that were never
    // confirmed.
    if (inFlight_ > 0 && static_cast<int>(seq) == sequence_) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(inFlight_));
        inFlight_ = 0;
    }
}

// The numbering restarts at 0, so the receiver must be reset too: one that last saw 0 would take
// the first new record for a repeat and skip its ids.
void IdListSender::Reset() {
    pending_.clear();
    sequence_ = -1;
    inFlight_ = 0;
}

std::optional<IdListRecord> DecodeIdList(BitPacket& p) {
    IdListRecord r;
    uint32_t count = 0;
    if (!p.ReadBits(&r.sequence, 8) || !p.ReadBits(&count, 4)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!p.ReadBits(&id, 16)) return std::nullopt;
        r.ids.push_back(static_cast<uint16_t>(id));
    }
    return r;
}

bool EncodeIdList(const IdListRecord& r, BitPacket& p) {
    // The count field has 4 bits; a longer list is refused before anything is written.
    if (r.ids.size() > 15) return false;
    bool ok = p.WriteBits(r.sequence & 0xFFu, 8) && p.WriteBits(static_cast<uint32_t>(r.ids.size()), 4);
    for (uint16_t id : r.ids) ok = ok && p.WriteBits(id, 16);
    return ok;
}

bool IdListReceiver::Read(BitPacket& p) {
    const std::optional<IdListRecord> r = DecodeIdList(p);
    if (!r) return false;
    Apply(*r);
    return true;
}

void IdListReceiver::Apply(const IdListRecord& r) {
    // Set for repeats as well: a repeat suggests that the acknowledgement was lost, so it has to
    // be sent again even though no ids are added.
    received_ = true;
    if (static_cast<int>(r.sequence) != lastSequence_) {
        lastSequence_ = static_cast<int>(r.sequence);
        newIds_.insert(newIds_.end(), r.ids.begin(), r.ids.end());
    }
}

bool IdListReceiver::WriteAck(BitPacket& p) const {
    // Having nothing to acknowledge counts as success and leaves the packet untouched.
    if (!received_) return true;
    return p.WriteBits(kSyncIdList, 4) && p.WriteBits(static_cast<uint32_t>(lastSequence_) & 0xFFu, 8);
}

void IdListReceiver::Reset() {
    received_ = false;
    lastSequence_ = -1;
    newIds_.clear();
}

// ---- GroundItemSync / GroundItemReceiver ----

void GroundItemSync::PushAppearance(const GroundItemRecord& item) {
    if (appearances_.size() < kMaxPending) appearances_.push_back(item);
}

void GroundItemSync::PushRemoval(uint32_t id) {
    // An item that is gone need not be announced any more. The removal is queued even if an
    // appearance was withdrawn, because that appearance may already have been sent and shown.
    auto it = std::find_if(appearances_.begin(), appearances_.end(),
                           [id](const GroundItemRecord& r) { return (r.id & kIdMask) == (id & kIdMask); });
    if (it != appearances_.end()) appearances_.erase(it);
    if (removals_.size() < kMaxPending) removals_.push_back(id);
}

void GroundItemSync::Clear() {
    appearances_.clear();
    removals_.clear();
}

// Takes from the front without removing anything, so unacknowledged entries are offered again in
// the next message and later ones move up only as ApplyAck clears those ahead.
std::optional<GroundItemBlock> GroundItemSync::Next() const {
    if (appearances_.empty() && removals_.empty()) return std::nullopt;
    const auto a = static_cast<long>(std::min(appearances_.size(), kMaxAppearancesPerRecord));
    const auto r = static_cast<long>(std::min(removals_.size(), kMaxRemovalsPerRecord));
    return GroundItemBlock{{appearances_.begin(), appearances_.begin() + a},
                           {removals_.begin(), removals_.begin() + r}};
}

bool GroundItemSync::Write(BitPacket& p) const {
    const std::optional<GroundItemBlock> b = Next();
    return !b || (p.WriteBits(kSyncGroundItems, 4) && EncodeGroundItems(*b, p));
}

std::optional<GroundItemAck> DecodeGroundItemAck(BitPacket& p) {
    GroundItemAck ack;
    // Appearances come first, then removals, each with its own count; the encoder below uses the
    // same order.
    for (auto* list : {&ack.appearances, &ack.removals}) {
        uint32_t n = 0;
        if (!p.ReadBits(&n, 4)) return std::nullopt;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t id = 0;
            if (!p.ReadBits(&id, 12)) return std::nullopt;
            list->push_back(id);
        }
    }
    return ack;
}

bool EncodeGroundItemAck(const GroundItemAck& ack, BitPacket& p) {
    bool ok = true;
    for (const auto* list : {&ack.appearances, &ack.removals}) {
        if (list->size() > 15) return false;
        ok = ok && p.WriteBits(static_cast<uint32_t>(list->size()), 4);
        for (uint32_t id : *list) ok = ok && p.WriteBits(id & kIdMask, 12);
    }
    return ok;
}

bool GroundItemSync::ReadAck(BitPacket& p) {
    const std::optional<GroundItemAck> ack = DecodeGroundItemAck(p);
    if (!ack) return false;
    ApplyAck(*ack);
    return true;
}

// Entries are matched by id, not by position, so an acknowledgement may cover part of a block or
// arrive twice without harm. The lists hold 12-bit ids, hence the mask on the pending side: 0x1234
// is cleared by 0x234.
void GroundItemSync::ApplyAck(const GroundItemAck& ack) {
    auto named = [](const std::vector<uint32_t>& list, uint32_t id) {
        return std::find(list.begin(), list.end(), id & kIdMask) != list.end();
    };
    std::erase_if(appearances_, [&](const GroundItemRecord& r) { return named(ack.appearances, r.id); });
    std::erase_if(removals_, [&](uint32_t id) { return named(ack.removals, id); });
}

std::optional<GroundItemBlock> DecodeGroundItems(BitPacket& p) {
    GroundItemBlock b;
    uint32_t n = 0;
    if (!p.ReadBits(&n, 4)) return std::nullopt;
    // A 4-bit count limits this to 15 entries, whatever the packet holds.
    b.appearances.resize(n);
    for (GroundItemRecord& g : b.appearances) {
        // The order of the reads matters: the width of the value is chosen from the type just
        // read.
        if (!p.ReadBits(&g.id, 12) || !p.ReadBits(&g.type, 5) ||
            !p.ReadBits(&g.value, g.type == kMoneyItemType ? 20 : 13) || !ReadPos(p, &g.pos)) {
            return std::nullopt;
        }
    }
    if (!p.ReadBits(&n, 4)) return std::nullopt;
    b.removals.resize(n);
    for (uint32_t& id : b.removals) {
        if (!p.ReadBits(&id, 12)) return std::nullopt;
    }
    return b;
}

bool EncodeGroundItems(const GroundItemBlock& b, BitPacket& p) {
    if (b.appearances.size() > 15 || b.removals.size() > 15) return false;
    bool ok = p.WriteBits(static_cast<uint32_t>(b.appearances.size()), 4);
    for (const GroundItemRecord& g : b.appearances) {
        ok = ok && p.WriteBits(g.id & kIdMask, 12) && p.WriteBits(g.type & 31u, 5) &&
             WriteValue(p, g.type & 31u, g.value) && WritePos(p, g.pos);
    }
    ok = ok && p.WriteBits(static_cast<uint32_t>(b.removals.size()), 4);
    for (uint32_t id : b.removals) ok = ok && p.WriteBits(id & kIdMask, 12);
    return ok;
}

bool GroundItemReceiver::Read(BitPacket& p) {
    const std::optional<GroundItemBlock> b = DecodeGroundItems(p);
    if (!b) return false;
    Apply(*b);
    return true;
}

void GroundItemReceiver::Apply(const GroundItemBlock& b) {
    // Marks the id as listed in the current snapshot and returns true only if it was not known
    // yet, which is what puts it in the lists of new entries.
    auto note = [](std::vector<Known>& known, uint32_t id) {
        for (Known& k : known) {
            if (k.id == id) {
                k.seen = true;
                return false;
            }
        }
        if (known.size() < kMaxKnown) known.push_back(Known{id, true});
        return true;
    };
    for (const GroundItemRecord& g : b.appearances) {
        if (note(appearances_, g.id)) newAppearances_.push_back(g);
    }
    for (uint32_t id : b.removals) {
        if (note(removals_, id)) newRemovals_.push_back(id);
    }
}

bool GroundItemReceiver::WriteAck(BitPacket& p) {
    // An id missing from the snapshot is no longer being repeated, so it is forgotten, and a later
    // use of the same id counts as new again. This relies on the block having been applied since
    // BeginSnapshot; called in between, it would forget everything.
    std::erase_if(appearances_, [](const Known& k) { return !k.seen; });
    std::erase_if(removals_, [](const Known& k) { return !k.seen; });
    if (appearances_.empty() && removals_.empty()) return true;
    bool ok = p.WriteBits(kSyncGroundItems, 4);
    for (const auto* list : {&appearances_, &removals_}) {
        // The count has 4 bits: name at most 15 of each; the rest are named
        // once the first are dropped.
        const size_t n = std::min<size_t>(list->size(), 15);
        ok = ok && p.WriteBits(static_cast<uint32_t>(n), 4);
        for (size_t i = 0; i < n && ok; ++i) ok = p.WriteBits((*list)[i].id & kIdMask, 12);
    }
    return ok;
}

// Call before reading a snapshot. Known ids stay but must be listed again to survive the next
// WriteAck, and the new entries of the previous snapshot are lost unless already taken.
void GroundItemReceiver::BeginSnapshot() {
    for (Known& k : appearances_) k.seen = false;
    for (Known& k : removals_) k.seen = false;
    newAppearances_.clear();
    newRemovals_.clear();
}

void GroundItemReceiver::Reset() {
    appearances_.clear();
    removals_.clear();
    newAppearances_.clear();
    newRemovals_.clear();
}

// ---- ItemRefSender / ItemRefReceiver ----

bool ItemRefSender::Push(uint32_t type, uint32_t id) {
    // Unlike the other queues, this one tells the caller when an entry is refused.
    if (pending_.size() >= kMaxPending) return false;
    pending_.emplace_back(type, id);
    return true;
}

std::optional<ItemRefRecord> ItemRefSender::Next() {
    if (pending_.empty()) return std::nullopt;
    if (!inFlight_) {
        inFlight_ = true;
        // Two bits are enough because one reference is in flight at a time. The first record gets
        // 1, then 2, 3, 0 and 1 again.
        sequence_ = (sequence_ + 1) & 3;
    }
    return ItemRefRecord{static_cast<uint32_t>(sequence_), pending_.front().first, pending_.front().second};
}

bool ItemRefSender::Write(BitPacket& p) {
    const std::optional<ItemRefRecord> r = Next();
    return !r || (p.WriteBits(tag_, 4) && EncodeItemRef(*r, p));
}

bool ItemRefSender::ReadAck(BitPacket& p) {
    uint32_t seq = 0;
    if (!p.ReadBits(&seq, 2)) return false;
    ApplyAck(seq);
    return true;
}

void ItemRefSender::ApplyAck(uint32_t seq) {
    // Only the front entry is confirmed; clearing the flag lets Next give the following one a new
    // number.
    if (inFlight_ && static_cast<int>(seq) == sequence_ && !pending_.empty()) {
        pending_.erase(pending_.begin());
        inFlight_ = false;
    }
}

std::optional<ItemRefRecord> DecodeItemRef(BitPacket& p) {
    ItemRefRecord r;
    if (!p.ReadBits(&r.sequence, 2) || !p.ReadBits(&r.type, 5) || !p.ReadBits(&r.id, 13)) return std::nullopt;
    return r;
}

bool EncodeItemRef(const ItemRefRecord& r, BitPacket& p) {
    return p.WriteBits(r.sequence & 3u, 2) && p.WriteBits(r.type & 31u, 5) && p.WriteBits(r.id & 0x1FFFu, 13);
}

bool ItemRefReceiver::Read(BitPacket& p) {
    const std::optional<ItemRefRecord> r = DecodeItemRef(p);
    if (!r) return false;
    Apply(*r);
    return true;
}

void ItemRefReceiver::Apply(const ItemRefRecord& r) {
    received_ = true;
    // There is room for one reference, so the caller has to take it before the next record
    // overwrites it. A repeat stores the same values again and leaves the new flag as it was.
    type_ = r.type;
    id_ = r.id;
    if (static_cast<int>(r.sequence) != lastSequence_) {
        lastSequence_ = static_cast<int>(r.sequence);
        isNew_ = true;
    }
}

bool ItemRefReceiver::WriteAck(BitPacket& p) const {
    const std::optional<uint32_t> seq = AckSequence();
    return !seq || (p.WriteBits(tag_, 4) && p.WriteBits(*seq, 2));
}

}  // namespace gamelink
