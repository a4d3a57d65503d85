/*
 * Carries messages between stubs and sockets. Sending encodes a message into a packet and hands it
 * to the link's implementation; receiving takes packets from the socket and builds messages
 * through the link's factory. A link creates its TCP or twin implementation on first need, and
 * that creates its socket when it connects or listens. Sockets belong to the socket module: an
 * implementation marks its socket for deletion, and a pump deletes it later. The layer owns the
 * links from CreateLink to RecycleLink, and UpdateSockets pumps both socket kinds.
 */
#include "middleware/ds/gds_transport.h"

#include <platform/net.h>

#include <algorithm>

#include "middleware/net/gnw_tcp_socket.h"
#include "middleware/net/gnw_twin_socket.h"
#include "middleware/util/gut_log.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}

void ToAddress(const GNwSockAddr& a, GDsAddress& out) {
    out = GDsAddress(plat::NetAddress(a.address, a.port).ToText().c_str(), a.port);
}
}  // namespace

// ---------------------------------------------------------------- codec

std::unique_ptr<GNwPacket> GDsEncodeMsg(GDsMsg& msg) {
    // At least one byte, so that a message reporting size 0 still gets a buffer. The id is written
    // into this same buffer, so the message's size has to leave room for it.
    const int bufferSize = std::max(1, msg.GetBufferSize());
    // One byte beyond the buffer: the payload length counts the byte after the last bit.
    auto packet = std::make_unique<GNwPacket>(bufferSize + 1);
    if (!packet->HasBuffer()) return nullptr;
    GUtMemoryStream stream;
    stream.Attach(packet->Payload(), static_cast<uint32_t>(bufferSize));
    stream.WriteInt(static_cast<int32_t>(msg.GetId()), kGDsFactoryIdBits);
    msg.SerializeTo(stream);
    // Size and error are read before Detach, while the stream still refers to the packet's
    // payload.
    const uint32_t payload = stream.PayloadBytes();
    const int32_t error = stream.Error();
    stream.Detach();
    if (error != GUT_STREAM_OK) {
        // The peer would read a different message than the one we meant.
        auto line = L().LockLine();
        L().WriteText("GDsTransportLayerLink::SendMsg(), msg ")
            .WriteUInt(msg.GetId())
            .WriteText(" does not fit its buffer, not sent\n");
        return nullptr;
    }
    // The packet was allocated for the largest case; this cuts it down to the bytes actually
    // written.
    if (!packet->SetSize(payload)) return nullptr;
    return packet;
}

GDsMsg* GDsDecodeMsg(GUtSerializableFactory& factory, std::unique_ptr<GNwPacket> packet) {
    // A missing packet or one with an invalid size is turned away before any of its bytes are
    // read.
    if (!packet || !packet->SizeIsValid()) return nullptr;
    const uint32_t payloadBytes = packet->PayloadLength();
    GUtMemoryStream stream;
    stream.Attach(packet->Payload(), payloadBytes);
    // The length is set in bits, so 10 payload bytes give 80 bits and reads are bounded by what
    // arrived, not by the sender's buffer size.
    stream.SetLength(payloadBytes * 8);
    GDsMsg* msg = factory.ConstructMessage(&stream, 0);
    // Remembered before Detach: a raw-stream message goes on reading from where the factory
    // stopped.
    const uint32_t position = stream.Position();
    stream.Detach();
    if (!msg) return nullptr;
    msg->received_ = 1;
    // A raw-stream message takes over the packet's buffer instead of copying it, so the data stays
    // readable after the packet is gone. The old buffer is freed first.
    if (msg->GetFlags() & kGDsMsgRawStream) {
        GUtMemoryStream* recv = msg->GetRecvStream();
        if (recv) {
            recv->Free();
            uint8_t* bytes = nullptr;
            auto holder = packet->DetachBuffer(&bytes);
            // The detached buffer starts with the packet header, so the stream begins behind it.
            // The holder moves along and keeps the bytes alive.
            recv->Attach(bytes + kGNwHeaderSize, payloadBytes, std::move(holder));
            recv->SetLength(recv->SizeBits());
            // The position is limited to the data, then rounded up to a whole byte: 16 stays 16,
            // while 19 becomes (19 + 7) & ~7 = 24. A result of 0 means that not even the id was
            // read.
            uint32_t pos = std::min(position, recv->SizeBits());
            pos = (pos + 7u) & ~7u;
            recv->SetPosition(pos);
            if (pos == 0) L().WriteText("Warning, GDsTransportLayerLink::RecvMsg(), data is corrupted\n");
        }
    }
    return msg;
}

