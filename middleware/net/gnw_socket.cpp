/*
 * Wraps the platform socket for streams and datagrams, and carries the parts of a connection that
 * both transports share. Accepting, sending and receiving first poll the handle unless the
 * plain-calls flag is set; a failed transfer marks the socket failed and logs the error as a
 * Windows Sockets code. The connection base runs the send channels in fixed order until the socket
 * blocks, takes received packets from the receive channels in turn, and numbers packets to keep
 * the ciphers at both ends in step. Live sockets are counted across threads under one mutex.
 */
#include "middleware/net/gnw_socket.h"

#include <platform/net.h>
#include <platform/net_errors.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "middleware/net/gnw_channel.h"
#include "middleware/util/gut_log.h"

namespace {
// Starting and stopping the network library is counted under one lock so two
// threads creating and destroying sockets never start it twice.
std::mutex gLibraryMutex;
int gLiveSockets = 0;
std::atomic<int> gLibraryStarts{0};

// A start is counted when the live count leaves 0: two overlapping sockets make one start, and a
// socket created after all are gone makes another.
void CountIn() {
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    if (gLiveSockets++ == 0) gLibraryStarts.fetch_add(1);  // POSIX needs no start-up of its own
}
void CountOut() {
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    --gLiveSockets;
}

// The codes are Windows Sockets numbers, which LastError produces from errno. Each text ends in a
// newline and so closes the log line its caller began.
const char* ErrorTableText(int code) {
    switch (code) {
        case 10004:
            return "The (blocking) call was canceled through WSACancelBlockingCall.\n";
        case 10013:
            return "The requested address is a broadcast address, but the appropriate flag was not set.\n";
        case 10014:
            return "The buf parameter is not totally contained in a valid part of the user address space.\n";
        case 10022:
            return "The socket has not been bound with bind, or an unknown flag was specified.\n";
        case 10035:
            return "The socket is marked as nonblocking and the requested operation would block.\n";
        case 10036:
            return "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still "
                   "processing a "
                   "callback function.\n";
        case 10038:
            return "The descriptor is not a socket.\n";
        case 10040:
            return "The message was too large to fit into the specified buffer and was truncated.\n";
        case 10045:
            return "MSG_OOB was specified, but the socket is not stream style such as type SOCK_STREAM, "
                   "out-of-band "
                   "data is not supported in the communication domain associated with this socket, or the "
                   "socket is "
                   "unidirectional and supports only receive operations.\n";
        case 10050:
            return "The network subsystem has failed.\n";
        case 10052:
            return "The connection has been broken due to the remote host resetting.\n";
        case 10053:
            return "The virtual circuit was terminated due to a time-out or other failure. The application "
                   "should "
                   "close the socket as it is no longer usable.\n";
        case 10054:
            return "The virtual circuit was reset by the remote side executing a 'hard' or 'abortive' close. "
                   "For UDP "
                   "sockets, the remote host was unable to deliver a previously sent UDP datagram and "
                   "responded with a "
                   "'Port Unreachable' ICMP packet. The application should close the socket as it is no "
                   "longer "
                   "usable.\n";
        case 10055:
            return "No buffer space is available.\n";
        case 10057:
            return "The socket is not connected.\n";
        case 10058:
            return "The socket has been shut down; it is not possible to recv on a socket after shutdown has "
                   "been "
                   "invoked with how set to SD_RECEIVE or SD_BOTH.\n";
        case 10060:
            return "Attempt to connect timed out without establishing a connection.\n";
        case 10061:
            return "The attempt to connect was forcefully rejected.\n";
        case 10065:
            return "The remote host cannot be reached from this host at this time.\n";
        case 10093:
            return "A successful WSAStartup must occur before using this function.\n";
        default:
            return "Undefined error.\n";
    }
}

GUtLog& L() {
    return GUtTheLog();
}
}  // namespace

void GNwSocket::LogErrorText(int code) {
    // Bind, Send and others already hold the log line when they call this, so LockLine must allow
    // the same thread to take it again.
    auto line = L().LockLine();
    L().WriteText("GNwSocket: Error(").WriteInt(code).WriteText("): ").WriteText(ErrorTableText(code));
}

