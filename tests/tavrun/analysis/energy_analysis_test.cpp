// Energy-term analysis: the characteristics box of a single front, the cases without it, the
// extremum lists and the table on unit 77.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "runfile.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"
#include "analysis/tqrana.hpp"

namespace {

using namespace tavrun;

using Profile = std::function<double(int)>;

double bump(int j, double centre, double width) {
  // A Gaussian in point numbers: 1 at the centre and 1/e one width away. For example, bump(9, 11,
  // 1.5) is exp(-1.78), about 0.17, so neighbouring peaks overlap a little.
  const double x = (j - centre) / width;
  return std::exp(-x * x);
}

// Runs the energy-term analysis on made-up profiles. analyse() fills the shared blocks and a
// solution vector, calls tqrana and returns the listing, which the tests search for exact lines.
// Unit 77 stays open between calls, so the tables of several calls in one test follow each other
// in one file.
class EnergyAnalysis : public testsupport::InTempDir {
 protected:
  // Both units are closed before the base class tears down the temporary folder their files lie
  // in.
  void TearDown() override {
    recio::close(units::kListing);
    recio::close(77);
    InTempDir::TearDown();
  }
  // A free flame of n points 1 mm apart with the temperature, production and conduction given;
  // the other terms are zero. Returns the listing.
  std::string analyse(int n, const Profile& temperature, const Profile& production, const Profile& conduction) {
    // The switches and the term array are shared by all tests; without the reset the terms not set
    // here could keep values of an earlier call.
    reset_blocks();
    binfo(Binfo::kFlow) = pub::flow::kFlatFlame;
    binfo(Binfo::kTso) = 1;
    plan_testing::replan();
    std::array<int, 10> w{};
    std::array<std::string, 16> names;
    int nf = 0, ndif = 0, bflag = 0;
    // setloc works out the positions of the variables and npde from the switches, so it has to run
    // after they are set and before y is sized.
    setloc(binfo.info, 3, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], vardef.w, npde, nf, ndif,
           bflag, names, 6);
    // The layout counts from one, the local array from zero.
    for (int i = 0; i < 10; ++i) locs(i + 1) = w[static_cast<std::size_t>(i)];
    y.assign(static_cast<std::size_t>(npde * n), 0.0);
    for (int j = 1; j <= n; ++j) {
      // The variables of one point lie together: variable l of point j is at (j - 1) * npde + l -
      // 1. Point j has the radius j - 1 mm, so point 9 appears in the listing at 8.000 MM.
      y[static_cast<std::size_t>((j - 1) * npde + locs(Locs::kR) - 1)] = 1.0e-3 * (j - 1);
      y[static_cast<std::size_t>((j - 1) * npde + locs(Locs::kT) - 1)] = temperature(j);
      const double p = production(j), c = conduction(j);
      banal(Banal::kProduction, j) = p;
      banal(Banal::kConduction, j) = c;
      // The total has to be set to match by hand, since no residual is evaluated here.
      banal(Banal::kTotal, j) = p + c;
    }
    recio::open(units::kListing, "listing.txt", recio::OpenStatus::Replace);
    tqrana(npde, 3, n, 0.0, 1, y.data(), y.data());
    recio::close(units::kListing);
    return testsupport::slurp("listing.txt");
  }
  static bool has(const std::string& text, const std::string& s) { return text.find(s) != std::string::npos; }
  int npde = 0;
  std::vector<double> y;
};

// A smooth step from 300 K to 2000 K with its middle, 1150 K, at point 11. It rises all the way
// and so adds no temperature extremum inside the grid.
const Profile kRising = [](int j) { return 300.0 + 1700.0 / (1.0 + std::exp(-(j - 11.0))); };

