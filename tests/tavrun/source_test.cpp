// Placement and strength of the artificial ignition source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"
#include "tqrter.hpp"

namespace {

using namespace tavrun;

// Feeds tqrsou through the shared laser array: elements 1 to 3 hold the energy, width and duration
// going in, and the tests read the results from element 4 on.
class Source : public testsupport::InTempDir {
 protected:
  // The shape goes by reference because tqrsou may reset it. The listing is closed before it is
  // read back, and each call's text is compared whole.
  std::string place(int& shape, int iord, double ene, double rs, double ts, double ri = 1e-3, double ro = 5e-3) {
    laser(1) = ene;
    laser(2) = rs;
    laser(3) = ts;
    recio::open(6, "listing.txt");
    tqrsou(shape, 0.0, 0, ri, ro, iord);
    recio::close(6);
    return testsupport::slurp("listing.txt");
  }
};

TEST_F(Source, MaximumPowerDensity) {
  const double pi = 3.141592653;
  struct Case {
    int shape, iord;
    // The geometry follows iord: 0 is plane (a length), 1 a cylinder (an area), 2 a sphere (a
    // volume).
    double volume;  // integral of the shape for rs = 2 mm, r_i = 1 mm, r_o = 5 mm
  };
  // d is r_o - r_i, the full width that the uniform shape 6 fills whatever rs is.
  const double rs = 2e-3, d = 4e-3;
  const std::vector<Case> cases = {
      {1, 0, 0.94174 * rs},
      {1, 2, 1.3333333333333333 * pi * rs * rs * rs * 0.88891},
      {2, 1, pi * rs * rs * 0.88622},
      {3, 0, 0.5 * std::sqrt(pi) * rs},
      {3, 2, std::pow(pi, 1.5) * rs * rs * rs},
      {4, 1, pi * rs * rs / 6.0},
      {5, 2, 8.0 * pi * rs * rs * rs},
      {6, 0, d},
      {6, 1, pi * d * d},
      {9, 0, 0.94174 * rs},
  };
  for (const auto& c : cases) {
    int shape = c.shape;
    place(shape, c.iord, 2.5e-3, rs, 1e-4);
    EXPECT_EQ(shape, c.shape);
    // Density is energy over volume times duration: shape 6 with iord 0 gives 2.5e-3 / (4e-3 *
    // 1e-4) = 6250. The tolerance is relative.
    EXPECT_NEAR(laser(4), 2.5e-3 / (c.volume * 1e-4), 1e-12 * laser(4)) << c.shape << ' ' << c.iord;
    EXPECT_DOUBLE_EQ(laser(5), 1e-3);
    EXPECT_DOUBLE_EQ(laser(6), 5e-3);
  }
}

TEST_F(Source, Reports) {
  int shape = 1;
  // 1 / (0.94174 * 2e-3 * 1) = 530.9, printed as 5.31E+02.
  EXPECT_EQ(place(shape, 0, 1.0, 2e-3, 1.0),
            "     ARTIFICIAL SOURCE AT R =     1.00 MM\n"
            "     SOURCE WIDTH (RS) =          2.00 MM\n"
            "     MAXIMUM POWER DENSITY =  5.31E+02 J/(S*M**3)\n"
            "     SHAPE OF SOURCE IS EXP(-(R/RS)**8)\n");
  shape = 6;
  EXPECT_EQ(place(shape, 0, 1.0, 2e-3, 1.0),
            "     ARTIFICIAL SOURCE IS UNIFORM IN SPACE   \n"
            "     POWER DENSITY =  2.50E+02 J/(S*M**3)\n");
}

// Zero energy and shape 0 each switch the source off; the first also resets the caller's shape to
// 0.
TEST_F(Source, NoEnergyNoSource) {
  int shape = 3;
  EXPECT_EQ(place(shape, 0, 0.0, 2e-3, 1.0), "     NO ARTIFICIAL SOURCE IS IN EFFECT\n");
  EXPECT_EQ(shape, 0);
  EXPECT_EQ(laser(4), 0.0);
  shape = 0;
  EXPECT_EQ(place(shape, 0, 1.0, 2e-3, 1.0), "     NO ARTIFICIAL SOURCE IS IN EFFECT\n");
  EXPECT_EQ(laser(4), 0.0);
}

TEST_F(Source, UnavailableShapesStop) {
  // The fast style forks at the statement, so the child writes its listing in this test's folder,
  // where the parent reads it.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string banner = "(3(' ++++++      ERROR IN -TQRSOU-      ++++++',/))";
  int shape = 9;
  // The stop exits with status 0, so only the listing tells which refusal happened.
  EXPECT_EXIT(place(shape, 1, 1.0, 2e-3, 1.0), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "    TWO IGNITIONS FOR CYLINDER OR SPHERE NOT AVAILABLE \n" + recio::fmt(banner) + "\n");
  shape = 7;
  EXPECT_EXIT(place(shape, 0, 1.0, 2e-3, 1.0), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "0      THIS KIND OF ARTIFICIAL SOURCE IS NOT YET AVAILABLE\n" + recio::fmt(banner) + "\n");
}

}  // namespace
