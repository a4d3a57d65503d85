// The platform sockets as the link uses them: loopback only.
#include <gtest/gtest.h>
#include <platform/net.h>

#include <cstring>

using plat::NetAddress;
using plat::NetSocket;

namespace {

// Binds to port 0 so the system picks a free one, then reads the real address into bound. The
// chain stops at the first failing step, and callers must assert the result before using the
// socket.
bool OpenUdp(NetSocket& s, NetAddress* bound, bool nonBlocking = true) {
    return s.Create(NetSocket::kUdp) && (!nonBlocking || s.SetNonBlocking(true)) &&
           s.Bind(NetAddress(NetAddress::kLoopback, 0)) && s.GetLocalAddress(bound);
}

}  // namespace

TEST(NetAddress, ConvertsDottedTextAndNames) {
    NetAddress a;
    // Set before the lookups to show that SetHost changes the host and leaves the port alone.
    a.port = 77;
    ASSERT_TRUE(a.SetHost("255.255.255.255"));
    EXPECT_TRUE(a.IsBroadcast());
    EXPECT_EQ(a.port, 77);
    ASSERT_TRUE(a.SetHost("10.1.2.3"));
    EXPECT_EQ(a.address, 0x0A010203u);
    EXPECT_EQ(a.ToText(), "10.1.2.3");
    ASSERT_TRUE(a.SetHost("localhost"));
    EXPECT_EQ(a.address, NetAddress::kLoopback);
}

TEST(NetAddress, FailedLookupNeverBecomesBroadcast) {
    for (const char* bad : {"no such host!", "", "bad/name", "x..y\\z"}) {
        // Starts from a real address, so the zero expected below proves that a failed lookup
        // clears the old host instead of keeping it.
        NetAddress a(0x01020304, 5);
        EXPECT_FALSE(a.SetHost(bad)) << bad;
        EXPECT_FALSE(a.IsBroadcast());
        EXPECT_EQ(a.address, 0u);
    }
    NetAddress a;
    EXPECT_FALSE(a.SetHost(nullptr));
}

TEST(NetSocket, NonBlockingReceiveOnEmptySocketIsZero) {
    NetSocket s;
    NetAddress bound;
    ASSERT_TRUE(OpenUdp(s, &bound));
    uint8_t buf[16];
    // A made-up sender, used to show that an empty receive returns 0 without writing to from.
    NetAddress from(0x01020304, 9);
    EXPECT_EQ(s.ReceiveFrom(buf, sizeof buf, &from), 0);
    EXPECT_EQ(from, NetAddress(0x01020304, 9));
    EXPECT_FALSE(s.CanRead());

    // A blocking socket that runs out of time reports an error instead.
    NetSocket b;
    ASSERT_TRUE(OpenUdp(b, &bound, false));
    // Without this limit the blocking receive below would wait forever, as nobody sends to this
    // socket.
    ASSERT_TRUE(b.SetReceiveTimeout(20));
    EXPECT_LT(b.ReceiveFrom(buf, sizeof buf, &from), 0);
    EXPECT_NE(b.LastError(), 0);
}

TEST(NetSocket, UdpDatagramsCarryTheirSender) {
    NetSocket a, b;
    NetAddress aa, ba;
    ASSERT_TRUE(OpenUdp(a, &aa));
    ASSERT_TRUE(OpenUdp(b, &ba));
    EXPECT_EQ(a.SendTo("ping", 4, ba), 4);
    // Waits for the datagram first, because b is non-blocking and an early receive would return 0.
    ASSERT_TRUE(b.CanRead(1000));
    char buf[8] = {};
    NetAddress from;
    EXPECT_EQ(b.ReceiveFrom(buf, sizeof buf, &from), 4);
    EXPECT_EQ(from, aa);
    EXPECT_EQ(std::memcmp(buf, "ping", 4), 0);
    EXPECT_TRUE(a.CanWrite());
}

TEST(NetSocket, ClosedSocketRefusesEverything) {
    // Never created, so it stands for a closed socket: transfers give -1, and Bind and CanRead
    // give false.
    NetSocket s;
    uint8_t buf[4];
    NetAddress a;
    EXPECT_EQ(s.SendTo(buf, 4, a), -1);
    EXPECT_EQ(s.ReceiveFrom(buf, 4, &a), -1);
    EXPECT_EQ(s.Send(buf, 4), -1);
    EXPECT_FALSE(s.Bind(a));
    EXPECT_FALSE(s.CanRead());
    // 7 is not one of the socket kinds, so Create must refuse it too.
    EXPECT_FALSE(s.Create(7));
}

TEST(NetSocket, StreamToAClosedPeerFailsWithoutSignal) {
    NetSocket listener;
    NetAddress la;
    ASSERT_TRUE(listener.Create(NetSocket::kTcp));
    ASSERT_TRUE(listener.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(listener.Listen(4));
    // Port 0 was bound above, so the client needs the address read back here to connect.
    ASSERT_TRUE(listener.GetLocalAddress(&la));

    NetSocket client, server;
    ASSERT_TRUE(client.Create(NetSocket::kTcp));
    ASSERT_TRUE(client.Connect(la));
    ASSERT_TRUE(listener.Accept(&server, nullptr));
    // Closes the accepted end while the client is still connected, so the client's sends run into
    // a peer that is gone.
    server.Close();
    // The first send may still be accepted; later ones must fail, not kill us.
    char buf[4096] = {};
    int r = 0;
    // The failure shows only after the peer's answer has come back, so sends repeat up to 50 times
    // and stop at the first error.
    for (int i = 0; i < 50 && r >= 0; ++i) r = client.Send(buf, sizeof buf);
    EXPECT_LT(r, 0);
    char c;
    // Either an orderly end (0) or an error (negative) is right here; data is not.
    EXPECT_LE(client.Receive(&c, 1), 0);
}

TEST(NetSocket, LiveCountFollowsSockets) {
    // Compared as a difference, since sockets alive elsewhere in the process would upset a fixed
    // number.
    const int before = NetSocket::LiveCount();
    {
        // Sockets count from construction, without Create, and the end of this block must take
        // both off again.
        NetSocket a, b;
        EXPECT_EQ(NetSocket::LiveCount(), before + 2);
    }
    EXPECT_EQ(NetSocket::LiveCount(), before);
}
