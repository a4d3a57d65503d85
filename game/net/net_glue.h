// The network glue: the one place that owns the program-wide network objects
// (the protocol client, the in-process game server, the lobby client and the
// online player record), chooses between local-network and online play,
// hosts a game on the in-process server, joins found games, logs in to the
// lobby, pumps the link once per frame and gives the screens their texts.
//
// The game application makes one and hands its two faces (the world's link,
// the front end's) to the world; tests make their own. Main thread only: the
// in-process server runs on its own
// thread, and what it tells the lobby (the players of an online game) is
// published by the server and delivered here, in the pump, on this thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/game_create_options.h"
#include "link/game_info.h"
#include "link/game_number.h"
#include "link/net_config.h"

class ActorStats;
class ConnectionIndicator;
class DataPack;
class DataPackEntrySource;
class FrontEndLinkHooks;
class GameDatabase;
class HudHooks;
class LobbyClient;
class LobbyClientHooks;
struct LobbyConfig;
class NetGameWorld;
class StatusTextPanel;
class WorldLink;
namespace gamelink {
class NetGameClient;
}
namespace gameserver {
class LocalGameServer;
}

namespace netglue {

using gamelink::kGameNumber;
using gamelink::NetGameClient;

enum NetMode : int { kModeOnline = 0, kModeLocal = 1 };

// Every wait gives up after this long and shows its indicator after kBusyMs.
constexpr uint32_t kWaitMs = 30000, kBusyMs = 3000;
// How long after hosting the link is pumped between frames (see
// AwaitingHostedStart).
constexpr uint32_t kHostedStartPumpMs = 2000;

class NetGlue {
  public:
    NetGlue();
    ~NetGlue();
    NetGlue(const NetGlue&) = delete;
    NetGlue& operator=(const NetGlue&) = delete;

    // The world's link and what the front-end screens ask of the link: made
    // with the glue, living as long as it, over its current clients.
    WorldLink& WorldSide();
    FrontEndLinkHooks& FrontEndSide();

    void SetNetClientDefaults(NetGameWorld* world, uint32_t root);
    void SetNetMode(int mode);
    int NetMode() const { return mode_; }
    void UpdateNetwork();
    // Stops the server thread and deletes the server, then the protocol
    // client, the lobby client and the online player record.
    void ShutdownLocalServer();
    // Like ShutdownLocalServer but with a fresh protocol client when one existed.
    void ResetNetwork();

    // Hosts story chapter `level` (nothing for a negative level): the
    // in-process server on the configured port, the client joined on
    // 127.0.0.1. False when the server's port cannot be opened or its thread
    // cannot start.
    bool HostLocalGame(int level);
    // Hosts a LAN (local mode) or online game on `level` and joins it. On
    // failure nothing of it is left running and HostFailureText says why
    // (empty for a negative level: nothing was tried).
    bool HostGame(const GameCreateOptions& options, int level);
    const std::string& HostFailureText() const { return hostFailure_; }
    // True from hosting a game until this client has seen it start, for at
    // most kHostedStartPumpMs: the in-process server answers each step of
    // the handshake at once, so the loop pumps the link between frames
    // meanwhile instead of taking one answer a frame.
    bool AwaitingHostedStart() const;
    // Joins the found game with `key` (NetGameClient::GetFoundGameKey; the
    // lobby's rows carry it) and waits (at most kWaitMs) for its start. False
    // when that game is no longer listed.
    bool JoinFoundGame(int key, const char* password);

    // The refusal texts: entries 55, 56, 57 for server full, wrong password
    // and wrong game version; 58 for anything else.
    // The text of string-table entry `id` in the world the glue was given;
    // "Error..." for a negative id, one the table lacks, or no world.
    std::string GameString(int id) const;
    std::string GetConnectionStateText() const;
    int ConnectionStateEntry() const;
    bool GetFoundGameInfo(int index, std::string* addressText, int* playerCount,
                          std::vector<gamelink::GameInfoPlayer>* players) const;
    bool FoundGameHasPassword(int index) const;
    int GetFoundGameValue(int index) const;
    // Clears the lobby screen's list, then asks the lobby (online) or
    // searches the local network (LAN). The number of games the search
    // found, or 0.
    int RequestGameList();

    bool LoginToLobby(const char* account, const char* password);
    bool JoinLobbyGameServer();
    // After a failed login: no server, protocol client or lobby client stays,
    // and the mode is the local network's again.
    void AbandonLogin();
    // Where the lobby lives (the "netcfg.ini" file's unless set; tests use
    // their own lobby on 127.0.0.1).
    void SetLobbyConfig(const LobbyConfig& config);
    // Where the rows of found games go, for this and every later client.
    void SetGameListView(gamelink::GameListView* view);
    void SetSaveGameSlot(int slot) { saveSlot_ = slot; }
    int SaveGameSlot() const { return saveSlot_; }
    bool LoadPlayerRecordFromSlot();
    bool LoadSaveGameFromSlot(ActorStats* record);
    // The save-game id, 1 for a record a lobby without save slots keeps in
    // the client, 0 when nothing was stored.
    int SaveGameToLobby(const ActorStats& record);
    bool GetSaveGameInfo(int index, ActorStats* record) const;
    std::string GetLobbyStateText() const;
    // Fetches the lobby's news page into the ticker (made with the first
    // page; gone once a hosted or joined online game starts).
    bool FetchNews();
    StatusTextPanel* NewsTicker() const { return ticker_.get(); }
    // The lines of the link statistics display (empty when off).
    std::vector<std::string> NetStatisticsLines(bool on) const;
    void DrawNetStatistics(bool on) const;

