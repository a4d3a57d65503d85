/*
 * Checks that typed message records and the positional messages of the catalogue describe the same
 * wire format. One table of sample records feeds the round trip and both coverage tests, so a new
 * fixed message with fields needs a sample there or coverage fails. ThroughTheWire does the
 * packing and unpacking, and the bit-for-bit test also takes its bytes to compare them with
 * messages built by hand. The last two tests work on items and messages in memory, without a
 * packet.
 */
#include "link/message_records.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

using namespace gamelink;

namespace {

// Through the wire and back: record, message, bytes, message, record.
template <class R>
std::optional<R> ThroughTheWire(const R& record, std::vector<uint8_t>* bytes = nullptr) {
    // Nothing is read from the packet unless both the write and Finish succeed; a record that
    // doesn't fit gives an empty result.
    BitPacket out(kServerPacketBytes);
    if (!WriteGameMessage(out, DirectionOf(R::kCode), ToMessage(record)) || !out.Finish())
        return std::nullopt;
    // Filled before the reading half, so the caller has the bytes even when reading them back
    // fails.
    if (bytes) bytes->assign(out.Data(), out.Data() + out.SendSize());
    // The reader gets a new packet made from the sent bytes alone, so nothing can pass from writer
    // to reader except through the wire form.
    auto in = BitPacket::FromBytes(out.Data(), out.SendSize());
    int code = -1;
    GameMessage m;
    // The order matters: the packet must exist before it is used, and the code must be read before
    // the body, which is laid out by direction and code.
    if (!in || !ReadMessageCode(*in, &code) || code != R::kCode ||
        !ReadGameMessageBody(*in, DirectionOf(R::kCode), code, &m)) {
        return std::nullopt;
    }
    // This step can still refuse the message, so an empty result may come from any stage.
    return ReadRecord<R>(m);
}

// Values that fill their fields, so a field read from the wrong place shows.
const auto kRecords = std::make_tuple(
    MsgAttrChanged{RecordScope::kSide, 0xBEEF, 1000, kRecordSubtract, 0xFFFFF},
    MsgFlagChanged{RecordScope::kEveryone, 7, 100, 6, 5, 3},
    MsgItemChanged{RecordScope::kSender, 3, 25, 8000, kRecordAdd, 127},
    MsgEquipChanged{RecordScope::kSide, 2, 11, 17, 4321, 99},
    MsgMoneyChanged{RecordScope::kEveryone, 4, kRecordSet, 1000000}, MsgMonsterState{3}, MsgGlobalValue{200},
    MsgObjectState{1}, MsgItemGroupState{1}, MsgTradeAddItemReply{1}, MsgTradeRemoveItemReply{1},
    MsgItemPickedUp{0x1234, 4000}, MsgRaceVarChanged{9, 0xABCDE}, MsgEquipSetChanged{3, 2},
    MsgModeChoiceNotify{4, 15}, MsgChatRelay{2, std::string(63, 'c')}, MsgMonsterGroupCleared{"wolves"},
    MsgMonsterChanged{"bandits", 2}, MsgGlobalChanged{63, 255}, MsgNpcShown{"elder", true},
    MsgNpcWeaponShown{"guard", true}, MsgObjectShown{"gate", 1}, MsgObjectPosed{"lever", 1},
    MsgTrapNotify{"pit"}, MsgTeleportAllNotify{"start", {1.5f, -2.25f, 1e6f}}, MsgAutoChanged{15},
    MsgBlockChanged{"bridge", true}, MsgNpcPositionChanged{"ELDER:HALL", Vec3f{7, 8, 9}},
    MsgNpcPositionChanged{"ELDER", std::nullopt}, MsgRaceStarted{-3.0f}, MsgRaceEnded{200},
    MsgTimerSet{31, 1023, "alarm", 1}, MsgTimerStopped{31}, MsgTriggerEffectNotify{"altar", 7},
    MsgTradeRequested{5}, MsgTradeAccepted{6}, MsgTradeDeclined{7}, MsgTradeReadyNotify{8},
    MsgTradeCancelled{9}, MsgTradeClosed{10}, MsgTradeItemAdded{11, {kMoneyItemType, 1000000}},
    MsgTradeItemRemoved{12, {5, 8191}}, MsgSetAttr{RecordScope::kSide, 1000, kRecordAdd, 0xFFFFF},
    MsgSetFlag{RecordScope::kEveryone, 100, 6, 5, 3},
    MsgSetItem{RecordScope::kSender, 25, 8000, kRecordSubtract, 127},
    MsgSetEquip{RecordScope::kEveryone, 11, 17, 4321, 99},
    MsgSetMoney{RecordScope::kSide, kRecordAdd, 1000000}, MsgQueryMonster{"bandits"},
    MsgSetMonster{"bandits", 3}, MsgQueryGlobal{63}, MsgSetGlobal{63, 255}, MsgPickUpItem{4095},
    MsgDropItem{{kMoneyItemType, 1000000}, {1, 2, 3}}, MsgSetRaceVar{0xFFFFF},
    MsgTimeItem{63, {5, 8191}, "cave"}, MsgQueryObject{59}, MsgReleaseObject{59}, MsgShowNpc{"elder", 1, 255},
    MsgShowNpcWeapon{"guard", 1, 3}, MsgShowObject{"gate", 1, 4}, MsgObjectPose{"lever", 1, 5},
    MsgTrap{"pit", 6}, MsgTeleportAll{"start", {4, 5, 6}}, MsgSetAuto{15}, MsgSetBlock{"bridge", 1, 7},
    MsgSetNpcPosition{"ELDER:HALL", Vec3f{7, 8, 9}}, MsgChangeEquipSet{2}, MsgStartRace{-3.0f},
    MsgEndRace{255}, MsgSetTimer{31, 1023, "alarm", 1}, MsgStopTimer{31}, MsgSetItemGroup{"chests", 1},
    MsgQueryItemGroup{"chests"}, MsgChat{std::string(63, 'x')}, MsgTradeRequest{0xFFFF}, MsgTradeAccept{1},
    MsgTradeDecline{2}, MsgTradeReady{3}, MsgTradeCancel{4}, MsgTradeClose{5}, MsgTradeAddItem{6, {5, 8191}},
    MsgTradeRemoveItem{7, {kMoneyItemType, 3}}, MsgTradeAddItemResult{8, true},
    MsgTradeRemoveItemResult{9, true}, MsgTriggerEffect{"altar", 7}, MsgModeChoice{15});

template <class F>
void ForEachRecord(F&& f) {
    // Calls f once per sample, in table order. The samples differ in type, so f has to be a
    // generic callable that is compiled for each of them.
    std::apply([&](const auto&... r) { (f(r), ...); }, kRecords);
}

}  // namespace

