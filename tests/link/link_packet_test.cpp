/*
 * Pins down the wire format of LinkPacket: header layout, size limits, bounded reads, key
 * scrambling, the checksum and the seal. Expected values are written out as bytes or worked out by
 * hand, so a change made alike to the writing and the reading side still fails here. Received
 * datagrams are simulated by copying bytes into ReceiveBuffer and passing their count to
 * ParseReceived, which has to succeed before the payload is read or opened.
 */
#include "link/link_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using gamelink::LinkPacket;

TEST(LinkPacket, HeaderIsTenLittleEndianBytes) {
    LinkPacket p;
    EXPECT_EQ(p.type, 0xFF);
    EXPECT_EQ(p.Size(), 10u);
    p.type = gamelink::kPacketUserData;
    p.flags = gamelink::kFlagReliable | gamelink::kFlagScrambled;
    p.sequence = 0x1234;
    p.ack = 60000;
    p.senderPort = 2222;
    p.AppendU32(0xA1B2C3D4);
    const uint8_t* d = p.Datagram();
    // Type and flags take a byte each, then come four 16-bit fields, low byte first: sequence
    // 0x1234 as 34 12, ack 60000 (0xEA60) as 60 EA, port 2222 (0x08AE) as AE 08, payload length 4
    // as 04 00. The appended number follows in the same order.
    const uint8_t expected[] = {127, 0x11, 0x34, 0x12, 0x60, 0xEA, 0xAE, 0x08, 4, 0, 0xD4, 0xC3, 0xB2, 0xA1};
    ASSERT_EQ(p.Size(), sizeof expected);
    EXPECT_EQ(std::memcmp(d, expected, sizeof expected), 0);

    LinkPacket r;
    // Parses the hand-written bytes, not p's output, so reading is checked independently of
    // writing.
    std::memcpy(r.ReceiveBuffer(), expected, sizeof expected);
    ASSERT_TRUE(r.ParseReceived(sizeof expected));
    EXPECT_EQ(r.sequence, 0x1234);
    EXPECT_EQ(r.ack, 60000);
    EXPECT_EQ(r.senderPort, 2222);
    uint32_t v = 0;
    ASSERT_TRUE(r.ReadU32(&v));
    EXPECT_EQ(v, 0xA1B2C3D4u);
    EXPECT_TRUE(r.AtEnd());
}

TEST(LinkPacket, ReceivedSizeMustMatchTheHeader) {
    struct Case {
        size_t declared, actual;
        bool ok;
    };
    // A datagram is accepted only if its size is the declared length plus 10. The pair 1401/1411
    // agrees but exceeds the payload limit, and 9 bytes can't hold a header.
    const Case cases[] = {{0, 10, true},      {4, 14, true},       {4, 13, false}, {4, 15, false},
                          {1400, 1410, true}, {1401, 1411, false}, {0, 9, false},  {0, 0, false}};
    for (const Case& c : cases) {
        LinkPacket p;
        uint8_t* b = p.ReceiveBuffer();
        // Zeroed flags make this a plain datagram, for which the 1,400-byte limit holds.
        std::memset(b, 0, LinkPacket::kMaxDatagram);
        b[8] = static_cast<uint8_t>(c.declared);
        b[9] = static_cast<uint8_t>(c.declared >> 8);
        EXPECT_EQ(p.ParseReceived(c.actual), c.ok) << c.declared << "/" << c.actual;
    }
}

TEST(LinkPacket, PayloadIsCappedAt1400Bytes) {
    LinkPacket p;
    std::vector<uint8_t> big(1400, 7);
    EXPECT_TRUE(p.Append(big.data(), big.size()));
    // Appends are all or nothing: with the payload full, a single byte, a text and a checksum are
    // each refused, and the length stays 1,400.
    EXPECT_FALSE(p.Append(big.data(), 1));
    EXPECT_FALSE(p.AppendText("x"));
    EXPECT_EQ(p.PayloadLength(), 1400);
    EXPECT_FALSE(p.AppendChecksum());
}

TEST(LinkPacket, ReadsStopAtThePayloadLength) {
    LinkPacket p;
    p.AppendU32(1);
    p.AppendU32(2);
    p.Reset();  // old bytes stay in the storage but are no longer payload
    p.AppendU32(3);
    uint32_t v = 0;
    EXPECT_TRUE(p.ReadU32(&v));
    EXPECT_EQ(v, 3u);
    v = 99;
    // A failed read leaves the output alone, which the 99 set beforehand shows.
    EXPECT_FALSE(p.ReadU32(&v));
    EXPECT_EQ(v, 99u);

    LinkPacket empty;
    EXPECT_STREQ(empty.ReadText(), "");
}

TEST(LinkPacket, TextWithoutTerminatorEndsInsideThePayload) {
    LinkPacket p;
    p.AppendText("one");
    p.Append("abc", 3);
    EXPECT_STREQ(p.ReadText(), "one");
    // No terminator follows "abc", so one takes the place of the last payload byte: c is lost, but
    // the string never runs past the payload.
    EXPECT_STREQ(p.ReadText(), "ab");
    EXPECT_TRUE(p.AtEnd());
    EXPECT_STREQ(p.ReadText(), "");
}

