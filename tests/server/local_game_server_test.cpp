// The real LocalGameServer thread and scripted bot clients speaking the real
// protocol over loopback UDP.
#include "server/local_game_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "gamedata/actor_action.h"
#include "link/game_info.h"
#include "server/nav_mesh.h"
#include "tests/server/bot_client.h"
#include "tests/server/test_defs.h"

using namespace botrig;
using gameserver::LocalGameServer;

namespace {

constexpr uint32_t kGameNumber = 105;
constexpr int kVersusLevel = 13;

uint32_t Loopback(int n) {
    return NetAddress::kLoopback + static_cast<uint32_t>(n);
}

class ServerRig : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<LocalGameServer>(kGameNumber);
        ASSERT_TRUE(server->Open(true, 0));
        port = server->GetLocalAddress().port;
        ASSERT_TRUE(server->Start());
    }
    void TearDown() override {
        if (server) server->Stop();
    }

    bool Connect(BotClient& b, const char* password = "") {
        if (!b.ConnectTo(port, kGameNumber, password)) return false;
        return PumpUntil({&b}, [&] { return b.GetState() != kSessionConnecting; }) &&
               b.GetState() == kSessionConnected;
    }
    // Connects, joins (the host with its settings) and waits for the game start.
    bool Join(BotClient& b, const JoinSettings& join = JoinSettings{}, const char* password = "") {
        if (!Connect(b, password)) return false;
        const int before = b.Count(kMsgGameStart);
        b.SendJoin(join);
        return PumpUntil({&b}, [&] { return b.Count(kMsgGameStart) > before; });
    }
    // Joins, enters a scene and, for the host, reports ready.
    bool Enter(BotClient& b, const char* name, int scene = 1, const ActorStats* profile = nullptr) {
        b.SendEnter(scene, name, {10, 20, 0}, profile);
        if (!PumpUntil({&b}, [&] { return b.Count(kMsgEntityList) > 0 && b.Count(kMsgSceneState) > 0; })) {
            return false;
        }
        BitPacket ready(kClientPacketBytes);
        BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
        return b.Send(ready);
    }
    // Stops the thread so the test may read the server's state.
    LocalGameServer& Stopped() {
        server->Stop();
        return *server;
    }

    std::unique_ptr<LocalGameServer> server;
    uint16_t port = 0;
};

}  // namespace

TEST_F(ServerRig, AdmissionChecksNumberHostPasswordAndSize) {
    // Another game number: 130, even on an empty server.
    BotClient wrong(Loopback(0));
    ASSERT_TRUE(wrong.ConnectTo(port, 999));
    ASSERT_TRUE(PumpUntil({&wrong}, [&] { return wrong.linkState >= 0; }));
    EXPECT_EQ(wrong.linkState, kReasonWrongVersion);

    // Guests may come before the host has set the game: they are admitted on
    // the game number, and once the host's join sets a password, the one
    // whose hello did not carry it is sent away with 129.
    BotClient early(Loopback(4)), second(Loopback(2));
    ASSERT_TRUE(Connect(early));
    ASSERT_TRUE(Connect(second, "4321"));

    BotClient host(Loopback(0));
    ASSERT_TRUE(Join(host, HostSettings(2, "4321")));
    const GameStartRecord start = [&] {
        GameStartRecord s;
        auto r = host.Last(kMsgGameStart)->Reader();
        EXPECT_TRUE(ReadGameStart(*r, &s));
        return s;
    }();
    EXPECT_EQ(start.seat, 0u);
    EXPECT_EQ(start.level, 3u);
    EXPECT_EQ(start.settings[0], 1u) << "password set";
    EXPECT_EQ(start.settings[2], 1u) << "maximum players - 1";
    EXPECT_EQ(start.timeLimit, 300.0f);
    ASSERT_TRUE(PumpUntil({&early, &second}, [&] { return early.disconnected >= 0; }));
    EXPECT_EQ(early.disconnected, kReasonWrongPassword);
    ASSERT_TRUE(PumpUntil({&second}, [&] { return server->GetClientCount() == 2; }));

    // Wrong password: 129 (the game is full as well: the password comes first).
    BotClient guess(Loopback(3));
    ASSERT_TRUE(guess.ConnectTo(port, kGameNumber, "1234"));
    ASSERT_TRUE(PumpUntil({&guess}, [&] { return guess.linkState >= 0; }));
    EXPECT_EQ(guess.linkState, kReasonWrongPassword);
    // The guest that came early with the right password plays on.
    const int startsBefore = second.Count(kMsgGameStart);
    second.SendJoin(HostSettings(4, nullptr, 9));
    ASSERT_TRUE(PumpUntil({&second}, [&] { return second.Count(kMsgGameStart) > startsBefore; }));
    EXPECT_EQ(second.GetState(), kSessionConnected);
    GameStartRecord s2;
    ASSERT_TRUE(ReadGameStart(*second.Last(kMsgGameStart)->Reader(), &s2));
    EXPECT_EQ(s2.seat, 1u);
    EXPECT_EQ(s2.level, 3u) << "a later join cannot change the game";
    EXPECT_EQ(s2.settings[2], 1u);
    // A repeated join keeps its seat.
    second.SendJoin(JoinSettings{});
    ASSERT_TRUE(PumpUntil({&second}, [&] { return second.Count(kMsgGameStart) == startsBefore + 2; }));
    ASSERT_TRUE(ReadGameStart(*second.Last(kMsgGameStart)->Reader(), &s2));
    EXPECT_EQ(s2.seat, 1u);

    // Full at two: exactly one refusal, 128.
    BotClient third(Loopback(3));
    ASSERT_TRUE(third.ConnectTo(port, kGameNumber, "4321"));
    ASSERT_TRUE(PumpUntil({&third}, [&] { return third.linkState >= 0; }));
    EXPECT_EQ(third.linkState, kReasonServerFull);

    LocalGameServer& s = Stopped();
    EXPECT_EQ(s.Description().maxPlayers, 2);
    EXPECT_EQ(s.Description().password, "4321");
    EXPECT_EQ(s.ClientCount(), 2);
}

