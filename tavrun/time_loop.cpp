// The time loop: the integrator's returns, the outputs, the regrids, the end of the source and
// the switch-off of the droplet.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "analysis/runaway.hpp"
#include "analysis/tqrana.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/runclock.hpp"
#include "blocks/tqrend.hpp"
#include "driver_state.hpp"
#include "equations/point_workers.hpp"
#include "grid/modgri.hpp"
#include "integration.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "run_state.hpp"
#include "start/tqrinp.hpp"

namespace tavrun::drive {

namespace {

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
// A restart block within this fraction of a round from a round's end stands at its end.
constexpr double kAtRoundEnd = 1.0e-6;
// Wall time between two write-outs of the files rewritten whole (the restart block, the profile
// table, the profile files of store option 2) and of the files that grow unwatched (Tecplot).
constexpr std::chrono::seconds kRewriteEvery{1};

// The time loop's parts of the driver's state: the sizes (a regrid or the droplet's switch-off
// sets them anew), the state, the loop's own controls and the outputs' counters.
struct Stage {
  const RunPlan& plan;
  Sizes& n;
  State& s;
  Loop& loop;
  Outputs& out;

  // The end time of the integration: TEND, or that of the round of GridKeep 2 under way.
  double& end_time() { return loop.settle_end > 0.0 ? loop.settle_end : btime(Btime::kTend); }

  // Watches the step `step` of an accepted return (`too_short`: the integrator could not shorten it
  // enough, code -3). Steps that no longer move the time on make the integration start afresh from
  // consistent values at the time reached (its first step, a new Jacobian); when they stall again
  // before kStallReturns steps of normal length, the run ends with the time and the step.
  void watch_step(double step, bool too_short) {
    const double bound = kStallStep * std::max(std::fabs(s.t), std::fabs(end_time()));
    if (!too_short && step >= bound) {
      loop.short_steps = 0;
      if (++loop.normal_steps >= kStallReturns) loop.started_afresh = false;
      return;
    }
    loop.normal_steps = 0;
    if (!too_short && ++loop.short_steps < kStallReturns) return;
    // The integrator gives up below ten rounding units of the time.
    if (too_short) step = 10.0 * std::numeric_limits<double>::epsilon() * std::fabs(s.t);
    const std::string where = std::string(too_short ? " STEPS BELOW" : " STEPS OF") + recio::fmt("(1PE10.3)", step) +
                              " S AT TIME =" + recio::fmt("(1PE12.5)", s.t) + " S";
    if (loop.started_afresh) fatal(" NO PROGRESS:" + where, recio::kExitFailed);
    recio::write_list(units::kListing, where + ": STARTED AFRESH FROM CONSISTENT VALUES");
    consistent_again(n, s, loop);
    loop.integration.restart(system_of(n, s), true);
    loop.short_steps = 0;
    loop.started_afresh = true;
  }

  // Whether the extrapolation integrator is asked to stop at each output time (a negative end time
  // without interpolated outputs); otherwise it steps towards the end time.
  bool stops_at_outputs() { return loop.negative_tend && !loop.interpolated; }

  // The output of the full state at s.t, with the analysis pass when it is asked for at every output.
  void output_now() {
    const AnalysisPlan& analysis = plan.analysis;
    call_output(n, s, out, 0, 0);
    if (!analysis.every_output()) return;
    // The analysis pass puts f into the full derivatives: the return's block goes first.
    write_restart(n, s, out);
    {
      const AnalysisScope pass({.mechanism = true, .stored = false});
      evaluate_full(n, s);
    }
    if (analysis.energy != pub::kOff) {
      tqrana(n.npde, n.nspec, n.ngrid, s.t, out.nout, at(s.y, locs(Locs::kGas)), at(s.yp, locs(Locs::kGas)));
    }
  }

  // The integration state and derivatives at time t within the step the integrator has just taken.
  void values_within_step(double t) {
    if (!loop.integration.values_at(system_of(n, s), t)) fatal(" NO VALUES OF THE INTEGRATOR AT TIME =" + recio::fmt("(1PE12.5)", t), recio::kExitFault);
  }

