// Input events fed to the UI toolkit by the game's window procedure. Until
// the toolkit installs its own, every call does nothing.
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
};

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
