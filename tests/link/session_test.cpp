// The two session ends on loopback: a real server on its own thread, clients
// pumped by the test, time from a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/hello_secret.h"
#include "link/session_client.h"
#include "link/session_keys.h"
#include "link/test_game_server.h"
#include "tests/link/link_rig.h"

using namespace gamelink;

namespace {

// A datagram on loopback is waited for, not assumed: this only bounds a hang.
constexpr uint32_t kArrivalGuardMs = 10000;

// What a challenge carries: its head (key, cookie, the hello's nonce) and
// the server's public key.
struct ChallengeSeen {
    HelloHead head;
    uint32_t key = 0;
    uint8_t serverPublic[kLinkPublicKeyBytes] = {};
};
bool ReadChallenge(LinkPacket& p, ChallengeSeen* out) {
    const bool ok =
        p.type == kPacketChallenge && out->head.Read(p) && p.Read(out->serverPublic, kLinkPublicKeyBytes);
    out->key = out->head.key;
    return ok;
}

// A first hello as a client builds it: a nonce of its own (a new one at each
// call), padded to the challenge's size.
LinkPacket FirstHello(uint16_t senderPort) {
    static uint8_t counter = 0;
    HelloHead head;
    head.nonce[0] = ++counter;
    head.nonce[1] = 0xA5;
    LinkPacket p;
    p.type = kPacketHello;
    p.senderPort = senderPort;
    head.Write(p);
    const uint8_t zeros[kChallengePayloadBytes - HelloHead::kBytes] = {};
    p.Append(zeros, sizeof zeros);
    return p;
}

// The keyed hello answering `seen`: its head, then `own`'s public key and the
// name, scrambled after the head.
LinkPacket KeyedHello(uint16_t senderPort, const ChallengeSeen& seen, const LinkKeyPair& own,
                      const char* name = "0105") {
    LinkPacket p;
    p.type = kPacketHello;
    p.senderPort = senderPort;
    seen.head.Write(p);
    p.Append(own.publicKey, kLinkPublicKeyBytes);
    p.AppendText(name);
    LinkPacket::XorWithKey(p.Payload() + HelloHead::kBytes, p.PayloadLength() - HelloHead::kBytes, seen.key);
    p.flags |= kFlagScrambled;
    return p;
}

class RecordingClient : public SessionClient {
  public:
    std::vector<std::string> received;
    int connectedId = -1;
    int linkState = -1;
    int disconnected = -1;

    using SessionClient::HandlePacket;
    using SessionClient::Socket;

  protected:
    void OnReceive(const uint8_t* data, size_t length) override {
        received.emplace_back(reinterpret_cast<const char*>(data), length);
    }
    void OnConnected(int id) override { connectedId = id; }
    void OnLinkState(int reason) override { linkState = reason; }
    void OnDisconnected(int reason) override { disconnected = reason; }
};

// Admits like the game server does: four digits of the game number, then the
// keyed digest of the room password; refuses full games.
class RigServer : public TestGameServer {
  public:
    int gameNumber = 105;
    std::string password;
    int maxPlayers = 8;
    bool echo = false;

    std::vector<std::string> Names() {
        std::lock_guard lock(m_);
        return names_;
    }
    std::vector<std::pair<int, int>> Left() {
        std::lock_guard lock(m_);
        return left_;
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(m_);
        return messages_;
    }

  protected:
    int OnConnectRequest(const NetAddress& sender, const NetAddress& header, const char* name) override {
        {
            std::lock_guard lock(m_);
            names_.push_back(name);
        }
        const std::string n = name;
        if (n.size() < 4 || std::atoi(n.substr(0, 4).c_str()) != gameNumber) {
            Kick(sender, kReasonWrongVersion);
            return -1;
        }
        if (!password.empty() && !CheckConnectSecret(sender, header, n.substr(4), password)) {
            Kick(sender, kReasonWrongPassword);
            return -1;
        }
        if (GetClientCount() > 0 && GetClientCount() >= maxPlayers) {
            Kick(sender, kReasonServerFull);
            return -1;
        }
        return AddClient(sender, header);
    }
    void OnMessage(int id, const uint8_t* data, size_t length) override {
        {
            std::lock_guard lock(m_);
            messages_.emplace_back(reinterpret_cast<const char*>(data), length);
        }
        if (echo) SendTo(id, data, length, kSendReliable);
    }
    void OnClientLeft(int id, int reason) override {
        std::lock_guard lock(m_);
        left_.emplace_back(id, reason);
    }

  private:
    std::mutex m_;
    std::vector<std::string> names_;
    std::vector<std::pair<int, int>> left_;
    std::vector<std::string> messages_;
};

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Open(0));
        serverAddress = NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port);
        thread = std::make_unique<linkrig::ServerThread>(server);
        thread->Start();
    }
    void TearDown() override { thread->Stop(); }

    // Moves time in 10 ms steps, pumping the clients, until `done` or the
    // virtual time limit.
    bool PumpUntil(std::vector<RecordingClient*> clients, const std::function<bool()>& done,
                   uint32_t limitMs = 5000, linkrig::FilterProxy* proxy = nullptr) {
        for (uint32_t t = 0; t <= limitMs; t += 10) {
            for (RecordingClient* c : clients) c->Update();
            if (proxy) proxy->Pump();
            if (done()) return true;
            plat::SleepMs(1);
            if (proxy) proxy->Pump();
            clock.AdvanceMs(10);
        }
        return false;
    }

    bool ConnectClient(RecordingClient& c, const char* secret = nullptr) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", server.gameNumber);
        if (!c.Connect(serverAddress, name, secret)) return false;
        return PumpUntil({&c}, [&] { return c.GetState() != kSessionConnecting; });
    }

    // A bare loopback socket that speaks the link's datagrams by hand.
    static void OpenRawPeer(NetSocket& raw, NetAddress& at) {
        ASSERT_TRUE(raw.Create(NetSocket::kUdp));
        ASSERT_TRUE(raw.Bind(NetAddress(NetAddress::kLoopback, 0)));
        ASSERT_TRUE(raw.GetLocalAddress(&at));
        ASSERT_TRUE(raw.SetReceiveTimeout(2000));
    }

    linkrig::VirtualClock clock;
    RigServer server;
    NetAddress serverAddress;
    std::unique_ptr<linkrig::ServerThread> thread;
};

}  // namespace

TEST_F(SessionTest, HandshakeSendsTheDigestNeverThePassword) {
    thread->Call([&] { server.password = "hunter2"; });
    RecordingClient c;
    ASSERT_TRUE(ConnectClient(c, "hunter2"));
    EXPECT_EQ(c.GetState(), kSessionConnected);
    EXPECT_EQ(c.connectedId, 1);
    EXPECT_EQ(server.GetClientCount(), 1);
    const auto names = server.Names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].substr(0, 4), "0105");
    EXPECT_EQ(names[0].size(), 4 + kHelloSecretTextLength);
    EXPECT_EQ(names[0].find("hunter2"), std::string::npos);
}

TEST_F(SessionTest, RefusalsReachTheClientAsLinkState) {
    struct Case {
        int gameNumber;
        const char* password;
        const char* typed;
        int maxPlayers;
        int reason;
    };
    const Case cases[] = {
        {999, "", "", 8, kReasonWrongVersion},
        {105, "hunter2", "hunter3", 8, kReasonWrongPassword},
        {105, "hunter2", "", 8, kReasonWrongPassword},
        {105, "", "", 1, kReasonServerFull},
    };
    for (const Case& k : cases) {
        thread->Call([&] {
            server.gameNumber = 105;
            server.password = "";
            server.maxPlayers = 8;
        });
        RecordingClient first;
        if (k.reason == kReasonServerFull) {
            ASSERT_TRUE(ConnectClient(first));
        }
        thread->Call([&] {
            server.password = k.password;
            server.maxPlayers = k.maxPlayers;
        });
        RecordingClient c;
        char name[16];
        std::snprintf(name, sizeof name, "%04d", k.gameNumber);
        ASSERT_TRUE(c.Connect(serverAddress, name, k.typed));
        ASSERT_TRUE(PumpUntil({&c, &first}, [&] { return c.linkState >= 0; })) << k.reason;
        EXPECT_EQ(c.linkState, k.reason);
        EXPECT_EQ(c.GetState(), kSessionIdle);
        EXPECT_EQ(c.disconnected, -1);
        first.Disconnect();
    }
}