// The result is -1 for every code, so callers can log and fail in one return statement.
int GNwSocket::LogCodeText(int code) {
    auto line = L().LockLine();
    if (code >= 10052 && code <= 10054) {
        L().WriteText("GNwSocket: Connection has been reset\n");
    } else {
        L().WriteText("GNwSocket: Undefined error code ").WriteInt(code).WriteText("\n");
    }
    return -1;
}

int GNwSocket::LiveCount() {
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    return gLiveSockets;
}
int GNwSocket::LibraryStarts() {
    return gLibraryStarts.load();
}

GNwSocket::GNwSocket(bool stream, bool plainCalls, bool reuseAddress)
    : handle_(std::make_unique<plat::NetSocket>()),
      flags_((stream ? GNW_SOCK_STREAM : 0u) | (plainCalls ? GNW_SOCK_PLAIN_CALLS : 0u) |
             (reuseAddress ? GNW_SOCK_REUSE : 0u)),
      type_(stream ? 1u : 2u) {
    // Counted before the handle is created, because the destructor counts out even when creation
    // failed. The object exists either way, and IsValid tells the two cases apart.
    CountIn();
    if (!CreateHandle()) {
        L().WriteText("GNwSocket: Create socket error !\n");
        return;
    }
    if (reuseAddress) EnableReuseAddress();
}

// Takes over a connected handle, so the work of CreateHandle and Connect is made up here: no
// delay, local address and peer address. Without the reuse flag, a later Reset does not ask for
// address reuse.
GNwSocket::GNwSocket(AcceptedTag, std::unique_ptr<plat::NetSocket> handle, uint32_t flags)
    : handle_(std::move(handle)),
      flags_(flags & ~static_cast<uint32_t>(GNW_SOCK_REUSE)),
      type_(1),
      state_(GNW_STATE_CONNECTED) {
    CountIn();
    handle_->SetNoDelay(true);
    _GetSockName();
    _GetPeerName();
}

GNwSocket::~GNwSocket() {
    Close();
    CountOut();
}

// Packets are written whole by the send pass; holding back a short tail for
// the peer's delayed acknowledgement would only add latency.
bool GNwSocket::CreateHandle() {
    if (!handle_->Create(IsStream() ? plat::NetSocket::kTcp : plat::NetSocket::kUdp)) return false;
    if (IsStream()) handle_->SetNoDelay(true);
    return true;
}
bool GNwSocket::IsValid() const {
    return handle_->IsOpen();
}
int GNwSocket::LastError() const {
    return plat::LegacyNetErrorFromErrno(handle_->LastError());
}
// Gives -1 only for a handle that is not open, so the select errors logged by the callers point to
// a closed socket.
int GNwSocket::Ready(bool write) const {
    if (!handle_->IsOpen()) return -1;
    return (write ? handle_->CanWrite(0) : handle_->CanRead(0)) ? 1 : 0;
}

void GNwSocket::Close() {
    if (state_ == GNW_STATE_CLOSED) return;
    handle_->Close();
    state_ = GNW_STATE_CLOSED;
}

// Works after Close too. The binding, connection and options went with the closed handle, so
// state_ starts over, address reuse is applied again and the caller has to bind or connect anew.
// If creation fails, state_ still says created and IsValid shows the failure.
void GNwSocket::Reset() {
    handle_->Close();
    state_ = GNW_STATE_CREATED;
    if (!CreateHandle()) {
        L().WriteText("GNwSocket::Reset error!\n");
        LogErrorText(LastError());
        return;
    }
    if (flags_ & GNW_SOCK_REUSE) EnableReuseAddress();
}

// Datagram sockets of this system bind fresh ports; only streams reuse.
void GNwSocket::EnableReuseAddress() {
    if (IsStream()) handle_->SetReuseAddress(true);
}

bool GNwSocket::SetSendBufferSize(int bytes) {
    return IsStream() && handle_->SetSendBufferSize(bytes);
}

int GNwSocket::Bind(const GNwSockAddr& address) {
    const plat::NetAddress at(address.address, address.port);
    if (!handle_->Bind(at)) {
        auto line = L().LockLine();
        L().WriteText("GNwSocket::Bind error!\n")
            .WriteText(at.ToText().c_str())
            .WriteText(":")
            .WriteInt(address.port)
            .WriteText(": ");
        LogErrorText(LastError());
        return -1;
    }
    state_ |= GNW_STATE_BOUND;
    // Read back from the system, because binding to port 0 lets it choose the port.
    _GetSockName();
    return 0;
}

