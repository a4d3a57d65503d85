// Delivery channels of a connection: send channels queue packets and push
// them to the socket within a byte budget; receive channels reassemble
// fragments and hand out complete packets by their delivery rule.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "middleware/net/gnw_packet.h"
#include "middleware/util/gut_timer.h"

class _GNwSocketBase;

class GNwChannel {
  public:
    explicit GNwChannel(_GNwSocketBase& socket) : socket_(socket) {}
    virtual ~GNwChannel() = default;

  protected:
    _GNwSocketBase& socket_;
};

class GNwSendChannel : public GNwChannel {
  public:
    using GNwChannel::GNwChannel;
    // Queues the packet (the channel owns it from here, queued or dropped).
    virtual void Send(std::unique_ptr<GNwPacket> packet, int limit) = 0;
    // Pushes queued packets to the socket: bytes started, -7 when the socket
    // would block, -1 after an error (the socket has been told).
    virtual int _Send(int budget) = 0;
    virtual void Clear() = 0;
    virtual int Count() const = 0;
};

class GNwReceiveChannel : public GNwChannel {
  public:
    using GNwChannel::GNwChannel;
    virtual std::unique_ptr<GNwPacket> GetPacket() = 0;
    // Takes a copy of a received packet or fragment: 1 when a message became
    // complete, 0 when it waits for more (or the fragment was refused), -1 when
    // the packet contradicts itself and the connection cannot be trusted.
    virtual int Put(const GNwPacket& packet) = 0;
    virtual void Clear() = 0;
};

class GNwTCPSendChannel : public GNwSendChannel {
  public:
    using GNwSendChannel::GNwSendChannel;
    void Send(std::unique_ptr<GNwPacket> packet, int limit) override;
    int _Send(int budget) override;
    // Empties the queue and forgets how much of the head packet was sent: the
    // connection is being reset, and the next packet must start whole.
    void Clear() override;
    int Count() const override { return static_cast<int>(queue_.size()); }
    uint32_t SendOffset() const { return sendOffset_; }

  protected:
    uint16_t NextMessageId();
    void Stamp(GNwPacket& packet, uint16_t id);

    std::list<std::unique_ptr<GNwPacket>> queue_;
    uint32_t counter_ = 0;
    GUtTimer timer_;
    uint32_t sendOffset_ = 0;
};

class GNwTCPMostRecentSendChannel : public GNwTCPSendChannel {
  public:
    using GNwTCPSendChannel::GNwTCPSendChannel;
    void Send(std::unique_ptr<GNwPacket> packet, int limit) override;
};

class GNwTCPTimeCriticalSendChannel : public GNwTCPSendChannel {
  public:
    using GNwTCPSendChannel::GNwTCPSendChannel;
    void Send(std::unique_ptr<GNwPacket> packet, int limit) override;
    int _Send(int budget) override;
};

class GNwTCPReceiveChannel : public GNwReceiveChannel {
  public:
    // Messages under reassembly a peer may keep open at once.
    static constexpr size_t kMaxPending = 64;
    // Complete packets held for the owner; a peer that sends faster than the
    // owner reads loses the newest ones rather than growing memory without end.
    static constexpr size_t kMaxQueued = 1024;

    using GNwReceiveChannel::GNwReceiveChannel;
    std::unique_ptr<GNwPacket> GetPacket() override;
    int Put(const GNwPacket& packet) override;
    void Clear() override;
    size_t Complete() const { return queue_.size(); }
    size_t Pending() const { return pending_.size(); }

  protected:
    std::list<std::unique_ptr<GNwPacket>> queue_;
    std::map<uint16_t, std::unique_ptr<GNwPacket>> pending_;
    uint32_t dropped_ = 0;
};

class GNwTCPMostRecentReceiveChannel : public GNwTCPReceiveChannel {
  public:
    using GNwTCPReceiveChannel::GNwTCPReceiveChannel;
    std::unique_ptr<GNwPacket> GetPacket() override;
};

class GNwTCPTimeCriticalReceiveChannel : public GNwTCPReceiveChannel {
  public:
    using GNwTCPReceiveChannel::GNwTCPReceiveChannel;
    std::unique_ptr<GNwPacket> GetPacket() override;
};

// Whether message id n is newer than h, with wrap-around.
bool GNwIsNewer(uint16_t n, uint16_t h);
