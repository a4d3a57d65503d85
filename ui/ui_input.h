// Input events fed to the UI toolkit by the game's window procedure and its
// polled input steps (each manager takes them through its Input()). A call an
// implementation does not take does nothing.
#pragma once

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

// Virtual keys the game sends to the toolkit and its widgets read.
namespace vk {
constexpr int kBackspace = 0x08, kTab = 0x09;
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr int kDelete = 0x2E;
constexpr int kNumpad2 = 0x62, kNumpad4 = 0x64, kNumpad5 = 0x65, kNumpad6 = 0x66, kNumpad8 = 0x68;
}  // namespace vk
