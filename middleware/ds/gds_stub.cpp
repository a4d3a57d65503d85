/*
 * Drives connections to remote peers and routes what arrives from them. A connector's _Run goes on
 * connecting while its stub has no link; with a link it drains the messages and notices a loss. A
 * link being set up belongs to the connector as pending_ and passes to the stub once it is up.
 * Connected, disconnected and timeout events take the same handler path as received messages. The
 * multi-connector installs itself as the handler of its connectors, updates just the current one
 * and can switch to another on a redirect.
 */
#include "middleware/ds/gds_stub.h"

#include "middleware/util/gut_log.h"
#include "middleware/util/gut_random.h"

namespace {
GUtLog& L() {
    return GUtTheLog();
}
}  // namespace

// ---------------------------------------------------------------- stub

GDsStub::~GDsStub() {
    // The layer that created the link deletes it, and its socket is dropped with it. After
    // TakeLink there is nothing left to give back.
    if (link_) link_->Owner()->RecycleLink(link_);
}

int32_t GDsStub::GetState(int32_t) {
    // A lost link overrides the stored state without changing the field, which is why _Run writes
    // the field itself when it sees the loss.
    if (!link_ || !link_->IsConnected()) return GDS_STUB_NOT_CONNECTED;
    return state;
}

int GDsStub::SendMsg(GDsMsg& msg, int reliable) {
    if (!link_ || !link_->IsConnected()) {
        state = GDS_STUB_NOT_CONNECTED;
        return 0;
    }
    if (!link_->SendMsg(msg, reliable)) return 0;
    msg.CountSent();
    return 1;
}

GDsMsg* GDsStub::RecvMsg() {
    if (!link_ || !link_->IsConnected()) {
        state = GDS_STUB_NOT_CONNECTED;
        return nullptr;
    }
    // While a simulated delay runs, calls return null and packets stay waiting in the link. A
    // lower bound of 0 turns the simulation off.
    if (latencyLow_ != 0) {
        if (latencyPending_) {
            if (!latencyTimer_.IsExpired()) return nullptr;
            latencyPending_ = 0;
        } else {
            const float delay = GUtRandomRange(latencyLow_, latencyHigh_);
            latencyTimer_.SetPeriod(delay);
            latencyTimer_.Restart(0);
            latencyPending_ = 1;
            auto line = L().LockLine();
            L().WriteText("GDsStub::RecvMsg(), simulate receive latency ").WriteFloat(delay).WriteText("\n");
        }
    }
    GDsMsg* msg = link_->RecvMsg();
    if (msg) msg->CountReceived();
    return msg;
}

void GDsStub::AssignLink(GDsTransportLayerLink* link) {
    if (!link) L().WriteText("Fatal, GDsStub::AssignLink(), m_pLink should not be NULL\n");
    // The old pointer is overwritten, not recycled, so the stub must hold no link at this point.
    // _TryToConnect ensures that by taking the old link out first.
    link_ = link;
}

GDsTransportLayerLink* GDsStub::TakeLink() {
    // Ownership moves to the caller: the stub's destructor will no longer recycle this link.
    GDsTransportLayerLink* l = link_;
    link_ = nullptr;
    return l;
}

void GDsStub::CloseLink() {
    // The stub keeps the link after the disconnect. The HasImpl check avoids building an
    // implementation merely to disconnect it.
    if (link_ && link_->HasImpl()) link_->GetImpl()->Disconnect();
}

// ---------------------------------------------------------------- stub manager

int GDsStubManager::_HandleStubMsg(GDsMsg* msg, GDsStub* stub) {
    if (!msg) return 0;
    // The handler goes first, so it can override what the tables would do. A return of 0 from it
    // means declined, and the message moves on to this manager's own table and then to the base
    // tables.
    if (handler_ && handler_->HandleMsg(msg, stub)) return 1;
    for (const GUtMsgHandlerTable* t = GetHandlerTable(); t; t = t->base) {
        if (_DispatchFromTable(t, msg, stub)) return 1;
    }
    auto line = L().LockLine();
    L().WriteText(
        "Warning: GUtMsgHandler::_HandleStubMsg(), msg not handled, cannot find proper msg handler :\n");
    GDsMsg::LogDump(*msg);
    return 0;
}

