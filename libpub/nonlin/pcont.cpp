// Continuation entry: starting point, Jacobian check, target and limit points and the
// predictor-corrector step with its retries.
#include <algorithm>
#include <cmath>

#include "linalg/views.hpp"
#include "nonlin/pcont.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

double signum(double v) { return v < 0.0 ? -1.0 : 1.0; }

double distance(int n, const double* x, const double* y) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - y[i]) * (x[i] - y[i]);
  return std::sqrt(s);
}

void exit_lines(int lunit, int& ierror) {
  const char* reason = nullptr;
  const char* header = "PCONT - FATAL ERROR.";
  switch (ierror) {
    case 1: reason = "         Storage or data error."; break;
    case 2: reason = "         User-defined function or jacobian error."; break;
    case 3: reason = "         Solver failed."; break;
    case 4: reason = "         Iteration failed."; break;
    case 5: reason = "         Too many corrector steps."; break;
    case 6: reason = "         Zero tangent vector."; break;
    case 7:
      header = "PCONT - Nonfatal error.";
      reason = "         Root finder failed on limit point.";
      break;
    case 8:
      header = "PCONT - Nonfatal error.";
      reason = "         Too many limit point steps.";
      break;
    default:
      reason = "         Unidentified error.";
      ierror = 9;
      break;
  }
  recio::write_list(lunit, header);
  recio::write_list(lunit, reason);
}

// What the caller of a stage does next: go on, or end the call.
enum class Flow { Go, Done };

// One call of pcont: its arguments, the validated options and the views of the curve's points.
class Continuation {
 public:
  Continuation(PcDf df, double* fpar, PcFx fx, int& ierror, int* ipar, int* iwork, int liw, int nvar, double* rwork,
               int lrw, double* xr, PcSolver slname)
      : df(df), fpar(fpar), fx(fx), ierror(ierror), ipar(ipar), iwork(iwork), liw(liw), nvar(nvar), rwork(rwork),
        lrw(lrw), xr_(xr), slname(slname), iw(iwork), rw(rwork), xr(xr) {}

  void run();

 private:
  // Entry.
  Flow check_entry();
  void begin_curve();
  Flow check_space();
  void validate_options();
  // Modes: Jacobian check and starting point.
  void check_jacobian();
  void start_curve();
  // Continuation steps.
  Flow target_point();
  Flow tangent_at_current_point();
  void choose_continuation_index(int ipc_old);
  void limit_point();
  Flow limit_by_root_finder();
  Flow correct_at_limit(int ihold, double u);
  void continuation_step();
  void accept_continuation_point(double htan);

  // Corrector holding component ihold of xr fixed.
  void correct(int ihold) {
    corect(df, fpar, fx, ierror, ihold, ipar, iwork, nvar, rwork, stepx, wk.ptr(), xr_, lrw, liw, 0, slname);
  }
  // Words of the work arrays set only where the arrays have them: a short array is reported by
  // the space check, not overrun before it.
  void set_iw(int k, int v) {
    if (k <= liw) iw(k) = v;
  }
  void set_rw(int k, double v) {
    if (k <= lrw) rw(k) = v;
  }
  // Failure: the line naming it (when print_it), then the exit.
  Flow failed(bool print_it, const char* line) {
    if (print_it) recio::write_list(lunit, line);
    return Flow::Done;
  }

  PcDf df;
  double* fpar;
  PcFx fx;
  int& ierror;
  int* ipar;
  int* iwork;
  int liw, nvar;
  double* rwork;
  int lrw;
  double* xr_;
  PcSolver slname;
  Vec1<int> iw;
  Vec1<double> rw, xr;

  int lunit = 6, iprint = 1;
  double eps = 0.0, abserr = 0.0, hmin = 0.0;
  int it = 0, lim = 0;
  // Previous and current continuation point, unit tangent at the current point, work vector.
  Vec1<double> xp, xc, tan, wk;
  double stepx = 0.0;
};

