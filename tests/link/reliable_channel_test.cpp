#include "link/reliable_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "tests/link/link_rig.h"

using gamelink::LinkPacket;
using gamelink::NetAddress;
using gamelink::NetSocket;
using gamelink::ReliableChannel;

namespace {

LinkPacket Incoming(uint16_t seq, bool reliable, uint16_t ack = 0, uint8_t extraFlags = 0) {
    LinkPacket p;
    p.type = gamelink::kPacketUserData;
    p.sequence = seq;
    p.ack = ack;
    p.flags = static_cast<uint8_t>((reliable ? gamelink::kFlagReliable : 0) | extraFlags);
    return p;
}

// Two channels on two loopback sockets, optionally through the filter.
struct Pair {
    NetSocket sa, sb;
    NetAddress aa, ba;
    ReliableChannel a, b;

    Pair() {
        for (auto [s, addr] : {std::pair{&sa, &aa}, std::pair{&sb, &ba}}) {
            s->Create(NetSocket::kUdp);
            s->SetNonBlocking(true);
            s->Bind(NetAddress(NetAddress::kLoopback, 0));
            s->GetLocalAddress(addr);
        }
        a.SetSocket(&sa);
        b.SetSocket(&sb);
    }
    // Gives both ends matching session keys, as the handshake would.
    void Seal() {
        gamelink::LinkKeyPair ka, kb;
        ka.Generate();
        kb.Generate();
        gamelink::LinkSessionKeys forA, forB;
        ASSERT_TRUE(gamelink::DeriveClientKeys(ka, kb.publicKey, &forA));
        ASSERT_TRUE(gamelink::DeriveServerKeys(kb, ka.publicKey, &forB));
        a.SetSessionKeys(forA);
        b.SetSessionKeys(forB);
    }
};

int SendText(ReliableChannel& ch, const NetAddress& to, uint32_t n, bool reliable) {
    LinkPacket p;
    p.type = gamelink::kPacketUserData;
    p.AppendU32(n);
    p.SetSendOptions(reliable ? static_cast<uint32_t>(gamelink::kSendReliable) : 0u);
    return ch.Send(p, to);
}

// Reads everything pending on `ch`; returns the numbers delivered.
std::vector<uint32_t> Drain(ReliableChannel& ch, NetAddress* lastFrom = nullptr) {
    std::vector<uint32_t> got;
    for (int i = 0; i < 1000; ++i) {
        LinkPacket p;
        NetAddress from;
        const int r = ch.ReceiveFrom(p, &from);
        if (r > 0 && lastFrom) *lastFrom = from;
        if (r == 0) break;
        if (r < 0) continue;
        if (!ch.CheckOrder(p)) continue;
        uint32_t v = 0;
        if (p.ReadU32(&v)) got.push_back(v);
    }
    return got;
}

}  // namespace

TEST(ReliableChannel, SequencesRunFrom1To60000AndWrap) {
    EXPECT_EQ(ReliableChannel::NextSequence(0), 1);
    EXPECT_EQ(ReliableChannel::NextSequence(59999), 60000);
    EXPECT_EQ(ReliableChannel::NextSequence(60000), 1);
    EXPECT_EQ(ReliableChannel::SequenceDistance(1, 60000), 1);
    EXPECT_EQ(ReliableChannel::SequenceDistance(60000, 1), -1);
    EXPECT_EQ(ReliableChannel::SequenceDistance(7, 5), 2);
}

TEST(ReliableChannel, OrderCheckDeliversInOrderAndRefusesTheRest) {
    ReliableChannel ch;
    EXPECT_TRUE(ch.CheckOrder(Incoming(0, true)));  // sent directly: always
    EXPECT_TRUE(ch.CheckOrder(Incoming(1, true)));
    EXPECT_FALSE(ch.CheckOrder(Incoming(1, true)));  // duplicate
    EXPECT_FALSE(ch.ResendRequested());
    EXPECT_FALSE(ch.CheckOrder(Incoming(3, true)));  // gap
    EXPECT_TRUE(ch.ResendRequested());
    EXPECT_TRUE(ch.CheckOrder(Incoming(2, true)));
    EXPECT_FALSE(ch.ResendRequested());
    EXPECT_EQ(ch.LastReliableReceived(), 2);

    struct Step {
        uint16_t seq;
        bool delivered;
    };
    // Unreliable, unsealed: a packet up to 29999 behind is late and refused;
    // any lead is a gap, and a fall of more than that is the counter wrapping.
    const Step steps[] = {{10, true}, {5, false}, {10, false}, {12, true}, {60000, true},
                          {5, true},  {3, false}, {6, true},   {4, false}};
    ReliableChannel u;
    for (const Step& s : steps) EXPECT_EQ(u.CheckOrder(Incoming(s.seq, false)), s.delivered) << s.seq;
    EXPECT_EQ(u.GetStats().unreliableLost, 9u + 1u + 1u + 59987u + 1u + 1u);
}

