// Twin sockets on 127.0.0.1: the handshake, packets over both transports,
// the cipher, reconnection requests and datagrams from strangers; and the
// receive bounds of the TCP connection.
#include <gtest/gtest.h>
#include <platform/net.h>
#include <platform/sys.h>

#include <atomic>
#include <memory>
#include <thread>

#include "middleware/net/gnw_tcp_socket.h"
#include "middleware/net/gnw_twin_socket.h"
#include "test_support.h"

namespace {
// Byte i is tag + i, so the first payload byte identifies the packet.
std::unique_ptr<GNwPacket> Tagged(uint32_t payload, uint8_t tag) {
    auto p = std::make_unique<GNwPacket>(static_cast<int32_t>(payload));
    for (uint32_t i = 0; i < payload; ++i) p->Payload()[i] = static_cast<uint8_t>(tag + i);
    return p;
}

// Owns twin sockets the test made; the module list owns them otherwise.
struct TwinDeleter {
    void operator()(GNwTwinSocket* s) const { delete s; }
};
using TwinPtr = std::unique_ptr<GNwTwinSocket, TwinDeleter>;

// Holds a listener, a client and the server end accepted for it, all in one thread. Data moves
// when the static Pump is called, so each wait in these tests is a loop around it.
class TwinSocketTest : public ::testing::Test {
  protected:
    void Start(bool cipher, bool udp) {
        listener_.reset(new GNwTwinSocket(true));
        // Both switches are set before Listen and Connect, as they shape the handshake. The server
        // end is never configured here; it comes ready from the listener.
        listener_->SetCipherEnabled(cipher);
        listener_->SetUdpEnabled(udp);
        ASSERT_TRUE(listener_->Bind("127.0.0.1", 0));
        ASSERT_EQ(listener_->Listen(), 0);
        client_.reset(new GNwTwinSocket(false));
        client_->SetCipherEnabled(cipher);
        client_->SetUdpEnabled(udp);
        client_->Connect("127.0.0.1", listener_->TcpSocket().LocalAddress().port, 5, 0);
        // Accepting the server end is not enough: the client must also have finished its side of
        // the handshake. Gives up after 2000 rounds.
        for (int i = 0; i < 2000 && (!server_ || client_->ConnectionState() != GNW_TWIN_CONNECTED); ++i) {
            GNwTwinSocket::Pump();
            if (!server_) server_.reset(listener_->Accept());
            plat::SleepMs(1);
        }
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(client_->ConnectionState(), static_cast<uint32_t>(GNW_TWIN_CONNECTED));
        ASSERT_EQ(server_->ConnectionState(), static_cast<uint32_t>(GNW_TWIN_CONNECTED));
    }
    // Pumps until the server has a packet, or gives up.
    std::unique_ptr<GNwPacket> ReceiveOnServer() {
        // With nothing arriving this takes 500 rounds of at least 1 ms, so a test that expects
        // null waits about half a second or more.
        for (int i = 0; i < 500; ++i) {
            GNwTwinSocket::Pump();
            if (auto p = server_->GetPacket(0)) return p;
            plat::SleepMs(1);
        }
        return nullptr;
    }
    void TearDown() override {
        server_.reset();
        client_.reset();
        listener_.reset();
        // Comes last, so anything logged while the sockets are destroyed still falls into the
        // capture.
        mwtest::StopCapture();
    }

