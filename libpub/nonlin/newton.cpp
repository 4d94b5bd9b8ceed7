// Damped Newton method over the extrapolation integrator's kernels.
#include "nonlin/newton.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "integrators/exint_matrix.hpp"
#include "linalg/linsol.hpp"
#include "linalg/vecutil.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// The analytic-Jacobian routine of the flame solver: returns at once, changes nothing.
void jac(int, int, double, const double*, double*, double*, int*, int&, int*) {}

std::span<const double> vec(int n, const double* v) { return {v, static_cast<std::size_t>(n)}; }

}  // namespace

// Each scale is the larger of |y| and thresh, so a positive thresh rules out a zero divisor later.
// newit1 passes atol as thresh and rtol in the unused slot.
void smset(int n, double /*x*/, double thresh, const double* y, double* scal) {
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(y[i]);
    scal[i] = a >= thresh ? a : thresh;
  }
}

// Derives the matrix storage from iopt, checks the work arrays, then lets newit1 iterate. iopt[0]
// is the print level on entry and keeps it on success; failures overwrite it: -1 singular matrix,
// -2 too many reductions, -3 too many iterations, -8 work space, -9 user routine.
void newton(int n, ExintRight fcn, double t, double* y, double rtol, double atol, int* iopt, int lrw, double* rw,
            int liw, int* iw, double* rpar, int* ipar, int nout) {
  const int iprint = iopt[0];
  int matdes[kMatdesLen] = {};
  const int k = iopt[5] == 1 ? 1 : iopt[5] - 1;
  int l;
  switch (iopt[2]) {
    case 1: {
      const int ml = iopt[3], mu = iopt[4];
      matdes[0] = 1;
      matdes[2] = ml;
      matdes[3] = mu;
      matdes[4] = 2 * ml + mu + 1;
      matdes[5] = ml + mu + 1;
      // The ml extra rows leave room for fill-in from pivoting: n = 100 and ml = mu = 1 need 400
      // words.
      l = n * (2 * ml + mu + 1);
      break;
    }
    case 2:
      matdes[0] = 2;
      matdes[2] = iopt[3];
      matdes[3] = iopt[4];
      matdes[4] = n;
      // Three square blocks of order iopt[3] per block row: iopt[3] = 4 and iopt[4] = 25 give
      // 3*16*25 = 1200.
      l = 3 * iopt[3] * iopt[3] * iopt[4];
      break;
    case 3:
    case 4:
      matdes[0] = iopt[2];
      matdes[2] = iopt[3];
      matdes[3] = iopt[4];
      matdes[4] = iopt[5];
      // With iopt[3], iopt[4], iopt[5] = 2, 5, 4, k is 3 and l is 4*(60+30) = 360 for type 3, or
      // 4*(60+90) = 600 for type 4.
      l = iopt[3] * iopt[3] * (3 * iopt[4] * iopt[5] + (iopt[2] == 3 ? 2 : 6) * iopt[4] * k);
      break;
    default:
      matdes[0] = 0;
      matdes[2] = n;
      matdes[3] = n;
      matdes[4] = n;
      l = n * n;
      break;
  }
  matdes[1] = n;
  matdes[6] = l;
  matdes[7] = l;
  // Words 9 and 10: direct solvers, no stored preconditioner.
  matdes[8] = 0;
  matdes[9] = 0;

  // Two matrices of l words plus 10*n: n = 100 and l = 400 need 1800 reals and 200 integers. The
  // offsets passed below must fit this total; rt gets 2*n words, and whatever lies beyond goes to
  // newit1 as extra work space.
  const int minr = 2 * l + 10 * n;
  const int mini = 2 * n;
  if (iprint > 0) {
    recio::write(nout,
                 "(/1X,' **********************************',/,1X,' *  MINIMAL REQUIRED WORK-SPACE:  *',/,1X,"
                 "' *    REAL ARRAY     RW(',I6,')   *',/,1X,' *    INTEGER ARRAY  IW(',I6,')   *',/,1X,"
                 "' **********************************',/)",
                 minr, mini);
  }
  if (lrw >= minr && liw >= mini) {
    double* r = rw;
    newit1(n, l, l, fcn, jac, t, y, rtol, atol, iopt, matdes, iw, iw + n, r, r + l, r + 2 * l, r + 2 * l + n,
           r + 2 * l + 3 * n, r + 2 * l + 4 * n, r + 2 * l + 5 * n, r + 2 * l + 6 * n, r + 2 * l + 7 * n,
           r + 2 * l + 8 * n, r + 2 * l + 9 * n, rpar, ipar, nout, lrw - minr, r + minr, liw - mini, iw + mini);
  } else {
    iopt[0] = -8;
    // The two shortages are tested separately so that one run reports both.
    if (liw < mini) {
      recio::write(nout,
                   "(1X,' +++++ INTEGER WORK-SPACE EXHAUSTED +++++',/,1X,' GIVEN SPACE:',I6,'     NEEDED SPACE:',"
                   "I6)",
                   liw, mini);
    }
    if (lrw < minr) {
      recio::write(nout,
                   "(1X,' +++++ REAL WORK-SPACE EXHAUSTED +++++',/,1X,' GIVEN SPACE:',I6,'     NEEDED SPACE:',I6)",
                   lrw, minr);
    }
  }
  if (iopt[0] < 0 && iprint > 0) recio::write(nout, "(/1X,' ### ERROR CODE FROM NEWSOL :',I3,' ###',/)", iopt[0]);
}

