// STAND-IN: the least of the game protocol client that the network glue
// calls, until the real client (its dispatcher, senders, snapshot reader and
// handlers) replaces this header and net_game_client_standin.cpp. It joins a
// game server (the join message with the host's settings) and notices the
// game's start; it keeps no replica and applies no snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/game_create_options.h"
#include "link/game_info.h"
#include "link/game_messages.h"
#include "link/game_number.h"
#include "link/session_client.h"

class NetGameWorld;

class NetGameClient : public gamelink::SessionClient {
  public:
    NetGameClient(NetGameWorld* world, uint32_t root);
    ~NetGameClient() override;

    // The host's game settings: the game number, the creation options (null:
    // one player) and the level.
    void SetGameOptions(uint32_t gameNumber, const GameCreateOptions* options, int level);
    // Connects to 127.0.0.1: the configured game port when `lan` is 1, else 1500.
    int ConnectLocal(const char* password, int lan);
    // The local-network search; the number of games found.
    int SearchLanGames();
    int JoinFoundGame(int index, const char* password);
    bool GetFoundGameInfo(int index, std::string* addressText, int* playerCount,
                          std::vector<gamelink::GameInfoPlayer>* players);
    bool FoundGameHasPassword(int index);
    int GetFoundGameValue(int index);
    // The lobby's list of game servers.
    void ClearServerList();
    void AddServerAddress(const gamelink::NetAddress& address);
    void QueryServers();

    // Pumps the link; the frame time in 1/30-second units since the last call.
    float Update();
    void SetUpdateRate(float perSecond);

    bool GameStarted() const { return gameStarted_; }
    int GetLinkState() const { return linkState_; }
    // The statistics display: server characters seen in the last snapshot
    // and held by the replica.
    int SeenNpcCount() const { return 0; }
    int NpcCount() const { return 0; }

  protected:
    void OnReceive(const uint8_t* data, size_t length) override;
    void OnConnected(int clientId) override;
    void OnLinkState(int reason) override;

  private:
    bool ConnectNamed(const gamelink::NetAddress& to, const char* password);

    NetGameWorld* world_;
    bool gameStarted_ = false;
    int linkState_ = 0;
    gamelink::JoinSettings join_;
    uint32_t gameNumber_ = gamelink::kGameNumber;
    std::vector<gamelink::NetAddress> servers_;
    double lastTime_ = -1.0;
    float updatePeriod_ = 1.0f / 15.0f;
};
