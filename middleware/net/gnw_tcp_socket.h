// A packet connection over one TCP stream: seven delivery channels, framing
// by the packets' size fields, connecting with retries and a time-out, and a
// pump over every connection of the module.
//
// Thread safety: each connection serialises its own operations, so a packet
// may be queued and sent from the hosted game's server thread while the main
// thread pumps. The module list has a lock of its own.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "middleware/net/gnw_channel.h"
#include "middleware/net/gnw_socket.h"
#include "middleware/util/gut_string.h"

// The largest packet the stream framing accepts.
constexpr int kGNwMaxFramedPacket = 32788;

// Cuts the byte stream into packets by their size fields. At most one packet
// is completed per call.
class GNwTCPFramer {
  public:
    static constexpr int kBufferSize = 65592;

    GNwTCPFramer();
    // The next complete packet (a view valid until the next call) or null.
    // *result gets the last receive result: negative for an error or a closed
    // connection, or -1 when the peer sent a size no packet can have (the
    // stream can no longer be trusted).
    const GNwPacket* Receive(GNwByteSource& source, int* result);
    void Reset() { read_ = write_ = 0; }
    int Held() const { return write_ - read_; }

  private:
    std::unique_ptr<uint8_t[]> buffer_;
    int read_ = 0;
    int write_ = 0;
    GNwPacket view_{-1};
};

enum GNwTCPState : uint32_t {
    GNW_TCP_IDLE = 0,
    GNW_TCP_CONNECTED = 1,
    GNW_TCP_LISTENING = 2,
    GNW_TCP_CONNECTING = 3,
    GNW_TCP_CONNECT_FAILED = 6,
};

class GNwTCPSocket : public _GNwSocketBase {
  public:
    // Connections are heap objects owned by the module list: the pump deletes
    // those marked delete-me, End() deletes the rest. A connection destroyed
    // otherwise takes itself off the list.
    GNwTCPSocket(bool reuseAddress, bool plainCalls, int budgetBase = 500000);
    explicit GNwTCPSocket(std::unique_ptr<GNwSocket> accepted);
    ~GNwTCPSocket() override;

    bool Bind(const char* host, int port);
    int Listen();
    GNwTCPSocket* Accept();
    int Connect(const char* host, int port, int timeoutSeconds, int wait);
    int ConnectStep();
    void Disconnect();
    void _Close(int closeOnly);
    int OnError(int code) override;
    // Queues the packet on a channel (the connection owns it from here).
    int Send(std::unique_ptr<GNwPacket> packet, int channel, int sendNow, int ignored = 0,
             int deadline = 255);
    std::unique_ptr<GNwPacket> GetPacket(int receiveFirst);
    int SendPacket(GNwPacket& packet, int overTcp, uint32_t offset) override;
    int _Send();
    void _Receive();

    static void Pump(int doSend, int doReceive);
    static void AddUser();
    static void End();
    static int Users();
    static int ModuleCount();

    uint32_t ConnectionState() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return connState_;
    }
    void SetDeleteMe() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        deleteMe_ = 1;
    }
    int Budget(int channel) const {
        return channel >= 0 && channel < kGNwChannelCount ? budget_[channel] : 0;
    }
    GNwSocket& Socket() { return *socket_; }
    const GNwTCPFramer& Framer() const { return framer_; }
    std::recursive_mutex& Mutex() { return mutex_; }

  private:
    void Init(int budgetBase);
    void Enlist();

    mutable std::recursive_mutex mutex_;
    int budgetBase_ = 500000;
    int sizeLimit_ = 500;
    int budget_[kGNwChannelCount] = {};
    int configWord_ = 5;
    int connectTimeout_ = 0;
    GNwTCPFramer framer_;
    GUtTimer connectStart_;
    GUtTimer connectRetry_;
    int deleteMe_ = 0;
    uint32_t droppedSystem_ = 0;
    std::unique_ptr<GNwSocket> socket_;
    GUtString host_;
    int port_ = 0;
};
