// Forward parameter sensitivities of the DAE integrator: after the state corrector has
// converged, the linear corrector equation of each sensitivity is solved once with the
// iteration matrix of the states.
#include <cmath>

#include "integrators/bdfdae.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"

namespace pub {

// RPAR(J) is put back on both exits, since res reads the same array in later calls. COL is left
// untouched when IRES is negative.
void dfdpj(double x, double* y, double* yprime, int neq, double* dtem, int j, const double* g0, double* col,
           double* rpar, int* ipar, double uround, int& ires, BdfdaeRes res) {
  Vec1<double> RPAR(rpar);
  const double p = RPAR(j);
  // The increment is relative to the parameter and takes its sign; a zero parameter gets
  // sqrt(UROUND) itself, so the quotient stays defined.
  double del = std::sqrt(uround);
  if (p != 0.0) del *= p;
  RPAR(j) = p + del;
  ires = 0;
  res(x, y, yprime, dtem, ires, rpar, ipar);
  if (ires < 0) {
    RPAR(j) = p;
    return;
  }
  const double delinv = 1.0 / del;
  for (int i = 0; i < neq; ++i) col[i] = (dtem[i] - g0[i]) * delinv;
  RPAR(j) = p;
}

// Column 1 of DELTA must hold the residual at the present point on entry; the right-hand sides go
// to columns 2 to NP+1.
void drhss(double x, double* y, double* yprime, int neq, int neqt, double* e, double* delta, double* dtem,
           double* wm, double* emat, int* iswork, double* rpar, int* ipar, double cj, int* iwm, double uround,
           int& ires, BdfdaeRes res) {
  (void)e, (void)wm, (void)iwm;
  BdfdaeState& st = bdfdae_state();
  const int np = st.sena(5);
  Mat1<double> DEL(delta, neq);
  Vec1<double> Y(y), YP(yprime), EMAT(emat);
  Vec1<int> ISW(iswork);
  for (int j = 1; j <= np; ++j)
    for (int i = 1; i <= neq; ++i) DEL(i, j + 1) = 0.0;
  for (int j = 1; j <= np; ++j) {
    dfdpj(x, y, yprime, neq, dtem, j, delta, DEL.ptr(1, j + 1), rpar, ipar, uround, ires, res);
    if (ires < 0) return;
  }
  const int form = st.sena(1);
  // Here dG/dy' counts as the identity in the rows after sena(2) and as zero in the rows up to it.
  if (form <= 1) {
    for (int j = 1; j <= np; ++j)
      for (int i = st.sena(2) + 1; i <= neq; ++i) DEL(i, j + 1) += YP(neq * j + i) - cj * Y(neq * j + i);
  } else if (form == 2) {
    int& nnz = st.sena(6);
    udfdyp(neq, neqt, x, y, yprime, emat, iswork, nnz, rpar, ipar);
    for (int j = 1; j <= np; ++j)
      for (int k = 1; k <= nnz; ++k) {
        // Entry k is a 1-based row and column pair in ISWORK with its value in EMAT: k = 3 reads
        // ISW(5) and ISW(6).
        const int r = ISW(2 * k - 1), c = ISW(2 * k);
        DEL(r, j + 1) += EMAT(k) * (YP(neq * j + c) - cj * Y(neq * j + c));
      }
  } else {
    recio::stop(recio::kExitFault);
  }
}

void sensit(double x, double* y, double* yprime, int neq, int neqt, double* e, double* delta, double* dtem,
            double* wm, double* emat, int* iswork, double* rpar, int* ipar, double cj, int* iwm, double uround,
            int& ires, BdfdaeRes res) {
  BdfdaeState& st = bdfdae_state();
  const int np = st.sena(5);
  drhss(x, y, yprime, neq, neqt, e, delta, dtem, wm, emat, iswork, rpar, ipar, cj, iwm, uround, ires, res);
  if (ires < 0) return;
  Mat1<double> DEL(delta, neq);
  Vec1<double> Y(y), YP(yprime), E(e);
  // The equations are linear and share the factors already in WM, so one solve per column
  // suffices.
  for (int j = 1; j <= np; ++j) solve(neq, DEL.ptr(1, j + 1), wm, iwm);
  for (int i = 1; i <= neq; ++i)
    for (int j = 1; j <= np; ++j) {
      const int m = neq * j + i;
      const double d = DEL(i, j + 1);
      // The new sensitivity is -d, and DELTA becomes predicted minus new. A predicted 2 with d =
      // -2.5 gives DELTA = -0.5 and Y = 2.5; E then rises by 0.5 and YPRIME by 0.5*CJ. DELTA must
      // be formed before Y is overwritten.
      DEL(i, j + 1) = Y(m) + d;
      Y(m) = -d;
      E(m) -= DEL(i, j + 1);
      YP(m) -= cj * DEL(i, j + 1);
    }
}

}  // namespace pub
