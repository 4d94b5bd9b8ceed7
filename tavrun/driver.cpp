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
#include "output/stored_checks.hpp"
#include "equations/point_workers.hpp"
#include "tqrchv.hpp"
#include "blocks/tqrend.hpp"
#include "analysis/tqrana.hpp"
#include "start/tqrinp.hpp"
#include "start/tqrinp_checks.hpp"
#include "output/tqrout.hpp"
#include "equations/quotients.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrpdp.hpp"
#include "grid_error.hpp"
#include "run_state.hpp"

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

namespace {

// The one driver state of the run; only run() and the last output of an abnormal end reach it.
struct Driver {
  Sizes n;
  State s;
  Loop loop;
  Outputs out;
} d;

}  // namespace

IntegrationSystem system_of(const Sizes& n, State& s) {
  return {n.neq, n.nzc, n.nzv, n.ml, n.mu, n.ngrid, n.npdei, n.nsi, s.yi.data(), s.ypi.data(), s.atol.data()};
}

std::span<const int> info_span() { return std::span<const int>(binfo.info); }

AfterOutput after_output = nullptr;

bool made_again(const Outputs& out, long call) { return call <= out.replay_until; }

void note_sum_defect(const Sizes& n, const State& s, Outputs& out) {
  // Reduced chemistry holds other variables in place of the species.
  if (n.nspec <= 0 || n.npde < locs(Locs::kNpdeg) + n.nspec) return;
  const int first = locs(Locs::kSpecies) - 1;
  for (int j = 1; j <= n.ngrid; ++j) {
    const double* v = s.y.data() + (locs(Locs::kGas) - 1 + (j - 1) * n.npde) + first;
    double sum = 0.0;
    for (int k = 0; k < n.nspec; ++k) sum += v[k];
    const double defect = std::fabs(sum - 1.0);
    if (defect > out.sum_defect) {
      out.sum_defect = defect;
      out.sum_defect_time = s.t;
      out.sum_defect_point = j;
    }
  }
}

// The run's state and the profile block an output is about to store, held to the checks of the
// restart that would read them: a record it would refuse ends the run before anything of the output
// is written (the message naming the record it would have been).
void refuse_unreadable_store(const Sizes& n, State& s) {
  const std::string file = recio::unit_file(units::kRunFile);
  const long block = recio::record_number(units::kRunFile);
  const StateFault state = state_fault();
  if (!state.what.empty()) refuse_write("RUN STATE", recio::unit_file(units::kRunState), state.record, state.what);
  const BlockFault b =
      block_fault(runcheck::gas_fits(n.npde - locs(Locs::kNpdeg)), n.npde, n.ngrid, s.t, at(s.y, locs(Locs::kGas)),
                  at(s.yp, locs(Locs::kGas)), at(s.y, locs(Locs::kInnerSurf)), at(s.yp, locs(Locs::kInnerSurf)),
                  at(s.y, locs(Locs::kOuterSurf)), at(s.yp, locs(Locs::kOuterSurf)), n.npdep, n.ngridp,
                  std::max(1, n.npdep), s.y.data(), s.yp.data());
  if (b.fault) refuse_write("STORED PROFILE", file, block + b.record, b.fault.what);
  // A restart holds the block's time to the end time of the run file; the stop test has put its
  // own in place of it.
  if (std::fabs(btime(Btime::kTend)) == kStopTime) return;
  if (const std::string t = restart_time_fault(s.t); !t.empty()) refuse_write("STORED PROFILE", file, block + 2, t);
}

