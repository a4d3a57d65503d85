/*
 * Drives the send and receive channels without a network. FakeConnection plays the socket: a test
 * queues packets, scripts how many bytes each socket call takes, calls _Send with a byte budget,
 * and cuts the recorded bytes back into packets with Frames. Receive channels are fed directly
 * through Put. Time comes from a manual clock, so deadlines expire only when a test advances it.
 */
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <string>
#include <vector>

#include "middleware/net/gnw_channel.h"
#include "middleware/net/gnw_socket.h"
#include "middleware/util/gut_log.h"
#include "test_support.h"

namespace {
// A connection whose socket accepts a scripted number of bytes per call and
// records what went out.
class FakeConnection : public _GNwSocketBase {
  public:
    int OnError(int code) override {
        errors.push_back(code);
        return 0;
    }
    // Uses up one entry of accept per call. With the script empty it takes up to 1 << 20 bytes,
    // more than any packet here, and a negative entry is returned as the error without writing
    // anything.
    int SendPacket(GNwPacket& p, int, uint32_t offset) override {
        int allow = accept.empty() ? 1 << 20 : accept.front();
        if (!accept.empty()) accept.erase(accept.begin());
        if (allow < 0) return allow;
        const int left = static_cast<int>(p.Size() - offset);
        // A socket never takes more than is left: for a 100-byte packet at offset 60, at most 40
        // bytes go out.
        const int n = allow < left ? allow : left;
        wire.insert(wire.end(), p.Data() + offset, p.Data() + offset + n);
        return n;
    }
    std::vector<int> accept;  // bytes allowed per call; negative = error
    std::vector<uint8_t> wire;
    std::vector<int> errors;
};

// The packet is 20 header bytes longer than its payload. The tag is the first payload byte, so it
// shows up as byte 20 of a frame.
std::unique_ptr<GNwPacket> Packet(uint32_t payload, uint8_t tag) {
    auto p = std::make_unique<GNwPacket>(static_cast<int32_t>(payload));
    if (payload) p->Payload()[0] = tag;
    return p;
}

// Splits the wire bytes back into packets by their size fields.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& wire) {
    std::vector<std::vector<uint8_t>> out;
    size_t i = 0;
    while (i + 2 <= wire.size()) {
        // The first two bytes hold the size of the whole packet, header included, low byte first.
        const size_t size = wire[i] | wire[i + 1] << 8;
        // A size under 20 must end the loop: a zero would never move it forward.
        if (size < 20 || i + size > wire.size()) break;
        out.emplace_back(wire.begin() + static_cast<long>(i), wire.begin() + static_cast<long>(i + size));
        i += size;
    }
    EXPECT_EQ(i, wire.size()) << "trailing partial packet";
    return out;
}

class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::SetClockSource(&clock_);
        mwtest::StartCapture();
    }
    void TearDown() override {
        mwtest::StopCapture();
        // The clock belongs to the fixture, so it must be unhooked before the fixture is
        // destroyed.
        plat::SetClockSource(nullptr);
    }
    plat::ManualClock clock_;
    FakeConnection conn_;
};
}  // namespace

TEST_F(ChannelTest, QueueStampsIdsAndBudgetLimitsWholePacketsStarted) {
    GNwTCPSendChannel ch(conn_);
    for (uint8_t i = 0; i < 5; ++i) ch.Send(Packet(80, i), 500);  // 100 bytes each
    // The budget is checked before a packet starts, not after: 200 bytes are spent when the third
    // begins, still under 250, so the pass ends at 300.
    EXPECT_EQ(ch._Send(250), 300);  // three packets started before the budget ran out
    EXPECT_EQ(ch.Count(), 2);
    EXPECT_EQ(ch._Send(1000), 200);
    const auto frames = Frames(conn_.wire);
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[i][14] | frames[i][15] << 8, static_cast<int>(i));  // message id
        EXPECT_EQ(frames[i][16], 1);                                         // whole message
        EXPECT_EQ(frames[i][18] | frames[i][19] << 8, 80);                   // unit = payload
        EXPECT_EQ(frames[i][20], i);
    }
}

