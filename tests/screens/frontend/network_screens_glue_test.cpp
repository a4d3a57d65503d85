// A LAN game hosted by one network glue on 127.0.0.1, found in the lobby
// screen of a second glue by discovery and joined by injected pointer input:
// the row the game's answer writes, the LAN mode and the host's rules. And an
// online game: registered with the test lobby on 127.0.0.1 by another
// account, listed after a login, chosen and joined by pointer in the online
// mode with the character the account keeps in the lobby.
#include <platform/sys.h>

#include <functional>
#include <map>

#include "characters/actor_stats.h"
#include "game/net/lobby_client.h"
#include "game/net/net_game_client.h"
#include "game/net/net_glue.h"
#include "link/net_config.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "screens/frontend/lobby_screen.h"
#include "server/local_game_server.h"
#include "tests/middleware/lobby/test_lobby.h"
#include "tests/screens/frontend/fake_front_end.h"
#include "tests/ui/ui_fixture.h"
#include "ui/list_box.h"

using namespace ui_test;
using namespace screens_test;
using netglue::NetGlue;

namespace {

constexpr uint32_t kLoopback = gamelink::NetAddress::kLoopback;

// The lobby's list as the game link fills it.
class ScreenListView : public gamelink::GameListView {
  public:
    std::string LevelName(uint32_t level) override { return "Level " + std::to_string(level); }
    // Answers the two ids that the yes and no columns need. Another id shows up in a cell as
    // "Error...", which the cell checks would catch.
    std::string GameString(int id) override { return id == 51 ? "yes" : id == 52 ? "no" : "Error..."; }
    // Passes the row on under the game's key. The same key later decides in KeepRows which rows
    // stay, and finds the game again when the player joins.
    void AddGameRow(const gamelink::FoundGameRow& r) override {
        LobbyScreen::SetGameRow(owner, r.key, r.gameName.c_str(), r.levelName.c_str(), r.playerCount,
                                r.maxPlayers, r.versionText.c_str(), r.optionText.c_str(),
                                static_cast<int>(r.roundTrip), r.passwordText.c_str());
    }
    void KeepRows(const std::vector<int>& keys) override { LobbyScreen::KeepGameRows(owner, keys); }
    void ClearRows() override { LobbyScreen::ClearGameList(owner); }
    FrontEndScreenContext* owner = nullptr;  // whose lobby lists the rows
};

// The screens' network over a real glue.
class GlueNet : public FrontEndNetServices {
  public:
    // Keeps a reference to the glue, so the glue must outlive this object.
    explicit GlueNet(NetGlue& glue) : glue_(glue) {}
    void RequestGameList() override { glue_.RequestGameList(); }
    bool FoundGame(int key, FoundGameView* out) override {
        const gamelink::NetGameClient* c = glue_.Client();
        uint32_t level = 0;
        gamelink::GameChoices choices;
        // The key is turned into an index on each call, because positions in the client's list can
        // change between calls. Without a client the index is -1, and the test below then returns
        // before c is used.
        const int index = c != nullptr ? c->FindFoundGame(key) : -1;
        // On failure out is left untouched, so the caller must look at the result before using it.
        if (index < 0 || !c->GetFoundGameInfo(index, nullptr, nullptr, nullptr, &level, &choices, nullptr))
            return false;
        out->name = choices.gameName;
        out->level = static_cast<int32_t>(level);
        out->password = choices.codes[0] == gamelink::kChoicePassword;
        for (int i = 0; i < 8; ++i) out->choices[i] = static_cast<int32_t>(choices.codes[i]);
        return true;
    }
    bool JoinFoundGame(int key, const char* password) override {
        // A null password is passed on as an empty one.
        return glue_.JoinFoundGame(key, password ? password : "");
    }
    std::string ConnectionStateText() override { return glue_.GetConnectionStateText(); }
    void SetPlayMode(int mode) override { playMode = mode; }
    void SetRaceVar(int n, int value) override { raceVars[n] = value; }
    int playMode = 0;
    // A map holds just the variables that were set, so comparing it with the expected rules also
    // catches one set that should not be.
    std::map<int, int> raceVars;

