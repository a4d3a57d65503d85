// The mapping between the lobby's "savegame" tuple and the character record,
// through the lobby's own message codec.
#include "game/net/save_game_tuple.h"

#include <gtest/gtest.h>

#include "characters/actor_stats.h"
#include "middleware/ds/gds_transport.h"
#include "middleware/lobby/lobby_msgs.h"
#include "tests/middleware/util/test_support.h"

namespace {
ActorStats SampleRecord() {
    ActorStats s;
    s.SetName("Wind Walker");
    s.SetNickname("wanderer");
    s.SetFilename("pc2body.cha");
    s.Set(stats_id::kHeadId, 4);
    s.Set(stats_id::kBodyId, 9);
    for (int id = 150; id < 300; ++id) s.Set(id, (id * 7) % 255);
    for (int id = 301; id <= 353; ++id) s.Set(id, id * 1000 - 7);
    for (int k = 0; k < ActorStats::kInventorySlots; ++k) {
        ItemSlot slot = s.Inventory(k);
        slot.type = k % 9;
        slot.id = 100 + k;
        slot.ix = -k;
        slot.iy = k * 3;
        s.SetInventory(k, slot);
    }
    for (int set = 0; set < 3; ++set) {
        for (int n = 0; n < 12; ++n) {
            ItemSlot slot = s.Equipment(set, n);
            slot.type = set + 1;
            slot.id = 50 * set + n;
            s.SetEquipment(set, n, slot);
        }
    }
    return s;
}

TEST(SaveGameTuple, ARecordTravelsToTheWireAndBackUnchanged) {
    const ActorStats original = SampleRecord();
    SaveGameMsg out;
    out.tuple.key = 31337;
    out.tuple.SetInt(savegame::kAccountId, 77);
    out.tuple.SetString(savegame::kFlag0 + 7, "untouched");
    WriteSaveGameTuple(original, out.tuple);
    auto packet = GDsEncodeMsg(out);
    ASSERT_NE(packet, nullptr);
    GUtSerializableFactory factory;
    BuildLobbyFactory(factory);
    auto* in = static_cast<SaveGameMsg*>(GDsDecodeMsg(factory, std::move(packet)));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->tuple.key, 31337);
    EXPECT_EQ(in->tuple.GetInt(savegame::kAccountId), 77);
    EXPECT_STREQ(in->tuple.GetString(savegame::kFlag0 + 7).CStr(), "untouched");

    ActorStats back;
    ReadSaveGameTuple(in->tuple, back);
    EXPECT_EQ(back.Name(), original.Name());
    EXPECT_EQ(back.Nickname(), original.Nickname());
    EXPECT_EQ(back.Filename(), original.Filename());
    for (int id : {stats_id::kHeadId, stats_id::kBodyId}) EXPECT_EQ(back.Word(id), original.Word(id)) << id;
    for (int id = 150; id < 300; ++id) ASSERT_EQ(back.Word(id), original.Word(id)) << id;
    for (int id = 301; id <= 353; ++id) ASSERT_EQ(back.Word(id), original.Word(id)) << id;
    for (int k = 0; k < ActorStats::kInventorySlots; ++k) {
        EXPECT_EQ(back.Inventory(k).id, original.Inventory(k).id);
        EXPECT_EQ(back.Inventory(k).iy, original.Inventory(k).iy);
    }
    EXPECT_EQ(back.Equipment(2, 11).id, original.Equipment(2, 11).id);
    EXPECT_STREQ(SaveGameNameText(in->tuple).CStr(), "Name:Wind Walker");
}

TEST(SaveGameTuple, FlagsOutsideWhatTheTextCarriesAreClampedNotCorrupting) {
    ActorStats s;
    s.Set(150, 255);  // would be the character 0 and end the text
    s.Set(151, -1);
    s.Set(152, 17);
    SaveGameTuple t;
    mwtest::StartCapture();
    WriteSaveGameTuple(s, t);
    EXPECT_NE(mwtest::Captured().find("does not fit the save text"), std::string::npos);
    EXPECT_EQ(t.GetString(savegame::kFlag0).Length(), 30);
    ActorStats back;
    ReadSaveGameTuple(t, back);
    EXPECT_EQ(back.Word(150), 254);
    EXPECT_EQ(back.Word(151), 0);
    EXPECT_EQ(back.Word(152), 17);
    EXPECT_EQ(back.Word(179), 0);
}

TEST(SaveGameTuple, AnEmptyFlagTextReadsAsMinusOne) {
    SaveGameTuple t;
    ActorStats back;
    ReadSaveGameTuple(t, back);
    EXPECT_EQ(back.Word(210), -1);
    EXPECT_EQ(back.Word(239), -1);
}
}  // namespace
