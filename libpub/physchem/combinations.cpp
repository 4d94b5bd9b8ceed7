// The combination rules of both programs.
#include "physchem/combinations.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "physchem/boundary.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

using R = BoundaryRows;

// The row of a kind (the table's zero-gradient row for a value without one: the option table
// refuses those before the rules are asked).
const BoundaryKind& row_of(int word, int kind) {
  const BoundaryKind* k = boundary_kind(word, kind);
  return k != nullptr ? *k : *boundary_kind(word, 0);
}

// The words of one side.
struct Side {
  int t_word, w_word;
  const char* side;   // "INNER", "OUTER"
  const char* state;  // "LEFT", "RIGHT"
};
constexpr Side kSides[2] = {{option::kTInner, option::kWInner, "INNER", "LEFT"},
                            {option::kTOuter, option::kWOuter, "OUTER", "RIGHT"}};

// A refusal's line with what to do after it.
std::string remedied(std::string line, std::string_view remedy) {
  line += kRemedyMark;
  line += remedy;
  return line;
}

bool has_species(const RunInput& in, std::string_view name) {
  return std::any_of(in.species.begin(), in.species.end(), [name](const std::string& s) {
    return std::string_view(s).substr(0, s.find_last_not_of(' ') + 1) == name;
  });
}

// Cyclic boundaries and the uniform temperature.
std::string option_rules(const OptionWords& o, const RunInput& in) {
  const int flow = o(option::kImpulse), energy = o(option::kEnergy);
  if (o(option::kCyclic) != kOff && flow < flow::kNoMomentum)
    return remedied(combination_line("cyclic boundary not allowed for this case",
                                     {{option::kCyclic, o(option::kCyclic)}, {option::kImpulse, flow}}),
                    "LEAVE Cyclic OUT FOR THIS FLOW (CYCLIC BOUNDARIES RUN WITH Impulse 0 ONLY)");
  if (o(option::kCyclic) != kOff && flow > flow::kNoMomentum)
    return remedied(combination_line("CYCLIC BOUNDARIES (Cyclic 1) NEED Impulse 0",
                                     {{option::kCyclic, o(option::kCyclic)}, {option::kImpulse, flow}}),
                    "Impulse 0 WITH Cyclic 1, OR LEAVE Cyclic OUT");
  if (o(option::kTUni) == kOff) return {};
  const double tl = in.temperature[0], tr = in.temperature[1];
  if (std::fabs(tl - tr) / tr > 1e-6)
    return remedied(combination_line("TU. NE. TB for TCON = -1 (THE BOUNDARY STATES AT" + recio::fmt("(1PE11.4)", tl) +
                                         " AND" + recio::fmt("(1PE11.4)", tr) + " K)",
                                     {{option::kTUni, o(option::kTUni)}}),
                    "ONE TEMPERATURE T IN BOTH BOUNDARY STATES, OR LEAVE T_uni OUT");
  if (energy >= energy::kEnthalpy || energy < energy::kTemperature)
    return remedied(
        combination_line("TCON -1 not with energy equation", {{option::kTUni, o(option::kTUni)}, {option::kEnergy, energy}}),
        "Energy 0 (OR LEFT OUT) WITH T_uni 1, OR LEAVE T_uni OUT");
  return {};
}

// The surface species of a side: unknowns of the side's species kind, whose start values its
// boundary state gives.
std::string surface_rules(const OptionWords& o, const RunInput& in) {
  for (int k = 0; k < 2; ++k) {
    const Side& s = kSides[k];
    const int w = running_kind(o, s.w_word, in.complex_reactions);
    const bool unknowns = row_of(s.w_word, w).unknowns;
    if (unknowns && !in.surface_values[k])
      return remedied(std::string("SURFACE SPECIES AT THE ") + s.side + " BOUNDARY NEED SURFACE VALUES ABOVE 0 IN THE " +
                          s.state + " BOUNDARY STATE (OPTION " + option_name(s.w_word) + " " + std::to_string(w) + ")",
                      std::string("GIVE THE START COVERAGES OF THE SURFACE SPECIES (ABOVE 0) IN THE ") + s.state +
                          " BOUNDARY STATE, OR ANOTHER " + option_name(s.w_word));
    if (!unknowns && in.surface_values[k])
      return remedied(combination_line(std::string("SURFACE SPECIES VALUES IN THE ") + s.state +
                                           " BOUNDARY STATE MAKE THE SURFACE SPECIES UNKNOWNS AT THE " + s.side +
                                           " BOUNDARY, WHICH ITS SPECIES ROWS DO NOT TAKE (" + option_name(s.w_word) +
                                           " 3 TAKES THEM; OR GIVE NO SURFACE SPECIES IN THE STATE)",
                                       {{s.w_word, o(s.w_word)}}),
                      option_name(s.w_word) + " 3, OR NO SURFACE SPECIES VALUES IN THE " + s.state + " BOUNDARY STATE");
  }
  // The relaxed boundary rows are the inner surface rows.
  if (o(option::kRelax) != kOff && !row_of(option::kWInner, running_kind(o, option::kWInner, in.complex_reactions)).unknowns)
    return remedied(
        combination_line("THE RELAXED ROWS (Relax 1) ARE THOSE OF SURFACE SPECIES AT THE INNER BOUNDARY (w_inner 3)",
                         {{option::kRelax, o(option::kRelax)}, {option::kWInner, o(option::kWInner)}}),
        "LEAVE Relax OUT, OR w_inner 3 WITH SURFACE SPECIES AND THEIR START COVERAGES IN THE LEFT BOUNDARY STATE");
  return {};
}

