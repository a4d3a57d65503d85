/*
 * These tests pin down how a bit buffer packs fields and how a packet frames them for sending.
 * Fields are written at a moving cursor, Finish appends one byte holding the bit count modulo 8,
 * and only then are SendSize bytes taken from Data. The reading side works from those bytes and a
 * size, derives the bit length from the closing byte, and must take fields in the same order and
 * widths as they were written. A refused read or write marks the buffer bad, which the tests check
 * through IsBad, BitLength and SendSize.
 */
#include "link/bit_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using gamelink::BitBuffer;
using gamelink::BitPacket;

namespace {

// Copies the message as it would go out, so call it after Finish: the closing byte is then part of
// SendSize. After a refused Finish the size is 0 and the result is empty.
std::vector<uint8_t> Sent(const BitPacket& p) {
    return std::vector<uint8_t>(p.Data(), p.Data() + p.SendSize());
}

}  // namespace

// The two fields join as 5 | 0x2A << 3 = 0x155, so the first byte is 0x55 and the ninth bit lands
// in the second byte as 0x01. The closing byte is 9 % 8 = 1.
TEST(BitPacket, PacksLeastSignificantBitFirstAndClosesWithValidBitCount) {
    BitPacket p(16);
    ASSERT_TRUE(p.WriteBits(5, 3));
    ASSERT_TRUE(p.WriteBits(0x2A, 6));
    EXPECT_EQ(p.Data()[0], 0x55);
    EXPECT_EQ(p.Data()[1], 0x01);
    EXPECT_EQ(p.Length(), 9u);
    EXPECT_EQ(p.BitLength(), 9);
    ASSERT_TRUE(p.Finish());
    EXPECT_EQ(Sent(p), (std::vector<uint8_t>{0x55, 0x01, 0x01}));
    // A second Finish adds nothing.
    EXPECT_TRUE(p.Finish());
    EXPECT_EQ(p.SendSize(), 3u);

    auto r = BitPacket::FromBytes(p.Data(), 3);
    // The length comes from the size and the closing byte together: of 3 bytes one closes, one is
    // full and the last data byte holds 1 bit, giving 8 + 1 = 9.
    EXPECT_EQ(r->BitLength(), 9);
    uint32_t a = 0, b = 0;
    EXPECT_TRUE(r->ReadBits(&a, 3));
    EXPECT_TRUE(r->ReadBits(&b, 6));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 0x2Au);
    // The closing byte is not data.
    EXPECT_FALSE(r->ReadBits(&a, 1));
    EXPECT_TRUE(r->IsBad());
}

// A closing byte of 0 has two readings, told apart by the size. After data bytes it means the last
// one is full, so EF BE 00 holds 16 bits; alone it means a message with no bits, which is valid
// and not bad.
TEST(BitPacket, FullLastByteAndEmptyMessageRoundTrip) {
    BitPacket p(8);
    p.WriteBits(0xBEEF, 16);
    ASSERT_TRUE(p.Finish());
    EXPECT_EQ(Sent(p), (std::vector<uint8_t>{0xEF, 0xBE, 0x00}));
    EXPECT_EQ(BitPacket::FromBytes(p.Data(), 3)->BitLength(), 16);

    BitPacket empty(4);
    ASSERT_TRUE(empty.Finish());
    EXPECT_EQ(Sent(empty), (std::vector<uint8_t>{0x00}));
    auto r = BitPacket::FromBytes(empty.Data(), 1);
    EXPECT_EQ(r->BitLength(), 0);
    EXPECT_FALSE(r->IsBad());
}

// Capacity is given in bytes but used up in bits: 15 + 1 fill the 2 bytes exactly. The refused
// write leaves Length at 16 and sets the bad mark.
TEST(BitPacket, WritesUpToCapacityAndRefusesOneBitMore) {
    BitBuffer b(2);
    EXPECT_TRUE(b.WriteBits(0x7FFF, 15));
    EXPECT_TRUE(b.WriteBits(1, 1));
    EXPECT_FALSE(b.IsBad());
    EXPECT_FALSE(b.WriteBits(1, 1));
    EXPECT_TRUE(b.IsBad());
    EXPECT_EQ(b.Length(), 16u);

    // A plain BitBuffer has no closing byte, so both bytes count as data here and bit 15 is still
    // readable.
    BitBuffer r(b.Data(), 2);
    uint32_t v = 0;
    r.SetCursor(15);
    EXPECT_TRUE(r.ReadBits(&v, 1));
    EXPECT_EQ(v, 1u);
    v = 77;
    EXPECT_FALSE(r.ReadBits(&v, 1));
    EXPECT_EQ(v, 77u) << "a refused read leaves its output alone";
}

