// The world's text-input and input-device object as the game world uses it
// before the toolkit exists: it holds the input devices, the screen size and
// the typing flag, consumes no window message and polls nothing.
#pragma once

#include <cstdint>

class ImeTextInput {
  public:
    void SetInputDevices(uint32_t devices) { inputDevices = devices; }
    void SetLayer(uint32_t mainLayer) { layer = mainLayer; }
    int Init() { return 1; }
    void ClearAndHide() { typing = 0; }
    void SetScreenSize(int w, int h) {
        width = w;
        height = h;
    }
    void Shutdown() { inputDevices = 0; }
    void PollInput() {}
    // >= 0 when the message was consumed.
    intptr_t HandleWindowMessage(uint32_t /*message*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {
        return -1;
    }

    // The typed text of the chat line.
    void ClearText() {
        caret = 0;
        selection = 0;
        text[0] = '\0';
    }

    char text[512] = {};
    int caret = 0, selection = 0;
    uint32_t inputDevices = 0;
    uint32_t layer = 0;
    int width = 0, height = 0;
    int typing = 0;
};
