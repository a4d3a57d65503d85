// What the game world and the game application ask of the game link: the
// per-frame network step, the local server's shutdown, the client defaults,
// the lobby's saved-game slot and the networked timer messages. The protocol
// client installs its own implementation; until then every call does nothing
// and the lobby calls fail (there is no online play without the link).
#pragma once

#include <atomic>
#include <cstdint>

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
    // The timer messages on the reliable channel.
    virtual void SendSetTimer(int /*n*/, float /*seconds*/, const char* /*label*/, int /*value*/) {}
    virtual void SendStopTimer(int /*n*/) {}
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
