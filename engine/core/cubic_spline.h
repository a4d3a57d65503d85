// A natural cubic spline: the smooth curve through points of strictly
// increasing x whose second derivative is zero at both ends, read by value
// and by slope. Effect tracks and weapon trails smooth their keys with it.
#pragma once

#include <cstddef>
#include <vector>

class NaturalCubicSpline {
  public:
    // Fits the curve through the `n` points (x[i], y[i]), copying them.
    // False, leaving the spline empty, for fewer than three points, x not
    // strictly increasing (or not a number), or a system that cannot be
    // solved.
    bool Fit(const double* x, const double* y, size_t n);
    void Clear();
    bool Empty() const { return c_.empty(); }

    // The curve's value and slope at `x`; false (and `out` untouched) when
    // the spline is empty or `x` lies outside the first and last point.
    bool Value(double x, double* out) const;
    bool Slope(double x, double* out) const;

  private:
    // The piece of the curve from point `i` to point `i + 1`.
    struct Piece {
        double y, b, c, d;  // y + t (b + t (c + t d))
        double t;           // x - x[i]
    };
    bool PieceAt(double x, Piece* piece) const;

    std::vector<double> x_, y_;
    // The second derivative at each point, halved.
    std::vector<double> c_;
};