TEST_F(SessionTest, UserDataAndPingsFlowBothWays) {
    thread->Call([&] { server.echo = true; });
    RecordingClient c;
    EXPECT_FALSE(c.SendUserData("x", 1, kSendReliable)) << "nothing is sent before connecting";
    ASSERT_TRUE(ConnectClient(c));
    for (int i = 0; i < 20; ++i) {
        const std::string msg = "m" + std::to_string(i);
        ASSERT_TRUE(
            c.SendUserData(msg.data(), msg.size(), i % 2 ? static_cast<uint32_t>(kSendReliable) : 0u));
    }
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.received.size() >= 20 && c.GetPing() > 0; }));
    EXPECT_EQ(c.received.front(), "m0");
    EXPECT_EQ(c.received.back(), "m19");
    // The client reports its round trip in its pings; the main thread may
    // read it while the server thread runs.
    ASSERT_TRUE(PumpUntil({&c}, [&] { return server.GetClientPing(c.GetClientId()) != 50; }));
    EXPECT_EQ(server.GetClientPing(99), 0);
}

TEST_F(SessionTest, ReliableTrafficSurvivesALossyFilterBothWays) {
    thread->Call([&] { server.echo = true; });
    linkrig::FilterSchedule sched;
    sched.seed = 7;
    sched.dropPercent = 20;
    sched.duplicatePercent = 20;
    sched.delayPercent = 20;
    sched.maxDelayMs = 80;
    linkrig::FilterProxy proxy(serverAddress, sched);
    RecordingClient c;
    ASSERT_TRUE(c.Connect(proxy.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &proxy));
    constexpr int kCount = 80;
    int sent = 0;
    ASSERT_TRUE(PumpUntil(
        {&c},
        [&] {
            if (sent < kCount) {
                const std::string msg = std::to_string(sent++);
                c.SendUserData(msg.data(), msg.size(), kSendReliable);
            }
            return c.received.size() >= static_cast<size_t>(kCount);
        },
        60000, &proxy));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return server.Messages().size() >= kCount; }, 5000, &proxy));
    const auto atServer = server.Messages();
    ASSERT_EQ(atServer.size(), static_cast<size_t>(kCount));
    ASSERT_EQ(c.received.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(atServer[static_cast<size_t>(i)], std::to_string(i));
        EXPECT_EQ(c.received[static_cast<size_t>(i)], std::to_string(i));
    }
    EXPECT_GT(proxy.Dropped(), 0u);
    EXPECT_EQ(c.GetState(), kSessionConnected);
}

TEST_F(SessionTest, LeavingWorksInBothDirections) {
    RecordingClient a, b;
    ASSERT_TRUE(ConnectClient(a));
    ASSERT_TRUE(ConnectClient(b));
    a.Disconnect();
    // Removed at the next per-client check, with reason 2.
    ASSERT_TRUE(PumpUntil({&b}, [&] { return !server.Left().empty() && server.GetClientCount() == 1; }));
    EXPECT_EQ(server.Left()[0], std::make_pair(1, static_cast<int>(kReasonClientLeft)));

    thread->Call([&] { server.Close(); });
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.disconnected >= 0; }));
    EXPECT_EQ(b.disconnected, kReasonServerClosed);
    EXPECT_EQ(b.GetState(), kSessionIdle);
}

TEST_F(SessionTest, IdsAreReusedLowestFirst) {
    RecordingClient c1, c2, c3, c4;
    // One address holds two clients at most: these come from their own.
    c2.SetLocalBindAddress(NetAddress::kLoopback + 1);
    c3.SetLocalBindAddress(NetAddress::kLoopback + 2);
    c4.SetLocalBindAddress(NetAddress::kLoopback + 3);
    ASSERT_TRUE(ConnectClient(c1));
    ASSERT_TRUE(ConnectClient(c2));
    ASSERT_TRUE(ConnectClient(c3));
    EXPECT_EQ(c3.connectedId, 3);
    c2.Disconnect();
    ASSERT_TRUE(PumpUntil({&c1, &c3}, [&] { return server.GetClientCount() == 2; }));
    ASSERT_TRUE(ConnectClient(c4));
    EXPECT_EQ(c4.connectedId, 2);
}

TEST_F(SessionTest, SilenceEndsTheLinkOnBothEnds) {
    // Each end keeps the time-out it was given: one client is short, the
    // other keeps the default, in the same process.
    RecordingClient c, patient;
    c.SetLinkTimeout(2000);
    ASSERT_TRUE(ConnectClient(c));
    ASSERT_TRUE(ConnectClient(patient));
    // The server stops answering (its thread halts): the short client times
    // out, the patient one is still connected then.
    thread->Stop();
    ASSERT_TRUE(PumpUntil(
        {&c, &patient}, [&] { return c.disconnected >= 0; }, 4000));
    EXPECT_EQ(c.disconnected, kReasonSilence);
    EXPECT_EQ(patient.disconnected, -1);
    EXPECT_EQ(patient.GetState(), kSessionConnected);
    EXPECT_EQ(patient.LinkTimeout(), kDefaultLinkTimeoutMs);

    // A client that goes quiet is removed with reason 3, on the server's own
    // time-out, set while it runs.
    thread->Start();
    server.SetLinkTimeout(2000);
    RecordingClient quiet;
    ASSERT_TRUE(ConnectClient(quiet));
    ASSERT_TRUE(PumpUntil(
        {},
        [&] {
            for (auto& l : server.Left())
                if (l.second == kReasonSilence) return true;
            return false;
        },
        4000));
}

TEST_F(SessionTest, ForeignDatagramsNeverTouchTheClientsChannel) {
    RecordingClient c;
    ASSERT_TRUE(ConnectClient(c));
    // Another host on the loopback range sends well-formed user data with the
    // next reliable sequence and an acknowledgement.
    NetSocket stranger;
    ASSERT_TRUE(stranger.Create(NetSocket::kUdp));
    ASSERT_TRUE(stranger.Bind(NetAddress(0x7F000002, 0)));
    LinkPacket p;
    p.type = kPacketUserData;
    p.flags = kFlagReliable;
    p.sequence = 1;
    p.ack = 1;
    p.AppendText("forged");
    const NetAddress clientAt(NetAddress::kLoopback, c.GetLocalAddress().port);
    ASSERT_GT(stranger.SendTo(p.Datagram(), p.Size(), clientAt), 0);
    // And a leave that would end the link.
    LinkPacket leave;
    leave.type = kPacketLeave;
    leave.AppendU32(kReasonServerFull);
    stranger.SendTo(leave.Datagram(), leave.Size(), clientAt);
    PumpUntil(
        {&c}, [] { return false; }, 200);
    EXPECT_TRUE(c.received.empty());
    EXPECT_EQ(c.GetChannel().LastReliableReceived(), 0);
    EXPECT_EQ(c.GetState(), kSessionConnected);
}

TEST_F(SessionTest, MalformedDatagramFromAClientDoesNotDropIt) {
    thread->Call([&] { server.echo = true; });
    RecordingClient c;
    ASSERT_TRUE(ConnectClient(c));
    const uint8_t junk[] = {127, 0x40, 1, 0, 0, 0, 0, 0, 200, 0, 1, 2, 3};
    ASSERT_GT(c.Socket().SendTo(junk, sizeof junk, serverAddress), 0);
    LinkPacket badSum;
    badSum.type = kPacketUserData;
    badSum.flags = kFlagChecksummed;
    badSum.senderPort = c.GetLocalAddress().port;
    badSum.AppendU32(1);
    badSum.AppendU32(2);
    ASSERT_GT(c.Socket().SendTo(badSum.Datagram(), badSum.Size(), serverAddress), 0);
    PumpUntil(
        {&c}, [] { return false; }, 600);
    EXPECT_EQ(server.GetClientCount(), 1);
    EXPECT_TRUE(server.Left().empty());
    ASSERT_TRUE(c.SendUserData("still here", 10, kSendReliable));
    ASSERT_TRUE(PumpUntil({&c}, [&] { return !c.received.empty(); }));
    EXPECT_EQ(c.received[0], "still here");
}