  // Interpolated outputs (DenseOut 1): every output time that the step just taken passed, up to
  // the rounding of the return's time (an output time within it is the return's own output), gets
  // its output from the integrator's values there, in time order before anything is done at the
  // return; the return's state is taken back afterwards.
  void outputs_within_step(double tend) {
    const double near = kReached * std::fabs(s.t);  // the return's own output time
    if (!loop.interpolated || !(loop.tout < s.t - near) || loop.tout > tend) return;
    const double t_return = s.t;
    const auto neq = static_cast<std::size_t>(n.neq);
    // The return's restart block before the full state changes (the analysis pass would write it).
    if (plan.analysis.every_output()) write_restart(n, s, out);
    loop.kept_y.assign(s.yi.begin(), s.yi.begin() + static_cast<std::ptrdiff_t>(neq));
    loop.kept_yp.assign(s.ypi.begin(), s.ypi.begin() + static_cast<std::ptrdiff_t>(neq));
    out.full_is_return = false;
    while (loop.tout < t_return - near) {
      s.t = loop.tout;
      values_within_step(s.t);
      max_rate(n, s, out);
      integration_to_full(n, s);
      output_now();
      loop.tout = std::min(loop.tout + loop.dt, tend);
    }
    loop.integration.lift_bound();  // as after the output of a stop at an output time
    s.t = t_return;
    std::copy(loop.kept_y.begin(), loop.kept_y.end(), s.yi.begin());
    std::copy(loop.kept_yp.begin(), loop.kept_yp.end(), s.ypi.begin());
    max_rate(n, s, out);
    integration_to_full(n, s);
    out.full_is_return = true;
  }


  // The pass's call of the integrator: towards the next output time when it stops there, else the
  // end time, and never past the end of the source.
  Advance integrate(double send) {
    ClockScope scope(run_clock().integrator);
    double target = stops_at_outputs() ? loop.tout : end_time();
    if (s.t < send) target = std::min(target, send);
    return loop.integration.advance(system_of(n, s), s.t, target, end_time());
  }

  // A failed evaluation inside the step: the step is repeated with a smaller size; so many
  // reductions in a row end the run.
  void step_reduced(int code, int& reductions) {
    recio::write_list(units::kListing, " ERROR CODE FROM EXINT: " + std::to_string(code) + " - ",
                      "!!! EMPIRICAL STEPSIZE REDUCTION !!!");
    recio::write_list(units::kListing, " NEW STEP SIZE :", loop.integration.step());
    if (++reductions > kMaxReductions) {
      recio::write_list(units::kListing, " NO PROGRESS AFTER", kMaxReductions, "STEP-SIZE REDUCTIONS IN A ROW");
      abnormal_end(recio::kExitFailed);
    }
  }

  // The full state of the return; the restart block of a failed return now, of any other once a
  // second has passed since the files rewritten whole were written last (and at the end).
  void take_return(const Advance& a) {
    max_rate(n, s, out);
    integration_to_full(n, s);
    out.restart_current = false;
    out.full_is_return = true;
    if (a.code < 0 || std::chrono::steady_clock::now() - out.rewritten >= kRewriteEvery) {
      write_out_files(n, s, out);
      fit_waiting();  // the machine's load of this second
    }
  }

  [[noreturn]] void failed_return(int code) {
    // The number as ever (users search it), then what it says.
    recio::write_wide(units::kListing, "(1H1,5X,'IDID = ',I3,' RETURN CODE OF -BDFDAE-/-EXINT-: ',A)", code,
                      std::string(code_name(loop.integration.dae(), code)));
    recio::write_wide(units::kListing, "(1H0,5X,'NOUT = ',I3)", out.nout);
    abnormal_end(recio::kExitFailed);
  }

  // A failure that a start from consistent values may mend: once in a row. A step whose tableau
  // does not settle however small it gets starts from algebraic values that no longer fit the
  // state: made consistent at the last accepted time.
  void restart_after_failure(int code) {
    if (loop.restart_used) failed_return(code);
    if (code == pub::exint_code::kTooManyReductions) consistent_again(n, s, loop);
    loop.integration.restart(system_of(n, s), false);
    loop.restart_used = true;
  }