TEST_F(ChannelTest, PartialSendContinuesAndClearRestartsWhole) {
    GNwTCPSendChannel ch(conn_);
    ch.Send(Packet(80, 1), 500);
    ch.Send(Packet(30, 2), 500);
    // The first _Send gets 60 bytes out and stops at the short write. The 0 is left for the second
    // call.
    conn_.accept = {60, 0};
    // A started packet counts with its full 100 bytes, although 60 went out.
    EXPECT_EQ(ch._Send(10000), 100);  // partly sent
    EXPECT_EQ(ch.SendOffset(), 60u);
    EXPECT_EQ(ch._Send(10000), kGNwWouldBlock);  // the socket took nothing
    // The script is used up, so the last 40 bytes and the 50-byte packet both go. The result is
    // 100 plus 50, again counting whole packets.
    EXPECT_EQ(ch._Send(10000), 150);
    auto frames = Frames(conn_.wire);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1][20], 2);

    // A reset connection drops the queue and the offset: the next packet starts at byte 0.
    conn_.wire.clear();
    ch.Send(Packet(80, 3), 500);
    conn_.accept = {25};
    ch._Send(10000);
    ch.Clear();
    // Removes the 25 stray bytes of packet 3, so that Frames begins at a header.
    conn_.wire.clear();
    ch.Send(Packet(10, 4), 500);
    // 10 payload bytes plus the header: nothing was skipped by a leftover offset of 25.
    EXPECT_EQ(ch._Send(10000), 30);
    frames = Frames(conn_.wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][20], 4);
    EXPECT_EQ(frames[0][14], 0);  // ids restart too
}

TEST_F(ChannelTest, SendErrorIsReportedToTheConnection) {
    GNwTCPSendChannel ch(conn_);
    ch.Send(Packet(10, 1), 500);
    conn_.accept = {-1};
    EXPECT_EQ(ch._Send(10000), -1);
    EXPECT_EQ(conn_.errors, std::vector<int>{-1});
    // Level 3: in the log file, not on the debugger output.
    EXPECT_EQ(mwtest::Captured().find("send error"), std::string::npos);
    // The line may still be buffered, so the log is flushed before its file is read.
    GUtTheLog().Flush();
    const std::string file = mwtest::ReadFile(GUtTheLog().CurrentFileName().CStr());
    EXPECT_NE(file.find("GNwTCPSendChannel::_Send() send error, return code:-1\n"), std::string::npos);
    EXPECT_EQ(GUtTheLog().MessageLevel(), 1);
}

TEST_F(ChannelTest, MostRecentKeepsOnlyTheNewestButFinishesAStartedPacket) {
    GNwTCPMostRecentSendChannel ch(conn_);
    for (uint8_t i = 1; i <= 3; ++i) ch.Send(Packet(10, i), 500);
    // Each Send throws out the one packet still waiting, which is why the log speaks of 1 and not
    // 2.
    EXPECT_EQ(ch.Count(), 1);
    ch._Send(10000);
    auto frames = Frames(conn_.wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][20], 3);
    EXPECT_NE(mwtest::Captured().find("GNwTCPMostRecentSendChannel::Send, delete 1 obselete packets\n"),
              std::string::npos);

    conn_.wire.clear();
    ch.Send(Packet(80, 4), 500);
    conn_.accept = {10};
    ch._Send(10000);              // packet 4 is on the wire in part
    // Dropping packet 4 now would leave the peer waiting for 90 more bytes, and it would take
    // packet 5 for part of them.
    ch.Send(Packet(10, 5), 500);  // must not cut it off
    ch._Send(10000);
    frames = Frames(conn_.wire);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][20], 4);
    EXPECT_EQ(frames[1][20], 5);

    EXPECT_TRUE(GNwIsNewer(5, 4));
    EXPECT_FALSE(GNwIsNewer(4, 5));
    EXPECT_TRUE(GNwIsNewer(0, 65530));  // wrapped
    EXPECT_FALSE(GNwIsNewer(65530, 0));
}