TEST_F(ServerRig, EnteringListsPlayersAndARepeatedEnterIsIgnored) {
    BotClient a(Loopback(0)), b(Loopback(2)), c(Loopback(3));
    // The game's first option (the join's first option flag, not the later
    // option flag) lets area items reach players.
    JoinSettings host = HostSettings();
    host.firstGame = 1;
    host.optionFlag = 0;
    ASSERT_TRUE(Join(a, host));
    ASSERT_TRUE(Enter(a, "Ann"));
    EXPECT_EQ(a.Last(kMsgEntityList)->bytes.size(), 2u) << "code and trailer only: nobody present";
    ASSERT_TRUE(Join(b));
    ASSERT_TRUE(Enter(b, "Bo"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Count(kMsgEntityEnter) == 1; }));
    ASSERT_TRUE(Join(c));
    ASSERT_TRUE(Enter(c, "Cy"));
    ASSERT_TRUE(PumpUntil({&a, &b, &c},
                          [&] { return c.Count(kMsgEntityEnter) == 1 && b.Count(kMsgEntityEnter) == 1; }));
    // c's list names a; b follows as an entity enter.
    {
        auto r = c.Last(kMsgEntityList)->Reader();
        uint32_t id = 0;
        ASSERT_TRUE(r->ReadBits(&id, 16));
        EntityRecord e;
        e.id = static_cast<uint16_t>(id);
        ASSERT_TRUE(ReadEntityRecord(*r, &e, static_cast<uint16_t>(c.GetClientId())));
        EXPECT_EQ(e.id, a.GetClientId());
        EXPECT_EQ(e.profile->Name(), "Ann");
        EXPECT_EQ(e.character, 11u);
        GameMessage enter = c.Last(kMsgEntityEnter)->Fixed();
        EXPECT_EQ(enter.U(0), static_cast<uint32_t>(b.GetClientId()));
        EXPECT_EQ(enter.values[6].profile->Name(), "Bo");
    }
    // Entering again changes nothing.
    b.SendEnter(2, "Bo again");
    PumpUntil(
        {&a, &b, &c}, [] { return false; }, 300);
    EXPECT_EQ(a.Count(kMsgEntityEnter), 2);
    LocalGameServer& s = Stopped();
    EXPECT_EQ(s.Players().size(), 3u);
    EXPECT_EQ(s.Players()[1]->stats.Name(), "Bo");
    EXPECT_TRUE(s.IsRunningGame()) << "client 1 reported ready";
    EXPECT_TRUE(s.Players()[0]->server->FirstOptionFlag());
}

TEST_F(ServerRig, RelaysChatTimersRacesAndLeaves) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings(4, nullptr, kVersusLevel)));
    ASSERT_TRUE(Enter(a, "Ann"));
    ASSERT_TRUE(Join(b));
    ASSERT_TRUE(Enter(b, "Bo"));
    a.SendFixed(Text(kMsgChat, "hello there"));
    GameMessage timer = Msg(kMsgSetTimer, {7, 90, 0, 1});
    timer.values[2].text = "bomb";
    a.SendFixed(timer);
    GameMessage race{kMsgStartRace, {FieldValue{}}};
    race.values[0].f = -3.0f;
    a.SendFixed(race);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return b.Count(kMsgChatRelay) == 1 && b.Count(kMsgTimerSet) == 1 && b.Count(kMsgRaceStarted) == 1;
    }));
    GameMessage chat = b.Last(kMsgChatRelay)->Fixed();
    EXPECT_EQ(chat.U(0), static_cast<uint32_t>(a.GetClientId()));
    EXPECT_EQ(chat.Text(1), "hello there");
    EXPECT_EQ(b.Last(kMsgTimerSet)->Fixed().U(0), 7u);
    EXPECT_EQ(b.Last(kMsgRaceStarted)->Fixed().F(0), -3.0f);
    EXPECT_EQ(a.Count(kMsgChatRelay), 0) << "not back to the sender";

    const int leaver = b.GetClientId();
    b.Disconnect();
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(kMsgEntityLeave) == 1; }));
    EXPECT_EQ(a.Last(kMsgEntityLeave)->Fixed().U(0), static_cast<uint32_t>(leaver));
    // With nobody else left, a relay reaches nobody and nothing breaks.
    a.SendFixed(Text(kMsgChat, "anyone?"));
    PumpUntil(
        {&a}, [] { return false; }, 200);
    EXPECT_EQ(Stopped().Players().size(), 1u);
}

// The relays that pass a client's notice on carry every field as it came,
// bit for bit: each is checked against the relay written by position, with
// values that fill their fields so a field out of place shows.
TEST_F(ServerRig, RelaysCarryEveryFieldBitForBit) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings(4, nullptr, kVersusLevel)));
    ASSERT_TRUE(Enter(a, "Ann"));
    ASSERT_TRUE(Join(b));
    ASSERT_TRUE(Enter(b, "Bo"));
    const uint32_t id = static_cast<uint32_t>(a.GetClientId());
    auto withPos = [](GameMessage m, Vec3f pos) {
        FieldValue v;
        v.pos = pos;
        m.values.push_back(v);
        return m;
    };
    GameMessage timer = Msg(kMsgSetTimer, {31, 1023, 0, 1});
    timer.values[2].text = "alarm";
    GameMessage timerSet = timer;
    timerSet.code = kMsgTimerSet;
    struct Case {
        GameMessage sent, relayed;
    };
    const std::vector<Case> cases = {
        {timer, timerSet},
        {Msg(kMsgStopTimer, {31}), Msg(kMsgTimerStopped, {31})},
        {Msg(kMsgSetRaceVar, {0xABCDE}), Msg(kMsgRaceVarChanged, {id, 0xABCDE})},
        {Msg(kMsgModeChoice, {15}), Msg(kMsgModeChoiceNotify, {id, 15})},
        {Msg(kMsgSetAuto, {9}), Msg(kMsgAutoChanged, {9})},
        {Text(kMsgTriggerEffect, "altar", {7}), Text(kMsgTriggerEffectNotify, "altar", {7})},
        {withPos(Text(kMsgTeleportAll, "start"), {1.5f, -2.25f, 1e6f}),
         withPos(Text(kMsgTeleportAllNotify, "start"), {1.5f, -2.25f, 1e6f})},
    };
    for (const Case& c : cases) a.SendFixed(c.sent);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return std::all_of(cases.begin(), cases.end(),
                           [&](const Case& c) { return b.Count(c.relayed.code) == 1; });
    }));
    for (const Case& c : cases) {
        BitPacket expected(kServerPacketBytes);
        ASSERT_TRUE(WriteGameMessage(expected, MsgDirection::kServerToClient, c.relayed) &&
                    expected.Finish());
        EXPECT_EQ(b.Last(c.relayed.code)->bytes,
                  std::vector<uint8_t>(expected.Data(), expected.Data() + expected.SendSize()))
            << "relay " << static_cast<int>(c.relayed.code);
    }
}