  private:
    NetGlue& glue_;
};

// Takes the fake front end but routes its network calls to the real glue, so a click in the lobby
// leads to real traffic on the loopback address.
class GlueFrontEnd : public FakeFrontEnd {
  public:
    GlueFrontEnd(UiManager& ui, NetGlue& glue) : FakeFrontEnd(ui), net(glue) {}
    FrontEndNetServices& Net() override { return net; }
    GlueNet net;
};

// Tests the condition before the clock, so a condition that is already true needs no pumping and
// one met at the last moment still counts. Returns false once more than ms milliseconds have
// passed. The unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a
// reading of 0x10 give 32.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, uint32_t ms = 10000) {
    const uint32_t start = plat::Milliseconds();
    while (!done()) {
        if (plat::Milliseconds() - start > ms) return false;
        pump();
        plat::SleepMs(2);
    }
    return true;
}

// Sets up a host and a guest glue in LAN mode that share one port number, and a lobby screen fed
// by the guest. The tests pump the glues themselves, so network events arrive at known points.
class LobbyOnLoopback : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The probe opens on port 0 to be given a free port, which is read back and then released.
        // Host and guest both need the number: one listens on it, the other searches it.
        gameserver::LocalGameServer probe(1);
        ASSERT_TRUE(probe.Open(true, 0));
        const uint16_t port = probe.GetLocalAddress().port;
        probe.Close();
        host_.SetGameServerPort(port);
        guest_.SetGameServerPort(port);
        host_.SetSearchAddress(kLoopback);
        host_.SetNetMode(netglue::kModeLocal);
        guest_.SetSearchAddress(kLoopback);
        // The guest gets an address of its own within the loopback range, so that it differs from
        // the host although both use the same port number.
        guest_.SetBindAddress(kLoopback + 3);
        guest_.SetNetMode(netglue::kModeLocal);
        guest_.SetGameListView(&view_);
        fe_ = std::make_unique<GlueFrontEnd>(ui_, guest_);
        // The view needs its owner before a row can arrive. Nothing pumps the guest between
        // attaching the view and this line.
        view_.owner = fe_.get();
        fe_->OpenMenu(1);
        LobbyScreen::Create(fe_.get(), 1);
    }
    void TearDown() override {
        // The view goes first, because it writes into the lobby of fe_, which is destroyed below.
        // After that the guest can shut down without touching a screen. fe_ in turn goes before
        // the base fixture takes the UI down.
        guest_.SetGameListView(nullptr);
        guest_.ShutdownLocalServer();
        host_.ShutdownLocalServer();
        ui_.DestroyWidget(fe_->Words().lobbyRoot);
        fe_->CloseMenu();
        fe_.reset();
        UiTest::TearDown();
    }
    void Click(UiHandle h) {
        // A failed check leaves Click but not the calling test, which goes on without the click.
        ASSERT_NE(h, 0u);
        Widget* w = W(h);
        const UiPoint p = w->ScreenPosition();
        const int x = p.x + w->width / 2, y = p.y + w->height / 2;
        // The pointer is moved there before the button goes down, and press and release share one
        // point at the widget's centre, as in a plain click.
        ui_.Input().MouseMove(x, y);
        ui_.Input().LButtonDown(x, y);
        ui_.Input().LButtonUp(x, y);
    }
    UiHandle Lobby(int id) { return ui_.FindChild(fe_->Words().lobbyRoot, id); }
    std::string Cell(int row, int column) {
        char buf[64] = {};
        UiTextBuffer b{buf, sizeof buf};
        // Row and column travel in one parameter, the row in the upper bits: row 1, column 2 is
        // 65538. The buffer starts zeroed, so an unanswered message gives an empty string.
        ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetCell, static_cast<UiParam>(row << 16 | column),
                        reinterpret_cast<UiParam>(&b));
        return buf;
    }

    // fe_ refers to the guest and is declared last, so it is destroyed before the glues even if
    // TearDown did not get to reset it.
    NetGlue host_, guest_;
    ScreenListView view_;
    std::unique_ptr<GlueFrontEnd> fe_;
};

}  // namespace