void Continuation::run() {
  if (check_entry() == Flow::Go) {
    if (iw(1) < 0) {
      check_jacobian();
    } else if (iw(1) == 0) {
      start_curve();
    } else if (target_point() == Flow::Go && tangent_at_current_point() == Flow::Go) {
      continuation_step();
    }
  }
  if (ierror != 0) exit_lines(lunit, ierror);
}

// Unit and print level, the words of a new curve, the space of the work arrays and the options.
Flow Continuation::check_entry() {
  ierror = 0;
  if (iw(8) < 1 || iw(8) > 99) iw(8) = 6;
  if (iw(7) < 0 || iw(7) > 3) iw(7) = 1;
  lunit = iw(8);
  iprint = iw(7);
  if (iw(1) == 0) {
    begin_curve();
    if (nvar < 2) {
      ierror = 1;
      return failed(iprint > 0, "PCONT - Number of variables must be at least 2.");
    }
  }
  // A Jacobian check may come before any start of a curve: its difference increments need eps.
  if (iw(1) < 0) set_rw(8, reps());
  if (check_space() == Flow::Done) return Flow::Done;
  validate_options();
  return Flow::Go;
}

// First call of a curve: banner, cleared counters and curve words, machine precision.
void Continuation::begin_curve() {
  if (iprint > 0) {
    recio::write_list(lunit);
    recio::write_list(lunit, "PCONT 6.1");
    recio::write_list(lunit, "Continuation of solution curves of parametrised nonlinear systems");
    recio::write_list(lunit);
    recio::write_list(lunit, "Last modified 14 December 2026");
    recio::write_list(lunit);
  }
  for (int k = 11; k <= 17; ++k) set_rw(k, 0.0);
  for (int k = 21; k <= 29; ++k) set_rw(k, 0.0);
  for (int k = 10; k <= 12; ++k) set_iw(k, 0);
  for (int k = 18; k <= 28; ++k) set_iw(k, 0);
  const double machine_eps = reps();
  set_rw(8, machine_eps);
  if (iprint > 1) recio::write(lunit, "(' PCONT - Machine epsilon=',G14.6)", machine_eps);
  set_rw(10, 2.0 * std::atan2(std::sqrt(machine_eps), std::sqrt(1.0 - machine_eps)));
}

// The solver's space in the work arrays and the least lengths.
Flow Continuation::check_space() {
  const int lrw_least = 4 * nvar + 30;
  set_iw(13, 30);
  set_iw(14, liw);
  set_iw(15, lrw_least);
  set_iw(16, lrw);
  if (liw < 30) {
    ierror = 1;
    recio::write_list(lunit, "PCONT - Input value of LIW=", liw);
    recio::write_list(lunit, "         Minimal acceptable value=", 30);
    return Flow::Done;
  }
  if (lrw < lrw_least) {
    ierror = 1;
    recio::write_list(lunit, "PCONT - Input value of LRW=", lrw);
    recio::write_list(lunit, "         Minimal acceptable value=", lrw_least);
    return Flow::Done;
  }
  return Flow::Go;
}

// Option words outside their ranges take their defaults; tolerances and step bounds.
void Continuation::validate_options() {
  eps = rw(8);
  const double sqeps = std::sqrt(eps);
  if (iw(2) < 1 || iw(2) > nvar) iw(2) = nvar;
  if (iw(3) != 1) iw(3) = 0;
  if (iw(4) < 0 || iw(4) > 2) iw(4) = 0;
  if (iw(5) < 1 || iw(5) > nvar) iw(5) = 0;
  if (iw(6) < 1 || iw(6) > nvar) iw(6) = 0;
  if (iw(9) < 0 || iw(9) > 2) iw(9) = 0;
  if (iw(17) < 1) iw(17) = 10;
  if (rw(1) <= 0.0) rw(1) = sqeps;
  if (rw(2) <= 0.0) rw(2) = sqeps;
  if (rw(3) < sqeps) rw(3) = sqeps;
  if (rw(4) < rw(3)) rw(4) = std::max(rw(3), std::sqrt(static_cast<double>(nvar)));
  if (rw(5) < 0.0) {
    rw(5) = -rw(5);
    rw(6) = -rw(6);
  }
  if (rw(5) < rw(3) || rw(5) > rw(4)) rw(5) = 0.5 * (rw(3) + rw(4));
  if (rw(6) != -1.0) rw(6) = 1.0;
  if (rw(20) < 1.0 || rw(20) > 100.0) rw(20) = 3.0;

  abserr = rw(1);
  hmin = rw(3);
  it = iw(5);
  lim = iw(6);
  xp = Vec1<double>(rw.ptr(30));
  xc = Vec1<double>(rw.ptr(nvar + 30));
  tan = Vec1<double>(rw.ptr(2 * nvar + 30));
  wk = Vec1<double>(rw.ptr(3 * nvar + 30));
}

