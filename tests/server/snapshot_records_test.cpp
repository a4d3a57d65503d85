/*
 * Checks how a server object's state becomes snapshot bits, by filling records, encoding them and
 * reading the bits back. A test sets fields on a Monster, hands Written a lambda with the fill and
 * encode calls, then reads from the finished packet. Reads move through the packet, so the widths
 * and order of the checks spell out the wire layout, and a skipped or misplaced read shifts what
 * follows.
 */
#include "server/snapshot_records.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "gamedata/actor_action.h"
#include "link/bit_packet.h"
#include "link/snapshot_message.h"

using namespace gameserver;

namespace {

class Monster : public ServerObject {
  public:
    Monster() : ServerObject(kNpc) {}
    void Update(float) override {}
    int GetHp() const override { return hp; }
    int GetMaxHp() const override { return maxHp; }
};

// The constructor encodes, finishes the packet and builds a reader from the bytes that would be
// sent, so a check sees what a receiver would. The bytes are declared before the reader and
// therefore outlive it.
struct Written {
    std::vector<uint8_t> bytes;
    std::unique_ptr<gamelink::BitPacket> r;
    template <typename F>
    explicit Written(F write) {
        gamelink::BitPacket p(256);
        EXPECT_TRUE(write(p));
        EXPECT_TRUE(p.Finish());
        bytes.assign(p.Data(), p.Data() + p.SendSize());
        r = gamelink::BitPacket::FromBytes(bytes.data(), bytes.size());
    }
    uint32_t Bits(int n) {
        uint32_t v = 0;
        EXPECT_TRUE(r->ReadBits(&v, n));
        return v;
    }
    // Undoes two's complement by hand: with n = 7 a raw 124 has bit 64 set and becomes 124 - 128 =
    // -4. The shift needs n below 31.
    int Signed(int n) {
        uint32_t v = Bits(n);
        return (v & (1u << (n - 1))) ? static_cast<int>(v) - (1 << n) : static_cast<int>(v);
    }
};

// The hit list as an entity or the own player's state carries it.
bool EncodeHits(gamelink::BitPacket& p, const ServerObject& o) {
    int32_t count = 0;
    std::array<gamelink::SnapshotHit, 3> hits{};
    FillHits(o, &count, &hits);
    return gamelink::EncodeSnapshotHits(p, count, hits);
}

}  // namespace

TEST(SnapshotRecords, HealthFractions) {
    // Results round down (50 of 100 gives 127.5, sent as 127), but 1 of 1000 gives 1 rather than
    // 0, so a living object does not read as dead. A maximum of 0 yields 0.
    struct {
        int hp, max, bits;
        uint32_t expected;
    } cases[] = {{0, 100, 8, 0},     {-5, 100, 8, 0},    {1, 1000, 8, 1}, {50, 100, 8, 127},
                 {100, 100, 8, 255}, {150, 100, 8, 255}, {10, 0, 8, 0},   {64, 127, 7, 64}};
    for (auto c : cases) EXPECT_EQ(HealthFraction(c.hp, c.max, c.bits), c.expected) << c.hp << "/" << c.max;
}

