// What the front-end screens ask of the game link to start, find, join and
// host games. The protocol client installs its own implementation; until then
// every call fails or does nothing and `Installed` is false.
#pragma once

#include <atomic>
#include <string>

#include "link/game_create_options.h"

class FrontEndLinkHooks {
  public:
    virtual ~FrontEndLinkHooks() = default;
    virtual bool Installed() const { return false; }
    // Hosts a story chapter in the process (LAN mode) and connects to it.
    virtual bool HostLocalGame(int /*level*/) { return false; }
    // Hosts a LAN or online game (by the network mode) with these options;
    // false with the reason in `failure`, and nothing of it left running.
    virtual bool HostGame(const GameCreateOptions& /*options*/, int /*level*/, std::string* failure) {
        if (failure) failure->clear();
        return false;
    }
    // 0 online through the lobby, 1 local and LAN.
    virtual void SetNetMode(int /*mode*/) {}
    virtual bool LoginToLobby(const char* /*account*/, const char* /*password*/) { return false; }
    virtual bool JoinLobbyGameServer(int /*entry*/) { return false; }
    virtual bool RequestGameList() { return false; }
    // Save slots the lobby granted the account at login (0 none).
    virtual int LobbySaveSlots() const { return 0; }
    // Deletes the lobby client and the protocol client a failed login left.
    virtual void AbandonLogin() {}
};

namespace front_end_link_detail {
inline FrontEndLinkHooks g_defaultFrontEndLinkHooks;
inline std::atomic<FrontEndLinkHooks*> g_frontEndLinkHooks{nullptr};
}  // namespace front_end_link_detail

// Installed on the main thread; null restores the default.
inline void SetFrontEndLinkHooks(FrontEndLinkHooks* hooks) {
    front_end_link_detail::g_frontEndLinkHooks.store(hooks);
}
inline FrontEndLinkHooks& GetFrontEndLinkHooks() {
    FrontEndLinkHooks* h = front_end_link_detail::g_frontEndLinkHooks.load();
    return h ? *h : front_end_link_detail::g_defaultFrontEndLinkHooks;
}
