// Physical and mathematical constants of both programs.
#pragma once

#include <numbers>

namespace pub {

// Gas constant of thermochemistry, kinetics and transport, J/(mol K).
inline constexpr double rgas = 8.3143;

// pi to double precision, the one pi of new code. A few routines keep a shorter value of pi that
// their results have always carried (boundary rows, sources, sticking coefficients, the droplet
// history, the angle of the manifold analysis); each names its value beside its use and says so.
inline constexpr double kPi = std::numbers::pi;

}  // namespace pub
