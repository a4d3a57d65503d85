// What the character records ask of the game world's item handling before it
// exists: the on-screen notice and dropping an item at the local player's
// feet through the game link. Until the world installs its own, every call
// does nothing.
#pragma once

#include <atomic>

class ItemDropHooks {
  public:
    virtual ~ItemDropHooks() = default;
    virtual void ShowNotice(const char* /*text*/) {}
    // Drops one item at the local player's position.
    virtual void DropItemAtPlayer(int /*type*/, int /*id*/) {}
};

namespace item_drop_detail {
inline ItemDropHooks g_defaultItemDropHooks;
inline std::atomic<ItemDropHooks*> g_itemDropHooks{nullptr};
}  // namespace item_drop_detail

inline void SetItemDropHooks(ItemDropHooks* hooks) {
    item_drop_detail::g_itemDropHooks.store(hooks);
}
inline ItemDropHooks& GetItemDropHooks() {
    ItemDropHooks* h = item_drop_detail::g_itemDropHooks.load();
    return h ? *h : item_drop_detail::g_defaultItemDropHooks;
}