// ---------------------------------------------------------------- TCP implementation

GDsTransportLayerLinkTCPImpl::~GDsTransportLayerLinkTCPImpl() {
    DropSocket();
}

void GDsTransportLayerLinkTCPImpl::DropSocket() {
    // Makes repeated calls harmless. Clearing socket_ below also lets the next Connect start with
    // a new socket.
    if (!socket_) return;
    socket_->Disconnect();
    socket_->_Close(1);
    // Marked last: once marked, any thread's pump may delete the socket.
    socket_->SetDeleteMe();
    socket_ = nullptr;
    GNwTCPSocket::End();
}

int GDsTransportLayerLinkTCPImpl::Send(std::unique_ptr<GNwPacket> packet, int channel) {
    if (!socket_) {
        L().WriteText("GDsTransportLayerLinkTCPImpl::Send(), socket is null\n");
        return 0;
    }
    if (socket_->ConnectionState() != GNW_TCP_CONNECTED) {
        L().WriteText("GDsTransportLayerLinkTCPImpl::Send(), socket hasn't been connected\n");
        return 0;
    }
    // The socket's own answer counts: a refused packet is a failed send.
    return socket_->Send(std::move(packet), channel, 1, 1, -1) >= 0 ? 1 : 0;
}

std::unique_ptr<GNwPacket> GDsTransportLayerLinkTCPImpl::Recv() {
    // Null stands for no socket, no connection and no packet alike, and each ends the read loop of
    // the link's RecvMsg.
    if (!socket_) {
        L().WriteText("GDsTransportLayerLinkTCPImpl::Recv(), socket is null\n");
        return nullptr;
    }
    if (socket_->ConnectionState() != GNW_TCP_CONNECTED) return nullptr;
    return socket_->GetPacket(0);
}

int GDsTransportLayerLinkTCPImpl::BindAndListen(const GDsAddress& address) {
    // A link that already has a socket does not bind again; the address is then ignored.
    if (socket_) {
        socket_->Socket().EnableReuseAddress();
        return 0;
    }
    socket_ = new GNwTCPSocket(true, false, 500000);  // owned by the socket module
    // An empty host is passed as null, and port 65535 becomes 0, the usual request for a port
    // picked by the system. The real port can then be read through GetLocalAddress.
    const char* host = address.Text().IsEmpty() ? nullptr : address.Text().CStr();
    if (!socket_->Bind(host, address.Port() == 65535 ? 0 : address.Port())) return -1;
    return socket_->Listen() == 0 ? 0 : -1;
}

int GDsTransportLayerLinkTCPImpl::Connect(const GDsAddress& address, int noWait, int timeout) {
    // The first call creates the socket and starts connecting; later calls only check on it. The
    // last argument tells the socket to wait, hence the inverted noWait.
    if (!socket_) {
        socket_ = new GNwTCPSocket(false, false, 500000);  // owned by the socket module
        socket_->Connect(address.Text().CStr(), address.Port(), timeout, noWait ? 0 : 1);
        return socket_->ConnectionState() == GNW_TCP_CONNECTED ? 1 : 0;
    }
    const uint32_t st = socket_->ConnectionState();
    if (st == GNW_TCP_CONNECTED) return 1;
    // Still under way: the socket is left alone, so a retry does not break off an attempt that may
    // yet succeed.
    if (st == GNW_TCP_CONNECTING || st == 5) return 0;
    // Any other state counts as failed. This call only drops the socket; the next one creates a
    // new socket and dials, so a retry after a failure takes two calls.
    DropSocket();
    return 0;
}

void GDsTransportLayerLinkTCPImpl::Disconnect() {
    // The socket object is kept, so its state can still be queried; DropSocket is what lets go of
    // it.
    if (socket_ && socket_->ConnectionState() != GNW_TCP_IDLE) socket_->Disconnect();
}

std::unique_ptr<GDsTransportLayerLinkImpl> GDsTransportLayerLinkTCPImpl::Accept() {
    if (!socket_) {
        L().WriteText(
            "GDsTransportLayerLinkTCPImpl::Accept(), You should call BindAndListen before calling Accept\n");
        return nullptr;
    }
    // The new implementation takes charge of the accepted socket and drops it in its destructor.
    // Null means there was no connection to accept.
    GNwTCPSocket* s = socket_->Accept();
    if (!s) return nullptr;
    return std::make_unique<GDsTransportLayerLinkTCPImpl>(s);
}

