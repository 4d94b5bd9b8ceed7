// Right-hand sides of the sensitivity equations by forward differences.
#include <algorithm>
#include <cstddef>

#include "integrators/exint.hpp"
#include "linalg/blas.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Relative increment of a parameter; a parameter whose relative increment vanishes (zero, or
// so small that the product underflows) is moved by the increment of a unit parameter.
constexpr double kParRel = 1.0e-7;
// The sign of p carries over: p = -3 gives -3e-7, p = 0 gives 1e-7. The result is never zero, so
// it can be a divisor.
double parameter_increment(double p) {
  const double dp = p * kParRel;
  return dp != 0.0 ? dp : kParRel;
}

// Adds the parameter derivatives df/dp_k to the sensitivity parts of f.
void add_parameter_derivatives(int n, int nzv, int npar, double t, const double* y, double* f, double* wa,
                               double* bv, int* irv, int* icv, const int* konvp, ExintRight right, double* rpar,
                               int* ipar, int& ifcn, int* iwn) {
  // Block k of f starts at f + k*n; block 0 must still hold the unscaled f at the unchanged
  // parameters, since it is the base of every difference. Each parameter is put back before the
  // next one moves, so the derivatives do not mix.
  for (int k = 1; k <= npar; ++k) {
    if (konvp[k - 1] >= 1) continue;
    const double p = rpar[k - 1];
    const double dp = parameter_increment(p);
    rpar[k - 1] = p + dp;
    right(n, nzv, t, y, wa, bv, irv, icv, rpar, ipar, ifcn, iwn);
    rpar[k - 1] = p;
    double* fk = f + static_cast<std::ptrdiff_t>(k) * n;
    for (int i = 0; i < n; ++i) fk[i] += (wa[i] - f[i]) / dp;
  }
}

// Block 0 stays, as it is the base of the differences. The blocks of skipped parameters are zeroed
// too; the others are then built up by additions alone.
void clear_sensitivities(int n, int npar, double* f) {
  std::fill(f + n, f + static_cast<std::ptrdiff_t>(n) * (npar + 1), 0.0);
}

}  // namespace

// Forms J*s_k + df/dp_k for each parameter k with konvp < 1, where s_k is block k of y. J is never
// stored: its columns come from differences of right and are multiplied into all the blocks at
// once. The cost is n calls for a full matrix or ml + mu + 1 for a band, plus one per active
// parameter. yscal*eta must not vanish, because it is the increment divided by.
void rhsvg(int n, int nzv, int ldv, int next, int npar, int ldp, double t, double* y, double* f, double* wa,
           double* wb, double* bv, int* irv, int* icv, const double* yscal, const double* eta, const int* konvp,
           ExintRight right, const int* matdes, double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)ldv;
  (void)next;
  (void)ldp;
  clear_sensitivities(n, npar, f);
  const int one = 1;
  switch (matdes[0]) {
    case 0:
      for (int j = 0; j < n; ++j) {
        const double d = yscal[j] * eta[j];
        const double saved = y[j];
        y[j] = saved + d;
        right(n, nzv, t, y, wa, bv, irv, icv, rpar, ipar, ifcn, iwn);
        y[j] = saved;
        for (int i = 0; i < n; ++i) wb[i] = (wa[i] - f[i]) / d;
        for (int k = 1; k <= npar; ++k) {
          if (konvp[k - 1] >= 1) continue;
          const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(k) * n;
          const double s = y[off + j];
          daxpy_(&n, &s, wb, &one, f + off, &one);
        }
      }
      break;
    case 1: {
      const int ml = matdes[2], mu = matdes[3], mb = ml + mu + 1;
      // Columns mb apart share no row of the band, so one call serves a whole group. With ml = mu
      // = 1, group 1 moves columns 1, 4, 7, which touch rows 1-2, 3-5 and 6-8.
      for (int g = 1; g <= mb; ++g) {
        std::copy(y, y + n, wa);
        std::fill(iwn, iwn + n, 0);
        for (int j = g; j <= n; j += mb) wa[j - 1] = yscal[j - 1] * eta[j - 1] + y[j - 1];
        right(n, nzv, t, wa, wb, bv, irv, icv, rpar, ipar, ifcn, iwn);
        for (int k = 1; k <= npar; ++k) {
          if (konvp[k - 1] >= 1) continue;
          const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(k) * n;
          for (int j = g; j <= n; j += mb) {
            const double sj = y[off + j - 1];
            const double dj = wa[j - 1] - y[j - 1];  // the increment as represented
            for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) {
              f[off + i - 1] += (wb[i - 1] - f[i - 1]) * sj / dj;
            }
          }
        }
      }
      break;
    }
    default:
      recio::stop(recio::kExitFault);
  }
  add_parameter_derivatives(n, nzv, npar, t, y, f, wa, bv, irv, icv, konvp, right, rpar, ipar, ifcn, iwn);
}

// Same sum as rhsvg, but with one call of right per column whatever the matrix type, so it needs
// no band structure. y is changed in place and each component is restored from its saved copy.
void orhsvg(int n, int nzv, int ldv, int next, int npar, int ldp, double t, double* y, double* f, double* wa,
            double* wb, double* bv, int* irv, int* icv, const double* yscal, const double* eta, const int* konvp,
            ExintRight right, const int* matdes, double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)ldv;
  (void)next;
  (void)ldp;
  (void)matdes;
  clear_sensitivities(n, npar, f);
  for (int j = 0; j < n; ++j) {
    const double d = yscal[j] * eta[j];
    const double saved = y[j];
    y[j] = saved + d;
    right(n, nzv, t, y, wa, bv, irv, icv, rpar, ipar, ifcn, iwn);
    y[j] = saved;
    for (int i = 0; i < n; ++i) wb[i] = (wa[i] - f[i]) / d;
    for (int k = 1; k <= npar; ++k) {
      if (konvp[k - 1] >= 1) continue;
      const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(k) * n;
      for (int i = 0; i < n; ++i) f[off + i] += y[off + j] * wb[i];
    }
  }
  add_parameter_derivatives(n, nzv, npar, t, y, f, wa, bv, irv, icv, konvp, right, rpar, ipar, ifcn, iwn);
}

}  // namespace pub
