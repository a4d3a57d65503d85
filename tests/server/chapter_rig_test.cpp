// Chapter 1 with the sample content on the server thread, played over
// loopback by scripted bots: what a script changes in a region is kept for
// the players who come there later, and the equipment a player changes after
// entering is what the server strikes with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/actor_action.h"
#include "link/player_update_message.h"
#include "server/local_game_server.h"
#include "server/placed_npc.h"
#include "server/server_scene.h"
#include "server/spawn_defs.h"
#include "tests/server/bot_client.h"
#include "tests/server/chapter_server_rig.h"
#include "tests/server/sample_world.h"

using namespace botrig;
using gameserver::LocalGameServer;

namespace {

constexpr int kCourtyard = 1;
constexpr int kGate = 2;

uint32_t Loopback(int n) {
    return NetAddress::kLoopback + static_cast<uint32_t>(n);
}

GameMessage MoveNpc(const char* text, bool hasPosition, Vec3f pos = {}) {
    GameMessage m{kMsgSetNpcPosition, {FieldValue{}, FieldValue{}}};
    m.values[0].text = text;
    m.values[1].u = hasPosition ? 1 : 0;
    m.values[1].pos = pos;
    return m;
}

float Dist(Vec3f a, Vec3f b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class ChapterRig : public ChapterServerRig {
  protected:
    ChapterRig() : ChapterServerRig("chapter_rig") {}
    void SetUp() override { StartServer(); }

    // Connects, joins (the host with chapter 1), enters and, for the host,
    // reports ready.
    bool Enter(BotClient& b, bool host, int scene, Vec3f pos, const char* name) {
        if (!JoinGame(b, host)) return false;
        // The fighter carries the sword and the staff it equips later.
        ActorStats fighter = sample.Fighter(8);
        fighter.GiveItems(1, 2, 1, false);
        fighter.GiveItems(3, 3, 1, false);
        return EnterScene(b, host, scene, pos, name, fighter);
    }
    // The scene states of the last MsgSceneState `b` received.
    static SceneStateMessage LastSceneState(const BotClient& b) {
        auto r = b.Last(kMsgSceneState)->Reader();
        auto m = DecodeSceneStateMessage(*r);
        EXPECT_TRUE(m.has_value());
        return m.value_or(SceneStateMessage{});
    }
};

}  // namespace

TEST_F(ChapterRig, ScriptedBlocksAndMovesReachThoseWhoComeLater) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Enter(a, true, kGate, {300, 1200, 0}, "Ann"));
    ASSERT_TRUE(Enter(b, false, kCourtyard, {120, 900, 0}, "Bo"));
    // Ann's scripts at the gate, with Bo not there yet. The block is kept
    // under the region of the trigger that bears the name, whatever region
    // the message names; a name no trigger has is neither kept nor passed on.
    a.SendFixed(Text(kMsgSetBlock, "GATEBLOCK", {1, 9}));
    a.SendFixed(Text(kMsgSetBlock, "NOWHERE", {1, kGate}));
    // The villager goes to the gate block's place: a lower-case name, "_"
    // and a trigger's name, no position.
    a.SendFixed(MoveNpc("villager_gateblock", false));
    // A monster group changes once; the same state again and an unknown
    // group send nothing.
    a.SendFixed(Text(kMsgSetMonster, "GATE", {0}));
    a.SendFixed(Text(kMsgSetMonster, "GATE", {0}));
    a.SendFixed(Text(kMsgSetMonster, "NOSUCH", {1}));
    // POTIONS rotates its items (a type-4 group): scripts neither switch nor
    // see it; an unknown group answers 0 too.
    b.SendFixed(Text(kMsgSetItemGroup, "POTIONS", {0}));
    b.SendFixed(Text(kMsgQueryItemGroup, "POTIONS"));
    b.SendFixed(Text(kMsgQueryItemGroup, "NOSUCH"));
    ASSERT_TRUE(Handled(a));
    ASSERT_TRUE(Handled(b));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kMsgNpcPositionChanged) == 1; }));
    EXPECT_EQ(b.Count(kMsgBlockChanged), 1);
    EXPECT_EQ(b.Last(kMsgBlockChanged)->Fixed().Text(0), "GATEBLOCK");
    EXPECT_EQ(b.Last(kMsgNpcPositionChanged)->Fixed().Text(0), "villager_gateblock") << "relayed as received";
    EXPECT_EQ(a.Count(kMsgMonsterChanged), 1);
    EXPECT_EQ(b.Count(kMsgMonsterChanged), 1);
    ASSERT_EQ(b.Count(kMsgItemGroupState), 2);
    for (const Received& r : b.received) {
        if (r.code == kMsgItemGroupState) {
            EXPECT_EQ(r.Fixed().U(0), 0u);
        }
    }

    // Bo walks into the gate: he is told of the block, and the villager
    // stands at the gate block's place.
    PlayerUpdateHead toGate;
    toGate.scene = kGate;
    toGate.pos = {120, 1100, 0};
    toGate.weapon = kBotWeapon;
    ASSERT_TRUE(b.SendUpdate(toGate));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kMsgSceneState) == 2; }));
    SceneStateMessage gate = LastSceneState(b);
    EXPECT_EQ(std::count(gate.states.begin(), gate.states.end(), SceneStateRecord{5, "GATEBLOCK", 1}), 1);
    ASSERT_EQ(gate.objects.size(), 1u) << "the villager";
    EXPECT_EQ(gate.objects[0].shown, 1u);
    EXPECT_LT(Dist(gate.objects[0].pos, {700, 1700, 0}), 1.0f);

    // Ann goes to the courtyard; Bo's script moves the villager to a given
    // place, and Ann, coming back, finds it there (it waits 5 seconds, then
    // wanders within 80 of the place).
    PlayerUpdateHead toYard = toGate;
    toYard.scene = kCourtyard;
    toYard.pos = {300, 900, 0};
    ASSERT_TRUE(a.SendUpdate(toYard));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Count(kMsgSceneState) == 2; }));
    b.SendFixed(MoveNpc("VILLAGER", true, {400, 1400, 0}));
    ASSERT_TRUE(Handled(b));
    toGate.pos = {300, 1100, 0};
    ASSERT_TRUE(a.SendUpdate(toGate));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Count(kMsgSceneState) == 3; }));
    gate = LastSceneState(a);
    EXPECT_EQ(std::count(gate.states.begin(), gate.states.end(), SceneStateRecord{5, "GATEBLOCK", 1}), 1);
    ASSERT_EQ(gate.objects.size(), 1u);
    EXPECT_LT(Dist(gate.objects[0].pos, {400, 1400, 0}), 100.0f);

    LocalGameServer& s = Stopped();
    const auto* potions = s.World().Definitions().FindTrigger("POTIONS", nullptr);
    ASSERT_NE(potions, nullptr);
    EXPECT_EQ(static_cast<const gameserver::ItemGroupBase*>(potions)->enabled, 1);
    EXPECT_EQ(s.SceneStates().Count(9), 0u);
    EXPECT_EQ(s.SceneStates().Count(kGate), 1u);
}

