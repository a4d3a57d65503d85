// What the game world and the game application ask of the game link: the
// per-frame network step, the local server's shutdown, the client defaults,
// the lobby's saved-game slot and the networked timer messages. The protocol
// client installs its own implementation; until then every call does nothing
// and the lobby calls fail (there is no online play without the link).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class ActorStats;
class GameWorld;

class WorldLinkHooks {
  public:
    virtual ~WorldLinkHooks() = default;
    // The game link and, in online mode, the lobby client; once a frame.
    virtual void UpdateNetwork() {}
    // Stops the in-process server thread and deletes the server; safe when none runs.
    virtual void ShutdownLocalServer() {}
    virtual void SetNetClientDefaults(GameWorld* /*world*/, uint32_t /*root*/) {}
    // Online saved game on the lobby server: 1 stored / fetched, 0 failed.
    virtual int SaveGameToLobby(const ActorStats& /*record*/) { return 0; }
    virtual int LoadSaveGameFromSlot(ActorStats* /*record*/) { return 0; }
    // The fetched online record as the lobby sent it (the saved-game image);
    // 1 with `bytes` filled, 0 when none was fetched.
    virtual int FetchSavedRecord(std::vector<uint8_t>* /*bytes*/) { return 0; }
    // The timer messages on the reliable channel.
    virtual void SendSetTimer(int /*n*/, float /*seconds*/, const char* /*label*/, int /*value*/) {}
    virtual void SendStopTimer(int /*n*/) {}
    // The race of a versus level.
    virtual void SendStartRace(float /*time*/) {}
    virtual void SendEndRace(int /*value*/) {}
    // Stage objects the server owns, by the stage's slot.
    virtual void SendReleaseObject(int /*slot*/) {}
    virtual int QueryObject(int /*slot*/) { return 0; }
    virtual void SendSetItemGroup(int /*group*/, int /*value*/) {}
    virtual int QueryItemGroup(int /*group*/) { return 0; }
    // Script globals live on the server.
    virtual void SendSetGlobal(int /*n*/, int /*value*/) {}
    virtual int QueryGlobal(int /*n*/) { return 0; }
    // An item dropped at a world position.
    virtual void SendDropItem(int /*type*/, int /*id*/, const float* /*position3*/, int /*amount*/) {}
    // Asks the server for a dropped item; it answers with the pick-up.
    virtual void SendPickUpItem(int /*dropId*/) {}
    // Record changes of the local player (scope 0).
    virtual void SendSetAttr(int /*scope*/, int /*id*/, int /*op*/, int /*value*/) {}
    virtual void SendSetItem(int /*scope*/, int /*type*/, int /*id*/, int /*op*/, int /*count*/) {}
    // Waits until the server has handled every earlier message.
    virtual void SyncWithServer() {}
    // 1 when the last blocking wait (sync or query) ended without the server's answer.
    virtual int WaitFailed() { return 0; }

    // Script changes of the local player's record; the scope travels with them.
    virtual void SendSetFlag(int /*scope*/, int /*a*/, int /*b*/, int /*c*/, int /*value*/) {}
    virtual void SendSetMoney(int /*scope*/, int /*op*/, int /*value*/) {}
    virtual void SendSetEquip(int /*scope*/, int /*slot*/, int /*type*/, int /*id*/, int /*count*/) {}
    // The local player's points (race variable 8).
    virtual void SendSetRaceVar(int /*points*/) {}
    // The local player's team in a versus game (0, 1, or 2 for no choice yet).
    virtual void SendModeChoice(int /*choice*/) {}
    // Monster groups by name: the state set, or asked for (-1 when no answer came).
    virtual void SendSetMonster(const char* /*group*/, int /*state*/) {}
    virtual int QueryMonster(const char* /*group*/) { return -1; }
    // Item groups by name: switched, or asked for (-1 when no answer came).
    virtual void SendSetItemGroupByName(const char* /*group*/, int /*state*/) {}
    virtual int QueryItemGroupByName(const char* /*group*/) { return -1; }
    // The server places the item at the named place after `delay` seconds.
    virtual void SendTimeItem(int /*delay*/, int /*type*/, int /*id*/, const char* /*place*/, int /*amount*/) {}
    // NPCs, region objects, traps and blocks, with the region number they belong to.
    virtual void SendShowNpc(const char* /*name*/, int /*shown*/, int /*region*/) {}
    virtual void SendShowNpcWeapon(const char* /*name*/, int /*shown*/, int /*region*/) {}
    virtual void SendSetNpcPosition(const char* /*npcAndMarker*/) {}
    virtual void SendShowObject(const char* /*text*/, int /*state*/, int /*region*/) {}
    virtual void SendObjectPose(const char* /*text*/, int /*pose*/, int /*region*/) {}
    virtual void SendTrap(const char* /*name*/, int /*region*/) {}
    virtual void SendSetBlock(const char* /*name*/, int /*blocked*/, int /*region*/) {}
    // Moves every player, or those of the sender's team, to the marker at `position3`.
    virtual void SendTeleportAll(const char* /*marker*/, const float* /*position3*/) {}
    virtual void SendTeleportTeam(const char* /*marker*/, const float* /*position3*/, int /*team*/) {}
    // The level's automatic step n for every player.
    virtual void SendSetAuto(int /*n*/) {}
    // A chat text to the other players (at most 63 bytes).
    virtual void SendChat(const char* /*text*/) {}

    // Trade with another player (its entity id) through the server.
    virtual void SendTradeRequest(int /*partner*/) {}
    virtual void SendTradeAccept(int /*partner*/) {}
    virtual void SendTradeDecline(int /*partner*/) {}
    virtual void SendTradeReady(int /*partner*/) {}
    virtual void SendTradeCancel(int /*partner*/) {}
    virtual void SendTradeClose(int /*partner*/) {}
    // Blocking: 1 when the partner took the offer or withdrawal, else 0
    // (no answer counts as a refusal). Money is type 26, id 2, the amount as count.
    virtual int SendTradeAddItem(int /*partner*/, int /*type*/, int /*id*/, int /*count*/) { return 0; }
    virtual int SendTradeRemoveItem(int /*partner*/, int /*type*/, int /*id*/, int /*count*/) { return 0; }
};

namespace world_link_detail {
inline WorldLinkHooks g_defaultWorldLinkHooks;
inline std::atomic<WorldLinkHooks*> g_worldLinkHooks{nullptr};
}  // namespace world_link_detail

// Installed on the main thread; null restores the do-nothing default.
inline void SetWorldLinkHooks(WorldLinkHooks* hooks) {
    world_link_detail::g_worldLinkHooks.store(hooks);
}
inline WorldLinkHooks& GetWorldLinkHooks() {
    WorldLinkHooks* h = world_link_detail::g_worldLinkHooks.load();
    return h ? *h : world_link_detail::g_defaultWorldLinkHooks;
}