int GNwSocket::Listen(int backlog) {
    if (!IsStream() || !handle_->Listen(backlog)) return -1;
    return 0;
}

// Null stands for no waiting connection as well as for a failure. The poll keeps the call from
// waiting when nobody is there; with plain calls, that depends on the handle's own mode.
std::unique_ptr<GNwSocket> GNwSocket::Accept() {
    if (!IsStream()) return nullptr;
    if (!(flags_ & GNW_SOCK_PLAIN_CALLS)) {
        const int ready = Ready(false);
        if (ready < 0) {
            auto line = L().LockLine();
            L().WriteText("GNwSocket: select error !\n");
            LogErrorText(LastError());
            return nullptr;
        }
        if (ready == 0) return nullptr;
    }
    // Like a connected stream, the accepted one sends and receives without waiting.
    auto accepted = std::make_unique<plat::NetSocket>();
    plat::NetAddress from;
    if (!handle_->Accept(accepted.get(), &from) || !accepted->SetNonBlocking(true)) return nullptr;
    std::unique_ptr<GNwSocket> out(new GNwSocket(AcceptedTag{}, std::move(accepted), flags_));
    auto line = L().LockLine();
    L().WriteText("NwSocket: Accept socket ")
        .WriteText(from.ToText().c_str())
        .WriteText(":")
        .WriteInt(from.port)
        .WriteText("\n");
    return out;
}

// The connect itself waits; once connected the stream never blocks.
int GNwSocket::Connect(const GNwSockAddr& address) {
    if (!IsStream()) return -1;
    if (!handle_->Connect(plat::NetAddress(address.address, address.port)) ||
        !handle_->SetNonBlocking(true)) {
        auto line = L().LockLine();
        L().WriteText("GNwSocket: Connect error!\n");
        LogErrorText(LastError());
        return -1;
    }
    // Added to the flags, so a stream bound beforehand keeps its bound flag. The local address has
    // to be asked for, while the peer's is the one passed in.
    state_ |= GNW_STATE_CONNECTED;
    _GetSockName();
    peerAddr_ = address;
    return 0;
}

// Returns the bytes taken, which may be fewer than count, 0 when the socket is not writable now,
// or -1. Only a failed platform call sets state_ to failed; a wrong socket kind or a closed handle
// leaves it alone.
int GNwSocket::Send(const uint8_t* bytes, int count) {
    if (!IsStream()) return -1;
    if (!(flags_ & GNW_SOCK_PLAIN_CALLS)) {
        const int ready = Ready(true);
        if (ready < 0) {
            auto line = L().LockLine();
            L().WriteText("GNwSocket: Send: Select error !\n");
            return LogCodeText(LastError());
        }
        if (ready == 0) return 0;
    }
    const int n = handle_->Send(bytes, count > 0 ? static_cast<size_t>(count) : 0);
    if (n < 0) {
        state_ = GNW_STATE_FAILED;
        auto line = L().LockLine();
        L().WriteText("GNwSocket::Send error!\n");
        LogErrorText(LastError());
        LogCodeText(LastError());
        return -1;
    }
    return n;
}

int GNwSocket::Receive(uint8_t* bytes, int count) {
    if (count <= 0) return 0;
    if (!IsStream()) return -1;
    if (!(flags_ & GNW_SOCK_PLAIN_CALLS)) {
        const int ready = Ready(false);
        if (ready < 0) {
            auto line = L().LockLine();
            L().WriteText("GNwSocket: Receive: Select error !\n");
            return LogCodeText(LastError());
        }
        if (ready == 0) return 0;
    }
    const int n = handle_->Receive(bytes, static_cast<size_t>(count));
    // Zero bytes can mean nothing to read or an orderly close by the peer, so the handle is asked
    // which. The close has its own return value so callers can stop polling a finished stream.
    if (n == 0 && handle_->PeerClosed()) {
        state_ = GNW_STATE_FAILED;
        auto line = L().LockLine();
        L().WriteText("GNwSocket::Receive error!\n");
        LogErrorText(LastError());
        return kGNwPeerClosed;
    }
    if (n < 0) {
        state_ = GNW_STATE_FAILED;
        auto line = L().LockLine();
        L().WriteText("GNwSocket::Receive error!\n");
        LogErrorText(LastError());
        LogCodeText(LastError());
        return -1;
    }
    return n;
}

