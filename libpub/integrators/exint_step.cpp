// The extrapolation step: start or continue an integration, evaluate f and the Jacobian, and
// attempt steps (columns of linearly implicit Euler sub-steps) until one is accepted.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "integrators/exint_call.hpp"
#include "linalg/linsol.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace exint_detail {

namespace {

// Advances the solution by one step of an extrapolated, linearly implicit Euler scheme. run()
// prepares scaling, f, Jacobian and step size once, then repeats attempt() as long as it returns
// Retry. An attempt computes columns with step h/m: column() factorises the matrix and takes the
// first sub-step, substep() takes the others, and extrapolation and an accept/reject decision
// follow. Work arrays in w_ and counters and flags in st_ are shared by all of them, so the order
// of the calls matters. Failures inside a column go through failure_path(), which either ends the
// call or shrinks the step.
constexpr double kEpkap = 0.03;    // smallest contraction gap for the monitor
constexpr double kEtadif = 1.0e-6;  // initial relative difference increments
constexpr double kEpmin = 1.0e-10;
constexpr double kFmin = 0.01;      // smallest step factor
constexpr double kSafein = 0.02;    // first step safein/|J|
constexpr double kQuart = 0.25;     // step factor after a failure
constexpr double kSafe = 0.5;       // extra factor after a singular matrix of types 0..2
constexpr double kEx1 = 0.6;        // consistency check: -7 above, -6 below
constexpr double kEx2 = 1.5;        // consistency check: largest suspicious ratio
constexpr double kThresh = 0.1;     // consistency check: relative size of a suspicious increment
constexpr double kOne1 = 1.01;      // shortening of the last step to hit tend
constexpr double kKeep = 0.005;     // Jacobian-reuse bound

}  // namespace

bool Exint1Call::any_unconverged() const {
  for (int p = 1; p <= npar_; ++p) {
    if (unconverged(p)) return true;
  }
  return false;
}

void Exint1Call::print_iterations() {
  if (matdes_[0] > 2 && io(ExintOpt::kPrint) > 2)
    recio::write(st_.unit, "(1H ,I4,' ITERATIONS NEEDED IN GS- METHOD')", st_.ifail);
}

// Mode 0 factorises aitm and solves, mode 1 solves with the factors already there; b is replaced
// by the solution. wa and wb are given away as work space, so nothing needed later may sit in them
// across a call.
void Exint1Call::solve(int mode, double* b) {
  int la = litm_;
  linsol(mode, matdes_, n_, st_.satol, st_.srtol, st_.maxit, w_.wa, w_.wb, w_.leftrw, w_.rwf, w_.leftiw, w_.iwf,
         w_.ipvt, la, w_.aitm, b, st_.ifail);
}

// Returns Done so that callers can pass the result straight up. The call ends instead of retrying,
// because a smaller step would not move a misplaced entry.
Flow Exint1Call::structure_error(int i, int j) {
  recio::write(st_.unit, "(1X,' ENTRY OF MATRIX B OUTSIDE THE MATRIX STRUCTURE: ROW',I8,'  COLUMN',I8)", i, j);
  io(ExintOpt::kError) = exint_code::kOutsideStructure;
  failure_exit();
  return Flow::Done;
}

// Has to follow each evaluation of the variable list before its 1-based positions are used, as the
// loops over irv and icv index arrays without a test of their own. It checks the range 1..n alone;
// whether an entry fits the band or block structure comes out in build_matrix().
Flow Exint1Call::check_lists(int nz, const int* ir, const int* ic) {
  for (int l = 0; l < nz; ++l) {
    if (ir[l] < 1 || ir[l] > n_ || ic[l] < 1 || ic[l] > n_) return structure_error(ir[l], ic[l]);
  }
  return Flow::Go;
}

