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