// The user Jacobian against differences at xr, by the solver.
void Continuation::check_jacobian() {
  double det = 0.0;
  slname(det, fx, df, fpar, ierror, iw(2), ipar, iwork, liw, 3, nvar, rwork, lrw, xr_, wk.ptr());
}

// The starting point xr corrected with the continuation index fixed.
void Continuation::start_curve() {
  start(df, fpar, fx, ierror, ipar, iw(2), iwork, iprint, liw, lunit, lrw, nvar, rwork, tan.ptr(), wk.ptr(), xp.ptr(),
        xc.ptr(), xr_, slname);
}

// Target point between XP and XC: interpolated, corrected with the target index fixed (with
// fewer Jacobian refreshes on each retry) and returned. Go when there is none.
Flow Continuation::target_point() {
  const bool just_returned = iw(1) == 3 && rw(7) == rw(28) && it == iw(11);
  if (it <= 0 || iw(10) <= 1 || just_returned) return Flow::Go;
  const double a = xp(it), b = xc(it), t = rw(7);
  if ((a > t && b > t) || (a < t && b < t)) return Flow::Go;
  if (iprint > 1) recio::write_list(lunit, "PCONT - Attempt correction of approximate target point.");
  const int jac_mode = iw(4);
  for (;;) {
    const double w = a == b ? 1.0 : (t - a) / (b - a);
    for (int i = 1; i <= nvar; ++i) xr(i) = w * xc(i) + (1.0 - w) * xp(i);
    xr(it) = t;
    correct(it);
    iw(24) += iw(28);
    if (ierror == 0 || iw(4) <= 0) break;
    ierror = 0;
    iw(4) -= 1;
    if (iprint > 0) recio::write(lunit, "(' PCONT - Retry target computation with IWORK(4)=',I6)", iw(4));
  }
  iw(4) = jac_mode;
  if (ierror != 0) return failed(true, "PCONT - Target point calculation failed.");
  iw(1) = 3;
  iw(11) = it;
  rw(28) = t;
  rw(14) = rw(12) + distance(nvar, xr_, xp.ptr());
  iw(27) += 1;
  return Flow::Done;
}

// Tangent at XC (unless known), oriented along the curve, the continuation index for the next
// step and the limit-point watch; a sign change of the limit component returns the limit point.
Flow Continuation::tangent_at_current_point() {
  if (iw(10) == 3) return Flow::Go;
  for (int i = 1; i <= nvar; ++i) wk(i) = tan(i);
  rw(29) = rw(17);
  const int ipc_old = iw(2);
  tangnt(rw(17), fx, df, fpar, ierror, ipc_old, ipar, iwork, nvar, rwork, tan.ptr(), xc.ptr(), liw, lrw, slname);
  if (ierror != 0) return failed(iprint > 0, "PCONT - Tangent calculation failed.");
  choose_continuation_index(ipc_old);
  if (lim > 0) {
    rw(27) = rw(26);
    rw(26) = tan(lim);
    if (iprint > 1) recio::write(lunit, "(' PCONT - Tangent vector has limit component =',G14.6)", rw(26));
  }
  if (iw(10) > 1) {
    double c = 0.0;
    for (int i = 1; i <= nvar; ++i) c += wk(i) * tan(i);
    c = std::clamp(c, -1.0, 1.0);
    rw(11) = std::atan2(std::sqrt(1.0 - c * c), c);
    if (rw(17) != rw(29) && iprint > 1) recio::write_list(lunit, "PCONT - Possible bifurcation point detected.");
  }
  if (lim > 0 && iw(10) > 1 && signum(rw(26)) != signum(rw(27)) && rw(26) != rw(27)) {
    limit_point();
    return Flow::Done;
  }
  return Flow::Go;
}

