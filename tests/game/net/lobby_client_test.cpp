// The game's lobby client against the test lobby on 127.0.0.1: login, saved
// games, hosting with the echo check, the game list of a second client and
// the player report from the game server's thread.
#include "game/net/lobby_client.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "link/test_game_server.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "tests/middleware/lobby/test_lobby.h"
#include "tests/middleware/util/test_support.h"

namespace {
// Drives the lobby client through login, saved games and hosting, mostly against a test lobby in
// the same process, but also with no connection at all. A fixture test starts the lobby first,
// since NewClient takes the port from it. Calls for saves and hosting give their answer on return,
// while lists and reports that arrive later are waited for with PumpUntil, which keeps calling
// Update. RecordingHooks notes the server addresses the client hands out. Two clients at once show
// what one player's hosting does to another's list, and a second thread plays the game server or
// the echo.
class RecordingHooks : public LobbyClientHooks {
  public:
    void ClearServerList() override { servers.clear(); }
    void AddServerAddress(const plat::NetAddress& a) override { servers.push_back(a); }
    void QueryServers() override { ++queries; }
    std::vector<plat::NetAddress> servers;
    int queries = 0;
};

template <class Pred>
bool PumpUntil(LobbyClient& c, Pred done, double seconds = 10.0) {
    const uint32_t start = plat::Milliseconds();
    while (!done()) {
        // Unsigned subtraction gives the right time passed even if the millisecond counter wraps
        // during the wait.
        if (plat::Milliseconds() - start > seconds * 1000) return false;
        c.Update(1.0f);
        plat::SleepMs(2);
    }
    return true;
}

class LobbyE2eTest : public ::testing::Test {
  protected:
    void StartLobby(TestLobby::Options o = {}) {
        lobby_ = std::make_unique<TestLobby>(o);
        ASSERT_TRUE(lobby_->Start());
    }
    // StartLobby has to come first, because the port is read from the lobby. The client is not
    // logged in yet when it is returned; the test calls LogIn itself.
    std::unique_ptr<LobbyClient> NewClient(const char* account, const char* password) {
        LobbyConfig cfg;
        cfg.metaServer = GDsAddress("127.0.0.1", lobby_->MetaPort());
        cfg.newsHost = "news.example";
        auto c = std::make_unique<LobbyClient>(cfg);
        c->SetAccount(account, password);
        c->SetReplyTimeout(10.0);
        return c;
    }
    void TearDown() override {
        if (lobby_) lobby_->Stop();
        GNwTCPSocket::Pump(0, 0);  // the clients' closed sockets
    }
    std::unique_ptr<TestLobby> lobby_;
};

// A record with marks in several places: level, money, word 155 and the weapon are read back after
// the trip through the lobby, so a save that lost one of these parts would fail.
ActorStats Hero(const char* name, int level) {
    ActorStats s;
    s.SetName(name);
    s.SetFilename("pc1a.cha");
    s.Set(stats_id::kLevel, level);
    s.Set(stats_id::kMoney, 1234);
    s.Set(155, 3);
    ItemSlot weapon = s.Equipment(0, 0);
    weapon.type = 2;
    weapon.id = 17;
    s.SetEquipment(0, 0, weapon);
    return s;
}

TEST_F(LobbyE2eTest, LogsInWithTheRightPasswordAndIsRefusedWithAWrongOne) {
    StartLobby();
    auto alice = NewClient("alice", "secret");
    EXPECT_EQ(alice->newsUrl, "http://news.example/game/varnholt/marquee/index.php");
    ASSERT_TRUE(alice->LogIn(20));
    EXPECT_EQ(alice->loginResult, 0);
    EXPECT_GE(alice->lobbyUserNumber, 500);
    EXPECT_EQ(alice->serverSaveSlots, 4);
    EXPECT_EQ(alice->ServerList().size(), 1u);
    EXPECT_EQ(lobby_->LastPasswordSeen(), "secret");
    // The password never reaches the log.
    EXPECT_EQ(mwtest::ReadFile(mwtest::WorkDir() + "/default.log").find("secret"), std::string::npos);

    auto bob = NewClient("bob", "not-his-password");
    EXPECT_FALSE(bob->LogIn(20));
    // A refusal also finishes the login; only loginResult tells it from success, where it is 0.
    EXPECT_EQ(bob->loginFinished, 1);
    EXPECT_NE(bob->loginResult, 0);
    EXPECT_EQ(lobby_->Logins(), 1);
}

TEST_F(LobbyE2eTest, StoresListsLoadsAndDeletesASavedGame) {
    StartLobby();
    auto alice = NewClient("alice", "secret");
    ASSERT_TRUE(alice->LogIn(20));
    EXPECT_TRUE(alice->saveList.empty());
    const ActorStats hero = Hero("Wind Walker", 12);
    ASSERT_TRUE(alice->SaveGameSlot(0, hero));
    // The slot holds the id the lobby gave the save; 0 means an empty slot, as the check after the
    // delete shows.
    const int32_t id = alice->saveSlots[0];
    EXPECT_NE(id, 0);
    ASSERT_EQ(alice->saveList.size(), 1u);
    EXPECT_STREQ(alice->saveList[0].name.CStr(), "Wind Walker");
    // Saving over the same slot keeps its id and adds no entry.
    ASSERT_TRUE(alice->SaveGameSlot(0, hero));
    EXPECT_EQ(alice->saveSlots[0], id);
    EXPECT_EQ(alice->saveList.size(), 1u);

    ActorStats loaded;
    ASSERT_TRUE(alice->LoadSaveGameSlot(0, loaded));
    EXPECT_EQ(loaded.Name(), "Wind Walker");
    EXPECT_EQ(loaded.Word(stats_id::kMoney), 1234);
    EXPECT_EQ(loaded.Word(155), 3);
    EXPECT_EQ(loaded.Equipment(0, 0).id, 17);

    ActorStats summary;
    alice->GetSaveGameInfo(0, summary);
    EXPECT_EQ(summary.Word(stats_id::kKind), 1);
    EXPECT_EQ(summary.Word(stats_id::kLevel), 12);
    EXPECT_EQ(summary.Equipment(0, 0).id, 17);

    // The lobby's success for an id nobody lists changes no entry.
    EXPECT_TRUE(alice->DeleteSaveGame(id + 1000));
    EXPECT_EQ(alice->saveList.size(), 1u);

    ASSERT_TRUE(alice->DeleteSaveGameSlot(0));
    EXPECT_TRUE(alice->saveList.empty());
    EXPECT_EQ(alice->saveSlots[0], 0);
    // Loading by the old id, past the emptied slot, shows that the save itself is gone and not
    // just the slot's entry.
    EXPECT_FALSE(alice->LoadSaveGame(id, loaded));
}

TEST_F(LobbyE2eTest, AHostedGameReachesAnotherClientsListAndItsPlayersAreReported) {
    StartLobby();
    auto alice = NewClient("alice", "secret");
    ASSERT_TRUE(alice->LogIn(20));
    gamelink::TestGameServer server;
    // Opened before CreateGame, because the port the server is bound to is the one bob's client
    // must be told.
    ASSERT_TRUE(server.Open(0));
    GameCreateOptions options;
    options.choice[0] = 61005;
    options.choice[1] = 61010;
    options.choice[2] = 61012;
    std::snprintf(options.name, sizeof options.name, "duel at dawn");
    ASSERT_TRUE(alice->CreateGame(0, 2, options, server));

    auto bob = NewClient("bob", "hunter2");
    RecordingHooks hooks;
    bob->SetHooks(&hooks);
    ASSERT_TRUE(bob->LogIn(20));
    ASSERT_TRUE(bob->RequestGameList());
    ASSERT_TRUE(PumpUntil(*bob, [&] { return !hooks.servers.empty(); }));
    EXPECT_EQ(hooks.servers[0].port, server.GetLocalAddress().port);
    ASSERT_EQ(bob->GameList().ItemsList().size(), 1u);
    const GameListEntry& game = *bob->GameList().ItemsList().begin()->second;
    EXPECT_STREQ(game.name.CStr(), "duel at dawn");
    EXPECT_EQ(game.values[0], 2);
    EXPECT_EQ(game.values[1], 3);
    EXPECT_EQ(game.values[5], 1);

    // The game server's thread reports while the main thread pumps the client.
    std::atomic<bool> stop{false};
    std::thread serverThread([&] {
        std::deque<int32_t> players{bob->lobbyUserNumber, alice->lobbyUserNumber};
        while (!stop) {
            alice->ReportOnline(players);
            plat::SleepMs(5);
        }
    });
    const std::set<int32_t> expected{alice->lobbyUserNumber, bob->lobbyUserNumber};
    // Kept in a variable instead of asserted: an ASSERT that returned here would destroy a thread
    // still joinable, which ends the process.
    const bool reported = PumpUntil(*alice, [&] { return lobby_->ReportedPlayers() == expected; });
    stop = true;
    serverThread.join();
    EXPECT_TRUE(reported);
    // Bob sent no second request: the new member count has to reach his list through Update alone.
    // The list is tested for being empty first, because begin() must not be dereferenced then.
    EXPECT_TRUE(PumpUntil(*bob, [&] {
        return !bob->GameList().ItemsList().empty() &&
               bob->GameList().ItemsList().begin()->second->memberCount == 2;
    }));
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Moving from the meta server to the lobby server closes the first, and
// losing the lobby server empties the list of games; each loss is told once.
TEST_F(LobbyE2eTest, EachLostConnectionIsToldOnceAndTheLobbysLossEmptiesTheGameList) {
    StartLobby();
    auto alice = NewClient("alice", "secret");
    ASSERT_TRUE(alice->LogIn(20));
    gamelink::TestGameServer server;
    ASSERT_TRUE(server.Open(0));
    GameCreateOptions options;
    options.choice[2] = 61011;
    ASSERT_TRUE(alice->CreateGame(0, 1, options, server));

    auto bob = NewClient("bob", "hunter2");
    // Capture starts before the login, because the meta server's connection is already dropped
    // when the client moves on to the lobby server.
    mwtest::StartCapture();
    ASSERT_TRUE(bob->LogIn(20));
    ASSERT_TRUE(bob->RequestGameList());
    // The list must hold the game first; otherwise its being empty after the stop would prove
    // nothing.
    ASSERT_TRUE(PumpUntil(*bob, [&] { return !bob->GameList().ItemsList().empty(); }));
    lobby_->Stop();
    GNwTCPSocket::Pump(0, 0);  // the lobby's side goes
    ASSERT_TRUE(PumpUntil(*bob, [&] { return bob->GameList().ItemsList().empty(); }));
    // Fifty more updates on the dead link give a repeated message the chance to appear before the
    // count.
    for (int i = 0; i < 50; ++i) bob->Update(1.0f);
    const std::string said = mwtest::Captured();
    mwtest::StopCapture();
    EXPECT_EQ(Count(said, "[Disconnected from meta server]"), 1u);
    EXPECT_EQ(Count(said, "[Disconnected for server]"), 1u);
    EXPECT_EQ(bob->ServerLinkState(), 3);
}

// The slot ids are the first eight saves of the list the lobby sends, and 0
// past its end.
TEST(LobbyClientSlots, TheSlotIdsFollowTheFirstEightSavesOfEachList) {
    LobbyClient client(LobbyConfig{});
    const auto deliver = [&](int count) {
        SaveGameListMsg list;
        for (int i = 0; i < count; ++i) {
            SaveListEntry e;
            e.id = 100 + i;
            list.entries.push_back(e);
        }
        ASSERT_EQ(client.HandleMsg(&list, nullptr), 1);
    };
    const struct {
        int count;
        std::vector<int32_t> slots;
    } cases[] = {
        {10, {100, 101, 102, 103, 104, 105, 106, 107}},
        {3, {100, 101, 102, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // One client takes the lists in turn, 10, 3, then 0 saves, so stale ids would show: with the
    // second list slots 3 to 7 must go from 103 to 107 back to 0.
    for (const auto& c : cases) {
        // Cleared each time so that the 1 below comes from this list and not from the one before.
        client.saveListReady = 0;
        deliver(c.count);
        EXPECT_EQ(client.saveListReady, 1);
        EXPECT_EQ(client.saveList.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(std::vector<int32_t>(client.saveSlots, client.saveSlots + LobbyClient::kSaveSlots), c.slots)
            << c.count << " saves";
    }
}

TEST_F(LobbyE2eTest, RequestsWhileTheLinkIsDownFailAtOnce) {
    StartLobby();
    auto c = NewClient("alice", "secret");
    // With 0 slots SaveGame would keep the record in the client instead of needing the link, as a
    // later test shows.
    c->serverSaveSlots = 4;  // online mode, but never connected
    const uint32_t start = plat::Milliseconds();
    EXPECT_FALSE(c->RequestGameList());
    EXPECT_EQ(c->SaveGame(Hero("x", 1)), 0);
    ActorStats out;
    EXPECT_FALSE(c->LoadSaveGame(5, out));
    EXPECT_FALSE(c->DeleteSaveGame(5));
    // Far below one reply time-out (30 s): none of the four waited for a reply.
    EXPECT_LT(plat::Milliseconds() - start, 10000u);
}

TEST_F(LobbyE2eTest, HostingFailsWhenTheLobbyNeverEchoes) {
    TestLobby::Options o;
    o.echo = false;
    StartLobby(o);
    auto alice = NewClient("alice", "secret");
    alice->SetEchoSleepUnit(1);
    // Login does not depend on the echo, so the failure below comes from the hosting check alone.
    ASSERT_TRUE(alice->LogIn(20));
    gamelink::TestGameServer server;
    ASSERT_TRUE(server.Open(0));
    EXPECT_FALSE(alice->CreateGame(0, 0, GameCreateOptions{}, server));
}

// A lobby that grants no save slots leaves the saves in the client: each
// save is listed under id 0, the slot answers false and keeps id 0, and a
// load gives back the last record saved.
TEST_F(LobbyE2eTest, WithoutServerSlotsEachSaveIsListedAndTheSlotAnswersFalse) {
    TestLobby::Options o;
    o.saveSlotCount = 0;
    StartLobby(o);
    auto alice = NewClient("alice", "secret");
    ASSERT_TRUE(alice->LogIn(20));
    ActorStats back;
    EXPECT_FALSE(alice->LoadSaveGameSlot(0, back)) << "nothing kept yet";
    EXPECT_FALSE(alice->KeepsLocalSave());

    EXPECT_FALSE(alice->SaveGameSlot(0, Hero("first", 3)));
    EXPECT_EQ(alice->saveSlots[0], 0);
    EXPECT_TRUE(alice->KeepsLocalSave());
    EXPECT_FALSE(alice->SaveGameSlot(0, Hero("second", 4)));
    // In this mode 0 is the id of a local save as well as SaveGame's answer for a failure, so the
    // result alone does not tell them apart; the list does.
    EXPECT_EQ(alice->SaveGame(Hero("third", 5)), 0);
    ASSERT_EQ(alice->saveList.size(), 3u);
    const char* names[] = {"first", "second", "third"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(alice->saveList[i].name.CStr(), names[i]);
        EXPECT_EQ(alice->saveList[i].id, 0);
    }
    // The client keeps one record, so slot 0 gives back "third" although that was saved without
    // naming a slot.
    ASSERT_TRUE(alice->LoadSaveGameSlot(0, back));
    EXPECT_EQ(back.Name(), "third");
    EXPECT_EQ(lobby_->StoredSaves(), 0u);
}

// Hosting without a lobby link: the registration cannot go out, but the
// echo check still runs and answers for the game's port.
TEST(LobbyClientHosting, TheEchoCheckRunsWhenTheRegistrationCannotBeSent) {
    plat::NetSocket echo;
    // Non-blocking, so that the echo thread keeps looking at `stop`; a blocking receive with no
    // datagram would hold up the join.
    ASSERT_TRUE(echo.Create(plat::NetSocket::kUdp) && echo.SetNonBlocking(true));
    ASSERT_TRUE(echo.Bind(plat::NetAddress(plat::NetAddress::kLoopback, 0)));
    LobbyConfig cfg;
    cfg.metaServer = GDsAddress("127.0.0.1", 9);  // never connected
    LobbyClient client(cfg);
    client.accountNumber = 0x0A0B0C0D;
    // Takes over the port the system chose for the bind to port 0; no lobby is there to name an
    // echo address.
    ASSERT_TRUE(echo.GetLocalAddress(&client.echoEndpoint));
    client.SetEchoSleepUnit(5);
    gamelink::TestGameServer server;
    ASSERT_TRUE(server.Open(0));
    std::atomic<bool> stop{false};
    // Touched only by the echo thread until the join, then by the test, so it needs no lock.
    std::vector<uint8_t> heard;
    std::thread echoer([&] {
        // Sends the first datagram back, as the lobby's echo does.
        while (!stop.load() && heard.empty()) {
            uint8_t buf[16];
            plat::NetAddress from;
            const int n = echo.ReceiveFrom(buf, sizeof buf, &from);
            if (n > 0) {
                heard.assign(buf, buf + n);
                // The answer goes to the address the datagram came from, which is how it gets back
                // to the game's port.
                echo.SendTo(buf, static_cast<size_t>(n), from);
            } else {
                plat::SleepMs(1);
            }
        }
    });
    const bool hosted = client.CreateGame(0, 1, GameCreateOptions{}, server);
    stop.store(true);
    echoer.join();
    EXPECT_TRUE(hosted);
    // The datagram is the account number alone, low byte first: 0x0A0B0C0D is sent as 0D 0C 0B 0A.
    EXPECT_EQ(heard, (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
}
}  // namespace