Flow Exint1Call::build_matrix(const double* bvals) {
  int ierr = 0;
  itmat(matdes_, n_, st_.g, ljac_, w_.ajac, w_.yscal, nzv_, nzvx_, bvals, w_.irv, w_.icv, nzc_, nzcx_, w_.bc,
        w_.irc, w_.icc, litm_, w_.aitm, ierr);
  // itmat counts through both lists: with nzv = 5, ierr = 7 is the second constant entry, index 7
  // - 5 - 1 = 1.
  if (ierr == 0) return Flow::Go;
  if (ierr <= nzv_) return structure_error(w_.irv[ierr - 1], w_.icv[ierr - 1]);
  return structure_error(w_.irc[ierr - nzv_ - 1], w_.icc[ierr - nzv_ - 1]);
}

void Exint1Call::run() {
  const int unit = st_.unit;
  const double epdiff = std::sqrt(st_.epmach);
  st_.h1 = tend_ - t_;
  st_.hmaxu = std::fabs(hmax_);
  hmax_ = st_.hmaxu;
  // jgood = 1 from the previous step survives in mode 2 alone; in other modes the Jacobian is
  // formed anew.
  if (mode_ != 2) st_.jgood = 0;

  // Fresh start. The counters are cleared before they are loaded into st_ below, and the constant
  // entries of B are fetched here once, so a continuation relies on bc, irc and icc being left
  // untouched. Mode 1 differs from mode 0 in keeping the caller's yp.
  if (mode_ <= 1) {
    std::fill(w_.aitm, w_.aitm + litm_, 0.0);
    for (int k = ExintOpt::kSteps; k <= ExintOpt::kFcnJacobian; ++k) io(k) = 0;
    std::fill(w_.eta, w_.eta + n_, kEtadif);
    if (mode_ == 0) std::fill(yp_, yp_ + n_, 0.0);
    if (nzc_ != 0) left_(nzc_, w_.bc, w_.irc, w_.icc);
    st_.omjo = 0.0;
    new_tables();
  }

  st_.nstep = io(ExintOpt::kSteps);
  st_.nfcn = io(ExintOpt::kFcn);
  st_.ndec = io(ExintOpt::kDecompositions);
  st_.itera = io(ExintOpt::kSubstitutions);
  st_.nfcnj = io(ExintOpt::kFcnJacobian);
  st_.kmh = io(ExintOpt::kKmh);
  st_.jmh = io(ExintOpt::kJmh);
  st_.koh = io(ExintOpt::kKoh);
  st_.joh = io(ExintOpt::kJoh);
  st_.srtol = 1.0e-8;
  st_.satol = 1.0e-10;

  if (end_of_interval()) return;
  monitor();
  // Also stretches a step that would stop just short of tend: h = 1 with 1.005 left becomes 1.005,
  // which avoids a tiny last step, while 0.3 left cuts it to 0.3. The planned size is kept in hr.
  if (std::fabs(st_.h1) < kOne1 * std::fabs(h_)) {
    st_.hr = h_;
    h_ = st_.h1;
  }
  st_.jred = 0;
  st_.ising = 0;
  raise_counters();
  hmax_ = std::min(std::fabs(st_.h1), st_.hmaxu);
  std::fill(w_.konvp, w_.konvp + npar_, 0);

  // Scaling; a kept Jacobian is rescaled by the ratios new/old.
  if (st_.jgood == 1) {
    // wd takes the old scaling before scaset overwrites it, then holds new/old until scajac uses
    // it. If yscal(1) goes from 1 to 2 and yscal(2) stays, element (1,2) is multiplied by 1/2.
    std::copy(w_.yscal, w_.yscal + n_, w_.wd);
    scaset(n_, io(ExintOpt::kAtolVector), atol_, y_, w_.yscal);
    for (int i = 0; i < n_; ++i) w_.wd[i] = w_.yscal[i] / w_.wd[i];
  } else {
    scaset(n_, io(ExintOpt::kAtolVector), atol_, y_, w_.yscal);
  }

  // f and the residual at the start point.
  st_.ifcn = 0;
  std::fill(w_.iwn, w_.iwn + n_, 0);
  reslim(n_, nzv_, nzvx_, t_, y_, w_.fz, w_.yk, w_.bv, w_.irv, w_.icv, yp_, right_, rpar_, ipar_, st_.ifcn, w_.iwn);
  // No step size can help when f fails at the start point itself, so the call returns before any
  // attempt.
  if (st_.ifcn == 9) {
    io(ExintOpt::kError) = exint_code::kEvaluationFailed;
    recio::write_list(unit, " Initial values lead to error in user", " supplied subroutine FCN");
    st_.ifcn = 0;
    return;
  }
  st_.nfcn += 1;
  if (check_lists(nzv_, w_.irv, w_.icv) == Flow::Done) return;
  if (npar_ > 0) {
    rhsvg(n_, nzv_, nzvx_, next_, npar_, nparx_, t_, y_, w_.fz, w_.wa, w_.wb, w_.bv, w_.irv, w_.icv, w_.yscal,
          w_.eta, w_.konvp, right_, matdes_, rpar_, ipar_, st_.ifcn, w_.iwn);
  }

  // Jacobian: new, or the kept one rescaled.
  if (st_.jgood == 0) {
    jacob(io(ExintOpt::kJacobian), matdes_, right_, jac_, n_, t_, y_, yp_, w_.yk, w_.yscal, kEtadif, w_.eta, epdiff,
          kEpmin, kFmin, w_.dz, w_.wa, w_.wb, w_.wc, nzv_, nzvx_, w_.bvo, w_.irv, w_.icv, st_.nfcnj, ljac_, w_.ajac,
          rpar_, ipar_, st_.ifcn, w_.iwn);
    if (st_.ifcn == 9) {
      io(ExintOpt::kError) = exint_code::kEvaluationFailed;
      recio::write_list(unit, " Values lead to error in user", " supplied subroutine FCN during computation",
                        " of the Jacobian");
      st_.ifcn = 0;
      return;
    }
    st_.ifcn = 0;
  } else {
    scajac(0, matdes_, n_, w_.wd, ljac_, w_.ajac);
  }

  // Scaled f at the start (state and all sensitivity vectors).
  for (int p = 0; p <= npar_; ++p) {
    double* fp = w_.fz + static_cast<std::ptrdiff_t>(p) * n_;
    for (int i = 0; i < n_; ++i) fp[i] /= w_.yscal[i];
  }

  // First step size from the Jacobian norm.
  if (mode_ <= 0 && h_ == 0.0) {
    int dummy = 0;
    matnor(3, matdes_, n_, ljac_, w_.ajac, st_.anorm1, dummy);
    if (st_.anorm1 == 0.0) st_.anorm1 = 1.0;
    h_ = kSafein / st_.anorm1;
    if (h_ > st_.h1) h_ = st_.h1;
  }

  while (attempt() == Flow::Retry) {
  }
}

