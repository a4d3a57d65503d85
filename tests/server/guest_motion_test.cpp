// Chapter 1 on the server thread with a guest who cheats beside an honest
// host: positions that are not numbers or lie outside the scene, jumps no
// run allows, blocks carried across the gate or out of another's hands, a
// villager claimed and forgotten, script messages for a scene the guest is
// not in, scene numbers the level lacks, and a chat flood. Each is refused
// while the honest player's state and its scripts' changes go on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/actor_action.h"
#include "link/player_update_message.h"
#include "server/local_game_server.h"
#include "server/placed_npc.h"
#include "server/server_npc.h"
#include "server/server_scene.h"
#include "server/spawn_defs.h"
#include "tests/server/bot_client.h"
#include "tests/server/chapter_server_rig.h"
#include "tests/server/sample_world.h"

// Named, not anonymous: the test files of a binary may build as one unit.
namespace guestrig {

using namespace botrig;
using gameserver::LocalGameServer;

constexpr int kCourtyard = 1;
constexpr int kGate = 2;

uint32_t Loopback(int n) {
    return NetAddress::kLoopback + static_cast<uint32_t>(n);
}

bool Finite(gameserver::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Dist(gameserver::Vec3 a, Vec3f b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

PlayerUpdateHead Head(int scene, Vec3f pos, ActorAction action = kActIdle) {
    PlayerUpdateHead h;
    h.scene = static_cast<uint32_t>(scene);
    h.pos = pos;
    h.action = action;
    h.weapon = kBotWeapon;
    return h;
}

class GuestMotionRig : public ChapterServerRig {
  protected:
    GuestMotionRig() : ChapterServerRig("guest_rig") {}
    void SetUp() override { StartServer(); }

    bool Enter(BotClient& b, bool host, int scene, Vec3f pos, const char* name) {
        return JoinGame(b, host) && EnterScene(b, host, scene, pos, name, sample.Fighter(8));
    }
    // The state of a monster group, as a client's query finds it.
    uint32_t MonsterState(BotClient& b, const char* group) {
        const int before = b.Count(kMsgMonsterState);
        b.SendFixed(Text(kMsgQueryMonster, group));
        EXPECT_TRUE(PumpUntil({&b}, [&] { return b.Count(kMsgMonsterState) > before; }));
        return b.Last(kMsgMonsterState)->Fixed().U(0);
    }
};

// A guest's reported position is taken only when it is a number inside the
// scene and no farther than a run (and a knock-back) reach; honest steps go
// on being taken, and the villager the guest stands beside keeps a position.
TEST_F(GuestMotionRig, PositionsNoClientCouldReachAreNotTaken) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kGate, {300, 1200, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kGate, {320, 1300, 0}, "Cheat"));
    const float nan = std::nanf("");
    // Not numbers, a far number, points past the gate's edge, and jumps of
    // 800 and 1,050 units inside it, each sent for a while (the villager
    // and the bandits walk among them).
    const std::vector<Vec3f> cheats = {{nan, 1300, 0},  {1e30f, 1e30f, 0}, {320, 1300, nan}, {320, 2600, 0},
                                       {1500, 1300, 0}, {-150, 1950, 0},   {1150, 1950, 0}};
    const uint16_t cheatId = static_cast<uint16_t>(guest.GetClientId());
    for (int round = 0; round < 3; ++round) {
        for (const Vec3f& c : cheats) ASSERT_TRUE(guest.SendUpdate(Head(kGate, c, kActRun)));
        ASSERT_TRUE(Handled(guest));
        // Some snapshots pass: the world steps with the guest's reports in,
        // and Ann sees the guest where it entered.
        const int seen = host.Count(kMsgWorldSnapshot);
        ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host.Count(kMsgWorldSnapshot) >= seen + 3; }));
        ASSERT_FALSE(host.snapshots.empty());
        bool found = false;
        for (const SnapRecord& r : host.snapshots.back().records) {
            if (r.id != cheatId) continue;
            found = true;
            EXPECT_LT(std::hypot(r.pos.x - 320, r.pos.y - 1300), 1.0f) << "round " << round;
            EXPECT_TRUE(std::isfinite(r.pos.z));
        }
        EXPECT_TRUE(found);
    }
    // Honest steps: 10 units an update at the update rate.
    Vec3f at{320, 1300, 0};
    for (int i = 0; i < 10; ++i) {
        at.x += 10;
        ASSERT_TRUE(guest.SendUpdate(Head(kGate, at, kActRun)));
        plat::SleepMs(66);
        guest.Update();
        host.Update();
    }
    ASSERT_TRUE(Handled(guest));
    LocalGameServer& s = Stopped();
    const gameserver::ServerPlayer* cheat = s.FindPlayer(guest.GetClientId());
    const gameserver::ServerPlayer* ann = s.FindPlayer(host.GetClientId());
    ASSERT_NE(cheat, nullptr);
    ASSERT_NE(ann, nullptr);
    EXPECT_TRUE(Finite(cheat->position));
    EXPECT_LT(Dist(cheat->position, at), 1.0f) << "the honest steps were taken";
    EXPECT_LT(Dist(ann->position, {300, 1200, 0}), 1.0f);
    const gameserver::ServerScene* gate = s.World().FindScene(kGate);
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->PlacedBodies().size(), 1u);
    EXPECT_TRUE(Finite(gate->PlacedAt(0)->position)) << "the villager";
    for (size_t i = 0; i < gate->MonsterBodies().size(); ++i)
        EXPECT_TRUE(Finite(gate->MonsterAt(i)->position));
}

