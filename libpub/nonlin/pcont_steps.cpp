// Working stages of the continuation: corrector, starting point, tangent, step length,
// convergence quality, zero finder and machine precision.
#include <algorithm>
#include <cmath>

#include "linalg/blas.hpp"
#include "linalg/views.hpp"
#include "nonlin/pcont.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Carries out the numerical stages around a curve point: correction, first point, tangent, step
// length, quality rating and zero search. corect calls the linear solver repeatedly and leaves its
// step count in iwork(28) and last step size in stepx. coqual rates these against the correction
// distance rwork(15), and setstp uses the rating in rwork(23) for the next length. start chains
// corect and coqual itself. With iwork(4) = 2 the corrector and tangent reuse existing factors, so
// a factoring call must come first. root keeps its state apart from the work arrays.
double norm2(int n, const double* v) {
  const int one = 1;
  return dnrm2_(&n, v, &one);
}

int index_of_max(int n, const double* v) {
  const int one = 1;
  return idamax_(&n, v, &one);
}

}  // namespace

// Repeats x := x - wk, where wk is the solver's answer to the current residual, until an
// acceptance test holds. xr is changed in place and is not restored on failure. icrit loosens the
// divergence checks: 0 applies both, 1 drops the one on step size, 2 drops both. ierror 4 means
// divergence, 5 that the steps ran out.
void corect(PcDf df, double* fpar, PcFx fx, int& ierror, int ihold, int* ipar, int* iwork, int nvar, double* rwork,
            double& stepx, double* wk_, double* xr_, int lrw, int liw, int icrit, PcSolver slname) {
  static constexpr double eight = 8.0, half = 0.5, onefiv = 1.05, two = 2.0, zero = 0.0;
  Vec1<int> iw(iwork);
  Vec1<double> rw(rwork), wk(wk_), xr(xr_);
  const int lunit = iw(8), iprint = iw(7);
  const double abserr = rw(1), relerr = rw(2);
  ierror = 0;
  iw(28) = 0;
  stepx = zero;
  // Reused factors converge more slowly, so twice as many steps are allowed.
  const int maxstp = iw(4) != 0 ? 2 * iw(17) : iw(17);
  const double tlstep = eight * rw(8);
  const double c = xr(ihold);
  const int neqn = nvar - 1;

  auto residual = [&]() {
    iw(22) += 1;
    fx(nvar, fpar, ipar, xr_, wk_, ierror);
    if (ierror != 0) {
      recio::write_list(lunit, "CORECT - Error flag from user function routine.");
      return false;
    }
    // The last equation holds x(ihold) at its entry value c; it is left out of fnrm, which covers
    // the first neqn rows.
    wk(nvar) = xr(ihold) - c;
    return true;
  };
  auto residual_line = [&](int step, double fnrm) {
    if (iprint > 1) {
      recio::write(lunit, "(' CORECT - Residual ',I6,'=',G14.6,' I=',I6)", step, fnrm, index_of_max(nvar, wk_));
    }
  };

  if (!residual()) return;
  double fnrm = norm2(neqn, wk_);
  residual_line(0, fnrm);
  // A point that is already good is returned unchanged, with iw(28) = 0 and stepx = 0.
  if (fnrm <= half * abserr) return;

  for (int i = 1; i <= maxstp; ++i) {
    iw(28) = i;
    // The first step may up to about double the residual, later ones may raise it by about 5
    // percent before it counts as divergence.
    const double factor = i == 1 ? two : onefiv;
    // Mode 0 factors at each step, mode 2 never does. Mode 1 factors at steps 1 and iw(17): with
    // iw(17) = 10, steps 2 to 9 and 11 to 20 reuse factors.
    const int job = (iw(4) == 2 || (iw(4) == 1 && i != 1 && i != iw(17))) ? 1 : 0;
    double det = 0.0;
    slname(det, fx, df, fpar, ierror, ihold, ipar, iwork, liw, job, nvar, rwork, lrw, xr_, wk_);
    if (ierror != 0) {
      recio::write(lunit, "(' CORECT - Error flag=',I6,' from solver.')", ierror);
      return;
    }
    for (int j = 1; j <= nvar; ++j) xr(j) -= wk(j);
    const double stepxo = stepx;
    const int imax = index_of_max(nvar, wk_);
    stepx = std::fabs(wk(imax));
    const double xnrm = norm2(nvar, xr_);
    if (!residual()) return;
    const double fnrmo = fnrm;
    fnrm = norm2(neqn, wk_);
    if (iprint > 1) recio::write(lunit, "(' CORECT - Step     ',I6,15X,G14.6,' I=',I6)", i, stepx, imax);
    residual_line(i, fnrm);

    const double test = relerr * xnrm + abserr;
    if (fnrm <= abserr && stepx <= test) return;
    // At rounding level further steps gain nothing, so a tiny residual or a tiny step is accepted
    // alone.
    if (fnrm <= tlstep) return;
    if (stepx <= tlstep) return;
    // From step 2 on, two small values in a row of one measure make up for the other being up to
    // eight times its limit.
    if (i >= 2 && fnrmo + fnrm <= abserr && stepx <= eight * test) return;
    if (i >= 2 && fnrm <= eight * abserr && stepxo + stepx <= test) return;

    if (i >= 2 && icrit <= 0 && stepx > factor * stepxo + abserr) {
      ierror = 4;
      if (iprint > 1) recio::write_list(lunit, "CORECT - Size of correction not decreasing.");
      return;
    }
    if (icrit <= 1 && fnrm >= factor * fnrmo + abserr) {
      ierror = 4;
      if (iprint > 1) recio::write_list(lunit, "CORECT - Residual is not decreasing.");
      return;
    }
  }
  ierror = 5;
  if (iprint > 1) recio::write_list(lunit, "CORECT - Convergence too slow.");
}

