// The combinations of options and input that the rows cannot hold, as both programs refuse them:
// each rule with the cases it refuses (the whole line) and its neighbours that run.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"

namespace {

namespace option = pub::option;

using Words = std::vector<std::pair<int, int>>;

// A hydrogen/air case between two walls 1 cm apart at 300 K, with the words given.
struct Case {
  // Shown by SCOPED_TRACE when a check fails, so it should tell the rows of one table apart.
  const char* what;
  Words words;
  // A plain function pointer, which a lambda converts to only if it captures nothing. Cases that
  // need captured numbers use a row type with std::function instead.
  void (*input)(pub::RunInput&);  // changes of the input (nullptr: none)
  std::string line;               // "" when the combination runs
};

// The starting point of every case in this file, chosen so that it breaks no rule by itself.
// Several cases lean on its details: equal temperatures let T_uni 1 run, the inner radius 0
// triggers the wall radius rule, and the missing CH4 triggers the methane rule.
pub::RunInput base_input() {
  pub::RunInput in;
  in.species = {"H2      ", "O2      ", "H2O     ", "N2      "};
  // Inner radius first, then outer, in metres; the temperatures below follow the same order of
  // sides.
  in.radius = {0.0, 1.0e-2};
  in.temperature = {300.0, 300.0};
  return in;
}

// A refusal's line in its two parts: what is refused, and what to do (after pub::kRemedyMark).
struct Said {
  // Both parts are empty for a combination that runs.
  std::string refused, remedy;
};
// Cuts at the first mark and drops the mark itself. A line without one comes back whole as the
// refused part with an empty remedy, which refusal() then reports as a failure.
Said split(const std::string& line) {
  const std::size_t at = line.find(pub::kRemedyMark);
  if (at == std::string::npos) return {line, ""};
  return {line.substr(0, at), line.substr(at + pub::kRemedyMark.size())};
}

// The whole line of a case.
std::string line_of(const Words& words, void (*input)(pub::RunInput&)) {
  // Words that a case does not name stay 0, and the rules read them as such: a refusal may well
  // print "Impulse = 0" for a word that was never given.
  std::array<int, pub::numopt> o{};
  // The words count from 1, the array from 0. A word listed twice keeps the later value.
  for (auto [word, value] : words) o[static_cast<std::size_t>(word - 1)] = value;
  pub::RunInput in = base_input();
  // The changes go on top of the base input, so a case states only what differs from it. A null
  // pointer leaves the base as it is.
  if (input) input(in);
  return pub::combination_refusal(pub::OptionWords(o), in);
}

// What a case refuses (the line before its remedy); every refusal says what to do.
std::string refusal(const Case& c) {
  // Built on line_of and split, so the tables compare only what is refused. The exact remedies
  // have their own test at the end of the file.
  const Said said = split(line_of(c.words, c.input));
  if (!said.refused.empty()) {
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning void.
    // The refused text is still returned, and the caller's comparison goes on.
    EXPECT_FALSE(said.remedy.empty()) << "no remedy: " << said.refused;
  }
  return said.refused;
}

// Opens the refusals that end in a GIVEN list of option words. Refusals about a missing or
// unusable input value mostly start with their own text, so the tables below add this prefix case
// by case.
const std::string kTogether = "OPTIONS NOT TAKEN TOGETHER: ";

// Covers the cyclic boundaries and the uniform temperature. Cyclic 1 is refused in two wordings,
// one for Impulse -1 and one for Impulse 2, so both are spelled out and neither can stand in for
// the other.
TEST(CombinationRefusal, OptionsOfTheWholeRun) {
  const int flow = option::kImpulse, cyclic = option::kCyclic, uni = option::kTUni, energy = option::kEnergy,
            tout = option::kTOuter;
  // T_uni 1 fails on the states (300 K against 2000 K, printed as 3.0000E+02 and 2.0000E+03) or on
  // Energy 2, but runs with Energy 1. That row also sets Impulse 2, because the internal energy
  // without momentum would be refused by a rule of its own.
  const std::vector<Case> cases = {
      {"cyclic boundaries without momentum", {{cyclic, 1}}, nullptr, ""},
      {"cyclic flat flame", {{cyclic, 1}, {flow, -1}}, nullptr,
       kTogether + "cyclic boundary not allowed for this case; GIVEN Cyclic = 1, Impulse = -1"},
      {"cyclic Navier-Stokes flow", {{cyclic, 1}, {flow, 2}}, nullptr,
       kTogether + "CYCLIC BOUNDARIES (Cyclic 1) NEED Impulse 0; GIVEN Cyclic = 1, Impulse = 2"},
      {"uniform temperature", {{uni, 1}}, nullptr, ""},
      {"uniform temperature, internal energy", {{uni, 1}, {energy, 1}, {flow, 2}}, nullptr, ""},
      {"uniform temperature with two temperatures", {{uni, 1}}, [](pub::RunInput& in) { in.temperature[1] = 2000.0; },
       kTogether + "TU. NE. TB for TCON = -1 (THE BOUNDARY STATES AT 3.0000E+02 AND 2.0000E+03 K); GIVEN T_uni = 1"},
      {"uniform temperature with the enthalpy", {{uni, 1}, {energy, 2}}, nullptr,
       kTogether + "TCON -1 not with energy equation; GIVEN T_uni = 1, Energy = 2"},
      // The uniform temperature gives both temperatures: no wall balance to refuse.
      {"uniform temperature over a wall balance", {{uni, 1}, {tout, 4}}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole text is compared, including the order of the words after GIVEN and the number
    // format, so any change of wording has to be made here too.
    EXPECT_EQ(refusal(c), c.line);
  }
}

// The link is tested both ways: w_inner or w_outer 3 needs surface values in the state of its
// side, and surface values in a state need the 3 on that side.
TEST(CombinationRefusal, SurfaceSpeciesAndTheRelaxedRows) {
  const int win = option::kWInner, wout = option::kWOuter, relax = option::kRelax;
  // Element 0 of surface_values belongs to the left state and so to the inner boundary, element 1
  // to the right state and the outer boundary.
  const auto left = [](pub::RunInput& in) { in.surface_values[0] = true; };
  const auto right = [](pub::RunInput& in) { in.surface_values[1] = true; };
  // Surface values together with complex reactions, for the w_inner 2 case: even then the species
  // rows do not take the surface species.
  const auto global = [](pub::RunInput& in) {
    in.surface_values[0] = true;
    in.complex_reactions = 2;
  };
  // Builds the expected line for one side. The first letter of the side decides the boundary: LEFT
  // gives INNER, anything else OUTER. The text stops after "= ", and each case appends the value
  // it set, such as "1" for w_inner 1.
  const auto unknowns = [](const char* side, const char* word) {
    return kTogether + "SURFACE SPECIES VALUES IN THE " + side +
           " BOUNDARY STATE MAKE THE SURFACE SPECIES UNKNOWNS AT THE " + (side[0] == 'L' ? "INNER" : "OUTER") +
           " BOUNDARY, WHICH ITS SPECIES ROWS DO NOT TAKE (" + word + " 3 TAKES THEM; OR GIVE NO SURFACE SPECIES IN "
           "THE STATE); GIVEN " + word + " = ";
  };
  // Ends at "w_inner = " as well. Only the inner word counts for this rule, so a case with w_outer
  // 3 and Relax 1 still expects "0" here.
  const std::string relaxed =
      kTogether + "THE RELAXED ROWS (Relax 1) ARE THOSE OF SURFACE SPECIES AT THE INNER BOUNDARY (w_inner 3); GIVEN "
                  "Relax = 1, w_inner = ";
  // The rows for the outer side also set w_inner 3 with left values where needed, so that the
  // inner side is in order and only the outer rule can answer. The row without any words shows
  // that surface values alone are enough for a refusal, with w_inner reported as 0.
  const std::vector<Case> cases = {
      {"inner surface species", {{win, 3}}, left, ""},
      {"outer surface species", {{wout, 3}}, right, ""},
      {"inner surface species without values", {{win, 3}}, nullptr,
       "SURFACE SPECIES AT THE INNER BOUNDARY NEED SURFACE VALUES ABOVE 0 IN THE LEFT BOUNDARY STATE (OPTION w_inner 3)"},
      {"outer surface species without values", {{win, 3}, {wout, 3}}, left,
       "SURFACE SPECIES AT THE OUTER BOUNDARY NEED SURFACE VALUES ABOVE 0 IN THE RIGHT BOUNDARY STATE (OPTION w_outer 3)"},
      {"inner values, given mass fractions", {{win, 1}}, left, unknowns("LEFT", "w_inner") + "1"},
      {"inner values, zero gradient", {}, left, unknowns("LEFT", "w_inner") + "0"},
      {"inner values, global surface reactions", {{win, 2}}, global, unknowns("LEFT", "w_inner") + "2"},
      {"inner values, methane inflow", {{win, 4}}, left, unknowns("LEFT", "w_inner") + "4"},
      {"outer values, given mass fractions", {{win, 3}, {wout, 1}}, [](pub::RunInput& in) {
         in.surface_values = {true, true};
       },
       unknowns("RIGHT", "w_outer") + "1"},
      {"relaxed inner surface rows", {{win, 3}, {relax, 1}}, left, ""},
      {"relaxed rows without surface species", {{relax, 1}}, nullptr, relaxed + "0"},
      {"relaxed rows with outer surface species only", {{wout, 3}, {relax, 1}}, right, relaxed + "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c), c.line);
  }
}

// The wall balance asks for two things, a radius above 0 at its own side and a heat capacity cwir
// above 0. Most refused rows supply one and withhold the other, so that each rule is seen alone.
TEST(CombinationRefusal, WallEnergyBalance) {
  const int tin = option::kTInner, tout = option::kTOuter, win = option::kWInner, flow = option::kImpulse;
  // Any value above 0 satisfies the heat capacity rule; the radius stays that of the base input.
  const auto wall = [](pub::RunInput& in) { in.cwir = 1.0e30; };
  // Everything an inner balance with w_inner 3 needs: heat capacity, a radius above 0, and left
  // surface values, without which the surface species rule would refuse the case first or instead.
  const auto wire = [](pub::RunInput& in) {
    in.cwir = 450.0;
    in.radius[0] = 1.0e-4;
    in.surface_values[0] = true;
  };
  // The base input leaves cwir at 0, which is the value printed here. The words after GIVEN differ
  // between the inner and the outer side, so the cases append them.
  const std::string heat =
      kTogether + "THE WALL ENERGY BALANCE NEEDS THE HEAT CAPACITY OF THE WALL, CWIR ABOVE 0 IN THE SURFACE CONDITIONS "
                  "(READ WITH SURFACE SPECIES OR Solid 1); CWIR = 0.0000E+00; GIVEN ";
  // The droplet row has T_inner 4 with radius 0 and no heat capacity and still runs, so neither
  // wall rule applies to Impulse -5. The outer balance gets its radius 0 from a domain reaching
  // from -0.01 to 0, and the inner one from the base input.
  const std::vector<Case> cases = {
      {"outer wall balance", {{tout, 4}}, wall, ""},
      {"inner wall balance in time on a wire", {{tin, 5}, {win, 3}}, wire, ""},
      {"the droplet surface's balance", {{flow, -5}, {tin, 4}}, nullptr, ""},
      {"inner wall balance at radius 0", {{tin, 4}}, wall,
       "THE WALL ENERGY BALANCE NEEDS A WALL RADIUS ABOVE 0; INNER RADIUS = 0.0000E+00 (OPTION T_inner 4)"},
      {"outer wall balance at radius 0", {{tout, 4}}, [](pub::RunInput& in) { in.radius = {-0.01, 0.0}; },
       "THE WALL ENERGY BALANCE NEEDS A WALL RADIUS ABOVE 0; OUTER RADIUS = 0.0000E+00 (OPTION T_outer 4)"},
      {"outer wall balance without surface conditions", {{tout, 4}}, nullptr, heat + "T_outer = 4, Solid = 0"},
      {"inner wall balance in time without heat capacity", {{tin, 5}, {win, 3}, {option::kSolid, 1}},
       [](pub::RunInput& in) {
         // Radius and surface values are put in order and cwir is left at 0, so the heat capacity
         // is all that is missing.
         in.radius[0] = 1.0e-4;
         in.surface_values[0] = true;
       },
       heat + "T_inner = 5, Solid = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c), c.line);
  }
}

// A droplet's surface takes the evaporation balance of its species rows; the outer side, where no
// liquid is, given mass fractions or a zero gradient of both species and temperature.
TEST(CombinationRefusal, TheTwoSidesOfADroplet) {
  // Four boundary words matter here: T_inner and w_inner for the droplet surface, T_outer and
  // w_outer for the gas side.
  const int flow = option::kImpulse, tin = option::kTInner, win = option::kWInner, tout = option::kTOuter,
            wout = option::kWOuter;
  // Completed by the case with the value of w_inner.
  const std::string surface =
      kTogether + "THE DROPLET SURFACE (THE INNER BOUNDARY) TAKES THE EVAPORATION BALANCE OF ITS SPECIES ROWS, NOT "
                  "GIVEN MASS FRACTIONS; GIVEN Impulse = -5, w_inner = ";
  // Stops before the outer words, because the rule judges T_outer and w_outer together and the
  // line reports both, as in "T_outer = 1, w_outer = 0".
  const std::string outer =
      kTogether + "THE OUTER BOUNDARY OF A DROPLET TAKES GIVEN MASS FRACTIONS (w_outer 1) OR A ZERO GRADIENT OF BOTH "
                  "THE SPECIES AND T (NO w_outer, NO T_outer): ITS SPECIES ROWS WOULD TAKE THE EVAPORATION BALANCE OF "
                  "THE DROPLET SURFACE; GIVEN Impulse = -5, ";
  // Both outer words at 0 run, but T_outer 1 with w_outer 0 does not. w_outer 2 runs beside
  // T_outer 0 when complex reactions are not set, and is refused beside T_outer 1. The last row
  // repeats T_outer 1 without w_outer for a flat flame, where it runs, so the rule must stay tied
  // to Impulse -5.
  const std::vector<Case> cases = {
      {"the example's boundaries", {{flow, -5}, {tin, 4}, {tout, 1}, {wout, 1}}, nullptr, ""},
      {"outer zero gradients", {{flow, -5}, {tin, 4}}, nullptr, ""},
      {"outer zero gradients, global surface reactions without complex reactions",
       {{flow, -5}, {tin, 4}, {wout, 2}}, nullptr, ""},
      {"surface of global surface reactions", {{flow, -5}, {tin, 4}, {win, 2}, {wout, 1}}, nullptr, ""},
      {"surface with the methane inflow's rows", {{flow, -5}, {tin, 4}, {win, 4}, {wout, 1}}, nullptr, ""},
      {"given surface mass fractions", {{flow, -5}, {tin, 4}, {win, 1}, {wout, 1}}, nullptr, surface + "1"},
      {"surface of a zero temperature gradient", {{flow, -5}, {wout, 1}}, nullptr,
       "A DROPLET NEEDS THE INNER TEMPERATURE OPTION 4 (T_inner 0 GIVEN)"},
      {"surface of a given temperature", {{flow, -5}, {tin, 1}, {wout, 1}}, nullptr,
       "A DROPLET NEEDS THE INNER TEMPERATURE OPTION 4 (T_inner 1 GIVEN)"},
      {"surface of the wall balance in time", {{flow, -5}, {tin, 5}, {wout, 1}}, nullptr,
       "A DROPLET NEEDS THE INNER TEMPERATURE OPTION 4 (T_inner 5 GIVEN)"},
      {"outer balance beside a given temperature", {{flow, -5}, {tin, 4}, {tout, 1}}, nullptr,
       outer + "T_outer = 1, w_outer = 0"},
      {"outer global surface reactions", {{flow, -5}, {tin, 4}, {tout, 1}, {wout, 2}}, nullptr,
       outer + "T_outer = 1, w_outer = 2"},
      {"outer methane inflow", {{flow, -5}, {tin, 4}, {wout, 4}}, nullptr, outer + "T_outer = 0, w_outer = 4"},
      {"outer balance beside heat transfer", {{flow, -5}, {tin, 4}, {tout, 3}}, nullptr,
       outer + "T_outer = 3, w_outer = 0"},
      // Elsewhere the same kinds run.
      {"flat flame, outer balance", {{flow, -1}, {tin, 1}, {tout, 1}}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A droplet case may touch the surface rule, the outer rule and the T_inner 4 rule; comparing
    // the full text shows which of them answered.
    EXPECT_EQ(refusal(c), c.line);
  }
}

// Two rules that tie an option to the input: a boundary kind 4 to the species list, and PConst. 3
// to the period sogr.
TEST(CombinationRefusal, MethaneInflowAndSinePressure) {
  const int flow = option::kImpulse, win = option::kWInner, wout = option::kWOuter, pconst = option::kPConst;
  // Replaces the whole species list. These names carry no padding while those of the base input
  // are filled with blanks, and both have to be recognised: the base list is reported as missing
  // CH4 only, not O2 and N2.
  const auto methane_air = [](pub::RunInput& in) { in.species = {"CH4", "O2", "N2", "CO2"}; };
  // Missing species are listed in the order CH4, O2, N2, so a list of CH4 and AR gives "O2 N2".
  // The base input has sogr 0: this refuses PConst. 3 alone, but not together with Infinte 1, and
  // not the ramp of PConst. 2.
  const std::vector<Case> cases = {
      {"methane inflow", {{flow, -2}, {wout, 4}}, methane_air, ""},
      {"methane inflow without methane", {{flow, -2}, {wout, 4}}, nullptr,
       "OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING: CH4 (OPTION w_inner OR w_outer 4)"},
      {"methane inflow without air", {{flow, -2}, {win, 4}}, [](pub::RunInput& in) { in.species = {"CH4", "AR"}; },
       "OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING: O2 N2 (OPTION w_inner OR w_outer 4)"},
      {"sine pressure", {{pconst, 3}}, [](pub::RunInput& in) { in.sogr = 1.0e-3; }, ""},
      {"sine pressure of an infinite domain", {{pconst, 3}, {option::kInfinte, 1}}, nullptr, ""},
      {"pressure ramp of slope 0", {{pconst, 2}}, nullptr, ""},
      {"sine pressure without its period", {{pconst, 3}}, nullptr,
       kTogether + "THE SINE PRESSURE (PConst. 3) TAKES ITS PERIOD FROM SOGR OF THE CONDITIONS, WHICH IS 0; GIVEN "
                   "PConst. = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c), c.line);
  }
}

// The rules that the solver's residual and reader used to apply alone: an inflow of the left state
// (a flame's mass flux) and the artificial source.
TEST(CombinationRefusal, InflowEnergyAndSource) {
  // The inflow rule looks at three words, Impulse, PConst. and Infinte; Source matters only to the
  // cases of the artificial source.
  const int flow = option::kImpulse, pconst = option::kPConst, infinite = option::kInfinte, source = option::kSource;
  // Any value above 0 calls up the rule; a value below 0 has a refusal of its own, tested further
  // down.
  const auto inflow = [](pub::RunInput& in) { in.inflow = 1.9; };
  // What follows GIVEN depends on the word that breaks the rule: Impulse always comes first, then
  // PConst., or Infinte in its place when the domain is infinite.
  const std::string needs =
      kTogether + "AN INFLOW v OF THE LEFT BOUNDARY STATE NEEDS PConst. 1 WITHOUT Infinte AND Impulse 0 OR BELOW; GIVEN ";
  // Energy, width and duration, in the order of RunInput's source. The lambda it returns captures
  // the three numbers and so cannot become a plain function pointer.
  const auto with_source = [](double se, double sw, double st) {
    return [se, sw, st](pub::RunInput& in) { in.source = {se, sw, st}; };
  };
  using Input = std::function<void(pub::RunInput&)>;
  // Takes the place of Case in this test, for the sake of the input member's type.
  struct Row {
    const char* what;
    Words words;
    // Built from nullptr it is empty and tests false, so the loop can ask "is there a change" just
    // as line_of does.
    Input input;
    std::string line;
  };
  // Impulse 5 acts as 2 but is printed as given. In "v =-5.0000E-01" the minus sign takes the
  // place of the blank. The source is judged only when its energy is not 0: three zeros run,
  // although a width or duration of 0 is otherwise refused. A negative energy runs, and Source 6
  // needs no width.
  const std::vector<Row> cases = {
      {"flame inflow", {{flow, -1}, {pconst, 1}}, inflow, ""},
      {"flame inflow, closed domain", {{flow, -1}}, inflow, needs + "Impulse = -1, PConst. = 0"},
      {"flame inflow, pressure ramp", {{flow, -1}, {pconst, 2}}, inflow, needs + "Impulse = -1, PConst. = 2"},
      {"flame inflow, infinite domain", {{flow, -1}, {pconst, 1}, {infinite, 1}}, inflow,
       needs + "Impulse = -1, Infinte = 1"},
      {"inflow into a shock-tube flow", {{flow, 1}, {pconst, 1}}, inflow, needs + "Impulse = 1, PConst. = 1"},
      {"inflow into a Navier-Stokes flow", {{flow, 2}, {pconst, 1}}, inflow, needs + "Impulse = 2, PConst. = 1"},
      {"inflow, Impulse above 2 (taken as 2)", {{flow, 5}, {pconst, 1}}, inflow, needs + "Impulse = 5, PConst. = 1"},
      {"no inflow, pressure ramp", {{flow, 2}, {pconst, 2}}, nullptr, ""},
      {"inflow below 0", {{flow, -1}, {pconst, 1}}, [](pub::RunInput& in) { in.inflow = -0.5; },
       "THE VELOCITY v OF THE LEFT BOUNDARY STATE IS BELOW 0: v =-5.0000E-01"},
      {"source without duration", {}, with_source(1.0e5, 1.0e-3, 0.0),
       "DURATION OF THE ARTIFICIAL SOURCE NOT POSITIVE: T = 0.000E+00"},
      {"source without width", {{source, 3}}, with_source(1.0e5, 0.0, 1.0e-4),
       "WIDTH OF THE ARTIFICIAL SOURCE NOT POSITIVE: WIDTH = 0.000E+00"},
      {"uniform source without width", {{source, 6}}, with_source(1.0e5, 0.0, 1.0e-4), ""},
      {"heat sink", {}, with_source(-1.0e5, 1.0e-3, 1.0e-4), ""},
      {"no source energy", {}, with_source(0.0, 0.0, 0.0), ""},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.what);
    // The steps of line_of written out again, because that function takes a plain function pointer
    // and not a std::function.
    std::array<int, pub::numopt> o{};
    for (auto [word, value] : c.words) o[static_cast<std::size_t>(word - 1)] = value;
    pub::RunInput in = base_input();
    if (c.input) c.input(in);
    const Said said = split(pub::combination_refusal(pub::OptionWords(o), in));
    EXPECT_EQ(said.refused, c.line);
    // The same demand that refusal() makes in the other tests: a refused case must come with a
    // remedy.
    if (!c.line.empty()) {
      EXPECT_FALSE(said.remedy.empty());
    }
  }
}

// The energy forms that the solver used to refuse alone, at its start and in its rows: the
// temperature fixing the coordinates, a droplet's rows, the internal energy without momentum. A
// combination breaking two rules is refused by the one the solver met first.
TEST(CombinationRefusal, EnergyForms) {
  // Fix takes -1 for the temperature and a positive number for a species; only the -1 can clash
  // with the energy form or with T_uni.
  const int flow = option::kImpulse, energy = option::kEnergy, fix = option::kFix, uni = option::kTUni,
            tin = option::kTInner;
  const std::string fixes = kTogether + "THE TEMPERATURE (Fix -1) FIXES THE COORDINATES ONLY IN THE TEMPERATURE FORM (Energy 0 OR 1); GIVEN ";
  // Energy 3 falls under this line as well, even with Impulse 2, so the case for it expects the
  // internal energy text and not one about momentum alone.
  const std::string internal = kTogether + "INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2; GIVEN ";
  const std::string uniform =
      kTogether + "THE TEMPERATURE (Fix -1) CANNOT FIX THE COORDINATES OF A UNIFORM TEMPERATURE (T_uni 1); GIVEN ";
  // A droplet with Energy 1 also breaks the rule on internal energy, Impulse -5 being neither 1
  // nor 2. Its cases expect this line, which fixes the order of the two rules.
  const std::string droplet = kTogether + "A DROPLET (Impulse -5) NEEDS Energy 0; GIVEN ";
  // A droplet's boundary kinds that its own rules take.
  const Words drop = {{flow, -5}, {tin, 4}};
  // Takes the first list by value, so drop itself stays unchanged for the next case. The added
  // words come last and would win over an equal word in the list.
  const auto with = [](Words w, Words more) {
    w.insert(w.end(), more.begin(), more.end());
    return w;
  };
  // Several rows break two rules on purpose to hold their order. Fix -1 with T_uni 1 and Energy 1
  // at Impulse 0 is refused for the internal energy, and with Energy 2 for the uniform temperature
  // with the enthalpy; the rule on fixing a uniform temperature answers only when Energy is 0.
  // Reordering the rules would show up here first.
  const std::vector<Case> cases = {
      {"flame fixed by T", {{flow, -1}, {fix, -1}}, nullptr, ""},
      {"flame fixed by T, internal energy", {{flow, -1}, {fix, -1}, {energy, 1}}, nullptr,
       internal + "Energy = 1, Impulse = -1"},
      {"flame fixed by T, enthalpy", {{flow, -1}, {fix, -1}, {energy, 2}}, nullptr, fixes + "Fix = -1, Energy = 2"},
      {"flame fixed by a species, enthalpy", {{flow, -1}, {fix, 3}, {energy, 2}}, nullptr, ""},
      {"internal energy without momentum", {{energy, 1}}, nullptr, internal + "Energy = 1, Impulse = 0"},
      {"internal energy, shock tube", {{energy, 1}, {flow, 1}}, nullptr, ""},
      {"internal energy, Navier-Stokes", {{energy, 1}, {flow, 2}}, nullptr, ""},
      {"internal energy, Impulse above 2 (taken as 2)", {{energy, 1}, {flow, 5}}, nullptr, ""},
      {"internal energy of the enthalpy form", {{energy, 3}, {flow, 2}}, nullptr, internal + "Energy = 3, Impulse = 2"},
      {"uniform T fixed by T", {{uni, 1}, {fix, -1}}, nullptr, uniform + "Fix = -1, T_uni = 1"},
      {"uniform T fixed by a species", {{uni, 1}, {fix, 2}}, nullptr, ""},
      {"uniform T fixed by T, internal energy without momentum", {{uni, 1}, {fix, -1}, {energy, 1}}, nullptr,
       internal + "Energy = 1, Impulse = 0"},
      {"uniform T fixed by T, enthalpy", {{uni, 1}, {fix, -1}, {energy, 2}}, nullptr,
       kTogether + "TCON -1 not with energy equation; GIVEN T_uni = 1, Energy = 2"},
      {"droplet", drop, nullptr, ""},
      {"droplet, internal energy", with(drop, {{energy, 1}}), nullptr, droplet + "Impulse = -5, Energy = 1"},
      {"droplet, enthalpy", with(drop, {{energy, 2}}), nullptr, droplet + "Impulse = -5, Energy = 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c), c.line);
  }
}

// What each rule tells the user to do, after its line, in the same line for both programs and the
// front end: the settings that run instead.
TEST(CombinationRefusal, EachRefusalSaysWhatToDo) {
  // One row for each remedy text checked; the words are those of the refusal tests above, reduced
  // to what calls up the rule.
  const int flow = option::kImpulse, cyclic = option::kCyclic, uni = option::kTUni, energy = option::kEnergy,
            tin = option::kTInner, win = option::kWInner, pconst = option::kPConst, source = option::kSource;
  struct Row {
    const char* what;
    Words words;
    // No row needs captured values, so the plain pointer fits and line_of can be used directly.
    void (*input)(pub::RunInput&);
    // The text after the mark, without the mark itself.
    const char* remedy;
  };
  // Remedies name the word of the side at fault, such as T_inner or w_inner. The wall balance row
  // changes no input, so radius and heat capacity are both 0; the remedy expected is the one for
  // the radius, which is therefore judged first.
  const std::vector<Row> cases = {
      {"source without duration", {}, [](pub::RunInput& in) { in.source = {1.0e4, 1.0e-3, 0.0}; },
       "GIVE ITS DURATION ST (S) ABOVE 0 IN THE CONDITIONS, OR SE 0 FOR NO SOURCE"},
      {"source without width", {{source, 3}}, [](pub::RunInput& in) { in.source = {1.0e4, 0.0, 1.0e-4}; },
       "GIVE ITS WIDTH SW (M) ABOVE 0 IN THE CONDITIONS, OR Source 6 FOR A SOURCE OVER THE WHOLE DOMAIN"},
      {"cyclic Navier-Stokes flow", {{cyclic, 1}, {flow, 2}}, nullptr, "Impulse 0 WITH Cyclic 1, OR LEAVE Cyclic OUT"},
      {"uniform temperature with two temperatures", {{uni, 1}}, [](pub::RunInput& in) { in.temperature[1] = 2000.0; },
       "ONE TEMPERATURE T IN BOTH BOUNDARY STATES, OR LEAVE T_uni OUT"},
      {"wall balance without radius", {{tin, 4}}, nullptr, "GIVE RI ABOVE 0 (M) IN THE CONDITIONS, OR ANOTHER T_inner"},
      {"droplet surface with a given temperature", {{flow, -5}, {tin, 1}}, nullptr, "T_inner 4 FOR A DROPLET"},
      {"surface species without coverages", {{win, 3}}, nullptr,
       "GIVE THE START COVERAGES OF THE SURFACE SPECIES (ABOVE 0) IN THE LEFT BOUNDARY STATE, OR ANOTHER w_inner"},
      {"sine pressure without period", {{pconst, 3}}, nullptr,
       "GIVE THE PERIOD SOGR (S) ABOVE 0 IN THE CONDITIONS, OR ANOTHER PConst."},
      {"internal energy without momentum", {{energy, 1}}, nullptr, "Impulse 1 OR 2 WITH Energy 1, OR Energy 0"},
      {"inflow below 0", {{flow, -1}, {pconst, 1}}, [](pub::RunInput& in) { in.inflow = -0.5; },
       "GIVE v OF THE LEFT BOUNDARY STATE AS AN INFLOW (0 OR ABOVE), OR LEAVE IT OUT"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept whole, since the last check has to search the line before it is split.
    const std::string line = line_of(c.words, c.input);
    EXPECT_EQ(split(line).remedy, c.remedy) << line;
    // The first and the last mark coincide, so two refusals or two remedies were not joined in one
    // line. A line without any mark would pass this check, but it already fails the one above, as
    // no expected remedy is empty.
    EXPECT_EQ(line.find(pub::kRemedyMark), line.rfind(pub::kRemedyMark)) << "one remedy";
  }
}

}  // namespace