TEST_F(ServerRig, AGuestCannotStartOrEndARaceInAStoryChapter) {
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Join(host, HostSettings(4, nullptr, 1)));
    ASSERT_TRUE(Enter(host, "Ann"));
    ASSERT_TRUE(Join(guest));
    ASSERT_TRUE(Enter(guest, "Bo"));
    GameMessage start{kMsgStartRace, {FieldValue{}}}, end{kMsgEndRace, {FieldValue{}}};
    start.values[0].f = -3.0f;
    for (int i = 0; i < 20; ++i) {
        guest.SendFixed(start);
        guest.SendFixed(end);
    }
    // A chat line sent after them arrives once they were all handled.
    guest.SendFixed(Text(kMsgChat, "done"));
    ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host.Count(kMsgChatRelay) == 1; }));
    EXPECT_EQ(host.Count(kMsgRaceStarted), 0);
    EXPECT_EQ(host.Count(kMsgRaceEnded), 0);
    EXPECT_FALSE(Stopped().RaceRunning());
}

TEST_F(ServerRig, ARaceChangesOnceAndEndsOnlyFromItsScene) {
    BotClient a(Loopback(0)), b(Loopback(2)), c(Loopback(3));
    ASSERT_TRUE(Join(a, HostSettings(4, nullptr, kVersusLevel)));
    ASSERT_TRUE(Enter(a, "Ann"));
    ASSERT_TRUE(Join(b));
    ASSERT_TRUE(Enter(b, "Bo"));
    ASSERT_TRUE(Join(c));
    GameMessage start{kMsgStartRace, {FieldValue{}}}, end{kMsgEndRace, {FieldValue{}}};
    start.values[0].f = -3.0f;
    auto settle = [&](BotClient& from) {
        // A chat line after the messages: the server handles them in order,
        // and what it sent a client before the relay reaches that client
        // first. So once a and b (but the sender, who gets no relay) have the
        // relay, they have everything the messages made.
        const int beforeA = a.Count(kMsgChatRelay), beforeB = b.Count(kMsgChatRelay);
        from.SendFixed(Text(kMsgChat, "."));
        ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] {
            return (&from == &a || a.Count(kMsgChatRelay) > beforeA) &&
                   (&from == &b || b.Count(kMsgChatRelay) > beforeB);
        }));
    };
    // c has joined but entered no scene: it can neither start nor end.
    c.SendFixed(start);
    settle(c);
    EXPECT_EQ(b.Count(kMsgRaceStarted), 0);
    // a starts; a second start, from a or b, is dropped.
    a.SendFixed(start);
    a.SendFixed(start);
    b.SendFixed(start);
    settle(c);
    EXPECT_EQ(b.Count(kMsgRaceStarted), 1);
    EXPECT_EQ(a.Count(kMsgRaceStarted), 0);
    // b ends it from the race's scene; a second end is dropped.
    b.SendFixed(end);
    b.SendFixed(end);
    c.SendFixed(end);
    settle(b);
    EXPECT_EQ(a.Count(kMsgRaceEnded), 1);
    // The next start is a change again.
    b.SendFixed(start);
    settle(b);
    EXPECT_EQ(a.Count(kMsgRaceStarted), 1);
    // An end from another scene than the race's is dropped.
    c.SendEnter(2, "Cy");
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return c.Count(kMsgSceneState) > 0; }));
    c.SendFixed(end);
    settle(c);
    EXPECT_EQ(a.Count(kMsgRaceEnded), 1);
    EXPECT_TRUE(Stopped().RaceRunning());
}

namespace {
std::atomic<int> g_meshLines{0};
std::atomic<size_t> g_logBytes{0};
std::atomic<int> g_logLines{0};
void CountLog(const char* text) {
    g_logBytes += std::strlen(text);
    ++g_logLines;
    if (std::strstr(text, "navigation mesh") != nullptr) ++g_meshLines;
}
}  // namespace

TEST_F(ServerRig, HostileSceneNumbersFillNoLog) {
    // A server with a navigation file, as the client hands it one: every
    // hostile number is then a section the file lacks.
    server->Stop();
    server = std::make_unique<LocalGameServer>(kGameNumber);
    gameserver::NavMeshData floor;
    floor.vertices = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}};
    floor.triangles = {{0, 1, 2}};
    server->SetContent(nullptr, gameserver::WriteNavFile({{gameserver::NavSectionName(1), floor}}));
    ASSERT_TRUE(server->Open(true, 0));
    port = server->GetLocalAddress().port;
    ASSERT_TRUE(server->Start());
    BotClient host(Loopback(0)), guest(Loopback(2));
    ASSERT_TRUE(Join(host, HostSettings()));
    ASSERT_TRUE(Enter(host, "Ann"));
    ASSERT_TRUE(Join(guest));
    ASSERT_TRUE(Enter(guest, "Bo"));
    g_meshLines = 0;
    g_logBytes = 0;
    g_logLines = 0;
    plat::SetDebugOutputSink(CountLog);
    // Every update names another scene that has no navigation mesh.
    constexpr int kScenes = 400;
    for (int i = 0; i < kScenes; ++i) {
        guest.SendUpdate(3 + i % 250);
        if (i % 20 == 0)
            PumpUntil(
                {&host, &guest}, [] { return false; }, 10);
    }
    guest.SendFixed(Text(kMsgChat, "done"));
    const bool relayed = PumpUntil({&host, &guest}, [&] { return host.Count(kMsgChatRelay) == 1; });
    plat::SetDebugOutputSink(nullptr);
    ASSERT_TRUE(relayed);
    std::printf("%d scene changes logged %d lines about navigation meshes, %d lines and %zu bytes in all\n",
                kScenes, g_meshLines.load(), g_logLines.load(), g_logBytes.load());
    EXPECT_LE(g_meshLines, 6) << "a few lines, then one line with the count";
    // Nor does anything else the scene numbers reach: each site says a few
    // lines, then one with the count.
    EXPECT_LE(g_logLines, 30);
}