TEST_F(EnergyAnalysis, SingleFrontGivesThePropagationBoxAndTheZoomedChart) {
  // Conduction cools at point 9 and heats at 13, reaction peaks in between at 11.
  const std::string l = analyse(
      21, kRising, [](int j) { return 5.0e9 * bump(j, 11.0, 1.5); },
      [](int j) { return -2.0e9 * bump(j, 9.0, 1.5) + 2.0e9 * bump(j, 13.0, 1.5); });
  EXPECT_TRUE(has(l, "| ------ FLAME PROPAGATION CHARCTERISTICS -------------|"));
  EXPECT_TRUE(has(l, "| MAXIMUM HEAT DECREASE BY CONDUCTION AT R =  8.000 MM |"));
  EXPECT_TRUE(has(l, "| MAXIMUM HEAT INCREASE BY PRODUCTION AT R = 10.000 MM |"));
  EXPECT_TRUE(has(l, "| MAXIMUM HEAT INCREASE BY CONDUCTION AT R = 12.000 MM |"));
  // The distance between the two conduction extremes, 12 - 8 mm.
  EXPECT_TRUE(has(l, "| FLAME THICKNESS (CONDUCTION CRITERION) D =  4.000 MM |"));
  // At point 11 the two conduction bumps are equally far away and cancel, which puts the change of
  // sign at 10 mm.
  EXPECT_TRUE(has(l, "| ZERO PASS OF CONDUCTION TERM AT        R = 10.000 MM |"));
  // Conduction heats at the larger radius, ahead of the reaction, and cools at the smaller one, so
  // the front moves outwards.
  EXPECT_TRUE(has(l, "| FLAME IS PROPAGATING IN POSITIVE DIRECTION           |"));
  EXPECT_TRUE(has(l, "PROFILE OF PRODUCT. (*)  AND CONDUCT. (+)"));
  EXPECT_TRUE(has(l, "   LOCAL MAXIMAS OF HEAT PRODUCTION: 5.00E+09    AT  R =  10.000 MM \n"));
  EXPECT_TRUE(has(l, "      NO LOCAL MINIMUM OF HEAT PRODUCTION\n"));
  // The row of production. Its minimum is given at point 2 although point 1 is still lower, so the
  // end points are left out; point 20 has the same value by symmetry and the first of the two is
  // kept.
  EXPECT_TRUE(has(l, " AT  1.000 MM |  5.000E+09 AT 10.000 MM | \n"));
  // The free flame has no velocity: the third chart shows the total alone.
  EXPECT_TRUE(has(l, "PROFILE OF SUM.    "));
  EXPECT_FALSE(has(l, "DISSIP."));
}

TEST_F(EnergyAnalysis, CasesWithoutThePropagationBox) {
  struct Case {
    const char* what;
    Profile production, conduction;
    bool reaction_box;
  };
  // The mirror image of the front above: conduction heats at point 9 and cools at point 13, so the
  // conduction zone reaches from 8 to 12 mm.
  const Profile front = [](int j) { return -2.0e9 * bump(j, 13.0, 1.5) + 2.0e9 * bump(j, 9.0, 1.5); };
  // In the first two cases each term has a single front, but the production peak is not strictly
  // inside the conduction zone; a peak exactly on its edge, point 9, counts as outside. The other
  // two have one extremum too many, so neither box is printed. The production dip of the last case
  // is 20 % of the peak, above the 10 % rule.
  const Case cases[] = {
      {"production peak on the conduction maximum", [](int j) { return 5.0e9 * bump(j, 9.0, 1.5); }, front, true},
      {"production peak beyond the conduction zone", [](int j) { return 5.0e9 * bump(j, 17.0, 1.5); }, front, true},
      {"two conduction minima", [](int j) { return 5.0e9 * bump(j, 11.0, 1.5); },
       [](int j) { return -2.0e9 * bump(j, 5.0, 1.0) - 2.0e9 * bump(j, 9.0, 1.0) + 3.0e9 * bump(j, 14.0, 1.0); },
       false},
      {"a production minimum", [](int j) { return 5.0e9 * bump(j, 11.0, 1.5) - 1.0e9 * bump(j, 17.0, 1.0); }, front,
       false},
  };
  for (const Case& c : cases) {
    const std::string l = analyse(21, kRising, c.production, c.conduction);
    EXPECT_FALSE(has(l, "FLAME PROPAGATION")) << c.what;
    // Compared with the flag rather than just expected, so the last two cases also prove that the
    // reaction box is absent.
    EXPECT_EQ(has(l, "| REACTION MAXIMUM IS OUTSIDE THE CONDUCTION ZONE      |"), c.reaction_box) << c.what;
    EXPECT_TRUE(has(l, "EXTREME VALUES OF THE TERMS IN THE ENERGY CONSERVATION EQUATION")) << c.what;
    EXPECT_TRUE(has(l, "PROFILE OF CONDUCT.")) << c.what;
  }
  // The reaction box measures the conduction zone between its extremes.
  const std::string l = analyse(21, kRising, cases[1].production, front);
  // The zone is again 12 - 8 mm, and the production peak at point 17 is listed at 16 mm, outside
  // it.
  EXPECT_TRUE(has(l, "| THICKNESS OF CONDUCTION ZONE           D =  4.000 MM |"));
  EXPECT_TRUE(has(l, "| MAXIMUM HEAT INCREASE BY PRODUCTION AT R = 16.000 MM |"));
}