// First and second choice of the continuation index from the new tangent (wk holds the old one),
// the tangent's orientation against the last step, and the exchange of the two choices when a
// limit point in the first is to be expected.
void Continuation::choose_continuation_index(int ipc_old) {
  int first = 1;
  for (int i = 2; i <= nvar; ++i) {
    if (std::fabs(tan(i)) > std::fabs(tan(first))) first = i;
  }
  int second = first;
  if (iw(3) != 1) {
    double big = 0.0;
    for (int i = 1; i <= nvar; ++i) {
      if (i != first && std::fabs(tan(i)) > big) {
        big = std::fabs(tan(i));
        second = i;
      }
    }
  }
  double ref;
  if (iw(10) <= 1) {
    ref = rw(6);
  } else if (iw(1) == 3 || iw(1) == 4) {
    ref = xc(ipc_old) - xr(ipc_old);
  } else {
    ref = xc(ipc_old) - xp(ipc_old);
  }
  if (signum(tan(ipc_old)) != signum(ref)) {
    for (int i = 1; i <= nvar; ++i) tan(i) = -tan(i);
    rw(17) = -rw(17);
  }
  if (iw(10) > 1) iw(10) = 3;
  if (iw(3) != 1 && first != second && iw(10) > 1) {
    const double tf = tan(first), of = wk(first);
    if (signum(tf) == signum(of) && std::fabs(tf) < std::fabs(of) &&
        std::fabs(tan(second)) >= std::max(std::fabs(wk(second)), 0.1 * std::fabs(tf))) {
      if (iprint > 2) recio::write(lunit, "(' PCONT - Expect limit point in index ',I5)", first);
      std::swap(first, second);
    }
  }
  if (iprint > 2 && iw(3) == 0) {
    recio::write(lunit, "(' PCONT - Continuation index: First choice',I5)", first);
    recio::write(lunit, "(' PCONT -                    Second choice',I5)", second);
  }
  iw(2) = first;
  iw(12) = second;
  rw(24) = tan(first);
  rw(25) = wk(first);
  rw(6) = rw(17);
}

// Limit point between XP and XC: one of the two when its limit component is (nearly) zero or the
// two are too close to tell apart, else the zero of the limit component along the chord.
void Continuation::limit_point() {
  if (iprint > 1) recio::write_list(lunit, "PCONT - Attempt correction of approximate limit point.");
  if (std::fabs(rw(27)) <= 0.5 * abserr) {
    for (int i = 1; i <= nvar; ++i) xr(i) = xp(i);
  } else if (std::fabs(rw(26)) <= 0.5 * abserr) {
    for (int i = 1; i <= nvar; ++i) xr(i) = xc(i);
  } else if (std::fabs(xp(lim) - xc(lim)) <= 8.0 * eps * (1.0 + std::max(std::fabs(xp(lim)), std::fabs(xc(lim))))) {
    const bool take_p = std::fabs(rw(27)) < std::fabs(rw(26));
    for (int i = 1; i <= nvar; ++i) xr(i) = take_p ? xp(i) : xc(i);
  } else if (limit_by_root_finder() == Flow::Done) {
    return;
  }
  for (int i = 1; i <= nvar; ++i) wk(i) = xr(i) - xp(i);
  rw(14) = rw(12) + distance(nvar, xr_, xp.ptr());
  iw(27) += 1;
  iw(1) = 4;
}

