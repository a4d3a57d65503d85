/*
 * Plays the sending and receiving halves of three acknowledged channels (id lists, ground items,
 * item references) against each other without a network. A Carrier turns what one half writes into
 * bytes, and the other half reads its record from them once Tag has taken the four-bit record tag.
 * Loss is simulated by not reading a message or by not writing its acknowledgement. In each round
 * the receiver is reset first, then reads, then writes its acknowledgement, which the sender reads
 * to drop what has arrived.
 */
#include "link/sync_channels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace gamelink;

namespace {

// One carrier message: written by one end, read whole by the other.
struct Carrier {
    BitPacket out{512};
    std::vector<uint8_t> bytes;
    std::unique_ptr<BitPacket> in;
    BitPacket& Start() {
        out.Reset();
        return out;
    }
    // The returned packet is owned by `in`, so the reference dies at the next Deliver() on the
    // same carrier.
    BitPacket& Deliver() {
        EXPECT_TRUE(out.Finish());
        bytes.assign(out.Data(), out.Data() + out.SendSize());
        in = BitPacket::FromBytes(bytes.data(), bytes.size());
        return *in;
    }
    // A packet with nothing written to it still takes one byte once finished, so one byte, not
    // zero, means that no record was sent. Before the first Deliver() this is false.
    bool Empty() const { return bytes.size() == 1; }
};

// Starts at 99, beyond the 0 to 15 that four bits can hold, so a failed read that leaves `t` alone
// cannot pass for a real tag.
uint32_t Tag(BitPacket& p) {
    uint32_t t = 99;
    EXPECT_TRUE(p.ReadBits(&t, 4));
    return t;
}

}  // namespace

TEST(IdLists, TwelveIdsGoAsTenThenTwoAndALostSnapshotIsRepeated) {
    IdListSender tx;
    IdListReceiver rx;
    // Ids 0x8001 to 0x800C have the top bit of sixteen set, so losing the high bit on the way
    // would show in the final comparison.
    for (uint16_t id = 1; id <= 12; ++id) tx.Push(static_cast<uint16_t>(0x8000 | id));
    Carrier snap, update;
    tx.Write(snap.Start());
    snap.Deliver();  // lost: never read
    rx.ClearReceived();
    rx.WriteAck(update.Start());
    update.Deliver();
    EXPECT_TRUE(update.Empty()) << "nothing to acknowledge yet";
    std::vector<uint16_t> all;
    // Four rounds are only an upper bound that stops the test if ids fail to arrive; the loop ends
    // as soon as twelve are collected.
    for (int round = 0; round < 4 && all.size() < 12; ++round) {
        rx.ClearReceived();
        tx.Write(snap.Start());
        BitPacket& s = snap.Deliver();
        ASSERT_EQ(Tag(s), kSyncIdList);
        ASSERT_TRUE(rx.Read(s));
        all.insert(all.end(), rx.NewIds().begin(), rx.NewIds().end());
        // A second copy of the same record adds nothing.
        tx.Write(snap.Start());
        BitPacket& again = snap.Deliver();
        Tag(again);
        ASSERT_TRUE(rx.Read(again));
        rx.WriteAck(update.Start());
        BitPacket& u = update.Deliver();
        ASSERT_EQ(Tag(u), kSyncIdList);
        // Until this acknowledgement is read the sender repeats the same ids; after it the next
        // Write moves on to the rest.
        ASSERT_TRUE(tx.ReadAck(u));
    }
    ASSERT_EQ(all.size(), 12u);
    for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(all[i], 0x8000 | (i + 1));
    EXPECT_EQ(tx.Pending(), 0u);
}

TEST(GroundItems, RecordsAcknowledgementsWithdrawalsAndIdWidths) {
    GroundItemSync tx;
    GroundItemReceiver rx;
    tx.PushAppearance({5000, 26, 600000, {1, 2, 3}});
    tx.PushAppearance({7, 5, 8191, {4, 5, 6}});
    tx.PushAppearance({8, 5, 1, {}});
    tx.PushRemoval(8);  // placed and taken again before anybody saw it
    Carrier snap, update;
    tx.Write(snap.Start());
    BitPacket& s = snap.Deliver();
    rx.BeginSnapshot();
    ASSERT_EQ(Tag(s), kSyncGroundItems);
    ASSERT_TRUE(rx.Read(s));
    ASSERT_EQ(rx.NewAppearances().size(), 2u);
    // 904 is 5000 - 4096: only the low bits of the id travel, so the sender must still match an
    // acknowledgement of 904 to its own 5000.
    EXPECT_EQ(rx.NewAppearances()[0], (GroundItemRecord{904, 26, 600000, {1, 2, 3}}))
        << "id 5000 travels as 904";
    EXPECT_EQ(rx.NewAppearances()[1].value, 8191u);
    // Item 8 is gone from the appearances, yet its removal is still sent.
    ASSERT_EQ(rx.NewRemovals().size(), 1u);
    EXPECT_EQ(rx.NewRemovals()[0], 8u);
    // The same record again brings nothing new.
    tx.Write(snap.Start());
    BitPacket& s2 = snap.Deliver();
    rx.BeginSnapshot();
    Tag(s2);
    ASSERT_TRUE(rx.Read(s2));
    EXPECT_TRUE(rx.NewAppearances().empty());
    // Written after the repeat, which showed nothing new, and still clears both lists at the
    // sender: it names what the last snapshot listed, not what was new in it.
    rx.WriteAck(update.Start());
    BitPacket& u = update.Deliver();
    ASSERT_EQ(Tag(u), kSyncGroundItems);
    ASSERT_TRUE(tx.ReadAck(u));
    EXPECT_EQ(tx.PendingAppearances(), 0u) << "904 acknowledges 5000";
    EXPECT_EQ(tx.PendingRemovals(), 0u);
    // The next snapshot lists nothing: the receiver forgets and names nothing.
    tx.Write(snap.Start());
    snap.Deliver();
    EXPECT_TRUE(snap.Empty());
    rx.BeginSnapshot();
    rx.WriteAck(update.Start());
    update.Deliver();
    EXPECT_TRUE(update.Empty());
}

TEST(ItemRefs, OneInFlightWithTheNextSequenceAfterItsAcknowledgement) {
    ItemRefSender tx(true);
    ItemRefReceiver rx(true);
    tx.Push(5, 100);
    tx.Push(6, 200);
    Carrier up, down;
    std::vector<std::pair<uint32_t, uint32_t>> used;
    // Round 0 brings item 5 and loses its acknowledgement; round 1 repeats 5, which is not new,
    // and is acknowledged. Rounds 2 and 3 do the same for 6, and round 4 finds nothing to send and
    // leaves the loop.
    for (int round = 0; round < 6; ++round) {
        rx.ClearReceived();
        tx.Write(up.Start());
        BitPacket& u = up.Deliver();
        if (up.Empty()) break;
        ASSERT_EQ(Tag(u), kSyncItemUse);
        ASSERT_TRUE(rx.Read(u));
        if (rx.IsNew()) used.emplace_back(rx.Type(), rx.Id());
        if (round % 2 == 0) continue;  // this acknowledgement is lost
        rx.WriteAck(down.Start());
        BitPacket& d = down.Deliver();
        ASSERT_EQ(Tag(d), kSyncItemUse);
        ASSERT_TRUE(tx.ReadAck(d));
    }
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0], std::make_pair(5u, 100u));
    EXPECT_EQ(used[1], std::make_pair(6u, 200u));
    EXPECT_EQ(tx.Pending(), 0u);
}
