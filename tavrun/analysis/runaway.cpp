// A gas state whose values have run away from anything the flow can reach.
#include "analysis/runaway.hpp"

#include <algorithm>
#include <cmath>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"

namespace tavrun {

// Screens a gas state and describes the first violation found, or returns an empty string. The
// temperature test comes before the velocity test, so a state failing both is reported by its
// temperature. Each scan runs upwards from grid point 1 and stops at its first hit.
std::string runaway(int npde, int ngrid, double t, const double* yg) {
  const FlowPlan& flow = run_plan().flow;
  auto y = [&](int k, int j) { return yg[static_cast<std::size_t>((j - 1) * npde + k - 1)]; };
  // The head of the message, made only for a state that has run away.
  const auto at = [t] { return " SOLUTION RUNS AWAY AT TIME =" + recio::fmt("(1PE12.5)", t) + ":"; };
  if (!flow.enthalpy && !flow.momentum()) {
    // Boundaries at 300 K and 1000 K leave the limit at 5000 K; one at 3000 K raises it to 6000 K.
    const double limit =
        std::max(kRunawayTemperature, kRunawayTemperatureFactor * std::max(boco(Boco::kTi), boco(Boco::kTo)));
    const int kt = locs(Locs::kT);
    for (int j = 1; j <= ngrid; ++j) {
      const double temp = y(kt, j);
      // A NaN compares false with the limit, so it needs its own test.
      if (temp > limit || std::isnan(temp))
        return at() + " TEMPERATURE" + recio::fmt("(1PE11.4)", temp) + " K AT GRID POINT " + std::to_string(j) +
               ", ABOVE" + recio::fmt("(1PE11.4)", limit) + " K";
    }
  }
  const int ku = locs(Locs::kU);
  if (flow.stretched() && ku != 0 && ngrid >= 2) {
    const double ends = std::max(std::fabs(y(ku, 1)), std::fabs(y(ku, ngrid)));
    // End speeds of 1 and 1.5 give a bound of 3: neighbours at -4 and 5 are reported, -2 and 5 are
    // not.
    const double bound = kRunawayFlipFactor * ends;
    for (int j = 1; j < ngrid; ++j) {
      const double a = y(ku, j), b = y(ku, j + 1);
      if (a * b < 0.0 && std::min(std::fabs(a), std::fabs(b)) > bound)
        return at() + " VELOCITY FLIPS FROM" + recio::fmt("(1PE11.4)", a) + " TO" + recio::fmt("(1PE11.4)", b) +
               " M/S BETWEEN GRID POINTS " + std::to_string(j) + " AND " + std::to_string(j + 1);
    }
  }
  return {};
}

}  // namespace tavrun
