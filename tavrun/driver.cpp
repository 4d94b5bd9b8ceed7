// The solver program: start-up, first pass, time loop, analysis of stored profiles and end.
#include "driver.hpp"
#include "driver_state.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "blocks/blocks_residual.hpp"
#include "start/coniva.hpp"
#include "linalg/blas_buffer.hpp"
#include "linalg/machine.hpp"
#include "linalg/vecutil.hpp"
#include "start/pariva.hpp"
#include "physchem/blocks.hpp"
#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/runclock.hpp"
#include "blocks/runlock.hpp"
#include "start/setloc.hpp"
#include "start/setpar.hpp"
#include "output/rewrite.hpp"
#include "output/stopro.hpp"
#include "equations/point_workers.hpp"
#include "tqrchv.hpp"
#include "blocks/tqrend.hpp"
#include "analysis/tqrana.hpp"
#include "start/tqrinp.hpp"
#include "output/tqrout.hpp"
#include "equations/quotients.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrpdp.hpp"
#include "grid_error.hpp"

namespace tavrun {

namespace drive {

namespace {

// Fraction of its range at which the fixing variable marks the fixing point.
constexpr double kFval = 0.75;
// Accepted steps of the extrapolation integrator per output interval (at least pub::kNstmax in all).
constexpr int kStepsPerOutput = 200;
// Code of the Newton solver for a solution found with a slow rate of convergence.
constexpr int kNewtonSlow = 5;

}  // namespace

Driver d;

std::span<const int> info_span() { return std::span<const int>(binfo.info); }

AfterOutput after_output = nullptr;

void call_output(int first, int last) {
  static long outputs = 0;
  {
    ClockScope scope(run_clock().output);
    output(d.n.npde, d.n.nspec, d.n.ngrid, d.s.t, d.at(d.s.y, locs(Locs::kGas)), d.at(d.s.yp, locs(Locs::kGas)), d.out.nout,
           d.out.toggle, d.at(d.s.y, locs(Locs::kInnerSurf)), d.at(d.s.yp, locs(Locs::kInnerSurf)),
           d.at(d.s.y, locs(Locs::kOuterSurf)), d.at(d.s.yp, locs(Locs::kOuterSurf)), d.n.npdep, d.n.nspecp, d.n.ngridp,
           std::max(1, d.n.npdep), d.s.y.data(), d.s.yp.data(), d.out.maxres, d.out.imaxres, bint.w.data(), first, last);
    // The front end follows the listing and the result table while the run goes on, and a
    // restart needs the profile blocks on disk: each grows by one write per output. A table that
    // cannot be written ends the run before the profile block of the same output is written out.
    for (int unit : {units::kListing, units::kResultTable, units::kDropletTable, units::kRunFile})
      if (!recio::flush(unit)) write_failure(unit, recio::unit_file(unit));
  }
  ++outputs;
  if (after_output != nullptr) after_output(outputs);
}

// The restart block of the latest return, unless it is on disk.
void write_restart() {
  if (d.out.restart_current) return;
  ClockScope scope(run_clock().restart);
  stopro(d.n.npde, d.n.nspec, d.n.nsspec, d.n.ngrid, d.s.t, d.s.y.data(), d.s.yp.data());
  d.out.restart_current = true;
}

// The files rewritten whole and those that grow unwatched to disk: the restart block of the
// latest return, the profile table of the latest output, the profile files of store option 2,
// the Tecplot files.
void write_out_files() {
  ClockScope scope(run_clock().restart);
  if (d.out.full_is_return) write_restart();
  write_rewritten_outputs();
  if (!recio::flush_all()) write_failure(recio::failed_unit(), recio::unit_file(recio::failed_unit()));
  d.out.rewritten = std::chrono::steady_clock::now();
}

void last_output() {
  if (!d.out.state_ready) return;
  call_output(0, 0);
  write_out_files();
}

// The residual of the gas phase at the full state; f goes into the full time derivatives.
void evaluate_full() {
  int ifcn = 0;
  tqrpde(d.n.npde, d.n.npde * d.n.ngrid, d.n.nspec, d.s.t, d.at(d.s.y, locs(Locs::kGas)), d.at(d.s.yp, locs(Locs::kGas)),
         d.at(d.s.y, locs(Locs::kInnerSurf)), d.at(d.s.yp, locs(Locs::kInnerSurf)), d.at(d.s.y, locs(Locs::kOuterSurf)),
         d.at(d.s.yp, locs(Locs::kOuterSurf)), bparm.rpar.data(), bparm.ipar.data(), ifcn, d.s.iwres.data());
}

void convert(int mode) {
  tqrchv(mode, d.n.ngrid, d.n.nspec, bnele, d.n.nsspec, d.n.nsr, d.n.npde, d.at(d.s.y, locs(Locs::kGas)),
         d.at(d.s.yp, locs(Locs::kGas)), d.at(d.s.y, locs(Locs::kInnerSurf)), d.at(d.s.yp, locs(Locs::kInnerSurf)),
         d.at(d.s.y, locs(Locs::kOuterSurf)), d.at(d.s.yp, locs(Locs::kOuterSurf)), d.n.npdei, d.at(d.s.yi, locs(Locs::kGas)),
         d.at(d.s.ypi, locs(Locs::kGas)), d.at(d.s.yi, locs(Locs::kInnerSurf)), d.at(d.s.ypi, locs(Locs::kInnerSurf)),
         d.at(d.s.yi, locs(Locs::kOuterSurf)), d.at(d.s.ypi, locs(Locs::kOuterSurf)), bparm.rpar.data(), bparm.ipar.data());
}

// The equation count against the room of the state arrays, with the message of the first count
// beyond it.
void check_capacity() {
  for (long long n : {static_cast<long long>(d.n.npde) * d.n.ngrid, static_cast<long long>(d.n.neq),
                      static_cast<long long>(d.n.npdei) * d.n.ngrid}) {
    if (n > d.n.neqmax) {
      recio::write_wide(units::kListing, "(1H1,5X,' NEQ (',I4,') > MNEQU(',I4,') -- INCREASE ARRAY')", n, d.n.neqmax);
      abnormal_end(recio::kExitFault);
    }
  }
}

// Gas points the run's arrays hold: the fixed capacity, or twice the points asked for when that
// is more (the regridding refines beyond the asked count); the output estimate counts the same.
static_assert(MNGRI == pub::kGridRoom && MNGRIP == pub::kDropletRoom);
int grid_capacity(int ngdes) {
  return pub::grid_room(bgrid(Bgrid::kAsked) > 0.0 ? asked_point_cap(ngdes) : ngdes);
}

// Accepted steps of one integration of the extrapolation integrator: kStepsPerOutput per output
// interval of the run, at least pub::kNstmax.
int step_limit() {
  const double intervals = d.loop.dt > 0.0 ? btime(Btime::kTend) / d.loop.dt : 0.0;
  const double limit = std::ceil(kStepsPerOutput * std::min(intervals, 1.0e7));
  return std::max(pub::kNstmax, static_cast<int>(limit));
}

// Ends a run whose options the solver refuses, after its message: status 3.
[[noreturn]] void refuse_options(const std::string& message) {
  recio::write_list(units::kListing, message);
  refuse_run();
}

// Options whose equations this solver does not provide end the run before anything is done.
void refuse_unavailable() {
  const auto& info = binfo;
  namespace option = pub::option;
  if (info(Binfo::kIntegrator) < pub::integrator::kDae)
    refuse_options(" NO INTEGRATOR SELECTED (INTEGRATOR OPTION " + std::to_string(info(Binfo::kIntegrator)) + ")");
  const double nt = btime(Btime::kNtsteps);
  if (nt == 0.0 || nt == 1.0) {
    refuse_options(" NTSTEPS = " + std::to_string(static_cast<int>(nt)) + " GIVES NO OUTPUT INTERVAL");
  }
  // The residual of the DAE integrator has no rows of the droplet interior.
  if (info(Binfo::kFlow) == pub::flow::kDroplet && info(Binfo::kIntegrator) == pub::integrator::kDae)
    refuse_combination("THE DAE INTEGRATOR (Extrap. 0) DOES NOT TAKE A DROPLET (Impulse -5)",
                       {{option::kExtrap, 0}, {option::kImpulse, info(Binfo::kFlow)}});
}

// A counterflow whose flame position holds J (Fix) starts from the profile of a flame: the
// generated start profile steps from one stream to the other at the fixing point, where the row
// of the fixing variable does not depend on J: the Newton matrix of the consistent values is
// singular.
void refuse_held_flame_without_profile() {
  const FlowPlan& flow = run_plan().flow;
  if (!flow.counterflow() || !flow.fixed_coordinates) return;
  fatal(" " + pub::held_flame_refusal(binfo(Binfo::kFix)), recio::kExitRefused);
}

// Work space of the integrators and of the Newton solver for a grid of ngrid points (and neqp
// droplet unknowns).
void work_lengths(int ngrid, long long neqp, long long& lrw, long long& liw) {
  const long long n = neqp + d.n.nsi + d.n.nso + static_cast<long long>(ngrid) * d.n.npdei;
  const long long band = 2LL * d.n.ml + d.n.mu + 1;
  const long long nsens = static_cast<long long>(bsens(Bsens::kChosen) + 1);
  lrw = (2 * band + 40) * n * nsens + 3LL * d.n.npdei * d.n.npdei * 6 + 10000;
  liw = 8 * n + 1000;
}

// Makes the work space of the integrators hold the current grid: room for MNGRI points, or for
// the grid and a quarter more once it is larger; grown (its leading words kept) when a regrid
// goes beyond it.
void size_work() {
  long long lrw = 0, liw = 0;
  work_lengths(std::max(MNGRI, d.n.ngrid), d.n.neqp, lrw, liw);
  if (lrw <= bwork.lrw() && liw <= bwork.liw()) return;
  if (d.n.ngrid > MNGRI) work_lengths(std::min(d.n.ngmax, d.n.ngrid + d.n.ngrid / 4), d.n.neqp, lrw, liw);
  if (lrw > INT_MAX || liw > INT_MAX) out_of_memory(lrw * sizeof(double) + liw * sizeof(int));
  const long long more = (lrw - bwork.lrw()) * static_cast<long long>(sizeof(double)) +
                         (liw - bwork.liw()) * static_cast<long long>(sizeof(int));
  claim_memory(more);
  try {
    bwork.rwork.resize(static_cast<std::size_t>(lrw));
    bwork.iwork.resize(static_cast<std::size_t>(liw));
  } catch (const std::bad_alloc&) {
    out_of_memory(more);
  }
}

void controls_for_new_grid() {
  setpar(1, d.n.npdei, d.n.npdep, d.n.ngrid, d.n.ngridp, d.n.nspec, d.n.neqg, d.n.nsi, d.n.nso, d.n.neqp, d.n.nspecp, d.n.neq, d.n.ngridin,
         d.n.ndifg, d.n.bflag, d.n.ndifp, d.n.ml, d.n.mu, info_span(), bparm.ipar.data(), d.n.nzc, d.n.nzv);
  check_capacity();
  size_work();
  d.loop.integration.regridded(d.system());
}

// Bytes that the residual keeps per grid point: the property cache of the point (PointData) and
// two entries (rate coefficients and species transport values) in the temperature table of each
// thread that evaluates points, the quotient threads' own tables besides.
long long residual_bytes_per_point(int threads) {
  constexpr long long kVector = static_cast<long long>(sizeof(std::vector<double>)) + 16;  // its heap block's head
  const long long ns = d.n.nspec, npde = d.n.npde, nc = d.n.nspec + pub::bnreac.ntb + 1;
  const long long point = static_cast<long long>(sizeof(PointData)) + 17 * kVector +
                          8 * (11 * ns + nc + ns * ns + ns * npde + 2 * npde + npde * (ns + 2) + 1);
  const long long entry = static_cast<long long>(sizeof(Btemp::Entry)) + 9 * kVector +
                          8 * (4LL * pub::bnreac.nreacg + 4 * ns + ns * ns) + 16;
  const int tables = threads > 1 ? 2 * threads : 1;
  // The cache grows by a quarter at a time.
  return point + point / 4 + 2 * entry * tables;
}

// The grid capacity of the run, the grid blocks and the state arrays for it. The memory of the
// run is claimed before anything is taken: the state arrays, the integrators' work space and what
// the residual keeps per point, for the largest grid the run can reach (the regrids refine up to
// the capacity), and the address space of the BLAS library's buffer, which is then mapped at once
// (a library that finds no room for it would try again without end).
void size_state() {
  d.n.ngmax = grid_capacity(d.n.ngdes);
  d.n.neqmax = static_cast<long long>(MNGRIP) * std::max(d.n.npdep, 1) + d.n.nsi + d.n.nso +
             static_cast<long long>(d.n.ngmax) * d.n.npde * (bsens(Bsens::kChosen) + 1);
  if (d.n.neqmax > INT_MAX) out_of_memory(d.n.neqmax * static_cast<long long>(5 * sizeof(double) + sizeof(int)));
  const auto n = static_cast<std::size_t>(d.n.neqmax);
  const std::size_t flux = static_cast<std::size_t>(MNSPE) * static_cast<std::size_t>(d.n.ngmax);
  const long long bytes = static_cast<long long>(n * (5 * sizeof(double) + sizeof(int)) + flux * sizeof(double) +
                                                 14 * static_cast<std::size_t>(d.n.ngmax) * sizeof(double));
  band_widths(d.n.npdei, d.n.npdep, d.n.nsi, d.n.nso, d.n.ml, d.n.mu);
  long long lrw = 0, liw = 0;
  work_lengths(std::max(MNGRI, d.n.ngdes), static_cast<long long>(d.n.npdep) * d.n.ngridp_in, lrw, liw);
  const long long work = lrw * static_cast<long long>(sizeof(double)) + liw * static_cast<long long>(sizeof(int));
  if (lrw > INT_MAX || liw > INT_MAX) out_of_memory(bytes + work);
  // The work space and the residual's tables of the grid at its capacity, and a quarter more for
  // the smaller arrays of the steps, the consistent values and the regrids (measured on the
  // flame examples: they take 10 to 15 % of the memory per point).
  long long lrw_room = 0, liw_room = 0;
  work_lengths(d.n.ngmax, static_cast<long long>(d.n.npdep) * d.n.ngridp_in, lrw_room, liw_room);
  const long long per_grid = lrw_room * static_cast<long long>(sizeof(double)) +
                             liw_room * static_cast<long long>(sizeof(int)) +
                             residual_bytes_per_point(point_threads()) * (d.n.ngmax + 1);
  const long long room = per_grid + per_grid / 4;
  claim_memory(bytes + std::max(work, room), -1, pub::blas_buffer_bytes());
  pub::take_blas_buffer();
  try {
    mesh.size(d.n.ngmax);
    banal.size(d.n.ngmax);
    for (auto* v : {&d.s.y, &d.s.yp, &d.s.yi, &d.s.ypi}) v->assign(n, 0.0);
    d.s.atol.assign(n, 0.0);
    d.s.iwres.assign(n, 0);
    d.s.flux.assign(flux, 0.0);
  } catch (const std::bad_alloc&) {
    out_of_memory(bytes);
  }
}

// The largest |y'/y| over the components with |y| above the absolute tolerance.
void max_rate() {
  d.out.maxres = 0.0;
  d.out.imaxres = 0;
  double best = 0.0;
  for (int i = 0; i < d.n.neq; ++i) {
    const double v = d.s.yi[static_cast<std::size_t>(i)];
    if (std::fabs(v) > bint(Bint::kAtol)) {
      const double r = d.s.ypi[static_cast<std::size_t>(i)] / v;
      if (std::fabs(r) > best) {
        best = std::fabs(r);
        d.out.maxres = r;
        d.out.imaxres = i + 1;
      }
    }
  }
}

// Copies the droplet block and the sensitivity entries of the integration state into the full state.
void integration_to_full() {
  std::copy(d.s.yi.begin(), d.s.yi.begin() + d.n.neqp, d.s.y.begin());
  std::copy(d.s.ypi.begin(), d.s.ypi.begin() + d.n.neqp, d.s.yp.begin());
  convert(-d.n.chv);
  const int nsens = bsens(Bsens::kNsens);
  const int from = d.n.ngrid * d.n.npdei + d.n.nsi + d.n.nso;
  for (int i = 0; i < nsens; ++i) {
    d.s.y[static_cast<std::size_t>(from + i)] = d.s.yi[static_cast<std::size_t>(from + i)];
    d.s.yp[static_cast<std::size_t>(from + i)] = d.s.ypi[static_cast<std::size_t>(from + i)];
  }
}

void fix_point() {
  fixibo(0, d.n.npdei, d.n.ngrid, d.s.t, bfix.ifix, bfix.jfix, bfix.rfix, kFval, d.at(d.s.yi, locs(Locs::kGas)),
         d.at(d.s.ypi, locs(Locs::kGas)));
  const FlowPlan& flow = run_plan().flow;
  const bool fixed = flow.free_flame() || (flow.counterflow() && flow.fixed_coordinates);
  if (!fixed) {
    bfix.jfix = 1;
    bfix.rfix = boco(Boco::kRi);
  }
}

// Consistent values at time d.s.t, the residual called with the integrator parameters ipar.
void consistent_values(int* ipar) {
  int nalg = 0, ierr = 0;
  coniva(d.n.neq, d.s.yi.data(), d.n.nzc, nalg, d.n.ml, d.n.mu, bparm.rpar.data(), ipar, bwork.liw(), bwork.iwork.data(),
         bwork.lrw(), bwork.rwork.data(), ierr, d.s.t);
}

// Consistent values at the start. In counterflow the fitted convection couples each continuity
// row to the velocities of both neighbours, with weights that turn over with the sign of the
// velocity: from the velocities of a start profile (the inflow's up to the mixing layer, zero
// beyond) the Newton solver does not find the fitted solution, while the upwind one, each face's
// velocity following from the one before, it finds. The values are found with upwind convection
// first (the residual asked for it through its parameters), the fitted ones from them.
void consistent_start_values() {
  const RunPlan& plan = run_plan();
  if (plan.flow.counterflow() && plan.convection != Convection::kUpwind) {
    std::array<int, 20> upwind = bparm.ipar;
    upwind[kIparUpwind - 1] = 1;
    consistent_values(upwind.data());
  }
  consistent_values();
}

// The algebraic part of the integration state made consistent again where the state changed
// under the integrator (a new grid, the end of the source), at time t, with only the Newton
// solver's code on the listing. The integrators' leading work words, which the Newton solver
// takes as scratch, stay as they were. When the values are consistent, the extrapolation
// integrator starts on them without its test of the initial data (which also allows its larger
// tableau): the test takes the fast transients of new grid points for inconsistent
// values; otherwise the test stays on.
void consistent_again(double t) {
  const auto kept = static_cast<std::ptrdiff_t>(Integration::kStartWords);
  const std::vector<int> iw(bwork.iwork.begin(), bwork.iwork.begin() + kept);
  const std::vector<double> rw(bwork.rwork.begin(), bwork.rwork.begin() + kept);
  int nalg = 0, ierr = 0;
  coniva(d.n.neq, d.s.yi.data(), d.n.nzc, nalg, d.n.ml, d.n.mu, bparm.rpar.data(), bparm.ipar.data(), bwork.liw(),
         bwork.iwork.data(), bwork.lrw(), bwork.rwork.data(), ierr, t, false);
  std::copy(iw.begin(), iw.end(), bwork.iwork.begin());
  std::copy(rw.begin(), rw.end(), bwork.rwork.begin());
  d.loop.integration.set_consistent(ierr == 0 || ierr == kNewtonSlow);
}
void consistent_again() { consistent_again(d.s.t); }

// Consistent values at the end of the source: the velocities it drives jump there.
void consistent_after_source() { consistent_again(); }

// Time just past the end of the artificial source, or a negative value without one. The source
// drives the expansion that the algebraic velocities follow, so they jump where it ends: the
// integration stops there and starts again from consistent values.
double source_end() {
  return laser(Laser::kQmax) != 0.0 ? std::nextafter(laser(Laser::kTime), kHmax) : -1.0;
}

// Analysis of the stored profiles and the normal end.
[[noreturn]] void finish(const AskedAccuracy& asked) {
  const auto& info = binfo;
  // The end state of a steady run, for the estimate of its grid error after the outputs (made
  // already by the rounds of an asked accuracy).
  const bool steady = steady_flow() && asked.rounds == 0;
  EndState end;
  if (steady) end = keep_end_state();
  if (info(Binfo::kMechAn) > pub::mechan::kEveryOutput || info(Binfo::kAnalyse) != pub::kOff) {
    int found = 0;
    posit(-1, units::kRunFile, found);
    if (found == 0) {
      recio::write(units::kListing, "(1H ,' NO DATA AVAILABLE FOR MECHANISM ANALYSIS ')");
    } else {
      for (;;) {
        tqrin2(d.n.npde, d.n.nspec, d.n.neqg, d.n.ngrid, d.s.t, d.n.npdep, d.n.ngridp, d.s.y, d.s.yp, found);
        if (found == 0) {
          recio::write(units::kListing, "(1H ,' NO MORE DATA AVAILABLE FOR MECHANISM ANALYSIS ')");
          break;
        }
        bparm.ip(kIparNgrid) = d.n.ngrid;
        bparm.ip(kIparNeqg) = d.n.npdei * d.n.ngrid;
        binfo(Binfo::kAnalyse) = -binfo(Binfo::kAnalyse);
        binfo(Binfo::kMechAn) = -binfo(Binfo::kMechAn);
        evaluate_full();
        binfo(Binfo::kAnalyse) = -binfo(Binfo::kAnalyse);
        binfo(Binfo::kMechAn) = -binfo(Binfo::kMechAn);
        recio::write(units::kListing, "(1H ,' OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION ','AT TIME = ',1PE10.3)",
                     d.s.t);
      }
    }
  }
  call_output(0, 1);
  set_last_output(nullptr);
  // Every file complete on disk before the run says it ended normally.
  write_out_files();
  if (steady) report_grid_error(estimate_grid_error(end));
  if (asked.rounds > 0) {
    report_grid_error(asked.estimate, bgrid(Bgrid::kAsked), asked.met, asked.rounds);
    if (!asked.met) recio::stop(recio::kExitAccuracyNotMet);
  }
  recio::write(units::kListing, "(1X,79('*'))");
  recio::write(units::kListing, "(1X,23('*'),' CONGRATULATIONS: NORMAL END ',23('*'))");
  recio::write(units::kListing, "(1X,79('*'))");
  recio::write(units::kListing, "(1H1,5X)");
  recio::stop(recio::kExitNormal);
}

// Switch-off of the droplet interior: the run goes on as one without droplet (configuration 0)
// on the same gas grid; every count and control of the driver is set for the new layout.
void paroff() {
  auto& info = binfo;
  // The full state as the integrator (and a regrid of this pass) left it.
  convert(-d.n.chv);
  // 1. The gas state (r, p, T|H, species) from position 1; droplet and inner surface blocks go.
  paroff_state(d.n.ngrid, d.n.nspec, d.n.npde, d.at(d.s.y, locs(Locs::kGas)), d.at(d.s.yp, locs(Locs::kGas)), d.s.y.data(),
               d.s.yp.data());
  // 2. Options and counts without droplet.
  droplet_off_options();
  d.n.ngridp = 0;
  d.n.npdep = 0;
  d.n.neqp = 0;
  d.n.ndifp = 0;
  // 3. Layout.
  setloc(info_span(), d.n.nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU), locs(Locs::kT),
         locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
         std::span<int>(vardef.w), d.n.npde, d.n.nf, d.n.ndifgas, d.n.bflag, std::span<std::string>(bpsym.names),
         units::kListing);
  d.n.npdei -= 1;
  d.n.ndifg = d.n.nspec + locs(Locs::kNpdeg) - d.n.nf;
  locs(Locs::kInnerSurf) = 1;
  locs(Locs::kGas) = 1;
  locs(Locs::kOuterSurf) = 1;
  // The fixing variable keeps its meaning at its position in the new layout.
  bfix.ifix = info(Binfo::kFix) == pub::fix::kTemperature ? locs(Locs::kT)
                                                          : locs(Locs::kNpdeg) + std::max(info(Binfo::kFix), 1);
  // 4. Sizes and the extrapolation integrator's controls anew.
  setpar(0, d.n.npdei, d.n.npdep, d.n.ngrid, d.n.ngridp, d.n.nspec, d.n.neqg, d.n.nsi, d.n.nso, d.n.neqp, 0, d.n.neq, d.n.ngridin, d.n.ndifg,
         d.n.bflag, d.n.ndifp, d.n.ml, d.n.mu, info_span(), bparm.ipar.data(), d.n.nzc, d.n.nzv);
  d.loop.integration.relayout(d.system(), step_limit());
  // 5. The integration state.
  convert(d.n.chv);
  convert(-d.n.chv);
  // 6. Listing; 7. the Tecplot heading of the profiles that follow; 8. output.
  recio::write(units::kListing, "(55('*'))");
  recio::write(units::kListing, "(10('*'),'   DROPLET COMPLETELY VAPORIZED    ',10('*'))");
  recio::write(units::kListing, "(55('*'))");
  paroff_tecplot_heading(d.n.nspec);
  call_output(0, 0);
}

}  // namespace drive