// Every record fits its catalogue entry, field for field, and comes back as
// it went.
TEST(MessageRecords, EveryRecordRoundTripsThroughTheWire) {
    ForEachRecord([](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        const MessageShape* shape = FindMessageShape(DirectionOf(R::kCode), R::kCode);
        // A failed ASSERT returns from this lambda only, so the records after it are still
        // checked.
        ASSERT_NE(shape, nullptr);
        const std::optional<R> back = ThroughTheWire(record);
        ASSERT_TRUE(back.has_value()) << shape->name;
        // Compares all that Fields lists at once. A failure names the message but not the field
        // that differs.
        EXPECT_TRUE(R::Fields(*back) == R::Fields(record)) << shape->name;
    });
}

// Every fixed message the server sends has a record; only the entity enter
// and leave are read by their own codecs.
TEST(MessageRecords, EveryFixedServerMessageHasARecord) {
    // A set, since one code may have several samples: MsgNpcPositionChanged appears both with and
    // without a position.
    std::set<int> covered;
    ForEachRecord([&](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        // The table mixes both directions, so the samples going the other way are left out before
        // comparing with the catalogue.
        if (DirectionOf(R::kCode) == MsgDirection::kServerToClient) covered.insert(R::kCode);
    });
    for (const MessageShape* s : MessageShapes(MsgDirection::kServerToClient)) {
        // Custom shapes are skipped because this test is about fixed messages.
        if (s->custom || s->code == kMsgEntityEnter || s->code == kMsgEntityLeave) continue;
        EXPECT_TRUE(covered.count(s->code)) << s->name;
    }
}

// Every fixed message a client sends has a record too: the server reads
// them by name. Those that carry nothing are known by their code alone.
TEST(MessageRecords, EveryFixedClientMessageHasARecord) {
    std::set<int> covered;
    ForEachRecord([&](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        if (DirectionOf(R::kCode) == MsgDirection::kClientToServer) covered.insert(R::kCode);
    });
    for (const MessageShape* s : MessageShapes(MsgDirection::kClientToServer)) {
        // A message without fields has nothing for a record to hold, so it needs no sample.
        if (s->custom || s->fieldCount == 0) continue;
        EXPECT_TRUE(covered.count(s->code)) << s->name;
    }
}