int GDsTransportLayerLinkTCPImpl::IsConnected() const {
    return socket_ && socket_->ConnectionState() == GNW_TCP_CONNECTED ? 1 : 0;
}

void GDsTransportLayerLinkTCPImpl::Reset() {
    // Closes the socket but keeps it. The next Connect looks at its state and decides whether to
    // drop it.
    if (socket_) socket_->_Close(0);
}

void GDsTransportLayerLinkTCPImpl::GetRemoteAddress(GDsAddress& out) const {
    // Without a socket the output is left untouched, so callers should pass an address with a
    // sensible initial value.
    if (socket_) ToAddress(socket_->Socket().PeerAddress(), out);
}

void GDsTransportLayerLinkTCPImpl::GetLocalAddress(GDsAddress& out) const {
    if (socket_) ToAddress(socket_->Socket().LocalAddress(), out);
}

// ---------------------------------------------------------------- twin implementation

GDsTransportLayerLinkTwinImpl::~GDsTransportLayerLinkTwinImpl() {
    DropSocket();
}

void GDsTransportLayerLinkTwinImpl::DropSocket() {
    // Same pattern as the TCP version: disconnect, mark for deletion, forget the pointer, then
    // End.
    if (!socket_) return;
    socket_->Disconnect();
    // Marked last: once marked, any thread's pump may delete the socket.
    socket_->SetDeleteMe();
    socket_ = nullptr;
    GNwTwinSocket::End();
}

int GDsTransportLayerLinkTwinImpl::Send(std::unique_ptr<GNwPacket> packet, int channel) {
    // Fails without a log line of its own; the link's SendMsg logs the error.
    if (!socket_ || socket_->ConnectionState() != GNW_TWIN_CONNECTED) return 0;
    return socket_->Send(std::move(packet), channel, 1, 1, -1) >= 0 ? 1 : 0;
}

std::unique_ptr<GNwPacket> GDsTransportLayerLinkTwinImpl::Recv() {
    if (!socket_ || socket_->ConnectionState() != GNW_TWIN_CONNECTED) return nullptr;
    return socket_->GetPacket(0);
}

int GDsTransportLayerLinkTwinImpl::BindAndListen(const GDsAddress& address) {
    if (socket_) return 0;
    // Announced before the socket is created; DropSocket calls End when it lets the socket go.
    GNwTwinSocket::AddUser();
    socket_ = new GNwTwinSocket(true, 500000);  // owned by the socket module
    const char* host = address.Text().IsEmpty() ? nullptr : address.Text().CStr();
    // Null host and port 0 have the same meaning as in the TCP version, as has the result: 0 for
    // success, -1 for failure.
    if (!socket_->Bind(host, address.Port() == 65535 ? 0 : address.Port())) return -1;
    return socket_->Listen() == 0 ? 0 : -1;
}

int GDsTransportLayerLinkTwinImpl::Connect(const GDsAddress& address, int noWait, int timeout) {
    if (!socket_) {
        GNwTwinSocket::AddUser();
        socket_ = new GNwTwinSocket(false, 500000);
        socket_->Connect(address.Text().CStr(), address.Port(), timeout, noWait ? 0 : 1);
        return socket_->ConnectionState() == GNW_TWIN_CONNECTED ? 1 : 0;
    }
    const uint32_t st = socket_->ConnectionState();
    if (st == GNW_TWIN_CONNECTED) return 1;
    // A twin socket has one more step after connecting, the exchange. It counts as under way,
    // since dropping the socket there would undo a connection that is nearly up.
    if (st == GNW_TWIN_CONNECTING || st == GNW_TWIN_EXCHANGING) return 0;
    // As with TCP, a failed socket is dropped now and replaced by the next call.
    DropSocket();
    return 0;
}

void GDsTransportLayerLinkTwinImpl::Disconnect() {
    if (socket_ && socket_->ConnectionState() != GNW_TWIN_IDLE) socket_->Disconnect();
}

std::unique_ptr<GDsTransportLayerLinkImpl> GDsTransportLayerLinkTwinImpl::Accept() {
    if (!socket_) return nullptr;
    GNwTwinSocket* s = socket_->Accept();
    if (!s) return nullptr;
    return std::make_unique<GDsTransportLayerLinkTwinImpl>(s);
}

