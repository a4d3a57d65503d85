// The link's addresses and sockets are the platform's own; the link's
// process-wide time-out lives here because both ends of the link read it.
#pragma once

#include <platform/net.h>

#include <cstdint>

namespace gamelink {

using plat::NetAddress;
using plat::NetSocket;

// Milliseconds of silence after which a link ends: 10000 at start. Written at
// start-up, read by both ends (the client's and the server's thread).
void SetLinkTimeout(uint32_t milliseconds);
uint32_t GetLinkTimeout();

// True when at least `ms` milliseconds lie between `since` and `now` on the
// wrapping millisecond clock.
inline bool ElapsedAtLeast(uint32_t now, uint32_t since, uint32_t ms) {
    return now - since >= ms;
}

}  // namespace gamelink
