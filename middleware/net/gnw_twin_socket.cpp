/*
 * Runs packet connections that pair a TCP stream with a UDP socket: channels 3, 4 and 5 travel as
 * datagrams, the others over the stream. To join the two, the accepting side sends its UDP port
 * and a check value over TCP, the connecting side sends datagrams until its UDP address is known,
 * and a zero byte over TCP completes the handshake. ConnectStep drives the connecting half, and
 * Accept drives the other through ServerStep. After that _Send and _Receive move the packets,
 * called from Pump or by Send and GetPacket. Locks go in the order module list, listener, accepted
 * connection.
 */
#include "middleware/net/gnw_twin_socket.h"

#include <platform/net.h>
#include <platform/sys.h>

#include <algorithm>
#include <random>

#include "middleware/net/gnw_udp_channel.h"
#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

// Guards the list and the user count. Pump takes it before a connection's lock, so AddUser,
// construction and deletion must run with no connection locked.
std::mutex gTwinMutex;
std::list<GNwTwinSocket*> gTwins;
int gTwinUsers = 0;

// Shares of the budget base: 500000 gives channel 2 100000. The last entry has no effect, as the
// constructor sets the system channel's budget itself.
constexpr double kBudgetFactor[kGNwChannelCount] = {0.3, 0.1, 0.2, 0.2, 0.1, 0.1, 0.0};

bool ToSockAddr(const char* host, int port, GNwSockAddr* out) {
    plat::NetAddress at(0, static_cast<uint16_t>(port));
    // A null or empty host skips the lookup and keeps address 0. On failure *out is left
    // untouched.
    if (host && *host && !at.SetHost(host)) return false;
    out->address = at.address;
    out->port = at.port;
    return true;
}

// Built byte by byte, so the result is the same on any machine: 0x10 0x27 0 0 gives 10000. The
// casts come before the shifts because a high top byte shifted as an int would overflow.
uint32_t Le32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// The reverse of Le32; Accept writes the handshake with it and _ConnectUDPPort reads it back.
void PutLe32(uint8_t* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The check value decides who may take over a connection's UDP side, so it
// comes from the system's random source, not from a time-seeded generator.
uint32_t UnpredictableValue() {
    std::random_device rd;
    return static_cast<uint32_t>(rd());
}
}  // namespace

// Adopts an accepted TCP socket or makes a new one. The UDP socket starts unbound in both cases
// and is bound later, when the TCP side has an address.
GNwTwinSocket::GNwTwinSocket(bool reuseAddress, int budgetBase, std::unique_ptr<GNwSocket> acceptedTcp)
    : budgetBase_(budgetBase),
      udpBuffer_(kUdpReceiveSize),
      tcp_(acceptedTcp ? std::move(acceptedTcp) : std::make_unique<GNwSocket>(true, false, reuseAddress)),
      udp_(std::make_unique<GNwSocket>(false, false, false)) {
    for (int c = 0; c < kGNwChannelCount; ++c) {
        // The system channel has a fixed budget, whatever the base.
        budget_[c] = c == PT_SYSTEM_PACKET ? 10000 : static_cast<int>(budgetBase * kBudgetFactor[c]);
    }
    send_[0] = std::make_unique<GNwTCPSendChannel>(*this);
    send_[1] = std::make_unique<GNwTCPSendChannel>(*this);
    send_[2] = std::make_unique<GNwTCPSendChannel>(*this);
    // Channels 3 to 5 are the datagram ones. The receive side below must use the same transport at
    // each index, since the peer chooses by channel number too.
    send_[3] = std::make_unique<GNwUDPTimeCriticalSendChannel>(*this);
    send_[4] = std::make_unique<GNwUDPSendChannel>(*this);
    send_[5] = std::make_unique<GNwUDPMostRecentSendChannel>(*this);
    send_[6] = std::make_unique<GNwTCPSendChannel>(*this);
    recv_[0] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[1] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[2] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[3] = std::make_unique<GNwUDPTimeCriticalReceiveChannel>(*this);
    recv_[4] = std::make_unique<GNwUDPReceiveChannel>(*this);
    recv_[5] = std::make_unique<GNwUDPMostRecentReceiveChannel>(*this);
    recv_[6] = std::make_unique<GNwTCPReceiveChannel>(*this);
    connState_ = GNW_TWIN_IDLE;
    (void)reconnectState_;
    (void)budgetBase_;
    // From here a pump on another thread can see the socket. It is idle and has no delete mark, so
    // the pump leaves it alone until Connect or Accept moves it on.
    Enlist();
}

