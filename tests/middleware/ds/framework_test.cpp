// The framework around the sockets: message encoding, applications and
// systems, stubs and the multi-connector's redirect rule, the master connector.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include "middleware/ds/gds_app.h"
#include "middleware/ds/gds_master_connector.h"
#include "middleware/ds/gds_stub.h"
#include "middleware/ds/gds_transport.h"
#include "test_support.h"

namespace {
// Twenty entries do not fit the message buffer, and encoding then answers null instead of handing
// out a shortened packet. The second half checks that a message that does fit comes back
// unchanged.
TEST(GDsCodec, AMessageThatOverflowsItsBufferIsNeverSent) {
    GDsMServiceList list;
    for (int i = 0; i < 20; ++i) list.servers.push_back({i, GDsAddress("192.168.100.100", 8000), "a lobby"});
    EXPECT_EQ(GDsEncodeMsg(list), nullptr);

    GDsMReconnectToIP fits;
    fits.stubType = 6;
    fits.address = GDsAddress("10.1.2.3", 4000);
    auto packet = GDsEncodeMsg(fits);
    ASSERT_NE(packet, nullptr);
    // The packet is moved in, so `packet` is null from here on and only `back` may be used.
    GDsMsg* back = GDsDecodeMsg(GDsMsgFactory::Instance(), std::move(packet));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GDsMReconnectToIP*>(back)->address, fits.address);
    EXPECT_EQ(back->received_, 1);
}

// Neither link has a connected socket, so both the packet and the message form of sending answer
// 0.
TEST(GDsTransport, SendsWithoutAConnectedSocketFailAndForeignLinksOnlyWarn) {
    GDsTransportLayerLinkTCPImpl impl;
    EXPECT_EQ(impl.Send(std::make_unique<GNwPacket>(4), 1), 0);
    GDsTransportLayerLink* link = GDsTransportLayer::Instance().CreateLink(GDS_LINK_TCP);
    GDsMStubConnected note;
    EXPECT_EQ(link->SendMsg(note, 1), 0);
    // This second layer did not create the link, so its RecycleLink only logs. The link is still
    // usable afterwards and goes back to the layer that made it.
    GDsTransportLayer other;
    mwtest::StartCapture();
    other.RecycleLink(link);
    EXPECT_NE(mwtest::Captured().find("cannot find link in list"), std::string::npos);
    GDsTransportLayer::Instance().RecycleLink(link);
}

// A system with messages 4 and 5 that records what it handled.
class RecordingSystem : public GDsSystem {
  public:
    // The id range is worked out from the creators in the factory, so _UpdateIdRange has to follow
    // the registrations. With messages 4 and 5 registered the range is 4 to 5.
    explicit RecordingSystem(GDsApp* app) : GDsSystem(app, 0, 0) {
        factory_.Register(std::make_unique<GDsMsgCreatorT<GDsMStubConnected>>());
        factory_.Register(std::make_unique<GDsMsgCreatorT<GDsMStubDisconnected>>());
        _UpdateIdRange();
    }
    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    void OnConnected(GDsMsg*, void*) { ++handled; }
    void OnTimer(int32_t) override { ++turns; }
    int handled = 0;
    int turns = 0;
    static const GUtMsgHandlerTable kTable;
};
// The {0, nullptr} row ends the table. Message 5 is registered in the factory but has no row here,
// which lets the test below tell "in range" from "handled".
const GUtMsgHandlerEntry kRecordingEntries[] = {{4, GUtHandler(&RecordingSystem::OnConnected)}, {0, nullptr}};
const GUtMsgHandlerTable RecordingSystem::kTable = {&GUtMsgHandler::kTable, kRecordingEntries};

class CountingApp : public GDsApp {
  public:
    void Tick(int32_t) override { ++ticks; }
    int ticks = 0;
};

// Clearing a factory and updating the range gives a lowest id of -1, so the system attached first
// claims nothing and message 4 still reaches the second one. HandleMsg answers 1 only if a handler
// took the message.
TEST(GDsApplication, SystemsSeeTheirRangeFirstAndAStoppedAppDoesNothing) {
    CountingApp app;
    RecordingSystem system(&app);
    RecordingSystem empty(&app);
    empty.Factory().Clear();
    empty._UpdateIdRange();
    EXPECT_EQ(empty.LowestId(), -1);
    EXPECT_EQ(system.LowestId(), 4);
    EXPECT_EQ(system.HighestId(), 5);
    app._AttachSystem(&empty);
    app._AttachSystem(&system);
    GDsMStubConnected four;
    GDsMStubDisconnected five;
    EXPECT_EQ(app.HandleMsg(&four, nullptr), 1);
    EXPECT_EQ(system.handled, 1);
    EXPECT_EQ(app.HandleMsg(&five, nullptr), 0);  // in range, but nobody's row
    EXPECT_EQ(app.Run(1), 1);
    EXPECT_EQ(system.turns, 1);
    EXPECT_EQ(app.ticks, 1);
    // Run answers 1 while the app is running and 2 once `running` is 0; ticks staying at 1 shows
    // that the second Run did no work.
    app.running = 0;
    EXPECT_EQ(app.Run(1), 2);
    EXPECT_EQ(app.ticks, 1);
}

