// The game protocol client: the one object through which the game talks to a
// game server, in this process or elsewhere. A session client that joins the
// game, enters the level, keeps what is its own of the server's view (the
// replica; the entities themselves are the stage's), sends the
// local player's state 15 times a second, dispatches every server message to
// its handler, sends every client message and waits for the few answers a
// script or a trade step needs. Main thread only: the in-process server is
// reached only through the link's datagrams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/interval_timer.h"
#include "game/net/world_replica.h"
#include "link/bit_packet.h"
#include "link/event_batches.h"
#include "link/game_info.h"
#include "link/game_messages.h"
#include "link/message_records.h"
#include "link/named_state_list.h"
#include "link/net_config.h"
#include "link/server_list.h"
#include "link/session_client.h"
#include "link/snapshot_message.h"
#include "link/snapshot_record.h"
#include "server/global_var_list.h"

class Actor;
class ActorStats;
class NetGameWorld;
struct GameCreateOptions;

namespace gamelink {

// The digest that stands for a room password in the join and in the hello's
// keyed proof ("" for no password).
std::string RoomSecret(std::string_view password);

class NetGameClient : public SessionClient, public StreamSessionClient, public GameEventSink {
  public:
    // A blocking query waits this long for its answer by default (seconds):
    // a loaded host or a slow network must not throw the players out.
    static constexpr double kDefaultReplyTimeout = 180.0;
    // The waiting box shows once a query has waited this long.
    static constexpr double kBusyAfter = 5.0;

    // `world` is not owned and outlives the client; `rootHandle` is the
    // engine root the client draws its boxes with (0 headless).
    explicit NetGameClient(NetGameWorld* world, uint32_t rootHandle = 0);
    ~NetGameClient() override;

    // ---- joining
    void SetGameOptions(uint32_t gameNumber, const GameCreateOptions* options, int levelNumber);
    // The port of games hosted for the local network: what ConnectLocal joins
    // and the local-network search queries (the glue hands its own on).
    void SetGameServerPort(int port) { gameServerPort_ = port; }
    int GameServerPort() const { return gameServerPort_; }
    // Connects to this machine's server: the game-server port when `lan` is
    // 1, else the online port. Non-zero when the handshake started.
    int ConnectLocal(const char* password, int lan);
    // The same to any address (tests and direct joins).
    int ConnectTo(const NetAddress& server, const char* password);
    int SearchLanGames();
    int JoinFoundGame(int index, const char* password);
    bool GetFoundGameInfo(int index, std::string* address, uint32_t* gameNumber, int* playerCount,
                          uint32_t* levelNumber, GameChoices* choices,
                          std::vector<GameInfoPlayer>* players) const;
    bool FoundGameHasPassword(int index) const;
    uint32_t GetFoundGameValue(int index) const;
    void QueryServers();
    // Where OnGameInfo puts the rows of found games (none by default).
    void SetGameListView(GameListView* view) { gameList_ = view; }

    // ---- the frame
    // Pumps the link and sends the periodic update when due; returns the
    // frame time in 1/30-second units (0 on the first call).
    float Update();
    void SetUpdateRate(float rate);
    void MarkWorldJoined();
    // The scene number of the local player's current region (-1 without one).
    int GetSceneNumber() const;

    bool GameStarted() const { return gameStarted_; }
    int LinkState() const { return linkState_; }
    int HeldObject() const { return heldObject_; }
    // The lobby user number the player enters with (-1 outside the lobby).
    void SetLobbyIdentity(int32_t id) { lobbyIdentity_ = id; }
    int32_t LobbyIdentity() const { return lobbyIdentity_; }
    uint32_t RootHandle() const { return rootHandle_; }
    const WorldReplica& Replica() const { return replica_; }
    const gameserver::ClientGlobalVarList& Globals() const { return globals_; }
    const NamedStateList& MonsterGroups() const { return monsterGroups_; }
    bool PlayerTableReceived() const { return playerTableReceived_; }
    // Bytes of world snapshots received so far (load measurements).
    uint64_t SnapshotBytesReceived() const { return snapshotBytes_; }

