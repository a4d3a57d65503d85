// Chapter 1 on the server thread with two honest players and a guest who
// cheats as a modified client would: forged profile, blows from across the
// map, changes to everyone's record, items out of nothing. Each claim is
// refused and the honest players keep their health, items, equipment, flags
// and money; a script's reward for everyone still reaches them.
#include "server/guest_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gamedata/actor_action.h"
#include "server/local_game_server.h"
#include "tests/server/bot_client.h"
#include "tests/server/chapter_server_rig.h"
#include "tests/server/sample_world.h"

using namespace botrig;
using gameserver::LocalGameServer;

// A namespace of its own: the test program is built as one unit with the
// other chapter tests.
namespace guest_rig {

constexpr int kGate = 2;
constexpr uint32_t kForged = 1048575;  // the largest a 20-bit field carries
// Sample items: the sword, the staff, the potion.
constexpr int kSword[2] = {1, 2}, kStaff[2] = {3, 3}, kPotion[2] = {20, 2};

uint32_t Loopback(int n) {
    return NetAddress::kLoopback + static_cast<uint32_t>(n);
}

GameMessage Drop(uint32_t type, uint32_t value, Vec3f at) {
    GameMessage m{kMsgDropItem, {FieldValue{}, FieldValue{}}};
    m.values[0].item = {type, value};
    m.values[1].pos = at;
    return m;
}

class GuestClaimRig : public ChapterServerRig {
  protected:
    GuestClaimRig() : ChapterServerRig("guest_checks") {}
    // An honest level-20 fighter carrying two potions and a sword, a quest
    // flag at 2 and 500 in its purse.
    ActorStats Honest() const {
        ActorStats s = sample.Fighter(20);
        s.GiveItems(kPotion[0], kPotion[1], 2, false);
        s.GiveItems(kSword[0], kSword[1], 1, false);
        s.SetTableEntry(0, 0, 1, 2);
        s.ChangeMoney(0, 500);
        return s;
    }
    bool Enter(BotClient& b, bool host, Vec3f pos, const char* name, const ActorStats& profile,
               bool playersFight = false) {
        return JoinGame(b, host, playersFight) && EnterScene(b, host, kGate, pos, name, profile);
    }
    // Two honest players (Ann hosts) and the guest, all at the gate, whose
    // bandits a script has sent away.
    void EnterThree(bool playersFight = false, Vec3f guestAt = {130, 1100, 0}) {
        StartServer();
        ASSERT_TRUE(Enter(ann, true, annAt, "Ann", Honest(), playersFight));
        ann.SendFixed(Text(kMsgSetMonster, "GATE", {0}));
        ASSERT_TRUE(Enter(bo, false, boAt, "Bo", Honest()));
        ActorStats guest = sample.Fighter(20);
        ASSERT_TRUE(Enter(eve, false, guestAt, "Eve", guest));
        eveAt = guestAt;
    }
    const gameserver::ServerPlayer* Player(LocalGameServer& s, const BotClient& b) {
        return s.FindPlayer(b.GetClientId());
    }
    // `striker`'s blows on `target` from `at`, each a new serial, one every
    // `everyMs` (time for the last one's reaction), until `done` or `blows`
    // were struck.
    void Strike(
        BotClient& striker, Vec3f at, uint16_t target, int blows, uint32_t everyMs = 150,
        const std::function<bool()>& done = [] { return false; }) {
        uint32_t last = 0;
        int struck = 0;
        PumpUntil(
            {&ann, &bo, &eve},
            [&] {
                if (done() || struck >= blows) return true;
                if (plat::Milliseconds() - last < everyMs) return false;
                last = plat::Milliseconds();
                PlayerUpdateHead h;
                h.scene = kGate;
                h.pos = at;
                h.weapon = kBotWeapon;
                h.action = kActTargetAttack1;
                h.serial = static_cast<uint32_t>(++serial) & 0xFFu;
                h.targets = {target};
                striker.SendUpdate(h);
                ++struck;
                return false;
            },
            60000);
    }
    // Hits on `target` by `source` that Bo's snapshots showed (Bo sees the
    // others).
    int HitsSeen(uint32_t target, const BotClient& source) const {
        int n = 0;
        for (const Snapshot& s : bo.snapshots) {
            for (const SnapRecord& r : s.records) {
                if (r.id != target) continue;
                for (const SnapHit& h : r.hits)
                    n += h.source == static_cast<uint32_t>(source.GetClientId()) && h.damage > 0;
            }
        }
        return n;
    }