// Six zero bits at cursor 5 clear bits 5 to 10 across the byte border. Bits 0 to 4 survive as 0x1F
// and bits 11 to 15 as 0xF8, so a write must replace its own bits rather than just OR them in, and
// touch no others.
TEST(BitPacket, WriteLeavesNeighbouringBitsAlone) {
    BitBuffer b(2);
    b.WriteBits(0xFFFF, 16);
    b.SetCursor(5);
    b.WriteBits(0, 6);
    EXPECT_EQ(b.Data()[0], 0x1F);
    EXPECT_EQ(b.Data()[1], 0xF8);
}

TEST(BitPacket, AReusedPacketSendsWhatANewOneSendsAndAPatchedCountStays) {
    // A count written last into its place behind the cursor, as the
    // snapshots do; the earlier message's bits never reach the next one's
    // padding.
    auto write = [](BitPacket& p) {
        p.WriteBits(5, 3);
        const uint32_t countAt = p.Cursor();
        // Holds the place of the count with the same 5 bits that the later patch uses. A patch of
        // another width would overwrite the next field or leave part of this one.
        p.WriteBits(0, 5);
        p.WriteBits(0x1234, 13);
        const uint32_t end = p.Cursor();
        p.SetCursor(countAt);
        p.WriteBits(17, 5);
        // The cursor must return to the end before more is appended, otherwise the last bit would
        // land on top of the 13-bit field. The zero-width write that follows adds no bits.
        p.SetCursor(end);
        p.WriteBits(0, 0);
        p.WriteBits(1, 1);
        ASSERT_TRUE(p.Finish());
    };
    BitPacket fresh(64), reused(64);
    // Fills the first 32 bytes with ones. The message has 3 + 5 + 13 + 1 = 22 bits, so two padding
    // bits remain in its third byte, and leftovers there would make the two packets differ.
    for (int i = 0; i < 8; ++i) reused.WriteBits(0xFFFFFFFFu, 32);
    reused.Reset();
    write(fresh);
    write(reused);
    EXPECT_EQ(Sent(reused), Sent(fresh));
    const std::vector<uint8_t> bytes = Sent(reused);
    auto r = BitPacket::FromBytes(bytes.data(), bytes.size());
    uint32_t a = 0, count = 0, b = 0, c = 0;
    EXPECT_TRUE(r->ReadBits(&a, 3) && r->ReadBits(&count, 5) && r->ReadBits(&b, 13) && r->ReadBits(&c, 1));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(count, 17u);
    EXPECT_EQ(b, 0x1234u);
    EXPECT_EQ(c, 1u);
    EXPECT_FALSE(r->IsBad());
}

TEST(BitPacket, FieldsOfEveryWidthAtEveryOffsetRoundTripNearTheEnd) {
    // The last 8 bytes take the byte-by-byte path; every width and bit offset
    // crosses from one path to the other.
    for (int offset = 0; offset < 8; ++offset) {
        for (int n = 1; n <= 32; ++n) {
            BitPacket p(12);
            // The value is wider than the offset, so only its low bits may be written. At offset 0
            // this writes nothing, and the matching zero-width read below must still succeed.
            p.WriteBits(0x55, offset);
            // The width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
            const uint32_t value = 0xDEADBEEFu & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
            int written = 0;
            // The extra 8 bits keep room for the closing byte. With offset 7 and width 32 in 96
            // bits, writes start at 7 and 39; a third at 71 would need 71 + 32 + 8 = 111, so the
            // loop stops at two.
            while (p.Cursor() + static_cast<uint32_t>(n) + 8 <= p.Capacity() && p.WriteBits(value, n))
                ++written;
            ASSERT_TRUE(p.Finish());
            const std::vector<uint8_t> bytes = Sent(p);
            BitPacket r(0);
            r.AttachReceived(bytes.data(), bytes.size());
            uint32_t v = 0;
            ASSERT_TRUE(r.ReadBits(&v, offset));
            for (int i = 0; i < written; ++i) {
                ASSERT_TRUE(r.ReadBits(&v, n)) << offset << " " << n << " " << i;
                ASSERT_EQ(v, value) << offset << " " << n << " " << i;
            }
            EXPECT_FALSE(r.IsBad());
        }
    }
}

