// The time integration behind one interface: start, advance, restart, statistics.
#include "integration.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/runclock.hpp"
#include "equations/tqrcal.hpp"
#include "physchem/runfile.hpp"
#include "start/setpar.hpp"

namespace tavrun {

namespace {

using pub::ExintOpt;

// Tableau word of the extrapolation integrator: 7 columns, no test of the initial data.
constexpr int kExintUnchecked = 1;

std::span<const int> info_span() { return std::span<const int>(binfo.info); }

}  // namespace

TimeIntegrators& time_integrators() {
  static TimeIntegrators integrators;
  return integrators;
}

Outcome outcome_of(bool dae, int code) {
  namespace c = pub::exint_code;
  if (code >= 0) return Outcome::kReturned;
  if (dae) return Outcome::kFailed;
  switch (code) {
    case c::kStepTooSmall:
      return Outcome::kStepTooShort;
    case c::kEvaluationInStep:
      return Outcome::kStepReduced;
    case c::kTooManyReductions:
    case c::kIndexAboveOne:
    case c::kInconsistent:
      return Outcome::kRestartable;
    default:
      return Outcome::kFailed;
  }
}

const char* code_name(bool dae, int code) {
  if (dae) {
    namespace c = pub::bdfdae_code;
    switch (code) {
      case c::kTooManySteps:
        return "2000 STEPS ON THIS CALL";
      case c::kTooAccurate:
        return "TOO MUCH ACCURACY ASKED";
      case c::kWeight:
        return "AN ERROR WEIGHT NO LONGER ABOVE ZERO";
      case c::kErrorTest:
        return "ERROR TEST FAILED REPEATEDLY";
      case c::kCorrector:
        return "CORRECTOR FAILED REPEATEDLY";
      case c::kSingular:
        return "ITERATION MATRIX SINGULAR";
      case c::kCorrectorErrorTest:
        return "CORRECTOR AND ERROR TEST FAILED";
      case c::kResidualRetry:
        return "CORRECTOR FAILED WITH IRES = -1";
      case c::kResidualGaveUp:
        return "RESIDUAL GAVE UP (IRES = -2)";
      case c::kInitialYprime:
        return "NO CONSISTENT INITIAL YPRIME";
      case c::kIllegalInput:
        return "ILLEGAL INPUT";
      default:
        return "";
    }
  }
  namespace c = pub::exint_code;
  switch (code) {
    case c::kTooManyReductions:
      return "STEP FAILED AFTER THE LARGEST NUMBER OF REDUCTIONS";
    case c::kTooManySteps:
      return "LARGEST NUMBER OF STEPS TAKEN";
    case c::kStepTooSmall:
      return "STEP COULD NOT BE SHORTENED FURTHER";
    case c::kSingularPencil:
      return "PENCIL B - H*J SINGULAR";
    case c::kIndexAboveOne:
      return "INDEX OF THE SYSTEM ABOVE ONE";
    case c::kInconsistent:
      return "INITIAL DATA INCONSISTENT";
    case c::kWorkSpace:
      return "WORK SPACE TOO SMALL";
    case c::kBVanishes:
      return "B VANISHES";
    case c::kOutsideStructure:
      return "AN ENTRY OF B OUTSIDE THE MATRIX STRUCTURE";
    case c::kEvaluationFailed:
      return "FAILED EVALUATION AT THE START OR IN THE JACOBIAN";
    case c::kEvaluationInStep:
      return "FAILED EVALUATION INSIDE THE STEP";
    default:
      return "";
  }
}

bool Integration::dae() const { return run_plan().integrator.dae(); }

bool Integration::builds_matrix_anew() const {
  if (dae()) return dinfo_[pub::BdfdaeInfo::kContinue - 1] != pub::BdfdaeInfo::kLaterCall;
  return mode_ != 2 || pub::exint_state().jgood == 0;
}

void Integration::set_limits(int setlim_mode, const IntegrationSystem& s) {
  setlim(setlim_mode, info_span(), s.ml, s.mu, s.ngrid, s.npdei, s.neq, iopt_.data(), bsens(Bsens::kChosen), s.nsi,
         s.atol, 0, 0, 0, h_, hmax_);
}

void Integration::start(const IntegrationSystem& s, int max_steps) {
  started_ = true;
  setdas(0, info_span(), s.ml, s.mu, dinfo_.data(), npars_, datol_, drtol_, drtols_, datols_, iw50_.data(),
         rw50_.data());
  relayout(s, max_steps);
}

void Integration::relayout(const IntegrationSystem& s, int max_steps) {
  set_limits(0, s);
  iopt_(ExintOpt::kMaxSteps) = max_steps;
  mode_ = 0;
}

void Integration::regridded(const IntegrationSystem& s) {
  mode_ = 0;
  setdas(1, info_span(), s.ml, s.mu, dinfo_.data(), npars_, datol_, drtol_, drtols_, datols_, iw50_.data(),
         rw50_.data());
  set_limits(1, s);
}

void Integration::load_start_words() {
  std::copy(iw50_.begin(), iw50_.end(), bwork.iwork.begin());
  std::copy(rw50_.begin(), rw50_.end(), bwork.rwork.begin());
}

void Integration::restart(const IntegrationSystem& s, bool lift_bound) {
  mode_ = 0;
  h_ = bint(Bint::kStep);
  if (lift_bound) hmax_ = kHmax;
  set_limits(2, s);
}

void Integration::start_afresh(bool lift_bound) {
  mode_ = 0;
  if (lift_bound) hmax_ = kHmax;
}

void Integration::carry_on() {
  dinfo_[pub::BdfdaeInfo::kContinue - 1] = pub::BdfdaeInfo::kLaterCall;
  mode_ = 2;
}

void Integration::rearm(const IntegrationSystem& s) { set_limits(2, s); }

void Integration::refill_tolerances(const IntegrationSystem& s) {
  const pub::ExintOpt words = iopt_;
  const double h = h_, hmax = hmax_;
  set_limits(1, s);
  iopt_ = words;
  h_ = h;
  hmax_ = hmax;
}

void Integration::set_consistent(bool consistent) { iopt_(ExintOpt::kTableau) = consistent ? kExintUnchecked : 0; }

void Integration::limit_step(double h) { h_ = std::min(h_, h); }

// The extrapolation integrator's counts since the last call into the run's clock (a call with
// mode 0 starts them again).
void Integration::count() {
  RunClock& k = run_clock();
  const std::array<int, 3> now{iopt_(ExintOpt::kSteps), iopt_(ExintOpt::kDecompositions),
                               iopt_(ExintOpt::kSubstitutions)};
  if (mode_ == 0 || now[0] < counted_[0]) counted_ = {};
  k.steps += now[0] - counted_[0];
  k.decompositions += now[1] - counted_[1];
  k.solves += now[2] - counted_[2];
  counted_ = now;
}

// A failed solve or evaluation inside a call of the extrapolation integrator shortens the step and
// hands that step back as the bound of the steps (HMAX); taken on by every later call, it would
// hold the steps at that length for the rest of the run. After a return without a failure code the
// bound is the one a call without a failure hands back: the one given, or the distance to the
// call's target (`reach`) when that is shorter. (After kEvaluationInStep advance sets it anew.)
void Integration::keep_step_bound(double given, double reach) {
  if (iopt_(ExintOpt::kError) < 0) return;
  hmax_ = std::max(hmax_, std::min(std::fabs(given), reach));
}

Advance Integration::advance(const IntegrationSystem& s, double& t, double target, double end) {
  if (dae()) {
    std::array<int, 6> isens{};
    double rtol = drtol_, atol = datol_;
    std::array<double, 1> swork{};
    std::array<int, 1> iswork{};
    int idid = 0;
    time_integrators().dae(tqrres, s.neq, t, s.y, s.yp, end, dinfo_.data(), isens.data(), &rtol, &atol, &drtols_,
                           &datols_, idid, swork.data(), 1, iswork.data(), 1, bwork.rwork.data(), bwork.lrw(),
                           bwork.iwork.data(), bwork.liw(), bparm.rpar.data(), bparm.ipar.data());
    return {outcome_of(true, idid), idid};
  }
  const double t0 = t, bound = hmax_;
  time_integrators().extrapolation(s.neq, s.nzc, s.nzv, tqrlef, tqrrig, jac, t, s.y, s.yp, target, bint(Bint::kRtol),
                                   s.atol, 10.0 * bint(Bint::kRtol), 10.0 * bint(Bint::kAtol), hmax_, h_,
                                   iopt_.data(), bwork.lrw(), bwork.rwork.data(), bwork.liw(), bwork.iwork.data(),
                                   mode_, bparm.rpar.data(), bparm.ipar.data());
  count();
  keep_step_bound(bound, std::fabs(target - t0));
  const int code = iopt_(ExintOpt::kError);
  const Outcome outcome = outcome_of(false, code);
  // A failed evaluation inside the step: the step is to be repeated with a smaller size.
  if (outcome == Outcome::kStepReduced) {
    hmax_ = kHmax;
    set_limits(2, s);
    return {outcome, code};
  }
  // A target closer than the integrator's resolution counts as reached without a step; left
  // below it, the time would never reach the output time and the loop would not end.
  if (code >= 0 && t == t0 && target > t && target - t <= kReached * std::fabs(t)) t = target;
  return {outcome, code};
}

bool Integration::values_at(const IntegrationSystem& s, double t) const {
  return dae() ? time_integrators().dae_values(t, s.y, s.yp, bwork.rwork.data(), bwork.iwork.data())
               : time_integrators().extrapolation_values(t, s.neq, s.y, s.yp);
}

IntegrationStatistics Integration::statistics() const {
  IntegrationStatistics st;
  if (dae()) {
    const pub::BdfdaeStatistics b = pub::bdfdae_statistics(bwork.rwork.data(), bwork.iwork.data());
    st.steps = b.steps;
    st.next_step = b.next_step;
    st.last_step = b.last_step;
    st.error_test_failures = b.error_test_failures;
    st.convergence_failures = b.convergence_failures;
    return st;
  }
  st.steps = iopt_(ExintOpt::kSteps);
  st.decompositions = iopt_(ExintOpt::kDecompositions);
  st.substitutions = iopt_(ExintOpt::kSubstitutions);
  st.next_step = h_;
  return st;
}

}  // namespace tavrun
