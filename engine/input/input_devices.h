// Stand-in for the input holder: the root creates one per window; devices,
// polling and the input method come with the input devices themselves.
#pragma once

#include <platform/window.h>

class InputDevices {
public:
    InputDevices() = default;
    virtual ~InputDevices() = default;
    int Open(plat::WindowHandle, void* instance) { return instance ? 1 : 0; }
};
