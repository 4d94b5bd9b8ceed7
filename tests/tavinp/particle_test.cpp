/*
 * Tests the step that turns the PART block of the keyword copy and the liquid data in THERMLIQ
 * into a particle section at the end of the run file. The first fixture calls genpart directly on
 * small hand-made files, then compares the run file line by line and searches the listing for
 * messages. Its failure tables also pin how far the section had got when the step gave up. The
 * second fixture sends the same blocks through a whole preprocessor run, where a failure must
 * leave the earlier fort.3 untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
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

// A liquid data base of two species: a name line, then 24 values six to a line in fields of
// 11 columns with one blank between them; a comment line and a decoy entry stand around them.
const std::string kThermliq =
    "liquid data for the tests\n"
    "H2O(L)\n"
    " 1.8015E-02  1.0000E-03  5.6000E-01  3.4000E-01  2.2064E+07  6.4710E+02\n"
    " 3.7315E+02 -7.7645E+00  1.4584E+00 -2.7758E+00 -1.2330E+00  2.7637E+05\n"
    "-2.0901E+03  8.1250E+00 -1.4116E-02  2.5000E-05  1.1000E+00  2.2000E+00\n"
    " 3.3000E+00  2.0000E+01  2.1000E+01  2.2000E+01  2.3000E+01  2.4000E+01\n"
    "H2O(L)X\n"
    " 9.9999E+00  9.9999E+00  9.9999E+00  9.9999E+00  9.9999E+00  9.9999E+00\n"
    "C7H16(L)\n"
    " 1.0020E-01  1.4700E-04  2.6000E-01  3.5000E-01  2.7400E+06  5.4020E+02\n"
    " 3.7160E+02 -7.6747E+00  1.3732E+00 -3.5367E+00 -3.2022E+00  6.1260E+01\n"
    " 3.1410E-01  4.2000E-04  2.5000E-07  6.6700E-10  1.0000E+00  2.0000E+00\n"
    " 3.0000E+00  4.0000E+00  5.0000E+00  6.0000E+00  7.0000E+00  8.0000E+00\n";

// The seven run-file lines expected for H2O(L): the name padded to eight columns, then the 24
// values of its THERMLIQ entry regrouped from six to four a line behind 24-column labels. The
// value order is unchanged, so the fifth value, 2.2064E+07, opens the second labelled line.
const std::vector<std::string> kWaterLines = {
    "H2O(L)  ",
    "XTROL,VOLCH,WAFSRK,WAF: 1.8015E-02  1.0000E-03  5.6000E-01  3.4000E-01 ",
    "PCRIT,TCRIT,TBOIL,VPA:  2.2064E+07  6.4710E+02  3.7315E+02 -7.7645E+00 ",
    "VPB,VPC,VPD,CA:         1.4584E+00 -2.7758E+00 -1.2330E+00  2.7637E+05 ",
    "CB,CC,CD,XDIAST:       -2.0901E+03  8.1250E+00 -1.4116E-02  2.5000E-05 ",
    "ALPH,BETA,GAM,XXXX:     1.1000E+00  2.2000E+00  3.3000E+00  2.0000E+01 ",
    "XXXX,XXXX,XXXX,XXXX:    2.1000E+01  2.2000E+01  2.3000E+01  2.4000E+01 ",
};

// The particle block: grid points, species list, fractions.
std::string part_block(const std::string& list, const std::string& fractions, const std::string& nrgp = "10") {
  // The first END closes the species list and the second the fractions. Some failure cases cut the
  // text by position, relying on "PART\n" being its first five characters and "END\n" its last
  // four, so a change of layout here must be carried over to them.
  return "PART\nNRGP " + right(nrgp, 6) + "\nPASPECIES\n" + list + "END\nPARi\n" + fractions + "END\n";
}

// The name takes columns 1 to 8 and the value ends in column 19. That is why "100" is reported in
// columns 17 - 19 by the warning expected below.
std::string frac(const std::string& name, const std::string& value) { return pad(name, 8) + ' ' + right(value, 10) + '\n'; }

// Each name fills a field of nine columns: C7H16(L) uses eight of them and leaves one blank as
// separator.
const std::string kTwo = pad("H2O(L)", 9) + pad("C7H16(L)", 9) + "\n";

class Particle : public testsupport::InTempDir {
 protected:
  // The base set-up comes first, so that THERMLIQ lands in the directory it prepares. run() does
  // not write THERMLIQ, so a test can put another data base in its place before calling run().
  void SetUp() override {
    InTempDir::SetUp();
    spit("THERMLIQ", kThermliq);
  }
  // Runs the particle step on a keyword copy and a run file that holds the end of a section.
  void run(const std::string& kwd, int npart) {
    spit("kwd.txt", kwd);
    // These two lines stand for a section written earlier. The tests expect them unchanged at the
    // top of the file, with the particle section after them.
    spit("run.txt", "first line\n<   \n");
    recio::open(10, "kwd.txt");
    recio::open(3, "run.txt");
    // Several tests call run() in a loop. Replacing the listing keeps a message of one case from
    // satisfying the search of the next.
    recio::open(6, "listing.txt", recio::OpenStatus::Replace);
    // Success is 1 and failure 0, so starting from -1 shows that genpart itself set the value.
    ierr = -1;
    tavinp::genpart(10, 6, 3, 199, 3, npart, ierr);
    // The units are closed before the files are read back, so that all written records are in
    // them.
    recio::close(10);
    recio::close(3);
    recio::close(6);
    lines = lines_of(slurp("run.txt"));
    listing = trimmed(slurp("listing.txt"));
  }
  int ierr = -1;
  std::vector<std::string> lines;
  std::string listing;
};

TEST_F(Particle, SectionOfTwoSpecies) {
  // The line of asterisks among the fractions must be passed over without ending the list. It
  // still counts as a record, which makes the heptane line record 11 in the expected warning.
  run("OPTIONS\nEND\n" + part_block(kTwo, frac("H2O(L)", "3.") + "**** skipped\n" + frac("C7H16(L)", "100")), 2);
  ASSERT_EQ(ierr, 1) << listing;
  std::vector<std::string> expected = {"first line",
                                       "<   ",
                                       ">PARTICLE DATA FROM THERMLIQ",
                                       "   10 GRIDP.  ",
                                       "    2 PARTICLE SPECIES ",
                                       "PARTICLE SPECIES-LIST:",
                                       "H2O(L)    C7H16(L)  ",
                                       "PARDAT OF CONDENSED SPECIES"};
  expected.insert(expected.end(), kWaterLines.begin(), kWaterLines.end());
  const std::vector<std::string> heptane = {
      "C7H16(L)",
      "XTROL,VOLCH,WAFSRK,WAF: 1.0020E-01  1.4700E-04  2.6000E-01  3.5000E-01 ",
      "PCRIT,TCRIT,TBOIL,VPA:  2.7400E+06  5.4020E+02  3.7160E+02 -7.6747E+00 ",
      "VPB,VPC,VPD,CA:         1.3732E+00 -3.5367E+00 -3.2022E+00  6.1260E+01 ",
      "CB,CC,CD,XDIAST:        3.1410E-01  4.2000E-04  2.5000E-07  6.6700E-10 ",
      "ALPH,BETA,GAM,XXXX:     1.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00 ",
      "XXXX,XXXX,XXXX,XXXX:    5.0000E+00  6.0000E+00  7.0000E+00  8.0000E+00 ",
  };
  expected.insert(expected.end(), heptane.begin(), heptane.end());
  // Fractions 3 and 1 ("100" has two implied decimals) normalise to 0.75 and 0.25.
  expected.push_back(" XPA         7.5000E-01  2.5000E-01 ");
  // The particle section ends with a bare "<", whereas the section before it ends with "<" and
  // three blanks. The comparison is exact, so the blanks matter.
  expected.push_back("<");
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(listing,
            "--* PROCESSING PARTICLE DATA\n"
            "0     WARNING - 100 in columns 17 - 19 of record    11 of unit 10 (kwd.txt) has no decimal point: read as "
            "1.0000E+00 (its last 2 digits as decimals; 100. is 1.0000E+02)\n"
            "      C7H16(L)        100\n"
            "--* OUTPUT OF SPECIES DATA\n");
}

// Seven species: the name and fraction lines continue after five; without fractions the first
// species gets 1. Species without an entry in THERMLIQ are not looked up here: only the two known
// ones are listed twice over, which the section allows.
TEST_F(Particle, LongListsWrapAndZeroFractionsGiveTheFirstSpecies) {
  // The blank fourth field must be skipped and not taken as a name. Six names remain, which
  // matches the count of 6 passed to run().
  const std::string list = pad("H2O(L)", 9) + pad("C7H16(L)", 9) + pad("H2O(L)", 9) + pad("", 9) +
                           pad("C7H16(L)", 9) + pad("H2O(L)", 9) + "\n" + pad("C7H16(L)", 9) + "\n";
  run(part_block(list, frac("C7H16(L)", "0.")), 6);
  ASSERT_EQ(ierr, 1) << listing;
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[6], "H2O(L)    C7H16(L)  H2O(L)    C7H16(L)  H2O(L)          ");
  EXPECT_EQ(lines[7], "C7H16(L)  ");
  EXPECT_EQ(lines[8], "PARDAT OF CONDENSED SPECIES");
  // Nine lines come first: two from before, four headings, two lines of names and the PARDAT line.
  // Six species of seven lines each follow, then two lines of fractions and the closing one, 54 in
  // all.
  EXPECT_EQ(lines.size(), 9u + 6 * 7 + 3);
  // The only fraction given is 0, so there is no sum to divide by, and the first species gets the
  // whole.
  EXPECT_EQ(lines[lines.size() - 3], " XPA         1.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ");
  EXPECT_EQ(lines[lines.size() - 2], " 0.0000E+00 ");
  EXPECT_EQ(lines.back(), "<");
}

TEST_F(Particle, NoParticleSpecies) {
  run(part_block("", ""), 0);
  ASSERT_EQ(ierr, 1) << listing;
  // Skips the two lines that run() put in the file. With no species the name line is still
  // written, but empty, and the XPA line carries no values.
  const std::vector<std::string> tail(lines.begin() + 2, lines.end());
  EXPECT_EQ(tail, std::vector<std::string>({">PARTICLE DATA FROM THERMLIQ", "   10 GRIDP.  ", "    0 PARTICLE SPECIES ",
                                            "PARTICLE SPECIES-LIST:", "", "PARDAT OF CONDENSED SPECIES",
                                            " XPA        ", "<"}));
}

// Failures: the message, then the general one; nothing is appended before the species data.
TEST_F(Particle, FailuresTable) {
  // Cases with a bad fraction expect an untouched run file, which shows that the fractions are
  // read before the section is begun, although they are written last.
  const std::string general = "*!* ERROR WHILE PROCESSING PARTICLE SPECIES DATA\n";
  const std::string fr = frac("H2O(L)", "3.") + frac("C7H16(L)", "1.");
  struct Case {
    const char* what;
    std::string kwd;
    int npart;
    std::string message;
    bool begun;  // the section was begun before the failure
  };
  std::string many;
  for (int i = 0; i < 200; ++i) {
    std::string name = "P";
    name += std::to_string(i);
    many += pad(name, 9);
    // Seven names of nine columns go on a row. 200 names make 28 full rows and one of four, which
    // the newline after the loop ends.
    if (i % 7 == 6) many += "\n";
  }
  many += "\n";
  // The counts in the two inconsistency cases miss by one: 3 against the two names of kTwo, and
  // 199, also the limit passed to genpart, against 200 names. The end-of-file and unreadable cases
  // expect the record layer's message with its record number instead of the general one.
  const std::vector<Case> cases = {
      {"no block", "OPTIONS\nEND\n", 2, general, false},
      {"block heading in lower case", "part\nNRGP     10\n", 2, general, false},
      {"no grid-point line", "PART\nPASPECIES\n" + kTwo + "END\n", 2, general, false},
      {"a line before the grid points that is no integer", "PART\nxxxx  text\n" + part_block(kTwo, fr).substr(5), 2,
       general, false},
      {"fewer species than the list reader found", part_block(kTwo, fr), 3,
       " *** NUMBER OF PARTICLE SPECIES INCONSISTENT ***\n" + general, false},
      {"more names than the list holds", part_block(many, ""), 199,
       " *** NUMBER OF PARTICLE SPECIES INCONSISTENT ***\n" + general, false},
      {"list without end", "PART\nNRGP     10\nPASPECIES\n" + kTwo, 2, general, false},
      {"fraction heading in capitals", part_block(kTwo, fr).replace(part_block(kTwo, fr).find("PARi"), 4, "PARI"), 2,
       general, false},
      {"fraction of an unknown species", part_block(kTwo, frac("h2o(l)", "1.")), 2,
       "*!* ERROR: UNKNOWN SPECIES OR MISSING END: h2o(l)\n" + general, false},
      {"fraction given twice", part_block(kTwo, fr + frac("H2O(L)", "1.")), 2,
       "*!* ERROR IN SPECIES CONCENTRATION: H2O(L)   = 1.0000E+00 (GIVEN TWICE)\n" + general, false},
      {"negative fraction", part_block(kTwo, frac("H2O(L)", "-1.")), 2,
       "*!* ERROR IN SPECIES CONCENTRATION: H2O(L)   =-1.0000E+00 (BELOW 0)\n" + general, false},
      {"end of file in the fractions", part_block(kTwo, fr).substr(0, part_block(kTwo, fr).size() - 4), 2,
       "0     ERROR - End of file on unit 10 (kwd.txt) after record     8\n", false},
      {"unreadable fraction", part_block(kTwo, frac("H2O(L)", "3.x0")), 2,
       "0     ERROR - Data not readable on unit 10 (kwd.txt), record     7\n", false},
      {"species missing from THERMLIQ", part_block(pad("H2O(L)", 9) + "WATER\n", ""), 2, general, true},
  };
  for (const auto& c : cases) {
    run(c.kwd, c.npart);
    EXPECT_EQ(ierr, 0) << c.what;
    EXPECT_NE(listing.find(c.message), std::string::npos) << c.what << "\n" << listing;
    ASSERT_GE(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0], "first line") << c.what;
    EXPECT_EQ(lines[1], "<   ") << c.what;
    // Eight lines precede the species data: two from before and six of the new section. Water is
    // complete with its seven lines, while the species that is not found leaves not even a name
    // line.
    if (c.begun) {
      // Begun up to the species processed so far, without the closing line.
      ASSERT_EQ(lines.size(), 8u + 7) << c.what;
      EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()), kWaterLines) << c.what;
    } else {
      EXPECT_EQ(lines.size(), 2u) << c.what;
    }
  }
}

TEST_F(Particle, BrokenLiquidDataBase) {
  struct Case {
    const char* what;
    std::string thermliq;
    std::string last;  // the last line of the run file
  };
  // The last line tells where the step stopped. With an empty data base no entry is found, so the
  // heading stays last. In the other two cases the name is already written when the values fail:
  // the cut entry keeps only 18 of its 24 values, and the other has a letter in its third value.
  const std::vector<Case> cases = {
      {"empty", "", "PARDAT OF CONDENSED SPECIES"},
      {"entry cut short", kThermliq.substr(0, kThermliq.find(" 3.3000E+00")), "H2O(L)  "},
      {"unreadable value", std::string(kThermliq).replace(kThermliq.find("5.6000E-01"), 10, "5.6000E-0x"),
       "H2O(L)  "},
  };
  for (const auto& c : cases) {
    spit("THERMLIQ", c.thermliq);
    run(part_block(pad("H2O(L)", 9) + "\n", ""), 1);
    EXPECT_EQ(ierr, 0) << c.what;
    EXPECT_NE(listing.find("*!* ERROR WHILE PROCESSING PARTICLE SPECIES DATA"), std::string::npos) << c.what;
    EXPECT_EQ(lines.back(), c.last) << c.what;
  }
  // A missing data base is created empty.
  std::filesystem::remove("THERMLIQ");
  run(part_block(pad("H2O(L)", 9) + "\n", ""), 1);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(std::filesystem::exists("THERMLIQ"));
  EXPECT_EQ(slurp("THERMLIQ"), "");
}

// Whole droplet runs.
class ParticleRun : public preptest::PrepRun {};

TEST_F(ParticleRun, SectionFollowsTheEndLine) {
  // With these options the run needs a particle block: the table of the next test expects a
  // failure when there is none. Only water gets a fraction here, so heptane, left out, must come
  // out as 0.
  inp = preptest::inert_inp("Impuls -5 T_in    4 ", part_block(kTwo, frac("H2O(L)", "1.")));
  spit("THERMLIQ", kThermliq);
  run();
  ASSERT_EQ(result, 1) << listing;
  EXPECT_EQ(listing.find("ABNORMAL END"), std::string::npos);
  const std::size_t end = find_line("<   ");
  // Stops the test before the lines after the end line are indexed, in case nothing follows it.
  ASSERT_LT(end + 1, lines.size()) << runfile;
  EXPECT_EQ(lines[end - 1], " Spec. Flags     0  0  0");
  EXPECT_EQ(lines[end + 1], ">PARTICLE DATA FROM THERMLIQ");
  EXPECT_EQ(lines[end + 3], "    2 PARTICLE SPECIES ");
  EXPECT_EQ(lines[lines.size() - 2], " XPA         1.0000E+00  0.0000E+00 ");
  EXPECT_EQ(lines.back(), "<");
}

TEST_F(ParticleRun, BrokenParticleDataEndTheRun) {
  struct Case {
    const char* what;
    std::string extra;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no particle block", "", "*!* ERROR WHILE PROCESSING PARTICLE SPECIES DATA\n"},
      {"species missing from THERMLIQ", part_block(pad("H2O(L)", 9) + "WATER\n", ""),
       "*!* ERROR WHILE PROCESSING PARTICLE SPECIES DATA\n"},
      {"end of file in the fractions", "PART\nNRGP     10\nPASPECIES\n" + kTwo + "END\nPARi\n",
       "ERROR - End of file on unit 10"},
      {"unreadable fraction", part_block(kTwo, frac("H2O(L)", "1.x")), "ERROR - Data not readable on unit 10"},
  };
  for (const auto& c : cases) {
    inp = preptest::inert_inp("Impuls -5 T_in    4 ", c.extra);
    spit("THERMLIQ", kThermliq);
    // Written anew for each case, so the last check compares with a known file. genpart alone can
    // leave a begun section behind, but a whole run that fails must not let it reach fort.3.
    spit("fort.3", "an earlier run file\n");
    run();
    EXPECT_EQ(result, 0) << c.what;
    const std::size_t at = listing.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << listing;
    // Searching from the position of the first message also checks the order: the abnormal end
    // must come after its cause. If the cause was not found, this search fails too.
    EXPECT_NE(listing.find(kAbnormal, at), std::string::npos) << c.what;
    EXPECT_EQ(runfile, "an earlier run file\n") << c.what << ": kept whole";
  }
}

}  // namespace
