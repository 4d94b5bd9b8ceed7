// The time loop: the integrator's returns, the outputs, the regrids, the end of the source and
// the switch-off of the droplet.
#include "driver_state.hpp"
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

namespace tavrun::drive {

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

}  // namespace tavrun::drive
