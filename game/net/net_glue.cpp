/*
 * Ties the menus and the game world to three owned parts: the protocol client, the lobby client
 * and a game server that runs on its own thread in this process. Settings such as port, timeout
 * and list view are stored in the glue and handed to each client EnsureClient makes, so the client
 * can be thrown away and rebuilt between games. Hosting opens a server, connects the client to it
 * and starts the thread; joining looks a found game up and waits for its start. UpdateNetwork
 * drives client and lobby and passes the server's published player list on. Two adapters at the
 * end expose all this to the world and to the front end.
 */
#include "game/net/net_glue.h"

#include <platform/sys.h>

#include <cstdio>
#include <memory>

#include "characters/actor_stats.h"
#include "engine/files/data_pack.h"
#include "game/net/lobby_client.h"
#include "game/net/net_client_world_link.h"
#include "game/net/net_game_client.h"
#include "game/net/net_game_world.h"
#include "game/net/news_fetch.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_engine.h"
#include "gamedata/data_pack_entry_source.h"
#include "gamedata/game_database.h"
#include "link/net_config.h"
#include "link/session_client.h"
#include "screens/front_end_link_hooks.h"
#include "server/local_game_server.h"
#include "ui/hud/connection_indicator.h"
#include "ui/hud/status_text_panel.h"

namespace netglue {

namespace {

// The lobby's list of online game servers becomes the protocol client's
// list of servers to query for their game information.
class GlueLobbyHooks : public LobbyClientHooks {
  public:
    explicit GlueLobbyHooks(NetGlue* glue) : glue_(glue) {}
    void ClearServerList() override {
        // The client is asked for on each call and not stored, because hosting, resetting and
        // abandoning a host all replace it. While there is none, the lobby's servers are simply
        // dropped.
        if (NetGameClient* c = glue_->Client()) c->ClearServerList();
    }
    void AddServerAddress(const plat::NetAddress& a) override {
        if (NetGameClient* c = glue_->Client()) c->AddServerAddress(a);
    }
    void QueryServers() override {
        if (NetGameClient* c = glue_->Client()) c->QueryServers();
    }
    // The lobby's saves, loads and deletes keep the screen alive as the
    // glue's own waits do.
    void ShowBusy() override { glue_->ShowConnectingBox(); }
    void EndBusy() override { glue_->EndConnectingBox(); }

