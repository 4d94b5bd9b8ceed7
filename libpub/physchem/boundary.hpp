// The kinds of boundary condition that the boundary words of the option vector select (T_inner,
// T_outer, w_inner, w_outer and the counterflow words v_inner .. J_outer): their names and the
// table with one row per word and kind. The preprocessor, the solver and the front end take the
// allowed values and the rows from here; the counterflow refusals are in physchem/combinations.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "physchem/option_words.hpp"

namespace pub {

// Kinds of the temperature words T_inner and T_outer.
namespace temperature_bc {
inline constexpr int kZeroGradient = 0;  // T of the next point
inline constexpr int kGiven = 1;         // T of the boundary state
inline constexpr int kRamp = 2;          // T of the boundary state + GRA t
inline constexpr int kHeatTransfer = 3;  // conduction into the wall = ALPHA (T_b - T of the state)
inline constexpr int kWallBalance = 4;   // the energy balance of the wall
inline constexpr int kWallInTime = 5;    // the same as a rate in time (T_inner with w_inner 3)
}  // namespace temperature_bc

// Kinds of the species words w_inner and w_outer.
namespace species_bc {
inline constexpr int kZeroGradient = 0;    // zero gradient beside a T of zero gradient, else the flux balance
inline constexpr int kGiven = 1;           // mass fractions of the boundary state
inline constexpr int kGlobalSurface = 2;   // flux balance with the complex (global) surface reactions
inline constexpr int kSurfaceSpecies = 3;  // flux balance with the surface mechanism, coverages unknowns
inline constexpr int kMethaneInflow = 4;   // an oscillating methane/air inflow (counterflow)
}  // namespace species_bc

// Kinds of the counterflow words v_inner, v_outer, G_inner, G_outer, J_inner and J_outer.
namespace counterflow_bc {
inline constexpr int kZeroGradient = 0;  // the value of the next point (or the row of the configuration)
inline constexpr int kGiven = 1;         // the value of the boundary state
inline constexpr int kOscillating = 2;   // the given value oscillating with FREQ and FAC
inline constexpr int kNone = 9;          // no condition of its own: set by the combination rules, never read
}  // namespace counterflow_bc

// The rows that the solver writes for a kind at its boundary point.
enum class BoundaryRows {
  kNeighbour,         // the value of the next point (zero gradient)
  kState,             // the value of the boundary state
  kRamp,              // T: T of the state + GRA t
  kHeatTransfer,      // T: conduction into the wall = ALPHA (T_b - T of the state)
  kWallBalance,       // T: the energy balance of the wall (tqrcrt)
  kFluxBalance,       // w: diffusion, production and the flow through the side (beside a T of zero
                      //    gradient: the next point's values)
  kGlobalSurface,     // w: the flux balance with the global surface reactions (tqrcre)
  kSurfaceMechanism,  // w: the flux balance with the detailed surface mechanism
  kMethaneInflow,     // w: the oscillating methane/air inflow (counterflow; elsewhere the flux balance)
  kOscillating,       // v_inner, J_outer: the given value oscillating with FREQ and FAC
  kContinuity,        // v_outer: the continuity of the last face
  kOuterMomentum,     // G_outer: the radial momentum without its viscous term, rho G^2 + J = 0
};

// What the start profile of a new calculation takes from a kind.
enum class BoundaryStart {
  kNothing,
  kVelocityBetweenStreams,  // v between those of the two boundary states
  kStrainBetweenStreams,    // G between those of the two boundary states
};

// What the output shows of a kind (flags).
inline constexpr unsigned kShowNothing = 0;
inline constexpr unsigned kShowSurfaceSection = 1;  // the listing's surface section (Output 2 or more)
inline constexpr unsigned kShowWallFluxes = 2;      // the wall's heat fluxes in the Tecplot surface file

// One kind of one boundary word: a row of the table.
struct BoundaryKind {
  int word;                   // the option word (option::kTInner .. option::kJOuter)
  int value;                  // the kind
  bool input;                 // a value of the option vector (else set by the combination rules only)
  const char* name;           // what the kind is
  BoundaryRows rows;          // the rows the solver writes for it
  bool differential;          // its row is a rate in time (an entry of B); else algebraic
  bool unknowns;              // it brings the surface species of its side as unknowns
  BoundaryStart start;        // what the start profile takes from it
  unsigned shows;             // what the output shows of it (kShow... flags)
};

// Every row, word by word in the order of the option vector.
std::span<const BoundaryKind> boundary_kinds();
// The row of `value` for boundary word `word`; nullptr when the word has no such kind.
const BoundaryKind* boundary_kind(int word, int value);
// Whether `word` is a boundary word (one with rows in the table).
bool boundary_word(int word);
// The smallest and the largest kind of a boundary word that the option vector may hold.
int lowest_boundary_kind(int word);
int highest_boundary_kind(int word);

// The kinds the solver runs a counterflow with, from the words of a combination that is not
// refused: a velocity given makes the J (and a G given with it the J of the same side) of no
// condition of its own, and a J given at the inner side leaves its v without one.
struct CounterflowKinds {
  int v_inner = 0, v_outer = 0, g_inner = 0, g_outer = 0, j_inner = 0, j_outer = 0;
  bool inner_j_dropped = false;  // J_inner 1 given and taken as no condition
};
CounterflowKinds counterflow_kinds(const OptionWords& o);

}  // namespace pub
