/*
 * Checks that requests from client to server and game events back to the client are each applied
 * once and in order, even when acknowledgements go missing. One side writes into a Wire, and the
 * other reads a one-bit flag and, if it is set, hands the rest of the packet to its receiver. The
 * acknowledgement returns through a second Wire in the same form. A sender keeps its batch in
 * flight and repeats it until ReadAck accepts the matching sequence, so a test loses an
 * acknowledgement simply by not delivering it.
 */
#include "link/event_batches.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gamelink;

namespace {

// Carries what one side wrote to the other as a received message.
struct Wire {
    BitPacket out{512};
    std::vector<uint8_t> bytes;
    std::unique_ptr<BitPacket> in;

    BitPacket& Start() {
        out.Reset();
        return out;
    }
    // Finish has to come before Data and SendSize are used. The returned packet lives only until
    // the next Deliver on the same Wire, which replaces it.
    BitPacket& Deliver() {
        EXPECT_TRUE(out.Finish());
        bytes.assign(out.Data(), out.Data() + out.SendSize());
        in = BitPacket::FromBytes(bytes.data(), bytes.size());
        return *in;
    }
};

// Keeps applied events in arrival order, so a repeated batch that was wrongly applied again would
// show up as an extra entry.
struct Sink : GameEventSink {
    std::vector<std::pair<uint16_t, GameEvent>> seen;
    void OnGameEvent(uint16_t id, const GameEvent& e) override { seen.emplace_back(id, e); }
};

struct Handler : RequestHandler {
    std::vector<NetRequest> seen;
    void OnRequest(uint16_t, const NetRequest& r) override { seen.push_back(r); }
};

// Takes the flag off the front of a packet; Read and ReadAck expect it to be consumed already. The
// start value 9 is neither bit value, so a read that stores nothing cannot match an expected 0 or
// 1.
uint32_t Bit(BitPacket& p) {
    uint32_t b = 9;
    EXPECT_TRUE(p.ReadBits(&b, 1));
    return b;
}

}  // namespace

