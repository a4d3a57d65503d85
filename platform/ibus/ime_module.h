// The input bus's client lives in a shared library of its own, loaded only
// when a desktop is named: the bus library and the GLib stack under it (ten
// libraries) stay out of the program's start-up wherever no input bus can
// run. The library keeps no state of the program's: everything it does to
// the window goes through the calls handed to it here.
#pragma once

#include <platform/ime.h>
#include <platform/window.h>

#include <cstdint>

#include "platform/common/ime_bus.h"

namespace plat::detail {

// Changes whenever this interface does; a library built against another is refused.
constexpr int kImeModuleVersion = 1;

struct ImeModuleHost {
    int version = kImeModuleVersion;
    // Writes one line to the program's diagnostics.
    void (*log)(const char* line) = nullptr;
    bool (*isActive)(WindowHandle window) = nullptr;
    void (*setActive)(WindowHandle window, bool active, const char* utf8Name) = nullptr;
    void (*setComposition)(WindowHandle window, const char* utf8Composition, const char* utf8Reading,
                           int cursorChars) = nullptr;
    void (*setResult)(WindowHandle window, const char* utf8Result) = nullptr;
    // Sets the window's candidate list from the page of the bus's lookup table.
    void (*setLookupTable)(WindowHandle window, const ImeLookupTable& table) = nullptr;
    bool (*post)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) = nullptr;
};

// Connects to the bus; null when no daemon answers. The bus keeps `host`,
// which must outlive it; the caller owns the bus and deletes it before the
// library could go.
using ConnectImeModule = ImeBus* (*)(const ImeModuleHost& host);

// The one symbol the library exports, of type ConnectImeModule.
constexpr const char* kImeModuleEntry = "vh_ime_bus_connect";
constexpr const char* kImeModuleFile = "libvh_ime_ibus.so";

}  // namespace plat::detail
