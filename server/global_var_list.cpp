/*
 * Holds a list of numbers and carries it through a bit packet as a count followed by one byte per
 * value.
 */
#include "server/global_var_list.h"

#include <algorithm>

namespace gameserver {

bool GlobalVarList::Set(size_t index, int32_t value) {
    if (index >= values_.size()) return false;
    values_[index] = value;
    return true;
}

bool GlobalVarList::Write(gamelink::BitPacket& packet) const {
    const size_t n = std::min(values_.size(), kMaxWire);
    bool ok = packet.WriteBits(static_cast<uint32_t>(n), 6);
    // Only the low byte travels: 300 arrives as 44 and -1 as 255.
    for (size_t i = 0; i < n && ok; ++i) ok = packet.WriteBits(static_cast<uint32_t>(values_[i]) & 0xFFu, 8);
    return ok;
}

bool GlobalVarList::Read(gamelink::BitPacket& packet) {
    uint32_t n = 0;
    if (!packet.ReadBits(&n, 6)) return false;
    // Values gather in a local list, which replaces the member after the last read succeeds.
    std::vector<int32_t> values(n, 0);
    for (int32_t& v : values) {
        uint32_t b = 0;
        if (!packet.ReadBits(&b, 8)) return false;
        v = static_cast<int32_t>(b);
    }
    values_ = std::move(values);
    return true;
}

}  // namespace gameserver
