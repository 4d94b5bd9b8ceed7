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

// pi, 2 pi and 4 pi cut after the ninth decimal, as the solver has always used them: the
// boundary rows (the pressure oscillation, the oscillating inflows, the mass flow through the
// boundary), the source shapes and collision rates, the convecting flow of a cylinder or sphere.
// Kept instead of kPi so that these give the results they gave.
inline constexpr double kPi9 = 3.141592653;
inline constexpr double kTwoPi9 = 6.283185306;
inline constexpr double kFourPi9 = 12.566370612;

}  // namespace pub
