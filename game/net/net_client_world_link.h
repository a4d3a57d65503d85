// The protocol client behind the world's link: the world's script, item,
// trade and timer paths reach the server through it. The network glue
// derives the program's world link from it and says which client is current;
// with none (no game joined yet), every call does nothing and every query
// yields its "no answer" value. Main thread only.
#pragma once

#include "game/world/world_link.h"

namespace gamelink {

class NetGameClient;

class NetClientWorldLink : public WorldLink {
  public:
    NetClientWorldLink() = default;
    explicit NetClientWorldLink(NetGameClient* client) : client_(client) {}

    // The protocol client alone runs no server and reaches no lobby: the
    // glue's link overrides these.
    void ShutdownLocalServer() override {}
    int SaveGameToLobby(const ActorStats& /*record*/) override { return 0; }
    int LoadSaveGameFromSlot(ActorStats* /*record*/) override { return 0; }
    int FetchSavedRecord(std::vector<uint8_t>* /*bytes*/) override { return 0; }
    void DrawNetStatistics(int /*on*/) override {}

    void SendSetTimer(int n, float seconds, const char* label, int value) override;
    void SendStopTimer(int n) override;
    void SendStartRace(float time) override;
    void SendEndRace(int value) override;
    void SendReleaseObject(int slot) override;
    int QueryObject(int slot) override;
    void SendSetItemGroup(int group, int value) override;
    int QueryItemGroup(int group) override;
    void SendSetGlobal(int n, int value) override;
    int QueryGlobal(int n) override;
    void SendDropItem(int type, int id, const float* position3, int amount) override;
    void SendPickUpItem(int dropId) override;
    void SendSetAttr(int scope, int id, int op, int value) override;
    void SendSetItem(int scope, int type, int id, int op, int count) override;
    void SyncWithServer() override;
    int WaitFailed() override { return waitFailed_ ? 1 : 0; }
    void SendSetFlag(int scope, int a, int b, int c, int value) override;
    void SendSetMoney(int scope, int op, int value) override;
    void SendSetEquip(int scope, int slot, int type, int id, int count) override;
    void SendSetRaceVar(int points) override;
    void SendModeChoice(int choice) override;
    void SendSetMonster(const char* group, int state) override;
    int QueryMonster(const char* group) override;
    void SendSetItemGroupByName(const char* group, int state) override;
    int QueryItemGroupByName(const char* group) override;
    void SendTimeItem(int delay, int type, int id, const char* place, int amount) override;
    void SendShowNpc(const char* name, int shown, int region) override;
    void SendShowNpcWeapon(const char* name, int shown, int region) override;
    void SendSetNpcPosition(const char* npcAndMarker) override;
    void SendShowObject(const char* text, int state, int region) override;
    void SendObjectPose(const char* text, int pose, int region) override;
    void SendTrap(const char* name, int region) override;
    void SendSetBlock(const char* name, int blocked, int region) override;
    void SendTeleportAll(const char* marker, const float* position3) override;
    // The protocol has no team-only teleport: the server is not told.
    void SendTeleportTeam(const char* /*marker*/, const float* /*position3*/, int /*team*/) override {}
    void SendSetAuto(int n) override;
    void SendChat(const char* text) override;
    void SendTradeRequest(int partner) override;
    void SendTradeAccept(int partner) override;
    void SendTradeDecline(int partner) override;
    void SendTradeReady(int partner) override;
    void SendTradeCancel(int partner) override;
    void SendTradeClose(int partner) override;
    int SendTradeAddItem(int partner, int type, int id, int count) override;
    int SendTradeRemoveItem(int partner, int type, int id, int count) override;
    void PushItemUse(int type, int id) override;
    void SendChangeEquipSet(int set) override;

  protected:
    // The client the calls go to; null when there is none.
    virtual NetGameClient* Client() { return client_; }

  private:
    NetGameClient* client_ = nullptr;
    bool waitFailed_ = false;
};

}  // namespace gamelink