  private:
    NetGlue* glue_;
};

constexpr const char* kNavMeshFile = "..\\Data\\Database\\gsn.dat";
// The server's level packs: region lists and spawn definitions.
constexpr int kServerPackIndex[2] = {kPackSlv, kPackStg};

}  // namespace

NetGlue::NetGlue() : lobbyHooks_(std::make_unique<GlueLobbyHooks>(this)) {}

NetGlue::~NetGlue() {
    // Run explicitly so that the server thread has ended before any member it reads from is
    // destroyed, whatever the order of the members.
    ShutdownLocalServer();
}

GameDatabase* NetGlue::Database() const {
    // Null until SetNetClientDefaults has given a world, so callers such as GameString must test
    // it.
    return world_ != nullptr ? world_->World().Database() : nullptr;
}

HudHooks* NetGlue::Hud() const {
    return world_ != nullptr ? &world_->World().Hud() : nullptr;
}

void NetGlue::SetGameServerPort(int port) {
    // Kept for clients made later and for the next CreateServer, which opens this port on the
    // local network. A server that is already open stays on the port it has.
    gameServerPort_ = port;
    if (client_) client_->SetGameServerPort(port);
}

void NetGlue::SetLinkTimeout(uint32_t milliseconds) {
    // Unlike the port, a new timeout also reaches a server that is already running.
    linkTimeout_ = milliseconds;
    if (client_) client_->SetLinkTimeout(milliseconds);
    if (server_) server_->SetLinkTimeout(milliseconds);
}

void NetGlue::SetNetClientDefaults(NetGameWorld* world, uint32_t root) {
    // The world is borrowed, not owned. An existing client keeps the world and root it was built
    // with, so call this before anything that makes a client.
    world_ = world;
    root_ = root;
}

NetGameClient& NetGlue::EnsureClient() {
    // The one place a client is made. A setting that must survive DeleteClient has to be stored in
    // the glue and applied here as well as in its own setter.
    if (!client_) {
        client_ = std::make_unique<NetGameClient>(world_, root_);
        client_->SetGameServerPort(gameServerPort_);
        client_->SetLinkTimeout(linkTimeout_);
        client_->SetSearchBroadcastAddress(searchAddress_);
        client_->SetLocalBindAddress(bindAddress_);
        client_->SetGameListView(gameList_);
        // With a window, the client's long waits and a lost link show their
        // boxes; a headless client only returns to the menu.
        if (root_ != 0) {
            // The callbacks capture the glue itself, which works because the glue owns the client.
            // The waited time goes straight to ShowWaitingBox, where a negative value closes the
            // box.
            client_->SetBusyIndicator([this](double waited) { ShowWaitingBox(waited); });
            client_->SetLostLinkBox([this] { ShowLinkLostBox(Hud()); });
        }
        // A client made after the login (a new host or join) still enters as
        // the lobby's user, so the hosting server can report the player.
        if (mode_ == kModeOnline && lobby_ && lobby_->loginFinished != 0 && lobby_->loginResult == 0)
            client_->SetLobbyIdentity(lobby_->lobbyUserNumber);
    }
    return *client_;
}

void NetGlue::DeleteClient() {
    // The world's joined flag and own player id are reset only when a client really goes; with no
    // client the call changes nothing.
    if (!client_) return;
    client_.reset();
    if (world_ != nullptr) world_->ResetNetState();
}

void NetGlue::DeleteLobby() {
    lobby_.reset();
}

void NetGlue::SetNetMode(int mode) {
    // The mode is set before EnsureClient, which reads it to decide whether a new client enters as
    // the lobby's user.
    mode_ = mode;
    EnsureClient();
    if (mode == kModeLocal) {
        // Local play drops every trace of the online login: the loaded record, the lobby, and the
        // identity an already existing client may still carry.
        onlineRecord_.reset();
        DeleteLobby();
        client_->SetLobbyIdentity(-1);
    }
}

// ---------------------------------------------------------------- pump

void NetGlue::UpdateNetwork() {
    // The lobby runs on the client's clock, at three times the value Update returns. If each call
    // returns 0.25, the sum grows by 0.75 and the lobby is updated on the fourth call with 3.0.
    // Without a client the sum does not grow.
    if (client_) lobbyAccumulator_ += 3.0f * client_->Update();
    if (lobbyAccumulator_ >= 3.0f) {
        if (mode_ == kModeOnline && lobby_) lobby_->Update(lobbyAccumulator_);
        // Cleared even when there is no lobby to update, so a later login does not start with a
        // large saved-up step.
        lobbyAccumulator_ = 0.0f;
    }
    // Runs on each pump, not just when the lobby is due; the version check makes the repeated
    // calls cheap for the lobby.
    DeliverPlayerReports();
}

void NetGlue::DeliverPlayerReports() {
    if (!server_) return;
    uint32_t version = 0;
    std::vector<gameserver::RosterEntry> roster = server_->PublishedRoster(&version);
    // A list is passed on once per version. StopServer sets the stored version back to 0, so a new
    // server's numbers are not compared with those of the old one.
    if (version == reportedVersion_) return;
    reportedVersion_ = version;
    std::vector<int32_t> ids;
    for (const auto& e : roster) ids.push_back(static_cast<int32_t>(e.lobbyId));
    // An installed sink replaces the lobby report; it is not called in addition to it.
    if (reportSink_) {
        reportSink_(ids);
    } else if (lobby_ && mode_ == kModeOnline) {
        lobby_->ReportOnline(std::deque<int32_t>(ids.begin(), ids.end()));
    }
}

// ---------------------------------------------------------------- server

bool NetGlue::CreateServer(bool lan) {
    // The old server must go first: its content and packs are replaced below. This also clears
    // hostPending_, so MarkHosted has to come after CreateServer.
    StopServer();
    server_ = std::make_unique<gameserver::LocalGameServer>(kGameNumber, Database());
    server_->SetCharDefStore(world_ != nullptr ? world_->World().Programs().CharDefs() : nullptr);
    server_->SetLinkTimeout(linkTimeout_);
    // The server reads its own copies of the level packs: the world's packs
    // keep a current entry each and are read on the main thread meanwhile.
    serverContent_ = std::make_unique<DataPackEntrySource>();
    for (int i = 0; i < 2; ++i) {
        const int slot = WorldPackSlotForIndex(kServerPackIndex[i]);
        serverPacks_[i] = std::make_unique<DataPack>();
        // The slot is tested before it indexes the file table. A pack that cannot be opened is
        // only logged, and the server is created without it.
        if (slot >= 0 && serverPacks_[i]->Open(kWorldPackFiles[slot]) == 1) {
            serverContent_->SetPack(kServerPackIndex[i], serverPacks_[i].get());
        } else {
            plat::DebugPrintf("NetGlue: the server runs without the level pack of index %d\n",
                              kServerPackIndex[i]);
        }
    }
    std::vector<uint8_t> navMeshes;
    if (!plat::ReadWholeFile(kNavMeshFile, &navMeshes)) {
        plat::DebugPrintf("NetGlue: no navigation meshes (%s); server characters walk straight\n",
                          kNavMeshFile);
    }
    // The server gets a plain pointer to the content, which in turn holds plain pointers to the
    // packs. The glue must keep both alive until the server is gone.
    server_->SetContent(serverContent_.get(), std::move(navMeshes));
    const uint16_t port = static_cast<uint16_t>(gameServerPort_);
    // Opens the port but starts no thread; StartServer does that. Online hosting uses the gap to
    // register the game with the lobby. The configured port counts only for a local network game,
    // as the message below shows.
    if (!server_->Open(lan, port)) {
        plat::DebugPrintf("NetGlue: cannot open the game server's port %u\n",
                          static_cast<unsigned>(lan ? port : gameserver::LocalGameServer::kOnlinePort));
        StopServer();
        return false;
    }
    return true;
}

bool NetGlue::StartServer() {
    // Needs a server from CreateServer; with none it fails like a thread that will not start, and
    // StopServer clears what is left.
    if (server_ && server_->Start()) return true;
    plat::DebugPrintf("NetGlue: the game server thread cannot start\n");
    StopServer();
    return false;
}

void NetGlue::StopServer() {
    // The thread always ends before the server goes.
    if (server_) server_->Stop();
    // Destroyed in the order of use: the server reads the content and the content reads the packs,
    // so freeing them the other way round would leave dangling pointers.
    server_.reset();
    serverContent_.reset();
    for (auto& p : serverPacks_) p.reset();
    reportedVersion_ = 0;
    hostPending_ = false;
}

void NetGlue::ShutdownLocalServer() {
    // Mode, port, timeout and the other stored settings stay, so EnsureClient can build an equal
    // client afterwards.
    StopServer();
    DeleteClient();
    DeleteLobby();
    onlineRecord_.reset();
}

void NetGlue::ResetNetwork() {
    StopServer();
    // A client is rebuilt only if there was one, so a reset does not create a client by itself.
    if (client_) {
        DeleteClient();
        EnsureClient();
    }
    DeleteLobby();
}

bool NetGlue::HostLocalGame(int level) {
    if (level < 0) return false;
    // A new chapter is a new game: the old client's link and started flag go.
    DeleteClient();
    // Also makes the new client, which is why client_ can be used unchecked on the next lines.
    SetNetMode(kModeLocal);
    client_->SetGameOptions(kGameNumber, nullptr, level);
    if (!CreateServer(true) || !StartServer()) return false;
    if (client_->ConnectLocal("", 1) == 0) return false;
    MarkHosted();
    return true;
}

bool NetGlue::HostGame(const GameCreateOptions& options, int level) {
    // Cleared first so a failure text from an earlier attempt is not shown for this one. The two
    // refusals below return before anything running is touched.
    hostFailure_.clear();
    if (level < 0) return false;
    if (mode_ != kModeLocal && mode_ != kModeOnline) return false;
    if (!TryHostGame(options, level)) {
        AbandonHost();
        return false;
    }
    ticker_.reset();
    MarkHosted();
    return true;
}

void NetGlue::MarkHosted() {
    hostPending_ = true;
    hostedAt_ = plat::Milliseconds();
}

bool NetGlue::AwaitingHostedStart() const {
    // True just between a successful host call and the game's start, and for at most
    // kHostedStartPumpMs. When the time runs out this turns false by itself; the flag stays set
    // until StopServer.
    return hostPending_ && server_ && client_ && !client_->GameStarted() &&
           plat::Milliseconds() - hostedAt_ < kHostedStartPumpMs;
}

bool NetGlue::TryHostGame(const GameCreateOptions& options, int level) {
    NetGameClient& client = EnsureClient();
    if (mode_ == kModeLocal) {
        client.SetGameOptions(kGameNumber, &options, level);
        // The client's hellos repeat until the server answers.
        client.ConnectLocal(options.password, 1);
        return CreateServer(true) && StartServer();
    }
    // The saved character comes first: if it cannot be loaded, no server is opened and the lobby
    // is not told of a game.
    if (!LoadPlayerRecordFromSlot()) return false;
    client.SetGameOptions(kGameNumber, &options, level);
    if (!CreateServer(false)) return false;
    // The lobby is given the opened server, so CreateServer must come before. The thread starts
    // only after the lobby has accepted the game.
    if (!lobby_ || !lobby_->CreateGame(static_cast<int32_t>(kGameNumber), level, options, *server_)) {
        // The lobby's reason is taken down here, because AbandonHost fills in a connection text
        // when it finds none.
        hostFailure_ = GetLobbyStateText();
        return false;
    }
    client.ConnectLocal(options.password, 0);
    return StartServer();
}

void NetGlue::AbandonHost() {
    // No server thread and no client still saying hello to it: the next
    // host or join starts clean, and the lobby login stays.
    StopServer();
    if (client_) {
        DeleteClient();
        EnsureClient();
    }
    if (hostFailure_.empty()) hostFailure_ = GetConnectionStateText();
}

// ---------------------------------------------------------------- waits

void NetGlue::ShowWaitingBox(double waited) {
    if (waited < 0.0) {
        waitingBox_.reset();
        return;
    }
    // Made on the first call of a wait and drawn on each one, so the box stays until a negative
    // time closes it.
    if (!waitingBox_) waitingBox_ = std::make_unique<ConnectionIndicator>(Hud(), kIndicatorWaitingReply);
    waitingBox_->RenderFrame();
}

bool NetGlue::Wait(const std::function<bool()>& done, const std::function<void()>& pump) {
    const uint32_t start = plat::Milliseconds();
    // Tested before the first pump, so a condition that already holds costs no time. If it becomes
    // true at the third test, the pump has run twice. The test after each pump also counts a
    // success in the last round, even when kWaitMs has just passed.
    bool ok = done();
    while (!ok && plat::Milliseconds() - start < kWaitMs) {
        pump();
        // Short waits show nothing; the box appears only after kBusyMs and is then redrawn each
        // round, since this loop blocks the caller.
        if (plat::Milliseconds() - start > kBusyMs) ShowConnectingBox();
        plat::SleepMs(1);
        ok = done();
    }
    EndConnectingBox();
    return ok;
}

void NetGlue::ShowConnectingBox() {
    // A hook takes the place of the box. Without hook or window nothing is drawn.
    if (busyHook_) {
        busyHook_();
    } else if (root_ != 0) {
        if (!connectingBox_)
            connectingBox_ = std::make_unique<ConnectionIndicator>(Hud(), kIndicatorConnecting);
        connectingBox_->RenderFrame();
    }
}

void NetGlue::EndConnectingBox() {
    connectingBox_.reset();
}

bool NetGlue::JoinFoundGame(int key, const char* password) {
    if (mode_ != kModeOnline && mode_ != kModeLocal) return false;
    if (mode_ == kModeOnline && !LoadPlayerRecordFromSlot()) return false;
    NetGameClient& client = EnsureClient();
    // The key is looked up only now: the record's load above pumps the
    // lobby, whose new list may have moved the game in the found list.
    const int index = client.FindFoundGame(key);
    if (index < 0 || !client.JoinFoundGame(index, password)) return false;
    // The pump names the base class, so its Update runs directly and NetGameClient's own version
    // is bypassed during the wait.
    const bool started = Wait([&client] { return client.GameStarted(); },
                              [&client] { client.gamelink::SessionClient::Update(); });
    if (started && mode_ == kModeOnline) ticker_.reset();
    return started;
}

// ---------------------------------------------------------------- texts and found games

std::string NetGlue::GameString(int id) const {
    // Negative ids are a deliberate way to ask for the error text; GetLobbyStateText passes -1 for
    // this. The same text covers a missing database or entry.
    if (id < 0) return "Error...";
    const GameDatabase* db = Database();
    const char* text = db != nullptr ? db->GetString(id) : nullptr;
    return text != nullptr ? text : "Error...";
}

std::string NetGlue::GetConnectionStateText() const {
    return GameString(ConnectionStateEntry());
}

int NetGlue::ConnectionStateEntry() const {
    // Only an online join (with its player record) names the refusal; on the
    // local network every failure shows the general text.
    if (!client_ || mode_ != kModeOnline || !onlineRecord_) return 58;
    // The results are string ids for GameString, not link states.
    switch (client_->LinkState()) {
        case gamelink::kReasonServerFull:
            return 55;
        case gamelink::kReasonWrongPassword:
            return 56;
        case gamelink::kReasonWrongVersion:
            return 57;
        default:
            return 58;
    }
}

bool NetGlue::GetFoundGameInfo(int index, std::string* addressText, int* playerCount,
                               std::vector<gamelink::GameInfoPlayer>* players) const {
    if ((mode_ != kModeOnline && mode_ != kModeLocal) || !client_) return false;
    uint32_t gameNumber = 0, levelNumber = 0;
    gamelink::GameChoices choices{};
    // Game number, level and choices are fetched into locals and dropped; the front end's
    // FoundGameInfo asks the client for level and choices itself.
    return client_->GetFoundGameInfo(index, addressText, &gameNumber, playerCount, &levelNumber, &choices,
                                     players);
}

bool NetGlue::FoundGameHasPassword(int index) const {
    if ((mode_ != kModeOnline && mode_ != kModeLocal) || !client_) return false;
    return client_->FoundGameHasPassword(index);
}

int NetGlue::GetFoundGameValue(int index) const {
    return client_ ? client_->GetFoundGameValue(index) : 0;
}

void NetGlue::SetGameListView(gamelink::GameListView* view) {
    gameList_ = view;
    if (client_) client_->SetGameListView(view);
}

int NetGlue::RequestGameList() {
    // Old rows go before the new request, so the view does not mix two searches.
    if (gameList_) gameList_->ClearRows();
    if (mode_ == kModeOnline) {
        if (lobby_) lobby_->RequestGameList();
        // Online the result is 0 even without a lobby, so the caller must check the lobby itself.
        // On the local network it is the client's own search result.
        return 0;
    }
    if (mode_ == kModeLocal) return EnsureClient().SearchLanGames();
    return 0;
}

// ---------------------------------------------------------------- lobby

bool NetGlue::LoginToLobby(const char* account, const char* password) {
    DeleteLobby();
    // Set back to -1 so GetLobbyStateText cannot show the answer of an earlier login.
    lastLoginResult_ = -1;
    lobby_ = lobbyConfig_ ? std::make_unique<LobbyClient>(*lobbyConfig_) : std::make_unique<LobbyClient>();
    lobby_->SetHooks(lobbyHooks_.get());
    lobby_->SetAccount(account, password);
    lobby_->ConnectToMeta();
    LobbyClient* lobby = lobby_.get();
    // True means that a server list has arrived, not that the account was accepted. That answer
    // comes in JoinLobbyGameServer.
    return Wait([lobby] { return !lobby->ServerList().empty(); }, [lobby] { lobby->Update(1.0f); });
}

bool NetGlue::JoinLobbyGameServer() {
    if (!lobby_) return false;
    LobbyClient* lobby = lobby_.get();
    // Three waits follow, each with its own time limit: for the connection (link state 0) or an
    // early answer, for the login's answer, and for the save list. A login result other than 0 is
    // a refusal.
    lobby->ConnectToGameServer(1);
    const auto pump = [lobby] { lobby->Update(1.0f); };
    // A lobby that never took the connection will not log in either: no
    // second half-minute wait for the answer.
    Wait([lobby] { return lobby->ServerLinkState() == 0 || lobby->loginFinished != 0; }, pump);
    if (lobby->ServerLinkState() != 0 && lobby->loginFinished == 0) return false;
    if (!Wait([lobby] { return lobby->loginFinished != 0; }, pump)) return false;
    if (lobby->loginResult != 0) return false;
    // The game server learns the player's lobby user number from the client.
    EnsureClient().SetLobbyIdentity(lobby->lobbyUserNumber);
    // The character screens list the saved characters right after the login.
    return Wait([lobby] { return lobby->saveListReady != 0; }, pump);
}

void NetGlue::AbandonLogin() {
    // Read before the shutdown below deletes the lobby that holds it.
    lastLoginResult_ = lobby_ ? lobby_->loginResult : -1;
    ShutdownLocalServer();
    // Set directly, because SetNetMode would make a new client right after the shutdown.
    mode_ = kModeLocal;
}

void NetGlue::SetLobbyConfig(const LobbyConfig& config) {
    // A copy is kept, and it takes effect at the next LoginToLobby; a lobby already running is not
    // changed.
    lobbyConfig_ = std::make_unique<LobbyConfig>(config);
}

bool NetGlue::LoadPlayerRecordFromSlot() {
    if (!onlineRecord_) {
        onlineRecord_ = std::make_unique<ActorStats>();
        onlineRecord_->SetRules(Database());
        onlineRecord_->Init("m011");
    }
    if (!lobby_ || !lobby_->LoadSaveGameSlot(saveSlot_, *onlineRecord_)) {
        // A record that failed to load is not kept: ConnectionStateEntry takes its presence as the
        // sign of an online join.
        onlineRecord_.reset();
        return false;
    }
    return true;
}

bool NetGlue::LoadSaveGameFromSlot(ActorStats* record) {
    return lobby_ && record != nullptr && lobby_->LoadSaveGameSlot(saveSlot_, *record);
}

int NetGlue::SaveGameToLobby(const ActorStats& record) {
    if (!lobby_) return 0;
    const int32_t id = lobby_->SaveGame(record);
    // A lobby without save slots keeps the record in the client under id 0:
    // stored all the same, so the player is not told the save failed.
    return id != 0 ? id : (lobby_->KeepsLocalSave() ? 1 : 0);
}

bool NetGlue::GetSaveGameInfo(int index, ActorStats* record) const {
    // The index is tested for being negative before the cast, which would turn -1 into a huge
    // number. The data comes from the list the lobby already has.
    if (!lobby_ || record == nullptr || index < 0 || static_cast<size_t>(index) >= lobby_->saveList.size())
        return false;
    lobby_->GetSaveGameInfo(static_cast<size_t>(index), *record);
    return true;
}

std::string NetGlue::GetLobbyStateText() const {
    // Indexed by the login result: 1 gives entry 47, 3 gives 50, 4 gives 49. Result 0 is a success
    // and has no text, so it ends as "Error..." like any number outside 0 to 7.
    static constexpr int kEntries[8] = {-1, 47, 48, 50, 49, 50, 50, 50};
    // A failed login deletes its lobby client; its answer is kept for this text.
    const int state = lobby_ ? lobby_->loginResult : lastLoginResult_;
    return GameString(state >= 0 && state < 8 ? kEntries[state] : -1);
}

bool NetGlue::FetchNews() {
    return lobby_ && gamelink::FetchNews(ticker_, Hud(), lobby_->newsUrl.c_str());
}

// ---------------------------------------------------------------- statistics

std::vector<std::string> NetGlue::NetStatisticsLines(bool on) const {
    // The order matters to DrawNetStatistics: with a client, the first two lines are its ping and
    // character count; after them comes one line for each client of the server.
    std::vector<std::string> lines;
    if (!on) return lines;
    char text[96];
    if (client_) {
        std::snprintf(text, sizeof text, "Client Side Ping : %d ms", static_cast<int>(client_->GetPing()));
        lines.emplace_back(text);
        int characters = 0;
        if (world_ != nullptr)
            world_->ForEachNpcReport([&characters](uint32_t, ReportedStatus&) { ++characters; });
        std::snprintf(text, sizeof text, "Enemy Update Num : %d/%d", client_->Replica().CharactersSeen(),
                      characters);
        lines.emplace_back(text);
    }
    if (server_) {
        // The server's player list belongs to its thread: read the list it
        // published, and each client's ping through the link's own lock.
        for (const auto& e : server_->PublishedRoster(nullptr)) {
            std::snprintf(text, sizeof text, "Server Side Ping : %d ms", server_->GetClientPing(e.clientId));
            lines.emplace_back(text);
        }
    }
    return lines;
}

void NetGlue::DrawNetStatistics(bool on) const {
    const std::vector<std::string> lines = NetStatisticsLines(on);
    size_t i = 0;
    // The client's two lines share the row at 450. The server's lines start at 470 and step by 16,
    // so the third is at 502; without a client they start there just the same.
    if (client_ && lines.size() >= 2) {
        world_engine::DrawTextLine(root_, 10, 450, lines[0].c_str(), 255, 0, 0);
        world_engine::DrawTextLine(root_, 180, 450, lines[1].c_str(), 255, 0, 0);
        i = 2;
    }
    for (int y = 470; i < lines.size(); ++i, y += 16)
        world_engine::DrawTextLine(root_, 10, y, lines[i].c_str(), 255, 0, 0);
}

// ---------------------------------------------------------------- the glue's two faces

namespace {

// The world's link: the glue's own steps, and every sender and query through
// the glue's current protocol client.
class GlueWorldLink : public gamelink::NetClientWorldLink {
  public:
    explicit GlueWorldLink(NetGlue& glue) : glue_(glue) {}
    void ShutdownLocalServer() override { glue_.ShutdownLocalServer(); }
    int SaveGameToLobby(const ActorStats& record) override { return glue_.SaveGameToLobby(record); }
    int LoadSaveGameFromSlot(ActorStats* record) override {
        return glue_.LoadSaveGameFromSlot(record) ? 1 : 0;
    }
    void DrawNetStatistics(int on) override { glue_.DrawNetStatistics(on != 0); }

