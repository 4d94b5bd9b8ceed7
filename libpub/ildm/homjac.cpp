// Difference Jacobian of a chemical source function.
#include "ildm/homjac.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "linalg/blas.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Floor of the increment's scale and the relative increment.
constexpr double kAtol = 1.0e-6;
constexpr double kEtad = 1.0e-6;

// y := a*x for an n x n matrix a.
void product(int n, const double* a, const double* x, double* y) {
  const int one = 1;
  const double alpha = 1.0, beta = 0.0;
  dgemv_("N", &n, &n, &alpha, a, &n, x, &one, &beta, y, &one, 1);
}

}  // namespace

void homjac(int mode, ChemRhs fcn, int n, double t, double* y, double* f0, double* dfdy, const double* tl,
            const double* tr, const double* rpar, const int* ipar, int luout, int& ierr) {
  ierr = 0;
  if (mode != 0 && mode != 1) {
    ierr = 1;
    return;
  }
  const auto len = static_cast<std::size_t>(std::max(n, 1));
  std::vector<double> s1(len), s2(len);
  // The source at y into out, in the coordinates of the mode; false on a failed evaluation.
  auto source = [&](double* out) {
    int ifail = 0;
    if (mode == 0) {
      fcn(n, t, y, out, rpar, ipar, ifail);
    } else {
      product(n, tr, y, s1.data());
      fcn(n, t, s1.data(), s2.data(), rpar, ipar, ifail);
      product(n, tl, s2.data(), out);
    }
    return ifail < 1;
  };
  auto failed = [&] {
    ierr = 2;
    recio::write(luout, "(' Error detected in RHS evaluation called by HOMJAC ')");
  };

  if (!source(f0)) return failed();
  for (int j = 0; j < n; ++j) {
    const double yj = y[j];
    const double h = std::max(std::fabs(yj), kAtol) * kEtad;
    y[j] = yj + h;
    const bool ok = source(s1.data());
    y[j] = yj;
    if (!ok) return failed();
    double* col = dfdy + static_cast<std::ptrdiff_t>(j) * n;
    for (int i = 0; i < n; ++i) col[i] = (s1[static_cast<std::size_t>(i)] - f0[i]) / h;
  }
}

}  // namespace pub