TEST_F(ChannelTest, TimeCriticalDeadlines) {
    GNwTCPTimeCriticalSendChannel ch(conn_);
    auto zero = Packet(10, 1);
    zero->SetDeadline(0);
    ch.Send(std::move(zero), 500);  // younger than a second: queued ...
    EXPECT_EQ(ch.Count(), 1);
    ch._Send(10000);  // ... but never sent
    EXPECT_TRUE(conn_.wire.empty());
    EXPECT_EQ(ch.Count(), 0);

    auto late = Packet(10, 2);
    late->SetDeadline(2);
    // At 3.5 seconds the packet is past its 2-second deadline, so Send drops it instead of
    // queueing it.
    clock_.AdvanceSeconds(3.5);
    ch.Send(std::move(late), 500);
    EXPECT_EQ(ch.Count(), 0);
    EXPECT_NE(mwtest::Captured().find("A Time critical packet has been timeout\n"), std::string::npos);

    auto ok = Packet(80, 3);
    ok->SetDeadline(5);
    ch.Send(std::move(ok), 500);
    // Of 5 seconds 2.8 remain, which byte 13 of the header must show as 3.
    clock_.AdvanceSeconds(2.2);
    conn_.accept = {40};
    ch._Send(10000);
    clock_.AdvanceSeconds(10);  // past its deadline, but already started: it must finish
    ch._Send(10000);
    const auto frames = Frames(conn_.wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][13], 3);  // seconds left when it went out
}

TEST_F(ChannelTest, ReceiveChannelsByTheirRules) {
    // Fills in by hand the fields that a send channel would stamp. The unit equals the payload
    // length, so each packet is a whole message.
    auto stamped = [](uint8_t tag, uint16_t id, uint8_t deadline = 255) {
        auto p = Packet(10, tag);
        p->SetMessageId(id);
        p->SetFragmentUnit(10);
        p->SetDeadline(deadline);
        return p;
    };
    GNwTCPReceiveChannel plain(conn_);
    // Put answers 1 for a complete message, 0 for a fragment that still waits for others, and -1
    // for a refusal.
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(plain.Put(*stamped(i, i)), 1);
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(plain.GetPacket()->Payload()[0], i);
    EXPECT_EQ(plain.GetPacket(), nullptr);

    GNwTCPMostRecentReceiveChannel recent(conn_);
    for (uint8_t i = 0; i < 3; ++i) recent.Put(*stamped(i, i));
    // Reading returns the newest packet and discards the two older ones with it.
    EXPECT_EQ(recent.GetPacket()->Payload()[0], 2);
    EXPECT_EQ(recent.GetPacket(), nullptr);
    EXPECT_NE(
        mwtest::Captured().find("GNwTCPMostRecentReceiveChannel::GetPacket, delete 2 obselete packets\n"),
        std::string::npos);

    GNwTCPTimeCriticalReceiveChannel critical(conn_);
    critical.Put(*stamped(1, 1, 1));
    critical.Put(*stamped(2, 2, 9));
    // Past the 1-second deadline but not the 9-second one, so the first packet is skipped.
    clock_.AdvanceSeconds(1.5);
    EXPECT_EQ(critical.GetPacket()->Payload()[0], 2);
}

TEST_F(ChannelTest, ReassemblyRefusesHostilePackets) {
    GNwTCPReceiveChannel ch(conn_);
    // Each refused row breaks one rule. For the capacity, 2 fragments of 40000 make 80000, more
    // than 16 bits can hold.
    struct Case {
        const char* name;
        uint8_t count;
        uint16_t unit;
        uint32_t payload;
        int expected;
    } const cases[] = {
        {"count over 8", 9, 10, 10, -1},     {"count zero", 0, 10, 10, -1},
        {"payload over unit", 1, 5, 10, -1}, {"capacity over 16 bits", 2, 40000, 10, -1},
        {"first of two", 2, 10, 10, 0},
    };
    // Every case gets its own id, so none is taken for a fragment of an earlier message.
    uint16_t id = 100;
    for (const Case& c : cases) {
        auto p = Packet(c.payload, 1);
        p->SetFragmentCount(c.count);
        p->SetFragmentUnit(c.unit);
        p->SetMessageId(id++);
        EXPECT_EQ(ch.Put(*p), c.expected) << c.name;
    }
    // Only the valid first half waits; a refused packet must not leave an open reassembly behind.
    EXPECT_EQ(ch.Pending(), 1u);
    // A peer may not keep unbounded reassemblies open.
    int last = 0;
    // Every packet is the first half of a new message, so none completes and the limit is certain
    // to be passed.
    for (uint16_t k = 0; k < GNwTCPReceiveChannel::kMaxPending + 1; ++k) {
        auto p = Packet(10, 1);
        p->SetFragmentCount(2);
        p->SetFragmentUnit(10);
        p->SetMessageId(static_cast<uint16_t>(1000 + k));
        last = ch.Put(*p);
    }
    EXPECT_EQ(last, -1);
}
