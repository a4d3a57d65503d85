// The protocol client against a recording world: every server message
// reaches its handler, malformed ones are dropped without a change, and the
// replica and the reports beside the world's characters keep what the
// snapshots showed.
#include "game/net/net_game_client.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/net/world_replica.h"
#include "link/game_messages.h"
#include "link/player_profile.h"
#include "tests/game/net/recording_net_world.h"
#include "tests/support/stepping_clock.h"

using namespace gamelink;

namespace {

std::vector<uint8_t> Finish(BitPacket& p) {
    EXPECT_TRUE(p.Finish());
    return std::vector<uint8_t>(p.Data(), p.Data() + p.SendSize());
}

std::vector<uint8_t> Fixed(int code, std::vector<FieldValue> values) {
    BitPacket p(kServerPacketBytes);
    GameMessage m{static_cast<uint8_t>(code), std::move(values)};
    EXPECT_TRUE(WriteGameMessage(p, MsgDirection::kServerToClient, m)) << code;
    return Finish(p);
}

FieldValue U(uint32_t v) {
    FieldValue f;
    f.u = v;
    return f;
}
FieldValue T(const char* t) {
    FieldValue f;
    f.text = t;
    return f;
}
FieldValue Money(uint32_t amount) {
    FieldValue f;
    f.item = {26, amount};
    return f;
}

// A message built field by field.
std::vector<uint8_t> Build(int code, const std::function<void(BitPacket&)>& body) {
    BitPacket p(kServerPacketBytes);
    p.WriteBits(static_cast<uint32_t>(code), kMsgCodeBits);
    body(p);
    return Finish(p);
}

void WritePos(BitPacket& p, float x, float y) {
    const float xyz[3] = {x, y, 0};
    p.WriteFloats(xyz, 3);
}

std::vector<uint8_t> GameStart(int level) {
    GameStartRecord s;
    s.seat = 1;
    s.level = static_cast<uint32_t>(level);
    s.settings = {2, 2, 3, 2, 1, 2, 1, 1};
    s.timeLimit = 300.5f;
    s.globals = {4, 5, 6};
    BitPacket p(kServerPacketBytes);
    EXPECT_TRUE(WriteGameStart(p, s));
    return Finish(p);
}

// One other player (id 2, scene 1) then a monster, as the entity list carries them.
std::vector<uint8_t> EntityList() {
    return Build(kMsgEntityList, [](BitPacket& p) {
        EntityRecord e;
        e.id = 2;
        e.seat = 1;
        e.character = 7;
        e.scene = 1;
        e.pos = {100, 200, 0};
        e.profile = std::make_shared<ActorStats>();
        e.profile->SetName("Ria");
        WriteEntityRecord(p, e, 1);
        p.WriteBits(0x8003, 16);
        p.WriteBits(12, 10);
        WritePos(p, 300, 400);
        p.WriteBits(0, 8);
    });
}

// A snapshot of scene 1: own player with one hit, player 2 in view attacking
// monster 0x8003, the monster itself, a scene object, then a removed-id list
// and a ground item.
std::vector<uint8_t> Snapshot(uint32_t serial = 9) {
    return Build(kMsgWorldSnapshot, [serial](BitPacket& p) {
        p.WriteBits(17, 9);
        p.WriteBits(1, 8);
        p.WriteBits(0, 6);     // action
        p.WriteBits(3, 8);     // serial
        p.WriteBits(150, 20);  // health
        p.WriteBits(40, 20);
        p.WriteBits(60, 20);
        p.WriteBits(0b00010, 5);
        p.WriteBits(1, 2);  // one hit
        p.WriteBits(1, 1);
        p.WriteBits(29, 6);
        p.WriteBits(0, 1);
        p.WriteBits(5, 7);
        p.WriteBits(200, 8);
        p.WriteBits(12, 12);
        p.WriteBits(0x8003, 16);
        p.WriteBits(0, 1);  // no events
        p.WriteBits(0, 1);  // no request ack
        p.WriteBits(3, 5);  // three entities
        // Player 2.
        p.WriteBits(2, 16);
        p.WriteBits(127, 7);
        p.WriteBits(64, 7);
        p.WriteBits(0, 7);
        p.WriteBits(0, 5);
        p.WriteBits(1, 1);
        WritePos(p, 110, 210);
        p.WriteBits(0, 8);
        p.WriteBits(26, 6);
        p.WriteBits(2, 8);
        p.WriteBits(serial, 8);
        p.WriteBits(1, 2);  // stance
        p.WriteBits(0, 2);  // no hits
        p.WriteBits(0, 2);  // one target
        p.WriteBits(0x8003, 16);
        // Monster 0x8003.
        p.WriteBits(0x8003, 16);
        p.WriteBits(12, 10);
        p.WriteBits(255, 8);
        p.WriteBits(0, 5);
        WritePos(p, 305, 405);
        p.WriteBits(0, 8);
        p.WriteBits(2, 6);
        p.WriteBits(0, 8);
        p.WriteBits(4, 8);
        p.WriteBits(0, 2);
        // Scene object slot 5.
        p.WriteBits(0x4005, 16);
        WritePos(p, 50, 60);
        p.WriteBits(0, 8);
        p.WriteBits(0, 6);
        p.WriteBits(0, 8);
        p.WriteBits(1, 8);
        // Tag 4: game time.
        p.WriteBits(4, 4);
        p.WriteFloatBits(99.0f, 32);
    });
}

class ClientTest : public ::testing::Test {
  protected:
    RecordingNetWorld world;
    NetGameClient client{&world};

