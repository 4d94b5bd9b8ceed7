// Consistent initial values and the fixing point of the coordinate system.
#include "start/coniva.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_residual.hpp"
#include "nonlin/nlsol1.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/setpar.hpp"
#include "equations/tqrcal.hpp"
#include "blocks/tqrend.hpp"

namespace tavrun {

namespace {

constexpr double kNewtonTol = 1.0e-5;
constexpr double kScale = 1.0e-4;
constexpr int kFixedWords = 50;  // leading words of the Newton solver's work spaces, 0 before a call

void newton_jac(int n, int m1, const double* x, double* dfdx, double* rpar, int* ipar, int& ifail) {
  jac(n, m1, x, dfdx, rpar, ipar, ifail);
}

// What algres keeps between calls: the state of its last ordinary evaluation (the one whose rows
// and point properties the residual keeps), against which a difference quotient of the Newton
// Jacobian marks the unknowns it perturbs; the scratch of the residual and the marks.
struct AlgresState {
  std::vector<double> base, f;
  std::vector<int> marks;
  bool valid = false;
  double t = 0.0;  // time of the state: time-dependent terms as the integrator will see them
};

AlgresState algres_state;

// The share of the fixing variable's range by which a fixing point lies inside it.
constexpr double kFixMargin = 1.0e-3;

// Band widths of the algebraic system (equations ialge, unknowns ialgv, both ascending, nalg of
// each) inside the band ml, mu of the whole system: the widest reach of an equation to an unknown
// that the whole band lets it depend on.
std::pair<int, int> algebraic_band(int nalg, const int* ialge, const int* ialgv, int ml, int mu) {
  int mla = 0, mua = 0;
  const int* end = ialgv + nalg;
  for (int i = 0; i < nalg; ++i) {
    const int lo = static_cast<int>(std::lower_bound(ialgv, end, ialge[i] - ml) - ialgv);
    const int hi = static_cast<int>(std::upper_bound(ialgv, end, ialge[i] + mu) - ialgv) - 1;
    if (lo <= hi) {
      mla = std::max(mla, i - lo);
      mua = std::max(mua, hi - i);
    }
  }
  return {mla, mua};
}

}  // namespace

void coniva(int neq, double* y, int nzc, int& nalg, int ml, int mu, double* rpar, int* ipar, int liw, int* iwork,
            int lrw, double* rwork, int& ierr, double t, bool listing) {
  if (liw < 2 * nzc || lrw < nzc) {
    recio::write_list(units::kListing, " ERROR (DIMENSIONS) IN CONIVA ");
    abnormal_end(recio::kExitFault);
  }
  balg.ialge.assign(static_cast<std::size_t>(neq), 0);
  balg.ialgv.assign(static_cast<std::size_t>(neq), 0);
  setalg(neq, neq, nalg, balg.ialge.data(), balg.ialgv.data(), nzc, rwork, iwork, iwork + nzc);

  double* x = rwork;
  double* xscal = rwork + nalg;
  const std::pair<int, int> band = algebraic_band(nalg, balg.ialge.data(), balg.ialgv.data(), ml, mu);
  // Band Jacobians by differences in the band of the algebraic system; errors and warnings on the
  // listing, the iteration monitor too when asked. `simplified`: one Jacobian for all iterations,
  // nothing on the listing.
  auto solve = [&](bool simplified) {
    for (int i = 0; i < nalg; ++i) x[i] = y[balg.ialgv[static_cast<std::size_t>(i)] - 1];
    bsalg.assign(y, y + neq);
    algres_state.valid = false;
    algres_state.t = t;
    using pub::Nlsol1Opt;
    Nlsol1Opt iopt;
    std::fill(rwork + 2 * nalg, rwork + 2 * nalg + kFixedWords, 0.0);
    iopt(Nlsol1Opt::kStorage) = 1;
    iopt(Nlsol1Opt::kMl) = band.first;
    iopt(Nlsol1Opt::kMu) = band.second;
    iopt(Nlsol1Opt::kErrorPrint) = simplified ? 0 : 2;
    iopt(Nlsol1Opt::kMonitorPrint) = listing ? 5 : 0;
    iopt(Nlsol1Opt::kSimplified) = simplified ? 1 : 0;
    std::fill(xscal, xscal + nalg, kScale);
    std::fill(iwork, iwork + kFixedWords, 0);
    double rtol = kNewtonTol;
    ierr = 0;
    pub::nlsol1(nalg, algres, newton_jac, x, xscal, rtol, iopt.data(), ierr, liw, iwork, lrw - 2 * nalg,
                rwork + 2 * nalg, rpar, ipar);
  };
  // Values made consistent again (no listing) start close to consistent ones, where the
  // simplified iteration converges; when it does not, the full one starts afresh.
  if (listing) {
    solve(false);
  } else {
    solve(true);
    if (ierr != 0) solve(false);
  }

  recio::write_list(units::kListing, " IERR from NLSOL1 in CONIVA =", ierr);
  for (int i = 0; i < nalg; ++i) {
    const int k = balg.ialgv[static_cast<std::size_t>(i)];
    if (listing) recio::write_list(units::kListing, k, y[k - 1], x[i]);
    y[k - 1] = x[i];
  }
}

void setalg(int n, int /*mnequ*/, int& nalg, int* ialge, int* ialgv, int nzc, double* bval, int* irow, int* icol) {
  std::vector<char> row_free(static_cast<std::size_t>(n), 1), col_free(static_cast<std::size_t>(n), 1);
  tqrlef(nzc, bval, irow, icol);
  for (int k = 0; k < nzc; ++k) {
    row_free[static_cast<std::size_t>(irow[k] - 1)] = 0;
    col_free[static_cast<std::size_t>(icol[k] - 1)] = 0;
  }
  int nalge = 0, nalgv = 0;
  for (int i = 1; i <= n; ++i) {
    if (row_free[static_cast<std::size_t>(i - 1)]) ialge[nalge++] = i;
    if (col_free[static_cast<std::size_t>(i - 1)]) ialgv[nalgv++] = i;
  }
  if (nalgv < nalge) {
    recio::write_list(units::kListing, " NALGE > NALGV ", nalge, nalgv);
    recio::stop(recio::kExitFault);
  }
  if (nalgv > nalge) {
    recio::write_list(units::kListing, " NALGE < NALGV ", nalge, nalgv);
    recio::stop(recio::kExitFault);
  }
  nalg = nalge;
  btest(Btest::kEcho) = 0;
}

void algres(int nalg, const double* x, double* f, double* rpar, int* ipar, int& ifail) {
  const int neq = ipar[kIparNeq - 1];
  const auto n = static_cast<std::size_t>(neq);
  AlgresState& st = algres_state;
  // A difference quotient evaluated beside others (the Newton Jacobian's groups side by side)
  // works on copies of the state, the residual and the marks of its own thread.
  thread_local AlgresState apart;
  const bool beside = quotients_apart;
  if (beside) apart.base.assign(bsalg.begin(), bsalg.begin() + neq);
  std::vector<double>& state = beside ? apart.base : bsalg;
  std::vector<double>& fs = beside ? apart.f : st.f;
  std::vector<int>& marks = beside ? apart.marks : st.marks;
  for (int i = 0; i < nalg; ++i) state[static_cast<std::size_t>(balg.ialgv[static_cast<std::size_t>(i)] - 1)] = x[i];
  fs.resize(n);
  marks.assign(n, 0);
  // Inside a difference quotient (ifail preset to 1) of a gas-only run the residual evaluates only
  // the points whose state differs from the last ordinary evaluation: the same values. A later
  // ordinary evaluation (a Newton iterate, which moves the algebraic unknowns only) is marked the
  // same way: points whose position or velocities alone moved keep their properties.
  const bool gas_only = ipar[kIparNeqp - 1] == 0 && ipar[kIparNsi - 1] == 0 && ipar[kIparNso - 1] == 0;
  const bool since_base = gas_only && st.valid && st.base.size() == n;
  if (since_base && (ifail == 1 || !beside))
    for (std::size_t i = 0; i < n; ++i) marks[i] = state[i] != st.base[i] ? 1 : 0;
  int ifcn = ifail == 1 && since_base ? 1 : 0;
  const bool ordinary = ifcn == 0 && !beside;
  ordinary_marks_moved = ordinary && since_base;
  tqrrig(neq, 0, st.t, state.data(), fs.data(), nullptr, nullptr, nullptr, rpar, ipar, ifcn, marks.data());
  ordinary_marks_moved = false;
  if (ordinary) {
    st.base.assign(bsalg.begin(), bsalg.begin() + neq);
    st.valid = ifcn != 9;
  }
  for (int i = 0; i < nalg; ++i) f[i] = fs[static_cast<std::size_t>(balg.ialge[static_cast<std::size_t>(i)] - 1)];
  // A point at which the equations cannot be evaluated is rejected (the method damps).
  ifail = ifcn == 9 ? 1 : 0;
}

void fixibo(int /*unused*/, int npdei, int ngrid, double /*t*/, int ifix, int& jfix, double& rfix, double fval,
            const double* yg, const double* /*ypg*/) {
  auto Y = [&](int k, int j) { return yg[(j - 1) * npdei + k - 1]; };
  const double first = Y(ifix, 1), last = Y(ifix, ngrid);
  const double target = first + fval * (last - first);
  // The nearest point whose value lies inside the range by more than kFixMargin of it: a point
  // at an end's value (a start profile's plateau, or a coarse ramp's last point next to it) holds
  // no front, and the fixing row finds no mass flux there. Without one, the nearest of all.
  const double margin = kFixMargin * std::fabs(last - first);
  const double lo = std::min(first, last) + margin, hi = std::max(first, last) - margin;
  auto nearest = [&](bool inside) {
    double best = 1.0e30;
    int at = 0;
    for (int j = 1; j <= ngrid; ++j) {
      const double v = Y(ifix, j);
      if (inside && !(v > lo && v < hi)) continue;
      const double d = std::fabs(v - target);
      if (d < best) {
        best = d;
        at = j;
      }
    }
    return at;
  };
  jfix = nearest(true);
  if (jfix == 0) jfix = std::max(nearest(false), 1);
  rfix = Y(locs(Locs::kR), jfix);
  bbgg.vfix = Y(ifix, jfix);
}

}  // namespace tavrun
