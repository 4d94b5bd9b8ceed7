// The table of boundary kinds and the counterflow combination rules of both programs.
#include "physchem/boundary.hpp"

#include <algorithm>
#include <string>

namespace pub {

namespace {

using R = BoundaryRows;
using S = BoundaryStart;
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

constexpr const char* kJForm = "v_inner 1 with J_outer 1 (J as PHI of the right boundary)";
constexpr const char* kVelocityForm = "v_inner 1 with v_outer 1 (J found from the two velocities)";

}  // namespace

std::span<const BoundaryKind> boundary_kinds() { return kKinds; }

const BoundaryKind* boundary_kind(int word, int value) {
  for (const BoundaryKind& k : kKinds)
    if (k.word == word && k.value == value) return &k;
  return nullptr;
}

bool boundary_word(int word) {
  return std::any_of(std::begin(kKinds), std::end(kKinds), [word](const BoundaryKind& k) { return k.word == word; });
}

int lowest_boundary_kind(int word) {
  int lo = 0;
  bool any = false;
  for (const BoundaryKind& k : kKinds) {
    if (k.word != word || !k.input) continue;
    lo = any ? std::min(lo, k.value) : k.value;
    any = true;
  }
  return lo;
}

int highest_boundary_kind(int word) {
  int hi = 0;
  for (const BoundaryKind& k : kKinds)
    if (k.word == word && k.input) hi = std::max(hi, k.value);
  return hi;
}

namespace {

// The rows of the kind that word `word` holds in the option vector `o` (the rows of no condition
// of its own for a value without a row: the option table refuses those before the rules are
// asked).
BoundaryRows rows_of(const OptionWords& o, int word) {
  const BoundaryKind* k = boundary_kind(word, o(word));
  return k != nullptr ? k->rows : BoundaryRows::kNeighbour;
}

// The option as "INP" names it, with its value.
std::string named(int word, int value) { return option_name(word) + " " + std::to_string(value); }

}  // namespace

CounterflowRefusal counterflow_refusal(const OptionWords& o, bool nozzle, double tleft, double tright, double vleft) {
  // The rules ask what each kind's rows do, never which kind it is: a new kind follows its rows.
  const auto given = [&o](int word) { return rows_of(o, word) == R::kState; };
  const auto oscillating = [&o](int word) { return rows_of(o, word) == R::kOscillating; };
  const auto word = [&o](int w) { return named(w, o(w)); };
  const int vi = option::kVInner, vo = option::kVOuter, gi = option::kGInner, ji = option::kJInner,
            jo = option::kJOuter, fix = o(option::kFix);
  // J takes its condition from a given outer velocity or from its own given or oscillating row.
  const bool j_held = given(vo) || given(jo) || oscillating(jo);
  if (given(vo) && given(jo))
    return {word(vo) + " with " + word(jo), "the outer velocity and J are both given",
            std::string(kJForm) + ", or " + kVelocityForm};
  if (given(vi) && given(ji))
    return {word(vi) + " with " + word(ji), "the inner mass flux and J are both given", kJForm};
  if (nozzle && given(ji))
    return {word(ji), "J is not taken at the inner nozzle, which is left without a velocity", kJForm};
  if (nozzle && rows_of(o, vi) == R::kNeighbour)
    return {"InnerBou 1 without v_inner", "the inner nozzle needs its mass flux",
            "v_inner 1 with the mass flux as v of the left boundary (kg/(m2 s))"};
  if (!nozzle && given(gi))
    return {word(gi) + " at a symmetry plane (InnerBou 0)", "the symmetry takes a zero gradient of G",
            "InnerBou 0 without G_inner, or InnerBou 1 for a nozzle"};
  if (!nozzle && oscillating(vi))
    return {word(vi) + " at a symmetry plane (InnerBou 0)", "no flow enters at a symmetry plane",
            "InnerBou 1 for an oscillating inflow"};
  // The start profile and the rate at which J follows the outer velocity take v as an inflow.
  if (!nozzle && given(vo) && vleft != 0.0)
    return {"v of the left boundary with " + word(vo) + " at a symmetry plane (InnerBou 0)",
            "no flow enters at a symmetry plane, while the start profile would take v as its inflow",
            "InnerBou 0 with v_outer 1 and no v in the left boundary, or InnerBou 1 with v_inner 1 for a nozzle"};
  if (fix == fix::kNone && !j_held)
    return {word(jo) + " without v_outer", "J has no condition", std::string(kJForm) + ", or " + kVelocityForm};
  if (fix != fix::kNone && given(vo))
    return {named(option::kFix, fix) + " with " + word(vo),
            "the flame position and the two velocities would each fix J (the continuity of the last face is dropped)",
            std::string(kVelocityForm) + " without Fix, or Fix without v_outer (J holds the flame in place)"};
  if (fix != fix::kNone && oscillating(jo))
    return {named(option::kFix, fix) + " with " + word(jo), "J cannot oscillate and hold the flame in place at once",
            "J_outer 2 without Fix"};
  if (fix == fix::kTemperature && tleft == tright)
    return {named(option::kFix, fix) + " with both streams at one temperature",
            "the temperature marks no point to hold the flame at",
            "Fix with the number of a species whose mass fraction differs between the streams (the fuel)"};
  return {};
}

std::string held_flame_refusal(int fix) {
  return "COUNTERFLOW WITH FIX " + std::to_string(fix) +
         " NEEDS THE PROFILE OF A FLAME TO HOLD IN PLACE, NONE GIVEN: START WITHOUT FIX (J_outer 1, J AS PHI)"
         " AND RESTART THE BURNING FLAME WITH FIX";
}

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
    const BoundaryKind* row = boundary_kind(word, value);
    return row != nullptr && row->rows == R::kState;
  };
  if (given(option::kVOuter, k.v_outer)) k.j_outer = cf::kNone;
  if (given(option::kJInner, k.j_inner)) {
    k.v_inner = cf::kNone;
    k.j_inner = cf::kNone;
    k.inner_j_dropped = true;
  }
  if (given(option::kVInner, k.v_inner) && given(option::kGInner, k.g_inner)) k.j_inner = cf::kNone;
  if (given(option::kVOuter, k.v_outer) && given(option::kGOuter, k.g_outer)) k.j_outer = cf::kNone;
  if (given(option::kGOuter, k.g_outer) && given(option::kJOuter, k.j_outer)) k.v_outer = cf::kNone;
  return k;
}

}  // namespace pub
