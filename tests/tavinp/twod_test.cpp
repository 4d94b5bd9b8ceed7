/*
 * Checks the step that turns a one-dimensional run file into a two-dimensional one in place, using
 * the 2DOP option cards and the 2DIN parameter lines of the keyword input. The TwoD fixture writes
 * a fixed run file, calls tavinp::g2opt on it and reads the result back, so a test can compare it
 * with the rewritten form or with the untouched original. The TwoDRun tests reach the same step
 * through a whole preprocessor run, where the FLA2D option is set. On failure the run file must
 * keep its old content, which both groups check.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "prep_run.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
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

// One option card: names in 6 columns, values in 3, one blank after each pair.
std::string card(const std::vector<std::pair<std::string, std::string>>& fields) {
  // Each pair fills ten columns, so {"IMPULS", "2"} becomes "IMPULS  2 ". An empty value leaves
  // its three columns blank, as in the END field of one case below.
  std::string s;
  for (const auto& [n, v] : fields) s += pad(n, 6) + right(v, 3) + ' ';
  return s + '\n';
}

// One parameter line: keyword in columns 1-4, value in columns 6-15.
std::string par(const std::string& key, const std::string& value) { return pad(key, 4) + ' ' + right(value, 10) + '\n'; }

// The option line of 20 values as the run file holds it.
std::string option_line(const std::array<int, 60>& v, int part) {
  // The prefix is twelve characters long and each value takes three, which is the layout that
  // TwoD::options() relies on when it cuts the values out again.
  std::string s = " OPTIONS :  ";
  char buf[8];
  for (int j = 20 * part; j < 20 * part + 20; ++j) {
    std::snprintf(buf, sizeof buf, "%3d", v[j]);
    s += buf;
  }
  return s;
}

// A one-dimensional run file with a line longer than 80 columns, trailing blanks and a particle section.
const std::vector<std::string> kRunFile = {
    ">INPUT DATA FROM PROGRAM TAVINP",
    " OPTIONS :    0  0  1  0  0  0  0  0  0  0  0  0  0  0  0  1  0  0  0  0",
    " OPTIONS :    0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0",
    " OPTIONS :    0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0",
    " XMOL        3.1998800000000E-02  2.8013400000000E-02  3.9948000000000E-02  4.0026000000000E-03 ",
    "INNER AND OUTER RADIUS  0.0000E+00  1.0000E-02  0.0000E+00  5.0000E-01 ",
    "T0,TEND,NTSTEPS, NMAX   0.0000E+00  1.0000E-03  5.0000E+00  1.0000E+30 ",
    "SOURCE ENE,WIDTH,T,GRA  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
    "STEP,ATOL,RTOL,RSTEP    1.0000E-06  1.0000E-10  1.0000E-03  1.0000E-06 ",
    "AM,SIG,RM,ALPHA         0.0000E+00  1.0000E+00  0.0000E+00  0.0000E+00 ",
    "TSOP,MSTOP,ART,RB       1.0000E+30  1.0000E+30  3.0000E+00  1.0000E+30 ",
    "WFR,WFP,WFU,WFT         0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ",
    " Spec. Flags     1  0  2",
    "<   ",
    ">PARTICLE DATA FROM THERMLIQ",
    "<",
};

std::string joined(const std::vector<std::string>& lines) {
  // Ends the last line with a line break too, so the result can be compared directly with a whole
  // file.
  std::string s;
  for (const auto& l : lines) s += l + '\n';
  return s;
}

class TwoD : public testsupport::InTempDir {
 protected:
  // Both input files are written anew on each call, because a successful call changes run.txt and
  // the next table case needs the original again.
  void run(const std::string& kwd) {
    spit("kwd.txt", kwd);
    spit("run.txt", joined(kRunFile));
    recio::open(10, "kwd.txt");
    // Opened without Replace, unlike the listing: the call needs the existing content, since it
    // carries most of those lines over into the new file.
    recio::open(3, "run.txt");
    recio::open(units::kListing, "listing.txt", recio::OpenStatus::Replace);
    // Tests expect 0 or 1, so a call that never sets the status is noticed.
    ierr = -1;
    tavinp::g2opt(60, 10, 6, 3, ierr);
    recio::close(10);
    recio::close(3);
    recio::close(units::kListing);
    runfile = slurp("run.txt");
    lines = lines_of(runfile);
    listing = trimmed(slurp("listing.txt"));
  }
  // The 2D option vector read back from lines 2 to 4.
  std::array<int, 60> options() const {
    // Value j of line l is read from offset 12 + 3 * j. Position 16, for example, has index 15, so
    // l = 0, j = 15 and the offset is 57. The at() call throws if the run file has too few lines.
    std::array<int, 60> v{};
    for (int l = 0; l < 3; ++l)
      for (int j = 0; j < 20; ++j) v[20 * l + j] = std::stoi(lines.at(1 + l).substr(12 + 3 * j, 3));
    return v;
  }
  int ierr = -1;
  std::string runfile, listing;
  std::vector<std::string> lines;
};

TEST_F(TwoD, RewrittenRunFile) {
  // The one-dimensional OPTIONS block in front must be skipped while the 2DOP heading is searched,
  // and the lower-case "2din" must be recognised as well.
  run("OPTIONS\nEND\n2DOP\n" + card({{"IMPULS", "2"}, {"STORE", "1"}}) + "END\n2din\n" + par("TMAX", "2000.") +
      "END\n");
  ASSERT_EQ(ierr, 1) << listing;
  std::array<int, 60> v{};
  // The new vector starts from zeros and not from the old options: position 3 was 1 in the
  // original file and is 0 now. IMPULS is position 2 (index 1) and STORE is position 16 (index
  // 15).
  v[1] = 2;
  v[15] = 1;
  // Four records are inserted between the WFR line and the species flags, trailing blanks
  // disappear ("<   " becomes "<"), and the long XMOL line keeps its full length. Parameters not
  // given show their defaults, for example 1.0E+30 for HMAX and 1 for REDF.
  EXPECT_EQ(lines, std::vector<std::string>({
                       ">INPUT DATA FROM PROGRAM TAVINP",
                       option_line(v, 0),
                       option_line(v, 1),
                       option_line(v, 2),
                       " XMOL        3.1998800000000E-02  2.8013400000000E-02  3.9948000000000E-02  4.0026000000000E-03",
                       "INNER AND OUTER RADIUS  0.0000E+00  1.0000E-02  0.0000E+00  5.0000E-01",
                       "T0,TEND,NTSTEPS, NMAX   0.0000E+00  1.0000E-03  5.0000E+00  1.0000E+30",
                       "SOURCE ENE,WIDTH,T,GRA  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
                       "STEP,ATOL,RTOL,RSTEP    1.0000E-06  1.0000E-10  1.0000E-03  1.0000E-06",
                       "AM,SIG,RM,ALPHA         0.0000E+00  1.0000E+00  0.0000E+00  0.0000E+00",
                       "TSOP,MSTOP,ART,RB       1.0000E+30  1.0000E+30  3.0000E+00  1.0000E+30",
                       "WFR,WFP,WFU,WFT         0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
                       "UINI,VINI,RI2,DIST      0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
                       "DUMMY,TMAX,HMAX,REDF    0.0000E+00  2.0000E+03  1.0000E+30  1.0000E+00",
                       "XSOU,YSOU,DUMMY,DUMMY   1.0000E+30  1.0000E+30  0.0000E+00  0.0000E+00",
                       "GACC,DUMMY,DUMMY,DUMMY  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00",
                       " Spec. Flags     1  0  2",
                       "<",
                       ">PARTICLE DATA FROM THERMLIQ",
                       "<",
                   }));
  // The listing: the options set, the new option lines and thirteen lines from the radii record.
  std::string expected =
      "--* 2D-OPTIONS FOUND: CALCULATING 2D-PROBLEM\n\n   2DOptions :\n             IMPULSE   2  STORE     1\n"
      "********  NEW 2D OPTIONS VECTOR  ********\n";
  for (int l = 1; l <= 3; ++l) expected += lines[l] + '\n';
  expected += "********  NEW 2D CONTROL PARAMETERS  ********\n";
  for (int l = 5; l < 18; ++l) expected += lines[l] + '\n';
  EXPECT_EQ(listing, expected);
}

TEST_F(TwoD, OptionCardsTable) {
  struct Case {
    const char* what;
    std::string cards;
    std::vector<std::pair<int, int>> set;  // position (1-based), value
    std::string warning;
  };
  // The positions are taken from the program's own name table, so this case follows when a
  // placeholder there gets a real name. Positions count from 1, the table from 0.
  std::vector<std::pair<int, int>> placeholders;
  for (int j = 1; j <= 60; ++j)
    if (tavinp::n2topt()[j - 1].substr(0, 4) == "----") placeholders.emplace_back(j, 7);
  // The cards set STORE to 1 up to 7 in turn, so a final 7 proves that the last of them was read.
  std::string seven;
  for (int k = 0; k < 7; ++k) seven += card({{"STORE", std::to_string(k + 1)}});
  // Names match in mixed case ("Reyout", "tecplo"), and one name may set two positions, as WALL
  // does with 4 and 19. An unknown name draws a warning but does not stop the later fields of its
  // card from being used.
  const std::vector<Case> cases = {
      {"WALL sets both WALL positions", card({{"WALL", "3"}}), {{4, 3}, {19, 3}}, ""},
      {"so does WALLREA", card({{"WALLRE", "5"}}), {{4, 5}, {19, 5}}, ""},
      {"a later 0 overrides and stays 0", card({{"STORE", "1"}, {"Reyout", "4"}}) + card({{"STORE", "0"}}),
       {{7, 4}}, ""},
      {"four dashes set every placeholder", card({{"----", "7"}}), placeholders, ""},
      {"unknown names are ignored", card({{"FOOBAR", "1"}, {"tecplo", "4"}}), {{15, 4}},
       "*!* WARNING: OPTION FOOBAR  NOT FOUND IN OPTIONSLIST!\n"},
      {"fields of the end card count", "", {{16, 9}}, ""},
      {"seven cards and the end card fit", seven, {{16, 7}}, ""},
  };
  for (const auto& c : cases) {
    // A case without cards puts STORE 9 on the END card itself, to show that the fields after END
    // are still evaluated.
    const std::string end = c.cards.empty() ? card({{"END", ""}, {"STORE", "9"}}) : "END\n";
    run("2DOP\n" + c.cards + end + "2DIN\nEND\n");
    ASSERT_EQ(ierr, 1) << c.what << "\n" << listing;
    // Starts from zeros, so an option set by mistake at any other position fails the comparison
    // too.
    std::array<int, 60> expected{};
    for (const auto& [j, v] : c.set) expected[j - 1] = v;
    EXPECT_EQ(options(), expected) << c.what;
    EXPECT_EQ(listing.find("WARNING") != std::string::npos, !c.warning.empty()) << c.what << "\n" << listing;
    if (!c.warning.empty()) {
      EXPECT_NE(listing.find(c.warning), std::string::npos) << c.what << "\n" << listing;
    }
  }
}

TEST_F(TwoD, ControlParameters) {
  // The comment line is passed over, and the order of the keywords does not matter. "2000" without
  // a point has three implied decimals here, giving 2. TMAX stands after END and must not count,
  // so its default of 1.0E+30 stays.
  run("2DOP\nEND\n2DIN\n" + par("uini", "1.5") + "**** comment\n" + par("----", "5.") + par("REDF", "2000") +
      par("GACC", "-9.81") + par("XSOU", "0.01") + "END\n" + par("TMAX", "1.") + "2DOP\n");
  ASSERT_EQ(ierr, 1) << listing;
  // The four new records follow directly after the WFR line, which has index 11 in the fixed run
  // file.
  const std::size_t i = 12;
  ASSERT_LT(i + 3, lines.size());
  EXPECT_EQ(lines[i], "UINI,VINI,RI2,DIST      1.5000E+00  0.0000E+00  0.0000E+00  0.0000E+00");
  // Of the fields called DUMMY, the four dashes set the first one in this record; those in the
  // next two records stay 0.
  EXPECT_EQ(lines[i + 1], "DUMMY,TMAX,HMAX,REDF    5.0000E+00  1.0000E+30  1.0000E+30  2.0000E+00");
  EXPECT_EQ(lines[i + 2], "XSOU,YSOU,DUMMY,DUMMY   1.0000E-02  1.0000E+30  0.0000E+00  0.0000E+00");
  EXPECT_EQ(lines[i + 3], "GACC,DUMMY,DUMMY,DUMMY -9.8100E+00  0.0000E+00  0.0000E+00  0.0000E+00");
}

// Without a 2DOP block only a warning; every other failure leaves the run file as it was.
TEST_F(TwoD, FailuresLeaveTheRunFile) {
  std::string eight;
  // Eight cards and END make nine, one more than the limit that the table of option cards above
  // just reaches with seven and END.
  for (int k = 0; k < 8; ++k) eight += card({{"STORE", "1"}});
  struct Case {
    const char* what;
    std::string kwd;
    int ierr;
    std::string message;
  };
  // The missing 2DOP block is the one case with status 1. In the case without 2DIN the options
  // have already been listed when the error comes, so the message follows the STORE line.
  const std::vector<Case> cases = {
      {"no 2DOP block", "2DIN\nEND\n", 1, "*!* WARNING: NO 2D-OPTIONS-FOUND -- REALLY 2D-Problem?\n"},
      {"no 2DIN block", "2DOP\n" + card({{"STORE", "1"}}) + "END\n", 0,
       "             STORE     1\n*!* ERROR WHILE SCANNING FOR HEADING OF 2D-OPTIONS!\n"},
      {"end of file in the option cards", "2DOP\n" + card({{"STORE", "1"}}), 0,
       "*!* ERROR WHILE READING OPITONS FROM INPUT-FILE!\n"},
      {"unreadable option value", "2DOP\n" + card({{"STORE", "x"}}) + "END\n2DIN\nEND\n", 0,
       "*!* ERROR WHILE READING OPITONS FROM INPUT-FILE!\n"},
      {"eight cards and the end card", "2DOP\n" + eight + "END\n2DIN\nEND\n", 0,
       "*!* ERROR WHILE READING OPITONS FROM INPUT-FILE!\n"},
      {"end of file in the parameters", "2DOP\nEND\n2DIN\n" + par("TMAX", "1."), 0,
       "*!* ERROR: COULD NOT READ 2D-OPTIONS PROPERLY!\n"},
      {"unreadable parameter", "2DOP\nEND\n2DIN\n" + par("TMAX", "2OOO.") + "END\n", 0,
       "\n     ERROR IN INPUT OF 2D-CONDITIONS : TMAX\n"},
  };
  for (const auto& c : cases) {
    run(c.kwd);
    EXPECT_EQ(ierr, c.ierr) << c.what;
    EXPECT_NE(listing.find(c.message), std::string::npos) << c.what << "\n" << listing;
    // The comparison includes trailing blanks. A rewrite would have removed them, so equality
    // shows that the file was not even copied through.
    EXPECT_EQ(runfile, joined(kRunFile)) << c.what;
  }
}

// Whole runs with the two-dimensional rewrite.
class TwoDRun : public preptest::PrepRun {};

// The test below writes this text to the file THERMLIQ. The name on the first line has to agree
// with the species listed under PASPECIES there.
const std::string kThermliq =
    "H2O(L)\n"
    " 1.8015E-02  1.0000E-03  5.6000E-01  3.4000E-01  2.2064E+07  6.4710E+02\n"
    " 3.7315E+02 -7.7645E+00  1.4584E+00 -2.7758E+00 -1.2330E+00  2.7637E+05\n"
    "-2.0901E+03  8.1250E+00 -1.4116E-02  2.5000E-05  1.1000E+00  2.2000E+00\n"
    " 3.3000E+00  2.0000E+01  2.1000E+01  2.2000E+01  2.3000E+01  2.4000E+01\n";

TEST_F(TwoDRun, ParticleSectionIsCarriedAlong) {
  inp = preptest::inert_inp("Impuls -5 FLA2D   1 T_in    4 ",
                            "PART\nNRGP      5\nPASPECIES\nH2O(L)\nEND\nPARi\nEND\n2DOP\n" + card({{"IMPULS", "2"}}) +
                                "END\n2DIN\n" + par("TMAX", "2000.") + "END\n");
  spit("THERMLIQ", kThermliq);
  run();
  ASSERT_EQ(result, 1) << listing;
  EXPECT_EQ(listing.find("ABNORMAL END"), std::string::npos);
  // The 2 comes from the 2DOP card. The -5 given for Impuls in the one-dimensional options no
  // longer appears.
  EXPECT_EQ(lines[1], " OPTIONS :    0  2  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0");
  const std::size_t wfr = find_line("WFR,WFP,WFU,WFT         0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00");
  // The lines after WFR are the four new records (+1 to +4), the species flags (+5), the end mark
  // (+6) and the particle heading (+7).
  ASSERT_LT(wfr + 7, lines.size()) << runfile;
  EXPECT_EQ(lines[wfr + 2], "DUMMY,TMAX,HMAX,REDF    0.0000E+00  2.0000E+03  1.0000E+30  1.0000E+00");
  EXPECT_EQ(lines[wfr + 5], " Spec. Flags     0  0  0");
  EXPECT_EQ(lines[wfr + 6], "<");
  EXPECT_EQ(lines[wfr + 7], ">PARTICLE DATA FROM THERMLIQ");
  EXPECT_EQ(lines[lines.size() - 2], " XPA         1.0000E+00");
  EXPECT_EQ(lines.back(), "<");
  // The empty check has to come first, because back() on an empty string is undefined.
  for (const auto& l : lines) EXPECT_TRUE(l.empty() || l.back() != ' ') << l;
}

TEST_F(TwoDRun, MissingBlocks) {
  // Without 2DOP: a warning and the one-dimensional file.
  inp = preptest::inert_inp("FLA2D   1 ");
  run();
  ASSERT_EQ(result, 1) << listing;
  EXPECT_NE(listing.find("*!* WARNING: NO 2D-OPTIONS-FOUND -- REALLY 2D-Problem?\n"), std::string::npos);
  // The end mark still has its three blanks, which the rewrite would have stripped.
  EXPECT_EQ(lines.back(), "<   ");
  // Without 2DIN: the run ends abnormally, and the run file stays as the run before wrote it.
  const std::string earlier = runfile;
  // This run has to come second: the file left by the successful run above is what must survive
  // the failure.
  inp = preptest::inert_inp("FLA2D   1 ", "2DOP\n" + card({{"STORE", "1"}}) + "END\n");
  run();
  EXPECT_EQ(result, 0);
  const std::size_t at = listing.find("*!* ERROR WHILE SCANNING FOR HEADING OF 2D-OPTIONS!\n");
  EXPECT_NE(at, std::string::npos) << listing;
  EXPECT_NE(listing.find(kAbnormal, at), std::string::npos);
  EXPECT_EQ(runfile, earlier);
}

// An unknown keyword in the parameter block is an error, as in the conditions block; before, it
// ended the block and the parameters after it were lost.
TEST_F(TwoD, UnknownParameterKeyword) {
  // TMIN stands between two valid keywords, so the error must be raised at that line even though a
  // good one follows.
  run("2DOP\nEND\n2DIN\n" + par("TMAX", "1.") + par("TMIN", "2.") + par("HMAX", "3.") + "END\n");
  EXPECT_EQ(ierr, 0);
  EXPECT_NE(listing.find("\n     ERROR IN INPUT OF 2D-CONDITIONS : TMIN\n"), std::string::npos) << listing;
  EXPECT_EQ(runfile, joined(kRunFile));
  // A value that is no finite number is refused with its record.
  run("2DOP\nEND\n2DIN\n" + par("TMAX", "1.") + par("HMAX", "Inf") + "END\n");
  EXPECT_EQ(ierr, 0);
  // The record number counts from the top of the keyword file: 2DOP, END, 2DIN, TMAX, HMAX makes
  // 5. The message spells the value out as Infinity, while the echoed line below it keeps the
  // input's "Inf".
  EXPECT_NE(listing.find("0     ERROR - Value not a finite number: Infinity in record     5 of unit 10 (kwd.txt)\n"
                         "      HMAX        Inf\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(runfile, joined(kRunFile));
}

}  // namespace
