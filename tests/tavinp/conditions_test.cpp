/*
 * Feeds condition blocks to tavinp::inicon and compares what comes back: the ierr code, the text
 * of the listing and the records of the run file. The fixture's run() writes the block to fort.10,
 * opens the listing and unit 3, makes the call, closes the units and keeps both texts as strings
 * for the checks. Accepted blocks are compared record by record or by the parts that matter;
 * refused ones must give ierr 0, their message and an empty run file. One test without the fixture
 * covers tavinp::whole, the conversion from real to whole numbers.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "physchem/option_words.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tavinp2.hpp"
#include "testdir.hpp"

namespace {

using testsupport::trimmed;

using testsupport::slurp;
using testsupport::spit;

// One condition line: keyword in columns 1-4, value in columns 6-15.
std::string line(const std::string& key, const std::string& value) {
  // The result has 15 columns for a key of up to 4 and a value of up to 10 characters: GE with 0.
  // becomes the key, 3 blanks, 8 more blanks and the value. Nothing is cut, so a longer key would
  // push the value out of its columns.
  std::string k = key;
  if (k.size() < 4) k.resize(4, ' ');
  std::string v = value;
  if (v.size() < 10) v.insert(0, 10 - v.size(), ' ');
  return k + ' ' + v + '\n';
}

// The six conditions that inicon insists on. Behind a single heading line they are records 2 to 7,
// so a line added after them is record 8, a number that several expected messages contain. The
// values matter too: RO 0.02 is listed as 2.000 cm, and TE is 1.0E-3 s.
const std::string required = line("GE", "0.") + line("NG", "101.") + line("RI", "0.") + line("RO", "0.02") +
                             line("TE", "1.0E-3") + line("NT", "5.");

// Keeps the outcome of the latest run() in its members, so a test can call run() repeatedly and
// check each result before the next call replaces it.
class IniconTest : public testsupport::InTempDir {
 protected:
  void run(const std::string& inp, std::array<int, 60> opts = {}) {
    iopt = opts;
    // Has to be on disk before the call: unit 10 is not opened here, and inicon finds its input
    // under the name fort.10.
    spit("fort.10", inp);
    recio::open(units::kListing, "listing.txt");
    // Replace drops what an earlier run() of the same test wrote. The grid error table needs this:
    // its accepted cases come first, and the refused ones after them must show an empty run file.
    recio::open(3, "fort.3", recio::OpenStatus::Replace);
    tavinp::inicon(iopt.data(), 10, 6, 3, cond.data(), ierr);
    // The units are closed before the files are read back, so that everything written has reached
    // them, and so that the next run() starts again from the first record.
    recio::close(10);
    recio::close(3);
    recio::close(units::kListing);
    // Only the listing is trimmed. The run file is kept as written, because the blank that closes
    // many of its records is part of what the tests expect.
    listing = trimmed(slurp("listing.txt"));
    runfile = slurp("fort.3");
  }
  // Cuts the run file at its newlines: p is the start of a line and q its end, so "a\nb\n" gives a
  // and b. Text after the last newline is left out, and an empty run file gives an empty vector,
  // so callers check ierr or the size before they index.
  std::vector<std::string> records() const {
    std::vector<std::string> out;
    std::size_t p = 0, q;
    while ((q = runfile.find('\n', p)) != std::string::npos) {
      out.push_back(runfile.substr(p, q - p));
      p = q + 1;
    }
    return out;
  }
  std::array<int, 60> iopt{};
  std::array<double, pub::kConditionCount> cond{};
  // Neither of the codes the tests expect (1 accepted, 0 refused), so a first call that did not
  // set it would be noticed.
  int ierr = -1;
  std::string listing, runfile;
};

// The block stands behind an option block and is headed Conditions, where the other tests start
// directly with COND; both forms have to be found.
TEST_F(IniconTest, RequiredConditionsOnlyGiveTheDefaults) {
  run("OPTIONS\nEND\nConditions\n" + required + "END\n");
  ASSERT_EQ(ierr, 1) << listing;
  // One string for the whole file, so the number of records, their order and their closing blanks
  // all count. Conditions left out appear with their defaults, among them 1.0E-10 for ATOL, 3 for
  // ART and 1.0E+30 for NMAX.
  EXPECT_EQ(runfile,
            "  101 GRIDP.      0\n"
            "    0 GEOMETRY\n"
            "INNER AND OUTER RADIUS  0.0000E+00  2.0000E-02  0.0000E+00  0.0000E+00 \n"
            "T0,TEND,NTSTEPS, NMAX   0.0000E+00  1.0000E-03  5.0000E+00  1.0000E+30 \n"
            "SOURCE ENE,WIDTH,T,GRA  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 \n"
            "STEP,ATOL,RTOL,RSTEP    0.0000E+00  1.0000E-10  1.0000E-03  0.0000E+00 \n"
            "AM,SIG,RM,ALPHA         0.0000E+00  1.0000E+00  0.0000E+00  0.0000E+00 \n"
            "TSOP,MSTOP,ART,RB       1.0000E+30  1.0000E+30  3.0000E+00  1.0000E+30 \n"
            "WFR,WFP,WFU,WFT         0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 \n");
  EXPECT_EQ(listing,
            " Ri  =    0.000 cm   Ro  =    2.000 cm   Ng  =      101      geometry: slab\n"
            " TSTA  0.00E+00 s    TE    1.00E-03 s    NT           5      Nmax  1.00E+30\n"
            " step= 0.00E+00 s    rst = 0.00E+00 s    aTol= 1.00E-10      rTol= 1.00E-03\n"
            " SE  = 0.00E+00 J,m  SW  =    0.000 mm   ST  = 0.00E+00 ms\n");
}

// Keywords are taken in either case, and the later of two lines wins: nmax 40 is followed by NMAX
// 50, and 5.0000E+01 is written. STEPX has its X in column 5, outside the keyword, and is read as
// STEP. RS is not given, so RSTEP takes the value of STEP, 1.0000E-06.
TEST_F(IniconTest, GivenValuesCaseAndListingLines) {
  std::array<int, 60> opts{};
  opts[7] = 1;  // Profiles
  run("COND\n" + required + "****  comment\n" + "STEPX    1.0E-6\n" + line("nmax", "40.") + line("NMAX", "50.") +
          line("WFu", "0.5") + line("art", "2.") + line("VPLU", "3.") + line("NGK", "7.") + line("SW", "1.5E-3") +
          line("ST", "2.5E-3") + line("RMAX", "0.01") + "END\n",
      opts);
  ASSERT_EQ(ierr, 1) << listing;
  const auto r = records();
  // An ASSERT, because the lines below index up to r[8], which a shorter vector does not have.
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0], "  101 GRIDP.      7");
  EXPECT_EQ(r[2], "INNER AND OUTER RADIUS  0.0000E+00  2.0000E-02  0.0000E+00  3.0000E+00 ");
  EXPECT_EQ(r[3], "T0,TEND,NTSTEPS, NMAX   0.0000E+00  1.0000E-03  5.0000E+00  5.0000E+01 ");
  EXPECT_EQ(r[4], "SOURCE ENE,WIDTH,T,GRA  0.0000E+00  1.5000E-03  2.5000E-03  0.0000E+00 ");
  EXPECT_EQ(r[5], "STEP,ATOL,RTOL,RSTEP    1.0000E-06  1.0000E-10  1.0000E-03  1.0000E-06 ");
  EXPECT_EQ(r[6], "AM,SIG,RM,ALPHA         0.0000E+00  1.0000E+00  1.0000E-02  0.0000E+00 ");
  EXPECT_EQ(r[7], "TSOP,MSTOP,ART,RB       1.0000E+30  1.0000E+30  2.0000E+00  1.0000E+30 ");
  EXPECT_EQ(r[8], "WFR,WFP,WFU,WFT         0.0000E+00  0.0000E+00  5.0000E-01  0.0000E+00 ");
  // The listing has units of its own: SW 1.5E-3 is shown as 1.500 mm and ST 2.5E-3 as 2.50E+00 ms,
  // while the run file keeps the values as given. Nmax is listed as the whole number 50, where the
  // default 1.0E+30 of the test above keeps its exponent.
  EXPECT_EQ(listing,
            " Ri  =    0.000 cm   Ro  =    2.000 cm   Ng  =      101      geometry: slab\n"
            " TSTA  0.00E+00 s    TE    1.00E-03 s    NT           5      Nmax        50\n"
            " step= 1.00E-06 s    rst = 1.00E-06 s    aTol= 1.00E-10      rTol= 1.00E-03\n"
            " SE  = 0.00E+00 J,m  SW  =    1.500 mm   ST  = 2.50E+00 ms\n"
            " amp = 0.00E+00 K    sig = 1.00E+00 m    rmax= 1.00E-02 m\n"
            " WFr = 0.00E+00      WFp = 0.00E+00      WFu = 5.00E-01      WFT = 0.00E+00\n"
            " ART = 2.00E+00      RB  = 1.00E+30\n");
}

TEST_F(IniconTest, ProfileAndReducedListingLines) {
  std::array<int, 60> opts{};
  opts[7] = 1;
  opts[9] = 1;
  run("COND\n" + required + line("ALPH", "4.") + "END\n", opts);
  EXPECT_NE(listing.find(" amp = 0.00E+00 K    sig = 1.00E+00 m    rmax= 0.00E+00 m    alph= 4.00E+00\n"),
            std::string::npos)
      << listing;
  // Only this word changes between the two runs. With 1, alph closes the amp line; with 0 there is
  // no amp line and alph gets a line of its own with the unit J,m,K.
  opts[7] = 0;
  run("COND\n" + required + line("ALPH", "4.") + "END\n", opts);
  EXPECT_NE(listing.find(" alph= 4.00E+00 J,m,K\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("amp ="), std::string::npos);
}

// Whole-number conditions are cut, after a nearly whole value has been taken as whole: NG
// 9.9999999 gives 10 grid points and GE 2.5 gives geometry 2. An empty rs leaves the RS line out,
// and the step after regridding is then that of STEP, 1.0E-6.
TEST_F(IniconTest, ImpliedDecimalsGeometryAndIntegerFields) {
  struct Case {
    std::string ng, ge, rs;
    const char* grid;
    const char* geometry;
    const char* listing_part;  // nullptr: no geometry line on the listing
    const char* rstep;
  };
  const std::vector<Case> cases = {
      {"101.", "0.", "", "  101 GRIDP.      0", "    0 GEOMETRY", "geometry: slab\n", "1.0000E-06"},
      {"11.", "1.", "", "   11 GRIDP.      0", "    1 GEOMETRY", "geometry: cylinder\n", "1.0000E-06"},
      {"9.9999999", "2.", "2.0E-6", "   10 GRIDP.      0", "    2 GEOMETRY", "geometry: sphere\n", "2.0000E-06"},
      {"301.", "2.5", "", "  301 GRIDP.      0", "    2 GEOMETRY", "geometry: sphere\n", "1.0000E-06"},
  };
  for (const auto& c : cases) {
    std::string inp = "COND\n" + line("GE", c.ge) + line("NG", c.ng) + line("RI", "0.") + line("RO", "1.") +
                      line("TE", "1.") + line("NT", "2.") + line("STEP", "1.0E-6");
    if (!c.rs.empty()) inp += line("RS", c.rs);
    run(inp + "END\n");
    ASSERT_EQ(ierr, 1) << c.ng;
    const auto r = records();
    EXPECT_EQ(r[0], c.grid);
    EXPECT_EQ(r[1], c.geometry);
    EXPECT_NE(r[5].find(c.rstep), std::string::npos) << r[5];
    if (c.listing_part)
      EXPECT_NE(listing.find(c.listing_part), std::string::npos) << listing;
    else
      EXPECT_EQ(listing.find("geometry"), std::string::npos) << listing;
  }
}

// What the solver cannot run with is refused: the message names the value and its record, and
// nothing is written. (NG written as 101 without a point reads as 0.101 and gives no grid point;
// a grid count of 100,000 would not fit its field.)
TEST_F(IniconTest, RefusedValuesTable) {
  struct Case {
    const char* key;
    const char* value;
    const char* what;  // the message up to the value
    // Counted with the heading COND as record 1: GE is 2, NG 3, RI 4, RO 5, TE 6 and NT 7. A key
    // outside these six is appended and has record 8.
    int record;
  };
  // The messages show the value as read, not as typed: 101 has become 1.0100E-01, 1.0E+999
  // Infinity, and a three-digit exponent loses its E, as in -1.0000+300. Some limits depend on the
  // base lines: with TE 1.0E-3 an output interval of 1.0E-9 would give 1.0E-3 / 1.0E-9 = 1,000,000
  // outputs, above the 10000 allowed.
  const std::vector<Case> cases = {
      {"NG", "101", "Number of grid points NG not above 0: 1.0100E-01", 3},
      {"NG", "0.", "Number of grid points NG not above 0: 0.0000E+00", 3},
      {"NG", "1.0E+5", "Number of grid points NG above 99999: 1.0000E+05", 3},
      {"GE", "3.", "Geometry GE not 0, 1 or 2: 3.0000E+00", 2},
      {"GE", "-1.", "Geometry GE not 0, 1 or 2: -1.0000E+00", 2},
      {"RO", "0.01", "Outer radius RO below the inner radius RI: 1.0000E-02", 5},
      {"NGK", "1.0E+5", "Grid count NGK outside 0..99999: 1.0000E+05", 8},
      {"NGK", "-5.", "Grid count NGK outside 0..99999: -5.0000E+00", 8},
      {"TE", "NaN", "Value not a finite number: NaN", 6},
      {"RO", "1.0E+999", "Value not a finite number: Infinity", 5},
      {"SE", "-Inf", "Value not a finite number: -Infinity", 8},
      // What the solver refuses to read is not written either.
      {"NG", "1.", "Number of grid points NG below 3 (two boundary points and one between them): 1.0000E+00", 3},
      {"NG", "2.", "Number of grid points NG below 3 (two boundary points and one between them): 2.0000E+00", 3},
      {"RO", "0.02", "Outer radius RO not above the inner radius RI: 2.0000E-02", 5},
      {"NT", "0.02", "Output count NT below 2: 2.0000E-02", 7},
      {"NT", "2.0E+9", "Output count NT above 10000: 2.0000E+09", 7},
      {"NT", "-1.0E-9",
       "Output count NT (an output interval -NT) gives more than 10000 outputs up to |TE|: -1.0000E-09", 7},
      {"TSTA", "1.", "Start time TSTA beyond the end time |TE|: 1.0000E+00", 8},
      {"TE", "0.", "End time TE equal to the start time TSTA (nothing would be computed): 0.0000E+00", 6},
      {"TE", "1.0E+30", "End time TE beyond 1.0E+04 s (longer than any flame takes): 1.0000E+30", 6},
      {"TE", "-1.0E+300", "End time TE beyond 1.0E+04 s (longer than any flame takes): -1.0000+300", 6},
      {"Nmax", "0.5", "Output limit Nmax below 1: 5.0000E-01", 8},
      {"STEP", "-1.0E-6", "Initial step STEP below 0: -1.0000E-06", 8},
      {"STEP", "1.0E+30", "Initial step STEP beyond the end time |TE|: 1.0000E+30", 8},
      {"RS", "-2.0E-6", "Step after regridding RS below 0: -2.0000E-06", 8},
      {"ATOL", "0.", "Absolute tolerance ATOL not above 0: 0.0000E+00", 8},
      {"WFr", "-1.", "Weight WFr below 0: -1.0000E+00", 8},
  };
  for (const auto& c : cases) {
    // The required conditions, the value of the case in place of its own line or after them.
    const std::vector<std::pair<std::string, std::string>> base = {
        {"GE", "0."}, {"NG", "101."}, {"RI", "0.02"}, {"RO", "0.03"}, {"TE", "1.0E-3"}, {"NT", "5."}};
    // With RI 0.02 and RO 0.03 in the base lines, a case can put RO below RI (0.01) or level with
    // it (0.02) by changing one line.
    std::string inp = "COND\n";
    bool placed = false;
    for (const auto& [k, v] : base) {
      // Stays true once the key has turned up among the base lines. A key that has not, such as
      // NGK or STEP, is appended after the loop.
      placed = placed || k == c.key;
      inp += line(k, k == c.key ? c.value : v);
    }
    if (!placed) inp += line(c.key, c.value);
    run(inp + "END\n");
    std::string rec = std::to_string(c.record);
    // Record numbers are printed right-justified in 6 columns: 3 becomes five blanks and the
    // digit.
    rec.insert(0, 6 - rec.size(), ' ');
    std::string echo = line(c.key, c.value);
    // The message repeats the refused line behind six blanks. The line's own newline goes, since
    // the expected text adds one itself.
    echo.pop_back();
    EXPECT_EQ(ierr, 0) << c.key << " " << c.value;
    // A value without a decimal point is warned of before it is refused.
    const std::string warned =
        std::string(c.value) == "101"
            ? "0     WARNING - 101 in columns 13 - 15 of record" + rec +
                  " of unit 10 (fort.10) has no decimal point: read as 1.0100E-01 (its last 3 digits as decimals; "
                  "101. is 1.0100E+02)\n      " + echo + "\n"
            : "";
    // Compared for equality, so the listing may hold nothing besides the message: a refused block
    // does not list its conditions. The leading 0 is the Fortran carriage control for double
    // spacing.
    EXPECT_EQ(listing, warned + "0     ERROR - " + std::string(c.what) + " in record" + rec + " of unit 10 (fort.10)\n      " +
                           echo + "\n")
        << c.key << " " << c.value;
    // This holds for a fault in the last condition too, so the whole block has to be checked
    // before the first record is written.
    EXPECT_EQ(runfile, "") << c.key << " " << c.value;
  }
}

// An asked grid error applies to the runs with a steady result, a free flame and a counterflow;
// for every other flow configuration it is refused, naming the run's kind, where it would have been
// taken and ignored.
TEST_F(IniconTest, AskedGridErrorOnlyForASteadyResult) {
  struct Case {
    int impulse;
    const char* kind;  // nullptr: taken
  };
  const std::vector<Case> cases = {
      {pub::flow::kFlatFlame, nullptr},
      {pub::flow::kCounterflow, nullptr},
      {pub::flow::kNoMomentum, "a run without momentum equation (an ignition, a wall) (Impulse 0)"},
      {pub::flow::kShock, "a shock-tube flow (Impulse 1)"},
      {pub::flow::kCompressible, "a compressible flow (Impulse 2)"},
      {pub::flow::kRotatingPlate, "a flow against a rotating plate (Impulse -3)"},
      {pub::flow::kPipe, "a pipe flow (Impulse -4)"},
      {pub::flow::kDroplet, "a droplet (Impulse -5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.impulse);
    std::array<int, 60> opts{};
    // Option words are numbered from 1 and the array from 0, hence the - 1.
    opts[pub::option::kImpulse - 1] = c.impulse;
    run("COND\n" + required + line("ACCU", "1.0E-3") + "END\n", opts);
    if (c.kind == nullptr) {
      EXPECT_EQ(ierr, 1);
      EXPECT_NE(runfile.find(" 1.0000E-03"), std::string::npos);
      continue;
    }
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(runfile, "");
    EXPECT_NE(listing.find("ERROR - Asked grid error ACCU given for " + std::string(c.kind) +
                           ", which has no steady result to estimate: ACCU applies to a free flame (Impulse -1) and a "
                           "counterflow (Impulse -2): 1.0000E-03 in record     8 of unit 10 (fort.10)"),
              std::string::npos)
        << listing;
  }
  // Without ACCU (or 0) every kind is taken.
  std::array<int, 60> opts{};
  // An ACCU of 0 counts as not asked, so the kind of run that was refused above with 1.0E-3 is
  // accepted here.
  opts[pub::option::kImpulse - 1] = pub::flow::kNoMomentum;
  run("COND\n" + required + line("ACCU", "0.") + "END\n", opts);
  EXPECT_EQ(ierr, 1);
}

TEST(Whole, SaturatesAndGuardsNearlyWholeNumbers) {
  EXPECT_EQ(tavinp::whole(9.9999999), 10);
  EXPECT_EQ(tavinp::whole(9.99), 9);
  EXPECT_EQ(tavinp::whole(0.101), 0);
  // Outside the range of int the result stops at the limit. A plain cast of such a value is
  // undefined in C++, and 1.0E+30 is an ordinary default among the conditions.
  EXPECT_EQ(tavinp::whole(1.0e30), INT_MAX);
  EXPECT_EQ(tavinp::whole(-1.0e30), INT_MIN);
  EXPECT_EQ(tavinp::whole(-2.5), -2);
}

// Faults in the form of the block rather than in the size of a value. R is refused although RI, RO
// and RS begin with it, so a keyword has to match in full. Missing conditions are named together
// in one message. A block without END is refused even with all six conditions there; its last
// record is then 7, the heading and six lines.
TEST_F(IniconTest, FailureTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"OPTIONS\nEND\n", "1      No Heading for conditions found: END\n"},
      {"COND\n" + required + line("XYZ", "1.") + "END\n", "\n     ERROR IN INPUT OF CONDITIONS : XYZ\n"},
      {"COND\n" + required + line("RS", "1.") + line("R", "1.") + "END\n", "\n     ERROR IN INPUT OF CONDITIONS : R\n"},
      {"COND\n" + line("GE", "0.") + line("NG", "11.") + line("RI", "0.") + line("RO", "1.") + line("NT", "1.") +
           line("TSTA", "0.") + "END\n",
       "\n     DATA ON FLAME CONDITIONS INCOMPLETE: NOT GIVEN TE\n"},
      // Each entry missing is named, in the order of the conditions.
      {"COND\n" + line("GE", "0.") + line("TE", "1.") + line("NT", "1.") + "END\n",
       "\n     DATA ON FLAME CONDITIONS INCOMPLETE: NOT GIVEN NG, RI, RO\n"},
      {"COND\n" + line("GE", "0.") + line("NG", "11.") + line("RI", "0.") + line("TE", "1.") + line("NT", "1.") +
           "END\n",
       "\n     DATA ON FLAME CONDITIONS INCOMPLETE: NOT GIVEN RO\n"},
      {"COND\nEND\n", "\n     DATA ON FLAME CONDITIONS INCOMPLETE: NOT GIVEN GE, NG, RI, RO, TE, NT\n"},
      {"COND\n" + required, "0     ERROR - End of file on unit 10 (fort.10) after record     7\n"},
      {"COND\n" + required + line("TE", "1.0*E-3") + "END\n",
       "0     ERROR - Data not readable on unit 10 (fort.10), record     8\n      TE      1.0*E-3\n"},
  };
  for (const auto& [inp, message] : cases) {
    run(inp);
    EXPECT_EQ(ierr, 0) << message;
    EXPECT_EQ(listing, message);
    EXPECT_EQ(runfile, "");
  }
}

}  // namespace
