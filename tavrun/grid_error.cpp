// The grid error of a steady run's headline results. The flame reached at the end time is settled
// again, without regrids, on its final grid with every interval halved (the finer grid of the same
// family), or, where that fails, on every other point of it; the two results give the error of the
// final one at the nominal order p of the convection terms (2 fitted, 1 upwind):
// e = (Q - Q_halved) 2^p / (2^p - 1), or (Q - Q_coarse) / (2^p - 1) less.
#include "grid_error.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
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
#include "output/tqrout_table.hpp"
#include "physchem/boundary.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/tqrinp.hpp"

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
// Steps each span of the settling takes at most, and all spans of one grid: twice as many as the
// run took (its returns), at least kLeastBudget.
constexpr int kMaxSettleSteps = 1500;
constexpr int kLeastBudget = 500;
constexpr long kMaxBudget = 100000;
// A run whose headline results still change by more than this fraction of their values over one
// span of the settling is not steady; a result that changes by more than kDriftShare of its
// estimated error (and kFloor of its value) makes its estimate uncertain.
constexpr double kUnsteady = 1.0e-2;
constexpr double kDriftShare = 0.25;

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
void peak_temperature(const std::vector<double>& r, const std::vector<double>& t, double& place, double& peak) {
  const auto j = static_cast<std::size_t>(std::max_element(t.begin(), t.end()) - t.begin());
  place = r[j];
  peak = t[j];
  if (j == 0 || j + 1 == t.size() || t.size() < 4 || !(t[j] > t[j - 1] && t[j] > t[j + 1])) return;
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

std::vector<double> relative_errors(const std::vector<double>& error, const std::vector<double>& limit) {
  std::vector<double> rel(error.size());
  for (std::size_t i = 0; i < error.size(); ++i) rel[i] = limit[i] != 0.0 ? std::fabs(error[i] / limit[i]) : 0.0;
  return rel;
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

  // The change of each headline result over one span of the settling on the final grid (the
  // end state integrated on), and whether none changes by more than kUnsteady of its value.
  bool steady_at_end(const EndState& end, double span, std::vector<double>& drift, int& steps, std::string& why) {
    put_grid(end, 1);
    if (!integrate_to(end.t + span, kMaxSettleSteps, steps, why)) {
      why = "THE RUN IS NOT STEADY AT ITS END (ITS INTEGRATION ON FOR A QUARTER OF THE RUN FAILED)";
      return false;
    }
    const std::vector<Headline> ahead = headline_results(n, s);
    if (ahead.size() != end.results.size()) {
      why = "THE RUN IS NOT STEADY AT ITS END (ITS RESULTS CHANGE IN KIND)";
      return false;
    }
    for (std::size_t i = 0; i < end.results.size(); ++i) drift.push_back(ahead[i].value - end.results[i].value);
    for (std::size_t i = 0; i < end.results.size(); ++i) {
      // A place at the origin (the peak at a symmetry plane) changes relative to a unit.
      const double scale = end.results[i].value != 0.0 ? end.results[i].value : 1.0;
      const double change = drift[i] / scale;
      if (std::fabs(change) <= kUnsteady) continue;
      why = "THE RUN IS NOT STEADY AT ITS END (" + end.results[i].name + " CHANGES BY" +
            recio::fmt("(1PE9.2)", 100.0 * change) + " % OVER A QUARTER OF THE RUN)";
      return false;
    }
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
// at the smallest order shown, with a margin, within these bounds.
constexpr double kRoundMargin = 1.2;
constexpr double kLeastGrowth = 1.3;
constexpr double kMostGrowth = 2.0;
// The points an asked grid error may reach (times NG); its rounds: kMaxAskedRounds, kRoundSpan.
constexpr int kAskedPointFactor = 4;

// The points asked for the next round from the estimate of this one: as many as now when the
// errors alone meet the asked one (the drift of the results needs time, not points).
int next_count(const GridEstimate& e, double asked, int cap, int ngrid) {
  const double largest = e.relative.empty() ? 0.0 : *std::max_element(e.relative.begin(), e.relative.end());
  if (e.made && largest <= asked) return ngrid;
  double growth = kMostGrowth;
  if (e.made) growth = std::clamp(kRoundMargin * std::pow(largest / asked, 1.0 / e.order), kLeastGrowth, kMostGrowth);
  return std::min(cap, static_cast<int>(std::ceil(growth * ngrid)));
}

// The relative errors and drifts of an estimate whose errors are in.
void finish_estimate(GridEstimate& e, const std::vector<double>& drift) {
  e.relative = relative_errors(e.error, e.limit);
  for (std::size_t i = 0; i < e.fine.size(); ++i) {
    const double change = drift[i];
    e.drift.push_back(e.fine[i].value != 0.0 ? change / e.fine[i].value : 0.0);
    e.uncertain.push_back(std::fabs(change) >
                          std::max(kDriftShare * std::fabs(e.error[i]), kFloor * 100.0 * std::fabs(e.fine[i].value)));
  }
  e.made = true;
}

}  // namespace

int asked_point_cap(int ngdes) { return kAskedPointFactor * ngdes; }

AskedAccuracy meet_asked_accuracy(Sizes& n, State& s, Loop& loop, Outputs& out) {
  Stage stage{n, s, loop, out};
  AskedAccuracy a;
  const double asked = bgrid(Bgrid::kAsked);
  if (!(asked > 0.0) || !steady_flow()) return a;
  const int cap = asked_point_cap(n.ngdes);
  // Each round runs to an end time of its own, without regrids; the asked one stays.
  const double asked_end = btime(Btime::kTend);
  const double span = asked_end - btime(Btime::kT0) > 0.0 ? asked_end - btime(Btime::kT0) : asked_end;
  RunPlan rounds = run_plan();
  rounds.grid.regrids = false;
  rounds.grid.settle = false;
  // A run gone on from its stored state within a round: the rounds made before it stand, the
  // round goes on to its end.
  a.rounds = loop.asked_rounds;
  if (a.rounds > 0) time_loop(rounds, n, s, loop, out);
  for (;;) {
    ++a.rounds;
    const EndState end = keep_end_state(n, s);
    // The estimate leaves the integrator's controls as they were (a step bound of a coarser grid
    // would hold the steps of the rounds).
    const Integration kept = loop.integration;
    a.estimate = estimate_grid_error(n, s, loop, out, end);
    loop.integration = kept;
    stage.put_grid(end, 1);
    a.met = a.estimate.made && a.estimate.largest_relative() <= asked;
    if (a.estimate.made)
      recio::write(
          units::kListing,
          "(1H0,1X,'ASKED GRID ERROR',1PE9.2,', ROUND',I3,':',I6,' POINTS, LARGEST ESTIMATED RELATIVE ERROR AND DRIFT',"
          "1PE9.2)",
          asked, a.rounds, end.ngrid, a.estimate.largest_relative());
    else
      recio::write_list(units::kListing,
                        " ASKED GRID ERROR, ROUND" + recio::fmt("(I3)", a.rounds) + ": NO ESTIMATE: " + a.estimate.why);
    if (a.met || a.rounds >= kMaxAskedRounds) break;
    const int points = next_count(a.estimate, asked, cap, n.ngrid);
    if (a.estimate.made && points <= n.ngrid && n.ngrid >= cap) {
      recio::write(units::kListing, "(2X,'THE POINTS REACH THEIR CAP OF',I6,' (4 TIMES NG)')", cap);
      break;
    }
    // The next round: the points asked raised (or, without an estimate or where only the drift is
    // above the asked error, the flame given more time), the time loop on for half the run's span.
    if (a.estimate.made && points > n.ngrid) {
      n.ngdes = points;
      stage.rebuild_grid();
    }
    loop.settle_end = s.t + kRoundSpan * span;
    recio::write(units::kListing, "(2X,'NEXT ROUND ON',I6,' POINTS, UP TO TIME',1PE12.5,' S')", n.ngrid,
                 loop.settle_end);
    while (loop.loopf * loop.tout <= s.t) loop.tout += loop.dt;
    loop.restart_used = false;
    // The round keeps its rebuilt grid; the rounds made before it are part of the run's state.
    loop.asked_rounds = a.rounds;
    time_loop(rounds, n, s, loop, out);
  }
  return a;
}

double GridEstimate::largest_relative() const {
  double r = 0.0;
  for (std::size_t i = 0; i < relative.size(); ++i)
    r = std::max(r, relative[i] + (i < drift.size() ? std::fabs(drift[i]) : 0.0));
  return r;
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
  peak_temperature(r, t, place, peak);
  std::vector<Headline> h;
  if (run_plan().flow.free_flame()) {
    h.push_back({"S_L", "m/s", point(1)[locs(Locs::kRhoV) - 1] / rho[0]});
    h.push_back({"T_max", "K", peak});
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

GridEstimate estimate_grid_error(Sizes& n, State& s, Loop& loop, Outputs& out, const EndState& end) {
  GridEstimate e;
  e.points = end.ngrid;
  e.fine = end.results;
  e.order = run_plan().convection == Convection::kUpwind ? 1.0 : 2.0;
  const double span = kSpanFraction * run_span(end);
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
  recio::write_list(units::kListing,
                    " ESTIMATE OF THE GRID ERROR: THE FLAME INTEGRATED ON AND SETTLED AGAIN ON ANOTHER "
                    "GRID OF ITS FAMILY");
  const auto started = std::chrono::steady_clock::now();
  std::vector<double> drift;
  Stage stage{n, s, loop, out};
  if (!stage.steady_at_end(end, span, drift, e.steps, e.why)) return e;
  // Every interval halved; where the room of the run does not hold that grid, or its flame does not
  // settle, every other point instead.
  e.halved = 2 * end.ngrid - 1 <= n.ngmax &&
             stage.settle_on(end, kHalved, kMaxSpans, kMaxSettleSteps, kSettled, span, e.coarser, e.steps, e.why);
  if (!e.halved && !stage.settle_on(end, 2, kMaxSpans, kMaxSettleSteps, kSettled, span, e.coarser, e.steps, e.why)) return e;
  e.coarse = n.ngrid;
  e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The error of the final result: from the coarser grid's, (Q - Q_c) / (2^p - 1) less; from the
  // halved grid's, (Q - Q_h) 2^p / (2^p - 1).
  const double factor = std::pow(2.0, e.order);
  for (std::size_t i = 0; i < e.fine.size(); ++i) {
    const double apart = e.fine[i].value - e.coarser[i].value;
    const double error = e.halved ? apart * factor / (factor - 1.0) : -apart / (factor - 1.0);
    e.error.push_back(error);
    e.limit.push_back(e.fine[i].value - error);
  }
  finish_estimate(e, drift);
  return e;
}

void report_grid_error(const GridEstimate& e, double asked, bool met, int rounds) {
  constexpr int kList = units::kListing;
  if (!e.made) {
    recio::write_list(kList, " NO GRID ERROR ESTIMATE: " + e.why);
  } else {
    if (e.halved)
      recio::write(kList,
                   "(1H0,1X,'GRID ERROR OF THE STEADY RESULT: THE FLAME SETTLED AGAIN WITH EVERY INTERVAL HALVED (',I5,"
                   "' POINTS),',/,2X,'EXTRAPOLATED AT ORDER',F5.2,' (',I6,' STEPS,',F9.2,' S)')",
                   e.coarse, e.order, e.steps, e.seconds);
    else
      recio::write(kList,
                   "(1H0,1X,'GRID ERROR OF THE STEADY RESULT: THE FLAME SETTLED AGAIN ON EVERY OTHER POINT (',I5,' OF',"
                   "I5,'),',/,2X,'EXTRAPOLATED AT ORDER',F5.2,' (',I6,' STEPS,',F9.2,' S)')",
                   e.coarse, e.points, e.order, e.steps, e.seconds);
    recio::write(kList,
                 "(2X,'RESULT',8X,'VALUE',10X,'ERROR',6X,'EXTRAPOLATED',5X,'RELATIVE',3X,'OTHER GRID',6X,'ORDER')");
    for (std::size_t i = 0; i < e.fine.size(); ++i)
      recio::write(kList, "(2X,A6,1X,A4,1PE15.8,1PE11.2,1PE16.8,1PE11.2,1PE16.8,0PF7.2)", e.fine[i].name,
                   e.fine[i].unit, e.fine[i].value, e.error[i], e.limit[i], e.relative[i], e.coarser[i].value, e.order);
    for (std::size_t i = 0; i < e.fine.size(); ++i)
      if (e.uncertain[i])
        recio::write(kList, "(2X,A,' STILL CHANGES BY',1PE9.2,' % OVER A QUARTER OF THE RUN: ITS ERROR IS UNCERTAIN')",
                     e.fine[i].name, 100.0 * e.drift[i]);
  }
  if (asked > 0.0)
    recio::write(kList, "(2X,'ASKED RELATIVE GRID ERROR',1PE10.2,': ',A,' AFTER',I3,' ROUNDS ON',I6,' POINTS')", asked,
                 met ? "MET" : "NOT MET", rounds, e.points);
  // The same in "fort.88", for sweeps and the front end.
  constexpr int kFile = units::kGridError;
  if (recio::open(kFile, "fort.88", recio::OpenStatus::Rewrite) != recio::kOk) return;
  recio::write(kFile, "('GRID ERROR OF THE STEADY RESULT')");
  recio::write(kFile, "('run       ',A)", run_plan().flow.free_flame() ? "free-flame" : "counterflow");
  recio::write(kFile, "('points    ',I6)", e.points);
  recio::write(kFile, "('coarse    ',I6)", e.coarse);
  recio::write(kFile, "('order     ',F4.2)", e.order);
  recio::write(kFile, "('estimate  ',A)", e.made ? "yes" : "no");
  if (!e.made) recio::write(kFile, "('reason    ',A)", e.why);
  if (asked > 0.0) {
    recio::write(kFile, "('asked     ',1PE10.3)", asked);
    recio::write(kFile, "('met       ',A)", met ? "yes" : "no");
  } else {
    recio::write(kFile, "('asked     none')");
    recio::write(kFile, "('met       -')");
  }
  recio::write(kFile, "('rounds    ',I6)", rounds);
  if (e.made)
    for (std::size_t i = 0; i < e.fine.size(); ++i)
      recio::write(kFile, "('quantity  ',A,1X,A,1X,1PE15.8,1X,1PE10.3,1X,1PE15.8,1X,1PE10.3,1X,0PF4.2,1X,1PE10.3)",
                   e.fine[i].name, e.fine[i].unit, e.fine[i].value, e.error[i], e.limit[i], e.relative[i], e.order,
                   e.drift[i]);
  if (!recio::close(kFile)) write_failure(kFile, "fort.88");
}

void advise_accuracy_words() {
  const RunPlan& plan = run_plan();
  if (!plan.flow.steady() || plan.convection != Convection::kUpwind || plan.grid.regrids || plan.grid.keep) return;
  const bool flame = plan.flow.free_flame();
  recio::write_list(
      units::kListing,
      std::string(" NO ACCURACY WORDS NAMED (Convec, ReGrid, GridKeep): UPWIND CONVECTION ON THE START GRID, ") +
          "SEVERAL PERCENT FROM THE GRID LIMIT AT 100 POINTS; " +
          (flame ? "Convec 1 AND ReGrid 3 GIVE ABOUT 0.1 %" : "Convec 2, ReGrid 4 AND GridKeep 2 GIVE ABOUT 0.05 %"));
}

void forget_grid_error() { std::remove("fort.88"); }

}  // namespace tavrun::drive