// After 12 of 16 bits, 8 more do not fit. The single bit written next would fit, yet the length
// stays -1: the failure sticks until Reset, so a message with a field missing from its middle
// cannot go out.
TEST(BitPacket, OverflowingMessageIsNeverSent) {
    BitPacket p(2);
    p.WriteBits(3, 12);
    EXPECT_FALSE(p.WriteBits(0xFF, 8));
    EXPECT_EQ(p.BitLength(), -1);
    p.WriteBits(1, 1);  // a later small write does not hide the loss
    EXPECT_EQ(p.BitLength(), -1);
    EXPECT_FALSE(p.Finish());
    EXPECT_EQ(p.SendSize(), 0u);

    // No room for the closing byte is refused too.
    BitPacket full(2);
    full.WriteBits(0xFFFF, 16);
    EXPECT_FALSE(full.Finish());
    EXPECT_EQ(full.SendSize(), 0u);

    // Reset makes the packet usable again and keeps its send options.
    p.SetReliable(true);
    p.Reset();
    p.WriteBits(1, 1);
    EXPECT_TRUE(p.Finish());
    EXPECT_EQ(p.SendOptions(), 1u);
}

TEST(BitPacket, FloatsKeepTheirBitPattern) {
    BitPacket p(32);
    // A negative zero and a subnormal number are the values that arithmetic or a flush to zero
    // would change. The check compares memory because -0.0f == 0.0f would hide a lost sign.
    const float values[3] = {-1234.5f, -0.0f, 3.0e-39f};
    p.WriteBits(1, 3);  // unaligned on purpose
    p.WriteFloats(values, 3);
    ASSERT_TRUE(p.Finish());
    auto r = BitPacket::FromBytes(p.Data(), p.SendSize());
    uint32_t skip;
    r->ReadBits(&skip, 3);
    float out[3];
    ASSERT_TRUE(r->ReadFloats(out, 3));
    EXPECT_EQ(std::memcmp(out, values, sizeof values), 0);
}

// A 5-bit length field counts to 31 at most, so 31 characters pass whole and 40 are cut to 31. A
// null text is written as an empty one.
TEST(BitPacket, TextsFitTheirLengthFieldOrAreCut) {
    const std::string name31(31, 'a');
    const std::string name40(40, 'b');
    BitPacket p(128);
    p.WriteString(name31.c_str(), 5);
    p.WriteString(name40.c_str(), 5);
    p.WriteString(nullptr, 5);
    p.WriteBits(0x5, 3);  // the field after the texts is still in step
    ASSERT_TRUE(p.Finish());
    auto r = BitPacket::FromBytes(p.Data(), p.SendSize());
    // Room for the 31 characters that the length field allows, plus the terminator.
    char buf[32];
    ASSERT_TRUE(r->ReadString(buf, sizeof buf, 5));
    EXPECT_EQ(std::string(buf), name31);
    ASSERT_TRUE(r->ReadString(buf, sizeof buf, 5));
    EXPECT_EQ(std::string(buf), std::string(31, 'b'));
    ASSERT_TRUE(r->ReadString(buf, sizeof buf, 5));
    EXPECT_EQ(std::string(buf), "");
    uint32_t tail = 0;
    ASSERT_TRUE(r->ReadBits(&tail, 3));
    EXPECT_EQ(tail, 5u);

    // A reader with a small buffer stays in step and keeps the terminator.
    auto small = BitPacket::FromBytes(p.Data(), p.SendSize());
    char four[4];
    // Only three characters and the terminator fit, but the other 28 must still be consumed, or
    // the next read would take text bits for a length.
    ASSERT_TRUE(small->ReadString(four, sizeof four, 5));
    EXPECT_STREQ(four, "aaa");
    ASSERT_TRUE(small->ReadString(buf, sizeof buf, 5));
    EXPECT_EQ(std::string(buf), std::string(31, 'b'));
}

