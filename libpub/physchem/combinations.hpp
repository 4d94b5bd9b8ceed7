// The combinations of options and input that the solver's rows cannot hold, one set of rules for
// both programs: the preprocessor refuses them before it writes the run file, the solver when it
// reads one. Each rule asks the table of boundary kinds what a kind's rows do (physchem/boundary),
// never which kind it is. The counterflow words have rules of their own (counterflow_refusal).
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "physchem/runfile.hpp"

namespace pub {

// What the rules look at besides the option vector.
struct RunInput {
  std::vector<std::string> species;         // the gas species, in the run's order
  int complex_reactions = 0;                // global surface (complex) reactions of the mechanism
  std::array<bool, 2> surface_values{};     // the left, the right state gives surface values above 0
  std::array<double, 2> radius{};           // RI, RO (m)
  std::array<double, 2> temperature{};      // T of the left and the right state (K)
  double cwir = 0.0;                        // CWIR of the surface conditions (0 without them)
  double sogr = 0.0;                        // SOGR of the conditions: the period of a sine pressure
  double inflow = 0.0;                      // v of the left state: the inflow of a flame (kg/(m2 s))
  std::array<double, 3> source{};           // SE, SW, ST of the conditions: the artificial source
};

// An inflow |v| of the left state up to this is no inflow.
inline constexpr double kNoInflow = 1.0e-20;

// An option word and the value it has in the run.
struct OptionGiven {
  int word;  // option::k...
  int value;
};

// "OPTIONS NOT TAKEN TOGETHER: <why>; GIVEN <name> = <value>, ..." naming each option as "INP"
// names it.
std::string combination_line(std::string_view why, std::initializer_list<OptionGiven> given);

// The kind that boundary word `word` (T_inner .. w_outer) runs with: both temperatures given with
// T_uni 1, the flux balance for global surface reactions when the mechanism has no complex
// reactions; else the value of the vector.
int running_kind(const OptionWords& o, int word, int complex_reactions);

// Whether the species rows of a side are the balance of the fluxes through it (diffusion, surface
// production and the flow through the side; at a droplet the evaporation of its surface), as the
// solver writes them for its temperature and species kinds: not so for given mass fractions, for
// a zero gradient beside a temperature of zero gradient, and for a counterflow's methane inflow.
bool species_balance(int flow, int t_kind, int w_kind, bool outer);

// What follows a refusal's own text in its line: what to do to run.
inline constexpr std::string_view kRemedyMark = "; WHAT TO DO: ";

// The first combination of `o` and `in` that the rows cannot hold: the line that names it, then
// kRemedyMark and what to do (empty when the combination runs).
std::string combination_refusal(const OptionWords& o, const RunInput& in);

// A counterflow combination that the solver cannot integrate: what is given, why it is refused
// and the form to use instead (all empty when the combination runs).
struct CounterflowRefusal {
  std::string given, why, instead;
  explicit operator bool() const { return !given.empty(); }
};
// The refusal of the counterflow words of the option vector `o`, with the inner boundary a nozzle
// (else a symmetry plane), the temperatures of the two boundary states and v of the left state.
CounterflowRefusal counterflow_refusal(const OptionWords& o, bool nozzle, double tleft, double tright, double vleft);
// The refusal of a given outer velocity (v_outer 1) against an inflow at the inner nozzle whose
// right boundary state has no v (`right_has_v`): the outer velocity is that v, and left out no gas
// enters there (empty when the combination runs).
CounterflowRefusal counterflow_missing_v(const OptionWords& o, bool right_has_v);
// The record format of a refusal's three lines (given, why, instead), in both programs' listings.
inline constexpr std::string_view kCounterflowRefusalFormat =
    "(1H0,5X,'ERROR - Counterflow boundary conditions ',A,' refused:',/,6X,A,/,6X,'Use ',A)";

// The refusal of a counterflow held in place (kFix not 0) that starts without a flame profile.
// Said by the solver, and by the front end before a run.
std::string held_flame_refusal(int fix);

}  // namespace pub
