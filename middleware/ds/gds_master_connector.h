// Lets a server announce itself to a master server: registers as soon as its
// connection is up, and admits clients only once the master has accepted it.
#pragma once

#include "middleware/ds/gds_stub.h"

// The master's acceptance: laid out like the registration, the assigned
// server id where the registration carries its own.
class GDsMRegisterServiceOK : public GDsMsgIdT<102> {
  public:
    const char* GetName() const override { return "<GDsMRegisterServiceOK>"; }
    void SerializeTo(GUtStream& s) override;
    void SerializeFrom(GUtStream& s) override;
    int32_t serviceType = 0;
    int32_t serverId = 0;
    GDsAddress address;
};

class GDsMasterServerConnector : public GDsSingleConnector {
  public:
    GDsMasterServerConnector(GUtSerializableFactory* factory, GUtMsgHandler* handler)
        : GDsSingleConnector(factory, handler, GDS_LINK_TCP, GDS_STUB_MASTER) {}

    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    void OnStubConnected(GDsMsg* msg, void* stub);
    void OnRegisterServerOK(GDsMsg* msg, void* stub);

    void SetClientAcceptor(GDsAcceptorStubManager* a) { acceptor_ = a; }
    int32_t ServerId() const { return serverId_; }
    static const GUtMsgHandlerTable kTable;

  private:
    int32_t serverId_ = 0;
    GDsAcceptorStubManager* acceptor_ = nullptr;
};
