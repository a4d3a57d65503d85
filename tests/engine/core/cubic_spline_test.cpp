/*
 * Checks a natural cubic spline against values worked out independently of the code. A fit over
 * five uneven points is read for value and slope, at the points and between them, then just
 * outside the range, and finally after a second fit that must be refused. Fit has to succeed
 * before anything can be read, and a refused Fit leaves the spline empty.
 */
#include "engine/core/cubic_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Five points at uneven steps. The expected values were worked out in exact
// fractions by solving the natural spline's full system for the second
// derivatives (0, -1359/250, 726/125, -372/125, 0) and writing each piece
// in its textbook form.
const double kX[] = {0, 1, 3, 4, 7};
const double kY[] = {1, 3, 0, 2, -1};

TEST(NaturalCubicSpline, PassesThroughItsPointsWithTheNaturalCurveBetween) {
    NaturalCubicSpline spline;
    ASSERT_TRUE(spline.Fit(kX, kY, 5));
    // Both end points, 0 and 7, belong to the range. Slopes at the inner points are checked too,
    // where two pieces meet and have to agree.
    const struct {
        double x, value, slope;
    } cases[] = {
        {0.0, 1.0, 1453.0 / 500},  {0.5, 9359.0 / 4000, 4453.0 / 2000},
        {1.0, 3.0, 47.0 / 250},    {2.0, 1.407, -2.437},
        {3.0, 0.0, 0.56},          {3.5, 0.823, 1183.0 / 500},
        {4.0, 2.0, 247.0 / 125},   {5.5, 1087.0 / 500, -343.0 / 250},
        {7.0, -1.0, -311.0 / 125},
    };
    for (const auto& c : cases) {
        double value = 0, slope = 0;
        ASSERT_TRUE(spline.Value(c.x, &value)) << c.x;
        ASSERT_TRUE(spline.Slope(c.x, &slope)) << c.x;
        EXPECT_NEAR(value, c.value, 1e-12) << "at " << c.x;
        EXPECT_NEAR(slope, c.slope, 1e-12) << "at " << c.x;
    }
}

TEST(NaturalCubicSpline, ReadsNothingOutsideItsPoints) {
    NaturalCubicSpline spline;
    ASSERT_TRUE(spline.Fit(kX, kY, 5));
    const double inf = std::numeric_limits<double>::infinity();
    // There is no tolerance at the edges: even 1e-9 below the first point is refused, and the
    // output stays untouched.
    for (double x : {-1e-9, 7.000001, -inf, inf}) {
        double out = 42;
        EXPECT_FALSE(spline.Value(x, &out)) << x;
        EXPECT_FALSE(spline.Slope(x, &out)) << x;
        EXPECT_EQ(out, 42) << "left as it was";
    }
}

TEST(NaturalCubicSpline, RefusesPointsThatCarryNoSplineAndForgetsTheLastFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double x[4];
        size_t n;
    } cases[] = {
        {"two points", {0, 1}, 2},
        {"an x repeated", {0, 1, 1, 2}, 4},
        {"x falling", {0, 2, 1, 3}, 4},
        {"an x not a number", {0, nan, 2, 3}, 4},
    };
    const double y[4] = {1, 2, 3, 4};
    for (const auto& c : cases) {
        NaturalCubicSpline spline;
        // A good fit comes first, so that there is something to forget. Its range includes 0.5, so
        // the last read would succeed if the old pieces were kept.
        ASSERT_TRUE(spline.Fit(kX, kY, 5));
        EXPECT_FALSE(spline.Fit(c.x, y, c.n)) << c.what;
        EXPECT_TRUE(spline.Empty()) << c.what;
        double out = 0;
        EXPECT_FALSE(spline.Value(0.5, &out)) << c.what;
    }
}

}  // namespace
