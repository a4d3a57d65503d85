// A scene's bodies filed by ground cell for one update, so a body's
// separation weighs only the bodies near it instead of every body of the
// scene (which grew with the square of a crowd). The grid answers in the
// list's own order so sums come out as a scan of the whole list gives them.
// Server thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "server/sim_math.h"

namespace gameserver {

class ServerBody;

class NeighbourGrid {
  public:
    // Files `list` by each body's predicted position. The grid stays
    // inactive (callers scan the list) when a position is not a finite
    // place on the map. The bodies' predicted positions must not change
    // while the grid is active, except by their own step.
    void Build(const std::vector<ServerBody*>& list);
    void Clear();
    bool Active() const { return active_; }
    // A body leaves the list: it is never answered again.
    void Remove(const ServerBody* body);
    // Every filed body whose predicted position may lie within `reach`
    // plus its own radius of `centre`, in list order; false when the grid
    // cannot answer more cheaply than a scan (inactive, or a reach that
    // spans too many cells).
    bool Near(Vec3 centre, float reach, std::vector<ServerBody*>& out) const;

  private:
    static constexpr float kCell = 64.0f;
    static constexpr float kLimit = 1.0e8f;
    static constexpr int kMaxCellsPerQuery = 64;

    std::vector<ServerBody*> bodies_;  // list order; null once removed
    std::vector<uint32_t> starts_;     // per cell, row by row: where its bodies begin in order_
    std::vector<uint32_t> order_;      // list indices, cell by cell, ascending within a cell
    mutable std::vector<uint32_t> found_;
    float cell_ = kCell, minX_ = 0, minY_ = 0, maxRadius_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    bool active_ = false;
};

}  // namespace gameserver