// Joins the list without counting a user; Accept calls AddUser for the sockets it makes.
void GNwTwinSocket::Enlist() {
    std::lock_guard<std::mutex> lock(gTwinMutex);
    gTwins.push_back(this);
}

GNwTwinSocket::~GNwTwinSocket() {
    std::lock_guard<std::mutex> lock(gTwinMutex);
    // No effect if Pump or End has already removed it.
    gTwins.remove(this);
}

void GNwTwinSocket::AddUser() {
    std::lock_guard<std::mutex> lock(gTwinMutex);
    ++gTwinUsers;
}

int GNwTwinSocket::ModuleCount() {
    std::lock_guard<std::mutex> lock(gTwinMutex);
    return static_cast<int>(gTwins.size());
}

// Each call gives up one user, and the last one deletes every remaining connection. The list is
// swapped out first because the destructors take the module lock.
void GNwTwinSocket::End() {
    std::list<GNwTwinSocket*> victims;
    {
        std::lock_guard<std::mutex> lock(gTwinMutex);
        if (gTwinUsers > 0) --gTwinUsers;
        if (gTwinUsers > 0) return;
        victims.swap(gTwins);
    }
    for (GNwTwinSocket* s : victims) delete s;
}

// All four ciphers start from one seed, so this side's send ciphers match the peer's receive
// ciphers. Both ends must seed with the same check value before the first packet.
void GNwTwinSocket::SeedCiphers(uint32_t seed) {
    tcpSend_.SetSeeds(seed);
    tcpRecv_.SetSeeds(seed);
    udpSend_.SetSeeds(seed);
    udpRecv_.SetSeeds(seed);
}

// Puts the UDP socket on the local address of the TCP connection; port 0 lets the system pick a
// free one. TCP must therefore be connected first.
bool GNwTwinSocket::BindUdpBesideTcp() {
    GNwSockAddr local = tcp_->LocalAddress();
    local.port = 0;
    return udp_->Bind(local) == 0;
}

// Binds the TCP side only. A listener's own UDP socket stays unbound, as each accepted connection
// binds one for itself.
bool GNwTwinSocket::Bind(const char* host, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        auto line = L().LockLine();
        L().WriteText("GNwTwinSocket::Bind on addr: ")
            .WriteText(host ? host : "")
            .WriteText("port: ")
            .WriteInt(port)
            .WriteText("\n");
    }
    GNwSockAddr a;
    return ToSockAddr(host, port, &a) && tcp_->Bind(a) == 0;
}

// Works on the TCP side alone, and the state changes only after the socket listens. Accept refuses
// to run in any other state.
int GNwTwinSocket::Listen() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connState_ == GNW_TWIN_CONNECTED) {
        L().WriteAtLevel(1, "GNwTwinSocket : Cannot listen an already connected socket\n");
        return -1;
    }
    if (tcp_->Listen(3) != 0) return -1;
    {
        const plat::NetAddress at(tcp_->LocalAddress().address, tcp_->LocalAddress().port);
        auto line = L().LockLine();
        L().WriteText("GNwTwinSocket::Listen on address: ")
            .WriteText(at.ToText().c_str())
            .WriteText(" port: ")
            .WriteInt(tcp_->LocalAddress().port)
            .WriteText("\n");
    }
    connState_ = GNW_TWIN_LISTENING;
    return 0;
}

