// Data blocks of the grid adaptation.
#pragma once

#include "blocks/blocks.hpp"

namespace tavrun {

// Monitored species of the regridding: word 1 the first monitored species, word 2 the offset
// of the third monitored variable (0 selects the last global variable).
struct Bindrg : Words<int, 2> {
  static constexpr int kFirst = 1;  // the first monitored species
  static constexpr int kThird = 2;  // offset of the third monitored variable
};
extern Bindrg bindrg;

}  // namespace tavrun