    // The link's accept: own id 1 (the join itself goes nowhere unconnected).
    void SetUp() override { client.SendJoinGame(1); }

    void Receive(const std::vector<uint8_t>& bytes) { client.OnReceive(bytes.data(), bytes.size()); }
    bool Called(const std::string& line) const {
        for (const std::string& c : world.calls) {
            if (c == line) return true;
        }
        return false;
    }
    std::string Calls() const {
        std::string all;
        for (const std::string& c : world.calls) all += c + "\n";
        return all;
    }
    void Join() {
        Receive(GameStart(3));
        Receive(EntityList());
        world.calls.clear();
    }
};

// A scene change forgets the ground items, so the new scene's show again.
TEST(WorldReplicaTest, ASceneChangeForgetsTheGroundItems) {
    WorldReplica r;
    r.Reset(1);
    GroundItemBlock block;
    block.appearances.push_back(GroundItemRecord{7, 1, 2, {}});
    r.groundItems.Apply(block);
    ASSERT_EQ(r.groundItems.NewAppearances().size(), 1u);
    r.BeginFrame();
    r.groundItems.Apply(block);
    EXPECT_TRUE(r.groundItems.NewAppearances().empty()) << "an item known in this scene is not new";
    r.Reset(2);
    r.BeginFrame();
    r.groundItems.Apply(block);
    EXPECT_EQ(r.groundItems.NewAppearances().size(), 1u) << "after a scene change it is";
}

TEST_F(ClientTest, GameStartEntersTheLevelAndTheEntityListJoins) {
    Receive(GameStart(12));
    EXPECT_TRUE(client.GameStarted());
    EXPECT_TRUE(Called("settings 2 2 3 2 1 2 1 1")) << Calls();
    EXPECT_TRUE(Called("gametime 300"));
    EXPECT_TRUE(Called("enterlevel 12"));
    EXPECT_TRUE(Called("seat 1"));
    EXPECT_TRUE(Called("gamemode 12"));
    EXPECT_EQ(client.QueryGlobal(1), 5);
    EXPECT_EQ(client.Replica().SceneNumber(), 1);

    Receive(EntityList());
    EXPECT_TRUE(Called("createplayer 2 seat 1 char 7 at 100 200 in 1")) << Calls();
    EXPECT_TRUE(Called("createnpc 32771 char 12 at 300 400 action 0"));
    EXPECT_TRUE(Called("resetnpcs"));
    EXPECT_EQ(world.joined, 1);
    ASSERT_NE(world.FindPlayerStats(2), nullptr);
    EXPECT_EQ(world.FindPlayerStats(2)->Name(), std::string_view("Ria"));
    EXPECT_EQ(client.DroppedMessages(), 0);
}

TEST_F(ClientTest, ASceneChangePausesTheWorldAndRestartsTheLocalActionSerial) {
    Join();
    world.hasLocal = true;
    world.head.serial = 7;
    client.SendPlayerUpdate();
    EXPECT_FALSE(Called("actionserial 255")) << "same scene: " << Calls();
    EXPECT_EQ(world.active, 1);

    world.regionName = "region_s002";
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        world.calls.clear();
        world.active = 1;
        client.SendPlayerUpdate();
        EXPECT_TRUE(Called("actionserial 255")) << Calls();
        EXPECT_TRUE(Called("hideplayer 2"));
        EXPECT_TRUE(Called("hudicon 3 -1"));
        EXPECT_TRUE(Called("statusflag 4 0"));
        EXPECT_EQ(world.active, 0);
    }
}