// Starts from idle or after a failed attempt. With wait set it blocks until the handshake ends;
// without it, one step is made here, Pump makes the rest, and the return is -1 however that step
// went, so the caller has to watch the state.
int GNwTwinSocket::Connect(const char* host, int port, int timeoutSeconds, int wait) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (connState_ == GNW_TWIN_LISTENING) {
            L().WriteAtLevel(1, "GNwTwinSocket: Cannot connect an listening socket\n");
            return -1;
        }
        if (connState_ != GNW_TWIN_IDLE && connState_ != GNW_TWIN_CONNECT_FAILED) return -1;
        // Clears the sockets and the partial handshake of the failed attempt, so none of it leaks
        // into the new one.
        if (connState_ == GNW_TWIN_CONNECT_FAILED) _Close();
        host_ = host ? host : "";
        port_ = port;
        connectTimeout_ = timeoutSeconds;
        connectStart_.Restart(0);
        connState_ = GNW_TWIN_CONNECTING;
        if (!wait) {
            ConnectStep();
            return -1;
        }
    }
    while (connState_ == GNW_TWIN_CONNECTING || connState_ == GNW_TWIN_EXCHANGING) {
        ConnectStep();
        // The state is tested again before sleeping so that a finished connect returns without a
        // second's delay. No lock is held during the sleep.
        if (connState_ == GNW_TWIN_CONNECTING || connState_ == GNW_TWIN_EXCHANGING) plat::SleepMs(1000);
    }
    return connState_ == GNW_TWIN_CONNECT_FAILED ? kGNwConnectFailed : 0;
}

// Connects TCP first and then, in the same call if that worked, begins the handshake. The clock
// set in Connect covers both phases, and a time-out of -1 means no limit.
int GNwTwinSocket::ConnectStep() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool timed = connectTimeout_ != -1;
    if (connState_ == GNW_TWIN_CONNECTING) {
        GNwSockAddr a;
        // The order matters: the UDP bind uses the local address of the connected TCP socket. If
        // any part fails, both sockets are reset so the next try starts fresh.
        if (ToSockAddr(host_.CStr(), port_, &a) && tcp_->Connect(a) == 0 && BindUdpBesideTcp()) {
            connState_ = GNW_TWIN_EXCHANGING;
            handshakeCount_ = 0;
            framer_.Reset();
        } else {
            tcp_->Reset();
            udp_->Reset();
        }
        if (connState_ == GNW_TWIN_CONNECTING && timed && connectStart_.Elapsed() > connectTimeout_) {
            L().WriteText("GNwTwinSocket : Conneting timeout \n");
            _Close();
            // Set after _Close, which leaves the state idle; the other way round the failure would
            // be lost.
            connState_ = GNW_TWIN_CONNECT_FAILED;
            return kGNwConnectFailed;
        }
    }
    if (connState_ != GNW_TWIN_EXCHANGING) return -1;
    if (_ConnectUDPPort(1)) return 0;
    if (connState_ == GNW_TWIN_EXCHANGING && timed && connectStart_.Elapsed() > connectTimeout_) {
        _Close();
        connState_ = GNW_TWIN_CONNECT_FAILED;
        return kGNwConnectFailed;
    }
    // _ConnectUDPPort returns 0 both for "not yet" and for failure, so the state tells them apart.
    return connState_ == GNW_TWIN_CONNECT_FAILED ? kGNwConnectFailed : -1;
}

