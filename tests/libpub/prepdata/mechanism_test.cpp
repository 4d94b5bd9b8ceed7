// Mechanism compiler: records, pairing, third bodies, capacities, listing and the hydrogen/oxygen mechanism.
#include "prepdata/mechanism.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "prepdata/efficiencies.hpp"
#include "prepdata/elements.hpp"
#include "prepdata/mech_listing.hpp"
#include "prepdata/reverse_fit.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

// A final newline adds no empty last element, so the sizes and indices used by the tests count
// real lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// One card line: five fields with their separators, then A, b, E as text in their columns.
std::string card(std::array<const char*, 10> fs, const std::string& a, const std::string& b = "",
                 const std::string& e = "") {
  // The five fields take 5 * 9 = 45 columns, so A stands in columns 46 to 55, b in 56 to 62 and E
  // in 63 to 72. read_cards and the "$" line built with at() rely on the same columns.
  std::string s;
  for (int k = 0; k < 5; ++k) {
    std::string f = fs[2 * k];
    // resize pads a short name with blanks and cuts one longer than eight characters.
    f.resize(8, ' ');
    std::string sep = fs[2 * k + 1];
    sep.resize(1, ' ');
    s += f + sep;
  }
  // The text must not be longer than its width w, because w - v.size() is an unsigned difference.
  auto right = [](const std::string& v, std::size_t w) { return std::string(w - v.size(), ' ') + v; };
  return s + right(a, 10) + right(b, 7) + right(e, 10) + "\n";
}

// Places text at a 1-based column of a line.
std::string at(std::string line, std::size_t col, const std::string& text) {
  // A line that already reaches past the column is cut there, so the pieces must be placed from
  // left to right.
  line.resize(col - 1, ' ');
  return line + text;
}

// Reaction arrays of the driver, sized to the capacities handed over.
struct Tables {
  // Everything is stored flat with the reaction as the slow index: 3 values of aux, 8 of fall and
  // 12 species slots for each reaction. The sizes follow from nrmax and nrimax, so a test can pass
  // small capacities and see them enforced.
  explicit Tables(std::vector<std::string> species, int nrmax_ = 3000, int nrimax_ = 36000)
      : nrmax(nrmax_), nrimax(nrimax_), ns(static_cast<int>(species.size())), names(std::move(species)) {
    // The names grow by kNumThirdBodies empty entries behind the species, because third bodies are
    // numbered after the last species. With eight species, M is number 9.
    names.resize(static_cast<std::size_t>(ns + pub::kNumThirdBodies));
    const auto n = static_cast<std::size_t>(nrmax);
    a.assign(n, 0.0);
    b.assign(n, 0.0);
    e.assign(n, 0.0);
    aux.assign(3 * n, 0.0);
    fall.assign(8 * n, 0.0);
    iarrh.assign(n, 0);
    istic.assign(n, 0);
    icov.assign(n, 0);
    irever.assign(n, 0);
    isens.assign(n, 0);
    kslot.assign(12 * n, 0);
    nedu.assign(n * (ns + pub::kNumThirdBodies), 0);
    npro.assign(n * (ns + pub::kNumThirdBodies), 0);
    inert.assign(static_cast<std::size_t>(ns), 0);
    nrvec.assign(3 * static_cast<std::size_t>(nrimax), 0);
    hcpl.assign(7 * static_cast<std::size_t>(ns), 0.0);
    hcph.assign(7 * static_cast<std::size_t>(ns), 0.0);
    tr.assign(3 * static_cast<std::size_t>(ns), 0.0);
  }
  // Runs genmec with the block on unit 11, the listing on unit 6 and the run file on unit 3. nsurf
  // is the number of surface species at the end of the list; a negative value stands for ns, which
  // the gas-phase tests use. gasel and surfel must be set before the call when element balances
  // are wanted.
  void compile(int isurf = 0, int revsim = 0, int nsurf = -1) {
    pub::genmec(isurf, nrmax, ns, nsurf < 0 ? ns : nsurf, names, 11, 6, 3, a, b, e, aux, iarrh, istic, icov, fall,
                hcpl.data(), hcph.data(), tr.data(), ntb, inert, ninert, irever, isens, kslot, nedu, npro, nr,
                nrimax, nrvec, istat, revsim, ifalrev, gasel, surfel);
  }
  int slot(int p, int r) const { return kslot[static_cast<std::size_t>((p - 1) + 12 * (r - 1))]; }
  // Valid only after compile(), since nr is -1 until then and serves as the length of the copy.
  std::vector<int> codes() const { return std::vector<int>(irever.begin(), irever.begin() + nr); }

  // The order of declaration matters: members are initialised in this order, so ns reads
  // species.size() before names takes the vector over by move.
  int nrmax, nrimax, ns;
  std::vector<std::string> names;
  std::vector<double> a, b, e, aux, fall, hcpl, hcph, tr;
  std::vector<int> iarrh, istic, icov, irever, isens, kslot, nedu, npro, inert, nrvec;
  // The results start at -1, which no successful run returns, so a value that genmec leaves unset
  // shows up in the comparisons.
  int ntb = -1, ninert = -1, nr = -1, istat = -1, ifalrev = 0;
  const pub::ElementMatrix* gasel = nullptr;
  const pub::ElementMatrix* surfel = nullptr;
};

// The expected records use positions counted from 1 in this list: H2 1, H 2, O 3, O2 4, OH 5, H2O
// 6, HO2 7, N2 8.
const std::vector<std::string> kSpecies = {"H2", "H", "O", "O2", "OH", "H2O", "HO2", "N2"};

// Each test runs in its own directory, where unit 11 reads fort.11 and unit 3 writes fort.3, while
// unit 6 is opened on listing.txt. A test that compiles several blocks has to call relist()
// between them and close units 11 and 3, so that each block is read from its start and leaves its
// own output.
class GenmecTest : public testsupport::InTempDir {
 protected:
  // A fresh listing file on unit 6.
  static void relist() {
    recio::close(6);
    std::filesystem::remove("listing.txt");
    recio::open(6, "listing.txt");
  }
  void SetUp() override {
    InTempDir::SetUp();
    recio::open(6, "listing.txt");
  }
  void TearDown() override {
    // The units are closed before the base class leaves the directory, since their files lie in
    // it.
    for (int u : {3, 6, 9, 10, 11}) recio::close(u);
    InTempDir::TearDown();
  }
  // The block "MECHANISM" with the cards, as the mechanism copy.
  static void mec(const std::string& cards, const std::string& tail = "") {
    spit("fort.11", "**** comment kept in the copy\nMECHANISM  test block\n" + cards + "END\n" + tail);
  }
  // Closes unit 6 so that the whole text is on disk. Further output needs relist() first.
  std::string listing() {
    recio::close(6);
    return slurp("listing.txt");
  }
  // Closes unit 3 before reading. The result is the empty string when genmec refused the block
  // before writing a record.
  std::string runfile() {
    recio::close(3);
    return slurp("fort.3");
  }
};

