// A test clock that moves a fixed step each time it is read, so a loop that
// waits on the clock for minutes runs in a few hundred turns; installed for
// the scope of the object.
#pragma once

#include <platform/sys.h>

class SteppingClock : public plat::ManualClock {
  public:
    explicit SteppingClock(double stepSeconds) : step_(stepSeconds) { plat::SetClockSource(this); }
    ~SteppingClock() override { plat::SetClockSource(nullptr); }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    bool Counter(int64_t* ticks) override {
        AdvanceSeconds(step_);
        return ManualClock::Counter(ticks);
    }

  private:
    double step_;
};
