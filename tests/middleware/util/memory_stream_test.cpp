/*
 * Pins the bit layout and the error rules of the memory stream. Fields are packed from the lowest
 * bit of each byte upwards, and one position serves both reading and writing, so tests move it
 * back to 0 before they read. A failed operation returns 0 and sets an error code that later
 * successes do not clear: 1 when the buffer is too short, 3 when a string is too long to write, 4
 * when a stored length and its text disagree. Sizes passed in are bytes, while positions and
 * lengths are bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/util/gut_stream.h"

TEST(GUtMemoryStreamTest, IntFieldIsBitExact) {
    GUtMemoryStream s(8);
    EXPECT_EQ(s.WriteInt(0x1234, 16), 1);
    EXPECT_EQ(s.Position(), 28u);
    // Read as one little-endian word this is 0x0A246880: three zero bits, 16 in the next six,
    // 0x1234 in bits 9 to 24 and 5 in the last three. That makes 3 + 6 + 16 + 3 = 28 bits.
    const uint8_t expected[] = {0x80, 0x68, 0x24, 0x0A};
    EXPECT_EQ(std::memcmp(s.Buffer(), expected, 4), 0);
    s.SetPosition(0);
    int32_t v = 0;
    EXPECT_EQ(s.ReadInt(v, 16), 1);
    EXPECT_EQ(v, 0x1234);
    EXPECT_EQ(s.Error(), 0);
}

TEST(GUtMemoryStreamTest, RawFieldsReplaceOnlyTheirBits) {
    GUtMemoryStream s(4);
    std::memset(s.Buffer(), 0xFF, 4);
    s.SetPosition(3);
    s.WriteBits(0, 10);  // bits 3..12
    // Bits 0 to 2 lie before the field and survive, giving 0x07. In the next byte bits 8 to 12 are
    // cleared and 13 to 15 stay, giving 0xE0.
    EXPECT_EQ(s.Buffer()[0], 0x07);
    EXPECT_EQ(s.Buffer()[1], 0xE0);
    EXPECT_EQ(s.Buffer()[2], 0xFF);
    EXPECT_EQ(s.Length(), 13u);
}

// Reads must repeat the order and widths of the writes, because the fields do not describe
// themselves to the caller.
TEST(GUtMemoryStreamTest, RoundTripsEveryFieldKind) {
    GUtMemoryStream s(256);
    s.WriteInt(-7, 32);
    s.WriteInt(1023, 10);
    s.WriteFloat(-2.75f, 32);
    s.WriteString("", 32);
    s.WriteString("\xA4\x40 lobby", 32);
    s.WriteInt(5, 3);
    ASSERT_EQ(s.Error(), 0);
    s.SetPosition(0);
    int32_t a = 0, b = 0, c = 0;
    float f = 0;
    // Starts with text in it, to show that reading an empty string replaces the old value.
    GUtString e("junk"), t;
    EXPECT_EQ(s.ReadInt(a, 32), 1);
    EXPECT_EQ(s.ReadInt(b, 10), 1);
    EXPECT_EQ(s.ReadFloat(f, 32), 1);
    EXPECT_EQ(s.ReadString(e, 32), 1);
    EXPECT_EQ(s.ReadString(t, 32), 1);
    EXPECT_EQ(s.ReadInt(c, 3), 1);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 1023);
    // Exact comparison is fine, as -2.75 has an exact binary form.
    EXPECT_EQ(f, -2.75f);
    EXPECT_STREQ(e.CStr(), "");
    EXPECT_STREQ(t.CStr(), "\xA4\x40 lobby");
    EXPECT_EQ(c, 5);
    EXPECT_EQ(s.Error(), 0);
}

TEST(GUtMemoryStreamTest, StringLayoutAndEmptyString) {
    GUtMemoryStream s(8);
    // The length counts the closing zero, so an empty string has length 1. Two unused bits pad the
    // 14 header bits up to byte 2, where the characters start.
    s.WriteString("", 32);
    // tag 3 (bits 0-2), length 1 (bits 3-13), zero byte at byte 2, marker 5 at bits 24-26.
    const uint8_t expected[] = {0x0B, 0x00, 0x00, 0x05};
    EXPECT_EQ(std::memcmp(s.Buffer(), expected, 4), 0);
    EXPECT_EQ(s.Position(), 27u);
}

TEST(GUtMemoryStreamTest, NarrowerWidthsZeroExtendAndMismatchedWidthsReadWrongSilently) {
    GUtMemoryStream s(16);
    // Eight bits of -1 are 0xFF, and reading does not extend the sign, so 255 comes back. A
    // negative number survives only at the full 32 bits.
    s.WriteInt(-1, 8);
    s.WriteInt(0x1234, 16);
    s.SetPosition(0);
    int32_t v = 0;
    s.ReadInt(v, 8);
    EXPECT_EQ(v, 255);
    // Reading 16 bits as 12 gives a wrong value with no error, so both sides must agree on the
    // width.
    s.ReadInt(v, 12);
    EXPECT_NE(v, 0x1234);
    EXPECT_EQ(s.Error(), 0);
}

// A write may end exactly at the buffer's last bit, 4 + 12 = 16, but a read must end before it. A
// buffer that is to be read back therefore needs at least one spare bit.
TEST(GUtMemoryStreamTest, LastBitIsWritableButNotReadable) {
    GUtMemoryStream s(2);
    s.SetPosition(4);
    EXPECT_EQ(s.WriteBits(0xABC, 12), 1);
    s.SetPosition(4);
    uint32_t v = 0;
    EXPECT_EQ(s.ReadBits(v, 12), 0);
    EXPECT_EQ(s.Error(), 1);
    EXPECT_EQ(s.Position(), 4u);
}

// An error stays set while later operations still run, so a caller can do a series of them and
// check Error once at the end.
TEST(GUtMemoryStreamTest, OverflowAndShortReadsAreStickyErrors) {
    GUtMemoryStream s(2);
    EXPECT_EQ(s.WriteInt(1, 16), 0);  // 28 bits do not fit in 16
    EXPECT_EQ(s.Error(), 1);
    EXPECT_EQ(s.WriteBits(1, 1), 1);  // later operations still run
    EXPECT_EQ(s.Error(), 1);

    GUtMemoryStream empty(0);
    int32_t v = 99;
    EXPECT_EQ(empty.ReadInt(v, 8), 0);
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(v, 99);
    EXPECT_EQ(empty.Error(), 1);
    GUtMemoryStream negative(-4);
    EXPECT_EQ(negative.Buffer(), nullptr);
    EXPECT_EQ(negative.WriteBits(1, 1), 0);
}

TEST(GUtMemoryStreamTest, StringLimits) {
    GUtMemoryStream s(4096);
    // 1023 characters and the closing zero make 1024, the longest string that is accepted.
    EXPECT_EQ(s.WriteString(std::string(1023, 'a').c_str(), 32), 1);
    const uint32_t before = s.Position();
    EXPECT_EQ(s.WriteString(std::string(1024, 'a').c_str(), 32), 0);
    EXPECT_EQ(s.Error(), 3);
    EXPECT_EQ(s.Position(), before + 3);  // the tag stays written

    GUtMemoryStream small(6);  // 3 + 11 bits, then bytes 2..5 hold at most 4 bytes
    // Four characters need five bytes with the closing zero, one more than there is room for.
    EXPECT_EQ(small.WriteString("abcd", 32), 0);
    EXPECT_EQ(small.Error(), 1);
}

// Strings whose length field disagrees with the bytes behind it must be rejected without touching
// the output. The declared length counts the closing zero, which has to be the first zero and sit
// exactly at the end.
TEST(GUtMemoryStreamTest, HostileStringsAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int error;
    };
    // tag 3 and length L packed as (L << 3) | 3 in the first 14 bits.
    auto header = [](int length) {
        // Low byte first: length 2000 gives 16003, or 0x3E83, stored as 0x83 0x3E. It fits because
        // the length field has 11 bits and holds up to 2047.
        const uint32_t v = (static_cast<uint32_t>(length) << 3) | 3u;
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    };
    std::vector<Case> cases;
    {
        auto b = header(4);
        b.insert(b.end(), {'a', 0, 'c', 0, 0});  // an earlier zero than the length says
        cases.push_back({"early zero", b, 4});
    }
    {
        auto b = header(3);
        b.insert(b.end(), {'a', 'b', 'c', 'd', 0, 0});  // no zero where the length says
        cases.push_back({"late zero", b, 4});
    }
    {
        auto b = header(2000);
        b.insert(b.end(), {'a', 'b', 'c', 'd'});  // no zero before the buffer ends
        cases.push_back({"unterminated", b, 1});
    }
    {
        // Length 0 cannot come from a writer, since even an empty string counts its zero.
        auto b = header(0);
        b.insert(b.end(), {0, 0});
        cases.push_back({"length zero", b, 4});
    }
    for (Case& c : cases) {
        GUtMemoryStream s;
        // The stream borrows the bytes, which stay owned by the case; the Detach at the end of the
        // pass lets go of them.
        s.Attach(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        GUtString out("keep");
        EXPECT_EQ(s.ReadString(out, 32), 0) << c.name;
        EXPECT_EQ(s.Error(), c.error) << c.name;
        EXPECT_STREQ(out.CStr(), "keep") << c.name;
        s.Detach();
    }
}

TEST(GUtMemoryStreamTest, AttachDetachAndOwnership) {
    GUtMemoryStream s(16);  // owned buffer: attaching over it must not leak
    // As large as the size that Attach cuts its argument down to, so the stream never reaches past
    // the array.
    static uint8_t big[65536];
    s.Attach(big, 0xFFFFFFFFu);
    EXPECT_EQ(s.SizeBytes(), 65536u);
    EXPECT_EQ(s.Detach(), big);
    EXPECT_EQ(s.Buffer(), nullptr);
    EXPECT_EQ(s.SizeBits(), 0u);

    GUtMemoryStream owner(8);
    std::unique_ptr<GUtBufferHolder> holder;
    // Ownership of the buffer moves into the holder, which keeps the returned pointer valid.
    // Without a holder, as with owner2, an owned buffer is freed and null is returned.
    uint8_t* kept = owner.Detach(&holder);
    ASSERT_NE(kept, nullptr);
    kept[7] = 1;  // still alive through the holder
    GUtMemoryStream owner2(8);
    EXPECT_EQ(owner2.Detach(), nullptr);  // freed, never handed out dangling
}

TEST(GUtMemoryStreamTest, CopyToAppendsAtTheDestinationByte) {
    GUtMemoryStream src(4);
    src.WriteBits(0xABCD, 16);
    GUtMemoryStream dst(8);
    dst.WriteBits(0x7, 3);
    // The three bits written end at position 3, so aligning moves on to bit 8 and the copy fills
    // bytes 1 and 2, low byte first.
    ASSERT_EQ(dst.AlignToByte(), 1);
    EXPECT_EQ(src.CopyTo(dst), 1);
    EXPECT_EQ(dst.Buffer()[1], 0xCD);
    EXPECT_EQ(dst.Buffer()[2], 0xAB);
    EXPECT_EQ(dst.Position(), 24u);
    EXPECT_EQ(dst.Length(), 24u);

    GUtMemoryStream full(2);  // data fills the whole source: no byte after it exists
    full.WriteBits(0xFFFF, 16);
    GUtMemoryStream fits(2);
    EXPECT_EQ(full.CopyTo(fits), 1);

    GUtMemoryStream tiny(1);
    EXPECT_EQ(src.CopyTo(tiny), 0);
    // When the target is too small the error is set on the source, so a caller has to check the
    // stream it copied from.
    EXPECT_EQ(src.Error(), 1);
    EXPECT_EQ(tiny.Error(), 0);
}

TEST(GUtMemoryStreamTest, AlignToByte) {
    GUtMemoryStream s(2);
    s.SetPosition(3);
    EXPECT_EQ(s.AlignToByte(), 1);
    EXPECT_EQ(s.Position(), 8u);
    // An aligned position at the very end of the buffer still counts as success.
    EXPECT_EQ(s.AlignToByte(), 1);
}
