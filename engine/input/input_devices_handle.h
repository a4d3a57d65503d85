// The handle through which game code reads the input holder that the
// engine's devices made (EngineDevices::CreateInput): the devices and the
// input-method state. A stale handle (gone, wrong kind, 0) answers its fixed
// stale result and touches nothing.
#pragma once

#include <platform/ime.h>

#include <cstdint>

#include "engine/core/engine_handle.h"

class InputDevicesHandle : public EngineHandle {
  public:
    int OpenDevices(int group);
    int CloseDevices(int group);
    int Poll(int group);
    int GetKeyboardState(uint8_t* out256);
    int GetMouseState(int32_t* movement3, uint8_t* buttons8);
    int GetControllerState(int i, int32_t* axes3, int32_t* rotations3, int32_t* sliders2, uint32_t* pov4,
                           uint8_t* buttons128);
    int GetControllerCount();
    // Key transitions since the last call (stored key numbers); the count.
    int ReadKeyEvents(uint8_t* keys, uint8_t* down, int max);
    int SetImeEnabled(int flag);
    int IsImeEnabled();
    const char* GetImeName();
    int GetImeTexts(const char** candidates, const char** composition, const char** reading,
                    const char** result, int* cursor);
    int RefreshImeStatus();
    int OnImeComposition(uintptr_t wParam, intptr_t lParam);
    int OnImeNotify(uint32_t command, intptr_t lParam);
};
