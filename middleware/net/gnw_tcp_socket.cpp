/*
 * Runs packet connections over TCP streams and keeps them in a module list that a single Pump call
 * can serve. A packet enters through Send, which stamps its channel and queues it; _Send drains
 * the queues within a budget for each channel, and SendPacket writes to the socket. In the other
 * direction _Receive lets the framer cut the stream into packets and puts them on receive
 * channels, from which GetPacket takes them. A connection begins with Connect, whose attempts
 * ConnectStep makes, or comes out of Accept. The module lock is taken before a connection's lock,
 * so nothing that joins or leaves the list may run with a connection locked.
 */
#include "middleware/net/gnw_tcp_socket.h"

#include <platform/net.h>
#include <platform/sys.h>

#include <algorithm>
#include <cstring>

#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

// Guards both the list and the user count. It is not recursive, so code holding it must not
// construct or destroy a connection.
std::mutex gModuleMutex;
std::list<GNwTCPSocket*> gModule;
int gUsers = 0;

// Each channel's share of the budget base. A base of 500000 gives channel 0 150000 and channel 1
// 50000; the last factor gives 5000000000, which Init cuts to the int range.
constexpr double kBudgetFactor[kGNwChannelCount] = {0.3, 0.1, 0.2, 0.2, 0.1, 0.1, 10000.0};

// A dotted address or host name (none: any address) and a port.
bool ToSockAddr(const char* host, int port, GNwSockAddr* out) {
    plat::NetAddress at(0, static_cast<uint16_t>(port));
    // A host that cannot be resolved leaves *out untouched.
    if (host && !at.SetHost(host)) return false;
    out->address = at.address;
    out->port = at.port;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- framer

GNwTCPFramer::GNwTCPFramer() : buffer_(std::make_unique<uint8_t[]>(kBufferSize)) {}

// Once the size field is held, it asks only for the bytes the current packet lacks. Packets that
// arrived together in one read are handed out one per call, without touching the source again.
const GNwPacket* GNwTCPFramer::Receive(GNwByteSource& source, int* result) {
    *result = 0;
    if (read_ == write_) read_ = write_ = 0;
    int held = write_ - read_;
    int want;
    if (held == 0) {
        // With nothing held the read is greedy: it may bring several small packets or only part of
        // one.
        want = kGNwMaxFramedPacket;
    } else if (held == 1) {
        // One byte does not show the size, since the field takes two. A header's worth reaches at
        // most one byte past the shortest packet.
        want = kGNwHeaderSize;
    } else {
        // The size is stored low byte first: 0x34 0x01 reads as 0x134, which is 308.
        const int size = buffer_[read_] | buffer_[read_ + 1] << 8;
        if (size < kGNwHeaderSize || size > kGNwMaxFramedPacket) {
            *result = kGNwError;
            return nullptr;
        }
        // Zero or negative when the packet is already complete: size 100 with 150 bytes held gives
        // -50, and no read is made.
        want = size - held;
    }
    if (want > 0) {
        // Keep room behind the write offset: a run of short reads may have
        // walked the read offset far into the buffer.
        if (write_ + want > kBufferSize) {
            // The ranges may overlap, hence memmove. Afterwards the held bytes plus want come to
            // at most one largest packet, which fits.
            std::memmove(buffer_.get(), buffer_.get() + read_, static_cast<size_t>(held));
            read_ = 0;
            write_ = held;
        }
        const int got = source.Receive(buffer_.get() + write_, want);
        if (got < 0) {
            *result = got;
            if (held == 0) return nullptr;
        } else {
            *result = got;
            // Clamped so that write_ stays within the room checked above, even if the source
            // reports more than was asked for.
            write_ += std::min(got, want);
        }
    }
    held = write_ - read_;
    if (held < 2) return nullptr;
    // Read afresh, because the receive may only now have completed the field. Refusing sizes below
    // the header also keeps a size of 0 from leaving read_ in place and returning the same packet
    // forever.
    const int size = buffer_[read_] | buffer_[read_ + 1] << 8;
    if (size < kGNwHeaderSize || size > kGNwMaxFramedPacket) {
        *result = kGNwError;
        return nullptr;
    }
    if (size > held) return nullptr;
    // No bytes are copied: the view points into buffer_, where a later call may overwrite or shift
    // them.
    view_.AttachBuffer(buffer_.get() + read_, static_cast<uint32_t>(size));
    read_ += size;
    return &view_;
}

// ---------------------------------------------------------------- connection

GNwTCPSocket::GNwTCPSocket(bool reuseAddress, bool plainCalls, int budgetBase)
    : socket_(std::make_unique<GNwSocket>(true, plainCalls, reuseAddress)) {
    Init(budgetBase);
    connState_ = GNW_TCP_IDLE;
    // Joined last, because from here on a pump on another thread can reach the connection, so its
    // channels and state must be ready.
    Enlist();
}

GNwTCPSocket::GNwTCPSocket(std::unique_ptr<GNwSocket> accepted) : socket_(std::move(accepted)) {
    Init(500000);
    connState_ = GNW_TCP_CONNECTED;
    Enlist();
}

void GNwTCPSocket::Init(int budgetBase) {
    budgetBase_ = budgetBase;
    for (int c = 0; c < kGNwChannelCount; ++c) {
        // The cap comes before the cast, since converting a double beyond the int range is
        // undefined.
        budget_[c] = static_cast<int>(std::min(2147483647.0, budgetBase * kBudgetFactor[c]));
    }
    send_[0] = std::make_unique<GNwTCPSendChannel>(*this);
    send_[1] = std::make_unique<GNwTCPSendChannel>(*this);
    send_[2] = std::make_unique<GNwTCPSendChannel>(*this);
    // Channels 3 and 5 have their own delivery kinds, and the receive side below must use the
    // matching kind at the same index.
    send_[3] = std::make_unique<GNwTCPTimeCriticalSendChannel>(*this);
    send_[4] = std::make_unique<GNwTCPSendChannel>(*this);
    send_[5] = std::make_unique<GNwTCPMostRecentSendChannel>(*this);
    send_[6] = std::make_unique<GNwTCPSendChannel>(*this);
    recv_[0] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[1] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[2] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[3] = std::make_unique<GNwTCPTimeCriticalReceiveChannel>(*this);
    recv_[4] = std::make_unique<GNwTCPReceiveChannel>(*this);
    recv_[5] = std::make_unique<GNwTCPMostRecentReceiveChannel>(*this);
    recv_[6] = std::make_unique<GNwTCPReceiveChannel>(*this);
    (void)sizeLimit_;
    (void)configWord_;
}

void GNwTCPSocket::Enlist() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    // The list entry and the user count change under one lock, so End never sees one without the
    // other.
    gModule.push_back(this);
    ++gUsers;
}

