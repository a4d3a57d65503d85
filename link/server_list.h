// The list of game servers the lobby knows, walked by the direct query search.
#pragma once

#include <vector>

#include "link/net_socket.h"

namespace gamelink {

class StreamSessionClient {
  public:
    int GetServerCount() const { return static_cast<int>(servers_.size()); }
    // Copies entry `index`; false and `out` unchanged outside the list.
    bool GetServerAddress(int index, NetAddress* out) const;
    void AddServerAddress(const NetAddress& address) { servers_.push_back(address); }
    void ClearServerList() { servers_.clear(); }
    const std::vector<NetAddress>& Servers() const { return servers_; }

  private:
    std::vector<NetAddress> servers_;
};

}  // namespace gamelink
