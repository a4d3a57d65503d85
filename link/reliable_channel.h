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

namespace gamelink {

class ReliableChannel {
  public:
    static constexpr uint16_t kMaxSequence = 60000;
    // Unacknowledged reliable packets kept at most; a peer that lets more pile
    // up is not taking our traffic, and Send fails so the owner ends the link.
    static constexpr size_t kMaxQueued = 2048;
    // How far an unreliable packet may lead the last one received.
    static constexpr int kUnreliableWindow = 1024;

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
    // resend request and the statistics. The key stays.
    void Reset();
    void SetKey(uint32_t key) { key_ = key; }
    uint32_t GetKey() const { return key_; }

    // Bytes sent; 0 when the socket would block; negative on an error (or a
    // full resend queue).
    int Send(LinkPacket& packet, const NetAddress& to);
    // One datagram: bytes read, 0 when nothing is pending, -1 on a socket
    // error, kRejected for a datagram that was read but is malformed (empty,
    // wrong size, failed checksum). `*from` is the sender whenever one was read;
    // `*flagsAsSent` (when given) the header flags before the transforms
    // cleared any, so a caller can tell whether the packet was keyed.
    static constexpr int kRejected = -2;
    int ReceiveFrom(LinkPacket& packet, NetAddress* from, uint8_t* flagsAsSent = nullptr);
    // Applies the received header's acknowledgement and resend request and
    // decides whether the packet is delivered.
    bool CheckOrder(const LinkPacket& packet);
    // Frees every queued packet up to and including `sequence`, in wrap-aware
    // order; an acknowledgement of nothing we sent frees nothing.
    void Acknowledge(uint16_t sequence);
    void ResendPass(uint32_t minimumAgeMs);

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
        std::unique_ptr<uint8_t[]> datagram;
    };

    NetSocket* socket_ = nullptr;
    uint16_t nextUnreliable_ = 0;
    uint16_t nextReliable_ = 0;
    uint16_t lastUnreliableReceived_ = 0;
    uint16_t lastReliableReceived_ = 0;
    uint16_t lastAck_ = 0;
    uint32_t key_ = 0;
    uint32_t lastResendTime_ = 0;
    bool resendRequest_ = false;
    std::deque<Entry> queue_;
    Stats stats_;
};

}  // namespace gamelink