// One pass over the columns with the current h. Everything tied to h or to the earlier attempt is
// reset first, including ldir, so each attempt begins with the iterative treatment of a changing
// B. Column 1 gets no decision, since there is no second column to compare it with; running out of
// columns counts as a rejection.
Flow Exint1Call::attempt() {
  st_.tn = t_ + h_;
  st_.ldir = 0;
  st_.fcm = std::max(std::fabs(h_) / hmax_, kFmin);
  st_.fcmy = st_.fcm;
  st_.qdm = false;
  st_.delt0 = 0.0;
  std::fill(w_.konvp, w_.konvp + npar_, 0);
  matdes_[8] = 0;
  for (int j = 1; j <= st_.jmh; ++j) {
    const Flow f = column(j);
    if (f != Flow::Go) return f;
    extrapolate(j);
    if (j < 2) continue;
    switch (decide(j)) {
      case Decision::Next:
        continue;
      case Decision::Accept:
        return accept(j);
      case Decision::Reject:
        return reject(1);
    }
  }
  return reject(1);
}

// Takes m sub-steps of size g = h/m, with B frozen at the step start in the matrix. The state
// solve comes first because it produces the factors that the sensitivity solves and, unless direct
// mode is on, the later sub-steps reuse. The first sub-step needs no new f, as fz already holds
// it.
Flow Exint1Call::column(int j) {
  const int unit = st_.unit;
  if (io(ExintOpt::kPrint) > 3) recio::write(unit, "(/,' J =',I2,' STARTS:')", j);
  st_.iest = j == 2 ? 1 : 0;
  st_.m = nj(j);
  st_.g = h_ / st_.m;
  const double g = st_.g;
  if (build_matrix(w_.bv) == Flow::Done) return Flow::Done;

  // First sub-step: (B - g*J)*dz = g*f at the start point.
  each_active([&](std::ptrdiff_t x, int) {
    w_.yk[x] = y_[x];
    w_.dz[x] = g * w_.fz[x];
  });
  st_.maxit = 100;
  solve(0, w_.dz);
  print_iterations();
  if (st_.ifail > 0) {
    recio::write_list(unit, " IFAIL ", st_.ifail);
    return failure_path();
  }
  st_.ndec += 1;
  st_.itera += 1;
  for (int p = 1; p <= npar_; ++p) {
    solve(1, w_.dz + static_cast<std::ptrdiff_t>(p) * n_);
    if (st_.ifail > 0) return failure_path();
  }

  // Consistency of the initial data (first steps): ratio of the increments of columns 1 and 2.
  if (io(ExintOpt::kTableau) != 1 && j <= 2 && st_.nstep <= 2) {
    if (j == 1) {
      st_.delm = 0.0;
      for (int i = 0; i < n_; ++i) {
        w_.wc[i] = std::fabs(w_.dz[i]);
        st_.delm = std::max(st_.delm, std::fabs(w_.dz[i]));
      }
    } else {
      for (int i = 0; i < n_; ++i) {
        const double adz = std::fabs(w_.dz[i]);
        if (w_.dz[i] == 0.0 || adz < st_.small) continue;
        w_.wc[i] /= adz;
        if (st_.jred > 2 && std::fabs(w_.wc[i]) <= kEx2 && adz * w_.wc[i] > kThresh * st_.delm) {
          if (w_.wc[i] >= kEx1) {
            recio::write(unit,
                         "(1X,' PROBLEM NOT SOLVABLE WITH EXINT, PROBABLE REASON:',/1X,' INITIAL DATA INCONSISTENT "
                         "OR NILPOTENCY OF THE SYSTEM GREATER THAN ONE',/)");
            io(ExintOpt::kError) = exint_code::kInconsistent;
          } else {
            recio::write(unit,
                         "(1X,' PROBLEM NOT SOLVABLE WITH EXINT, PROBABLE REASON:',/1X,' NILPOTENCY OF THE SYSTEM "
                         "GREATER THAN ONE',/)");
            io(ExintOpt::kError) = exint_code::kIndexAboveOne;
          }
          failure_exit();
          return Flow::Done;
        }
      }
    }
  }

  each_active([&](std::ptrdiff_t x, int i) { w_.yk[x] += w_.dz[x] * w_.yscal[i]; });

  // Contraction monitor of the first two columns.
  st_.cmymax = 0.9 * nj(1);
  st_.cmyred = 0.5 * nj(1);
  st_.dmy = 0.0;
  for (int i = 0; i < n_; ++i) st_.dmy += w_.dz[i] * w_.dz[i];
  st_.delt0a = st_.delt0;
  st_.delt0 = std::sqrt(st_.dmy);
  const bool qdm_old = st_.qdm;
  st_.qdm = st_.dmy >= st_.toln;
  // Fits |dz| = c*h/(m - cmyh) to the first two columns and solves for cmyh. With nj = 1, 2 and
  // ckap = 0.5 it is 0; with ckap = 0.05 it is 0.45*2/0.95 = 0.947, above the limit 0.9, so the
  // step is rejected with factor 0.5/0.947 = 0.53. As ckap nears 1 the quotient loses meaning,
  // hence the gap test; qdm_old ensures that the column 1 norm was not negligible.
  if (j == 2 && qdm_old) {
    st_.ckap = st_.delt0 / st_.delt0a;
    st_.ckq = static_cast<double>(nj(1)) / nj(2);
    const double c = 1.0 - st_.ckap;
    if (c > kEpkap) {
      st_.cmyh = (st_.ckq - st_.ckap) * nj(2) / c;
      if (st_.cmyh / h_ >= st_.small) st_.fcmy = st_.cmyh / st_.cmyred;
      if (st_.cmyh >= st_.cmymax) {
        st_.red = st_.cmyred / st_.cmyh;
        return reject(2);
      }
    }
  }

  for (int k = 1; k <= st_.m - 1; ++k) {
    const Flow f = substep(k);
    if (f != Flow::Go) return f;
  }
  // Has to run before column 2 replaces the factors of column 1, which its solve uses.
  if (j == 1) return reuse_test();
  return Flow::Go;
}