// Each pass evaluates F and its Jacobian at yw, solves for a correction, damps it and moves yw. y
// is written only on convergence, so a failure leaves the start values there.
void newit1(int n, int ljac, int litm, ExintRight fcn, ExintJac jac, double t, double* y, double rtol, double atol,
            int* iopt, int* matdes, int* ipvt, int* iwn, double* ajac, double* aitm, double* yw, double* rt,
            double* f, double* s, double* eta, double* fv, double* w, double* yt, double* yp, double* rpar,
            int* ipar, int nout, int lrwx, double* rwx, int liwx, int* iwx) {
  static constexpr double epmach = 1.0e-10, etadif = 1.0e-6, epmin = 1.0e-10, fmin = 0.01, one = 1.0, zero = 0.0;
  static constexpr int maxiter = 150, maxred = 30, maxinner = 20;
  static constexpr double lamin = 0.001;
  const bool print = iopt[0] > 0;
  const bool detail = iopt[0] > 1;

  std::fill(iwn, iwn + n, 0);
  std::copy(y, y + n, yw);
  std::fill(eta, eta + n, etadif);
  if (print) {
    recio::write(nout, "(2X,70('-'),/,3X,'RELATIVE TOLERANCE ',1PE10.3,3X,'ABSOLUTE TOLERANCE',1PE10.3)", rtol, atol);
    recio::write(nout, "(/,1X,22X,' ****** VALUES BEFORE ITERATION ****** ',/,1(6(1X,1PE10.3)))", vec(n, y));
  }

  double bv[1] = {zero};
  int irv[1] = {0}, icv[1] = {0};
  int niter = 0, nfcn = 0, njac = 0, nfcnj = 0, ndec = 0, nsub = 0;
  auto user_failure = [&]() {
    if (print) recio::write(nout, "(1H ,' TERMINATION DUE TO ERRORS IN USER SUPPLIED ROUTINE ')");
    iopt[0] = -9;
  };
  auto singular = [&]() {
    if (print) recio::write(nout, "(1H ,' JACOBIAN MATRIX IS SINGULAR ')");
    iopt[0] = -1;
  };
  auto solve = [&](int mode, int& maxit, double* b, int& ifail) {
    ifail = 0;
    int la = litm;
    // Mode 0 follows a freshly built aitm; mode 1 solves again with the aitm and ipvt of that
    // call, so mode 0 has to come first. A positive ifail is a failure; for matrix types above 2 a
    // negative one carries the iteration count.
    linsol(mode, matdes, n, atol, rtol, maxit, fv, w, lrwx, rwx, liwx, iwx, ipvt, la, aitm, b, ifail);
    if (matdes[0] > 2 && detail) recio::write(nout, "(1H ,I4,' ITERATIONS NEEDED IN GS- METHOD')", -ifail);
  };

  for (;;) {
    if (print) {
      recio::write(nout,
                   "(/1X,' ****************  STATISTICS  ****************',/,1X,' ****  NUMBER OF ITERATIONS     "
                   "   :',I6,' ****',/,1X,' ****  FUNCTION EVALUATIONS        :',I6,' ****',/,1X,' ****  JACOBIAN "
                   "EVALUATIONS        :',I6,' ****',/,1X,' ****  FUNCTION EVAL. FOR JACOBIAN :',I6,' ****',/,1X,"
                   "' ****  DECOMPOSITIONS              :',I6,' ****',/,1X,' ****  SUBSTITUTIONS               :',"
                   "I6,' ****',/,1X,' **********************************************',/)",
                   niter, nfcn, njac, nfcnj, ndec, nsub);
    }
    ++niter;
    if (niter > maxiter) {
      if (print) recio::write(nout, "(1H ,' SOLUTION NOT OBTAINED AFTER ',I4,' ITERATIONS')", maxiter);
      iopt[0] = -3;
      return;
    }
    // s stays fixed for the whole pass, so cor0 and corj are measured on the same scale.
    smset(n, rtol, atol, yw, s);
    std::fill(iwn, iwn + n, 0);

    // ifcn goes in as a request code and comes back as a status; above 8 means the user routine
    // failed.
    int ifcn = niter == 1 ? -1 : -6;
    reslim(n, 0, 1, t, yw, fv, f, bv, irv, icv, yp, fcn, rpar, ipar, ifcn, iwn);
    if (ifcn > 8) {
      user_failure();
      return;
    }
    ifcn = 0;
    // The norm is taken now because f is overwritten by the correction further down.
    const double hk0 = ovnorm(n, f);
    if (print) recio::write(nout, "(/,1X,'   NORM OF RESIDUAL            (HK0)  :',1PE10.3)", hk0);
    ++nfcn;
    ++njac;

    jacob(iopt[1], matdes, fcn, jac, n, t, yw, yp, f, s, etadif, eta, std::sqrt(epmach), epmin, fmin, rt, fv, w, yt,
          0, 1, bv, irv, icv, nfcnj, ljac, ajac, rpar, ipar, ifcn, iwn);
    if (ifcn > 8) {
      user_failure();
      return;
    }
    ifcn = 0;

    int ierr = 0;
    itmat(matdes, n, one, ljac, ajac, s, 0, 1, bv, irv, icv, 0, 1, bv, irv, icv, litm, aitm, ierr);
    // The system is solved in scaled variables: the residual is divided by s here and the solution
    // multiplied by s afterwards.
    for (int i = 0; i < n; ++i) f[i] /= s[i];
    int maxit = maxinner, ifail = 0;
    solve(0, maxit, f, ifail);
    ++ndec;
    if (ifail > 0) {
      singular();
      return;
    }
    double* dy = f;
    for (int i = 0; i < n; ++i) dy[i] *= s[i];
    const double cor0 = wvnorm(n, dy, s);
    if (print) recio::write(nout, "(1X,'   NORM OF ORDINARY CORRECTION (COR0) :',1PE10.3)", cor0);

    double lambda = one;
    int j = 0;
    for (;;) {
      ++j;
      if (j > maxred) {
        if (print) {
          recio::write(nout, "(1H ,' NUMBER OF REDUCTIONS OF DAMPING FACTOR (',I2,') EXCEEDS MAXIMUM (',I2,')')", j,
                       maxred);
        }
        iopt[0] = -2;
        return;
      }
      // j = 1, 2, 3 give 1, 0.5, 0.25. At j = 11 lambda is about 0.00098, below lamin, so from
      // there on the first successful evaluation is accepted; maxred is exceeded only if
      // evaluations keep failing.
      lambda = std::ldexp(one, -(j - 1));
      for (int i = 0; i < n; ++i) yt[i] = yw[i] + lambda * dy[i];
      ifcn = -7;
      reslim(n, 0, 1, t, yt, fv, rt, bv, irv, icv, yp, fcn, rpar, ipar, ifcn, iwn);
      // A failed evaluation at a trial point does not end the run: the next turn tries half the
      // step.
      if (ifcn > 8) {
        ifcn = 0;
        recio::write_list(units::kListing, " ggggggg");
        continue;
      }
      ifcn = 0;
      const double hkj = ovnorm(n, rt);
      if (print) recio::write(nout, "(1X,'   NORM OF RESIDUAL            (HKJ)  :',1PE10.3)", hkj);
      for (int i = 0; i < n; ++i) rt[i] /= s[i];
      // The existing factors applied to the trial residual give the simplified correction without
      // a new Jacobian.
      solve(1, maxit, rt, ifail);
      ++nsub;
      if (ifail > 0) {
        singular();
        return;
      }
      for (int i = 0; i < n; ++i) rt[i] *= s[i];
      const double corj = wvnorm(n, rt, s);
      // A zero ordinary correction (y already solves F = 0) gives a zero simplified one.
      const double theta = cor0 > zero ? corj / cor0 : (corj > zero ? 2.0 : zero);
      if (print) {
        recio::write(nout, "(1X,'   NORM OF J-TH CORRECTION     (CORJ) :',1PE10.3)", corj);
        recio::write(nout, "(1X,'   RATIO OF CORRECTIONS        (THETA):',1PE10.3)", theta);
      }
      if (theta <= one || lambda <= lamin) break;
    }

    std::copy(yt, yt + n, yw);
    if (print) recio::write(nout, "(/,1X,'  SOLUTION ACCEPTED IN LOOP NO.:',I3)", j);
    if (detail) {
      recio::write(nout, "(/,/,1X,19X,' ****** CURRENT VALUES OF SOLUTION ****** ',/,1(6(1X,1PE10.3)))", vec(n, yw));
    }
    // cor0 and hk0 belong to the point before this step, so the returned y is one full step
    // further on. A lambda of 0.5 already fails the test, so only j = 1 can converge.
    if (cor0 <= rtol && std::fabs(lambda - one) <= epmach && hk0 <= rtol) {
      std::copy(yw, yw + n, y);
      return;
    }
  }
}

}  // namespace pub
