// Storage of the manifold table of reduced chemistry: filled once at start-up by inpdat and
// read-only afterwards. One instance each.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "blocks/blocks.hpp"

namespace tavrun {

// Capacities of the table storage.
inline constexpr int MNCELL = 4300;   // cells
inline constexpr int MNVERT = 5500;   // vertices
inline constexpr int MNDIM = 3;       // table coordinates
inline constexpr int MNPROP = 280;    // properties of a vertex row
inline constexpr int MNCORD = 57;     // largest lattice coordinate in absolute value
inline constexpr int MNTAB = 1;       // tables
inline constexpr int kLcmat = 40960;  // parametrisation matrix
inline constexpr int kLcvm = 606;     // its RPV rows
inline constexpr int kLprv = 2000;    // projection of mass fractions onto the RPVs
inline constexpr int kLprvp = 2040;   // values of the >PR2 block
// Scalar properties of a row that the solver takes (the request code of nntpol).
inline constexpr int kRowScalars = 15;

// Table header words.
struct Newta1 : Words<int, 7> {
  static constexpr int kNprop = 1, kNcell = 2, kNvert = 3, kNcons = 5, kNspec = 6, kIthe = 7;
};

// Table storage. Lattice coordinates lie in -MNCORD..MNCORD; igrid holds the vertex number
// (1-based) at each lattice point, 0 where there is none.
// The arrays get their room (zero-filled) from `allocate` when a table is read; runs without
// one leave them empty.
struct Newta2 {
  static constexpr int kSide = 2 * MNCORD + 1;
  std::vector<int> icellc, icellv, ivertc, ivflag;
  std::vector<double> prop;
  std::array<double, MNDIM * 2> axbnd{};  // (axis, 1) lower, (axis, 2) upper bound
  double phyval = 0.0;
  std::array<int, MNDIM> iprpos{};
  std::array<int, MNDIM> naxis{};
  int nphy = 0, ntab = 1, iphy = 0, ndim = 0;
  std::vector<int> igrid;

  // Room for the largest table, every entry 0.
  void allocate();

  // Coordinate d (1..ndim) of vertex v (1-based).
  int& vc(int d, int v) { return ivertc[static_cast<std::size_t>((v - 1) * MNDIM + d - 1)]; }
  // Property row of vertex v.
  double* row(int v) { return prop.data() + static_cast<std::ptrdiff_t>(v - 1) * MNPROP; }
  // Index grid entry at the lattice point (i1, i2, i3).
  int& grid(int i1, int i2, int i3) {
    return igrid[static_cast<std::size_t>(((i3 + MNCORD) * kSide + (i2 + MNCORD)) * kSide + (i1 + MNCORD))];
  }
  double& bound(int d, int side) { return axbnd[static_cast<std::size_t>((side - 1) * MNDIM + d - 1)]; }
};

// Compositions of the structured-table family (chicom, cvupd): two sets of stored compositions,
// each the base composition followed by one composition per mixing coefficient, stored one after
// the other with the length n of the call; the second set starts kSet values after the first.
struct Bchis {
  static constexpr int kSet = 62608;
  std::array<double, 2 * kSet> chis{};
  int ncoef = 0;  // number of mixing coefficients
  int ifh = 0;    // 1: the enthalpy stands beside the coefficients in the reduced vector
  int ifp = 0;    // 1: the pressure likewise
  // Entry i (1-based) of composition c (0 the base, 1..ncoef) of set s (1 or 2).
  double& at(int s, int c, int i, int n) {
    return chis[static_cast<std::size_t>((s - 1) * kSet + c * n + i - 1)];
  }
};

// Room of the mixing matrix: coefficients (with the flags and the remaining entries of the
// reduced vector) and composition entries.
inline constexpr int kMaxCoef = 10;
inline constexpr int kMaxComp = 208;

extern Newta1 newta1;
extern Newta2 newta2;
extern Words<double, kLcmat> bcmat;  // parametrisation matrix, leading dimension nrowc
extern Words<double, kLcvm> bcvm;    // its RPV rows, leading dimension ndim
extern Words<double, kLprv> bprv;    // RPV rows over the species, per unit mass fraction
extern Words<double, kLprvp> bprvp;  // values of the >PR2 block
extern Words<int, 1> bnsr;           // number of reduced coordinates (2 without a table)
extern Bchis bchis;                  // compositions of the mixing coefficients
extern Table<double, kMaxCoef, kMaxComp> bcvb;  // composition -> mixing coefficients

}  // namespace tavrun
