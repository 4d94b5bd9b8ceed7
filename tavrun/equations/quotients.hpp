// Difference quotients of the residual side by side: each thread takes whole evaluations of a
// Jacobian with its own work, mesh arrays, surface fluxes and clock.
#pragma once

#include <functional>

namespace tavrun {

// Runs of evaluations a Jacobian may split into now (integrator parameters ipar): the thread
// count when the residual may run on several threads at once, else 1.
int quotient_parts(const int* ipar);

// Runs job(0..parts-1) on the point workers, each part with its own copy of the blocks the
// residual writes (ResidualOut) and its own clock, and returns when all have ended. Those blocks
// are then the copies of the part whose job returned true (the part that made the last
// evaluation: what one thread evaluating in order leaves) and the clock counts the evaluations of
// all parts and the wall time of the whole.
void run_quotients(int parts, const std::function<bool(int)>& job);

// Hands quotient_parts and run_quotients to the integrators, and the point workers to the linear
// algebra (the block-tridiagonal elimination from both ends).
void spread_quotients();

}  // namespace tavrun
