// The desktop's input bus, where it runs: an input-method client of our own
// that hands the window's input-method context the composition, the result
// and the candidate list (SDL's text events carry no candidates). The window
// backend offers it each key first. Main thread only.
#pragma once

#include <platform/ime.h>
#include <platform/window.h>

#include <cstdint>
#include <memory>

namespace plat::detail {

// A key as the backend saw it: the virtual-key number of its messages and,
// for keys that type a printable ASCII character, that character (shift
// applied to letters).
struct ImeKey {
    uint32_t virtualKey = 0;
    uint32_t character = 0;
    bool down = true;
    bool shift = false, control = false, alt = false;
};

class ImeBus {
  public:
    virtual ~ImeBus() = default;
    // The window whose context the bus fills and to which it posts the
    // composition (kMsgImeComposition) and notify (kMsgImeNotify) messages.
    virtual void Attach(WindowHandle window) = 0;
    virtual void Focus(bool in) = 0;
    // True when the input method took the key: the backend then neither
    // posts it nor the text it would type.
    virtual bool OfferKey(const ImeKey& key) = 0;
    // Delivers what the bus sent since the last call.
    virtual void Pump() = 0;
};

// The bus when its daemon runs and the layer was built with its client
// library; null otherwise (SDL's own input-method support then works alone).
std::unique_ptr<ImeBus> ConnectImeBus();

}  // namespace plat::detail
