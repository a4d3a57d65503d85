// Built without the input bus's client library: SDL's own input-method
// support works alone and the input method shows its candidates itself.
#include <platform/ime.h>

#include "platform/common/ime_bus.h"

namespace plat::detail {

std::unique_ptr<ImeBus> ConnectImeBus() {
    return nullptr;
}

}  // namespace plat::detail
