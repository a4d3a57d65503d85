#include "link/sync_channels.h"

#include <algorithm>

namespace gamelink {
namespace {

constexpr uint32_t kIdMask = 0xFFF;

bool WriteValue(BitPacket& p, uint32_t type, uint32_t value) {
    const int bits = type == kMoneyItemType ? 20 : 13;
    return p.WriteBits(value & ((1u << bits) - 1u), bits);
}

}  // namespace

// ---- IdListSender / IdListReceiver ----

void IdListSender::Push(uint16_t id) {
    if (pending_.size() < kMaxPending) pending_.push_back(id);
}

bool IdListSender::Write(BitPacket& p) {
    if (pending_.empty()) return true;
    if (inFlight_ == 0) {
        sequence_ = (sequence_ + 1) & 0xFF;
        inFlight_ = std::min(pending_.size(), kMaxPerRecord);
    }
    bool ok = p.WriteBits(kSyncIdList, 4) && p.WriteBits(static_cast<uint32_t>(sequence_), 8) &&
              p.WriteBits(static_cast<uint32_t>(inFlight_), 4);
    for (size_t i = 0; i < inFlight_ && ok; ++i) ok = p.WriteBits(pending_[i], 16);
    return ok;
}

bool IdListSender::ReadAck(BitPacket& p) {
    uint32_t seq = 0;
    if (!p.ReadBits(&seq, 8)) return false;
    if (inFlight_ > 0 && static_cast<int>(seq) == sequence_) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(inFlight_));
        inFlight_ = 0;
    }
    return true;
}

void IdListSender::Reset() {
    pending_.clear();
    sequence_ = -1;
    inFlight_ = 0;
}

bool IdListReceiver::Read(BitPacket& p) {
    uint32_t seq = 0, count = 0;
    if (!p.ReadBits(&seq, 8) || !p.ReadBits(&count, 4)) return false;
    std::vector<uint16_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!p.ReadBits(&id, 16)) return false;
        ids.push_back(static_cast<uint16_t>(id));
    }
    received_ = true;
    if (static_cast<int>(seq) != lastSequence_) {
        lastSequence_ = static_cast<int>(seq);
        newIds_.insert(newIds_.end(), ids.begin(), ids.end());
    }
    return true;
}

bool IdListReceiver::WriteAck(BitPacket& p) const {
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
    auto it = std::find_if(appearances_.begin(), appearances_.end(),
                           [id](const GroundItemRecord& r) { return (r.id & kIdMask) == (id & kIdMask); });
    if (it != appearances_.end()) appearances_.erase(it);
    if (removals_.size() < kMaxPending) removals_.push_back(id);
}

void GroundItemSync::Clear() {
    appearances_.clear();
    removals_.clear();
}

bool GroundItemSync::Write(BitPacket& p) const {
    if (appearances_.empty() && removals_.empty()) return true;
    const size_t a = std::min(appearances_.size(), kMaxAppearancesPerRecord);
    const size_t r = std::min(removals_.size(), kMaxRemovalsPerRecord);
    bool ok = p.WriteBits(kSyncGroundItems, 4) && p.WriteBits(static_cast<uint32_t>(a), 4);
    for (size_t i = 0; i < a && ok; ++i) {
        const GroundItemRecord& g = appearances_[i];
        ok = p.WriteBits(g.id & kIdMask, 12) && p.WriteBits(g.type & 31u, 5) &&
             WriteValue(p, g.type & 31u, g.value) && WritePos(p, g.pos);
    }
    ok = ok && p.WriteBits(static_cast<uint32_t>(r), 4);
    for (size_t i = 0; i < r && ok; ++i) ok = p.WriteBits(removals_[i] & kIdMask, 12);
    return ok;
}

bool GroundItemSync::ReadAck(BitPacket& p) {
    std::vector<uint32_t> lists[2];
    for (auto& list : lists) {
        uint32_t n = 0;
        if (!p.ReadBits(&n, 4)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t id = 0;
            if (!p.ReadBits(&id, 12)) return false;
            list.push_back(id);
        }
    }
    auto named = [](const std::vector<uint32_t>& list, uint32_t id) {
        return std::find(list.begin(), list.end(), id & kIdMask) != list.end();
    };
    std::erase_if(appearances_, [&](const GroundItemRecord& r) { return named(lists[0], r.id); });
    std::erase_if(removals_, [&](uint32_t id) { return named(lists[1], id); });
    return true;
}

bool GroundItemReceiver::Read(BitPacket& p) {
    uint32_t n = 0;
    if (!p.ReadBits(&n, 4)) return false;
    std::vector<GroundItemRecord> appearances(n);
    for (GroundItemRecord& g : appearances) {
        if (!p.ReadBits(&g.id, 12) || !p.ReadBits(&g.type, 5) ||
            !p.ReadBits(&g.value, g.type == kMoneyItemType ? 20 : 13) || !ReadPos(p, &g.pos)) {
            return false;
        }
    }
    if (!p.ReadBits(&n, 4)) return false;
    std::vector<uint32_t> removals(n);
    for (uint32_t& id : removals) {
        if (!p.ReadBits(&id, 12)) return false;
    }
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
    for (const GroundItemRecord& g : appearances) {
        if (note(appearances_, g.id)) newAppearances_.push_back(g);
    }
    for (uint32_t id : removals) {
        if (note(removals_, id)) newRemovals_.push_back(id);
    }
    return true;
}

bool GroundItemReceiver::WriteAck(BitPacket& p) {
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
    if (pending_.size() >= kMaxPending) return false;
    pending_.emplace_back(type, id);
    return true;
}

bool ItemRefSender::Write(BitPacket& p) {
    if (pending_.empty()) return true;
    if (!inFlight_) {
        inFlight_ = true;
        sequence_ = (sequence_ + 1) & 3;
    }
    return p.WriteBits(tag_, 4) && p.WriteBits(static_cast<uint32_t>(sequence_), 2) &&
           p.WriteBits(pending_.front().first & 31u, 5) && p.WriteBits(pending_.front().second & 0x1FFFu, 13);
}

bool ItemRefSender::ReadAck(BitPacket& p) {
    uint32_t seq = 0;
    if (!p.ReadBits(&seq, 2)) return false;
    if (inFlight_ && static_cast<int>(seq) == sequence_ && !pending_.empty()) {
        pending_.erase(pending_.begin());
        inFlight_ = false;
    }
    return true;
}

bool ItemRefReceiver::Read(BitPacket& p) {
    uint32_t seq = 0, type = 0, id = 0;
    if (!p.ReadBits(&seq, 2) || !p.ReadBits(&type, 5) || !p.ReadBits(&id, 13)) return false;
    received_ = true;
    type_ = type;
    id_ = id;
    if (static_cast<int>(seq) != lastSequence_) {
        lastSequence_ = static_cast<int>(seq);
        isNew_ = true;
    }
    return true;
}

bool ItemRefReceiver::WriteAck(BitPacket& p) const {
    if (!received_) return true;
    return p.WriteBits(tag_, 4) && p.WriteBits(static_cast<uint32_t>(lastSequence_) & 3u, 2);
}

}  // namespace gamelink