TEST(BitPacket, TruncatedMessageReadsBad) {
    BitPacket p(64);
    p.WriteString("hello", 6);
    p.WriteBits(0x12345, 20);
    ASSERT_TRUE(p.Finish());
    const std::vector<uint8_t> bytes = Sent(p);
    // Cut the message short and close it with a plausible byte.
    for (size_t cut = 1; cut + 1 < bytes.size(); ++cut) {
        std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        // A 0 claims that each kept byte is full, the most generous reading of the cut. The
        // message needs 6 + 40 + 20 = 66 bits; cut at 8 bytes it offers 64, so after the text 18
        // bits remain for a 20-bit read. Nine bytes would hold everything, which is why the loop
        // ends before that.
        shortened.push_back(0);
        auto r = BitPacket::FromBytes(shortened.data(), shortened.size());
        char text[64];
        uint32_t v = 0;
        r->ReadString(text, sizeof text, 6);
        r->ReadBits(&v, 20);
        EXPECT_TRUE(r->IsBad()) << "cut at " << cut;
    }
}

TEST(BitPacket, ImpossibleClosingBytesAreBad) {
    struct Case {
        std::vector<uint8_t> bytes;
    };
    // In order: no closing byte at all, 3 bits claimed with no data byte to hold them, and two
    // counts outside 0 to 7.
    const Case cases[] = {{{}}, {{0x03}}, {{0xAA, 0x08}}, {{0xAA, 0xFF}}};
    for (const Case& c : cases) {
        auto r = BitPacket::FromBytes(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(r->IsBad());
        uint32_t v = 9;
        EXPECT_FALSE(r->ReadBits(&v, 1));
        EXPECT_EQ(v, 9u);
    }
}

// The angle, as a fraction of a full turn from 0 to 1, is scaled by 2^n - 1 and truncated, not
// rounded: three quarters of a turn in 8 bits is 191.25 and becomes 191. The vector's length does
// not matter along the axis, as 1.5 gives the same as 1.
TEST(BitPacket, DirectionsQuantiseToTheGoldenValues) {
    struct Case {
        float x, y;
        int n;
        uint32_t q;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 8, 0},      {1.5f, 0.0f, 8, 0}, {-1.0f, 0.0f, 8, 127},  // trunc(255 / 2)
        {-1.0f, 0.0f, 10, 511},                                              // trunc(1023 / 2)
        {0.0f, -1.0f, 8, 191},                                               // trunc(0.75 * 255)
        {0.0f, -1.0f, 12, 3071},                                             // trunc(0.75 * 4095)
        {0.0f, 1.0f, 8, 63},                                                 // trunc(0.25 * 255)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitPacket::QuantiseDirection(c.x, c.y, c.n), c.q) << c.x << "," << c.y << " n=" << c.n;
    }
    const float step = 6.2831855f / 255.0f;
    for (float a = 0.05f; a < 6.28f; a += 0.37f) {
        BitPacket p(8);
        p.WriteDirection(std::cos(a), std::sin(a), 8);
        ASSERT_TRUE(p.Finish());
        auto r = BitPacket::FromBytes(p.Data(), p.SendSize());
        float x = 0, y = 0;
        ASSERT_TRUE(r->ReadDirection(&x, &y, 8));
        // atan2 returns angles from -pi to pi, so negative ones are moved up a full turn to
        // compare with a.
        const float back = std::atan2(y, x) < 0 ? std::atan2(y, x) + 6.2831855f : std::atan2(y, x);
        // Truncation can lose nearly a whole step, about 0.0246 radians, so half a step would be
        // too strict a bound. The extra 1% covers float rounding.
        EXPECT_NEAR(back, a, step * 1.01f) << a;
    }
}

TEST(BitPacket, CopyToAppendsAtTheDestinationCursor) {
    BitBuffer src(2);
    src.WriteBits(0xABC, 12);
    BitBuffer dst(8);
    dst.WriteBits(0xFF, 8);
    // The source cursor stands at its end, yet its 12 bits are copied. They start at bit 8 of the
    // destination, so its second byte is 0xBC, the low byte of 0xABC.
    ASSERT_TRUE(src.CopyTo(dst));
    EXPECT_EQ(dst.Cursor(), 20u);
    EXPECT_EQ(dst.Length(), 20u);
    EXPECT_EQ(dst.Data()[1], 0xBC);
    BitBuffer tiny(1);
    EXPECT_FALSE(src.CopyTo(tiny));
}

