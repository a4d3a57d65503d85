/*
 * Checks that a player profile written to a packet comes back equal, and that a profile which
 * can't be handled whole is refused. SampleStats supplies the data for both tests, with values
 * that differ between neighbouring words so that a shifted read shows. The packet must be finished
 * before its bytes are taken.
 */
#include "link/player_profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "characters/actor_stats.h"

using gamelink::BitPacket;

namespace {

ActorStats SampleStats() {
    using namespace stats_id;
    ActorStats a;
    a.Set(kPoints, 0xABCDE);
    a.Set(kLevelRow, 2000);
    a.Set(kEquipSet, 2);
    a.Set(kModeChoice, 9);
    a.SetName("Lan Feng");
    a.SetFilename("m011");
    a.SetNickname("Novice");
    a.Set(kHeadId, 3);
    a.Set(kBodyId, 2);
    for (int id = 150; id < 300; ++id) a.Set(id, id % 4);
    // Values spread over 20 bits: word 300 holds 819300, and from word 384 on the mask cuts the
    // product, which gives 128 there.
    for (int id = 300; id < 400; ++id) a.Set(id, (id * 2731) & 0xFFFFF);
    ItemSlot s = a.Inventory(0);
    s.type = 5;
    s.id = 8191;
    a.SetInventory(0, s);
    // Type -1 marks an empty slot, which the wire form has to carry as a value of its own.
    s.type = -1;
    s.id = 0;
    a.SetInventory(1, s);
    s.type = 26;
    s.id = 4000;
    a.SetEquipment(2, 11, s);
    a.Set(kWord1072, 77);
    return a;
}

}  // namespace

TEST(PlayerProfile, RoundTripsEveryField) {
    const ActorStats a = SampleStats();
    BitPacket p(2048);
    ASSERT_TRUE(gamelink::WritePlayerProfile(p, a));
    ASSERT_TRUE(p.Finish());
    auto r = BitPacket::FromBytes(p.Data(), p.SendSize());
    ActorStats b;
    ASSERT_TRUE(gamelink::ReadPlayerProfile(*r, &b));
    for (int id : {111, 113, 114, 110, 148, 149, 1072}) EXPECT_EQ(b.Word(id), a.Word(id)) << id;
    for (int id = 150; id < 400; ++id) ASSERT_EQ(b.Word(id), a.Word(id)) << id;
    EXPECT_EQ(b.Name(), "Lan Feng");
    EXPECT_EQ(b.Filename(), "m011");
    EXPECT_EQ(b.Nickname(), "Novice");
    EXPECT_EQ(b.Inventory(0).type, 5);
    EXPECT_EQ(b.Inventory(0).id, 8191);
    EXPECT_EQ(b.Inventory(1).type, -1) << "an empty slot travels as 31 and comes back as -1";
    EXPECT_EQ(b.Equipment(2, 11).type, 26);
    EXPECT_EQ(b.Equipment(2, 11).id, 4000);
}

TEST(PlayerProfile, TruncatedProfileChangesNothing) {
    BitPacket p(2048);
    ASSERT_TRUE(gamelink::WritePlayerProfile(p, SampleStats()));
    ASSERT_TRUE(p.Finish());
    // Half the bytes and a zero byte, so the reader starts on valid data and runs out partway.
    std::vector<uint8_t> cut(p.Data(), p.Data() + p.SendSize() / 2);
    cut.push_back(0);
    auto r = BitPacket::FromBytes(cut.data(), cut.size());
    ActorStats b;
    // Marks the target, so a reader that stored fields before noticing the end would be caught.
    b.SetName("Untouched");
    EXPECT_FALSE(gamelink::ReadPlayerProfile(*r, &b));
    EXPECT_EQ(b.Name(), "Untouched");
    EXPECT_EQ(b.Word(stats_id::kPoints), 0);

    // A packet too small for a profile is refused, never sent half-written.
    BitPacket small(64);
    EXPECT_FALSE(gamelink::WritePlayerProfile(small, SampleStats()));
    // Finish fails as well, so a caller that overlooks the first result still gets no packet to
    // send.
    EXPECT_FALSE(small.Finish());
}