GNwTCPSocket::~GNwTCPSocket() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    // Does nothing if Pump or End has already taken the connection off the list. The caller must
    // not hold the module lock.
    gModule.remove(this);
}

void GNwTCPSocket::AddUser() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    ++gUsers;
}

int GNwTCPSocket::Users() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    return gUsers;
}

int GNwTCPSocket::ModuleCount() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    return static_cast<int>(gModule.size());
}

// Gives up one user and tears the module down when none is left: with three users, the first two
// calls only count down.
void GNwTCPSocket::End() {
    std::list<GNwTCPSocket*> victims;
    {
        std::lock_guard<std::mutex> lock(gModuleMutex);
        if (gUsers > 0) --gUsers;
        if (gUsers > 0) return;
        // Moved to a local list so that the deletes run with the module lock free, which each
        // destructor needs to take.
        victims.swap(gModule);
    }
    for (GNwTCPSocket* s : victims) {
        if (s->connState_ == GNW_TCP_CONNECTED) {
            L().WriteAtLevel(4, "GNwTCPSocket::End() close a socket\n");
            s->Disconnect();
        }
        delete s;
        L().WriteText("GNwTCPSocket::Killing a TCP socket\n");
    }
}

bool GNwTCPSocket::Bind(const char* host, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    GNwSockAddr a;
    return ToSockAddr(host, port, &a) && socket_->Bind(a) == 0;
}

int GNwTCPSocket::Listen() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connState_ == GNW_TCP_CONNECTED) {
        L().WriteAtLevel(1, "GNwTCPSocket : Cannot listen an already connected socket\n");
        return -1;
    }
    if (socket_->Listen(3) != 0) return -1;
    // Set only once the socket listens, because Accept goes by this state.
    connState_ = GNW_TCP_LISTENING;
    return 0;
}

GNwTCPSocket* GNwTCPSocket::Accept() {
    std::unique_ptr<GNwSocket> accepted;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (connState_ != GNW_TCP_LISTENING) return nullptr;
        accepted = socket_->Accept();
    }
    if (!accepted) return nullptr;
    // Built outside this connection's lock: joining the module list takes the
    // module lock, which the pump holds while it locks connections.
    return new GNwTCPSocket(std::move(accepted));  // owned by the module list
}