// XOR over zeros leaves the key stream itself, so the expected arrays are the four key bytes,
// repeated. They come from signed division, which rounds toward zero; for a negative key, shifting
// gives other bytes, such as FE FF FF FF for -2, and the two ends of a link would no longer
// understand each other.
TEST(LinkPacket, ScrambleUsesSignedKeyBytes) {
    uint8_t data[8] = {};
    LinkPacket::XorWithKey(data, 8, 0x01020304);
    const uint8_t positive[8] = {4, 3, 2, 1, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(data, positive, 8), 0);

    // -2 as a signed key: remainder -2 (0xFE), then -2/256 = 0 for the rest.
    uint8_t neg[5] = {};
    LinkPacket::XorWithKey(neg, 5, 0xFFFFFFFEu);
    const uint8_t negative[5] = {0xFE, 0, 0, 0, 0xFE};
    EXPECT_EQ(std::memcmp(neg, negative, 5), 0);
    // 0x80000001 (-2147483647): remainders -255, -255, -255, -127.
    uint8_t top[4] = {};
    // The quotients are -8388607, -32767 and -127. Cut to a byte, -255 is 0x01 and -127 is 0x81.
    LinkPacket::XorWithKey(top, 4, 0x80000001u);
    const uint8_t topBytes[4] = {0x01, 0x01, 0x01, 0x81};
    EXPECT_EQ(std::memcmp(top, topBytes, 4), 0);

    LinkPacket p;
    p.AppendText("scramble me");
    p.Scramble(0xDEADBEEF);
    EXPECT_TRUE(p.flags & gamelink::kFlagScrambled);
    EXPECT_STRNE(reinterpret_cast<const char*>(p.Payload()), "scramble me");
    p.Unscramble(0xDEADBEEF);
    EXPECT_FALSE(p.flags & gamelink::kFlagScrambled);
    EXPECT_STREQ(reinterpret_cast<const char*>(p.Payload()), "scramble me");
}

// Each byte counts as a signed value: a byte b >= 0x80 adds 256 less than its
// unsigned reading would. Differences between payloads of equal length cancel
// the seed and the addend: one byte at position i adds (b + A)(i + 1) + i.
TEST(LinkPacket, ChecksumTakesEachByteAsSigned) {
    struct Case {
        std::vector<uint8_t> a, b;
        int32_t difference;  // checksum(a) - checksum(b), worked out by hand
    };
    // Read as unsigned, the same bytes would give 254, 1, 508 and 128, so each case tells the two
    // readings apart.
    const Case cases[] = {
        {{0xFF}, {0x01}, -2},                // -1 against 1
        {{0x80}, {0x7F}, -255},              // -128 against 127
        {{0x00, 0xFF}, {0x00, 0x01}, -4},    // second position weighs 2
        {{0x90, 0x10}, {0x10, 0x10}, -128},  // -112 against 16
    };
    for (const Case& k : cases) {
        // The subtraction wraps modulo 2^32; the cast below turns the result back into a small
        // signed number.
        const uint32_t d =
            LinkPacket::ChecksumOf(k.a.data(), k.a.size()) - LinkPacket::ChecksumOf(k.b.data(), k.b.size());
        EXPECT_EQ(static_cast<int32_t>(d), k.difference) << int(k.a[0]) << " " << int(k.a.back());
    }
}

TEST(LinkPacket, ChecksumRoundTripsAndCatchesAnyFlippedByte) {
    LinkPacket p;
    const char msg[] = "a reliable game message";
    p.Append(msg, sizeof msg);
    ASSERT_TRUE(p.AppendChecksum());
    // sizeof msg counts the terminating zero, so 24 bytes of message are followed by 4 of
    // checksum.
    EXPECT_EQ(p.PayloadLength(), sizeof msg + 4);
    std::vector<uint8_t> sent(p.Payload(), p.Payload() + p.PayloadLength());

    LinkPacket ok;
    ok.Append(sent.data(), sent.size());
    ASSERT_TRUE(ok.VerifyChecksum());
    // A successful check also strips the checksum, leaving just the message.
    EXPECT_EQ(ok.PayloadLength(), sizeof msg);
    EXPECT_EQ(std::memcmp(ok.Payload(), msg, sizeof msg), 0);

    for (size_t i = 0; i < sent.size(); ++i) {
        LinkPacket bad;
        bad.Append(sent.data(), sent.size());
        // Flipping this bit changes a message byte by 32 either way, so the sum moves by 32 times
        // its position, at most 768 here, and can't wrap back to the same value. In the last four
        // bytes the stored checksum itself changes.
        bad.Payload()[i] ^= 0x20;
        EXPECT_FALSE(bad.VerifyChecksum()) << "byte " << i;
    }
    LinkPacket tooShort;
    tooShort.Append("abc", 3);
    EXPECT_FALSE(tooShort.VerifyChecksum());
}