TEST(SnapshotRecords, HitListCountsNeverWrapToZero) {
    // Two bits hold counts up to 3; uncapped, 4 and 8 would both arrive as 0.
    for (auto [n, sent] : {std::pair{0, 0}, {1, 1}, {3, 3}, {4, 3}, {8, 3}}) {
        Monster m;
        m.maxHp = 200;
        // The fourth value runs 4.7, -4.3, -13.3 and must arrive as 4, -4, -13; rounding down
        // would give -5 and -14.
        for (int i = 0; i < n; ++i)
            m.pending.push_back({kActHit1, uint8_t(i == 0), 26, 4.7f - i * 9, 1, 100, -3 + i, 0x0102, 1});
        Written w([&](gamelink::BitPacket& p) { return EncodeHits(p, m); });
        ASSERT_EQ(w.Bits(2), static_cast<uint32_t>(sent)) << n;
        for (int i = 0; i < sent; ++i) {
            EXPECT_EQ(w.Bits(1), i == 0 ? 1u : 0u);
            EXPECT_EQ(w.Bits(6), 29u);
            EXPECT_EQ(w.Bits(1), 1u);
            EXPECT_EQ(w.Signed(7), static_cast<int>(4.7f - i * 9)) << "cut toward zero";
            EXPECT_EQ(w.Bits(8), 127u);
            EXPECT_EQ(w.Signed(12), -3 + i);
            EXPECT_EQ(w.Bits(16), 0x0102u);
        }
    }
    Monster later;
    later.pending.push_back({kActHit1, 0, 26, 1, 1, 10, 1, 1, 0});
    Written w([&](gamelink::BitPacket& p) { return EncodeHits(p, later); });
    EXPECT_EQ(w.Bits(2), 0u) << "a list that does not start a hit sends nothing";
}

TEST(SnapshotRecords, MonsterRecordLayoutAndContacts) {
    Monster m;
    m.id = 5;
    m.characterNumber = 101;
    m.hp = 75;
    m.maxHp = 150;
    m.status[1] = 1;
    m.status[4] = 7;
    m.action = kActTargetAttack2;
    // 300 does not fit eight bits: it must arrive as 255, where plain truncation would give 44.
    m.moveElapsed = 300;
    m.actionSerial = 0x1FF;
    m.facing = {0, 1, 0};
    m.contactIds = {3};
    Written w([&](gamelink::BitPacket& p) {
        gamelink::SnapshotEntity e;
        FillMonsterEntity(m, {1, 2, 3}, &e);
        return gamelink::EncodeSnapshotEntity(e, p);
    });
    EXPECT_EQ(w.Bits(16), 0x8005u);
    EXPECT_EQ(w.Bits(10), 101u);
    EXPECT_EQ(w.Bits(8), 127u);
    for (uint32_t s : {0u, 1u, 0u, 0u, 1u}) EXPECT_EQ(w.Bits(1), s);
    float xyz[3];
    ASSERT_TRUE(w.r->ReadFloats(xyz, 3));
    EXPECT_FLOAT_EQ(xyz[2], 3);
    EXPECT_EQ(w.Bits(8), gamelink::BitPacket::QuantiseDirection(0, 1, 8));
    EXPECT_EQ(w.Bits(6), 27u);
    EXPECT_EQ(w.Bits(8), 255u) << "move time clamps to its field";
    EXPECT_EQ(w.Bits(8), 0xFFu);
    EXPECT_EQ(w.Bits(2), 0u);
    EXPECT_EQ(w.Bits(16), 3u) << "the contact of an attack";

    // The two-bit count is one less than the number of ids that follow: {7, 8} sends 1 and two
    // ids, six ids send 3 and the first four. An empty list also sends 0, but its one id is
    // 0xFFFF.
    for (auto [ids, count] : {std::pair{std::vector<int>{}, 0u},
                              {std::vector<int>{7, 8}, 1u},
                              {std::vector<int>{1, 2, 3, 4, 5, 6}, 3u}}) {
        m.contactIds = ids;
        // A player's record in view, attacking: its contacts follow the hits.
        Written c([&](gamelink::BitPacket& p) {
            gamelink::SnapshotRecord r;
            r.kind = gamelink::EntityKind::kPlayer;
            r.action = kActTargetAttack1;
            FillAttackContacts(m, &r);
            return gamelink::EncodeSnapshotActionPart(r, p);
        });
        ASSERT_EQ(c.Bits(2), count);
        if (ids.empty()) {
            EXPECT_EQ(c.Bits(16), 0xFFFFu) << "no target rather than four stray ids";
        }
        for (uint32_t i = 0; i < count + (ids.empty() ? 0 : 1); ++i)
            EXPECT_EQ(c.Bits(16), static_cast<uint32_t>(ids[i]));
    }
}
