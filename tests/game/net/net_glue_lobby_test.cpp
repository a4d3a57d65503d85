// The network glue's online login against the test lobby on 127.0.0.1: names
// and passwords of 16 characters log in whole, and a refused login leaves no
// lobby client, protocol client or online mode behind.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <memory>

#include "game/net/lobby_client.h"
#include "game/net/net_game_client.h"
#include "game/net/net_glue.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "screens/front_end_link_hooks.h"
#include "tests/middleware/lobby/test_lobby.h"
#include "tests/support/stepping_clock.h"

using netglue::NetGlue;

namespace {

constexpr const char* kAccount = "sixteen-chars-ab";  // 16 characters, the boxes' limit
constexpr const char* kPassword = "sixteen-chars-pw";

class NetGlueLobby : public ::testing::Test {
  protected:
    void SetUp() override {
        TestLobby::Options o;
        o.accounts[kAccount] = kPassword;
        lobby_ = std::make_unique<TestLobby>(o);
        ASSERT_TRUE(lobby_->Start());
        LobbyConfig config;
        config.metaServer = GDsAddress("127.0.0.1", lobby_->MetaPort());
        config.newsHost = "news.example";
        glue_.SetLobbyConfig(config);
    }
    void TearDown() override {
        glue_.ShutdownLocalServer();
        lobby_->Stop();
        GNwTCPSocket::Pump(0, 0);  // the clients' closed sockets
    }
    std::unique_ptr<TestLobby> lobby_;
    NetGlue glue_;
};

}  // namespace

TEST_F(NetGlueLobby, SixteenCharacterNamesAndPasswordsLogInWhole) {
    glue_.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(glue_.LoginToLobby(kAccount, kPassword));
    ASSERT_TRUE(glue_.JoinLobbyGameServer());
    ASSERT_NE(glue_.Lobby(), nullptr);
    EXPECT_EQ(glue_.Lobby()->loginResult, 0);
    EXPECT_EQ(glue_.Lobby()->serverSaveSlots, 4);
    EXPECT_EQ(std::string(glue_.Lobby()->AccountName().CStr()), kAccount);
    EXPECT_EQ(lobby_->LastPasswordSeen(), kPassword);
    EXPECT_EQ(lobby_->Logins(), 1);
}

TEST_F(NetGlueLobby, ARefusedLoginLeavesNoClientsAndTheLocalMode) {
    glue_.SetNetMode(netglue::kModeOnline);
    ASSERT_NE(glue_.Client(), nullptr);
    ASSERT_TRUE(glue_.LoginToLobby(kAccount, "sixteen-chars-no"));
    EXPECT_FALSE(glue_.JoinLobbyGameServer()) << "the lobby refuses the password";
    EXPECT_NE(glue_.Lobby()->loginResult, 0);
    glue_.AbandonLogin();
    EXPECT_EQ(glue_.Lobby(), nullptr);
    EXPECT_EQ(glue_.Client(), nullptr);
    EXPECT_EQ(glue_.NetMode(), netglue::kModeLocal);
    EXPECT_EQ(lobby_->Logins(), 0);

    // The next attempt starts clean and works.
    glue_.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(glue_.LoginToLobby(kAccount, kPassword));
    EXPECT_TRUE(glue_.JoinLobbyGameServer());
}

// A lobby that stops answering a save keeps the connecting box drawn from
// 3 s on, turn after turn, until the save gives up.
TEST_F(NetGlueLobby, ASilentLobbyKeepsTheBoxUpWhileASaveWaits) {
    glue_.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(glue_.LoginToLobby(kAccount, kPassword));
    ASSERT_TRUE(glue_.JoinLobbyGameServer());
    int frames = 0;
    glue_.SetBusyHook([&] { ++frames; });
    lobby_->Stop();
    ActorStats record;
    record.Init("m011");
    glue_.SetSaveGameSlot(0);
    {
        SteppingClock clock(0.25);
        EXPECT_LE(glue_.SaveGameToLobby(record), 0);
    }
    EXPECT_GT(frames, 10);
}