  // An accepted return: a state whose values have run away ends the run; the DAE integrator's
  // statistics on the listing when asked for.
  void check_return(const OutputPlan& output) {
    if (n.ngrid > 0) {
      const std::string why = runaway(n.npde, n.ngrid, s.t, at(s.y, locs(Locs::kGas)));
      if (!why.empty()) fatal(why, recio::kExitFailed);
    }
    loop.integration.rearm(system_of(n, s));
    if (output.integrator_statistics() && loop.integration.dae()) {
      const IntegrationStatistics st = loop.integration.statistics();
      recio::write(units::kListing,
                   "(/,1H ,'TIME                                           ',1PE12.5,/,1H ,'STEP SIZE H TO BE "
                   "ATTEMPTED ON THE NEXT STEP : ',1PE12.5,/,1H ,'STEPSIZE USED ON THE LAST SUCCESSFUL STEP :    ',"
                   "1PE12.5,/,1H ,'TOTAL NUMBER OF ERROR TEST FAILURES :          ',8X,I4,/,1H ,'TOTAL NUMBER OF "
                   "CONVERGENCE TEST FAILURES :    ',8X,I4)",
                   s.t, st.next_step, st.last_step, st.error_test_failures, st.convergence_failures);
    }
  }

  // Stop test: a point at the stop temperature or the stop mass fraction ends the run at this
  // return (the end time set to kStopTime).
  bool stop_reached() {
    for (int j = 1; j <= n.ngrid; ++j) {
      const double* p = at(s.y, locs(Locs::kGas) + (j - 1) * n.npde);
      if (p[locs(Locs::kT) - 1] >= btime(Btime::kTsop) || p[locs(Locs::kSpecies) - 1] >= btime(Btime::kMstop)) {
        end_time() = kStopTime;
        return true;
      }
    }
    return false;
  }

  // The output of the return when one is due (a stop, an output time, the largest number of
  // returns); true when the run has reached its end time.
  bool output_at_return() {
    const double f = loop.loopf;
    bool output_due = stop_reached();
    if (!output_due) output_due = s.t >= f * loop.tout || out.nout >= btime(Btime::kNmax);
    if (!output_due) return false;
    output_now();
    if (s.t >= f * end_time()) return true;
    while (f * loop.tout <= s.t) loop.tout += loop.dt;
    // Stopped at an output time, the integrator left the last short step as its bound; the
    // interpolated outputs of a negative end time lift the bound at their outputs the same way.
    if (loop.negative_tend) loop.integration.lift_bound();
    return false;
  }

  // Regrid: a new grid for the integration state when the grid's criteria ask for one (the
  // policy's), or the grid rebuilt from the monitor alone (`rebuild`), the integration started anew
  // on it from consistent values; true when the grid changed. `stalled` counts the regrids in a row
  // after steps that did not advance the time.
  bool regrid(const GridPolicy& policy, double tstart, int& stalled, GridRebuild rebuild = GridRebuild::kNone) {
    if (btest(Btest::kEcho) != 0) {
      recio::write(units::kListing, "(1H ,14X,'****** VALUES BEFORE RE-GRIDDING ******')");
      call_output(n, s, out, 0, 0);
    }
    if (n.ngdes > n.ngmax) {
      recio::write_list(units::kListing, "NGDES > NGMAX");
      recio::stop(recio::kExitFault);
    }
    // The outer surface block follows the gas block: kept aside while the grid changes.
    std::vector<double> so(at(s.yi, locs(Locs::kOuterSurf)), at(s.yi, locs(Locs::kOuterSurf)) + n.nso);
    std::vector<double> sop(at(s.ypi, locs(Locs::kOuterSurf)), at(s.ypi, locs(Locs::kOuterSurf)) + n.nso);
    // Work arrays of the regridding for the grid capacity.
    const int lrw1 = 7 * n.ngmax + 2, liw1 = n.ngmax;
    std::vector<double> rw1(static_cast<std::size_t>(lrw1));
    std::vector<int> iw1(static_cast<std::size_t>(liw1));
    ClockScope scope(run_clock().regrid);
    int ireg = 0;
    modgri(policy, rebuild, n.npdei, n.ngdes, s.t, n.ngrid, mesh.at(Mesh::kPsi), at(s.yi, locs(Locs::kGas)),
           at(s.ypi, locs(Locs::kGas)), ireg, n.ngmax, lrw1, rw1.data(), liw1, iw1.data());
    if (ireg == 0) return false;
    out.full_is_return = false;
    if (boundary_kind(binfo, Binfo::kWOuter).unknowns) locs(Locs::kOuterSurf) = locs(Locs::kGas) + n.ngrid * n.npdei;
    std::copy(so.begin(), so.end(), at(s.yi, locs(Locs::kOuterSurf)));
    std::copy(sop.begin(), sop.end(), at(s.ypi, locs(Locs::kOuterSurf)));
    recio::write_wide(units::kListing,
                      "(1H0,1X,'RE-GRID DONE AT TIME =',1PE12.5,'  N(NEW) =',I3,',',I3,' RETURNS SINCE LAST OUTPUT')",
                      s.t, n.ngrid, out.nout);
    controls_for_new_grid(n, s, loop);
    fix_point(n, s);
    consistent_again(n, s, loop);
    // The step the integrator proposes was judged on the old grid: the first one on the new grid
    // grows at most by kRegridGrowth over the last step taken.
    if (s.t > tstart) loop.integration.limit_step(kRegridGrowth * (s.t - tstart));
    // A grid that keeps changing while the time stands still ends the run.
    stalled = s.t - tstart <= kStalledStep * std::fabs(s.t) ? stalled + 1 : 0;
    if (stalled >= kMaxStalledRegrids)
      fatal(" NO PROGRESS: " + std::to_string(stalled) + " REGRIDS IN A ROW AT TIME =" + recio::fmt("(1PE12.5)", s.t),
            recio::kExitFailed);
    return true;
  }