// The wall energy balance divides by the wall's radius and by its heat-capacity factor CWIR (a
// droplet's surface balance takes neither).
std::string wall_rules(const OptionWords& o, const RunInput& in) {
  if (o(option::kImpulse) == flow::kDroplet) return {};
  for (int k = 0; k < 2; ++k) {
    const Side& s = kSides[k];
    const int t = running_kind(o, s.t_word, in.complex_reactions);
    if (row_of(s.t_word, t).rows != R::kWallBalance) continue;
    if (!(in.radius[k] > 0.0))
      return remedied(std::string("THE WALL ENERGY BALANCE NEEDS A WALL RADIUS ABOVE 0; ") + s.side + " RADIUS =" +
                          recio::fmt("(1PE11.4)", in.radius[k]) + " (OPTION " + option_name(s.t_word) + " " +
                          std::to_string(t) + ")",
                      std::string("GIVE ") + (k == 0 ? "RI" : "RO") + " ABOVE 0 (M) IN THE CONDITIONS, OR ANOTHER " +
                          option_name(s.t_word));
    if (!(in.cwir > 0.0))
      return remedied(combination_line("THE WALL ENERGY BALANCE NEEDS THE HEAT CAPACITY OF THE WALL, CWIR ABOVE 0 IN THE "
                                       "SURFACE CONDITIONS (READ WITH SURFACE SPECIES OR Solid 1); CWIR =" +
                                           recio::fmt("(1PE11.4)", in.cwir),
                                       {{s.t_word, t}, {option::kSolid, o(option::kSolid)}}),
                      "GIVE CWIR ABOVE 0 IN A SURFACE COND BLOCK (WITH SURFACE SPECIES OR Solid 1), OR ANOTHER " +
                          option_name(s.t_word));
  }
  return {};
}

// A droplet's surface (the inner side) takes the heat balance of the wall rows (the algebraic one)
// and the evaporation balance of the species rows, never given mass fractions; the outer side,
// where no liquid is, takes given mass fractions or a zero gradient.
std::string droplet_rules(const OptionWords& o, const RunInput& in) {
  const int flow = o(option::kImpulse);
  if (flow != flow::kDroplet) return {};
  const BoundaryKind& surface = row_of(option::kTInner, o(option::kTInner));
  if (surface.rows != R::kWallBalance || surface.differential)
    return remedied("A DROPLET NEEDS THE INNER TEMPERATURE OPTION " + std::to_string(temperature_bc::kWallBalance) + " (" +
                        option_name(option::kTInner) + " " + std::to_string(o(option::kTInner)) + " GIVEN)",
                    option_name(option::kTInner) + " " + std::to_string(temperature_bc::kWallBalance) + " FOR A DROPLET");
  for (int k = 0; k < 2; ++k) {
    const Side& s = kSides[k];
    const int t = running_kind(o, s.t_word, in.complex_reactions), w = running_kind(o, s.w_word, in.complex_reactions);
    if (k == 0 && row_of(s.w_word, w).rows == R::kState)
      return remedied(combination_line("THE DROPLET SURFACE (THE INNER BOUNDARY) TAKES THE EVAPORATION BALANCE OF ITS "
                                       "SPECIES ROWS, NOT GIVEN MASS FRACTIONS",
                                       {{option::kImpulse, flow}, {s.w_word, o(s.w_word)}}),
                      "LEAVE w_inner OUT FOR A DROPLET");
    if (k == 1 && species_balance(flow, t, w, true))
      return remedied(combination_line("THE OUTER BOUNDARY OF A DROPLET TAKES GIVEN MASS FRACTIONS (w_outer 1) OR A ZERO "
                                       "GRADIENT OF BOTH THE SPECIES AND T (NO w_outer, NO T_outer): ITS SPECIES ROWS "
                                       "WOULD TAKE THE EVAPORATION BALANCE OF THE DROPLET SURFACE",
                                       {{option::kImpulse, flow}, {s.t_word, o(s.t_word)}, {s.w_word, o(s.w_word)}}),
                      "w_outer 1, OR NEITHER w_outer NOR T_outer");
  }
  return {};
}