// Evaluates f and B at the current point, solves for the increment and adds it to yk. The loop
// runs at most twice: a failed iteration sets ldir, and the second pass solves directly. That pass
// must evaluate f again, because the solves have overwritten dz.
Flow Exint1Call::substep(int k) {
  const int unit = st_.unit;
  const double g = st_.g;
  st_.th = t_ + k * g;
  for (;;) {
    right_(n_, nzv_, st_.th, w_.yk, w_.dz, w_.bvo, w_.irv, w_.icv, rpar_, ipar_, st_.ifcn, w_.iwn);
    if (st_.ifcn == 9) {
      io(ExintOpt::kError) = exint_code::kEvaluationInStep;
      recio::write_list(unit, " Values lead to error in user", " supplied subroutine FCN during K-loop");
      st_.ifcn = 0;
      return failure_path();
    }
    st_.nfcn += 1;
    if (check_lists(nzv_, w_.irv, w_.icv) == Flow::Done) return Flow::Done;
    if (npar_ > 0 && any_unconverged()) {
      rhsvg(n_, nzv_, nzvx_, next_, npar_, nparx_, st_.th, w_.yk, w_.dz, w_.wa, w_.wb, w_.bvo, w_.irv, w_.icv,
            w_.yscal, w_.eta, w_.konvp, right_, matdes_, rpar_, ipar_, st_.ifcn, w_.iwn);
    }
    // Scaled change of the variable entries of B over the first sub-step.
    if (k == 1 && st_.ldir == 0 && nzv_ != 0) {
      double s = 0.0;
      for (int l = 0; l < nzv_; ++l) {
        const double d = (w_.bvo[l] - w_.bv[l]) * w_.yscal[w_.icv[l] - 1] / w_.yscal[w_.irv[l] - 1];
        s += d * d;
      }
      st_.diffb = (st_.m - 1) * std::sqrt(s / nzv_);
    }
    each_active([&](std::ptrdiff_t x, int i) { w_.dz[x] = w_.dz[x] * g / w_.yscal[i]; });

    // This overwrites the column's factors, so later sub-steps of the column cannot go back to
    // iter2, which needs the factors belonging to bv. ldir therefore stays set.
    if (st_.ldir != 0) {
      // Direct mode: matrix rebuilt and factorised at the sub-step point.
      if (build_matrix(w_.bvo) == Flow::Done) return Flow::Done;
      st_.ifail = 0;
      solve(0, w_.dz);
      print_iterations();
      if (io(ExintOpt::kPrint) > 3)
        recio::write(unit, "(5X,'FOR K=',I1,': DIRECT SOLUTION; IFAIL =',I2)", k, st_.ifail);
      if (st_.ifail > 0) return failure_path();
      st_.ndec += 1;
      st_.itera += 1;
      for (int p = 1; p <= npar_; ++p) {
        if (!unconverged(p)) continue;
        solve(1, w_.dz + static_cast<std::ptrdiff_t>(p) * n_);
        if (st_.ifail > 0) return failure_path();
      }
      break;
    }

    // Solve with the factors of the column, corrected for the change of B when it matters.
    solve(1, w_.dz);
    print_iterations();
    bool failed = st_.ifail > 0;
    if (!failed) {
      st_.itera += 1;
      for (int p = 1; p <= npar_ && !failed; ++p) {
        if (!unconverged(p)) continue;
        solve(1, w_.dz + static_cast<std::ptrdiff_t>(p) * n_);
        failed = st_.ifail > 0;
      }
    }
    if (failed) {
      st_.itfail = 9;
      recio::write(unit, "(5X,'  ERROR IN STARTING STEP OF ITERATION')");
    } else {
      // With rtol = 1e-3 a projected change of B up to 1e-5 is ignored and the plain solve stands.
      if (nzv_ == 0 || st_.diffb <= 0.01 * rtol_) break;
      st_.itfail = 0;
      // iter2 overwrites its del argument while adding to dz, so it gets a copy of the first
      // solution.
      std::copy(w_.dz, w_.dz + n_, w_.wa);
      double theta = 0.0, delta = 0.0;
      int iter = 0;
      iter2(n_, nzv_, nzvx_, litm_, st_.koh, w_.aitm, w_.bv, w_.bvo, w_.dz, w_.yscal, w_.wa, w_.wb, w_.wd,
            w_.leftrw, w_.rwf, w_.leftiw, w_.iwf, iopt_, w_.ipvt, w_.irv, w_.icv, rtol_, atol_, st_.srtol, st_.satol,
            st_.itfail, theta, delta, st_.iest, g, matdes_, iter, st_.itopt);
      st_.iest = 0;
      if (io(ExintOpt::kPrint) > 3) {
        recio::write(unit, "(5X,'FOR K=',I1,': ITER=',I2,' ITFAIL=',I1,/,20X,'THETA=',D13.3,'  DELTA0=',D13.3)", k,
                     iter, st_.itfail, theta, delta);
      }
    }
    // itfail = 1 means converged but slowly: this sub-step is kept and the next ones are solved
    // directly. From 2 on the sub-step itself is repeated.
    if (st_.itfail > 0) st_.ldir = 1;
    if (st_.itfail < 2) break;
  }
  st_.iest = 0;
  each_active([&](std::ptrdiff_t x, int i) { w_.yk[x] += w_.dz[x] * w_.yscal[i]; });
  return Flow::Go;
}