    BotClient ann{Loopback(0)}, bo{Loopback(2)}, eve{Loopback(3)};
    Vec3f annAt{100, 1100, 0}, boAt{120, 1100, 0}, eveAt{};
    int serial = 0;
};

}  // namespace guest_rig

using namespace guest_rig;

// The level table's figures: an honest level-20 fighter (kind 1) has attack
// 18 + 3 x 20 + 1 = 79, defence 4 + 2 x 20 = 44 and maximum health
// 100 + 12 x 20 + 5 = 345; the next level needs 60 x 20 x 20 = 24000.
TEST_F(GuestClaimRig, AForgedProfileIsHeldToItsLevelRow) {
    StartServer();
    ActorStats forged = sample.Fighter(20);
    for (int id : {stats_id::kAttack, stats_id::kDefence, stats_id::kHealth, stats_id::kMaxHealth,
                   stats_id::kMoney, stats_id::kExperience, 328})
        forged.Set(id, static_cast<int32_t>(kForged));
    forged.GiveItems(30, 4000, 1, false);  // no such item
    ActorStats high = sample.Fighter(20);
    high.Set(stats_id::kLevel, static_cast<int32_t>(kForged));
    ASSERT_TRUE(Enter(ann, true, annAt, "Ann", Honest()));
    ASSERT_TRUE(Enter(eve, false, {130, 1100, 0}, "Eve", forged));
    ASSERT_TRUE(Enter(bo, false, boAt, "Bo", high));
    ASSERT_TRUE(Handled(bo, {&ann, &bo, &eve}));
    LocalGameServer& s = Stopped();
    const ActorStats& e = Player(s, eve)->stats;
    EXPECT_EQ(e.GetAttr(stats_id::kLevel), 20);
    EXPECT_EQ(e.GetAttr(stats_id::kAttack), 79);
    EXPECT_EQ(e.GetAttr(stats_id::kDefence), 44);
    EXPECT_EQ(e.GetAttr(stats_id::kMaxHealth), 345);
    EXPECT_EQ(e.GetAttr(stats_id::kHealth), 345);
    EXPECT_EQ(e.GetAttr(stats_id::kExperience), 23999);
    EXPECT_EQ(e.GetMoney(), gameserver::kMoneyCap);
    EXPECT_LE(e.GetAttr(328), sample.Fighter(20).GetAttr(328) + gameserver::kTallyAllowance);
    EXPECT_EQ(e.CountItem(30, 4000), 0);
    // Level 50 at most, with that level's figures (169 and 705).
    const ActorStats& b = Player(s, bo)->stats;
    EXPECT_EQ(b.GetAttr(stats_id::kLevel), 50);
    EXPECT_EQ(b.GetAttr(stats_id::kAttack), 169);
    EXPECT_EQ(b.GetAttr(stats_id::kMaxHealth), 705);
    // An honest profile enters as it is.
    const ActorStats& a = Player(s, ann)->stats;
    EXPECT_EQ(a.GetAttr(stats_id::kAttack), 79);
    EXPECT_EQ(a.GetMoney(), 500);
    EXPECT_EQ(a.CountItem(kPotion[0], kPotion[1]), 2);
}

// A story chapter without the host's fight option: players never hurt each
// other, however near.
TEST_F(GuestClaimRig, InAStoryChapterPlayersCannotStrikeEachOther) {
    EnterThree(false, {110, 1100, 0});
    const uint16_t annId = static_cast<uint16_t>(ann.GetClientId());
    Strike(eve, eveAt, annId, 6);
    ASSERT_TRUE(Handled(eve, {&ann, &bo, &eve}));
    PumpUntil(
        {&ann, &bo, &eve}, [] { return false; }, 600);
    EXPECT_EQ(HitsSeen(annId, eve), 0);
    LocalGameServer& s = Stopped();
    EXPECT_EQ(Player(s, ann)->stats.GetAttr(stats_id::kHealth), 345);
}