// The zero of the tangent's limit component on the chord s in [0, 1] from XP to XC: root-finder
// steps, each a predicted point corrected with the largest other component of the chord fixed and
// its oriented tangent. Done when a stage failed.
Flow Continuation::limit_by_root_finder() {
  int ihold = lim == 1 ? 2 : 1;
  for (int i = 1; i <= nvar; ++i) {
    if (i != lim && std::fabs(xc(i) - xp(i)) > std::fabs(xc(ihold) - xp(ihold))) ihold = i;
  }
  const double orient = signum(xc(ihold) - xp(ihold));
  double a = 0.0, fa = rw(27), b = 1.0, fb = rw(26), u, fu;
  if (std::fabs(rw(26)) >= std::fabs(rw(27))) {
    u = 0.0;
    fu = rw(27);
    for (int i = 1; i <= nvar; ++i) xr(i) = xp(i);
  } else {
    u = 1.0;
    fu = rw(26);
    for (int i = 1; i <= nvar; ++i) xr(i) = xc(i);
  }
  if (iprint > 1) {
    recio::write(lunit, "(' PCONT - For S=',G14.6,' TAN(X(S))(LIM)=',G14.6)", 0.0, rw(27));
    recio::write(lunit, "(' PCONT - For S=',G14.6,' TAN(X(S))(LIM)=',G14.6)", 1.0, rw(26));
  }
  int kount = 0, iflag = 0;
  for (;;) {
    const double uold = u;
    root(a, fa, b, fb, u, fu, kount, iflag, ierror, eps);
    iw(23) += 1;
    if (ierror != 0) return failed(iprint > 0, "PCONT - Bad interval for rootfinder");
    if (iflag == -1 || iflag == 0) return Flow::Go;
    double w;
    if (u <= uold) {
      w = uold <= 0.0 ? 0.0 : u / uold;
      w = std::clamp(w, 0.0, 1.0);
      for (int i = 1; i <= nvar; ++i) xr(i) = w * xr(i) + (1.0 - w) * xp(i);
    } else {
      w = uold >= 1.0 ? 0.0 : (1.0 - u) / (1.0 - uold);
      w = std::clamp(w, 0.0, 1.0);
      for (int i = 1; i <= nvar; ++i) xr(i) = w * xr(i) + (1.0 - w) * xc(i);
    }
    if (correct_at_limit(ihold, u) == Flow::Done) return Flow::Done;
    double det = 0.0;
    tangnt(det, fx, df, fpar, ierror, ihold, ipar, iwork, nvar, rwork, wk.ptr(), xr_, liw, lrw, slname);
    if (ierror != 0) return failed(iprint > 0, "PCONT - Tangent error in limit point calculation.");
    if (signum(wk(ihold)) != orient) {
      for (int i = 1; i <= nvar; ++i) wk(i) = -wk(i);
    }
    fu = wk(lim);
    if (iprint > 1) recio::write(lunit, "(' PCONT - For S=',G14.6,' TAN(X(S))(LIM)=',G14.6)", u, fu);
    if (std::fabs(fu) <= abserr) return Flow::Go;
    if (kount >= 25) {
      // The point is returned all the same, with the non-fatal code.
      ierror = 8;
      if (iprint > 0) recio::write_list(lunit, "PCONT - Too many steps in limit point calculation.");
      return Flow::Go;
    }
  }
}

// Corrector of a root-finder point; each retry with fewer Jacobian refreshes starts again from
// the chord point at s = u.
Flow Continuation::correct_at_limit(int ihold, double u) {
  const int jac_mode = iw(4);
  for (;;) {
    correct(ihold);
    if (ierror == 0 || iw(4) <= 0) break;
    iw(4) -= 1;
    ierror = 0;
    for (int i = 1; i <= nvar; ++i) xr(i) = (1.0 - u) * xp(i) + u * xc(i);
    if (iprint > 0) recio::write(lunit, "(' PCONT - Retry limit computation with IWORK(4)=',I6)", iw(4));
  }
  iw(4) = jac_mode;
  if (ierror != 0) return failed(true, "PCONT - Corrector failed on limit point.");
  return Flow::Go;
}

