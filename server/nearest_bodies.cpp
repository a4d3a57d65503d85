#include "server/nearest_bodies.h"

#include <algorithm>

#include "server/server_body.h"

namespace gameserver {
namespace {

// Far enough to lose every comparison, near enough that squares and sums of
// squares stay finite.
constexpr float kFar = 1.0e18f;

float Filed(float v) {
    if (!(v >= -kFar)) return v < 0 ? -kFar : kFar;  // NaN too: far away
    return v > kFar ? kFar : v;
}

}  // namespace

void NearestBodies::Build(const std::vector<ServerBody*>& list) {
    bodies_ = list;
    entries_.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Entry& e = entries_[i];
        e.at[0] = Filed(list[i]->position.x);
        e.at[1] = Filed(list[i]->position.y);
        e.index = static_cast<uint32_t>(i);
        e.axis = 0;
    }
    Split(0, entries_.size());
}

// Splits each range at its middle on the axis it spreads wider along;
// equal coordinates are ordered by list index so the tree is the same for
// the same list.
void NearestBodies::Split(size_t lo, size_t hi) {
    while (hi - lo > 1) {
        float lowX = kFar, highX = -kFar, lowY = kFar, highY = -kFar;
        for (size_t i = lo; i < hi; ++i) {
            lowX = std::min(lowX, entries_[i].at[0]);
            highX = std::max(highX, entries_[i].at[0]);
            lowY = std::min(lowY, entries_[i].at[1]);
            highY = std::max(highY, entries_[i].at[1]);
        }
        const uint8_t axis = highY - lowY > highX - lowX ? 1 : 0;
        const size_t mid = lo + (hi - lo) / 2;
        std::nth_element(
            entries_.begin() + static_cast<ptrdiff_t>(lo), entries_.begin() + static_cast<ptrdiff_t>(mid),
            entries_.begin() + static_cast<ptrdiff_t>(hi), [axis](const Entry& a, const Entry& b) {
                return a.at[axis] != b.at[axis] ? a.at[axis] < b.at[axis] : a.index < b.index;
            });
        entries_[mid].axis = axis;
        Split(lo, mid);
        lo = mid + 1;
    }
}

void NearestBodies::Nearest(const ServerBody& self, size_t cap, std::vector<ServerBody*>& out) const {
    out.clear();
    best_.clear();
    if (cap == 0) return;
    const float q[2] = {Filed(self.position.x), Filed(self.position.y)};
    Search(0, entries_.size(), q, &self, cap);
    std::sort(best_.begin(), best_.end());
    for (const auto& [d2, index] : best_) out.push_back(bodies_[index]);
}

// A branch is left out once `cap` bodies are known and the split line lies
// no nearer than the worst of them: a pile of bodies on one spot then costs
// a path down the tree, not a visit to each of them.
void NearestBodies::Search(size_t lo, size_t hi, const float q[2], const ServerBody* self, size_t cap) const {
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const Entry& e = entries_[mid];
        if (bodies_[e.index] != self) {
            const float dx = q[0] - e.at[0], dy = q[1] - e.at[1];
            const std::pair<float, uint32_t> found{dx * dx + dy * dy, e.index};
            if (best_.size() < cap) {
                best_.push_back(found);
                std::push_heap(best_.begin(), best_.end());
            } else if (found < best_.front()) {
                std::pop_heap(best_.begin(), best_.end());
                best_.back() = found;
                std::push_heap(best_.begin(), best_.end());
            }
        }
        const float diff = q[e.axis] - e.at[e.axis];
        const bool nearIsLow = diff <= 0;
        Search(nearIsLow ? lo : mid + 1, nearIsLow ? mid : hi, q, self, cap);
        if (best_.size() >= cap && !(diff * diff < best_.front().first)) return;
        if (nearIsLow) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
}

}  // namespace gameserver