TEST_F(ServerRig, TradeMessagesPassOnlyWithinAnOpenTrade) {
    BotClient a(Loopback(0)), b(Loopback(2)), c(Loopback(3));
    ASSERT_TRUE(Join(a, HostSettings()));
    // Ann offers money she has.
    ActorStats purse;
    purse.SetFilename("m011");
    purse.ChangeMoney(0, 123456);
    ASSERT_TRUE(Enter(a, "Ann", 1, &purse));
    ASSERT_TRUE(Join(b));
    ASSERT_TRUE(Enter(b, "Bo"));
    ASSERT_TRUE(Join(c));
    ASSERT_TRUE(Enter(c, "Cy"));
    const uint32_t ida = static_cast<uint32_t>(a.GetClientId()), idb = static_cast<uint32_t>(b.GetClientId());
    auto item = [](uint32_t partner, uint32_t type, uint32_t id) {
        GameMessage m = Msg(kMsgTradeAddItem, {partner});
        FieldValue v;
        v.item = {type, id};
        m.values.push_back(v);
        return m;
    };
    // Forgeries before any trade: an accept nobody asked for, an offer, a result.
    c.SendFixed(Msg(kMsgTradeAccept, {idb}));
    c.SendFixed(item(idb, 26, 999999));
    c.SendFixed(Msg(kMsgTradeAddItemResult, {ida, 1}));
    // The real trade.
    a.SendFixed(Msg(kMsgTradeRequest, {idb}));
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return b.Count(kMsgTradeRequested) == 1; }));
    b.SendFixed(Msg(kMsgTradeAccept, {ida}));
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return a.Count(kMsgTradeAccepted) == 1; }));
    a.SendFixed(item(idb, 26, 123456));
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return b.Count(kMsgTradeItemAdded) == 1; }));
    GameMessage added = b.Last(kMsgTradeItemAdded)->Fixed();
    EXPECT_EQ(added.U(0), ida);
    EXPECT_EQ(added.Item(1), (ItemRef{26, 123456}));
    // c cannot step into the open trade.
    c.SendFixed(Msg(kMsgTradeAddItemResult, {ida, 1}));
    b.SendFixed(Msg(kMsgTradeAddItemResult, {ida, 1}));
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return a.Count(kMsgTradeAddItemReply) >= 1; }));
    PumpUntil(
        {&a, &b, &c}, [] { return false; }, 200);
    EXPECT_EQ(a.Count(kMsgTradeAddItemReply), 1);
    EXPECT_EQ(b.Count(kMsgTradeAccepted), 0);
    b.SendFixed(Msg(kMsgTradeClose, {ida}));
    ASSERT_TRUE(PumpUntil({&a, &b, &c}, [&] { return a.Count(kMsgTradeClosed) == 1; }));
    // Closed: offers no longer pass.
    a.SendFixed(item(idb, 5, 7));
    PumpUntil(
        {&a, &b, &c}, [] { return false; }, 200);
    EXPECT_EQ(b.Count(kMsgTradeItemAdded), 1);
}

TEST_F(ServerRig, RecordChangesAreRangeCheckedScopedAndDistrusted) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Enter(a, "Ann"));
    ASSERT_TRUE(Join(b));
    ASSERT_TRUE(Enter(b, "Bo"));
    // Out of range: attributes below the record and its name text, flag a =
    // 100, slot 15: dropped, not relayed.
    b.SendFixed(Msg(kMsgSetAttr, {0, 50, 0, 5}));
    b.SendFixed(Msg(kMsgSetAttr, {0, 130, 0, 5}));
    b.SendFixed(Msg(kMsgSetFlag, {0, 100, 0, 0, 1}));
    b.SendFixed(Msg(kMsgSetEquip, {0, 15, 5, 1, 1}));
    // A talk on the guest's client gives everyone money and sets a flag for
    // everyone: every record changes and the others hear the scope as sent.
    b.SendFixed(Msg(kMsgSetMoney, {2, 0, 5000}));
    b.SendFixed(Msg(kMsgSetFlag, {2, 1, 2, 3, 1}));
    // Hostile attribute changes: b's own experience, level and attack, its
    // health past the maximum, and the host pushing money and health onto
    // everyone. Refused, so neither applied nor relayed.
    b.SendFixed(Msg(kMsgSetAttr, {0, 310, 1, 100000}));
    b.SendFixed(Msg(kMsgSetAttr, {0, 308, 0, 50}));
    b.SendFixed(Msg(kMsgSetAttr, {0, 317, 0, 999}));
    b.SendFixed(Msg(kMsgSetAttr, {0, 311, 0, 99999}));
    a.SendFixed(Msg(kMsgSetAttr, {2, 327, 0, 99999}));
    a.SendFixed(Msg(kMsgSetAttr, {2, 311, 0, 1}));
    // The host may act for everyone on what is the players' own (a score).
    a.SendFixed(Msg(kMsgSetAttr, {2, 115, 0, 77}));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return a.Count(kMsgMoneyChanged) == 1 && a.Count(kMsgFlagChanged) == 1 &&
               b.Count(kMsgAttrChanged) == 1;
    }));
    PumpUntil(
        {&a, &b}, [] { return false; }, 200);
    EXPECT_EQ(a.Count(kMsgAttrChanged), 0);
    EXPECT_EQ(a.Count(kMsgFlagChanged), 1) << "only the flag in range";
    EXPECT_EQ(a.Count(kMsgEquipChanged), 0);
    GameMessage money = a.Last(kMsgMoneyChanged)->Fixed();
    EXPECT_EQ(money.U(0), 2u);
    EXPECT_EQ(money.U(1), static_cast<uint32_t>(b.GetClientId()));
    EXPECT_EQ(a.Last(kMsgFlagChanged)->Fixed().U(0), 2u);
    EXPECT_EQ(b.Last(kMsgAttrChanged)->Fixed().U(0), 2u);
    LocalGameServer& s = Stopped();
    for (const auto& p : s.Players()) {
        EXPECT_EQ(p->stats.GetMoney(), 5000);
        EXPECT_EQ(p->stats.GetTableEntry(1, 2, 3), 1);
    }
    EXPECT_EQ(s.Players()[1]->stats.Word(115), 77);
    EXPECT_EQ(s.Players()[0]->stats.Word(115), 77);
    for (const auto& p : s.Players()) {
        EXPECT_EQ(p->stats.Word(310), 0);
        EXPECT_NE(p->stats.Word(308), 50);
        EXPECT_NE(p->stats.Word(317), 999);
        EXPECT_NE(p->stats.Word(311), 99999);
        EXPECT_NE(p->stats.Word(311), 1);
    }
}

