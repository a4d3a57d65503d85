// What the head-up panels (notices, connection indicator, news ticker, ping
// icon, region map) ask of the game world: the engine root, the string table,
// the device poll and keyboard state of the text input console, the mouse
// cursor, the front end's menu camera and the world's UI layer. The world
// installs its own; until then every answer is empty and every call does
// nothing.
#pragma once

#include <atomic>
#include <cstdint>

class HudHooks {
  public:
    virtual ~HudHooks() = default;
    virtual uint32_t Root() { return 0; }
    // String-table entry `id`; "Error..." for a negative id.
    virtual const char* GameString(int id) { return id < 0 ? "Error..." : ""; }
    // The console's per-frame device poll.
    virtual void PollInput() {}
    // The console's 256-byte keyboard state, or null when there is none.
    virtual const uint8_t* KeyboardState() { return nullptr; }
    // The world's input devices (engine handle), whose mouse movement the
    // connection indicator reads after the poll.
    virtual uint32_t InputDevices() { return 0; }
    // Adds the mouse movement to the world's cursor position and moves the
    // cursor image there.
    virtual void MoveCursor(int /*dx*/, int /*dy*/) {}
    // The front end's menu-scene camera, 0 outside the front end.
    virtual uint32_t MenuCamera() { return 0; }
    // The world's own UI layer, drawn after the main layer.
    virtual uint32_t UiLayer() { return 0; }
};

namespace hud_detail {
inline HudHooks g_defaultHudHooks;
inline std::atomic<HudHooks*> g_hudHooks{nullptr};
}  // namespace hud_detail

// Installed on the main thread; null restores the do-nothing default.
inline void SetHudHooks(HudHooks* hooks) {
    hud_detail::g_hudHooks.store(hooks);
}
inline HudHooks& GetHudHooks() {
    HudHooks* h = hud_detail::g_hudHooks.load();
    return h ? *h : hud_detail::g_defaultHudHooks;
}
