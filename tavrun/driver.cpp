// The solver program: start-up, first pass, time loop, analysis of stored profiles and end.
#include "driver.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <limits>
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
#include "integrators/bdfdae.hpp"
#include "integrators/exint.hpp"
#include "linalg/blas_buffer.hpp"
#include "linalg/machine.hpp"
#include "linalg/vecutil.hpp"
#include "grid/modgri.hpp"
#include "start/pariva.hpp"
#include "physchem/blocks.hpp"
#include "physchem/boundary.hpp"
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
#include "equations/tqrcal.hpp"
#include "tqrchv.hpp"
#include "blocks/tqrend.hpp"
#include "analysis/runaway.hpp"
#include "analysis/tqrana.hpp"
#include "start/tqrinp.hpp"
#include "start/tqriva.hpp"
#include "output/tqrout.hpp"
#include "equations/point_workers.hpp"
#include "equations/quotients.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrpdp.hpp"

namespace tavrun {

namespace {

using pub::ExintOpt;

// Fraction of its range at which the fixing variable marks the fixing point.
constexpr double kFval = 0.75;
// Largest step size of the extrapolation integrator.
constexpr double kHmax = 1.0e10;
// Largest number of empirical step-size reductions in a row before the run is given up.
constexpr int kMaxReductions = 10;
// Relative distance to its target below which the extrapolation integrator takes no step (10 times
// its machine precision).
constexpr double kReached = 1.0e-14;
// End time that the stop test sets.
constexpr double kStopTime = 1.0e-20;
// Accepted steps of the extrapolation integrator per output interval (at least pub::kNstmax in all).
constexpr int kStepsPerOutput = 200;
// Largest ratio of the first step on a new grid to the last step taken on the old one.
constexpr double kRegridGrowth = 4.0;
// A step shorter than this fraction of the time does not advance it; so many regrids in a row
// after such steps end the run.
constexpr double kStalledStep = 1.0e-9;
constexpr int kMaxStalledRegrids = 100;
// Steps that no longer move the time on: shorter than this fraction of the time reached (or of the
// end time, when that is larger) for so many returns in a row.
constexpr double kStallStep = 1.0e-12;
constexpr int kStallReturns = 20;
// Code of the extrapolation integrator for a step it could not shorten any further.
constexpr int kExintStepTooShort = -3;
// Code of the Newton solver for a solution found with a slow rate of convergence.
constexpr int kNewtonSlow = 5;
// Code of the extrapolation integrator for a step that failed after its largest number of step
// reductions.
constexpr int kExintTableauFailed = -1;
// Tableau word of the extrapolation integrator: 7 columns, no test of the initial data.
constexpr int kExintUnchecked = 1;
// Wall time between two write-outs of the files rewritten whole (the restart block, the profile
// table, the profile files of store option 2) and of the files that grow unwatched (Tecplot).
constexpr std::chrono::seconds kRewriteEvery{1};

// The driver's state: counts, the full and the integration state, time control and the
// integrators' controls.
struct Driver {
  int nspec = 0, nspecp = 0, nsspec = 0, ngdes = 0, ngridp_in = 0, ngrid = 0, ngridp = 0;
  int npde = 0, nf = 0, ndifgas = 0, bflag = 0, npdep = 0, nfp = 0, ndifdrop = 0, ndifp = 0;
  int npdei = 0, nsr = 2, nsi = 0, nso = 0, ndifg = 0;
  int neqp = 0, neqg = 0, neq = 0, ngridin = 0, ml = 0, mu = 0, nzc = 0, nzv = 0, nout = 0;
  std::vector<double> y, yp, yi, ypi, atol, flux;
  std::vector<int> iwres;
  double t = 0.0, dt = 0.0, tout = 0.0, loopf = 1.0;
  bool negative_tend = false, restart_used = false, state_ready = false;
  // Returns in a row whose steps did not move the time on, and whether the integration has started
  // afresh since the last run of steps of normal length.
  int short_steps = 0, normal_steps = 0;
  bool started_afresh = false;
  // Outputs of the negative end time interpolated within the steps instead of stops of the
  // integrator (DenseOut 1), and the integration state of the return kept meanwhile.
  bool interpolated = false;
  std::vector<double> kept_y, kept_yp;
  pub::ExintOpt iopt;
  std::array<int, pub::kBdfdaeInfoLen> dinfo{};
  std::array<int, 50> iw50{};
  std::array<double, 50> rw50{};
  int npars = 0;
  double datol = 0.0, drtol = 0.0, drtols = 0.0, datols = 0.0;
  int mode = 0;  // call mode of the extrapolation integrator
  double h = 0.0, hmax = kHmax;
  int toggle = 0;
  double maxres = 0.0;
  int imaxres = 0;
  int chv = 1;  // conversion mode between the full and the integration state
  int ngmax = MNGRI;  // grid capacity of the run
  long long neqmax = 0;  // equations the state arrays hold

  double* at(std::vector<double>& v, int pos) { return v.data() + (pos - 1); }