  // The settle rounds of the grid policy at the end time: the grid is rebuilt from the monitor of
  // the flame reached, and the run goes on to the end of a new round, the policy's share of the
  // run's span (`span`, from its start to the end time asked) on, when the rebuilt grid moved, so
  // that the flame settles on it again; true when the run goes on. The final grid then follows from
  // the count asked and the steady flame, not from the path of the run. `rounds` counts the rebuilds.
  bool settle_grid(const GridPolicy& policy, double span, int& rounds) {
    if (!policy.settle || end_time() == kStopTime) return false;
    // After the last round the rebuild only tells whether the grid stands still: the flame keeps the
    // grid it settled on.
    const bool last = rounds >= policy.settle_rounds;
    int stalled = 0;
    regrid(policy, s.t, stalled, last ? GridRebuild::kProbe : GridRebuild::kFresh);
    if (!modgri_state().moved) {
      recio::write_wide(units::kListing, "(1H0,1X,'GRID OF THE SETTLED FLAME STANDS STILL AFTER',I3,' ROUNDS')", rounds);
      return false;
    }
    if (last) {
      recio::write_wide(units::kListing, "(1H0,1X,'GRID OF THE SETTLED FLAME STILL MOVES AFTER',I3,' ROUNDS')", rounds);
      return false;
    }
    ++rounds;
    loop.settle_end = end_time() + policy.settle_span * span;
    while (loop.loopf * loop.tout <= s.t) loop.tout += loop.dt;
    // The integrator bounds its steps by the distance to the target it is given: the last call of a
    // round leaves the rest of the step that met its end as the bound, which every later round would
    // keep (ever shorter steps, until the step limit ends the run).
    loop.integration.lift_bound();
    loop.restart_used = false;
    return true;
  }

  // A restart at the end time or past it (settle rounds): the rounds go on from the block read, each
  // the policy's share of |TEND| (the longest span of a run of the run file), their ends counted from
  // TEND. A block within a round runs to the round's end on its grid first; one at a round's end
  // starts the next round at once. Returns the span; false in `goes_on` when the rounds end at once.
  double resume_settle(const GridPolicy& policy, int& rounds, bool& goes_on) {
    const double tend = btime(Btime::kTend), span = tend;
    const double passed = (s.t - tend) / (policy.settle_span * span);
    rounds = std::clamp(static_cast<int>(std::ceil(passed - kAtRoundEnd)), 0, policy.settle_rounds);
    loop.settle_end = tend + rounds * policy.settle_span * span;
    goes_on = s.t < loop.loopf * loop.settle_end || settle_grid(policy, span, rounds);
    return span;
  }

  // The source has ended during this pass: a fresh start from consistent values. The integration
  // stopped at the source's end, and the integrator left its last step, shortened to meet that
  // time, as its bound on the steps. A counterflow lifts it (its ignition leaves a flame whose steps
  // grow far beyond that one); the other flows keep it, as their stored results were computed with
  // it.
  void after_source(const FlowPlan& flow) {
    consistent_again(n, s, loop);
    loop.integration.start_afresh(flow.stretched());
  }