// Where players may fight, a blow lands from beside the target (Bo, 20
// units from Ann) and never from 800 units away (Eve).
TEST_F(GuestClaimRig, BlowsLandOnlyWithinTheWeaponsReach) {
    EnterThree(true, {900, 1100, 0});
    const uint16_t annId = static_cast<uint16_t>(ann.GetClientId());
    Strike(eve, eveAt, annId, 6);
    ASSERT_TRUE(Handled(eve, {&ann, &bo, &eve}));
    PumpUntil(
        {&ann, &bo, &eve}, [] { return false; }, 600);
    EXPECT_EQ(HitsSeen(annId, eve), 0) << "800 units is beyond any weapon's reach";
    Strike(bo, boAt, annId, 40, 700, [&] { return HitsSeen(annId, bo) > 0; });
    EXPECT_GT(HitsSeen(annId, bo), 0) << "a blow from 20 units lands";
    EXPECT_EQ(HitsSeen(annId, eve), 0);
}

TEST_F(GuestClaimRig, ChangesForEveryoneAreLimitedToAScriptsRewards) {
    EnterThree();
    // Cheats: the staff nobody holds equipped on everyone, everyone's
    // potions set to 0 and taken, a quest flag set back, money set, raised
    // past a reward and taken.
    eve.SendFixed(Msg(kMsgSetEquip, {2, 0, kStaff[0], kStaff[1], 1}));
    eve.SendFixed(Msg(kMsgSetItem, {2, kPotion[0], kPotion[1], 0, 0}));
    eve.SendFixed(Msg(kMsgSetItem, {2, kPotion[0], kPotion[1], 2, 2}));
    eve.SendFixed(Msg(kMsgSetItem, {2, kSword[0], kSword[1], 1, 100}));
    eve.SendFixed(Msg(kMsgSetFlag, {2, 0, 0, 1, 0}));
    eve.SendFixed(Msg(kMsgSetMoney, {2, 0, kForged}));
    eve.SendFixed(Msg(kMsgSetMoney, {2, 1, kForged}));
    eve.SendFixed(Msg(kMsgSetMoney, {2, 2, 500}));
    eve.SendFixed(Msg(kMsgSetMoney, {4, 2, 500}));
    eve.SendFixed(Msg(kMsgSetAttr, {2, stats_id::kMaxHealth, 0, 1}));
    // A script's reward for everyone: a potion, 100 in money, the quest
    // flag moved on.
    bo.SendFixed(Msg(kMsgSetItem, {2, kPotion[0], kPotion[1], 1, 1}));
    bo.SendFixed(Msg(kMsgSetMoney, {2, 1, 100}));
    bo.SendFixed(Msg(kMsgSetFlag, {2, 0, 0, 1, 3}));
    ASSERT_TRUE(Handled(eve, {&ann, &bo, &eve}));
    ASSERT_TRUE(Handled(bo, {&ann, &bo, &eve}));
    const uint32_t boId = static_cast<uint32_t>(bo.GetClientId());
    auto fromBo = [&](int code) {
        return std::count_if(ann.received.begin(), ann.received.end(),
                             [&](const Received& r) { return r.code == code && r.Fixed().U(1) == boId; });
    };
    // The reward reaches Ann as Bo sent it.
    ASSERT_TRUE(PumpUntil({&ann, &bo, &eve}, [&] {
        return fromBo(kMsgItemChanged) == 1 && fromBo(kMsgMoneyChanged) == 1 && fromBo(kMsgFlagChanged) == 1;
    }));
    EXPECT_EQ(ann.Count(kMsgEquipChanged), 0) << "equipment for everyone is not passed on";
    LocalGameServer& s = Stopped();
    for (const BotClient* b : {&ann, &bo}) {
        const ActorStats& r = Player(s, *b)->stats;
        EXPECT_EQ(r.CountItem(kPotion[0], kPotion[1]), 3) << "two of their own and the reward";
        EXPECT_EQ(r.CountItem(kSword[0], kSword[1]), 1);
        EXPECT_EQ(r.CountItem(kStaff[0], kStaff[1]), 0);
        EXPECT_EQ(r.Equipment(0, 0).id, 0) << "nothing equipped";
        EXPECT_EQ(r.GetTableEntry(0, 0, 1), 3);
        EXPECT_EQ(r.GetMoney(), 600);
        EXPECT_EQ(r.GetAttr(stats_id::kMaxHealth), 345);
    }
}