void call_output(const Sizes& n, State& s, Outputs& out, int first, int last) {
  static long written = 0;  // outputs written by this program
  const long call = ++out.calls;
  const bool again = made_again(out, call);
  const bool stored = run_plan().output.store == pub::store::kRunFile;
  if (stored) ++out.blocks;
  {
    ClockScope scope(run_clock().output);
    // What is stored is held to the checks of its restart before anything of the output is written.
    if (stored && !again) refuse_unreadable_store(n, s);
    const long block_first = recio::record_number(units::kRunFile) + 1;
    output(n.npde, n.nspec, n.ngrid, s.t, at(s.y, locs(Locs::kGas)), at(s.yp, locs(Locs::kGas)), out.nout,
           out.toggle, at(s.y, locs(Locs::kInnerSurf)), at(s.yp, locs(Locs::kInnerSurf)),
           at(s.y, locs(Locs::kOuterSurf)), at(s.yp, locs(Locs::kOuterSurf)), n.npdep, n.nspecp, n.ngridp,
           std::max(1, n.npdep), s.y.data(), s.yp.data(), out.maxres, out.imaxres, bint.w.data(), first, last);
    // The front end follows the listing and the result table while the run goes on, and a
    // restart needs the profile blocks on disk: each grows by one write per output. A table that
    // cannot be written ends the run before the profile block of the same output is written out.
    for (int unit : {units::kListing, units::kResultTable, units::kDropletTable, units::kRunFile})
      if (!recio::flush(unit)) write_failure(unit, recio::unit_file(unit));
    // The run's own state of its latest moment, naming the block now on disk with the rows of its
    // step: a run stopped before it goes on from the block before.
    if (stored && !again) write_state(call, out.blocks, s.t, block_first, recio::record_number(units::kRunFile));
  }
  // Outputs made again count too: the state they go on from was stored before them.
  note_sum_defect(n, s, out);
  if (again) {
    if (call < out.replay_until) return;
    // The output the run stopped after: from here on every output is written.
    recio::mute(false);
    recio::write(units::kListing, "(' THE RUN GOES ON AFTER OUTPUT',I8,' AT TIME',1PE16.8,' S')", call, s.t);
    return;
  }
  ++written;
  if (after_output != nullptr) after_output(written);
}

// The restart block of the latest return, unless it is on disk.
void write_restart(const Sizes& n, State& s, Outputs& out) {
  if (out.restart_current) return;
  ClockScope scope(run_clock().restart);
  stopro(n.npde, n.nspec, n.nsspec, n.ngrid, s.t, s.y.data(), s.yp.data());
  out.restart_current = true;
}

// The files rewritten whole and those that grow unwatched to disk: the restart block of the
// latest return, the profile table of the latest output, the profile files of store option 2,
// the Tecplot files.
void write_out_files(const Sizes& n, State& s, Outputs& out) {
  ClockScope scope(run_clock().restart);
  if (out.full_is_return) write_restart(n, s, out);
  write_rewritten_outputs();
  if (!recio::flush_all()) write_failure(recio::failed_unit(), recio::unit_file(recio::failed_unit()));
  out.rewritten = std::chrono::steady_clock::now();
}

void last_output() {
  if (!d.out.state_ready) return;
  call_output(d.n, d.s, d.out, 0, 0);
  write_out_files(d.n, d.s, d.out);
}

// The residual of the gas phase at the full state; f goes into the full time derivatives.
void evaluate_full(const Sizes& n, State& s) {
  int ifcn = 0;
  tqrpde(n.npde, n.npde * n.ngrid, n.nspec, s.t, at(s.y, locs(Locs::kGas)), at(s.yp, locs(Locs::kGas)),
         at(s.y, locs(Locs::kInnerSurf)), at(s.yp, locs(Locs::kInnerSurf)), at(s.y, locs(Locs::kOuterSurf)),
         at(s.yp, locs(Locs::kOuterSurf)), bparm.rpar.data(), bparm.ipar.data(), ifcn, s.iwres.data());
}

void convert(const Sizes& n, State& s, int mode) {
  tqrchv(mode, n.ngrid, n.nspec, bnele, n.nsspec, n.nsr, n.npde, at(s.y, locs(Locs::kGas)),
         at(s.yp, locs(Locs::kGas)), at(s.y, locs(Locs::kInnerSurf)), at(s.yp, locs(Locs::kInnerSurf)),
         at(s.y, locs(Locs::kOuterSurf)), at(s.yp, locs(Locs::kOuterSurf)), n.npdei, at(s.yi, locs(Locs::kGas)),
         at(s.ypi, locs(Locs::kGas)), at(s.yi, locs(Locs::kInnerSurf)), at(s.ypi, locs(Locs::kInnerSurf)),
         at(s.yi, locs(Locs::kOuterSurf)), at(s.ypi, locs(Locs::kOuterSurf)), bparm.rpar.data(), bparm.ipar.data());
}

