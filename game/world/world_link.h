// What the game world asks of the game link: the local server's shutdown,
// the lobby's saved game, and every message the world's script, stage,
// player, trade and timer paths send to the server or ask it. The world owns
// this interface; the client's network layer implements it
// (gamelink::NetClientWorldLink, game/net) and `GameApp` hands it to the
// world once, which passes it on to what it creates. A world without one
// (single player before any hosting, tests) plays alone: each caller says
// what its call means then. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class ActorStats;

class WorldLink {
  public:
    virtual ~WorldLink() = default;

    // Stops the in-process server thread and deletes the server; safe when none runs.
    virtual void ShutdownLocalServer() = 0;
    // Online saved game on the lobby server: 1 stored / fetched, 0 failed.
    virtual int SaveGameToLobby(const ActorStats& record) = 0;
    virtual int LoadSaveGameFromSlot(ActorStats* record) = 0;
    // The fetched online record as the lobby sent it (the saved-game image);
    // 1 with `bytes` filled, 0 when none was fetched.
    virtual int FetchSavedRecord(std::vector<uint8_t>* bytes) = 0;
    // The link's ping and update counts (and, hosting, each player's ping)
    // drawn over the frame while `on`; nothing when off.
    virtual void DrawNetStatistics(int on) = 0;

    // The timer messages on the reliable channel.
    virtual void SendSetTimer(int n, float seconds, const char* label, int value) = 0;
    virtual void SendStopTimer(int n) = 0;
    // The race of a versus level.
    virtual void SendStartRace(float time) = 0;
    virtual void SendEndRace(int value) = 0;
    // Stage objects the server owns, by the stage's slot.
    virtual void SendReleaseObject(int slot) = 0;
    virtual int QueryObject(int slot) = 0;
    virtual void SendSetItemGroup(int group, int value) = 0;
    virtual int QueryItemGroup(int group) = 0;
    // Script globals live on the server.
    virtual void SendSetGlobal(int n, int value) = 0;
    virtual int QueryGlobal(int n) = 0;
    // An item dropped at a world position.
    virtual void SendDropItem(int type, int id, const float* position3, int amount) = 0;
    // Asks the server for a dropped item; it answers with the pick-up.
    virtual void SendPickUpItem(int dropId) = 0;
    // Record changes of the local player (scope 0).
    virtual void SendSetAttr(int scope, int id, int op, int value) = 0;
    virtual void SendSetItem(int scope, int type, int id, int op, int count) = 0;
    // Waits until the server has handled every earlier message.
    virtual void SyncWithServer() = 0;
    // 1 when the last blocking wait (sync or query) ended without the server's answer.
    virtual int WaitFailed() = 0;
    // Queues an item use (type, id) for the next update message.
    virtual void PushItemUse(int type, int id) = 0;
    // The local player switched equipment set.
    virtual void SendChangeEquipSet(int set) = 0;

    // Script changes of the local player's record; the scope travels with them.
    virtual void SendSetFlag(int scope, int a, int b, int c, int value) = 0;
    virtual void SendSetMoney(int scope, int op, int value) = 0;
    virtual void SendSetEquip(int scope, int slot, int type, int id, int count) = 0;
    // The local player's points (race variable 8).
    virtual void SendSetRaceVar(int points) = 0;
    // The local player's team in a versus game (0, 1, or 2 for no choice yet).
    virtual void SendModeChoice(int choice) = 0;
    // Monster groups by name: the state set, or asked for (-1 when no answer came).
    virtual void SendSetMonster(const char* group, int state) = 0;
    virtual int QueryMonster(const char* group) = 0;
    // Item groups by name: switched, or asked for (-1 when no answer came).
    virtual void SendSetItemGroupByName(const char* group, int state) = 0;
    virtual int QueryItemGroupByName(const char* group) = 0;
    // The server places the item at the named place after `delay` seconds.
    virtual void SendTimeItem(int delay, int type, int id, const char* place, int amount) = 0;
    // NPCs, region objects, traps and blocks, with the region number they belong to.
    virtual void SendShowNpc(const char* name, int shown, int region) = 0;
    virtual void SendShowNpcWeapon(const char* name, int shown, int region) = 0;
    virtual void SendSetNpcPosition(const char* npcAndMarker) = 0;
    virtual void SendShowObject(const char* text, int state, int region) = 0;
    virtual void SendObjectPose(const char* text, int pose, int region) = 0;
    virtual void SendTrap(const char* name, int region) = 0;
    virtual void SendSetBlock(const char* name, int blocked, int region) = 0;
    // Moves every player, or those of the sender's team, to the marker at `position3`.
    virtual void SendTeleportAll(const char* marker, const float* position3) = 0;
    virtual void SendTeleportTeam(const char* marker, const float* position3, int team) = 0;
    // The level's automatic step n for every player.
    virtual void SendSetAuto(int n) = 0;
    // A chat text to the other players (at most 63 bytes).
    virtual void SendChat(const char* text) = 0;

    // Trade with another player (its entity id) through the server.
    virtual void SendTradeRequest(int partner) = 0;
    virtual void SendTradeAccept(int partner) = 0;
    virtual void SendTradeDecline(int partner) = 0;
    virtual void SendTradeReady(int partner) = 0;
    virtual void SendTradeCancel(int partner) = 0;
    virtual void SendTradeClose(int partner) = 0;
    // Blocking: 1 when the partner took the offer or withdrawal, else 0
    // (no answer counts as a refusal). Money is type 26, id 2, the amount as count.
    virtual int SendTradeAddItem(int partner, int type, int id, int count) = 0;
    virtual int SendTradeRemoveItem(int partner, int type, int id, int count) = 0;
};
