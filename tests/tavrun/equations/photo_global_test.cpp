// Photochemical and global (complex) reaction rates against hand computations, and the limits
// of their tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"
#include "equations/tqrter.hpp"

namespace {

using namespace tavrun;

constexpr double kUnset = -777.0;

class RateTables : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    reset_blocks();
  }
  void TearDown() override {
    recio::close(units::kListing);
    InTempDir::TearDown();
  }
  static void molar_masses(const std::vector<double>& m) {
    for (std::size_t i = 0; i < m.size(); ++i) pub::bxmol.xmol[i] = m[i];
  }
};

// ---------------------------------------------------------------- photochemical reactions

// O2, O, O3, N2.
const std::vector<double> kPhotoM = {0.0319988, 0.0159994, 0.0479982, 0.0280134};
const std::array<double, 4> kPhotoC = {5.0, 0.1, 0.01, 20.0};

void photo_reaction(int j, int reactant, std::array<int, 3> products, double a) {
  bnumph(j, 1) = reactant;
  for (int k = 0; k < 3; ++k) bnumph(j, k + 2) = products[static_cast<std::size_t>(k)];
  bapho(j) = a;
}

std::array<double, 4> photo(double soterm) {
  std::array<double, 4> wp;
  wp.fill(kUnset);
  int iflag = -1;
  tqrpho(4, 0.0, kPhotoC.data(), soterm, wp.data(), iflag);
  EXPECT_EQ(iflag, 1);
  return wp;
}

TEST_F(RateTables, PhotochemicalRatesByHand) {
  molar_masses(kPhotoM);
  // O3 -> O2 + O (a = 2), O2 -> O + O (a = 0.5): rates 3*2*0.01 = 0.06 and 3*0.5*5 = 7.5 mol/(m^3 s).
  bnphot = 2;
  photo_reaction(1, 3, {1, 2, 0}, 2.0);
  photo_reaction(2, 1, {2, 2, 0}, 0.5);
  const auto wp = photo(3.0);
  EXPECT_DOUBLE_EQ(wp[0], (0.06 - 7.5) * kPhotoM[0]);
  EXPECT_DOUBLE_EQ(wp[1], (0.06 + 15.0) * kPhotoM[1]);
  EXPECT_DOUBLE_EQ(wp[2], -0.06 * kPhotoM[2]);
  EXPECT_EQ(wp[3], 0.0);
  // Mass balance of the two reactions.
  EXPECT_NEAR(wp[0] + wp[1] + wp[2] + wp[3], 0.0, 1e-15);
  // Order 0 in the light: no intensity, no rates; twice the intensity, twice the rates.
  for (double v : photo(0.0)) EXPECT_EQ(v, 0.0);
  const auto twice = photo(6.0);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(twice[i], 2.0 * wp[i]) << i;

  // A reaction without products only removes its reactant.
  bnphot = 1;
  photo_reaction(1, 3, {0, 0, 0}, 2.0);
  const auto lone = photo(3.0);
  EXPECT_DOUBLE_EQ(lone[2], -0.06 * kPhotoM[2]);
  EXPECT_EQ(lone[0], 0.0);
  EXPECT_EQ(lone[1], 0.0);

  // Without reactions the caller's values stay.
  bnphot = 0;
  for (double v : photo(3.0)) EXPECT_EQ(v, kUnset);
}

TEST_F(RateTables, TenPhotochemicalReactionsAcceptedElevenRefused) {
  molar_masses(kPhotoM);
  bnphot = 10;
  for (int j = 1; j <= 10; ++j) photo_reaction(j, 3, {1, 2, 0}, 0.1);
  const auto wp = photo(1.0);
  EXPECT_DOUBLE_EQ(wp[2], -10 * 0.1 * 0.01 * kPhotoM[2]);

  GTEST_FLAG_SET(death_test_style, "fast");
  bnphot = 11;
  recio::open(units::kListing, "listing.txt");
  EXPECT_EXIT(photo(1.0), ::testing::ExitedWithCode(recio::kExitRefused), "");
  recio::close(units::kListing);
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "1     NPHOT = 11  >  NCMAX = 10  IN -TQRCRE-\n"
            " ++++++      ERROR IN -TQRCRE-      ++++++\n"
            " ++++++      ERROR IN -TQRCRE-      ++++++\n"
            " ++++++      ERROR IN -TQRCRE-      ++++++\n");
}

// ---------------------------------------------------------------- global reactions

// H2, O2, H2O, N2 (M_H2O = M_H2 + M_O2 / 2).
const std::vector<double> kGlobalM = {2.01588e-3, 3.19988e-2, 1.801528e-2, 2.80134e-2};

