/*
 * Carries requests and game events in small numbered batches that are repeated until acknowledged.
 * A sending queue moves waiting entries into one batch, writes that same batch on later calls too,
 * and starts another only once its 2-bit sequence number has come back. A receiver decodes a whole
 * batch, hands the entries on only if the number differs from the last one seen, and writes that
 * number back as the acknowledgement. Records carry no size of their own, so a writer and its
 * reader must agree on the order and width of the fields.
 */
#include "link/event_batches.h"

#include <algorithm>

#include "link/game_messages.h"

namespace gamelink {
namespace {

// Cuts a value to its field's width: Low(300, 8) gives 44. n must stay below 32, since a shift by
// the full width is undefined.
uint32_t Low(uint32_t v, int n) {
    return v & ((1u << n) - 1u);
}

}  // namespace

bool WriteRequestRecord(BitPacket& p, const NetRequest& r) {
    if (!p.WriteBits(Low(r.kind, 4), 4)) return false;
    // Switching on the masked kind keeps the payload in step with what the reader will see: a kind
    // of 17 goes out as 1 and so must carry the payload of kind 1.
    switch (Low(r.kind, 4)) {
        case kRequestObject:
        case kRequestGlobal:
            return p.WriteBits(Low(r.index, 6), 6);
        case kRequestMonster: {
            // 31 is the largest length 5 bits can hold; a longer name loses its end.
            const size_t len = std::min<size_t>(r.name.size(), 31);
            return p.WriteBits(static_cast<uint32_t>(len), 5) &&
                   p.WriteBytes(reinterpret_cast<const uint8_t*>(r.name.data()), len);
        }
        default:
            return true;
    }
}

bool ReadRequestRecord(BitPacket& p, NetRequest* out) {
    // Filled locally first, so `out` keeps its old value when a read is refused.
    NetRequest r;
    if (!p.ReadBits(&r.kind, 4)) return false;
    switch (r.kind) {
        case kRequestObject:
        case kRequestGlobal:
            if (!p.ReadBits(&r.index, 6)) return false;
            break;
        case kRequestMonster:
            if (!ReadText(p, &r.name, 5)) return false;
            break;
        // Other kinds have no payload on either side. Giving one a payload here alone would make
        // the next record start at the wrong bit.
        default:
            break;
    }
    *out = std::move(r);
    return true;
}

bool WriteGameEvent(BitPacket& p, const GameEvent& e) {
    const uint32_t kind = Low(e.kind, 4);
    if (!p.WriteBits(kind, 4)) return false;
    switch (kind) {
        case kEventObjectReply:
            return p.WriteBits(Low(e.a, 1), 1);
        case kEventMonsterReply:
            return p.WriteBits(Low(e.a, 2), 2);
        case kEventGlobalReply:
            return p.WriteBits(Low(e.a, 8), 8);
        case kEventReward:
            return p.WriteBits(Low(e.a, 11), 11) && p.WriteBits(Low(e.b, 14), 14);
        case kEventDamage:
            return p.WriteBits(Low(e.a, 12), 12) && p.WriteBits(Low(e.b, 7), 7);
        case kEventTally:
            return p.WriteBits(Low(e.a, 5), 5) && p.WriteBits(Low(e.b, 5), 5);
        // With two ids the record takes 4 + 5 + 13 + 3 + 2 * 16 = 57 bits.
        case kEventItemEffect: {
            // The count has 3 bits: a longer list is cut rather than sent wrong.
            const size_t n = std::min<size_t>(e.ids.size(), 7);
            bool ok = p.WriteBits(Low(e.a, 5), 5) && p.WriteBits(Low(e.b, 13), 13) &&
                      p.WriteBits(static_cast<uint32_t>(n), 3);
            for (size_t i = 0; i < n && ok; ++i) ok = p.WriteBits(e.ids[i], 16);
            return ok;
        }
        case kEventSetAttr:
            return p.WriteBits(Low(e.a, 6), 6) && p.WriteBits(Low(e.b, 4), 4) &&
                   p.WriteBits(Low(e.c, 14), 14);
        default:
            return true;
    }
}

bool ReadGameEvent(BitPacket& p, GameEvent* out) {
    GameEvent e;
    if (!p.ReadBits(&e.kind, 4)) return false;
    bool ok = true;
    switch (e.kind) {
        case kEventObjectReply:
            ok = p.ReadBits(&e.a, 1);
            break;
        case kEventMonsterReply:
            ok = p.ReadBits(&e.a, 2);
            break;
        case kEventGlobalReply:
            ok = p.ReadBits(&e.a, 8);
            break;
        case kEventReward:
            ok = p.ReadBits(&e.a, 11) && p.ReadBits(&e.b, 14);
            break;
        case kEventDamage:
            ok = p.ReadBits(&e.a, 12) && p.ReadBits(&e.b, 7);
            break;
        case kEventTally:
            ok = p.ReadBits(&e.a, 5) && p.ReadBits(&e.b, 5);
            break;
        case kEventItemEffect: {
            uint32_t n = 0;
            ok = p.ReadBits(&e.a, 5) && p.ReadBits(&e.b, 13) && p.ReadBits(&n, 3);
            // n came from 3 bits, so at most 7 ids follow. A refused read ends the loop, and the
            // partly filled event is dropped below.
            for (uint32_t i = 0; i < n && ok; ++i) {
                uint32_t id = 0;
                ok = p.ReadBits(&id, 16);
                e.ids.push_back(static_cast<uint16_t>(id));
            }
            break;
        }
        case kEventSetAttr:
            ok = p.ReadBits(&e.a, 6) && p.ReadBits(&e.b, 4) && p.ReadBits(&e.c, 14);
            break;
        default:
            break;
    }
    if (!ok) return false;
    *out = std::move(e);
    return true;
}

// ---- RequestQueue ----

bool RequestQueue::Write(BitPacket& p) {
    // A new batch takes one request, and only when the previous batch has been acknowledged; until
    // then the same records are written again under the same number.
    if (batch_.empty() && !pending_.empty()) {
        batch_.push_back(std::move(pending_.front()));
        pending_.pop_front();
        // Wraps from 3 to 0. Two bits are enough because one batch is in flight at a time and the
        // receiver compares only with the last number.
        sequence_ = (sequence_ + 1) & 3;
        inFlight_ = true;
    }
    if (batch_.empty()) return p.WriteBits(0, 1);
    // The leading 1 tells the other end that a batch follows. DecodeRequestBatch starts at the
    // sequence number, so its caller must have read this bit already.
    bool ok = p.WriteBits(1, 1) && p.WriteBits(static_cast<uint32_t>(sequence_), 2) &&
              p.WriteBits(static_cast<uint32_t>(batch_.size() - 1), 2);
    for (const NetRequest& r : batch_) ok = ok && WriteRequestRecord(p, r);
    return ok;
}

bool RequestQueue::ReadAck(BitPacket& p) {
    uint32_t seq = 0;
    if (!p.ReadBits(&seq, 2)) return false;
    ApplyAck(seq);
    return true;
}

void RequestQueue::ApplyAck(uint32_t seq) {
    // A late acknowledgement of an earlier batch must not clear this one: with batch 2 in flight,
    // a 1 changes nothing.
    if (inFlight_ && static_cast<int>(seq) == sequence_) {
        batch_.clear();
        inFlight_ = false;
    }
}

// ---- Batches as records ----

std::optional<RequestBatch> DecodeRequestBatch(BitPacket& p) {
    RequestBatch b;
    uint32_t count = 0;
    if (!p.ReadBits(&b.sequence, 2) || !p.ReadBits(&count, 2)) return std::nullopt;
    // The field holds the count less one, so 0 to 3 stand for 1 to 4 requests and a received
    // message cannot ask for more.
    b.requests.resize(count + 1);
    for (NetRequest& r : b.requests) {
        if (!ReadRequestRecord(p, &r)) return std::nullopt;
    }
    return b;
}

bool EncodeRequestBatch(const RequestBatch& b, BitPacket& p) {
    // An empty batch has no encoding, as size - 1 would wrap, and 5 would not fit the 2-bit count.
    // Nothing is written in either case.
    if (b.requests.empty() || b.requests.size() > 4) return false;
    bool ok =
        p.WriteBits(Low(b.sequence, 2), 2) && p.WriteBits(static_cast<uint32_t>(b.requests.size() - 1), 2);
    for (const NetRequest& r : b.requests) ok = ok && WriteRequestRecord(p, r);
    return ok;
}

std::optional<EventBatch> DecodeEventBatch(BitPacket& p) {
    EventBatch b;
    uint32_t count = 0;
    if (!p.ReadBits(&b.sequence, 2) || !p.ReadBits(&count, 2)) return std::nullopt;
    for (uint32_t i = 0; i <= count; ++i) {
        uint32_t id = 0;
        GameEvent e;
        if (!p.ReadBits(&id, 16) || !ReadGameEvent(p, &e)) return std::nullopt;
        b.events.emplace_back(static_cast<uint16_t>(id), std::move(e));
    }
    return b;
}

bool EncodeEventBatch(const EventBatch& b, BitPacket& p) {
    if (b.events.empty() || b.events.size() > 4) return false;
    bool ok =
        p.WriteBits(Low(b.sequence, 2), 2) && p.WriteBits(static_cast<uint32_t>(b.events.size() - 1), 2);
    for (const auto& [id, e] : b.events) ok = ok && p.WriteBits(id, 16) && WriteGameEvent(p, e);
    return ok;
}

// ---- GameEventReceiver ----

bool GameEventReceiver::Read(BitPacket& p) {
    const std::optional<EventBatch> batch = DecodeEventBatch(p);
    // The batch is decoded whole before any of it is applied, so a message cut short delivers no
    // events and leaves the acknowledgement as it was.
    if (!batch) return false;
    Apply(*batch);
    return true;
}

void GameEventReceiver::Apply(const EventBatch& batch) {
    received_ = true;
    // A repeat means the sender has not yet seen the acknowledgement. Its events are not delivered
    // twice, but the number is still acknowledged again.
    isNew_ = static_cast<int>(batch.sequence) != lastSequence_;
    lastSequence_ = static_cast<int>(batch.sequence);
    // Without an owner the batch still counts as received, and its events are not kept for later.
    if (isNew_ && owner_) {
        for (const auto& [id, e] : batch.events) owner_->OnGameEvent(id, e);
    }
}

bool GameEventReceiver::WriteAck(BitPacket& p) const {
    if (!p.WriteBits(received_ ? 1 : 0, 1)) return false;
    // Until a first batch arrives only the 0 bit goes out. ReadEventAck reads just the two
    // sequence bits, so the flag must be read before it.
    return !received_ || p.WriteBits(static_cast<uint32_t>(lastSequence_) & 3u, 2);
}

// ---- RequestReceiver ----

bool RequestReceiver::Read(BitPacket& p) {
    const std::optional<RequestBatch> batch = DecodeRequestBatch(p);
    if (!batch) return false;
    Apply(*batch);
    return true;
}

void RequestReceiver::Apply(const RequestBatch& batch) {
    received_ = true;
    // Compared before lastSequence_ is overwritten; the other way round no batch would ever look
    // new.
    const bool isNew = static_cast<int>(batch.sequence) != lastSequence_;
    lastSequence_ = static_cast<int>(batch.sequence);
    if (isNew && handler_) {
        for (const NetRequest& r : batch.requests) handler_->OnRequest(playerId_, r);
    }
}

bool RequestReceiver::WriteAck(BitPacket& p) const {
    const std::optional<uint32_t> seq = AckSequence();
    return p.WriteBits(seq ? 1 : 0, 1) && (!seq || p.WriteBits(*seq, 2));
}

// ---- ActionQueue ----

bool ActionQueue::Push(uint16_t playerId, GameEvent event) {
    std::deque<GameEvent>* q = nullptr;
    if (playerId == ownId_) {
        q = &own_;
    } else {
        for (auto& [id, queue] : others_) {
            if (id == playerId) q = &queue;
        }
        // A player's queue is created on the first event pushed for them. The pointer is taken
        // after the insertion, which may move the other queues.
        if (!q) q = &others_.emplace_back(playerId, std::deque<GameEvent>{}).second;
    }
    if (q->size() >= kMaxQueued) return false;
    q->push_back(std::move(event));
    return true;
}

// Returns a copy of the batch in flight, or builds the next one if there is none. An
// acknowledgement clears batch_ and inFlight_ together, so a new batch starts from an empty list.
std::optional<EventBatch> ActionQueue::NextEventBatch() {
    if (!inFlight_) {
        if (!own_.empty()) {
            batch_.emplace_back(ownId_, std::move(own_.front()));
            own_.pop_front();
        }
        // Each queue gives at most one event per batch, so a player with a long queue cannot fill
        // it alone. Events left behind wait for a later batch.
        for (auto& [id, queue] : others_) {
            if (batch_.size() >= kMaxBatch) break;
            if (queue.empty()) continue;
            batch_.emplace_back(id, std::move(queue.front()));
            queue.pop_front();
        }
        if (!batch_.empty()) {
            sequence_ = (sequence_ + 1) & 3;
            inFlight_ = true;
        }
    }
    if (batch_.empty()) return std::nullopt;
    return EventBatch{static_cast<uint32_t>(sequence_), batch_};
}

bool ActionQueue::WriteEventBatch(BitPacket& p) {
    const std::optional<EventBatch> batch = NextEventBatch();
    return p.WriteBits(batch ? 1 : 0, 1) && (!batch || EncodeEventBatch(*batch, p));
}

bool ActionQueue::ReadEventAck(BitPacket& p) {
    uint32_t seq = 0;
    if (!p.ReadBits(&seq, 2)) return false;
    ApplyEventAck(seq);
    return true;
}

void ActionQueue::ApplyEventAck(uint32_t seq) {
    if (inFlight_ && static_cast<int>(seq) == sequence_) {
        batch_.clear();
        inFlight_ = false;
    }
}

// Counts a damage event's delay down to no less than 0 and refreshes b from it, dropping the
// fraction: 2.25 less 0.5 leaves 1.75 and b = 1. Without the cap at 127, a delay of 200 would be
// masked to 72 when written.
void GameEvent::Advance(float dt) {
    if (kind != kEventDamage) return;
    delay = delay - dt > 0.0f ? delay - dt : 0.0f;
    // The wire field is 7 bits wide.
    b = delay >= 127.0f ? 127u : static_cast<uint32_t>(delay);
}

void ActionQueue::NotifyAll(float dt) {
    for (GameEvent& e : own_) e.Advance(dt);
    for (auto& [id, queue] : others_) {
        for (GameEvent& e : queue) e.Advance(dt);
    }
    // The batch in flight ages too, so a repeat carries the delay that is left at that moment, not
    // the one first sent.
    for (auto& [id, e] : batch_) e.Advance(dt);
}

// Drops only what is still queued; the player's events already in batch_ go on being sent until
// acknowledged.
void ActionQueue::ForgetPlayer(uint16_t playerId) {
    std::erase_if(others_, [playerId](const auto& entry) { return entry.first == playerId; });
}

// Events in the batch in flight have left their queues and are not counted.
size_t ActionQueue::QueuedCount() const {
    size_t n = own_.size();
    for (const auto& [id, queue] : others_) n += queue.size();
    return n;
}

}  // namespace gamelink