// Tries corect with ever more costly settings, each time from the same saved point. For each value
// of iw(4) it runs icrit 1, then 2, and then lowers iw(4) by one. Starting from iw(4) = 2 this
// gives up to six tries, from 0 two.
void start(PcDf df, double* fpar, PcFx fx, int& ierror, int* ipar, int ipc, int* iwork, int iprint, int liw,
           int lunit, int lrw, int nvar, double* rwork, double* tan, double* wk, double* xp, double* xc, double* xr,
           PcSolver slname) {
  static constexpr double one = 1.0, zero = 0.0;
  Vec1<int> iw(iwork);
  Vec1<double> rw(rwork);
  ierror = 0;
  if (iw(4) == 2) {
    double det = 0.0;
    // Mode 2 never factors inside corect, so the factors have to be made here first.
    slname(det, fx, df, fpar, ierror, ipc, ipar, iwork, liw, 2, nvar, rwork, lrw, xr, wk);
    rw(17) = det;
    if (ierror != 0) {
      recio::write_list(lunit, "START  - Could not factor initial jacobian.");
      return;
    }
  }
  if (iprint > 1) recio::write(lunit, "(' START  - Correct initial point, fixing index ',I5)", ipc);
  for (int j = 0; j < nvar; ++j) {
    tan[j] = zero;
    xp[j] = xr[j];
  }
  tan[ipc - 1] = one;
  const int jac_mode = iw(4);
  int icrit = 1;
  double stepx = zero;
  for (;;) {
    // A failed try has moved xr, so go back to the saved start.
    for (int j = 0; j < nvar; ++j) xr[j] = xp[j];
    corect(df, fpar, fx, ierror, ipc, ipar, iwork, nvar, rwork, stepx, wk, xr, lrw, liw, icrit, slname);
    iw(25) += iw(28);
    if (ierror == 0) break;
    if (icrit == 1) {
      if (iprint > 0) recio::write_list(lunit, "START -  Retry starting point correction");
      icrit = 2;
    } else {
      icrit = 1;
      if (iw(4) < 1) break;
      iw(4) -= 1;
      ierror = 0;
      if (iprint > 0) recio::write(lunit, "(' START  - Retrying starting point with IWORK(4)=',I6)", iw(4));
    }
  }
  // The lowered mode was only for the retries; the caller's setting is put back on success and on
  // failure.
  iw(4) = jac_mode;
  if (ierror != 0) {
    recio::write_list(lunit, "START  - Starting point correction failed.");
    return;
  }
  double big = zero;
  for (int j = 0; j < nvar; ++j) big = std::max(big, std::fabs(xp[j] - xr[j]));
  // Largest component of the total correction. It must be stored before coqual, which reads it.
  rw(15) = big;
  for (int j = 0; j < nvar; ++j) {
    xp[j] = xr[j];
    xc[j] = xr[j];
  }
  coqual(stepx, iwork, liw, rwork, lrw);
  rw(14) = rw(13);
  iw(27) += 1;
  iw(10) = 1;
  iw(1) = 1;
}

