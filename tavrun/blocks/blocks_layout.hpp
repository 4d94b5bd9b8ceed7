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

// Energy analysis: six arrays of MNGRI values, one per grid point k (word offset + k), then the
// face values of the artificial viscosity.
struct Banal : Words<double, 7 * MNGRI> {
  static constexpr int kTotal = 0, kProduction = 301, kConduction = 602, kDiffusion = 903, kDissipation = 1204,
                       kSource = 1505, kViscosity = 1806;
};

extern Bpsym bpsym;
extern Words<int, MNPDE> vardef;  // INFVAR: kind flag of each gas grid-point variable
extern Banal banal;

}  // namespace tavrun