TEST_F(LobbyOnLoopback, AHostedLanGameIsFoundInTheLobbyAndJoinedByPointer) {
    GameCreateOptions options;
    // One button id per option group, in group order. 61006 is password off, which the last cell
    // shows as "no", and 61009 is the first switch button, shown as "yes".
    const int32_t choices[8] = {61006, 61009, 61013, 61016, 61020, 61025, 61027, 61032};
    for (int i = 0; i < 8; ++i) options.choice[i] = choices[i];
    std::snprintf(options.name, sizeof options.name, "Dojo");
    ASSERT_TRUE(host_.HostGame(options, 1));
    // The host is pumped until its own client is in the game, so that the search below finds a
    // game that is already running.
    ASSERT_TRUE(PumpUntil([&] { return host_.Client()->GameStarted(); }, [&] { host_.UpdateNetwork(); }));

    LobbyScreen::Show(fe_.get());
    for (int i = 0; i < 25; ++i) ui_.Tick(1);
    Click(Lobby(LobbyScreen::kRefresh));
    // The answers' rows are written as the frames pump the link.
    int32_t rows = 0;
    // Pumping the guest is enough here: the hosted server answers without host_ being updated. The
    // count is read anew after each pump, since the rows arrive during UpdateNetwork.
    ASSERT_TRUE(PumpUntil(
        [&] {
            ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
            return rows > 0;
        },
        [&] { guest_.UpdateNetwork(); }));
    ASSERT_EQ(rows, 1) << "the search on 127.0.0.1 finds the one game";
    EXPECT_EQ(Cell(0, 0), "Dojo");
    EXPECT_EQ(Cell(0, 1), "Level 1");
    EXPECT_EQ(Cell(0, 2), "0/4") << "at most four; the host's client has no world to enter the level with";
    EXPECT_EQ(Cell(0, 4), "yes") << "the second switch is on";
    EXPECT_EQ(Cell(0, 6), "no") << "no password";

    std::vector<UiHandle> labels;
    ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    ASSERT_FALSE(labels.empty());
    // Clicking a widget of the row selects the game, and the join button must be enabled after
    // that.
    Click(labels[0]);
    ASSERT_TRUE(W(Lobby(LobbyScreen::kJoin))->Enabled());
    Click(Lobby(LobbyScreen::kJoin));

    // Nothing is pumped between the click and these checks, so the join must be complete when the
    // click returns.
    ASSERT_NE(guest_.Client(), nullptr);
    EXPECT_TRUE(guest_.Client()->GameStarted());
    // The host's own client and the guest.
    EXPECT_EQ(host_.Server()->GetClientCount(), 2);
    EXPECT_EQ(fe_->net.playMode, 1) << "a LAN join plays in the LAN mode";
    // Variable number to button place within the group: choice 3 is 61016, the third button from
    // 61014, so variable 3 is 3.
    const std::map<int, int> hostRules{{0, 2}, {1, 1}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}, {7, 2}};
    EXPECT_EQ(fe_->net.raceVars, hostRules);
}