// Five cards give six reactions, because the "=" card also yields its reverse as reaction 5. That
// card is a fall-off one, so its reverse gets no rate parameters of its own. The star on the last
// card turns its code into -1.
TEST_F(GenmecTest, FiveCardHydrogenSubsetGivesExactRecords) {
  mec(card({"H", "+", "O2", ">", "O", "+", "OH", " ", "", " "}, "2.650E+16", "-0.6707", "71.299544") +
      card({"O", "+", "H2", ">", "H", "+", "OH", " ", "", " "}, "3.870E+04", "2.7", "26.19184") +
      card({"H", "+", "O2", "+", "M", ">", "HO2", "+", "M", " "}, "2.800E+18", "-0.86", "0.0") +
      card({"H", "+", "OH", "+", "M", "=", "H2O", "+", "M", " "}, "2.200E+22", "-2.0", "0.0") +
      "#      1.000E+13    0.50        2.00\n#      9.400E+01   1.756E+03   5.182E+03   7.346E-01    0.00\n" +
      card({"H2", "+", "OH", ">", "H", "+", "H2O", " ", "", "*"}, "2.160E+08", "1.51", "14.35112"));
  Tables t(kSpecies);
  t.compile();
  EXPECT_EQ(t.istat, 1);
  EXPECT_EQ(t.nr, 6);
  EXPECT_EQ(t.ntb, 2);
  // ifalrev reports that the block holds a reverse reaction whose rate is left to be computed
  // later, here the fall-off one.
  EXPECT_EQ(t.ifalrev, 1);
  const std::string z4 = " 0.0000E+00", z3 = "  0.000E+00", z2 = " 0.00E+00";
  const std::string blank25(25, ' '), zeros3 = z4 + " " + z4 + " " + z4;
  // Every line but the fourth of a reaction ends with the blank of its last 1X.
  const std::string nofall = blank25 + zeros3 + " \n" + blank25 + z2 + " " + z2 + " " + z2 + "  " + z2 + " " + z2;
  const std::string noaux = "    0" + std::string(33, ' ') + z3 + " " + z3 + " " + z3 + " ";
  // Each reaction takes four lines: slots with A, b and E; rate type with aux; then two fall-off
  // lines. A goes from cm to m units by 1e-6 for each educt beyond the first: 2.65E+16 becomes
  // 2.65E+10 for two educts, and 2.8E+18 becomes 2.8E+06 for H + O2 + M. E goes from kJ to J. The
  // pointer triples are species, reaction and -1 for an educt or 1 for a product; third bodies
  // have none.
  const std::vector<std::string> expected = {
      "    6 ELEMENTARY REACTIONS",
      "    2 THIRD BODIES ",
      "     4     2     0     5     3     0    2.6500E+10 -6.7070E-01  7.1300E+04 ",
      " " + noaux,
      nofall,
      "     3     1     0     5     2     0    3.8700E-02  2.7000E+00  2.6192E+04 ",
      " " + noaux,
      nofall,
      "     9     4     2     9     7     0    2.8000E+06 -8.6000E-01  0.0000E+00 ",
      " " + noaux,
      nofall,
      "     9     5     2     9     6     0    2.2000E+10 -2.0000E+00  0.0000E+00 ",
      "     2" + std::string(33, ' ') + z3 + " " + z3 + " " + z3 + " ",
      blank25 + " 1.0000E+13  5.0000E-01  2.0000E+03 ",
      blank25 + " 9.40E+01  1.76E+03  5.18E+03   7.35E-01  0.00E+00",
      "     9     6     0     9     5     2   " + zeros3 + " ",
      "    -2" + std::string(33, ' ') + z3 + " " + z3 + " " + z3 + " ",
      nofall,
      "     5     1     0     6     2     0    2.1600E+02  1.5100E+00  1.4351E+04 ",
      " " + noaux,
      nofall,
      "   21 REACTION POINTERS   ",
      "      1    2   -1      1    6   -1      2    1   -1      2    2    1",
      "      2    3   -1      2    4   -1      2    5    1      2    6    1",
      "      3    1    1      3    2   -1      4    1   -1      4    3   -1",
      "      5    1    1      5    2    1      5    4   -1      5    5    1",
      "      5    6   -1      6    4    1      6    5   -1      6    6    1",
      "      7    3    1  ",
      " IREVER      1 1 1 2 3-1",
      "    1 INERT SPECIES :   ",
  };
  std::string want;
  for (const auto& l : expected) want += l + "\n";
  // The whole file is compared as one string, so trailing blanks and line breaks count as well.
  EXPECT_EQ(runfile(), want);
  const std::string lst = listing();
  EXPECT_NE(lst.find("        INERT SPECIES : N2       \n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("    Pairs of forward and reverse reactions:  \n      (   4,   5)   \n"), std::string::npos) << lst;
}

// Code 1 is a reaction without a partner, 2 the first of a neighbouring forward and reverse pair,
// 3 the second, and a star on the card makes the code negative. In the chain of three, reaction 2
// is first the partner of 1 and then opens the pair with 3, so the codes end as 2, 2, 3. Equal
// reactions never pair; they are only warned about.
TEST_F(GenmecTest, PairCodesAndDuplicateWarnings) {
  struct Case {
    const char* what;
    std::string cards;
    int revsim;
    std::vector<int> codes;
    std::vector<std::string> warnings;
  };
  // "=" makes two reactions of the card and ">" one, so ab_cd followed by cd_ab gives three, the
  // last two being equal.
  const std::string ab_cd = card({"H", "+", "O2", "=", "O", "+", "OH", " ", "", " "}, "1.0", "", "");
  const std::string cd_ab = card({"O", "+", "OH", ">", "H", "+", "O2", " ", "", " "}, "1.0", "", "");
  const std::string ab_to = card({"H", "+", "O2", ">", "O", "+", "OH", " ", "", " "}, "1.0", "", "");
  const std::vector<Case> cases = {
      {"generated reverse then the user's own", ab_cd + cd_ab, 1, {2, 3, 1}, {"REACTION     3 IS EQUAL TO REACTION     2"}},
      {"chain of three neighbours", ab_to + cd_ab + ab_to, 0, {2, 2, 3},
       {"REACTION     3 IS EQUAL TO REACTION     1"}},
      {"sensitivity mark on a reversible card",
       card({"H", "+", "O2", "=", "O", "+", "OH", " ", "", "*"}, "1.0", "", ""), 1, {-2, -3}, {}},
      {"duplicate forward cards", ab_to + ab_to, 0, {1, 1}, {"REACTION     2 IS EQUAL TO REACTION     1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    std::filesystem::remove("fort.3");
    mec(c.cards);
    Tables t(kSpecies);
    t.compile(0, c.revsim);
    EXPECT_EQ(t.istat, 1);
    EXPECT_EQ(t.codes(), c.codes);
    const std::string lst = listing();
    for (const auto& w : c.warnings) {
      EXPECT_NE(lst.find("0       WARNING:    " + w + "\n"), std::string::npos) << lst;
    }
    // The case without duplicates must stay silent, otherwise a reverse could be taken for a copy
    // of its forward.
    if (c.warnings.empty()) {
      EXPECT_EQ(lst.find("WARNING:    REACTION"), std::string::npos) << lst;
    }
    // Both units are released here because the next case writes a new fort.11 and removes fort.3.
    recio::close(11);
    recio::close(3);
  }
}

TEST_F(GenmecTest, PairListingHasFivePairsToAnIndentedLine) {
  // Alternating cards, so that no reverse pairs with the next card's forward.
  const std::string one = card({"H", "+", "O2", "=", "O", "+", "OH", " ", "", " "}, "1.0");
  const std::string two = card({"H2", "+", "O", "=", "H", "+", "OH", " ", "", " "}, "1.0");
  // Six reversible cards give twelve reactions and so six pairs: five fill the first line and the
  // sixth starts the next.
  mec(one + two + one + two + one + two);
  Tables t(kSpecies);
  t.compile(0, 1);
  ASSERT_EQ(t.istat, 1);
  const std::string lst = listing();
  EXPECT_NE(lst.find("    Pairs of forward and reverse reactions:  \n"
                     "      (   1,   2)   (   3,   4)   (   5,   6)   (   7,   8)   (   9,  10)   \n"
                     "      (  11,  12)   \n"),
            std::string::npos)
      << lst;
}

TEST_F(GenmecTest, ReverseReactionsByRateTypeAndRevSim) {
  // The "$" line names the species on whose coverage the rate depends and gives three values in
  // the columns of A, b and E; the third is an energy in kJ.
  const std::string kCoverage = at(at(at("$OH", 46, "1.000E+00"), 56, "2.0"), 63, "3.0") + "\n";
  // Fall-off reverse without RevSim; Arrhenius reverse with RevSim; "$" reverse copied.
  mec(card({"H", "+", "OH", "+", "M", "=", "H2O", "+", "M", " "}, "2.2E+22", "-2.0", "1.0") +
      "#      1.000E+13    0.50        2.00\n#\n" +
      card({"H", "+", "O2", "=", "HO2", " ", "", " ", "", " "}, "1.0E+12", "0.5", "3.0") +
      card({"H2", "+", "O", "=", "H", "+", "OH", " ", "", " "}, "5.0E+04", "2.0", "4.0") + kCoverage);
  Tables t(kSpecies);
  // With RevSim 1 no reverse rate is fitted or copied. Each reverse has the negative rate type of
  // its forward (3 and -3 for the Arrhenius card) and zero parameters, also the one of the "$"
  // card.
  t.compile(0, 1);
  ASSERT_EQ(t.istat, 1);
  ASSERT_EQ(t.nr, 6);
  EXPECT_EQ(std::vector<int>(t.iarrh.begin(), t.iarrh.begin() + 6), (std::vector<int>{2, -2, 3, -3, 1, -1}));
  EXPECT_EQ(t.ifalrev, 1);
  // Reactions 2, 4 and 6 are the generated reverses; their arrays are checked to hold nothing of
  // the forward's values.
  for (int r : {2, 4, 6}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(t.a[r - 1], 0.0);
    EXPECT_EQ(t.b[r - 1], 0.0);
    EXPECT_EQ(t.e[r - 1], 0.0);
    EXPECT_EQ(t.icov[r - 1], 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.fall[8 * (r - 1) + k], 0.0);
  }
  // Reaction 5 is the forward of the "$" card, and 5 is also the position of OH in kSpecies.
  EXPECT_EQ(t.icov[4], 5);
  EXPECT_EQ(t.codes(), (std::vector<int>{2, 3, 2, 3, 2, 3}));
  const std::string lst = listing();
  EXPECT_EQ(lst.find("INCORRECT REVERSE"), std::string::npos);

  // Without RevSim the "$" reverse keeps the forward's parameters and coverage species.
  relist();
  recio::close(11);
  recio::close(3);
  mec(card({"H2", "+", "O", "=", "H", "+", "OH", " ", "", " "}, "5.0E+04", "2.0", "4.0") + kCoverage);
  Tables u(kSpecies);
  u.compile(0, 0);
  ASSERT_EQ(u.istat, 1);
  EXPECT_EQ(u.iarrh[1], -1);
  EXPECT_DOUBLE_EQ(u.a[1], u.a[0]);
  EXPECT_DOUBLE_EQ(u.b[1], 2.0);
  EXPECT_DOUBLE_EQ(u.e[1], 4000.0);
  // This is the third aux value of reaction 2: 3.0 kJ on the card becomes 3000 J.
  EXPECT_DOUBLE_EQ(u.aux[3 + 2], 3000.0);
  EXPECT_EQ(u.icov[1], 5);
  // The only reverse has its own rate here, so nothing is left to be computed later and the flag
  // stays 0.
  EXPECT_EQ(u.ifalrev, 0);
}

// The listing line of the poorest reverse fit stands after the table of a block that fitted a
// reverse rate, and only there: not for the reverses the solver computes (fall-off, RevSim).
TEST_F(GenmecTest, ReverseFitErrorIsListedOnlyWhenRatesAreFitted) {
  // The fall-off card takes reactions 1 and 2, so the reverse of the third-body card behind it is
  // reaction 4, the number named in the expected line.
  const std::string falloff = card({"H", "+", "OH", "+", "M", "=", "H2O", "+", "M", " "}, "2.2E+22", "-2.0", "1.0") +
                              "#      1.000E+13    0.50        2.00\n#\n";
  const std::string third_body = card({"H", "+", "O2", "+", "M", "=", "HO2", "+", "M", " "}, "2.8E+18", "-0.86");
  struct Case {
    std::string cards;
    int revsim;
    const char* line;  // the start of the line, or none
  } cases[] = {
      {falloff, 0, nullptr},
      {falloff + third_body, 1, nullptr},
      // Without thermodynamic data K_c = R'T: the fit between 400 K and 1500 K is 19.2 % low at
      // ln(1500/400) / (1/400 - 1/1500) = 721 K.
      {falloff + third_body, 0, "FITTED REVERSE RATES: LARGEST RELATIVE ERROR    -19.21 % (REACTION    4 AT  720. K,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards + " RevSim " + std::to_string(c.revsim));
    relist();
    recio::close(11);
    recio::close(3);
    mec(c.cards);
    // The thermodynamic arrays and temperature limits stay zero. The fit temperatures are then 0 +
    // 400 K and 0 + 1500 K, and K_c has no enthalpy or entropy part.
    Tables t(kSpecies);
    t.compile(0, c.revsim);
    ASSERT_EQ(t.istat, 1);
    const std::string lst = listing();
    // The position decides between two checks: npos is required when no rate was fitted, otherwise
    // the text around it is compared.
    const auto at = lst.find("FITTED REVERSE RATES");
    if (c.line == nullptr) {
      EXPECT_EQ(at, std::string::npos) << lst;
      continue;
    }
    // Between the blank line that ends the table and the pairs.
    ASSERT_GE(at, 12u);
    // The 12 characters in front are the blank line of the table, three blanks and a newline, and
    // the 8 characters "0       " that begin the message line. The right side ends with the
    // listing's own text from the first pair on, so only the part between table and pairs is
    // really compared.
    EXPECT_EQ(lst.substr(at - 12), "   \n0       " + std::string(c.line) +
                                       "\n        FITTED BETWEEN  400. K AND 1500. K); RevSim  1 TAKES K_C AT EVERY "
                                       "TEMPERATURE\n    Pairs of forward and reverse reactions:  \n" +
                                       lst.substr(lst.find("      (   1,   2)")))
        << lst;
  }
}

// A third body has to stand on both sides, and it has to be the same one. ntb is the highest
// third-body number used but at least 2, so M and M' alone both give 2 while M(1), number 16,
// gives 16. The lower-case m(1) on the product side counts as M(1).
TEST_F(GenmecTest, ThirdBodiesUsedAndBalance) {
  struct Case {
    const char* what;
    std::string cards;
    int istat, ntb;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"M only", card({"H", "+", "H", "+", "M", ">", "H2", "+", "M", " "}, "1.0"), 1, 2, nullptr},
      {"M' only", card({"H", "+", "H", "+", "M'", ">", "H2", "+", "M'", " "}, "1.0"), 1, 2, nullptr},
      {"M(1)", card({"H", "+", "H", "+", "M(1)", ">", "H2", "+", "m(1)", " "}, "1.0"), 1, 16, nullptr},
      {"one side only",
       card({"H", "+", "O2", ">", "O", "+", "OH", " ", "", " "}, "1.0") +
           card({"H", "+", "H", "+", "M", ">", "H2", " ", "", " "}, "1.0"),
       0, 2, "THIRD BODIES NOT BALANCED IN REACTION   2\n"},
      {"M against M'", card({"H", "+", "H", "+", "M", ">", "H2", "+", "M'", " "}, "1.0"), 0, 2,
       "THIRD BODIES NOT BALANCED IN REACTION   1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    std::filesystem::remove("fort.3");
    mec(c.cards);
    Tables t(kSpecies);
    t.compile();
    EXPECT_EQ(t.istat, c.istat);
    EXPECT_EQ(t.ntb, c.ntb);
    const std::string lst = listing();
    // An unbalanced card fails the block before a record is written; otherwise the count of third
    // bodies must reach the run file.
    if (c.message) {
      EXPECT_NE(lst.find("1     " + std::string(c.message)), std::string::npos) << lst;
      EXPECT_EQ(runfile(), "");
    } else {
      EXPECT_NE(runfile().find(std::to_string(c.ntb) + " THIRD BODIES "), std::string::npos);
    }
    recio::close(11);
  }
}

// A block without cards is valid: there are no reactions, ntb keeps its minimum of 2 and all eight
// species are inert. The run file still gets each of its headings.
TEST_F(GenmecTest, EmptyBlockAndMissingBlock) {
  mec("");
  Tables t(kSpecies);
  t.compile();
  EXPECT_EQ(t.istat, 1);
  EXPECT_EQ(t.nr, 0);
  EXPECT_EQ(t.ntb, 2);
  EXPECT_EQ(t.ninert, 8);
  EXPECT_EQ(runfile(),
            "    0 ELEMENTARY REACTIONS\n    2 THIRD BODIES \n    0 REACTION POINTERS   \n  \n IREVER     \n"
            "    8 INERT SPECIES :   \n");
  std::string lst = listing();
  // The comment line has 29 characters; with 43 blanks it fills the 72 columns of a card behind
  // the leading blank.
  EXPECT_NE(lst.find(" **** comment kept in the copy" + std::string(43, ' ') + "\n"), std::string::npos) << lst;
  std::string head = "MECHANISM  test block";
  // The heading is padded to 40 columns so that the column titles for A, the temperature exponent
  // and E stand above their numbers.
  head.resize(40, ' ');
  EXPECT_NE(lst.find("        " + head + ".........   A     T-Exp.  E\n" + std::string(56, ' ') +
                     "(cm,mol,s)     (kJ/mol)\n"),
            std::string::npos)
      << lst;
  // The listing puts five names on a line, and the next line starts without indentation.
  EXPECT_NE(lst.find("        INERT SPECIES : H2       H        O        O2       OH       \n"
                     "H2O      HO2      N2       \n"),
            std::string::npos)
      << lst;

  // The surface call finds no "SURF" heading after the gas-phase block.
  relist();
  recio::close(3);
  std::vector<std::string> both = kSpecies;
  both.push_back("PT(S)");
  Tables s(both);
  // Unit 11 is not closed before this call, so reading goes on behind the END of the gas-phase
  // block. The last argument counts PT(S) as the one surface species.
  s.compile(1, 0, 1);
  EXPECT_EQ(s.istat, 0);
  EXPECT_NE(listing().find("1      no mechanism available (string \"MECH\" not found)\n"), std::string::npos);
}

// The valid card in front of most faults shows that nothing is written until the whole block has
// been read: the run file stays empty even though reaction 1 was fine. Only the exact word END
// closes a block, so "end" is taken for a species name. In the last case the END line stands where
// the second fall-off line is expected.
TEST_F(GenmecTest, BrokenCardsFailTheBlockBeforeAnyRecord) {
  const std::string good = card({"H", "+", "O2", ">", "O", "+", "OH", " ", "", " "}, "1.0");
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unknown species", good + card({"H", "+", "CO", ">", "HCO", " ", "", " ", "", " "}, "1.0") + "END\n",
       "UNKNOWN SPECIES -CO      -IN THE FOLLOWING REACTION"},
      {"lower-case end card", good + "end\n", "UNKNOWN SPECIES -end     -IN THE FOLLOWING REACTION"},
      {"empty line", good + "\nEND\n", "NO EDUCTS IN THE FOLLOWING REACTION:"},
      {"no end card", good, "ERROR - END OF FILE: END CARD OF THE MECHANISM BLOCK MISSING"},
      {"missing second fall-off line",
       card({"H", "+", "O2", "+", "M", ">", "HO2", "+", "M", " "}, "1.0") + "#      1.000E+13    0.50        2.00\nEND\n",
       "Error in input of falloff rate coefficients"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    std::filesystem::remove("fort.3");
    // The text is written without mec(), which would add the END line that one case leaves out on
    // purpose.
    spit("fort.11", "MECH\n" + c.text);
    Tables t(kSpecies);
    t.compile();
    EXPECT_EQ(t.istat, 0);
    EXPECT_NE(listing().find(c.message), std::string::npos);
    EXPECT_EQ(runfile(), "");
    recio::close(11);
  }
}

// O and N2 take part in no reaction. N2 stands last and is accepted without a word, while O stands
// in front of reacting species and is warned about; the run still succeeds.
TEST_F(GenmecTest, InertSpeciesBeforeTheEndAreWarned) {
  mec(card({"H", "+", "H", ">", "H2", " ", "", " ", "", " "}, "1.0"));
  Tables t({"O", "H", "H2", "N2"});
  t.compile();
  EXPECT_EQ(t.istat, 1);
  EXPECT_EQ(t.ninert, 2);
  EXPECT_EQ(t.inert, (std::vector<int>{1, 0, 0, 1}));
  const std::string lst = listing();
  EXPECT_NE(lst.find("  WARNING: INERT SPECIES O        NOT AT END OF LIST\n"), std::string::npos) << lst;
  EXPECT_EQ(lst.find("INERT SPECIES N2"), std::string::npos) << lst;
}

// Reactions beyond nrmax are not stored but still counted, so that the message can name the
// capacity needed. nr stops at the last reaction stored.
TEST_F(GenmecTest, CapacitiesAreCheckedBeforeWriting) {
  const std::string rev = card({"H", "+", "O2", "=", "O", "+", "OH", " ", "", " "}, "1.0");
  // Three reactions fit; the reverse of the second card would be the fourth.
  std::filesystem::remove("fort.3");
  mec(rev + rev);
  // Two reversible cards need four reactions, one more than the three held.
  Tables t(kSpecies, 3);
  t.compile(0, 1);
  EXPECT_EQ(t.istat, 0);
  EXPECT_EQ(t.nr, 3);
  EXPECT_NE(listing().find("1     ERROR: REACTION    4 EXCEEDS THE CAPACITY OF    3 REACTIONS\n"
                           "      THE MECHANISM NEEDS      4 REACTIONS WITH THE REVERSE ONES, MORE THAN THE"
                           "    3 HELD\n"),
            std::string::npos)
      << listing();
  // The cards after the first reaction beyond the capacity are counted, each reverse one too.
  relist();
  recio::close(11);
  mec(rev + rev + rev + card({"H", "+", "O2", ">", "O", "+", "OH", " ", "", " "}, "1.0"));
  // Three reversible cards and one irreversible card need 3 * 2 + 1 = 7.
  Tables more(kSpecies, 3);
  more.compile(0, 1);
  EXPECT_EQ(more.istat, 0);
  EXPECT_NE(listing().find("      THE MECHANISM NEEDS      7 REACTIONS WITH THE REVERSE ONES, MORE THAN THE"
                           "    3 HELD\n"),
            std::string::npos)
      << listing();

  // Exactly at the capacity the block is accepted.
  relist();
  recio::close(11);
  mec(rev + card({"H", "+", "O2", ">", "O", "+", "OH", " ", "", " "}, "1.0"));
  // One reversible and one irreversible card need 2 + 1 = 3, just what is held, so the limit
  // itself must be allowed.
  Tables full(kSpecies, 3);
  full.compile(0, 1);
  EXPECT_EQ(full.istat, 1);
  EXPECT_EQ(full.nr, 3);
  listing();

  // Pointer triples beyond their capacity.
  relist();
  recio::close(11);
  recio::close(3);
  std::filesystem::remove("fort.3");
  mec(rev);
  // Ten reactions are held, but only seven pointer triples. The two reactions have four species
  // each and need eight, so this limit fails while the first one passes.
  Tables p(kSpecies, 10, 7);
  p.compile(0, 1);
  EXPECT_EQ(p.istat, 0);
  EXPECT_NE(listing().find("  NRINS( =    8) >  NRIMAX     \n     ----->  CHECK DIMENSION OF NRVEC  \n"),
            std::string::npos);
  // Pointers are checked later than reactions: the run file already holds the reaction records
  // when the block fails, but not the pointer table.
  const std::string rf = runfile();
  EXPECT_NE(rf.find("    2 ELEMENTARY REACTIONS\n"), std::string::npos);
  EXPECT_EQ(rf.find("REACTION POINTERS"), std::string::npos);
}

// Surface reactions have six educt and six product slots, so their slots take a line of their own
// and a reaction takes three lines instead of four. The conversion of A depends on which educts
// lie on the surface and which in the gas.
TEST_F(GenmecTest, SurfaceBlockRecordsAndUnits) {
  std::vector<std::string> sp = {"H2", "O2", "H2O", "PT(S)", "H(S)"};
  spit("fort.11", "SURFACE\n" + std::string("STIC\n") +
                      card({"H2", "+", "PT(S)", "+", "PT(S)", ">", "H(S)", "+", "H(S)", " "}, "0.1", "", "") +
                      card({"H(S)", "+", "H(S)", ">", "H2", "+", "PT(S)", "+", "PT(S)", " "}, "3.7E+21", "", "67.4") +
                      card({"O2", "+", "H(S)", ">", "H2O", "+", "PT(S)", " ", "", " "}, "1.0E+13", "", "") + "END\n");
  Tables t(sp);
  t.compile(1, 0, 2);
  ASSERT_EQ(t.istat, 1);
  ASSERT_EQ(t.nr, 3);
  EXPECT_EQ(t.istic[0], 1);
  // A sticking coefficient S is stored as S / (1 - S / 2), here 0.1 / 0.95 = 0.10526. It is not
  // converted to other units, and its record carries the exponent 0.5 for the temperature.
  EXPECT_DOUBLE_EQ(t.a[0], 0.1 / 0.95);
  // Two surface educts convert by 1e-4, from cm2 to m2. The next check has one gas and one surface
  // educt and converts by 1e-6, from cm3 to m3.
  EXPECT_NEAR(t.a[1], 3.7e21 * 1e-4, 3.7e17 * 1e-6);
  EXPECT_NEAR(t.a[2], 1.0e13 * 1e-6, 1.0e7 * 1e-6);
  const std::vector<std::string> rf = lines_of(runfile());
  // Two heading lines and three lines for each of three reactions make 11. Reaction 2 therefore
  // starts at rf[5] and has its A, b and E in rf[6].
  ASSERT_GE(rf.size(), 11u);
  EXPECT_EQ(rf[2], "     4     4     1     0     0     0     5     5     0     0     0     0");
  EXPECT_EQ(rf[3], std::string(39, ' ') + " 1.0526E-01  5.0000E-01  0.0000E+00 ");
  EXPECT_EQ(rf[4], "     0     1     0" + std::string(21, ' ') + " 0.0000E+00  0.0000E+00  0.0000E+00 ");
  EXPECT_EQ(rf[6], std::string(39, ' ') + " 3.7000E+17  0.0000E+00  6.7400E+04 ");
}

// mximan prints one reaction from its slots and rate type, called here without the compiler. Type
// 0 is a plain rate, 2 adds the fall-off lines, 1 adds the aux values and -3 is a reverse left to
// the solver. Type 1 is titled differently for the gas phase and for a surface, which the last
// argument selects.
TEST_F(GenmecTest, ListingLinesForEachRateType) {
  const std::vector<std::string> names = [] {
    // The third-body names have to follow the eight species so that slot value 9 prints as M.
    std::vector<std::string> n = kSpecies;
    for (auto m : pub::mcolli) n.emplace_back(m);
    return n;
  }();
  const std::array<double, 3> aux = {1.0e-2, -1.0, 20000.0};
  const std::array<double, 8> fall = {7.4e13, -0.37, 3000.0, 94.0, 1756.0, 5182.0, 0.7346, 0.5};
  // In the gas phase slots 1 to 3 are educts and 4 to 6 products, and a zero is an unused slot.
  // The surface call further down uses slots 1 to 6 and 7 to 12.
  const std::array<int, 12> fwd = {2, 4, 9, 7, 9};
  const std::array<int, 12> rev = {7, 9, 0, 2, 4, 9};
  const std::array<int, 12> six = {2, 4, 5, 3, 6, 7};
  pub::mximan(names, fwd, 6, 1, 2.8e18, -0.86, 1500.0, aux, 0, fall, 0);
  pub::mximan(names, rev, 6, 2, 1.5e14, -0.5, 201400.0, aux, 0, fall, 0);
  pub::mximan(names, fwd, 6, 3, 2.8e18, -0.86, 1500.0, aux, 2, fall, 0);
  pub::mximan(names, fwd, 6, 4, 2.8e18, -0.86, 1500.0, aux, 1, fall, 0);
  pub::mximan(names, fwd, 6, 5, 2.8e18, -0.86, 1500.0, aux, -3, fall, 0);
  pub::mximan(names, six, 6, 6, 1.0, 0.0, 0.0, aux, 0, fall, 0);
  const std::array<int, 12> surf = {2, 2, 4, 0, 0, 0, 7, 1, 0, 0, 0, 0};
  pub::mximan(names, surf, 6, 7, 1.0e13, 0.0, 1000.0, aux, 1, fall, 1);
  const std::vector<std::string> got = lines_of(listing());
  const std::vector<std::string> want = {
      "    1   H       + O2      + M       ->HO2     + M        2.80E+18 -0.86   1.5",
      "    2   HO2     + M       ->H       + O2      + M        1.50E+14 -0.50 201.4",
      "    3   H       + O2      + M       ->HO2     + M        2.80E+18 -0.86   1.5",
      "  FALLOFF" + std::string(48, ' ') + "7.40E+13 -0.37   3.0",
      std::string(32, ' ') + " 9.40E+01  1.76E+03  5.18E+03   7.35E-01  0.50",
      "    4   H       + O2      + M       ->HO2     + M        2.80E+18 -0.86   1.5",
      "  VT-RELAXATION" + std::string(31, ' ') + "1.000E-02  -1.000E+00   2.000E+04  ",
      "    5   H       + O2      + M       ->HO2     + M       ",
      "     CALC. OF REV. REACTION IN TAVLEN       2.800E+18  -8.600E-01   1.500E+03  ",
      "    6   H       + O2      + OH      ->O       + H2O      1.00E+00  0.00   0.0",
      "    7   H       + H       + O2      ->HO2     + H2        ",
      std::string(56, ' ') + " 1.00E+13  0.00   1.0",
      "  COV.-DEP. ACTIVATION ENERGY" + std::string(17, ' ') + "1.000E-02  -1.000E+00   2.000E+04  ",
  };
  EXPECT_EQ(got, want);
}

// Calls the reverse fit directly. It passes an Arrhenius rate through k_f / K_c at two
// temperatures, the highest lower limit of the educts plus 400 K and their lowest switch
// temperature plus 1500 K. With constant dH and dS and no change in the number of moles the fit is
// exact at all temperatures.
TEST_F(GenmecTest, ReverseFitEdges) {
  // Species 1, 2: constant heat capacity, h = c1*T + c6, s = c1*ln T + c7, switch at 1000 K.
  std::vector<double> hcpl(14, 0.0), hcph(14, 0.0), tr = {280.0, 1000.0, 5000.0, 280.0, 1000.0, 5000.0};
  for (auto* h : {&hcpl, &hcph}) {
    (*h)[0] = 30.0;
    (*h)[5] = 0.0;
    (*h)[7 + 0] = 30.0;
    (*h)[7 + 5] = -2.0e5;
    (*h)[7 + 6] = 10.0;
  }
  // Species 1 is the only educt and species 2, in the fourth slot, the only product. Their heat
  // capacities are equal, so dH and dS are just the differences of the sixth and seventh
  // coefficients.
  std::array<int, 12> slots = {1, 0, 0, 2};
  std::array<double, 3> auxr{};
  double ar = 0, br = 0, er = 0;
  // Both outputs start at 9, a value that none of the checks accepts.
  int iarrhr = 9, ok = 9;
  pub::inimrp(2, 6, 1.0e13, 0.5, 5.0e4, std::array<double, 3>{}, 0, slots, hcpl.data(), hcph.data(), tr.data(), 0,
              ar, br, er, auxr, iarrhr, ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(iarrhr, 0);
  EXPECT_EQ(br, 0.5);
  // K_c = exp(dS/R - dH/(R T)) with dH = -2e5 J/mol, dS = 10 J/(mol K), dn = 0.
  for (double T : {680.0, 2500.0}) {
    const double kc = std::exp(10.0 / pub::rgas + 2.0e5 / (pub::rgas * T));
    const double kf = 1.0e13 * std::pow(T, 0.5) * std::exp(-5.0e4 / (pub::rgas * T));
    const double kr = ar * std::pow(T, br) * std::exp(-er / (pub::rgas * T));
    EXPECT_NEAR(kr / (kf / kc), 1.0, 1e-10) << T;
  }
  // The reverse barrier is the forward one less dH: 5.0e4 + 2.0e5 = 2.5e5 J/mol.
  EXPECT_NEAR(er, 5.0e4 + 2.0e5, 1e-6);

  // K_c underflows at both temperatures: the message twice, K_c taken as 1e-35.
  hcpl[7 + 5] = hcph[7 + 5] = 1.0e9;
  pub::inimrp(2, 6, 1.0e13, 0.0, 0.0, std::array<double, 3>{}, 0, slots, hcpl.data(), hcph.data(), tr.data(), 0, ar,
              br, er, auxr, iarrhr, ok);
  EXPECT_EQ(ok, 1);
  // The floor is a single-precision constant, which differs slightly from 1e-35 as a double; the
  // expected value goes through float for that reason.
  EXPECT_NEAR(ar, 1.0e13 / static_cast<double>(1.0e-35f), 1.0e13 / 1.0e-35 * 1e-6);
  EXPECT_NEAR(er, 0.0, 1e-6);

  // Equal fit temperatures and a zero A have no fit.
  hcpl[7 + 5] = hcph[7 + 5] = -2.0e5;
  // Species 1 now gives 1600 + 400 = 2000 K and 500 + 1500 = 2000 K. Two equal temperatures cannot
  // fix A and E.
  std::vector<double> same = {1600.0, 500.0, 5000.0, 280.0, 1000.0, 5000.0};
  pub::inimrp(2, 6, 1.0e13, 0.0, 0.0, std::array<double, 3>{}, 0, slots, hcpl.data(), hcph.data(), same.data(), 0,
              ar, br, er, auxr, iarrhr, ok);
  EXPECT_EQ(ok, 0);
  // The fit works on the logarithm of the rate, which does not exist for A = 0.
  pub::inimrp(2, 6, 0.0, 0.0, 0.0, std::array<double, 3>{}, 0, slots, hcpl.data(), hcph.data(), tr.data(), 0, ar, br,
              er, auxr, iarrhr, ok);
  EXPECT_EQ(ok, 0);
  const std::string lst = listing();
  const std::string warn = "0     INCORRECT REVERSE REACT. ARRH. PARAM. DUE TO BAD THERMODYN. OR INPUT DATA\n";
  const auto first = lst.find(warn);
  ASSERT_NE(first, std::string::npos) << lst;
  // Searching again behind the first hit proves that the message came at least twice, once for
  // each fit temperature.
  EXPECT_NE(lst.find(warn, first + 1), std::string::npos) << lst;
  EXPECT_NE(lst.find("ERROR - NO REVERSE ARRH. PARAM.: A = 0.000E+00"), std::string::npos) << lst;
}

// The same failure seen from the compiler: a reverse that cannot be fitted stops the block, and no
// record is written.
TEST_F(GenmecTest, ZeroAReversibleCardEndsTheBlock) {
  mec(card({"H", "+", "O2", "=", "O", "+", "OH", " ", "", " "}, "0.0"));
  Tables t(kSpecies);
  for (int k = 1; k <= t.ns; ++k) {
    // These limits give the distinct fit temperatures 680 K and 2500 K, so the zero A is the only
    // reason for the failure.
    t.tr[3 * (k - 1)] = 280.0;
    t.tr[3 * (k - 1) + 1] = 1000.0;
  }
  t.compile();
  EXPECT_EQ(t.istat, 0);
  EXPECT_NE(listing().find("ERROR: NO REVERSE REACTION FOR REACTION    1\n"), std::string::npos);
  EXPECT_EQ(runfile(), "");
}

// An element set as elecom leaves it: rows[k] holds the atoms of each element in species k + 1; the
// rows past the species hold junk so that a wrong row shows.
struct Elements {
  // nmat is stored by columns: the species runs fastest with leading dimension ld, the element
  // slowest. syme is declared first because the size of nmat is taken from it after the names have
  // been moved in.
  Elements(std::vector<std::string> sy, const std::vector<std::vector<int>>& rows, int ld_ = 12)
      : syme(std::move(sy)), nmat(static_cast<std::size_t>(ld_) * syme.size(), 7), ld(ld_) {
    for (std::size_t k = 0; k < rows.size(); ++k)
      for (std::size_t j = 0; j < syme.size(); ++j) nmat[k + static_cast<std::size_t>(ld) * j] = rows[k][j];
  }
  // The view only points into this object, so the object has to outlive it.
  pub::ElementMatrix view() const { return {static_cast<int>(syme.size()), syme.data(), nmat.data(), ld}; }
  std::vector<std::string> syme;
  std::vector<int> nmat;
  int ld;
};

// The species of a refused card between two lines of '=': names and separators, five to a line.
std::string framed(const std::vector<std::string>& parts) {
  std::string body = " ";
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    // Part 10 is the sixth name, since names and separators alternate; the line break thus comes
    // after five species, as on the cards.
    if (i == 10) body += "\n ";
    std::string n = parts[i];
    n.resize(8, ' ');
    // The last name has no separator behind it and gets a blank instead.
    body += n + (i + 1 < parts.size() ? parts[i + 1] : " ");
  }
  // Only the first rule line has a blank in front; the closing one starts in column 1.
  return std::string(" ") + std::string(79, '=') + "\n" + body + "\n" + std::string(79, '=') + "\n";
}

// Each element is counted over both sides with repeated species counted as often as they occur,
// and third bodies left out. H + H + O2 > HO2 would balance if H counted once. On a surface, gas
// and surface elements are matched by symbol, since O is column 3 in one set and column 2 in the
// other.
TEST_F(GenmecTest, ElementBalanceOfEveryCard) {
  // Gas: H2 H O O2 OH H2O HO2 N2 over H, O, N.
  const Elements gas({"H ", "O ", "N "}, {{2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0},
                                          {0, 0, 2}});
  // Surface run: gas H2 O2 H2O CO over H, C, O; surface PT(S) H(S) O(S) over H, O, Pt (O in another column).
  const std::vector<std::string> surf_species = {"H2", "O2", "H2O", "CO", "PT(S)", "H(S)", "O(S)"};
  const Elements sgas({"H ", "C ", "O "}, {{2, 0, 0}, {0, 0, 2}, {2, 0, 1}, {0, 1, 1}});
  const Elements ssurf({"H ", "O ", "Pt"}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  // The "+" in the last separator of the first line carries the card over to a second one, which
  // also holds A. The educts have three Pt and the products H2O, PT(S) and PT(S) only two, while H
  // and O balance.
  const std::string maxi_unbalanced = "MAXI\n" +
                                      card({"H(S)", "+", "H(S)", "+", "O(S)", ">", "H2O", "+", "PT(S)", "+"}, "") +
                                      card({"PT(S)", " ", "", " ", "", " ", "", " ", "", " "}, "1.0E+13");
  struct Case {
    const char* what;
    int isurf, revsim;
    std::string cards;
    int istat;
    std::string message;  // the balance message, empty when there is none
    std::string frame;
  };
  const std::vector<Case> cases = {
      {"balanced, with a third body and repeated species", 0, 0,
       card({"H", "+", "H", "+", "M", ">", "H2", "+", "M", " "}, "1.0") +
           card({"H2", "+", "O2", ">", "OH", "+", "OH", " ", "", " "}, "1.0"),
       1, "", ""},
      {"one atom short", 0, 0, card({"H", "+", "O2", ">", "OH", "+", "OH", " ", "", " "}, "1.0"), 0,
       "ELEMENT H  NOT BALANCED IN REACTION    1:   1 ATOMS IN THE EDUCTS,   2 IN THE PRODUCTS",
       framed({"H", "+", "O2", ">", "OH", "+", "OH"})},
      {"only through a multiplicity", 0, 0, card({"H", "+", "H", "+", "O2", ">", "HO2", " ", "", " "}, "1.0"), 0,
       "ELEMENT H  NOT BALANCED IN REACTION    1:   2 ATOMS IN THE EDUCTS,   1 IN THE PRODUCTS",
       framed({"H", "+", "H", "+", "O2", ">", "HO2"})},
      {"an element on one side only", 0, 0, card({"N2", "+", "O2", ">", "O2", " ", "", " ", "", " "}, "1.0"), 0,
       "ELEMENT N  NOT BALANCED IN REACTION    1:   2 ATOMS IN THE EDUCTS,   0 IN THE PRODUCTS",
       framed({"N2", "+", "O2", ">", "O2"})},
      {"numbered after a generated reverse", 0, 1,
       card({"H", "+", "O2", "=", "O", "+", "OH", " ", "", " "}, "1.0") +
           card({"H2", "+", "O", "=", "H2O", "+", "H", " ", "", " "}, "1.0"),
       0, "ELEMENT H  NOT BALANCED IN REACTION    3:   2 ATOMS IN THE EDUCTS,   3 IN THE PRODUCTS",
       framed({"H2", "+", "O", "=", "H2O", "+", "H"})},
      {"reversible card refused before its reverse is fitted", 0, 0,
       card({"H", "+", "O2", "=", "OH", "+", "OH", " ", "", " "}, "1.0"), 0,
       "ELEMENT H  NOT BALANCED IN REACTION    1:   1 ATOMS IN THE EDUCTS,   2 IN THE PRODUCTS",
       framed({"H", "+", "O2", "=", "OH", "+", "OH"})},
      {"third body only: left to the third-body check", 0, 0,
       card({"H", "+", "H", "+", "M", ">", "H2", " ", "", " "}, "1.0"), 0, "", ""},
      {"surface: sites and elements of both sets", 1, 0,
       "STIC\n" + card({"H2", "+", "PT(S)", "+", "PT(S)", ">", "H(S)", "+", "H(S)", " "}, "0.1") +
           card({"O2", "+", "PT(S)", "+", "PT(S)", ">", "O(S)", "+", "O(S)", " "}, "1.0") + "MAXI\n" +
           card({"H(S)", "+", "H(S)", "+", "O(S)", ">", "H2O", "+", "PT(S)", "+"}, "") +
           card({"PT(S)", "+", "PT(S)", " ", "", " ", "", " ", "", " "}, "1.0E+13"),
       1, "", ""},
      {"surface: one site short", 1, 0,
       card({"H2", "+", "PT(S)", ">", "H(S)", "+", "H(S)", " ", "", " "}, "1.0"), 0,
       "ELEMENT Pt NOT BALANCED IN REACTION    1:   1 ATOMS IN THE EDUCTS,   2 IN THE PRODUCTS",
       framed({"H2", "+", "PT(S)", ">", "H(S)", "+", "H(S)"})},
      {"surface: gas oxygen against surface oxygen", 1, 0,
       card({"O2", "+", "PT(S)", "+", "PT(S)", ">", "O(S)", "+", "PT(S)", " "}, "1.0"), 0,
       "ELEMENT O  NOT BALANCED IN REACTION    1:   2 ATOMS IN THE EDUCTS,   1 IN THE PRODUCTS",
       framed({"O2", "+", "PT(S)", "+", "PT(S)", ">", "O(S)", "+", "PT(S)"})},
      {"surface: two-line card", 1, 0, maxi_unbalanced, 0,
       "ELEMENT Pt NOT BALANCED IN REACTION    1:   3 ATOMS IN THE EDUCTS,   2 IN THE PRODUCTS",
       framed({"H(S)", "+", "H(S)", "+", "O(S)", ">", "H2O", "+", "PT(S)", "+", "PT(S)"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    std::filesystem::remove("fort.3");
    // The views are named locals because Tables keeps only their addresses, which must stay valid
    // until compile() returns.
    const pub::ElementMatrix g = gas.view(), sg = sgas.view(), ss = ssurf.view();
    if (c.isurf == 0) {
      mec(c.cards);
      Tables t(kSpecies);
      t.gasel = &g;
      t.compile(0, c.revsim);
      EXPECT_EQ(t.istat, c.istat);
    } else {
      spit("fort.11", "SURFACE\n" + c.cards + "END\n");
      Tables t(surf_species);
      t.gasel = &sg;
      t.surfel = &ss;
      // The last three names of surf_species are the surface ones, and ssurf has its rows in that
      // order.
      t.compile(1, c.revsim, 3);
      EXPECT_EQ(t.istat, c.istat);
    }
    const std::string lst = listing();
    if (c.message.empty()) {
      EXPECT_EQ(lst.find("ERROR: ELEMENT"), std::string::npos) << lst;
    } else {
      EXPECT_NE(lst.find("1     ERROR: " + c.message + "\n" + c.frame), std::string::npos) << lst;
      // An unbalanced reversible card must be refused before its reverse is fitted, so the message
      // of a failed fit may not appear.
      EXPECT_EQ(lst.find("NO REVERSE"), std::string::npos) << lst;
      EXPECT_EQ(runfile(), "");
    }
    // A failed case without an element message has to come from the third-body check, which shows
    // that M itself has no atoms in the balance.
    if (c.istat == 0 && c.message.empty()) {
      EXPECT_NE(lst.find("THIRD BODIES NOT BALANCED IN REACTION   1\n"), std::string::npos) << lst;
    }
    recio::close(11);
    recio::close(3);
  }
}

// ---------------------------------------------------------------- hydrogen/oxygen mechanism

struct Card {
  // Third bodies count here because M adds a concentration to the rate, and the conversion of A
  // depends on the number of concentrations.
  int ne = 0;  // educts, third bodies included
  double a = 0, b = 0, e = 0;
};

// The cards of the MEC file, read independently of the compiler: fields before "=" are educts.
std::vector<Card> read_cards(const std::string& text) {
  std::vector<Card> out;
  bool in = false;
  for (const std::string& l : lines_of(text)) {
    if (l.rfind("MECHANISM", 0) == 0) {
      in = true;
      continue;
    }
    // Comment lines and "#" continuation lines are passed over, so one entry in the result stands
    // for one reaction card.
    if (!in || l.rfind("****", 0) == 0 || l.rfind("#", 0) == 0) continue;
    if (l.rfind("END", 0) == 0) break;
    Card c;
    for (int k = 0; k < 5; ++k) {
      // The fields are nine columns apart, eight for the name and one for the separator. The count
      // stops at the first "=", so H + O2 + M = HO2 + M gives 3.
      if (l.substr(9 * k, 8).find_first_not_of(' ') != std::string::npos) ++c.ne;
      if (l[9 * k + 8] == '=') break;
    }
    c.a = std::stod(l.substr(45, 10));
    c.b = std::stod(l.substr(55, 7));
    // E is converted from kJ/mol to J/mol at once, the unit of the run file and of rgas.
    c.e = std::stod(l.substr(62, 10)) * 1000.0;
    out.push_back(c);
  }
  return out;
}

// Adds nothing to the fixture; it gives the tests that need the files under RF_DATA_DIR a suite
// name of their own.
class GenmecH2AirTest : public GenmecTest {};

// genthe reads the species data and elecom turns its element lists into the matrix that genmec
// checks against, so the three have to run in this order. The changed card then shows that the
// check also works on these data.
TEST_F(GenmecH2AirTest, EveryCardBalancesWithTheElementsOfTheDataBase) {
  const std::filesystem::path data = RF_DATA_DIR;
  std::string copy;
  for (const std::string& l : lines_of(slurp(data / "h2air" / "MEC"))) {
    if (l.rfind("****", 0) != 0) copy += l + "\n";
  }
  std::filesystem::copy_file(data / "THERMO", "THERMO");
  const std::vector<std::string> sp = {"H2", "H", "O", "O2", "OH", "H2O", "HO2", "H2O2", "AR", "N2"};
  const auto n = sp.size();
  std::vector<std::string> elsym(4 * n), syme(10);
  std::vector<int> elcnt(4 * n), nmat(n * 10);
  std::vector<double> emol(10), xe(n * 10), xmol(n);
  // A plain bool array is used because std::vector<bool> packs its bits and cannot give a bool
  // pointer.
  std::unique_ptr<bool[]> found(new bool[n]);
  Tables t(sp);
  recio::open(9, "THERMO");
  int ierr = 0, ne = 0;
  pub::genthe(t.ns, 9, 6, t.names.data(), false, found.get(), t.hcpl.data(), t.hcph.data(), t.tr.data(), elsym.data(),
              elcnt.data(), ierr);
  ASSERT_EQ(ierr, 1);
  pub::elecom(t.ns, elsym.data(), elcnt.data(), 10, ne, syme.data(), emol.data(), nmat.data(), xe.data(), t.ns,
              xmol.data(), 6, ierr);
  ASSERT_EQ(ierr, 1);
  const pub::ElementMatrix gas{ne, syme.data(), nmat.data(), t.ns};
  t.gasel = &gas;

  spit("fort.11", copy);
  t.compile();
  EXPECT_EQ(t.istat, 1);
  // 29 cards, all reversible, give 58 reactions.
  EXPECT_EQ(t.nr, 58);
  recio::close(11);
  recio::close(3);
  // Removed so that the last check sees only what the second, refused run wrote.
  std::filesystem::remove("fort.3");

  // The fall-off card 22 with H2O in place of H2O2 (reaction 43 after 21 generated reverses).
  const std::string good = "=H2O2    +M(2)", bad = "=H2O     +M(2)";
  const auto at22 = copy.find("OH      +OH      +M(2)    " + good);
  ASSERT_NE(at22, std::string::npos);
  // The offset 26 is 9 + 9 + 8 columns for the three educts. Both texts have the same length, so
  // A, b and E keep their columns. H still balances with 2 against 2, and only O differs.
  copy.replace(at22 + 26, good.size(), bad);
  spit("fort.11", copy);
  Tables u(sp);
  // The species data are copied because the reversible cards ahead of the changed one are fitted
  // before it is reached.
  u.hcpl = t.hcpl;
  u.hcph = t.hcph;
  u.tr = t.tr;
  u.gasel = &gas;
  u.compile();
  EXPECT_EQ(u.istat, 0);
  EXPECT_NE(listing().find("1     ERROR: ELEMENT O  NOT BALANCED IN REACTION   43:   2 ATOMS IN THE EDUCTS,   1 IN THE "
                           "PRODUCTS\n" +
                           framed({"OH", "+", "OH", "+", "M(2)", "=", "H2O", "+", "M(2)"})),
            std::string::npos);
  EXPECT_EQ(runfile(), "");
}

// Checks the run file against rates worked out here from the cards and the species data. Forward
// rates must match the cards after conversion, and reverse rates must equal k_f / K_c at the two
// fit temperatures. A scan between them finds the poorest fit, which must be the one that the
// listing names.
TEST_F(GenmecH2AirTest, RateConstantsOfTheRunFileMatchTheCardsAndEquilibrium) {
  const std::filesystem::path data = RF_DATA_DIR;
  const std::string mectext = slurp(data / "h2air" / "MEC");
  ASSERT_FALSE(mectext.empty());
  // The copy step drops the comment lines.
  std::string copy;
  for (const std::string& l : lines_of(mectext)) {
    if (l.rfind("****", 0) != 0) copy += l + "\n";
  }
  spit("fort.11", copy);
  std::filesystem::copy_file(data / "THERMO", "THERMO");

  const std::vector<std::string> sp = {"H2", "H", "O", "O2", "OH", "H2O", "HO2", "H2O2", "AR", "N2"};
  Tables t(sp);
  recio::open(9, "THERMO");
  std::vector<std::string> elsym(4 * sp.size());
  std::vector<int> elcnt(4 * sp.size());
  std::unique_ptr<bool[]> found(new bool[sp.size()]);
  int ierr = 0;
  pub::genthe(t.ns, 9, 6, t.names.data(), false, found.get(), t.hcpl.data(), t.hcph.data(), t.tr.data(), elsym.data(),
              elcnt.data(), ierr);
  ASSERT_EQ(ierr, 1);
  t.compile();
  ASSERT_EQ(t.istat, 1);
  ASSERT_EQ(t.nr, 58);
  // The highest third body used is M(5), number 20, since M(1) has number 16.
  EXPECT_EQ(t.ntb, 20);
  EXPECT_EQ(t.ninert, 0);

  // Third-body efficiencies.
  std::vector<double> eff(27 * sp.size(), -1.0);
  int st = 0;
  // gencef has to follow compile(), from which it takes nr, ntb, nedu and ifalrev. The table
  // starts at -1, so an entry it does not fill cannot pass for an efficiency.
  pub::gencef(t.nr, t.nrmax, t.ns, t.ntb, t.names, 11, 10, 6, 3, t.nedu, eff, st, t.ifalrev);
  ASSERT_EQ(st, 1);
  auto effv = [&](int m, int k) { return eff[static_cast<std::size_t>((m - 1) + 27 * (k - 1))]; };
  EXPECT_EQ(effv(16, 1), 2.4);   // M(1), H2
  EXPECT_EQ(effv(16, 6), 15.4);  // M(1), H2O
  EXPECT_EQ(effv(16, 9), 0.83);  // M(1), AR
  EXPECT_EQ(effv(16, 4), 1.0);   // TROE default
  EXPECT_EQ(effv(18, 10), 0.0);  // M(3), N2
  EXPECT_EQ(effv(2, 3), 1.0);

  // Read the reaction records back.
  const std::vector<std::string> rf = lines_of(runfile());
  ASSERT_GE(rf.size(), 2u + 4u * 58u);
  EXPECT_EQ(rf[0], "   58 ELEMENTARY REACTIONS");
  EXPECT_EQ(rf[1], "   20 THIRD BODIES ");
  struct Rec {
    std::array<int, 6> slots{};
    double a = 0, b = 0, e = 0;
    int iarrh = 0;
  };
  std::vector<Rec> recs(58);
  for (int r = 0; r < 58; ++r) {
    Rec& q = recs[static_cast<std::size_t>(r)];
    // Only the first two of the four lines of a reaction are parsed; the fall-off lines are not
    // needed for the comparison.
    std::array<std::string, 2> two = {rf[2 + 4 * r], rf[3 + 4 * r]};
    std::array<double, 3> aux{};
    ASSERT_EQ(recio::parse_records("(6(1X,I5),3X,3(1PE11.4,1X),/,1X,I5,33X,3(1PE11.3,1X))", two,
                                   recio::InList(std::span<int>(q.slots), q.a, q.b, q.e, q.iarrh,
                                                 std::span<double>(aux))),
              recio::kOk);
  }
  // IREVER codes.
  std::vector<int> codes(58);
  std::string irl;
  for (const auto& l : rf) {
    // The codes begin at column 13 and take two columns each, so -1 fills its field and no
    // separator can be relied on.
    if (l.rfind(" IREVER", 0) == 0) irl += l.substr(12);
  }
  ASSERT_EQ(irl.size(), 2u * 58u);
  for (int r = 0; r < 58; ++r) codes[static_cast<std::size_t>(r)] = std::stoi(irl.substr(2 * r, 2));

  // Forward reactions: k = A T^b exp(-E/RT) in SI, with the card's A converted by (1e-6)^(n-1).
  const std::vector<Card> cards = read_cards(mectext);
  ASSERT_EQ(cards.size(), 29u);
  auto k_of = [](double a, double b, double e, double T) { return a * std::pow(T, b) * std::exp(-e / (pub::rgas * T)); };
  // Molar enthalpy and entropy from the NASA coefficients of the data base.
  auto hs = [&](int k, double T, double& h, double& s) {
    // The high-temperature set applies from the switch temperature on. The coefficients already
    // contain the gas constant, so h comes out in J/mol and s in J/(mol K).
    const double* c = (T >= t.tr[3 * (k - 1) + 1] ? t.hcph.data() : t.hcpl.data()) + 7 * (k - 1);
    h = c[0] * T + c[1] * T * T / 2 + c[2] * T * T * T / 3 + c[3] * std::pow(T, 4) / 4 + c[4] * std::pow(T, 5) / 5 +
        c[5];
    s = c[0] * std::log(T) + c[1] * T + c[2] * T * T / 2 + c[3] * T * T * T / 3 + c[4] * std::pow(T, 4) / 4 + c[6];
  };
  struct {
    double rel = 0, t = 0;
    int reaction = 0;
  } worst;
  for (int i = 0; i < 29; ++i) {
    SCOPED_TRACE("card " + std::to_string(i + 1));
    const Card& c = cards[static_cast<std::size_t>(i)];
    const Rec& f = recs[static_cast<std::size_t>(2 * i)];
    const Rec& r = recs[static_cast<std::size_t>(2 * i + 1)];
    // A reverse followed by a duplicate card pairs with that card's forward: the later pair wins.
    const int r_no = 2 * i + 2;
    EXPECT_EQ(codes[static_cast<std::size_t>(2 * i)], 2);
    // Reactions 50 and 54 are each followed by a card equal to their own forward. Reaction 50 is
    // first the second of the pair (49, 50) and then the first of (50, 51), which leaves it with
    // code 2.
    EXPECT_EQ(codes[static_cast<std::size_t>(2 * i + 1)], r_no == 50 || r_no == 54 ? 2 : 3);
    // Two educts give 1e-6 and three give 1e-12.
    const double si = std::pow(1.0e-6, c.ne - 1);
    for (double T : {300.0, 1000.0, 2000.0}) {
      EXPECT_NEAR(k_of(f.a, f.b, f.e, T) / (k_of(c.a * si, c.b, c.e, T)), 1.0, 1.0e-3) << T;
    }
    // A fall-off reverse is left to the solver and has no fitted rate, so it takes no part in the
    // scan.
    if (f.iarrh == 2) {
      EXPECT_EQ(r.iarrh, -2);
      EXPECT_EQ(r.a, 0.0);
      continue;
    }
    // Reverse: k_f / K_c at the fit temperatures, 400 K above the highest lower limit of the educts
    // (200 K or 300 K in the data base, less 20 K) and 1500 K above their lowest switch temperature.
    int nr_educts = 0;
    // Third bodies are counted in this sum, unlike in the loops below that skip numbers above ns:
    // they change the units of the rate but not K_c.
    for (int p = 0; p < 3; ++p) nr_educts += r.slots[static_cast<std::size_t>(p)] > 0 ? 1 : 0;
    double ta = 0.0, tb = 1.0e30;
    for (int p = 0; p < 3; ++p) {
      const int k = f.slots[static_cast<std::size_t>(p)];
      if (k < 1 || k > t.ns) continue;
      ta = std::max(ta, t.tr[3 * (k - 1)] + 400.0);
      tb = std::min(tb, t.tr[3 * (k - 1) + 1] + 1500.0);
    }
    // Lower limits of 180 K and 280 K give 580 K and 680 K, and a switch temperature of 1000 K
    // gives 2500 K.
    EXPECT_TRUE(ta == 580.0 || ta == 680.0) << ta;
    EXPECT_EQ(tb, 2500.0);
    // The record's reverse rate over k_f / K_c, less 1.
    auto error = [&](double T) {
      double dh = 0, ds = 0;
      int dn = 0;
      for (int p = 0; p < 6; ++p) {
        const int k = f.slots[static_cast<std::size_t>(p)];
        if (k < 1 || k > t.ns) continue;
        double h = 0, s = 0;
        hs(k, T, h, s);
        const double nu = p < 3 ? -1.0 : 1.0;
        dh += nu * h;
        ds += nu * s;
        dn += p < 3 ? -1 : 1;
      }
      // The power of 83.143 T takes K_p to K_c and is 1 when dn is 0. The unit of k_f / K_c
      // follows the educts of the reverse reaction, so the conversion below uses nr_educts and not
      // c.ne.
      const double kc = std::exp(-(dh - T * ds) / (pub::rgas * T)) / std::pow(83.143 * T, dn);
      const double kr_cm = k_of(c.a, c.b, c.e, T) / kc;
      const double kr_si = kr_cm * std::pow(1.0e-6, nr_educts - 1);
      return k_of(r.a, r.b, r.e, T) / kr_si - 1.0;
    };
    // At the fit points only rounding is left: the record keeps five digits of A and E, and an
    // error in E acts through the exponential.
    for (double T : {ta, tb}) EXPECT_NEAR(error(T), 0.0, 3.0e-3) << T;
    for (double T = ta; T <= tb; T += 1.0) {
      // The sign is kept while the size decides, so that a fit that is too slow can be the poorest
      // as well.
      if (std::fabs(error(T)) > std::fabs(worst.rel)) worst = {error(T), T, r_no};
    }
  }
  // The listing names the poorest fit between the fit temperatures: H + H2O2 = OH + H2O, whose
  // reverse is 38 % too fast near 1090 K (the records round A and E to five digits).
  EXPECT_EQ(worst.reaction, 40);
  EXPECT_NEAR(worst.rel, 0.378, 0.001);
  const std::string lst = listing();
  std::smatch m;
  // The numbers are captured rather than compared as text, because the scan here uses rounded
  // records and may differ from the listing by a fraction of a percent and a few kelvin.
  const std::regex line("0       FITTED REVERSE RATES: LARGEST RELATIVE ERROR +([-0-9.]+) % \\(REACTION +([0-9]+) AT "
                        "+([0-9.]+) K,\n        FITTED BETWEEN  580\\. K AND 2500\\. K\\); RevSim  1 TAKES K_C AT "
                        "EVERY TEMPERATURE\n");
  ASSERT_TRUE(std::regex_search(lst, m, line)) << lst;
  EXPECT_NEAR(std::stod(m[1]), 100.0 * worst.rel, 0.15);
  EXPECT_EQ(std::stoi(m[2]), worst.reaction);
  EXPECT_NEAR(std::stod(m[3]), worst.t, 10.0);
  EXPECT_NE(lst.find("WARNING:    REACTION    57 IS EQUAL TO REACTION    47"), std::string::npos);
  EXPECT_NE(lst.find("NM =   5 additional third bodies defined (besides M   )"), std::string::npos) << lst;
  EXPECT_NE(lst.find("        M(1) =    2.40 H2      + 15.40 H2O     +  0.83 AR      \n"), std::string::npos) << lst;
}

}  // namespace
