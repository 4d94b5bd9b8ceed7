// Reaction cards: sides, separators, markers, continuation lines and the refused cards.
#include "prepdata/reaction_card.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "prepdata/mechanism.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

// One card line: five fields with their separators, then A, b, E as text in their columns.
std::string card(std::array<const char*, 10> fs, const std::string& a, const std::string& b, const std::string& e) {
  // Columns 1-45 hold five pairs of an 8-column name and a 1-column separator, so the separators
  // stand in columns 9, 18, 27, 36 and 45. A fills columns 46-55, b 56-62 and E 63-72. Even
  // entries of fs are names, odd ones the separators after them.
  std::string s;
  for (int k = 0; k < 5; ++k) {
    std::string f = fs[2 * k];
    f.resize(8, ' ');
    std::string sep = fs[2 * k + 1];
    sep.resize(1, ' ');
    s += f + sep;
  }
  // The text may not be longer than its width: w - v.size() is unsigned and would wrap to a huge
  // length.
  auto right = [](const std::string& v, std::size_t w) { return std::string(w - v.size(), ' ') + v; };
  return s + right(a, 10) + right(b, 7) + right(e, 10);
}

// Places text at a 1-based column of a line.
std::string at(std::string line, std::size_t col, const std::string& text) {
  // resize also cuts, so in nested calls each text must end before the next column: "1.000E-02" at
  // 46 ends in column 54, ahead of the text at 56.
  line.resize(col - 1, ' ');
  return line + text;
}

// The scalars start at values that no test expects, so an output that inimin leaves unset fails
// its comparison. The arrays start at zero, which is also the value expected of unused entries.
struct Parsed {
  double a = -1, b = -1, e = -1;
  std::array<double, 3> aux{};
  std::array<double, 8> fall{};
  std::array<int, 12> slots{};
  int iarrh = -9, istic = -9, icov = -9, istat = -9, irev = -9, isens = -9, iend = -9;
};

// Cards go in through fort.11 on unit 11, messages come out in listing.txt on unit 6. The numbers
// expected in slots and icov are positions in names_, counted from 1.
class ReactionCardTest : public testsupport::InTempDir {
 protected:
  // A fresh listing file on unit 6.
  static void relist() {
    // Removing the closed file keeps messages of an earlier case from satisfying a later search.
    recio::close(6);
    std::filesystem::remove("listing.txt");
    recio::open(6, "listing.txt");
  }
  void SetUp() override {
    InTempDir::SetUp();
    // Species 1..6, then the third bodies.
    names_ = {"H2", "H", "O2", "HO2", "H2O", "PT(S)"};
    // Behind the six species the first third body gets number 7, the value expected for M in the
    // table of good cards.
    for (auto m : pub::mcolli) names_.emplace_back(m);
    recio::open(6, "listing.txt");
  }
  void TearDown() override {
    recio::close(11);
    recio::close(6);
    InTempDir::TearDown();
  }
  Parsed read(const std::string& text, int isurf = 0) {
    spit("fort.11", text);
    Parsed p;
    // The first 6 is the number of species, 11 the unit of the cards and the next 6 the unit of
    // the listing. The tests close unit 11 between two reads, so that the next one starts at the
    // top of the newly written file.
    pub::inimin(6, pub::kNumThirdBodies, names_, 11, 6, p.a, p.b, p.e, p.aux, p.iarrh, p.istic, p.icov, p.slots,
                p.fall, p.istat, p.irev, p.isens, p.iend, isurf);
    return p;
  }
  std::string listing() {
    // Closing completes the file before it is read. Unit 6 then stays closed, so it has to be
    // opened again before inimin can write another message.
    recio::close(6);
    return slurp("listing.txt");
  }
  std::vector<std::string> names_;
};

// The expected e is 1000 times the number on the card. Entries of slots that a case does not list
// are zero, so unused slots are checked as well.
struct GoodCase {
  const char* what;
  std::string text;
  int isurf;
  std::array<int, 12> slots;
  int irev, isens, iarrh;
  double a, b, e;
};

