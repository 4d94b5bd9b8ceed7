// Cyclic block-tridiagonal solver.
#include "linalg/cyclic.hpp"

#include <cmath>
#include <cstddef>

#include "linalg/block_products.hpp"
#include "linalg/block_tridiag.hpp"

namespace pub {

// Solves the ring system by splitting: the block-tridiagonal part is factorised once, then each
// sweep forms b minus the six coupling blocks times the previous iterate x in w and solves for the
// new iterate there. The change w - x decides between convergence, divergence and another sweep.
// When flag lies outside -2..2, a must already hold the factors of dgtfa. b stays the right-hand
// side until convergence, when it receives x.
void dcitsl(int n, int nb, int nblk, double* a, const double* c, double* b, double* x, double* w, double srtol,
            double satol, int maxit, int flag, int& ifail) {
  if (nb < 1 || nblk < 2 || static_cast<long long>(nb) * nblk != n) {
    ifail = 1;
    return;
  }
  if (flag >= -2 && flag <= 2) {
    int info = 0;
    dgtfa(nblk, nb, a, info);
    if (info != 0) {
      ifail = 1;
      return;
    }
  }
  const bool warm = flag == 2 || flag == -2 || flag == 4 || flag == -4;
  if (!warm) {
    for (int i = 0; i < n; ++i) x[i] = 0.0;
  }

  const std::size_t nb2 = static_cast<std::size_t>(nb) * static_cast<std::size_t>(nb);
  auto cb = [&](int j) { return c + nb2 * static_cast<std::size_t>(j - 1); };
  auto xk = [&](int k) { return x + static_cast<std::size_t>(nb) * static_cast<std::size_t>(k - 1); };
  auto wk = [&](int k) { return w + static_cast<std::size_t>(nb) * static_cast<std::size_t>(k - 1); };

  double d0 = 0.0, r0 = 0.0;
  int iter = 1;
  while (iter <= maxit) {
    for (int i = 0; i < n; ++i) w[i] = b[i];
    dgqmmv(nb, cb(1), xk(1), wk(nblk), -1);
    dgqmmv(nb, cb(2), xk(1), wk(nblk - 1), -1);
    dgqmmv(nb, cb(3), xk(2), wk(nblk), -1);
    dgqmmv(nb, cb(4), xk(nblk - 1), wk(1), -1);
    dgqmmv(nb, cb(5), xk(nblk), wk(2), -1);
    dgqmmv(nb, cb(6), xk(nblk), wk(1), -1);
    dgtsl(nblk, nb, a, w);

    double dmax = 0.0, ss = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = w[i] - x[i];
      if (std::fabs(d) > dmax) dmax = std::fabs(d);
      ss += d * d;
      x[i] = w[i];
    }
    const double rms = std::sqrt(ss / n);
    if (iter == 1) {
      d0 = dmax;
      r0 = rms;
    }

    if (dmax > 1000.0 * d0) break;
    // The relative test measures against sweep 1, so in that sweep it can pass only with srtol
    // above 1. With d0 = 0 it cannot pass, and the absolute test decides from sweep 2 on.
    if ((dmax < srtol * d0 && rms < srtol * r0) || (dmax < satol && rms < satol && iter > 1)) {
      ifail = -iter;
      for (int i = 0; i < n; ++i) b[i] = x[i];
      return;
    }
    ++iter;
  }
  ifail = 2;
}

}  // namespace pub