// Solves with the right side (0,...,0,1): the zero rows make the result a null vector of the
// Jacobian, and the unit row sets its component ipc to 1. After scaling that component is still
// positive, so any choice of direction is left to the caller. With iw(4) = 2 the solvers above
// only back-solve and leave det as passed in.
void tangnt(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork, int nvar,
            double* rwork, double* tan, double* xr, int liw, int lrw, PcSolver slname) {
  Vec1<int> iw(iwork);
  for (int j = 0; j < nvar; ++j) tan[j] = 0.0;
  tan[nvar - 1] = 1.0;
  const int job = iw(4) == 2 ? 1 : 0;
  slname(det, fx, df, fpar, ierror, ipc, ipar, iwork, liw, job, nvar, rwork, lrw, xr, tan);
  if (ierror != 0) return;
  const double tnorm = norm2(nvar, tan);
  if (tnorm == 0.0) {
    ierror = 6;
    return;
  }
  for (int j = 0; j < nvar; ++j) tan[j] /= tnorm;
}

// Starts from the largest allowed growth, replaces it by a curvature-based length when a
// correction distance is known, and then applies the limits. rw(21) and rw(20) are divisors and
// must not be zero.
void setstp(double& htan, int* iwork, int /*liw*/, int /*lrw*/, double* rwork) {
  static constexpr double half = 0.5, hundth = 0.01, thouth = 0.001, two = 2.0, one = 1.0, zero = 0.0;
  Vec1<int> iw(iwork);
  Vec1<double> rw(rwork);
  rw(11) = std::max(rw(10), rw(11));
  double curvo = rw(16);
  // Curvature estimate: the chord between two unit vectors at angle rw(11), divided by the step
  // length rw(21).
  const double curv = two * std::fabs(std::sin(rw(11) * half)) / rw(21);
  rw(16) = curv;
  // With no earlier curvature the extrapolation below adds nothing.
  if (curvo == zero) curvo = curv;
  double curvn = curv;
  if (rw(22) != zero) curvn = curv + (curv - curvo) * rw(21) / (rw(21) + rw(22));
  htan = rw(20) * rw(21);
  recio::write_list(units::kListing, htan, "htan1");
  if (rw(15) != zero) {
    recio::write_list(units::kListing, rw(23), rw(15), rw(21));
    double temp = std::max(hundth * rw(21), rw(23) * rw(15));
    recio::write_list(units::kListing, temp, "temp");
    temp = std::min(temp, rw(21));
    recio::write_list(units::kListing, temp, "temp");
    const double c = std::max({hundth / rw(21), thouth, curvn});
    // Solves c*h*h/2 = temp, the departure of a curve of curvature c from its tangent. With temp =
    // 0.02 and c = 0.01, h = sqrt(4) = 2.
    htan = std::sqrt(two * temp / c);
    recio::write_list(units::kListing, htan, "htan2");
  }
  if (iw(18) > 0) {
    htan = std::min(htan, half * (rw(20) - one) * rw(21));
    recio::write_list(units::kListing, htan, "htan3");
  }
  if (iw(3) != 1) {
    htan = htan * (one + half * htan * (one - rw(25) / rw(24)) / rw(21));
    recio::write_list(units::kListing, htan, "htan4");
  }
  // The order of the limits decides conflicts: first the ratio to the last step, then the minimum
  // rw(3), and the maximum rw(4) has the last word.
  htan = std::max(htan, rw(21) / rw(20));
  recio::write_list(units::kListing, htan, "htan5");
  htan = std::min(htan, rw(21) * rw(20));
  recio::write_list(units::kListing, htan, "htan6");
  htan = std::max(htan, rw(3));
  recio::write_list(units::kListing, htan, "htan7");
  htan = std::min(htan, rw(4));
  recio::write_list(units::kListing, htan, "htan7");
}

