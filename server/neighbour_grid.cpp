/*
 * Builds a uniform ground grid with a counting sort, then answers range queries by walking the
 * cells under a square. Build clears first and sets active_ last, so a rejected list leaves the
 * grid inactive and Near returning false, which tells the caller to scan. Cells hold list
 * positions rather than pointers, which lets Remove blank a slot and lets Near restore list order
 * with a plain sort.
 */
#include "server/neighbour_grid.h"

#include <algorithm>
#include <cmath>

#include "server/server_body.h"

namespace gameserver {

void NeighbourGrid::Build(const std::vector<ServerBody*>& list) {
    Clear();
    float maxX = 0, maxY = 0;
    bool any = false;
    for (const ServerBody* b : list) {
        if (!b) continue;
        const Vec3 p = b->predicted;
        // Written as a negated test so that a NaN coordinate, which fails any comparison, also
        // leaves the grid inactive.
        if (!(std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && std::isfinite(b->radius))) return;
        if (!any) {
            minX_ = maxX = p.x;
            minY_ = maxY = p.y;
            any = true;
        }
        minX_ = std::min(minX_, p.x);
        maxX = std::max(maxX, p.x);
        minY_ = std::min(minY_, p.y);
        maxY = std::max(maxY, p.y);
        maxRadius_ = std::max(maxRadius_, b->radius);
    }
    // A few cells a body at most: a scattered crowd gets larger cells
    // rather than a grid of empty ones.
    const double limit = 8.0 * static_cast<double>(list.size()) + 1024.0;
    // Each doubling cuts a large grid to about a quarter: 100 bodies over 6400 by 6400 allow 1824
    // cells, so 101 x 101 at size 64 and 51 x 51 at 128 are refused and 26 x 26 at 256 is kept.
    for (;;) {
        const double columns = std::floor((maxX - minX_) / cell_) + 1;
        const double rows = std::floor((maxY - minY_) / cell_) + 1;
        if (columns * rows <= limit) {
            columns_ = static_cast<int32_t>(columns);
            rows_ = static_cast<int32_t>(rows);
            break;
        }
        cell_ *= 2;
    }
    // Null entries are copied too, to keep positions equal to the list's, but they are given no
    // cell.
    bodies_.assign(list.begin(), list.end());
    starts_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_) + 1, 0);
    auto cellOf = [&](const ServerBody* b) {
        const auto cx = std::min(columns_ - 1, static_cast<int32_t>((b->predicted.x - minX_) / cell_));
        const auto cy = std::min(rows_ - 1, static_cast<int32_t>((b->predicted.y - minY_) / cell_));
        return static_cast<size_t>(cy) * static_cast<size_t>(columns_) + static_cast<size_t>(cx);
    };
    // Counts go one place to the right, so the running sum turns counts 2, 0, 3 into starts 0, 2,
    // 2, 5 and starts_[c + 1] ends cell c.
    for (const ServerBody* b : list) {
        if (b) ++starts_[cellOf(b) + 1];
    }
    for (size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    order_.resize(starts_.back());
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]) order_[next[cellOf(list[i])]++] = static_cast<uint32_t>(i);
    }
    active_ = true;
}

void NeighbourGrid::Clear() {
    bodies_.clear();
    starts_.clear();
    order_.clear();
    cell_ = kCell;
    minX_ = minY_ = maxRadius_ = 0;
    columns_ = rows_ = 0;
    active_ = false;
}

void NeighbourGrid::Remove(const ServerBody* body) {
    for (ServerBody*& b : bodies_) {
        if (b == body) b = nullptr;
    }
}

bool NeighbourGrid::Near(Vec3 centre, float reach, std::vector<ServerBody*>& out) const {
    out.clear();
    if (!active_) return false;
    // A margin for rounding in the caller's own distance test.
    const float r = reach + maxRadius_;
    // The largest filed radius stands in for each body's own, so the answer can hold bodies that
    // are too far; the caller must still test distances.
    const float span = r + 1.0f + r * 1e-3f;
    if (!(span >= 0 && span < cell_ * 4) || !(std::fabs(centre.x) < kLimit && std::fabs(centre.y) < kLimit))
        return false;
    const auto x0 = std::max(0, static_cast<int32_t>(std::floor((centre.x - span - minX_) / cell_)));
    const auto x1 =
        std::min(columns_ - 1, static_cast<int32_t>(std::floor((centre.x + span - minX_) / cell_)));
    const auto y0 = std::max(0, static_cast<int32_t>(std::floor((centre.y - span - minY_) / cell_)));
    const auto y1 = std::min(rows_ - 1, static_cast<int32_t>(std::floor((centre.y + span - minY_) / cell_)));
    // The square misses the grid: true with an empty result means nobody is near, so no scan
    // follows.
    if (x0 > x1 || y0 > y1) return true;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerQuery) return false;
    found_.clear();
    for (int32_t cy = y0; cy <= y1; ++cy) {
        const size_t row = static_cast<size_t>(cy) * static_cast<size_t>(columns_);
        for (uint32_t k = starts_[row + static_cast<size_t>(x0)];
             k < starts_[row + static_cast<size_t>(x1) + 1]; ++k)
            found_.push_back(order_[k]);
    }
    std::sort(found_.begin(), found_.end());
    for (uint32_t i : found_) {
        if (bodies_[i]) out.push_back(bodies_[i]);
    }
    return true;
}

}  // namespace gameserver