TEST_F(ReactionCardTest, CardTableGivesSidesFlagsAndValues) {
  // With isurf 0 the educts take slots 1-3 and the products 4-6; in the last case, with isurf 1,
  // they take 1-6 and 7-12. Numbers without a decimal point get implied decimals: A 1500 is read
  // as 1.5, b 15 as 1.5 and E 25 as 2.5, stored as 2500. After = or > a blank separator does not
  // lead back to the educts, and a later = sets irev even after a >.
  const std::vector<GoodCase> cases = {
      {"reversible", card({"H", "+", "O2", "=", "HO2", " ", "", " ", "", " "}, "2.000E+13", "0.5", "10.0") + "\n", 0,
       {2, 3, 0, 4}, 1, 0, 0, 2.0e13, 0.5, 10000.0},
      {"irreversible", card({"H", "+", "O2", ">", "HO2", " ", "", " ", "", " "}, "2.000E+13", "0.5", "10.0") + "\n",
       0, {2, 3, 0, 4}, 0, 0, 0, 2.0e13, 0.5, 10000.0},
      {"sensitivity mark", card({"H", "+", "O2", ">", "HO2", " ", "", " ", "", "*"}, "1.0E13", "", "") + "\n", 0,
       {2, 3, 0, 4}, 0, 1, 0, 1.0e13, 0.0, 0.0},
      {"blank fields and separators", card({"", " ", "H", " ", "", ">", "", " ", "HO2", " "}, "1.0", "", "") + "\n",
       0, {2, 0, 0, 4}, 0, 0, 0, 1.0, 0.0, 0.0},
      {"product mode stays", card({"H2", ">", "H", " ", "H", "+", "", " ", "", " "}, "1.0", "", "") + "\n", 0,
       {1, 0, 0, 2, 2}, 0, 0, 0, 1.0, 0.0, 0.0},
      {"case of names", card({"h2o", "+", "m", "=", "h", "+", "ho2", "+", "M", " "}, "1.0", "", "") + "\n", 0,
       {5, 7, 0, 2, 4, 7}, 1, 0, 0, 1.0, 0.0, 0.0},
      {"implied decimals", card({"H", ">", "H", " ", "", " ", "", " ", "", " "}, "1500", "15", "25") + "\n", 0,
       {2, 0, 0, 2}, 0, 0, 0, 1.5, 1.5, 2500.0},
      {"equal sign in column 45", card({"H", "+", "H", ">", "H2", "=", "", " ", "", " "}, "1.0", "", "") + "\n", 0,
       {2, 2, 0, 1}, 1, 0, 0, 1.0, 0.0, 0.0},
      {"two-line card of a surface block",
       "MAXI\n" + card({"H", "+", "H", "+", "O2", "+", "H2", "+", "PT(S)", "+"}, "", "", "") + "\n" +
           card({"PT(S)", "=", "H2O", "+", "HO2", "+", "PT(S)", "+", "PT(S)", "*"}, "3.0E+5", "1.0", "2.0") + "\n",
       1, {2, 2, 3, 1, 6, 6, 5, 4, 6, 6}, 1, 1, 0, 3.0e5, 1.0, 2000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parsed p = read(c.text, c.isurf);
    EXPECT_EQ(p.istat, 1);
    EXPECT_EQ(p.iend, 0);
    EXPECT_EQ(p.slots, c.slots);
    EXPECT_EQ(p.irev, c.irev);
    EXPECT_EQ(p.isens, c.isens);
    EXPECT_EQ(p.iarrh, c.iarrh);
    EXPECT_DOUBLE_EQ(p.a, c.a);
    EXPECT_DOUBLE_EQ(p.b, c.b);
    EXPECT_DOUBLE_EQ(p.e, c.e);
    EXPECT_EQ(p.istic, 0);
    recio::close(11);
  }
}

TEST_F(ReactionCardTest, ContinuationLinesSetRateTypeAndData) {
  const std::string base = card({"H", "+", "O2", "=", "HO2", " ", "", " ", "", " "}, "1.0E+12", "0.0", "5.0") + "\n";
  // The species behind the $ comes back in icov by its number, 4 for HO2. Only the third value is
  // scaled: 20.0 becomes 20000, while 0.01 and -1.0 stay as written.
  Parsed cov = read(base + at(at(at("$HO2", 46, "1.000E-02"), 56, "-1.0"), 63, "20.0") + "\n");
  EXPECT_EQ(cov.istat, 1);
  EXPECT_EQ(cov.iarrh, 1);
  EXPECT_EQ(cov.icov, 4);
  EXPECT_DOUBLE_EQ(cov.aux[0], 0.01);
  EXPECT_DOUBLE_EQ(cov.aux[1], -1.0);
  EXPECT_DOUBLE_EQ(cov.aux[2], 20000.0);
  recio::close(11);

  // The two # lines fill fall in order, three numbers from the first and five from the second.
  // Only the third, 3.00, is multiplied by 1000.
  Parsed troe = read(base + "#      7.400E+13   -0.37        3.00\n#      9.400E+01   1.756E+03   5.182E+03   7.346E-01    0.50\n");
  EXPECT_EQ(troe.istat, 1);
  EXPECT_EQ(troe.iarrh, 2);
  const std::array<double, 8> fall = {7.4e13, -0.37, 3000.0, 94.0, 1756.0, 5182.0, 0.7346, 0.5};
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(troe.fall[k], fall[k]) << k;
  EXPECT_EQ(troe.aux, (std::array<double, 3>{}));
  recio::close(11);

  // The card has > in place of the = in base, because a reversible card with an @ line is refused.
  // The third value stays 30.0 here, unlike the third value of a $ line.
  Parsed relax = read(card({"H", "+", "O2", ">", "HO2", " ", "", " ", "", " "}, "1.0E+12", "0.0", "5.0") +
                      "\n@      2.000E+00    1.50       30.00\n");
  EXPECT_EQ(relax.istat, 1);
  EXPECT_EQ(relax.iarrh, 4);
  EXPECT_EQ(relax.aux, (std::array<double, 3>{2.0, 1.5, 30.0}));
  const std::string lst = listing();
  EXPECT_NE(lst.find(" *###+++#### IARRH changed to four #####\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find(" IARRH ist in INIMIN gesetzt auf:  4\n"), std::string::npos) << lst;
}

TEST_F(ReactionCardTest, StickingCardAndEndCards) {
  Parsed s = read("STIC\n" + card({"H2", "+", "PT(S)", ">", "H", "+", "PT(S)", " ", "", " "}, "0.1", "2.0", "9.0") +
                  "\n");
  EXPECT_EQ(s.istat, 1);
  EXPECT_EQ(s.istic, 1);
  // The coefficient 0.1 becomes 0.1 / (1 - 0.1/2) = 0.1/0.95. b comes back as 0.5 and E as 0,
  // although the card gives 2.0 and 9.0.
  EXPECT_DOUBLE_EQ(s.a, 0.1 / 0.95);
  EXPECT_DOUBLE_EQ(s.b, 0.5);
  EXPECT_DOUBLE_EQ(s.e, 0.0);
  recio::close(11);

  Parsed end = read("END \nH\n");
  EXPECT_EQ(end.istat, 1);
  EXPECT_EQ(end.iend, 1);
  recio::close(11);
  Parsed zero = read("000     \n");
  EXPECT_EQ(zero.iend, 1);
  // rfind with position 0 looks only at the start of the text. The listing has been open since
  // SetUp, so this also shows that the STIC and END cards before it wrote nothing.
  EXPECT_EQ(listing().rfind("        000      ", 0), 0u);
}

TEST_F(ReactionCardTest, BrokenCardsAreRefusedWithMessageAndFramedCard) {
  const std::string ok = card({"H", "+", "O2", ">", "HO2", " ", "", " ", "", " "}, "1.0", "", "");
  struct Broken {
    const char* what;
    std::string text;
    const char* message;
  };
  // The messages include their leading blanks and line end, so the layout is checked too.
  // Lower-case end is no end card but is read as a species name. A sticking coefficient of 2
  // cannot be converted, since the divisor 1 - 2/2 is zero.
  const std::vector<Broken> cases = {
      {"unknown species", card({"H", "+", "XX", ">", "HO2", " ", "", " ", "", " "}, "1.0", "", "") + "\n",
       "     UNKNOWN SPECIES -XX      -IN THE FOLLOWING REACTION\n"},
      {"lower-case end card", "end \n", "     UNKNOWN SPECIES -end     -IN THE FOLLOWING REACTION\n"},
      {"empty line", "\n", "     NO EDUCTS IN THE FOLLOWING REACTION:\n"},
      {"four educts", card({"H", "+", "H", "+", "H", "+", "H", ">", "H2", " "}, "1.0", "", "") + "\n",
       "     MORE THAN 3 EDUCTS IN THE FOLLOWING REACTION:\n"},
      {"no products", card({"H", "+", "H", " ", "", " ", "", " ", "", " "}, "1.0", "", "") + "\n",
       "     NO PRODUCTS IN THE FOLLOWING REACTION:\n"},
      {"four products", card({"H2O", ">", "H", "+", "H", "+", "H", "+", "H", " "}, "1.0", "", "") + "\n",
       "     MORE THAN 3 PRODUCTS IN THE FOLLOWING REACTION:\n"},
      {"one fall-off line", ok + "\n#      7.400E+13   -0.37        0.00\n",
       "     Error in input of falloff rate coefficients\n"},
      {"coverage species in other case", ok + "\n" + at("$ho2", 46, "1.0") + "\n",
       "     Error in input of non-arrhenius rate coefficients\n"},
      {"coverage species blank", ok + "\n" + at("$", 46, "1.0") + "\n",
       "     Error in input of non-arrhenius rate coefficients\n"},
      {"letters in a number", card({"H", "+", "O2", ">", "HO2", " ", "", " ", "", " "}, "1.0X", "", "") + "\n",
       "     ERROR - INCORRECT INPUT OF REACTION \n"},
      {"no end card", "", "     ERROR - END OF FILE: END CARD OF THE MECHANISM BLOCK MISSING\n"},
      {"sticking coefficient 2", "STIC\n" + card({"H2", ">", "H", "+", "H", " ", "", " ", "", " "}, "2.0", "", "") + "\n",
       "     ERROR - STICKING COEFFICIENT 2 IN THE FOLLOWING REACTION\n"},
      {"reversible relaxation card",
       card({"H", "+", "O2", "=", "HO2", " ", "", " ", "", " "}, "1.0", "", "") + "\n@      2.000E+00    1.50       30.00\n",
       " REVERSE REACTION NOT ALLOWED FOR IARRH=4\n"},
  };
  const std::string rule(79, '=');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    Parsed p = read(c.text);
    EXPECT_EQ(p.istat, 0);
    const std::string lst = listing();
    EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
    if (std::string(c.what) != "no end card") {
      // The two searches cannot match the same line: the upper rule has a blank before it, the
      // lower one must follow a line end directly.
      EXPECT_NE(lst.find(" " + rule + "\n"), std::string::npos) << lst;
      EXPECT_NE(lst.find("\n" + rule + "\n"), std::string::npos) << lst;
    }
    recio::close(11);
  }
}

TEST_F(ReactionCardTest, FramedCardShowsEnergyInKilojoules) {
  Parsed p = read(card({"H", "+", "XX", ">", "HO2", " ", "", " ", "", " "}, "1.500E+10", "2.0", "12.5") + "\n");
  EXPECT_EQ(p.istat, 0);
  const std::string lst = listing();
  // Of the 25 blanks, 24 complete the 45 card columns after HO2 and the last belongs to the
  // 10-column field of A. The mantissa is printed below 1, so 1.500E+10 shows as 0.150E+11, while
  // E keeps the 12.5 of the card.
  const std::string framed = " H       +XX      >HO2" + std::string(25, ' ') + "0.150E+11    2.0      12.5\n";
  EXPECT_NE(lst.find("\n" + framed), std::string::npos) << lst;
}

// The first unknown species of a mechanism block is the one inimin names, card after card, with
// marker cards, two-line cards and continuation lines between them; names are compared without
// regard to case, the third bodies are known, comment lines are skipped.
TEST_F(ReactionCardTest, UnknownSpeciesIsTheOneIniminNames) {
  const std::string h2 = card({"H2", "+", "M(3)", "=", "H", "+", "H", "+", "M(3)", ""}, "4.57E+19", "-1.4", "436.7");
  const std::string bad = card({"H", "+", "XY", "=", "H2", "", "", "", "", ""}, "1.0E+13", "0.0", "0.0");
  const std::string lower = card({"h", "+", "o2", "=", "ho2", "", "", "", "", ""}, "1.0E+13", "0.0", "0.0");
  const std::string onward = card({"H", "+", "O2", ">", "HO2", "", "", "", "", ""}, "1.0E+13", "0.0", "0.0");
  const std::string two = card({"H", "+", "H", "+", "H2", "", "", "", "", ""}, "", "", "");
  const std::string two2 = card({"", "", "", "=", "H2", "+", "ZZ", "", "", ""}, "1.0E+13", "0.0", "0.0");
  const std::string dollar = at("$H2", 46, " 1.000E+00    0.0       0.0");
  const std::string hash1 = at("#", 7, " 1.000E+16    0.00    0.00");
  const std::string hash2 = at("#", 7, " 1.000E+00   1.000E+02   1.000E+03   1.000E+04    0.00");
  // A case with an empty unknown must be accepted up to its end card. The last two put the bad
  // card behind END and 000, where it must no longer be looked at.
  struct Case {
    std::vector<std::string> lines;
    std::string unknown;
  } cases[] = {
      {{h2, lower, "END"}, ""},
      {{h2, bad, "END"}, "XY      "},
      {{"**** a comment", h2, "---- another", bad, "END"}, "XY      "},
      {{"STIC", lower, bad, "END"}, "XY      "},
      {{"MAXI", two, two2, "END"}, "ZZ      "},
      {{h2, dollar, onward, at("@", 7, " 1.000E+00    0.00      0.00"), bad, "END"}, "XY      "},
      {{h2, hash1, hash2, bad, "END"}, "XY      "},
      {{h2, "END", bad}, ""},
      {{h2, "000 ", bad}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> mech = {"some heading", "MECHANISM"};
    mech.insert(mech.end(), c.lines.begin(), c.lines.end());
    // Only the six species are handed over, without the third bodies, so M(3) in the first card
    // has to be known to unknown_species itself.
    std::vector<std::string> species(names_.begin(), names_.begin() + 6);
    const pub::UnknownSpecies u = pub::unknown_species(mech, species, false);
    EXPECT_EQ(u.name, c.unknown) << c.lines.front();
    // inimin card after card on the comment-free block.
    std::string block;
    for (const std::string& l : c.lines)
      if (l.compare(0, 4, "****") != 0 && l.compare(0, 4, "----") != 0) block += l + "\n";
    relist();
    recio::close(11);
    spit("fort.11", block);
    Parsed p;
    // The bound ends the loop even if neither a refusal nor an end card is ever reported; the
    // longest block has six lines.
    for (int n = 0; n < 20; ++n) {
      pub::inimin(6, pub::kNumThirdBodies, names_, 11, 6, p.a, p.b, p.e, p.aux, p.iarrh, p.istic, p.icov, p.slots,
                  p.fall, p.istat, p.irev, p.isens, p.iend, 0);
      if (p.istat == 0 || p.iend == 1) break;
    }
    const std::string said = listing();
    if (c.unknown.empty()) {
      EXPECT_EQ(p.istat, 1) << said;
    } else {
      EXPECT_EQ(p.istat, 0);
      EXPECT_NE(said.find(pub::unknown_species_line(c.unknown)), std::string::npos) << said;
      EXPECT_NE(u.card.find(c.unknown.substr(0, 2)), std::string::npos) << u.card;
    }
    recio::open(6, "listing.txt");
  }
  EXPECT_EQ(pub::unknown_species_line("CH"), "UNKNOWN SPECIES -CH      -IN THE FOLLOWING REACTION");
}

}  // namespace