// The equation count against the room of the state arrays, with the message of the first count
// beyond it.
void check_capacity(const Sizes& n) {
  for (long long count : {static_cast<long long>(n.npde) * n.ngrid, static_cast<long long>(n.neq),
                          static_cast<long long>(n.npdei) * n.ngrid}) {
    if (count > n.neqmax) {
      recio::write_wide(units::kListing, "(1H1,5X,' NEQ (',I4,') > MNEQU(',I4,') -- INCREASE ARRAY')", count, n.neqmax);
      abnormal_end(recio::kExitFault);
    }
  }
}

// Gas points the run's arrays hold: the fixed capacity, or twice the points asked for when that
// is more (the regridding refines beyond the asked count); the output estimate counts the same.
static_assert(MNGRI == pub::kGridRoom && MNGRIP == pub::kDropletRoom);
int grid_capacity(int ngdes) {
  const RunPlan& plan = run_plan();
  const bool steady = plan.flow.steady();
  const int points = plan.accuracy.applies ? plan.accuracy.point_cap(ngdes) : ngdes;
  // The careful estimate halves every interval of the final grid, which may lie a quarter above NG.
  return pub::grid_room(steady && plan.estimate == ErrorEstimate::kFiner ? points + points / 4 + 1 : points);
}

// Accepted steps of one integration of the extrapolation integrator: kStepsPerOutput per output
// interval of the run, at least pub::kNstmax.
int step_limit(const Loop& loop) {
  const double intervals = loop.dt > 0.0 ? btime(Btime::kTend) / loop.dt : 0.0;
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
  if (run_plan().integrator.kind == Integrator::kNone)
    refuse_options(" NO INTEGRATOR SELECTED (INTEGRATOR OPTION " + std::to_string(info(Binfo::kIntegrator)) + ")");
  const double nt = btime(Btime::kNtsteps);
  if (nt == 0.0 || nt == 1.0) {
    refuse_options(" NTSTEPS = " + std::to_string(static_cast<int>(nt)) + " GIVES NO OUTPUT INTERVAL");
  }
  // The residual of the DAE integrator has no rows of the droplet interior.
  if (run_plan().flow.droplet() && run_plan().integrator.dae())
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
void work_lengths(const Sizes& n, int ngrid, long long neqp, long long& lrw, long long& liw) {
  const long long count = neqp + n.nsi + n.nso + static_cast<long long>(ngrid) * n.npdei;
  const long long band = 2LL * n.ml + n.mu + 1;
  const long long nsens = static_cast<long long>(bsens(Bsens::kChosen) + 1);
  lrw = (2 * band + 40) * count * nsens + 3LL * n.npdei * n.npdei * 6 + 10000;
  liw = 8 * count + 1000;
}

// Makes the work space of the integrators hold the current grid: room for MNGRI points, or for
// the grid and a quarter more once it is larger; grown (its leading words kept) when a regrid
// goes beyond it.
void size_work(const Sizes& n) {
  long long lrw = 0, liw = 0;
  work_lengths(n, std::max(MNGRI, n.ngrid), n.neqp, lrw, liw);
  if (lrw <= bwork.lrw() && liw <= bwork.liw()) return;
  if (n.ngrid > MNGRI) work_lengths(n, std::min(n.ngmax, n.ngrid + n.ngrid / 4), n.neqp, lrw, liw);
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

void controls_for_new_grid(Sizes& n, State& s, Loop& loop) {
  setpar(1, n.npdei, n.npdep, n.ngrid, n.ngridp, n.nspec, n.neqg, n.nsi, n.nso, n.neqp, n.nspecp, n.neq, n.ngridin,
         n.ndifg, n.bflag, n.ndifp, n.ml, n.mu, info_span(), run_plan().cells, bparm.ipar.data(), n.nzc, n.nzv);
  check_capacity(n);
  size_work(n);
  loop.integration.regridded(system_of(n, s));
}

// Bytes that the residual keeps per grid point: the property cache of the point (PointData) and
// two entries (rate coefficients and species transport values) in the temperature table of each
// thread that evaluates points, the quotient threads' own tables besides.
long long residual_bytes_per_point(const Sizes& n, int threads) {
  constexpr long long kVector = static_cast<long long>(sizeof(std::vector<double>)) + 16;  // its heap block's head
  const long long ns = n.nspec, npde = n.npde, nc = n.nspec + pub::bnreac.ntb + 1;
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
// (a library that finds no room for it would try again without end) where a mapping can fail;
// elsewhere the library maps it at its first product.
void size_state(Sizes& n, State& s) {
  n.ngmax = grid_capacity(n.ngdes);
  n.neqmax = static_cast<long long>(MNGRIP) * std::max(n.npdep, 1) + n.nsi + n.nso +
             static_cast<long long>(n.ngmax) * n.npde * (bsens(Bsens::kChosen) + 1);
  if (n.neqmax > INT_MAX) out_of_memory(n.neqmax * static_cast<long long>(5 * sizeof(double) + sizeof(int)));
  const auto words = static_cast<std::size_t>(n.neqmax);
  const std::size_t flux = static_cast<std::size_t>(MNSPE) * static_cast<std::size_t>(n.ngmax);
  const long long bytes = static_cast<long long>(words * (5 * sizeof(double) + sizeof(int)) + flux * sizeof(double) +
                                                 14 * static_cast<std::size_t>(n.ngmax) * sizeof(double));
  band_widths(n.npdei, n.npdep, n.nsi, n.nso, n.ml, n.mu);
  long long lrw = 0, liw = 0;
  work_lengths(n, std::max(MNGRI, n.ngdes), static_cast<long long>(n.npdep) * n.ngridp_in, lrw, liw);
  const long long work = lrw * static_cast<long long>(sizeof(double)) + liw * static_cast<long long>(sizeof(int));
  if (lrw > INT_MAX || liw > INT_MAX) out_of_memory(bytes + work);
  // The work space and the residual's tables of the grid at its capacity, and a quarter more for
  // the smaller arrays of the steps, the consistent values and the regrids (measured on the
  // flame examples: they take 10 to 15 % of the memory per point).
  long long lrw_room = 0, liw_room = 0;
  work_lengths(n, n.ngmax, static_cast<long long>(n.npdep) * n.ngridp_in, lrw_room, liw_room);
  const long long per_grid = lrw_room * static_cast<long long>(sizeof(double)) +
                             liw_room * static_cast<long long>(sizeof(int)) +
                             residual_bytes_per_point(n, point_threads()) * (n.ngmax + 1);
  const long long room = per_grid + per_grid / 4;
  claim_memory(bytes + std::max(work, room), -1, pub::blas_buffer_bytes());
  if (mappings_may_fail()) pub::take_blas_buffer();
  try {
    mesh.size(n.ngmax);
    banal.size(n.ngmax);
    for (auto* v : {&s.y, &s.yp, &s.yi, &s.ypi}) v->assign(words, 0.0);
    s.atol.assign(words, 0.0);
    s.iwres.assign(words, 0);
    if (n.npdep > 0) s.flux.assign(flux, 0.0);  // the droplet's first pass only
  } catch (const std::bad_alloc&) {
    out_of_memory(bytes);
  }
}

// The largest |y'/y| over the components with |y| above the absolute tolerance.
void max_rate(const Sizes& n, const State& s, Outputs& out) {
  out.maxres = 0.0;
  out.imaxres = 0;
  double best = 0.0;
  for (int i = 0; i < n.neq; ++i) {
    const double v = s.yi[static_cast<std::size_t>(i)];
    if (std::fabs(v) > bint(Bint::kAtol)) {
      const double r = s.ypi[static_cast<std::size_t>(i)] / v;
      if (std::fabs(r) > best) {
        best = std::fabs(r);
        out.maxres = r;
        out.imaxres = i + 1;
      }
    }
  }
}

// Copies the droplet block and the sensitivity entries of the integration state into the full state.
void integration_to_full(const Sizes& n, State& s) {
  std::copy(s.yi.begin(), s.yi.begin() + n.neqp, s.y.begin());
  std::copy(s.ypi.begin(), s.ypi.begin() + n.neqp, s.yp.begin());
  convert(n, s, -n.chv);
  const int nsens = bsens(Bsens::kNsens);
  const int from = n.ngrid * n.npdei + n.nsi + n.nso;
  for (int i = 0; i < nsens; ++i) {
    s.y[static_cast<std::size_t>(from + i)] = s.yi[static_cast<std::size_t>(from + i)];
    s.yp[static_cast<std::size_t>(from + i)] = s.ypi[static_cast<std::size_t>(from + i)];
  }
}

void fix_point(const Sizes& n, State& s) {
  fixibo(0, n.npdei, n.ngrid, s.t, bfix.ifix, bfix.jfix, bfix.rfix, kFval, at(s.yi, locs(Locs::kGas)),
         at(s.ypi, locs(Locs::kGas)));
  const FlowPlan& flow = run_plan().flow;
  const bool fixed = flow.free_flame() || (flow.counterflow() && flow.fixed_coordinates);
  if (!fixed) {
    bfix.jfix = 1;
    bfix.rfix = boco(Boco::kRi);
  }
}

// Consistent values at time s.t, the residual called with the integrator parameters ipar.
void consistent_values(const Sizes& n, State& s, int* ipar) {
  int nalg = 0, ierr = 0;
  coniva(n.neq, s.yi.data(), n.nzc, nalg, n.ml, n.mu, bparm.rpar.data(), ipar, bwork.liw(), bwork.iwork.data(),
         bwork.lrw(), bwork.rwork.data(), ierr, s.t);
}

// Consistent values at the start. In counterflow the fitted convection couples each continuity
// row to the velocities of both neighbours, with weights that turn over with the sign of the
// velocity: from the velocities of a start profile (the inflow's up to the mixing layer, zero
// beyond) the Newton solver does not find the fitted solution, while the upwind one, each face's
// velocity following from the one before, it finds. The values are found with upwind convection
// first (the residual asked for it through its parameters), the fitted ones from them.
void consistent_start_values(const Sizes& n, State& s) {
  const RunPlan& plan = run_plan();
  if (plan.flow.counterflow() && plan.convection != Convection::kUpwind) {
    std::array<int, 20> upwind = bparm.ipar;
    upwind[kIparUpwind - 1] = 1;
    consistent_values(n, s, upwind.data());
  }
  consistent_values(n, s);
}

// The algebraic part of the integration state made consistent again where the state changed
// under the integrator (a new grid, the end of the source), at time t, with only the Newton
// solver's code on the listing. The integrators' leading work words, which the Newton solver
// takes as scratch, stay as they were. When the values are consistent, the extrapolation
// integrator starts on them without its test of the initial data (which also allows its larger
// tableau): the test takes the fast transients of new grid points for inconsistent
// values; otherwise the test stays on.
void consistent_again(const Sizes& n, State& s, Loop& loop, double t) {
  const auto kept = static_cast<std::ptrdiff_t>(Integration::kStartWords);
  const std::vector<int> iw(bwork.iwork.begin(), bwork.iwork.begin() + kept);
  const std::vector<double> rw(bwork.rwork.begin(), bwork.rwork.begin() + kept);
  int nalg = 0, ierr = 0;
  coniva(n.neq, s.yi.data(), n.nzc, nalg, n.ml, n.mu, bparm.rpar.data(), bparm.ipar.data(), bwork.liw(),
         bwork.iwork.data(), bwork.lrw(), bwork.rwork.data(), ierr, t, false);
  std::copy(iw.begin(), iw.end(), bwork.iwork.begin());
  std::copy(rw.begin(), rw.end(), bwork.rwork.begin());
  loop.integration.set_consistent(ierr == 0 || ierr == kNewtonSlow);
}
void consistent_again(const Sizes& n, State& s, Loop& loop) { consistent_again(n, s, loop, s.t); }

// Time just past the end of the artificial source, or a negative value without one. The source
// drives the expansion that the algebraic velocities follow, so they jump where it ends: the
// integration stops there and starts again from consistent values.
double source_end() {
  return laser(Laser::kQmax) != 0.0 ? std::nextafter(laser(Laser::kTime), kHmax) : -1.0;
}

// Analysis of the stored profiles and the normal end.
[[noreturn]] void finish(const RunPlan& plan, Sizes& n, State& s, Loop& loop, Outputs& out, const AskedAccuracy& asked) {
  // The end state of a steady run, for the estimate of its grid error after the outputs (made
  // already by the rounds of an asked accuracy).
  const bool steady = steady_flow() && asked.rounds == 0;
  EndState end;
  if (steady) end = keep_end_state(n, s);
  if (plan.analysis.stored_pass()) {
    int found = 0;
    posit(-1, units::kRunFile, found);
    if (found == 0) {
      recio::write(units::kListing, "(1H ,' NO DATA AVAILABLE FOR MECHANISM ANALYSIS ')");
    } else {
      for (;;) {
        tqrin2(n.npde, n.nspec, n.neqg, n.ngrid, s.t, n.npdep, n.ngridp, s.y, s.yp, found);
        if (found == 0) {
          recio::write(units::kListing, "(1H ,' NO MORE DATA AVAILABLE FOR MECHANISM ANALYSIS ')");
          break;
        }
        bparm.ip(kIparNgrid) = n.ngrid;
        bparm.ip(kIparNeqg) = n.npdei * n.ngrid;
        {
          const AnalysisScope pass({.mechanism = plan.analysis.mechanism != pub::mechan::kNone, .stored = true});
          evaluate_full(n, s);
        }
        recio::write(units::kListing, "(1H ,' OUTPUT OF DATA FOR THE ANALYSIS OF THE REACTION ','AT TIME = ',1PE10.3)",
                     s.t);
      }
    }
  }
  call_output(n, s, out, 0, 1);
  set_last_output(nullptr);
  // Every file complete on disk before the run says it ended normally.
  write_out_files(n, s, out);
  // A stop during the estimate goes on from the newest block.
  write_waiting_state();
  if (out.sum_defect_point > 0)
    recio::write(units::kListing,
                 "(1H0,1X,'LARGEST DEFECT OF THE SUM OF THE MASS FRACTIONS AT AN OUTPUT:',1PE10.2,' (TIME',1PE11.4,"
                 "' S, POINT',I6,')')",
                 out.sum_defect, out.sum_defect_time, out.sum_defect_point);
  if (steady) report_grid_error(estimate_grid_error(n, s, loop, out, end), 0.0, false, 1, out.sum_defect);
  if (asked.rounds > 0) {
    report_grid_error(asked.estimate, plan.accuracy.asked, asked.met, asked.rounds, out.sum_defect);
    if (!asked.met) end_of_run(out, recio::kExitAccuracyNotMet);
  }
  end_of_run(out, recio::kExitNormal);
}

void end_of_run(const Outputs& out, recio::ExitStatus status) {
  // After its last block the run file says that the run has ended: started again in its folder,
  // the run says so and leaves its files as they stand.
  if (run_plan().output.store == pub::store::kRunFile) {
    write_waiting_state();
    write_ended(out.calls, status);
    if (!recio::flush(units::kRunFile)) write_failure(units::kRunFile, recio::unit_file(units::kRunFile));
  }
  if (status != recio::kExitNormal) recio::stop(status);
  recio::write(units::kListing, "(1X,79('*'))");
  recio::write(units::kListing, "(1X,23('*'),' CONGRATULATIONS: NORMAL END ',23('*'))");
  recio::write(units::kListing, "(1X,79('*'))");
  recio::write(units::kListing, "(1H1,5X)");
  recio::stop(recio::kExitNormal);
}

// Switch-off of the droplet interior: the run goes on as one without droplet (configuration 0)
// on the same gas grid; every count and control of the driver is set for the new layout.
void paroff(Sizes& n, State& s, Loop& loop, Outputs& out) {
  auto& info = binfo;
  // The full state as the integrator (and a regrid of this pass) left it.
  convert(n, s, -n.chv);
  // 1. The gas state (r, p, T|H, species) from position 1; droplet and inner surface blocks go.
  paroff_state(n.ngrid, n.nspec, n.npde, at(s.y, locs(Locs::kGas)), at(s.yp, locs(Locs::kGas)), s.y.data(),
               s.yp.data());
  // 2. Options and counts without droplet.
  droplet_off_options();
  n.ngridp = 0;
  n.npdep = 0;
  n.neqp = 0;
  n.ndifp = 0;
  // 3. Layout.
  setloc(info_span(), n.nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU), locs(Locs::kT),
         locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
         std::span<int>(vardef.w), n.npde, n.nf, n.ndifgas, n.bflag, std::span<std::string>(bpsym.names),
         units::kListing);
  n.npdei -= 1;
  n.ndifg = n.nspec + locs(Locs::kNpdeg) - n.nf;
  locs(Locs::kInnerSurf) = 1;
  locs(Locs::kGas) = 1;
  locs(Locs::kOuterSurf) = 1;
  // The fixing variable keeps its meaning at its position in the new layout.
  bfix.ifix = info(Binfo::kFix) == pub::fix::kTemperature ? locs(Locs::kT)
                                                          : locs(Locs::kNpdeg) + std::max(info(Binfo::kFix), 1);
  // 4. Sizes and the extrapolation integrator's controls anew.
  setpar(0, n.npdei, n.npdep, n.ngrid, n.ngridp, n.nspec, n.neqg, n.nsi, n.nso, n.neqp, 0, n.neq, n.ngridin, n.ndifg,
         n.bflag, n.ndifp, n.ml, n.mu, info_span(), run_plan().cells, bparm.ipar.data(), n.nzc, n.nzv);
  loop.integration.relayout(system_of(n, s), step_limit(loop));
  // 5. The integration state.
  convert(n, s, n.chv);
  convert(n, s, -n.chv);
  // 6. Listing; 7. the Tecplot heading of the profiles that follow; 8. output.
  recio::write(units::kListing, "(55('*'))");
  recio::write(units::kListing, "(10('*'),'   DROPLET COMPLETELY VAPORIZED    ',10('*'))");
  recio::write(units::kListing, "(55('*'))");
  paroff_tecplot_heading(n.nspec);
  // The state of the new layout, stored before the output: a run gone on from it makes the output
  // and the rest of the pass again (switch_off_rest).
  loop.switch_off_rest = true;
  keep_return(n, s, loop, out);
  loop.switch_off_rest = false;
  call_output(n, s, out, 0, 0);
}

}  // namespace drive

void set_after_output(AfterOutput hook) { drive::after_output = hook; }

void set_capacities() {
  brelax(1) = 1.0e15;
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
  auto& [n, s, loop, out] = drive::d;
  drive::start_up(n, s, loop, out);
  drive::advise_accuracy_words();
  // A run gone on from its stored state makes its outputs up to the last stored one again without
  // writing them, from the moment stored with it: the first pass, or a pass of its time loop
  // (the run's own or that of a round of an asked grid error).
  if (out.replay_until > out.calls) recio::mute(true);
  const RunPlan& plan = run_plan();
  if (!loop.resumed) drive::first_pass(plan, n, s, loop, out);
  if (loop.asked_rounds == 0) drive::time_loop(plan, n, s, loop, out);
  drive::finish(plan, n, s, loop, out, drive::meet_asked_accuracy(n, s, loop, out));
}

}  // namespace tavrun