TEST_F(SessionTest, RepeatedHelloGetsTheSameAcceptAndNoSecondRecord) {
    RecordingClient c;
    ASSERT_TRUE(ConnectClient(c));
    LinkPacket hello;
    hello.type = kPacketHello;
    hello.senderPort = c.GetLocalAddress().port;
    hello.AppendU32(0);
    ASSERT_GT(c.Socket().SendTo(hello.Datagram(), hello.Size(), serverAddress), 0);
    PumpUntil(
        {&c}, [] { return false; }, 300);
    EXPECT_EQ(server.GetClientCount(), 1);
    EXPECT_EQ(c.GetState(), kSessionConnected);
}

// A client that leaves and comes back from the same address and port (as
// through a NAT) before its old record is freed: the newcomer gets its own
// record, and freeing the old one later does not cut the newcomer off.
TEST_F(SessionTest, ANewcomerOnALeftClientsPortKeepsItsTrafficWhenTheOldRecordIsFreed) {
    NetSocket raw;
    NetAddress rawAt;
    ASSERT_NO_FATAL_FAILURE(OpenRawPeer(raw, rawAt));
    auto exchange = [&](LinkPacket out) {
        raw.SendTo(out.Datagram(), out.Size(), serverAddress);
        LinkPacket in;
        NetAddress from;
        const int r = raw.ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        if (r <= 0 || !in.ParseReceived(static_cast<size_t>(r))) in.type = kPacketUntyped;
        return in;
    };
    // The whole handshake from `raw`: the id admitted and the session keys.
    auto join = [&](LinkSessionKeys* keys) -> uint32_t {
        LinkKeyPair own;
        own.Generate();
        LinkPacket challenge = exchange(FirstHello(rawAt.port));
        ChallengeSeen seen;
        if (!ReadChallenge(challenge, &seen) || !DeriveClientKeys(own, seen.serverPublic, keys)) return 0;
        LinkPacket accept = exchange(KeyedHello(rawAt.port, seen, own));
        uint32_t number = 0, id = 0;
        if (accept.type != kPacketAccept || !accept.Open(keys->receive, &number) || !accept.ReadU32(&id))
            return 0;
        return id;
    };
    auto sealed = [&](uint8_t type, const LinkSessionKeys& keys, uint32_t number, const char* text) {
        LinkPacket p;
        p.type = type;
        p.senderPort = rawAt.port;
        if (type == kPacketUserData) p.sequence = static_cast<uint16_t>(number);
        if (type == kPacketLeave) p.AppendU32(kReasonClientLeft);
        if (text) p.Append(text, std::strlen(text));
        EXPECT_TRUE(p.Seal(keys.send, number));
        raw.SendTo(p.Datagram(), p.Size(), serverAddress);
    };

    LinkSessionKeys first, second;
    ASSERT_EQ(join(&first), 1u);
    sealed(kPacketLeave, first, 1, nullptr);
    // The clock stands still, so the record that left is not freed yet: the
    // newcomer from the same port is admitted beside it.
    ASSERT_EQ(join(&second), 2u);
    ASSERT_TRUE(PumpUntil({}, [&] { return !server.Left().empty(); }));
    EXPECT_EQ(server.Left()[0], std::make_pair(1, static_cast<int>(kReasonClientLeft)));
    sealed(kPacketUserData, second, 1, "after");
    ASSERT_TRUE(PumpUntil({}, [&] { return !server.Messages().empty(); }));
    EXPECT_EQ(server.Messages()[0], "after");
    thread->Call([&] {
        EXPECT_EQ(server.GetClientCount(), 1);
        EXPECT_EQ(server.FindClient(1), nullptr);
        ASSERT_NE(server.FindClient(2), nullptr);
        // Ids outside the table are nobody's.
        for (int id : {-1, 0, TestGameServer::kMaxClients + 1}) EXPECT_EQ(server.FindClient(id), nullptr);
    });
}

