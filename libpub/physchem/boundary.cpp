// The table of boundary kinds of both programs.
#include "physchem/boundary.hpp"

#include <algorithm>
#include <string>

namespace pub {

namespace {

using R = BoundaryRows;
using S = BoundaryStart;
// Marks a row that adds nothing to the start profile. It is unrelated to cf::kNone, which is the
// kind value 9 of a counterflow word.
constexpr S none = S::kNothing;
constexpr unsigned wall = kShowWallFluxes, surface = kShowSurfaceSection;

namespace t = temperature_bc;
namespace w = species_bc;
namespace cf = counterflow_bc;

// word, value, input, name, rows, differential, unknowns, start, shows
constexpr BoundaryKind kKinds[] = {
    {option::kTInner, t::kZeroGradient, true, "zero gradient", R::kNeighbour, false, false, none, wall},
    {option::kTInner, t::kGiven, true, "given", R::kState, false, false, none, kShowNothing},
    {option::kTInner, t::kRamp, true, "ramp", R::kRamp, false, false, none, wall},
    {option::kTInner, t::kHeatTransfer, true, "heat transfer", R::kHeatTransfer, false, false, none, wall},
    {option::kTInner, t::kWallBalance, true, "wall energy balance", R::kWallBalance, false, false, none, wall},
    {option::kTInner, t::kWallInTime, true, "wall energy balance in time", R::kWallBalance, true, false, none, wall},
    {option::kTOuter, t::kZeroGradient, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kTOuter, t::kGiven, true, "given", R::kState, false, false, none, kShowNothing},
    {option::kTOuter, t::kRamp, true, "ramp", R::kRamp, false, false, none, kShowNothing},
    {option::kTOuter, t::kHeatTransfer, true, "heat transfer", R::kHeatTransfer, false, false, none, kShowNothing},
    {option::kTOuter, t::kWallBalance, true, "wall energy balance", R::kWallBalance, false, false, none, kShowNothing},
    {option::kWInner, w::kZeroGradient, true, "zero gradient", R::kFluxBalance, false, false, none, kShowNothing},
    {option::kWInner, w::kGiven, true, "given", R::kState, false, false, none, kShowNothing},
    {option::kWInner, w::kGlobalSurface, true, "global surface reactions", R::kGlobalSurface, false, false, none,
     kShowNothing},
    {option::kWInner, w::kSurfaceSpecies, true, "surface species", R::kSurfaceMechanism, false, true, none, surface},
    {option::kWInner, w::kMethaneInflow, true, "oscillating methane inflow", R::kMethaneInflow, false, false, none,
     surface},
    {option::kWOuter, w::kZeroGradient, true, "zero gradient", R::kFluxBalance, false, false, none, kShowNothing},
    {option::kWOuter, w::kGiven, true, "given", R::kState, false, false, none, kShowNothing},
    {option::kWOuter, w::kGlobalSurface, true, "global surface reactions", R::kGlobalSurface, false, false, none,
     kShowNothing},
    {option::kWOuter, w::kSurfaceSpecies, true, "surface species", R::kSurfaceMechanism, false, true, none, surface},
    {option::kWOuter, w::kMethaneInflow, true, "oscillating methane inflow", R::kMethaneInflow, false, false, none,
     surface},
    {option::kVInner, cf::kZeroGradient, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kVInner, cf::kGiven, true, "given mass flux", R::kState, false, false, S::kVelocityBetweenStreams,
     kShowNothing},
    {option::kVInner, cf::kOscillating, true, "oscillating mass flux", R::kOscillating, false, false, none,
     kShowNothing},
    {option::kVInner, cf::kNone, false, "none", R::kNeighbour, false, false, none, kShowNothing},
    {option::kVOuter, cf::kZeroGradient, true, "continuity", R::kContinuity, false, false, none, kShowNothing},
    {option::kVOuter, cf::kGiven, true, "given velocity", R::kState, false, false, S::kVelocityBetweenStreams,
     kShowNothing},
    {option::kVOuter, cf::kOscillating, true, "continuity", R::kContinuity, false, false, none, kShowNothing},
    {option::kVOuter, cf::kNone, false, "none", R::kContinuity, false, false, none, kShowNothing},
    {option::kGInner, cf::kZeroGradient, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kGInner, cf::kGiven, true, "given", R::kState, false, false, S::kStrainBetweenStreams, kShowNothing},
    {option::kGInner, cf::kOscillating, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kGOuter, cf::kZeroGradient, true, "radial momentum", R::kOuterMomentum, false, false, none,
     kShowNothing},
    {option::kGOuter, cf::kGiven, true, "given", R::kState, false, false, S::kStrainBetweenStreams, kShowNothing},
    {option::kGOuter, cf::kOscillating, true, "radial momentum", R::kOuterMomentum, false, false, none,
     kShowNothing},
    {option::kJInner, cf::kZeroGradient, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kJInner, cf::kGiven, true, "given", R::kState, false, false, none, kShowNothing},
    {option::kJInner, cf::kOscillating, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kJInner, cf::kNone, false, "none", R::kNeighbour, false, false, none, kShowNothing},
    {option::kJOuter, cf::kZeroGradient, true, "zero gradient", R::kNeighbour, false, false, none, kShowNothing},
    {option::kJOuter, cf::kGiven, true, "given", R::kState, false, false, none, kShowNothing},
    {option::kJOuter, cf::kOscillating, true, "oscillating", R::kOscillating, false, false, none, kShowNothing},
    {option::kJOuter, cf::kNone, false, "none", R::kNeighbour, false, false, none, kShowNothing},
};

}  // namespace

// The span views a constexpr table of static storage, so it and pointers to its rows stay valid
// for the whole run.
std::span<const BoundaryKind> boundary_kinds() { return kKinds; }

// Scans the table from the top and returns the first row that matches both numbers, so a second
// row with the same word and value would never be found. Rows with input false match too: J_outer
// 9 finds its "none" row, while G_outer 9 gives nullptr because the G words have no such row.
const BoundaryKind* boundary_kind(int word, int value) {
  for (const BoundaryKind& k : kKinds)
    if (k.word == word && k.value == value) return &k;
  // Callers must test for this. row_of in combinations.cpp falls back on kind 0 of the same word
  // and dereferences that result untested, so each boundary word must keep a row of value 0.
  return nullptr;
}

bool boundary_word(int word) {
  return std::any_of(std::begin(kKinds), std::end(kKinds), [word](const BoundaryKind& k) { return k.word == word; });
}

// Rows with input false are skipped, so the result bounds only what a user may enter. A word
// without rows gives 0, the same as a true lowest kind of 0; boundary_word tells the two apart.
int lowest_boundary_kind(int word) {
  int lo = 0;
  bool any = false;
  for (const BoundaryKind& k : kKinds) {
    if (k.word != word || !k.input) continue;
    // The first matching row replaces the initial 0 instead of being compared with it; otherwise a
    // word whose kinds began at 1 would still report 0.
    lo = any ? std::min(lo, k.value) : k.value;
    any = true;
  }
  return lo;
}

// Starting from 0 is enough as long as kinds are not negative. For v_inner the rows hold 0, 1, 2
// and 9; the 9 has input false, so the result is 2.
int highest_boundary_kind(int word) {
  int hi = 0;
  for (const BoundaryKind& k : kKinds)
    if (k.word == word && k.input) hi = std::max(hi, k.value);
  return hi;
}

// Copies the six words and then rewrites the copies step by step, leaving the option vector as it
// was. Each test reads the values left by the steps before it, so the order of the steps is part
// of the rule.
CounterflowKinds counterflow_kinds(const OptionWords& o) {
  CounterflowKinds k;
  k.v_inner = o(option::kVInner);
  k.v_outer = o(option::kVOuter);
  k.g_inner = o(option::kGInner);
  k.g_outer = o(option::kGOuter);
  k.j_inner = o(option::kJInner);
  k.j_outer = o(option::kJOuter);
  // Whether the kind a word runs with so far gives its value.
  const auto given = [](int word, int value) {
    // The test goes by the row's equation, not by the number 1, so a new kind with state rows
    // would count as given. A word already set to kNone finds a neighbour or continuity row and no
    // longer counts, nor does a value without a row.
    const BoundaryKind* row = boundary_kind(word, value);
    return row != nullptr && row->rows == R::kState;
  };
  // This comes first so that a given outer velocity wins over a given J_outer: with both at 1,
  // J_outer becomes 9 here and the last rule can no longer take v_outer away.
  if (given(option::kVOuter, k.v_outer)) k.j_outer = cf::kNone;
  // With v_inner 1 and J_inner 1 both words end as 9, and the G_inner rule below then finds no
  // given v_inner.
  if (given(option::kJInner, k.j_inner)) {
    k.v_inner = cf::kNone;
    k.j_inner = cf::kNone;
    // Set because j_inner alone no longer tells: it also reads 9 when the v_inner and G_inner rule
    // clears it.
    k.inner_j_dropped = true;
  }
  // For example v_inner 1, G_inner 1 and J_inner 0 turn J_inner into 9. Its row stays that of the
  // next point, since kinds 0 and 9 of J_inner share it.
  if (given(option::kVInner, k.v_inner) && given(option::kGInner, k.g_inner)) k.j_inner = cf::kNone;
  if (given(option::kVOuter, k.v_outer) && given(option::kGOuter, k.g_outer)) k.j_outer = cf::kNone;
  // Reached with J_outer still given only if v_outer was not: v_outer 0 with G_outer 1 and J_outer
  // 1 becomes 9, and both kinds of v_outer use the continuity row.
  if (given(option::kGOuter, k.g_outer) && given(option::kJOuter, k.j_outer)) k.v_outer = cf::kNone;
  return k;
}

}  // namespace pub
