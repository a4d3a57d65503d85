// Performance-counter timers. All engine time is floating-point seconds.
//
// The counter frequency is program-wide and read by the first IntervalTimer
// constructed; the program's first timers are built on the main thread during
// start-up, so the game server thread only ever reads it.
#pragma once

#include <cstdint>

class IntervalTimer {
  public:
    // Most periods a single TakeSteps reports; keeps a stalled frame from
    // running an unbounded catch-up.
    static constexpr float kMaxSteps = 6.0f;

    explicit IntervalTimer(float intervalSeconds);

    // mode 0: the period starts now. Any other mode: the period start moves
    // forward by exactly one period, so time beyond it counts toward the next.
    void Restart(int mode);
    // Seconds since the period start; 0.0 when the counter cannot be read.
    double Elapsed() const;
    // 1 when a period has passed (and the next one starts now), else 0.
    // Interval 0 is always due; a negative interval or a disabled timer never is.
    int IsDue();
    // Like IsDue, but answers how many periods passed (2.5 periods give 2.5),
    // capped at kMaxSteps; the part beyond the last period is dropped.
    float TakeSteps();

    // Callers (the game timers) write these directly.
    int64_t start = 0;
    int64_t restartCopy = 0;
    float interval = 0.0f;
    int enabled = 0;

  private:
    // Shared by IsDue and TakeSteps: the elapsed seconds when a period has
    // passed (start moved to now), or a negative value when not due.
    double Due();
};

// Current counter time in seconds; 0.0 before any IntervalTimer has been
// constructed or when the counter cannot be read.
double GetEngineTime();

// Forgets the program-wide counter frequency so the next IntervalTimer reads
// it again. Only for tests that install their own clock.
void ResetEngineTimerFrequency();