TEST_F(ServerRig, GlobalsSceneStatesAndRequests) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Enter(a, "Ann", 3));
    // An index past the level's (empty) list changes nothing.
    a.SendFixed(Msg(kMsgSetGlobal, {63, 9}));
    // 45 recorded states of scene 3. Entries go by name: a weapon change and
    // a pose under an object's name update its value and keep its kind.
    for (int i = 0; i < 45; ++i) {
        const std::string name = "obj" + std::to_string(i);
        a.SendFixed(Text(kMsgShowObject, name.c_str(), {1, 3}));
    }
    a.SendFixed(Text(kMsgShowNpcWeapon, "obj0", {1, 3}));
    a.SendFixed(Text(kMsgObjectPose, "obj0", {0, 3}));
    // A claim of object 5, which the scene does not have, queues nothing; the
    // barrier is answered.
    a.requests.Push(NetRequest{kRequestObject, 5, {}});
    a.requests.Push(NetRequest{kRequestBarrier, 0, {}});
    ASSERT_TRUE(PumpUntil({&a}, [&] {
        a.SendSync();
        return !a.events.empty();
    }));
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].second.kind, static_cast<uint32_t>(kEventBarrierReply));
    // Out of its scene, Ann gets event batches (no snapshots) until her next
    // update places her again.
    const int batches = a.Count(kMsgGameEvents);
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(kMsgGameEvents) > batches; }));
    // b enters scene 3: 20 + 20 in continuations, the last 5 in the final one.
    ASSERT_TRUE(Join(b));
    b.SendEnter(3, "Bo");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kMsgSceneState) == 1; }));
    EXPECT_EQ(b.Count(kMsgSceneStateMore), 2);
    int records = 0;
    std::vector<SceneStateRecord> obj0;
    for (const Received& r : b.received) {
        if (r.code != kMsgSceneState && r.code != kMsgSceneStateMore) continue;
        auto p = r.Reader();
        while (RemainingBits(*p) >= 2) {
            uint32_t block = 0;
            p->ReadBits(&block, 2);
            if (block == kSceneBlockObjects) {
                uint32_t n = 0;
                p->ReadBits(&n, 7);
            } else if (block == kSceneBlockStates) {
                SceneStateRecord rec;
                for (int i = 0; i < 20 && RemainingBits(*p) > 2 && ReadSceneStateRecord(*p, &rec); ++i) {
                    ++records;
                    if (rec.name == "obj0") obj0.push_back(rec);
                }
            }
        }
        EXPECT_EQ(RemainingBits(*p), 0) << "every packet ends with its last record";
    }
    EXPECT_EQ(records, 45);
    ASSERT_EQ(obj0.size(), 1u);
    EXPECT_EQ(obj0[0], (SceneStateRecord{2, "obj0", 0}));
    EXPECT_EQ(a.Count(kMsgGlobalChanged), 0);
}

TEST(LocalGameServerThread, PlayersShareTheDefinitionsTheMainThreadUses) {
    // The players' definitions come from the store the main thread keeps
    // acquiring, reading and releasing while the server thread runs.
    CharDefStore& store = Defs().store;
    auto server = std::make_unique<LocalGameServer>(kGameNumber);
    server->SetCharDefStore(&store);
    ASSERT_TRUE(server->Open(true, 0));
    ASSERT_TRUE(server->Start());
    const uint16_t port = server->GetLocalAddress().port;
    BotClient a(Loopback(0)), b(Loopback(2));
    ActorStats profile;
    profile.SetFilename("T011");
    ASSERT_TRUE(a.ConnectTo(port, kGameNumber));
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.GetState() == kSessionConnected; }));
    a.SendJoin(HostSettings());
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(kMsgGameStart) > 0; }));
    ASSERT_TRUE(b.ConnectTo(port, kGameNumber));
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.GetState() == kSessionConnected; }));
    b.SendJoin(JoinSettings{});
    ASSERT_TRUE(PumpUntil({&b}, [&] { return b.Count(kMsgGameStart) > 0; }));
    a.SendEnter(1, "Ann", {10, 20, 0}, &profile);
    b.SendEnter(1, "Bo", {40, 20, 0}, &profile);
    int marks = 0;
    const bool entered = PumpUntil({&a, &b}, [&] {
        for (int i = 0; i < 20; ++i) {
            CharDefinition* d = store.Acquire(11, "T011", "T011w01", nullptr);
            marks += d->HitMarks(22).count;
            store.Release(d);
        }
        a.SendUpdate(1);
        b.SendUpdate(1);
        return a.Count(kMsgEntityList) > 0 && b.Count(kMsgEntityList) > 0;
    });
    ASSERT_TRUE(entered);
    server->Stop();
    ASSERT_EQ(server->Players().size(), 2u);
    const CharDefinition* shared = server->Players()[0]->definition;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(server->Players()[1]->definition, shared) << "one definition per character and weapon";
    EXPECT_EQ(shared->ReferenceCount(), 2);
    EXPECT_EQ(marks, 0);
    server.reset();
    CharDefinition* again = store.Acquire(11, "T011", "T011w01", nullptr);
    EXPECT_EQ(again->ReferenceCount(), 1) << "the server's players gave theirs back";
    store.Release(again);
}

TEST(LocalGameServerThread, StopEndsTheThreadAndTheServerIsDeletedAfterIt) {
    for (int i = 0; i < 3; ++i) {
        auto server = std::make_unique<LocalGameServer>(kGameNumber);
        ASSERT_TRUE(server->Open(true, 0));
        ASSERT_TRUE(server->Start());
        EXPECT_TRUE(server->IsThreadRunning());
        const uint32_t start = plat::Milliseconds();
        server->Stop();
        EXPECT_FALSE(server->IsThreadRunning());
        EXPECT_LT(plat::Milliseconds() - start, LocalGameServer::kStopWaitMs);
        server->Stop();  // twice is fine
    }
    // Deleting a running server stops and joins it first.
    auto server = std::make_unique<LocalGameServer>(kGameNumber);
    ASSERT_TRUE(server->Open(true, 0));
    ASSERT_TRUE(server->Start());
    server.reset();
}

