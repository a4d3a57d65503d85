/*
 * Measures time as differences of the performance counter divided by a frequency shared by the
 * whole program. Constructing a timer reads that frequency if it is still missing; until then
 * elapsed and engine time are 0.0. IsDue and TakeSteps both go through Due, which also starts the
 * next period.
 */
#include "engine/app/interval_timer.h"

#include <platform/sys.h>

#include <atomic>

namespace {

// Ticks per second; 0 until a timer has read it successfully. Atomic because
// the server thread may construct timers while the main thread reads the time.
std::atomic<int64_t> g_frequency{0};

void ReadFrequencyOnce() {
    // A failed read leaves 0 behind, so the next timer constructed tries again.
    if (g_frequency.load(std::memory_order_acquire) > 0) return;
    int64_t frequency = 0;
    if (plat::QueryFrequency(&frequency) && frequency > 0) {
        g_frequency.store(frequency, std::memory_order_release);
    }
}

int64_t Frequency() {
    return g_frequency.load(std::memory_order_acquire);
}

}  // namespace

IntervalTimer::IntervalTimer(float intervalSeconds) : interval(intervalSeconds), enabled(1) {
    ReadFrequencyOnce();
    Restart(0);
}

void IntervalTimer::Restart(int mode) {
    // At 1000 ticks per second and an interval of 0.25, a non-zero mode moves start forward by 250
    // ticks, wherever the counter stands now.
    if (mode == 0) {
        int64_t now = 0;
        if (plat::QueryCounter(&now)) start = now;
    } else {
        // Truncated toward zero, as the counter arithmetic always was.
        start += static_cast<int64_t>(static_cast<double>(Frequency()) * static_cast<double>(interval));
    }
    restartCopy = start;
}

double IntervalTimer::Elapsed() const {
    int64_t now = 0;
    const int64_t frequency = Frequency();
    if (frequency <= 0 || !plat::QueryCounter(&now)) return 0.0;
    return static_cast<double>(now - start) / static_cast<double>(frequency);
}

double IntervalTimer::Due() {
    if (!enabled || interval < 0.0f) return -1.0;
    int64_t now = 0;
    const int64_t frequency = Frequency();
    if (frequency <= 0 || !plat::QueryCounter(&now)) return -1.0;
    const double elapsed = static_cast<double>(now - start) / static_cast<double>(frequency);
    if (elapsed < static_cast<double>(interval)) return -1.0;
    // The next period starts now and not at the missed boundary, so time beyond the interval is
    // not carried over.
    start = now;
    return elapsed;
}

int IntervalTimer::IsDue() {
    // Interval 0 is answered without reading the clock, and start does not move.
    if (enabled && interval == 0.0f) return 1;
    return Due() >= 0.0 ? 1 : 0;
}

float IntervalTimer::TakeSteps() {
    // This return also keeps an interval of 0 away from the division below. With interval 0.1 and
    // 0.25 seconds elapsed the result there is 2.5.
    if (enabled && interval == 0.0f) return 1.0f;
    const double elapsed = Due();
    if (elapsed < 0.0) return 0.0f;
    const float steps = static_cast<float>(elapsed) / interval;
    return steps > kMaxSteps ? kMaxSteps : steps;
}

double GetEngineTime() {
    int64_t now = 0;
    const int64_t frequency = Frequency();
    if (frequency <= 0 || !plat::QueryCounter(&now)) return 0.0;
    return static_cast<double>(now) / static_cast<double>(frequency);
}

void ResetEngineTimerFrequency() {
    g_frequency.store(0, std::memory_order_release);
}
