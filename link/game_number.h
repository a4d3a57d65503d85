// The game's version number: the sum of the release and the revision. A
// client puts its last four digits before its connection name and servers
// admit only their own number; game lists show it as major.minor.
#pragma once

#include <cstdint>

namespace gamelink {

constexpr uint32_t kGameRelease = 1000, kGameRevision = 7;
constexpr uint32_t kGameNumber = kGameRelease + kGameRevision;

}  // namespace gamelink