// Measures how well one linear solve satisfied the nonlinear equation: the residual g*f - B*dz at
// the new point goes through the same factors, giving a second Newton correction. If it is at most
// 0.005 of the first increment, the Jacobian is marked for reuse: 0.0008 against 0.2 is 0.004 and
// passes, 0.0012 gives 0.006 and does not. A failed solve just clears jgood and does not fail the
// step.
Flow Exint1Call::reuse_test() {
  const int unit = st_.unit;
  const double g = st_.g;
  // B at the end point goes to the scratch list: the later columns keep B of the step start.
  reslim(n_, nzv_, nzvx_, t_, w_.yk, w_.wa, w_.wd, w_.bvo, w_.irv, w_.icv, yp_, right_, rpar_, ipar_, st_.ifcn,
         w_.iwn);
  if (st_.ifcn == 9) {
    io(ExintOpt::kError) = exint_code::kEvaluationInStep;
    recio::write_list(unit, " Values lead to error in user", " supplied subroutine FCN during",
                      " computation of the second newton correction");
    st_.ifcn = 0;
    return failure_path();
  }
  if (check_lists(nzv_, w_.irv, w_.icv) == Flow::Done) return Flow::Done;
  // Scaled residual of the Euler step at its end point.
  for (int i = 0; i < n_; ++i) w_.wd[i] = g * w_.wa[i];
  for (int l = 0; l < nzv_; ++l) {
    const int c = w_.icv[l];
    w_.wd[w_.irv[l] - 1] -= w_.bvo[l] * w_.yscal[c - 1] * w_.dz[c - 1];
  }
  for (int l = 0; l < nzc_; ++l) {
    const int c = w_.icc[l];
    w_.wd[w_.irc[l] - 1] -= w_.bc[l] * w_.yscal[c - 1] * w_.dz[c - 1];
  }
  for (int i = 0; i < n_; ++i) w_.wd[i] /= w_.yscal[i];
  solve(1, w_.wd);
  const bool solved = st_.ifail <= 0;
  double ss = 0.0;
  for (int i = 0; i < n_; ++i) ss += w_.wd[i] * w_.wd[i];
  st_.tet1 = std::sqrt(ss);
  st_.tet0 = std::max(st_.delt0, st_.small);
  if (io(ExintOpt::kPrint) > 1) {
    recio::write_list(unit, "DEL0 =", st_.tet0);
    recio::write_list(unit, "DEL1 =", st_.tet1);
    recio::write_list(unit, "THETA=", st_.tet1 / st_.tet0);
  }
  if (solved && st_.tet1 / st_.tet0 <= kKeep) {
    st_.jgood = 1;
    if (io(ExintOpt::kPrint) > 1) recio::write_list(unit, " +++++  JACOBIAN WILL BE KEPT (IF POSSIBLE) ++++");
  } else {
    st_.jgood = 0;
  }
  return Flow::Go;
}

