// Stubs (one remote peer each) and the stub managers that connect them and
// hand what they receive to a handler.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "middleware/ds/gds_transport.h"
#include "middleware/util/gut_msg_handler.h"
#include "middleware/util/gut_timer.h"

// _Run returns these values too, plus 2 when the manager is disabled; _TryToConnect returns 0 or 3
// with the same meaning.
enum GDsStubState : int32_t { GDS_STUB_CONNECTED = 0, GDS_STUB_RUNNING = 1, GDS_STUB_NOT_CONNECTED = 3 };
// Names the kind of peer a stub talks to. The multi-connector finds its connectors by this value
// and accepts redirects from META to SERVER.
enum GDsStubType : int32_t { GDS_STUB_META = 2, GDS_STUB_MASTER = 3, GDS_STUB_SERVER = 6 };

class GDsStub {
  public:
    explicit GDsStub(GDsTransportLayerLink* link = nullptr) : link_(link) {}
    virtual ~GDsStub();
    // Not copyable: two stubs holding the same link would both recycle it on destruction.
    GDsStub(const GDsStub&) = delete;
    GDsStub& operator=(const GDsStub&) = delete;

    virtual int32_t GetState(int32_t time = 0);
    // 1 when the message went to the socket; 0 without a connected link (the
    // state becomes 3) or when the send failed. The caller keeps the message.
    int SendMsg(GDsMsg& msg, int reliable);
    GDsMsg* RecvMsg();

    void AssignLink(GDsTransportLayerLink* link);
    GDsTransportLayerLink* TakeLink();
    GDsTransportLayerLink* Link() const { return link_; }
    // Closes the link's connection (a refused login).
    void CloseLink();

    // Bounds for the simulated receive delay. A lowest of 0 disables it, whatever highest is.
    void SetLatency(float lowest, float highest) {
        latencyLow_ = lowest;
        latencyHigh_ = highest;
    }

    int32_t id = 0;
    // Last recorded state; GetState also checks the link and is the one to ask.
    int32_t state = GDS_STUB_NOT_CONNECTED;
    int32_t stubType = 0;

  private:
    GDsTransportLayerLink* link_;
    int32_t latencyPending_ = 0;
    float latencyLow_ = 0;
    float latencyHigh_ = 0;
    GUtTimer latencyTimer_{-1.0f};
};

// Common base of connectors and acceptors. Factory and handler are held as plain pointers and not
// deleted here, so they must outlive their use by the manager.
class GDsStubManager : public GUtMsgHandler {
  public:
    GDsStubManager(GUtSerializableFactory* factory, GUtMsgHandler* handler, int32_t linkKind)
        : factory_(factory), handler_(handler), linkKind_(linkKind) {}

    // Offers a stub's message to the handler, then to this manager's table.
    int HandleMsg(GDsMsg* msg, void* stub) override {
        return _HandleStubMsg(msg, static_cast<GDsStub*>(stub));
    }
    int _HandleStubMsg(GDsMsg* msg, GDsStub* stub);
    // Asked each time a pending link is prepared, which gives the link the factory it needs to
    // build received messages.
    virtual GUtSerializableFactory* GetFactory() { return factory_; }
    virtual int Update(int32_t time) = 0;
    virtual int32_t GetStubType() const = 0;
    void _ReceiveAndHandleRunningStubMsg(GDsStub* stub);

    GUtMsgHandler* Handler() const { return handler_; }
    void SetHandler(GUtMsgHandler* h) { handler_ = h; }
    int32_t enabled = 1;

  protected:
    GUtSerializableFactory* factory_;
    GUtMsgHandler* handler_;
    int32_t linkKind_;
};

// Keeps one stub connected. The link is owned here while it is being set up and by the stub
// afterwards; both give it back to the transport layer on destruction.
class GDsConnectorStubManager : public GDsStubManager {
  public:
    using GDsStubManager::GDsStubManager;
    ~GDsConnectorStubManager() override;

    virtual GDsStub* GetStub() = 0;
    // Meant to be called repeatedly: each call does one connection step or drains the messages
    // waiting, then returns the stub's state, or 2 when disabled.
    int _Run(int32_t time, GDsStub* stub);
    int _TryToConnect(int32_t time, GDsStub* stub);

