/*
 * Runs the socket classes against real loopback sockets and compares return values, states and log
 * text. Sockets are bound to port 0, so the system picks a free port, which is then read back
 * through LocalAddress(). Transfers do not wait: 0 means nothing could be moved yet and a negative
 * value is a failure, hence the loops that retry with a 1 ms sleep. Logged error numbers follow
 * the Windows socket numbering, whatever errno the platform reports.
 */
#include <gtest/gtest.h>
#include <platform/net_errors.h>
#include <platform/sys.h>

#include <string>
#include <thread>
#include <vector>

#include "middleware/net/gnw_socket.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "test_support.h"

namespace {
GNwSockAddr Loopback(uint16_t port) {
    GNwSockAddr a;
    a.address = 0x7F000001u;
    a.port = port;
    return a;
}

// A connected pair of plain sockets on 127.0.0.1.
struct Pair {
    // The sockets declared below are already constructed when this body runs. The listener must be
    // bound and listening before the client connects, since its port is known only then. Accept
    // returns null until the connection is there, so it is retried up to 1000 times.
    Pair() {
        EXPECT_EQ(listener.Bind(Loopback(0)), 0);
        EXPECT_EQ(listener.Listen(3), 0);
        EXPECT_EQ(client.Connect(Loopback(listener.LocalAddress().port)), 0);
        for (int i = 0; i < 1000 && !server; ++i) {
            server = listener.Accept();
            if (!server) plat::SleepMs(1);
        }
        EXPECT_NE(server, nullptr);
    }
    GNwSocket listener{true, false, true};
    GNwSocket client{true, false, false};
    std::unique_ptr<GNwSocket> server;
};
}  // namespace

TEST(GNwSocketTest, ErrorTextsNameTheLegacyNumbers) {
    mwtest::StartCapture();
    GNwSocket::LogErrorText(10035);
    EXPECT_EQ(mwtest::Captured(),
              "GNwSocket: Error(10035): The socket is marked as nonblocking and the requested operation "
              "would block.\n");
    // Starting the capture again empties it; the comparison below expects no trace of the first
    // message.
    mwtest::StartCapture();
    GNwSocket::LogErrorText(4242);
    // Returns -1 for a known and an unknown code alike; the difference shows only in the text.
    EXPECT_EQ(GNwSocket::LogCodeText(10053), -1);
    EXPECT_EQ(GNwSocket::LogCodeText(77), -1);
    EXPECT_EQ(mwtest::Captured(),
              "GNwSocket: Error(4242): Undefined error.\n"
              "GNwSocket: Connection has been reset\n"
              "GNwSocket: Undefined error code 77\n");
    mwtest::StopCapture();

    // Several POSIX codes may share one number: ECONNRESET and EPIPE both become 10054.
    struct Case {
        int posix, legacy;
    } const cases[] = {{0, 0},
                       {EAGAIN, 10035},
                       {ECONNRESET, 10054},
                       {EPIPE, 10054},
                       {ECONNREFUSED, 10061},
                       {ETIMEDOUT, 10060},
                       {ENOTCONN, 10057},
                       {EHOSTUNREACH, 10065},
                       {ENOTSOCK, 10038}};
    for (const Case& c : cases) EXPECT_EQ(plat::LegacyNetErrorFromErrno(c.posix), c.legacy) << c.posix;
}

TEST(GNwSocketTest, LibraryIsStartedOncePerRunOfLiveSockets) {
    // The counters belong to the whole process, so the test compares against their values at entry
    // rather than against fixed numbers.
    const int starts = GNwSocket::LibraryStarts();
    const int live = GNwSocket::LiveCount();
    {
        GNwSocket a(true, false, false);
        GNwSocket b(true, false, false);
        EXPECT_EQ(GNwSocket::LiveCount(), live + 2);
        // Only the step from no live socket to one starts the library. With live == 0 socket a
        // adds one start and b none; with others already alive neither adds any.
        EXPECT_EQ(GNwSocket::LibraryStarts(), starts + (live == 0 ? 1 : 0));
    }
    EXPECT_EQ(GNwSocket::LiveCount(), live);
}

