// Two connections on 127.0.0.1 exchanging packets through every channel.
#include <gtest/gtest.h>
#include <platform/net.h>
#include <platform/sys.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "middleware/net/gnw_tcp_socket.h"
#include "test_support.h"

namespace {
// Each payload byte is the tag plus its position, modulo 256, so a lost, doubled or shifted byte
// breaks the pattern from there on.
std::unique_ptr<GNwPacket> Tagged(uint32_t payload, uint32_t tag) {
    auto p = std::make_unique<GNwPacket>(static_cast<int32_t>(payload));
    for (uint32_t i = 0; i < payload; ++i) p->Payload()[i] = static_cast<uint8_t>(tag + i);
    return p;
}

// Tags 256 apart give the same pattern, and an empty payload always passes.
bool Intact(const GNwPacket& p, uint32_t tag) {
    for (uint32_t i = 0; i < p.PayloadLength(); ++i) {
        if (p.Payload()[i] != static_cast<uint8_t>(tag + i)) return false;
    }
    return true;
}

// Gives every test a listener on a free local port. Socket timers follow the manual clock, while
// the data itself travels through the system's real network stack in real time.
class LoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::SetClockSource(&clock_);
        listener_ = std::make_unique<GNwTCPSocket>(true, false);
        ASSERT_TRUE(listener_->Bind("127.0.0.1", 0));
        ASSERT_EQ(listener_->Listen(), 0);
        port_ = listener_->Socket().LocalAddress().port;
    }
    void TearDown() override {
        // The sockets go before the clock source is reset, so none of them outlives the clock its
        // timers were measured by.
        server_.reset();
        client_.reset();
        listener_.reset();
        plat::SetClockSource(nullptr);
        mwtest::StopCapture();
    }

    // Connects a client through the pump and accepts it on the listener.
    void Connect() {
        client_ = std::make_unique<GNwTCPSocket>(false, false);
        // 5 is the time-out in seconds. The final 0 makes the call return at once, leaving the
        // connection to the pump.
        ASSERT_EQ(client_->Connect("127.0.0.1", port_, 5, 0), 0);
        EXPECT_EQ(client_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTING));
        clock_.AdvanceSeconds(1.1);  // the first attempt waits for the retry timer
        GNwTCPSocket::Pump(1, 1);
        ASSERT_EQ(client_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTED));
        // Waits in real time, about a second at most, because moving the manual clock does not
        // hurry the system's handshake.
        for (int i = 0; i < 1000 && !server_; ++i) {
            server_.reset(listener_->Accept());
            if (!server_) plat::SleepMs(1);
        }
        ASSERT_NE(server_, nullptr);
        EXPECT_EQ(server_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTED));
    }

    // Pumps until `want` packets came out of `to`, or gives up.
    std::vector<std::unique_ptr<GNwPacket>> Collect(GNwTCPSocket& to, size_t want, int rounds = 3000) {
        std::vector<std::unique_ptr<GNwPacket>> got;
        // Giving up returns what has arrived so far, so callers check the size. One round can also
        // bring more than was wanted, since the inner loop empties the queue.
        for (int i = 0; i < rounds && got.size() < want; ++i) {
            GNwTCPSocket::Pump(1, 0);
            while (auto p = to.GetPacket(1)) got.push_back(std::move(p));
            if (got.size() < want) plat::SleepMs(1);
        }
        return got;
    }

    // Pumps until the connection leaves the connected state.
    bool WaitIdle(GNwTCPSocket& s) {
        // The manual clock stands still here, so no socket time-out can be what ends the
        // connection.
        for (int i = 0; i < 3000 && s.ConnectionState() == GNW_TCP_CONNECTED; ++i) {
            GNwTCPSocket::Pump(1, 1);
            if (s.ConnectionState() == GNW_TCP_CONNECTED) plat::SleepMs(1);
        }
        return s.ConnectionState() == GNW_TCP_IDLE;
    }

    plat::ManualClock clock_;
    std::unique_ptr<GNwTCPSocket> listener_, client_, server_;
    uint16_t port_ = 0;
};
}  // namespace