// However many unreliable packets an outage swallows, the next one gets
// through, both ways, and the gap is counted lost.
TEST(ReliableChannel, UnreliableTrafficResumesAfterAnyOutage) {
    linkrig::VirtualClock clock;
    for (const uint32_t lost : {2000u, 40000u}) {
        Pair p;
        p.Seal();
        NetSocket sink;  // bound and never read: where the lost packets go
        NetAddress sinkAddress;
        sink.Create(NetSocket::kUdp);
        sink.Bind(NetAddress(NetAddress::kLoopback, 0));
        sink.GetLocalAddress(&sinkAddress);
        for (auto [from, to, toAddress] : {std::tuple{&p.a, &p.b, p.ba}, std::tuple{&p.b, &p.a, p.aa}}) {
            ASSERT_GT(SendText(*from, toAddress, 1, false), 0);
            ASSERT_TRUE((to == &p.b ? p.sb : p.sa).CanRead(10000));
            EXPECT_EQ(Drain(*to), std::vector<uint32_t>{1});
            for (uint32_t i = 0; i < lost; ++i) SendText(*from, sinkAddress, 0, false);
            for (uint32_t n = 2; n <= 3; ++n) {
                ASSERT_GT(SendText(*from, toAddress, n, false), 0);
                ASSERT_TRUE((to == &p.b ? p.sb : p.sa).CanRead(10000));
                EXPECT_EQ(Drain(*to), std::vector<uint32_t>{n}) << lost << " lost";
            }
            EXPECT_EQ(to->GetStats().unreliableLost, lost) << lost << " lost";
        }
    }
}

// Sealed, an unreliable packet overtaken by a later one is refused as late,
// wherever the sequence counter stands.
TEST(ReliableChannel, SealedUnreliablePacketOvertakenIsLate) {
    linkrig::VirtualClock clock;
    Pair p;
    p.Seal();
    ASSERT_GT(SendText(p.a, p.ba, 1, false), 0);
    uint8_t raw[LinkPacket::kMaxDatagram];
    NetAddress from;
    ASSERT_TRUE(p.sb.CanRead(10000));
    const int n = p.sb.ReceiveFrom(raw, sizeof raw, &from);
    ASSERT_GT(n, 0);
    ASSERT_GT(SendText(p.a, p.ba, 2, false), 0);
    ASSERT_TRUE(p.sb.CanRead(10000));
    EXPECT_EQ(Drain(p.b), std::vector<uint32_t>{2});
    p.sa.SendTo(raw, static_cast<size_t>(n), p.ba);  // the first arrives last
    ASSERT_TRUE(p.sb.CanRead(10000));
    EXPECT_TRUE(Drain(p.b).empty());
    EXPECT_EQ(p.b.GetStats().unreliableLost, 2u) << "counted in the gap, then as late";
}

TEST(ReliableChannel, AcknowledgementFreesOnlyWhatItCovers) {
    linkrig::VirtualClock clock;
    Pair p;
    for (uint32_t i = 0; i < 8; ++i) ASSERT_GT(SendText(p.a, p.ba, i, true), 0);
    ASSERT_EQ(p.a.QueueLength(), 8u);
    p.a.Acknowledge(7);
    EXPECT_EQ(p.a.QueueLength(), 1u);
    p.a.Acknowledge(7);
    EXPECT_EQ(p.a.QueueLength(), 1u);
    // An older acknowledgement (a late packet) and one of a sequence never
    // sent keep the queue.
    p.a.Acknowledge(3);
    EXPECT_EQ(p.a.QueueLength(), 1u);
    p.a.Acknowledge(200);
    EXPECT_EQ(p.a.QueueLength(), 1u);
    p.a.Acknowledge(8);
    EXPECT_EQ(p.a.QueueLength(), 0u);
}

