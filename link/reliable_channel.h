// One end of the sequenced traffic between two peers of the session link:
// numbers outgoing packets, keeps reliable ones until the peer acknowledges
// them, resends what stays unacknowledged, delivers reliable packets strictly
// in order and drops stale unreliable ones. Driven by its owner's calls only;
// not thread-safe (each channel belongs to one thread).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "link/link_packet.h"
#include "link/net_socket.h"
#include "link/session_keys.h"

namespace gamelink {

class ReliableChannel {
  public:
    static constexpr uint16_t kMaxSequence = 60000;
    // Unacknowledged reliable packets kept at most; a peer that lets more pile
    // up is not taking our traffic, and Send fails so the owner ends the link.
    static constexpr size_t kMaxQueued = 2048;

    struct Stats {
        uint32_t unreliableSent = 0, unreliableSentBytes = 0;
        uint32_t unreliableReceived = 0, unreliableReceivedBytes = 0;
        uint32_t unreliableLost = 0;
        uint32_t reliableSent = 0, reliableSentBytes = 0;
        uint32_t reliableReceived = 0, reliableReceivedBytes = 0;
        uint32_t reliableOutOfOrder = 0;
        uint32_t resends = 0, resendBytes = 0;
        uint32_t queueAfterAck = 0;
    };

    ReliableChannel() = default;
    virtual ~ReliableChannel() = default;
    ReliableChannel(const ReliableChannel&) = delete;
    ReliableChannel& operator=(const ReliableChannel&) = delete;

    // Resets the channel, then sends and receives through `socket`.
    void SetSocket(NetSocket* socket);
    // Empties the queue, forgets the socket, zeroes sequences, times, the
    // resend request and the statistics, and wipes the session keys with
    // their packet numbers. The scramble key stays.
    void Reset();
    void SetKey(uint32_t key) { key_ = key; }
    uint32_t GetKey() const { return key_; }

    // From now on every packet sent is sealed with `keys.send` and every
    // packet received must open with `keys.receive`, each number at most
    // once. Starts the receive window afresh; the send numbers go on.
    void SetSessionKeys(const LinkSessionKeys& keys);
    bool HasSessionKeys() const { return hasSessionKeys_; }
    // Seals a packet sent outside the sequence (a leave, an accept) under the
    // next number. False without keys or when the numbers are used up.
    bool Seal(LinkPacket& packet);
    // Opens a received sealed packet: false (window unchanged) unless it
    // authenticates under the receive key with a number not taken before.
    bool Open(LinkPacket& packet);

    // Bytes sent; 0 when the socket would block; negative on an error (or a
    // full resend queue).
    int Send(LinkPacket& packet, const NetAddress& to);
    // One datagram: bytes read, 0 when nothing is pending, -1 on a socket
    // error, kRejected for a datagram that was read but is malformed (empty,
    // wrong size, failed checksum) or sealed and does not open. `*from` is
    // the sender whenever one was read; `*sealed` (when given) whether the
    // packet was opened under the session key: only such a packet may reach
    // CheckOrder once the channel has keys.
    static constexpr int kRejected = -2;
    int ReceiveFrom(LinkPacket& packet, NetAddress* from, bool* sealed = nullptr);
    // Applies the received header's acknowledgement and resend request and
    // decides whether the packet is delivered. Of a sealed packet, call it
    // right after Open: an unreliable one is judged late by its number.
    bool CheckOrder(const LinkPacket& packet);
    // Frees every queued packet up to and including `sequence`, in wrap-aware
    // order; an acknowledgement of nothing we sent frees nothing.
    void Acknowledge(uint16_t sequence);
    void ResendPass(uint32_t minimumAgeMs);
    // The peer moved (its router gave it a new port): what waits for an
    // acknowledgement is resent to `to` from now on.
    void Redirect(const NetAddress& to);

    // The successor in 1..60000 (60000 is followed by 1).
    static uint16_t NextSequence(uint16_t counter);
    // Signed distance a - b on the sequence ring, in (-30000, 30000].
    static int SequenceDistance(uint16_t a, uint16_t b);

    // Applies the flags' transforms of a packet about to be sent directly
    // (checksum, marker, scramble with `key`).
    static bool TransformOutgoing(LinkPacket& packet, uint32_t key);
    // Removes them from a received packet; false when it must be rejected.
    static bool TransformIncoming(LinkPacket& packet, uint32_t key);

    const Stats& GetStats() const { return stats_; }
    size_t QueueLength() const { return queue_.size(); }
    bool ResendRequested() const { return resendRequest_; }
    uint16_t LastReliableReceived() const { return lastReliableReceived_; }

  private:
    struct Entry {
        uint16_t sequence = 0;
        NetAddress to;
        uint32_t queuedAt = 0;
        size_t size = 0;
        // As first sent, before any seal: a resend is sealed afresh under a
        // new number, so the receiver's window never mistakes it for a replay.
        std::unique_ptr<uint8_t[]> datagram;
    };

    int SendEntry(const Entry& e);

    NetSocket* socket_ = nullptr;
    uint16_t nextUnreliable_ = 0;
    uint16_t nextReliable_ = 0;
    uint16_t lastUnreliableReceived_ = 0;
    uint16_t lastReliableReceived_ = 0;
    uint16_t lastAck_ = 0;
    uint32_t key_ = 0;
    uint32_t lastResendTime_ = 0;
    bool resendRequest_ = false;
    bool hasSessionKeys_ = false;
    LinkSessionKeys sessionKeys_;
    uint32_t lastSealNumber_ = 0;
    ReplayWindow replayWindow_;
    // The number of the packet Open last let through, for CheckOrder (0: the
    // packet came unsealed), and that of the newest unreliable one delivered.
    uint32_t openedNumber_ = 0;
    uint32_t lastUnreliableNumber_ = 0;
    std::deque<Entry> queue_;
    std::unique_ptr<LinkPacket> resendScratch_;
    Stats stats_;
};

}  // namespace gamelink