namespace {
// A clock that moves on at every reading, as a loaded machine's does between
// two readings close together.
class SteppingClock : public plat::ClockSource {
  public:
    explicit SteppingClock(int64_t stepMs) : step_(stepMs) {}
    bool Counter(int64_t* ticks) override {
        *ticks = now_.fetch_add(step_);
        return true;
    }
    bool Frequency(int64_t* perSecond) override {
        *perSecond = 1000;
        return true;
    }
    int64_t Now() const { return now_.load(); }

  private:
    const int64_t step_;
    std::atomic<int64_t> now_{1000};
};
}  // namespace

TEST(LocalGameServerThread, AWaitingServerKeepsTickingWhenTheClockMovesBetweenReadings) {
    // Each step size lands the readings on a different side of the wait's
    // limits; none may make the wait's remainder wrap into days.
    for (int64_t step : {1, 2, 3, 5, 7, 50}) {
        SteppingClock clock(step);
        plat::SetClockSource(&clock);
        {
            LocalGameServer server(kGameNumber);
            ASSERT_TRUE(server.Open(true, 0));
            ASSERT_TRUE(server.Start());
            // Generous real-time guard; a healthy server reads the clock
            // every few milliseconds.
            const int64_t target = clock.Now() + 30 * step;
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (clock.Now() < target && std::chrono::steady_clock::now() < guard) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_GE(clock.Now(), target)
                << "the server stopped ticking with a clock step of " << step << " ms";
            server.Stop();
        }
        plat::SetClockSource(nullptr);
    }
}

TEST_F(ServerRig, AStalledServerCatchesUpAtMostSixUpdateSteps) {
    BotClient a(Loopback(0));
    ASSERT_TRUE(Join(a));
    ASSERT_TRUE(Enter(a, "Ann"));
    LocalGameServer& s = Stopped();
    // The ready message may still be in flight when the thread stops.
    for (int i = 0; i < 200 && !s.IsRunningGame(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.Tick();
    }
    ASSERT_TRUE(s.IsRunningGame());
    plat::ManualClock clock;
    plat::SetClockSource(&clock);
    s.Tick();  // the first reading on this clock: whatever it catches up, it starts from here
    const float before = s.World().Frames();
    // Two seconds without a tick are 30 update intervals at 15 a second; the
    // server catches up six of them (two world frames each) and drops the rest.
    clock.AdvanceSeconds(2.0);
    s.Tick();
    const float stalled = s.World().Frames() - before;
    clock.AdvanceTicks(int64_t{1000 / 15} * 1000);  // one update interval, in microsecond ticks
    s.Tick();
    const float next = s.World().Frames() - before - stalled;
    plat::SetClockSource(nullptr);
    EXPECT_FLOAT_EQ(stalled, 12.0f);
    EXPECT_FLOAT_EQ(next, 2.0f) << "after a stall the next interval is one step again";
}

TEST_F(ServerRig, TheVersusCountdownRidesOnEveryEighthSnapshotOfTheServer) {
    // Both players are in the world before the host's ready starts the game,
    // so every pass sends the first player one snapshot and then the second:
    // one count over all of them gives the first the countdown in every
    // fourth of its snapshots and the second never.
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings(4, nullptr, 11)));
    a.SendEnter(1, "Ann");
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(kMsgSceneState) > 0; }));
    ASSERT_TRUE(Join(b));
    b.SendEnter(1, "Bo");
    ASSERT_TRUE(
        PumpUntil({&a, &b}, [&] { return b.Count(kMsgSceneState) > 0 && a.Count(kMsgEntityEnter) > 0; }));
    BitPacket ready(kClientPacketBytes);
    BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
    ASSERT_TRUE(a.Send(ready));
    // The countdown flags of a bot's snapshots, in order.
    auto countdowns = [](const BotClient& bot) {
        std::vector<bool> flags;
        for (const Received& r : bot.received) {
            if (r.code != kMsgWorldSnapshot) continue;
            auto p = r.Reader();
            Snapshot snap;
            GameEventReceiver skip;
            if (!ReadSnapshot(*p, snap, skip, nullptr, nullptr, nullptr)) continue;
            flags.push_back(std::find(snap.tags.begin(), snap.tags.end(), 4u) != snap.tags.end());
            EXPECT_EQ(snap.tags.back(), 3u) << "the scores come last";
        }
        return flags;
    };
    ASSERT_TRUE(PumpUntil(
        {&a, &b}, [&] { return countdowns(a).size() >= 13 && countdowns(b).size() >= 13; }, 30000));
    const std::vector<bool> fa = countdowns(a), fb = countdowns(b);
    EXPECT_TRUE(fa[0]) << "the first snapshot of the game carries it";
    int na = 0;
    for (size_t i = 0; i < fa.size(); ++i) na += fa[i];
    EXPECT_GE(na, 3);
    EXPECT_LE(na, static_cast<int>(fa.size() + 3) / 4);
    EXPECT_EQ(std::count(fb.begin(), fb.end(), true), 0) << "the second player never gets it";
}

TEST_F(ServerRig, NothingIsSentBeforeTheHostIsReadyAndQueriesAreAnswered) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Join(b));
    b.SendEnter(1, "Bo");
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kMsgSceneState) == 1; }));
    BitPacket ready(kClientPacketBytes);
    BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
    b.Send(ready);
    PumpUntil(
        {&a, &b}, [] { return false; }, 600);
    EXPECT_EQ(b.Count(kMsgWorldSnapshot) + b.Count(kMsgGameEvents), 0) << "client 1 is not ready yet";
    ASSERT_TRUE(Enter(a, "Ann"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kMsgWorldSnapshot) > 0; }));

    // Blocking queries get their answers.
    b.SendFixed(Msg(kMsgQueryGlobal, {40}));
    b.SendFixed(Text(kMsgQueryMonster, "wolves"));
    b.SendFixed(Text(kMsgQueryItemGroup, "chest"));
    // A claim of a placed character the scene does not have gets no answer.
    b.SendFixed(Msg(kMsgQueryObject, {7}));
    b.SendFixed(Text(kMsgQueryItemGroup, "chest"));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return b.Count(kMsgGlobalValue) == 1 && b.Count(kMsgMonsterState) == 1 &&
               b.Count(kMsgItemGroupState) == 2;
    }));
    EXPECT_EQ(b.Last(kMsgGlobalValue)->Fixed().U(0), 0u);
    EXPECT_EQ(b.Last(kMsgMonsterState)->Fixed().U(0), 3u) << "an unknown group";
    EXPECT_EQ(b.Count(kMsgObjectState), 0);
}

