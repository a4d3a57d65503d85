// The world's interface side as the player works it: the pointer and its
// buttons, the typed line of the chat and the menu, and the overlays the chat
// line switches. The window messages write it, the steps and the drawing read it.
#pragma once

#include <cstdint>

class InterfaceState {
  public:
    static constexpr int kTypedLineSize = 100;

    // Back to a fresh world: no button held, the pointer at the corner and
    // mouse-look off; nothing typed, no result line, no overlay.
    void ResetPointer();
    void ResetTyping();

    // ---- the pointer
    int32_t MouseX() const { return mouseX_; }
    int32_t MouseY() const { return mouseY_; }
    void MovePointer(int32_t x, int32_t y) {
        mouseX_ = x;
        mouseY_ = y;
    }
    // A button goes down over `image` (0: none); the left one also leaves a
    // click for the next sampling pass.
    void PressLeft(uint32_t image);
    void ReleaseLeft();
    void PressRight(uint32_t image);
    void ReleaseRight();
    bool LeftHeld() const { return leftHeld_ != 0; }
    bool RightHeld() const { return rightHeld_ != 0; }
    // The UI image under the button press, 0 when it began over the scene.
    uint32_t PointedImage() const { return pointedImage_; }
    bool ClickPending() const { return leftClickPending_ != 0; }
    // The pending click, taken once.
    bool TakeClick();
    bool MouseLook() const { return mouseLook_ != 0; }
    void SetMouseLook(bool on) { mouseLook_ = on ? 1 : 0; }

    // ---- typing
    bool ChatTyping() const { return chatTyping_ != 0; }
    void SetChatTyping(bool on) { chatTyping_ = on ? 1 : 0; }
    // The chat line opens; it closes either with its line kept as the typed
    // line (cut like SetTypedLine) for the command that runs it, or dropped.
    void StartChatTyping() { chatTyping_ = 1; }
    void FinishChatLine(const char* text);
    void StopChatTyping() { chatTyping_ = 0; }
    bool MenuTyping() const { return menuTyping_ != 0; }
    void SetMenuTyping(bool on) { menuTyping_ = on ? 1 : 0; }
    bool AlwaysForwardToIme() const { return alwaysForwardToIme_ != 0; }
    // The line typed so far, always terminated.
    const char* TypedLine() const { return typedLine_; }
    // Replaces the line, cut to kTypedLineSize - 1 bytes.
    void SetTypedLine(const char* text);
    void ClearTypedLine() { typedLine_[0] = '\0'; }
    // One character added at the end (nothing when the line is full), and
    // the last one taken away (nothing when it is empty).
    void TypeCharacter(char c);
    void EraseCharacter();

    // ---- overlays the chat line switches
    bool FrameRateOverlay() const { return frameRateOverlay_ != 0; }
    void ToggleFrameRateOverlay() { frameRateOverlay_ = !frameRateOverlay_; }
    bool DebugOverlay() const { return debugOverlay_ != 0; }
    void ToggleDebugOverlay() { debugOverlay_ = !debugOverlay_; }
    int32_t NetStatsMode() const { return netStatsMode_; }
    void SetNetStatsMode(int32_t mode) { netStatsMode_ = mode; }
    bool BuildNumberOverlay() const { return buildNumberOverlay_ != 0; }
    void ShowBuildNumber() { buildNumberOverlay_ = 1; }
    // Once on, the developer mode stays on while the world lives.
    bool DeveloperMode() const { return developerMode_ != 0; }
    void EnterDeveloperMode() { developerMode_ = 1; }
    // The last developer command's result line on the frame-rate overlay.
    const char* DebugText() const { return debugText_; }
    void SetDebugText(const char* text);

  private:
    int32_t mouseX_ = 0, mouseY_ = 0;
    int32_t leftHeld_ = 0, rightHeld_ = 0, leftClickPending_ = 0;
    uint32_t pointedImage_ = 0;
    int32_t mouseLook_ = 0;
    int32_t chatTyping_ = 0, menuTyping_ = 0, alwaysForwardToIme_ = 0;
    char typedLine_[kTypedLineSize] = {};
    int32_t frameRateOverlay_ = 0, debugOverlay_ = 0, netStatsMode_ = 0, buildNumberOverlay_ = 0;
    int32_t developerMode_ = 0;
    char debugText_[100] = {};
};