TEST_F(LoopbackTest, EveryChannelDeliversAndOrderedTrafficStaysInOrder) {
    Connect();
    // The tag equals the channel number, so the check below can tell from the packet alone what it
    // should contain.
    for (int ch = 0; ch < 6; ++ch) ASSERT_EQ(client_->Send(Tagged(30, static_cast<uint32_t>(ch)), ch, 0), 0);
    auto got = Collect(*server_, 6);
    ASSERT_EQ(got.size(), 6u);
    std::vector<int> channels;
    for (auto& p : got) {
        channels.push_back(p->Channel());
        EXPECT_TRUE(Intact(*p, p->Channel()));
    }
    // Channels have different priorities and rules, so no order between them is expected.
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Payloads of 40 to 89 bytes keep packet boundaries from falling at regular places in the
    // stream.
    for (uint32_t i = 0; i < 200; ++i) client_->Send(Tagged(40 + i % 50, i), PT_GUARANTEED_ORDERED, 1);
    got = Collect(*server_, 200);
    ASSERT_EQ(got.size(), 200u);
    for (uint32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(got[i]->MessageId(), (i + 1) % 65531);  // one packet went on channel 1 before
        EXPECT_TRUE(Intact(*got[i], i));
    }
    // The 6 packets of the first round plus these 200.
    EXPECT_EQ(server_->Stats().packetsReceived, 206u);

    // And back the other way.
    server_->Send(Tagged(10, 99), PT_GUARANTEED_URGENT, 1);
    got = Collect(*client_, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(Intact(*got[0], 99));
}

TEST_F(LoopbackTest, MostRecentAndTimeCriticalRules) {
    Connect();
    // No pump runs between these calls, so all three meet in the queue and only the last one
    // leaves it.
    for (uint32_t i = 1; i <= 3; ++i) client_->Send(Tagged(10, i), PT_MOST_RECENT, 0);
    auto got = Collect(*server_, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(Intact(*got[0], 3));

    client_->Send(Tagged(10, 5), PT_TIME_CRITICAL, 0, 0, 0);  // deadline 0: never sent
    client_->Send(Tagged(10, 6), PT_TIME_CRITICAL, 0, 0, 30);
    got = Collect(*server_, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(Intact(*got[0], 6));
    // The clock has not moved since the packet was queued, so none of its 30 seconds are used up.
    EXPECT_EQ(got[0]->Deadline(), 30);
    // A few more rounds show that the packet with deadline 0 was dropped and is not merely late.
    EXPECT_TRUE(Collect(*server_, 1, 20).empty());
}

TEST_F(LoopbackTest, BudgetsAreSharesOfTheBase) {
    GNwTCPSocket s(false, false, 500000);
    // Shares of 30, 10, 20, 20, 10 and 10 percent use up the whole base of 500000. The last
    // channel gets the largest int, so in practice it has no limit.
    const int expected[] = {150000, 50000, 100000, 100000, 50000, 50000, 2147483647};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(s.Budget(c), expected[c]) << c;
    Connect();
    // 20 packets of 10000 bytes on channel 1: a pass starts at most 50000 bytes.
    for (uint32_t i = 0; i < 20; ++i) client_->Send(Tagged(9980, i), PT_GUARANTEED_ORDERED, 0);
    // Calls a single send pass directly; the pump could make further passes and spoil the count.
    EXPECT_EQ(client_->_Send(), 0);
    // Five packets of 10000 bytes reach the 50000 limit exactly, so no sixth one starts.
    EXPECT_EQ(client_->SendChannel(1)->Count(), 15);
}

TEST_F(LoopbackTest, PartialSendsContinueWhereTheyStopped) {
    Connect();
    // A small buffer makes the socket block after fewer packets.
    server_->Socket().SetSendBufferSize(4096);
    // The client does not read: the server's packets pile up until the socket blocks.
    uint32_t queued = 0;
    int r = 0;
    // The count goes up after the blocking round too, so queued includes the packet that was
    // stopped.
    for (; queued < 400 && r != kGNwWouldBlock; ++queued) {
        ASSERT_EQ(server_->Send(Tagged(30000, queued), PT_GUARANTEED_ORDERED, 0), 0);
        r = server_->_Send();
    }
    ASSERT_EQ(r, kGNwWouldBlock) << "the socket never filled up";
    auto* ch = static_cast<GNwTCPSendChannel*>(server_->SendChannel(1));
    // Without a backlog the test would not show that an interrupted send resumes.
    ASSERT_GT(ch->Count(), 0);
    // Now drain: every packet arrives whole and in order.
    auto got = Collect(*client_, queued, 20000);
    ASSERT_EQ(got.size(), queued);
    for (uint32_t i = 0; i < queued; ++i) ASSERT_TRUE(Intact(*got[i], i)) << i;
    EXPECT_EQ(server_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTED));
}

TEST_F(LoopbackTest, ASendBufferFullForTooLongClosesTheConnection) {
    Connect();
    mwtest::StartCapture();
    server_->Socket().SetSendBufferSize(4096);
    int r = 0;
    for (uint32_t i = 0; i < 400 && r != kGNwWouldBlock; ++i) {
        server_->Send(Tagged(30000, i), PT_GUARANTEED_ORDERED, 0);
        r = server_->_Send();
    }
    ASSERT_EQ(r, kGNwWouldBlock);
    // 100 seconds of blocking must be tolerated; at 181 in total the connection is given up.
    clock_.AdvanceSeconds(100);
    EXPECT_EQ(server_->_Send(), kGNwWouldBlock);
    EXPECT_EQ(server_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTED));
    clock_.AdvanceSeconds(81);
    EXPECT_EQ(server_->_Send(), kGNwWouldBlock);
    EXPECT_EQ(server_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_IDLE));
    EXPECT_EQ(server_->LastErrorCode(), kGNwWouldBlock);
    EXPECT_NE(mwtest::Captured().find("GNwTCPSocket::_Send(), close send buffer full sockets.\n"),
              std::string::npos);
    // Closing empties the queue, so a later connection cannot begin with old packets.
    EXPECT_EQ(server_->SendChannel(1)->Count(), 0);
}