    // Takes effect when the next pending link is prepared; a link already pending keeps its
    // address.
    void SetTarget(const GDsAddress& a) { target_ = a; }
    const GDsAddress& Target() const { return target_; }
    GDsTransportLayerLink* PendingLink() const { return pending_; }
    // A negative value turns the timeout off. The clock starts when a pending link is prepared,
    // not here.
    void SetConnectionTimeout(float seconds) {
        timeoutTimer_.SetPeriod(seconds);
        timeoutEnabled_ = seconds >= 0 ? 1 : 0;
    }
    // In the same unit as the time passed to Update, whose values are added up and compared with
    // it.
    void SetRetryPeriod(int32_t period) { retryPeriod_ = period; }

    // Reconnects after each loss and keeps the connection timeout from being reported.
    int32_t autoReconnect = 0;
    // Asks for a reconnect without autoReconnect; cleared once a connection succeeds.
    int32_t reconnectRequested = 0;

  private:
    GDsTransportLayerLink* pending_ = nullptr;
    GDsAddress target_;
    int32_t retryPeriod_ = 60;
    int32_t retryCounter_ = 0;
    GUtTimer timeoutTimer_{-1.0f};
    // Cleared when the timeout has been reported, set again when a new pending link is prepared
    // with the timeout on.
    int32_t timeoutArmed_ = 1;
    int32_t timeoutEnabled_ = 0;
};

// A connector that serves one embedded stub of a fixed type.
class GDsSingleConnector : public GDsConnectorStubManager {
  public:
    GDsSingleConnector(GUtSerializableFactory* factory, GUtMsgHandler* handler, int32_t linkKind,
                       int32_t type)
        : GDsConnectorStubManager(factory, handler, linkKind) {
        stub_.stubType = type;
    }
    GDsStub* GetStub() override { return &stub_; }
    int32_t GetStubType() const override { return stub_.stubType; }
    int Update(int32_t time) override { return _Run(time, &stub_); }

  private:
    GDsStub stub_;
};

// Holds several connectors, one per stub type, and presents the current one as if it were a single
// manager: updates, factory and stub type are forwarded to it. Before the first AddConnector there
// is no current one and these calls return 0 or null.
class GDsMultConnectorManager : public GDsStubManager {
  public:
    // The base gets no factory because GetFactory answers from the current connector.
    GDsMultConnectorManager(GUtMsgHandler* ownHandler = nullptr) : GDsStubManager(nullptr, ownHandler, 1) {}

    int HandleMsg(GDsMsg* msg, void* stub) override;
    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    GUtSerializableFactory* GetFactory() override;
    int Update(int32_t time) override;
    int32_t GetStubType() const override;

    void AddConnector(GDsConnectorStubManager* connector);
    void ReconnectToStubType(int32_t type, const GDsAddress* address);
    GDsConnectorStubManager* Current() const { return current_ ? current_->connector : nullptr; }
    GDsConnectorStubManager* Find(int32_t type) const;

    // Message 1: redirect to another server. Only the meta server may send it.
    void OnReconnectToIP(GDsMsg* msg, void* stub);
    static const GUtMsgHandlerTable kTable;

  private:
    // Pairs a connector, which is not owned, with the handler it had before AddConnector put the
    // manager in its place.
    struct Entry {
        GDsConnectorStubManager* connector;
        GUtMsgHandler* handler;
    };
    // Points into entries_, which owns the entry. The first connector added becomes current.
    Entry* current_ = nullptr;
    std::map<int32_t, std::unique_ptr<Entry>> entries_;
};

// The server side: only the listen-address query and the enabled flag.
class GDsAcceptorStubManager : public GDsStubManager {
  public:
    GDsAcceptorStubManager(GUtSerializableFactory* factory, GUtMsgHandler* handler, const GDsAddress& address)
        : GDsStubManager(factory, handler, 1), configured_(address) {
        // Overrides the default of 1: clients stay out until the master connector sets it on the
        // master's acceptance.
        enabled = 0;
    }
    GDsAddress GetListenAddress();
    int Update(int32_t) override { return 0; }
    int32_t GetStubType() const override { return 0; }
    void SetListenLink(GDsTransportLayerLink* link) { listenLink_ = link; }

  private:
    // The answer of GetListenAddress while the listening link has no implementation yet.
    GDsAddress configured_;
    GDsTransportLayerLink* listenLink_ = nullptr;
};