// 2 H2 + O2 -> 2 H2O with orders 1 and 0.5 (A 2, b 0.5, E 40 kJ/mol), and
// H2 + 0.5 O2 -> H2O with orders 0 and 1.5 (A 3, b 0, E 10 kJ/mol).
void global_reactions() {
  bnbrut = 2;
  const double sto[2][6] = {{2.0, 1.0, 0.0, 2.0, 0.0, 0.0}, {1.0, 0.5, 0.0, 1.0, 0.0, 0.0}};
  const int num[2][6] = {{1, 2, 0, 3, 0, 0}, {1, 2, 0, 3, 0, 0}};
  const double ord[2][6] = {{1.0, 0.5, 0.0, 0.0, 0.0, 0.0}, {0.0, 1.5, 0.0, 0.0, 0.0, 0.0}};
  for (int j = 1; j <= 2; ++j) {
    for (int k = 1; k <= 6; ++k) {
      bstobr(j, k) = sto[j - 1][k - 1];
      bnums(j, k) = num[j - 1][k - 1];
      bord(j, k) = ord[j - 1][k - 1];
    }
  }
  babru(1) = 2.0;
  btbru(1) = 0.5;
  bebru(1) = 4.0e4;
  babru(2) = 3.0;
  btbru(2) = 0.0;
  bebru(2) = 1.0e4;
}

TEST_F(RateTables, GlobalRatesWithFractionalAndZeroOrdersByHand) {
  molar_masses(kGlobalM);
  global_reactions();
  // Rates r1, r2 (mol/(m^2 s)) at 1000 K and c = (c_H2, 2, 1, 8) mol/m^3, worked out by hand:
  // Arrhenius (Solid 1): k1 = 2 * 1000^0.5 * exp(-40000/(8.3143*1000)), r1 = k1 * c_H2 * 2^0.5,
  // k2 = 3 * exp(-10000/(8.3143*1000)), r2 = k2 * 2^1.5 (H2 of order 0 is skipped);
  // collision form (Solid 0): k = A * 0.25 * sqrt(8 R / (pi M_H2)) * T^(b + 0.5) * exp(-E/(R T)).
  struct Case {
    const char* what;
    int solid;
    double ch2, r1, r2;
  };
  const std::vector<Case> cases = {
      {"Arrhenius", 1, 0.5, 0.36402342191327125, 2.548706524516526},
      {"Arrhenius, no H2", 1, 0.0, 0.0, 2.548706524516526},
      {"collision", 0, 0.5, 294.930645294953, 2064.954106503089},
      {"collision, no H2", 0, 0.0, 0.0, 2064.954106503089},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    binfo(Binfo::kSolid) = c.solid;
    plan_testing::replan();
    const std::array<double, 4> conc = {c.ch2, 2.0, 1.0, 8.0};
    std::array<double, 4> wr;
    wr.fill(kUnset);
    int iflag = -1;
    tqrcre(4, 11.5, conc.data(), 1000.0, 1.0e5, wr.data(), iflag);
    EXPECT_EQ(iflag, 1);
    const double scale = std::fabs(wr[2]);
    EXPECT_NEAR(wr[0], -(2.0 * c.r1 + c.r2) * kGlobalM[0], 1e-12 * scale);
    EXPECT_NEAR(wr[1], -(c.r1 + 0.5 * c.r2) * kGlobalM[1], 1e-12 * scale);
    EXPECT_NEAR(wr[2], (2.0 * c.r1 + c.r2) * kGlobalM[2], 1e-12 * scale);
    EXPECT_EQ(wr[3], 0.0);
    EXPECT_NEAR(wr[0] + wr[1] + wr[2], 0.0, 1e-13 * scale);
  }
  // Without reactions the caller's values stay.
  bnbrut = 0;
  std::array<double, 4> wr;
  wr.fill(kUnset);
  int iflag = -1;
  const std::array<double, 4> conc = {0.5, 2.0, 1.0, 8.0};
  tqrcre(4, 0.0, conc.data(), 1000.0, 1.0e5, wr.data(), iflag);
  EXPECT_EQ(iflag, 1);
  for (double v : wr) EXPECT_EQ(v, kUnset);
}

TEST_F(RateTables, TenGlobalReactionsAcceptedElevenRefused) {
  molar_masses(kGlobalM);
  global_reactions();
  binfo(Binfo::kSolid) = 1;
  plan_testing::replan();
  for (int j = 3; j <= 11; ++j) {
    for (int k = 1; k <= 6; ++k) {
      bstobr(std::min(j, 10), k) = bstobr(1, k);
      bnums(std::min(j, 10), k) = bnums(1, k);
      bord(std::min(j, 10), k) = bord(1, k);
    }
  }
  bnbrut = 10;
  const std::array<double, 4> conc = {0.5, 2.0, 1.0, 8.0};
  std::array<double, 4> wr{};
  int iflag = -1;
  tqrcre(4, 0.0, conc.data(), 1000.0, 1.0e5, wr.data(), iflag);
  EXPECT_EQ(iflag, 1);
  EXPECT_LT(wr[0], 0.0);

  GTEST_FLAG_SET(death_test_style, "fast");
  bnbrut = 11;
  recio::open(units::kListing, "listing.txt");
  EXPECT_EXIT(tqrcre(4, 0.0, conc.data(), 1000.0, 1.0e5, wr.data(), iflag), ::testing::ExitedWithCode(recio::kExitRefused), "");
  recio::close(units::kListing);
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "1     NBRUT = 11  >  NCMAX = 10  IN -TQRCRE-\n"
            " ++++++      ERROR IN -TQRCRE-      ++++++\n"
            " ++++++      ERROR IN -TQRCRE-      ++++++\n"
            " ++++++      ERROR IN -TQRCRE-      ++++++\n");
}

}  // namespace