TEST_F(ClientTest, PlayerWithoutAFreeRecordKeepsTheListInStep) {
    for (ActorStats& s : world.party) s.Set(stats_id::kOwnerId, 40);  // every record taken
    Receive(GameStart(3));
    Receive(EntityList());
    EXPECT_TRUE(Called("createnpc 32771 char 12 at 300 400 action 0")) << Calls();
    EXPECT_EQ(client.DroppedMessages(), 0);
}

TEST_F(ClientTest, SnapshotReachesTheReplicaAndTheWorld) {
    Join();
    Receive(Snapshot());
    EXPECT_EQ(client.DroppedMessages(), 0) << Calls();
    EXPECT_EQ(world.local.Word(stats_id::kHealth), 150);
    EXPECT_TRUE(Called("localhits 1 action 0 serial 3 hits 1 targets 0 at 0 0")) << Calls();
    EXPECT_TRUE(Called("playerstate 2 action 26 serial 9 hits 0 targets 1 at 110 210"));
    EXPECT_TRUE(Called("npcstate 32771 action 2 serial 4 hits 0 targets 0 at 305 405"));
    EXPECT_TRUE(Called("objectstate 16389 action 0 serial 1 hits 0 targets 0 at 50 60"));
    EXPECT_TRUE(Called("gametime 99"));
    EXPECT_TRUE(Called("statusflag 1 1"));
    EXPECT_TRUE(Called("hudicon 0 1"));
    EXPECT_EQ(client.Replica().LocalStatus().CurrentFlags()[1], 1);
    EXPECT_EQ(client.Replica().CharactersSeen(), 1);

    // The same flag in the next snapshot is no change: nothing starts again.
    world.calls.clear();
    Receive(Snapshot(10));
    EXPECT_TRUE(Called("gametime 99")) << Calls();
    EXPECT_FALSE(Called("statusflag 1 1")) << Calls();
    EXPECT_FALSE(Called("hudicon 0 1")) << Calls();
}

namespace {

std::vector<uint8_t> Encoded(const WorldSnapshot& s) {
    BitPacket p(kServerPacketBytes);
    EXPECT_TRUE(EncodeWorldSnapshot(s, p));
    return Finish(p);
}

// A snapshot of scene 1 naming player 2 (in view or not) and, when asked,
// monster 0x8003 with its status bits; `removed` ids ride in an id list.
WorldSnapshot SceneOne(bool playerInView, bool monster, uint8_t monsterFlags = 0,
                       std::vector<uint16_t> removed = {}) {
    WorldSnapshot s;
    s.scene = 1;
    s.local.vitals = {150, 40, 60};
    SnapshotEntity& player = s.entities.emplace_back();
    player.record.kind = EntityKind::kPlayer;
    player.record.id = 2;
    player.inView = playerInView;
    if (monster) {
        SnapshotEntity& m = s.entities.emplace_back();
        m.record.kind = EntityKind::kNpc;
        m.record.id = 0x8003;
        m.record.character = 12;
        m.flags = monsterFlags;
    }
    if (!removed.empty()) {
        SnapshotTagged& t = s.tagged.emplace_back();
        t.tag = kSnapTagIdList;
        t.idList.sequence = 1;
        t.idList.ids = std::move(removed);
    }
    return s;
}

}  // namespace

