/*
 * Registers this server with a master and opens its client acceptor once approved. When a stub of
 * the master type connects, the connector sends its stub type, its server id and the acceptor's
 * listen address; message 102 in reply enables the acceptor. The acceptor has to be set before
 * that reply is handled, since without one the reply only produces a log line.
 */
#include "middleware/ds/gds_master_connector.h"

#include "middleware/util/gut_log.h"

void GDsMRegisterServiceOK::SerializeTo(GUtStream& s) {
    s.WriteInt(serviceType, kGDsStubTypeBits);
    s.WriteInt(serverId, kGDsIdBits);
    address.SerializeTo(s);
}

void GDsMRegisterServiceOK::SerializeFrom(GUtStream& s) {
    s.ReadInt(serviceType, kGDsStubTypeBits);
    s.ReadInt(serverId, kGDsIdBits);
    address.SerializeFrom(s);
}

namespace {
const GUtMsgHandlerEntry kEntries[] = {
    {4, GUtHandler(&GDsMasterServerConnector::OnStubConnected)},
    {102, GUtHandler(&GDsMasterServerConnector::OnRegisterServerOK)},
    {0, nullptr},
};
}  // namespace

const GUtMsgHandlerTable GDsMasterServerConnector::kTable = {&GUtMsgHandler::kTable, kEntries};

void GDsMasterServerConnector::OnStubConnected(GDsMsg*, void* arg) {
    auto* stub = static_cast<GDsStub*>(arg);
    if (!stub || stub->stubType != GDS_STUB_MASTER) return;
    GDsMRegisterService reg;
    reg.serviceType = GetStubType();
    reg.serverId = serverId_;
    if (acceptor_) reg.address = acceptor_->GetListenAddress();
    GetStub()->SendMsg(reg, 1);
}

void GDsMasterServerConnector::OnRegisterServerOK(GDsMsg* msg, void*) {
    if (!acceptor_) {
        GUtTheLog().WriteText(
            "Error, GDsMasterServerConnector::OnRegisterServerOK(), Client acceptor not set\n");
        return;
    }
    acceptor_->enabled = 1;
    GUtTheLog().WriteText("GDsMasterServerConnector:: Enable Client Acceptor!\n");
    // Id 0 means none assigned yet, so the master's choice is taken. A nonzero id is kept, and a
    // later registration sends it again.
    if (serverId_ == 0) {
        serverId_ = static_cast<GDsMRegisterServiceOK*>(msg)->serverId;
        auto line = GUtTheLog().LockLine();
        GUtTheLog()
            .WriteText("GDsMasterServerConnector::Server assigned id: ")
            .WriteInt(serverId_)
            .WriteText("\n");
    }
}
