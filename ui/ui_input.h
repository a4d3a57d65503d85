// Input events fed to the UI toolkit by the game's window procedure and its
// polled input steps. Until the toolkit installs its own, every call does
// nothing.
#pragma once

#include <atomic>

class UiInputHooks {
  public:
    virtual ~UiInputHooks() = default;
    virtual void MouseMove(int /*x*/, int /*y*/) {}
    virtual void LButtonDown(int /*x*/, int /*y*/) {}
    virtual void LButtonUp(int /*x*/, int /*y*/) {}
    virtual void RButtonDown(int /*x*/, int /*y*/) {}
    virtual void KeyDown(int /*virtualKey*/) {}
    virtual void KeyUp(int /*virtualKey*/) {}
    virtual void Char(int /*character*/) {}
    // The control id of the focused control, 0 when none.
    virtual int FocusedControl() { return 0; }
};

// Virtual keys the game sends to the toolkit.
namespace vk {
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr int kNumpad2 = 0x62, kNumpad4 = 0x64, kNumpad5 = 0x65, kNumpad6 = 0x66, kNumpad8 = 0x68;
}  // namespace vk

namespace ui_input_detail {
inline UiInputHooks g_defaultUiInputHooks;
inline std::atomic<UiInputHooks*> g_uiInputHooks{nullptr};
}  // namespace ui_input_detail

inline void SetUiInputHooks(UiInputHooks* hooks) {
    ui_input_detail::g_uiInputHooks.store(hooks);
}
inline UiInputHooks& GetUiInputHooks() {
    UiInputHooks* h = ui_input_detail::g_uiInputHooks.load();
    return h ? *h : ui_input_detail::g_defaultUiInputHooks;
}

inline void UiInjectMouseMove(int x, int y) {
    GetUiInputHooks().MouseMove(x, y);
}
inline void UiInjectLButtonDown(int x, int y) {
    GetUiInputHooks().LButtonDown(x, y);
}
inline void UiInjectLButtonUp(int x, int y) {
    GetUiInputHooks().LButtonUp(x, y);
}
inline void UiInjectRButtonDown(int x, int y) {
    GetUiInputHooks().RButtonDown(x, y);
}
inline void UiInjectKeyDown(int key) {
    GetUiInputHooks().KeyDown(key);
}
inline void UiInjectKeyUp(int key) {
    GetUiInputHooks().KeyUp(key);
}
inline void UiInjectChar(int c) {
    GetUiInputHooks().Char(c);
}
