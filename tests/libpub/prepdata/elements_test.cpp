/*
 * Checks how element symbols and counts per species become an element list, a composition matrix,
 * mass fractions and molar masses, and how these are written as a fixed-layout block. The first
 * fixture turns short slot lists into flat arrays, runs elecom and keeps its results and listing
 * for the tests. The second part feeds inimoi with ready-made arrays and compares the whole output
 * file, so the two routines are tested apart from each other.
 */
#include "prepdata/elements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

// Element fields of one species: up to four (symbol, count) slots.
using Slots = std::vector<std::pair<std::string, int>>;

class ElecomTest : public testsupport::InTempDir {
 protected:
  void run(const std::vector<Slots>& species) {
    const int ns = static_cast<int>(species.size());
    // Each species owns four slots, and those a test leaves out stay blank with count 0. Slot i of
    // species k is at 4 * k + i, so a species with more than four would run into the next one.
    std::vector<std::string> sym(4 * ns, "  ");
    std::vector<int> cnt(4 * ns, 0);
    for (int k = 0; k < ns; ++k)
      for (std::size_t i = 0; i < species[k].size(); ++i) {
        sym[4 * k + i] = species[k][i].first;
        cnt[4 * k + i] = species[k][i].second;
      }
    // One row more than there are species, so that code which confuses the leading dimension with
    // the species count gives wrong entries.
    ld = ns + 1;
    // The outputs start with values that no test accepts as a result, so entries left unwritten
    // are noticed.
    syme.assign(10, "--");
    emol.assign(10, -1.0);
    nmat.assign(ld * 10, -1);
    xe.assign(ld * 10, -1.0);
    xmol.assign(ns, -1.0);
    recio::open(6, "listing.txt");
    pub::elecom(ns, sym.data(), cnt.data(), 10, ne, syme.data(), emol.data(), nmat.data(), xe.data(), ld, xmol.data(),
                6, ierr);
    recio::close(6);
    listing = slurp("listing.txt");
  }
  // Species k and element j both count from 1, and the species index varies fastest. x reads the
  // mass fractions in the same way.
  int m(int k, int j) const { return nmat[(k - 1) + ld * (j - 1)]; }
  double x(int k, int j) const { return xe[(k - 1) + ld * (j - 1)]; }

  int ld = 0, ne = -1, ierr = -1;
  std::vector<std::string> syme;
  std::vector<double> emol, xe, xmol;
  std::vector<int> nmat;
  std::string listing;
};

TEST_F(ElecomTest, ElementsInTableOrderWithMolarMasses) {
  // The slots with a blank, "0 " or "00" name no element and are skipped. The result order H, C,
  // O, N is neither that of the input nor that of first use.
  run({{{"C ", 1}, {"H ", 4}, {"  ", 0}, {"  ", 0}}, {{"O ", 2}, {"0 ", 0}, {"00", 0}}, {{"N ", 2}}});
  ASSERT_EQ(ierr, 1);
  ASSERT_EQ(ne, 4);
  EXPECT_EQ(syme[0], "H ");
  EXPECT_EQ(syme[1], "C ");
  EXPECT_EQ(syme[2], "O ");
  EXPECT_EQ(syme[3], "N ");
  EXPECT_EQ(emol[0], 0.0010079);
  EXPECT_EQ(emol[1], 0.012011);
  EXPECT_EQ(m(1, 1), 4);
  EXPECT_EQ(m(1, 2), 1);
  EXPECT_EQ(m(1, 3), 0);
  EXPECT_EQ(m(2, 3), 2);
  EXPECT_EQ(m(3, 4), 2);
  // Methane: 0.012011 + 4 * 0.0010079 = 0.0160426 kg/mol. Its hydrogen mass fraction is then
  // 0.0040316 / 0.0160426, about 0.2513.
  EXPECT_NEAR(xmol[0], 0.0160426, 1e-16);
  EXPECT_NEAR(xmol[1], 0.0319988, 1e-16);
  EXPECT_NEAR(xmol[2], 0.0280134, 1e-16);
  EXPECT_NEAR(x(1, 1), 0.0040316 / 0.0160426, 1e-15);
  EXPECT_NEAR(x(1, 2), 0.012011 / 0.0160426, 1e-15);
  EXPECT_EQ(x(2, 3), 1.0);
  EXPECT_EQ(x(2, 1), 0.0);
  EXPECT_EQ(listing, "");
}

