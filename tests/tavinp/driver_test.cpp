/*
 * Runs the whole preprocessor, tavinp::tavinp(), in a temporary folder and checks its return
 * value, its listing and the run file fort.3. The fixture holds the four input files as strings; a
 * test edits them after reset() and before run(), which writes them out, makes the call and reads
 * the results back. The tables of broken input change one spot of a good case at a time and expect
 * a message, the ABNORMAL END banner and an untouched older run file. Further tests take the
 * example folders as input or start the built program for its exit status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"

namespace {

using testsupport::lines_of;
using testsupport::slurp;
using testsupport::spit;
using testsupport::trimmed;

// Brings a string to exactly n columns: a short one is filled with blanks, a long one is cut.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Left-justified name in 8 columns and a value right-justified in columns 10-19.
std::string entry(const std::string& name, const std::string& value) {
  // Makes 8 + 1 + 10 = 19 columns. The name is cut by pad if it is too long, but a value of more
  // than 10 characters is kept whole and would run past column 19.
  std::string v = value;
  if (v.size() < 10) v.insert(0, 10 - v.size(), ' ');
  return pad(name, 8) + ' ' + v + '\n';
}

// The same layout as entry() with a key of 4 columns, as the condition block has it: 4 + 1 + 10 =
// 15 columns, so NG with 11. has its point in column 15.
std::string cond(const std::string& key, const std::string& value) {
  std::string v = value;
  if (v.size() < 10) v.insert(0, 10 - v.size(), ' ');
  return pad(key, 4) + ' ' + v + '\n';
}

// Searched for as one piece, so the three lines have to follow each other directly on the listing.
const std::string kAbnormal =
    "      *******************************ABNORMAL END*******************************\n"
    "      *******************************ABNORMAL END*******************************\n"
    "      *******************************ABNORMAL END*******************************\n";

// Oxygen, nitrogen and argon without reactions.
const std::string kInertInp =
    "COMM  inert mixture of oxygen, nitrogen and argon\n"
    "**** comment line\n"
    "---- separator line\n"
    "OPTIONS\n"
    "Impuls  2 Energy  1 Output  0 \n"
    "END\n"
    "GAS PHASE SPECIES\n" +
    pad("O2", 8) + "*" + pad("N2", 9) + pad("AR", 8) + "+\n" +
    "END\n"
    "Left boundary\n" +
    entry("P", "1.0") + entry("T", "300.0") + entry("O2", "0.21") + entry("N2", "0.79") +
    "END\n"
    "Right boundary\n" +
    entry("P", "2.0") + entry("H(T0", "9.0E+05") + entry("N2", "3.0") + entry("AR", "1.0") +
    "END\n"
    "COND\n" +
    cond("GE", "0.") + cond("NG", "11.") + cond("RI", "0.") + cond("RO", "1.0E-2") + cond("TE", "1.0E-3") +
    cond("NT", "5.") + cond("STEP", "1.0E-6") + cond("VPLU", "0.5") + cond("NGK", "3.") + "END\n";

// A run file of an earlier run with a block the solver stored: every refused run leaves it whole.
const std::string kOldRunFile =
    ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :    0 -1\n<   \n>DATA\n> TIME (S)  1.000E-03\n<\n";

// A mechanism block without reactions and an empty collision block.
const std::string kEmptyMec = "**** no reactions\nMECHANISM\nEND\nCOLL\nEND\n";

// The members are public because the table of broken input changes them through a TavinpRun&. The
// test bodies are classes derived from this one, and protected members could not be reached from
// there through a reference to the base.
class TavinpRun : public testsupport::InTempDir {
 public:
  // Overriding SetUp replaces the one of the base class, so that one has to be called by name, and
  // first.
  void SetUp() override {
    InTempDir::SetUp();
    reset();
  }
  // Puts the good input texts back. Tests that run several cases call it before each one, since
  // the change made for the case before is still in the strings. The results need no reset, as
  // run() overwrites them.
  void reset() {
    thermo = slurp(RF_DATA_DIR "/THERMO");
    molnew = slurp(RF_DATA_DIR "/MOLNEW");
    inp = kInertInp;
    mec = kEmptyMec;
  }
  // Writes the input files, runs the preprocessor in-process and collects its output.
  void run() {
    spit("INP", inp);
    spit("MEC", mec);
    // An empty string stands for a missing file, not for an empty one. This works in a folder
    // where no earlier run has left a THERMO, one reason why the table of broken input gives each
    // case its own folder.
    if (!thermo.empty()) spit("THERMO", thermo);
    spit("MOLNEW", molnew);
    recio::open(units::kListing, "listing.txt");
    result = tavinp::tavinp();
    // Closed before the file is read, so that the listing is complete on disk.
    recio::close(units::kListing);
    listing = trimmed(slurp("listing.txt"));
    // After a refused run this is the file that was there before, which the tests compare with the
    // text they had put in place.
    runfile = slurp("fort.3");
  }

  std::string inp, mec, thermo, molnew;
  // Neither 1 (normal end) nor 0 (refused), so it cannot pass for a result before the first run().
  int result = -1;
  std::string listing, runfile;
};

// The record groups that this program writes itself (first line, options, species blocks,
// boundary states, conditions, flags, end line); the transport and mechanism groups between
// them are checked by the tests of their steps.
std::vector<std::string> frame(const std::vector<std::string>& all, int xe_lines) {
  // Walks once through the lines with i and either copies or skips up to the next marker: copy to
  // the first XE line, copy xe_lines lines of it, skip to the empty second species block, copy
  // that, skip to the first boundary state, copy the rest. Each step also stops at the end of the
  // list, so a file without a marker gives a shorter result and a failed comparison, not a read
  // past the end.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < all.size() && all[i].rfind(" XE  ", 0) != 0) out.push_back(all[i++]);
  // The number of lines depends on the case, as the XE values run over several records of 5: 3
  // species by 3 elements are 9 values, thus 2 lines.
  for (int k = 0; k < xe_lines && i < all.size(); ++k) out.push_back(all[i++]);
  while (i < all.size() && all[i] != "    0 SPECIES ") ++i;
  while (i < all.size() && all[i] != "    0  Elements") out.push_back(all[i++]);
  if (i < all.size()) out.push_back(all[i++]);
  while (i < all.size() && all[i].rfind(" T ,P ,X ", 0) != 0) ++i;
  while (i < all.size()) out.push_back(all[i++]);
  return out;
}

// Expected values: molar masses from the element table (O2 2 x 0.0159994 kg/mol, N2
// 2 x 0.0140067, AR 0.039948); left state 0.21 O2 + 0.79 N2 at 300 K and 1 bar (h from the NASA
// polynomials of the data base, 1907.58 J/kg); right state 0.75 N2 + 0.25 AR at 2 bar with
// h = 9.0E+05 J/kg, whose temperature (the root of h(T) = H, 1269.36 K) was computed
// independently; flags "*" 1, blank 0, "+" 2.
TEST_F(TavinpRun, GoldenRunFileOfAnInertCase) {
  // Some input values reach the run file in another form: pressures of 1.0 and 2.0 bar as
  // 1.0000E+05 and 2.0000E+05 Pa, and the right-hand amounts 3.0 N2 and 1.0 AR divided by their
  // sum 4 as 0.75 and 0.25. RS is not given, so RSTEP repeats STEP, 1.0000E-06.
  run();
  ASSERT_EQ(result, 1) << listing;
  const std::vector<std::string> expected = {
      ">INPUT DATA FROM PROGRAM TAVINP",
      " OPTIONS :    0  2  1  0  0  0  0  0  0  0  0  0  0  0  0  1  0  0  0  0",
      " OPTIONS :    0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0",
      " OPTIONS :    0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0",
      "    3 SPECIES ",
      "    3  Elements",
      " NSYMB      O2        N2        AR        ",
      " XMOL        3.1998800000000E-02  2.8013400000000E-02  3.9948000000000E-02 ",
      " SYME       O         N         AR        ",
      " EMOL        1.5999400000000E-02  1.4006700000000E-02  3.9948000000000E-02 ",
      " XE          1.0000000000000E+00  0.0000000000000E+00  0.0000000000000E+00  0.0000000000000E+00  "
      "1.0000000000000E+00 ",
      " 0.0000000000000E+00  0.0000000000000E+00  0.0000000000000E+00  1.0000000000000E+00 ",
      "    0 SPECIES ",
      "    0  Elements",
      " T ,P ,X     3.0000E+02  1.9076E+03  1.0000E+05  2.1000E-01  7.9000E-01 ",
      " 0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
      " 0.0000E+00  0.0000E+00 ",
      " T ,P ,X     1.2694E+03  9.0000E+05  2.0000E+05  0.0000E+00  7.5000E-01 ",
      " 2.5000E-01  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
      " 0.0000E+00  0.0000E+00 ",
      "   11 GRIDP.      3",
      "    0 GEOMETRY",
      "INNER AND OUTER RADIUS  0.0000E+00  1.0000E-02  0.0000E+00  5.0000E-01 ",
      "T0,TEND,NTSTEPS, NMAX   0.0000E+00  1.0000E-03  5.0000E+00  1.0000E+30 ",
      "SOURCE ENE,WIDTH,T,GRA  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
      "STEP,ATOL,RTOL,RSTEP    1.0000E-06  1.0000E-10  1.0000E-03  1.0000E-06 ",
      "AM,SIG,RM,ALPHA         0.0000E+00  1.0000E+00  0.0000E+00  0.0000E+00 ",
      "TSOP,MSTOP,ART,RB       1.0000E+30  1.0000E+30  3.0000E+00  1.0000E+30 ",
      "WFR,WFP,WFU,WFT         0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
      " Spec. Flags     1  0  2",
      "<   ",
  };
  EXPECT_EQ(frame(lines_of(runfile), 2), expected) << runfile;
  EXPECT_EQ(runfile.back(), '\n');
  EXPECT_EQ(listing.find("ABNORMAL END"), std::string::npos);
  // The same records appear on the listing.
  EXPECT_NE(listing.find(" T ,P ,X     1.2694E+03  9.0000E+05  2.0000E+05  0.0000E+00  7.5000E-01\n"),
            std::string::npos);
  // Comment and separator lines never reach the copy; every copied line has 80 columns.
  const auto copy = lines_of(slurp("fort.10"));
  // Two lines fewer than INP: the one starting with **** and the one starting with ----. The COMM
  // line is no comment in this sense and stays as the first record of the copy.
  ASSERT_EQ(copy.size(), lines_of(inp).size() - 2);
  EXPECT_EQ(copy[0], pad("COMM  inert mixture of oxygen, nitrogen and argon", 80));
  EXPECT_EQ(copy[1], pad("OPTIONS", 80));
  // The copy of MEC follows the same rules: its **** line is gone and the other four lines are
  // filled to 80 columns.
  EXPECT_EQ(lines_of(slurp("fort.11")),
            std::vector<std::string>({pad("MECHANISM", 80), pad("END", 80), pad("COLL", 80), pad("END", 80)}));
}

TEST_F(TavinpRun, RewritesTheRunFileFromItsFirstLine) {
  // The old contents are there so that leftovers would show. A rewrite that did not cut the file
  // would leave x characters and the >DATA line behind the new records, and the same goes for the
  // # characters in the copy on fort.10.
  spit("fort.3", std::string(5000, 'x') + "\n>DATA\n");
  spit("fort.10", std::string(3000, '#') + "\n");
  run();
  ASSERT_EQ(result, 1);
  EXPECT_EQ(runfile.rfind(">INPUT DATA FROM PROGRAM TAVINP\n", 0), 0u);
  EXPECT_EQ(runfile.find('x'), std::string::npos);
  EXPECT_EQ(runfile.find(">DATA"), std::string::npos);
  EXPECT_EQ(slurp("fort.10").find('#'), std::string::npos);
}

TEST_F(TavinpRun, BrokenInputTable) {
  struct Case {
    const char* what;
    // Gets the fixture as an argument and edits its input strings. It is called after reset(), so
    // it starts from the good case.
    std::function<void(TavinpRun&)> change;
    std::string message;
  };
  // Changes the first place where the text occurs. The ASSERT leaves only this lambda, not the
  // test, but it marks the test as failed when a text to be replaced is no longer in the input, so
  // a change of kInertInp cannot silently empty a case.
  auto replace = [](std::string& s, const std::string& from, const std::string& to) {
    std::size_t p = s.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    s.replace(p, from.size(), to);
  };
  std::string many = "GAS PHASE SPECIES\n";
  // Names take 9 columns (8 and one for the flag) and a line ends after every seventh, so no line
  // is longer than 63 columns and the 80-column limit stays out of play. The 200 names are one
  // more than the 199 there is room for.
  for (int i = 1; i <= 200; ++i) many += pad(std::string("X") + std::to_string(i), 9) + (i % 7 ? "" : "\n");
  many += "\nEND\n";
  // Gas species as in the inert case, then 31 surface species: more than the solver holds.
  std::string surface = "\nEND\nSurface species\n";
  // 31 names, one above the 30 the solver holds. The text starts with END because it takes the
  // place of the END card that closed the gas species.
  for (int i = 1; i <= 31; ++i) surface += pad(std::string("S") + std::to_string(i), 9) + (i % 7 ? "" : "\n");
  surface += "\nEND\n";
  // A data base entry for AR, four cards long, with CU as its element. It is put in front of the
  // last END of THERMO, behind the AR entry already there, and the cases expect this later one to
  // count.
  const std::string unknown_element =
      pad("AR", 24) + pad("CU  1", 22) + "  300.000  5000.000 1000.00      1\n" +
      " 2.50000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
      "-7.45375000E+02 4.36600000E+00 2.50000000E+00 0.00000000E+00 0.00000000E+00    3\n"
      " 0.00000000E+00 0.00000000E+00-7.45375000E+02 4.36600000E+00                   4\n";
  std::string no_elements = unknown_element;
  // Offset 24 is where the 24-column name field ends, so the five characters blanked are "CU  1",
  // and the entry is left without an element.
  no_elements.replace(24, 5, "     ");

  const std::vector<Case> cases = {
      {"no option block", [&](TavinpRun& t) { replace(t.inp, "OPTIONS\nImpuls  2 Energy  1 Output  0 \nEND\n", ""); },
       "1     ERROR - Wrong heading of options : GAS PHAS...\n"},
      {"unknown option", [&](TavinpRun& t) { replace(t.inp, "Output  0", "Foobar  1"); },
       "1     ERROR - Option Foobar  1 is incorrect\n"},
      {"unreadable option value", [&](TavinpRun& t) { replace(t.inp, "Output  0", "Output  x"); },
       "0     ERROR - Data not readable on unit 10 (fort.10), record     3\n"},
      {"end of file in the option block", [&](TavinpRun& t) { t.inp = "OPTIONS\nImpuls  2 Energy  1 Output  0 \n"; },
       "0     ERROR - End of file on unit 10 (fort.10) after record     2\n"},
      {"no gas-phase species list", [&](TavinpRun& t) { replace(t.inp, "GAS PHASE SPECIES", "GASPHASE SPECIES"); },
       "1     ERROR - In species input: No heading, no end card, or missing data\n"},
      {"too many species",
       [&](TavinpRun& t) {
         replace(t.inp, "GAS PHASE SPECIES\n" + pad("O2", 8) + "*" + pad("N2", 9) + pad("AR", 8) + "+\nEND\n", many);
       },
       "0  ERROR in GENSYM - Too many species: NS( 200) > NSMAX( 199)\n"
       "   The list names   200 species; room for 199\n"},
      {"more surface species than the solver holds",
       [&](TavinpRun& t) { replace(t.inp, pad("AR", 8) + "+\nEND\n", pad("AR", 8) + "+" + surface); },
       "1     ERROR -   31 surface species: the solver holds 30\n"},
      {"species missing from THERMO", [&](TavinpRun& t) { replace(t.inp, pad("N2", 9), pad("NX2", 9)); },
       "1     ERROR - Species NX2      not found in thermochemical database\n"},
      {"no THERMO file", [&](TavinpRun& t) { t.thermo.clear(); },
       "1     ERROR - Species O2       not found in thermochemical database\n"},
      {"species without elements", [&](TavinpRun& t) { t.thermo.insert(t.thermo.rfind(" END"), no_elements); },
       " ERROR: No element composition defined for species no.   3.\n"},
      {"unknown element", [&](TavinpRun& t) { t.thermo.insert(t.thermo.rfind(" END"), unknown_element); },
       "0ERROR: element CU not found in elements list\n"},
      {"no left block", [&](TavinpRun& t) { replace(t.inp, "Left boundary", "Links"); },
       "      WARNING - No composition specified\n"},
      {"all-zero boundary fractions",
       [&](TavinpRun& t) { replace(t.inp, entry("O2", "0.21") + entry("N2", "0.79"), entry("O2", "0.")); },
       "      ERROR - All gas-phase mole fractions are 0\n"},
      {"temperature and enthalpy", [&](TavinpRun& t) { replace(t.inp, entry("P", "2.0"), entry("T", "300.")); },
       "1     ERROR - Initial P or V not specified\n      ERROR - Wrong operation of CHICON in the block Right boundary\n"},
      {"unreadable boundary value", [&](TavinpRun& t) { replace(t.inp, "   300.0\n", "   3O0.0\n"); },
       "0     ERROR - Data not readable on unit 10 (fort.10), record    10\n"},
      {"end of file in a boundary block",
       [&](TavinpRun& t) {
         // Ends the input after the pressure of the right boundary, which is record 15 of the
         // copy.
         t.inp = t.inp.substr(0, t.inp.find("Right boundary")) + "Right boundary\n" + entry("P", "1.");
       },
       "0     ERROR - End of file on unit 10 (fort.10) after record    15\n"},
      {"no conditions", [&](TavinpRun& t) { replace(t.inp, "COND\n", "CONT\n"); },
       "1      No Heading for conditions found: "},
      {"missing condition", [&](TavinpRun& t) { replace(t.inp, cond("NT", "5."), ""); },
       "     DATA ON FLAME CONDITIONS INCOMPLETE: NOT GIVEN NT\n"},
      {"unreadable condition", [&](TavinpRun& t) { replace(t.inp, cond("NG", "11."), cond("NG", "1l.")); },
       "0     ERROR - Data not readable on unit 10 (fort.10), record    22\n      NG          1l.\n"},
      {"end of file in the conditions", [&](TavinpRun& t) { t.inp = t.inp.substr(0, t.inp.rfind("END\n")); },
       "0     ERROR - End of file on unit 10 (fort.10) after record    29\n"},
      {"line longer than 80 columns in INP",
       [&](TavinpRun& t) { replace(t.inp, "**** comment line", "COMM " + std::string(76, 'c') + "!"); },
       "0     ERROR - DEFECT INPUT ON UNIT   2\n      LINE     2 IS LONGER THAN 80 COLUMNS\n"},
      {"line longer than 80 columns in MEC", [&](TavinpRun& t) { t.mec += std::string(81, 'm') + "\n"; },
       "0     ERROR - DEFECT INPUT ON UNIT   4\n      LINE     6 IS LONGER THAN 80 COLUMNS\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case in a folder of its own.
    const std::filesystem::path sub = dir() / ("case" + std::to_string(++n));
    // In a new folder neither THERMO nor a run file or listing of the case before can be found.
    std::filesystem::create_directory(sub);
    std::filesystem::current_path(sub);
    reset();
    // The order matters: reset() would undo the change if it came later, and run() writes the
    // strings as they are at that moment.
    c.change(*this);
    spit("fort.3", kOldRunFile);
    run();
    EXPECT_EQ(result, 0) << c.what;
    // A search and not an equality, since the steps before the fault have already written to the
    // listing.
    EXPECT_NE(listing.find(c.message), std::string::npos) << c.what << "\n" << listing;
    EXPECT_NE(listing.find(kAbnormal), std::string::npos) << c.what;
    // An earlier run file may hold a solution the solver stored behind its >DATA line, so a
    // refused run must not touch it.
    EXPECT_EQ(runfile, kOldRunFile) << c.what;
    std::filesystem::current_path(dir());
  }
}

// The option block is read to its end; the run file of the refused run is not written.
TEST_F(TavinpRun, UnknownOptionLeavesTheRunFile) {
  // Both texts have 9 characters, so the columns of the option line stay as they were and only the
  // word is wrong.
  inp.replace(inp.find("Output  0"), 9, "Foobar  1");
  spit("fort.3", kOldRunFile);
  run();
  EXPECT_EQ(result, 0);
  EXPECT_NE(listing.find("ERROR - Option Foobar  1 is incorrect"), std::string::npos) << listing;
  EXPECT_EQ(runfile, kOldRunFile);
}

TEST_F(TavinpRun, TrailingBlanksPastColumn80AreNoLongerLine) {
  // The line has 117 columns, of which the last 100 are blank. It starts with COMM and is
  // therefore kept, so it does go through the length check, unlike a line starting with ****.
  inp.replace(inp.find("**** comment line"), 17, "COMM comment line" + std::string(100, ' '));
  run();
  EXPECT_EQ(result, 1) << listing;
}

TEST_F(TavinpRun, LongCommentLinesAreDroppedWhole) {
  // 105 columns without a closing blank, in a line that starts with ****. It passes only because
  // such lines are dropped before their length is looked at; the next line tries the same with
  // ---- in MEC.
  inp.replace(inp.find("**** comment line"), 17, "**** " + std::string(100, 'c'));
  mec = "---- " + std::string(100, '-') + "\n" + mec;
  run();
  EXPECT_EQ(result, 1) << listing;
}

// Flags are written 20 to a line, so 101 species need 5 full lines and a sixth with a single flag,
// the smallest case that shows whether a short last line is written properly.
TEST_F(TavinpRun, FlagLinesOfManySpecies) {
  // 101 species S1..S101 of hydrogen atoms with molecular data of their own.
  thermo.clear();
  molnew.clear();
  std::string list = "GAS PHASE SPECIES\n";
  for (int i = 1; i <= 101; ++i) {
    const std::string name = std::string("S") + std::to_string(i);
    // The name fills the first 24 columns and the element follows: one H atom per species, with
    // the same coefficients for all of them.
    thermo += pad(name, 24) + pad("H   1", 22) + "  200.000  5000.000 1000.00      1\n" +
              " 2.50000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
              " 2.54736600E+04-4.46682850E-01 2.50000000E+00 0.00000000E+00 0.00000000E+00    3\n"
              " 0.00000000E+00 0.00000000E+00 2.54736600E+04-4.46682914E-01                   4\n";
    molnew += pad(name, 8) + " 0     1.008   145.000     2.050     0.000     0.000     0.000\n";
    // The flag stands in column 9, directly behind the name. Every fourth species gets $, which
    // the run file shows as 4.
    list += pad(name, 8) + (i % 4 == 0 ? "$" : " ");
    if (i % 7 == 0) list += "\n";
  }
  list += "\nEND\n";
  // The replaced part reaches up to the left boundary, so the old END card goes too; the new list
  // brings its own.
  inp.replace(inp.find("GAS PHASE SPECIES"), inp.find("Left boundary") - inp.find("GAS PHASE SPECIES"), list);
  // The boundary states must name species of the new list. The lengths added up here rely on the
  // entries standing directly behind each other in kInertInp.
  inp.replace(inp.find(entry("O2", "0.21")), entry("O2", "0.21").size() + entry("N2", "0.79").size(),
              entry("S1", "1."));
  inp.replace(inp.find(entry("H(T0", "9.0E+05")),
              entry("H(T0", "9.0E+05").size() + entry("N2", "3.0").size() + entry("AR", "1.0").size(),
              entry("T", "1000.") + entry("S101", "1."));
  run();
  ASSERT_EQ(result, 1) << listing;
  std::vector<std::string> flags;
  for (const auto& l : lines_of(runfile))
    if (l.rfind(" Spec. Flags", 0) == 0) flags.push_back(l);
  ASSERT_EQ(flags.size(), 6u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(flags[i], " Spec. Flags     0  0  0  4  0  0  0  4  0  0  0  4  0  0  0  4  0  0  0  4");
  // Species 101 is not a multiple of 4, so its flag is 0.
  EXPECT_EQ(flags[5], " Spec. Flags     0");
  const auto all = lines_of(runfile);
  EXPECT_EQ(all.back(), "<   ");
  EXPECT_EQ(all[all.size() - 2], flags[5]);
}

TEST_F(TavinpRun, HydrogenAirFlameExample) {
  const std::filesystem::path ex = std::filesystem::path(RF_DATA_DIR) / ".." / "h2-air-flame";
  // The files are copied and the call is made here rather than through run(), which would write
  // the inert case over them.
  for (const char* f : {"INP", "MEC", "MOLNEW", "THERMO"}) std::filesystem::copy_file(ex / f, f);
  recio::open(units::kListing, "listing.txt");
  result = tavinp::tavinp();
  recio::close(units::kListing);
  listing = trimmed(slurp("listing.txt"));
  runfile = slurp("fort.3");
  ASSERT_EQ(result, 1) << listing;
  EXPECT_EQ(listing.find("ABNORMAL END"), std::string::npos);
  const auto all = lines_of(runfile);
  EXPECT_EQ(all.front(), ">INPUT DATA FROM PROGRAM TAVINP");
  EXPECT_EQ(all.back(), "<   ");
  EXPECT_NE(runfile.find("   10 SPECIES \n    4  Elements\n"), std::string::npos);
  // Stoichiometric unburnt mixture: 2 H2 + O2 + 3.76 N2 at 298 K and 1 bar.
  EXPECT_NE(runfile.find(" T ,P ,X     2.9800E+02"), std::string::npos);
  // The amounts add up to 2 + 1 + 3.76 = 6.76, so H2 has 2 / 6.76 = 0.29586 and O2 1 / 6.76 =
  // 0.14793.
  EXPECT_NE(runfile.find("2.9586E-01  1.4793E-01 \n"), std::string::npos);
  EXPECT_NE(runfile.find(" Spec. Flags     0  0  0  0  0  0  0  0  0  0\n<   \n"), std::string::npos);
}

// Every example's listing prints its numbers in their formats: no field too narrow for its value
// (a run of "*"), and every number with an exponent in the form d.dd...E+xx (a scale factor other
// than 1P gives "000.E+00" or "10.0E-03").
TEST_F(TavinpRun, EveryExampleListsItsNumbersInTheirFormats) {
  namespace fs = std::filesystem;
  const fs::path examples = fs::path(RF_DATA_DIR) / "..";
  // The group holds the digits in front of the exponent letter, and the second expression asks for
  // exactly one digit before the point and at least one after it. For 10.0E-03 the group is 10.0,
  // which does not match.
  const std::regex exponent(R"(([-+]?[0-9]*\.[0-9]*)[EeDd][-+][0-9]+)");
  const std::regex mantissa(R"([-+]?[0-9]\.[0-9]+)");
  int checked = 0;
  for (const auto& dir : fs::directory_iterator(examples)) {
    // Folders without an INP are no examples; the check also passes over plain files beside them.
    if (!fs::exists(dir.path() / "INP")) continue;
    const fs::path here = fs::current_path();
    const fs::path work = here / dir.path().filename();
    fs::create_directory(work);
    // The example runs on a copy, so that its listing and run file are not written into the data
    // folder.
    for (const auto& f : fs::directory_iterator(dir.path())) fs::copy_file(f.path(), work / f.path().filename());
    fs::current_path(work);
    recio::open(units::kListing, "listing.txt");
    const int ok = tavinp::tavinp();
    recio::close(units::kListing);
    const std::string text = slurp("listing.txt");
    // Back to the temporary folder before the ASSERT, which would otherwise leave the test with
    // the example's folder as the current one.
    fs::current_path(here);
    const std::string name = dir.path().filename().string();
    ASSERT_EQ(ok, 1) << name;
    ++checked;
    for (const std::string& l : lines_of(text)) {
      std::istringstream words(l);
      std::string word;
      if (!(words >> word) || word.rfind("****", 0) == 0) continue;  // blank, or a banner
      // The first word has already been read by the test for a banner, hence a loop that checks
      // before it reads on.
      do {
        EXPECT_NE(word.find_first_not_of('*'), std::string::npos) << name << ": a field too narrow: " << l;
      } while (words >> word);
      for (std::sregex_iterator m(l.begin(), l.end(), exponent), end; m != end; ++m)
        EXPECT_TRUE(std::regex_match((*m)[1].str(), mantissa)) << name << ": " << m->str() << " in: " << l;
    }
  }
  // Guards against a test that passes because it found nothing to look at.
  EXPECT_GE(checked, 6);
}

// The program ends with exit status 0 after its normal end, 3 after ABNORMAL END.
TEST_F(TavinpRun, ProgramExitStatus) {
  const std::string exe = RF_BIN_DIR "/tavinp/tavinp";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "program not built: " << exe;
  for (bool broken : {false, true}) {
    inp = kInertInp;
    // The input files of the normal run are written first and then replaced by the broken ones in
    // the same folder; INP is the one that differs.
    if (broken) inp.replace(inp.find("Output  0"), 9, "Foobar  1");
    spit("INP", inp);
    spit("MEC", mec);
    spit("THERMO", thermo);
    spit("MOLNEW", molnew);
    // The program runs through a shell, as its output has to be redirected to files. The value
    // returned is a wait status and not the exit code, so it has to be taken apart with WIFEXITED
    // and WEXITSTATUS.
    const int status = std::system((exe + " > out.txt 2> err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), broken ? recio::kExitRefused : recio::kExitNormal);
    const std::string out = slurp("out.txt");
    EXPECT_EQ(out.rfind("1\n ****", 0), 0u);
    // Compares two truth values: the banner must be there for the broken input and absent for the
    // good one.
    EXPECT_EQ(out.find("ABNORMAL END") != std::string::npos, broken);
  }
}

}  // namespace

namespace {

// Runs with the surface conditions, the particle section or the two-dimensional rewrite complete
// normally once their input blocks are there.
TEST_F(TavinpRun, SurfaceParticleAndTwoDimensionalRunsComplete) {
  struct Case {
    const char* card;
    std::string blocks;
    std::string record;  // a line of the run file that only this step writes
  };
  const std::vector<Case> cases = {
      {"Solid   1 ", "Surface species\nEND\nSURFACE COND\nTW       300.\nEND\n", "TW      : 3.0000E+02\n"},
      {"Impuls -5 T_in    4 ", "PART\nNRGP      5\nPASPECIES\nH2O(L)\nEND\nPARi\nEND\n", ">PARTICLE DATA FROM THERMLIQ\n"},
      {"FLA2D   1 ", "2DOP\nSTORE   1\nEND\n2DIN\nTMAX 2000.\nEND\n", "DUMMY,TMAX,HMAX,REDF    0.0000E+00  2.0000E+03"},
  };
  // The liquid data that the droplet case needs for H2O(L). The file is written once, since
  // reset() and run() leave it alone.
  spit("THERMLIQ",
       "H2O(L)\n"
       " 1.8015E-02  1.0000E-03  5.6000E-01  3.4000E-01  2.2064E+07  6.4710E+02\n"
       " 3.7315E+02 -7.7645E+00  1.4584E+00 -2.7758E+00 -1.2330E+00  2.7637E+05\n"
       "-2.0901E+03  8.1250E+00 -1.4116E-02  2.5000E-05  1.1000E+00  2.2000E+00\n"
       " 3.3000E+00  2.0000E+01  2.1000E+01  2.2000E+01  2.3000E+01  2.4000E+01\n");
  for (const auto& c : cases) {
    reset();
    // A card that names the flow takes the place of the inert run's (a droplet takes the temperature form).
    if (std::string(c.card).find("Impuls") != std::string::npos) inp.replace(inp.find("Impuls  2 Energy  1 "), 20, "");
    // Option fields are 10 columns wide, blank included, so the card goes directly behind the
    // Output field and has to keep that width itself.
    inp.replace(inp.find("Output  0 "), 10, std::string("Output  0 ") + c.card);
    // The blocks go behind the END of the conditions, the last block of the inert input.
    inp += c.blocks;
    run();
    EXPECT_EQ(result, 1) << c.card << "\n" << listing;
    EXPECT_EQ(listing.find("ABNORMAL END"), std::string::npos) << c.card;
    EXPECT_NE(runfile.find(c.record), std::string::npos) << c.card << "\n" << runfile;
  }
}

}  // namespace

namespace {

// One reaction card: five fields with their separators, then A, b and E right-aligned in their columns.
std::string mec_card(const std::array<const char*, 10>& fs, const std::string& a = "1.000E+10",
                     const std::string& b = "", const std::string& e = "") {
  // Lays out 5 x 9 = 45 columns of names and separators, then A in 10, b in 7 and E in 10 columns,
  // 72 in all. The values must not be longer than their fields: the blanks are counted with
  // unsigned numbers, and a negative count would wrap to a huge one.
  std::string s;
  for (int k = 0; k < 5; ++k) s += pad(fs[2 * k], 8) + pad(fs[2 * k + 1], 1);
  return s + std::string(10 - a.size(), ' ') + a + std::string(7 - b.size(), ' ') + b +
         std::string(10 - e.size(), ' ') + e + "\n";
}

// Broken mechanism files end the run with their message and ABNORMAL END, before the end line.
TEST_F(TavinpRun, BrokenMechanismTable) {
  // A reaction that changes nothing but is formed correctly, so a case that uses it fails for its
  // own fault and not for the card.
  const std::string good = mec_card({"O2", "+", "AR", ">", "O2", "+", "AR", " ", "", " "});
  const std::string coll = "COLL\nEND\n";
  struct Case {
    const char* what;
    std::string mec;
    std::string message;
  };
  // The faults are of several kinds. Lower-case end is no end card but is read as a reaction with
  // an unknown species. The card with four educts also fills the number fields completely:
  // 1.2345E+67 takes all 10 columns, -9.8765 all 7 and -123456.78 all 10. The count of 11 complex
  // reactions is one above the 10 there is room for.
  const std::vector<Case> cases = {
      {"no mechanism block", coll, "1      no mechanism available (string \"MECH\" not found)\n"},
      {"no end card", "MECHANISM\n" + good, "0     ERROR - END OF FILE: END CARD OF THE MECHANISM BLOCK MISSING\n"},
      {"lower-case end card", "MECHANISM\n" + good + "end\n" + coll,
       "0     UNKNOWN SPECIES -end     -IN THE FOLLOWING REACTION\n"},
      {"four educts on a card with every column filled",
       "MECHANISM\n" +
           mec_card({"O2", "+", "N2", "+", "AR", "+", "O2", "=", "N2", "*"}, "1.2345E+67", "-9.8765", "-123456.78") +
           coll,
       "1     MORE THAN 3 EDUCTS IN THE FOLLOWING REACTION:\n"},
      {"fall-off card with one \"#\" line",
       "MECHANISM\n" + mec_card({"O2", "+", "AR", "+", "M", ">", "O2", "+", "AR", "+"}) +
           "#      1.000E+13    0.50        2.00\nEND\n" + coll,
       "1     Error in input of falloff rate coefficients\n"},
      {"third body on one side", "MECHANISM\n" + mec_card({"O2", "+", "AR", "+", "M", ">", "O2", "+", "AR", " "}) +
                                     "END\n" + coll,
       "1     THIRD BODIES NOT BALANCED IN REACTION   1\n"},
      {"sticking coefficient 2", "MECHANISM\nSTIC\n" + mec_card({"O2", "+", "AR", ">", "O2", "+", "AR", " ", "", " "},
                                                               "2.0") +
                                     "END\n" + coll,
       "0     ERROR - STICKING COEFFICIENT 2 IN THE FOLLOWING REACTION\n"},
      {"reversible relaxation card",
       "MECHANISM\n" + mec_card({"O2", "+", "AR", "=", "O2", "+", "AR", " ", "", " "}) +
           "@      2.000E+00    1.50       30.00\nEND\n" + coll,
       " REVERSE REACTION NOT ALLOWED FOR IARRH=4\n"},
      {"no collision block", "MECHANISM\n" + good + "END\n", "1ERROR: heading for collision efficiencies missing\n"},
      {"collision block naming a third body not in use", "MECHANISM\n" + good + "END\nCOLL\nM''      O2\n         2.0\nEND\n",
       "1     ERROR: wrong symbol of third body : M''\n"},
      {"third body used but not defined",
       "MECHANISM\n" + mec_card({"O2", "+", "M'", ">", "O2", "+", "M'", " ", "", " "}) + "END\n" + coll,
       "1     ERROR: M'       referenced in mechanism, but not defined\n"},
      {"too many complex reactions", "MECHANISM\n" + good + "END\n" + coll + "COMP\n  11\n",
       " Too many complex reactions, NBRUT ( 11 ) > MNCRE ( 10 )\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::filesystem::path sub = dir() / ("mec" + std::to_string(++n));
    std::filesystem::create_directory(sub);
    std::filesystem::current_path(sub);
    reset();
    // Only MEC changes; the other input files are those of the good case.
    mec = c.mec;
    spit("fort.3", kOldRunFile);
    run();
    EXPECT_EQ(result, 0) << c.what;
    const auto at = listing.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << listing;
    // The search starts at the message, so the banner has to come after it. If the message is
    // missing, at is npos and this check fails as well.
    EXPECT_NE(listing.find(kAbnormal, at), std::string::npos) << c.what;
    // The run gets as far as the mechanism before it is refused, and even then the earlier run
    // file must be whole.
    EXPECT_EQ(runfile, kOldRunFile) << c.what;
    std::filesystem::current_path(dir());
  }
}

}  // namespace