TEST(ReliableChannel, ResendQueueIsBounded) {
    linkrig::VirtualClock clock;
    Pair p;
    int r = 1;
    size_t sent = 0;
    while (r > 0 && sent < ReliableChannel::kMaxQueued + 5) {
        r = SendText(p.a, p.ba, 0, true);
        if (r > 0) ++sent;
        Drain(p.b);  // keep the receiver's socket from filling; no answers
    }
    EXPECT_LT(r, 0);
    EXPECT_EQ(p.a.QueueLength(), ReliableChannel::kMaxQueued);
}

TEST(ReliableChannel, ResendPassRunsAtMostEvery500Ms) {
    linkrig::VirtualClock clock;
    Pair p;
    SendText(p.a, p.ba, 1, true);
    SendText(p.a, p.ba, 2, true);
    Drain(p.b);
    clock.AdvanceMs(301);
    p.a.ResendPass(300);
    EXPECT_EQ(p.a.GetStats().resends, 2u);
    clock.AdvanceMs(200);
    p.a.ResendPass(300);
    p.a.ResendPass(0);
    EXPECT_EQ(p.a.GetStats().resends, 2u);
    clock.AdvanceMs(301);
    p.a.ResendPass(300);
    EXPECT_EQ(p.a.GetStats().resends, 4u);
    // Resent copies are duplicates to the receiver.
    EXPECT_TRUE(Drain(p.b).empty());
}

TEST(ReliableChannel, GapRaisesResendRequestOnEveryOutgoingPacket) {
    linkrig::VirtualClock clock;
    Pair p;
    EXPECT_FALSE(p.b.CheckOrder(Incoming(2, true)));
    SendText(p.b, p.aa, 0, false);
    SendText(p.b, p.aa, 0, false);
    int flagged = 0;
    for (int i = 0; i < 2; ++i) {
        LinkPacket in;
        NetAddress from;
        ASSERT_GT(p.a.ReceiveFrom(in, &from), 0);
        flagged += (in.flags & gamelink::kFlagResendRequest) != 0;
    }
    EXPECT_EQ(flagged, 2);
}

TEST(ReliableChannel, TransformsSurviveTheWireAndBrokenOnesAreRejected) {
    linkrig::VirtualClock clock;
    Pair p;
    p.a.SetKey(0x9E3779B9);
    p.b.SetKey(0x9E3779B9);
    LinkPacket out;
    out.type = gamelink::kPacketUserData;
    out.AppendText("secret stuff");
    out.SetSendOptions(gamelink::kSendReliable | gamelink::kSendScrambled | gamelink::kSendChecksummed |
                       gamelink::kSendMarker);
    ASSERT_GT(p.a.Send(out, p.ba), 0);
    LinkPacket in;
    NetAddress from;
    ASSERT_GT(p.b.ReceiveFrom(in, &from), 0);
    EXPECT_STREQ(in.ReadText(), "secret stuff");
    EXPECT_FALSE(in.flags & gamelink::kFlagMarker);

    // A datagram whose checksum fails, or whose size lies, is rejected.
    LinkPacket bad;
    bad.type = gamelink::kPacketUserData;
    bad.flags = gamelink::kFlagChecksummed;
    bad.AppendU32(12345);
    bad.AppendU32(67890);
    p.sa.SendTo(bad.Datagram(), bad.Size(), p.ba);
    EXPECT_EQ(p.b.ReceiveFrom(in, &from), ReliableChannel::kRejected);
    uint8_t lying[12] = {127, 0, 0, 0, 0, 0, 0, 0, 5, 0, 1, 2};
    p.sa.SendTo(lying, sizeof lying, p.ba);
    EXPECT_EQ(p.b.ReceiveFrom(in, &from), ReliableChannel::kRejected);
    EXPECT_EQ(p.b.ReceiveFrom(in, &from), 0);
}

TEST(ReplayWindow, TakesEachNumberOnceWithinItsReach) {
    gamelink::ReplayWindow w;
    EXPECT_FALSE(w.Fresh(0)) << "0 is never sent";
    for (uint32_t n : {1u, 3u, 2u}) {
        ASSERT_TRUE(w.Fresh(n)) << n;
        w.Take(n);
        EXPECT_FALSE(w.Fresh(n)) << n;
    }
    w.Take(3000);
    struct Step {
        uint32_t number;
        bool fresh;
    };
    // The newest and the 1023 before it are tracked; older ones are refused,
    // and the skipped numbers inside the reach are still fresh.
    const Step steps[] = {{3000, false}, {2999, true}, {1977, true}, {1976, false}, {3, false}, {4000, true}};
    for (const Step& s : steps) EXPECT_EQ(w.Fresh(s.number), s.fresh) << s.number;
}