// The online start ends with the save list in hand and the lobby user number
// in the protocol client, which enters the game server with it.
TEST_F(NetGlueLobby, TheLoginBringsTheSavedCharactersAndTheLobbyUserNumber) {
    glue_.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(glue_.LoginToLobby(kAccount, kPassword));
    ASSERT_TRUE(glue_.JoinLobbyGameServer());
    ActorStats hero;
    hero.Init("m011");
    hero.SetName("Keeper");
    ASSERT_TRUE(glue_.Lobby()->SaveGameSlot(0, hero));

    glue_.ShutdownLocalServer();
    glue_.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(glue_.LoginToLobby(kAccount, kPassword));
    ASSERT_TRUE(glue_.JoinLobbyGameServer());
    const LobbyClient& lobby = *glue_.Lobby();
    EXPECT_EQ(lobby.saveListReady, 1);
    ASSERT_EQ(lobby.saveList.size(), 1u) << "listed as soon as the login returns";
    EXPECT_STREQ(lobby.saveList[0].name.CStr(), "Keeper");
    ASSERT_NE(glue_.Client(), nullptr);
    EXPECT_GE(lobby.lobbyUserNumber, 0);
    EXPECT_EQ(glue_.Client()->LobbyIdentity(), lobby.lobbyUserNumber);

    // Back on the local network the client enters as nobody's lobby user.
    glue_.SetNetMode(netglue::kModeLocal);
    EXPECT_EQ(glue_.Client()->LobbyIdentity(), -1);
}

// The save screen shows an online slot from the lobby's list: no request goes
// out, so a lobby that has stopped answering still shows it, and at once.
TEST(NetGlueLobbySaves, AnOnlineSlotIsShownFromTheSaveListWithoutAskingTheLobby) {
    TestLobby lobby;
    ASSERT_TRUE(lobby.Start());
    LobbyConfig config;
    config.metaServer = GDsAddress("127.0.0.1", lobby.MetaPort());
    config.newsHost = "news.example";
    NetGlue glue;
    glue.SetLobbyConfig(config);
    FrontEndLinkHooks& link = glue.FrontEndSide();
    link.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(link.LoginToLobby("alice", "secret"));
    ASSERT_TRUE(link.JoinLobbyGameServer(0));
    ActorStats hero;
    hero.Init("m011");
    hero.SetName("Lantern");
    hero.SetFilename("pc3a.cha");
    hero.Set(stats_id::kLevel, 9);
    hero.Set(stats_id::kMoney, 420);
    hero.Set(152, 1);  // the second chapter's gate
    ASSERT_TRUE(link.StoreLobbySave(0, hero));
    lobby.Stop();

    ActorStats shown;
    shown.Init(nullptr);
    {
        SteppingClock clock(1.0);  // any wait for the lobby would run out at once
        const uint32_t start = plat::Milliseconds();
        ASSERT_TRUE(link.LoadLobbySave(0, &shown));
        EXPECT_LT(plat::Milliseconds() - start, 3000u) << "no wait for a reply";
    }
    EXPECT_EQ(shown.Name(), "Lantern");
    EXPECT_EQ(shown.Word(stats_id::kKind), 3);
    EXPECT_EQ(shown.Word(stats_id::kLevel), 9);
    EXPECT_EQ(shown.Word(stats_id::kMoney), 420);
    EXPECT_EQ(shown.Word(152), 1);
    EXPECT_FALSE(link.LoadLobbySave(1, &shown)) << "an empty slot";
    glue.ShutdownLocalServer();
    GNwTCPSocket::Pump(0, 0);
}

// A lobby that grants no save slots keeps a new character in the client: the
// slot answers false, yet the character screen is told it was stored, and it
// is listed and shown.
TEST(NetGlueLobbySaves, WithoutServerSlotsANewCharacterIsStoredInTheClient) {
    TestLobby::Options o;
    o.saveSlotCount = 0;
    TestLobby lobby(o);
    ASSERT_TRUE(lobby.Start());
    LobbyConfig config;
    config.metaServer = GDsAddress("127.0.0.1", lobby.MetaPort());
    config.newsHost = "news.example";
    NetGlue glue;
    glue.SetLobbyConfig(config);
    FrontEndLinkHooks& link = glue.FrontEndSide();
    link.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(link.LoginToLobby("alice", "secret"));
    ASSERT_TRUE(link.JoinLobbyGameServer(0));
    ActorStats hero;
    hero.Init("m011");
    hero.SetName("Lantern");
    EXPECT_TRUE(link.StoreLobbySave(0, hero));
    EXPECT_EQ(glue.Lobby()->saveSlots[0], 0);
    ASSERT_EQ(link.LobbySaves().size(), 1u);
    ActorStats shown;
    shown.Init(nullptr);
    ASSERT_TRUE(link.LoadLobbySave(0, &shown));
    EXPECT_EQ(shown.Name(), "Lantern");
    // The world's progress save is kept the same way, and says so.
    hero.Set(stats_id::kLevel, 7);
    EXPECT_NE(glue.SaveGameToLobby(hero), 0);
    ActorStats loaded;
    link.SetSaveGameSlot(0);
    ASSERT_TRUE(glue.LoadSaveGameFromSlot(&loaded));
    EXPECT_EQ(loaded.Word(stats_id::kLevel), 7);
    EXPECT_EQ(lobby.StoredSaves(), 0u);
    glue.ShutdownLocalServer();
    lobby.Stop();
    GNwTCPSocket::Pump(0, 0);
}
