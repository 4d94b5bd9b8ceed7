/*
 * Checks how a surface conditions block in the keyword input becomes run file records and listing
 * lines, how thermodynamic coefficients are written per unit mass, and how both show up in whole
 * preprocessor runs. The first fixture calls tavinp::gencow on small files in a temporary
 * directory and loads the output into members for the tests to compare. A constant block with
 * eleven keywords is the common base, and many cases edit a copy of it or append lines to it. The
 * whole-run tests fill in the inputs first, then call run() and inspect result, listing, runfile
 * and lines.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "prep_run.hpp"
#include "recio/recio.hpp"
#include "tavinp2.hpp"
#include "testdir.hpp"

namespace {

using preptest::kAbnormal;
using preptest::lines_of;
using preptest::pad;
using preptest::right;
using testsupport::slurp;
using testsupport::spit;
using testsupport::trimmed;

// One value line of the surface conditions: keyword in columns 1-8, value in columns 10-20.
std::string sc(const std::string& key, const std::string& value) { return pad(key, 8) + ' ' + right(value, 11) + '\n'; }

// The order matches the order of the run file records. TW has to stay first, because one test
// lower-cases characters 0 and 1 of the block to get "tw". Other tests look up a line by
// rebuilding it with the same sc() arguments, so a value changed here must be changed there too.
const std::string kAllEleven = sc("TW", "1200.") + sc("SITE", "2.7E-9") + sc("EPSW", "0.8") + sc("EPSA", "0.1") +
                               sc("EPSB", "-1.E-4") + sc("TRAD", "300.") + sc("POW", "50.") + sc("RHOZ", "1.E-6") +
                               sc("RHOA", "2.E-3") + sc("RHOB", "0.") + sc("CWIR", "450.");

class SurfaceConditions : public testsupport::InTempDir {
 protected:
  // Writes the keyword text, calls gencow once and reads both outputs back. The units are closed
  // before slurp so that the files are complete when read. Replace gives each call fresh output
  // files, so a test may call this repeatedly without seeing records of an earlier case.
  void run(const std::string& kwd, int impulse = 0) {
    spit("kwd.txt", kwd);
    recio::open(10, "kwd.txt");
    recio::open(3, "run.txt", recio::OpenStatus::Replace);
    recio::open(6, "listing.txt", recio::OpenStatus::Replace);
    // A start value no test expects, so a twall of 1200 afterwards must have come from the call.
    twall = -1.0;
    tavinp::gencow(10, 6, 3, twall, cwir, impulse, ierr);
    recio::close(10);
    recio::close(3);
    recio::close(6);
    runfile = slurp("run.txt");
    listing = trimmed(slurp("listing.txt"));
  }
  // Counts occurrences, overlapping ones included, since the search resumes one character after
  // the last hit: "aa" is found twice in "aaa".
  int count(const std::string& what) const {
    int n = 0;
    for (std::size_t p = listing.find(what); p != std::string::npos; p = listing.find(what, p + 1)) ++n;
    return n;
  }
  int ierr = -1;
  double twall = 0.0, cwir = 0.0;
  std::string runfile, listing;
};

// Every keyword once: eleven records, no complaint; the block is found behind a surface species
// list (whose heading also begins with "SURF"), in another letter case, with a lower-case keyword.
TEST_F(SurfaceConditions, AllElevenKeywordsOnce) {
  std::string block = kAllEleven;
  block[0] = 't';
  block[1] = 'w';
  run("Surface species\nPT(S)\nEND\nSurface Conditions\n" + block + "END\n");
  ASSERT_EQ(ierr, 1) << listing;
  // The wall temperature and CWIR also come back through reference arguments, so they are checked
  // apart from the written records.
  EXPECT_EQ(twall, 1200.0);
  EXPECT_EQ(cwir, 450.0);
  // The two outputs scale numbers differently: the run file has one digit before the point (1200
  // is 1.2000E+03), the listing has a leading zero (0.1200E+04). A minus sign takes the blank
  // after the colon.
  EXPECT_EQ(runfile,
            "TW      : 1.2000E+03\n"
            "SITE    : 2.7000E-09\n"
            "EPSW    : 8.0000E-01\n"
            "EPSA    : 1.0000E-01\n"
            "EPSB    :-1.0000E-04\n"
            "TRAD    : 3.0000E+02\n"
            "POW     : 5.0000E+01\n"
            "RHOZ    : 1.0000E-06\n"
            "RHOA    : 2.0000E-03\n"
            "RHOB    : 0.0000E+00\n"
            "CWIR    : 4.5000E+02\n");
  EXPECT_EQ(listing,
            "  SURFACE CONDITIONS\n"
            "   TW      : 0.1200E+04\n"
            "   SITE    : 0.2700E-08\n"
            "   EPSW    : 0.8000E+00\n"
            "   EPSA    : 0.1000E+00\n"
            "   EPSB    :-0.1000E-03\n"
            "   TRAD    : 0.3000E+03\n"
            "   POW     : 0.5000E+02\n"
            "   RHOZ    : 0.1000E-05\n"
            "   RHOA    : 0.2000E-02\n"
            "   RHOB    : 0.0000E+00\n"
            "   CWIR    : 0.4500E+03\n");
}

// Missing or repeated keywords are only reported; the record keeps the last value or the default.
TEST_F(SurfaceConditions, MissingOrRepeatedKeywordsAreReportedOnly) {
  // An empty message means that the case must produce no complaint at all; record is the run file
  // line that must result.
  struct Case {
    const char* what;
    std::string from, to;  // replaced in the full block
    std::string message, record;
  };
  // An empty replacement removes the line, which brings out the default: 0 for EPSB and TW,
  // 1.0E+30 for CWIR. With EPSW given as 0.5 and then 0.7, the later 0.7 is kept. The last case
  // reads "3000" as 3000 / 10000 = 0.3.
  const std::vector<Case> cases = {
      {"EPSB left out", sc("EPSB", "-1.E-4"), "", "      NO OR MORE THAN ONE EMISS. COEFF. (EPSB) DEFINED\n",
       "EPSB    : 0.0000E+00\n"},
      {"EPSW twice", sc("EPSW", "0.8"), sc("EPSW", "0.5") + sc("EPSW", "0.7"),
       "      NO OR MORE THAN ONE EMISIVITY    (EPSW ) DEFINED\n", "EPSW    : 7.0000E-01\n"},
      {"CWIR left out", sc("CWIR", "450."), "", "      NO OR MORE THAN ONE SPEC. HEAT  . (CWIR) DEFINED\n",
       "CWIR    : 1.0000E+30\n"},
      {"TW left out", sc("TW", "1200."), "", "      NO OR MORE THAN ONE WALL TEMPERATURE (TW) DEFINED\n",
       "TW      : 0.0000E+00\n"},
      {"digits without a point have four implied decimals", sc("POW", "50."), sc("POW", "3000"), "",
       "POW     : 3.0000E-01\n"},
  };
  for (const auto& c : cases) {
    std::string block = kAllEleven;
    // The text in from must occur in the block exactly, padding included; otherwise find returns
    // npos and replace throws std::out_of_range.
    block.replace(block.find(c.from), c.from.size(), c.to);
    run("SURFACE COND\n" + block + "END\n");
    EXPECT_EQ(ierr, 1) << c.what;
    // Counting the common part of the messages shows that the other ten keywords drew no complaint
    // of their own.
    EXPECT_EQ(count("NO OR MORE THAN ONE"), c.message.empty() ? 0 : 1) << c.what << "\n" << listing;
    if (!c.message.empty()) {
      EXPECT_NE(listing.find(c.message), std::string::npos) << c.what << "\n" << listing;
    }
    // A keyword left out still gets its record, so the number of records stays at eleven whatever
    // the block contains.
    EXPECT_EQ(lines_of(runfile).size(), 11u) << c.what;
    EXPECT_NE(runfile.find(c.record), std::string::npos) << c.what << "\n" << runfile;
  }
}

TEST_F(SurfaceConditions, CounterflowWritesTheCatalystDimensions) {
  // An impulse of -2 selects counterflow. The lines are given as CATL, CATD, CATB but are expected
  // back as CATD, CATB, CATL, so the record order does not follow the input.
  run("SURFACE COND\n" + kAllEleven + sc("CATL", "0.03") + sc("CATD", "1.E-4") + sc("CATB", "0.02") + "END\n", -2);
  ASSERT_EQ(ierr, 1) << listing;
  const auto recs = lines_of(runfile);
  // Stops the test before recs[11] to recs[13] are read from a shorter vector.
  ASSERT_EQ(recs.size(), 14u);
  EXPECT_EQ(recs[11], "CATD    : 1.0000E-04");
  EXPECT_EQ(recs[12], "CATB    : 2.0000E-02");
  EXPECT_EQ(recs[13], "CATL    : 3.0000E-02");
  EXPECT_NE(listing.find("   CATL    : 0.3000E-01"), std::string::npos);
  // Without counterflow the same block writes eleven records.
  run("SURFACE COND\n" + kAllEleven + sc("CATL", "0.03") + sc("CATD", "1.E-4") + sc("CATB", "0.02") + "END\n", 0);
  // With impulse 0 the three catalyst keywords are still accepted as valid symbols, they just
  // leave no record.
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(lines_of(runfile).size(), 11u);
}

// Failures: the message, status 0 and no record.
TEST_F(SurfaceConditions, FailuresWriteNoRecord) {
  struct Case {
    const char* what;
    std::string kwd;
    int impulse;
    std::string message;
  };
  // The first case shows that "SURFACE" alone is no heading; the search runs to the end of the
  // file and the message quotes the last line read. In the XYZ case eleven good lines come first
  // and still leave no record, so nothing may be written until the block has been accepted. Record
  // 12 in the end-of-file case is the heading plus eleven value lines; record 2 is the TW line,
  // whose value has letters O in place of zeros.
  const std::vector<Case> cases = {
      {"no heading", "SURFACE\n" + kAllEleven + "END\nlast line\n", 0,
       "      WRONG HEADING OF SURFACE CONDITIONS:\n      last line\n"},
      {"empty keyword file", "", 0, "      WRONG HEADING OF SURFACE CONDITIONS:\n"},
      {"TWALL is not TW", "SURFACE COND\n" + sc("TWALL", "300.") + "END\n", 0,
       "      WRONG SYMBOL IN SURF. CONDITIONS : TWALL\n"},
      {"unknown keyword", "SURFACE COND\n" + kAllEleven + sc("XYZ", "1.") + "END\n", 0,
       "      WRONG SYMBOL IN SURF. CONDITIONS : XYZ\n"},
      {"counterflow without catalyst", "SURFACE COND\n" + kAllEleven + "END\n", -2,
       "      NO OR MORE THAN ONE CAT. THICK. (CATD) DEFINED, NEEDED FOR COUNTER FLOW\n"},
      {"counterflow with a thickness only", "SURFACE COND\n" + kAllEleven + sc("CATD", "1.E-4") + "END\n", -2,
       "      NO OR MORE THAN ONE CAT. WIDTH. (CATB) DEFINED. NEEDED FOR COUNTER FLOW\n"},
      {"counterflow with two lengths",
       "SURFACE COND\n" + kAllEleven + sc("CATD", "1.") + sc("CATB", "1.") + sc("CATL", "1.") + sc("CATL", "2.") +
           "END\n",
       -2, "      NO OR MORE THAN ONE CAT. LENGTH. (CATL) DEFINED. NEEDED FOR COUNTER FLOW\n"},
      {"end of file inside the block", "SURFACE COND\n" + kAllEleven, 0,
       "0     ERROR - End of file on unit 10 (kwd.txt) after record    12\n"},
      {"unreadable value", "SURFACE COND\n" + sc("TW", "12OO.") + "END\n", 0,
       "0     ERROR - Data not readable on unit 10 (kwd.txt), record     2\n"},
  };
  for (const auto& c : cases) {
    run(c.kwd, c.impulse);
    EXPECT_EQ(ierr, 0) << c.what;
    EXPECT_NE(listing.find(c.message), std::string::npos) << c.what << "\n" << listing;
    EXPECT_EQ(runfile, "") << c.what;
    // The line break in the search text matters: the heading error also contains "SURFACE
    // CONDITIONS", but there a colon follows it.
    EXPECT_EQ(listing.find("SURFACE CONDITIONS\n"), std::string::npos) << c.what;
  }
}

class SurfaceThermo : public testsupport::InTempDir {};

TEST_F(SurfaceThermo, RecordsPerUnitMass) {
  // Species 1: coefficients 1..14 over 0.5 kg/mol; species 2: -0.25 and 0.0125 over 0.025 kg/mol.
  const std::vector<double> hcpl = {1, 2, 3, 4, 5, 6, 7, -0.25, 0, 0, 0, 0, 0, 0};
  // Seven coefficients per species lie one after another, the low range in hcpl and the high range
  // in hcph. Dividing by the molar mass gives 1 / 0.5 = 2 up to 14 / 0.5 = 28 for species 1, and
  // -0.25 / 0.025 = -10 and 0.0125 / 0.025 = 0.5 for species 2.
  const std::vector<double> hcph = {8, 9, 10, 11, 12, 13, 14, 0, 0, 0, 0, 0, 0, 0.0125};
  // Three temperatures per species, printed in this order at the end of the species' third line.
  const std::vector<double> tr = {280, 1000, 3000, 180, 1000, 5000};
  const std::vector<double> xmol = {0.5, 0.025};
  const std::vector<std::string> names = {"A(S)    ", "B(S)    "};
  recio::open(3, "run.txt", recio::OpenStatus::Replace);
  // An arbitrary value that both calls must leave untouched.
  int ierr = 7;
  tavinp::prthd(2, hcpl.data(), hcph.data(), tr.data(), xmol.data(), names.data(), ierr, false, 6, 3);
  // With zero species nothing may be written, so the expected text below holds just the six lines
  // of the first call.
  tavinp::prthd(0, hcpl.data(), hcph.data(), tr.data(), xmol.data(), names.data(), ierr, false, 6, 3);
  recio::close(3);
  const std::string text = slurp("run.txt");
  EXPECT_EQ(ierr, 7);
  EXPECT_EQ(text,
            " HL,HH(   1) 2.0000E+00  4.0000E+00  6.0000E+00  8.0000E+00  1.0000E+01 \n"
            " 1.2000E+01  1.4000E+01  1.6000E+01  1.8000E+01  2.0000E+01 \n"
            " 2.2000E+01  2.4000E+01  2.6000E+01  2.8000E+01  2.800E+02  1.000E+03  3.000E+03\n"
            " HL,HH(   2)-1.0000E+01  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 \n"
            " 0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 \n"
            " 0.0000E+00  0.0000E+00  0.0000E+00  5.0000E-01  1.800E+02  1.000E+03  5.000E+03\n");
}

// Whole runs with the surface steps.
class SurfaceRun : public preptest::PrepRun {};

// A surface species of silicon with constant cp = 2.5 R and its oxide, in NASA form.
std::string thermo_entry(const std::string& name, const std::string& elements) {
  // The columns are fixed: 24 for the name, 22 for the elements and 34 for the rest put the card
  // number in column 80. The seven high-range coefficients come first and run into the third card,
  // then the seven low-range ones. Both ranges hold the same values here.
  return pad(name, 24) + pad(elements, 22) + "  300.000  5000.000 1000.00      1\n" +
         " 2.50000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
         "-7.45375000E+02 4.36600000E+00 2.50000000E+00 0.00000000E+00 0.00000000E+00    3\n"
         " 0.00000000E+00 0.00000000E+00-7.45375000E+02 4.36600000E+00                   4\n";
}

TEST_F(SurfaceRun, SurfaceSpeciesGetTheirThermoRecordsAndConditions) {
  inp = preptest::inert_inp("", "Surface species\nSI(S)    O(S)\nEND\nSURFACE COND\n" + kAllEleven + "END\n");
  // The new entries go in front of the last " END" of the thermo data, or at its end if there is
  // none.
  const std::size_t at = thermo.rfind(" END") == std::string::npos ? thermo.size() : thermo.rfind(" END");
  thermo.insert(at, thermo_entry("SI(S)", "SI  1") + thermo_entry("O(S)", "SI  1O   1"));
  mec += "SURF\nEND\n";
  run();
  ASSERT_EQ(result, 1) << listing;
  // 2.5 R / 0.0280855 kg/mol = 740.09 J/(kg K); -745.375 R / M = -2.2066E+05; 4.366 R / M = 1292.5.
  const std::size_t i = find_line(" HL,HH(   1) 7.4009E+02  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ");
  // Layout from i on: three lines for each of the two species, then the eleven condition records
  // at i + 6 to i + 16.
  ASSERT_LT(i + 16, lines.size()) << runfile;
  EXPECT_EQ(lines[i - 1].substr(0, 5), " XE  ");
  EXPECT_EQ(lines[i + 1], "-2.2066E+05  1.2925E+03  7.4009E+02  0.0000E+00  0.0000E+00 ");
  // The low-range set is printed before the high-range one, the reverse of the input cards. The
  // lower limit is expected as 280 although the entry says 300.
  EXPECT_EQ(lines[i + 2], " 0.0000E+00  0.0000E+00 -2.2066E+05  1.2925E+03  2.800E+02  1.000E+03  5.000E+03");
  // 2.5 R / 0.0440849 kg/mol = 471.49.
  EXPECT_EQ(lines[i + 3], " HL,HH(   2) 4.7149E+02  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ");
  EXPECT_EQ(lines[i + 6], "TW      : 1.2000E+03");
  EXPECT_EQ(lines[i + 16], "CWIR    : 4.5000E+02");
  EXPECT_EQ(lines[i + 17].substr(0, 26), "    0 ELEMENTARY REACTIONS");
  EXPECT_EQ(lines.back(), "<   ");
}

// An empty surface species list stands before the conditions: otherwise the list reader would take
// the conditions block, whose heading also begins with "SURF", for the list.
const std::string kNoSurfaceSpecies = "Surface species\nEND\n";

// The Solid option alone is enough to have the conditions read. TW comes from the input, and CWIR
// shows the default for a keyword not given.
TEST_F(SurfaceRun, SolidWithoutSurfaceSpeciesStillNeedsTheConditions) {
  inp = preptest::inert_inp("Solid   1 ", kNoSurfaceSpecies + "SURFACE COND\n" + sc("TW", "500.") + "END\n");
  run();
  ASSERT_EQ(result, 1) << listing;
  const std::size_t i = find_line("    0  Elements");
  ASSERT_LT(i + 12, lines.size());
  EXPECT_EQ(lines[i + 1], "TW      : 5.0000E+02");
  EXPECT_EQ(lines[i + 11], "CWIR    : 1.0000E+30");
  EXPECT_EQ(lines[i + 12].substr(0, 26), "    0 ELEMENTARY REACTIONS");
  // Searching from the "Elements" line onwards leaves out coefficient records that stand earlier
  // in the run file.
  EXPECT_EQ(runfile.find(" HL,HH(", runfile.find("    0  Elements")), std::string::npos);
  EXPECT_EQ(lines.back(), "<   ");
}

TEST_F(SurfaceRun, NeitherSurfaceSpeciesNorSolidWritesNoConditions) {
  // The conditions block is present and valid, so its absence from both outputs shows that it was
  // passed over and not that it was missing.
  inp = preptest::inert_inp("", kNoSurfaceSpecies + "SURFACE COND\n" + sc("TW", "500.") + "END\n");
  run();
  ASSERT_EQ(result, 1) << listing;
  EXPECT_EQ(runfile.find("TW      :"), std::string::npos);
  EXPECT_EQ(listing.find("SURFACE CONDITIONS"), std::string::npos);
}

TEST_F(SurfaceRun, BrokenConditionsEndTheRun) {
  struct Case {
    const char* what;
    std::string extra;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no block", "", "      WRONG HEADING OF SURFACE CONDITIONS:\n"},
      {"unknown keyword", "SURFACE COND\n" + sc("TWALL", "500.") + "END\n",
       "      WRONG SYMBOL IN SURF. CONDITIONS : TWALL\n"},
      {"end of file inside the block", "SURFACE COND\n" + sc("TW", "500."), "ERROR - End of file on unit 10"},
      {"unreadable value", "SURFACE COND\n" + sc("TW", "5OO.") + "END\n", "ERROR - Data not readable on unit 10"},
  };
  for (const auto& c : cases) {
    inp = preptest::inert_inp("Solid   1 ", kNoSurfaceSpecies + c.extra);
    run();
    EXPECT_EQ(result, 0) << c.what;
    const std::size_t at = listing.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << listing;
    // Searching from the position of the message also checks the order: first the cause, then the
    // abnormal end.
    EXPECT_NE(listing.find(kAbnormal, at), std::string::npos) << c.what;
    // Neither the closing mark nor the reaction heading may appear, so the run must stop before
    // the reactions are written.
    EXPECT_EQ(runfile.find("<   "), std::string::npos) << c.what;
    EXPECT_EQ(runfile.find("ELEMENTARY REACTIONS"), std::string::npos) << c.what;
  }
}

}  // namespace