// Player 2 joined in the client's scene, so it is in view from the start:
// it is hidden once as it leaves the view and shown once as it comes back.
// Once it left the game the snapshots that still name it change nothing.
TEST_F(ClientTest, APlayerIsShownAndHiddenOnceAsItComesAndGoes) {
    Join();
    auto count = [this](const char* prefix) {
        return std::count_if(world.calls.begin(), world.calls.end(),
                             [prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    const struct {
        bool inView;
        long shows, hides;
    } steps[] = {{true, 0, 0}, {false, 0, 1}, {false, 0, 1}, {true, 1, 1}, {true, 1, 1}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        Receive(Encoded(SceneOne(steps[i].inView, false)));
        EXPECT_EQ(count("showplayer 2 "), steps[i].shows) << "step " << i << "\n" << Calls();
        EXPECT_EQ(count("hideplayer 2"), steps[i].hides) << "step " << i;
    }
    Receive(Fixed(kMsgEntityLeave, {U(2)}));
    ASSERT_TRUE(Called("removeplayer 2"));
    world.calls.clear();
    Receive(Encoded(SceneOne(false, false)));
    Receive(Encoded(SceneOne(true, false)));
    EXPECT_EQ(count("showplayer 2 "), 0) << Calls();
    EXPECT_EQ(count("hideplayer 2"), 0);
    EXPECT_EQ(client.DroppedMessages(), 0);
}

// The entity list made monster 0x8003: the snapshots move it and count it
// as seen. The server's removal list takes it out of the world, and the
// next snapshot that names it makes it anew, once.
TEST_F(ClientTest, AServerCharacterIsMadeOnceUntilTheServerRemovesIt) {
    Join();
    Receive(Encoded(SceneOne(true, true, 0b00100)));
    EXPECT_TRUE(Called("npcstate 32771 action 0 serial 0 hits 0 targets 0 at 0 0")) << Calls();
    EXPECT_FALSE(Called("createnpc 32771 char 12 at 0 0 action 0"));
    EXPECT_EQ(client.Replica().CharactersSeen(), 1);
    ASSERT_NE(world.NpcReport(0x8003), nullptr);
    EXPECT_EQ(world.NpcReport(0x8003)->CurrentFlags()[2], 1);

    world.calls.clear();
    Receive(Encoded(SceneOne(true, false, 0, {0x8003})));
    EXPECT_TRUE(Called("removenpc 32771")) << Calls();
    EXPECT_EQ(world.NpcReport(0x8003), nullptr);
    EXPECT_EQ(client.Replica().CharactersSeen(), 0);

    world.calls.clear();
    for (int i = 0; i < 2; ++i) Receive(Encoded(SceneOne(true, true)));
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "createnpc 32771 char 12 at 0 0 action 0"),
              1)
        << Calls();
    EXPECT_TRUE(Called("npcstate 32771 action 0 serial 0 hits 0 targets 0 at 0 0"));
    EXPECT_EQ(client.DroppedMessages(), 0);
}

TEST_F(ClientTest, EveryServerMessageReachesItsHandler) {
    Join();
    world.party[0].Set(stats_id::kMaxHealth, 100);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* expect;
    };
    const Case cases[] = {
        {Fixed(kMsgEntityLeave, {U(2)}), "removeplayer 2"},
        {Fixed(kMsgItemPickedUp, {U(1), U(77)}), "pickup -1 77"},
        {Fixed(kMsgNpcShown, {T("GUARD"), U(1)}), "npcvisible GUARD 1"},
        {Fixed(kMsgNpcWeaponShown, {T("GUARD"), U(0)}), "npcweapon GUARD 0"},
        {Fixed(kMsgObjectShown, {T("door1"), U(1)}), "objectshown door1 1"},
        {Fixed(kMsgObjectPosed, {T("door1"), U(1)}), "objectpose door1 1"},
        {Fixed(kMsgTrapNotify, {T("pit")}), "trap pit"},
        {Fixed(kMsgAutoChanged, {U(3)}), "auto 3"},
        {Fixed(kMsgBlockChanged, {T("gate"), U(1)}), "block gate 1"},
        {Fixed(kMsgNpcPositionChanged, {T("guard"), U(0)}), "npcposition GUARD 0"},
        {Fixed(kMsgRaceStarted, {[] {
                   FieldValue f;
                   f.f = -3;
                   return f;
               }()}),
         "startrace -3"},
        {Fixed(kMsgRaceEnded, {U(2)}), "endrace 2"},
        {Fixed(kMsgTimerSet, {U(4), U(30), T("go"), U(1)}), "starttimer 4 30 go 1"},
        {Fixed(kMsgTimerStopped, {U(4)}), "stoptimer 4"},
        {Fixed(kMsgGlobalChanged, {U(2), U(9)}), "missionnotes"},
        {Fixed(kMsgTriggerEffectNotify, {T("m1"), U(3)}), "markereffect m1 3"},
        {Fixed(kMsgChatRelay, {U(2), T("hello")}), "chat 2 hello"},
    };
    for (const Case& c : cases) {
        world.calls.clear();
        Receive(c.bytes);
        EXPECT_TRUE(Called(c.expect)) << c.expect << " got:\n" << Calls();
    }
    EXPECT_EQ(client.QueryGlobal(2), 9);
    // Cleared groups are known from then on (their talks run in the world's tests).
    Receive(Fixed(kMsgMonsterGroupCleared, {T("bandits")}));
    Receive(Fixed(kMsgMonsterGroupCleared, {T("wolves")}));
    EXPECT_EQ(client.MonsterGroups().Size(), 2u);

    // Record changes: scope 2 from player 2 reaches the local record and
    // every party record; scope 0 about the local player changes nothing.
    const int before = world.local.GetMoney();
    Receive(Fixed(kMsgMoneyChanged, {U(2), U(2), U(1), U(50)}));
    EXPECT_EQ(world.local.GetMoney(), before + 50);
    Receive(Fixed(kMsgMoneyChanged, {U(0), U(1), U(1), U(50)}));
    EXPECT_EQ(world.local.GetMoney(), before + 50);
    Receive(Fixed(kMsgModeChoiceNotify, {U(2), U(3)}));
    EXPECT_EQ(world.party[0].Word(stats_id::kModeChoice), 3);

    // Scene states: objects of slots 0 and 1, the records, the final ack.
    world.calls.clear();
    world.active = 0;
    Receive(Build(kMsgSceneState, [](BitPacket& p) {
        p.WriteBits(0, 2);
        p.WriteBits(2, 7);
        p.WriteBits(1, 1);
        p.WriteBits(1, 1);
        WritePos(p, 1, 2);
        p.WriteBits(0, 1);
        p.WriteBits(0, 1);
        p.WriteBits(2, 2);
        WriteSceneStateRecord(p, SceneStateRecord{4, "spikes", 1});
        WriteSceneStateRecord(p, SceneStateRecord{5, "wall", 0});
    }));
    EXPECT_TRUE(Called("placeobject 0 shown 1 keep 1")) << Calls();
    EXPECT_TRUE(Called("placeobject 1 shown 0 keep 0"));
    EXPECT_TRUE(Called("trap spikes"));
    EXPECT_TRUE(Called("block wall 0"));
    EXPECT_EQ(world.active, 1);
    EXPECT_EQ(client.DroppedMessages(), 0);
}