// Common exit for failed solves and failed evaluations. Only a positive ifail counts towards the
// singular-pencil limit, so evaluation errors do not use it up. Before the first completed step,
// more than two reductions are taken as a sign of inconsistent data and end the call.
Flow Exint1Call::failure_path() {
  const int unit = st_.unit;
  if (st_.ifail > 0 && io(ExintOpt::kTableau) == 0) st_.ising += 1;
  if (st_.ising > st_.ismax) {
    recio::write(unit, "(/1X,' THE MATRIX-PENCIL B-H*A IS SINGULAR ',/)");
    io(ExintOpt::kError) = exint_code::kSingularPencil;
    failure_exit();
    return Flow::Done;
  }
  if (st_.nstep == 0 && st_.jred > 2) {
    recio::write(unit,
                 "(1X,' PROBLEM NOT SOLVABLE WITH EXINT, PROBABLE REASON:',/1X,' INITIAL DATA INCONSISTENT "
                 "OR NILPOTENCY OF THE SYSTEM GREATER THAN ONE',/)");
    io(ExintOpt::kError) = exint_code::kInconsistent;
    failure_exit();
    return Flow::Done;
  }
  st_.jgood = 0;
  // Derived from the sub-step in use, so failures in finer columns cut harder: h = 0.1 and nj(1) =
  // 1 give 0.025 in column 1 but 0.0125 in a column with m = 2. Types 0 to 2 halve it again after
  // a failed solve. hmax_ falls to the same value, and red is formed while h_ is still the old
  // step.
  double hnew = nj(1) * st_.g * kQuart;
  if (st_.ifail > 0 && matdes_[0] <= 2) hnew = kSafe * hnew;
  hmax_ = hnew;
  st_.red = hnew / std::fabs(h_);
  h_ = hnew;
  return reject(st_.jred == 0 ? 3 : 4);
}

}  // namespace exint_detail

// Binds the arguments to one Exint1Call and runs it for a single step, so a driver calls this
// repeatedly and passes mode 2 when a kept Jacobian may be used. The outcome is read from the
// error entry of iopt.
void exint1(int n, int ljac, int litm, int nzc, int nzcx, int nzv, int nzvx, int km, int km1, ExintLeft left,
            ExintRight right, ExintJac jac, double& t, double* y, double* yp, double tend, int npar, int nparx,
            int next, double rtol, const double* atol, double rtols, double atols, double& hmax, double& h,
            int* iopt, int mode, int* matdes, const ExintBlocks& w, double* rpar, int* ipar) {
  (void)km1;
  exint_detail::Exint1Call call(n, ljac, litm, nzc, nzcx, nzv, nzvx, km, left, right, jac, t, y, yp, tend, npar,
                                nparx, next, rtol, atol, rtols, atols, hmax, h, iopt, mode, matdes, w, rpar, ipar);
  call.run();
}

}  // namespace pub
