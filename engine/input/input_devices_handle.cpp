/*
 * Forwards game calls to the DirectInputSet or ImeState behind a handle. The holder is looked up
 * afresh on each call, so no pointer is kept between calls, and a holder without the part asked
 * for answers like a stale handle. Device calls pass on the set's own result, while input-method
 * calls with nothing to pass on return a fixed 1 to show that the state was reached.
 */
#include "engine/input/input_devices_handle.h"

#include <platform/ime.h>

#include <algorithm>

#include "engine/input/input_devices.h"

// Declares input and set in the calling function and may return from it, so it belongs at the top
// of a body as a statement of its own.
#define DEVICES_OR(stale)                                     \
    InputDevices* input = LookupInputDevices(Get());          \
    DirectInputSet* set = input ? input->Devices() : nullptr; \
    if (!set) return stale
#define IME_OR(stale)                                \
    InputDevices* input = LookupInputDevices(Get()); \
    ImeState* ime = input ? input->Ime() : nullptr;  \
    if (!ime) return stale
int InputDevicesHandle::OpenDevices(int group) {
    DEVICES_OR(0);
    return set->OpenDevices(group);
}
int InputDevicesHandle::CloseDevices(int group) {
    DEVICES_OR(0);
    return set->CloseDevices(group);
}
int InputDevicesHandle::Poll(int group) {
    DEVICES_OR(0);
    return set->Poll(group);
}
int InputDevicesHandle::GetKeyboardState(uint8_t* out256) {
    DEVICES_OR(0);
    return set->GetKeyboardState(out256);
}
int InputDevicesHandle::GetMouseState(int32_t* movement3, uint8_t* buttons8) {
    DEVICES_OR(0);
    return set->GetMouseState(movement3 ? &movement3[0] : nullptr, movement3 ? &movement3[1] : nullptr,
                              movement3 ? &movement3[2] : nullptr, buttons8);
}
int InputDevicesHandle::GetControllerState(int i, int32_t* axes3, int32_t* rotations3, int32_t* sliders2,
                                           uint32_t* pov4, uint8_t* buttons128) {
    DEVICES_OR(0);
    return set->GetControllerState(i, axes3, rotations3, sliders2, pov4, buttons128);
}
int InputDevicesHandle::GetControllerCount() {
    DEVICES_OR(0);
    return set->GetControllerCount();
}
// Drains the set through a stack buffer in batches of at most 64: with max 150 and enough events
// waiting, 64, 64 and 22. A batch under 64 is taken to mean that nothing more is waiting. A null
// keys or down drops that half, but the events still count.
int InputDevicesHandle::ReadKeyEvents(uint8_t* keys, uint8_t* down, int max) {
    DEVICES_OR(0);
    plat::KeyEvent events[64];
    int n = 0;
    while (n < max) {
        const int got = set->ReadKeyEvents(events, std::min(max - n, 64));
        for (int i = 0; i < got; ++i, ++n) {
            if (keys) keys[n] = events[i].key;
            if (down) down[n] = events[i].down ? 1 : 0;
        }
        if (got < 64) break;
    }
    return n;
}
int InputDevicesHandle::SetImeEnabled(int flag) {
    IME_OR(0);
    ime->SetEnabled(flag);
    return 1;
}
int InputDevicesHandle::IsImeEnabled() {
    IME_OR(0);
    return ime->IsEnabled();
}
const char* InputDevicesHandle::GetImeName() {
    IME_OR(nullptr);
    return ime->GetName();
}
int InputDevicesHandle::GetImeTexts(const char** candidates, const char** composition, const char** reading,
                                    const char** result, int* cursor) {
    IME_OR(0);
    ime->GetTexts(candidates, composition, reading, result, cursor);
    return 1;
}
int InputDevicesHandle::RefreshImeStatus() {
    IME_OR(0);
    ime->RefreshStatus();
    return 1;
}
int InputDevicesHandle::OnImeComposition(uintptr_t wParam, intptr_t lParam) {
    IME_OR(0);
    return ime->OnComposition(wParam, lParam);
}
int InputDevicesHandle::OnImeNotify(uint32_t command, intptr_t lParam) {
    IME_OR(0);
    return ime->OnNotify(command, lParam);
}