TEST_F(ClientTest, RepliesFillTheirSlots) {
    Join();
    Receive(Fixed(kMsgItemGroupState, {U(1)}));
    Receive(Fixed(kMsgObjectState, {U(1)}));
    EXPECT_EQ(client.DroppedMessages(), 0);
    // A reply already there ends the wait at once.
    const bool answered = true;
    EXPECT_TRUE(client.WaitForReply(answered, true));
    EXPECT_FALSE(client.IsWaiting());
}

// A slow answer is waited for, with the waiting box from 5 s on; only three
// minutes of silence give up, show the link-lost box and go to the menu.
TEST_F(ClientTest, AQueryWaitsThreeMinutesWithTheWaitingBoxAfterFive) {
    Join();
    SteppingClock clock(0.25);  // three minutes in a few hundred turns
    std::vector<double> box;    // the seconds waited at each box frame
    int boxEnds = 0, lostBoxes = 0;
    bool answerAt6 = true;
    client.SetBusyIndicator([&](double waited) {
        if (waited < 0) {
            ++boxEnds;
            return;
        }
        box.push_back(waited);
        // The server's grant arrives between two turns of the wait.
        if (answerAt6 && waited >= 6.0) Receive(Fixed(kMsgObjectState, {U(1)}));
    });
    client.SetLostLinkBox([&] { ++lostBoxes; });

    EXPECT_TRUE(client.QueryObject(3));
    EXPECT_EQ(client.HeldObject(), 3);
    ASSERT_FALSE(box.empty());
    EXPECT_GT(box.front(), 5.0);
    EXPECT_LT(box.front(), 5.5) << "the box comes as soon as 5 s have passed";
    EXPECT_EQ(boxEnds, 1);
    EXPECT_EQ(world.World().Session().ReturnToMenuPending(), 0);
    EXPECT_EQ(lostBoxes, 0);

    answerAt6 = false;
    box.clear();
    EXPECT_EQ(client.QueryItemGroup("chest"), -1);
    ASSERT_FALSE(box.empty());
    EXPECT_GT(box.back(), 179.0);
    EXPECT_LT(box.back(), 180.0);
    EXPECT_EQ(lostBoxes, 1);
    EXPECT_EQ(world.World().Session().ReturnToMenuPending(), 1);
}

