// The two small reliable exchanges that ride inside unreliable game messages:
// the client's request batch (queries a blocking wait needs answered) and the
// server's player-event batch. One batch is in flight at a time under a 2-bit
// sequence; the sender repeats it in every carrier until the acknowledgement
// with that sequence comes back, and the receiver acts on a batch only when
// its sequence differs from the last one seen.
//
// Each end belongs to one thread (client ends to the main thread, server ends
// to the server thread); nothing here is locked.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/bit_packet.h"

namespace gamelink {

// Request kinds.
enum RequestKind : uint8_t {
    kRequestObject = 0,   // u6 scene-object slot
    kRequestMonster = 2,  // str(5) group name
    kRequestGlobal = 4,   // u6 variable index
    kRequestBarrier = 10,
};

struct NetRequest {
    uint32_t kind = 0;   // u4
    uint32_t index = 0;  // kinds 0 and 4
    std::string name;    // kind 2
    bool operator==(const NetRequest&) const = default;
};
bool WriteRequestRecord(BitPacket& packet, const NetRequest& request);
bool ReadRequestRecord(BitPacket& packet, NetRequest* request);

// Event kinds and their fields.
enum GameEventKind : uint8_t {
    kEventObjectReply = 1,   // u1 state
    kEventMonsterReply = 3,  // u2 state
    kEventGlobalReply = 5,   // u8 value
    kEventReward = 6,        // u11, u14
    kEventDamage = 7,        // u12, u7
    kEventTally = 8,         // u5, u5
    kEventItemEffect = 9,    // u5, u13, u3 n, n x u16
    kEventBarrierReply = 11,
    kEventSetAttr = 12,  // u6, u4, u14
};

struct GameEvent {
    uint32_t kind = 0;  // u4
    uint32_t a = 0, b = 0, c = 0;
    std::vector<uint16_t> ids;  // kind 9: at most 7
    // Kind 7 on the server: the delay still to run, of which `b` is the
    // truncated part that goes out. Not on the wire.
    float delay = 0.0f;
    // The queue's per-update notice: a damage event counts its delay down
    // (held at 0); other kinds ignore it.
    void Advance(float dt);
    // The fields that travel.
    bool operator==(const GameEvent& o) const {
        return kind == o.kind && a == o.a && b == o.b && c == o.c && ids == o.ids;
    }
};
// The kind and its fields (not the player id).
bool WriteGameEvent(BitPacket& packet, const GameEvent& event);
bool ReadGameEvent(BitPacket& packet, GameEvent* event);

// A batch as it travels (after its presence bit): u2 sequence, u2 count - 1,
// the records. Decoding touches nothing but the result.
struct RequestBatch {
    uint32_t sequence = 0;
    std::vector<NetRequest> requests;  // one to four
    bool operator==(const RequestBatch&) const = default;
};
std::optional<RequestBatch> DecodeRequestBatch(BitPacket& packet);
bool EncodeRequestBatch(const RequestBatch& batch, BitPacket& packet);

struct EventBatch {
    uint32_t sequence = 0;
    std::vector<std::pair<uint16_t, GameEvent>> events;  // one to four
    bool operator==(const EventBatch&) const = default;
};
std::optional<EventBatch> DecodeEventBatch(BitPacket& packet);
bool EncodeEventBatch(const EventBatch& batch, BitPacket& packet);

// ---- Client ends ----

class RequestQueue {
  public:
    void Push(NetRequest request) { pending_.push_back(std::move(request)); }
    // Forms a batch when none is in flight and writes the request batch.
    bool Write(BitPacket& packet);
    // Reads a request acknowledgement's sequence (presence bit already read).
    bool ReadAck(BitPacket& packet);
    void ApplyAck(uint32_t sequence);

    bool InFlight() const { return inFlight_; }
    size_t PendingCount() const { return pending_.size(); }
    int Sequence() const { return sequence_; }

