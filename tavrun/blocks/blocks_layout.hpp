// Data blocks of the variable layout and of the start profile: the variable names, the kind
// flags of the gas grid-point variables and the energy-analysis arrays. One instance each.
#pragma once

#include <array>
#include <string>

#include "blocks/blocks.hpp"

namespace tavrun {

// Eight-character variable names: gas global variables at entries 1..NPDEG, droplet-interior
// variables at entry 8 + position.
struct Bpsym {
  std::array<std::string, 16> names;
  std::string& operator()(int i) { return names[static_cast<std::size_t>(i - 1)]; }
  // The entries from `first` on.
  std::string* at(int first) { return names.data() + (first - 1); }
};

// Energy analysis: six arrays with one value per grid point k, then the face values of the
// artificial viscosity; addressed (array, k).
struct Banal : GridArrays<7> {
  static constexpr int kTotal = 0, kProduction = 1, kConduction = 2, kDiffusion = 3, kDissipation = 4, kSource = 5,
                       kViscosity = 6;
};

extern Bpsym bpsym;
extern Words<int, MNPDE> vardef;  // INFVAR: kind flag of each gas grid-point variable
extern Banal banal;

// Name of variable k of a gas grid point: the global variables (locs kNpdeg of them), then the
// species.
const std::string& gas_variable(int k);

// Name of variable k of a droplet-interior point: its global variables (locsp kNpdegp of them),
// then the droplet species.
const std::string& droplet_variable(int k);

}  // namespace tavrun