// Maps the last corrector run to a factor from 1/8 (poor) to 8 (very good), with 1 when it took
// exactly modcor steps. Needs iw(28) from corect and the total correction in rw(15).
void coqual(double stepx, int* iwork, int /*liw*/, double* rwork, int /*lrw*/) {
  static constexpr double eight = 8.0, one = 1.0, thgie = 0.125;
  Vec1<int> iw(iwork);
  Vec1<double> rw(rwork);
  const int k = iw(28);
  const double c = rw(15);
  double qual;
  const int modcor = iw(4) == 0 ? (iw(17) - 1) / 2 : iw(17);
  const int maxstp = iw(4) != 0 ? 2 * iw(17) : iw(17);
  if (k < 2 || c <= eight * rw(8)) {
    qual = eight;
  } else if (k == modcor) {
    qual = one;
  } else if (k >= maxstp) {
    qual = thgie;
  } else if (stepx <= 0.0) {
    // The last correction vanished: as fast as it gets (keeps the ratios below finite).
    qual = eight;
  } else if (iw(4) == 0) {
    // k is at least 2 here, so the divisor is at least 1. With stepx/c = 1/8 and k = 3 the
    // exponent is 1/3 and base = 0.5; for modcor = 4, p is 1 and qual = 3.5/3, about 1.17.
    const double base = std::pow(stepx / c, one / static_cast<double>((1 << (k - 1)) - 1));
    const int e = k - modcor;
    const double pw = e >= 0 ? static_cast<double>(1 << e) : 0.0;
    const double p = std::pow(base, pw);
    qual = (one + base + one / base) / (one / p + one + p);
  } else {
    // r8 is the ratio at which the power below would reach 8, so extreme ratios are settled before
    // pow. With k = 6 and modcor = 11, r8 = 1/8 and qual = 1/rat: rat = 0.25 gives 4, rat = 0.05
    // gives 8.
    const double r8 = std::pow(eight, static_cast<double>(k - 1) / static_cast<double>(k - modcor));
    const double rat = stepx / c;
    auto beyond = [&](double r) { return (k < modcor && r < r8) || (k > modcor && r > r8); };
    if (beyond(rat)) {
      qual = eight;
    } else if (beyond(one / rat)) {
      qual = thgie;
    } else {
      qual = std::pow(rat, static_cast<double>(k - modcor) / static_cast<double>(k - 1));
    }
  }
  if (!(qual >= thgie)) qual = thgie;  // also catches a value that does not compare
  qual = std::min(qual, eight);
  rw(23) = qual;
  if (iw(7) > 2) recio::write(iw(8), "(' COQUAL - Corrector convergence quality factor=',G14.6)", qual);
}

RootState& root_state() {
  // One static object serves all callers, so a new sequence overwrites the width of one still in
  // progress.
  static RootState state;
  return state;
}