// The oscillating methane/air inflow of a counterflow names its species.
std::string methane_rules(const OptionWords& o, const RunInput& in) {
  if (o(option::kImpulse) != flow::kCounterflow) return {};
  const bool methane = row_of(option::kWInner, o(option::kWInner)).rows == R::kMethaneInflow ||
                       row_of(option::kWOuter, o(option::kWOuter)).rows == R::kMethaneInflow;
  if (!methane) return {};
  std::string missing;
  for (const char* name : {"CH4", "O2", "N2"})
    if (!has_species(in, name)) missing += std::string(" ") + name;
  if (missing.empty()) return {};
  return remedied("OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING:" + missing +
                      " (OPTION w_inner OR w_outer 4)",
                  "ADD THE MISSING SPECIES TO THE SPECIES LIST (AND THE MECHANISM), OR ANOTHER w_inner AND w_outer");
}

// A sine pressure of the outer side takes its period from SOGR.
std::string pressure_rules(const OptionWords& o, const RunInput& in) {
  if (o(option::kPConst) != pconst::kSine || o(option::kInfinte) != kOff || in.sogr != 0.0) return {};
  return remedied(combination_line("THE SINE PRESSURE (PConst. 3) TAKES ITS PERIOD FROM SOGR OF THE CONDITIONS, WHICH IS 0",
                                   {{option::kPConst, o(option::kPConst)}}),
                  "GIVE THE PERIOD SOGR (S) ABOVE 0 IN THE CONDITIONS, OR ANOTHER PConst.");
}

// The inflow v of the left state enters at constant outer pressure, into a flow without the
// momentum equation; it never leaves there.
std::string inflow_rules(const OptionWords& o, const RunInput& in) {
  if (in.inflow <= -kNoInflow)
    return remedied("THE VELOCITY v OF THE LEFT BOUNDARY STATE IS BELOW 0: v =" + recio::fmt("(1PE11.4)", in.inflow),
                    "GIVE v OF THE LEFT BOUNDARY STATE AS AN INFLOW (0 OR ABOVE), OR LEAVE IT OUT");
  if (std::fabs(in.inflow) <= kNoInflow) return {};
  const bool infinite = o(option::kInfinte) != kOff;
  if (o(option::kImpulse) <= flow::kNoMomentum && !infinite && o(option::kPConst) == pconst::kConstant) return {};
  const OptionGiven pressure = infinite ? OptionGiven{option::kInfinte, o(option::kInfinte)}
                                        : OptionGiven{option::kPConst, o(option::kPConst)};
  return remedied(
      combination_line("AN INFLOW v OF THE LEFT BOUNDARY STATE NEEDS PConst. 1 WITHOUT Infinte AND Impulse 0 OR BELOW",
                       {{option::kImpulse, o(option::kImpulse)}, pressure}),
      "PConst. 1 WITHOUT Infinte AND Impulse 0 OR BELOW, OR NO v IN THE LEFT BOUNDARY STATE");
}

// An artificial source (SE not 0) needs a duration ST and, unless it fills the whole domain, a
// width SW: without them its power density is infinite.
std::string source_rules(const OptionWords& o, const RunInput& in) {
  const double se = in.source[0], sw = in.source[1], st = in.source[2];
  if (se == 0.0) return {};
  if (!(st > 0.0))
    return remedied("DURATION OF THE ARTIFICIAL SOURCE NOT POSITIVE: T =" + recio::fmt("(1PE10.3)", st),
                    "GIVE ITS DURATION ST (S) ABOVE 0 IN THE CONDITIONS, OR SE 0 FOR NO SOURCE");
  const int shape = std::max(o(option::kSource), source_shape::kGauss8);
  if (shape != source_shape::kUniform && !(sw > 0.0))
    return remedied("WIDTH OF THE ARTIFICIAL SOURCE NOT POSITIVE: WIDTH =" + recio::fmt("(1PE10.3)", sw),
                    "GIVE ITS WIDTH SW (M) ABOVE 0 IN THE CONDITIONS, OR " + option_name(option::kSource) + " " +
                        std::to_string(source_shape::kUniform) + " FOR A SOURCE OVER THE WHOLE DOMAIN");
  return {};
}