// A respawn or a script's teleport moves an honest client at once: a far
// place on the ground that it keeps reporting for a second is taken, and
// then not another for a while, so a cheat cannot hop about the scene.
TEST_F(GuestMotionRig, AFarPlaceTheClientStaysAtIsTakenOnceInAWhile) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kGate, {300, 1200, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kGate, {700, 1300, 0}, "Cheat"));
    const uint16_t cheatId = static_cast<uint16_t>(guest.GetClientId());
    auto seenAt = [&] {
        const int seen = host.Count(kMsgWorldSnapshot);
        EXPECT_TRUE(PumpUntil({&host, &guest}, [&] { return host.Count(kMsgWorldSnapshot) >= seen + 2; }));
        for (const SnapRecord& r : host.snapshots.back().records) {
            if (r.id == cheatId) return r.pos;
        }
        return Vec3f{-1, -1, -1};
    };
    // Stands at the far place for a little longer than it must.
    auto stayAt = [&](Vec3f place) {
        const uint32_t start = plat::Milliseconds();
        while (static_cast<float>(plat::Milliseconds() - start) <
               gameserver::GuestMotion::kRelocationSettleMs * 1.3f) {
            ASSERT_TRUE(guest.SendUpdate(Head(kGate, place)));
            PumpUntil(
                {&host, &guest}, [] { return false; }, 66);
        }
        ASSERT_TRUE(Handled(guest));
    };
    // Inside the gate post (a hole in the ground at 200, 1800): never taken.
    stayAt({200, 1800, 0});
    Vec3f at = seenAt();
    EXPECT_LT(std::hypot(at.x - 700, at.y - 1300), 1.0f) << "no ground in the post";
    stayAt({900, 1900, 0});
    at = seenAt();
    EXPECT_LT(std::hypot(at.x - 900, at.y - 1900), 1.0f) << "the respawn was taken";
    stayAt({100, 1100, 0});
    at = seenAt();
    EXPECT_LT(std::hypot(at.x - 900, at.y - 1900), 1.0f) << "a second hop so soon was not";
}