// Client-only behaviour against a bare socket standing in for a server.
TEST(SessionClient, HellosRepeatAndAChallengeBringsTheKeyedHelloAtOnce) {
    linkrig::VirtualClock clock;
    NetSocket fake;
    NetAddress fakeAt;
    ASSERT_TRUE(fake.Create(NetSocket::kUdp));
    ASSERT_TRUE(fake.SetNonBlocking(true));
    ASSERT_TRUE(fake.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(fake.GetLocalAddress(&fakeAt));
    RecordingClient c;
    c.SetLinkTimeout(1000);
    ASSERT_TRUE(c.Connect(fakeAt, "0105", "pw"));

    auto readHellos = [&](LinkPacket* last, NetAddress* from) {
        int n = 0;
        LinkPacket p;
        int r;
        while ((r = fake.ReceiveFrom(p.ReceiveBuffer(), LinkPacket::kMaxDatagram, from)) > 0) {
            EXPECT_TRUE(p.ParseReceived(static_cast<size_t>(r)));
            ++n;
            *last = p;
        }
        return n;
    };
    LinkPacket last;
    NetAddress from;
    int hellos = 0;
    for (int t = 0; t < 1000; t += 10) {
        c.Update();
        hellos += readHellos(&last, &from);
        clock.AdvanceMs(10);
    }
    EXPECT_GE(hellos, 3);
    EXPECT_LE(hellos, 5);
    // A first hello is as long as the challenge it asks for, and carries a nonce.
    EXPECT_EQ(last.PayloadLength(), kChallengePayloadBytes);
    HelloHead asked;
    ASSERT_TRUE(asked.Read(last));
    EXPECT_EQ(asked.key, 0u);

    LinkKeyPair serverKeys;
    serverKeys.Generate();
    LinkPacket challenge;
    challenge.type = kPacketChallenge;
    HelloHead answer = asked;
    answer.key = 0x12345678;
    answer.cookie[3] = 0x77;
    answer.Write(challenge);
    challenge.Append(serverKeys.publicKey, kLinkPublicKeyBytes);
    EXPECT_EQ(challenge.PayloadLength(), kChallengePayloadBytes);
    fake.SendTo(challenge.Datagram(), challenge.Size(), from);
    ASSERT_TRUE(c.Socket().CanRead(kArrivalGuardMs));
    c.Update();  // reads the challenge
    clock.AdvanceMs(1);
    c.Update();  // the keyed hello goes now, not 250 ms later
    ASSERT_EQ(readHellos(&last, &from), 1);
    EXPECT_TRUE(last.flags & kFlagScrambled);
    HelloHead echoed;
    ASSERT_TRUE(echoed.Read(last));
    EXPECT_EQ(echoed.key, 0x12345678u) << "the key is echoed as the challenge sent it";
    EXPECT_EQ(std::memcmp(echoed.cookie, answer.cookie, kHelloCookieBytes), 0);
    EXPECT_EQ(std::memcmp(echoed.nonce, asked.nonce, kHelloNonceBytes), 0);
    EXPECT_EQ(std::memchr(last.Payload() + HelloHead::kBytes, '0', 1), nullptr) << "the name is scrambled";
    LinkPacket::XorWithKey(last.Payload() + HelloHead::kBytes, last.PayloadLength() - HelloHead::kBytes,
                           0x12345678);
    uint8_t clientPublic[kLinkPublicKeyBytes];
    ASSERT_TRUE(last.Read(clientPublic, sizeof clientPublic));
    EXPECT_EQ(std::string(last.ReadText()), "0105" + HelloSecretText(0x12345678, "pw"));

    // No accept within twice the time-out: reason 3, not a step later.
    uint32_t sinceConnect = 1001;
    for (; sinceConnect < 4000 && c.linkState < 0; sinceConnect += 10) {
        c.Update();
        if (c.linkState >= 0) break;
        clock.AdvanceMs(10);
    }
    EXPECT_EQ(c.linkState, kReasonSilence);
    EXPECT_GT(sinceConnect, 2000u);
    EXPECT_LE(sinceConnect, 2010u);
}

TEST(SessionClient, PingRepliesAverageAndSlowOnesAreIgnored) {
    linkrig::VirtualClock clock;
    RecordingClient c;
    auto reply = [&](uint32_t age) {
        LinkPacket p;
        p.type = kPacketPingReply;
        p.AppendU32(plat::Milliseconds() - age);
        p.AppendU32(0);
        c.HandlePacket(p);
    };
    reply(90);
    EXPECT_EQ(c.GetPing(), 90u);
    reply(30);
    EXPECT_EQ(c.GetPing(), 50u);
    reply(3001);
    EXPECT_EQ(c.GetPing(), 50u);
}

TEST(SessionClient, RefusesUnusableServerAddresses) {
    RecordingClient c;
    EXPECT_EQ(c.Connect(NetAddress(NetAddress::kBroadcast, 2222), "0105"), 0);
    EXPECT_EQ(c.Connect(NetAddress(0, 2222), "0105"), 0);
    EXPECT_EQ(c.GetState(), kSessionIdle);
}

TEST_F(SessionTest, KeyedHelloWithAStaleKeyGetsANewChallenge) {
    NetSocket raw;
    NetAddress rawAt;
    ASSERT_NO_FATAL_FAILURE(OpenRawPeer(raw, rawAt));
    LinkKeyPair own;
    own.Generate();
    auto send = [&](LinkPacket p) {
        raw.SendTo(p.Datagram(), p.Size(), serverAddress);
        LinkPacket in;
        NetAddress from;
        const int r = raw.ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        if (r <= 0 || !in.ParseReceived(static_cast<size_t>(r))) in.type = kPacketUntyped;
        return in;
    };
    LinkPacket first = send(FirstHello(rawAt.port));
    ChallengeSeen seen;
    ASSERT_TRUE(ReadChallenge(first, &seen));
    const uint32_t key = seen.key;
    EXPECT_NE(key, 0u);
    auto hello = [&](uint32_t withKey, const LinkKeyPair& keys) {
        ChallengeSeen other = seen;
        other.key = other.head.key = withKey;
        return send(KeyedHello(rawAt.port, other, keys));
    };
    LinkPacket stale = hello(key ^ 0x5A5A5A5A, own);
    EXPECT_EQ(stale.type, kPacketChallenge) << "a wrong key is challenged again, not refused";
    // A hello that never saw the challenge: any key and cookie, scrambled with
    // the key as a whole, must not pass for the server's.
    {
        LinkPacket forged;
        forged.type = kPacketHello;
        forged.senderPort = rawAt.port;
        HelloHead guess;
        guess.key = 0x11223344;
        guess.Write(forged);
        forged.Append(own.publicKey, kLinkPublicKeyBytes);
        forged.AppendText("0105");
        forged.Scramble(0x11223344);
        raw.SendTo(forged.Datagram(), forged.Size(), serverAddress);
        LinkPacket in;
        NetAddress from;
        const int r = raw.ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        ASSERT_TRUE(r > 0 && in.ParseReceived(static_cast<size_t>(r)));
        EXPECT_EQ(in.type, kPacketChallenge);
    }
    EXPECT_EQ(server.GetClientCount(), 0);
    LinkPacket accept = hello(key, own);
    EXPECT_EQ(accept.type, kPacketAccept);
    EXPECT_EQ(server.GetClientCount(), 1);
    // The accept opens under the keys this end derives from the challenge.
    LinkSessionKeys keys;
    ASSERT_TRUE(DeriveClientKeys(own, seen.serverPublic, &keys));
    uint32_t number = 0, id = 0;
    ASSERT_TRUE(accept.Open(keys.receive, &number));
    ASSERT_TRUE(accept.ReadU32(&id));
    EXPECT_EQ(id, 1u);
    // The admitted hello again (as when its accept was lost) is accepted
    // again under a new number, and makes no second record.
    LinkPacket again = hello(key, own);
    uint32_t againNumber = 0;
    ASSERT_TRUE(again.Open(keys.receive, &againNumber));
    EXPECT_GT(againNumber, number);
    EXPECT_EQ(server.GetClientCount(), 1);
    // The same key and cookie with another public key is someone else's
    // hello: it is not answered. A sealed ping after it marks the end of
    // what the server sends back: one accept (to the admitted hello) comes
    // before the ping's reply, not two.
    LinkKeyPair impostor;
    impostor.Generate();
    for (const LinkKeyPair* keysOf : {&impostor, &own}) {
        LinkPacket h = KeyedHello(rawAt.port, seen, *keysOf);
        raw.SendTo(h.Datagram(), h.Size(), serverAddress);
    }
    LinkPacket ping;
    ping.type = kPacketPing;
    ping.senderPort = rawAt.port;
    ping.AppendU32(0);
    ping.AppendU32(0);
    ASSERT_TRUE(ping.Seal(keys.send, 1));
    raw.SendTo(ping.Datagram(), ping.Size(), serverAddress);
    int accepts = 0;
    for (;;) {
        LinkPacket in;
        NetAddress from;
        const int r = raw.ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        ASSERT_TRUE(r > 0 && in.ParseReceived(static_cast<size_t>(r))) << "no ping reply";
        if (in.type == kPacketPingReply) break;
        accepts += in.type == kPacketAccept;
    }
    EXPECT_EQ(accepts, 1) << "the impostor's hello was answered";
    EXPECT_EQ(server.GetClientCount(), 1);
    thread->Call([&] {
        const ServerClientRecord* rec = server.FindClient(1);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(std::memcmp(rec->publicKey, own.publicKey, kLinkPublicKeyBytes), 0);
    });
}

TEST(SessionClient, RepeatedAnswersAverageTheirRoundTrip) {
    linkrig::VirtualClock clock;
    RecordingClient c;
    c.SetSearchBroadcastAddress(NetAddress::kLoopback);
    c.BroadcastQuery(9, kLanQuery);  // nobody listens on port 9 of the loopback
    ASSERT_EQ(c.GetState(), kSessionBroadcastSearch);
    NetSocket fake;
    ASSERT_TRUE(fake.Create(NetSocket::kUdp));
    ASSERT_TRUE(fake.Bind(NetAddress(NetAddress::kLoopback, 0)));
    const NetAddress clientAt(NetAddress::kLoopback, c.GetLocalAddress().port);
    auto answer = [&](uint32_t age, uint32_t late) {
        LinkPacket p;
        p.type = kPacketInfoReply;
        p.AppendU32(plat::Milliseconds() - age);
        p.AppendText("record");
        fake.SendTo(p.Datagram(), p.Size(), clientAt);
        EXPECT_TRUE(c.Socket().CanRead(kArrivalGuardMs));
        clock.AdvanceMs(late);
        c.Update();
    };
    answer(100, 0);
    answer(50, 0);
    answer(3500, 0);  // too slow: ignored
    ASSERT_EQ(c.GetFoundGameCount(), 1);
    uint32_t rtt = 0;
    ASSERT_TRUE(c.GetFoundGame(0, nullptr, &rtt, nullptr));
    EXPECT_EQ(rtt, 75u);
}

TEST(TestGameServer, DrawingKeysLeavesTheGamesGeneratorAlone) {
    plat::SRand(5);
    const int a = plat::Rand();
    plat::SRand(5);
    TestGameServer s;
    ASSERT_TRUE(s.Open(0));
    EXPECT_EQ(plat::Rand(), a);
}

// An information reply echoes the querier's stamp unchanged, so the querier
// can work out its round trip, and carries the record with its terminator.
TEST(TestGameServer, InfoReplyEchoesTheStamp) {
    TestGameServer s;
    ASSERT_TRUE(s.Open(0));
    NetSocket querier;
    NetAddress at;
    ASSERT_TRUE(querier.Create(NetSocket::kUdp) && querier.SetNonBlocking(true));
    ASSERT_TRUE(querier.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(querier.GetLocalAddress(&at));
    s.SendInfoReply(at, 0xCAFE0123u, "record");
    ASSERT_TRUE(querier.CanRead(kArrivalGuardMs));
    LinkPacket p;
    NetAddress from;
    const int r = querier.ReceiveFrom(p.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
    ASSERT_GT(r, 0);
    ASSERT_TRUE(p.ParseReceived(static_cast<size_t>(r)));
    EXPECT_EQ(p.type, kPacketInfoReply);
    EXPECT_EQ(p.sequence, 0) << "sent directly";
    uint32_t stamp = 0;
    ASSERT_TRUE(p.ReadU32(&stamp));
    EXPECT_EQ(stamp, 0xCAFE0123u);
    EXPECT_STREQ(p.ReadText(), "record");
    EXPECT_TRUE(p.AtEnd());
}

// ---- A hostile host on the same network ----

namespace {

class HostilePeer : public SessionTest {
  protected:
    // A socket of another program on this host.
    static std::unique_ptr<NetSocket> RawSocket(uint32_t address = NetAddress::kLoopback) {
        auto s = std::make_unique<NetSocket>();
        EXPECT_TRUE(s->Create(NetSocket::kUdp));
        EXPECT_TRUE(s->Bind(NetAddress(address, 0)));
        EXPECT_TRUE(s->SetReceiveTimeout(2000));
        return s;
    }
    static NetAddress LocalOf(const NetSocket& s) {
        NetAddress a;
        EXPECT_TRUE(s.GetLocalAddress(&a));
        return a;
    }
    // Sends a datagram and reads the answer; type 0xFF when none came.
    LinkPacket Exchange(NetSocket& s, const uint8_t* data, size_t size) {
        s.SendTo(data, size, serverAddress);
        LinkPacket in;
        NetAddress from;
        const int r = s.ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        if (r <= 0 || !in.ParseReceived(static_cast<size_t>(r))) in.type = kPacketUntyped;
        return in;
    }
    void KeepPlaying(RecordingClient& c, size_t* expected) {
        const std::string text = "move " + std::to_string(*expected);
        ASSERT_TRUE(c.SendUserData(text.data(), text.size(), kSendReliable));
        ++*expected;
    }
};

}  // namespace

TEST_F(HostilePeer, CapturedHelloCannotBeReplayedFromElsewhereOrLater) {
    auto a = RawSocket();
    const NetAddress aAt = LocalOf(*a);
    LinkPacket hello = FirstHello(aAt.port);
    LinkPacket challenge = Exchange(*a, hello.Datagram(), hello.Size());
    ChallengeSeen seen;
    ASSERT_TRUE(ReadChallenge(challenge, &seen));
    const uint32_t key = seen.key;
    // Repeated plain hellos get the same key back while it is fresh.
    LinkPacket again = Exchange(*a, hello.Datagram(), hello.Size());
    uint32_t key2 = 0;
    ASSERT_TRUE(again.ReadU32(&key2));
    EXPECT_EQ(key2, key);

    LinkKeyPair own;
    own.Generate();
    LinkPacket keyed = KeyedHello(aAt.port, seen, own);
    const std::vector<uint8_t> captured(keyed.Datagram(), keyed.Datagram() + keyed.Size());
    // The same bytes from another port and from another address first: the
    // challenge belongs to a's address and port.
    auto b = RawSocket();
    auto c = RawSocket(NetAddress::kLoopback + 5);
    EXPECT_EQ(Exchange(*b, captured.data(), captured.size()).type, kPacketChallenge);
    EXPECT_EQ(Exchange(*c, captured.data(), captured.size()).type, kPacketChallenge);
    EXPECT_EQ(server.GetClientCount(), 0);
    // The owner is admitted.
    EXPECT_EQ(Exchange(*a, captured.data(), captured.size()).type, kPacketAccept);
    EXPECT_EQ(server.GetClientCount(), 1);
    // Still refused elsewhere after the admission.
    EXPECT_EQ(Exchange(*b, captured.data(), captured.size()).type, kPacketChallenge);

    // a leaves (sealed, as a client does), then its hello is replayed: the
    // challenge was spent, so it is not decided again (nor answered).
    LinkSessionKeys keys;
    ASSERT_TRUE(DeriveClientKeys(own, seen.serverPublic, &keys));
    LinkPacket leave;
    leave.type = kPacketLeave;
    leave.senderPort = aAt.port;
    ASSERT_TRUE(leave.Seal(keys.send, 1));
    a->SendTo(leave.Datagram(), leave.Size(), serverAddress);
    ASSERT_TRUE(PumpUntil({}, [&] { return server.GetClientCount() == 0; }));
    EXPECT_EQ(Exchange(*a, captured.data(), captured.size()).type, kPacketUntyped);
    EXPECT_EQ(server.GetClientCount(), 0);
}

TEST_F(HostilePeer, ChallengeExpires) {
    auto a = RawSocket();
    const NetAddress aAt = LocalOf(*a);
    LinkPacket hello = FirstHello(aAt.port);
    LinkPacket challenge = Exchange(*a, hello.Datagram(), hello.Size());
    ChallengeSeen seen;
    ASSERT_TRUE(ReadChallenge(challenge, &seen));
    clock.AdvanceMs(TestGameServer::kChallengeLifetimeMs + 100);
    LinkKeyPair own;
    own.Generate();
    LinkPacket keyed = KeyedHello(aAt.port, seen, own);
    LinkPacket answer = Exchange(*a, keyed.Datagram(), keyed.Size());
    ChallengeSeen fresh;
    ASSERT_TRUE(ReadChallenge(answer, &fresh)) << "an expired cookie is challenged again";
    EXPECT_NE(fresh.key, seen.key);
    EXPECT_EQ(std::memcmp(fresh.head.nonce, seen.head.nonce, kHelloNonceBytes), 0);
    EXPECT_EQ(server.GetClientCount(), 0);
}

TEST_F(HostilePeer, EmptyDatagramsStarveNeitherEnd) {
    thread->Call([&] { server.echo = true; });
    RecordingClient c;
    ASSERT_TRUE(ConnectClient(c));
    auto flood = RawSocket();
    const NetAddress clientAt(NetAddress::kLoopback, c.GetLocalAddress().port);
    size_t sent = 0;
    ASSERT_TRUE(PumpUntil({&c}, [&] {
        for (int i = 0; i < 40; ++i) {
            flood->SendTo("", 0, serverAddress);
            flood->SendTo("", 0, clientAt);
        }
        if (sent < 30) KeepPlaying(c, &sent);
        return c.received.size() >= 30;
    }));
    EXPECT_EQ(c.GetState(), kSessionConnected);
    EXPECT_EQ(server.GetClientCount(), 1);
}

TEST(ReliableChannelHostile, EmptyDatagramIsDroppedNotNothingPending) {
    NetSocket rx, tx;
    ASSERT_TRUE(rx.Create(NetSocket::kUdp));
    ASSERT_TRUE(rx.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(rx.SetNonBlocking(true));
    ASSERT_TRUE(tx.Create(NetSocket::kUdp));
    NetAddress at;
    ASSERT_TRUE(rx.GetLocalAddress(&at));
    ReliableChannel ch;
    ch.SetSocket(&rx);
    LinkPacket real;
    real.type = kPacketUserData;
    real.AppendText("after");
    tx.SendTo("", 0, at);
    tx.SendTo(real.Datagram(), real.Size(), at);
    LinkPacket in;
    NetAddress from;
    ASSERT_TRUE(rx.CanRead(kArrivalGuardMs));
    EXPECT_EQ(ch.ReceiveFrom(in, &from), ReliableChannel::kRejected);
    ASSERT_TRUE(rx.CanRead(kArrivalGuardMs));
    EXPECT_GT(ch.ReceiveFrom(in, &from), 0);
    EXPECT_STREQ(in.ReadText(), "after");
    EXPECT_EQ(ch.ReceiveFrom(in, &from), 0);
}

TEST_F(HostilePeer, ForgedServerDatagramsFromAnotherPortAreIgnored) {
    thread->Call([&] { server.echo = true; });
    RecordingClient c;
    ASSERT_TRUE(ConnectClient(c));
    auto forger = RawSocket();
    const NetAddress clientAt(NetAddress::kLoopback, c.GetLocalAddress().port);
    // From the server's address but its own port, an unreliable packet far
    // ahead: it must neither move the client's server port nor its sequences.
    LinkPacket p;
    p.type = kPacketUserData;
    p.sequence = 30000;
    p.AppendText("forged");
    forger->SendTo(p.Datagram(), p.Size(), clientAt);
    size_t sent = 0;
    ASSERT_TRUE(PumpUntil({&c}, [&] {
        if (sent < 10) KeepPlaying(c, &sent);
        return c.received.size() >= 10;
    }));
    EXPECT_EQ(c.GetServerAddress(), serverAddress);
    for (const std::string& r : c.received) EXPECT_NE(r.find("move"), std::string::npos);
}

TEST_F(HostilePeer, LeavesForgedUnderTheServersAddressEndNoSession) {
    thread->Call([&] { server.echo = true; });
    linkrig::FilterProxy relay(serverAddress, linkrig::FilterSchedule{});
    RecordingClient c;
    ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &relay));
    // Through the relay every forgery arrives from the address and port the
    // client knows as the server's, and its header names the server's port.
    auto forge = [&](LinkPacket& p) {
        p.senderPort = serverAddress.port;
        relay.InjectToClients(p.Datagram(), p.Size());
    };
    LinkPacket plain;
    plain.type = kPacketLeave;
    plain.AppendU32(kReasonServerClosed);
    forge(plain);
    // Scrambled and checksummed under a guessed key, sealed under a guessed
    // session key, and flagged sealed with a trailer of zeros.
    LinkPacket guessed;
    guessed.type = kPacketLeave;
    guessed.flags = kFlagScrambled | kFlagChecksummed;
    guessed.AppendU32(kReasonServerClosed);
    ASSERT_TRUE(ReliableChannel::TransformOutgoing(guessed, 0x12345678u));
    forge(guessed);
    LinkPacket sealed;
    sealed.type = kPacketLeave;
    sealed.senderPort = serverAddress.port;
    sealed.AppendU32(kReasonServerClosed);
    const uint8_t guessedKey[kLinkSessionKeyBytes] = {1, 2, 3};
    ASSERT_TRUE(sealed.Seal(guessedKey, 1));
    relay.InjectToClients(sealed.Datagram(), sealed.Size());
    LinkPacket flagged;
    flagged.type = kPacketLeave;
    flagged.flags = kFlagSealed;
    flagged.AppendU32(kReasonServerClosed);
    const uint8_t zeros[LinkPacket::kSealBytes] = {};
    flagged.Append(zeros, sizeof zeros);
    forge(flagged);
    // Nor may forged user data reach the game.
    LinkPacket data;
    data.type = kPacketUserData;
    data.AppendText("forged");
    forge(data);
    size_t sent = 0;
    ASSERT_TRUE(PumpUntil(
        {&c},
        [&] {
            if (sent < 10) KeepPlaying(c, &sent);
            return c.received.size() >= 10;
        },
        5000, &relay));
    EXPECT_EQ(c.GetState(), kSessionConnected);
    EXPECT_EQ(c.disconnected, -1);
    for (const std::string& r : c.received) EXPECT_NE(r.find("move"), std::string::npos);
    // The server's own leave, keyed, still ends the session.
    thread->Call([&] { server.Close(); });
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.disconnected >= 0; }, 5000, &relay));
    EXPECT_EQ(c.disconnected, kReasonServerClosed);
}

