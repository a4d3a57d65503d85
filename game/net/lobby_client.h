// The game's own lobby client: logs in through the meta server, learns the
// online games, stores, loads and deletes the player's saved games on the
// lobby server, registers a hosted game and reports its players.
//
// Main thread only, except ReportOnline (inherited), which the hosted game's
// server thread may call at any time.
#pragma once

#include <platform/net.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "characters/actor_stats.h"
#include "link/game_create_options.h"
#include "middleware/lobby/lobby_client_app.h"
#include "middleware/lobby/lobby_config.h"

namespace gamelink {
class TestGameServer;
}

// What the lobby client asks of the game link and the front end; the game
// installs its own. The default serves a lobby client with no game around
// it (tools, tests): nothing to list and nothing to draw.
class LobbyClientHooks {
  public:
    virtual ~LobbyClientHooks() = default;
    virtual void ClearServerList() {}
    virtual void AddServerAddress(const plat::NetAddress&) {}
    virtual void QueryServers() {}
    // The busy indicator of a long wait: drawn after each pump from 3 s on,
    // and ended once when a wait that showed it is over.
    virtual void ShowBusy() {}
    virtual void EndBusy() {}
};

class LobbyClient : public LobbyClientApp {
  public:
    static constexpr int kSaveSlots = 8;
    static constexpr const char* kNewsPath = "/game/varnholt/marquee/index.php";

    explicit LobbyClient(const LobbyConfig& config = LoadLobbyConfig());
    ~LobbyClient() override;

    const GUtMsgHandlerTable* GetHandlerTable() const override { return &kTable; }

    int32_t Update(float seconds);
    void SetAccount(const char* account, const char* password);
    void ConnectToGameServer(unsigned index);
    // The online start's steps after ConnectToMeta: the service list, the
    // login and the save list, each waited for at most `seconds`.
    bool LogIn(double seconds = 30.0);

    bool CreateGame(int32_t ignored, int32_t listIndex, const GameCreateOptions& options,
                    gamelink::TestGameServer& server);
    int32_t SaveGame(const ActorStats& stats);
    bool LoadSaveGame(int32_t id, ActorStats& stats);
    bool DeleteSaveGame(int32_t id);
    // False in local mode too, where the record is kept and listed all the same.
    bool SaveGameSlot(int slot, const ActorStats& stats);
    // Local mode (no server save slots) with a record kept by a save.
    bool KeepsLocalSave() const { return serverSaveSlots == 0 && kept_ != nullptr; }
    bool LoadSaveGameSlot(int slot, ActorStats& stats);
    bool DeleteSaveGameSlot(int slot);
    // The listed save's summary into `stats`; its level row comes from the
    // record's own database.
    void GetSaveGameInfo(size_t index, ActorStats& stats) const;

    // The state of the link to the lobby's game server: 0 while connected,
    // 3 without a link (as the stubs report it).
    int32_t ServerLinkState();

    void SetHooks(LobbyClientHooks* hooks) { hooks_ = hooks ? hooks : &defaultHooks_; }
    // Longest wait for one lobby reply (30 s unless changed).
    void SetReplyTimeout(double seconds) { replyTimeout_ = seconds; }
    // Unit of the echo check's growing sleeps (10 ms unless changed).
    void SetEchoSleepUnit(int ms) { echoSleepUnit_ = ms; }

    void OnLoginResult(GDsMsg* msg, void* stub);
    void OnStubConnected(GDsMsg* msg, void* stub) { LobbyClientApp::OnStubConnected(msg, stub); }
    void OnStubDisconnected(GDsMsg* msg, void* stub) { LobbyClientApp::OnStubDisconnected(msg, stub); }
    void OnServiceList(GDsMsg* msg, void* stub) { LobbyClientApp::OnServiceList(msg, stub); }
    void OnListUpdate(GDsMsg* msg, void* stub);
    void OnSaveGameList(GDsMsg* msg, void* stub);
    void OnDeleteSaveGameResult(GDsMsg* msg, void* stub);
    void OnSaveGameResult(GDsMsg* msg, void* stub);
    void OnLoadSaveGameResult(GDsMsg* msg, void* stub);

    static const GUtMsgHandlerTable kTable;

    // State the game reads.
    int32_t accountNumber = 0;
    int32_t lobbyUserNumber = -1;
    plat::NetAddress echoEndpoint;
    uint8_t loginFinished = 0;
    uint8_t saveListReady = 0;
    int32_t loginResult = 7;
    std::string newsUrl;
    std::deque<SaveListEntry> saveList;
    int32_t pendingSaveId = 0;
    int32_t serverSaveSlots = 0;
    int32_t loginSlots[16] = {};
    int32_t saveSlots[kSaveSlots] = {};

  private:
    struct BusyScope;
    // The timed-object step; the game pumps through Update(float).
    using LobbyClientApp::Update;
    // Pumps until the flag is set or the reply time-out passes.
    bool WaitFor(const uint8_t& flag, double seconds);
    bool WaitForReply(const int32_t& flag);
    void RefreshSlots();

    int32_t loadReply_ = 0;
    int32_t saveReply_ = 0;
    int32_t deleteReply_ = 0;
    ActorStats* loadTarget_ = nullptr;
    int32_t waitCounter_ = 0;
    std::unique_ptr<ActorStats> kept_;
    double replyTimeout_ = 30.0;
    int echoSleepUnit_ = 10;
    LobbyClientHooks defaultHooks_;
    LobbyClientHooks* hooks_ = &defaultHooks_;
};