    TwinPtr listener_, client_, server_;
};

TEST_F(TwinSocketTest, HandshakeSharesTheCheckValueAndCarriesBothTransportsEnciphered) {
    Start(true, true);
    EXPECT_EQ(client_->CheckValue(), server_->CheckValue());
    EXPECT_TRUE(server_->IsServerSide());
    // The server learned the client's UDP port from the client's own datagram.
    EXPECT_EQ(server_->PeerUdpAddress().port, client_->UdpSocket().LocalAddress().port);
    for (int channel : {PT_GUARANTEED_ORDERED, PT_NOT_GUARANTEED, PT_MOST_RECENT}) {
        // The channel number doubles as the tag, so a packet left over from the previous round
        // could not pass for this one.
        ASSERT_EQ(client_->Send(Tagged(300, static_cast<uint8_t>(channel)), channel, 1), 0);
        auto p = ReceiveOnServer();
        ASSERT_NE(p, nullptr) << channel;
        EXPECT_EQ(p->Channel(), channel);
        ASSERT_EQ(p->PayloadLength(), 300u);
        EXPECT_EQ(p->Payload()[7], static_cast<uint8_t>(channel + 7));
    }
    EXPECT_EQ(server_->Stats().tcpDecryptFailures + server_->Stats().udpDecryptFailures, 0u);
}

TEST_F(TwinSocketTest, WithoutUdpTheClientConnectsOnTheEightBytesAndUdpSendsAreDiscarded) {
    // Must precede Start, so that the whole run of the connection is captured.
    mwtest::StartCapture();
    Start(false, false);
    // Send reports 0 although the packet is discarded; the log line is what tells the two cases
    // apart.
    ASSERT_EQ(client_->Send(Tagged(10, 1), PT_NOT_GUARANTEED, 1), 0);
    EXPECT_NE(mwtest::Captured().find("UDP discard because socket specified NOCONNECTUDP"),
              std::string::npos);
    EXPECT_EQ(client_->ConnectionState(), static_cast<uint32_t>(GNW_TWIN_CONNECTED));
}

TEST_F(TwinSocketTest, OnlyTheCheckValueFromThePeersHostTakesOverTheUdpSide) {
    Start(false, true);
    // A bare platform socket on the same host: its address equals the client's and only the port
    // differs.
    plat::NetSocket other;
    ASSERT_TRUE(other.Create(plat::NetSocket::kUdp));
    ASSERT_TRUE(other.SetNonBlocking(true));
    ASSERT_TRUE(other.Bind(plat::NetAddress(0x7F000001, 0)));
    const plat::NetAddress serverUdp(0x7F000001, server_->UdpSocket().LocalAddress().port);
    // XOR with a nonzero constant guarantees a value other than the right one.
    const uint32_t wrong = server_->CheckValue() ^ 0x5A5A5A5Au;
    other.SendTo(&wrong, 4, serverUdp);
    // No result can be awaited for a datagram that should be ignored, so a fixed 50 rounds give it
    // time to arrive.
    for (int i = 0; i < 50; ++i) {
        GNwTwinSocket::Pump();
        plat::SleepMs(1);
    }
    EXPECT_EQ(server_->StrangerDatagrams(), 1u);
    // The wrong value was counted as a stranger's and left the client as the UDP peer.
    EXPECT_EQ(server_->PeerUdpAddress().port, client_->UdpSocket().LocalAddress().port);

    const uint32_t check = server_->CheckValue();
    other.SendTo(&check, 4, serverUdp);
    uint32_t echoed = 0;
    plat::NetAddress from;
    // Receives first and pumps only if nothing came. This relies on the socket being non-blocking;
    // otherwise the first call would wait for an echo that needs Pump to be sent.
    for (int i = 0; i < 500 && other.ReceiveFrom(&echoed, 4, &from) <= 0; ++i) {
        GNwTwinSocket::Pump();
        plat::SleepMs(1);
    }
    EXPECT_EQ(echoed, check);
    plat::NetAddress otherLocal;
    other.GetLocalAddress(&otherLocal);
    // The right value moves the server's UDP peer from the client's port to this socket's port.
    EXPECT_EQ(server_->PeerUdpAddress().port, otherLocal.port);
}

TEST_F(TwinSocketTest, DatagramsFromAStrangerAreIgnoredBeforeDecryption) {
    Start(true, true);
    plat::NetSocket other;
    ASSERT_TRUE(other.Create(plat::NetSocket::kUdp));
    ASSERT_TRUE(other.Bind(plat::NetAddress(0x7F000001, 0)));
    GNwPacket forged(40);
    // A 40-byte payload makes a datagram of 60 bytes: a well-formed header from the wrong sender,
    // with none of the enciphering steps applied.
    forged.SetSize(40);
    forged.SetType(PT_NOT_GUARANTEED);
    other.SendTo(forged.Data(), forged.Size(),
                 plat::NetAddress(0x7F000001, server_->UdpSocket().LocalAddress().port));
    EXPECT_EQ(ReceiveOnServer(), nullptr);
    EXPECT_GE(server_->StrangerDatagrams(), 1u);
    // Zero failures show that the datagram was dropped by its sender address, before the cipher
    // was tried.
    EXPECT_EQ(server_->Stats().udpDecryptFailures, 0u);
    // The real peer still gets through: the cipher did not move.
    ASSERT_EQ(client_->Send(Tagged(50, 9), PT_NOT_GUARANTEED, 1), 0);
    EXPECT_NE(ReceiveOnServer(), nullptr);
}

TEST_F(TwinSocketTest, OnlyTheNewestOfThreeMostRecentPacketsIsSent) {
    Start(false, true);
    // There is no Pump between the three sends, so they meet while still waiting and the later
    // packet replaces the earlier one.
    for (uint8_t tag : {1, 2, 3}) ASSERT_EQ(client_->Send(Tagged(20, tag), PT_MOST_RECENT, 0), 0);
    auto p = ReceiveOnServer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Payload()[0], 3);
    // A second wait proves that packets 1 and 2 were dropped and not merely delayed.
    EXPECT_EQ(ReceiveOnServer(), nullptr);
}

