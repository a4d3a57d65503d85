// A packet connection over a TCP stream and a UDP port to the same peer:
// channels 0, 1, 2 and 6 travel over TCP, 3, 4 and 5 over UDP. After the TCP
// connection a short handshake on the stream tells the client the server's UDP
// port and a random check value that seeds both ends' ciphers; the client then
// makes itself known over UDP.
//
// The peer's UDP address is taken only from a datagram whose source host is
// the TCP peer's own host, and a reconnection must carry the check value,
// which comes from the system's random source. Datagrams from anyone else are
// ignored before anything is decrypted.
//
// Thread safety: each connection serialises its own operations; the module
// list has a lock of its own.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "middleware/net/gnw_socket.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "middleware/util/gut_string.h"

enum GNwTwinState : uint32_t {
    GNW_TWIN_IDLE = 0,
    GNW_TWIN_CONNECTED = 1,
    GNW_TWIN_LISTENING = 2,
    GNW_TWIN_CONNECTING = 3,
    GNW_TWIN_EXCHANGING = 4,
    GNW_TWIN_CONNECT_FAILED = 6,
};

class GNwTwinSocket : public _GNwSocketBase {
  public:
    static constexpr int kQueueLimit = 65536;
    static constexpr int kUdpReceiveSize = 32788;

    // Heap objects owned by the module list (see GNwTCPSocket).
    GNwTwinSocket(bool reuseAddress, int budgetBase = 500000,
                  std::unique_ptr<GNwSocket> acceptedTcp = nullptr);
    ~GNwTwinSocket() override;

    bool Bind(const char* host, int port);
    int Listen();
    int Connect(const char* host, int port, int timeoutSeconds, int wait);
    int ConnectStep();
    GNwTwinSocket* Accept();
    int Send(std::unique_ptr<GNwPacket> packet, int channel, int sendNow, int ignored = 0,
             int deadline = 255);
    std::unique_ptr<GNwPacket> GetPacket(int receiveFirst);
    int SendPacket(GNwPacket& packet, int overTcp, uint32_t offset) override;
    int OnError(int code) override;
    void _Close();
    void Disconnect();

    static void Pump();
    static void AddUser();
    static void End();
    static int ModuleCount();

    void SetUdpEnabled(bool on) { udpEnabled_ = on ? 1 : 0; }
    void SetCipherEnabled(bool on) { cipherEnabled_ = on ? 1 : 0; }
    void SetDeleteMe() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        deleteMe_ = 1;
    }
    uint32_t ConnectionState() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return connState_;
    }
    uint32_t CheckValue() const { return checkValue_; }
    bool IsServerSide() const { return serverSide_ != 0; }
    const GNwSockAddr& PeerUdpAddress() const { return peerUdp_; }
    GNwSocket& TcpSocket() { return *tcp_; }
    GNwSocket& UdpSocket() { return *udp_; }
    int Budget(int channel) const {
        return channel >= 0 && channel < kGNwChannelCount ? budget_[channel] : 0;
    }
    std::recursive_mutex& Mutex() { return mutex_; }
    // Datagrams refused because of their source (a stranger or a forged host).
    uint32_t StrangerDatagrams() const { return strangers_; }

  private:
    int _ConnectUDPPort(int reseed);
    int ServerStep();
    int _Send();
    void _Receive();
    void _ReceiveTcp();
    void _ReceiveUdp();
    void Deliver(const GNwPacket& p);
    void SeedCiphers(uint32_t seed);
    bool BindUdpBesideTcp();
    void Enlist();

    mutable std::recursive_mutex mutex_;
    int32_t udpConnected_ = 0;
    uint32_t checkValue_ = 0;
    int32_t reconnectState_ = 1;
    GNwSockAddr peerUdp_;
    int budgetBase_ = 500000;
    int budget_[kGNwChannelCount] = {};
    int32_t udpEnabled_ = 1;
    int32_t serverSide_ = 0;
    int connectTimeout_ = -1;
    GNwTCPFramer framer_;
    std::vector<uint8_t> udpBuffer_;
    GNwPacket udpView_{-1};
    GUtTimer connectStart_;
    int deleteMe_ = 0;
    std::list<GNwTwinSocket*> pending_;
    uint8_t handshake_[8] = {};
    int handshakeCount_ = 0;
    uint32_t droppedSystem_ = 0;
    uint32_t strangers_ = 0;
    std::unique_ptr<GNwSocket> tcp_;
    std::unique_ptr<GNwSocket> udp_;
    GUtString host_;
    int port_ = 0;
};
