// The network glue on loopback: hosting on the in-process server, a second
// glue finding the game by discovery on 127.0.0.1 and joining it, the texts of
// the refusals, and the players of a hosted game reported on the main thread.
#include "game/net/net_glue.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/net/net_game_client.h"
#include "link/game_messages.h"
#include "link/net_config.h"
#include "screens/front_end_link_hooks.h"
#include "server/local_game_server.h"
#include "tests/server/bot_client.h"
#include "tests/support/game_options.h"

using netglue::NetGlue;

namespace {

constexpr uint32_t kLoopback = gamelink::NetAddress::kLoopback;

// A port no one holds right now, for a glue's game server.
uint16_t FreeGamePort() {
    gameserver::LocalGameServer probe(1);
    EXPECT_TRUE(probe.Open(true, 0));
    const uint16_t port = probe.GetLocalAddress().port;
    probe.Close();
    return port;
}

GameCreateOptions Options(int maxPlayersCode, const char* password = nullptr) {
    return TestGameOptions("Dojo", maxPlayersCode, password);
}

// Real time: the server ticks on its own thread, which a loaded machine may
// leave waiting for seconds.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, uint32_t ms = 60000) {
    const uint32_t start = plat::Milliseconds();
    while (!done()) {
        if (plat::Milliseconds() - start > ms) return false;
        pump();
        plat::SleepMs(2);
    }
    return true;
}

// A glue searching game port `port` and joining from its own loopback address.
std::unique_ptr<NetGlue> Joiner(uint16_t port, uint32_t bind = kLoopback) {
    auto g = std::make_unique<NetGlue>();
    g->SetGameServerPort(port);
    g->SetSearchAddress(kLoopback);
    g->SetBindAddress(bind);
    g->SetNetMode(netglue::kModeLocal);
    return g;
}

class NetGlueLan : public ::testing::Test {
  protected:
    void SetUp() override {
        port_ = FreeGamePort();
        host_.SetGameServerPort(port_);
        host_.SetSearchAddress(kLoopback);
        host_.SetNetMode(netglue::kModeLocal);
    }
    void TearDown() override { host_.ShutdownLocalServer(); }
    // Hosts from the options screen and waits for the host's own game start.
    void Host(const GameCreateOptions& options) {
        ASSERT_TRUE(host_.HostGame(options, 1));
        ASSERT_NE(host_.Server(), nullptr);
        EXPECT_TRUE(host_.Server()->IsThreadRunning());
        ASSERT_TRUE(PumpUntil([&] { return host_.Client()->GameStarted(); }, [&] { host_.UpdateNetwork(); }))
            << "the host joins its own server on 127.0.0.1";
    }
    uint16_t port_ = 0;
    NetGlue host_;
};

}  // namespace

TEST_F(NetGlueLan, ASecondGlueFindsTheHostedGameByDiscoveryAndJoinsIt) {
    Host(Options(gamelink::kChoiceMaxPlayers2 + 2));
    auto guest = Joiner(port_);
    ASSERT_EQ(guest->RequestGameList(), 1) << "the search on 127.0.0.1 finds the one game";
    std::string address;
    int players = -1;
    EXPECT_TRUE(guest->GetFoundGameInfo(0, &address, &players, nullptr));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_FALSE(guest->FoundGameHasPassword(0));
    EXPECT_EQ(guest->GetFoundGameValue(0), 1) << "the level being played";

    ASSERT_TRUE(guest->JoinFoundGame(guest->Client()->GetFoundGameKey(0), ""));
    EXPECT_TRUE(guest->Client()->GameStarted());
    EXPECT_EQ(guest->Client()->GetState(), gamelink::kSessionConnected);
    EXPECT_EQ(host_.Server()->GetClientCount(), 2);
    EXPECT_EQ(guest->ConnectionStateEntry(), 58);

    // Leaving drops the guest's link; the host's game runs on.
    guest->ShutdownLocalServer();
    EXPECT_EQ(guest->Client(), nullptr);
    EXPECT_TRUE(
        PumpUntil([&] { return host_.Server()->GetClientCount() == 1; }, [&] { host_.UpdateNetwork(); }));
}

