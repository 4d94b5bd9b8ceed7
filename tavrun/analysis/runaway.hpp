// A gas state whose values have run away from anything the flow can reach.
#pragma once

#include <string>

namespace tavrun {

// Temperature above which a state has run away: kRunawayTemperature, or kRunawayTemperatureFactor
// times the hotter boundary state when that is more (flames in air and oxygen stay below it).
inline constexpr double kRunawayTemperature = 5000.0;
inline constexpr double kRunawayTemperatureFactor = 2.0;
// Counterflow: neighbours whose velocities have opposite signs and both exceed this factor times
// the faster end of the grid have run away (at the stagnation plane the velocity passes zero).
inline constexpr double kRunawayFlipFactor = 2.0;

// Checks the gas state yg (npde x ngrid, positions of locs) at time t: the temperature (not in
// the enthalpy form, not for the shock flows), and in counterflow the velocity between
// neighbours. Returns the message that ends the run, naming the value and the grid point(s), or
// an empty string.
std::string runaway(int npde, int ngrid, double t, const double* yg);

}  // namespace tavrun