// Two hosted games found by the direct search: each row follows its game by
// key. When the lobby's next list no longer names the first game, its row
// goes, and the other row, now the first, still joins the game it shows.
TEST_F(LobbyOnLoopback, ARowJoinsTheGameItShowsAfterTheListChanges) {
    NetGlue second;
    {
        // The braces end the probe's life before the second glue hosts on the port it had. Its own
        // port is what tells this game from the first, as both use the loopback address.
        gameserver::LocalGameServer probe(1);
        ASSERT_TRUE(probe.Open(true, 0));
        second.SetGameServerPort(probe.GetLocalAddress().port);
    }
    second.SetSearchAddress(kLoopback);
    second.SetNetMode(netglue::kModeLocal);
    const int32_t choices[8] = {61006, 61009, 61013, 61016, 61020, 61025, 61027, 61032};
    // Hosts a game and waits for its client to be in it. A failed check inside returns from the
    // lambda, not from the test.
    auto host = [&](NetGlue& g, const char* name) {
        GameCreateOptions options;
        for (int i = 0; i < 8; ++i) options.choice[i] = choices[i];
        std::snprintf(options.name, sizeof options.name, "%s", name);
        ASSERT_TRUE(g.HostGame(options, 1));
        ASSERT_TRUE(PumpUntil([&] { return g.Client()->GameStarted(); }, [&] { g.UpdateNetwork(); }));
    };
    host(host_, "Alpha");
    host(second, "Beta");
    const gamelink::NetAddress alpha(kLoopback, static_cast<uint16_t>(host_.GameServerPort()));
    const gamelink::NetAddress beta(kLoopback, static_cast<uint16_t>(second.GameServerPort()));
    // All three glues are updated, so both hosts keep running while the guest asks.
    auto pump = [&] {
        guest_.UpdateNetwork();
        host_.UpdateNetwork();
        second.UpdateNetwork();
    };
    auto rows = [&] {
        int32_t n = 0;
        ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&n), 0);
        return n;
    };

    LobbyScreen::Show(fe_.get());
    for (int i = 0; i < 25; ++i) ui_.Tick(1);
    const std::vector<gamelink::NetAddress> both = {alpha, beta};
    // The qualified name calls the base class version even if NetGameClient overrides it, so the
    // test itself decides which addresses are asked and does not depend on the screen's refresh.
    guest_.Client()->gamelink::SessionClient::QueryServers(&both, gamelink::kLanQuery);
    ASSERT_TRUE(PumpUntil([&] { return rows() == 2; }, pump));

    const std::vector<gamelink::NetAddress> onlyBeta = {beta};
    // Alpha is still running and still answers if asked. Its row goes because the new list leaves
    // it out, not because the game ended.
    guest_.Client()->gamelink::SessionClient::QueryServers(&onlyBeta, gamelink::kLanQuery);
    ASSERT_TRUE(PumpUntil([&] { return rows() == 1; }, pump));
    EXPECT_EQ(Cell(0, 0), "Beta");

    std::vector<UiHandle> labels;
    ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    ASSERT_FALSE(labels.empty());
    // Row 0 was Alpha's or Beta's place before; now it is the remaining game's. Joining by
    // position in an old list could lead to the wrong server.
    Click(labels[0]);
    ASSERT_TRUE(W(Lobby(LobbyScreen::kJoin))->Enabled());
    Click(Lobby(LobbyScreen::kJoin));

    ASSERT_NE(guest_.Client(), nullptr);
    EXPECT_TRUE(guest_.Client()->GameStarted());
    // The address and the two client counts show which game was joined: Beta has its host and the
    // guest, Alpha just its own host.
    EXPECT_EQ(guest_.Client()->gamelink::SessionClient::GetServerAddress(), beta);
    EXPECT_EQ(second.Server()->GetClientCount(), 2);
    EXPECT_EQ(host_.Server()->GetClientCount(), 1);
    // This glue belongs to the test and not to the fixture, so TearDown does not shut it down.
    second.ShutdownLocalServer();
}

namespace {

// The lobby screen of a player logged in to the test lobby, and a game that
// another account registered there: its server on the online game port (the
// one port online servers answer the online query on), its host's client in it.
class OnlineLobbyOnLoopback : public LobbyOnLoopback {
  protected:
    void SetUp() override {
        LobbyOnLoopback::SetUp();
        lobby_ = std::make_unique<TestLobby>();
        // The lobby must run before the configuration is made, because its port is read from it
        // below.
        ASSERT_TRUE(lobby_->Start());
        LobbyConfig config;
        config.metaServer = GDsAddress("127.0.0.1", lobby_->MetaPort());
        config.newsHost = "news.example";
        // Both glues get the same lobby, but just the owner goes online here. The guest stays in
        // LAN mode until the test logs it in.
        for (NetGlue* g : {&owner_, &guest_}) g->SetLobbyConfig(config);
        owner_.SetSearchAddress(kLoopback);
        owner_.SetNetMode(netglue::kModeOnline);
        ASSERT_TRUE(owner_.LoginToLobby("bob", "hunter2"));
        ASSERT_TRUE(owner_.JoinLobbyGameServer());
    }
    void TearDown() override {
        // The host's client goes before the server it is connected to, and the server before the
        // lobby. Both pointers can be null here, for instance when the online port was in use.
        if (hostClient_) hostClient_.reset();
        if (server_) server_->Stop();
        server_.reset();
        owner_.ShutdownLocalServer();
        // The base class makes these two calls again. They are needed here already, so that the
        // guest is shut down while the lobby still runs.
        guest_.SetGameListView(nullptr);
        guest_.ShutdownLocalServer();
        lobby_->Stop();
        GNwTCPSocket::Pump(0, 0);
        LobbyOnLoopback::TearDown();
    }

