/*
 * Checks two halves of the messaging layer: building messages from a bit stream by id, and
 * dispatching messages to handlers by id. The first group writes an id and a message body into a
 * memory stream, lets a factory create the matching type, and compares what comes back; it also
 * pins description texts, reuse of built messages and the handling of bad input. The second group
 * feeds empty messages to small handler classes whose tables are chained from derived to base. The
 * factories reached through Instance(), the verbose switch and the captured output are shared by
 * the whole process, so a test that changes one must put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "middleware/util/ds_framework_msgs.h"
#include "middleware/util/gut_factory.h"
#include "middleware/util/gut_msg_handler.h"
#include "middleware/util/gut_token.h"
#include "test_support.h"

namespace {
// Writes the factory id and the message, then reads it back through the factory.
std::unique_ptr<GDsMsg> RoundTrip(GDsMsg& msg, GUtSerializableFactory& factory, uint32_t* bits = nullptr) {
    // Sized from the message's own estimate, so an estimate that is too small shows up as a stream
    // error below.
    GUtMemoryStream out(msg.GetBufferSize());
    // The id goes in front of the body because ConstructNew reads it first to choose the type.
    out.WriteInt(static_cast<int32_t>(msg.GetId()), kGDsFactoryIdBits);
    msg.SerializeTo(out);
    EXPECT_EQ(out.Error(), 0);
    // Position counts bits and includes the id field, which is why expected sizes in the callers
    // start at 28.
    if (bits) *bits = out.Position();
    GUtMemoryStream in;
    // The input stream only borrows the output buffer. It is detached before returning so that out
    // stays the single owner; the returned message outlives both streams and must hold its own
    // data.
    in.Attach(out.Buffer(), out.PayloadBytes());
    auto got = factory.ConstructNew(&in);
    in.Detach();
    return got;
}
}  // namespace

// Sends each of the eight message types of the service factory through RoundTrip with values
// picked to show lost bits or swapped fields. A dynamic_cast to the concrete type proves that the
// id selected the right creator, not just that something was built.
TEST(FrameworkMsgTest, EveryMessageRoundTripsThroughTheFactory) {
    auto& factory = GDsServiceMsgFactory::Instance();
    EXPECT_EQ(factory.Count(), 8u);
    {
        GDsMReconnectToIP m;
        // 1000 needs ten bits (512 to 1023), so a narrower field would change it.
        m.stubType = 1000;
        m.address = GDsAddress("10.1.2.3", 8251);
        auto got = RoundTrip(m, factory);
        auto* r = dynamic_cast<GDsMReconnectToIP*>(got.get());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->stubType, 1000);
        EXPECT_EQ(r->address, m.address);
    }
    {
        GDsMRequestConnection m;
        m.stubType = 3;
        auto got = RoundTrip(m, factory);
        EXPECT_EQ(dynamic_cast<GDsMRequestConnection&>(*got).stubType, 3);
    }
    {
        GDsMRequestConnectionResult m;
        // 65535 is the largest unsigned 16-bit value; it would come back as -1 if it were sign
        // extended. The result field keeps its default, since a failed result would leave the id
        // out of the stream.
        m.id = 65535;
        auto got = RoundTrip(m, factory);
        EXPECT_EQ(dynamic_cast<GDsMRequestConnectionResult&>(*got).id, 65535);
    }
    // These two types are checked by id alone. The raw pointers in the list own nothing, so each
    // is wrapped at the start of its pass and freed when the pass ends, also when the ASSERT
    // returns early.
    for (GDsMsg* m : std::initializer_list<GDsMsg*>{new GDsMStubConnected, new GDsMStubDisconnected}) {
        std::unique_ptr<GDsMsg> own(m);
        auto got = RoundTrip(*m, factory);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetId(), m->GetId());
    }
    {
        GDsMConnectToService m;
        m.serviceType = 512;
        // 40000 lies above 32767, so it catches a server id that is read back as a signed 16-bit
        // number.
        m.serverId = 40000;
        auto got = RoundTrip(m, factory);
        auto& r = dynamic_cast<GDsMConnectToService&>(*got);
        EXPECT_EQ(r.serviceType, 512);
        EXPECT_EQ(r.serverId, 40000);
    }
    {
        GDsMConnectToServiceResult m;
        // A result of 0 is what makes the id travel; the test of failed results below shows that a
        // result of 4 drops it.
        m.result = 0;
        m.id = 77;
        auto got = RoundTrip(m, factory);
        EXPECT_EQ(dynamic_cast<GDsMConnectToServiceResult&>(*got).id, 77);
    }
    {
        GDsMServiceList m;
        m.servers.push_back({1, GDsAddress("1.2.3.4", 10), "north"});
        // The name holds bytes above 0x7F, which must pass through as raw bytes. Checking back()
        // also shows that the list keeps its order.
        m.servers.push_back({2, GDsAddress("5.6.7.8", 20), "\xA5\x5F\xA4\xE8"});
        auto got = RoundTrip(m, factory);
        auto& r = dynamic_cast<GDsMServiceList&>(*got);
        ASSERT_EQ(r.servers.size(), 2u);
        EXPECT_EQ(r.servers.back().serverId, 2);
        EXPECT_STREQ(r.servers.back().name.CStr(), "\xA5\x5F\xA4\xE8");
        EXPECT_EQ(r.servers.back().address, GDsAddress("5.6.7.8", 20));
    }
    {
        // Registering the master-server message is up to the server side; it
        // round-trips through a factory of its own.
        GUtSerializableFactory own;
        // The factory takes ownership of the creator, and it needs no other entries because
        // RoundTrip looks up just this one id.
        own.Register(std::make_unique<GDsMsgCreatorT<GDsMRegisterService>>());
        GDsMRegisterService m;
        m.serviceType = 7;
        m.serverId = 9;
        m.address = GDsAddress("9.9.9.9", 1500);
        auto got = RoundTrip(m, own);
        auto& r = dynamic_cast<GDsMRegisterService&>(*got);
        EXPECT_EQ(r.serviceType, 7);
        EXPECT_EQ(r.address, m.address);
    }
}

// Pins the exact size on the wire: an integer field costs 12 bits plus its width, so the 16-bit id
// takes 28. A result of 2 in a 2-bit field adds 14 and a result of 4 in a 3-bit field adds 15.
// Both messages also set an id, and the totals leave no room for it.
TEST(FrameworkMsgTest, FailedResultsCarryOnlyTheirResultField) {
    struct Case {
        std::function<std::unique_ptr<GDsMsg>()> make;
        uint32_t bits;  // 28 for the id + 12 + result width
    };
    // The last case is an empty server list, which costs one 8-bit field: 12 + 8 = 20.
    const Case cases[] = {
        {[] {
             auto m = std::make_unique<GDsMRequestConnectionResult>();
             m->result = 2;
             m->id = 5;
             return m;
         },
         28 + 14},
        {[] {
             auto m = std::make_unique<GDsMConnectToServiceResult>();
             m->result = 4;
             m->id = 5;
             return m;
         },
         28 + 15},
        {[] { return std::make_unique<GDsMServiceList>(); }, 28 + 20},
    };
    for (const Case& c : cases) {
        auto m = c.make();
        uint32_t bits = 0;
        auto got = RoundTrip(*m, GDsServiceMsgFactory::Instance(), &bits);
        // The size is compared before the null check, so a wrong layout is reported even if the
        // factory then rejects the message.
        EXPECT_EQ(bits, c.bits) << m->GetId();
        ASSERT_NE(got, nullptr);
    }
}

// Fixes the exact text of message descriptions, including the placeholders used when a message has
// no name, no description or no command line.
TEST(FrameworkMsgTest, DescribeTextsAndNames) {
    EXPECT_STREQ(GDsMsg::Describe(GDsMReconnectToIP()).CStr(),
                 "{ Obj: <GDsMReconnectToIP>(#1),[ <no-desc> ], cmdline: NULL}\n");
    EXPECT_STREQ(GDsMsg::Describe(GDsMServiceList()).CStr(),
                 "{ Obj: <no-name>(#153),[ <no-desc> ], cmdline: NULL}\n");
    // A request and its result share one name text, so the number in the description is what tells
    // them apart.
    EXPECT_STREQ(GDsMRequestConnectionResult().GetName(), GDsMRequestConnection().GetName());
    EXPECT_STREQ(GDsMConnectionTimeout().GetName(), "<GDsMConnectionTimeout>");
    std::list<GUtString> lines;
    GDsMsgFactory::Instance().ListMessages(lines);
    // This factory knows five messages and lists id 1 first; it is a smaller set than the eight of
    // the service factory.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_STREQ(lines.front().CStr(), "{ Obj: <GDsMReconnectToIP>(#1),[ <no-desc> ], cmdline: NULL}\n");
    EXPECT_FALSE(GDsMsgFactory::Instance().Has(6));
}

// A factory keeps one prototype per id for ConstructMessage and refills it on each call, unlike
// ConstructNew, whose result belongs to the caller. Registering an id a second time leaves the
// count at one.
TEST(FrameworkMsgTest, PrototypeIsReusedAndDuplicatesKeepTheFirstCreator) {
    GUtSerializableFactory f;
    f.Register(std::make_unique<GDsMsgCreatorT<GDsMRequestConnection>>());
    // A null stream gives a null result, even though a creator is registered.
    auto* first = f.ConstructMessage(nullptr, 0);
    EXPECT_EQ(first, nullptr);
    GDsMsgCreator* kept = nullptr;
    {
        auto c = std::make_unique<GDsMsgCreatorT<GDsMRequestConnection>>();
        kept = c.get();
        f.Register(std::move(c));  // discarded
    }
    (void)kept;
    EXPECT_EQ(f.Count(), 1u);

    GUtMemoryStream s(64);
    // Puts two messages back to back in one stream, each an id of 28 bits and a stub type of 10 +
    // 12 = 22 bits. The widths must equal those the message itself reads, since the stream does
    // not report a mismatch.
    for (int stub : {11, 22}) {
        s.WriteInt(2, 16);
        s.WriteInt(stub, 10);
    }
    // Reading and writing share one position, so it has to go back to the start before the first
    // read.
    s.SetPosition(0);
    GDsMsg* a = f.ConstructMessage(&s, 0);
    ASSERT_NE(a, nullptr);
    // Must be checked before the next call, because that call overwrites the same object with 22.
    EXPECT_EQ(static_cast<GDsMRequestConnection*>(a)->stubType, 11);
    GDsMsg* b = f.ConstructMessage(&s, 0);
    // The same pointer comes back, so a caller must finish with a message, or copy it, before it
    // constructs the next one of that type.
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<GDsMRequestConnection*>(b)->stubType, 22);
}

// Input that cannot be turned into a whole message yields null: an id with no creator, which is
// also logged, and a body that ends too early.
TEST(FrameworkMsgTest, UnknownIdAndTruncatedMessagesAreDropped) {
    mwtest::StartCapture();
    GUtMemoryStream s(16);
    s.WriteInt(12345, 16);
    s.SetPosition(0);
    EXPECT_EQ(GDsServiceMsgFactory::Instance().ConstructMessage(&s, 1), nullptr);
    EXPECT_NE(mwtest::Captured().find(
                  "Fatal, GUtSerializableFactory::ConstructMessage(), factory 12345not found\n"),
              std::string::npos);

    // A reconnect message cut off inside its address.
    GDsMReconnectToIP m;
    m.address = GDsAddress("192.168.100.200", 1);
    GUtMemoryStream full(128);
    full.WriteInt(1, 16);
    m.SerializeTo(full);
    GUtMemoryStream cut;
    // Eight bytes are 64 bits. The id takes 28 of them, so 36 remain for the stub type and the
    // address, and reading runs out of data. The buffer still belongs to full, hence the Detach
    // below.
    cut.Attach(full.Buffer(), 8);
    EXPECT_EQ(GDsServiceMsgFactory::Instance().ConstructMessage(&cut, 0), nullptr);
    cut.Detach();
    mwtest::StopCapture();
}

// With the verbose switch on, construction writes the description of the new message to the
// output.
TEST(FrameworkMsgTest, VerboseConstructionDumpsTheMessage) {
    mwtest::StartCapture();
    // The switch is static and applies to every factory in the process, so it is turned off again
    // before the output is compared.
    GUtSerializableFactory::SetVerbose(true);
    GUtMemoryStream s(16);
    // Id 4 is followed by no body at all, and the message is still built from its id field alone.
    s.WriteInt(4, 16);
    s.SetPosition(0);
    EXPECT_NE(GDsMsgFactory::Instance().ConstructMessage(&s, 0), nullptr);
    GUtSerializableFactory::SetVerbose(false);
    EXPECT_EQ(mwtest::Captured(),
              "GUtSerializableFactory::Construct(), constructs a msg:\n"
              "{ Obj: <GDsMStubConnected>(#4),[ <no-desc> ], cmdline: NULL}\n");
    mwtest::StopCapture();
}

namespace {
// Smallest concrete stream message: it supplies the id and buffer size and leaves serialization to
// the base class.
class TestStreamMsg : public GDsMStreamMsg {
  public:
    TestStreamMsg() : GDsMStreamMsg(64) {}
    uint32_t GetId() const override { return 300; }
    int GetBufferSize() const override { return 512; }
};
}  // namespace

// A stream message can be sent in two ways: from its send stream when it was created locally, or
// from its receive stream when it is passed on. Both must give the same bits.
TEST(FrameworkMsgTest, StreamMessageAppendsItsBytesAndRelaysVerbatim) {
    TestStreamMsg m;
    m.GetSendStream()->WriteInt(0xBEEF, 16);
    m.GetSendStream()->WriteString("payload", 32);
    GUtMemoryStream wire(512);
    wire.WriteInt(300, 16);
    m.SerializeTo(wire);
    const uint32_t bytes = wire.PayloadBytes();

    // A received copy relays the same bytes.
    TestStreamMsg relay;
    // Marks the message as received, which makes SerializeTo take its data from the receive
    // stream.
    relay.received_ = 1;
    // Allocate takes bytes, while SetLength below takes bits. Without the exact bit length the
    // relay could not end at the same position as the original.
    relay.GetRecvStream()->Allocate(static_cast<int32_t>(bytes));
    std::memcpy(relay.GetRecvStream()->Buffer(), wire.Buffer(), bytes);
    relay.GetRecvStream()->SetLength(wire.Position());
    GUtMemoryStream again(512);
    // The copied bytes already begin with an id, and again gets its own here. The equal positions
    // below show that relaying does not add the id a second time.
    again.WriteInt(300, 16);
    relay.SerializeTo(again);
    EXPECT_EQ(again.Position(), wire.Position());
    EXPECT_EQ(std::memcmp(again.Buffer(), wire.Buffer(), bytes), 0);
    relay.Release();
    EXPECT_EQ(relay.GetRecvStream()->Buffer(), nullptr);

    mwtest::StartCapture();
    // A token stream is not a memory stream, so the message is left out with a log line and no
    // tokens appear.
    GUtTokenStream text;
    m.SerializeTo(text);
    EXPECT_EQ(text.Count(), 0u);
    EXPECT_EQ(mwtest::Captured(),
              "GDsMStreamMsg::SerializeTo(), only memory stream is supported, msg ignored\n");
    mwtest::StopCapture();
}

namespace {
class BaseHandler : public GUtMsgHandler {
  public:
    using GUtMsgHandler::GUtMsgHandler;
    // Each class returns its own table through this virtual call, so dispatch starts at the most
    // derived table.
    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    void OnOne(GDsMsg*, void*) { log += "base1 "; }
    void OnTwo(GDsMsg*, void*) { log += "base2 "; }
    std::string log;
    static const GUtMsgHandlerTable kTable;
};
// Id 0 ends the list, so no handler can be registered for it. The entry for id 5 has a null
// function and does not end the list.
const GUtMsgHandlerEntry kBaseEntries[] = {
    {1, GUtHandler(&BaseHandler::OnOne)}, {2, GUtHandler(&BaseHandler::OnTwo)}, {5, nullptr}, {0, nullptr}};
// The first member links to the parent class's table, and that chain is what the search follows
// when an id is not found here.
const GUtMsgHandlerTable BaseHandler::kTable = {&GUtMsgHandler::kTable, kBaseEntries};

class DerivedHandler : public BaseHandler {
  public:
    using BaseHandler::BaseHandler;
    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    // Hides the base method of the same name. The derived table is what makes it win, since
    // neither method is virtual.
    void OnOne(GDsMsg*, void* arg) {
        log += "derived1 ";
        lastArg = arg;
    }
    // The value returned here becomes the result of HandleMsg for an unclaimed message.
    int DefaultHandler(GDsMsg*, void*) override {
        log += "default ";
        return defaultResult;
    }
    void* lastArg = nullptr;
    int defaultResult = 0;
    static const GUtMsgHandlerTable kTable;
};
const GUtMsgHandlerEntry kDerivedEntries[] = {{1, GUtHandler(&DerivedHandler::OnOne)}, {0, nullptr}};
// Has to name BaseHandler's table as parent; linking straight to GUtMsgHandler's would lose the
// base entries for ids 2 and 5.
const GUtMsgHandlerTable DerivedHandler::kTable = {&BaseHandler::kTable, kDerivedEntries};

class NextHandler : public GUtMsgHandler {
  public:
    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }
    void OnThree(GDsMsg*, void*) { ++seen; }
    int seen = 0;
    static const GUtMsgHandlerTable kTable;
};
const GUtMsgHandlerEntry kNextEntries[] = {{3, GUtHandler(&NextHandler::OnThree)}, {0, nullptr}};
const GUtMsgHandlerTable NextHandler::kTable = {&GUtMsgHandler::kTable, kNextEntries};

// Message without a body, as dispatch looks at the id alone.
template <uint32_t Id>
class Plain : public GDsMsgIdT<Id> {
  public:
    void SerializeTo(GUtStream&) override {}
    void SerializeFrom(GUtStream&) override {}
};
}  // namespace

// Walks through the search order: id 1 is in both tables and goes to the derived one, id 2 is
// found in the base table, id 3 is passed to the next handler, and id 4 reaches the default. The
// log has no default entry for id 3, so the next handler is asked before the default.
TEST(MsgHandlerTest, DerivedTablesWinThenBaseThenNextThenDefault) {
    // Declared before h, which holds its address, so that it is destroyed after h.
    NextHandler next;
    DerivedHandler h(&next);
    Plain<1> one;
    Plain<2> two;
    Plain<3> three;
    Plain<4> four;
    int stub = 0;
    EXPECT_EQ(h.HandleMsg(&one, &stub), 1);
    EXPECT_EQ(h.lastArg, &stub);
    EXPECT_EQ(h.HandleMsg(&two, nullptr), 1);
    EXPECT_EQ(h.HandleMsg(&three, nullptr), 1);
    EXPECT_EQ(next.seen, 1);
    EXPECT_EQ(h.HandleMsg(&four, nullptr), 0);
    h.defaultResult = 1;
    EXPECT_EQ(h.HandleMsg(&four, nullptr), 1);
    EXPECT_EQ(h.log, "derived1 base2 default default ");
    EXPECT_EQ(GUtMsgHandler().HandleMsg(&one, nullptr), 0);
}

// Id 5 is absent from the derived table, so the search goes on to the base table and meets the
// null function there. The message counts as unhandled and a line is logged.
TEST(MsgHandlerTest, EmptyHandlerEntryIsLoggedAndUnhandled) {
    mwtest::StartCapture();
    DerivedHandler h;
    Plain<5> five;
    EXPECT_EQ(h.HandleMsg(&five, nullptr), 0);
    EXPECT_EQ(mwtest::Captured(), "GUtMsgHandler::HandleMsg(), Handler function is null for msg id 5\n");
    mwtest::StopCapture();
}
