// The game server the client runs inside its own process whenever it hosts a
// game. It is the session-link server specialised to the game: it admits or
// refuses clients, answers information queries, decodes every client game
// message and hands it to its handler, keeps the players, the world, the
// global variables and the scenes' script states, and sends each player its
// snapshots and event batches.
//
// Threads: the main thread creates, opens, starts, stops and deletes the
// server; everything else runs on the server's own thread, which calls Tick
// every 50 ms. The main thread may read GetClientCount, GetClientPing and
// IsThreadRunning while the thread runs, nothing else. Stop always joins the
// thread before it returns, so the object can be deleted afterwards.
#pragma once

#include <platform/sys.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "link/event_batches.h"
#include "link/game_messages.h"
#include "link/player_update_message.h"
#include "link/snapshot_message.h"
#include "link/test_game_server.h"
#include "server/guest_checks.h"
#include "server/guest_motion.h"
#include "server/scene_state_registry.h"
#include "server/server_player.h"
#include "server/server_world.h"

class CharDefStore;
class GameDatabase;
class PackEntrySource;

namespace gameserver {

// The game description the host's join sets.
struct GameDescription {
    bool settingsTaken = false;
    uint32_t gameNumber = 0;
    int level = -1;
    std::string gameName;
    bool hasPassword = false;
    std::string password;
    uint32_t firstGame = 0;
    int maxPlayers = 4;
    int timeOption = 0;
    uint32_t option1 = 0, optionFlag = 0, option2 = 0, secondOptionFlag = 0;
};

// One player of the roster the server publishes for the main thread.
struct RosterEntry {
    int clientId = -1;
    uint32_t lobbyId = 0xFFFFFFFFu;  // the player's lobby account number
};

// The delay of a timed item in seconds, less the sender's round trip
// (milliseconds), never below zero.
float TimedItemDelay(uint32_t delaySeconds, int roundTripMs);

class LocalGameServer : public gamelink::TestGameServer,
                        private gamelink::RequestHandler,
                        private PlayerHost,
                        private SceneHost {
  public:
    static constexpr uint16_t kLanPort = 2222;
    static constexpr uint16_t kOnlinePort = 1500;
    static constexpr uint32_t kTickMs = 50;
    static constexpr uint32_t kWaitingExtraMs = 100;
    // While waiting, a datagram ends the tick's wait early, but ticks stay at
    // least this far apart so a flood cannot spin the thread.
    static constexpr uint32_t kWaitingMinMs = 5;
    static constexpr uint32_t kStopWaitMs = 5000;
    // Levels up to this one are story chapters; the later ones are versus
    // levels, each played in a game mode that runs races.
    static constexpr int kLastChapterLevel = 10;
    static constexpr bool IsVersusLevel(int level) { return level > kLastChapterLevel; }

    // `gameNumber` is the game's version number, the four digits a client puts
    // before its password. `database`, when given, is marked shared while the
    // thread runs.
    explicit LocalGameServer(uint32_t gameNumber, GameDatabase* database = nullptr);
    ~LocalGameServer() override;

    // Opens the game port (LAN/chapter: `lanPort`, the configured game port;
    // online: 1500). Tests pass port 0 for any free port.
    bool Open(bool lan, uint16_t lanPort = kLanPort);
    void SetSnapshotRate(float perSecond);
    void SetUpdateRate(float perSecond);
    // The address the hosting client connects from: its join alone sets the
    // game.
    void SetHostAddress(uint32_t address) { hostAddress_ = address; }
    // The level files and navigation meshes the world loads; call before
    // Start. Without them scenes run with no definitions and no meshes.
    void SetContent(PackEntrySource* packs, std::vector<uint8_t> navMeshes);
    // The character definitions the server's objects share with the client
    // (the program's store, which must outlive the server); call before
    // Start. Without one the objects have no clips and no hit marks.
    void SetCharDefStore(CharDefStore* store) { charDefs_ = store; }
    // The scene a recall item sends a player to.
    void SetHomeScene(int sceneNumber) { homeScene_ = sceneNumber; }

    // Starts the server thread unless it runs.
    bool Start();
    // Clears the run flag and joins the thread (waiting as long as it takes,
    // with a log line after 5000 ms). Safe to call twice.
    void Stop();
    bool IsThreadRunning() const { return threadRunning_.load(); }
    // The players as the server thread last published them (after every
    // entry and departure), safe from any thread; `version` (when given)
    // changes with every publication.
    std::vector<RosterEntry> PublishedRoster(uint32_t* version) const;

    // One server step (the thread's body; tests may call it directly while no
    // thread runs).
    void Tick();

    // ---- Server thread only (tests read them through Call on that thread) ----
    ServerPlayer* FindPlayer(int clientId);
    const std::vector<std::unique_ptr<ServerPlayer>>& Players() const { return players_; }
    const GameDescription& Description() const { return desc_; }
    ServerWorld& World() { return world_; }
    SceneStateRegistry& SceneStates() { return sceneStates_; }
    bool IsRunningGame() const { return running_; }
    float Countdown() const { return countdown_; }
    bool RaceRunning() const { return raceFlag_; }
    int ClientCount() const { return clientCount_; }
    bool IsFull() const { return clientCount_ >= AdmissionLimit(); }
    bool InTrade(int a, int b) const;
    const std::string& GameInfoText() const { return gameInfo_; }

  protected:
    // The clients admitted at once: the players the host's join asked for.
    // Server thread only; a class that admits more (a load measurement)
    // must stop the thread in its own destructor.
    virtual int AdmissionLimit() const { return desc_.maxPlayers; }

    void OnClientLeft(int clientId, int reason) override;
    int OnConnectRequest(const gamelink::NetAddress& sender, const gamelink::NetAddress& headerAddress,
                         const char* name) override;
    void OnMessage(int clientId, const uint8_t* data, size_t length) override;
    void OnInfoQuery(const gamelink::NetAddress& sender, uint32_t stamp, const char* queryText) override;

  private:
    void OnRequest(uint16_t playerId, const gamelink::NetRequest& request) override;
    // PlayerHost and SceneHost.
    const std::vector<std::unique_ptr<ServerPlayer>>& Roster() const override { return players_; }
    ServerScene* SceneOf(int sceneNumber) override { return world_.FindScene(sceneNumber); }
    int HomeScene() const override { return homeScene_; }
    bool FirstOptionFlag() const override { return desc_.firstGame != 0; }
    CharDefStore* CharDefs() const override { return charDefs_; }
    const GameDatabase* Database() const override { return database_; }
    void MonsterGroupCleared(const std::string& name) override;

    void Dispatch(int clientId, int code, gamelink::BitPacket& packet);
    void HandleLeave(int clientId);
    // Ends an admitted client's link, telling it `reason`.
    void DropClient(int clientId, uint32_t reason);
    // Once the host's join has set a password: drops the clients admitted
    // before it whose hello did not carry it.
    void CheckEarlyGuests(int hostClientId);

    // Joining and the player update.
    void OnJoinGame(int clientId, gamelink::BitPacket& packet);
    void OnPlayerEnter(int clientId, gamelink::BitPacket& packet);
    void OnPlayerUpdate(int clientId, gamelink::BitPacket& packet);
    void ApplyPlayerUpdate(int clientId, ServerPlayer& player, const gamelink::PlayerUpdateRecord& update);
    void ApplyUpdateTagged(ServerPlayer& player, ServerScene* scene, const gamelink::UpdateTagged& record);
    void OnClientReady(int clientId);
    void OnSceneStateAck(int clientId);
    void OnSyncRequests(int clientId, gamelink::BitPacket& packet);
    void UpdateWorld();
    void SendGameEvents(ServerPlayer& player);
    void SendSceneStates(int clientId, int scene);

    // Fixed-field messages.
    void OnRecordChange(int clientId, const gamelink::GameMessage& m);
    void OnSceneMessage(int clientId, const gamelink::GameMessage& m);
    // False when the sender may not move that character there.
    bool MoveNpcByName(int clientId, const std::string& text, bool hasPosition, Vec3 position);
    // Whether a script message of the sender's may change what it names.
    bool SceneMessageAllowed(int clientId, const gamelink::GameMessage& m);
    void OnRelay(int clientId, const gamelink::GameMessage& m);
    bool AcceptRaceChange(int clientId, bool start);
    void OnTrade(int clientId, const gamelink::GameMessage& m);
    void OnTimeItem(int clientId, const gamelink::GameMessage& m);
    void OnPickUpItem(int clientId, const gamelink::GameMessage& m);
    void OnDropItem(int clientId, const gamelink::GameMessage& m);
    void RemoveOwnedGroundItems(int clientId);
    void OnPlayerTableQuery(int clientId);
    // Players may hurt each other on versus levels and where the host's
    // first option allows it (the option that also lets area items reach
    // players).
    bool PlayersMayFight() const { return IsVersusLevel(desc_.level) || desc_.firstGame != 0; }
    float PingFrames(int clientId) const {
        return static_cast<float>(GetClientPing(clientId)) * 30.0f / 1000.0f;
    }

    // Sending: the message in send_ goes to one client, to the others, or to all.
    bool Begin(int code);
    void SendToClient(int clientId);
    void SendToOthers(int exceptClientId);
    void SendToAll();
    void SendMessage(int clientId, const gamelink::GameMessage& m);
    void SendToOthers(int exceptClientId, const gamelink::GameMessage& m);

    void PublishGameInfo();
    void PublishRoster();
    void ThreadMain();
    void WaitForClients(uint32_t tickStart);
    // Sleeps up to `milliseconds`, less when Stop() is called.
    void PauseUnlessStopping(uint32_t milliseconds);

    GameDatabase* database_ = nullptr;
    CharDefStore* charDefs_ = nullptr;
    const uint32_t admissionNumber_;
    GameDescription desc_;
    bool lan_ = true;
    uint32_t hostAddress_ = gamelink::NetAddress::kLoopback;
    bool multiPlayer_ = false;
    float countdown_ = 0;
    float frameClock_ = 0;
    uint32_t lastClockMs_ = 0;
    bool clockStarted_ = false;
    uint32_t snapshotIntervalMs_ = 200;
    uint32_t updateIntervalMs_ = 1000 / 15;
    uint32_t lastSnapshotMs_ = 0;
    uint32_t lastUpdateMs_ = 0;
    std::string gameInfo_ = "----";
    std::vector<std::unique_ptr<ServerPlayer>> players_;
    // players_ by client id (the first of each), indexed by the id: every
    // message looks its sender up, and a table of pointers stays in cache
    // where a hashed node per player does not.
    std::vector<ServerPlayer*> byClient_ = std::vector<ServerPlayer*>(kMaxClients + 1, nullptr);
    WorldContent content_;
    int homeScene_ = 1;
    ServerWorld world_;
    bool running_ = false;
    uint32_t snapshotCount_ = 0;
    int versusCounter_ = 0;  // versus snapshots sent, modulo 8
    gamelink::BitPacket send_;
    // Reused for every player's snapshot so its lists keep their room.
    gamelink::WorldSnapshot snapshot_;
    // Each received message is read in place through this one packet.
    gamelink::BitPacket received_{0};
    SceneStateRegistry sceneStates_;
    // What each guest may say of positions, and how fast it may chat and relay.
    GuestMotion motion_;
    bool raceFlag_ = false;
    int raceScene_ = -1;  // the scene of the player who started the race
    int clientCount_ = 0;
    struct Seat {
        int clientId = -1;
        int used = 0;
    };
    Seat seats_[4];
    // What the hello of each client admitted before the host's join carried
    // after the game number (the digest of the password it was given): the
    // password did not exist yet to check it against.
    std::map<int, std::string> earlyGuests_;
    int hostClientId_ = 0;  // the client whose join set the game; 0 before
    // Trades the server saw opened: requests waiting for an answer
    // (requester, partner) and open trades (lower id, higher id).
    std::set<std::pair<int, int>> tradeRequests_;
    std::set<std::pair<int, int>> trades_;
    // What a guest may claim of its profile, hits, records and items.
    GuestChecks guests_{database_};
    // Clients whose departure arrived while a handler ran: removed at the
    // end of the tick.
    bool inHandler_ = false;
    std::vector<int> pendingLeaves_;

    // What the main thread may read of the players (statistics display,
    // the lobby's player report): copied under the lock by the server thread.
    mutable std::mutex rosterMutex_;
    std::vector<RosterEntry> roster_;
    uint32_t rosterVersion_ = 0;

    std::atomic<bool> runFlag_{false};
    // Stop() wakes the thread's pauses through these.
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    std::atomic<bool> threadRunning_{false};
    std::unique_ptr<plat::Thread> thread_;
};

}  // namespace gameserver