    // ---- senders (reliable unless said)
    void SendJoinGame(int clientId);
    void SendPlayerUpdate();
    void SendPlayerEnter();
    void SendChat(const char* text);
    void SendSetAttr(int scope, int attrId, int op, int value);
    void SendSetFlag(int scope, int a, int b, int c, int value);
    void SendSetItem(int scope, int type, int id, int op, int count);
    void SendSetEquip(int scope, int slot, int type, int id, int count);
    void SendSetMoney(int scope, int op, int amount);
    void SendSetMonster(const char* group, int state);
    void SendSetGlobal(int index, int value);
    void SendPickUpItem(int groundId);
    void SendDropItem(int type, int id, const float* pos3, int amount);
    void SendSetRaceVar(int value);
    void SendTimeItem(int delay, int type, int id, const char* place, int amount);
    void SendReleaseObject(int slot);
    void SendShowNpc(const char* name, int shown, int scene);
    void SendShowNpcWeapon(const char* name, int shown, int scene);
    void SendShowObject(const char* name, int state, int scene);
    void SendObjectPose(const char* name, int pose, int scene);
    void SendTrap(const char* name, int scene);
    void SendSetBlock(const char* name, int blocked, int scene);
    void SendTeleportAll(const char* marker, const float* pos3);
    void SendSetAuto(int value);
    void SendSetNpcPosition(const char* text, const float* pos3OrNull);
    void SendChangeEquipSet(int set);
    void SendStartRace(float startTime);
    void SendEndRace(int result);
    void SendSetTimer(int timer, int duration, const char* label, int flag);
    void SendStopTimer(int timer);
    void SendSetItemGroup(const char* name, int state);
    void SendTradeRequest(int partner);
    void SendTradeAccept(int partner);
    void SendTradeDecline(int partner);
    void SendTradeReady(int partner);
    void SendTradeCancel(int partner);
    void SendTradeClose(int partner);
    void SendModeChoice(int choice);
    void SendTriggerEffect(const char* marker, int code);
    void SendSyncRequests();
    // Queues an item use for the next update (tag 9).
    void PushItemUse(int type, int id);

    // ---- blocking queries
    int QueryMonster(const char* group);
    int QueryGlobal(int index) const;
    bool QueryObject(int slot);
    bool SyncWithServer();
    int QueryItemGroup(const char* name);
    int SendTradeAddItem(int partner, int type, int id, int amount);
    int SendTradeRemoveItem(int partner, int type, int id, int amount);
    // Pumps the link until `flag` is set, the world returns to the menu or
    // the reply time-out passes; sleeps about 1 ms a turn. True when the flag is set.
    bool WaitForReply(const bool& flag, bool showLostLinkBox);
    bool IsWaiting() const { return waiting_; }
    void SetReplyTimeout(double seconds) { replyTimeout_ = seconds; }
    // Called once a turn while a query waits longer than kBusyAfter with the
    // seconds waited, and once with -1 when the wait ends; the glue draws its
    // waiting box from it.
    void SetBusyIndicator(std::function<void(double)> indicator) { busy_ = std::move(indicator); }
    // Shown when a query's answer never came and the game returns to the menu.
    void SetLostLinkBox(std::function<void()> box) { lostLinkBox_ = std::move(box); }

    // ---- reply fillers (dispatcher and event batches)
    void SetObjectStateReply(int value);
    void SetMonsterStateReply(int value);
    void SetGlobalValueReply(int value);

    // How many messages the dispatcher refused as malformed.
    int DroppedMessages() const { return dropped_; }

    // Session link overrides, public for the tests and the fuzz target.
    void OnReceive(const uint8_t* data, size_t length) override;

  protected:
    void OnConnected(int clientId) override;
    void OnLinkState(int code) override;
    void OnDisconnected(int reason) override;
    void OnGameInfo() override;
    void OnGameEvent(uint16_t playerId, const GameEvent& event) override;

  private:
    struct ReplySlot {
        bool received = false;
        int32_t value = 0;
    };