TEST_F(GuestClaimRig, ItemsAndMoneyComeOnlyFromWhatTheSenderHolds) {
    EnterThree();
    const uint32_t boId = static_cast<uint32_t>(bo.GetClientId());
    // Money Eve never had, dropped and picked up; a trade offer of a sword
    // she lacks; the staff she lacks equipped; 300 potions on the gate's
    // ground from timed items.
    eve.SendFixed(Drop(kMoneyItemType, kForged, eveAt));
    eve.SendFixed(Msg(kMsgTradeRequest, {boId}));
    ASSERT_TRUE(PumpUntil({&ann, &bo, &eve}, [&] { return bo.Count(kMsgTradeRequested) == 1; }));
    bo.SendFixed(Msg(kMsgTradeAccept, {static_cast<uint32_t>(eve.GetClientId())}));
    ASSERT_TRUE(PumpUntil({&ann, &bo, &eve}, [&] { return eve.Count(kMsgTradeAccepted) == 1; }));
    GameMessage offer = Msg(kMsgTradeAddItem, {boId});
    offer.values.push_back(FieldValue{});
    offer.values[1].item = {static_cast<uint32_t>(kSword[0]), static_cast<uint32_t>(kSword[1])};
    eve.SendFixed(offer);
    offer.values[1].item = {kMoneyItemType, 1000};
    eve.SendFixed(offer);
    eve.SendFixed(Msg(kMsgSetEquip, {0, 0, kStaff[0], kStaff[1], 1}));
    GameMessage timed{kMsgTimeItem, {FieldValue{}, FieldValue{}, FieldValue{}}};
    timed.values[1].item = {static_cast<uint32_t>(kPotion[0]), static_cast<uint32_t>(kPotion[1])};
    timed.values[2].text = "GATEBLOCK";
    for (int i = 0; i < 300; ++i) eve.SendFixed(timed);
    // Bo offers his sword, which he holds.
    GameMessage honest = Msg(kMsgTradeAddItem, {static_cast<uint32_t>(eve.GetClientId())});
    honest.values.push_back(FieldValue{});
    honest.values[1].item = {static_cast<uint32_t>(kSword[0]), static_cast<uint32_t>(kSword[1])};
    bo.SendFixed(honest);
    ASSERT_TRUE(PumpUntil({&ann, &bo, &eve}, [&] { return eve.Count(kMsgTradeItemAdded) == 1; }));
    ASSERT_TRUE(Handled(eve, {&ann, &bo, &eve}));
    // A few snapshots for the ground items to reach Ann.
    const size_t seen = ann.snapshots.size();
    PumpUntil({&ann, &bo, &eve}, [&] { return ann.snapshots.size() >= std::min<size_t>(seen + 5, 64); });
    EXPECT_EQ(bo.Count(kMsgTradeItemAdded), 0) << "offers of what Eve lacks are not passed on";
    EXPECT_GE(ann.itemsSeen.size(), 1u) << "a script's timed item is put down";
    EXPECT_LE(ann.itemsSeen.size(), 8u) << "timed items at a player's rate";
    for (const GroundItemRecord& g : ann.itemsSeen) EXPECT_NE(g.type, kMoneyItemType);
    // Bo's drops of his two potions, one 400 units off and one at his feet:
    // only the near one comes back to him.
    const Vec3f far{boAt.x + 400, boAt.y, 0};
    bo.SendFixed(Drop(static_cast<uint32_t>(kPotion[0]), static_cast<uint32_t>(kPotion[1]), far));
    bo.SendFixed(Drop(static_cast<uint32_t>(kPotion[0]), static_cast<uint32_t>(kPotion[1]), boAt));
    auto at = [&](float x) {
        return std::find_if(bo.itemsSeen.begin(), bo.itemsSeen.end(),
                            [x](const GroundItemRecord& g) { return g.type == 20 && g.pos.x == x; });
    };
    ASSERT_TRUE(PumpUntil({&ann, &bo, &eve}, [&] {
        return at(far.x) != bo.itemsSeen.end() && at(boAt.x) != bo.itemsSeen.end();
    }));
    const uint32_t farId = at(far.x)->id, nearId = at(boAt.x)->id;
    bo.SendFixed(Msg(kMsgPickUpItem, {farId}));
    bo.SendFixed(Msg(kMsgPickUpItem, {nearId}));
    ASSERT_TRUE(PumpUntil({&ann, &bo, &eve}, [&] { return bo.Count(kMsgItemPickedUp) == 1; }));
    ASSERT_TRUE(Handled(bo, {&ann, &bo, &eve}));
    EXPECT_EQ(bo.Count(kMsgItemPickedUp), 1) << "the far one is out of reach";
    EXPECT_EQ(bo.Last(kMsgItemPickedUp)->Fixed().U(1), nearId & 0xFFFu);
    LocalGameServer& s = Stopped();
    const ActorStats& e = Player(s, eve)->stats;
    EXPECT_EQ(e.GetMoney(), 0);
    EXPECT_EQ(e.Equipment(0, 0).id, 0);
    for (const BotClient* b : {&ann, &bo}) {
        const ActorStats& r = Player(s, *b)->stats;
        EXPECT_EQ(r.GetMoney(), 500);
        EXPECT_EQ(r.CountItem(kSword[0], kSword[1]), 1);
    }
    EXPECT_EQ(Player(s, ann)->stats.CountItem(kPotion[0], kPotion[1]), 2);
    EXPECT_EQ(Player(s, bo)->stats.CountItem(kPotion[0], kPotion[1]), 1) << "two dropped, one taken back";
}

