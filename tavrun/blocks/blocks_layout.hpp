// Data blocks of the variable layout and of the start profile: the variable names, the kind
// flags of the gas grid-point variables and the energy-analysis arrays. One instance each.
#pragma once

#include <array>
#include <string>

#include "blocks/blocks.hpp"

namespace tavrun {

// Eight-character variable names: gas global variables at entries 1..NPDEG, droplet-interior
// variables at entry 8 + position. A name carries the unit of its variable where it has one
// ("  p(Pa) ", " H(J/kg)"); the units of every position are beside Locs and Locsp (blocks.hpp).
struct Bpsym {
  std::array<std::string, 16> names;
  std::string& operator()(int i) { return names[static_cast<std::size_t>(i - 1)]; }
  // The entries from `first` on.
  std::string* at(int first) { return names.data() + (first - 1); }
};

// Energy analysis: six arrays with one value per grid point k, then the face values of the
// artificial viscosity; addressed (array, k). The six terms of the energy equation are power
// densities (W/m^3): their sum, the heat of reaction -sum h_k*wdot_k, heat conduction, the heat
// carried by diffusion, viscous and artificial dissipation, and the artificial source. The
// artificial viscosity q, entry k at the face k+1/2, is a pressure (Pa).
struct Banal : GridArrays<7> {
  static constexpr int kTotal = 0, kProduction = 1, kConduction = 2, kDiffusion = 3, kDissipation = 4, kSource = 5,
                       kViscosity = 6;
};

extern Bpsym bpsym;
extern Words<int, MNPDE> vardef;  // INFVAR: kind flag of each gas grid-point variable (1: T|H holds H)
extern Banal banal;

// Name of variable k of a gas grid point: the global variables (locs kNpdeg of them), then the
// species.
const std::string& gas_variable(int k);

// Name of variable k of a droplet-interior point: its global variables (locsp kNpdegp of them),
// then the droplet species.
const std::string& droplet_variable(int k);

}  // namespace tavrun
