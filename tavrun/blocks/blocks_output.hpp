// Data blocks read or written only by the output routines. One instance each.
#pragma once

#include "blocks/blocks.hpp"

namespace tavrun {

// Count of the Tecplot profile blocks written (read nowhere).
struct Bnumo : Words<int, 1> {
  static constexpr int kCount = 1;
};

// Wall energy terms (W/m^2) and the surface mass rate of each gas species (kg/(m^2 s)).
struct Outw1 : Words<double, 8 + MNSPE> {
  static constexpr int kQwal = 1;  // heat loss of the wall
  static constexpr int kQcon = 2;  // conduction
  static constexpr int kQdif = 3;  // diffusion
  static constexpr int kQche = 4;  // reaction
  static constexpr int kQrad = 5;  // radiation
  static constexpr int kQchw = 6;  // surface
  static constexpr int kQpow = 7;  // POW
  static constexpr int kQt = 8;    // F_T
  static constexpr int rate(int i) { return 8 + i; }
};

extern Bnumo bnumo;
extern Outw1 outw1;

}  // namespace tavrun