// Records the target and leaves the attempts to ConnectStep. With wait 1 it loops here until the
// state changes; with another value it returns 0 at once and Pump makes the attempts.
int GNwTCPSocket::Connect(const char* host, int port, int timeoutSeconds, int wait) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Only an idle connection may start, so one whose last attempt failed needs Disconnect
        // first.
        if (connState_ != GNW_TCP_IDLE) return -1;
        host_ = host ? host : "";
        port_ = port;
        connectTimeout_ = timeoutSeconds;
        connectStart_.Restart(0);
        connState_ = GNW_TCP_CONNECTING;
    }
    if (wait != 1) return 0;
    while (connState_ == GNW_TCP_CONNECTING) {
        ConnectStep();
        // Sleeps with the connection unlocked, so other threads are not held up for the second.
        if (connState_ == GNW_TCP_CONNECTING) plat::SleepMs(1000);
    }
    if (connState_ == GNW_TCP_CONNECT_FAILED) {
        L().WriteAtLevel(1, "GNwTCPSocket : Connection failed.\n");
        return kGNwConnectFailed;
    }
    L().WriteAtLevel(3, "GNwTCPSocket : Connected.\n");
    return 0;
}

int GNwTCPSocket::ConnectStep() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connState_ != GNW_TCP_CONNECTING) return -1;
    // Pump may call this far more often than a connect should be tried, so attempts are spaced
    // over a second apart.
    if (connectRetry_.Elapsed() > 1.0) {
        GNwSockAddr a;
        if (ToSockAddr(host_.CStr(), port_, &a) && socket_->Connect(a) == 0) {
            connState_ = GNW_TCP_CONNECTED;
            framer_.Reset();
            return 0;
        }
        // A failed attempt resets the socket before the next try, and the retry wait counts from
        // the end of the attempt.
        socket_->Reset();
        connectRetry_.Restart(0);
    }
    // A time-out of 0 or less means trying without limit. Otherwise the limit is checked after the
    // attempt, so a success that comes late still counts.
    if (connectTimeout_ <= 0) return -1;
    if (connectStart_.Elapsed() > connectTimeout_) {
        connState_ = GNW_TCP_CONNECT_FAILED;
        return kGNwConnectFailed;
    }
    return -1;
}

void GNwTCPSocket::Disconnect() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (connState_ == GNW_TCP_IDLE) return;
    connState_ = GNW_TCP_IDLE;
    _Close(0);
}

// Drops what belongs to the old stream, including packets received but not yet fetched with
// GetPacket. The mutex is recursive because Disconnect and OnError call this while holding it.
void GNwTCPSocket::_Close(int closeOnly) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    connState_ = GNW_TCP_IDLE;
    if (closeOnly) {
        socket_->Close();
    } else {
        socket_->Reset();
    }
    for (int c = 0; c < kGNwChannelCount; ++c) {
        send_[c]->Clear();
        recv_[c]->Clear();
    }
    // Bytes of the old stream must not be taken as the start of the next one.
    framer_.Reset();
    counters_.packetsSent = 0;
    counters_.packetsReceived = 0;
    roundRobin_ = 0;
}

// The return is 0 in every case, so callers learn of the closing from the state, and the reason
// from lastError_.
int GNwTCPSocket::OnError(int code) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    lastError_ = code;
    connState_ = GNW_TCP_IDLE;
    {
        auto line = L().LockLine();
        L().WriteText("GNwTCPSocket::OnError(), Closing socket. error code : ")
            .WriteInt(code)
            .WriteText("reset socket\n");
    }
    _Close(0);
    return 0;
}

// Takes the packet in every case; a refused one is destroyed on return. A result of 0 means
// queued, not sent, as the outcome of _Send is not passed on.
int GNwTCPSocket::Send(std::unique_ptr<GNwPacket> packet, int channel, int sendNow, int /*ignored*/,
                       int deadline) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!packet) return -1;
    if (channel < 0 || channel >= kGNwChannelCount || !packet->SizeIsValid() ||
        packet->Size() > kGNwMaxFramedPacket) {
        // The peer's framer would take such a packet for a broken stream.
        L().WriteText("GNwTCPSocket::Send(), packet refused\n");
        return -1;
    }
    // Keeps the top bit and writes the channel into the other seven: type 0x85 sent on channel 2
    // becomes 0x82.
    packet->SetType(static_cast<uint8_t>((packet->Type() & 0x80) | channel));
    if (channel != PT_SYSTEM_PACKET && connState_ != GNW_TCP_CONNECTED) return -1;
    if (channel == PT_TIME_CRITICAL) {
        packet->SetDeadline(static_cast<uint8_t>(deadline));
        // Started at queueing, so the time spent waiting in the queue counts towards the packet's
        // age.
        packet->timer.Restart(0);
    }
    send_[channel]->Send(std::move(packet), sizeLimit_);
    if (sendNow) _Send();
    return 0;
}