// What a client applies to its own record from another player's change: the
// same table the server keeps.
TEST(SharedChange, OnlyWhatAScriptGivesEveryone) {
    using gameserver::RecordChange;
    ActorStats r;
    r.ChangeMoney(0, 500);
    r.GiveItems(20, 2, 2, false);
    r.SetTableEntry(0, 0, 1, 2);
    struct Case {
        RecordChange change;
        bool allowed;
    };
    auto item = [](int op, int n) {
        RecordChange c;
        c.kind = RecordChange::kItem;
        c.type = 20;
        c.id = 2;
        c.op = op;
        c.value = n;
        return c;
    };
    auto money = [](int op, int v) {
        RecordChange c;
        c.kind = RecordChange::kMoney;
        c.op = op;
        c.value = v;
        return c;
    };
    RecordChange flagBack, flagOn, equip, health;
    flagBack.kind = flagOn.kind = RecordChange::kFlag;
    flagBack.c = flagOn.c = 1;
    flagBack.value = 0;
    flagOn.value = 3;
    equip.kind = RecordChange::kEquip;
    equip.type = 3;
    equip.id = 3;
    equip.value = 1;
    health.kind = RecordChange::kAttr;
    health.attr = stats_id::kHealth;
    health.value = 1;
    const Case cases[] = {
        {item(1, 1), true},   {item(1, 6), false},     {item(0, 0), false},      {item(2, 1), false},
        {item(0, 4), true},   {money(1, 100), true},   {money(1, 10001), false}, {money(0, 400), false},
        {money(2, 1), false}, {money(0, 10500), true}, {flagBack, false},        {flagOn, true},
        {equip, false},       {health, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gameserver::SharedChangeAllowed(r, c.change, nullptr), c.allowed)
            << "kind " << c.change.kind << " op " << c.change.op << " value " << c.change.value;
    }
}
