// Combinations of options and input that the solver's rows cannot hold end the preprocessor's run
// with the line that names them, before the run file is written (the rules themselves:
// tests/libpub/physchem/combinations_test.cpp). Each case reaches its rule through another part of
// the input (species, surface values, radii, temperatures, CWIR, SOGR), so each of them is handed
// to the rules; the neighbours that run are written whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "prep_run.hpp"

namespace {

namespace fs = std::filesystem;

using preptest::pad;
using preptest::right;

std::string cond(const std::string& k, const std::string& v) { return pad(k, 4) + ' ' + right(v, 10) + '\n'; }
std::string entry(const std::string& n, const std::string& v) { return pad(n, 8) + ' ' + right(v, 10) + '\n'; }

const fs::path kWall = fs::path(RF_DATA_DIR).parent_path() / "h2-pt-wall";

class CombinationRun : public preptest::PrepRun {
 public:
  // A folder of its own for case n, with the inert case's data bases.
  void case_folder(int n) {
    const fs::path sub = dir() / ("case" + std::to_string(n));
    fs::create_directory(sub);
    fs::current_path(sub);
    mec = "MECHANISM\nEND\nCOLL\nEND\n";
    thermo = testsupport::slurp(RF_DATA_DIR "/THERMO");
    molnew = testsupport::slurp(RF_DATA_DIR "/MOLNEW");
  }
  static void replace(std::string& s, const std::string& from, const std::string& to) {
    const std::size_t p = s.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    s.replace(p, from.size(), to);
  }
  // The platinum-wall example as it stands.
  void wall_example() {
    inp = testsupport::slurp(kWall / "INP");
    mec = testsupport::slurp(kWall / "MEC");
    thermo = testsupport::slurp(kWall / "THERMO");
    molnew = testsupport::slurp(kWall / "MOLNEW");
  }
};

const std::string kTogether = "0     ERROR - OPTIONS NOT TAKEN TOGETHER: ";

TEST_F(CombinationRun, RefusedBeforeTheRunFileIsWritten) {
  struct Case {
    const char* what;
    std::function<void(CombinationRun&)> change;
    std::string message;
  };
  const auto inert = [](const std::string& options, const std::string& extra = "") {
    return [options, extra](CombinationRun& t) { t.inp = preptest::inert_inp(options, extra); };
  };
  const std::vector<Case> cases = {
      {"relaxed rows without surface species", inert("Relax   1 "),
       kTogether + "THE RELAXED ROWS (Relax 1) ARE THOSE OF SURFACE SPECIES AT THE INNER BOUNDARY (w_inner 3); GIVEN "
                   "Relax = 1, w_inner = 0; WHAT TO DO: "},
      {"wall balance at the inner radius 0", inert("T_in    4 "),
       "0     ERROR - THE WALL ENERGY BALANCE NEEDS A WALL RADIUS ABOVE 0; INNER RADIUS = 0.0000E+00 (OPTION T_inner "
       "4); WHAT TO DO: "},
      {"wall balance at the outer radius 1 cm without surface conditions", inert("T_out   4 "),
       kTogether + "THE WALL ENERGY BALANCE NEEDS THE HEAT CAPACITY OF THE WALL, CWIR ABOVE 0 IN THE SURFACE "
                   "CONDITIONS (READ WITH SURFACE SPECIES OR Solid 1); CWIR = 0.0000E+00; GIVEN T_outer = 4, Solid = "
                   "0; WHAT TO DO: "},
      {"sine pressure without its period", inert("PCon    3 "),
       kTogether + "THE SINE PRESSURE (PConst. 3) TAKES ITS PERIOD FROM SOGR OF THE CONDITIONS, WHICH IS 0; GIVEN "
                   "PConst. = 3; WHAT TO DO: "},
      {"uniform temperature between two temperatures",
       [](CombinationRun& t) {
         t.inp = preptest::inert_inp("T_uni   1 ");
         replace(t.inp, "Right boundary\n" + entry("P", "1.0") + entry("T", "300.0"),
                 "Right boundary\n" + entry("P", "1.0") + entry("T", "400.0"));
       },
       kTogether + "TU. NE. TB for TCON = -1 (THE BOUNDARY STATES AT 3.0000E+02 AND 4.0000E+02 K); GIVEN T_uni = 1; WHAT TO DO: "},
      {"uniform temperature with the enthalpy", inert("T_uni   1 Energy  2 "),
       kTogether + "TCON -1 not with energy equation; GIVEN T_uni = 1, Energy = 2; WHAT TO DO: "},
      {"cyclic flat flame", inert("Cyclic  1 Impuls -1 "),
       kTogether + "cyclic boundary not allowed for this case; GIVEN Cyclic = 1, Impulse = -1; WHAT TO DO: "},
      {"fixing species beyond the species", inert("Fix     4 "),
       "0     ERROR - Option Fix = 4 names no gas species: the run has 3 (Fix takes -1 for the temperature or a species "
       "number from 1 to 3)\n"},
      {"methane inflow without methane", inert("Impuls -2 InnerB  1 v_in    1 J_out   1 w_out   4 "),
       "0     ERROR - OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING: CH4 (OPTION w_inner OR "
       "w_outer 4); WHAT TO DO: "},
      {"surface values at a wall of given mass fractions",
       [](CombinationRun& t) {
         t.wall_example();
         replace(t.inp, "w_in    3", "w_in    1");
       },
       kTogether + "SURFACE SPECIES VALUES IN THE LEFT BOUNDARY STATE MAKE THE SURFACE SPECIES UNKNOWNS AT THE INNER "
                   "BOUNDARY, WHICH ITS SPECIES ROWS DO NOT TAKE (w_inner 3 TAKES THEM; OR GIVE NO SURFACE SPECIES IN "
                   "THE STATE); GIVEN w_inner = 1; WHAT TO DO: "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    case_folder(++n);
    c.change(*this);
    run();
    EXPECT_EQ(result, 0);
    // A combination's line goes on with what to do.
    const std::size_t at = listing.find(c.message);
    EXPECT_NE(at, std::string::npos) << testsupport::tail(listing, 2500);
    EXPECT_NE(listing.find(preptest::kAbnormal, at), std::string::npos);
    EXPECT_EQ(find_line("<   "), lines.size());
    fs::current_path(dir());
  }
}

// The neighbours of the refused cases run: a fixing species within the species, a sine pressure
// with its period, a wall balance with the heat capacity of its surface conditions, the uniform
// temperature of one temperature, the surface species of the wall example.
TEST_F(CombinationRun, NeighboursAreWritten) {
  const std::string surface_conditions = "Surface species\nEND\nSURFACE COND\n" + pad("TW", 8) + ' ' + right("700.", 11) + '\n' +
                                         pad("SITE", 8) + ' ' + right("2.7E-5", 11) + "\nEND\n";
  const std::vector<std::pair<const char*, std::function<void(CombinationRun&)>>> cases = {
      {"fixing species", [](CombinationRun& t) { t.inp = preptest::inert_inp("Fix     3 "); }},
      {"sine pressure with its period",
       [](CombinationRun& t) {
         t.inp = preptest::inert_inp("PCon    3 ");
         replace(t.inp, cond("NT", "5."), cond("NT", "5.") + cond("SOGR", "1.0E-3"));
       }},
      {"wall balance with its surface conditions",
       [&surface_conditions](CombinationRun& t) { t.inp = preptest::inert_inp("T_out   4 Solid   1 ", surface_conditions); }},
      {"uniform temperature", [](CombinationRun& t) { t.inp = preptest::inert_inp("T_uni   1 "); }},
      {"the wall example", [](CombinationRun& t) { t.wall_example(); }},
  };
  int n = 0;
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    case_folder(++n);
    change(*this);
    run();
    EXPECT_EQ(result, 1) << testsupport::tail(listing, 2500);
    EXPECT_LT(find_line("<   "), lines.size());
    fs::current_path(dir());
  }
}

}  // namespace