int GDsTransportLayerLinkTwinImpl::IsConnected() const {
    return socket_ && socket_->ConnectionState() == GNW_TWIN_CONNECTED ? 1 : 0;
}

void GDsTransportLayerLinkTwinImpl::Reset() {
    if (socket_) socket_->_Close();
}

void GDsTransportLayerLinkTwinImpl::GetRemoteAddress(GDsAddress& out) const {
    // Of the two sockets in a twin, the TCP one provides the address, here and in GetLocalAddress.
    if (socket_) ToAddress(socket_->TcpSocket().PeerAddress(), out);
}

void GDsTransportLayerLinkTwinImpl::GetLocalAddress(GDsAddress& out) const {
    if (socket_) ToAddress(socket_->TcpSocket().LocalAddress(), out);
}

// ---------------------------------------------------------------- link

GDsTransportLayerLinkImpl* GDsTransportLayerLink::GetImpl() {
    // Built on first use and kept. Every kind other than GDS_LINK_TWIN gets TCP. IsConnected and
    // HasImpl look at impl_ directly and so never trigger this.
    if (!impl_) {
        if (kind_ == GDS_LINK_TWIN) {
            impl_ = std::make_unique<GDsTransportLayerLinkTwinImpl>();
        } else {
            impl_ = std::make_unique<GDsTransportLayerLinkTCPImpl>();
        }
    }
    return impl_.get();
}

int GDsTransportLayerLink::Connect(int noWait, int timeout) {
    // remoteAddress has to be set before this call. It is used only when a new socket dials, so
    // changing it does not move an existing connection.
    return GetImpl()->Connect(remoteAddress, noWait, timeout) == 1 ? 1 : 0;
}

int GDsTransportLayerLink::SendMsg(GDsMsg& msg, int reliable) {
    // The message is fully encoded before the socket is involved, so one that does not fit never
    // reaches the peer in part.
    auto packet = GDsEncodeMsg(msg);
    if (!packet ||
        !GetImpl()->Send(std::move(packet), reliable ? PT_GUARANTEED_ORDERED : PT_NOT_GUARANTEED)) {
        L().WriteText("GDsTransportLayerLink::SendMsg(), send error!\n");
        return 0;
    }
    return 1;
}

GDsMsg* GDsTransportLayerLink::RecvMsg() {
    // Without a factory nothing is read, and the packets stay in the socket until one is set.
    if (!factory) return nullptr;
    // Packets whose message cannot be built are skipped, so one bad packet
    // never hides the ones behind it.
    for (;;) {
        auto packet = GetImpl()->Recv();
        if (!packet) return nullptr;
        if (GDsMsg* msg = GDsDecodeMsg(*factory, std::move(packet))) return msg;
    }
}

void GDsTransportLayerLink::GetLocalAddress(GDsAddress& out) {
    // May build an implementation; a fresh one has no socket and leaves the output unchanged.
    GetImpl()->GetLocalAddress(out);
}

// ---------------------------------------------------------------- layer

GDsTransportLayer& GDsTransportLayer::Instance() {
    static GDsTransportLayer layer;
    return layer;
}

GDsTransportLayer::~GDsTransportLayer() = default;

GDsTransportLayerLink* GDsTransportLayer::CreateLink(int32_t kind) {
    // The link remembers this layer as its owner, and stubs and connectors return it through
    // Owner().
    auto* link = new GDsTransportLayerLink(this, kind);  // owned by this layer until recycled
    links_.push_back(link);
    return link;
}

void GDsTransportLayer::RecycleLink(GDsTransportLayerLink* link) {
    // Looked up by pointer only, so a link recycled twice or owned by another layer is logged and
    // not deleted.
    auto it = std::find(links_.begin(), links_.end(), link);
    if (it == links_.end()) {
        L().WriteText("Warning, GDsTransportLayer::RecycleLink(), cannot find link in list\n");
        return;
    }
    links_.erase(it);
    // Destroys the implementation too, whose destructor drops the socket. Pointers to the link are
    // invalid from here on.
    delete link;
}

int GDsTransportLayer::UpdateSockets() {
    // Has to run regularly: sockets marked in DropSocket are deleted by a pump, not at once.
    GNwTCPSocket::Pump(1, 1);
    GNwTwinSocket::Pump();
    return 1;
}
