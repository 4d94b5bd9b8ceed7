// Simplified Newton correction for sub-steps whose variable part of B has moved.
#include <cmath>

#include "integrators/exint.hpp"
#include "linalg/linsol.hpp"
#include "recio/recio.hpp"

namespace pub {

// Solves (B1 - g*J)*dz = r without a new factorisation, using the stored factors of A0 = B0 - g*J,
// where bv holds B0 and bvo holds B1. Each pass turns the last correction del into A0^-1*(B0 -
// B1)*del and adds it to dz. On entry dz must be the solution with the old factors and del a copy
// of it. With itfail 0 or 1 dz is usable; from 2 on it may be a partial sum, so the caller must
// build its right side again.
void iter2(int n, int nzv, int nzvx, int litm, int koh, double* aitm, const double* bv, const double* bvo,
           double* dz, const double* yscal, double* del, double* wb, double* wd, int leftrw, double* rwf,
           int leftiw, int* iwf, const int* iopt, int* ipvt, const int* irv, const int* icv, double rtol,
           const double* atol, double srtol, double satol, int& itfail, double& theta, double& delta, int iest,
           double fnh, int* matdes, int& iter, int itopt) {
  (void)nzvx;
  (void)koh;
  (void)atol;
  (void)fnh;
  ExintState& st = exint_state();
  const int unit = st.unit;
  const int print = iopt[ExintOpt::kPrint - 1];
  const int limit = 2 * itopt;
  const double delmx = iest == 1 ? 0.25 : 0.5;
  const double thtmx = iest == 1 ? 0.25 : 0.5;
  const double tol = 0.1 * rtol;
  iter = 1;
  theta = 0.0;
  delta = 0.0;
  if (print > 4 && iest == 1) recio::write(unit, "(10X,' ####       ITER           ERROR      ####')");
  // wb is the correction in unscaled units, as the B entries need it. It also serves linsol as
  // work space, so it is refilled from del after each solve.
  for (int i = 0; i < n; ++i) wb[i] = del[i] * yscal[i];
  int la = litm;
  for (;;) {
    // (B0 - B1) times the previous correction, scaled
    for (int i = 0; i < n; ++i) del[i] = 0.0;
    for (int l = 0; l < nzv; ++l) {
      const int i = irv[l], j = icv[l];
      if (i < 1 || i > n || j < 1 || j > n) continue;
      del[i - 1] += (bv[l] - bvo[l]) * wb[j - 1];
    }
    for (int i = 0; i < n; ++i) del[i] /= yscal[i];

    int maxit = 100;
    int ifail = 0;
    linsol(1, matdes, n, satol, srtol, maxit, wd, wb, leftrw, rwf, leftiw, iwf, ipvt, la, aitm, del, ifail);
    if (matdes[0] > 2 && print > 2) recio::write(unit, "(1H ,I4,' ITERATIONS NEEDED IN GS- METHOD')", ifail);
    if (ifail > 0) {
      itfail = 6;
      return;
    }
    st.itera += 1;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) ss += del[i] * del[i];
    const double dn = std::sqrt(ss / n);

    if (iter == 1) {
      if (dn > delmx) {
        itfail = 2;
        return;
      }
      delta = dn;
    } else if (iter == 2) {
      theta = dn / delta;
      if (theta > thtmx) {
        itfail = 3;
        return;
      }
      // Predicts whether about itopt more passes will do. With rtol = 1e-3, itopt = 2 and delta =
      // 0.1, theta = 0.1 gives 1e-5 <= 1e-4 and goes on; theta = 0.25 gives 3.9e-4 and stops.
      if (iest != 0 && std::pow(theta, itopt + 2) * delta > tol) {
        itfail = 4;
        return;
      }
    }
    if (print > 4 && iest == 1) recio::write(unit, "(10X,' ####      ',I4,7X,D12.4,'    ####')", iter, dn);

    if (dn <= tol) {
      for (int i = 0; i < n; ++i) dz[i] += del[i];
      itfail = (iest == 1 && iter > itopt) ? 1 : 0;
      return;
    }
    iter += 1;
    for (int i = 0; i < n; ++i) {
      dz[i] += del[i];
      wb[i] = del[i] * yscal[i];
    }
    if (iter > limit) {
      itfail = 5;
      return;
    }
  }
}

}  // namespace pub