    // Hosts as the game's own online start does: the server's port open, the
    // game registered with the lobby (its check goes through that port),
    // then the server thread and the host's client.
    void HostListedGame(const GameCreateOptions& options, int level) {
        server_ = std::make_unique<gameserver::LocalGameServer>(gamelink::kGameNumber);
        if (!server_->Open(false)) {
            // Dropped at once, so that TearDown does not stop a server that was not opened.
            server_.reset();
            GTEST_SKIP() << "the online game port " << gameserver::LocalGameServer::kOnlinePort
                         << " is in use";
        }
        ASSERT_TRUE(owner_.Lobby()->CreateGame(static_cast<int32_t>(gamelink::kGameNumber), level, options,
                                               *server_));
        ASSERT_TRUE(server_->Start());
        hostClient_ = std::make_unique<gamelink::NetGameClient>(nullptr, 0);
        hostClient_->SetGameOptions(gamelink::kGameNumber, &options, level);
        // The game's own password goes along, so the host's client can enter a game that has one.
        hostClient_->ConnectLocal(options.password, 0);
        ASSERT_TRUE(PumpUntil([&] { return hostClient_->GameStarted(); }, [&] { hostClient_->Update(); }))
            << "clients in the server: " << server_->GetClientCount() << ", link state "
            << hostClient_->LinkState();
    }

    std::unique_ptr<TestLobby> lobby_;
    NetGlue owner_;
    std::unique_ptr<gameserver::LocalGameServer> server_;
    std::unique_ptr<gamelink::NetGameClient> hostClient_;
};

}  // namespace

TEST_F(OnlineLobbyOnLoopback, AGameListedByTheLobbyIsJoinedOnlineByPointerAfterALogin) {
    GameCreateOptions options;
    const int32_t choices[8] = {61006, 61010, 61012, 61015, 61019, 61024, 61030, 61031};
    for (int i = 0; i < 8; ++i) options.choice[i] = choices[i];
    std::snprintf(options.name, sizeof options.name, "Bobs");
    HostListedGame(options, 1);
    // A skip or a failed check in HostListedGame returns from that function alone, so the test has
    // to look for both and leave by itself.
    if (IsSkipped() || HasFatalFailure()) return;

    // The player logs in and keeps a character in the lobby's first slot.
    guest_.SetNetMode(netglue::kModeOnline);
    ASSERT_TRUE(guest_.LoginToLobby("alice", "secret"));
    ASSERT_TRUE(guest_.JoinLobbyGameServer());
    ActorStats character;
    character.Init("m011");
    character.SetName("Alice");
    ASSERT_TRUE(guest_.Lobby()->SaveGameSlot(0, character));
    // The slot just saved is chosen as the one to play with. It has to be filled first, since the
    // online join uses the character kept there.
    guest_.SetSaveGameSlot(0);

    // Set before Show, so that the screen comes up in its online mode and the refresh goes to the
    // lobby and not to the LAN search.
    fe_->Words().online = 1;
    LobbyScreen::Show(fe_.get());
    for (int i = 0; i < 25; ++i) ui_.Tick(1);
    Click(Lobby(LobbyScreen::kRefresh));
    int32_t rows = 0;
    // Three parties are pumped: the guest that asks, the owner whose account holds the listing,
    // and the host's client that keeps its place in the game. The server runs on its own thread.
    ASSERT_TRUE(PumpUntil(
        [&] {
            ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
            return rows > 0;
        },
        [&] {
            guest_.UpdateNetwork();
            owner_.UpdateNetwork();
            hostClient_->Update();
        }))
        << "the lobby lists the game and its server answers the query";
    ASSERT_EQ(rows, 1);
    EXPECT_EQ(Cell(0, 0), "Bobs");
    EXPECT_EQ(Cell(0, 1), "Level 1");
    EXPECT_EQ(Cell(0, 6), "no") << "no password";

    std::vector<UiHandle> labels;
    ui_.SendMessage(fe_->Words().lobbyList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    ASSERT_FALSE(labels.empty());
    Click(labels[0]);
    ASSERT_TRUE(W(Lobby(LobbyScreen::kJoin))->Enabled());
    Click(Lobby(LobbyScreen::kJoin));

    ASSERT_NE(guest_.Client(), nullptr);
    EXPECT_TRUE(guest_.Client()->GameStarted()) << "the game's start reached the joined player";
    // The host's client and the guest, both in the server that the owner's account registered.
    EXPECT_EQ(server_->GetClientCount(), 2);
    EXPECT_EQ(fe_->net.playMode, 2) << "an online join plays in the online mode";
    // The rules come from the host's choices: 61030 is the fifth button from 61026, so variable 6
    // is 5, and 61012 is the second from 61011, so variable 2 is 2.
    const std::map<int, int> hostRules{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 5}, {7, 1}};
    EXPECT_EQ(fe_->net.raceVars, hostRules);
}