  // Wall time of the last write-out of the files rewritten whole; whether the restart block
  // holds the latest return, and whether the full state still is that return's (no regrid or
  // switch-off since).
  std::chrono::steady_clock::time_point rewritten{};
  bool restart_current = false;
  bool full_is_return = false;
};

Driver d;

std::span<const int> info_span() { return std::span<const int>(binfo.info); }

AfterOutput after_output = nullptr;

void call_output(int first, int last) {
  static long outputs = 0;
  {
    ClockScope scope(run_clock().output);
    output(d.npde, d.nspec, d.ngrid, d.t, d.at(d.y, locs(Locs::kGas)), d.at(d.yp, locs(Locs::kGas)), d.nout,
           d.toggle, d.at(d.y, locs(Locs::kInnerSurf)), d.at(d.yp, locs(Locs::kInnerSurf)),
           d.at(d.y, locs(Locs::kOuterSurf)), d.at(d.yp, locs(Locs::kOuterSurf)), d.npdep, d.nspecp, d.ngridp,
           std::max(1, d.npdep), d.y.data(), d.yp.data(), d.maxres, d.imaxres, bint.w.data(), first, last);
    // The front end follows the listing and the result table while the run goes on, and a
    // restart needs the profile blocks on disk: each grows by one write per output. A table that
    // cannot be written ends the run before the profile block of the same output is written out.
    for (int unit : {units::kListing, units::kResultTable, units::kDropletTable, units::kRunFile})
      if (!recio::flush(unit)) write_failure(unit, recio::unit_file(unit));
  }
  ++outputs;
  if (after_output != nullptr) after_output(outputs);
}

// The extrapolation integrator's counts since the last call into the run's clock (a call with
// mode 0 starts them again).
void count_integrator() {
  static std::array<int, 3> last{};
  RunClock& k = run_clock();
  const std::array<int, 3> now{d.iopt(ExintOpt::kSteps), d.iopt(ExintOpt::kDecompositions),
                               d.iopt(ExintOpt::kSubstitutions)};
  if (d.mode == 0 || now[0] < last[0]) last = {};
  k.steps += now[0] - last[0];
  k.decompositions += now[1] - last[1];
  k.solves += now[2] - last[2];
  last = now;
}

// The restart block of the latest return, unless it is on disk.
void write_restart() {
  if (d.restart_current) return;
  ClockScope scope(run_clock().restart);
  stopro(d.npde, d.nspec, d.nsspec, d.ngrid, d.t, d.y.data(), d.yp.data());
  d.restart_current = true;
}

// The files rewritten whole and those that grow unwatched to disk: the restart block of the
// latest return, the profile table of the latest output, the profile files of store option 2,
// the Tecplot files.
void write_out_files() {
  ClockScope scope(run_clock().restart);
  if (d.full_is_return) write_restart();
  write_rewritten_outputs();
  if (!recio::flush_all()) write_failure(recio::failed_unit(), recio::unit_file(recio::failed_unit()));
  d.rewritten = std::chrono::steady_clock::now();
}

void last_output() {
  if (!d.state_ready) return;
  call_output(0, 0);
  write_out_files();
}

// The residual of the gas phase at the full state; f goes into the full time derivatives.
void evaluate_full() {
  int ifcn = 0;
  tqrpde(d.npde, d.npde * d.ngrid, d.nspec, d.t, d.at(d.y, locs(Locs::kGas)), d.at(d.yp, locs(Locs::kGas)),
         d.at(d.y, locs(Locs::kInnerSurf)), d.at(d.yp, locs(Locs::kInnerSurf)), d.at(d.y, locs(Locs::kOuterSurf)),
         d.at(d.yp, locs(Locs::kOuterSurf)), bparm.rpar.data(), bparm.ipar.data(), ifcn, d.iwres.data());
}

void convert(int mode) {
  tqrchv(mode, d.ngrid, d.nspec, bnele, d.nsspec, d.nsr, d.npde, d.at(d.y, locs(Locs::kGas)),
         d.at(d.yp, locs(Locs::kGas)), d.at(d.y, locs(Locs::kInnerSurf)), d.at(d.yp, locs(Locs::kInnerSurf)),
         d.at(d.y, locs(Locs::kOuterSurf)), d.at(d.yp, locs(Locs::kOuterSurf)), d.npdei, d.at(d.yi, locs(Locs::kGas)),
         d.at(d.ypi, locs(Locs::kGas)), d.at(d.yi, locs(Locs::kInnerSurf)), d.at(d.ypi, locs(Locs::kInnerSurf)),
         d.at(d.yi, locs(Locs::kOuterSurf)), d.at(d.ypi, locs(Locs::kOuterSurf)), bparm.rpar.data(), bparm.ipar.data());
}

// The equation count against the room of the state arrays, with the message of the first count
// beyond it.
void check_capacity() {
  for (long long n : {static_cast<long long>(d.npde) * d.ngrid, static_cast<long long>(d.neq),
                      static_cast<long long>(d.npdei) * d.ngrid}) {
    if (n > d.neqmax) {
      recio::write_wide(units::kListing, "(1H1,5X,' NEQ (',I4,') > MNEQU(',I4,') -- INCREASE ARRAY')", n, d.neqmax);
      abnormal_end(recio::kExitFault);
    }
  }
}

// Gas points the run's arrays hold: the fixed capacity, or twice the points asked for when that
// is more (the regridding refines beyond the asked count); the output estimate counts the same.
static_assert(MNGRI == pub::kGridRoom && MNGRIP == pub::kDropletRoom);
int grid_capacity(int ngdes) { return pub::grid_room(ngdes); }

// Accepted steps of one integration of the extrapolation integrator: kStepsPerOutput per output
// interval of the run, at least pub::kNstmax.
int step_limit() {
  const double intervals = d.dt > 0.0 ? btime(Btime::kTend) / d.dt : 0.0;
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
  const auto& info = binfo;
  if (info(Binfo::kFlow) != pub::flow::kCounterflow || info(Binfo::kFix) == pub::fix::kNone) return;
  fatal(" " + pub::held_flame_refusal(info(Binfo::kFix)), recio::kExitRefused);
}

// Work space of the integrators and of the Newton solver for a grid of ngrid points (and neqp
// droplet unknowns).
void work_lengths(int ngrid, long long neqp, long long& lrw, long long& liw) {
  const long long n = neqp + d.nsi + d.nso + static_cast<long long>(ngrid) * d.npdei;
  const long long band = 2LL * d.ml + d.mu + 1;
  const long long nsens = static_cast<long long>(bsens(Bsens::kChosen) + 1);
  lrw = (2 * band + 40) * n * nsens + 3LL * d.npdei * d.npdei * 6 + 10000;
  liw = 8 * n + 1000;
}

// Makes the work space of the integrators hold the current grid: room for MNGRI points, or for
// the grid and a quarter more once it is larger; grown (its leading words kept) when a regrid
// goes beyond it.
void size_work() {
  long long lrw = 0, liw = 0;
  work_lengths(std::max(MNGRI, d.ngrid), d.neqp, lrw, liw);
  if (lrw <= bwork.lrw() && liw <= bwork.liw()) return;
  if (d.ngrid > MNGRI) work_lengths(std::min(d.ngmax, d.ngrid + d.ngrid / 4), d.neqp, lrw, liw);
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

// Bytes that the residual keeps per grid point: the property cache of the point (PointData) and
// two entries (rate coefficients and species transport values) in the temperature table of each
// thread that evaluates points, the quotient threads' own tables besides.
long long residual_bytes_per_point(int threads) {
  constexpr long long kVector = static_cast<long long>(sizeof(std::vector<double>)) + 16;  // its heap block's head
  const long long ns = d.nspec, npde = d.npde, nc = d.nspec + pub::bnreac.ntb + 1;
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
  d.ngmax = grid_capacity(d.ngdes);
  d.neqmax = static_cast<long long>(MNGRIP) * std::max(d.npdep, 1) + d.nsi + d.nso +
             static_cast<long long>(d.ngmax) * d.npde * (bsens(Bsens::kChosen) + 1);
  if (d.neqmax > INT_MAX) out_of_memory(d.neqmax * static_cast<long long>(5 * sizeof(double) + sizeof(int)));
  const auto n = static_cast<std::size_t>(d.neqmax);
  const std::size_t flux = static_cast<std::size_t>(MNSPE) * static_cast<std::size_t>(d.ngmax);
  const long long bytes = static_cast<long long>(n * (5 * sizeof(double) + sizeof(int)) + flux * sizeof(double) +
                                                 14 * static_cast<std::size_t>(d.ngmax) * sizeof(double));
  band_widths(d.npdei, d.npdep, d.nsi, d.nso, d.ml, d.mu);
  long long lrw = 0, liw = 0;
  work_lengths(std::max(MNGRI, d.ngdes), static_cast<long long>(d.npdep) * d.ngridp_in, lrw, liw);
  const long long work = lrw * static_cast<long long>(sizeof(double)) + liw * static_cast<long long>(sizeof(int));
  if (lrw > INT_MAX || liw > INT_MAX) out_of_memory(bytes + work);
  // The work space and the residual's tables of the grid at its capacity, and a quarter more for
  // the smaller arrays of the steps, the consistent values and the regrids (measured on the
  // flame examples: they take 10 to 15 % of the memory per point).
  long long lrw_room = 0, liw_room = 0;
  work_lengths(d.ngmax, static_cast<long long>(d.npdep) * d.ngridp_in, lrw_room, liw_room);
  const long long per_grid = lrw_room * static_cast<long long>(sizeof(double)) +
                             liw_room * static_cast<long long>(sizeof(int)) +
                             residual_bytes_per_point(point_threads()) * (d.ngmax + 1);
  const long long room = per_grid + per_grid / 4;
  claim_memory(bytes + std::max(work, room), -1, pub::blas_buffer_bytes());
  pub::take_blas_buffer();
  try {
    mesh.size(d.ngmax);
    banal.size(d.ngmax);
    for (auto* v : {&d.y, &d.yp, &d.yi, &d.ypi}) v->assign(n, 0.0);
    d.atol.assign(n, 0.0);
    d.iwres.assign(n, 0);
    d.flux.assign(flux, 0.0);
  } catch (const std::bad_alloc&) {
    out_of_memory(bytes);
  }
}

// The largest |y'/y| over the components with |y| above the absolute tolerance.
void max_rate() {
  d.maxres = 0.0;
  d.imaxres = 0;
  double best = 0.0;
  for (int i = 0; i < d.neq; ++i) {
    const double v = d.yi[static_cast<std::size_t>(i)];
    if (std::fabs(v) > bint(Bint::kAtol)) {
      const double r = d.ypi[static_cast<std::size_t>(i)] / v;
      if (std::fabs(r) > best) {
        best = std::fabs(r);
        d.maxres = r;
        d.imaxres = i + 1;
      }
    }
  }
}

// Copies the droplet block and the sensitivity entries of the integration state into the full state.
void integration_to_full() {
  std::copy(d.yi.begin(), d.yi.begin() + d.neqp, d.y.begin());
  std::copy(d.ypi.begin(), d.ypi.begin() + d.neqp, d.yp.begin());
  convert(-d.chv);
  const int nsens = bsens(Bsens::kNsens);
  const int from = d.ngrid * d.npdei + d.nsi + d.nso;
  for (int i = 0; i < nsens; ++i) {
    d.y[static_cast<std::size_t>(from + i)] = d.yi[static_cast<std::size_t>(from + i)];
    d.yp[static_cast<std::size_t>(from + i)] = d.ypi[static_cast<std::size_t>(from + i)];
  }
}

void fix_point() {
  fixibo(0, d.npdei, d.ngrid, d.t, bfix.ifix, bfix.jfix, bfix.rfix, kFval, d.at(d.yi, locs(Locs::kGas)),
         d.at(d.ypi, locs(Locs::kGas)));
  const int flow = binfo(Binfo::kFlow);
  const bool fixed =
      flow == pub::flow::kFlatFlame || (flow == pub::flow::kCounterflow && binfo(Binfo::kFix) != pub::fix::kNone);
  if (!fixed) {
    bfix.jfix = 1;
    bfix.rfix = boco(Boco::kRi);
  }
}

// Consistent values at time d.t, the residual called with the integrator parameters ipar.
void consistent_values(int* ipar = bparm.ipar.data()) {
  int nalg = 0, ierr = 0;
  coniva(d.neq, d.yi.data(), d.nzc, nalg, d.ml, d.mu, bparm.rpar.data(), ipar, bwork.liw(), bwork.iwork.data(),
         bwork.lrw(), bwork.rwork.data(), ierr, d.t);
}

// Consistent values at the start. In counterflow the fitted convection couples each continuity
// row to the velocities of both neighbours, with weights that turn over with the sign of the
// velocity: from the velocities of a start profile (the inflow's up to the mixing layer, zero
// beyond) the Newton solver does not find the fitted solution, while the upwind one, each face's
// velocity following from the one before, it finds. The values are found with upwind convection
// first (the residual asked for it through its parameters), the fitted ones from them.
void consistent_start_values() {
  const auto& info = binfo;
  if (info(Binfo::kFlow) == pub::flow::kCounterflow && pub::convection::fitted(info(Binfo::kConvection))) {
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
  const auto kept = static_cast<std::ptrdiff_t>(d.iw50.size());
  const std::vector<int> iw(bwork.iwork.begin(), bwork.iwork.begin() + kept);
  const std::vector<double> rw(bwork.rwork.begin(), bwork.rwork.begin() + kept);
  int nalg = 0, ierr = 0;
  coniva(d.neq, d.yi.data(), d.nzc, nalg, d.ml, d.mu, bparm.rpar.data(), bparm.ipar.data(), bwork.liw(),
         bwork.iwork.data(), bwork.lrw(), bwork.rwork.data(), ierr, t, false);
  std::copy(iw.begin(), iw.end(), bwork.iwork.begin());
  std::copy(rw.begin(), rw.end(), bwork.rwork.begin());
  d.iopt(pub::ExintOpt::kTableau) = ierr == 0 || ierr == kNewtonSlow ? kExintUnchecked : 0;
}
void consistent_again() { consistent_again(d.t); }

// Consistent values at the end of the source: the velocities it drives jump there.
void consistent_after_source() { consistent_again(); }

// Time just past the end of the artificial source, or a negative value without one. The source
// drives the expansion that the algebraic velocities follow, so they jump where it ends: the
// integration stops there and starts again from consistent values.
double source_end() {
  return laser(Laser::kQmax) != 0.0 ? std::nextafter(laser(Laser::kTime), kHmax) : -1.0;
}

// Analysis of the stored profiles and the normal end.
[[noreturn]] void finish() {
  const auto& info = binfo;
  if (info(Binfo::kMechAn) > pub::mechan::kEveryOutput || info(Binfo::kAnalyse) != pub::kOff) {
    int found = 0;
    posit(-1, units::kRunFile, found);
    if (found == 0) {
      recio::write(units::kListing, "(1H ,' NO DATA AVAILABLE FOR MECHANISM ANALYSIS ')");
    } else {
      for (;;) {
        tqrin2(d.npde, d.nspec, d.neqg, d.ngrid, d.t, d.npdep, d.ngridp, d.y, d.yp, found);
        if (found == 0) {
          recio::write(units::kListing, "(1H ,' NO MORE DATA AVAILABLE FOR MECHANISM ANALYSIS ')");
          break;
        }
        bparm.ip(kIparNgrid) = d.ngrid;
        bparm.ip(kIparNeqg) = d.npdei * d.ngrid;
        binfo(Binfo::kAnalyse) = -binfo(Binfo::kAnalyse);
        binfo(Binfo::kMechAn) = -binfo(Binfo::kMechAn);
        evaluate_full();
        binfo(Binfo::kAnalyse) = -binfo(Binfo::kAnalyse);
        binfo(Binfo::kMechAn) = -binfo(Binfo::kMechAn);
        recio::write(units::kListing, "(1H ,' OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION ','AT TIME = ',1PE10.3)",
                     d.t);
      }
    }
  }
  call_output(0, 1);
  set_last_output(nullptr);
  // Every file complete on disk before the run says it ended normally.
  write_out_files();
  recio::write(units::kListing, "(1X,79('*'))");
  recio::write(units::kListing, "(1X,23('*'),' CONGRATULATIONS: NORMAL END ',23('*'))");
  recio::write(units::kListing, "(1X,79('*'))");
  recio::write(units::kListing, "(1H1,5X)");
  recio::stop(recio::kExitNormal);
}

void start_up();
void first_pass();
void time_loop();
bool outputs_interpolated();

// Switch-off of the droplet interior: the run goes on as one without droplet (configuration 0)
// on the same gas grid; every count and control of the driver is set for the new layout.
void paroff() {
  auto& info = binfo;
  // The full state as the integrator (and a regrid of this pass) left it.
  convert(-d.chv);
  // 1. The gas state (r, p, T|H, species) from position 1; droplet and inner surface blocks go.
  paroff_state(d.ngrid, d.nspec, d.npde, d.at(d.y, locs(Locs::kGas)), d.at(d.yp, locs(Locs::kGas)), d.y.data(),
               d.yp.data());
  // 2. Options and counts without droplet.
  info(Binfo::kFlow) = pub::flow::kNoMomentum;
  info(Binfo::kTInner) = pub::temperature_bc::kZeroGradient;
  info(Binfo::kWInner) = pub::species_bc::kZeroGradient;
  boco(Boco::kVi) = 0.0;
  d.ngridp = 0;
  d.npdep = 0;
  d.neqp = 0;
  d.ndifp = 0;
  // 3. Layout.
  setloc(info_span(), d.nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU), locs(Locs::kT),
         locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
         std::span<int>(vardef.w), d.npde, d.nf, d.ndifgas, d.bflag, std::span<std::string>(bpsym.names),
         units::kListing);
  d.npdei -= 1;
  d.ndifg = d.nspec + locs(Locs::kNpdeg) - d.nf;
  locs(Locs::kInnerSurf) = 1;
  locs(Locs::kGas) = 1;
  locs(Locs::kOuterSurf) = 1;
  // The fixing variable keeps its meaning at its position in the new layout.
  bfix.ifix = info(Binfo::kFix) == pub::fix::kTemperature ? locs(Locs::kT)
                                                          : locs(Locs::kNpdeg) + std::max(info(Binfo::kFix), 1);
  // 4. Sizes and the extrapolation integrator's controls anew.
  setpar(0, d.npdei, d.npdep, d.ngrid, d.ngridp, d.nspec, d.neqg, d.nsi, d.nso, d.neqp, 0, d.neq, d.ngridin, d.ndifg,
         d.bflag, d.ndifp, d.ml, d.mu, info_span(), bparm.ipar.data(), d.nzc, d.nzv);
  setlim(0, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
         d.atol.data(), 0, 0, 0, d.h, d.hmax);
  d.iopt(ExintOpt::kMaxSteps) = step_limit();
  d.mode = 0;
  // 5. The integration state.
  convert(d.chv);
  convert(-d.chv);
  // 6. Listing; 7. the Tecplot heading of the profiles that follow; 8. output.
  recio::write(units::kListing, "(55('*'))");
  recio::write(units::kListing, "(10('*'),'   DROPLET COMPLETELY VAPORIZED    ',10('*'))");
  recio::write(units::kListing, "(55('*'))");
  paroff_tecplot_heading(d.nspec);
  call_output(0, 0);
}

}  // namespace

void set_after_output(AfterOutput hook) { after_output = hook; }

TimeIntegrators& time_integrators() {
  static TimeIntegrators integrators;
  return integrators;
}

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
  start_up();
  first_pass();
  time_loop();
  finish();
}

namespace {

void start_up() {
  // 1. Capacities and clearing.
  set_capacities();
  pub::nouflo();
  d.loopf = 1.0 - pub::dround();

  // 2. Banner.
  recio::write(units::kListing,
               "(1H1,/,1X,79('*'),/,1X,4('*'),5X,'   PROGRAM TAVRUN  (VERSION OF 30/04/1997)                   ',5X,"
               "4('*'),/,1X,79('*'))");

  // 3. Input.
  int iflag = 0;
  tqrinp(d.nspec, d.nspecp, d.nsspec, d.ngdes, d.ngridp_in, iflag);
  if (iflag != 1) abnormal_end(recio::kExitRefused);
  refuse_unavailable();
  // Threads as the work of the run asks for them, waiting as the machine allows.
  set_point_threads(run_threads(d.ngdes, d.nspec));
  fit_waiting();
  auto& info = binfo;

  // 4. Reduced chemistry: the manifold table; 5. layout.
  d.nsr = 2;
  bnsr(1) = 2;
  if (info(Binfo::kReduced) > pub::reduced::kDetailed) {
    int ldc = 0;
    redtab(d.nspec, bnele, bparm.ipar.data(), bcmat.w.data(), ldc, d.nsr);
  }
  setloc(info_span(), d.nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU), locs(Locs::kT),
         locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
         std::span<int>(vardef.w), d.npde, d.nf, d.ndifgas, d.bflag, std::span<std::string>(bpsym.names),
         units::kListing);
  if (info(Binfo::kFlow) == pub::flow::kDroplet) {
    setlop(info_span(), d.nspecp, locsp(Locsp::kR), locsp(Locsp::kP), locsp(Locsp::kRho), locsp(Locsp::kV),
           locsp(Locsp::kMdrop), locsp(Locsp::kRhovd), locsp(Locsp::kPeclet), locsp(Locsp::kT), locsp(Locsp::kSpecies),
           locsp(Locsp::kNpdegp), std::span<int>(locsp.w.data() + 10, MNPDE), d.npdep, d.nfp, d.ndifdrop,
           std::span<std::string>(bpsym.names.data() + 8, 8));
  }
  d.ndifp = d.npdep > 0 ? d.nspecp + 1 : 0;
  const int npdeg = locs(Locs::kNpdeg);