// The energy forms: the coordinates fixed by the temperature take it as an unknown of its own,
// neither under the enthalpy nor held uniform; a droplet's rows take the temperature form; the
// internal energy needs the pressure work p*div(v) of the momentum equation. In the order in which
// the solver met them at its start, in the droplet rows and in the gas rows.
std::string energy_rules(const OptionWords& o, const RunInput&) {
  const int flow = o(option::kImpulse), form = o(option::kEnergy), fix = o(option::kFix);
  if (fix == fix::kTemperature && energy::enthalpy_unknown(form))
    return remedied(
        combination_line("THE TEMPERATURE (Fix -1) FIXES THE COORDINATES ONLY IN THE TEMPERATURE FORM (Energy 0 OR 1)",
                         {{option::kFix, fix}, {option::kEnergy, form}}),
        "Energy 0 OR 1 WITH Fix -1, OR ANOTHER Fix");
  if (flow == flow::kDroplet && form != energy::kTemperature)
    return remedied(combination_line("A DROPLET (Impulse -5) NEEDS Energy 0", {{option::kImpulse, flow}, {option::kEnergy, form}}),
                    "Energy 0 (OR LEAVE Energy OUT) FOR A DROPLET");
  if (energy::internal(form) && (flow <= flow::kNoMomentum || energy::enthalpy_unknown(form)))
    return remedied(combination_line("INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2",
                                     {{option::kEnergy, form}, {option::kImpulse, flow}}),
                    "Impulse 1 OR 2 WITH Energy 1, OR Energy 0");
  if (fix == fix::kTemperature && o(option::kTUni) != kOff)
    return remedied(
        combination_line("THE TEMPERATURE (Fix -1) CANNOT FIX THE COORDINATES OF A UNIFORM TEMPERATURE (T_uni 1)",
                         {{option::kFix, fix}, {option::kTUni, o(option::kTUni)}}),
        "ANOTHER Fix (A SPECIES' NUMBER), OR LEAVE T_uni OUT");
  return {};
}

}  // namespace

std::string combination_line(std::string_view why, std::initializer_list<OptionGiven> given) {
  std::string line = "OPTIONS NOT TAKEN TOGETHER: " + std::string(why) + "; GIVEN";
  const char* sep = " ";
  for (const OptionGiven& g : given) {
    line += sep + option_name(g.word) + " = " + std::to_string(g.value);
    sep = ", ";
  }
  return line;
}

int running_kind(const OptionWords& o, int word, int complex_reactions) {
  if ((word == option::kTInner || word == option::kTOuter) && o(option::kTUni) != kOff) return temperature_bc::kGiven;
  if ((word == option::kWInner || word == option::kWOuter) && complex_reactions == 0 &&
      row_of(word, o(word)).rows == R::kGlobalSurface)
    return species_bc::kZeroGradient;
  return o(word);
}

bool species_balance(int flow, int t_kind, int w_kind, bool outer) {
  const R t = row_of(outer ? option::kTOuter : option::kTInner, t_kind).rows;
  const R w = row_of(outer ? option::kWOuter : option::kWInner, w_kind).rows;
  if (w == R::kState) return false;
  if (w == R::kFluxBalance && t == R::kNeighbour) return false;
  return !(w == R::kMethaneInflow && flow == flow::kCounterflow);
}

std::string combination_refusal(const OptionWords& o, const RunInput& in) {
  for (auto rules :
       {option_rules, surface_rules, wall_rules, droplet_rules, methane_rules, pressure_rules, inflow_rules, source_rules,
        energy_rules})
    if (std::string line = rules(o, in); !line.empty()) return line;
  return {};
}

namespace {

// The counterflow forms a refusal proposes.
constexpr const char* kJForm = "v_inner 1 with J_outer 1 (J as PHI of the right boundary)";
constexpr const char* kVelocityForm = "v_inner 1 with v_outer 1 (J found from the two velocities)";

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

CounterflowRefusal counterflow_missing_v(const OptionWords& o, bool right_has_v) {
  namespace cf = counterflow_bc;
  const CounterflowKinds k = counterflow_kinds(o);
  const bool inflow = k.v_inner == cf::kGiven || k.v_inner == cf::kOscillating;
  if (k.v_outer != cf::kGiven || !inflow || right_has_v) return {};
  return {"v_outer 1 without v in the right boundary",
          "the outer velocity is v of the right boundary: left out, no gas enters there, and against the inner "
          "nozzle's mass flux the start has no consistent values",
          "v in the right boundary, the velocity at the outer nozzle (m/s, negative towards the inner one)"};
}

std::string held_flame_refusal(int fix) {
  return "COUNTERFLOW WITH FIX " + std::to_string(fix) +
         " NEEDS THE PROFILE OF A FLAME TO HOLD IN PLACE, NONE GIVEN: START WITHOUT FIX (J_outer 1, J AS PHI)"
         " AND RESTART THE BURNING FLAME WITH FIX";
}


}  // namespace pub
