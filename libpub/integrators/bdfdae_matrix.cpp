// Iteration matrix of the DAE integrator (difference quotients or jac, dense or banded), the
// solve with its factors, and the consistent initial derivative.
#include <algorithm>
#include <cmath>

#include "integrators/bdfdae.hpp"
#include "integrators/bdfdae_corrector.hpp"
#include "linalg/linpac.hpp"
#include "linalg/views.hpp"

namespace pub {

namespace {

// Difference increment for component i: sqrt(uround)-relative, signed like H*YPRIME(i), and
// rounded to the increment actually representable at Y(i).
double increment(double squr, double y, double yp, double h, double wt) {
  // The weight is one of the candidates so that a component with Y(i) and H*YPRIME(i) both zero
  // still gets a nonzero increment to divide by.
  double del = squr * std::max({std::abs(y), std::abs(h * yp), std::abs(wt)});
  if (h * yp < 0.0) del = -del;
  return (y + del) - y;
}

}  // namespace

// DELTA must hold the residual at the unperturbed point, since it is the base of every quotient; E
// is overwritten. A negative IRES returns at once with Y and YPRIME still perturbed and no
// factors, so callers rebuild both from PHI. IER nonzero means the factorisation met a zero pivot
// and solve must not follow.
void njac(int neq, double x, double* y, double* yprime, const double* delta, double cj, double h, int& ier,
          const double* wt, double* e, double* wm, int* iwm, BdfdaeRes res, int& ires, double uround, double* rpar,
          int* ipar) {
  BdfdaeState& st = bdfdae_state();
  Vec1<double> Y(y), YP(yprime), E(e), WM(wm);
  Vec1<const double> DEL(delta), WT(wt);
  Vec1<int> IWM(iwm);
  const int npd = st.nwm(1);
  const int ml = IWM(st.nwm(3)), mu = IWM(st.nwm(4)), mtype = IWM(st.nwm(6));
  int* ipvt = iwm + (st.nwm(12) - 1);
  double* pd = wm + (npd - 1);
  // The band storage has ML rows more than the band itself, which dgbfa fills when it interchanges
  // rows: ML = MU = 1 gives 4 rows per column.
  const int meband = 2 * ml + mu + 1;

  ier = 0;
  switch (mtype) {
    case 3:
      return;
    case 4:
      std::fill(pd, pd + static_cast<std::ptrdiff_t>(meband) * neq, 0.0);
      jac(x, y, yprime, pd, cj, rpar, ipar);
      dgbfa(pd, meband, neq, ml, mu, ipvt, ier);
      return;
    case 2: {
      ires = 0;
      const double squr = std::sqrt(uround);
      Mat1<double> PD(pd, neq);
      for (int i = 1; i <= neq; ++i) {
        const double del = increment(squr, Y(i), YP(i), h, WT(i));
        const double ysave = Y(i), ypsave = YP(i);
        // Y and YPRIME move together, the latter by CJ times as much, so a single residual yields
        // the whole column of dG/dy + CJ*dG/dy'.
        Y(i) += del;
        YP(i) += cj * del;
        res(x, y, yprime, e, ires, rpar, ipar);
        if (ires < 0) return;
        const double delinv = 1.0 / del;
        for (int l = 1; l <= neq; ++l) PD(l, i) = (E(l) - DEL(l)) * delinv;
        Y(i) = ysave;
        YP(i) = ypsave;
      }
      dgefa(pd, neq, neq, ipvt, ier);
      return;
    }
    case 5: {
      // Columns MBAND apart touch no common row, so one residual serves a whole group of them.
      // With NEQ = 10 and ML = MU = 1, MBAND is 3 and three residuals replace ten.
      const int mband = ml + mu + 1;
      const int mba = std::min(mband, neq);
      const int meb1 = meband - 1;
      // Room for the largest group: MSAVE values of Y, then MSAVE of YPRIME, from position nwm(2)
      // of WM. NEQ = 10 and MBAND = 3 give 4 each.
      const int msave = neq / mband + 1;
      const int isave = st.nwm(2) - 1;
      const int ipsave = isave + msave;
      ires = 0;
      const double squr = std::sqrt(uround);
      for (int j = 1; j <= mba; ++j) {
        for (int n = j; n <= neq; n += mband) {
          const int k = (n - j) / mband + 1;
          WM(isave + k) = Y(n);
          WM(ipsave + k) = YP(n);
          const double del = increment(squr, Y(n), YP(n), h, WT(n));
          Y(n) += del;
          YP(n) += cj * del;
        }
        res(x, y, yprime, e, ires, rpar, ipar);
        if (ires < 0) return;
        for (int n = j; n <= neq; n += mband) {
          const int k = (n - j) / mband + 1;
          // Restoring comes before the increment is recomputed: the same inputs then give exactly
          // the increment used in the perturbation.
          Y(n) = WM(isave + k);
          YP(n) = WM(ipsave + k);
          const double del = increment(squr, Y(n), YP(n), h, WT(n));
          const double delinv = 1.0 / del;
          const int i1 = std::max(1, n - mu), i2 = std::min(neq, n + ml);
          // Entry (i, n) lies in row i - n + ML + MU + 1 of column n. For ML = MU = 1 and i = n =
          // 2 the offset is 2*3 - 1 + 2 = 7, row 3 of the second column of four.
          for (int i = i1; i <= i2; ++i) WM(npd - 1 + n * meb1 - ml + i) = (E(i) - DEL(i)) * delinv;
        }
      }
      dgbfa(pd, meband, neq, ml, mu, ipvt, ier);
      return;
    }
    default:
      std::fill(pd, pd + static_cast<std::ptrdiff_t>(neq) * neq, 0.0);
      jac(x, y, yprime, pd, cj, rpar, ipar);
      dgefa(pd, neq, neq, ipvt, ier);
      return;
  }
}

// Needs the factors and pivots of an earlier njac with the same matrix type and bandwidths; type 3
// leaves DELTA as it is.
void solve(int neq, double* delta, const double* wm, const int* iwm) {
  BdfdaeState& st = bdfdae_state();
  Vec1<const int> IWM(iwm);
  const int mtype = IWM(st.nwm(6));
  const int ml = IWM(st.nwm(3)), mu = IWM(st.nwm(4));
  const int* ipvt = iwm + (st.nwm(12) - 1);
  const double* pd = wm + (st.nwm(1) - 1);
  if (mtype == 3) return;
  if (mtype == 4 || mtype == 5) {
    dgbsl(pd, 2 * ml + mu + 1, neq, ml, mu, ipvt, delta, 0);
  } else {
    dgesl(pd, neq, neq, ipvt, delta, 0);
  }
}

namespace {

using bdfdae_detail::CorrectorTest;
using bdfdae_detail::corrector_test;

constexpr double kDamp = 0.75;  // damping of the Newton corrections
constexpr int kInitMaxit = 10;  // Newton iterations per try
constexpr int kMjac = 5;        // iterations between new matrices

}  // namespace

// On success Y and YPRIME hold the values of the accepted trial step and H the size that worked.
// On failure both are put back from columns 1 and 2 of PHI, which serve as the backup here.
void inider(double x, double* y, double* yprime, int neq, BdfdaeRes res, double& h, const double* wt, int& idid,
            double* rpar, int* ipar, double* phi, double* delta, double* e, double* wm, int* iwm, double hmin,
            double uround, int nonneg) {
  BdfdaeState& st = bdfdae_state();
  Vec1<double> Y(y), YP(yprime), DEL(delta), E(e);
  Vec1<int> IWM(iwm);
  Mat1<double> PHI(phi, neq);
  const int nre = st.nwm(8), nje = st.nwm(9);

  idid = bdfdae_code::kStep;
  const double ynorm = vnorm(neq, y, wt);
  for (int i = 1; i <= neq; ++i) {
    PHI(i, 1) = Y(i);
    PHI(i, 2) = YP(i);
  }
  int nef = 0, ncf = 0, nsf = 0, ier = 0;

  for (;;) {  // one try with step H
    const double cj = 1.0 / h;
    const double xnew = x + h;
    // From here on Y = PHI(.,1) + H*YPRIME holds, because each later change of Y by d changes
    // YPRIME by CJ*d = d/H.
    for (int i = 1; i <= neq; ++i) Y(i) += h * YP(i);
    int jcalc = -1, m = 0, ires = 0;
    double s = 0.0, oldnrm = 0.0, err = 0.0;
    bool converged = false;
    for (;;) {
      IWM(nre) += 1;
      ires = 0;
      res(xnew, y, yprime, delta, ires, rpar, ipar);
      if (ires < 0) break;
      if (jcalc == -1) {
        IWM(nje) += 1;
        jcalc = 0;
        njac(neq, xnew, y, yprime, delta, cj, h, ier, wt, e, wm, iwm, res, ires, uround, rpar, ipar);
        // With so large a factor the first correction passes the rate test only below 3.3e-7;
        // later ones use a measured rate.
        s = 1.0e6;
        if (ires < 0 || ier != 0) break;
        nsf = 0;
      }
      for (int i = 1; i <= neq; ++i) DEL(i) *= kDamp;
      solve(neq, delta, wm, iwm);
      for (int i = 1; i <= neq; ++i) {
        Y(i) -= DEL(i);
        YP(i) -= cj * DEL(i);
      }
      const CorrectorTest test = corrector_test(vnorm(neq, delta, wt), ynorm, uround, m, oldnrm, s);
      if (test == CorrectorTest::Converged) {
        converged = true;
        break;
      }
      if (test == CorrectorTest::Diverging) break;
      m += 1;
      if (m >= kInitMaxit) break;
      // The matrix is renewed after the fifth correction; the tenth ends the try first, so a try
      // forms at most two.
      if (m % kMjac == 0) jcalc = -1;
    }

    bool errtest = false;
    if (converged) {
      if (nonneg != 0) {
        // DELTA takes the negative parts of Y. If their norm is at most 0.33 they are subtracted,
        // which sets those components to zero; otherwise the try counts as a convergence failure.
        for (int i = 1; i <= neq; ++i) DEL(i) = std::min(Y(i), 0.0);
        if (vnorm(neq, delta, wt) > 0.33) {
          converged = false;
        } else {
          for (int i = 1; i <= neq; ++i) {
            Y(i) -= DEL(i);
            YP(i) -= cj * DEL(i);
          }
        }
      }
      if (converged) {
        // Converging is not enough: the change of Y over the step must also stay within the error
        // weights.
        for (int i = 1; i <= neq; ++i) E(i) = Y(i) - PHI(i, 1);
        err = vnorm(neq, e, wt);
        if (err <= 1.0) return;
        errtest = true;
      }
    }

    for (int i = 1; i <= neq; ++i) {
      Y(i) = PHI(i, 1);
      YP(i) = PHI(i, 2);
    }
    if (errtest) {
      // An error of 4 gives r = 0.9/8.0001, about 0.11, so H shrinks to a ninth; the cut is never
      // below a tenth.
      const double r = 0.9 / (2.0 * err + 0.0001);
      h *= std::max(0.1, std::min(0.5, r));
      if (std::abs(h) < hmin) {
        idid = bdfdae_code::kInitialYprime;
        return;
      }
      nef += 1;
      if (nef >= 10) {
        idid = bdfdae_code::kInitialYprime;
        return;
      }
    } else if (ier != 0) {
      // njac's success clears this count, so it measures singular matrices without a usable one
      // between them.
      nsf += 1;
      h *= 0.25;
      if (nsf >= 3 || std::abs(h) < hmin) {
        idid = bdfdae_code::kInitialYprime;
        return;
      }
    } else {
      // IRES = -1 and a diverging or slow iteration share the quarter-step retry; IRES <= -2 ends
      // at once.
      if (ires <= -2) {
        idid = bdfdae_code::kInitialYprime;
        return;
      }
      ncf += 1;
      h *= 0.25;
      if (ncf >= 10 || std::abs(h) < hmin) {
        idid = bdfdae_code::kInitialYprime;
        return;
      }
    }
  }
}

}  // namespace pub
