// The link's addresses and sockets are the platform's own; the default
// time-out lives here because both ends of the link start from it.
#pragma once

#include <platform/net.h>

#include <cstdint>

namespace gamelink {

using plat::NetAddress;
using plat::NetSocket;

// Milliseconds of silence after which a link ends, unless its owner gives
// each end another.
inline constexpr uint32_t kDefaultLinkTimeoutMs = 10000;

// True when at least `ms` milliseconds lie between `since` and `now` on the
// wrapping millisecond clock.
inline bool ElapsedAtLeast(uint32_t now, uint32_t since, uint32_t ms) {
    return now - since >= ms;
}

}  // namespace gamelink