TEST_F(ElecomTest, SymbolsIgnoreCaseAndZeroCountsJoinTheRun) {
  // Three spellings of platinum give one element. Oxygen is listed although its only count is 0,
  // and it adds nothing to the molar mass of the third species.
  run({{{"Pt", 1}}, {{"pt", 1}, {"H ", 1}}, {{"PT", 1}, {"o ", 0}}});
  ASSERT_EQ(ierr, 1);
  ASSERT_EQ(ne, 3);
  EXPECT_EQ(syme[0], "H ");
  EXPECT_EQ(syme[1], "O ");
  EXPECT_EQ(syme[2], "Pt");
  EXPECT_EQ(emol[2], 0.19509);
  EXPECT_EQ(m(3, 2), 0);
  EXPECT_EQ(m(3, 3), 1);
  EXPECT_EQ(xmol[2], 0.19509);
}

TEST_F(ElecomTest, ASecondSlotOfTheSameElementReplacesTheFirst) {
  // The counts are not added: the later slot wins, so the species has 3 hydrogen atoms and not 4.
  run({{{"H ", 1}, {"h ", 3}}});
  ASSERT_EQ(ierr, 1);
  EXPECT_EQ(m(1, 1), 3);
  EXPECT_NEAR(xmol[0], 3 * 0.0010079, 1e-16);
}

TEST_F(ElecomTest, FailureTable) {
  // The first case has 4 + 4 + 3 = 11 different elements for room of 10. The last two show that a
  // species with blank slots and one whose only count is 0 are refused alike.
  const std::vector<std::pair<std::vector<Slots>, std::string>> cases = {
      {{{{"H ", 1}, {"C ", 1}, {"O ", 1}, {"N ", 1}},
        {{"HE", 1}, {"NE", 1}, {"AR", 1}, {"KR", 1}},
        {{"XE", 1}, {"F ", 1}, {"NA", 1}}},
       "0ERROR: number of elements (11) > NEMAX (10)\n"},
      {{{{"H ", 1}}, {{"CU", 1}}}, "0ERROR: element CU not found in elements list\n"},
      {{{{"H ", 2}}, {{"  ", 0}}},
       " ERROR: No element composition defined for species no.   2.\n"
       " The element vectors and the molar mass would become 0\n"},
      {{{{"H ", 0}}},
       " ERROR: No element composition defined for species no.   1.\n"
       " The element vectors and the molar mass would become 0\n"},
  };
  for (const auto& [species, message] : cases) {
    run(species);
    EXPECT_EQ(ierr, 0) << message;
    // Compares the whole listing, so a further message after the first refusal would fail as well.
    EXPECT_EQ(listing, message);
  }
}

class InimoiTest : public testsupport::InTempDir {};

TEST_F(InimoiTest, SpeciesBlockLayout) {
  const std::vector<std::string> names = {"A       ", "B       ", "C       ", "D       ", "E       ", "F       "};
  const std::vector<double> xmol = {1e-3, 2e-3, 3e-3, 4e-3, 5e-3, 6e-3};
  const std::vector<std::string> syme = {"H ", "O "};
  const std::vector<double> emol = {0.0010079, 0.0159994};
  // Two rows more than the six species. These stay zero and must not appear among the XE values.
  const int ld = 8;
  std::vector<double> xe(ld * 2, 0.0);
  for (int k = 1; k <= 6; ++k) {
    // The fractions of each species add up to one. The file lists them species by species, 0.1 0.9
    // 0.2 0.8 and so on, although the array holds all species of one element together.
    xe[k - 1] = k / 10.0;
    xe[k - 1 + ld] = 1.0 - k / 10.0;
  }
  recio::open(3, "fort.3", recio::OpenStatus::Replace);
  pub::inimoi(6, names.data(), xmol.data(), 2, syme.data(), emol.data(), xe.data(), ld, 3);
  // With no species and no elements only the two count lines are written. They follow the first
  // block because the unit stays open between the calls.
  pub::inimoi(0, names.data(), xmol.data(), 0, syme.data(), emol.data(), xe.data(), ld, 3);
  recio::close(3);
  EXPECT_EQ(testsupport::slurp("fort.3"),
            "    6 SPECIES \n"
            "    2  Elements\n"
            " NSYMB      A         B         C         D         E         \n"
            "F         \n"
            " XMOL        1.0000000000000E-03  2.0000000000000E-03  3.0000000000000E-03  4.0000000000000E-03  "
            "5.0000000000000E-03 \n"
            " 6.0000000000000E-03 \n"
            " SYME       H         O         \n"
            " EMOL        1.0079000000000E-03  1.5999400000000E-02 \n"
            " XE          1.0000000000000E-01  9.0000000000000E-01  2.0000000000000E-01  8.0000000000000E-01  "
            "3.0000000000000E-01 \n"
            " 7.0000000000000E-01  4.0000000000000E-01  6.0000000000000E-01  5.0000000000000E-01  "
            "5.0000000000000E-01 \n"
            " 6.0000000000000E-01  4.0000000000000E-01 \n"
            "    0 SPECIES \n"
            "    0  Elements\n");
}

}  // namespace