// The connector added first becomes the current one. Whether a redirect counts is decided by the
// stub it arrived on, the second argument of HandleMsg, and not by anything inside the message.
TEST(GDsStubs, OnlyTheMetaServerMayRedirectTheClient) {
    GUtSerializableFactory factory;
    GDsSingleConnector meta(&factory, nullptr, GDS_LINK_TCP, GDS_STUB_META);
    GDsSingleConnector server(&factory, nullptr, GDS_LINK_TCP, GDS_STUB_SERVER);
    GDsMultConnectorManager multi;
    multi.AddConnector(&meta);
    multi.AddConnector(&server);
    ASSERT_EQ(multi.Current(), &meta);

    GDsMReconnectToIP redirect;
    redirect.stubType = GDS_STUB_SERVER;
    redirect.address = GDsAddress("203.0.113.9", 6000);
    // The lobby server itself (or anyone but the meta server) is not believed.
    GDsStub stranger;
    stranger.stubType = GDS_STUB_SERVER;
    multi.HandleMsg(&redirect, &stranger);
    EXPECT_EQ(multi.Current(), &meta);
    EXPECT_EQ(server.reconnectRequested, 0);

    // The same message is now accepted because it comes with the meta connector's own stub. It
    // selects the connector of the named stub type, gives it the new target address and raises its
    // reconnect request.
    multi.HandleMsg(&redirect, meta.GetStub());
    EXPECT_EQ(multi.Current(), &server);
    EXPECT_EQ(server.reconnectRequested, 1);
    EXPECT_EQ(server.Target(), redirect.address);

    mwtest::StartCapture();
    // No connector has stub type 9, so the request is logged and the current choice stays as it
    // was.
    multi.ReconnectToStubType(9, nullptr);
    EXPECT_NE(mwtest::Captured().find("cannot reconnect to stub type 9"), std::string::npos);
    EXPECT_EQ(multi.Current(), &server);
}

// The state is set to connected by hand while no link is attached. The refused send also puts the
// state back to not connected, so the stub stops claiming a connection it does not have.
TEST(GDsStubs, AStubWithoutALinkRefusesToSend) {
    GDsStub stub;
    stub.state = GDS_STUB_CONNECTED;
    GDsMStubConnected m;
    EXPECT_EQ(stub.SendMsg(m, 1), 0);
    EXPECT_EQ(stub.state, GDS_STUB_NOT_CONNECTED);
}

// A registration reply takes effect only when there is an acceptor to enable, so the first call
// leaves the id at 0. The second call stores 42, and the later 43 is ignored because an id is
// already set.
TEST(GDsMaster, TheFirstAcceptanceFixesTheServerIdAndEnablesTheAcceptor) {
    GUtSerializableFactory factory;
    GDsAcceptorStubManager acceptor(&factory, nullptr, GDsAddress("127.0.0.1", 4000));
    GDsMasterServerConnector master(&factory, nullptr);
    GDsMRegisterServiceOK ok;
    ok.serverId = 42;
    master.OnRegisterServerOK(&ok, nullptr);  // no acceptor yet: nothing changes
    EXPECT_EQ(master.ServerId(), 0);
    master.SetClientAcceptor(&acceptor);
    master.OnRegisterServerOK(&ok, nullptr);
    EXPECT_EQ(acceptor.enabled, 1);
    ok.serverId = 43;
    master.OnRegisterServerOK(&ok, nullptr);
    EXPECT_EQ(master.ServerId(), 42);
    // Enabling the acceptor leaves the listening address it was constructed with unchanged.
    EXPECT_EQ(acceptor.GetListenAddress(), GDsAddress("127.0.0.1", 4000));
}
}  // namespace

namespace {
TEST(GDsTransport, AMessageTravelsOverATwinLinkOnLoopback) {
    GDsTransportLayerLinkTwinImpl listener;
    ASSERT_EQ(listener.BindAndListen(GDsAddress("127.0.0.1", 0)), 0);
    GDsAddress where;
    // Port 0 above lets the system pick a free port, so the real one is read back here before the
    // client can aim at it.
    listener.GetLocalAddress(where);
    GDsTransportLayerLink* link = GDsTransportLayer::Instance().CreateLink(GDS_LINK_TWIN);
    link->remoteAddress = GDsAddress("127.0.0.1", where.Port());
    // Set before any data arrives, so that received bytes can be turned into message objects.
    link->factory = &GDsMsgFactory::Instance();
    std::unique_ptr<GDsTransportLayerLinkImpl> server;
    // Both ends live in one thread, so each pass has to drive the connect, update the sockets and
    // try an accept. An accepted end is kept and not replaced. With a sleep of 1 ms per pass, 2000
    // passes bound the wait to roughly two seconds or a little more.
    for (int i = 0; i < 2000 && !(server && link->IsConnected()); ++i) {
        link->Connect(1, -1);
        GDsTransportLayer::Instance().UpdateSockets();
        if (!server) server = listener.Accept();
        plat::SleepMs(1);
    }
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(link->IsConnected());
    GDsMReconnectToIP m;
    m.stubType = 6;
    m.address = GDsAddress("10.9.8.7", 1234);
    auto packet = GDsEncodeMsg(m);
    // The message goes from the accepted end to the client link, the opposite direction to the
    // connect.
    ASSERT_EQ(server->Send(std::move(packet), 1), 1);
    GDsMsg* got = nullptr;
    // Arrival needs the sockets to be updated, so this polls too, and sleeps only while nothing
    // has come in.
    for (int i = 0; i < 1000 && !got; ++i) {
        GDsTransportLayer::Instance().UpdateSockets();
        got = link->RecvMsg();
        if (!got) plat::SleepMs(1);
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(static_cast<GDsMReconnectToIP*>(got)->address, m.address);
    GDsTransportLayer::Instance().RecycleLink(link);
    server.reset();
    GDsTransportLayer::Instance().UpdateSockets();
}
}  // namespace