TEST(RequestBatches, OneRequestInFlightAcknowledgedInOrderWithWrap) {
    RequestQueue queue;
    Handler handler;
    RequestReceiver receiver(3, &handler);
    Wire up, down;
    for (int i = 0; i < 5; ++i) queue.Push(NetRequest{kRequestObject, static_cast<uint32_t>(i), {}});
    queue.Push(NetRequest{kRequestMonster, 0, "wolves"});

    int acknowledged = 0;
    // Request 0 is acknowledged in round 0. Each later one is first sent in an odd round, whose
    // acknowledgement is lost, and is repeated and freed in the next even round, so the sixth is
    // freed in round 10. The limit of 30 only stops a stuck queue from looping forever.
    for (int round = 0; round < 30 && acknowledged < 6; ++round) {
        queue.Write(up.Start());
        BitPacket& in = up.Deliver();
        if (Bit(in)) {
            ASSERT_TRUE(receiver.Read(in));
        } else {
            receiver.ClearReceived();
        }
        // Every other acknowledgement is lost: the batch is repeated, run once.
        if (round % 2 == 1) continue;
        receiver.WriteAck(down.Start());
        BitPacket& ack = down.Deliver();
        if (Bit(ack)) {
            // ReadAck also returns true for an acknowledgement that frees nothing, so progress is
            // counted by the change from in flight to free.
            const bool was = queue.InFlight();
            ASSERT_TRUE(queue.ReadAck(ack));
            if (was && !queue.InFlight()) ++acknowledged;
        }
    }
    ASSERT_EQ(handler.seen.size(), 6u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(handler.seen[i].index, i);
    EXPECT_EQ(handler.seen[5].name, "wolves");
    // The fifth batch used sequence 0 again; the sixth is 1.
    EXPECT_EQ(queue.Sequence(), 1);
}

TEST(RequestBatches, StaleAcknowledgementFreesNothing) {
    RequestQueue queue;
    queue.Push(NetRequest{kRequestBarrier, 0, {}});
    Wire w;
    queue.Write(w.Start());  // sequence 0 in flight
    // A hand-written acknowledgement of sequence 3 in two bits, without the leading flag because
    // ReadAck starts after it. It is well formed, so ReadAck succeeds, but batch 0 must stay in
    // flight.
    w.Start().WriteBits(3, 2);
    ASSERT_TRUE(queue.ReadAck(w.Deliver()));
    EXPECT_TRUE(queue.InFlight());
}

TEST(EventBatches, KindsRoundTripAndRepeatsApplyOnce) {
    // Many values are all ones in binary, such as 2047 (11 bits) and 16383 (14 bits), so a field
    // one bit too narrow would bring back a different number. 0x8002 does the same for the top bit
    // of a 16-bit list entry.
    const std::vector<GameEvent> events{
        {kEventObjectReply, 1, 0, 0, {}},
        {kEventMonsterReply, 3, 0, 0, {}},
        {kEventGlobalReply, 255, 0, 0, {}},
        {kEventReward, 2047, 16383, 0, {}},
        {kEventDamage, 4095, 127, 0, {}},
        {kEventTally, 31, 17, 0, {}},
        {kEventItemEffect, 5, 8191, 0, {}},
        {kEventItemEffect, 5, 100, 0, {1, 0x8002, 3}},
        {kEventBarrierReply, 0, 0, 0, {}},
        {kEventSetAttr, 63, 15, 16383, {}},
        {13, 0, 0, 0, {}},
    };
    ActionQueue actions(1);
    for (const GameEvent& e : events) ASSERT_TRUE(actions.Push(1, e));
    Sink sink;
    GameEventReceiver receiver(&sink);
    Wire down, up;
    // A batch takes one event per player, and all eleven belong to player 1. Rounds 2, 5, 8 and 11
    // lose their acknowledgement, so rounds 3, 6, 9 and 12 only repeat, and the last event arrives
    // in round 14.
    for (int round = 0; round < 60 && sink.seen.size() < events.size(); ++round) {
        actions.WriteEventBatch(down.Start());
        BitPacket& in = down.Deliver();
        if (Bit(in)) {
            ASSERT_TRUE(receiver.Read(in));
        }
        if (round % 3 == 2) continue;  // acknowledgement lost
        receiver.WriteAck(up.Start());
        BitPacket& ack = up.Deliver();
        if (Bit(ack)) {
            ASSERT_TRUE(actions.ReadEventAck(ack));
        }
    }
    ASSERT_EQ(sink.seen.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(sink.seen[i].first, 1);
        EXPECT_EQ(sink.seen[i].second, events[i]) << i;
    }
}

// A queued damage event counts its delay down with each update of its
// player, also while it waits behind another event and while its batch waits
// for the acknowledgement; it stops at 0. Other kinds keep their fields.
TEST(EventBatches, AQueuedDamageEventCountsItsDelayDown) {
    ActionQueue actions(1);
    GameEvent damage{kEventDamage, 40, 20, 0, {}};
    damage.delay = 20.5f;
    ASSERT_TRUE(actions.Push(2, GameEvent{kEventTally, 3, 4, 0, {}}));
    ASSERT_TRUE(actions.Push(2, damage));
    ASSERT_TRUE(actions.Push(1, GameEvent{kEventReward, 5, 6, 0, {}}));
    Sink sink;
    GameEventReceiver receiver(&sink);
    Wire down, up;
    // Without the acknowledgement the batch stays in flight, and the next call sends it again
    // instead of a new one.
    auto send = [&](bool acknowledge) {
        actions.WriteEventBatch(down.Start());
        BitPacket& in = down.Deliver();
        if (Bit(in)) {
            ASSERT_TRUE(receiver.Read(in));
        }
        if (!acknowledge) return;
        receiver.WriteAck(up.Start());
        BitPacket& ack = up.Deliver();
        if (Bit(ack)) {
            ASSERT_TRUE(actions.ReadEventAck(ack));
        }
    };
    actions.NotifyAll(3.0f);
    send(true);  // the tally and the reward
    ASSERT_EQ(sink.seen.size(), 2u);
    // The reward was pushed last but comes first, because a batch is filled in order of player id.
    // The damage event waits behind the tally of the same player.
    EXPECT_EQ(sink.seen[0].second, (GameEvent{kEventReward, 5, 6, 0, {}}));
    EXPECT_EQ(sink.seen[1].second, (GameEvent{kEventTally, 3, 4, 0, {}}));
    actions.NotifyAll(3.0f);
    send(false);  // the damage goes out with 14.5 left, unacknowledged
    ASSERT_EQ(sink.seen.size(), 3u);
    // 20.5 less two updates of 3 leaves 14.5, which arrives as 14 in place of the 20 first stored
    // in the field.
    EXPECT_EQ(sink.seen[2].second, (GameEvent{kEventDamage, 40, 14, 0, {}}));
    actions.NotifyAll(10.0f);
    // The delay is now 4.5, but the receiver knows the sequence and skips the repeat, while still
    // acknowledging it so that the queue is freed.
    send(true);  // repeated as it stands now: the client took it once
    EXPECT_EQ(sink.seen.size(), 3u);
    EXPECT_FALSE(actions.InFlight());

    GameEvent late{kEventDamage, 7, 2, 0, {}};
    late.delay = 2.0f;
    ASSERT_TRUE(actions.Push(2, late));
    actions.NotifyAll(5.0f);
    send(true);
    ASSERT_EQ(sink.seen.size(), 4u);
    EXPECT_EQ(sink.seen[3].second, (GameEvent{kEventDamage, 7, 0, 0, {}})) << "held at 0";
}

TEST(EventBatches, BatchHoldsAtMostFourAndDropsLeaversQueues) {
    ActionQueue actions(1);
    for (uint16_t id : {1, 2, 3, 4, 5, 6})
        ASSERT_TRUE(actions.Push(id, GameEvent{kEventTally, id, 0, 0, {}}));
    actions.ForgetPlayer(3);
    Sink sink;
    GameEventReceiver receiver(&sink);
    Wire down;
    actions.WriteEventBatch(down.Start());
    BitPacket& in = down.Deliver();
    ASSERT_EQ(Bit(in), 1u);
    ASSERT_TRUE(receiver.Read(in));
    ASSERT_EQ(sink.seen.size(), 4u) << "the 2-bit count carries four events";
    EXPECT_EQ(sink.seen[0].first, 1);
    EXPECT_EQ(sink.seen[1].first, 2);
    EXPECT_EQ(sink.seen[2].first, 4) << "the leaver's events are gone";
    EXPECT_EQ(sink.seen[3].first, 5);
    // Five events remain after the leaver's is dropped. Four are in flight and not counted here,
    // which leaves the one for player 6.
    EXPECT_EQ(actions.QueuedCount(), 1u);
}

TEST(EventBatches, QueueIsBounded) {
    ActionQueue actions(1);
    for (size_t i = 0; i < ActionQueue::kMaxQueued; ++i)
        ASSERT_TRUE(actions.Push(2, GameEvent{kEventTally, 0, 0, 0, {}}));
    EXPECT_FALSE(actions.Push(2, GameEvent{kEventTally, 0, 0, 0, {}}));
    // The limit applies to each player separately, so a full queue for player 2 does not block
    // player 3.
    EXPECT_TRUE(actions.Push(3, GameEvent{kEventTally, 0, 0, 0, {}}));
}

TEST(EventBatches, TruncatedBatchIsNotApplied) {
    ActionQueue actions(1);
    actions.Push(1, GameEvent{kEventReward, 10, 20, 0, {}});
    Wire down;
    actions.WriteEventBatch(down.Start());
    ASSERT_TRUE(down.out.Finish());
    std::vector<uint8_t> bytes(down.out.Data(), down.out.Data() + down.out.SendSize());
    // Cutting two bytes and adding a zero leaves the batch one byte short. The flag at the front
    // survives, so the failure has to come from Read itself, before anything reaches the sink.
    bytes.resize(bytes.size() - 2);
    bytes.push_back(0);
    auto in = BitPacket::FromBytes(bytes.data(), bytes.size());
    Sink sink;
    GameEventReceiver receiver(&sink);
    ASSERT_EQ(Bit(*in), 1u);
    EXPECT_FALSE(receiver.Read(*in));
    EXPECT_TRUE(sink.seen.empty());
    Wire up;
    receiver.WriteAck(up.Start());
    EXPECT_EQ(Bit(up.Deliver()), 0u) << "nothing acknowledged";
}

TEST(EventBatches, NoBatchInASnapshotStopsAcknowledgements) {
    ActionQueue actions(1);
    actions.Push(1, GameEvent{kEventBarrierReply, 0, 0, 0, {}});
    Sink sink;
    GameEventReceiver receiver(&sink);
    Wire down, up;
    actions.WriteEventBatch(down.Start());
    BitPacket& in = down.Deliver();
    // The value is not needed, but the flag must be consumed before Read.
    Bit(in);
    ASSERT_TRUE(receiver.Read(in));
    receiver.WriteAck(up.Start());
    EXPECT_EQ(Bit(up.Deliver()), 1u);
    // Until this call the receiver would go on acknowledging the last batch in each packet it
    // writes.
    receiver.ClearReceived();
    receiver.WriteAck(up.Start());
    EXPECT_EQ(Bit(up.Deliver()), 0u);
}
