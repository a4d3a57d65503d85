// The transport layer: turns messages into packets and packets into messages
// over pooled links, each link one connection to one peer through a TCP or a
// TCP-plus-UDP socket.
//
// Main thread only: the layer's list and the links are not locked. Code that
// must send from another thread queues its message for the main thread.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "middleware/net/gnw_packet.h"
#include "middleware/util/ds_framework_msgs.h"

class GNwTCPSocket;
class GNwTwinSocket;

enum GDsLinkKind : int32_t { GDS_LINK_TCP = 1, GDS_LINK_TWIN = 3 };

// One message as the payload of one packet: the 16-bit id, then the fields.
// None when the message did not fit its buffer (a cut message is never sent).
std::unique_ptr<GNwPacket> GDsEncodeMsg(GDsMsg& msg);
// The message a received packet carries, built through the factory's
// prototype (valid until the next message of its id), or none. A stream
// message takes the packet's buffer over.
GDsMsg* GDsDecodeMsg(GUtSerializableFactory& factory, std::unique_ptr<GNwPacket> packet);

class GDsTransportLayerLinkImpl {
  public:
    virtual ~GDsTransportLayerLinkImpl() = default;
    // 1 when the socket took the packet, 0 otherwise (the packet is gone either way).
    virtual int Send(std::unique_ptr<GNwPacket> packet, int channel) = 0;
    virtual std::unique_ptr<GNwPacket> Recv() = 0;
    virtual int BindAndListen(const GDsAddress& address) = 0;
    virtual int Connect(const GDsAddress& address, int noWait, int timeout) = 0;
    virtual void Disconnect() = 0;
    virtual std::unique_ptr<GDsTransportLayerLinkImpl> Accept() = 0;
    virtual int IsConnected() const = 0;
    virtual void Reset() = 0;
    virtual void GetRemoteAddress(GDsAddress& out) const = 0;
    virtual void GetLocalAddress(GDsAddress& out) const = 0;
};

class GDsTransportLayerLinkTCPImpl : public GDsTransportLayerLinkImpl {
  public:
    GDsTransportLayerLinkTCPImpl() = default;
    explicit GDsTransportLayerLinkTCPImpl(GNwTCPSocket* accepted) : socket_(accepted) {}
    ~GDsTransportLayerLinkTCPImpl() override;
    int Send(std::unique_ptr<GNwPacket> packet, int channel) override;
    std::unique_ptr<GNwPacket> Recv() override;
    int BindAndListen(const GDsAddress& address) override;
    int Connect(const GDsAddress& address, int noWait, int timeout) override;
    void Disconnect() override;
    std::unique_ptr<GDsTransportLayerLinkImpl> Accept() override;
    int IsConnected() const override;
    void Reset() override;
    void GetRemoteAddress(GDsAddress& out) const override;
    void GetLocalAddress(GDsAddress& out) const override;
    GNwTCPSocket* Socket() const { return socket_; }

  private:
    void DropSocket();
    GNwTCPSocket* socket_ = nullptr;  // owned by the socket module; released through End()
};

class GDsTransportLayerLinkTwinImpl : public GDsTransportLayerLinkImpl {
  public:
    GDsTransportLayerLinkTwinImpl() = default;
    explicit GDsTransportLayerLinkTwinImpl(GNwTwinSocket* accepted) : socket_(accepted) {}
    ~GDsTransportLayerLinkTwinImpl() override;
    int Send(std::unique_ptr<GNwPacket> packet, int channel) override;
    std::unique_ptr<GNwPacket> Recv() override;
    int BindAndListen(const GDsAddress& address) override;
    int Connect(const GDsAddress& address, int noWait, int timeout) override;
    void Disconnect() override;
    std::unique_ptr<GDsTransportLayerLinkImpl> Accept() override;
    int IsConnected() const override;
    void Reset() override;
    void GetRemoteAddress(GDsAddress& out) const override;
    void GetLocalAddress(GDsAddress& out) const override;
    GNwTwinSocket* Socket() const { return socket_; }

  private:
    void DropSocket();
    GNwTwinSocket* socket_ = nullptr;
};

class GDsTransportLayer;

class GDsTransportLayerLink {
  public:
    GDsTransportLayerLink(GDsTransportLayer* owner, int32_t kind) : owner_(owner), kind_(kind) {}

    GDsTransportLayerLinkImpl* GetImpl();
    bool HasImpl() const { return impl_ != nullptr; }
    void SetImpl(std::unique_ptr<GDsTransportLayerLinkImpl> impl) { impl_ = std::move(impl); }
    int Connect(int noWait, int timeout);
    // 1 when the socket took the message; 0 after a logged failure. The caller
    // keeps the message (it is copied into a packet).
    int SendMsg(GDsMsg& msg, int reliable);
    GDsMsg* RecvMsg();
    void GetLocalAddress(GDsAddress& out);
    bool IsConnected() const { return impl_ && impl_->IsConnected(); }

    GDsTransportLayer* Owner() const { return owner_; }
    int32_t Kind() const { return kind_; }
    GDsAddress remoteAddress;
    GDsAddress localAddress;
    GUtSerializableFactory* factory = nullptr;

  private:
    std::unique_ptr<GDsTransportLayerLinkImpl> impl_;
    GDsTransportLayer* owner_;
    int32_t kind_;
};

class GDsTransportLayer {
  public:
    // The program-wide layer, built on first use.
    static GDsTransportLayer& Instance();
    GDsTransportLayer() = default;
    ~GDsTransportLayer();

    GDsTransportLayerLink* CreateLink(int32_t kind);
    void RecycleLink(GDsTransportLayerLink* link);
    int UpdateSockets();
    size_t LinkCount() const { return links_.size(); }

  private:
    std::list<GDsTransportLayerLink*> links_;
};