// Works by reverse communication: start with kount = 0, evaluate the function at the returned u,
// store it in fu and call again. u is the current iterate, b the opposite end of the bracket and a
// the previous iterate. iflag is 0 for an exact zero, -1 when the bracket is within tolerance, 1
// after bisection, 2 after a secant step and 3 after inverse quadratic interpolation. ierror 7
// reports ends of equal sign.
void root(double& a, double& fa, double& b, double& fb, double& u, double& fu, int& kount, int& iflag, int& ierror,
          double epmach) {
  static constexpr double eight = 8.0, half = 0.5, onep5 = 1.5, two = 2.0, one = 1.0, zero = 0.0;
  RootState& st = root_state();
  if (kount < 1) {
    if ((fa > zero && fb > zero) || (fa < zero && fb < zero)) {
      ierror = 7;
      kount = 0;
      return;
    }
    kount = 1;
    st.width = eight * std::fabs(b - a);
    u = b;
    fu = fb;
    b = a;
    fb = fa;
  } else {
    kount += 1;
    if (fu == zero) {
      iflag = 0;
      return;
    }
    // Equal signs at u and b mean the sign change lies between u and the previous iterate a, which
    // becomes the new far end.
    if ((fu > zero) == (fb > zero)) {
      b = a;
      fb = fa;
    }
  }
  // Keep the end with the smaller function value in u, since steps start from there.
  if (std::fabs(fb) < std::fabs(fu)) {
    a = u;
    fa = fu;
    u = b;
    fu = fb;
    b = a;
    fb = fa;
  }
  const double tol = two * epmach * std::fabs(u) + epmach;
  const double xm = half * (b - u);
  if (std::fabs(xm) <= tol) {
    iflag = -1;
    a = u;
    fa = fu;
    return;
  }
  double step = xm;
  iflag = 1;
  if (std::fabs(fu) < std::fabs(fa)) {
    const double s = fu / fa;
    double p, q;
    int kind;
    // With two distinct points only the secant is possible. For u = 1, fu = -1, b = 3, fb = 3: p =
    // -2/3, q = 4/3, the step is 0.5 and u becomes 1.5.
    if (b == a) {
      p = two * xm * s;
      q = one - s;
      kind = 2;
    } else {
      const double qq = fa / fb;
      const double r = fu / fb;
      p = s * (two * xm * qq * (qq - r) - (u - a) * (r - one));
      q = (qq - one) * (r - one) * (s - one);
      kind = 3;
    }
    if (p > zero) q = -q;
    p = std::fabs(p);
    // Interpolation is taken only if its length stays below three quarters of the way from u to b;
    // otherwise the bisection step remains.
    if (eight * std::fabs(b - u) <= st.width && p < onep5 * std::fabs(q * xm) - std::fabs(tol * q)) {
      step = p / q;
      iflag = kind;
    }
  }
  a = u;
  fa = fu;
  // Move at least tol towards b, so that the new point differs from the old one.
  if (std::fabs(step) <= tol) step = xm > zero ? tol : -tol;
  u += step;
}

// Halves e while a = 2 - e stays exact, then doubles it until 1 + e and 1 - e can both be undone
// exactly. In IEEE double arithmetic the result is 2^-52, about 2.2e-16.
double reps() {
  double a = 1.5, e = 0.5, kept = 1.0;
  int rounds = 0;
  for (; a != 2.0 && rounds < 99; ++rounds) {
    const double h = e / 2.0;
    // volatile forces rounding to double; values kept in wider registers would make the result too
    // small.
    volatile double c = a + h;
    if (c == a || c - h != a) break;
    kept = e;
    a = c;
    e = h;
  }
  if (rounds >= 99) e = kept;
  for (;;) {
    volatile double p = 1.0 + e;
    volatile double m = 1.0 - e;
    if ((p - e) == 1.0 && (m + e) == 1.0) break;
    e *= 2.0;
  }
  return e;
}

}  // namespace pub
