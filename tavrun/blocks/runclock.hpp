// Wall-clock split of a solver run, kept for the benchmarks (the program never prints it).
#pragma once

#include <chrono>

namespace tavrun {

// Seconds spent, and counts, since the start of the run.
struct RunClock {
  double properties = 0.0;  // point properties (tqrcoe), inside the evaluations below
  double residual = 0.0;    // ordinary evaluations of f
  double jacobian = 0.0;    // evaluations of f for difference-quotient Jacobians
  double integrator = 0.0;  // inside the integrator calls (the evaluations included)
  double output = 0.0;      // outputs
  double restart = 0.0;     // restart-block writes
  double regrid = 0.0;      // grid adaptation
  long evaluations = 0, jacobian_evaluations = 0, returns = 0, decompositions = 0;
  long jacobians = 0;  // difference-quotient Jacobians (runs of Jacobian evaluations)
  long steps = 0, solves = 0;  // of the extrapolation integrator, over all its integrations
  bool in_jacobian = false;  // the last evaluation was one of a Jacobian
};

// Whether the residual times its point evaluations one by one into `properties` (a clock read per
// point evaluated: set by the benchmarks' split).
inline bool time_point_properties = false;

// The clock of the run, or the calling thread's own while evaluations run side by side.
RunClock& run_clock();
inline thread_local RunClock* tls_run_clock = nullptr;

// Adds the time between its construction and its end to one field of the clock.
class ClockScope {
 public:
  explicit ClockScope(double& field) : field_(field), start_(std::chrono::steady_clock::now()) {}
  ~ClockScope() { field_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;

 private:
  double& field_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tavrun