  private:
    std::deque<NetRequest> pending_;
    std::vector<NetRequest> batch_;
    int sequence_ = -1;
    bool inFlight_ = false;
};

class GameEventSink {
  public:
    virtual ~GameEventSink() = default;
    virtual void OnGameEvent(uint16_t playerId, const GameEvent& event) = 0;
};

class GameEventReceiver {
  public:
    explicit GameEventReceiver(GameEventSink* owner = nullptr) : owner_(owner) {}
    void SetOwner(GameEventSink* owner) { owner_ = owner; }
    // Reads an event batch (presence bit already read) and hands each event
    // to the owner when the batch is new. A batch that does not read whole is
    // not applied, and its sequence is not taken.
    bool Read(BitPacket& packet);
    // Hands the events of a decoded batch to the owner when it is new.
    void Apply(const EventBatch& batch);
    bool WriteAck(BitPacket& packet) const;
    void ClearReceived() { received_ = false; }
    bool IsNew() const { return isNew_; }

  private:
    GameEventSink* owner_ = nullptr;
    int lastSequence_ = -1;
    bool received_ = false;
    bool isNew_ = false;
};

// ---- Server ends ----

class RequestHandler {
  public:
    virtual ~RequestHandler() = default;
    virtual void OnRequest(uint16_t playerId, const NetRequest& request) = 0;
};

class RequestReceiver {
  public:
    RequestReceiver(uint16_t playerId, RequestHandler* handler) : playerId_(playerId), handler_(handler) {}
    // Reads a request batch (presence bit already read); runs each request
    // when the batch is new and was read whole.
    bool Read(BitPacket& packet);
    // Runs each request of a decoded batch when it is new.
    void Apply(const RequestBatch& batch);
    bool WriteAck(BitPacket& packet) const;
    // The sequence WriteAck names; nothing when no batch came in.
    std::optional<uint32_t> AckSequence() const {
        if (!received_) return std::nullopt;
        return static_cast<uint32_t>(lastSequence_) & 3u;
    }
    void ClearReceived() { received_ = false; }
    bool Received() const { return received_; }

  private:
    uint16_t playerId_;
    RequestHandler* handler_;
    int lastSequence_ = -1;
    bool received_ = false;
};

// The event side of a player's action queue: events about the player itself
// and about every other player, sent to this player's client.
class ActionQueue {
  public:
    // The 2-bit count of a batch carries at most four events.
    static constexpr size_t kMaxBatch = 4;
    // Events kept per queue; a client that stops acknowledging cannot make
    // the server hold an unbounded backlog.
    static constexpr size_t kMaxQueued = 256;

    explicit ActionQueue(uint16_t ownId) : ownId_(ownId) {}
    // False (event dropped) when that queue is full.
    bool Push(uint16_t playerId, GameEvent event);
    // Writes the event batch (presence bit included), forming one when
    // nothing is in flight.
    bool WriteEventBatch(BitPacket& packet);
    // The batch WriteEventBatch would write, formed the same way; nothing
    // when no event waits.
    std::optional<EventBatch> NextEventBatch();
    // Reads an acknowledgement's sequence (presence bit already read).
    bool ReadEventAck(BitPacket& packet);
    void ApplyEventAck(uint32_t sequence);
    // The per-update notice: GameEvent::Advance on every event of the own
    // queue, then of each other player's queue, then of the batch in flight.
    void NotifyAll(float dt);
    // A player left: its queue goes, and so do its events not yet in flight,
    // so they cannot land on a later player given the same id.
    void ForgetPlayer(uint16_t playerId);

    bool InFlight() const { return inFlight_; }
    size_t QueuedCount() const;
    size_t QueueCount() const { return others_.size(); }

  private:
    uint16_t ownId_;
    std::deque<GameEvent> own_;
    std::vector<std::pair<uint16_t, std::deque<GameEvent>>> others_;  // creation order
    std::vector<std::pair<uint16_t, GameEvent>> batch_;
    int sequence_ = -1;
    bool inFlight_ = false;
};

}  // namespace gamelink