// Runs the connecting side's half without waiting, so it is called again until the state changes.
// Progress is kept in handshakeCount_ and udpConnected_, and later calls go straight to waiting
// for the final byte.
int GNwTwinSocket::_ConnectUDPPort(int reseed) {
    while (handshakeCount_ < 8) {
        // The eight bytes may come in pieces, say 3 now and 5 on the next call. Asking only for
        // the missing ones leaves what follows in the stream.
        const int n = tcp_->Receive(handshake_ + handshakeCount_, 8 - handshakeCount_);
        if (n < 0) {
            connState_ = GNW_TWIN_CONNECT_FAILED;
            return 0;
        }
        if (n == 0) return 0;
        handshakeCount_ += n;
    }
    const uint32_t port = Le32(handshake_);
    checkValue_ = Le32(handshake_ + 4);
    // Repeated on each call until the handshake ends. The send and receive passes run only once
    // connected, so no packet is under way to be disturbed.
    if (reseed) SeedCiphers(checkValue_);
    // Without UDP there is no final byte to wait for. Both ends must have the same setting: an
    // accepting side with UDP on would still be waiting for a datagram.
    if (!udpEnabled_) {
        L().WriteText("GNwTwinSocket::Connet To Peer OK, ignore UDP port\n");
        connState_ = GNW_TWIN_CONNECTED;
        return 1;
    }
    if (!udpConnected_) {
        // The field has 32 bits but a port only 16: 70000 would be cut to 4464 by the cast below.
        if (port == 0 || port > 65535) {
            connState_ = GNW_TWIN_CONNECT_FAILED;
            return 0;
        }
        // Only the port is taken from the handshake; the host is the one TCP is connected to.
        peerUdp_.address = tcp_->PeerAddress().address;
        peerUdp_.port = static_cast<uint16_t>(port);
        udpConnected_ = 1;
    }
    uint8_t b = 0;
    const int n = tcp_->Receive(&b, 1);
    if (n < 0) {
        connState_ = GNW_TWIN_CONNECT_FAILED;
        return 0;
    }
    if (n == 0) {
        const uint8_t hello = 0;
        // Sent again on each call that finds no answer, because a datagram may be lost. The
        // accepting side reads our UDP address from its sender.
        udp_->SendTo(&hello, 1, peerUdp_);
        return 0;
    }
    if (b == 0) {
        L().WriteText("GNwTwinSocket::_ConnectUDPPort(), OK!\n");
        connState_ = GNW_TWIN_CONNECTED;
        // Cleared so that a later handshake reads all its bytes anew.
        handshakeCount_ = 0;
        return 1;
    }
    L().WriteText("GNwTwinSocket::_ConnectUDPPort(), check byte mismatch\n");
    connState_ = GNW_TWIN_CONNECT_FAILED;
    return 0;
}