TEST(TcpReceiveBounds, PacketsOnTheUnreadChannelAreDroppedAndQueuesAreBounded) {
    GNwTCPSocket listener(true, false);
    ASSERT_TRUE(listener.Bind("127.0.0.1", 0));
    ASSERT_EQ(listener.Listen(), 0);
    plat::NetSocket peer;
    // A bare stream with no packet class behind it, so the test decides exactly which bytes reach
    // the server.
    ASSERT_TRUE(peer.Create(plat::NetSocket::kTcp));
    ASSERT_TRUE(peer.Connect(plat::NetAddress(0x7F000001, listener.Socket().LocalAddress().port)));
    std::unique_ptr<GNwTCPSocket> server;
    for (int i = 0; i < 1000 && !server; ++i) {
        server.reset(listener.Accept());
        plat::SleepMs(1);
    }
    ASSERT_NE(server, nullptr);
    // A hostile peer writes straight onto the stream: 3000 packets of 1 KB on
    // the channel nobody reads, and 3000 on channel 1, which nobody reads yet.
    std::atomic<bool> done{false};
    // Lets the main thread end the writer after a timeout, so that join() cannot hang. done is set
    // only if the loop finished without it.
    std::atomic<bool> stop{false};
    // In blocking mode the writer could hang inside Send on a full stream and never look at stop.
    ASSERT_TRUE(peer.SetNonBlocking(true));
    std::thread writer([&] {
        for (int i = 0; i < 6000 && !stop; ++i) {
            GNwPacket p(1000);
            // Even numbers go to the system channel and odd ones to the ordered channel, so the
            // two kinds alternate on the stream.
            p.SetType(static_cast<uint8_t>(i % 2 ? PT_GUARANTEED_ORDERED : PT_SYSTEM_PACKET));
            p.SetMessageId(static_cast<uint16_t>(i));
            p.SetFragmentCount(1);
            p.SetFragmentIndex(0);
            p.SetFragmentUnit(1000);
            size_t off = 0;
            // A stream may take only part of the 1020 bytes; off remembers how far the packet got.
            // Starting again from its beginning would corrupt the packet boundaries for the
            // reader.
            while (off < p.Size() && !stop) {
                const int n = peer.Send(p.Data() + off, p.Size() - off);
                // Leaves without setting done, so a broken connection fails the test below.
                if (n < 0) return;
                if (n == 0) plat::SleepMs(1);
                off += static_cast<size_t>(n);
            }
        }
        done = !stop;
    });
    const uint32_t start = plat::Milliseconds();
    // Pumping has to go on while the writer runs: 6000 * 1020 bytes are about 6 MB, and a server
    // that stopped reading would stall the writer. The unsigned difference stays right if the
    // counter wraps.
    while (!done && plat::Milliseconds() - start < 60000) {
        GNwTCPSocket::Pump(1, 1);
        plat::SleepMs(0);
    }
    stop = true;
    writer.join();
    // The writer being finished does not mean that the data has been read; these rounds drain what
    // is still in the system's buffers.
    for (int i = 0; i < 2000; ++i) GNwTCPSocket::Pump(1, 1);
    auto* unread = static_cast<GNwTCPReceiveChannel*>(server->ReceiveChannel(PT_SYSTEM_PACKET));
    auto* ordered = static_cast<GNwTCPReceiveChannel*>(server->ReceiveChannel(PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(done);
    EXPECT_EQ(unread->Complete(), 0u);
    // 3000 packets were sent on this channel, but the queue must stop exactly at its limit.
    EXPECT_EQ(ordered->Complete(), GNwTCPReceiveChannel::kMaxQueued);
    // Dropping packets on either channel must not be treated as a connection error.
    EXPECT_EQ(server->ConnectionState(), static_cast<uint32_t>(GNW_TCP_CONNECTED));
    // What was kept is still handed out.
    EXPECT_NE(server->GetPacket(0), nullptr);
}
}  // namespace
