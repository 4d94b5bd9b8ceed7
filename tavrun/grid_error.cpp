// The grid error of a steady run's headline results. The flame reached at the end time is solved
// for its steady state by Newton's method (steady.hpp) on its own grid and on the coarser grid of
// its family (every other point; the careful estimate also on the finer one, every interval
// halved); the results give the error of the run's values at the order the scheme reaches for
// each (the careful estimate: the observed one where that is lower): e = (Q_c - Q) / (2^p - 1) from
// the coarser grid, (Q - Q_h) 2^p / (2^p - 1) from the finer one. The default also solves every
// fourth point, which withholds the number where the changes over the three grids show that the
// two finer grids do not tell the error.
#include "grid_error.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/runclock.hpp"
#include "driver_state.hpp"
#include "grid/modgri.hpp"
#include "integration.hpp"
#include "linalg/machine.hpp"
#include "output/tqrout_table.hpp"
#include "physchem/boundary.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/tqrinp.hpp"
#include "steady.hpp"

namespace tavrun::drive {

namespace {

// The settling on the coarser grid: spans of this fraction of the run's time from its start, at
// most kMaxSpans of them, until a span moves no result by more than kSettled of its difference to
// the final grid's result (or by kFloor of its value).
constexpr double kSpanFraction = 0.25;
constexpr int kMaxSpans = 8;
constexpr double kSettled = 0.02;
constexpr double kFloor = 1.0e-7;
// The stride of put_grid that halves every interval instead.
constexpr int kHalved = -2;
// The default's third grid: every fourth point, where it has at least this many.
constexpr int kQuarter = 4;
constexpr int kLeastQuarterPoints = 9;
// A steady solve by Newton's method alone, within these bounds.
struct NewtonBounds {
  int iterations, jacobians;
};
// Those of every fourth point: a grid that needs more is left out (its failing iterations, a
// Jacobian nearly each, cost more than the rest of the estimate; converging ones take at most
// 35 and 20 on the free flames of the convergence table).
constexpr NewtonBounds kQuarterBounds{40, 24};
// Steps each span of the settling takes at most, and all spans of one grid: twice as many as the
// run took (its returns), at least kLeastBudget.
constexpr int kMaxSettleSteps = 1500;
constexpr int kLeastBudget = 500;
constexpr long kMaxBudget = 100000;
// A run whose headline results lie further than this fraction of their values from their steady
// state is not steady; a result further from it than kDriftShare of its estimated error (and
// kFloor of its value) makes its estimate uncertain.
constexpr double kUnsteady = 1.0e-2;
constexpr double kDriftShare = 0.25;
// The asymptotic range: the flame's thickness (its temperature rise over its steepest gradient)
// spans at least kLeastIntervalsAcross intervals of the coarser grid where it is steepest, and an
// extrapolation from three grids is no larger than the value's change over them (an observed
// order of about 0.7 or more).
constexpr double kLeastIntervalsAcross = 4.0;
// Observed orders are sought within these bounds.
constexpr double kLeastOrder = 1.0e-3, kMostOrder = 12.0;

// The point j (from 1) of the full state's gas block.
const double* point(const Sizes& n, const State& s, int j) {
  return s.y.data() + (locs(Locs::kGas) - 1 + (j - 1) * n.npde);
}

// The cubic through the four points (x[i], y[i]), i = 0..3, at x.
double cubic(const double* x, const double* y, double at) {
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    double w = y[i];
    for (int k = 0; k < 4; ++k)
      if (k != i) w *= (at - x[k]) / (x[i] - x[k]);
    sum += w;
  }
  return sum;
}

// The four points around the interval [j, j + 1] of n points (from 0), within the grid.
std::size_t four_from(std::size_t j, std::size_t n) { return std::min(j > 0 ? j - 1 : 0, n - 4); }

// Where the cubic through the four points around [r[j], r[j + 1]] meets zero in that interval
// (f changes sign there), by bisection: the places of second order whatever their place in the
// interval (the line through two points scatters with it).
double zero_between(const std::vector<double>& r, const std::vector<double>& f, std::size_t j) {
  const std::size_t q = four_from(j, r.size());
  double lo = r[j], hi = r[j + 1];
  const double flo = cubic(&r[q], &f[q], lo);
  for (int it = 0; it < 100 && hi - lo > 1.0e-15 * std::fabs(hi); ++it) {
    const double mid = 0.5 * (lo + hi);
    if ((cubic(&r[q], &f[q], mid) > 0.0) == (flo > 0.0))
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

// The peak temperature and its place: the top of the cubic through the four hottest points around
// the largest, found by golden section between the largest point's neighbours. A peak at a
// boundary or level with a neighbour (a zero-gradient outlet) is the point's value.
void peak_temperature(const std::vector<double>& r, const std::vector<double>& t, double& place, double& peak,
                      bool& at_end) {
  const auto j = static_cast<std::size_t>(std::max_element(t.begin(), t.end()) - t.begin());
  place = r[j];
  peak = t[j];
  // At the last point, or level with it (a zero-gradient outlet).
  at_end = j + 1 == t.size() || (j + 2 == t.size() && t[j + 1] >= t[j]);
  if (j == 0 || at_end || t.size() < 4 || !(t[j] > t[j - 1] && t[j] > t[j + 1])) return;
  // The fourth point on the hotter side.
  const std::size_t q = four_from(t[j + 1] > t[j - 1] ? j : j - 1, t.size());
  double lo = r[j - 1], hi = r[j + 1];
  constexpr double kGolden = 0.6180339887498949;
  for (int it = 0; it < 200 && hi - lo > 1.0e-15 * std::fabs(hi); ++it) {
    const double a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
    if (cubic(&r[q], &t[q], a) > cubic(&r[q], &t[q], b))
      hi = b;
    else
      lo = a;
  }
  const double top = 0.5 * (lo + hi), value = cubic(&r[q], &t[q], top);
  if (value >= peak) {
    place = top;
    peak = value;
  }
}

// The run's span: from its start to the time reached.
double run_span(const EndState& end) {
  // A restart at its end time starts there: its span is the asked end time's.
  const double span = end.t - btime(Btime::kT0);
  return span > 0.0 ? span : std::fabs(btime(Btime::kTend));
}

// The estimate's parts of the driver's state: the sizes and the state of the grids it puts in
// place, the integration it advances on them, the outputs' mark of the full state.
struct Stage {
  Sizes& n;
  State& s;
  Loop& loop;
  Outputs& out;

  // The kept grid with its integration state, every stride-th point of it, or (kHalved) it with every
  // interval halved (values linear between the points), put in place of the
  // current one as a regrid does: layout, sizes, the integrator's controls, the fixing point, and
  // consistent algebraic values on the coarser grid.
  void put_grid(const EndState& end, int stride) {
    const auto gas = static_cast<std::size_t>(locs(Locs::kGas) - 1);
    const auto npdei = static_cast<std::size_t>(n.npdei);
    // The outer surface block follows the gas block.
    const std::size_t outer = gas + static_cast<std::size_t>(end.ngrid) * npdei;
    // The points of the new grid: (a, b, w) is the point w of the way from old point a to b.
    struct Place {
      int a, b;
      double w;
    };
    std::vector<Place> places;
    if (stride == kHalved) {
      for (int j = 1; j < end.ngrid; ++j) places.insert(places.end(), {{j, j, 0.0}, {j, j + 1, 0.5}});
    } else {
      for (int j = 1; j <= end.ngrid; j += stride) places.push_back({j, j, 0.0});
    }
    if (places.back().a != end.ngrid) places.push_back({end.ngrid, end.ngrid, 0.0});
    const int points = static_cast<int>(places.size());
    const auto mix = [](const std::vector<double>& v, std::size_t at, std::size_t bt, double w, std::size_t i) {
      return (1.0 - w) * v[at + i] + w * v[bt + i];
    };
    for (int k = 1; k <= points; ++k) {
      const Place& q = places[static_cast<std::size_t>(k - 1)];
      const auto from = gas + static_cast<std::size_t>(q.a - 1) * npdei,
                 next = gas + static_cast<std::size_t>(q.b - 1) * npdei;
      const auto to = gas + static_cast<std::size_t>(k - 1) * npdei;
      mesh.psi(k) =
          (1.0 - q.w) * end.psi[static_cast<std::size_t>(q.a - 1)] + q.w * end.psi[static_cast<std::size_t>(q.b - 1)];
      for (std::size_t i = 0; i < npdei; ++i) {
        s.yi[to + i] = mix(end.yi, from, next, q.w, i);
        s.ypi[to + i] = mix(end.ypi, from, next, q.w, i);
      }
    }
    std::copy(end.yi.begin(), end.yi.begin() + static_cast<std::ptrdiff_t>(gas), s.yi.begin());
    std::copy(end.ypi.begin(), end.ypi.begin() + static_cast<std::ptrdiff_t>(gas), s.ypi.begin());
    n.ngrid = points;
    if (boundary_kind(binfo, Binfo::kWOuter).unknowns) locs(Locs::kOuterSurf) = locs(Locs::kGas) + n.ngrid * n.npdei;
    const auto so = static_cast<std::size_t>(locs(Locs::kOuterSurf) - 1);
    std::copy_n(end.yi.begin() + static_cast<std::ptrdiff_t>(outer), n.nso,
                s.yi.begin() + static_cast<std::ptrdiff_t>(so));
    std::copy_n(end.ypi.begin() + static_cast<std::ptrdiff_t>(outer), n.nso,
                s.ypi.begin() + static_cast<std::ptrdiff_t>(so));
    controls_for_new_grid(n, s, loop);
    // No step bound of an earlier stage holds the steps.
    loop.integration.lift_bound();
    fix_point(n, s);
    if (stride != 1) consistent_again(n, s, loop, end.t);
    s.t = end.t;
    max_rate(n, s, out);
    integration_to_full(n, s);
  }

  // The kept end state on every stride-th point (kHalved: every interval halved) solved for its
  // steady state by Newton's method (first steps in pseudo-time of the run's last step size h);
  // where that fails, settled by the time integration as far as `spans` spans of the run allow
  // (unless `bounded`: then by Newton's method alone within its bounds). The results, or false
  // with the reason; the work goes into the estimate's counts.
  bool solve_on(const EndState& end, int stride, double h, double span, GridEstimate& e,
                std::vector<Headline>& results, const NewtonBounds* bounded = nullptr) {
    put_grid(end, stride);
    SteadyControls c;
    if (bounded != nullptr) {
      c.max_iterations = bounded->iterations;
      c.max_jacobians = bounded->jacobians;
    }
    c.first_step = h;
    c.rtol = bint(Bint::kRtol);
    const SteadyOutcome o = settle_steady(system_of(n, s), loop.integration.options(), s.t, c);
    e.iterations += o.iterations;
    e.jacobians += o.jacobians;
    integration_to_full(n, s);
    if (o.converged) {
      results = headline_results(n, s);
      if (results.size() == end.results.size()) return true;
      e.why = "THE FLAME ON" + recio::fmt("(I5)", n.ngrid) + " POINTS HAS NOT THE SAME RESULTS (NO STAGNATION PLANE)";
      return false;
    }
    if (bounded != nullptr) {
      e.why = "NEWTON'S METHOD DID NOT CONVERGE ON" + recio::fmt("(I5)", n.ngrid) + " POINTS (" + o.why + ")";
      return false;
    }
    return settle_on(end, stride, kMaxSpans, kMaxSettleSteps, kSettled, span, results, e.steps, e.why);
  }

  // The grid rebuilt from the flame's own monitor for n.ngdes points (the smooth equidistribution
  // with the slope of the run's grid policy), put in place as a regrid does.
  void rebuild_grid() {
    GridPolicy smooth = run_plan().grid;
    smooth.mode = GridMode::kSmooth;
    std::vector<double> so(at(s.yi, locs(Locs::kOuterSurf)), at(s.yi, locs(Locs::kOuterSurf)) + n.nso);
    std::vector<double> sop(at(s.ypi, locs(Locs::kOuterSurf)), at(s.ypi, locs(Locs::kOuterSurf)) + n.nso);
    const int lrw1 = 7 * n.ngmax + 2, liw1 = n.ngmax;
    std::vector<double> rw1(static_cast<std::size_t>(lrw1));
    std::vector<int> iw1(static_cast<std::size_t>(liw1));
    int ireg = 0;
    modgri(smooth, GridRebuild::kFresh, n.npdei, n.ngdes, s.t, n.ngrid, mesh.at(Mesh::kPsi), at(s.yi, locs(Locs::kGas)),
           at(s.ypi, locs(Locs::kGas)), ireg, n.ngmax, lrw1, rw1.data(), liw1, iw1.data());
    if (ireg == 0) return;
    if (boundary_kind(binfo, Binfo::kWOuter).unknowns) locs(Locs::kOuterSurf) = locs(Locs::kGas) + n.ngrid * n.npdei;
    std::copy(so.begin(), so.end(), at(s.yi, locs(Locs::kOuterSurf)));
    std::copy(sop.begin(), sop.end(), at(s.ypi, locs(Locs::kOuterSurf)));
    controls_for_new_grid(n, s, loop);
    fix_point(n, s);
    consistent_again(n, s, loop);
    max_rate(n, s, out);
    integration_to_full(n, s);
    out.full_is_return = false;
  }

  // One span of the settling: the integration on the current grid, without regrids, to time
  // `target` in at most `limit` steps; false with the reason when it fails.
  bool integrate_to(double target, int limit, int& steps, std::string& why) {
    const int first = steps;
    int reductions = 0;
    bool restarted = false;
    // The call that met the span before left its last step, shortened to meet that time, as the
    // bound of the steps: kept, it would hold every later span below it, each span's last step
    // shortening it further (hundreds of steps of one length on the coarser grid).
    loop.integration.lift_bound();
    while (s.t < target) {
      const Advance a = loop.integration.advance(system_of(n, s), s.t, target, target);
      if (a.outcome == Outcome::kStepReduced) {
        if (++reductions > kMaxReductions) {
          why = "THE INTEGRATION ON" + recio::fmt("(I5)", n.ngrid) + " POINTS MADE NO PROGRESS (CODE " +
                std::to_string(a.code) + ")";
          return false;
        }
        continue;
      }
      reductions = 0;
      if (a.outcome == Outcome::kRestartable && !restarted) {
        if (a.code == pub::exint_code::kTooManyReductions) consistent_again(n, s, loop);
        loop.integration.restart(system_of(n, s), false);
        restarted = true;
        continue;
      }
      if (a.outcome != Outcome::kReturned && a.outcome != Outcome::kStepTooShort) {
        why =
            "THE INTEGRATION ON" + recio::fmt("(I5)", n.ngrid) + " POINTS FAILED (CODE " + std::to_string(a.code) + ")";
        return false;
      }
      if (++steps - first > limit) {
        why = "THE FLAME ON" + recio::fmt("(I5)", n.ngrid) + " POINTS TOOK MORE THAN" + recio::fmt("(I5)", limit) +
              " STEPS TO TIME" + recio::fmt("(1PE10.3)", target) + " (AT" + recio::fmt("(1PE10.3)", s.t) + ")";
        return false;
      }
      loop.integration.rearm(system_of(n, s));
      loop.integration.carry_on();
    }
    max_rate(n, s, out);
    integration_to_full(n, s);
    return true;
  }

  // The kept end state settled again on every stride-th point: at most `spans` spans of the run (and
  // `limit` steps each) until no result
  // moves by more than kSettled of its distance from the final grid's (or kFloor of its value);
  // false with the reason when it does not.
  bool settle_on(const EndState& end, int stride, int spans, int limit, double settled_share, double span,
                 std::vector<Headline>& results, int& steps, std::string& why) {
    // At most twice as many steps as the run took itself.
    const int first = steps;
    const int budget = std::max(kLeastBudget, static_cast<int>(std::min<long>(2 * run_clock().returns, kMaxBudget)));
    put_grid(end, stride);
    std::vector<Headline> last = headline_results(n, s);
    for (int k = 1; k <= spans; ++k) {
      const int left = budget - (steps - first);
      if (left <= 0) {
        why = "THE FLAME ON" + recio::fmt("(I5)", n.ngrid) + " POINTS TOOK MORE STEPS THAN TWICE THE RUN'S" +
              recio::fmt("(I6)", budget) + " TO SETTLE";
        return false;
      }
      if (!integrate_to(end.t + k * span, std::min(limit, left), steps, why)) return false;
      std::vector<Headline> now = headline_results(n, s);
      if (now.size() != end.results.size()) {
        why = "THE COARSER GRID'S FLAME HAS NOT THE SAME RESULTS (NO STAGNATION PLANE)";
        return false;
      }
      bool settled = true;
      for (std::size_t i = 0; i < now.size(); ++i) {
        const double moved = std::fabs(now[i].value - last[i].value);
        const double apart = std::fabs(now[i].value - end.results[i].value);
        if (moved > std::max(settled_share * apart, kFloor * std::fabs(end.results[i].value))) settled = false;
      }
      last = std::move(now);
      if (settled) {
        results = std::move(last);
        return true;
      }
    }
    why = "THE FLAME ON THE COARSER GRID DID NOT SETTLE WITHIN" + recio::fmt("(I3)", spans) + " QUARTERS OF THE RUN";
    return false;
  }
};

// The growth of the points asked between two rounds of an asked grid error: from the estimate
// at the smallest order used, with a margin, within these bounds.
constexpr double kRoundMargin = 1.2;
constexpr double kLeastGrowth = 1.3;
constexpr double kMostGrowth = 2.0;
// The order of the convection terms on the run's grid: second where the fitted terms meet a smooth
// grid (ReGrid 3, 4), first otherwise (the upwind terms; grids refined and thinned or
// equidistributed, whose neighbouring intervals jump; the start grid kept).
double scheme_order(const RunPlan& plan) {
  const bool fitted = plan.convection != Convection::kUpwind;
  const bool smooth = plan.grid.regrids && plan.grid.mode == GridMode::kSmooth;
  return fitted && smooth ? 2.0 : 1.0;
}

// The spacing of a grid of `points` points of one family, against that of one interval.
double spacing(int points) { return 1.0 / std::max(points - 1, 1); }

// The order p that makes (q1 - q2) / (q2 - q3) = (h1^p - h2^p) / (h2^p - h3^p) for the results
// q of three grids of spacings h1 > h2 > h3 (by bisection: the right side grows with p); 0 where
// the changes are not of one sign or no order within kLeastOrder .. kMostOrder fits.
double observed_order(double h1, double q1, double h2, double q2, double h3, double q3) {
  const double d12 = q1 - q2, d23 = q2 - q3;
  if (!(d12 * d23 > 0.0)) return 0.0;
  const double ratio = d12 / d23;
  const auto side = [&](double p) { return (std::pow(h1, p) - std::pow(h2, p)) / (std::pow(h2, p) - std::pow(h3, p)); };
  double lo = kLeastOrder, hi = kMostOrder;
  if (ratio <= side(lo) || ratio >= side(hi)) return 0.0;
  for (int it = 0; it < 100; ++it) {
    const double mid = 0.5 * (lo + hi);
    (side(mid) < ratio ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// How many intervals of the grid the flame's thickness spans where its temperature is steepest:
// the thickness (the temperature rise over the steepest gradient) over that interval.
double intervals_across(const Sizes& n, const State& s) {
  outtab::Point pt(n.nspec, bnele);
  std::vector<double> r(static_cast<std::size_t>(n.ngrid)), t(r.size());
  for (int j = 1; j <= n.ngrid; ++j) {
    pt.compute(point(n, s, j));
    r[static_cast<std::size_t>(j - 1)] = point(n, s, j)[locs(Locs::kR) - 1];
    t[static_cast<std::size_t>(j - 1)] = pt.t;
  }
  const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
  double steepest = 0.0, spacing = 0.0;
  for (std::size_t j = 0; j + 1 < t.size(); ++j) {
    const double h = std::fabs(r[j + 1] - r[j]), g = h > 0.0 ? std::fabs(t[j + 1] - t[j]) / h : 0.0;
    if (g > steepest) {
      steepest = g;
      spacing = h;
    }
  }
  return steepest > 0.0 ? (*hi - *lo) / steepest / spacing : static_cast<double>(n.ngrid);
}

// The check of a result of the scheme's order by the default's third grid (every fourth point):
// why the two finer grids do not tell its error ("" where they do). Their changes must be of one
// sign, the extrapolation of the middle grid's value no larger than the change over the three
// grids (an order below 0.7), and the change from the coarser grid not far smaller than the order
// calls for (the change from every fourth point over it at most 2^(p+1): an order over the three
// grids of more than p + 1 shows a change that cancels or lies within the grids' scatter).
std::string quarter_check(double q1, double qc, double q, double p, double scale) {
  if (std::fabs(q1 - qc) <= kFloor * scale && std::fabs(qc - q) <= kFloor * scale) return "";
  const double d1 = q1 - qc, d2 = qc - q;
  if (!(d1 * d2 > 0.0)) return "ITS VALUES ON THE THREE GRIDS DO NOT CHANGE ONE WAY";
  const double f = std::pow(2.0, p), ratio = d1 / d2;
  const double observed = std::log2(ratio);
  if (std::fabs(d2 * f / (f - 1.0)) > std::fabs(q1 - q))
    return "ITS EXTRAPOLATION EXCEEDS ITS CHANGE OVER THE THREE GRIDS (ORDER" + recio::fmt("(F6.2)", observed) + ")";
  if (ratio > 2.0 * f)
    return "ITS CHANGE FROM THE COARSER GRID IS FAR SMALLER THAN ITS ORDER CALLS FOR (ORDER" +
           recio::fmt("(F6.2)", observed) + " OVER THE THREE GRIDS)";
  return "";
}

// The errors of the estimate whose grids are in: per result the order used, the error of its
// discretisation from the grids, the extrapolated value, the error of the run's value (its
// distance from its steady state included), the relative error, and why there is none where the
// result is visibly outside the asymptotic range.
void extrapolate(GridEstimate& e, const EarlierGrid& earlier) {
  const bool finer = e.method == ErrorEstimate::kFiner;
  for (std::size_t i = 0; i < e.fine.size(); ++i) {
    const double q = e.steady[i].value, qc = e.coarser[i].value, value = e.fine[i].value;
    const double scale = value != 0.0 ? std::fabs(value) : 1.0;
    double p = e.fine[i].at_outlet ? 1.0 : e.scheme_order;
    std::string why;
    if (finer) {
      // The three grids of one family: the order they show where it is lower, and no number
      // where they are visibly outside the asymptotic range.
      const double h1 = spacing(e.coarse), h2 = spacing(e.points), h3 = spacing(e.finer), q3 = e.finest[i].value;
      const bool settled = std::fabs(qc - q) <= kFloor * scale && std::fabs(q - q3) <= kFloor * scale;
      const double observed = settled ? p : observed_order(h1, qc, h2, q, h3, q3);
      if (observed == 0.0) {
        why = "ITS VALUES ON THE THREE GRIDS DO NOT CHANGE ONE WAY";
      } else {
        p = std::min(p, observed);
        // The extrapolation against the value's change over the three grids (an order below 0.7).
        const double f = std::pow(2.0, p);
        if (std::fabs((q - q3) * f / (f - 1.0)) > std::fabs(qc - q3))
          why = "ITS EXTRAPOLATION EXCEEDS ITS CHANGE OVER THE THREE GRIDS (ORDER" + recio::fmt("(F5.2)", observed) + ")";
      }
    } else if (e.quarter > 0 && p == e.scheme_order) {
      // The default's third grid: no number where the two finer grids do not tell the error.
      why = quarter_check(e.quartered[i].value, qc, q, p, scale);
    }
    if (!finer && earlier.points > 0 && earlier.points != e.points && earlier.points != e.coarse &&
        i < earlier.results.size() && earlier.results[i].name == e.fine[i].name) {
      // An earlier round's grid (rebuilt for another count, of a family only near this one's):
      // the order it shows with the two of this round where that is lower, never below the first.
      std::array<std::pair<double, double>, 3> g{
          {{spacing(e.coarse), qc}, {spacing(e.points), q}, {spacing(earlier.points), earlier.results[i].value}}};
      std::sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      const double observed = observed_order(g[0].first, g[0].second, g[1].first, g[1].second, g[2].first, g[2].second);
      if (observed > 0.0) p = std::min(p, std::max(observed, 1.0));
    }
    const double factor = std::pow(2.0, p);
    const double disc = finer ? (q - e.finest[i].value) * factor / (factor - 1.0) : (qc - q) / (factor - 1.0);
    if (e.unreliable[i].empty()) e.unreliable[i] = why;
    e.order.push_back(p);
    e.limit.push_back(q - disc);
    e.error.push_back(value - e.limit.back());
    e.relative.push_back(e.limit.back() != 0.0 ? std::fabs(e.error.back() / e.limit.back()) : std::fabs(e.error.back()));
    e.drift.push_back((q - value) / scale);
    e.uncertain.push_back(std::fabs(q - value) > std::max(kDriftShare * std::fabs(disc), kFloor * 100.0 * scale));
  }
}

}  // namespace

// As many points as now when the errors meet the asked one (a run whose end is far from its
// steady state needs time, not points); twice as many without a reliable estimate.
int next_count(const GridEstimate& e, double asked, int cap, int ngrid) {
  if (meets(e, asked)) return ngrid;
  double growth = kMostGrowth;
  if (e.made && e.reliable() && !e.order.empty()) {
    double discretisation = 0.0;
    for (std::size_t i = 0; i < e.error.size(); ++i)
      discretisation = std::max(discretisation, std::fabs((e.steady[i].value - e.limit[i]) / e.limit[i]));
    if (discretisation <= asked) return ngrid;
    const double order = *std::min_element(e.order.begin(), e.order.end());
    growth = std::clamp(kRoundMargin * std::pow(discretisation / asked, 1.0 / order), kLeastGrowth, kMostGrowth);
  }
  return std::min(cap, static_cast<int>(std::ceil(growth * ngrid)));
}

bool meets(const GridEstimate& e, double asked) {
  return e.made && e.reliable() && e.largest_relative() <= asked;
}

AskedAccuracy meet_asked_accuracy(Sizes& n, State& s, Loop& loop, Outputs& out) {
  Stage stage{n, s, loop, out};
  AskedAccuracy a;
  const AccuracyPlan& accuracy = run_plan().accuracy;
  const double asked = accuracy.asked;
  if (!accuracy.applies) return a;
  // Each round runs to an end time of its own, without regrids; the asked one stays.
  const double asked_end = btime(Btime::kTend);
  const double span = asked_end - btime(Btime::kT0) > 0.0 ? asked_end - btime(Btime::kT0) : asked_end;
  RunPlan rounds = run_plan();
  rounds.grid.regrids = false;
  rounds.grid.settle = false;
  // A run gone on from its stored state within a round: the rounds made before it stand, the
  // round goes on to its end.
  a.rounds = loop.asked_rounds;
  if (a.rounds > 0) {
    time_loop(rounds, n, s, loop, out);
  } else {
    loop.asked_cap = accuracy.point_cap(n.ngdes);
    loop.earlier = {};
  }
  const int cap = loop.asked_cap;
  for (;;) {
    ++a.rounds;
    const EndState end = keep_end_state(n, s);
    // The estimate leaves the integrator's controls as they were (a step bound of a coarser grid
    // would hold the steps of the rounds).
    const Integration kept = loop.integration;
    a.estimate = estimate_grid_error(n, s, loop, out, end, loop.earlier);
    loop.integration = kept;
    stage.put_grid(end, 1);
    a.met = meets(a.estimate, asked);
    if (a.estimate.made) {
      loop.earlier = {end.ngrid, a.estimate.steady};
      recio::write(
          units::kListing,
          "(1H0,1X,'ASKED GRID ERROR',1PE9.2,', ROUND',I3,':',I6,' POINTS, LARGEST ESTIMATED RELATIVE ERROR',1PE9.2,A)",
          asked, a.rounds, end.ngrid, a.estimate.largest_relative(),
          a.estimate.reliable() ? "" : " (NOT EVERY RESULT HAS A RELIABLE ESTIMATE)");
    } else {
      recio::write_list(units::kListing,
                        " ASKED GRID ERROR, ROUND" + recio::fmt("(I3)", a.rounds) + ": NO ESTIMATE: " + a.estimate.why);
    }
    if (a.met || a.rounds >= accuracy.max_rounds) break;
    const int points = next_count(a.estimate, asked, cap, n.ngrid);
    if (a.estimate.made && points <= n.ngrid && n.ngrid >= cap) {
      recio::write(units::kListing, "(2X,'THE POINTS REACH THEIR CAP OF',I6,' (',I1,' TIMES NG)')", cap,
                   accuracy.point_factor);
      break;
    }
    // The next round: the points asked raised (or, without an estimate or where only the run's
    // distance from its steady state is above the asked error, the flame given more time), the
    // time loop on for half the run's span.
    if (a.estimate.made && points > n.ngrid) {
      n.ngdes = points;
      stage.rebuild_grid();
    }
    loop.settle_end = s.t + accuracy.round_span * span;
    recio::write(units::kListing, "(2X,'NEXT ROUND ON',I6,' POINTS, UP TO TIME',1PE12.5,' S')", n.ngrid,
                 loop.settle_end);
    while (loop.loopf * loop.tout <= s.t) loop.tout += loop.dt;
    loop.restart_used = false;
    // The round keeps its rebuilt grid; the rounds made before it and the results of the last are
    // part of the run's state.
    loop.asked_rounds = a.rounds;
    time_loop(rounds, n, s, loop, out);
  }
  return a;
}

double GridEstimate::largest_relative() const {
  double r = 0.0;
  for (double v : relative) r = std::max(r, v);
  return r;
}

bool GridEstimate::reliable() const {
  return std::all_of(unreliable.begin(), unreliable.end(), [](const std::string& w) { return w.empty(); });
}

bool steady_flow() { return run_plan().flow.steady(); }

std::vector<Headline> headline_results(const Sizes& sizes, const State& s) {
  const int n = sizes.ngrid;
  const auto point = [&](int j) { return drive::point(sizes, s, j); };
  outtab::Point pt(sizes.nspec, bnele);
  std::vector<double> r(static_cast<std::size_t>(n)), t(r.size()), rho(r.size());
  for (int j = 1; j <= n; ++j) {
    pt.compute(point(j));
    const auto k = static_cast<std::size_t>(j - 1);
    r[k] = point(j)[locs(Locs::kR) - 1];
    t[k] = pt.t;
    rho[k] = pt.rho;
  }
  double place = 0.0, peak = 0.0;
  bool at_end = false;
  peak_temperature(r, t, place, peak, at_end);
  std::vector<Headline> h;
  if (run_plan().flow.free_flame()) {
    h.push_back({"S_L", "m/s", point(1)[locs(Locs::kRhoV) - 1] / rho[0]});
    // A peak at the outlet, whose row is of first order.
    h.push_back({"T_max", "K", peak, at_end});
    return h;
  }
  // Counterflow: the stagnation plane where v turns from the inner nozzle's sign to the outer's.
  const int iu = locs(Locs::kU) - 1;
  std::vector<double> v(r.size());
  for (int j = 1; j <= n; ++j) v[static_cast<std::size_t>(j - 1)] = point(j)[iu];
  for (std::size_t k = 0; k + 1 < v.size() && v.size() >= 4; ++k) {
    if (v[k] > 0.0 && v[k + 1] <= 0.0) {
      h.push_back({"x_stag", "mm", 1.0e3 * zero_between(r, v, k)});
      break;
    }
  }
  h.push_back({"x_Tmax", "mm", 1.0e3 * place});
  h.push_back({"T_max", "K", peak});
  const double j_last = point(n)[locs(Locs::kRhoV) - 1];
  if (j_last < 0.0 && rho.back() > 0.0) h.push_back({"a", "1/s", std::sqrt(-j_last / rho.back())});
  return h;
}

EndState keep_end_state(const Sizes& n, const State& s) {
  EndState e;
  e.ngrid = n.ngrid;
  e.t = s.t;
  e.psi.assign(mesh.at(Mesh::kPsi), mesh.at(Mesh::kPsi) + n.ngrid);
  e.yi.assign(s.yi.begin(), s.yi.begin() + n.neq);
  e.ypi.assign(s.ypi.begin(), s.ypi.begin() + n.neq);
  e.results = headline_results(n, s);
  return e;
}

namespace {

// The steady state on every fourth point of the final grid, by Newton's method alone (no settling
// in time: a quarter grid that needs it is outside the asymptotic range anyway), kept where that
// grid resolves the flame; otherwise the reason in quarter_why.
void quarter_grid(Stage& stage, const EndState& end, double h, double span, GridEstimate& e) {
  if ((end.ngrid - 1) / kQuarter + 1 < kLeastQuarterPoints) {
    e.quarter_why = "THE FINAL GRID HAS TOO FEW POINTS FOR EVERY FOURTH";
    return;
  }
  const std::string kept = e.why;
  const bool solved = stage.solve_on(end, kQuarter, h, span, e, e.quartered, &kQuarterBounds);
  if (!solved) {
    e.quarter_why = e.why;
    e.why = kept;
    e.quartered.clear();
    return;
  }
  const double across = intervals_across(stage.n, stage.s);
  if (across < kLeastIntervalsAcross) {
    e.quarter_why = "IT DOES NOT RESOLVE THE FLAME (ITS THICKNESS SPANS" + recio::fmt("(F5.1)", across) +
                    " INTERVALS WHERE IT IS STEEPEST)";
    e.quartered.clear();
    return;
  }
  e.quarter = stage.n.ngrid;
}

}  // namespace

GridEstimate estimate_grid_error(Sizes& n, State& s, Loop& loop, Outputs& out, const EndState& end,
                                 const EarlierGrid& earlier) {
  const RunPlan& plan = run_plan();
  GridEstimate e;
  e.method = plan.estimate;
  e.points = end.ngrid;
  e.fine = end.results;
  e.scheme_order = scheme_order(plan);
  e.run_seconds = pub::processor_seconds();
  const double span = kSpanFraction * run_span(end);
  if (plan.estimate == ErrorEstimate::kNone) {
    e.why = "NONE ASKED FOR (ErrEst -1)";
    return e;
  }
  if (end.ngrid < 5) {
    e.why = "THE GRID HAS FEWER THAN 5 POINTS";
    return e;
  }
  if (bsens(Bsens::kChosen) != 0) {
    e.why = "THE RUN CARRIES SENSITIVITIES";
    return e;
  }
  if (!(span > 0.0)) {
    e.why = "THE RUN HAS NO TIME SPAN";
    return e;
  }
  if (!loop.integration.started()) {
    e.why = "THE RUN STARTS AT ITS END TIME: NOTHING WAS INTEGRATED";
    return e;
  }
  const bool finer = plan.estimate == ErrorEstimate::kFiner;
  recio::write_list(units::kListing, std::string(" ESTIMATE OF THE GRID ERROR: THE STEADY STATE SOUGHT BY NEWTON'S "
                                                 "METHOD ON THE FINAL GRID AND ON ") +
                                         (finer ? "THE COARSER AND THE FINER GRID OF ITS FAMILY"
                                                : "THE COARSER GRID OF ITS FAMILY"));
  // The front end names the run's phase from this line: on disk at once.
  if (!recio::flush(units::kListing)) write_failure(units::kListing, recio::unit_file(units::kListing));
  Stage stage{n, s, loop, out};
  const double h = loop.integration.step();
  e.unreliable.assign(end.results.size(), "");
  // The final grid: how far the run's end lies from its steady state.
  if (!stage.solve_on(end, 1, h, span, e, e.steady)) return e;
  for (std::size_t i = 0; i < end.results.size(); ++i) {
    // A place at the origin (the peak at a symmetry plane) changes relative to a unit.
    const double scale = end.results[i].value != 0.0 ? std::fabs(end.results[i].value) : 1.0;
    const double change = (e.steady[i].value - end.results[i].value) / scale;
    if (std::fabs(change) <= kUnsteady) continue;
    e.why = "THE RUN IS NOT STEADY AT ITS END (" + end.results[i].name + " IS" + recio::fmt("(1PE10.2)", 100.0 * change) +
            " % FROM ITS STEADY STATE)";
    return e;
  }
  // The coarser grid, which must resolve the flame.
  if (!stage.solve_on(end, 2, h, span, e, e.coarser)) return e;
  e.coarse = n.ngrid;
  const double across = intervals_across(n, s);
  if (across < kLeastIntervalsAcross) {
    const std::string why = "THE COARSER GRID DOES NOT RESOLVE THE FLAME (ITS THICKNESS SPANS" +
                            recio::fmt("(F5.1)", across) + " INTERVALS WHERE IT IS STEEPEST, AT LEAST" +
                            recio::fmt("(F4.1)", kLeastIntervalsAcross) + ")";
    std::fill(e.unreliable.begin(), e.unreliable.end(), why);
  }
  // The default's third grid, every fourth point, for the results of the scheme's second order:
  // where it resolves the flame and Newton's method settles it, it checks that the two grids tell
  // their error; otherwise the two grids stand unchecked.
  if (!finer && e.scheme_order >= 2.0 && across >= kLeastIntervalsAcross) quarter_grid(stage, end, h, span, e);
  // The finer grid (the careful estimate), within the room of the run.
  if (finer) {
    if (2 * end.ngrid - 1 > n.ngmax) {
      e.why = "THE FINER GRID OF" + recio::fmt("(I6)", 2 * end.ngrid - 1) + " POINTS EXCEEDS THE ROOM OF THE RUN";
      return e;
    }
    if (!stage.solve_on(end, kHalved, h, span, e, e.finest)) return e;
    e.finer = n.ngrid;
  }
  extrapolate(e, earlier);
  e.seconds = pub::processor_seconds() - e.run_seconds;
  e.made = true;
  return e;
}

}  // namespace tavrun::drive
