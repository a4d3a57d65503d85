// A scene's bodies filed in a two-dimensional tree by ground position, so
// each player's nearest neighbours come from a few branches instead of a
// scan of the whole scene (a scan per player grew with the square of a
// crowd). Built once per snapshot pass; server thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace gameserver {

class ServerBody;

class NearestBodies {
  public:
    // Files `list` by each body's ground position (x, y). A position that
    // is not a finite place counts as far away from everything.
    void Build(const std::vector<ServerBody*>& list);
    // Up to `cap` filed bodies other than `self`, nearest to `self` on the
    // ground first; equal distances in list order among those taken.
    void Nearest(const ServerBody& self, size_t cap, std::vector<ServerBody*>& out) const;
    size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        float at[2];
        uint32_t index;  // in the list given to Build
        uint8_t axis;    // the axis this entry splits its range on
    };
    void Split(size_t lo, size_t hi);
    void Search(size_t lo, size_t hi, const float q[2], const ServerBody* self, size_t cap) const;

    std::vector<Entry> entries_;  // tree order: each range's middle entry splits it
    std::vector<ServerBody*> bodies_;
    // The best found so far, the worst on top: (squared distance, list index).
    mutable std::vector<std::pair<float, uint32_t>> best_;
};

}  // namespace gameserver
