#include "engine/app/interval_timer.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

namespace {

// Every test runs on a hand-stepped clock (1,000,000 ticks per second) and
// starts with the program-wide frequency unread.
class IntervalTimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineTimerFrequency();
        plat::SetClockSource(&clock);
    }
    void TearDown() override {
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
    }
    plat::ManualClock clock;
};

TEST_F(IntervalTimerTest, EngineTimeIsZeroUntilATimerExists) {
    EXPECT_EQ(GetEngineTime(), 0.0);
    IntervalTimer timer(1.0f);
    EXPECT_DOUBLE_EQ(GetEngineTime(), 1.0);  // the manual clock starts at one second
    clock.AdvanceSeconds(0.5);
    EXPECT_DOUBLE_EQ(GetEngineTime(), 1.5);
    clock.SetFailing(true);
    EXPECT_EQ(GetEngineTime(), 0.0);
    EXPECT_EQ(timer.Elapsed(), 0.0);
}

TEST_F(IntervalTimerTest, ZeroIntervalIsAlwaysDueAndNegativeNever) {
    IntervalTimer always(0.0f);
    IntervalTimer never(-1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(always.IsDue(), 1);
        EXPECT_EQ(always.TakeSteps(), 1.0f);
        EXPECT_EQ(never.IsDue(), 0);
        EXPECT_EQ(never.TakeSteps(), 0.0f);
        clock.AdvanceSeconds(100.0);
    }
    // A zero interval never moves its start; a negative one keeps counting.
    EXPECT_DOUBLE_EQ(always.Elapsed(), 300.0);
    EXPECT_DOUBLE_EQ(never.Elapsed(), 300.0);
}

TEST_F(IntervalTimerTest, DisabledTimerIsNeverDue) {
    IntervalTimer timer(0.0f);
    timer.enabled = 0;
    clock.AdvanceSeconds(5.0);
    EXPECT_EQ(timer.IsDue(), 0);
    EXPECT_EQ(timer.TakeSteps(), 0.0f);
    timer.enabled = 1;
    EXPECT_EQ(timer.IsDue(), 1);
}

TEST_F(IntervalTimerTest, IsDueRestartsFromNow) {
    IntervalTimer timer(1.0f);
    clock.AdvanceSeconds(0.999);
    EXPECT_EQ(timer.IsDue(), 0);
    clock.AdvanceSeconds(0.501);
    EXPECT_EQ(timer.IsDue(), 1);
    EXPECT_EQ(timer.Elapsed(), 0.0);            // the half period beyond was dropped
    EXPECT_NE(timer.restartCopy, timer.start);  // only Restart writes the copy
    EXPECT_EQ(timer.IsDue(), 0);
}

TEST_F(IntervalTimerTest, TakeStepsReportsFractionsAndCapsAStall) {
    IntervalTimer timer(0.5f);
    clock.AdvanceSeconds(1.25);  // 2.5 periods
    EXPECT_FLOAT_EQ(timer.TakeSteps(), 2.5f);
    EXPECT_EQ(timer.TakeSteps(), 0.0f);

    clock.AdvanceSeconds(5.0);  // a stall of 10 periods
    EXPECT_EQ(timer.TakeSteps(), 6.0f);
    // The next period counts from the moment of that call.
    clock.AdvanceSeconds(0.5);
    EXPECT_FLOAT_EQ(timer.TakeSteps(), 1.0f);
}

TEST_F(IntervalTimerTest, RestartOneAdvancesByExactlyOnePeriod) {
    IntervalTimer timer(0.25f);
    const int64_t first = timer.start;
    clock.AdvanceSeconds(0.4);
    timer.Restart(1);
    EXPECT_EQ(timer.start, first + 250000);
    EXPECT_EQ(timer.restartCopy, timer.start);
    // The 0.15 s beyond the period still counts toward the next one.
    EXPECT_NEAR(timer.Elapsed(), 0.15, 1e-9);
    clock.AdvanceSeconds(0.1);
    EXPECT_EQ(timer.IsDue(), 1);

    timer.Restart(0);
    clock.AdvanceSeconds(0.1);
    EXPECT_NEAR(timer.Elapsed(), 0.1, 1e-9);
}

TEST_F(IntervalTimerTest, FailingCounterIsNeverDue) {
    IntervalTimer timer(1.0f);
    clock.AdvanceSeconds(3.0);
    clock.SetFailing(true);
    EXPECT_EQ(timer.IsDue(), 0);
    EXPECT_EQ(timer.TakeSteps(), 0.0f);
    clock.SetFailing(false);
    EXPECT_FLOAT_EQ(timer.TakeSteps(), 3.0f);
}

}  // namespace