int GNwSocket::SendTo(const uint8_t* bytes, int count, const GNwSockAddr& to) {
    if (IsStream()) return -1;
    if (!(flags_ & GNW_SOCK_PLAIN_CALLS)) {
        const int ready = Ready(true);
        if (ready < 0) {
            auto line = L().LockLine();
            L().WriteText("GNwSocket: SendTo: Select error !\n");
            return LogCodeText(LastError());
        }
        // Send gives 0 here, but a datagram goes whole or not at all, so a blocked one is reported
        // as not sent. state_ stays unchanged, unlike after a failed call.
        if (ready == 0) return -1;
    }
    const int n = handle_->SendTo(bytes, count > 0 ? static_cast<size_t>(count) : 0,
                                  plat::NetAddress(to.address, to.port));
    if (n < 0) {
        state_ = GNW_STATE_FAILED;
        auto line = L().LockLine();
        L().WriteText("GNwSocket::SendTo error!\n");
        LogErrorText(LastError());
        LogCodeText(LastError());
        return -1;
    }
    return n;
}

int GNwSocket::ReceiveFrom(uint8_t* bytes, int count, GNwSockAddr* from) {
    // The kind is tested before the count, the reverse of Receive: with count 0 this gives -1 on a
    // stream, while Receive gives 0 on a datagram socket.
    if (IsStream()) return -1;
    if (count <= 0) return 0;
    if (!(flags_ & GNW_SOCK_PLAIN_CALLS)) {
        const int ready = Ready(false);
        if (ready < 0) {
            auto line = L().LockLine();
            L().WriteText("GNwSocket: ReceiveFrom: Select error !\n");
            return LogCodeText(LastError());
        }
        if (ready == 0) return 0;
    }
    plat::NetAddress src;
    const int n = handle_->ReceiveFrom(bytes, static_cast<size_t>(count), &src);
    if (n < 0) {
        state_ = GNW_STATE_FAILED;
        auto line = L().LockLine();
        L().WriteText("GNwSocket::ReceiveFrom error!\n");
        LogErrorText(LastError());
        LogCodeText(LastError());
        return -1;
    }
    // The sender is filled in only along with data. An empty datagram returns 0, as when none is
    // waiting, and leaves from untouched.
    if (n > 0 && from) {
        from->address = src.address;
        from->port = src.port;
    }
    return n;
}

void GNwSocket::_GetSockName() {
    plat::NetAddress local;
    if (!handle_->GetLocalAddress(&local)) {
        auto line = L().LockLine();
        L().WriteText("GNwSocket::_GetSockName error!\n");
        LogErrorText(LastError());
        return;
    }
    local_.address = local.address;
    local_.port = local.port;
}

// An accepted socket has to ask for its peer, whereas Connect already knows it. On failure
// peerAddr_ keeps its earlier value.
void GNwSocket::_GetPeerName() {
    plat::NetAddress peer;
    if (!handle_->GetPeerAddress(&peer)) {
        auto line = L().LockLine();
        L().WriteText("GNwSocket::_GetPeerName error!\n");
        LogErrorText(LastError());
        return;
    }
    peerAddr_.address = peer.address;
    peerAddr_.port = peer.port;
}

// Each cipher copies its keys here, so later calls of GNwSetCipherSettings affect only sockets
// built after them. Both directions start from the same keys but advance separately.
_GNwSocketBase::_GNwSocketBase()
    : random_(static_cast<uint32_t>(std::time(nullptr))),
      tcpSend_(GNwGetCipherSettings().tcp),
      tcpRecv_(GNwGetCipherSettings().tcp),
      udpSend_(GNwGetCipherSettings().udp),
      udpRecv_(GNwGetCipherSettings().udp) {}

_GNwSocketBase::~_GNwSocketBase() = default;

