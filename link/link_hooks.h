// What other subsystems ask of the game link before the protocol client
// exists: the item-use channel and the equipment-set notice. The protocol
// client installs its own implementation; until then every call does nothing.
#pragma once

#include <atomic>

class LinkHooks {
  public:
    virtual ~LinkHooks() = default;
    // Queues an item use (type, id) for the next update message.
    virtual void PushItemUse(int /*type*/, int /*id*/) {}
    // Tells the server that the local player switched equipment set.
    virtual void SendChangeEquipSet(int /*set*/) {}
};

namespace link_detail {
inline LinkHooks g_defaultLinkHooks;
inline std::atomic<LinkHooks*> g_linkHooks{nullptr};
}  // namespace link_detail

// Installed on the main thread; null restores the do-nothing default.
inline void SetLinkHooks(LinkHooks* hooks) {
    link_detail::g_linkHooks.store(hooks);
}
inline LinkHooks& GetLinkHooks() {
    LinkHooks* h = link_detail::g_linkHooks.load();
    return h ? *h : link_detail::g_defaultLinkHooks;
}