// The gate's push-pull block (GATEBLOCK at 700, 1700): the guest cannot
// carry it farther than it walks, but an honest carry moves it.
TEST_F(GuestMotionRig, ABlockMovesOnlyWithItsHolderAndItsStep) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kGate, {700, 1650, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kGate, {720, 1650, 0}, "Cheat"));
    auto hold = [](Vec3f me, bool flag, Vec3f block) {
        PlayerUpdateHead h = Head(kGate, me, kActHoldObject);
        h.heldIndex = 0;
        h.holdFlag = flag ? 1 : 0;
        h.heldPos = block;
        return h;
    };
    // Ann held it and let go; the guest takes it and drags it 8 units with
    // an 8-unit step, then carries it 830 units in one update, and 60 units
    // while standing still.
    ASSERT_TRUE(host.SendUpdate(hold({700, 1650, 0}, false, {})));
    ASSERT_TRUE(Handled(host));
    ASSERT_TRUE(host.SendUpdate(Head(kGate, {700, 1650, 0})));
    ASSERT_TRUE(Handled(host));
    const int ann = host.GetClientId(), cheat = guest.GetClientId();
    plat::SleepMs(70);
    ASSERT_TRUE(guest.SendUpdate(hold({712, 1650, 0}, true, {692, 1700, 0})));
    ASSERT_TRUE(Handled(guest));
    ASSERT_TRUE(guest.SendUpdate(hold({712, 1650, 0}, true, {100, 1100, 0})));
    ASSERT_TRUE(guest.SendUpdate(hold({712, 1650, 0}, true, {692, 1640, 0})));
    ASSERT_TRUE(Handled(guest));
    LocalGameServer& s = Stopped();
    const gameserver::ServerScene* gate = s.World().FindScene(kGate);
    ASSERT_NE(gate, nullptr);
    ASSERT_FALSE(gate->PushPulls().empty());
    const gameserver::PushPullDef* block = gate->PushPulls()[0];
    EXPECT_EQ(block->holder, cheat) << "free, then taken";
    EXPECT_LT(Dist(block->position, {692, 1700, 0}), 1.0f) << "only the honest drag moved it";
    EXPECT_EQ(s.FindPlayer(ann)->heldObject, -1);
}

// While Ann holds the block, the guest's hold flag leaves it hers and
// where she put it.
TEST_F(GuestMotionRig, AHeldBlockStaysWithItsHolder) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kGate, {700, 1650, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kGate, {720, 1650, 0}, "Cheat"));
    PlayerUpdateHead mine = Head(kGate, {700, 1650, 0}, kActHoldObject);
    mine.heldIndex = 0;
    ASSERT_TRUE(host.SendUpdate(mine));
    ASSERT_TRUE(Handled(host));
    PlayerUpdateHead grab = Head(kGate, {720, 1650, 0}, kActHoldObject);
    grab.heldIndex = 0;
    grab.holdFlag = 1;
    grab.heldPos = {720, 1690, 0};
    ASSERT_TRUE(guest.SendUpdate(grab));
    ASSERT_TRUE(Handled(guest));
    const int ann = host.GetClientId(), cheat = guest.GetClientId();
    LocalGameServer& s = Stopped();
    const gameserver::PushPullDef* block = s.World().FindScene(kGate)->PushPulls()[0];
    EXPECT_EQ(block->holder, ann);
    EXPECT_LT(Dist(block->position, {700, 1700, 0}), 1.0f);
    EXPECT_EQ(s.FindPlayer(cheat)->heldObject, -1);
    EXPECT_EQ(s.FindPlayer(ann)->heldObject, 0);
}