  // 6. Option listing.
  const std::string rule(47, '=');
  recio::write_list(units::kListing, rule);
  for (int k = 1; k <= 60; ++k) recio::write_list(units::kListing, "INFORM( ", k, " ) = ", info(k));
  recio::write_list(units::kListing, rule);

  // 7. Sensitivity control words.
  bsens(Bsens::kFixed9) = 1;
  bsens(Bsens::kNmult) = 0;
  bsens(Bsens::kFixed4) = 0;
  bsens(Bsens::kFixed5) = 0;
  bsens(Bsens::kMultStart) = 1;
  bsens(Bsens::kFixed7) = 1;
  bsens(Bsens::kMultFirst) = 0;

  // 8. Coordinate fixing.
  if (info(Binfo::kFix) == pub::fix::kTemperature) {
    bfix.ifix = locs(Locs::kT);
    recio::write_list(units::kListing, " Temperature used for fixing the coordinates");
    if (info(Binfo::kEnergy) >= pub::energy::kEnthalpy) {
      recio::write_list(units::kListing, " H not allowed for fixing the coordinates");
      refuse_combination("THE TEMPERATURE (Fix -1) FIXES THE COORDINATES ONLY IN THE TEMPERATURE FORM (Energy 0 OR 1)",
                         {{pub::option::kFix, info(Binfo::kFix)}, {pub::option::kEnergy, info(Binfo::kEnergy)}});
    }
  } else {
    const int k = std::max(info(Binfo::kFix), 1);
    bfix.ifix = npdeg + k;
    if (info(Binfo::kFix) != pub::fix::kNone || info(Binfo::kFlow) == pub::flow::kFlatFlame) {
      recio::write_list(units::kListing, " Species ", pub::bnsymb(k), " used for fixing the coordinates");
    }
  }