TEST_F(HostilePeer, AClientThatGivesUpTellsTheServer) {
    server.SetLinkTimeout(2000);
    linkrig::FilterProxy relay(serverAddress, linkrig::FilterSchedule{});
    RecordingClient c;
    c.SetLinkTimeout(2000);
    ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &relay));
    // The client hears nothing more and ends the link on silence; its leave
    // reaches the server, which removes it as gone, not as timed out.
    relay.SilenceServer(true);
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.disconnected >= 0; }, 4000, &relay));
    EXPECT_EQ(c.disconnected, kReasonSilence);
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return !server.Left().empty(); }, 1000, &relay));
    EXPECT_EQ(server.Left()[0].second, kReasonClientLeft);
}

TEST_F(HostilePeer, ForgedLeavesFromTheClientsAddressRemoveNobody) {
    RecordingClient a, b;
    b.SetLocalBindAddress(NetAddress::kLoopback + 1);
    ASSERT_TRUE(ConnectClient(a));
    ASSERT_TRUE(ConnectClient(b));
    auto forger = RawSocket();
    LinkPacket leave;
    leave.type = kPacketLeave;
    for (uint32_t port = 1; port <= 65535; ++port) {
        leave.senderPort = static_cast<uint16_t>(port);
        forger->SendTo(leave.Datagram(), leave.Size(), serverAddress);
        if (port % 4096 == 0)
            PumpUntil(
                {&a, &b}, [] { return false; }, 20);
    }
    PumpUntil(
        {&a, &b}, [] { return false; }, 500);
    EXPECT_EQ(server.GetClientCount(), 2);
    EXPECT_TRUE(server.Left().empty());
    EXPECT_EQ(a.GetState(), kSessionConnected);
    EXPECT_EQ(b.GetState(), kSessionConnected);
}