TEST(GNwSocketTest, PeerCloseGivesMinusThreeAndFailedState) {
    mwtest::StartCapture();
    Pair p;
    const uint8_t hello[3] = {1, 2, 3};
    EXPECT_EQ(p.client.Send(hello, 3), 3);
    uint8_t got[8] = {};
    int n = 0;
    for (int i = 0; i < 1000 && n == 0; ++i) {
        n = p.server->Receive(got, 8);
        if (n == 0) plat::SleepMs(1);
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(p.server->State(), static_cast<uint32_t>(GNW_STATE_CONNECTED));
    p.client.Close();
    // n is still 3 from the loop above, so this loop is entered; it runs on through zeros and ends
    // at the first negative result.
    for (int i = 0; i < 1000 && n >= 0; ++i) {
        n = p.server->Receive(got, 8);
        if (n == 0) plat::SleepMs(1);
    }
    EXPECT_EQ(n, kGNwPeerClosed);
    EXPECT_EQ(p.server->State(), static_cast<uint32_t>(GNW_STATE_FAILED));
    EXPECT_NE(mwtest::Captured().find("GNwSocket::Receive error!\n"), std::string::npos);
    mwtest::StopCapture();
}

TEST(GNwSocketTest, FullSendBufferSendsNothingAndLogsNothing) {
    Pair p;
    // A small buffer fills after a few blocks, since the client never reads.
    p.server->SetSendBufferSize(4096);
    std::vector<uint8_t> block(65536, 0xAB);
    mwtest::StartCapture();
    int n = 1;
    // n starts at 1 only to enter the loop. A partial send is positive and goes on; 0 means that
    // nothing fitted.
    for (int i = 0; i < 10000 && n > 0; ++i) n = p.server->Send(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(n, 0);
    // A full buffer is a normal condition, so it must neither return an error nor leave a log
    // line.
    EXPECT_EQ(mwtest::Captured(), "");
    mwtest::StopCapture();
}

// Without readiness polls the calls go straight to the system: a connected
// stream must still never wait, and a closed one reports "not a socket".
TEST(GNwSocketTest, PlainCallsNeverWaitAndClosedSocketsSayNotASocket) {
    GNwSocket listener(true, true, true), client(true, true, false);
    ASSERT_EQ(listener.Bind(Loopback(0)), 0);
    ASSERT_EQ(listener.Listen(3), 0);
    ASSERT_EQ(client.Connect(Loopback(listener.LocalAddress().port)), 0);
    // One call without a retry is enough because Connect has already returned, which leaves the
    // connection in the listen queue.
    std::unique_ptr<GNwSocket> server = listener.Accept();  // the connection already waits
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->PeerAddress().address, 0x7F000001u);
    EXPECT_EQ(server->PeerAddress().port, client.LocalAddress().port);
    uint8_t got[8] = {};
    // Nothing has been sent either way, so both ends must return 0 at once instead of blocking.
    EXPECT_EQ(server->Receive(got, 8), 0);
    EXPECT_EQ(client.Receive(got, 8), 0);

    mwtest::StartCapture();
    client.Close();
    EXPECT_EQ(client.Send(got, 1), -1);
    EXPECT_NE(mwtest::Captured().find("GNwSocket::Send error!\nGNwSocket: Error(10038)"), std::string::npos)
        << mwtest::Captured();
    mwtest::StopCapture();
}

TEST(GNwSocketTest, BindFailureIsLoggedWithTheAddress) {
    Pair p;
    GNwSocket again(true, false, false);
    mwtest::StartCapture();
    EXPECT_EQ(again.Bind(Loopback(p.listener.LocalAddress().port)), -1);
    const std::string log = mwtest::Captured();
    // rfind with position 0 tests for a prefix. The text stops at the colon because the port
    // changes from run to run.
    EXPECT_EQ(log.rfind("GNwSocket::Bind error!\n127.0.0.1:", 0), 0u) << log;
    EXPECT_NE(log.find("GNwSocket: Error(10048)"), std::string::npos) << log;
    mwtest::StopCapture();
}

TEST(GNwSocketBaseTest, SequenceNumbersRunToBefore65530ThenWrap) {
    GNwTCPSocket s(false, false);
    uint16_t v = 0;
    // The first call yields 0, so call number 65530 yields 65529 and the next one wraps to 0.
    for (int i = 0; i < 65530; ++i) v = s.NextTcpSequence();
    EXPECT_EQ(v, 65529);
    EXPECT_EQ(s.NextTcpSequence(), 0);
    // The UDP counter is separate: it starts at 0 although the TCP one has just wrapped. These
    // 65529 calls end at 65528.
    for (int i = 0; i < 65529; ++i) s.NextUdpSequence();
    EXPECT_EQ(s.NextUdpSequence(), 65529);
    EXPECT_EQ(s.NextUdpSequence(), 0);
    s.ResetCounter();
    EXPECT_EQ(s.Stats().smallestSent, 32788u);
    EXPECT_EQ(s.Stats().packetsSent, 0u);
}

TEST(GNwSocketTest, SocketCountIsSafeFromTwoThreads) {
    const int live = GNwSocket::LiveCount();
    // Each pass creates and destroys one socket, so both threads keep changing the shared count. A
    // lost update would leave it different from its starting value.
    auto churn = [] {
        for (int i = 0; i < 200; ++i) GNwSocket s(true, false, false);
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(GNwSocket::LiveCount(), live);
}

TEST(GNwSocketTest, DatagramsTravelBetweenTwoBoundSockets) {
    GNwSocket a(false, false, false), b(false, false, false);
    ASSERT_EQ(a.Bind(Loopback(0)), 0);
    ASSERT_EQ(b.Bind(Loopback(0)), 0);
    EXPECT_EQ(a.Listen(3), -1);  // datagram sockets do not listen
    const uint8_t msg[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(b.SendTo(msg, 5, Loopback(a.LocalAddress().port)), 5);
    uint8_t got[16] = {};
    GNwSockAddr from;
    int n = 0;
    for (int i = 0; i < 1000 && n == 0; ++i) {
        // The buffer is larger than the message, yet the result is 5: one datagram per call, with
        // its sender stored in from.
        n = a.ReceiveFrom(got, sizeof got, &from);
        if (n == 0) plat::SleepMs(1);
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(got[4], 5);
    EXPECT_EQ(from.port, b.LocalAddress().port);
    EXPECT_EQ(from.address, 0x7F000001u);
    // The first call consumed the datagram, and an empty queue gives 0, not an error.
    EXPECT_EQ(a.ReceiveFrom(got, sizeof got, &from), 0);  // nothing more waiting
}