// Writes from offset on and returns what the socket took, so a packet can go out in pieces. It
// takes no lock itself; _Send holds the connection's.
int GNwTCPSocket::SendPacket(GNwPacket& packet, int /*overTcp*/, uint32_t offset) {
    const uint32_t size = packet.Size();
    if (offset > size) return -1;
    int n;
    {
        auto line = L().LockLine();
        L().SetMessageLevel(4);
        n = socket_->Send(packet.Data() + offset, static_cast<int>(size - offset));
        L().SetMessageLevel(L().TraceThreshold());
    }
    packet.timer.Restart(0);
    // Counted once, when the last byte is out: for 1000 bytes sent as 600 and 400, only the second
    // call counts.
    if (n > 0 && offset + static_cast<uint32_t>(n) >= size) CountSent(size);
    return n;
}

int GNwTCPSocket::_Send() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return SendDataChannels(budget_, GNW_TCP_CONNECTED,
                            "GNwTCPSocket::_Send(), close send buffer full sockets.\n");
}

void GNwTCPSocket::_Receive() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int result = 0;
    // The limit on packets per pass keeps one busy peer from holding up the connections behind it
    // in the pump.
    for (int i = 0; i < maxReceivePerPass_; ++i) {
        const GNwPacket* p = framer_.Receive(*socket_, &result);
        if (!p) break;
        CountReceived(p->Size());
        const int channel = p->Channel();
        if (channel == PT_SYSTEM_PACKET) {
            // Nothing reads this channel: holding its packets would only let a
            // peer fill our memory.
            if ((droppedSystem_++ & 1023) == 0) {
                // Logged for drops 1, 1025, 2049 and so on, so a flood of such packets cannot fill
                // the log.
                L().WriteText("GNwTCPSocket::_Receive(), packet on an unread channel dropped\n");
            }
            continue;
        }
        // The channel number comes from the peer, so it is checked before it is used as an index.
        if (channel >= kGNwChannelCount || recv_[channel]->Put(*p) < 0) {
            L().WriteText("GNwTCPSocket::_Receive(), malformed packet from the peer, closing\n");
            result = kGNwError;
            break;
        }
    }
    // Left until after the loop, because closing resets the framer whose buffer p points into.
    if (result < 0) OnError(result);
}

std::unique_ptr<GNwPacket> GNwTCPSocket::GetPacket(int receiveFirst) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (receiveFirst && connState_ == GNW_TCP_CONNECTED) _Receive();
    return NextDataPacket();
}

// Advances each connection by one step according to its state. Listening ones are passed over;
// their owner has to call Accept.
void GNwTCPSocket::Pump(int doSend, int doReceive) {
    std::list<GNwTCPSocket*> doomed;
    std::lock_guard<std::mutex> lock(gModuleMutex);
    for (auto it = gModule.begin(); it != gModule.end();) {
        GNwTCPSocket* s = *it;
        std::unique_lock<std::recursive_mutex> sl(s->mutex_);
        switch (s->connState_) {
            case GNW_TCP_IDLE:
            case GNW_TCP_CONNECT_FAILED:
                // The delete mark takes effect only in the idle or failed state; a connected
                // socket stays until it is disconnected.
                if (s->deleteMe_) {
                    it = gModule.erase(it);
                    // Released before the delete, since destroying a locked mutex is undefined.
                    sl.unlock();
                    doomed.push_back(s);
                    continue;
                }
                break;
            case GNW_TCP_CONNECTED:
                if (doSend) s->_Send();
                // The state is looked at again because _Send may have closed the connection.
                if (doReceive && s->connState_ == GNW_TCP_CONNECTED) s->_Receive();
                break;
            case GNW_TCP_CONNECTING:
                s->ConnectStep();
                break;
            default:
                break;
        }
        ++it;
    }
    // Deleted outside the walk; their destructors find themselves already off the list.
    gModuleMutex.unlock();
    for (GNwTCPSocket* s : doomed) delete s;
    // Taken again because the guard unlocks it at the end of the scope.
    gModuleMutex.lock();
}