  // 9. Integrated per-point counts.
  d.npdei = d.npde;
  d.ndifg = npdeg - d.nf + d.nspec;
  if (info(Binfo::kReduced) >= pub::reduced::kManifold) {
    d.npdei = npdeg + d.nsr;
    d.ndifg = npdeg - d.nf + d.nsr;
    bfix.ifix = npdeg + 1;
  }
  d.nsi = bnreacs(Bnreacs::kNsi);
  d.nso = bnreacs(Bnreacs::kNso);

  // Grid blocks and state arrays for the largest grid of this run.
  size_state();

  // 10. Restart or new start.
  d.t = 0.0;
  int found = 0;
  posit(1, units::kRunFile, found);
  int status = found;  // tqrin2 clears it when the block ends early
  if (found != 0) {
    d.ngrid = d.ngdes;
    tqrin2(d.npde, d.nspec, 0, d.ngrid, d.t, d.npdep, d.ngridp, d.y, d.yp, status);
    if (status >= 1) {
      restart_time(d.t);
      blocks_in_time_order();
      // The blocks before it stay, with their steps of "fort.87": block n of the run file stays
      // output step n of the result table. Then the block is read again.
      earlier_steps(d.npde, d.nspec, d.ngdes, d.npdep, d.y.size());
      posit(1, units::kRunFile, found);
      d.ngrid = d.ngdes;
      tqrin2(d.npde, d.nspec, 0, d.ngrid, d.t, d.npdep, d.ngridp, d.y, d.yp, status);
    }
  }
  if (found != 0 && status >= 1) {
    // The output of the state read replaces the block just read; so does the first output of
    // the first pass, which starts the result table again after the earlier steps. A run that
    // ends at once appends its last output after it.
    const bool ends_at_once = info(Binfo::kMechAn) == pub::mechan::kStoredOnly || d.t >= std::fabs(btime(Btime::kTend));
    posit(1, units::kRunFile, found);
    d.neqp = d.npdep * d.ngridp;
    locs(Locs::kInnerSurf) = d.neqp + 1;
    locs(Locs::kGas) = locs(Locs::kInnerSurf) + d.nsi;
    locs(Locs::kOuterSurf) =
        boundary_kind(info, Binfo::kWOuter).unknowns ? locs(Locs::kGas) + d.ngrid * d.npdei : locs(Locs::kGas);
    d.state_ready = true;
    set_last_output(last_output);
    call_output(1, 0);
    if (!ends_at_once) posit(1, units::kRunFile, found);
  } else {
    // A block that ends early leaves no trace: the new calculation starts at T0 on its own grid.
    d.t = 0.0;
    output_state().kept = 0;
    recio::write(units::kListing, "('  NO INITIAL PROFILE AVAILABLE, NEW CALCULATION STARTED')");
    posit(-1, units::kRunFile, found);
    if (d.npdep != 0) {
      pariva(d.ngridp_in, d.nspecp, d.npdep, d.ngridp, d.y.data(), d.yp.data());
      d.neqp = d.npdep * d.ngridp;
    }
    locs(Locs::kInnerSurf) = d.neqp + 1;
    locs(Locs::kGas) = locs(Locs::kInnerSurf) + d.nsi;
    if (info(Binfo::kProfile) == pub::profiles::kTwoStream) {
      spliva(d.ngdes, d.nspec, bnele, d.npde, d.ngrid, d.at(d.y, locs(Locs::kGas)), d.at(d.yp, locs(Locs::kGas)),
             bwork.rwork.data(), bparm.rpar.data(), bparm.ipar.data());
    } else {
      refuse_held_flame_without_profile();
      tqriva(d.ngdes, d.nspec, bnele, d.npde, d.ngrid, d.at(d.y, locs(Locs::kGas)), d.at(d.yp, locs(Locs::kGas)),
             bwork.rwork.data(), bparm.rpar.data(), bparm.ipar.data());
    }
    locs(Locs::kOuterSurf) = locs(Locs::kGas);
    if (boundary_kind(info, Binfo::kWInner).unknowns) {
      for (int i = 0; i < d.nsspec; ++i) {
        d.y[static_cast<std::size_t>(locs(Locs::kInnerSurf) - 1 + i)] = initw(Initw::value(1 + i));
        d.yp[static_cast<std::size_t>(locs(Locs::kInnerSurf) - 1 + i)] = 0.0;
      }
    }
    if (boundary_kind(info, Binfo::kWOuter).unknowns) {
      locs(Locs::kOuterSurf) = locs(Locs::kGas) + d.ngrid * d.npdei;
      for (int i = 0; i < d.nsspec; ++i) {
        d.y[static_cast<std::size_t>(locs(Locs::kOuterSurf) - 1 + i)] = initw(Initw::value(1 + i));
        d.yp[static_cast<std::size_t>(locs(Locs::kOuterSurf) - 1 + i)] = 0.0;
      }
    }
    const int nsens = (d.ngrid * d.npdei + d.nsi + d.nso) * bsens(Bsens::kChosen);
    bsens(Bsens::kNsens) = nsens;
    const int from = d.ngrid * d.npdei + d.nsi + d.nso;
    for (int i = 0; i < nsens; ++i) {
      d.yi[static_cast<std::size_t>(from + i)] = 0.0;
      d.ypi[static_cast<std::size_t>(from + i)] = 0.0;
    }
    d.state_ready = true;
    set_last_output(last_output);
  }