TEST_F(EnergyAnalysis, SmallDipsOfProductionAreNoMinima) {
  // A negative dip of 5 % of the peak is within the 10 % rule.
  const std::string l = analyse(
      21, kRising, [](int j) { return 5.0e9 * bump(j, 11.0, 1.5) - 2.5e8 * bump(j, 17.0, 1.0); },
      [](int j) { return -2.0e9 * bump(j, 9.0, 1.5) + 2.0e9 * bump(j, 13.0, 1.5); });
  EXPECT_TRUE(has(l, "      NO LOCAL MINIMUM OF HEAT PRODUCTION\n"));
  // Since the dip does not count as a minimum, the profile remains a single front and the box
  // appears, unlike in the case above with a dip of 20 %.
  EXPECT_TRUE(has(l, "FLAME PROPAGATION"));
}

TEST_F(EnergyAnalysis, TwelveTemperatureMaximaOverflowTheList) {
  const std::string l = analyse(
      25, [](int j) { return j % 2 == 0 ? 1100.0 : 1000.0; }, [](int j) { return 5.0e9 * bump(j, 11.0, 1.5); },
      [](int j) { return -2.0e9 * bump(j, 9.0, 1.5) + 2.0e9 * bump(j, 13.0, 1.5); });
  // The temperature alternates, with 1100 K at the even points 2 to 24: twelve maxima for a list
  // of ten.
  const auto lines = runtest::lines_of(l);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "      MORE THAN 10 LOCAL TEMPERATURE MAXIMAS OR MINIMAS") ++at;
  // Also fails if the message was not found, because the search then stops at the end of the
  // lines.
  ASSERT_LT(at + 11, lines.size());
  // The first maximum is point 2. Later ones beyond the tenth overwrite the last entry, so the
  // eleventh maximum does not appear.
  EXPECT_EQ(lines[at + 1], "   LOCAL TEMPERATURE MAXIMAS        1100.00 K  AT  R =   1.000 MM ");
  // Ten entries, the last one the twelfth maximum (point 24).
  EXPECT_EQ(lines[at + 10], "                                    1100.00 K  AT  R =  23.000 MM ");
  // A line of blanks closes the list, directly after its tenth entry.
  EXPECT_EQ(lines[at + 11], "                                    ");
}