TEST_F(NetGlueLan, ChapterHostsOneServerAndANegativeLevelNothing) {
    EXPECT_FALSE(host_.HostLocalGame(-1));
    EXPECT_EQ(host_.Server(), nullptr);
    ASSERT_TRUE(host_.HostLocalGame(2));
    ASSERT_TRUE(PumpUntil([&] { return host_.Client()->GameStarted(); }, [&] { host_.UpdateNetwork(); }));
    EXPECT_EQ(host_.Client()->SessionClient::GetServerAddress().address, kLoopback);
    EXPECT_EQ(host_.Client()->SessionClient::GetServerAddress().port, port_);
    // A second chapter replaces the first server rather than adding one.
    ASSERT_TRUE(host_.HostLocalGame(1));
    ASSERT_TRUE(PumpUntil([&] { return host_.Client()->GameStarted(); }, [&] { host_.UpdateNetwork(); }));
    EXPECT_EQ(host_.Server()->GetClientCount(), 1);
    host_.ResetNetwork();
    EXPECT_EQ(host_.Server(), nullptr);
    EXPECT_NE(host_.Client(), nullptr) << "a fresh client replaces the old one";
    EXPECT_EQ(host_.Client()->GetState(), gamelink::kSessionIdle);
}

// On the local network the link reports each refusal, and the screens show
// the general text for all of them (the refusal texts are the lobby's).
TEST_F(NetGlueLan, LocalNetworkRefusalsShowTheGeneralText) {
    struct Case {
        const char* what;
        int maxPlayersCode;
        const char* hostPassword;
        const char* guestPassword;
        int fillers;  // guests admitted before the one that is checked
        int reason;   // what the link reports
    };
    const Case cases[] = {
        {"wrong password", gamelink::kChoiceMaxPlayers2 + 2, "secret", "guess", 0,
         gamelink::kReasonWrongPassword},
        {"server full", gamelink::kChoiceMaxPlayers2, nullptr, "", 1, gamelink::kReasonServerFull},
        {"admitted", gamelink::kChoiceMaxPlayers2, "secret", "secret", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host(Options(c.maxPlayersCode, c.hostPassword));
        std::vector<std::unique_ptr<NetGlue>> fillers;
        for (int i = 0; i < c.fillers; ++i) {
            fillers.push_back(Joiner(port_, kLoopback + 2 + static_cast<uint32_t>(i)));
            ASSERT_EQ(fillers.back()->RequestGameList(), 1);
            NetGlue& filler = *fillers.back();
            ASSERT_TRUE(filler.JoinFoundGame(filler.Client()->GetFoundGameKey(0),
                                             c.hostPassword ? c.hostPassword : ""));
        }
        auto guest = Joiner(port_, kLoopback + 9);
        ASSERT_EQ(guest->RequestGameList(), 1);
        EXPECT_EQ(guest->FoundGameHasPassword(0), c.hostPassword != nullptr);
        ASSERT_TRUE(guest->Client()->JoinFoundGame(0, c.guestPassword));
        ASSERT_TRUE(
            PumpUntil([&] { return guest->Client()->GameStarted() || guest->Client()->LinkState() != 0; },
                      [&] { guest->UpdateNetwork(); }));
        EXPECT_EQ(guest->Client()->LinkState(), c.reason);
        EXPECT_EQ(guest->ConnectionStateEntry(), 58);
        host_.ShutdownLocalServer();
        host_.SetNetMode(netglue::kModeLocal);
    }
}

TEST_F(NetGlueLan, AnotherGameVersionIsRefused) {
    gameserver::LocalGameServer other(gamelink::kGameNumber + 1);
    ASSERT_TRUE(other.Open(true, port_));
    ASSERT_TRUE(other.Start());
    auto guest = Joiner(port_);
    ASSERT_EQ(guest->RequestGameList(), 1);
    ASSERT_TRUE(guest->Client()->JoinFoundGame(0, ""));
    EXPECT_TRUE(
        PumpUntil([&] { return guest->Client()->LinkState() != 0; }, [&] { guest->UpdateNetwork(); }));
    EXPECT_EQ(guest->Client()->LinkState(), gamelink::kReasonWrongVersion);
    EXPECT_EQ(guest->ConnectionStateEntry(), 58) << "local network: the general text";
    other.Stop();
}

// The players of a hosted game reach the lobby's side through the pump, on
// the thread that pumps, never from the server thread.
TEST_F(NetGlueLan, PlayerReportsAreDeliveredInThePumpOnTheMainThread) {
    std::vector<std::vector<int32_t>> reports;
    std::vector<std::thread::id> threads;
    host_.SetPlayerReportSink([&](const std::vector<int32_t>& ids) {
        reports.push_back(ids);
        threads.push_back(std::this_thread::get_id());
    });
    Host(Options(gamelink::kChoiceMaxPlayers2 + 2));
    // The host's own client has not entered: whatever came so far lists nobody.
    for (const auto& r : reports) EXPECT_TRUE(r.empty());
    reports.clear();

    botrig::BotClient bot(kLoopback + 5);
    ASSERT_TRUE(bot.ConnectTo(port_, gamelink::kGameNumber));
    ASSERT_TRUE(
        PumpUntil([&] { return bot.GetState() == gamelink::kSessionConnected; }, [&] { bot.Update(); }));
    ASSERT_TRUE(bot.SendJoin(gamelink::JoinSettings{}));
    gamelink::PlayerEnterRecord e;
    e.scene = 1;
    e.lobbyId = 77;
    e.fieldOfView = 60;
    e.farPlane = 3000;
    e.profile = std::make_shared<ActorStats>();
    e.profile->SetName("Bot");
    e.profile->SetFilename("m011");
    gamelink::BitPacket p(gamelink::kClientPacketBytes);
    ASSERT_TRUE(gamelink::WritePlayerEnter(p, e) && bot.Send(p));

    // Nothing arrives until the main thread pumps, not even once the server
    // thread has published the bot.
    ASSERT_TRUE(PumpUntil(
        [&] {
            uint32_t version = 0;
            return !host_.Server()->PublishedRoster(&version).empty();
        },
        [&] { bot.Update(); }));
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(PumpUntil([&] { return !reports.empty() && !reports.back().empty(); },
                          [&] {
                              bot.Update();
                              host_.UpdateNetwork();
                          }));
    EXPECT_EQ(reports.back(), std::vector<int32_t>{77});
    for (const auto& t : threads) EXPECT_EQ(t, std::this_thread::get_id());

    // The statistics read the published list, not the server's own.
    const std::vector<std::string> lines = host_.NetStatisticsLines(true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Enemy Update Num : 0/0");
    EXPECT_EQ(lines[2].rfind("Server Side Ping : ", 0), 0u);
    EXPECT_TRUE(host_.NetStatisticsLines(false).empty());

    bot.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return reports.size() >= 2 && reports.back().empty(); },
                          [&] { host_.UpdateNetwork(); }))
        << "the departure is reported too";
}