  // Droplet switch-off once the droplet has shrunk to a tenth of its radius.
  void switch_off_droplet() {
    out.full_is_return = false;
    paroff(n, s, loop, out);
    after_switch_off();
  }
  void after_switch_off() {
    fix_point(n, s);
    consistent_values(n, s);
    convert(n, s, -n.chv);
  }

  // A run gone on from the state that the droplet's switch-off kept before its output: the output
  // (made again) and the rest of that pass.
  void rest_of_switch_off(bool dae) {
    loop.switch_off_rest = false;
    out.full_is_return = false;
    convert(n, s, -n.chv);
    call_output(n, s, out, 0, 0);
    after_switch_off();
    if (!dae) watch_step(s.t - loop.pass_start, false);
    loop.tout = std::min(end_time(), loop.tout);
    loop.restart_used = false;
  }

};

}  // namespace

// Whether the outputs of the run fall at the asked times by interpolation within the steps: a
// negative end time with DenseOut 1, unless the extrapolation integrator carries sensitivities
// (which it does not interpolate: it stops at the output times).
bool outputs_interpolated(const RunPlan& plan, const Loop& loop) {
  if (!loop.negative_tend || !plan.output.dense) return false;
  return plan.integrator.dae() || bsens(Bsens::kChosen) == 0;
}

void time_loop(const RunPlan& plan, Sizes& n, State& s, Loop& loop, Outputs& out) {
  Stage st{plan, n, s, loop, out};
  const GridPolicy& grid = plan.grid;
  const double f = loop.loopf;
  const double send = source_end();
  const bool dae = plan.integrator.dae();
  // The counters of the loop (Loop): a run gone on from its stored state takes them as they stand.
  bool goes_on = true;
  if (!loop.resumed) {
    loop.reductions = 0;
    loop.stalled = 0;
    loop.settle_rounds = 0;
    const bool past_end = grid.settle && s.t >= f * btime(Btime::kTend);
    loop.settle_span = past_end ? st.resume_settle(grid, loop.settle_rounds, goes_on) : btime(Btime::kTend) - s.t;
  }
  if (loop.resumed && loop.switch_off_rest) st.rest_of_switch_off(dae);
  loop.resumed = false;
  while (goes_on) {
    // A pass whose integration goes on from the state alone: the run can go on from here.
    if (loop.integration.builds_matrix_anew()) keep_return(n, s, loop, out);
    const double tstart = s.t;
    loop.pass_start = tstart;
    Advance a;
    if (s.t < f * st.end_time()) {
      a = st.integrate(send);
      if (a.outcome == Outcome::kStepReduced) {
        st.step_reduced(a.code, loop.reductions);
        continue;
      }
      loop.reductions = 0;
    }
    st.take_return(a);
    if (a.outcome == Outcome::kRestartable) {
      st.restart_after_failure(a.code);
      continue;
    }
    ++out.nout;
    ++run_clock().returns;
    if (a.outcome == Outcome::kStepTooShort) {
      st.watch_step(s.t - tstart, true);
      continue;
    }
    if (a.outcome == Outcome::kFailed) st.failed_return(a.code);
    st.check_return(plan.output);
    st.outputs_within_step(st.end_time());
    if (st.output_at_return() || s.t >= f * st.end_time()) {
      if (st.settle_grid(grid, loop.settle_span, loop.settle_rounds)) continue;
      break;
    }

    const double tnext = std::min(st.end_time(), loop.tout);
    loop.integration.carry_on();
    // The rounds of the settled flame keep their rebuilt grid.
    if (grid.regrids && loop.settle_rounds == 0) st.regrid(grid, tstart, loop.stalled);
    if (tstart < send && s.t >= send && !dae) st.after_source(plan.flow);
    if (plan.flow.droplet() && boco(Boco::kRi) <= 0.1 * bocop(Bocop::kRadius))
      st.switch_off_droplet();
    if (!dae) st.watch_step(s.t - tstart, false);
    loop.tout = tnext;
    loop.restart_used = false;
  }
  write_restart(n, s, out);
}

}  // namespace tavrun::drive
