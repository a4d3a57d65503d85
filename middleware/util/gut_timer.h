// High-resolution timer on the platform's performance counter (injectable in
// tests through plat::SetClockSource).
#pragma once

#include <cstdint>

class GUtTimer {
  public:
    explicit GUtTimer(float periodSeconds = 0.0f);

    // Seconds since the start count; 0 when the counter cannot be read.
    double Elapsed() const;
    // 0 when disabled or the period is negative or not a number; 1 when the
    // period is 0; else whether the elapsed time has reached the period.
    int IsExpired() const;
    // advance 0: start now; otherwise move the start forward by one period.
    void Restart(int advance);
    void SetPeriod(float seconds) { period_ = seconds; }
    float Period() const { return period_; }
    void Enable(bool on) { enabled_ = on ? 1 : 0; }

  private:
    int64_t start_ = 0;
    float period_;
    int32_t enabled_ = 1;
};