    NetGameClient* Client() const { return client_.get(); }
    gameserver::LocalGameServer* Server() const { return server_.get(); }
    LobbyClient* Lobby() const { return lobby_.get(); }
    ActorStats* OnlineRecord() const { return onlineRecord_.get(); }

    // Where the local-network search sends its queries (the broadcast
    // address in the game; tests use 127.0.0.1) and the local address the
    // client binds to (any, in the game).
    void SetSearchAddress(uint32_t address) { searchAddress_ = address; }
    // The port of games hosted for the local network ("netcfg.ini"): the
    // local server opens it, the clients join and search it.
    void SetGameServerPort(int port);
    int GameServerPort() const { return gameServerPort_; }
    // The link time-out of the client and of the hosted server, from now on.
    void SetLinkTimeout(uint32_t milliseconds);
    uint32_t LinkTimeout() const { return linkTimeout_; }
    void SetBindAddress(uint32_t address) { bindAddress_ = address; }
    // Who hears the players of a hosted online game: the lobby client unless
    // a test sets its own. Called in UpdateNetwork, on the main thread.
    using PlayerReportSink = std::function<void(const std::vector<int32_t>& lobbyIds)>;
    void SetPlayerReportSink(PlayerReportSink sink) { reportSink_ = std::move(sink); }
    // Busy indicator of long waits; null draws the connection indicator.
    void SetBusyHook(std::function<void()> hook) { busyHook_ = std::move(hook); }
    // One frame of the connecting box of a long wait (the glue's joins and
    // the lobby's saved-game requests), and its end when the wait is over.
    void ShowConnectingBox();
    void EndConnectingBox();

  private:
    NetGameClient& EnsureClient();
    void DeleteClient();
    // A server over the world's database and the level packs; false when
    // its port cannot be opened (the server is deleted again).
    bool CreateServer(bool lan);
    bool StartServer();
    bool TryHostGame(const GameCreateOptions& options, int level);
    // Starts the between-frames pumping of AwaitingHostedStart.
    void MarkHosted();
    // Stops what a failed host started and keeps its reason.
    void AbandonHost();
    void StopServer();
    void DeleteLobby();
    void DeliverPlayerReports();
    // Pumps `pump` until `done` or kWaitMs; the busy indicator from kBusyMs.
    bool Wait(const std::function<bool()>& done, const std::function<void()>& pump);
    // The waiting-for-the-server box of the client's blocking queries: one
    // frame per turn of the wait, removed when the wait ends (negative time).
    void ShowWaitingBox(double waited);
    GameDatabase* Database() const;
    // The head-up panels' hooks of the world the glue was given, which its
    // boxes and the news ticker show over; null without a world.
    HudHooks* Hud() const;

    NetGameWorld* world_ = nullptr;
    uint32_t root_ = 0;
    int mode_ = kModeLocal;
    int saveSlot_ = -1;
    float lobbyAccumulator_ = 0.0f;
    std::unique_ptr<NetGameClient> client_;
    std::unique_ptr<gameserver::LocalGameServer> server_;
    std::unique_ptr<LobbyClient> lobby_;
    std::unique_ptr<LobbyConfig> lobbyConfig_;
    std::unique_ptr<LobbyClientHooks> lobbyHooks_;
    std::unique_ptr<WorldLink> worldSide_;
    std::unique_ptr<FrontEndLinkHooks> frontEndSide_;
    gamelink::GameListView* gameList_ = nullptr;
    int lastLoginResult_ = -1;  // the login answer of the last lobby client deleted by AbandonLogin
    std::unique_ptr<ActorStats> onlineRecord_;
    // The level packs and navigation meshes the server reads while it runs.
    std::unique_ptr<DataPack> serverPacks_[2];
    std::unique_ptr<DataPackEntrySource> serverContent_;
    uint32_t searchAddress_ = 0xFFFFFFFFu;
    uint32_t bindAddress_ = 0;
    int gameServerPort_ = gamelink::kDefaultGameServerPort;
    uint32_t linkTimeout_ = gamelink::kGameLinkTimeoutMs;
    uint32_t reportedVersion_ = 0;
    PlayerReportSink reportSink_;
    std::function<void()> busyHook_;
    std::unique_ptr<ConnectionIndicator> waitingBox_;
    std::unique_ptr<ConnectionIndicator> connectingBox_;
    std::unique_ptr<StatusTextPanel> ticker_;
    std::string hostFailure_;
    bool hostPending_ = false;
    uint32_t hostedAt_ = 0;
};

}  // namespace netglue
