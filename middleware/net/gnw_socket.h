// The system socket wrapper with zero-wait readiness polls and the logged
// error texts, and the base of the connection classes (counters, sequence
// numbers, channels, generator and ciphers).
#pragma once

#include <cstdint>
#include <memory>

#include "middleware/net/gnw_packet.h"
#include "middleware/util/gut_random.h"
#include "middleware/util/gut_timer.h"

namespace plat {
class NetSocket;
}  // namespace plat

// Where a framer takes its bytes from: > 0 bytes, 0 nothing now, -1 error,
// -3 connection closed by the peer.
class GNwByteSource {
  public:
    virtual ~GNwByteSource() = default;
    virtual int Receive(uint8_t* bytes, int count) = 0;
};

enum GNwSocketFlags : uint32_t { GNW_SOCK_STREAM = 1, GNW_SOCK_PLAIN_CALLS = 2, GNW_SOCK_REUSE = 4 };
enum GNwSocketState : uint32_t {
    GNW_STATE_CREATED = 0,
    GNW_STATE_BOUND = 1,
    GNW_STATE_CONNECTED = 2,
    GNW_STATE_CLOSED = 4,
    GNW_STATE_FAILED = 8,
};

// Results shared by the sockets and connections.
constexpr int kGNwError = -1;
constexpr int kGNwPeerClosed = -3;
constexpr int kGNwConnectFailed = -5;
constexpr int kGNwWouldBlock = -7;
constexpr int kGNwNotConnected = -8;

class GNwSocket : public GNwByteSource {
  public:
    // A stream (TCP) or datagram (UDP) socket.
    GNwSocket(bool stream, bool plainCalls, bool reuseAddress);
    ~GNwSocket() override;
    GNwSocket(const GNwSocket&) = delete;
    GNwSocket& operator=(const GNwSocket&) = delete;

    void Close();
    void Reset();
    int Bind(const GNwSockAddr& address);
    int Listen(int backlog);
    std::unique_ptr<GNwSocket> Accept();
    int Connect(const GNwSockAddr& address);
    int Send(const uint8_t* bytes, int count);
    int Receive(uint8_t* bytes, int count) override;
    // Datagram sockets: -1 when the socket is not writable or on error.
    int SendTo(const uint8_t* bytes, int count, const GNwSockAddr& to);
    // Datagram sockets: bytes received (0 for nothing or an empty datagram).
    int ReceiveFrom(uint8_t* bytes, int count, GNwSockAddr* from);
    void _GetSockName();
    void _GetPeerName();
    void EnableReuseAddress();
    // Test hook: a small system send buffer forces partial sends.
    bool SetSendBufferSize(int bytes);

    bool IsValid() const;
    uint32_t State() const { return state_; }
    uint32_t Flags() const { return flags_; }
    const GNwSockAddr& LocalAddress() const { return local_; }
    const GNwSockAddr& PeerAddress() const { return peerAddr_; }

    // "GNwSocket: Error(<code>): <text>" for the system's last error.
    static void LogErrorText(int code);
    // The code text line; always -1.
    static int LogCodeText(int code);

    // Live sockets in the process, and how often the network library was started.
    static int LiveCount();
    static int LibraryStarts();

  private:
    struct AcceptedTag {};
    GNwSocket(AcceptedTag, std::unique_ptr<plat::NetSocket> handle, uint32_t flags);
    bool IsStream() const { return type_ == 1; }
    bool CreateHandle();
    // 1 ready, 0 not yet, -1 when the handle is closed; never waits.
    int Ready(bool write) const;
    int LastError() const;

    std::unique_ptr<plat::NetSocket> handle_;
    uint32_t flags_;
    uint32_t type_;
    uint32_t state_ = GNW_STATE_CREATED;
    GNwSockAddr local_;
    GNwSockAddr peerAddr_;
};

class GNwSendChannel;
class GNwReceiveChannel;

class _GNwSocketBase {
  public:
    _GNwSocketBase();
    virtual ~_GNwSocketBase();
    _GNwSocketBase(const _GNwSocketBase&) = delete;
    _GNwSocketBase& operator=(const _GNwSocketBase&) = delete;

    virtual int OnError(int code) = 0;
    virtual int SendPacket(GNwPacket& packet, int overTcp, uint32_t offset) = 0;

    uint16_t NextTcpSequence();
    uint16_t NextUdpSequence();
    void ResetCounter();
    void CountSent(uint32_t size);
    void CountReceived(uint32_t size);

    struct Counters {
        uint32_t largestSent = 0, smallestSent = 32788, largestReceived = 0, smallestReceived = 32788;
        uint32_t packetsSent = 0, packetsReceived = 0;
        uint32_t udpDecryptFailures = 0, tcpDecryptFailures = 0, udpReceived = 0, udpLost = 0;
        uint64_t bytesSent = 0, bytesReceived = 0, payloadSent = 0, payloadReceived = 0;
    };
    const Counters& Stats() const { return counters_; }
    int LastErrorCode() const { return lastError_; }
    GNwSendChannel* SendChannel(int i) { return i >= 0 && i < kGNwChannelCount ? send_[i].get() : nullptr; }
    GNwReceiveChannel* ReceiveChannel(int i) {
        return i >= 0 && i < kGNwChannelCount ? recv_[i].get() : nullptr;
    }

    // Seconds a full send buffer is tolerated before the connection is closed.
    void SetSendBlockedLimit(float seconds) { sendBlockedLimit_ = seconds; }

  protected:
    // Sends what each data channel's budget allows, in channel order, while
    // the connection stays in `connected`; a send buffer full for longer than
    // the limit closes the connection with `closeText` logged.
    int SendDataChannels(const int* budget, uint32_t connected, const char* closeText);
    // The next waiting packet, the data channels taken in turn.
    std::unique_ptr<GNwPacket> NextDataPacket();

    uint16_t tcpSendSeq_ = 0;
    int32_t tcpLastSeq_ = -1;
    uint16_t udpSendSeq_ = 0;
    int32_t udpLastSeq_ = -1;
    Counters counters_;
    uint32_t connState_ = 0;
    int lastError_ = 0;
    int32_t cipherEnabled_ = 0;
    int32_t sendBlocked_ = 0;
    float sendBlockedLimit_ = 180.0f;
    GUtTimer sendBlockedTimer_;
    std::unique_ptr<GNwSendChannel> send_[kGNwChannelCount];
    std::unique_ptr<GNwReceiveChannel> recv_[kGNwChannelCount];
    int headerLength_ = kGNwHeaderSize;
    int maxReceivePerPass_ = 64;
    int roundRobin_ = 0;
    GUtR250 random_;
    GNwCipher tcpSend_, tcpRecv_, udpSend_, udpRecv_;
};