// Each case is a valid message cut short or overlong; the client drops it
// and the world sees nothing.
TEST_F(ClientTest, MalformedMessagesAreDroppedWithoutAChange) {
    Join();
    const int moneyBefore = world.local.GetMoney();
    const std::vector<std::vector<uint8_t>> good = {
        GameStart(3),
        EntityList(),
        Snapshot(),
        Fixed(kMsgMoneyChanged, {U(2), U(2), U(1), U(50)}),
        Fixed(kMsgChatRelay, {U(2), T("hello there")}),
        Fixed(kMsgTradeItemAdded, {U(2), Money(500)}),
        Build(kMsgSceneState,
              [](BitPacket& p) {
                  p.WriteBits(2, 2);
                  WriteSceneStateRecord(p, SceneStateRecord{4, "spikes", 1});
              }),
    };
    int expectedDrops = 0;
    for (const auto& bytes : good) {
        for (size_t cut = 1; cut + 1 < bytes.size(); cut += 1) {
            std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            shorter.push_back(0);  // a closing byte for a whole last byte
            world.calls.clear();
            const int drops = client.DroppedMessages();
            Receive(shorter);
            if (client.DroppedMessages() == drops)
                continue;  // a cut that still reads whole is a shorter message
            ++expectedDrops;
            EXPECT_TRUE(world.calls.empty()) << "cut " << cut << ":\n" << Calls();
        }
    }
    EXPECT_GT(expectedDrops, 10);
    EXPECT_EQ(world.local.GetMoney(), moneyBefore);
    const uint8_t empty[1] = {0};
    client.OnReceive(empty, 0);
    client.OnReceive(nullptr, 0);
}