TEST_F(LoopbackTest, PeerDisconnectTakesTheConnectionBackToIdle) {
    Connect();
    mwtest::StartCapture();
    client_->Disconnect();
    // The side that disconnects is idle at once; the other learns of it only when its pump reads
    // the end of the stream.
    EXPECT_EQ(client_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_IDLE));
    EXPECT_TRUE(WaitIdle(*server_));
    EXPECT_EQ(server_->LastErrorCode(), kGNwPeerClosed);
    EXPECT_NE(
        mwtest::Captured().find("GNwTCPSocket::OnError(), Closing socket. error code : -3reset socket\n"),
        std::string::npos);
    EXPECT_EQ(server_->Send(Tagged(5, 1), PT_GUARANTEED_ORDERED, 0), -1);  // not connected
    EXPECT_EQ(server_->Send(Tagged(5, 1), PT_SYSTEM_PACKET, 0), 0);        // the system channel still queues
}

TEST_F(LoopbackTest, ConnectingToNobodyFailsAfterTheTimeOut) {
    // Binding to port 0 and closing again yields a port that was free a moment ago, so the
    // attempts below are refused.
    plat::NetSocket probe;  // find a port nobody listens on
    ASSERT_TRUE(probe.Create(plat::NetSocket::kTcp));
    ASSERT_TRUE(probe.Bind(plat::NetAddress(plat::NetAddress::kLoopback, 0)));
    plat::NetAddress bound;
    ASSERT_TRUE(probe.GetLocalAddress(&bound));
    const uint16_t freePort = bound.port;
    probe.Close();

    mwtest::StartCapture();
    client_ = std::make_unique<GNwTCPSocket>(false, false);
    ASSERT_EQ(client_->Connect("127.0.0.1", freePort, 3, 0), 0);
    EXPECT_EQ(client_->Connect("127.0.0.1", freePort, 3, 0), -1);  // not idle
    int steps = 0;
    // The step limit keeps a connect that never fails from hanging the test.
    while (client_->ConnectionState() == GNW_TCP_CONNECTING && steps < 20) {
        clock_.AdvanceSeconds(1.0);
        GNwTCPSocket::Pump(1, 1);
        ++steps;
    }
    EXPECT_EQ(client_->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECT_FAILED));
    // The time-out must be exceeded, not just reached: after three steps exactly 3 seconds have
    // passed, and the fourth makes it 4.
    EXPECT_EQ(steps, 4);  // more than 3 seconds after the call
    const std::string log = mwtest::Captured();
    size_t attempts = 0;
    // Moving one character past each hit keeps the search from finding the same line again.
    for (size_t pos = 0; (pos = log.find("GNwSocket: Connect error!\n", pos)) != std::string::npos; ++pos)
        ++attempts;
    EXPECT_GE(attempts, 1u);
    EXPECT_LE(attempts, 3u);  // at most one attempt per second
    // 10061 is the Winsock code for a refused connection.
    EXPECT_NE(log.find("GNwSocket: Error(10061)"), std::string::npos);
    // Once the attempt has failed, another step must not revive it.
    EXPECT_EQ(client_->ConnectStep(), -1);
}

