// The steady state of the run's system on the grid in place, by Newton's method in pseudo-time:
// linearly implicit Euler steps (B - h J) dy = h f(y) with h raised as the corrections shrink,
// then plain Newton steps J dy = -f(y), until the correction lies far below the integration's
// tolerance. The Jacobian is the integrator's (difference quotients in its matrix structure).
#pragma once

#include <string>

#include "integration.hpp"
#include "integrators/exint.hpp"

namespace tavrun {

// What a steady solve ended with.
struct SteadyOutcome {
  bool converged = false;
  int iterations = 0, jacobians = 0;
  double correction = 0.0;  // the last correction in the integration's weighted norm
  std::string why;          // when not converged
};

// Controls of a steady solve: the first pseudo-time step, the integration's relative tolerance,
// the correction (in its weighted norm) that ends the iteration, the iterations allowed and the
// Jacobians allowed (0: no bound but the iterations').
struct SteadyControls {
  double first_step = 0.0;
  double rtol = 1.0e-3;
  double converged = 1.0e-4;
  int max_iterations = 60;
  int max_jacobians = 0;
};

// Solves f(y) = 0 for the system s (y in place, yp set to 0) at time t, in the matrix structure
// of the extrapolation integrator's options iopt (types 0, 1 and 2).
SteadyOutcome settle_steady(const IntegrationSystem& s, const pub::ExintOpt& iopt, double t,
                            const SteadyControls& c);

}  // namespace tavrun
