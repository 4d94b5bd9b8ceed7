// Data blocks of the local analyses of stored profiles: the transport parts of dpsi/dt of the
// point under analysis, the frozen gas state at a surface, and the settings and start state of
// the second manifold iteration. One instance each.
#pragma once

#include <vector>

#include "blocks/blocks.hpp"

namespace tavrun {

// Transport parts of dpsi/dt at the analysed point: diffusion in words 1..N, convection in
// words 501..500+N (N = NSPEC + 2 <= 500).
struct Difka : Words<double, 1000> {
  static constexpr int kCapacity = 500;
  static constexpr int kDif = 0, kCon = 500;
  double* dif() { return at(kDif + 1); }
  double* con() { return at(kCon + 1); }
};

// Gas state next to the surface under analysis: T (word 1) and the concentrations (2..NSPEC+1).
struct Bevas : Words<double, 1 + MNSPE> {
  static constexpr int kT = 1;
  static constexpr int c(int i) { return 1 + i; }
};

// Settings of the second manifold iteration: slow dimension and the work lengths.
struct Bane {
  int ns = 0, lrwk = 0, liwk = 0, lbwk = 0;
};

// Start state of the second manifold iteration.
struct Kasta {
  std::vector<double> x0;
};

extern Difka difka;
extern Bevas bevas;
extern Bane bane;
extern Kasta kasta;

}  // namespace tavrun