// A villager claim lasts while its holder reports leading it and lapses
// once the reports stop, without the holder leaving the scene.
TEST_F(GuestMotionRig, AVillagerClaimLapsesWhenItsHolderStopsReporting) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kGate, {300, 1200, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kGate, {300, 1250, 0}, "Cheat"));
    guest.SendFixed(Msg(kMsgQueryObject, {0}));
    ASSERT_TRUE(PumpUntil({&guest}, [&] { return guest.Count(kMsgObjectState) == 1; }));
    ASSERT_EQ(guest.Last(kMsgObjectState)->Fixed().U(0), 1u);
    auto annClaims = [&] {
        const int before = host.Count(kMsgObjectState);
        host.SendFixed(Msg(kMsgQueryObject, {0}));
        EXPECT_TRUE(PumpUntil({&host, &guest}, [&] { return host.Count(kMsgObjectState) > before; }));
        return host.Last(kMsgObjectState)->Fixed().U(0);
    };
    // Reporting for longer than the lapse keeps the claim.
    const float lapseMs = gameserver::ServerWorld::kClaimLapseFrames * 1000.0f / 30.0f;
    const uint32_t start = plat::Milliseconds();
    while (static_cast<float>(plat::Milliseconds() - start) < lapseMs * 1.5f) {
        PlayerUpdateRecord lead;
        lead.head = Head(kGate, {300, 1250, 0});
        UpdateTagged held;
        held.tag = kUpdateTagHeldObject;
        held.held.pos = {310, 1260, 0};
        lead.tagged.push_back(held);
        BitPacket p(kClientPacketBytes);
        ASSERT_TRUE(EncodePlayerUpdate(lead, p));
        ASSERT_TRUE(guest.Send(p));
        PumpUntil(
            {&host, &guest}, [] { return false; }, 66);
    }
    EXPECT_EQ(annClaims(), 0u) << "still led";
    // The guest goes quiet about the villager (its updates go on): Ann's
    // claim succeeds once the lapse has passed.
    uint32_t answer = 0;
    const uint32_t quiet = plat::Milliseconds();
    while (answer == 0 && plat::Milliseconds() - quiet < 30000) {
        ASSERT_TRUE(guest.SendUpdate(Head(kGate, {300, 1250, 0})));
        PumpUntil(
            {&host, &guest}, [] { return false; }, 200);
        answer = annClaims();
    }
    EXPECT_EQ(answer, 1u);
    EXPECT_GE(static_cast<float>(plat::Milliseconds() - quiet), lapseMs * 0.5f);
}

// Script messages count only for the sender's own scene: the guest at the
// gate cannot wake the courtyard's bandits, spring its traps, show its
// guard's weapon or block its paths; Ann in the courtyard cannot move the
// gate's villager. A scene number the level lacks makes no scene. The
// guest's own scripts still move its villager and set the level's variables.
TEST_F(GuestMotionRig, ScriptMessagesCountOnlyInTheSendersScene) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kCourtyard, {650, 880, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kGate, {300, 1200, 0}, "Cheat"));
    const uint32_t courtyardState = MonsterState(host, "COURTYARD");
    guest.SendFixed(Text(kMsgSetMonster, "COURTYARD", {0}));
    guest.SendFixed(Text(kMsgSetMonster, "COURTYARD", {1}));
    guest.SendFixed(Text(kMsgTrap, "SPIKES", {kCourtyard}));
    guest.SendFixed(Text(kMsgShowNpcWeapon, "GUARD", {1, kCourtyard}));
    guest.SendFixed(Text(kMsgShowNpc, "GUARD", {0, kCourtyard}));
    host.SendFixed(Text(kMsgShowNpc, "VILLAGER", {0, kCourtyard}));
    GameMessage move{kMsgSetNpcPosition, {FieldValue{}, FieldValue{}}};
    move.values[0].text = "VILLAGER";
    move.values[1].u = 1;
    move.values[1].pos = {900, 1900, 0};
    host.SendFixed(move);
    // Scene 9 is no region of chapter 1.
    ASSERT_TRUE(guest.SendUpdate(Head(9, {10, 10, 0})));
    ASSERT_TRUE(Handled(guest));
    ASSERT_TRUE(Handled(host));

    // The guest's own scene: the villager goes where its script says, the
    // gate's block is set and a variable changes for everyone.
    move.values[1].pos = {400, 1400, 0};
    guest.SendFixed(move);
    guest.SendFixed(Text(kMsgSetBlock, "GATEBLOCK", {1, kGate}));
    guest.SendFixed(Msg(kMsgSetGlobal, {0, 7}));
    ASSERT_TRUE(Handled(guest));
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] {
        return host.Count(kMsgNpcPositionChanged) == 1 && host.Count(kMsgGlobalChanged) == 1 &&
               host.Count(kMsgBlockChanged) == 1;
    }));
    ASSERT_TRUE(Handled(host));
    EXPECT_EQ(host.Count(kMsgMonsterChanged), 0);
    EXPECT_EQ(host.Count(kMsgTrapNotify), 0);
    EXPECT_EQ(host.Count(kMsgNpcWeaponShown), 0);
    EXPECT_EQ(host.Count(kMsgNpcShown), 0);
    EXPECT_EQ(guest.Count(kMsgNpcShown), 0);
    EXPECT_EQ(guest.Count(kMsgNpcPositionChanged), 0) << "Ann's move of the gate's villager";
    EXPECT_EQ(host.Last(kMsgGlobalChanged)->Fixed().U(1), 7u);
    EXPECT_EQ(MonsterState(host, "COURTYARD"), courtyardState);

    const int cheat = guest.GetClientId();
    LocalGameServer& s = Stopped();
    EXPECT_EQ(s.SceneStates().Count(kCourtyard), 0u);
    EXPECT_EQ(s.SceneStates().Count(kGate), 1u) << "the block";
    EXPECT_EQ(s.World().FindScene(9), nullptr);
    EXPECT_EQ(s.FindPlayer(cheat)->sceneNumber, kGate);
    const gameserver::ServerScene* gate = s.World().FindScene(kGate);
    ASSERT_NE(gate, nullptr);
    EXPECT_LT(Dist(gate->PlacedAt(0)->position, {400, 1400, 0}), 100.0f) << "moved by its own scene's script";
    EXPECT_EQ(s.World().Globals().Get(0), 7);
}