// A request riding in the player update is acknowledged in the snapshots
// until an update comes without one; then the acknowledgements stop.
TEST_F(ServerRig, RequestAcknowledgementsStopWithTheRequests) {
    BotClient a(Loopback(0));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Enter(a, "Ann", 1));
    a.requests.Push(NetRequest{kRequestMonster, 0, "wolves"});
    ASSERT_TRUE(PumpUntil({&a}, [&] {
        a.SendUpdate(1);
        return !a.events.empty();
    }));
    EXPECT_EQ(a.events[0].second.kind, static_cast<uint32_t>(kEventMonsterReply));
    ASSERT_TRUE(PumpUntil({&a}, [&] {
        a.SendUpdate(1);
        return !a.snapshots.empty() && a.snapshots.back().requestAcked;
    }));
    ASSERT_FALSE(a.requests.InFlight()) << "the acknowledgement released the request";
    const size_t seen = a.snapshots.size();
    ASSERT_TRUE(PumpUntil({&a}, [&] {
        a.SendUpdate(1);
        return a.snapshots.size() > seen + 3 && !a.snapshots.back().requestAcked;
    }));
}

TEST_F(ServerRig, InformationQueriesAreAnsweredOnlyForTheirKindOfGameAndListThePlayers) {
    BotClient host(Loopback(0));
    ASSERT_TRUE(Join(host, HostSettings(4)));
    // The browsers show each player's level (308) and job (303), not the
    // model file's number (m011).
    ActorStats profile;
    profile.SetFilename("m011");
    profile.Set(stats_id::kLevel, 12);
    profile.Set(stats_id::kKind, 2);
    host.SendEnter(1, "Ann", {10, 20, 0}, &profile);
    ASSERT_TRUE(PumpUntil({&host}, [&] { return host.Count(kMsgSceneState) > 0; }));
    std::string reply;
    NetSocket raw;
    ASSERT_TRUE(raw.Create(NetSocket::kUdp));
    ASSERT_TRUE(raw.Bind(NetAddress(Loopback(9), 0)));
    ASSERT_TRUE(raw.SetReceiveTimeout(500));
    auto ask = [&](const char* text) {
        LinkPacket q;
        q.type = kPacketInfoQuery;
        q.AppendU32(plat::Milliseconds());
        q.AppendText(text);
        // As long as the longest answer, as a client pads it: the server
        // answers no unproved address with more than it sent.
        const std::vector<uint8_t> pad(4 + kGameInfoCapacity - q.PayloadLength());
        q.Append(pad.data(), pad.size());
        raw.SendTo(q.Datagram(), q.Size(), NetAddress(NetAddress::kLoopback, port));
        LinkPacket in;
        NetAddress from;
        const int r = raw.ReceiveFrom(in.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        if (r <= 0 || !in.ParseReceived(static_cast<size_t>(r)) || in.type != kPacketInfoReply) return false;
        uint32_t stamp = 0;
        const char* answer = in.ReadU32(&stamp) ? in.ReadText() : nullptr;
        reply = answer != nullptr ? answer : "";
        return true;
    };
    EXPECT_TRUE(ask(kLanQuery));
    std::vector<GameInfoPlayer> players;
    int count = 0;
    ASSERT_TRUE(ReadGameInfoRecord(reply.c_str(), nullptr, &count, nullptr, nullptr, &players));
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "Ann");
    EXPECT_EQ(players[0].level, 12u);
    EXPECT_EQ(players[0].kind, 2u);
    EXPECT_FALSE(ask(kOnlineQuery));
    EXPECT_FALSE(ask("Q7GameServer99"));
}

TEST_F(ServerRig, DroppedItemsReachTheSceneAndArePickedUpOnce) {
    BotClient a(Loopback(0)), b(Loopback(2));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Enter(a, "Ann"));
    ASSERT_TRUE(Join(b));
    ActorStats purse;
    purse.SetFilename("m011");
    purse.ChangeMoney(0, 500);
    b.SendEnter(1, "Bo", {10, 20, 0}, &purse);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kMsgSceneState) > 0; }));
    // Money needs no item record; an item the server has no record of (and
    // that Bo does not own) stays where it was and never reaches the ground.
    GameMessage drop{kMsgDropItem, {FieldValue{}, FieldValue{}}};
    drop.values[0].item = {5, 12};
    drop.values[1].pos = {4, 4, 4};
    b.SendFixed(drop);
    // Bo drops his whole purse as the client does it: the drag has taken the
    // money out of his record, which the server hears first; the drop itself
    // is neither refused nor taken a second time by the server's copy.
    b.SendFixed(Msg(kMsgSetAttr, {0, stats_id::kMoney, 0, 0}));
    drop.values[0].item = {kMoneyItemType, 500};
    drop.values[1].pos = {1, 2, 3};
    b.SendFixed(drop);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return !a.itemsSeen.empty(); }));
    const GroundItemRecord seen = a.itemsSeen.front();
    EXPECT_EQ(seen.type, kMoneyItemType) << "the item without a record was not put down";
    EXPECT_EQ(seen.value, 500u);
    EXPECT_EQ(seen.pos, (Vec3f{1, 2, 3}));
    // On a story level the dropper owns it: a's pick-up gets no answer, b's does.
    a.SendFixed(Msg(kMsgPickUpItem, {seen.id}));
    PumpUntil(
        {&a, &b}, [] { return false; }, 300);
    EXPECT_EQ(a.Count(kMsgItemPickedUp), 0);
    b.SendFixed(Msg(kMsgPickUpItem, {seen.id}));
    b.SendFixed(Msg(kMsgPickUpItem, {seen.id}));
    // Both hear the first pick-up; then a while for a second that must not come.
    ASSERT_TRUE(PumpUntil({&a, &b},
                          [&] { return a.Count(kMsgItemPickedUp) == 1 && b.Count(kMsgItemPickedUp) >= 1; }));
    PumpUntil(
        {&a, &b}, [] { return false; }, 300);
    EXPECT_EQ(b.Count(kMsgItemPickedUp), 1) << "the second pick-up finds nothing";
    EXPECT_EQ(a.Last(kMsgItemPickedUp)->Fixed().U(1), seen.id);
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return !a.itemsGone.empty(); })) << "a hears the item is gone";
    LocalGameServer& s = Stopped();
    EXPECT_EQ(s.Players()[1]->stats.GetMoney(), 500) << "dropped whole and picked up again";
}