TEST_F(ClientTest, SendersCutLongTextsToTheirFields) {
    // Not connected: nothing leaves, but building never overruns the packet.
    client.SendChat(std::string(300, 'x').c_str());
    client.SendShowNpc(std::string(100, 'n').c_str(), 1, 2);
    client.SendSetNpcPosition(nullptr, nullptr);
    SUCCEED();
}

}  // namespace

TEST(GameTimeSeconds, AValueNoClockHoldsIsNoLimit) {
    const struct {
        float wire;
        int32_t seconds;
    } cases[] = {{90.5f, 90},
                 {0.0f, 0},
                 {-5.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), INT32_MAX},
                 {1e30f, INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(gamelink::GameTimeSeconds(c.wire), c.seconds) << c.wire;
}

namespace {

// What the replica and the reports beside the world's players and server
// characters hold, as one comparable text.
std::string ReplicaState(const WorldReplica& r, RecordingNetWorld& world) {
    std::string s =
        "scene " + std::to_string(r.SceneNumber()) + " seen " + std::to_string(r.CharactersSeen());
    const ReportedStatus& local = r.LocalStatus();
    for (int i = 0; i < ReportedStatus::kFlagCount; ++i)
        s += " f" + std::to_string(local.CurrentFlags()[i]) + std::to_string(local.PreviousFlags()[i]);
    s += " dmg " + std::to_string(r.damage.sequence) + std::to_string(r.damage.received);
    s += " rew " + std::to_string(r.reward.sequence) + std::to_string(r.reward.received);
    auto entry = [&s](uint32_t id, const ReportedStatus& e) {
        s += " | " + std::to_string(id) + ":" + std::to_string(e.Seen()) + std::to_string(e.PrevSeen());
        for (int i = 0; i < ReportedStatus::kFlagCount; ++i)
            s += std::to_string(e.CurrentFlags()[i]) + std::to_string(e.PreviousFlags()[i]);
    };
    world.ForEachPlayerReport(entry);
    world.ForEachNpcReport(entry);
    for (uint16_t id : r.removedIds.NewIds()) s += " gone " + std::to_string(id);
    return s;
}

}  // namespace

// A snapshot cut at every byte boundary, with the replica in a state a
// snapshot would change (the local player flagged, a removed id waiting):
// each cut that is dropped leaves the replica, the records and the world as
// they were.
TEST_F(ClientTest, ASnapshotCutAtAnyByteChangesNothing) {
    Join();
    Receive(Snapshot(9));
    ASSERT_EQ(client.DroppedMessages(), 0);
    world.calls.clear();
    // The next snapshot: the player changes action, the monster moves.
    const std::vector<uint8_t> bytes = Snapshot(10);
    const std::string replicaBefore = ReplicaState(client.Replica(), world);
    const int healthBefore = world.local.Word(stats_id::kHealth);
    const int partyHealthBefore = world.FindPlayerStats(2)->Word(stats_id::kHealth);
    int drops = 0;
    for (size_t cut = 1; cut + 1 < bytes.size(); ++cut) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        shorter.push_back(0);
        const int before = client.DroppedMessages();
        Receive(shorter);
        if (client.DroppedMessages() == before) {
            // Only a cut inside the tagged records may still read whole.
            EXPECT_GT(cut, bytes.size() - 8) << "cut " << cut << " read whole";
            break;
        }
        ++drops;
        EXPECT_EQ(ReplicaState(client.Replica(), world), replicaBefore) << "cut " << cut;
        EXPECT_TRUE(world.calls.empty()) << "cut " << cut << ":\n" << Calls();
        EXPECT_EQ(world.local.Word(stats_id::kHealth), healthBefore) << "cut " << cut;
        EXPECT_EQ(world.FindPlayerStats(2)->Word(stats_id::kHealth), partyHealthBefore) << "cut " << cut;
    }
    EXPECT_GT(drops, static_cast<int>(bytes.size()) - 10);
}