// One guest's flood of chat and notices reaches the others only at a rate
// no human types at; the honest player's lines all arrive.
TEST_F(GuestMotionRig, AFloodOfChatIsCutToAHumansRate) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Enter(host, true, kCourtyard, {650, 880, 0}, "Ann"));
    ASSERT_TRUE(Enter(guest, false, kCourtyard, {600, 880, 0}, "Cheat"));
    const uint32_t start = plat::Milliseconds();
    for (int i = 0; i < 300; ++i) {
        GameMessage chat{kMsgChat, {FieldValue{}}};
        chat.values[0].text = "spam " + std::to_string(i);
        guest.SendFixed(chat);
        guest.SendFixed(Msg(kMsgSetAuto, {1}));
        if (i % 30 == 0) guest.Update();
    }
    // Ann says a few lines, about as fast as one types.
    for (int i = 0; i < 5; ++i) {
        GameMessage chat{kMsgChat, {FieldValue{}}};
        chat.values[0].text = "hello " + std::to_string(i);
        host.SendFixed(chat);
        PumpUntil(
            {&host, &guest}, [] { return false; }, 300);
    }
    ASSERT_TRUE(Handled(guest));
    ASSERT_TRUE(Handled(host));
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.Count(kMsgChatRelay) == 5; }));
    // What the buckets let through in the time the flood took to arrive.
    using gameserver::GuestMotion;
    const float seconds = static_cast<float>(plat::Milliseconds() - start) / 1000.0f;
    EXPECT_LE(host.Count(kMsgChatRelay), GuestMotion::kChatBurst + GuestMotion::kChatPerSecond * seconds + 1);
    EXPECT_GE(host.Count(kMsgChatRelay), static_cast<int>(GuestMotion::kChatBurst));
    EXPECT_LE(host.Count(kMsgAutoChanged),
              GuestMotion::kRelayBurst + GuestMotion::kRelayPerSecond * seconds + 1);
    EXPECT_EQ(guest.GetState(), kSessionConnected) << "refused, not dropped";
}

}  // namespace guestrig
