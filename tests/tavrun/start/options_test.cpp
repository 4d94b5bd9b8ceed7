// The solver option array: translation of the raw option vector, its notes, and the
// contradictions that end the input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"
#include "start/tqrinp.hpp"

namespace {

using Raw = std::array<int, 60>;

// The arguments tqropt takes besides the raw vector. The defaults describe a planar case with its
// inner radius at zero, five reactions and both streams at one temperature. The equal temperatures
// matter: a counterflow held by the temperature (Fix -1) is refused with them.
struct Geometry {
  int iord = 0;
  double ri = 0.0;
  int nbrut = 0;
  int nr = 5;
  double tl = 300.0, tr = 300.0;
};

class Options : public testsupport::InTempDir {
 protected:
  // Translates `raw` with the listing in "listing.txt" and returns the listing.
  std::string translate(const Raw& raw, const Geometry& g = {}) {
    // Each case starts without a listing, so text left by the case before can neither satisfy nor
    // upset a check.
    std::remove("listing.txt");
    recio::open(6, "listing.txt");
    // The result goes into the shared INFO block, not into a return value. Callers must look at
    // binfo before the next translation overwrites it.
    tavrun::tqropt(raw, g.iord, g.ri, g.nbrut, g.nr, g.tl, g.tr);
    // The unit is closed before the file is read back, so that the listing is complete.
    recio::close(6);
    return testsupport::slurp("listing.txt");
  }
};

// Builds a raw vector from pairs of position and value, with the positions counted from 1 as in
// the run file's option table; {2, -2} sets r[1]. Positions not named stay 0. The index is not
// checked, so a position must lie between 1 and 60.
Raw with(std::initializer_list<std::pair<int, int>> set) {
  Raw r{};
  for (auto [j, v] : set) r[static_cast<std::size_t>(j - 1)] = v;
  return r;
}

// One accepted input. The raw vector and INFO number their words differently, so a position in raw
// is in general not the slot listed in info.
struct Case {
  const char* what;
  Raw raw;
  Geometry g;
  std::vector<std::pair<int, int>> info;  // slots and expected values
  const char* note;                       // a line the listing must hold ("" for none)
};

TEST_F(Options, Translation) {
  // With ri left at 0, IORD 2 puts the inner boundary at the centre. A request for InnerBou 1 is
  // then turned into the symmetry condition, INFO(2) = 0, and the listing notes it.
  Geometry sphere;
  sphere.iord = 2;
  Geometry complexes;
  complexes.nbrut = 1;
  Geometry nomech;
  nomech.nr = 0;
  // In with(...) the first number is a raw position, in the list after the geometry an INFO slot:
  // raw word 20 = 2 arrives as INFO(25) = 2. Some slots depend on several inputs. Infinte 1 gives
  // INFO(3) = -1 even with PConst 2, and w_inner 2 survives only when nbrut is nonzero. In the
  // counterflow rows a 9 appears in slots whose raw word was 0, and it also replaces a J_inner of
  // 1 at a symmetry plane.
  const std::vector<Case> cases = {
      {"defaults", Raw{}, {}, {{1, 0}, {3, 1}, {6, 1}, {22, 1}, {26, 1}, {37, 1}, {25, 0}}, ""},
      {"Impulse 3", with({{2, 3}}), {}, {{1, 2}}, " WRONG INPUT FOR EQUATION SYSTEM, NAVIER-STOKES ASSUMED\n"},
      {"Impulse -5", with({{2, -5}}), {}, {{1, -5}}, ""},
      {"PConst 2 and Infinte 1", with({{1, 2}, {11, 1}}), {}, {{3, -1}}, ""},
      {"PConst 1", with({{1, 1}}), {}, {{3, 0}}, ""},
      {"PConst 3", with({{1, 3}}), {}, {{3, -3}}, ""},
      {"Source 3 and Photo 1", with({{9, 3}, {7, 1}}), {}, {{6, -3}}, ""},
      {"Extrap. 2", with({{20, 2}}), {}, {{25, 2}}, ""},
      {"FuSoret 3", with({{12, 3}}), {}, {{8, 3}}, " Equal diffusivities \n"},
      {"FuSoret 4", with({{12, 4}}), {}, {{8, 4}}, " Lewis no. = 1 assumed \n"},
      {"w_inner 2 without complex reactions", with({{25, 2}, {26, 2}}), {}, {{15, 0}, {20, 0}}, ""},
      {"w_inner 2 with complex reactions", with({{25, 2}, {26, 2}}), complexes, {{15, 2}, {20, 2}}, ""},
      {"centre of a sphere", with({{5, 1}}), sphere, {{2, 0}}, "  Symmetry boundary condition forced for R_i =0\n"},
      {"T_uni", with({{4, 1}, {23, 3}, {24, 4}}), {}, {{4, 1}, {14, 1}, {19, 1}}, ""},
      {"ReGrid 2, Profiles 1", with({{13, 2}, {8, 1}}), {}, {{21, 2}, {22, 3}, {9, 1}}, ""},
      {"Source 1 planar", with({{9, 1}}), {}, {{22, -1}, {6, 1}}, ""},
      {"Equi", with({{9, 1}, {14, 1}}), {}, {{22, 0}}, ""},
      {"no reactions", Raw{}, nomech, {{26, 0}}, ""},
      {"TSO set", with({{17, 1}}), {}, {{37, 0}}, ""},
      {"direct copies",
       with({{3, 2}, {15, 1}, {16, 2}, {18, -1}, {27, 3}, {28, 5}, {31, 6}, {32, 7}, {33, 8}, {35, 1}, {37, 5},
             {39, 4}, {6, 2}, {10, 1}, {50, 1}, {52, 1}}),
       {},
       {{7, 2}, {35, 1}, {36, 2}, {38, -1}, {34, 0}, {11, 3}, {32, 5}, {28, 6}, {29, 7}, {30, 8}, {17, 1}, {31, 5},
        {33, 4}, {27, 0}, {39, 2}, {23, 1}, {50, 1}, {52, 1}},
       ""},
      {"counterflow J_inner at a symmetry plane", with({{2, -2}, {45, 1}, {46, 1}}), {}, {{41, 9}, {45, 9}, {46, 1}},
       " no boundary condition for J_in required\n"},
      {"counterflow v_outer and G_outer", with({{2, -2}, {5, 1}, {41, 1}, {42, 1}, {44, 1}}), {},
       {{42, 1}, {46, 9}}, ""},
      {"counterflow G_outer and J_outer", with({{2, -2}, {5, 1}, {41, 1}, {44, 1}, {46, 1}}), {},
       {{42, 9}, {46, 1}}, ""},
      {"counterflow v_inner and G_inner", with({{2, -2}, {5, 1}, {41, 1}, {43, 1}, {46, 1}}), {}, {{45, 9}, {46, 1}},
       ""},
      {"Convect 1", with({{53, 1}}), {}, {{53, 1}}, ""},
      {"Convect 2", with({{53, 2}}), {}, {{53, 2}}, ""},
      {"GridKeep 1", with({{54, 1}}), {}, {{54, 1}}, ""},
      {"GridKeep 2", with({{54, 2}}), {}, {{54, 2}}, ""},
      {"DenseOut 1", with({{57, 1}}), {}, {{57, 1}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string listing = translate(c.raw, c.g);
    // Only the slots a row names are compared here, so a row must list each slot it means to pin
    // down.
    for (auto [slot, v] : c.info) EXPECT_EQ(tavrun::binfo(slot), v) << "INFO(" << slot << ")";
    if (*c.note) {
      EXPECT_NE(listing.find(c.note), std::string::npos) << listing;
    } else {
      // A row without a note demands an empty listing, so a message printed for an ordinary input
      // fails the test.
      EXPECT_EQ(listing, "");
    }
    // Slots that no rule sets stay 0.
    for (int k : {10, 12, 13, 16, 18, 24, 40, 47, 48, 49, 51, 55, 60}) EXPECT_EQ(tavrun::binfo(k), 0) << k;
    // The array counts from 0, so raw[52] is word 53, Convect. Its slot may be nonzero only in
    // rows that ask for it, and the same holds for word 54, GridKeep, below.
    if (c.raw[52] == 0) {
      EXPECT_EQ(tavrun::binfo(53), 0);
    }
    if (c.raw[53] == 0) {
      EXPECT_EQ(tavrun::binfo(54), 0);
    }
  }
}

TEST_F(Options, EchoWritesTheArray) {
  // Word 16 is copied to INFO(36), and at 4 it also has the whole array printed, twenty slots to a
  // row; at 2, as in the direct copies above, the listing stays empty. The 4 therefore shows up as
  // the sixteenth number of the second row, and the -1 of Impulse as the first number of the first
  // row.
  std::string listing = translate(with({{16, 4}, {2, -1}}));
  EXPECT_EQ(listing,
            "             -1  0  1  0  0  1  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n"
            "              0  1  0  0  0  1  0  0  0  0  0  0  0  0  0  4  1  0  0  0\n"
            "              0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n");
}

// One refused input. The message is compared as exact text, blanks and line ends included, so a
// change of wording in the programs has to be repeated here.
struct Stop {
  const char* what;
  Raw raw;
  Geometry g;
  const char* message;  // the listing's text
  bool framed;          // followed by the framed input error
};

TEST_F(Options, ContradictionsEndTheInput) {
  // In the fast style the forked child goes straight on with the statement. The threadsafe style
  // would start the test program again for each row and run it up to that point.
  GTEST_FLAG_SET(death_test_style, "fast");
  Geometry sphere;
  sphere.iord = 2;
  Geometry bad_iord;
  bad_iord.iord = 3;
  // The option rows take values next to the allowed range where they can, such as 5 and -1 for a
  // range of 0 to 4. Each counterflow row breaks one rule, and its message gives the options, the
  // reason and a way out. The sphere row asks for InnerBou 1 but is refused as InnerBou 0, because
  // the centre has already forced the symmetry condition. The last row relies on the equal default
  // temperatures of Geometry.
  const std::vector<Stop> cases = {
      {"IORD 3", Raw{}, bad_iord, "    INCORRECT INPUT   IORD =\n", true},
      // Every word within the shared table of option values, each refusal naming the word, the value
      // and what the programs take.
      {"FuSoret 5", with({{12, 5}}), {}, "    Option FuSoret = 5 not allowed (the programs take 0 to 4)\n", true},
      {"FuSoret -1", with({{12, -1}}), {}, "    Option FuSoret = -1 not allowed (the programs take 0 to 4)\n", true},
      {"Extrap. 3", with({{20, 3}}), {}, "    Option Extrap. = 3 not allowed (the programs take 0 to 2)\n", true},
      {"Extrap. 9", with({{20, 9}}), {}, "    Option Extrap. = 9 not allowed (the programs take 0 to 2)\n", true},
      {"Solid 2", with({{50, 2}}), {}, "    Option Solid = 2 not allowed (the programs take 0 to 1)\n", true},
      {"REFIGRID -1", with({{52, -1}}), {}, "    Option REFIGRID = -1 not allowed (the programs take 0 to 1)\n", true},
      {"Convect 3", with({{53, 3}}), {}, "    Option Convect = 3 not allowed (the programs take 0 to 2)\n", true},
      {"GridKeep 3", with({{54, 3}}), {}, "    Option GridKeep = 3 not allowed (the programs take 0 to 2)\n", true},
      {"DenseOut 2", with({{57, 2}}), {}, "    Option DenseOut = 2 not allowed (the programs take 0 to 1)\n", true},
      {"Impulse -6", with({{2, -6}}), {}, "    Option Impulse = -6 not allowed (the programs take -5 or more)\n", true},
      {"PConst -1", with({{1, -1}}), {}, "    Option PConst. = -1 not allowed (the programs take 0 to 3)\n", true},
      {"Reduced 7", with({{10, 7}}), {}, "    Option Reduced = 7 not allowed (the programs take 0 to 2)\n", true},
      {"Vectori. 1", with({{19, 1}}), {},
       "    Option Vectori. = 1 not allowed (the programs take 0 (an option without effect in these programs: leave it "
       "out))\n",
       true},
      {"placeholder 47", with({{47, 1}}), {},
       "    Option ------- = 1 not allowed (the programs take 0 (a placeholder, no option))\n", true},
      // The counterflow rules of both programs (libpub/physchem/boundary.hpp), in the preprocessor's
      // words.
      {"counterflow v_in and J_in", with({{2, -2}, {5, 1}, {41, 1}, {45, 1}}), {},
       "0     ERROR - Counterflow boundary conditions v_inner 1 with J_inner 1 refused:\n"
       "      the inner mass flux and J are both given\n"
       "      Use v_inner 1 with J_outer 1 (J as PHI of the right boundary)\n"
       "    WRONG BOUNDARY CONDITIONS \n",
       true},
      {"counterflow v_out and J_out", with({{2, -2}, {5, 1}, {41, 1}, {42, 1}, {46, 1}}), {},
       "0     ERROR - Counterflow boundary conditions v_outer 1 with J_outer 1 refused:\n"
       "      the outer velocity and J are both given\n"
       "      Use v_inner 1 with J_outer 1 (J as PHI of the right boundary), or v_inner 1 with v_outer 1 (J found "
       "from the two velocities)\n"
       "    WRONG BOUNDARY CONDITIONS \n", true},
      {"counterflow without v_in", with({{2, -2}, {5, 1}, {46, 1}}), {},
       "0     ERROR - Counterflow boundary conditions InnerBou 1 without v_inner refused:\n"
       "      the inner nozzle needs its mass flux\n"
       "      Use v_inner 1 with the mass flux as v of the left boundary (kg/(m2 s))\n"
       "    WRONG BOUNDARY CONDITIONS \n", true},
      {"counterflow symmetry with G_in", with({{2, -2}, {43, 1}, {46, 1}}), {},
       "0     ERROR - Counterflow boundary conditions G_inner 1 at a symmetry plane (InnerBou 0) refused:\n"
       "      the symmetry takes a zero gradient of G\n"
       "      Use InnerBou 0 without G_inner, or InnerBou 1 for a nozzle\n"
       "    WRONG BOUNDARY CONDITIONS \n", true},
      {"counterflow at a sphere's centre with v_in 2", with({{2, -2}, {5, 1}, {41, 2}, {46, 1}}), sphere,
       "0     ERROR - Counterflow boundary conditions v_inner 2 at a symmetry plane (InnerBou 0) refused:\n"
       "      no flow enters at a symmetry plane\n"
       "      Use InnerBou 1 for an oscillating inflow\n"
       "    WRONG BOUNDARY CONDITIONS \n", true},
      {"counterflow without a condition for J", with({{2, -2}, {5, 1}, {41, 1}}), {},
       "0     ERROR - Counterflow boundary conditions J_outer 0 without v_outer refused:\n"
       "      J has no condition\n"
       "      Use v_inner 1 with J_outer 1 (J as PHI of the right boundary), or v_inner 1 with v_outer 1 (J found "
       "from the two velocities)\n"
       "    WRONG BOUNDARY CONDITIONS \n", true},
      {"counterflow held by the temperature between streams of one temperature",
       with({{2, -2}, {5, 1}, {41, 1}, {27, -1}}), {},
       "0     ERROR - Counterflow boundary conditions Fix -1 with both streams at one temperature refused:\n"
       "      the temperature marks no point to hold the flame at\n"
       "      Use Fix with the number of a species whose mass fraction differs between the streams (the fuel)\n"
       "    WRONG BOUNDARY CONDITIONS \n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("listing.txt");
    // The framed input error refuses the run file (status 3).
    EXPECT_EXIT(translate(c.raw, c.g), ::testing::ExitedWithCode(c.framed ? 3 : 0), "");
    std::string listing = testsupport::slurp("listing.txt");
    // Joining the two parts requires the frame to follow the message directly. The search still
    // allows other text ahead of them, such as a note.
    std::string want = std::string(c.message) + (c.framed ? runtest::kFramed : "");
    EXPECT_NE(listing.find(want), std::string::npos) << listing;
    if (!c.framed) {
      EXPECT_EQ(listing.find("ERROR IN -TQRINP-"), std::string::npos);
    }
  }
}


// Each pressure mode names the option that selects it, as a refusal quotes it: PConst. and its
// value, or Infinte 1 (which wins over PConst.).
TEST(PressureMode, TranslatedBothWays) {
  using tavrun::pressure_mode_of;
  using tavrun::pressure_option_of;
  namespace option = pub::option;
  // Goes from option to mode and back for each PConst. value, which works only if every value has
  // a mode of its own. The loop also needs the constants from kClosed to kSine to be consecutive
  // integers.
  for (int pconst = pub::pconst::kClosed; pconst <= pub::pconst::kSine; ++pconst) {
    SCOPED_TRACE(pconst);
    const tavrun::OptionGiven given = pressure_option_of(pressure_mode_of(pconst, pub::kOff));
    EXPECT_EQ(given.word, option::kPConst);
    EXPECT_EQ(given.value, pconst);
    // With Infinte on, the PConst. value is lost in the mode, so the way back must give Infinte 1
    // for every pass of the loop.
    const tavrun::OptionGiven infinite = pressure_option_of(pressure_mode_of(pconst, pub::kOn));
    EXPECT_EQ(infinite.word, option::kInfinte);
    EXPECT_EQ(infinite.value, pub::kOn);
  }
  // The round trip would still pass if two modes were exchanged in both directions. These checks
  // tie two of the options to their named modes.
  EXPECT_EQ(pressure_mode_of(pub::pconst::kClosed, pub::kOff), tavrun::pressure_mode::kClosed);
  EXPECT_EQ(pressure_mode_of(pub::pconst::kConstant, pub::kOff), tavrun::pressure_mode::kConstant);
}

}  // namespace
