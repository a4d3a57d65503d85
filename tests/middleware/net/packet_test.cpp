/*
 * Checks packets and their cipher entirely in memory, with no socket involved. The plain tests pin
 * the 20-byte header, the slicing of a payload into fragments and the rebuilding from them. The
 * cipher tests seal packets with one GNwCipher and open them with a second built from the same
 * settings. Both generators move on as packets are handled, and Decrypt also updates the caller's
 * last-sequence variable, so the order of Encrypt and Decrypt calls is part of each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "middleware/net/gnw_packet.h"
#include "test_support.h"

namespace {
// Payload byte i is fill + 7 * i, cut to 8 bits: fill 3 gives 3, 10, 17 and so on. The pattern
// repeats only after 256 bytes, so blocks 400 bytes apart differ and a misplaced fragment shows
// up.
std::unique_ptr<GNwPacket> MakePacket(uint32_t payload, uint8_t fill = 0) {
    auto p = std::make_unique<GNwPacket>(static_cast<int32_t>(payload));
    for (uint32_t i = 0; i < payload; ++i) p->Payload()[i] = static_cast<uint8_t>(fill + i * 7);
    return p;
}

// A copy of a packet's bytes as a new packet (what a receiver holds).
std::unique_ptr<GNwPacket> Copy(const GNwPacket& p) {
    auto c = std::make_unique<GNwPacket>(static_cast<int32_t>(p.PayloadLength()));
    // Size() covers header and payload, so the header of the new packet is overwritten too. Tests
    // need such copies because Decrypt works in place.
    std::memcpy(c->Data(), p.Data(), p.Size());
    return c;
}
}  // namespace

TEST(GNwPacketTest, HeaderFieldsAreLittleEndianAtTheirOffsets) {
    GNwPacket empty(0);
    EXPECT_EQ(empty.Size(), 20);
    EXPECT_EQ(empty.Data()[0], 20);
    EXPECT_EQ(empty.Type(), PT_DUMMY);
    EXPECT_EQ(empty.FragmentCount(), 1);

    GNwPacket p(10);
    p.SetSizeCheck(0x11223344);
    p.SetChecksum(0x55667788);
    p.SetSequence(0x99AA);
    p.SetType(0x85);
    p.SetDeadline(255);
    p.SetMessageId(0xBBCC);
    p.SetFragmentCount(3);
    p.SetFragmentIndex(2);
    p.SetFragmentUnit(0xDDEE);
    // The size comes first, low byte first: 20 header bytes + 10 payload bytes = 30, 0. The size
    // check 0x11223344 then lies in memory as 44 33 22 11.
    const uint8_t expected[20] = {30,   0,    0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
                                  0xAA, 0x99, 0x85, 255,  0xCC, 0xBB, 3,    2,    0xEE, 0xDD};
    EXPECT_EQ(std::memcmp(p.Data(), expected, 20), 0);
    // Type 0x85 gives channel 5, so the top bit of the type is not part of the channel number.
    EXPECT_EQ(p.Channel(), 5);
    EXPECT_EQ(p.Data()[30], 255);  // guard byte after the payload
    // SetSize takes the payload length, while Size() includes the header: 4 + 20 = 24.
    EXPECT_TRUE(p.SetSize(4));
    EXPECT_EQ(p.Size(), 24);
    EXPECT_FALSE(p.SetSize(11));  // beyond the buffer: refused
    EXPECT_EQ(p.Size(), 24);

    // A length of -1 makes a packet without a buffer; Size() must then answer 0, as there is no
    // header to read.
    GNwPacket view(-1);
    EXPECT_FALSE(view.HasBuffer());
    EXPECT_EQ(view.Size(), 0);
}

TEST(GNwPacketTest, SliceAndReassembleInAnyOrder) {
    auto p = MakePacket(1000, 3);
    p->SetType(PT_GUARANTEED_ORDERED);
    // 1000 bytes in units of 400 make 400 + 400 + 200.
    ASSERT_EQ(p->Slice(400), 3);
    EXPECT_EQ(p->Slice(400), -1);  // fragments already queued
    std::vector<std::unique_ptr<GNwPacket>> frags;
    while (auto f = p->PopFragment()) frags.push_back(std::move(f));
    ASSERT_EQ(frags.size(), 3u);
    const uint32_t sizes[] = {400, 400, 200};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frags[i]->PayloadLength(), sizes[i]);
        EXPECT_EQ(frags[i]->FragmentCount(), 3);
        EXPECT_EQ(frags[i]->FragmentIndex(), i);
        // The last fragment also carries the full unit of 400, not its own 200 bytes, so its place
        // can be worked out as 2 * 400 = 800 even when it arrives first.
        EXPECT_EQ(frags[i]->FragmentUnit(), 400);
        EXPECT_EQ(frags[i]->Channel(), PT_GUARANTEED_ORDERED);
    }
    // Must start sorted, or next_permutation would stop before all six orders were tried.
    std::vector<int> order = {0, 1, 2};
    do {
        // Room is needed for count * unit = 1200 bytes, since the true total is unknown until the
        // last fragment is in.
        GNwPacket whole(3 * 400);
        ASSERT_TRUE(whole.InitFromFirstFragment(*frags[static_cast<size_t>(order[0])]));
        int r = 0;
        // The fragment used for the setup is added here as well, because InitFromFirstFragment
        // prepares the packet without storing a fragment. The last call returns 1 for a complete
        // packet.
        for (int i : order) r = whole.AddFragment(*frags[static_cast<size_t>(i)]);
        EXPECT_EQ(r, 1);
        // 20 + 1000: the size follows the bytes received, not the 1200 reserved.
        EXPECT_EQ(whole.Size(), 1020);
        EXPECT_EQ(std::memcmp(whole.Payload(), p->Payload(), 1000), 0);
        EXPECT_EQ(whole.AddFragment(*frags[0]), 0);  // already received
    } while (std::next_permutation(order.begin(), order.end()));

    EXPECT_EQ(MakePacket(9 * 10)->Slice(10), -1);  // more than 8 fragments
    EXPECT_EQ(MakePacket(10)->Slice(0), -1);
}

TEST(GNwPacketTest, HostileFragmentsAreRefused) {
    // Lets header fields contradict each other and the real payload length, which Slice would not
    // produce.
    auto frag = [](uint8_t count, uint8_t index, uint16_t unit, uint32_t payload) {
        auto f = MakePacket(payload);
        f->SetFragmentCount(count);
        f->SetFragmentIndex(index);
        f->SetFragmentUnit(unit);
        return f;
    };
    GNwPacket whole(3 * 100);
    // A first fragment announcing what the packet cannot hold.
    EXPECT_FALSE(whole.InitFromFirstFragment(*frag(9, 0, 10, 10)));
    EXPECT_FALSE(whole.InitFromFirstFragment(*frag(0, 0, 10, 10)));
    EXPECT_FALSE(whole.InitFromFirstFragment(*frag(4, 0, 100, 100)));  // 400 > 300
    // 8 * 65535 = 524280 does not fit in 16 bits and is far beyond 65515, the largest payload
    // whose total with the header still does (65535).
    EXPECT_FALSE(GNwPacket(65515).InitFromFirstFragment(*frag(8, 0, 65535, 10)));
    ASSERT_TRUE(whole.InitFromFirstFragment(*frag(3, 0, 100, 100)));
    EXPECT_EQ(whole.AddFragment(*frag(3, 3, 100, 100)), 0);   // index equals the count
    EXPECT_EQ(whole.AddFragment(*frag(3, 1, 100, 101)), -1);  // payload larger than its unit
    EXPECT_EQ(whole.AddFragment(*frag(2, 1, 100, 100)), -1);  // another count
    EXPECT_EQ(whole.AddFragment(*frag(3, 1, 90, 90)), -1);    // another unit
    // Neither the accepted setup nor the four rejected fragments may count as received data.
    EXPECT_EQ(whole.ReceivedFragments(), 0);
}

// Gives each test a fresh sender and receiver at the same starting position, and captures the log
// so that rejection messages can be searched.
class GNwCipherTest : public ::testing::Test {
  protected:
    void SetUp() override { mwtest::StartCapture(); }
    void TearDown() override { mwtest::StopCapture(); }
    GNwCipher send_{GNwGetCipherSettings().udp};
    GNwCipher recv_{GNwGetCipherSettings().udp};

    // Enciphers a packet numbered seq with its own payload pattern.
    std::unique_ptr<GNwPacket> Sealed(uint16_t seq, uint32_t payload = 37) {
        auto p = MakePacket(payload, static_cast<uint8_t>(seq));
        p->SetType(PT_GUARANTEED_ORDERED);
        p->SetSequence(seq);
        // Moves send_ on even if the caller drops the packet, so the order of Sealed calls fixes
        // the generator position of each one. EXPECT is used because ASSERT cannot leave a
        // function that returns a value.
        EXPECT_EQ(p->Encrypt(send_), 1);
        return p;
    }
};

TEST_F(GNwCipherTest, RoundTripRestoresEveryByte) {
    for (uint32_t len : {0u, 1u, 3u, 4u, 5u, 100u}) {
        GNwCipher s(GNwGetCipherSettings().tcp), r(GNwGetCipherSettings().tcp);
        s.SetSeeds(1234);
        r.SetSeeds(1234);
        // -1 means nothing received yet; it must differ from 0, which is a valid sequence number.
        int32_t last = -1;
        for (uint16_t seq = 0; seq < 3; ++seq) {
            auto p = MakePacket(len, static_cast<uint8_t>(seq));
            p->SetType(PT_GUARANTEED_URGENT);
            p->SetDeadline(9);
            p->SetSequence(seq);
            auto plain = Copy(*p);
            ASSERT_EQ(p->Encrypt(s), 1);
            if (len >= 4) {
                EXPECT_NE(std::memcmp(p->Payload(), plain->Payload(), len), 0);
            }
            ASSERT_EQ(p->Decrypt(r, last, 1), 1) << len;
            EXPECT_EQ(last, seq);
            // Skips the size, size check and checksum (2 + 4 + 4 bytes): Encrypt fills in the two
            // checks, so they differ from the plain copy.
            EXPECT_EQ(std::memcmp(p->Data() + 10, plain->Data() + 10, p->Size() - 10u), 0);
        }
    }
}

TEST_F(GNwCipherTest, DuplicatesPeeksAndGaps) {
    int32_t last = -1;
    auto p0 = Sealed(0);
    auto copy = Copy(*p0);
    auto peek = Copy(*p0);
    EXPECT_EQ(peek->Decrypt(recv_, last, 0), 1);  // a look changes nothing
    EXPECT_EQ(last, -1);
    EXPECT_EQ(p0->Decrypt(recv_, last, 1), 1);
    EXPECT_EQ(copy->Decrypt(recv_, last, 1), 0);
    EXPECT_NE(mwtest::Captured().find("GNwPacket::Decrypt(), duplicated packet received\n"),
              std::string::npos);

    for (uint16_t s = 1; s <= 10; ++s) {
        auto p = Sealed(s);
        ASSERT_EQ(p->Decrypt(recv_, last, 1), 1);
    }
    // Both results are thrown away, but send_ has moved past them; recv_ must skip two positions
    // to open packet 13.
    Sealed(11);
    Sealed(12);  // lost on the way
    auto p13 = Sealed(13);
    EXPECT_EQ(p13->Decrypt(recv_, last, 1), 1);
    EXPECT_EQ(last, 13);
}

TEST_F(GNwCipherTest, SequenceWrapAndOutOfOrder) {
    // Run both ends up to the wrap point.
    int32_t last = 65529;
    // Numbers run from 0 to 65529, so 65530 steps put both ends where packet 0 comes next.
    send_.Advance(65530);
    recv_.Advance(65530);
    auto old = Sealed(65000);  // enciphered at the same generator position as packet 0 would be
    send_.RestoreFirst();      // undo: packet 0 takes that position
    auto p0 = Sealed(0);
    EXPECT_EQ(p0->Decrypt(recv_, last, 1), 1);
    EXPECT_EQ(last, 0);
    // A separate variable is needed, as last is now 0. Against 65529 the number 65000 lies behind,
    // and recv_ has already moved past its position.
    int32_t lastHigh = 65529;
    EXPECT_EQ(old->Decrypt(recv_, lastHigh, 1), 0);
    EXPECT_NE(mwtest::Captured().find("GNwPacket::Encounter an out-of-order packet, undecryptable\n"),
              std::string::npos);
}

TEST_F(GNwCipherTest, EverySingleBitFlipFailsAndLeavesTheStateAlone) {
    auto sealed = Sealed(0, 24);
    // 24 + 20 = 44 bytes give 352 bits. Bit 13, for example, is mask 0x20 in byte 1.
    const uint32_t bits = sealed->Size() * 8u;
    for (uint32_t bit = 0; bit < bits; ++bit) {
        auto p = Copy(*sealed);
        p->Data()[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        GNwCipher r(GNwGetCipherSettings().udp);
        int32_t last = -1;
        EXPECT_EQ(p->Decrypt(r, last, 1), 0) << "bit " << bit;
        EXPECT_EQ(last, -1);
        // recv_ is not used inside the loop, so it serves as the reference for an unmoved
        // generator.
        EXPECT_EQ(r.A().state, recv_.A().state);
        EXPECT_EQ(r.B().state, recv_.B().state);
    }
    int32_t last = -1;
    EXPECT_EQ(Copy(*sealed)->Decrypt(recv_, last, 1), 1);
}

TEST_F(GNwCipherTest, KeysAreASettingBothEndsMustShare) {
    const GNwCipherSettings saved = GNwGetCipherSettings();
    GNwCipherSettings own = saved;
    own.udp.addendA ^= 0x5A5A5A5A;
    GNwSetCipherSettings(own);
    GNwCipher other(GNwGetCipherSettings().udp);
    // The settings are shared by the whole process and must be put back before other ciphers are
    // built. The cipher named other keeps the changed key it was constructed with.
    GNwSetCipherSettings(saved);
    auto p = Sealed(0);
    int32_t last = -1;
    EXPECT_EQ(p->Decrypt(other, last, 1), 0);
    EXPECT_EQ(GNwDefaultCipherSettings().tcp.multiplierA, saved.tcp.multiplierA);
}

TEST_F(GNwCipherTest, BrokenSizeFieldIsRefusedBeforeUse) {
    auto p = Sealed(0, 8);
    p->Data()[0] = 0xFF;  // claims more bytes than the packet holds
    p->Data()[1] = 0xFF;
    int32_t last = -1;
    EXPECT_EQ(p->Decrypt(recv_, last, 1), 0);
    // A size of 3 is the opposite error: less than the 20-byte header itself.
    p->Data()[0] = 3;
    p->Data()[1] = 0;
    EXPECT_EQ(p->Decrypt(recv_, last, 1), 0);
}