void GDsStubManager::_ReceiveAndHandleRunningStubMsg(GDsStub* stub) {
    // Unlike _Run, this offers messages to the handler alone, without the tables. The message is
    // released right after the call, so a handler must copy whatever it wants to keep.
    while (GDsMsg* msg = stub->RecvMsg()) {
        msg->inUse_ = 1;
        if (handler_) {
            handler_->HandleMsg(msg, stub);
        } else {
            L().WriteText(
                "Error, GDsStubManager::_ReceiveAndHandleRunningStubMsg(), handler not set, discard msg\n");
        }
        msg->Release();
    }
}

// ---------------------------------------------------------------- connector

GDsConnectorStubManager::~GDsConnectorStubManager() {
    if (pending_) pending_->Owner()->RecycleLink(pending_);
}

int GDsConnectorStubManager::_Run(int32_t time, GDsStub* stub) {
    if (!enabled) return 2;
    if (!stub) {
        L().WriteText("GDsConnectorStubManager::_Run(), fatal, pStub shouldn't be NULL!\n");
        return 3;
    }
    if (!stub->Link()) return _TryToConnect(time, stub);
    // Taken before the loop because RecvMsg sets the state to 3 when the link is down; afterwards
    // it would be too late to tell a fresh loss from an old one.
    const int32_t noted = stub->state;
    while (GDsMsg* msg = stub->RecvMsg()) {
        msg->inUse_ = 1;
        _HandleStubMsg(msg, stub);
        msg->Release();
        // A handler may have asked this stub to move elsewhere.
        if (!stub->Link()) break;
    }
    if (stub->GetState() == GDS_STUB_NOT_CONNECTED) {
        stub->state = GDS_STUB_NOT_CONNECTED;
        if (autoReconnect || reconnectRequested) _TryToConnect(time, stub);
        // Reported once per loss: the next run notes state 3 and skips this. With a reconnect
        // under way the stub has already lost its link when the handler gets the note.
        if (noted == GDS_STUB_CONNECTED || noted == GDS_STUB_RUNNING) {
            GDsMStubDisconnected note;
            _HandleStubMsg(&note, stub);
        }
    }
    return stub->GetState();
}

int GDsConnectorStubManager::_TryToConnect(int32_t time, GDsStub* stub) {
    if (!pending_) {
        if (timeoutEnabled_) {
            timeoutTimer_.Restart(0);
            timeoutArmed_ = 1;
        }
        // A reconnect reuses the stub's old link, reset first, instead of creating another. Until
        // it is up the stub has no link, so sends fail and _Run comes straight back here.
        if (stub->Link()) {
            pending_ = stub->TakeLink();
            if (pending_->HasImpl()) pending_->GetImpl()->Reset();
        } else {
            pending_ = GDsTransportLayer::Instance().CreateLink(linkKind_);
        }
        pending_->remoteAddress = target_;
        pending_->factory = GetFactory();
        // One above the period makes the first attempt happen in this very call. With the default
        // of 60 the counter is 61, and 61 > 60 holds below.
        retryCounter_ = retryPeriod_ + 1;
    }
    if (pending_->IsConnected()) {
        stub->AssignLink(pending_);
        stub->state = GDS_STUB_CONNECTED;
        // Link, state and pending_ are all settled before the note goes out, so a handler can send
        // at once, as the master connector does to register.
        pending_ = nullptr;
        reconnectRequested = 0;
        GDsMStubConnected note;
        _HandleStubMsg(&note, stub);
        return 0;
    }
    // Passed times add up until they exceed the period. With a period of 60 and steps of 20, the
    // counter reads 20, 40, 60, 80 after four calls, and the fifth connects again. A success is
    // picked up by the IsConnected check of a later call.
    if (retryCounter_ > retryPeriod_) {
        pending_->Connect(1, -1);
        retryCounter_ = 0;
    } else {
        retryCounter_ += time;
    }
    // Disarming makes the timeout fire once per pending link. Attempts go on after it, and a
    // connector with autoReconnect does not report it.
    if (timeoutEnabled_ && !autoReconnect && timeoutArmed_ && timeoutTimer_.IsExpired()) {
        timeoutArmed_ = 0;
        GDsMConnectionTimeout note;
        _HandleStubMsg(&note, stub);
        L().WriteText("GDsConnectorStubManager::_TryToConnect(), connection timeout\n");
    }
    return 3;
}

// ---------------------------------------------------------------- multi-connector

namespace {
const GUtMsgHandlerEntry kMultEntries[] = {
    {1, GUtHandler(&GDsMultConnectorManager::OnReconnectToIP)},
    {0, nullptr},
};
}  // namespace