void set_after_output(AfterOutput hook) { drive::after_output = hook; }

void set_capacities() {
  brelax(1) = 1.0e15;
  pub::bireac.lireac = pub::kLireac;
  pub::brreac.lrreac = pub::kLrreac;
  pub::bnreac.mnr = pub::kMnr;
  pub::brspec.lrspec = pub::kLrspec;
  bsspec.lsspec = kLsspec;
  bbgg.impose = 0;
  std::fill(banal.at(Banal::kViscosity), banal.at(Banal::kViscosity) + banal.points(), 0.0);
}

void run() {
  // Every end with a status other than 0 says "ABNORMAL END" on the listing; an allocation that
  // fails ends the run with status 6.
  recio::on_abnormal_stop(abnormal_banner);
  end_on_failed_allocation();
  spread_quotients();
  lock_working_folder();
  drive::forget_grid_error();
  drive::start_up(drive::d.n, drive::d.s, drive::d.loop, drive::d.out);
  drive::advise_accuracy_words();
  drive::first_pass(drive::d.n, drive::d.s, drive::d.loop, drive::d.out);
  drive::time_loop(run_plan(), drive::d.n, drive::d.s, drive::d.loop, drive::d.out);
  drive::finish(drive::meet_asked_accuracy());
}

}  // namespace tavrun
