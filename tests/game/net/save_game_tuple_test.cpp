// The mapping between the lobby's "savegame" tuple and the character record,
// through the lobby's own message codec.
#include "game/net/save_game_tuple.h"

#include <gtest/gtest.h>

#include "characters/actor_stats.h"
#include "middleware/ds/gds_transport.h"
#include "middleware/lobby/lobby_msgs.h"
#include "tests/characters/stats_fixture.h"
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

// Through the lobby's codec and back, as an online save and load go.
ActorStats OverTheWire(const ActorStats& record, const GameDatabase* db = nullptr) {
    SaveGameMsg out;
    WriteSaveGameTuple(record, out.tuple);
    GUtSerializableFactory factory;
    BuildLobbyFactory(factory);
    auto* in = static_cast<SaveGameMsg*>(GDsDecodeMsg(factory, GDsEncodeMsg(out)));
    ActorStats back;
    back.SetRules(db);
    EXPECT_NE(in, nullptr);
    if (in != nullptr) ReadSaveGameTuple(in->tuple, back);
    return back;
}

// Flags of -1 at the end of a text travel as a shorter text and come back as
// -1, the rest of the text with them; a whole text of them travels empty.
TEST(SaveGameTuple, TrailingMinusOneFlagsSurviveASaveAndALoad) {
    ActorStats s;
    s.Set(150, 5);
    s.Set(151, 0);
    for (int id = 152; id < 180; ++id) s.Set(id, -1);
    for (int id = 180; id < 210; ++id) s.Set(id, id % 200);
    for (int id = 210; id < 240; ++id) s.Set(id, -1);
    s.Set(299, -1);
    SaveGameTuple t;
    WriteSaveGameTuple(s, t);
    EXPECT_EQ(t.GetString(savegame::kFlag0).Length(), 2);
    EXPECT_EQ(t.GetString(savegame::kFlag0 + 2).Length(), 0);
    const ActorStats back = OverTheWire(s);
    for (int id = 150; id < 300; ++id) ASSERT_EQ(back.Word(id), s.Word(id)) << id;
}

// The tuple carries an equipment slot's type, id and place only: the costs
// the client's check reads before an attack come from the item table, as
// equipping fills them, so an online character cannot attack beyond its
// mana and energy.
TEST(SaveGameTuple, ALoadedCharactersWeaponsCarryTheirCosts) {
    const GameDatabase* db = fixture::Shared();
    ActorStats s;
    s.SetRules(db);
    s.Init("m011");
    s.ApplyLevel(1, 1);
    s.EquipItem(1, 5, 1, 0);  // mana 4, energy 10
    s.EquipItem(7, 3, 1, 1);  // energy 12 (x 1.3 in the second slot)
    ItemSlot unknown = s.Equipment(1, 0);
    unknown.type = 9;
    unknown.id = 999;
    unknown.manaCost = 77;
    s.SetEquipment(1, 0, unknown);

    ActorStats back = OverTheWire(s, db);
    EXPECT_EQ(back.Equipment(0, 0).manaCost, 4);
    EXPECT_EQ(back.Equipment(0, 0).energyCost, 10);
    EXPECT_EQ(back.Equipment(0, 1).manaCost, 0);
    EXPECT_EQ(back.Equipment(0, 1).energyCost, 12);
    EXPECT_EQ(back.Equipment(1, 0).manaCost, 0) << "an item the table lacks costs nothing";
    back.Set(stats_id::kEquipSet, 0);
    back.Set(stats_id::kMana, 4);
    back.Set(stats_id::kEnergy, 25);
    EXPECT_TRUE(back.CanPayWeaponCost());
    back.Set(stats_id::kMana, 3);
    EXPECT_FALSE(back.CanPayWeaponCost());
}

TEST(SaveGameTuple, AnEmptyFlagTextReadsAsMinusOne) {
    SaveGameTuple t;
    ActorStats back;
    ReadSaveGameTuple(t, back);
    EXPECT_EQ(back.Word(210), -1);
    EXPECT_EQ(back.Word(239), -1);
}
}  // namespace
