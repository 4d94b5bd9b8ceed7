// The time integration as the driver uses it: the DAE integrator (ubdfdae) or the extrapolation
// integrator (xexint), as option Extrap. selects, behind one interface that owns their call mode,
// option words, tolerances and step sizes: start, advance to a target, restart, statistics.
#pragma once

#include <array>
#include <span>

#include "integrators/bdfdae.hpp"
#include "integrators/exint.hpp"

namespace tavrun {

// The integrators the integration calls; a test may put stand-ins in their place.
struct TimeIntegrators {
  decltype(&pub::xexint) extrapolation = pub::xexint;
  decltype(&pub::ubdfdae) dae = pub::ubdfdae;
  // Their values between the ends of the last step (outputs interpolated within a step).
  decltype(&pub::exint_interpolate) extrapolation_values = pub::exint_interpolate;
  decltype(&pub::bdfdae_interpolate) dae_values = pub::bdfdae_interpolate;
};
// The integrators the integration calls, one set for the program.
TimeIntegrators& time_integrators();

// Largest step size of the extrapolation integrator.
inline constexpr double kHmax = 1.0e10;
// Relative distance to its target below which the extrapolation integrator takes no step (10 times
// its machine precision).
inline constexpr double kReached = 1.0e-14;

// The system the integration advances: its sizes and the integration state (y, yp: neq values,
// then the sensitivities) with the absolute tolerances of the extrapolation integrator.
struct IntegrationSystem {
  int neq = 0, nzc = 0, nzv = 0, ml = 0, mu = 0, ngrid = 0, npdei = 0, nsi = 0;
  double* y = nullptr;
  double* yp = nullptr;
  double* atol = nullptr;
};

// What a call of advance ended with.
enum class Outcome {
  kReturned,      // a step accepted (or the target reached): code 0 or more
  kStepTooShort,  // accepted, but the integrator could not shorten the step enough
                  // (exint_code::kStepTooSmall)
  kStepReduced,   // a failed evaluation inside the step: no step taken, the step size reduced; call
                  // again (exint_code::kEvaluationInStep)
  kRestartable,   // the step failed in a way that a start from consistent values may mend
                  // (exint_code::kTooManyReductions, kIndexAboveOne, kInconsistent)
  kFailed,        // any other failure (every failure of the DAE integrator)
};
struct Advance {
  Outcome outcome = Outcome::kReturned;
  int code = 0;  // the integrator's own code (IDID, bdfdae_code; iopt kError, exint_code)
};
// Largest number of step-size reductions in a row (Outcome::kStepReduced) before a run gives up.
inline constexpr int kMaxReductions = 10;
// The outcome of an integrator's code.
Outcome outcome_of(bool dae, int code);
// What an integrator's failure code says, for the listing ("" for a code that is none).
const char* code_name(bool dae, int code);

// The statistics of the integration so far.
struct IntegrationStatistics {
  int steps = 0;                 // accepted steps (extrapolation: of the current integration)
  int decompositions = 0;        // factorisations of the iteration matrix (extrapolation)
  int substitutions = 0;         // systems solved (extrapolation)
  double next_step = 0.0;        // the step size to be attempted next
  double last_step = 0.0;        // the step size of the last step (DAE)
  int error_test_failures = 0;   // DAE
  int convergence_failures = 0;  // DAE
};

class Integration {
 public:
  // The controls of both integrators for the system at the start of the run: the first call
  // of an integration, at most max_steps accepted steps of one extrapolation integration.
  void start(const IntegrationSystem& s, int max_steps);
  // The extrapolation integrator's controls anew for a new layout of the system.
  void relayout(const IntegrationSystem& s, int max_steps);
  // The controls for the system on a new grid: a new integration from its first step.
  void regridded(const IntegrationSystem& s);
  // The start words of the DAE integrator into the work arrays (after the consistent values,
  // whose Newton solver takes them as scratch).
  void load_start_words();
  // A new integration from the state reached, with the first step size of the run, the step
  // bound lifted when `lift_bound`.
  void restart(const IntegrationSystem& s, bool lift_bound);
  // A new integration from the state reached, with the step size proposed last.
  void start_afresh(bool lift_bound);
  // The next call continues the integration.
  void carry_on();
  // The extrapolation integrator's print level back in its word (a return leaves its code there).
  void rearm(const IntegrationSystem& s);
  // The absolute tolerances of the system's components made again for its layout, the controls as
  // they stand (a run gone on from its stored state, whose tolerances are not stored).
  void refill_tolerances(const IntegrationSystem& s);
  // Whether the integrator may start without its test of the initial data (the values are
  // consistent), which also allows its larger tableau.
  void set_consistent(bool consistent);

  // Advances the system from t towards `target` (the DAE integrator towards `end` in any case):
  // one step, or none when the target is already reached within kReached.
  Advance advance(const IntegrationSystem& s, double& t, double target, double end);
  // The integration state and its derivatives at t within the step just taken; false when the
  // integrator has no values there.
  bool values_at(const IntegrationSystem& s, double t) const;

  // The statistics of the integration (the extrapolation integrator's counts also go into the
  // run's clock at every call).
  IntegrationStatistics statistics() const;

  // Words at the head of the work arrays that the integrators keep between calls.
  static constexpr int kStartWords = 50;

  // The step size proposed for the next step; its limit to at most h; the step bound lifted
  // (kHmax).
  double step() const { return h_; }
  void limit_step(double h);
  void lift_bound() { hmax_ = kHmax; }

  bool dae() const;
  // The extrapolation integrator's options (its matrix structure and tolerance words).
  const pub::ExintOpt& options() const { return iopt_; }
  int mode() const { return mode_; }
  // Whether the run has set up its integration (a run that starts at its end time has not).
  bool started() const { return started_; }
  // Whether the next call of the integrator builds its iteration matrix anew from the state: the
  // DAE integrator at the first call of an integration, the extrapolation integrator at a start
  // or when it keeps no Jacobian. There the state of the run, with the integrators' values that
  // it carries (`carried`, pub::exint_carried), is all that the integration goes on from.
  bool builds_matrix_anew() const;
  // Visits every value of the integration's controls, as pub::exint_carried visits the
  // integrator's.
  template <class V>
  void carried(V&& v) {
    v(std::span<int>(iopt_.w));
    v(std::span<int>(dinfo_));
    v(std::span<int>(iw50_));
    v(std::span<double>(rw50_));
    v(std::span<int>(&npars_, 1));
    for (double* x : {&datol_, &drtol_, &drtols_, &datols_, &h_, &hmax_}) v(std::span<double>(x, 1));
    v(std::span<int>(&mode_, 1));
    v(started_);
    v(std::span<int>(counted_));
  }

 private:
  void count();
  void keep_step_bound(double given, double reach);
  void set_limits(int setlim_mode, const IntegrationSystem& s);

  pub::ExintOpt iopt_;
  std::array<int, pub::kBdfdaeInfoLen> dinfo_{};
  std::array<int, kStartWords> iw50_{};
  std::array<double, kStartWords> rw50_{};
  int npars_ = 0;
  double datol_ = 0.0, drtol_ = 0.0, drtols_ = 0.0, datols_ = 0.0;
  int mode_ = 0;  // call mode of the extrapolation integrator
  bool started_ = false;
  double h_ = 0.0, hmax_ = kHmax;
  std::array<int, 3> counted_{};  // the extrapolation integrator's counts at the last call
};

}  // namespace tavrun