  // 11. Start time and sizes.
  btime(Btime::kT0) = std::max(d.t, btime(Btime::kT0));
  setpar(0, d.npdei, d.npdep, d.ngrid, d.ngridp, d.nspec, d.neqg, d.nsi, d.nso, d.neqp, d.nspecp, d.neq, d.ngridin,
         d.ndifg, d.bflag, d.ndifp, d.ml, d.mu, info_span(), bparm.ipar.data(), d.nzc, d.nzv);
  check_capacity();
  size_work();

  // 12. Block-tridiagonal matrices have no room for surface unknowns.
  if (info(Binfo::kIntegrator) == pub::integrator::kBlockTridiagonal && (d.nsi != 0 || d.nso != 0)) {
    recio::write_list(units::kListing, " block tridiag. matrix not allowed here");
    refuse_combination("THE BLOCK-TRIDIAGONAL MATRIX (Extrap. 2) HAS NO ROOM FOR SURFACE SPECIES (w_inner OR w_outer 3)",
                       {{pub::option::kExtrap, 2},
                        {pub::option::kWInner, info(Binfo::kWInner)},
                        {pub::option::kWOuter, info(Binfo::kWOuter)}});
  }

  // 13. Regrid control.
  bindrg(Bindrg::kFirst) = 1;
  bindrg(Bindrg::kThird) = d.nsr > 1 ? 2 : 0;
}

void first_pass() {
  const auto& info = binfo;
  // 14. Early ends. A negative end time asks for stops at the output times: its size counts.
  if (info(Binfo::kMechAn) == pub::mechan::kStoredOnly || d.t >= std::fabs(btime(Btime::kTend))) finish();

  // 15. Output interval.
  if (btime(Btime::kTend) < 0.0) {
    btime(Btime::kTend) = -btime(Btime::kTend);
    d.negative_tend = true;
  }
  d.dt = btime(Btime::kNtsteps) >= 0.0 ? btime(Btime::kTend) / (btime(Btime::kNtsteps) - 1.0) : -btime(Btime::kNtsteps);
  d.interpolated = outputs_interpolated();

  // 16. Integrator set-up.
  setdas(0, info_span(), d.ml, d.mu, d.dinfo.data(), d.npars, d.datol, d.drtol, d.drtols, d.datols, d.iw50.data(),
         d.rw50.data());
  setlim(0, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
         d.atol.data(), 0, 0, 0, d.h, d.hmax);
  d.iopt(ExintOpt::kMaxSteps) = step_limit();
  for (int k = 1; k <= bsens(Bsens::kChosen); ++k) bparm.rpar[static_cast<std::size_t>(k - 1)] = 1.0;
  d.mode = 0;
  bfix.jfix = 1;
  bfix.rfix = boco(Boco::kRi);

  // 17. First pass at the start time; the droplet surface state exists before the gas phase.
  if (d.neqp > 0) {
    std::fill(d.flux.begin(), d.flux.end(), 0.0);
    int ifcn = 0;
    tqrpdp(0, d.npdep, d.neqp, d.t, d.flux.data(), d.y.data(), d.yp.data(), d.at(d.y, locs(Locs::kGas)),
           bparm.rpar.data(), bparm.ipar.data(), d.nspecp, d.ngridp, d.nspec, ifcn, d.iwres.data(), 0);
  }
  evaluate_full();
  d.maxres = 0.0;
  d.imaxres = 0;
  d.nout = 0;
  d.toggle = info(Binfo::kStore) != pub::store::kNone ? -1 : 0;
  call_output(1, 0);
  std::copy(d.y.begin(), d.y.begin() + d.neqp, d.yi.begin());
  std::copy(d.yp.begin(), d.yp.begin() + d.neqp, d.ypi.begin());
  d.chv = 1;
  if (info(Binfo::kReduced) >= pub::reduced::kManifold)
    d.chv = info(Binfo::kEnergy) < pub::energy::kEnthalpy ? 3 : 2;
  convert(d.chv);
  convert(-d.chv);
  call_output(0, 0);
  for (int k = 1; k <= d.npdei; ++k) {
    bbova(k) = d.yi[static_cast<std::size_t>(locs(Locs::kGas) - 2 + k)];
    bbova(208 + k) = d.yi[static_cast<std::size_t>(locs(Locs::kGas) - 2 + (d.ngrid - 1) * d.npdei + k)];
  }
  fix_point();
  consistent_start_values();
  convert(-d.chv);
  call_output(0, 0);
  std::copy(d.iw50.begin(), d.iw50.end(), bwork.iwork.begin());
  std::copy(d.rw50.begin(), d.rw50.end(), bwork.rwork.begin());
  d.tout = std::max(d.dt, btime(Btime::kT0));
  d.restart_used = false;
}

// A failed solve or evaluation inside a call of the extrapolation integrator shortens the step and
// hands that step back as the bound of the steps (HMAX); taken on by every later call, it would
// hold the steps at that length for the rest of the run. After a return without a failure code the
// bound is the one a call without a failure hands back: the one given, or the distance to the
// call's target (`reach`) when that is shorter. (After -12 the time loop sets it anew.)
void keep_step_bound(double given, double reach) {
  if (d.iopt(ExintOpt::kError) < 0) return;
  d.hmax = std::max(d.hmax, std::min(std::fabs(given), reach));
}

// Watches the step `step` of an accepted return (`too_short`: the integrator could not shorten it
// enough, code -3). Steps that no longer move the time on make the integration start afresh from
// consistent values at the time reached (its first step, a new Jacobian); when they stall again
// before kStallReturns steps of normal length, the run ends with the time and the step.
void watch_step(double step, bool too_short) {
  const double bound = kStallStep * std::max(std::fabs(d.t), std::fabs(btime(Btime::kTend)));
  if (!too_short && step >= bound) {
    d.short_steps = 0;
    if (++d.normal_steps >= kStallReturns) d.started_afresh = false;
    return;
  }
  d.normal_steps = 0;
  if (!too_short && ++d.short_steps < kStallReturns) return;
  // The integrator gives up below ten rounding units of the time.
  if (too_short) step = 10.0 * std::numeric_limits<double>::epsilon() * std::fabs(d.t);
  const std::string where = std::string(too_short ? " STEPS BELOW" : " STEPS OF") + recio::fmt("(1PE10.3)", step) +
                            " S AT TIME =" + recio::fmt("(1PE12.5)", d.t) + " S";
  if (d.started_afresh) fatal(" NO PROGRESS:" + where, recio::kExitFailed);
  recio::write_list(units::kListing, where + ": STARTED AFRESH FROM CONSISTENT VALUES");
  consistent_again();
  d.mode = 0;
  d.h = bint(Bint::kStep);
  d.hmax = kHmax;
  setlim(2, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
         d.atol.data(), 0, 0, 0, d.h, d.hmax);
  d.short_steps = 0;
  d.started_afresh = true;
}

// Whether the outputs of the run fall at the asked times by interpolation within the steps: a
// negative end time with DenseOut 1, unless the extrapolation integrator carries sensitivities
// (which it does not interpolate: it stops at the output times).
bool outputs_interpolated() {
  const auto& info = binfo;
  if (!d.negative_tend || info(Binfo::kOutputTimes) != pub::output_times::kInterpolated) return false;
  return info(Binfo::kIntegrator) == pub::integrator::kDae || bsens(Bsens::kChosen) == 0;
}

// Whether the extrapolation integrator is asked to stop at each output time (a negative end time
// without interpolated outputs); otherwise it steps towards the end time.
bool stops_at_outputs() { return d.negative_tend && !d.interpolated; }

// The output of the full state at d.t, with the analysis pass when it is asked for at every output.
void output_now() {
  auto& info = binfo;
  call_output(0, 0);
  if (info(Binfo::kMechAn) != pub::mechan::kEveryOutput) return;
  // The analysis pass puts f into the full derivatives: the return's block goes first.
  write_restart();
  info(Binfo::kMechAn) = -1;
  evaluate_full();
  info(Binfo::kMechAn) = 1;
  if (info(Binfo::kAnalyse) != pub::kOff) {
    tqrana(d.npde, d.nspec, d.ngrid, d.t, d.nout, d.at(d.y, locs(Locs::kGas)), d.at(d.yp, locs(Locs::kGas)));
  }
}

// The integration state and derivatives at time t within the step the integrator has just taken.
void values_within_step(double t) {
  const bool ok = binfo(Binfo::kIntegrator) == pub::integrator::kDae
                      ? time_integrators().dae_values(t, d.yi.data(), d.ypi.data(), bwork.rwork.data(),
                                                      bwork.iwork.data())
                      : time_integrators().extrapolation_values(t, d.neq, d.yi.data(), d.ypi.data());
  if (!ok) fatal(" NO VALUES OF THE INTEGRATOR AT TIME =" + recio::fmt("(1PE12.5)", t), recio::kExitFault);
}

// Interpolated outputs (DenseOut 1): every output time that the step just taken passed, up to
// the rounding of the return's time (an output time within it is the return's own output), gets
// its output from the integrator's values there, in time order before anything is done at the
// return; the return's state is taken back afterwards.
void outputs_within_step(double tend) {
  const double near = kReached * std::fabs(d.t);  // the return's own output time
  if (!d.interpolated || !(d.tout < d.t - near) || d.tout > tend) return;
  const double t_return = d.t;
  const auto n = static_cast<std::size_t>(d.neq);
  // The return's restart block before the full state changes (the analysis pass would write it).
  if (binfo(Binfo::kMechAn) == pub::mechan::kEveryOutput) write_restart();
  d.kept_y.assign(d.yi.begin(), d.yi.begin() + static_cast<std::ptrdiff_t>(n));
  d.kept_yp.assign(d.ypi.begin(), d.ypi.begin() + static_cast<std::ptrdiff_t>(n));
  d.full_is_return = false;
  while (d.tout < t_return - near) {
    d.t = d.tout;
    values_within_step(d.t);
    max_rate();
    integration_to_full();
    output_now();
    d.tout = std::min(d.tout + d.dt, tend);
  }
  d.hmax = kHmax;  // as after the output of a stop at an output time
  d.t = t_return;
  std::copy(d.kept_y.begin(), d.kept_y.end(), d.yi.begin());
  std::copy(d.kept_yp.begin(), d.kept_yp.end(), d.ypi.begin());
  max_rate();
  integration_to_full();
  d.full_is_return = true;
}

void time_loop() {
  auto& info = binfo;
  const double f = d.loopf;
  const double send = source_end();
  int reductions = 0;
  int stalled = 0;  // regrids in a row after steps that did not advance the time
  for (;;) {
    double& tend = btime(Btime::kTend);
    int idid = 0;
    const double tstart = d.t;
    if (d.t < f * tend) {
      ClockScope scope(run_clock().integrator);
      if (info(Binfo::kIntegrator) == pub::integrator::kDae) {
        std::array<int, 6> isens{};
        double rtol = d.drtol, atol = d.datol;
        std::array<double, 1> swork{};
        std::array<int, 1> iswork{};
        time_integrators().dae(tqrres, d.neq, d.t, d.yi.data(), d.ypi.data(), tend, d.dinfo.data(), isens.data(), &rtol,
                               &atol, &d.drtols, &d.datols, idid, swork.data(), 1, iswork.data(), 1, bwork.rwork.data(),
                               bwork.lrw(), bwork.iwork.data(), bwork.liw(), bparm.rpar.data(), bparm.ipar.data());
      } else {
        double target = stops_at_outputs() ? d.tout : tend;
        if (d.t < send) target = std::min(target, send);
        const double t0 = d.t, bound = d.hmax;
        time_integrators().extrapolation(
            d.neq, d.nzc, d.nzv, tqrlef, tqrrig, jac, d.t, d.yi.data(), d.ypi.data(), target, bint(Bint::kRtol),
            d.atol.data(), 10.0 * bint(Bint::kRtol), 10.0 * bint(Bint::kAtol), d.hmax, d.h, d.iopt.data(), bwork.lrw(),
            bwork.rwork.data(), bwork.liw(), bwork.iwork.data(), d.mode, bparm.rpar.data(), bparm.ipar.data());
        count_integrator();
        keep_step_bound(bound, std::fabs(target - t0));
        // A failed evaluation inside the step: the step is repeated with a smaller size.
        if (d.iopt(ExintOpt::kError) == -12) {
          d.hmax = kHmax;
          setlim(2, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
                 d.atol.data(), 0, 0, 0, d.h, d.hmax);
          recio::write_list(units::kListing, " ERROR CODE FROM EXINT: -12 - ", "!!! EMPIRICAL STEPSIZE REDUCTION !!!");
          recio::write_list(units::kListing, " NEW STEP SIZE :", d.h);
          if (++reductions > kMaxReductions) {
            recio::write_list(units::kListing, " NO PROGRESS AFTER", kMaxReductions, "STEP-SIZE REDUCTIONS IN A ROW");
            abnormal_end(recio::kExitFailed);
          }
          continue;
        }
        reductions = 0;
        idid = d.iopt(ExintOpt::kError);
        // A target closer than the integrator's resolution counts as reached without a step;
        // left below it, the time would never reach the output time and the loop would not end.
        if (idid >= 0 && d.t == t0 && target > d.t && target - d.t <= kReached * std::fabs(d.t)) d.t = target;
      }
    }

    max_rate();
    integration_to_full();
    // The restart block of a failed return now, of any other once a second has passed since the
    // files rewritten whole were written last (and at the end).
    d.restart_current = false;
    d.full_is_return = true;
    if (idid < 0 || std::chrono::steady_clock::now() - d.rewritten >= kRewriteEvery) {
      write_out_files();
      fit_waiting();  // the machine's load of this second
    }

    if (info(Binfo::kIntegrator) > pub::integrator::kDae && (idid == -6 || idid == -7 || idid == kExintTableauFailed)) {
      if (d.restart_used) {
        recio::write_wide(units::kListing, "(1H1,5X,'IDID = ',I3,' RETURN CODE OF -BDFDAE-/-EXINT-')", idid);
        recio::write_wide(units::kListing, "(1H0,5X,'NOUT = ',I3)", d.nout);
        abnormal_end(recio::kExitFailed);
      }
      // A step whose tableau does not settle however small it gets starts from algebraic values
      // that no longer fit the state: made consistent at the last accepted time.
      if (idid == kExintTableauFailed) consistent_again();
      d.mode = 0;
      d.h = bint(Bint::kStep);
      setlim(2, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
             d.atol.data(), 0, 0, 0, d.h, d.hmax);
      d.restart_used = true;
      continue;
    }
    ++d.nout;
    ++run_clock().returns;
    if (idid == kExintStepTooShort && info(Binfo::kIntegrator) > pub::integrator::kDae) {
      watch_step(d.t - tstart, true);
      continue;
    }
    if (idid < 0) {
      recio::write_wide(units::kListing, "(1H1,5X,'IDID = ',I3,' RETURN CODE OF -BDFDAE-/-EXINT-')", idid);
      recio::write_wide(units::kListing, "(1H0,5X,'NOUT = ',I3)", d.nout);
      abnormal_end(recio::kExitFailed);
    }
    // A state whose values have run away ends the run instead of going on.
    if (d.ngrid > 0) {
      const std::string why = runaway(d.npde, d.ngrid, d.t, d.at(d.y, locs(Locs::kGas)));
      if (!why.empty()) fatal(why, recio::kExitFailed);
    }
    setlim(2, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
           d.atol.data(), 0, 0, 0, d.h, d.hmax);
    if (info(Binfo::kOutput) >= pub::output::kIntegrator && info(Binfo::kIntegrator) == pub::integrator::kDae) {
      recio::write(units::kListing,
                   "(/,1H ,'TIME                                           ',1PE12.5,/,1H ,'STEP SIZE H TO BE "
                   "ATTEMPTED ON THE NEXT STEP : ',1PE12.5,/,1H ,'STEPSIZE USED ON THE LAST SUCCESSFUL STEP :    ',"
                   "1PE12.5,/,1H ,'TOTAL NUMBER OF ERROR TEST FAILURES :          ',8X,I4,/,1H ,'TOTAL NUMBER OF "
                   "CONVERGENCE TEST FAILURES :    ',8X,I4)",
                   d.t, bwork.rwork[2], bwork.rwork[6], bwork.iwork[13], bwork.iwork[14]);
    }

    outputs_within_step(tend);

    // Stop test.
    bool output_due = false;
    if (d.ngrid > 0) {
      for (int j = 1; j <= d.ngrid; ++j) {
        const double* p = d.at(d.y, locs(Locs::kGas) + (j - 1) * d.npde);
        if (p[locs(Locs::kT) - 1] >= btime(Btime::kTsop) || p[locs(Locs::kSpecies) - 1] >= btime(Btime::kMstop)) {
          tend = kStopTime;
          output_due = true;
          break;
        }
      }
    }
    if (!output_due) output_due = d.t >= f * d.tout || d.nout >= btime(Btime::kNmax);
    if (output_due) {
      output_now();
      if (d.t >= f * tend) break;
      while (f * d.tout <= d.t) d.tout += d.dt;
      // Stopped at an output time, the integrator left the last short step as its bound; the
      // interpolated outputs of a negative end time lift the bound at their outputs the same way.
      if (d.negative_tend) d.hmax = kHmax;
    }

    const double tnext = std::min(tend, d.tout);
    if (d.t >= f * tend) break;
    d.dinfo[pub::BdfdaeInfo::kContinue - 1] = pub::BdfdaeInfo::kLaterCall;
    d.mode = 2;
    int ireg = 0;

    // Regrid.
    if (info(Binfo::kRegrid) != pub::regrid::kNone) {
      const int regrid = info(Binfo::kRegrid);
      const int rmode = regrid == pub::regrid::kSmooth ? 3 : (regrid == pub::regrid::kEquidistribute ? 2 : 1);
      if (btest(Btest::kEcho) != 0) {
        recio::write(units::kListing, "(1H ,14X,'****** VALUES BEFORE RE-GRIDDING ******')");
        call_output(0, 0);
      }
      if (d.ngdes > d.ngmax) {
        recio::write_list(units::kListing, "NGDES > NGMAX");
        recio::stop(recio::kExitFault);
      }
      // The outer surface block follows the gas block: kept aside while the grid changes.
      std::vector<double> so(d.at(d.yi, locs(Locs::kOuterSurf)), d.at(d.yi, locs(Locs::kOuterSurf)) + d.nso);
      std::vector<double> sop(d.at(d.ypi, locs(Locs::kOuterSurf)), d.at(d.ypi, locs(Locs::kOuterSurf)) + d.nso);
      // Work arrays of the regridding for the grid capacity.
      const int lrw1 = 7 * d.ngmax + 2, liw1 = d.ngmax;
      std::vector<double> rw1(static_cast<std::size_t>(lrw1));
      std::vector<int> iw1(static_cast<std::size_t>(liw1));
      ClockScope scope(run_clock().regrid);
      modgri(rmode, d.npdei, d.ngdes, d.t, d.ngrid, mesh.at(Mesh::kPsi), d.at(d.yi, locs(Locs::kGas)),
             d.at(d.ypi, locs(Locs::kGas)), ireg, d.ngmax, lrw1, rw1.data(), liw1, iw1.data());
      if (ireg != 0) {
        d.full_is_return = false;
        if (boundary_kind(binfo, Binfo::kWOuter).unknowns)
          locs(Locs::kOuterSurf) = locs(Locs::kGas) + d.ngrid * d.npdei;
        std::copy(so.begin(), so.end(), d.at(d.yi, locs(Locs::kOuterSurf)));
        std::copy(sop.begin(), sop.end(), d.at(d.ypi, locs(Locs::kOuterSurf)));
        recio::write_wide(units::kListing,
                          "(1H0,1X,'RE-GRID DONE AT TIME =',1PE12.5,'  N(NEW) =',I3,',',I3,' RETURNS SINCE LAST OUTPUT')",
                          d.t, d.ngrid, d.nout);
        d.mode = 0;
        setpar(1, d.npdei, d.npdep, d.ngrid, d.ngridp, d.nspec, d.neqg, d.nsi, d.nso, d.neqp, d.nspecp, d.neq,
               d.ngridin, d.ndifg, d.bflag, d.ndifp, d.ml, d.mu, info_span(), bparm.ipar.data(), d.nzc, d.nzv);
        check_capacity();
        size_work();
        setdas(1, info_span(), d.ml, d.mu, d.dinfo.data(), d.npars, d.datol, d.drtol, d.drtols, d.datols, d.iw50.data(),
               d.rw50.data());
        setlim(1, info_span(), d.ml, d.mu, d.ngrid, d.npdei, d.neq, d.iopt.data(), bsens(Bsens::kChosen), d.nsi,
               d.atol.data(), 0, 0, 0, d.h, d.hmax);
        fix_point();
        consistent_again();
        // The step the integrator proposes was judged on the old grid: the first one on the new
        // grid grows at most by kRegridGrowth over the last step taken.
        if (d.t > tstart) d.h = std::min(d.h, kRegridGrowth * (d.t - tstart));
        // A grid that keeps changing while the time stands still ends the run.
        stalled = d.t - tstart <= kStalledStep * std::fabs(d.t) ? stalled + 1 : 0;
        if (stalled >= kMaxStalledRegrids)
          fatal(" NO PROGRESS: " + std::to_string(stalled) + " REGRIDS IN A ROW AT TIME =" + recio::fmt("(1PE12.5)", d.t),
                recio::kExitFailed);
      }
    }

    // The source has ended during this pass: a fresh start from consistent values. The
    // integration stopped at the source's end, and the integrator left its last step, shortened
    // to meet that time, as its bound on the steps. A counterflow lifts it (its ignition leaves a
    // flame whose steps grow far beyond that one); the other flows keep it, as their stored results
    // were computed with it.
    if (tstart < send && d.t >= send && info(Binfo::kIntegrator) > pub::integrator::kDae) {
      consistent_after_source();
      d.mode = 0;
      const int flow = info(Binfo::kFlow);
      if (flow == pub::flow::kCounterflow || flow == pub::flow::kRotatingPlate) d.hmax = kHmax;
    }

    // Droplet switch-off.
    if (info(Binfo::kFlow) == pub::flow::kDroplet && boco(Boco::kRi) <= 0.1 * bocop(Bocop::kRadius)) {
      d.full_is_return = false;
      paroff();
      fix_point();
      consistent_values();
      convert(-d.chv);
    }

    if (info(Binfo::kIntegrator) > pub::integrator::kDae) watch_step(d.t - tstart, false);
    d.tout = tnext;
    d.restart_used = false;
  }
  write_restart();
}

}  // namespace

}  // namespace tavrun