// Players behind one home router share its address: they take seats until
// the game is full, and only then is the next one refused.
TEST_F(SessionTest, PlayersBehindOneAddressTakeSeatsUntilTheGameIsFull) {
    thread->Call([&] { server.maxPlayers = 3; });
    RecordingClient c1, c2, c3, late;
    for (RecordingClient* c : {&c1, &c2, &c3}) {
        ASSERT_TRUE(ConnectClient(*c));
        EXPECT_EQ(c->GetState(), kSessionConnected);
    }
    ASSERT_TRUE(ConnectClient(late));
    EXPECT_EQ(late.linkState, kReasonServerFull);
    EXPECT_EQ(server.GetClientCount(), 3);
}

TEST_F(HostilePeer, FoundGameListIsBoundedAndAgesOut) {
    RecordingClient searcher;
    searcher.SetSearchBroadcastAddress(NetAddress::kLoopback);
    searcher.BroadcastQuery(1, kLanQuery);
    const NetAddress searcherAt(NetAddress::kLoopback, searcher.GetLocalAddress().port);
    std::vector<std::unique_ptr<NetSocket>> liars;
    for (int i = 0; i < 100; ++i) {
        liars.push_back(RawSocket());
        LinkPacket reply;
        reply.type = kPacketInfoReply;
        reply.AppendU32(plat::Milliseconds());
        reply.AppendText("a game");
        liars.back()->SendTo(reply.Datagram(), reply.Size(), searcherAt);
    }
    PumpUntil(
        {&searcher}, [] { return false; }, 100);
    EXPECT_GT(searcher.GetFoundGameCount(), 0);
    EXPECT_LE(searcher.GetFoundGameCount(), 64);
    ASSERT_TRUE(PumpUntil(
        {&searcher}, [&] { return searcher.GetFoundGameCount() == 0; }, 12000));
}