TEST_F(ChapterRig, TheVillagerIsClaimedByOnePlayerAtATime) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Enter(a, true, kGate, {100, 1100, 0}, "Ann"));
    ASSERT_TRUE(Enter(b, false, kGate, {120, 1100, 0}, "Bo"));
    // The villager is the gate's only placed character (index 0).
    b.SendFixed(Msg(kMsgQueryObject, {0}));
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.Count(kMsgObjectState) == 1; }));
    a.SendFixed(Msg(kMsgQueryObject, {0}));
    a.SendFixed(Msg(kMsgQueryObject, {1}));
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(kMsgObjectState) == 1; }));
    ASSERT_TRUE(Handled(a));
    EXPECT_EQ(b.Last(kMsgObjectState)->Fixed().U(0), 1u);
    EXPECT_EQ(a.Last(kMsgObjectState)->Fixed().U(0), 0u) << "held by Bo";
    EXPECT_EQ(a.Count(kMsgObjectState), 1) << "index 1 names nobody: no answer";
    // Bo leads the villager: his update reports where it is.
    PlayerUpdateRecord lead;
    lead.head.scene = kGate;
    lead.head.pos = {120, 1100, 0};
    lead.head.action = kActWalk;
    lead.head.weapon = kBotWeapon;
    UpdateTagged held;
    held.tag = kUpdateTagHeldObject;
    held.held.pos = {130, 1100, 0};
    lead.tagged.push_back(held);
    BitPacket leading(kClientPacketBytes);
    ASSERT_TRUE(EncodePlayerUpdate(lead, leading));
    ASSERT_TRUE(b.Send(leading));
    ASSERT_TRUE(Handled(b));
    // Only the holder lets go; then Ann's claim, through the request channel,
    // succeeds.
    a.SendFixed(Msg(kMsgReleaseObject, {0}));
    ASSERT_TRUE(Handled(a));
    b.SendFixed(Msg(kMsgReleaseObject, {0}));
    ASSERT_TRUE(Handled(b));
    a.requests.Push(NetRequest{kRequestObject, 0, {}});
    auto reply = [&] {
        return std::find_if(a.events.begin(), a.events.end(), [](const auto& e) {
            return e.second.kind == static_cast<uint32_t>(kEventObjectReply);
        });
    };
    ASSERT_TRUE(PumpUntil({&a}, [&] {
        a.SendSync();
        return reply() != a.events.end();
    }));
    EXPECT_EQ(reply()->second.a, 1u);
    // Let go, the villager is nobody's on the server either: it walks by its
    // placement again and Bo sees it in his snapshots once more.
    LocalGameServer& s = Stopped();
    const gameserver::ServerScene* gate = s.World().FindScene(kGate);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->PlacedAt(0)->holder, nullptr);
}