TEST_F(LoopbackTest, MalformedPacketsFromThePeerDropTheConnection) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Builds a packet whose header fields can contradict its real length: sizes 0 and 19 still
    // send 20 bytes, so the framer gets a full header to judge.
    auto header = [](uint16_t size, uint8_t type, uint8_t count, uint16_t unit) {
        std::vector<uint8_t> b(size < 20 ? 20 : size, 0);
        b[0] = static_cast<uint8_t>(size);
        b[1] = static_cast<uint8_t>(size >> 8);
        b[12] = type;
        b[16] = count;
        b[18] = static_cast<uint8_t>(unit);
        b[19] = static_cast<uint8_t>(unit >> 8);
        return b;
    };
    // Each case spoils one thing. In the last, 30 bytes carry a payload of 10 where the unit
    // allows only 4.
    const std::vector<Case> cases = {
        {"channel 7", header(20, 7, 1, 0)},
        {"channel 127", header(20, 0x7F, 1, 0)},
        {"size 0", header(0, 1, 1, 0)},
        {"size 19", header(19, 1, 1, 0)},
        {"size beyond the framer", header(40000, 1, 1, 0)},
        {"nine fragments", header(30, 1, 9, 10)},
        {"payload larger than its unit", header(30, 1, 1, 4)},
    };
    for (const Case& c : cases) {
        mwtest::StartCapture();
        // A plain socket is used because the sending channels would stamp correct values over the
        // bad fields.
        plat::NetSocket raw;
        ASSERT_TRUE(raw.Create(plat::NetSocket::kTcp));
        ASSERT_TRUE(raw.Connect(plat::NetAddress(plat::NetAddress::kLoopback, port_)));
        // Drops the connection of the previous case; otherwise the accept loop would end at once
        // and the test would check the old one.
        server_.reset();
        for (int i = 0; i < 1000 && !server_; ++i) {
            server_.reset(listener_->Accept());
            if (!server_) plat::SleepMs(1);
        }
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(raw.Send(c.bytes.data(), c.bytes.size()), static_cast<int>(c.bytes.size()));
        EXPECT_TRUE(WaitIdle(*server_)) << c.name;
        // The bad packet must not reach the reader, even though the connection took its bytes.
        EXPECT_EQ(server_->GetPacket(1), nullptr) << c.name;
        EXPECT_NE(mwtest::Captured().find("GNwTCPSocket::OnError(), Closing socket. error code : -1"),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(LoopbackTest, SendingFromASecondThreadWhileThePumpRuns) {
    Connect();
    std::atomic<bool> done{false};
    // The reporter only queues packets while this thread pumps and reads, so the send queue is
    // used from both threads at once.
    std::thread reporter([&] {
        for (uint32_t i = 0; i < 300; ++i) client_->Send(Tagged(64, i), PT_GUARANTEED_ORDERED, 1);
        done = true;
    });
    std::vector<std::unique_ptr<GNwPacket>> got;
    for (int i = 0; i < 20000 && got.size() < 300; ++i) {
        GNwTCPSocket::Pump(1, 1);
        while (auto p = server_->GetPacket(0)) got.push_back(std::move(p));
        // While the reporter is still sending, the loop only gives up its time slice; afterwards
        // it waits a millisecond for the rest to arrive.
        if (got.size() < 300) plat::SleepMs(done ? 1 : 0);
    }
    // Must come before the first ASSERT: leaving the test with an unjoined thread would terminate
    // the program.
    reporter.join();
    ASSERT_EQ(got.size(), 300u);
    for (uint32_t i = 0; i < 300; ++i) EXPECT_TRUE(Intact(*got[i], i)) << i;
}

TEST_F(LoopbackTest, ListeningNeedsAFreeSocketAndAcceptNeedsListening) {
    Connect();
    mwtest::StartCapture();
    EXPECT_EQ(client_->Listen(), -1);
    // The comparison is exact, so the refused call may log this line and nothing else.
    EXPECT_EQ(mwtest::Captured(), "GNwTCPSocket : Cannot listen an already connected socket\n");
    EXPECT_EQ(client_->Accept(), nullptr);
}

TEST(GNwTCPModuleTest, PumpDeletesGivenUpSocketsAndTheLastUserEndsTheRest) {
    // Sockets may be left from elsewhere, so the checks up to the pump count from this number.
    const int before = GNwTCPSocket::ModuleCount();
    auto* a = new GNwTCPSocket(false, false);
    // Never marked for deletion: ending the last user has to remove it, and the test must not
    // delete it itself.
    auto* b = new GNwTCPSocket(false, false);
    EXPECT_EQ(GNwTCPSocket::ModuleCount(), before + 2);
    // Only marks the socket; the next pump deletes it, so the pointer must not be used after that.
    a->SetDeleteMe();
    GNwTCPSocket::Pump(1, 1);
    EXPECT_EQ(GNwTCPSocket::ModuleCount(), before + 1);
    (void)b;
    mwtest::StartCapture();
    while (GNwTCPSocket::Users() > 0) GNwTCPSocket::End();
    // Zero rather than the earlier count, because the end of the last user clears whatever sockets
    // are left.
    EXPECT_EQ(GNwTCPSocket::ModuleCount(), 0);
    EXPECT_NE(mwtest::Captured().find("GNwTCPSocket::Killing a TCP socket\n"), std::string::npos);
    mwtest::StopCapture();
}

TEST(GNwTCPConnectTest, WaitingConnectRetriesOncePerSecondAndReportsConnected) {
    // Real clock: the first attempt waits for the one-second retry timer.
    GNwTCPSocket listener(true, false);
    ASSERT_TRUE(listener.Bind("127.0.0.1", 0));
    ASSERT_EQ(listener.Listen(), 0);
    GNwTCPSocket client(false, false);
    // The final 1 makes the call wait for the outcome. It can succeed before Accept runs, since
    // the system completes the handshake for a listening socket by itself.
    EXPECT_EQ(client.Connect("127.0.0.1", listener.Socket().LocalAddress().port, 3, 1), 0);
    EXPECT_EQ(client.ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTED));
    std::unique_ptr<GNwTCPSocket> server;
    for (int i = 0; i < 1000 && !server; ++i) {
        server.reset(listener.Accept());
        if (!server) plat::SleepMs(1);
    }
    EXPECT_NE(server, nullptr);
}