// Takes at most one new TCP connection per call, then gives the pending ones a step each and
// returns the first that completes. Null means none is ready yet, so it has to be called
// repeatedly.
GNwTwinSocket* GNwTwinSocket::Accept() {
    std::unique_ptr<GNwSocket> accepted;
    int cipher = 0;
    int udpOn = 1;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (connState_ != GNW_TWIN_LISTENING) {
            L().WriteAtLevel(1, "GNwTwinSocket: call Listen() before accepting()\n");
            return nullptr;
        }
        accepted = tcp_->Accept();
        cipher = cipherEnabled_;
        udpOn = udpEnabled_;
    }
    if (accepted) {
        // AddUser and the constructor below both take the module lock, which is why the listener's
        // lock was released above.
        AddUser();
        auto* t = new GNwTwinSocket(false, 500000, std::move(accepted));  // owned by the module list
        bool wait = false;
        {
            // The new socket's lock is let go before the listener's is taken:
            // the pending walk below takes them the other way round.
            std::lock_guard<std::recursive_mutex> tl(t->mutex_);
            t->cipherEnabled_ = cipher;
            t->udpEnabled_ = udpOn;
            t->serverSide_ = 1;
            // Both addresses are needed soon: the local one for the UDP bind, the peer's for
            // checking who sends the first datagram.
            t->tcp_->_GetPeerName();
            t->tcp_->_GetSockName();
            const bool udpBound = t->BindUdpBesideTcp();
            // Serves twice: it seeds the ciphers on both ends, and later it identifies a request
            // to move the UDP side.
            t->checkValue_ = UnpredictableValue();
            uint8_t hs[8];
            PutLe32(hs, udpBound ? t->udp_->LocalAddress().port : 0);
            PutLe32(hs + 4, t->checkValue_);
            // Eight bytes on a fresh connection fit any send buffer; a short send
            // would leave the peer's handshake in pieces, so it fails the socket.
            if (!udpBound || t->tcp_->Send(hs, 8) != 8) {
                t->connState_ = GNW_TWIN_CONNECT_FAILED;
                // Failed and marked, the socket is left for Pump to delete; it never enters the
                // pending list.
                t->deleteMe_ = 1;
            } else {
                t->SeedCiphers(t->checkValue_);
                if (!t->udpEnabled_) {
                    t->connState_ = GNW_TWIN_CONNECTED;
                    // With UDP off the connection is complete once the eight bytes are sent, so it
                    // is returned without going through the pending list.
                    return t;
                }
                t->connState_ = GNW_TWIN_EXCHANGING;
                wait = true;
            }
        }
        if (wait) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            // The pending list only refers to the socket; the module list owns it.
            pending_.push_back(t);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
        GNwTwinSocket* t = *it;
        std::lock_guard<std::recursive_mutex> tl(t->mutex_);
        if (t->connState_ == GNW_TWIN_CONNECT_FAILED) {
            L().WriteText("GNwTwinSocket::Accept. Peer socket disconnected before sending UDP port number\n");
            // Marked and taken off the pending list under the socket's own lock, so a pump cannot
            // delete it while the list still points to it.
            t->deleteMe_ = 1;
            it = pending_.erase(it);
            continue;
        }
        // Only one connection is returned per call; the others keep their place and get their step
        // on later calls.
        if (t->ServerStep()) {
            pending_.erase(it);
            return t;
        }
        ++it;
    }
    return nullptr;
}

// One step of the accepting side without waiting: 1 when connected, 0 for "not yet" or failure.
// The caller must hold this socket's lock.
int GNwTwinSocket::ServerStep() {
    uint8_t b = 0;
    const int n = tcp_->Receive(&b, 1);
    // The connecting side sends nothing over TCP until it has our zero byte, so 0, nothing
    // waiting, is the only good result here.
    if (n != 0) {
        // A closed peer, an error, or bytes the handshake has no place for.
        connState_ = GNW_TWIN_CONNECT_FAILED;
        return 0;
    }
    uint8_t buf[32];
    GNwSockAddr from;
    // The limit keeps a stream of foreign datagrams from holding up Accept; the rest wait for the
    // next call.
    for (int i = 0; i < 16; ++i) {
        const int got = udp_->ReceiveFrom(buf, static_cast<int>(sizeof buf), &from);
        if (got <= 0) return 0;
        // Only the TCP peer's own host may name the UDP address.
        if (got != 1 || from.address != tcp_->PeerAddress().address) {
            ++strangers_;
            continue;
        }
        // The port is taken as it arrived, since the peer's UDP port was never told over TCP.
        peerUdp_ = from;
        udpConnected_ = 1;
        const uint8_t ok = 0;
        // The peer stays in its handshake until this byte arrives. Further hello datagrams that
        // come in later are shorter than a header, so _ReceiveUdp skips them.
        if (tcp_->Send(&ok, 1) != 1) {
            connState_ = GNW_TWIN_CONNECT_FAILED;
            return 0;
        }
        connState_ = GNW_TWIN_CONNECTED;
        return 1;
    }
    return 0;
}