// Hands out 0 to 65529 and then 0 again. The limit has to match the 65530 that Decrypt adds on a
// wrap, and each number must go with one cipher step, or the receiver advances by the wrong
// distance.
uint16_t _GNwSocketBase::NextTcpSequence() {
    const uint16_t s = tcpSendSeq_;
    tcpSendSeq_ = s + 1 >= 65530 ? 0 : static_cast<uint16_t>(s + 1);
    return s;
}

// Counted apart from TCP because each transport has its own ciphers; a shared counter would look
// like lost packets to the receiver.
uint16_t _GNwSocketBase::NextUdpSequence() {
    const uint16_t s = udpSendSeq_;
    udpSendSeq_ = s + 1 >= 65530 ? 0 : static_cast<uint16_t>(s + 1);
    return s;
}

void _GNwSocketBase::ResetCounter() {
    std::fputs("_GNwSocketBase::ResetCounter \n", stdout);
    // Restores the member defaults. They matter for the smallest sizes, which could never be
    // replaced if they started at 0.
    const Counters fresh;
    counters_ = fresh;
}

// Runs channels 0 to 5 in that order, so lower numbers reach the socket first; budget needs six
// entries. Returns 0 when all have run, otherwise the code that stopped the pass.
int _GNwSocketBase::SendDataChannels(const int* budget, uint32_t connected, const char* closeText) {
    for (int c = 0; c < PT_SYSTEM_PACKET; ++c) {
        // Tested before each channel, because a failing _Send reports to the socket, and the
        // connection state may change in mid-pass.
        if (connState_ != connected) return -1;
        const int r = send_[c]->_Send(budget[c]);
        if (r >= 0) continue;
        if (r == kGNwWouldBlock) {
            // The first block only starts the clock, and later ones compare: with a limit of 5000,
            // an elapsed 5000 is tolerated and 5001 raises the error. A limit of 0 or less never
            // gives up. The remaining channels are skipped, since they push to the same socket.
            if (!sendBlocked_) {
                sendBlocked_ = 1;
                sendBlockedTimer_.Restart(0);
                return kGNwWouldBlock;
            }
            if (sendBlockedLimit_ > 0 && sendBlockedTimer_.Elapsed() > sendBlockedLimit_) {
                GUtTheLog().WriteText(closeText);
                OnError(kGNwWouldBlock);
            }
            return kGNwWouldBlock;
        }
        sendBlocked_ = 0;
        return r;
    }
    return 0;
}

// Starts after the channel that delivered last, so a busy channel cannot starve the others. With
// roundRobin_ at 4 and packets only in channel 0, it tries 4 and 5, then (4 + 2) % 6 = 0, and
// begins at 1 next time. If nothing is found, the starting point stays.
std::unique_ptr<GNwPacket> _GNwSocketBase::NextDataPacket() {
    for (int k = 0; k < PT_SYSTEM_PACKET; ++k) {
        const int c = (roundRobin_ + k) % PT_SYSTEM_PACKET;
        if (auto p = recv_[c]->GetPacket()) {
            roundRobin_ = (c + 1) % PT_SYSTEM_PACKET;
            return p;
        }
    }
    return nullptr;
}

// The size includes the header: 120 counts as 120 bytes with 100 of payload, and a size below 20
// adds no payload. Both extremes are tested separately because one packet can set the two.
void _GNwSocketBase::CountSent(uint32_t size) {
    ++counters_.packetsSent;
    counters_.bytesSent += size;
    counters_.payloadSent += size >= kGNwHeaderSize ? size - kGNwHeaderSize : 0;
    if (size > counters_.largestSent) counters_.largestSent = size;
    if (size < counters_.smallestSent) counters_.smallestSent = size;
}

// Keeps its own extremes, so a small incoming packet does not lower the smallest size sent.
void _GNwSocketBase::CountReceived(uint32_t size) {
    ++counters_.packetsReceived;
    counters_.bytesReceived += size;
    counters_.payloadReceived += size >= kGNwHeaderSize ? size - kGNwHeaderSize : 0;
    if (size > counters_.largestReceived) counters_.largestReceived = size;
    if (size < counters_.smallestReceived) counters_.smallestReceived = size;
}