const GUtMsgHandlerTable GDsMultConnectorManager::kTable = {nullptr, kMultEntries};

int GDsMultConnectorManager::HandleMsg(GDsMsg* msg, void* stub) {
    if (!msg) return 0;
    // Messages go to the original handler of the current connector, then to the manager's own
    // handler, then to the redirect table. A 0 from here lets the calling connector try its own
    // tables.
    if (current_ && current_->handler && current_->handler->HandleMsg(msg, stub)) return 1;
    if (handler_ && handler_->HandleMsg(msg, stub)) return 1;
    return _DispatchFromTable(&kTable, msg, stub);
}

GUtSerializableFactory* GDsMultConnectorManager::GetFactory() {
    return current_ ? current_->connector->GetFactory() : nullptr;
}

int GDsMultConnectorManager::Update(int32_t time) {
    return current_ ? current_->connector->Update(time) : 0;
}

int32_t GDsMultConnectorManager::GetStubType() const {
    return current_ ? current_->connector->GetStubType() : 0;
}

void GDsMultConnectorManager::AddConnector(GDsConnectorStubManager* connector) {
    // The connector's handler must be saved before SetHandler replaces it below; saved later, the
    // entry would point back to this manager and HandleMsg would call itself without end.
    auto e = std::make_unique<Entry>(Entry{connector, connector->Handler()});
    Entry* raw = e.get();
    entries_[connector->GetStubType()] = std::move(e);
    if (!current_) current_ = raw;
    connector->SetHandler(this);
}

GDsConnectorStubManager* GDsMultConnectorManager::Find(int32_t type) const {
    auto it = entries_.find(type);
    return it == entries_.end() ? nullptr : it->second->connector;
}

void GDsMultConnectorManager::ReconnectToStubType(int32_t type, const GDsAddress* address) {
    auto it = entries_.find(type);
    if (it == entries_.end()) {
        auto line = L().LockLine();
        L().WriteText("Error, GDsMultConnectorManager::ReconnectToStubType(), cannot reconnect to stub type ")
            .WriteInt(type)
            .WriteText(", cannot find connector\n");
        return;
    }
    // The old connection is ended here because Update runs just the current connector, so after
    // the switch nothing would tend to the old one.
    if (current_) {
        GDsStub* s = current_->connector->GetStub();
        if (s && s->Link() && s->Link()->HasImpl()) s->Link()->GetImpl()->Disconnect();
    }
    current_ = it->second.get();
    // Without an address only the current connector changes; its target and reconnect flag stay as
    // they were.
    if (address) {
        GDsConnectorStubManager* c = current_->connector;
        c->reconnectRequested = 1;
        c->SetTarget(*address);
        // SetTarget reaches a link only when _TryToConnect prepares it, so one already pending is
        // reset and given the new address directly.
        if (GDsTransportLayerLink* p = c->PendingLink()) {
            if (p->HasImpl()) p->GetImpl()->Reset();
            p->remoteAddress = *address;
        }
    }
}

void GDsMultConnectorManager::OnReconnectToIP(GDsMsg* msg, void* arg) {
    auto* m = static_cast<GDsMReconnectToIP*>(msg);
    auto* from = static_cast<GDsStub*>(arg);
    // Only the meta server names the server to move to; any other peer could
    // otherwise send the client to an address of its choosing.
    if (!from || from->stubType != GDS_STUB_META || m->stubType != GDS_STUB_SERVER) {
        auto line = L().LockLine();
        L().WriteText(
            "GDsMultConnectorManager::OnReconnectToIP(), redirect from a peer not entitled to it "
            "ignored\n");
        return;
    }
    ReconnectToStubType(m->stubType, &m->address);
}

// ---------------------------------------------------------------- acceptor

GDsAddress GDsAcceptorStubManager::GetListenAddress() {
    // Checked first because the link's GetLocalAddress would build an implementation that has no
    // socket and so no address to report.
    if (!listenLink_ || !listenLink_->HasImpl()) {
        L().WriteText(
            "Warning, GDsAcceptorStubManager::GetListenAddress(), getting address when link not initialized, "
            "address might be incorrect\n");
        return configured_;
    }
    GDsAddress a;
    // The socket is asked because the configured port may differ from the bound one: BindAndListen
    // turns port 65535 into 0.
    listenLink_->GetLocalAddress(a);
    return a;
}
