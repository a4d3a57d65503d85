#include "middleware/util/gut_timer.h"

#include <platform/sys.h>

#include <cmath>

namespace {
int64_t Now() {
    int64_t t = 0;
    return plat::QueryCounter(&t) ? t : 0;
}
// Read on each use rather than cached: a test may install its clock after the
// first timer exists, and the query is cheap.
int64_t Frequency() {
    int64_t f = 0;
    return plat::QueryFrequency(&f) && f > 0 ? f : 0;
}
}  // namespace

GUtTimer::GUtTimer(float periodSeconds) : start_(Now()), period_(periodSeconds) {}

double GUtTimer::Elapsed() const {
    int64_t now = 0;
    const int64_t freq = Frequency();
    if (!plat::QueryCounter(&now) || freq == 0) return 0.0;
    return static_cast<double>(now - start_) / static_cast<double>(freq);
}

int GUtTimer::IsExpired() const {
    if (!enabled_ || std::isnan(period_) || period_ < 0.0f) return 0;
    if (period_ == 0.0f) return 1;
    return Elapsed() >= static_cast<double>(period_) ? 1 : 0;
}

void GUtTimer::Restart(int advance) {
    if (advance == 0) {
        start_ = Now();
    } else {
        start_ += static_cast<int64_t>(static_cast<double>(period_) * static_cast<double>(Frequency()));
    }
}