    // Dispatcher handlers; each returns false for a message that did not read whole.
    // Each decodes its message whole, then applies the record: a message
    // that does not read whole changes nothing.
    bool Dispatch(BitPacket& p, int code);
    bool OnGameStart(BitPacket& p);
    bool OnEntityEnter(BitPacket& p);
    bool OnEntityList(BitPacket& p);
    void ApplyPlayerEntity(const EntityRecord& entity);
    bool OnWorldSnapshot(BitPacket& p);
    void ApplySnapshot(const WorldSnapshot& snapshot);
    void ApplySnapshotLocal(uint32_t stamp, const SnapshotLocal& local);
    void ApplySnapshotEntity(const SnapshotEntity& entity);
    void ApplySnapshotTagged(const SnapshotTagged& record);
    void ApplyScoreValues(const std::vector<SnapshotScore>& scores);
    // A record change relayed from `senderId`, applied to the copies its
    // scope names; `showsWeapons` when it rebuilds the weapon models.
    using RecordChangeFn = std::function<void(ActorStats&)>;
    void OnRecordChange(RecordScope scope, uint32_t senderId, const GameMessage& m,
                        const RecordChangeFn& change, bool showsWeapons = false);
    bool OnSceneState(BitPacket& p, bool final);
    bool ApplySceneStates(BitPacket& p);
    void ApplySceneStates(const std::vector<SceneStateRecord>& records);
    bool OnSyncReply(BitPacket& p);
    bool OnFixed(int code, const GameMessage& m);
    bool OnWorldNotice(int code, const GameMessage& m, NetGameWorld& world);
    void OnChatRelay(uint32_t sender, const char* text);
    void OnMonsterGroupCleared(const std::string& name);
    void OnTradeOffer(uint32_t partner, ItemRef item, bool added);
    void OnRewardEvent(uint32_t playerId, int experience, int money);
    void OnDamageEvent(uint32_t playerId, int amount, int delay);
    void OnTallyEvent(uint32_t playerId, int first, int second);
    void OnItemEffectEvent(uint32_t playerId, int type, int id, const std::vector<uint16_t>& ids);
    void OnSetAttrEvent(int level, int index, int value);

    // Snapshot helpers.
    // A new snapshot (a new scene): the replica and the reports the stage's
    // cast keeps beside each player and server character roll over (a new
    // scene rolls only the players': the server characters go with it).
    void BeginReplicaFrame();
    void ResetReplica();
    // Whether the last snapshot showed player `id` in view; false for one
    // the stage does not hold.
    bool PlayerSeen(uint32_t id) const;
    void ApplyLocalEffects();
    void ApplyPartyEffects();
    void ApplyNpcEffects();
    Actor* ResolveActor(uint32_t id);

    // The send pattern: reset the one packet, code, fields, finish, send.
    bool Begin(int code, bool reliable = true);
    bool Send();
    bool SendFixed(const GameMessage& m);
    void SendName(int code, const char* name, std::initializer_list<uint32_t> tail,
                  std::initializer_list<int> bits);
    std::string ConnectionName() const;

    NetGameWorld* world_;
    uint32_t rootHandle_ = 0;
    IntervalTimer updateTimer_{1.0f / 15.0f};
    double lastEngineTime_ = -1.0;
    bool gameStarted_ = false;
    int linkState_ = 0;
    uint64_t snapshotBytes_ = 0;
    BitPacket sendPacket_{kClientPacketBytes};

    ReplySlot itemGroupReply_{false, -1};
    ReplySlot monsterReply_;
    ReplySlot globalReply_;
    ReplySlot objectReply_;
    bool barrierReply_ = false;
    ReplySlot tradeAddReply_;
    ReplySlot tradeRemoveReply_;
    bool playerTableReceived_ = false;
    int heldObject_ = -1;
    int32_t lobbyIdentity_ = -1;
    int gameServerPort_ = kDefaultGameServerPort;
    uint8_t localHoldFlag_ = 0;

    JoinSettings join_;
    uint32_t gameNumber_ = 0;
    gameserver::ClientGlobalVarList globals_;
    NamedStateList monsterGroups_;
    WorldReplica replica_;
    RequestQueue requests_;
    GameEventReceiver events_{this};
    bool waiting_ = false;
    double replyTimeout_ = kDefaultReplyTimeout;
    std::function<void(double)> busy_;
    std::function<void()> lostLinkBox_;
    GameListView* gameList_ = nullptr;
    int dropped_ = 0;
};

}  // namespace gamelink