// The seal against a datagram built by an independent implementation of the
// same cipher: user data 05 55 01 01, reliable, sequence 1, sender port 4000,
// packet number 1, key 32 bytes of 0x42, the 10-byte header as associated data.
TEST(LinkPacket, SealMatchesAnIndependentlyBuiltDatagram) {
    const std::vector<uint8_t> wire = {0x7f, 0x21, 0x01, 0x00, 0x00, 0x00, 0xa0, 0x0f, 0x18, 0x00, 0x23, 0x95,
                                       0x83, 0x45, 0x01, 0x00, 0x00, 0x00, 0xe1, 0x43, 0x40, 0xe0, 0x65, 0x6c,
                                       0xf7, 0xd8, 0x50, 0x01, 0x5d, 0xe9, 0x09, 0x23, 0x9e, 0xb8};
    uint8_t key[32];
    std::memset(key, 0x42, sizeof key);
    LinkPacket out;
    out.type = gamelink::kPacketUserData;
    out.flags = gamelink::kFlagReliable;
    out.sequence = 1;
    out.senderPort = 4000;
    const uint8_t body[] = {0x05, 0x55, 0x01, 0x01};
    out.Append(body, sizeof body);
    // Every header field is set before sealing, because the header is authenticated too; a later
    // change would make Open fail.
    ASSERT_TRUE(out.Seal(key, 1));
    // The 34 bytes are 10 of header, 4 of body and 20 added by the seal.
    ASSERT_EQ(out.Size(), wire.size());
    EXPECT_EQ(std::memcmp(out.Datagram(), wire.data(), wire.size()), 0);

    LinkPacket in;
    std::memcpy(in.ReceiveBuffer(), wire.data(), wire.size());
    ASSERT_TRUE(in.ParseReceived(wire.size()));
    uint32_t number = 0;
    ASSERT_TRUE(in.Open(key, &number));
    EXPECT_EQ(number, 1u);
    // Open takes off the seal's flag as well as its bytes, so the packet looks as it did before
    // sealing.
    EXPECT_EQ(in.flags, gamelink::kFlagReliable);
    ASSERT_EQ(in.PayloadLength(), sizeof body);
    EXPECT_EQ(std::memcmp(in.Payload(), body, sizeof body), 0);
}

// A sealed datagram may carry a full payload: its limit counts the seal's
// bytes on top of the 1400, and no more; an unsealed one stops at 1400.
TEST(LinkPacketSeal, FullPayloadFitsSealedAndNothingBeyond) {
    const uint8_t key[32] = {9, 8, 7};
    LinkPacket p;
    p.type = gamelink::kPacketUserData;
    std::vector<uint8_t> bytes(LinkPacket::kMaxPayload, 0x5C);
    ASSERT_TRUE(p.Append(bytes.data(), bytes.size()));
    ASSERT_TRUE(p.Seal(key, 1));
    // The largest datagram is thus 10 + 1400 + 20 = 1430 bytes.
    ASSERT_EQ(p.Size(), LinkPacket::kMaxDatagram);
    std::vector<uint8_t> wire(p.Datagram(), p.Datagram() + p.Size());

    LinkPacket in;
    std::memcpy(in.ReceiveBuffer(), wire.data(), wire.size());
    ASSERT_TRUE(in.ParseReceived(wire.size()));
    uint32_t number = 0;
    ASSERT_TRUE(in.Open(key, &number));
    EXPECT_EQ(in.PayloadLength(), LinkPacket::kMaxPayload);

    struct Case {
        const char* what;
        uint8_t flags;
        size_t payload;
        bool parses;
    };
    // The same 1,420-byte payload parses with the sealed flag and fails without it, so the larger
    // limit depends on the flag alone.
    const Case cases[] = {
        {"sealed, full", gamelink::kFlagSealed, LinkPacket::kMaxPayload + LinkPacket::kSealBytes, true},
        {"sealed, one over", gamelink::kFlagSealed, LinkPacket::kMaxPayload + LinkPacket::kSealBytes + 1,
         false},
        {"plain, full", 0, LinkPacket::kMaxPayload, true},
        {"plain, one over", 0, LinkPacket::kMaxPayload + 1, false},
        {"plain, a seal's worth over", 0, LinkPacket::kMaxPayload + LinkPacket::kSealBytes, false},
    };
    for (const Case& c : cases) {
        LinkPacket q;
        uint8_t* b = q.ReceiveBuffer();
        std::memset(b, 0, LinkPacket::kMaxDatagram);
        b[0] = gamelink::kPacketUserData;
        b[1] = c.flags;
        b[8] = static_cast<uint8_t>(c.payload);
        b[9] = static_cast<uint8_t>(c.payload >> 8);
        const size_t size = LinkPacket::kHeaderSize + c.payload;
        // The size is compared first, so ParseReceived is never told of more bytes than the buffer
        // is known to hold. Only the sealed case one over, at 1,431 bytes, stops there; the
        // oversized plain ones reach the parser and must be refused by it.
        EXPECT_EQ(size <= LinkPacket::kMaxDatagram && q.ParseReceived(size), c.parses) << c.what;
    }
}