// A sealed datagram opens once, and only as sent: any change to its header
// (type, sequence, flags, acknowledgement), payload or number refuses it.
TEST(ReliableChannel, SealedDatagramOpensOnceAndOnlyAsSent) {
    linkrig::VirtualClock clock;
    Pair p;
    p.Seal();
    ASSERT_GT(SendText(p.a, p.ba, 77, true), 0);
    uint8_t raw[LinkPacket::kMaxDatagram];
    NetAddress from;
    ASSERT_TRUE(p.sb.CanRead(10000));
    const int n = p.sb.ReceiveFrom(raw, sizeof raw, &from);
    ASSERT_EQ(n, static_cast<int>(LinkPacket::kHeaderSize + 4 + LinkPacket::kSealBytes));
    auto opens = [&](size_t at, uint8_t flip) {
        LinkPacket in;
        std::memcpy(in.ReceiveBuffer(), raw, static_cast<size_t>(n));
        in.ReceiveBuffer()[at] ^= flip;
        return in.ParseReceived(static_cast<size_t>(n)) && p.b.Open(in);
    };
    const struct {
        const char* what;
        size_t at;
        uint8_t flip;
    } changes[] = {
        {"type", 0, 0x7B},        {"flags", 1, gamelink::kFlagReliable},
        {"sequence", 2, 0x01},    {"ack", 4, 0x01},
        {"sender port", 6, 0x01}, {"payload", 10, 0x80},
        {"number", 14, 0x01},     {"tag", 30, 0x01},
    };
    for (const auto& c : changes) EXPECT_FALSE(opens(c.at, c.flip)) << c.what;
    EXPECT_TRUE(opens(0, 0));
    EXPECT_FALSE(opens(0, 0)) << "the same datagram again";
}

// Every reliable message arrives once and in order through a filter that
// drops, duplicates and reorders 20 % of the datagrams each way; sealed, a
// resend goes under a new number, so the replay window never holds it back.
TEST(ReliableChannel, LossyFilterDeliversEveryReliableMessageOnceInOrder) {
    for (bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        linkrig::VirtualClock clock;
        Pair p;
        if (sealed) p.Seal();
        linkrig::FilterSchedule sched;
        sched.seed = 20260101;
        sched.dropPercent = 20;
        sched.duplicatePercent = 20;
        sched.delayPercent = 20;
        sched.maxDelayMs = 120;
        linkrig::FilterProxy proxy(p.ba, sched);
        const NetAddress via = proxy.FrontAddress();

        constexpr uint32_t kMessages = 300;
        std::vector<uint32_t> got;
        uint32_t next = 0;
        NetAddress back;  // the relay's side that faces b
        for (int step = 0; step < 20000 && got.size() < kMessages; ++step) {
            if (next < kMessages && step % 2 == 0) SendText(p.a, via, next++, true);
            proxy.Pump();
            for (uint32_t v : Drain(p.b, &back)) got.push_back(v);
            // The receiver answers with unreliable traffic that carries its acks.
            if (step % 5 == 0 && back.port != 0) SendText(p.b, back, 0, false);
            proxy.Pump();
            Drain(p.a);
            p.a.ResendPass(300);
            clock.AdvanceMs(10);
        }
        ASSERT_EQ(got.size(), kMessages);
        for (uint32_t i = 0; i < kMessages; ++i) ASSERT_EQ(got[i], i);
        EXPECT_GT(proxy.Dropped(), 0u);
        EXPECT_GT(proxy.Duplicated(), 0u);
        EXPECT_GT(proxy.Delayed(), 0u);
    }
}

TEST(ReliableChannel, SequenceWrapsAt60000WithoutLoss) {
    linkrig::VirtualClock clock;
    Pair p;
    uint32_t delivered = 0;
    bool inOrder = true;
    for (uint32_t i = 0; i < 60010;) {
        for (int k = 0; k < 50 && i < 60010; ++k) SendText(p.a, p.ba, i++, true);
        for (uint32_t v : Drain(p.b)) {
            inOrder = inOrder && v == delivered;
            ++delivered;
        }
        SendText(p.b, p.aa, 0, false);  // carries the acknowledgement
        Drain(p.a);
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(delivered, 60010u);
    EXPECT_EQ(p.b.LastReliableReceived(), 10);
    EXPECT_EQ(p.a.QueueLength(), 0u);
}