// Takes the packet in every case. Invalid input is refused with -1 and changes nothing, but a data
// packet sent while not connected closes the connection; only the system channel may queue before
// that.
int GNwTwinSocket::Send(std::unique_ptr<GNwPacket> packet, int channel, int sendNow, int /*ignored*/,
                        int deadline) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!packet) return -1;
    if (channel < 0 || channel >= kGNwChannelCount || !packet->SizeIsValid() ||
        packet->Size() > kGNwMaxFramedPacket) {
        L().WriteText("GNwTwinSocket::Send(), packet refused\n");
        return -1;
    }
    // The low seven bits become the channel and the top bit stays: type 0x83 sent on channel 5
    // becomes 0x85.
    packet->SetType(static_cast<uint8_t>((packet->Type() & 0x80) | channel));
    if (channel != PT_SYSTEM_PACKET && connState_ != GNW_TWIN_CONNECTED) {
        L().WriteText("GNwTwinSocket Error: Send called in not connect state, terminate client");
        OnError(kGNwNotConnected);
        return kGNwNotConnected;
    }
    if (channel == PT_TIME_CRITICAL) {
        packet->SetDeadline(static_cast<uint8_t>(deadline));
        // The age runs from queueing, so time spent in the queue counts.
        packet->timer.Restart(0);
    }
    send_[channel]->Send(std::move(packet), kQueueLimit);
    if (sendNow) _Send();
    return 0;
}

// Offset 0 begins a packet, which is then counted, numbered and encrypted; a higher offset
// continues one that TCP took only in part, with its bytes unchanged. It takes no lock itself;
// _Send holds the connection's.
int GNwTwinSocket::SendPacket(GNwPacket& packet, int overTcp, uint32_t offset) {
    const uint32_t size = packet.Size();
    if (offset > size) return -1;
    if (offset == 0) {
        CountSent(size);
        packet.timer.Restart(0);
        // Done once per packet, even if it starts again at offset 0: a second encryption would
        // garble it and put the cipher out of step with the peer's. TCP and UDP each have their
        // own numbers and ciphers.
        if (!packet.sentOnce) {
            packet.SetSequence(overTcp ? NextTcpSequence() : NextUdpSequence());
            if (cipherEnabled_) packet.Encrypt(overTcp ? tcpSend_ : udpSend_);
            packet.sentOnce = 1;
        } else {
            L().WriteText("GNwTwinSocket:SendPacket() resending packet\n");
        }
    }
    if (overTcp) {
        const int n = tcp_->Send(packet.Data() + offset, static_cast<int>(size - offset));
        if (n < 0) OnError(n);
        return n;
    }
    if (!udpEnabled_) {
        L().WriteText(
            "Warning,GNwTwinSocket:SendPacket(), UDP discard because socket specified NOCONNECTUDP\n");
        // Reporting the full size makes the packet count as sent, so the discard is not taken for
        // an error.
        return static_cast<int>(size);
    }
    // The offset plays no part here, since a datagram goes out whole or not at all.
    const int n = udp_->SendTo(packet.Data(), static_cast<int>(size), peerUdp_);
    if (n < 0) {
        // A full send buffer only loses this datagram, as the network might;
        // a failed socket ends the connection.
        if (udp_->State() & GNW_STATE_FAILED) {
            OnError(n);
            return n;
        }
        return static_cast<int>(size);
    }
    return n;
}

// Returns 0 in every case; callers see the closing from the idle state.
int GNwTwinSocket::OnError(int code) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    lastError_ = code;
    _Close();
    return 0;
}

// Returns both sockets, the queues and the handshake to their starting point. The target host and
// the cipher and UDP settings stay, so Connect can be used again. Packets received but not yet
// fetched are dropped.
void GNwTwinSocket::_Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    connState_ = GNW_TWIN_IDLE;
    tcp_->Reset();
    udp_->Reset();
    udpConnected_ = 0;
    for (int c = 0; c < kGNwChannelCount; ++c) {
        send_[c]->Clear();
        recv_[c]->Clear();
    }
    framer_.Reset();
    handshakeCount_ = 0;
    roundRobin_ = 0;
    ResetCounter();
}

void GNwTwinSocket::Disconnect() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An idle connection is left alone, so repeated calls are harmless.
    if (connState_ == GNW_TWIN_IDLE) return;
    _Close();
}

