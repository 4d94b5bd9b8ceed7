// Order and step-size control of the extrapolation integrator: tables of the method, the
// extrapolation of each tableau column with its error estimate, the decision after a column,
// acceptance, rejection and the integration monitor.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "integrators/exint_call.hpp"
#include "recio/recio.hpp"

namespace pub::exint_detail {

namespace {

constexpr double kRo = 0.25;      // order-selection tolerance eph = ro*rtol
constexpr double kOne1 = 1.01;    // preference in work comparisons
constexpr double kSafe = 0.5;     // extra factor after a rejected attempt
constexpr double kRmin = 0.9;     // largest reduction factor of a rejection
constexpr double kTen = 10.0;     // smallest-step test 10*epmach*|t|

}  // namespace

// The reference arguments t, hmax and h are kept as references, so accept, reject and failure_exit
// change the caller's variables directly. The body must run before new_tables and decide, because
// both build on st_.eph: with rtol = 4e-3 it is 1e-3.
Exint1Call::Exint1Call(int n, int ljac, int litm, int nzc, int nzcx, int nzv, int nzvx, int km, ExintLeft left,
                       ExintRight right, ExintJac jac, double& t, double* y, double* yp, double tend, int npar,
                       int nparx, int next, double rtol, const double* atol, double rtols, double atols,
                       double& hmax, double& h, int* iopt, int mode, int* matdes, const ExintBlocks& w,
                       double* rpar, int* ipar)
    : n_(n), ljac_(ljac), litm_(litm), nzc_(nzc), nzcx_(nzcx), nzv_(nzv), nzvx_(nzvx), km_(km), left_(left),
      right_(right), jac_(jac), t_(t), y_(y), yp_(yp), tend_(tend), npar_(npar), nparx_(nparx), next_(next),
      rtol_(rtol), atol_(atol), rtols_(rtols), atols_(atols), hmax_(hmax), h_(h), iopt_(iopt), mode_(mode),
      matdes_(matdes), w_(w), rpar_(rpar), ipar_(ipar), st_(exint_state()) {
  st_.eph = kRo * rtol_;
  // toln is the RMS test without root and division: sqrt(sum/n) <= rtol holds exactly when sum <=
  // rtol*rtol*n.
  st_.toln = rtol_ * rtol_ * n_;
}

void Exint1Call::new_tables() {
  const std::ptrdiff_t nx = next_;
  for (int j = 1; j <= km_; ++j) {
    nj(j) = j;
    std::fill(w_.dt + nx * (j - 1), w_.dt + nx * j, 0.0);
    std::fill(w_.dtp + static_cast<std::ptrdiff_t>(n_) * (j - 1), w_.dtp + static_cast<std::ptrdiff_t>(n_) * j, 0.0);
  }
  // First work table and the order-selection factors built on it.
  work(1) = nj(1);
  // This first table leaves the Jacobian out: work = 1, 2, 4, 7 for columns 1 to 4. The alpha
  // factors need it in this form, so it is replaced by the final table further down only after
  // they are all computed.
  for (int j = 2; j <= km_; ++j) {
    incr(j - 1) = 0;
    nred(j - 1) = 0;
    work(j) = nj(j) + work(j - 1) - 1;
    for (int k = 1; k <= j - 1; ++k) coef(j, k) = static_cast<double>(nj(j)) / nj(k);
    if (j >= 3) {
      const double wj = work(j) - nj(1);
      // alpha(m,k) estimates how much the inverse step factor falls when going from order k to
      // order m. With eph = 1e-3, alpha(2,1) = eph^((2-4)/(2*3)) = eph^(-1/3) = 10. Entries exist
      // just for k < m <= km-1, which bounds the indices the other methods may use.
      for (int k = 1; k <= j - 2; ++k) alpha(j - 1, k) = std::pow(st_.eph, (work(k + 1) - work(j)) / ((k + 1) * wj));
    }
  }
  // Cost of a Jacobian by matrix type.
  st_.costf = 1.0;
  st_.costlr = 0.0;
  st_.costs = 0.0;
  const int nd0 = matdes_[2];
  // costj counts in units of one f evaluation (costf = 1). For full, banded and block tridiagonal
  // matrices it equals the evaluations of one differencing pass: n, ml+mu+1 and 3*nb.
  switch (matdes_[0]) {
    case 0:
      st_.costj = n_;
      break;
    case 1:
      st_.costj = matdes_[2] + matdes_[3] + 1;
      break;
    case 2:
      st_.costj = 3.0 * nd0;
      break;
    case 3:
    case 4:
      st_.costj = 10.0 * nd0;
      break;
    case 5:
      st_.costj = 7.77 * nd0;
      break;
    default:
      break;
  }
  // Final work table.
  work(1) = st_.costj + nj(1) * (st_.costf + st_.costs) + st_.costlr;
  for (int j = 2; j <= km_; ++j) work(j) = work(j - 1) + (nj(j) - 1) * st_.costf + nj(j) * st_.costs + st_.costlr;
  // Initial order.
  int k = 1;
  while (k + 2 <= km_ && work(k + 2) * kOne1 <= work(k + 1) * alpha(k + 1, k)) ++k;
  st_.koh = k;
  st_.joh = k + 1;
  st_.kmh = st_.koh;
  st_.jmh = st_.joh;
  st_.k = 0;
  // raise_counters stops at kmh, so this entry for column kmh+1 stays negative. It makes accept
  // skip the order increase there, which caps the order and keeps accept from reading alpha and
  // work past their ends.
  incr(st_.joh) = -1;
  store_orders();
  // Header of the integration.
  const int unit = st_.unit;
  if (io(ExintOpt::kPrint) > 0) {
    recio::write(unit,
                 "(2X,70('-'),/,3X,'REL.PREC. ',1PE10.3,3X,'ABS.PREC.',1PE10.3,3X,'MAX. COL. ',I3,/,2X,70('-'),/)",
                 rtol_, atol_[0], st_.kmh);
  }
  if (io(ExintOpt::kPrint) > 4) {
    recio::write(unit, "(1X,' *** INITIAL VALUES *** ',/(1X,4D18.9))", std::span<const double>(y_, n_));
  }
  if (io(ExintOpt::kPrint) > 2) {
    recio::write(unit, "(/,3X,'STEP',5X,'F-CALLS',10X,'T',14X,'H',10X,'USED/AIMED COLUMN',/)");
  }
  if (io(ExintOpt::kPrint) == 2) recio::write(unit, "(/,5X,'STEP',8X,'T')");
}

void Exint1Call::store_statistics() {
  io(ExintOpt::kSteps) = st_.nstep;
  io(ExintOpt::kFcn) = st_.nfcn;
  io(ExintOpt::kDecompositions) = st_.ndec;
  io(ExintOpt::kSubstitutions) = st_.itera;
  io(ExintOpt::kFcnJacobian) = st_.nfcnj;
}

void Exint1Call::store_orders() {
  io(ExintOpt::kKmh) = st_.kmh;
  io(ExintOpt::kJmh) = st_.jmh;
  io(ExintOpt::kKoh) = st_.koh;
  io(ExintOpt::kJoh) = st_.joh;
}

bool Exint1Call::end_of_interval() {
  const double ah1 = std::fabs(st_.h1);
  // The first test is relative to t and has the threshold 0 at t = 0; there the second one,
  // relative to the step, decides. With epmach = 1e-16 and t = 100 a remainder up to 1e-13 counts
  // as reached.
  if (!(ah1 <= kTen * st_.epmach * std::fabs(t_) || ah1 <= st_.epmach * std::fabs(h_))) return false;
  h_ = st_.hr;
  hmax_ = st_.hmaxu;
  store_statistics();
  io(ExintOpt::kKeepJacobian) = st_.jgood;
  const int unit = st_.unit;
  if (io(ExintOpt::kPrint) > 2) {
    recio::write(unit, "(/1X,I5,2X,I9,3X,D15.5,2X,D15.5,I9,I9)", st_.nstep, st_.nfcn, t_, h_, st_.k, st_.ko);
  }
  if (io(ExintOpt::kPrint) == 2) recio::write(unit, "(/1X,I7,2X,D15.5)", st_.nstep, t_);
  if (io(ExintOpt::kPrint) > 4) {
    recio::write(unit, "(/1X,' *** SOLUTION AT T =',D18.9,' ***',/(1X,4D18.9))", t_,
                 std::span<const double>(y_, n_));
  }
  return true;
}

void Exint1Call::monitor() {
  const int unit = st_.unit;
  if (io(ExintOpt::kPrint) == 2) recio::write(unit, "(/1X,I7,2X,D15.5)", st_.nstep, t_);
  if (io(ExintOpt::kPrint) > 2) {
    recio::write(unit, "(/1X,I5,2X,I9,3X,D15.5,2X,D15.5,I9,I9)", st_.nstep, st_.nfcn, t_, h_, st_.k, st_.koh);
  }
  // At step 0 the values are the initial ones, which new_tables has its own output for.
  if (io(ExintOpt::kPrint) > 5 && st_.nstep > 0) {
    recio::write(unit, "(/,1X,' --- CURRENT VALUES --- ',/(1X,4D18.9),/)", std::span<const double>(y_, n_));
  }
}

void Exint1Call::raise_counters() {
  for (int k = 1; k <= st_.kmh; ++k) incr(k) += 1;
}

// Columns must come in the order j = 1, 2, 3, ... within an attempt, because each call overwrites
// the row of column j-1 in dt and dtp and reads it while doing so. For j = 1 it stores the
// entries, but leaves yk and ypx alone and err at 0.
void Exint1Call::extrapolate(int j) {
  // One row of the tableau in difference form: c enters as the newest entry of column j and
  // leaves as the extrapolated value; u is the difference between the two highest entries.
  auto row = [&](double* d_row, std::ptrdiff_t ld, double& c, double& u) {
    double v = d_row[0];
    d_row[0] = c;
    double d = c;
    for (int k = 2; k <= j; ++k) {
      // For j = 2 the ratio b is 2, so u = c - v and the result is 2c - v: 1.05 after 1.10 gives u
      // = -0.05 and 1.00. The v read at k = j is not used again, so leftovers of a rejected
      // attempt in that slot have no effect.
      const double b = coef(j, j - k + 1);
      u = (d - v) / (b - 1.0);
      d = b * u;
      v = d_row[ld * (k - 1)];
      d_row[ld * (k - 1)] = u;
      c += u;
    }
  };
  // Derivative.
  for (int i = 0; i < n_; ++i) {
    yp_[i] = w_.dz[i] * w_.yscal[i] / st_.g;
    double c = yp_[i], u = 0.0;
    row(w_.dtp + i, n_, c, u);
    // The extrapolated derivative waits in ypx until accept copies it. It adds nothing to the
    // error estimate.
    if (j >= 2) w_.ypx[i] = c;
  }
  // State.
  st_.err = 0.0;
  st_.errmax = 0.0;
  st_.lmax = 0;
  for (int i = 0; i < n_; ++i) {
    double c = w_.yk[i], u = 0.0;
    row(w_.dt + i, next_, c, u);
    if (j >= 2) {
      w_.yk[i] = c;
      // The correction u serves as error estimate, relative to the new value but never to less
      // than yscal, so components near zero do not blow it up.
      u = u / std::max(std::fabs(c), w_.yscal[i]);
      st_.err += u * u;
      if (std::fabs(u) > st_.errmax) {
        st_.errmax = std::fabs(u);
        st_.lmax = i + 1;
      }
    }
  }
  // Sensitivities: their own test, no part in the decisions.
  for (int p = 1; p <= npar_; ++p) {
    // A vector that has passed its test keeps the yk it had then; later columns skip it.
    if (!unconverged(p)) continue;
    const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(p) * n_;
    double errqkk = 0.0;
    for (int i = 0; i < n_; ++i) {
      double c = w_.yk[off + i], u = 0.0;
      row(w_.dt + off + i, next_, c, u);
      if (j >= 2) {
        w_.yk[off + i] = c;
        u = u / std::max(std::fabs(c), atols_);
        errqkk += u * u;
      }
    }
    if (j >= 2) {
      errqkk = std::sqrt(errqkk / n_);
      if (errqkk <= rtols_) w_.konvp[p - 1] = 1;
    }
  }
  st_.konvqs = 0;
  for (int p = 1; p <= npar_; ++p) st_.konvqs += w_.konvp[p - 1] == 1 ? 1 : 0;
}

// Needs j >= 2, since err is 0 after the first column and would pass without an estimate. fc is an
// inverse step factor: err = 8 at j = 3 gives fc = 2, half the step, unless fcm or fcmy is larger.
// omj is then the work per unit of step, and the cheapest column so far is kept in fco, jo, ko and
// omjo.
Decision Exint1Call::decide(int j) {
  const double rms = std::sqrt(st_.err / n_);
  st_.konv = rms <= rtol_;
  st_.err = rms / st_.eph;
  st_.k = j - 1;
  st_.fc = std::max({std::pow(st_.err, 1.0 / j), st_.fcm, st_.fcmy});
  st_.omj = st_.fc * work(j);
  if ((j <= 2 || kOne1 * st_.omj <= st_.omjo) && st_.k <= st_.joh) {
    st_.fco = st_.fc;
    st_.jo = j;
    st_.ko = st_.k;
    st_.omjo = st_.omj;
  }
  // After the first step a column below the aimed order is not accepted even if it has converged.
  if (j < st_.koh && st_.nstep > 0) return Decision::Next;
  if (st_.konv) return Decision::Accept;
  st_.red = 1.0 / st_.fco;
  const int jk = std::min(st_.kmh, st_.joh);
  if (st_.k >= jk) return Decision::Reject;
  if (st_.ko < st_.koh) st_.red *= alpha(st_.koh, st_.ko);
  // Gives up early when even column jk is not expected to converge. With eph = 1e-3, koh = 2, ko =
  // 1 and jk = 3, alpha(3,1) is about 17.8: fco = 5 goes on, fco = 20 rejects with red = 10/20 =
  // 0.5.
  if (alpha(jk, st_.ko) < st_.fco) return Decision::Reject;
  return Decision::Next;
}

Flow Exint1Call::accept(int j) {
  const int unit = st_.unit;
  // An increase is considered if the last column was also the cheapest and its counter is not
  // negative. With fco = 0.5, omjo = 7, alpha(3,2) = 3.16 and work(4) = 17, fc is 0.158 and
  // 17*0.158*1.01 = 2.7 <= 7, so the order rises by one.
  if (st_.k <= st_.ko && incr(j) >= 0) {
    if (nred(st_.ko) > 0) nred(st_.ko) -= 1;
    st_.fc = std::max({st_.fco / alpha(j, st_.k), st_.fcm, st_.fcmy});
    if (st_.fc * work(j + 1) * kOne1 <= st_.omjo) {
      st_.fco = st_.fc;
      st_.ko = st_.jo;
      st_.jo = st_.jo + 1;
    }
  }
  // Must come before t_, y_ and yp_ are overwritten: it reads the start of the step from t_ and
  // y_.
  keep_step();
  t_ = st_.tn;
  st_.h1 = tend_ - t_;
  std::copy(w_.yk, w_.yk + next_, y_);
  std::copy(w_.ypx, w_.ypx + n_, yp_);
  st_.nstep += 1;
  if (st_.nstep > st_.nstmax) {
    recio::write_wide(unit, "(1X,' MORE THAN NSTMAX=',I4,' INTEGRATION STEPS'//)", st_.nstmax);
    io(ExintOpt::kError) = exint_code::kTooManySteps;
    failure_exit();
    return Flow::Done;
  }
  h_ = h_ / st_.fco;
  if (st_.tet1 / st_.tet0 > 0.005 * st_.fco) {
    st_.jgood = 0;
    if (io(ExintOpt::kPrint) > 1) recio::write_list(unit, " +++  JACOBIAN WILL NOT BE KEPT");
  }
  st_.koh = st_.ko;
  st_.joh = st_.ko + 1;
  store_orders();
  store_statistics();
  if (std::fabs(h_) > kTen * st_.epmach * std::fabs(t_)) return Flow::Done;
  recio::write(unit, "(/1X,' STEPSIZE REDUCTION FAILED TO SUCCEED '//)");
  io(ExintOpt::kError) = exint_code::kStepTooSmall;
  failure_exit();
  return Flow::Done;
}

// The accepted step from t_ (y_) to st_.tn (the extrapolated yk and ypx) for exint_interpolate.
// The derivative at its start is the one the step before ended with, when this call continues that
// integration from where it ended.
void Exint1Call::keep_step() {
  ExintStep& s = st_.step;
  const auto n = static_cast<std::size_t>(n_);
  // The exact comparison works because accept gives t_ the same tn that is stored in t1. The swap
  // must precede the assignment to yp1, which would destroy the old end derivative. Without it yp0
  // is out of date, and exint_interpolate uses its quadratic.
  s.start_derivative = mode_ >= 2 && s.taken && s.t1 == t_ && s.yp1.size() == n;
  if (s.start_derivative) std::swap(s.yp0, s.yp1);
  s.t0 = t_;
  s.t1 = st_.tn;
  s.y0.assign(y_, y_ + n_);
  s.y1.assign(w_.yk, w_.yk + n_);
  s.yp1.assign(w_.ypx, w_.ypx + n_);
  s.taken = true;
}

Flow Exint1Call::reject(int from) {
  const int unit = st_.unit;
  if (from <= 1) {
    st_.red = kSafe * st_.red;
    if (io(ExintOpt::kPrint) > 3 && st_.lmax >= 1) {
      recio::write(unit,
                   "('  MAXIMUM ERROR DETECTED FOR COMPONENT NO.',I4,' (',1PE9.2,')',/,'  OLD VALUE WAS ',1PE9.2,"
                   "'  CURRENT VALUE IS ',1PE9.2)",
                   st_.lmax, st_.errmax, y_[st_.lmax - 1], w_.yk[st_.lmax - 1]);
    }
  }
  if (from <= 2) {
    st_.red = std::min(st_.red, kRmin);
    h_ = h_ * st_.red;
  }
  if (from <= 3 && st_.nstep != 0) {
    nred(st_.koh) += 1;
    // Two calls of raise_counters are needed before accept may raise the order from this column
    // again.
    incr(st_.koh) = -2;
  }
  st_.jred += 1;
  if (io(ExintOpt::kPrint) > 1)
    recio::write(unit, "(/1X,I3,'.REDUCTION, STEPSIZE REDUCTION FACTOR ',D10.3)", st_.jred, st_.red);
  if (st_.jred > st_.jrmax) {
    recio::write(unit, "(1X,' MORE THAN JRMAX=',I3,' STEPSIZE REDUCTIONS DUE TO EXTRAPOLATION TABLEAU')",
                 st_.jrmax);
    io(ExintOpt::kError) = exint_code::kTooManyReductions;
    failure_exit();
    return Flow::Done;
  }
  return Flow::Retry;
}

void Exint1Call::failure_exit() {
  // A step size of 0 goes back to the caller along with the error code that accept or reject has
  // set.
  h_ = 0.0;
  hmax_ = st_.hmaxu;
}

}  // namespace pub::exint_detail