// Characters chase, flank and keep their range against a body's predicted
// point. A player never steers (its client moves it), so its point is where
// its client last put it: left at the origin, every bandit would close in on
// the origin and circle there, never reaching the player.
TEST_F(ServerRig, CharactersAimAtWhereAPlayersClientLastPutIt) {
    BotClient a(Loopback(0));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Enter(a, "Ann"));
    PlayerUpdateHead h;
    h.scene = 1;
    h.action = kActWalk;
    h.weapon = kBotWeapon;
    // A step from where Ann entered (10, 20).
    h.pos = {110, 120, 5};
    ASSERT_TRUE(a.SendUpdate(h));
    PumpUntil(
        {&a}, [] { return false; }, 300);
    const gameserver::ServerPlayer& p = *Stopped().Players()[0];
    EXPECT_FLOAT_EQ(p.position.x, 110.0f) << "the update arrived";
    EXPECT_FLOAT_EQ(p.predicted.x, 110.0f);
    EXPECT_FLOAT_EQ(p.predicted.y, 120.0f);
    EXPECT_FLOAT_EQ(p.predicted.z, 5.0f);
}

// An update cut at any byte moves, turns or acts nothing: the server reads it
// whole before it touches the player. A sync request behind the cut updates
// shows when the server has read them.
TEST_F(ServerRig, AnUpdateCutShortChangesNothing) {
    BotClient a(Loopback(0));
    ASSERT_TRUE(Join(a, HostSettings()));
    ASSERT_TRUE(Enter(a, "Ann"));
    PlayerUpdateHead h;
    h.scene = 1;
    h.action = kActWalk;
    h.weapon = kBotWeapon;
    h.pos = {110, 120, 5};
    ASSERT_TRUE(a.SendUpdate(h));

    // Elsewhere, in another scene, attacking: every field differs.
    PlayerUpdateHead far = h;
    far.scene = 2;
    far.pos = {900, 900, 9};
    far.facing = 77;
    far.action = kActTargetAttack1;
    far.serial = 42;
    far.targets = {0x8001};
    BitPacket full(kClientPacketBytes);
    ASSERT_TRUE(WritePlayerUpdateHead(full, far) && WriteCamera(full, CameraRecord{far.pos, {0, 1, 0}}));
    ASSERT_TRUE(full.WriteBits(kUpdateTagDamageAck, 4) && full.WriteBits(1, 2));
    ASSERT_TRUE(full.Finish());
    const std::vector<uint8_t> bytes(full.Data(), full.Data() + full.SendSize());
    // The last data byte holds only the acknowledgement: without it the
    // message is a whole shorter update, so the cuts stop one byte before.
    for (size_t cut = 1; cut + 2 < bytes.size(); ++cut) {
        // The cut message ends on a whole byte.
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        shorter.push_back(0);
        ASSERT_TRUE(a.SendUserData(shorter.data(), shorter.size(), 0)) << cut;
    }
    const int replies = a.Count(kMsgSyncReply);
    ASSERT_TRUE(a.SendSync());
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Count(kMsgSyncReply) > replies; }));
    const gameserver::ServerPlayer& p = *Stopped().Players()[0];
    EXPECT_EQ(p.sceneNumber, 1);
    EXPECT_FLOAT_EQ(p.position.x, 110.0f);
    EXPECT_FLOAT_EQ(p.position.y, 120.0f);
    EXPECT_EQ(p.action, kActWalk);
}

TEST(LocalGameServerCrowd, ASnapshotListsTheNearestPlayersOfACrowd) {
    // More players than one message can list (a server that admits them):
    // each snapshot still goes out, with the receiver's nearest players of
    // its scene, nearest first, and no more than the message may carry.
    class CrowdServer : public LocalGameServer {
      public:
        using LocalGameServer::LocalGameServer;

      protected:
        int AdmissionLimit() const override { return 17; }
    };
    CrowdServer server(kGameNumber);
    ASSERT_TRUE(server.Open(true, 0));
    ASSERT_TRUE(server.Start());
    const uint16_t port = server.GetLocalAddress().port;
    std::vector<std::unique_ptr<BotClient>> bots;
    std::vector<BotClient*> all;
    for (int i = 0; i < 17; ++i) {
        bots.push_back(std::make_unique<BotClient>(Loopback(i)));
        BotClient& b = *bots.back();
        all.push_back(&b);
        ASSERT_TRUE(b.ConnectTo(port, kGameNumber));
        ASSERT_TRUE(PumpUntil({&b}, [&] { return b.GetState() == kSessionConnected; })) << i;
        b.SendJoin(i == 0 ? HostSettings(7) : JoinSettings{});
        ASSERT_TRUE(PumpUntil({&b}, [&] { return b.Count(kMsgGameStart) > 0; })) << i;
        // Bot i stands 3 units further along x than bot i - 1, bot 0 first.
        b.SendEnter(1, "Bot", Vec3f{10.0f + 3.0f * static_cast<float>(i), 20, 0});
        ASSERT_TRUE(PumpUntil({&b}, [&] { return b.Count(kMsgSceneState) > 0; })) << i;
    }
    BitPacket ready(kClientPacketBytes);
    BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
    ASSERT_TRUE(bots[0]->Send(ready));
    // The players listed in bot 0's latest snapshot, once one lists any.
    auto listed = [&] {
        std::vector<uint32_t> ids;
        for (auto it = bots[0]->received.rbegin(); it != bots[0]->received.rend(); ++it) {
            if (it->code != kMsgWorldSnapshot) continue;
            auto p = it->Reader();
            Snapshot snap;
            GameEventReceiver skip;
            if (!ReadSnapshot(*p, snap, skip, nullptr, nullptr, nullptr)) continue;
            for (const SnapRecord& r : snap.records)
                if (!r.IsMonster() && !r.IsObject()) ids.push_back(r.id);
            if (!ids.empty()) break;
        }
        return ids;
    };
    ASSERT_TRUE(PumpUntil(
        all, [&] { return !listed().empty(); }, 30000));
    // Client ids follow the order of entering: the nearest are ids 2 to 16,
    // and the farthest (17) does not fit.
    std::vector<uint32_t> want;
    for (uint32_t id = 2; id <= 16; ++id) want.push_back(id);
    EXPECT_EQ(listed(), want);
    server.Stop();
}