// Every list line of a temperature with three maxima and three minima (one at each end), each
// extremum at its own radius, and the minimum lines of production and conduction.
TEST_F(EnergyAnalysis, MinimaAreListedAtTheirOwnPositions) {
  // The maxima are points 2, 5 and 9, the minima points 1, 3 and 6. An end point counts when it
  // lies above or below its one neighbour; the 1100, 1300 and 1400 K on rising flanks must not be
  // listed.
  const std::vector<double> t = {1000.0, 1200.0, 900.0, 1100.0, 1500.0, 800.0, 1300.0, 1400.0, 1500.0};
  const std::string l = analyse(
      9, [&](int j) { return t[static_cast<std::size_t>(j - 1)]; }, [](int j) { return 5.0e9 * bump(j, 5.0, 1.0); },
      [](int j) { return -2.0e9 * bump(j, 3.0, 1.0) + 2.0e9 * bump(j, 7.0, 1.0); });
  // Entries after the first are indented by 36 blanks to stand below it, and the same blanks alone
  // close each list.
  const std::string blank(36, ' ');
  EXPECT_TRUE(has(l, "   LOCAL TEMPERATURE MAXIMAS        1200.00 K  AT  R =   1.000 MM \n" + blank +
                         "1500.00 K  AT  R =   4.000 MM \n" + blank + "1500.00 K  AT  R =   8.000 MM \n" + blank +
                         "\n   LOCAL TEMPERATURE MINIMAS        1000.00 K  AT  R =   0.000 MM \n" + blank +
                         " 900.00 K  AT  R =   2.000 MM \n" + blank + " 800.00 K  AT  R =   5.000 MM \n" + blank +
                         "\n"))
      << l;

  // Production dips below zero at point 17 (16 mm), conduction is lowest at point 9 (8 mm).
  const std::string m = analyse(
      21, kRising, [](int j) { return 5.0e9 * bump(j, 11.0, 1.5) - 1.0e9 * bump(j, 17.0, 1.0); },
      [](int j) { return -2.0e9 * bump(j, 9.0, 1.5) + 2.0e9 * bump(j, 13.0, 1.5); });
  EXPECT_TRUE(has(m, "   LOCAL MINIMAS OF HEAT PRODUCTION:-1.00E+09    AT  R =  16.000 MM \n")) << m;
  EXPECT_TRUE(has(m, "   LOCAL MINIMAS OF HEAT CONDUCTION:-2.00E+09    AT  R =   8.000 MM \n")) << m;
  // At point 1 the step has already risen by 1700 / (1 + e^10), about 0.08 K. The end point is the
  // only temperature minimum of a rising profile.
  EXPECT_TRUE(has(m, "   LOCAL TEMPERATURE MINIMAS         300.08 K  AT  R =   0.000 MM \n")) << m;
}

TEST_F(EnergyAnalysis, TableOnUnit77AnnouncesTheInteriorPoints) {
  analyse(
      101, kRising, [](int j) { return 5.0e9 * bump(j, 51.0, 3.0); },
      [](int j) { return -2.0e9 * bump(j, 45.0, 3.0) + 2.0e9 * bump(j, 57.0, 3.0); });
  analyse(
      101, kRising, [](int j) { return 5.0e9 * bump(j, 51.0, 3.0); },
      [](int j) { return -2.0e9 * bump(j, 45.0, 3.0) + 2.0e9 * bump(j, 57.0, 3.0); });
  // analyse() leaves unit 77 open, so it is closed here before the file is read.
  recio::close(77);
  const auto lines = runtest::lines_of(testsupport::slurp("fort.77"));
  // Each of the two calls writes three header lines and one row per interior point, 101 - 2 = 99.
  ASSERT_EQ(lines.size(), 2u * (3 + 99));
  EXPECT_EQ(lines[0], ">DATA   99");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "     R(M)    PRODUCTION     CONDUCTION     DIFFUSION        SOURCE         TOTAL     ");
  // The first row is point 2 at 1 mm; the boundary point at radius 0 is left out.
  EXPECT_EQ(lines[3].substr(0, 18), "   1.000000000E-03");
  // The second table follows the 3 + 99 lines of the first, so the later call has added to the
  // file and not replaced it.
  EXPECT_EQ(lines[102], ">DATA   99");
}

}  // namespace
