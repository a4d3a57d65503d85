/*
 * Fits a smooth curve of cubic pieces through points and reads it back. Fit solves a tridiagonal
 * system for the interior points and stores the result beside copies of the points. Value and
 * Slope both go through PieceAt, which finds the piece holding x and derives its coefficients anew
 * on each call, so nothing per piece is kept.
 */
#include "engine/core/cubic_spline.h"

namespace {

// Solves the symmetric tridiagonal system with `diag` on the diagonal and
// `offdiag` beside it (its LDL' factors, then forward and back substitution)
// into `x`. False when a pivot is zero.
bool SolveSymmetricTridiagonal(const std::vector<double>& diag, const std::vector<double>& offdiag,
                               const std::vector<double>& rhs, double* x) {
    // Needs n of at least 2, as it reads offdiag[n - 2]; Fit handles a single unknown itself. The
    // last entry of offdiag is never used.
    const size_t n = diag.size();
    std::vector<double> gamma(n), alpha(n), z(n);
    alpha[0] = diag[0];
    gamma[0] = offdiag[0] / alpha[0];
    bool ok = alpha[0] != 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        alpha[i] = diag[i] - offdiag[i - 1] * gamma[i - 1];
        gamma[i] = offdiag[i] / alpha[i];
        if (alpha[i] == 0) ok = false;
    }
    alpha[n - 1] = diag[n - 1] - offdiag[n - 2] * gamma[n - 2];
    z[0] = rhs[0];
    for (size_t i = 1; i < n; ++i) z[i] = rhs[i] - gamma[i - 1] * z[i - 1];
    for (size_t i = 0; i < n; ++i) z[i] /= alpha[i];
    x[n - 1] = z[n - 1];
    for (size_t i = n - 1; i-- > 0;) x[i] = z[i] - gamma[i] * x[i + 1];
    return ok;
}

}  // namespace

void NaturalCubicSpline::Clear() {
    x_.clear();
    y_.clear();
    c_.clear();
}

bool NaturalCubicSpline::Fit(const double* x, const double* y, size_t n) {
    Clear();
    if (n < 3) return false;
    for (size_t i = 1; i < n; ++i)
        if (!(x[i - 1] < x[i])) return false;
    // The interior points' equations; the ends' second derivatives are zero.
    const size_t inner = n - 2;
    std::vector<double> diag(inner), offdiag(inner), rhs(inner);
    for (size_t i = 0; i < inner; ++i) {
        const double h = x[i + 1] - x[i];
        const double hNext = x[i + 2] - x[i + 1];
        const double g = h != 0.0 ? 1.0 / h : 0.0;
        const double gNext = hNext != 0.0 ? 1.0 / hNext : 0.0;
        offdiag[i] = hNext;
        diag[i] = 2.0 * (hNext + h);
        // For the points (0,0), (1,1), (2,0), diag is 4 and rhs is 3 * (-1 - 1) = -6, so the
        // middle c is -1.5.
        rhs[i] = 3.0 * ((y[i + 2] - y[i + 1]) * gNext - (y[i + 1] - y[i]) * g);
    }
    std::vector<double> c(n, 0.0);
    if (inner == 1) {
        c[1] = rhs[0] / diag[0];
    } else if (!SolveSymmetricTridiagonal(diag, offdiag, rhs, c.data() + 1)) {
        return false;
    }
    // Stored only after the solve has succeeded, so a failure leaves the spline empty from the
    // Clear above.
    x_.assign(x, x + n);
    y_.assign(y, y + n);
    c_ = std::move(c);
    return true;
}

bool NaturalCubicSpline::PieceAt(double x, Piece* piece) const {
    if (c_.empty() || x < x_.front() || x > x_.back()) return false;
    // The last point whose x is not above `x`, short of the last point.
    size_t lo = 0, hi = x_.size() - 1;
    // An x equal to the last point ends in the last piece with t = dx, so lo + 1 is always a valid
    // point.
    while (hi > lo + 1) {
        const size_t mid = (lo + hi) / 2;
        if (x_[mid] > x)
            hi = mid;
        else
            lo = mid;
    }
    const double dx = x_[lo + 1] - x_[lo];
    const double dy = y_[lo + 1] - y_[lo];
    // For the points (0,0), (1,1), (2,0) at x = 0.5: b = 1 - (-1.5) / 3 = 1.5, c = 0, d = -0.5,
    // and Value gives 0.6875.
    piece->b = dy / dx - dx * (c_[lo + 1] + 2.0 * c_[lo]) / 3.0;
    piece->c = c_[lo];
    piece->d = (c_[lo + 1] - c_[lo]) / (3.0 * dx);
    piece->y = y_[lo];
    piece->t = x - x_[lo];
    return true;
}

bool NaturalCubicSpline::Value(double x, double* out) const {
    Piece p;
    if (!PieceAt(x, &p)) return false;
    *out = p.y + p.t * (p.b + p.t * (p.c + p.t * p.d));
    return true;
}

bool NaturalCubicSpline::Slope(double x, double* out) const {
    Piece p;
    if (!PieceAt(x, &p)) return false;
    *out = p.b + p.t * (2.0 * p.c + 3.0 * p.d * p.t);
    return true;
}