// Predictor along the tangent and corrector; a failed correction tries the second choice of
// the index, fewer Jacobian refreshes, then a shorter step, down to the least step.
void Continuation::continuation_step() {
  double htan = rw(5);
  if (iw(10) >= 2) setstp(htan, iwork, liw, lrw, rwork);
  iw(18) = 0;
  const int jac_mode = iw(4);
  int fix = iw(2);
  bool predict = true;
  for (;;) {
    if (predict) {
      if (iprint > 1) recio::write(lunit, "(' PCONT - Predictor using stepsize ',G14.6)", htan);
      for (int i = 1; i <= nvar; ++i) xr(i) = xc(i) + htan * tan(i);
    }
    if (iprint > 1 && iw(3) == 0) recio::write(lunit, "(' PCONT - Corrector fixing index',I5)", fix);
    correct(fix);
    iw(25) += iw(28);
    if (ierror == 0) break;
    if (ierror == 2) {
      recio::write_list(lunit, "PCONT - Fatal error during Newton correction");
      recio::write_list(lunit, "         of a continutation point!");
      iw(4) = jac_mode;
      return;
    }
    const bool again = ierror == 5;
    if (iw(3) != 1 && iw(12) != 0 && iw(12) != fix) {
      fix = iw(12);
    } else {
      fix = iw(2);
      if (iw(4) > 0 && (rw(20) * hmin > htan || iw(18) > 1)) {
        iw(4) -= 1;
        recio::write(lunit, "(' PCONT - Retrying step with IWORK(4)=',I6)", iw(4));
      } else if (rw(20) * hmin > htan) {
        ierror = 4;
        if (iprint > 0) recio::write_list(lunit, "PCONT - Stepsize fell below minimum.");
        iw(4) = jac_mode;
        return;
      } else {
        htan /= rw(20);
        iw(18) += 1;
        if (again) {
          for (int i = 1; i <= nvar; ++i) xr(i) = xr(i) / rw(20) + (1.0 - 1.0 / rw(20)) * xc(i);
        }
      }
    }
    ierror = 0;
    predict = !again;
  }
  if (iw(3) != 1) iw(2) = fix;
  iw(4) = jac_mode;
  accept_continuation_point(htan);
}

// The corrected point becomes XC: counters, step lengths, arc length, the largest correction
// and the corrector's convergence quality.
void Continuation::accept_continuation_point(double htan) {
  iw(1) = 2;
  iw(10) = 2;
  iw(26) += iw(18);
  iw(27) += 1;
  rw(5) = htan;
  rw(22) = rw(21);
  if (iprint > 0 && iw(18) > 0) recio::write(lunit, "(' PCONT - Predictor stepsize was reduced ',I6,' times.')", iw(18));
  for (int i = 1; i <= nvar; ++i) wk(i) = xr(i) - xc(i);
  double len = 0.0;
  for (int i = 1; i <= nvar; ++i) len += wk(i) * wk(i);
  rw(21) = std::sqrt(len);
  rw(12) = rw(13);
  rw(13) = rw(13) + rw(21);
  rw(14) = rw(13);
  double big = 0.0;
  if (iw(28) > 0) {
    for (int i = 1; i <= nvar; ++i) big = std::max(big, std::fabs(xr(i) - (xc(i) + htan * tan(i))));
  }
  rw(15) = big;
  for (int i = 1; i <= nvar; ++i) {
    xp(i) = xc(i);
    xc(i) = xr(i);
  }
  coqual(stepx, iwork, liw, rwork, lrw);
}

}  // namespace

void pcont(PcDf df, double* fpar, PcFx fx, int& ierror, int* ipar, int* iwork, int liw, int nvar, double* rwork,
           int lrw, double* xr, PcSolver slname) {
  Continuation call(df, fpar, fx, ierror, ipar, iwork, liw, nvar, rwork, lrw, xr, slname);
  call.run();
}

}  // namespace pub
