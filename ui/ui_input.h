// Input events fed to the UI toolkit by the game's window procedure and its
// polled input steps. A call an implementation does not take does nothing.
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

// Virtual keys the game sends to the toolkit.
namespace vk {
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr int kNumpad2 = 0x62, kNumpad4 = 0x64, kNumpad5 = 0x65, kNumpad6 = 0x66, kNumpad8 = 0x68;
}  // namespace vk

// The toolkit's own input: each call goes to the UI manager of the flat
// calls while one exists and is dropped while none does, as there is no
// widget to take it. The game application keeps one and hands it to the
// world; a test hands a recorder instead.
class UiToolkitRouter : public UiInputHooks {
  public:
    void MouseMove(int x, int y) override;
    void LButtonDown(int x, int y) override;
    void LButtonUp(int x, int y) override;
    void RButtonDown(int x, int y) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    void Char(int c) override;
};

// Straight into the toolkit, for the tools and tests that drive it directly.
void UiInjectMouseMove(int x, int y);
void UiInjectLButtonDown(int x, int y);
void UiInjectLButtonUp(int x, int y);
void UiInjectRButtonDown(int x, int y);
void UiInjectKeyDown(int key);
void UiInjectKeyUp(int key);
void UiInjectChar(int c);
