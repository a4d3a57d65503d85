// Delivery channels over UDP: nothing is acknowledged or sent again, a lost
// datagram stays lost. The send side shares the TCP send channel's queue and
// stamping; the receive side reassembles like the TCP one and then applies
// its own delivery rule.
#pragma once

#include "middleware/net/gnw_channel.h"

class GNwUDPSendChannel : public GNwTCPSendChannel {
  public:
    using GNwTCPSendChannel::GNwTCPSendChannel;
    void Send(std::unique_ptr<GNwPacket> packet, int limit) override;
    int _Send(int budget) override;

  protected:
    // Sends one whole datagram: false after a send error (the socket is told).
    bool SendOne(GNwPacket& packet);
};

class GNwUDPMostRecentSendChannel : public GNwUDPSendChannel {
  public:
    using GNwUDPSendChannel::GNwUDPSendChannel;
    void Send(std::unique_ptr<GNwPacket> packet, int limit) override;
};

class GNwUDPTimeCriticalSendChannel : public GNwUDPSendChannel {
  public:
    using GNwUDPSendChannel::GNwUDPSendChannel;
    void Send(std::unique_ptr<GNwPacket> packet, int limit) override;
    int _Send(int budget) override;
};

class GNwUDPReceiveChannel : public GNwTCPReceiveChannel {
  public:
    // Seconds a message may wait for its missing fragments.
    static constexpr double kReassemblyTimeout = 20.0;

    using GNwTCPReceiveChannel::GNwTCPReceiveChannel;
    int Put(const GNwPacket& packet) override;

  protected:
    // Reassembles; 1 when a message became complete (it is then the newest
    // entry of the queue), 0 otherwise. A bad fragment only drops its message:
    // a datagram is never a reason to close the connection.
    int Assemble(const GNwPacket& packet);
    void ExpireOldest();
};

class GNwUDPTimeCriticalReceiveChannel : public GNwUDPReceiveChannel {
  public:
    using GNwUDPReceiveChannel::GNwUDPReceiveChannel;
    std::unique_ptr<GNwPacket> GetPacket() override;
};

class GNwUDPMostRecentReceiveChannel : public GNwUDPReceiveChannel {
  public:
    using GNwUDPReceiveChannel::GNwUDPReceiveChannel;
    int Put(const GNwPacket& packet) override;
    void Clear() override;

  private:
    int32_t lastComplete_ = -1;
};
