/*
 * Gives bounds-checked access to the server list by position.
 */
#include "link/server_list.h"

namespace gamelink {

bool StreamSessionClient::GetServerAddress(int index, NetAddress* out) const {
    // Rejects negatives before the cast turns them huge.
    if (!out || index < 0 || index >= GetServerCount()) return false;
    *out = servers_[static_cast<size_t>(index)];
    return true;
}

}  // namespace gamelink