// The fighter (kind 1 at level 8, see arena_transcript.txt) has attack 43.
// The sword (item 1/2) adds 4 to it while worn; its damage row draws
// -14 - rand % 8, i.e. -14 .. -21, and the bandit (E101) has defence 6. A
// first stage with the sword therefore deals 47 + 14 - 6 = 55 up to
// 47 + 21 - 6 = 62, against 47 - 6 = 41 with the bare hands the fighter
// entered with. Misses and evasions deal nothing and leave no hit; a blow
// that ends a wounded bandit deals only what it had left.
TEST_F(ChapterRig, AWeaponEquippedAfterEnteringStrikesWithItsDamage) {
    BotClient a(Loopback(0));
    Vec3f pos{300, 400, 0};
    ASSERT_TRUE(Enter(a, true, kCourtyard, pos, "Ann"));
    // The sword into slot 0 of the active set 0 (scope 0, slot, type, id, count).
    a.SendFixed(Msg(kMsgSetEquip, {0, 0, 1, 2, 1}));
    const uint16_t own = static_cast<uint16_t>(a.GetClientId());
    uint32_t serial = 0, lastAttack = 0, lastThink = 0;
    int firstDamage = 0;
    size_t seen = 0;
    ASSERT_TRUE(PumpUntil(
        {&a},
        [&] {
            for (; seen < a.received.size(); ++seen) {
                const Received& r = a.received[seen];
                if (r.code != kMsgWorldSnapshot || firstDamage != 0) continue;
                auto p = r.Reader();
                Snapshot snap;
                GameEventReceiver skip;
                if (!ReadSnapshot(*p, snap, skip, nullptr, nullptr, nullptr)) continue;
                for (const SnapRecord& m : snap.records) {
                    for (const SnapHit& h : m.hits) {
                        // A blow that ends the bandit deals only what health it had
                        // left, so it says nothing of the weapon; strike the next.
                        if (m.IsMonster() && h.source == own && h.damage > 0 && h.hpFraction > 0 &&
                            firstDamage == 0)
                            firstDamage = h.damage;
                    }
                }
            }
            if (firstDamage != 0) return true;
            const uint32_t now = plat::Milliseconds();
            if (now - lastThink < 66 || a.snapshots.empty()) return false;
            lastThink = now;
            // Walk up to the nearest bandit and strike it with first stages.
            PlayerUpdateHead h;
            h.scene = kCourtyard;
            h.action = kActIdle;
            h.weapon = kBotWeapon;
            const SnapRecord* target = nullptr;
            for (const SnapRecord& m : a.snapshots.back().records) {
                if (m.IsMonster() && m.health > 0 && (!target || Dist(m.pos, pos) < Dist(target->pos, pos)))
                    target = &m;
            }
            Vec3f facing{1, 0, 0};
            if (target) {
                const float d = Dist(target->pos, pos);
                if (d > 0) facing = {(target->pos.x - pos.x) / d, (target->pos.y - pos.y) / d, 0};
                if (d > 50) {
                    // A run's pace: the server takes no faster move.
                    const float step = std::min(d - 40, 12.0f);
                    pos = {pos.x + facing.x * step, pos.y + facing.y * step, pos.z};
                    h.action = kActRun;
                } else if (now - lastAttack > 700 && a.snapshots.back().hits.empty()) {
                    lastAttack = now;
                    h.action = kActTargetAttack1;
                    ++serial;
                    h.targets = {static_cast<uint16_t>(target->id)};
                }
            }
            h.pos = pos;
            h.facing = BitPacket::QuantiseDirection(facing.x, facing.y, 8);
            h.serial = serial & 0xFFu;
            a.SendUpdate(h, facing);
            return false;
        },
        120000));
    EXPECT_GE(firstDamage, 55) << "the sword's damage, not the bare hands' 41";
    EXPECT_LE(firstDamage, 62);

    // Set 1 gets the staff (item 3/3); back in set 0 the server strikes with
    // the sword again: its cost (8 energy) and the sword's attack bonus.
    a.SendFixed(Msg(kMsgChangeEquipSet, {1}));
    a.SendFixed(Msg(kMsgSetEquip, {0, 0, 3, 3, 1}));
    ASSERT_TRUE(Handled(a));
    a.SendFixed(Msg(kMsgChangeEquipSet, {0}));
    ASSERT_TRUE(Handled(a));
    LocalGameServer& s = Stopped();
    ASSERT_EQ(s.Players().size(), 1u);
    const gameserver::ServerPlayer& p = *s.Players()[0];
    EXPECT_EQ(p.stats.Equipment(1, 0).type, 3);
    EXPECT_EQ(p.weaponType[0], 1);
    EXPECT_EQ(p.weaponId[0], 2);
    EXPECT_EQ(p.weaponCost[1], 8);
    EXPECT_EQ(p.stats.GetAttr(stats_id::kAttack), 47);
}

TEST_F(ChapterRig, SwitchingToAnotherSetStrikesWithItsWeapon) {
    BotClient a(Loopback(0));
    ASSERT_TRUE(Enter(a, true, kCourtyard, {100, 900, 0}, "Ann"));
    a.SendFixed(Msg(kMsgSetEquip, {0, 0, 1, 2, 1}));
    a.SendFixed(Msg(kMsgChangeEquipSet, {1}));
    a.SendFixed(Msg(kMsgSetEquip, {0, 0, 3, 3, 1}));
    ASSERT_TRUE(Handled(a));
    LocalGameServer& s = Stopped();
    const gameserver::ServerPlayer& p = *s.Players()[0];
    // The staff: 12 energy a blow, and no sword bonus on the attack.
    EXPECT_EQ(p.weaponType[0], 3);
    EXPECT_EQ(p.weaponCost[1], 12);
    EXPECT_EQ(p.stats.GetAttr(stats_id::kAttack), 43);
}
