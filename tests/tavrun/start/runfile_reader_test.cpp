// The run-file reader on the preprocessor's hydrogen/air run file: counts, INFO words, species
// and mechanism data, boundary states, conditions and the derived data.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;
using runtest::read_runfile;

class RunFileReader : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    testsupport::spit("fort.3", testsupport::slurp(runtest::fixture()));
    counts = read_runfile();
    recio::read_record(3, next);
    recio::close(3);
    listing = testsupport::slurp("listing.txt");
  }
  runtest::Counts counts;
  std::string next, listing;
};

// Molar masses of the example's species (kg/mol) in list order.
const double kM[10] = {2.0158e-3, 31.9988e-3, 18.0152e-3, 1.0079e-3, 15.9994e-3,
                       17.0073e-3, 33.0067e-3, 34.0146e-3, 39.948e-3, 28.0134e-3};

TEST_F(RunFileReader, CountsAndPosition) {
  EXPECT_EQ(counts.iflag, 1);
  EXPECT_EQ(counts.nspec, 10);
  EXPECT_EQ(counts.nsspec, 0);
  EXPECT_EQ(counts.nspecp, 0);
  EXPECT_EQ(counts.ngrid, 61);
  EXPECT_EQ(counts.ngridp, 0);
  EXPECT_EQ(bnele, 4);
  EXPECT_EQ(pub::bnreac.nreacg, 58);
  EXPECT_EQ(pub::bnreac.nreac, 58);
  EXPECT_EQ(pub::bnreac.nreacs, 0);
  EXPECT_EQ(pub::bnreac.ntb, 20);
  EXPECT_EQ(pub::bnreac.nrp, 190);
  EXPECT_EQ(bnbrut, 0);
  EXPECT_EQ(bnphot, 0);
  EXPECT_EQ(locs(14), 0);
  EXPECT_EQ(locsp(219), 0);
  EXPECT_EQ(bnreacs(1), 0);
  EXPECT_EQ(bnreacs(2), 0);
  // The reader stops after the species flags: the end line of the section follows.
  EXPECT_EQ(next, "<   ");
}

TEST_F(RunFileReader, OptionArray) {
  // Impuls -1, Profil 1, Fix -1, ReGrid 1 in the example's INP.
  const std::pair<int, int> set[] = {{1, -1}, {3, 1}, {6, 1}, {9, 1}, {11, -1}, {21, 1}, {22, 3}, {26, 1}, {37, 1}};
  for (int k = 1; k <= 60; ++k) {
    int want = 0;
    for (auto [slot, v] : set)
      if (slot == k) want = v;
    EXPECT_EQ(binfo(k), want) << "INFO(" << k << ")";
  }
}

TEST_F(RunFileReader, SpeciesData) {
  for (int i = 1; i <= 10; ++i) {
    EXPECT_DOUBLE_EQ(pub::bxmol.xmol[i - 1], kM[i - 1]);
    EXPECT_DOUBLE_EQ(pub::bxmol.rxmol[i - 1], 1.0 / kM[i - 1]);
    // Molar thermodynamic data: M times the coefficients as stored per unit mass.
    const double* sp = pub::bsspv.spdat.data();
    EXPECT_DOUBLE_EQ(sp[i - 1], kM[i - 1]);
    const auto& rs = pub::brspec.rspec;
    EXPECT_DOUBLE_EQ(sp[10 + 7 * (i - 1)], kM[i - 1] * rs[pub::brspec.itherm - 1 + 7 * (i - 1)]);
    EXPECT_DOUBLE_EQ(sp[80 + 7 * (i - 1) + 6], kM[i - 1] * rs[pub::brspec.itherm - 1 + 70 + 7 * (i - 1) + 6]);
    EXPECT_DOUBLE_EQ(sp[150 + 3 * (i - 1) + 1], 1000.0);
  }
  EXPECT_EQ(pub::bnsymb(1).substr(0, 2), "H2");
  EXPECT_EQ(pub::bnsymb(10).substr(0, 2), "N2");
  // H2's low-range c_p/R a1 = 2.34433112 (THERMO), times R: 19.49 J/(mol K).
  EXPECT_NEAR(pub::bsspv.spdat[10], 2.34433112 * 8.3143, 0.01 * 19.49);
}

TEST_F(RunFileReader, BoundaryStates) {
  // Left: stoichiometric H2/air at 298 K, 1 bar; right: its equilibrium at 2386.6 K.
  EXPECT_DOUBLE_EQ(boco(3), 298.0);
  EXPECT_DOUBLE_EQ(boco(4), 2386.6);
  EXPECT_DOUBLE_EQ(boco(5), 1.0e5);
  EXPECT_DOUBLE_EQ(boco(6), 1.0e5);
  EXPECT_DOUBLE_EQ(boco(9), -1.7032e2);
  EXPECT_DOUBLE_EQ(boco(10), -1.7042e2);
  EXPECT_DOUBLE_EQ(init1(1), 1.0e5);
  EXPECT_DOUBLE_EQ(init1(2), 298.0);
  EXPECT_DOUBLE_EQ(init2(2), 2386.6);
  EXPECT_DOUBLE_EQ(init1(8), 2.9586e-1);
  EXPECT_DOUBLE_EQ(init1(9), 1.4793e-1);
  EXPECT_DOUBLE_EQ(init1(17), 5.5621e-1);
  EXPECT_DOUBLE_EQ(init2(10), 3.2446e-1);
  // Mass fractions: x_i M_i / sum x_j M_j, summing to 1 on both sides.
  const double xl[10] = {2.9586e-1, 1.4793e-1, 0, 0, 0, 0, 0, 0, 0, 5.5621e-1};
  double mbar = 0.0;
  for (int i = 0; i < 10; ++i) mbar += xl[i] * kM[i];
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(boco(20 + i), xl[i - 1] * kM[i - 1] / mbar, 1e-15) << i;
  double sl = 0.0, sr = 0.0;
  for (int i = 1; i <= 10; ++i) {
    sl += boco(20 + i);
    sr += boco(220 + i);
  }
  EXPECT_NEAR(sl, 1.0, 1e-14);
  EXPECT_NEAR(sr, 1.0, 1e-14);
  // Element fractions: H is all in H2 on the left, N all in N2; they sum to 1.
  EXPECT_NEAR(boco(421), boco(21), 1e-15);
  EXPECT_NEAR(boco(423), boco(30), 1e-15);
  EXPECT_NEAR(boco(421) + boco(422) + boco(423) + boco(424), 1.0, 1e-14);
  EXPECT_NEAR(boco(431) + boco(432) + boco(433) + boco(434), 1.0, 1e-14);
  // The H element fraction is conserved by the equilibrium (to the 5 digits of the record).
  EXPECT_NEAR(boco(431), boco(421), 1e-4);
}