// Blind forgers who know both addresses: challenges to the client from the
// server's address and plain hellos to the server from the client's, each
// carrying acknowledgements of packets that may still be on their way. Lost
// packets must still be resent: every chat line arrives, in order, both ways.
TEST_F(HostilePeer, ForgedChallengesAndHellosWithAcksLoseNoChatLine) {
    thread->Call([&] { server.echo = true; });
    linkrig::FilterSchedule sched;
    sched.seed = 11;
    sched.dropPercent = 15;
    linkrig::FilterProxy relay(serverAddress, sched);
    RecordingClient c;
    ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &relay));
    constexpr size_t kLines = 60;
    size_t sent = 0;
    auto forge = [&] {
        for (size_t a = sent > 8 ? sent - 8 : 1; a <= sent + 8; ++a) {
            LinkPacket challenge;
            challenge.type = kPacketChallenge;
            challenge.ack = static_cast<uint16_t>(a);
            challenge.senderPort = serverAddress.port;
            challenge.AppendU32(0x0BADF00D);
            relay.InjectToClients(challenge.Datagram(), challenge.Size());
            LinkPacket hello;
            hello.type = kPacketHello;
            hello.ack = static_cast<uint16_t>(a);
            hello.senderPort = c.GetLocalAddress().port;
            hello.AppendU32(0);
            relay.InjectToServer(hello.Datagram(), hello.Size());
        }
    };
    PumpUntil(
        {&c},
        [&] {
            if (sent < kLines) KeepPlaying(c, &sent);
            forge();
            return server.Messages().size() >= kLines && c.received.size() >= kLines;
        },
        60000, &relay);
    const size_t lostAtServer = kLines - std::min(kLines, server.Messages().size());
    const size_t lostAtClient = kLines - std::min(kLines, c.received.size());
    std::printf("forged acks: %zu of %zu lines lost at the server, %zu of their echoes at the client\n",
                lostAtServer, kLines, lostAtClient);
    EXPECT_EQ(lostAtServer, 0u);
    EXPECT_EQ(lostAtClient, 0u);
    for (size_t i = 0; i < std::min(kLines, c.received.size()); ++i)
        EXPECT_EQ(c.received[i], "move " + std::to_string(i));
    EXPECT_GT(relay.Dropped(), 0u);
    EXPECT_EQ(c.GetState(), kSessionConnected);
}

// An eavesdropper on the path keeps every datagram of a session and sends
// each back later: unchanged, with its sequence set to 0 (the number of a
// packet sent outside the channel), and retyped as a leave. None acts again.
TEST_F(HostilePeer, CapturedPacketsReplayedAsIsRenumberedOrRetypedAreRefused) {
    thread->Call([&] { server.echo = true; });
    linkrig::FilterProxy relay(serverAddress, linkrig::FilterSchedule{});
    relay.Capture(true);
    RecordingClient c;
    ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &relay));
    size_t sent = 0;
    ASSERT_TRUE(PumpUntil(
        {&c},
        [&] {
            if (sent < 30) KeepPlaying(c, &sent);
            return server.Messages().size() >= 30 && c.received.size() >= 30;
        },
        5000, &relay));
    relay.Capture(false);
    const auto toServer = relay.FromClients();
    const auto toClient = relay.FromServer();
    struct Rewrite {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Rewrite rewrites[] = {
        {"as captured", [](std::vector<uint8_t>&) {}},
        {"sequence 0",
         [](std::vector<uint8_t>& d) {
             d[2] = 0;
             d[3] = 0;
         }},
        {"retyped as a leave", [](std::vector<uint8_t>& d) { d[0] = kPacketLeave; }},
    };
    size_t extraAtServer = 0, extraAtClient = 0;
    for (const Rewrite& rw : rewrites) {
        for (auto d : toServer) {
            rw.apply(d);
            relay.InjectToServer(d.data(), d.size());
        }
        for (auto d : toClient) {
            rw.apply(d);
            relay.InjectToClients(d.data(), d.size());
        }
        const size_t before = sent;
        PumpUntil(
            {&c},
            [&] {
                if (sent < before + 5) KeepPlaying(c, &sent);
                return server.Messages().size() >= sent && c.received.size() >= sent;
            },
            2000, &relay);
        const size_t dupAtServer = server.Messages().size() - sent - extraAtServer;
        const size_t dupAtClient = c.received.size() - sent - extraAtClient;
        extraAtServer += dupAtServer;
        extraAtClient += dupAtClient;
        std::printf("replay %s: %zu lines duplicated at the server, %zu at the client\n", rw.what,
                    dupAtServer, dupAtClient);
        EXPECT_EQ(dupAtServer, 0u) << rw.what;
        EXPECT_EQ(dupAtClient, 0u) << rw.what;
        EXPECT_EQ(c.GetState(), kSessionConnected) << rw.what;
        EXPECT_EQ(server.GetClientCount(), 1) << rw.what;
        if (c.GetState() != kSessionConnected) break;
    }
}

// Someone who saw the whole handshake (challenge and hello, with the challenge
// key and both public keys) still cannot make a packet either end takes: not
// under the old scramble with the challenge key, nor sealed under the keys an
// outsider can derive from what the handshake shows.
TEST_F(HostilePeer, ASnifferOfTheHandshakeCannotForge) {
    thread->Call([&] { server.echo = true; });
    linkrig::FilterProxy relay(serverAddress, linkrig::FilterSchedule{});
    relay.Capture(true);
    RecordingClient c;
    ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &relay));
    relay.Capture(false);
    ChallengeSeen seen;
    for (const auto& d : relay.FromServer()) {
        LinkPacket p;
        std::memcpy(p.ReceiveBuffer(), d.data(), d.size());
        if (p.ParseReceived(d.size()) && ReadChallenge(p, &seen)) break;
    }
    ASSERT_NE(seen.key, 0u);
    LinkKeyPair sniffer;
    sniffer.Generate();
    LinkSessionKeys derived;
    ASSERT_TRUE(DeriveClientKeys(sniffer, seen.serverPublic, &derived));

    // Each forgery, once as the server's (to the client) and once as the
    // client's (to the server): a leave, and reliable user data numbered as
    // the next packet of each side.
    for (uint8_t type : {uint8_t{kPacketLeave}, uint8_t{kPacketUserData}}) {
        for (int how = 0; how < 3; ++how) {
            for (bool toClient : {true, false}) {
                LinkPacket p;
                p.type = type;
                p.flags = type == kPacketUserData ? kFlagReliable : 0;
                p.sequence = type == kPacketUserData ? 1 : 0;
                p.senderPort = toClient ? serverAddress.port : c.GetLocalAddress().port;
                if (type == kPacketLeave) {
                    p.AppendU32(kReasonServerClosed);
                } else {
                    p.AppendText("forged");
                }
                if (how == 0) {
                    p.flags |= kFlagScrambled | kFlagChecksummed;
                    ASSERT_TRUE(ReliableChannel::TransformOutgoing(p, seen.key));
                } else {
                    ASSERT_TRUE(p.Seal(how == 1 ? derived.send : derived.receive, 1));
                }
                if (toClient) {
                    relay.InjectToClients(p.Datagram(), p.Size());
                } else {
                    relay.InjectToServer(p.Datagram(), p.Size());
                }
            }
        }
    }
    size_t sent = 0;
    ASSERT_TRUE(PumpUntil(
        {&c},
        [&] {
            if (sent < 5) KeepPlaying(c, &sent);
            return server.Messages().size() >= 5 && c.received.size() >= 5;
        },
        5000, &relay));
    EXPECT_EQ(server.Messages().size(), 5u);
    EXPECT_EQ(c.received.size(), 5u);
    EXPECT_EQ(c.GetState(), kSessionConnected);
    EXPECT_EQ(server.GetClientCount(), 1);
    EXPECT_TRUE(server.Left().empty());
}

