// Log-polynomial least squares by normal equations and Cholesky factorisation.
#include "prepdata/logfit.hpp"

#include <cmath>
#include <vector>

#include "linalg/views.hpp"
#include "recio/recio.hpp"

namespace pub {

// Fits ln y as a polynomial in ln x with nc coefficients, the constant first. The caller supplies
// the work space: a holds the np by nc matrix of powers, w1 and w2 the logarithms of x and y.
void logfit(int np, int nc, const double* x, const double* y, double* yf, double* c, double& errmax, int& imax,
            int lunit, double* a, double* w1, double* w2, int& status) {
  const double epsil = 1.0e-5;
  Vec1<const double> X(x), Y(y);
  Vec1<double> YF(yf), C(c), lx(w1), ly(w2);
  Mat1<double> A(a, np > 0 ? np : 1);

  // Logarithms exist for positive finite data only: refuse the rest, pointing at the first.
  for (int i = 1; i <= np; ++i) {
    // Written as a negated conjunction so that a NaN, which fails every comparison, is refused
    // too.
    if (!(X(i) > 0.0 && Y(i) > 0.0 && std::isfinite(X(i)) && std::isfinite(Y(i)))) {
      for (int j = 1; j <= nc; ++j) C(j) = 0.0;
      for (int k = 1; k <= np; ++k) YF(k) = 0.0;
      errmax = 0.0;
      imax = i;
      status = 0;
      return;
    }
  }

  for (int i = 1; i <= np; ++i) {
    lx(i) = std::log(X(i));
    ly(i) = std::log(Y(i));
  }
  // Row i holds the powers of ln x from 0 up: ln x = 2 with nc = 3 gives 1, 2, 4.
  for (int i = 1; i <= np; ++i) {
    double v = 1.0;
    for (int j = 1; j <= nc; ++j) {
      A(i, j) = v;
      v *= lx(i);
    }
  }

  iniagl(a, w2, np, nc, epsil, c, status, lunit);
  if (status == 0) recio::write(lunit, "(1X,5X,'STATIONARITY IN -GENLAM-(AGL)')");

  for (int i = 1; i <= np; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nc; ++j) s += C(j) * A(i, j);
    YF(i) = std::exp(s);
  }

  errmax = 0.0;
  imax = 1;
  for (int i = 1; i <= np; ++i) {
    // The error is relative to y itself, not to its logarithm; y > 0 was ensured above. On a tie
    // the later point is kept.
    const double e = std::fabs((Y(i) - YF(i)) / Y(i));
    if (e >= errmax) {
      errmax = e;
      imax = i;
    }
  }
}

// Solves A'A c = A'y for the least-squares coefficients. With nc <= 0 it reports success and
// leaves c alone.
void iniagl(const double* a, const double* y, int np, int nc, double eps, double* c, int& status, int lunit) {
  if (np < nc) {
    recio::write(lunit, "(/,5X,'NUMBER OF UNKNOWN VALUES IN -INIAGL- TOO LARGE')");
    status = 0;
    return;
  }
  status = 1;
  if (nc <= 0) return;

  Mat1<const double> A(a, np > 0 ? np : 1);
  Vec1<const double> Y(y);
  Vec1<double> C(c);

  // Lower triangle of A'A packed row by row: N(i, j) at i*(i-1)/2 + j.
  std::vector<double> nrm(static_cast<std::size_t>(nc) * (nc + 1) / 2);
  Vec1<double> N(nrm.data());
  // Row 3 starts at 3 * 2 / 2 + 1 = 4, so N(3, 2) is element 5.
  auto at = [](int i, int j) { return i * (i - 1) / 2 + j; };
  for (int i = 1; i <= nc; ++i) {
    for (int j = 1; j <= i; ++j) {
      double s = 0.0;
      for (int k = 1; k <= np; ++k) s += A(k, i) * A(k, j);
      N(at(i, j)) = s;
    }
    double b = 0.0;
    for (int k = 1; k <= np; ++k) b += A(k, i) * Y(k);
    // C carries the right-hand side first and is overwritten by the solution in place.
    C(i) = b;
  }

  // Cholesky factor in place; the diagonal holds 1/L(i,i).
  for (int i = 1; i <= nc; ++i) {
    for (int j = 1; j <= i; ++j) {
      double s = N(at(i, j));
      for (int m = 1; m < j; ++m) s -= N(at(i, m)) * N(at(j, m));
      if (j < i) {
        // Row j is finished by now and its diagonal is stored as a reciprocal, so the division
        // becomes a product.
        N(at(i, j)) = s * N(at(j, j));
      } else {
        // A pivot this small means nearly dependent columns. Two points with ln x = 1 and nc = 2
        // make every entry of A'A 2, and the second pivot is 2 - 2 = 0.
        if (s <= eps) {
          recio::write(lunit, "(/,5X,'STATIONARITY IN -INIAGL-')");
          status = 0;
          return;
        }
        N(at(i, i)) = 1.0 / std::sqrt(s);
      }
    }
  }

  // Forward substitution with L, which must come before the backward pass.
  for (int i = 1; i <= nc; ++i) {
    double s = C(i);
    for (int j = 1; j < i; ++j) s -= N(at(i, j)) * C(j);
    C(i) = s * N(at(i, i));
  }
  // Backward substitution with the transpose of L, hence the swapped indices in at(j, i).
  for (int i = nc; i >= 1; --i) {
    double s = C(i);
    for (int j = i + 1; j <= nc; ++j) s -= N(at(j, i)) * C(j);
    C(i) = s * N(at(i, i));
  }
}

}  // namespace pub