TEST_F(RunFileReader, RangesAndStreams) {
  // N2 is on both sides with different mass fractions; AR on neither.
  EXPECT_DOUBLE_EQ(bfsout(10), std::max(boco(30), boco(230)));
  EXPECT_DOUBLE_EQ(bfsout(210), std::min(boco(30), boco(230)));
  EXPECT_DOUBLE_EQ(bfsout(9), 1.0);
  EXPECT_DOUBLE_EQ(bfsout(209), 0.0);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(bfsout.flag(i), 0);
  // Fuel: pure species 1 at 1 bar and 2000 K.
  EXPECT_DOUBLE_EQ(bfuel(8), 1.0);
  EXPECT_NEAR(bfuel(5), kM[0] * 1.0e5 / (8.3143 * 2000.0), 1e-15);
  EXPECT_DOUBLE_EQ(bfuel(1), 0.009499999694526196);
  EXPECT_DOUBLE_EQ(bfuel(2), 0.0008219999726861715);
  EXPECT_DOUBLE_EQ(bfuel(7), 4954.0);
  // Air: 0.21 of species 2 and 0.79 of species 3 by mole.
  const double ma = 0.21 * kM[1] + 0.79 * kM[2];
  EXPECT_NEAR(bair(9), 0.21 * kM[1] / ma, 1e-15);
  EXPECT_NEAR(bair(10), 0.79 * kM[2] / ma, 1e-15);
  EXPECT_DOUBLE_EQ(bair(8), 0.0);
  EXPECT_NEAR(bair(5), ma * 1.0e5 / (8.3143 * 2000.0), 1e-12);
  EXPECT_DOUBLE_EQ(bair(1), 0.010499999858438969);
  EXPECT_DOUBLE_EQ(bair(2), 0.0004239999980200082);
  EXPECT_DOUBLE_EQ(bair(7), 1297.0);
}

TEST_F(RunFileReader, Conditions) {
  EXPECT_DOUBLE_EQ(boco(1), 0.0);
  EXPECT_DOUBLE_EQ(boco(2), 2.0e-2);
  EXPECT_DOUBLE_EQ(btime(1), 0.0);
  EXPECT_DOUBLE_EQ(btime(2), 1.0e-2);
  EXPECT_DOUBLE_EQ(btime(3), 10.0);
  EXPECT_DOUBLE_EQ(btime(4), 1.0e30);
  EXPECT_DOUBLE_EQ(btime(5), 1.0e30);
  EXPECT_DOUBLE_EQ(btime(6), 1.0e30);
  EXPECT_DOUBLE_EQ(bint(1), 1.0e-7);
  EXPECT_DOUBLE_EQ(bint(2), 1.0e-7);
  EXPECT_DOUBLE_EQ(bint(3), 1.0e-10);
  EXPECT_DOUBLE_EQ(bint(4), 1.0e-3);
  EXPECT_DOUBLE_EQ(btprof(2), 2.0e-3);
  EXPECT_DOUBLE_EQ(btprof(3), 1.0e-2);
  EXPECT_DOUBLE_EQ(bart(Bart::kArt), 3.0);
  EXPECT_DOUBLE_EQ(bgrid(5), 1.0e30);
  EXPECT_DOUBLE_EQ(laser(4), 0.0);
  EXPECT_DOUBLE_EQ(catgeo(4), 0.0);
  EXPECT_EQ(bsens(Bsens::kChosen), 0);
}

TEST_F(RunFileReader, Listing) {
  EXPECT_NE(listing.find(" ****                       REACTION MECHANISM                              ****"),
            std::string::npos);
  EXPECT_NE(listing.find(" ****                          Boundary values                              ****"),
            std::string::npos);
  EXPECT_NE(listing.find("      Inner boundary       Outer boundary      \n"
                         "      r_i     : 0.00E+00   r_o     : 2.00E-02   \n"
                         "      T_i     : 2.98E+02   T_o     : 2.39E+03   \n"),
            std::string::npos);
  EXPECT_NE(listing.find("      AR      : 0.00E+00   AR      : 0.00E+00   \n"), std::string::npos);
  EXPECT_NE(listing.find("                 ARTIFICIAL ENERGY SOURCE                   "), std::string::npos);
  EXPECT_NE(listing.find("     NO ARTIFICIAL SOURCE IS IN EFFECT\n"), std::string::npos);
  EXPECT_EQ(listing.find("ERROR"), std::string::npos);
}

}  // namespace
