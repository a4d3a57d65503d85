/*
 * Checks that the framer cuts a byte stream into the same packets however the bytes arrive.
 * ScriptedSource delivers the stream in chosen portions, and Drain calls the framer until the
 * source gives nothing more, collecting one tag per packet. The tests vary the split points, the
 * packet sizes and the way the stream ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "middleware/net/gnw_tcp_socket.h"

namespace {
// Delivers a byte stream in scripted chunks (or one byte at a time).
class ScriptedSource : public GNwByteSource {
  public:
    // A chunk of 0 sets no limit, so a read gets as much as it asks for.
    explicit ScriptedSource(std::vector<uint8_t> bytes, size_t chunk = 0)
        : bytes_(std::move(bytes)), chunk_(chunk) {}
    int Receive(uint8_t* out, int count) override {
        ++calls;
        // A used-up stream answers with endResult: 0 for nothing more, or an error code set by the
        // test.
        if (pos_ >= bytes_.size()) return endResult;
        size_t n = std::min(bytes_.size() - pos_, static_cast<size_t>(count));
        if (!cuts.empty()) {
            // Cuts must ascend and lie beyond the current position, since the subtraction is
            // unsigned. While any remain, chunk is ignored.
            n = std::min(n, cuts.front() - pos_);
            if (pos_ + n == cuts.front()) cuts.erase(cuts.begin());
        } else if (chunk_) {
            n = std::min(n, chunk_);
        }
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }
    std::vector<size_t> cuts;  // stream positions where a delivery ends
    int calls = 0;
    int endResult = 0;

  private:
    std::vector<uint8_t> bytes_;
    size_t chunk_;
    size_t pos_ = 0;
};

// Everything but the size field and byte 12 holds the tag, so the last byte tells which packet it
// is and whether its end is in place.
std::vector<uint8_t> PacketBytes(uint16_t size, uint8_t tag) {
    std::vector<uint8_t> b(size, tag);
    b[0] = static_cast<uint8_t>(size);
    b[1] = static_cast<uint8_t>(size >> 8);
    b[12] = 1;
    return b;
}

std::vector<uint8_t> Stream(std::initializer_list<std::pair<uint16_t, uint8_t>> packets) {
    std::vector<uint8_t> s;
    for (auto [size, tag] : packets) {
        auto b = PacketBytes(size, tag);
        s.insert(s.end(), b.begin(), b.end());
    }
    return s;
}

// Runs the framer until the source is exhausted; returns the tags of the packets seen.
std::vector<uint8_t> Drain(GNwTCPFramer& f, ScriptedSource& src, int maxCalls = 100000) {
    std::vector<uint8_t> tags;
    int result = 0;
    for (int i = 0; i < maxCalls; ++i) {
        const GNwPacket* p = f.Receive(src, &result);
        if (p) {
            // Reading the last byte also catches a packet handed out with a wrong length.
            tags.push_back(p->Data()[p->Size() - 1]);
        } else if (result <= 0) {
            break;
        }
    }
    return tags;
}
}  // namespace

TEST(GNwTCPFramerTest, TwoPacketsInOneReadNeedNoSecondReceive) {
    GNwTCPFramer f;
    ScriptedSource src(Stream({{100, 1}, {50, 2}}));
    int result = 0;
    const GNwPacket* a = f.Receive(src, &result);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Size(), 100);
    // All 150 bytes came with the first read, so the second packet must come from the buffer.
    EXPECT_EQ(src.calls, 1);
    const GNwPacket* b = f.Receive(src, &result);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Size(), 50);
    EXPECT_EQ(src.calls, 1);
}

TEST(GNwTCPFramerTest, OneByteAtATimeCompletesOverSeveralCalls) {
    GNwTCPFramer f;
    // The size 300 needs both size bytes, and here they arrive in separate reads.
    ScriptedSource src(Stream({{25, 7}, {20, 8}, {300, 9}}), 1);
    EXPECT_EQ(Drain(f, src), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(GNwTCPFramerTest, EverySplitPointOfAStreamGivesThePackets) {
    const auto stream = Stream({{21, 1}, {20, 2}, {64, 3}});
    for (size_t a = 1; a < stream.size(); ++a) {
        for (size_t b = a; b < stream.size(); b += 11) {
            GNwTCPFramer f;
            ScriptedSource src(stream);
            // A repeated cut would make a read of zero bytes, which Drain takes for the end, so
            // the second cut moves to the end of the stream when b equals a.
            src.cuts = {a, b == a ? stream.size() : b, stream.size()};
            EXPECT_EQ(Drain(f, src), (std::vector<uint8_t>{1, 2, 3})) << a << "," << b;
            EXPECT_EQ(f.Held(), 0);
        }
    }
}

TEST(GNwTCPFramerTest, ManyShortPacketsBehindAOneByteLagStayInsideTheBuffer) {
    // One byte, then 20 at a time: each call leaves one byte of the next packet
    // held, so the read offset keeps moving; the buffer must be compacted.
    std::vector<uint8_t> stream;
    for (int i = 0; i < 8000; ++i) {
        auto b = PacketBytes(20, static_cast<uint8_t>(i));
        stream.insert(stream.end(), b.begin(), b.end());
    }
    GNwTCPFramer f;
    ScriptedSource src(stream);
    src.cuts = {1};
    const auto tags = Drain(f, src);
    ASSERT_EQ(tags.size(), 8000u);
    // Tags wrap at 256, so the last one is 63.
    EXPECT_EQ(tags.back(), static_cast<uint8_t>(7999));
}

TEST(GNwTCPFramerTest, ImpossibleSizesBreakTheStream) {
    // 19 is one less than the header alone; the two large values are more than the framer accepts.
    for (uint16_t size : {uint16_t{0}, uint16_t{19}, uint16_t{32789}, uint16_t{65535}}) {
        GNwTCPFramer f;
        std::vector<uint8_t> bytes(40, 0);
        bytes[0] = static_cast<uint8_t>(size);
        bytes[1] = static_cast<uint8_t>(size >> 8);
        ScriptedSource src(bytes);
        int result = 0;
        const GNwPacket* p = nullptr;
        // The framer may need several calls to see the size, so it gets up to five, ending at the
        // first error.
        for (int i = 0; i < 5 && result >= 0; ++i) p = f.Receive(src, &result);
        EXPECT_EQ(p, nullptr) << size;
        EXPECT_EQ(result, -1) << size;
    }
}

TEST(GNwTCPFramerTest, ErrorsAreHandedBack) {
    GNwTCPFramer f;
    // Three reads of 10 bytes complete the packet; only the read after them meets the closed peer.
    ScriptedSource src(Stream({{30, 1}}), 10);
    src.endResult = kGNwPeerClosed;
    int result = 0;
    int last = 0;
    for (int i = 0; i < 10; ++i) {
        if (f.Receive(src, &result)) continue;
        last = result;
        if (result < 0) break;
    }
    EXPECT_EQ(last, kGNwPeerClosed);
}
