// Run-wide data blocks of the solver (besides the species and mechanism blocks of
// libpub/physchem/blocks.hpp). Each block is a plain struct with exactly one instance.
#pragma once

#include <array>
#include <cstddef>

#include "physchem/blocks.hpp"

namespace tavrun {

// Fixed capacities of the solver.
inline constexpr int MNSPE = pub::MNSPE;  // gas species
inline constexpr int MNGRI = 301;         // gas grid points
inline constexpr int MNGRIP = 50;         // droplet grid points
inline constexpr int MNSPEP = 10;         // droplet species
inline constexpr int MNEQU = 62608;       // equations
inline constexpr int MNPDE = 208;         // variables of a gas grid point
inline constexpr int MNSSPE = 30;         // surface species (17 values each in bsspec)
inline constexpr int MNCRE = 10;          // complex reactions
inline constexpr int MNPHO = 10;          // photochemical reactions
inline constexpr int kLsspec = 510;       // surface thermodynamic data

// A block of N words of type T, addressed from 1.
template <class T, int N>
struct Words {
  std::array<T, N> w{};
  T& operator()(int i) { return w[static_cast<std::size_t>(i - 1)]; }
  T operator()(int i) const { return w[static_cast<std::size_t>(i - 1)]; }
  // The words from `first` on.
  T* at(int first) { return w.data() + (first - 1); }
  static constexpr int size() { return N; }
};

// A table of R rows and C columns, addressed (row, column) from 1.
template <class T, int R, int C>
struct Table {
  std::array<T, R * C> w{};
  T& operator()(int i, int j) { return w[static_cast<std::size_t>((i - 1) + R * (j - 1))]; }
  T operator()(int i, int j) const { return w[static_cast<std::size_t>((i - 1) + R * (j - 1))]; }
};

// Coordinate fixing: the coordinate of the fixing point, its grid point, the fixed variable.
struct Bfix {
  double rfix = 0.0;
  int jfix = 1;
  int ifix = 0;
};

// Surface thermodynamic data: coefficients and temperature triples, capacity, starts.
struct Bsspec {
  std::array<double, kLsspec> rsspec{};
  int lsspec = 0;
  int ihl = 1;
  int ihsw = 1;
};

// Ranges of the mass fractions (larger in words 1.., smaller in 201..) and the species flags
// (integer words 801.., i.e. flag(i) is integer word 800 + i).
struct Bfsout {
  std::array<double, 2 * MNSPE> range{};
  std::array<int, 2 * MNSPE> flags{};
  double& operator()(int i) { return range[static_cast<std::size_t>(i - 1)]; }
  int& flag(int i) { return flags[static_cast<std::size_t>(i - 1)]; }
};

// Droplet surface data: 37 reals, then one integer per gas species (its liquid species).
struct Parin {
  std::array<double, 37> r{};
  std::array<int, MNSPE> liq{};
  double& operator()(int i) { return r[static_cast<std::size_t>(i - 1)]; }
  // Integer word 74 + i (the reals take 74 integer words).
  int& species(int i) { return liq[static_cast<std::size_t>(i - 1)]; }
};

extern Words<double, 6> btime;    // T0, TEND, NTSTEPS, NMAX, TSOP, MSTOP
extern Words<double, 4> bint;     // STEP, RSTEP, ATOL, RTOL
extern Bfix bfix;
extern Words<int, 10> btest;      // word 9: echo flag
extern Words<int, 1> bmsgf;       // message unit of the profile search
extern Words<int, 11> bsens;      // sensitivity control words
extern Words<double, 5> bgrid;    // WFR, WFP, WFU, WFT, RB
extern Words<double, 1> bart;     // ART
extern Words<double, 6> laser;    // ENE, WIDTH, T, q_max, r_0, r_1
extern Words<double, 3> btprof;   // AM, SIG, RM
extern Words<int, 16> locs;       // gas layout, block starts, IORD (word 14)
extern Words<int, 512> locsp;     // droplet layout; word 219 IORD
extern Words<double, 7 * MNGRI> mesh;    // r, m, velocity, psi (904..), rho, s, E
extern Words<double, 4 * MNGRIP> meshp;  // R, density (51..), area factor, psi (151..)
extern int bnele;                  // number of elements
extern Words<double, 200> bxmolw;  // surface molar masses
extern Words<double, MNSPEP> bxmolp;  // droplet molar masses
extern Bsspec bsspec;
extern Bfsout bfsout;
extern Words<double, 441> boco;   // boundary data
extern Words<double, 7 + MNSPE> init1;  // inner state: P, T, PHI, G, v, FREQ, FAC, X
extern Words<double, 7 + MNSPE> init2;  // outer state
extern Words<double, 2 + MNSSPE> initw; // TW, SITE, surface values
extern Words<int, 2> bnreacs;     // NSI, NSO
extern Words<double, 9> parrad;   // EPSW, EPSA, EPSB, TRAD, POW, RHOZ, RHOA, RHOB, CWIR
extern Words<double, 4> catgeo;   // CATD, CATB, CATL, CATL/(CATD*CATB)
extern Words<double, 2> balpha;   // ALPHA, amplitude of the outer pressure
extern Words<double, 7 + MNSPE> bfuel;  // fuel stream of the two-stream start
extern Words<double, 7 + MNSPE> bair;   // air stream
extern Words<double, 22 + MNSPEP> bocop;  // droplet boundary copy
extern Parin parin;
extern int bnphot;                           // photochemical reactions
extern Table<int, MNPHO, 4> bnumph;          // reactant, up to three products
extern Words<double, MNPHO> bapho;           // rate coefficients
extern int bnbrut;                           // complex reactions
extern Table<double, MNCRE, 6> bstobr;       // stoichiometric coefficients
extern Table<int, MNCRE, 6> bnums;           // species numbers
extern Table<double, MNCRE, 6> bord;         // reaction orders
extern Words<double, MNCRE> babru;           // A
extern Words<double, MNCRE> btbru;           // temperature exponent
extern Words<double, MNCRE> bebru;           // E

}  // namespace tavrun