// A record writes the very bits the positional message did: its fields go
// to the catalogue's places, money's amount in the id's.
TEST(MessageRecords, RecordsWriteThePositionalMessagesBitForBit) {
    // Packs a hand-built message the same way ThroughTheWire does. It uses EXPECT because ASSERT
    // can't be used in a lambda that returns a value.
    auto bytesOf = [](MsgDirection d, const GameMessage& m) {
        BitPacket p(kServerPacketBytes);
        EXPECT_TRUE(WriteGameMessage(p, d, m) && p.Finish());
        return std::vector<uint8_t>(p.Data(), p.Data() + p.SendSize());
    };
    // Makes a plain number field and leaves the rest of FieldValue at its defaults.
    auto u = [](uint32_t v) {
        FieldValue f;
        f.u = v;
        return f;
    };
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ThroughTheWire(MsgSetEquip{RecordScope::kEveryone, 3, 5, 77, 2}, &bytes));
    // The scope is written as a number in the first place: 2 for kEveryone here, 4 for kSide in
    // the next check. The other fields follow in the record's own order.
    EXPECT_EQ(bytes, bytesOf(MsgDirection::kClientToServer, {kMsgSetEquip, {u(2), u(3), u(5), u(77), u(2)}}));
    ASSERT_TRUE(ThroughTheWire(MsgEquipChanged{RecordScope::kSide, 9, 1, 5, 77, 2}, &bytes));
    EXPECT_EQ(bytes, bytesOf(MsgDirection::kServerToClient,
                             {kMsgEquipChanged, {u(4), u(9), u(1), u(5), u(77), u(2)}}));

    FieldValue item;
    // For money the second member holds the amount, so RefOf with an amount of 500 must give the
    // same bits as {kMoneyItemType, 500}.
    item.item = {kMoneyItemType, 500};
    FieldValue pos;
    pos.pos = {1, 2, 3};
    ASSERT_TRUE(ThroughTheWire(MsgDropItem{RefOf(kMoneyItemType, kMoneyItemId, 500), {1, 2, 3}}, &bytes));
    EXPECT_EQ(bytes, bytesOf(MsgDirection::kClientToServer, {kMsgDropItem, {item, pos}}));

    // A default field stands for an absent position. The record's nullopt must write the same bits
    // as this one.
    FieldValue none;
    FieldValue text;
    text.text = "ELDER";
    ASSERT_TRUE(ThroughTheWire(MsgSetNpcPosition{"ELDER", std::nullopt}, &bytes));
    EXPECT_EQ(bytes, bytesOf(MsgDirection::kClientToServer, {kMsgSetNpcPosition, {text, none}}));
}

// Money is item (26, 2) counted by its amount; any other item counts one.
TEST(MessageRecords, MoneyTravelsAsItsAmount) {
    // The amount 1234 takes the id's place in the reference, and StackOf turns it back into id 2
    // with count 1234.
    const ItemStack money = StackOf(RefOf(kMoneyItemType, kMoneyItemId, 1234));
    EXPECT_EQ(money.type, 26);
    EXPECT_EQ(money.id, 2);
    EXPECT_EQ(money.count, 1234);
    // For an ordinary item the reference keeps id 77 and has no room for a count, so the 1234
    // given here comes back as 1.
    const ItemStack sword = StackOf(RefOf(3, 77, 1234));
    EXPECT_EQ(sword.id, 77);
    EXPECT_EQ(sword.count, 1);
}

// A message read as another record is refused, not misread.
TEST(MessageRecords, AMessageIsNotReadAsAnotherRecord) {
    const GameMessage trap = ToMessage(MsgTrapNotify{"pit"});
    EXPECT_FALSE(ReadRecord<MsgNpcShown>(trap).has_value());
    // Both records are built from a single number, so the message code has to tell them apart.
    EXPECT_FALSE(ReadRecord<MsgTradeAccepted>(ToMessage(MsgTradeRequested{5})).has_value());
    GameMessage shortened = ToMessage(MsgNpcShown{"elder", true});
    // The code is still right but the last value is missing, so this checks that the number of
    // values is tested too.
    shortened.values.pop_back();
    EXPECT_FALSE(ReadRecord<MsgNpcShown>(shortened).has_value());
    // The untouched message still reads as its own type, which shows that the first refusal came
    // from the mismatch.
    EXPECT_TRUE(ReadRecord<MsgTrapNotify>(trap).has_value());
}