  protected:
    // Null between DeleteClient and the next EnsureClient, so users of the link must expect to
    // find no client.
    NetGameClient* Client() override { return glue_.Client(); }

  private:
    NetGlue& glue_;
};

// Gives the menus a view of the glue in which found games are named by key. Calls pass through to
// the glue, or read its client and lobby and answer with an empty result when these do not exist.
class GlueFrontEndLink : public FrontEndLinkHooks {
  public:
    explicit GlueFrontEndLink(NetGlue& glue) : glue_(glue) {}
    bool Installed() const override { return true; }
    bool HostLocalGame(int level) override { return glue_.HostLocalGame(level); }
    bool HostGame(const GameCreateOptions& options, int level, std::string* failure) override {
        NetGlue& glue = glue_;
        const bool ok = glue.HostGame(options, level);
        if (failure != nullptr) *failure = ok ? std::string() : glue.HostFailureText();
        return ok;
    }
    void SetNetMode(int mode) override { glue_.SetNetMode(mode); }
    bool LoginToLobby(const char* account, const char* password) override {
        return glue_.LoginToLobby(account, password);
    }
    bool JoinLobbyGameServer(int /*entry*/) override { return glue_.JoinLobbyGameServer(); }
    bool RequestGameList() override {
        NetGlue& g = glue_;
        const int found = g.RequestGameList();
        // The glue's number says nothing online, where it is 0 either way, so there the lobby's
        // existence decides. On the local network a negative number is the failure.
        return g.NetMode() == kModeOnline ? g.Lobby() != nullptr : found >= 0;
    }
    int LobbySaveSlots() const override {
        const LobbyClient* lobby = glue_.Lobby();
        return lobby != nullptr ? lobby->serverSaveSlots : 0;
    }
    void AbandonLogin() override { glue_.AbandonLogin(); }
    void SetGameListView(gamelink::GameListView* view) override { glue_.SetGameListView(view); }
    bool FoundGameInfo(int key, uint32_t* level, gamelink::GameChoices* choices,
                       std::vector<gamelink::GameInfoPlayer>* players) const override {
        const NetGameClient* c = glue_.Client();
        // The key is turned into an index on each call, since a game's place in the found list can
        // change. A missing client gives -1, which also keeps the next line from using a null
        // pointer.
        const int index = c != nullptr ? c->FindFoundGame(key) : -1;
        return index >= 0 && c->GetFoundGameInfo(index, nullptr, nullptr, nullptr, level, choices, players);
    }
    bool JoinFoundGame(int key, const char* password) override { return glue_.JoinFoundGame(key, password); }
    std::string ConnectionStateText() const override { return glue_.GetConnectionStateText(); }
    std::string LobbyStateText() const override { return glue_.GetLobbyStateText(); }
    bool FetchNews() override { return glue_.FetchNews(); }
    StatusTextPanel* NewsTicker() override { return glue_.NewsTicker(); }
    std::vector<LobbySaveView> LobbySaves() const override {
        std::vector<LobbySaveView> saves;
        const LobbyClient* lobby = glue_.Lobby();
        if (lobby == nullptr) return saves;
        for (const SaveListEntry& e : lobby->saveList)
            saves.push_back(LobbySaveView{e.filename.CStr(), e.values[1], e.values[2], e.name.CStr()});
        return saves;
    }
    void SetSaveGameSlot(int slot) override { glue_.SetSaveGameSlot(slot); }
    // The save screen shows a slot from the lobby's list at once; the whole
    // record is fetched only when the game starts from it.
    bool LoadLobbySave(int slot, ActorStats* record) override { return glue_.GetSaveGameInfo(slot, record); }
    bool StoreLobbySave(int slot, const ActorStats& record) override {
        LobbyClient* lobby = glue_.Lobby();
        if (lobby == nullptr) return false;
        // A lobby without save slots keeps the character in the client: the
        // slot answers false, but the character is stored and listed.
        return lobby->SaveGameSlot(slot, record) || lobby->KeepsLocalSave();
    }
    void DeleteLobbySave(int slot) override {
        if (LobbyClient* lobby = glue_.Lobby()) lobby->DeleteSaveGameSlot(slot);
    }

  private:
    NetGlue& glue_;
};

}  // namespace

WorldLink& NetGlue::WorldSide() {
    // Made on first use and then kept by the glue, so the reference stays good while clients and
    // lobbies come and go. It must not be used after the glue is destroyed; the same holds for
    // FrontEndSide.
    if (!worldSide_) worldSide_ = std::make_unique<GlueWorldLink>(*this);
    return *worldSide_;
}

FrontEndLinkHooks& NetGlue::FrontEndSide() {
    if (!frontEndSide_) frontEndSide_ = std::make_unique<GlueFrontEndLink>(*this);
    return *frontEndSide_;
}

}  // namespace netglue