int GNwTwinSocket::_Send() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connState_ != GNW_TWIN_CONNECTED) return -1;
    // System packets go ahead of the data channels with a budget of their own; if that fails, no
    // data is sent in this pass.
    const int r6 = send_[PT_SYSTEM_PACKET]->_Send(budget_[PT_SYSTEM_PACKET]);
    if (r6 < 0) return r6;
    return SendDataChannels(budget_, GNW_TWIN_CONNECTED,
                            "GNwTwinSocket::_Send(), close send buffer full socket.\n");
}

// Hands a packet to its receive channel and ignores the result of Put, so a bad datagram is merely
// lost. _ReceiveTcp comes here only with system packets and calls Put itself for the others.
void GNwTwinSocket::Deliver(const GNwPacket& p) {
    const int channel = p.Channel();
    if (channel == PT_SYSTEM_PACKET || channel >= kGNwChannelCount) {
        if ((droppedSystem_++ & 1023) == 0) {
            // Logged on the first drop and then on every 1024th.
            L().WriteText("GNwTwinSocket : packet on an unread channel dropped\n");
        }
        return;
    }
    recv_[channel]->Put(p);
}

void GNwTwinSocket::_ReceiveTcp() {
    int result = 0;
    for (int i = 0; i < maxReceivePerPass_ && connState_ == GNW_TWIN_CONNECTED; ++i) {
        // Decrypt needs a writable packet. The view points into the framer's own heap buffer, so
        // casting the const away is allowed.
        GNwPacket* p = const_cast<GNwPacket*>(framer_.Receive(*tcp_, &result));
        if (!p) break;
        // The framer reads the size before decryption, so a packet that fails here can be skipped
        // and the stream still splits correctly. It is neither counted as received nor delivered.
        if (cipherEnabled_ && !p->Decrypt(tcpRecv_, tcpLastSeq_, 1)) {
            ++counters_.tcpDecryptFailures;
            L().WriteText("GNwTwinSocket : Decryption error, the packet has been tampered with\n");
            continue;
        }
        CountReceived(p->Size());
        const int channel = p->Channel();
        // The channel is checked before it is used as an index. Unlike a bad datagram, a malformed
        // packet on the stream ends the connection.
        if (channel >= kGNwChannelCount || (channel != PT_SYSTEM_PACKET && recv_[channel]->Put(*p) < 0)) {
            L().WriteText("GNwTwinSocket::_ReceiveTcp(), malformed packet from the peer, closing\n");
            result = kGNwError;
            break;
        }
        if (channel == PT_SYSTEM_PACKET) Deliver(*p);
    }
    // Waits until the loop is over, because closing resets the framer that p looks into.
    if (result < 0) OnError(result);
}