// Two glues in one process host on their own ports and time-outs: neither
// takes the other's.
TEST(NetGlue, EachGlueHostsOnItsOwnPortAndTimeout) {
    NetGlue a, b;
    const uint16_t portA = FreeGamePort();
    a.SetGameServerPort(portA);
    a.SetLinkTimeout(30000);
    a.SetNetMode(netglue::kModeLocal);
    ASSERT_TRUE(a.HostLocalGame(1));
    const uint16_t portB = FreeGamePort();
    ASSERT_NE(portA, portB) << "the first glue's server holds its port";
    b.SetGameServerPort(portB);
    b.SetNetMode(netglue::kModeLocal);
    ASSERT_TRUE(b.HostLocalGame(1));
    EXPECT_EQ(a.GameServerPort(), portA);
    EXPECT_EQ(a.Client()->SessionClient::GetServerAddress().port, portA);
    EXPECT_EQ(b.Client()->SessionClient::GetServerAddress().port, portB);
    EXPECT_EQ(NetGlue().GameServerPort(), gamelink::kDefaultGameServerPort);
    EXPECT_EQ(a.Client()->LinkTimeout(), 30000u);
    EXPECT_EQ(a.Server()->LinkTimeout(), 30000u);
    EXPECT_EQ(b.Client()->LinkTimeout(), gamelink::kGameLinkTimeoutMs);
    EXPECT_EQ(b.Server()->LinkTimeout(), gamelink::kGameLinkTimeoutMs);
    a.ShutdownLocalServer();
    b.ShutdownLocalServer();
}

TEST(NetGlue, TextsWithoutAWorldOrLobbyReportFailure) {
    NetGlue g;
    EXPECT_EQ(g.ConnectionStateEntry(), 58) << "no client";
    EXPECT_EQ(g.GetLobbyStateText(), "Error...");
    EXPECT_EQ(g.GameString(-1), "Error...");
    EXPECT_FALSE(g.FetchNews());
    EXPECT_EQ(g.FrontEndSide().NewsTicker(), nullptr) << "no page, no ticker for the front end";
    EXPECT_FALSE(g.JoinLobbyGameServer());
    EXPECT_EQ(g.SaveGameToLobby(ActorStats()), 0);
    EXPECT_FALSE(g.LoadPlayerRecordFromSlot());
    EXPECT_EQ(g.OnlineRecord(), nullptr) << "a record that did not load is not kept";
    g.SetNetMode(5);
    EXPECT_FALSE(g.FoundGameHasPassword(0));
    EXPECT_FALSE(g.JoinFoundGame(0, ""));
}