// Only the server's own answer to this client's hello is taken: a challenge
// from any other host, or from the server's address without the nonce of the
// client's hello (a blind forger's), leaves the client asking with key 0; the
// server's answer is still taken afterwards, and a forged one never replaces
// it.
TEST(SessionClient, OnlyTheAnswerToItsOwnHelloIsTaken) {
    linkrig::VirtualClock clock;
    NetSocket fake, stranger;
    NetAddress fakeAt;
    ASSERT_TRUE(fake.Create(NetSocket::kUdp));
    ASSERT_TRUE(fake.SetNonBlocking(true));
    ASSERT_TRUE(fake.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(fake.GetLocalAddress(&fakeAt));
    ASSERT_TRUE(stranger.Create(NetSocket::kUdp));
    ASSERT_TRUE(stranger.Bind(NetAddress(NetAddress::kLoopback + 9, 0)));
    RecordingClient c;
    ASSERT_TRUE(c.Connect(fakeAt, "0105"));
    const NetAddress clientAt(NetAddress::kLoopback, c.GetLocalAddress().port);
    LinkKeyPair keys;
    keys.Generate();
    // The head of the next hello, after draining what was sent before.
    auto nextHello = [&] {
        LinkPacket p;
        NetAddress from;
        while (fake.ReceiveFrom(p.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from) > 0) {
        }
        HelloHead head;
        head.key = 0xFFFFFFFF;
        for (int t = 0; t < 100 && head.key == 0xFFFFFFFF; ++t) {
            c.Update();
            const int r = fake.ReceiveFrom(p.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
            if (r > 0 && p.ParseReceived(static_cast<size_t>(r)) && p.type == kPacketHello) head.Read(p);
            clock.AdvanceMs(10);
        }
        return head;
    };
    const HelloHead asked = nextHello();
    ASSERT_EQ(asked.key, 0u);
    auto challenge = [&](NetSocket& from, uint32_t key, bool echoNonce) {
        LinkPacket p;
        p.type = kPacketChallenge;
        HelloHead head;
        head.key = key;
        if (echoNonce) std::memcpy(head.nonce, asked.nonce, kHelloNonceBytes);
        head.Write(p);
        p.Append(keys.publicKey, kLinkPublicKeyBytes);
        from.SendTo(p.Datagram(), p.Size(), clientAt);
        ASSERT_TRUE(c.Socket().CanRead(kArrivalGuardMs));
    };
    challenge(stranger, 0x0BADF00D, true);
    EXPECT_EQ(nextHello().key, 0u) << "another host's challenge was taken";
    challenge(fake, 0x0BADF00D, false);
    EXPECT_EQ(nextHello().key, 0u) << "a challenge without this hello's nonce was taken";
    challenge(fake, 0x600DF00D, true);
    EXPECT_EQ(nextHello().key, 0x600DF00Du);
    challenge(fake, 0x0BADF00D, false);
    EXPECT_EQ(nextHello().key, 0x600DF00Du) << "a forged challenge replaced the server's";
}

// A player's router gives it a new source port mid-game, then a new address:
// the packets, sealed under the session's keys, move its record there. It
// keeps its seat and its reliable stream both ways; nobody leaves.
TEST_F(HostilePeer, AClientWhosePortChangesKeepsItsSeatAndItsStream) {
    thread->Call([&] { server.echo = true; });
    linkrig::FilterProxy relay(serverAddress, linkrig::FilterSchedule{});
    RecordingClient c;
    ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
    ASSERT_TRUE(PumpUntil(
        {&c}, [&] { return c.GetState() == kSessionConnected; }, 5000, &relay));
    size_t sent = 0;
    auto playUntil = [&](size_t lines) {
        return PumpUntil(
            {&c},
            [&] {
                if (sent < lines) KeepPlaying(c, &sent);
                return server.Messages().size() >= lines && c.received.size() >= lines;
            },
            10000, &relay);
    };
    ASSERT_TRUE(playUntil(10));
    relay.RebindUpstreams();
    ASSERT_TRUE(playUntil(20)) << "after the new port";
    relay.RebindUpstreams(NetAddress::kLoopback + 3);
    ASSERT_TRUE(playUntil(30)) << "after the new address";
    EXPECT_EQ(server.Messages().size(), 30u);
    for (size_t i = 0; i < c.received.size(); ++i) EXPECT_EQ(c.received[i], "move " + std::to_string(i));
    EXPECT_EQ(c.GetState(), kSessionConnected);
    EXPECT_EQ(server.GetClientCount(), 1);
    EXPECT_TRUE(server.Left().empty());
    thread->Call([&] {
        const ServerClientRecord* rec = server.FindClient(c.GetClientId());
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->address.address, NetAddress::kLoopback + 3);
    });
}

// Challenges forged from the server's address at the connecting client's
// port, as fast as the client reads: none answers its hello, so none replaces
// its keys, and the connect goes through.
TEST_F(HostilePeer, ForgedChallengesDoNotStopAConnect) {
    linkrig::FilterProxy relay(serverAddress, linkrig::FilterSchedule{});
    LinkKeyPair forger;
    forger.Generate();
    for (int attempt = 0; attempt < 3; ++attempt) {
        RecordingClient c;
        ASSERT_TRUE(c.Connect(relay.FrontAddress(), "0105"));
        uint32_t n = 0;
        ASSERT_TRUE(PumpUntil(
            {&c},
            [&] {
                for (int i = 0; i < 20; ++i) {
                    LinkPacket p;
                    p.type = kPacketChallenge;
                    p.senderPort = serverAddress.port;
                    HelloHead head;
                    head.key = ++n;
                    head.nonce[0] = static_cast<uint8_t>(n);
                    head.Write(p);
                    p.Append(forger.publicKey, kLinkPublicKeyBytes);
                    relay.InjectToClients(p.Datagram(), p.Size());
                }
                return c.GetState() != kSessionConnecting;
            },
            5000, &relay));
        EXPECT_EQ(c.GetState(), kSessionConnected) << "attempt " << attempt;
        c.Disconnect();
    }
}

// Half-open handshakes cost the server nothing it keeps: after a flood of
// first hellos from many addresses, a challenge handed out before it still
// admits its client.
TEST_F(HostilePeer, AHelloFloodFromManyAddressesEvictsNoHandshake) {
    auto a = RawSocket();
    const NetAddress aAt = LocalOf(*a);
    LinkPacket hello = FirstHello(aAt.port);
    LinkPacket challenge = Exchange(*a, hello.Datagram(), hello.Size());
    ChallengeSeen seen;
    ASSERT_TRUE(ReadChallenge(challenge, &seen));
    std::vector<std::unique_ptr<NetSocket>> flood;
    for (uint32_t i = 0; i < 64; ++i) flood.push_back(RawSocket(NetAddress::kLoopback + 0x100 + i));
    for (int round = 0; round < 20; ++round) {
        for (auto& s : flood) {
            LinkPacket h = FirstHello(LocalOf(*s).port);
            s->SendTo(h.Datagram(), h.Size(), serverAddress);
        }
        plat::SleepMs(1);
    }
    LinkKeyPair own;
    own.Generate();
    LinkPacket keyed = KeyedHello(aAt.port, seen, own);
    EXPECT_EQ(Exchange(*a, keyed.Datagram(), keyed.Size()).type, kPacketAccept);
    EXPECT_EQ(server.GetClientCount(), 1);
}

// The server never answers an address that has not shown it receives with
// more bytes than came from it: a hello or a query shorter than its answer is
// not answered, and one address and port is answered a few times a second.
TEST_F(HostilePeer, NoAnswerIsLargerThanWhatAsked) {
    auto a = RawSocket();
    const NetAddress aAt = LocalOf(*a);
    ASSERT_TRUE(a->SetReceiveTimeout(300));
    LinkPacket shortHello;
    shortHello.type = kPacketHello;
    shortHello.senderPort = aAt.port;
    shortHello.AppendU32(0);
    LinkPacket shortQuery;
    shortQuery.type = kPacketInfoQuery;
    shortQuery.AppendU32(1);
    shortQuery.AppendText("?");
    for (LinkPacket* p : {&shortHello, &shortQuery})
        EXPECT_EQ(Exchange(*a, p->Datagram(), p->Size()).type, kPacketUntyped) << int(p->type);

    LinkPacket hello = FirstHello(aAt.port);
    size_t sent = 0, received = 0, answers = 0;
    for (int i = 0; i < 40; ++i) {
        a->SendTo(hello.Datagram(), hello.Size(), serverAddress);
        sent += hello.Size();
    }
    LinkPacket in;
    NetAddress from;
    int r;
    while ((r = a->ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from)) > 0) {
        EXPECT_LE(static_cast<size_t>(r), hello.Size());
        received += static_cast<size_t>(r);
        ++answers;
    }
    std::printf("40 first hellos from one port: %zu answers, %zu bytes back for %zu sent\n", answers,
                received, sent);
    EXPECT_GE(answers, 1u);
    EXPECT_LE(answers, HelloRateLimit::kBurst + 2);
}