TEST(BitPacket, MixedAppendsPatchesAndTextsMatchABitByBitModel) {
    // Appends, fields patched behind the cursor and texts, in a seeded mix
    // over buffers from one word to a few: whatever path each write takes,
    // the bytes sent and the values read back are those of a plain model.
    uint32_t seed = 7;
    auto next = [&](uint32_t range) {
        // Unsigned overflow wraps, so the sequence repeats on each run. The low 8 bits are dropped
        // because they have short periods in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int round = 0; round < 400; ++round) {
        const size_t capacity = 8 + next(32);
        BitPacket p(capacity);
        std::vector<int> bits;  // the model: one entry per bit written
        // Grows the model for appends and overwrites in place for patches, lowest bit first like
        // the packet.
        auto put = [&](uint32_t at, uint32_t value, int n) {
            if (bits.size() < at + n) bits.resize(at + n, 0);
            for (int i = 0; i < n; ++i) bits[at + i] = (value >> i) & 1;
        };
        std::vector<std::pair<uint32_t, int>> fields;  // where each appended field starts, width
        for (int op = 0; op < 40; ++op) {
            const uint32_t kind = next(10);
            // Seven kinds in ten append a number and two patch an earlier one. The rest write a
            // text, as does a patch drawn before any field exists.
            if (kind < 7) {
                const int n = static_cast<int>(next(33));
                const uint32_t value = seed & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
                if (p.Cursor() + n + 8 > p.Capacity()) break;
                const uint32_t at = p.Cursor();
                ASSERT_TRUE(p.WriteBits(value, n));
                put(at, value, n);
                // Only numbers are recorded, so patches never hit a text or its length, and each
                // patch reuses the width of its field.
                fields.emplace_back(at, n);
            } else if (kind < 9 && !fields.empty()) {
                const auto [at, n] = fields[next(static_cast<uint32_t>(fields.size()))];
                const uint32_t value = seed & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
                const uint32_t end = p.Cursor();
                p.SetCursor(at);
                ASSERT_TRUE(p.WriteBits(value, n));
                p.SetCursor(end);
                p.WriteBits(0, 0);
                put(at, value, n);
            } else {
                const std::string text(next(6), static_cast<char>('a' + next(26)));
                if (p.Cursor() + 5 + 8 * text.size() + 8 > p.Capacity()) break;
                const uint32_t at = p.Cursor();
                ASSERT_TRUE(p.WriteString(text.c_str(), 5));
                put(at, static_cast<uint32_t>(text.size()), 5);
                for (size_t i = 0; i < text.size(); ++i)
                    put(at + 5 + 8 * static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]), 8);
            }
        }
        ASSERT_EQ(p.BitLength(), static_cast<int32_t>(bits.size()));
        ASSERT_TRUE(p.Finish());
        const std::vector<uint8_t> bytes = Sent(p);
        // Bits are rounded up to whole bytes and the closing byte is added: 9 bits give 2 + 1 = 3.
        ASSERT_EQ(bytes.size(), (bits.size() + 7) / 8 + 1);
        for (size_t i = 0; i < bits.size(); ++i) ASSERT_EQ((bytes[i / 8] >> (i % 8)) & 1, bits[i]) << round;
        EXPECT_EQ(bytes.back(), bits.size() % 8);
        // Read back in pieces of every width up to the end, and one bit more.
        BitPacket r(0);
        r.AttachReceived(bytes.data(), bytes.size());
        uint32_t at = 0;
        while (at < bits.size()) {
            const int n = std::min(static_cast<int>(bits.size() - at), 1 + static_cast<int>(next(32)));
            uint32_t want = 0, got = 0;
            for (int i = 0; i < n; ++i) want |= static_cast<uint32_t>(bits[at + i]) << i;
            ASSERT_TRUE(r.ReadBits(&got, n));
            ASSERT_EQ(got, want) << round << " at " << at;
            at += static_cast<uint32_t>(n);
        }
        uint32_t v = 99;
        // The closing byte and any padding still follow in memory, but the bit count must stop
        // this read.
        EXPECT_FALSE(r.ReadBits(&v, 1));
        EXPECT_EQ(v, 99u);
        EXPECT_TRUE(r.IsBad());
    }
}