// Reads a limited number of datagrams per pass. Bad ones are skipped one by one, and only a socket
// error closes the connection.
void GNwTwinSocket::_ReceiveUdp() {
    if (!udpEnabled_) return;
    for (int i = 0; i < maxReceivePerPass_ && connState_ == GNW_TWIN_CONNECTED; ++i) {
        GNwSockAddr from;
        const int n = udp_->ReceiveFrom(udpBuffer_.data(), kUdpReceiveSize, &from);
        if (n < 0) {
            OnError(n);
            return;
        }
        // An empty datagram also gives 0 and ends the pass early; what is behind it is read next
        // time.
        if (n == 0) return;
        if (n < kGNwHeaderSize) {
            L().WriteText(
                "GNwTwinSocket : receive an UDP packet which packet size is smaller than header, might be "
                "control packets\n");
            // Lets a peer whose UDP port has changed, say from 4000 to 4001, carry on: four bytes
            // holding the check value, from the TCP peer's host, move peerUdp_ to the new port.
            // The same four bytes go back as the reply.
            if (serverSide_ && n == 4 && Le32(udpBuffer_.data()) == checkValue_ &&
                from.address == tcp_->PeerAddress().address) {
                L().WriteText("GNwTwinSocket : Received UDP reconnection request, send reply packet\n");
                peerUdp_ = from;
                udp_->SendTo(udpBuffer_.data(), 4, peerUdp_);
            } else if (n == 4) {
                ++strangers_;
            }
            continue;
        }
        // The sender is checked first: a stranger's datagram must not move the
        // cipher or the sequence.
        if (from.address != peerUdp_.address || from.port != peerUdp_.port) {
            ++strangers_;
            continue;
        }
        udpView_.AttachBuffer(udpBuffer_.data(), static_cast<uint32_t>(n));
        // A datagram holds exactly one packet, so one of 100 bytes whose size field says 80 is
        // dropped.
        if (!udpView_.SizeIsValid() || udpView_.Size() != n) continue;
        // Kept because Decrypt moves udpLastSeq_ on; the step between the two shows the gap.
        const int32_t before = udpLastSeq_;
        if (cipherEnabled_) {
            if (!udpView_.Decrypt(udpRecv_, udpLastSeq_, 1)) {
                ++counters_.udpDecryptFailures;
                L().WriteText("GNwTwinSocket : Decryption error, the packet has been tampered with\n");
                continue;
            }
            const int32_t d = udpLastSeq_ - before;
            // Going from 10 to 14 gives a step of 4, so three packets are counted as lost. The
            // first packet has no predecessor, and backward or very large steps add nothing.
            if (before >= 0 && d > 1 && d < 32765) counters_.udpLost += static_cast<uint32_t>(d - 1);
        }
        if (udpView_.Channel() != PT_SYSTEM_PACKET) {
            CountReceived(udpView_.Size());
            ++counters_.udpReceived;
        }
        Deliver(udpView_);
    }
}

void GNwTwinSocket::_Receive() {
    _ReceiveTcp();
    // TCP goes first and may have closed the connection, so the state is checked before UDP is
    // read.
    if (connState_ == GNW_TWIN_CONNECTED) _ReceiveUdp();
}

// With receiveFirst 0 it only takes from the queues, which is enough when Pump does the receiving.
std::unique_ptr<GNwPacket> GNwTwinSocket::GetPacket(int receiveFirst) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (receiveFirst && connState_ == GNW_TWIN_CONNECTED) _Receive();
    return NextDataPacket();
}

// Gives each connection one step by its state, holding the module lock for the walk. Listening
// sockets are passed over.
void GNwTwinSocket::Pump() {
    std::list<GNwTwinSocket*> doomed;
    {
        std::lock_guard<std::mutex> lock(gTwinMutex);
        for (auto it = gTwins.begin(); it != gTwins.end();) {
            GNwTwinSocket* s = *it;
            std::unique_lock<std::recursive_mutex> sl(s->mutex_);
            const uint32_t st = s->connState_;
            // A mark on a socket in another state waits until it is idle or failed.
            if ((st == GNW_TWIN_IDLE || st == GNW_TWIN_CONNECT_FAILED) && s->deleteMe_) {
                it = gTwins.erase(it);
                // Unlocked before the delete below, as a mutex must not be destroyed while held.
                sl.unlock();
                doomed.push_back(s);
                continue;
            }
            if (st == GNW_TWIN_CONNECTED) {
                s->_Send();
                // _Send may have closed the connection, so the state is read afresh and not taken
                // from st.
                if (s->connState_ == GNW_TWIN_CONNECTED) s->_Receive();
            } else if ((st == GNW_TWIN_CONNECTING || st == GNW_TWIN_EXCHANGING) && !s->serverSide_) {
                // Accepted sockets finish their handshake through the listener's Accept.
                s->ConnectStep();
            }
            ++it;
        }
    }
    // Runs after the module lock is released, since each destructor takes it.
    for (GNwTwinSocket* s : doomed) delete s;
}
