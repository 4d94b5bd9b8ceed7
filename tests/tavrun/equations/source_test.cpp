// Placement and strength of the artificial ignition source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"
#include "equations/tqrter.hpp"

namespace {

using namespace tavrun;

class Source : public testsupport::InTempDir {
 protected:
  std::string place(int& shape, int iord, double ene, double rs, double ts, double ri = 1e-3, double ro = 5e-3) {
    laser(Laser::kEne) = ene;
    laser(Laser::kWidth) = rs;
    laser(Laser::kTime) = ts;
    recio::open(units::kListing, "listing.txt");
    tqrsou(shape, 0.0, 0, ri, ro, iord);
    recio::close(units::kListing);
    return testsupport::slurp("listing.txt");
  }
};

TEST_F(Source, MaximumPowerDensity) {
  const double pi = 3.141592653;
  struct Case {
    int shape, iord;
    double volume;  // integral of the shape for rs = 2 mm, r_i = 1 mm, r_o = 5 mm
  };
  const double rs = 2e-3, d = 4e-3;
  const std::vector<Case> cases = {
      {1, 0, 0.94174 * rs},
      {1, 2, 1.3333333333333333 * pi * rs * rs * rs * 0.88891},
      {2, 1, pi * rs * rs * 0.88622},
      {3, 0, 0.5 * std::sqrt(pi) * rs},
      {3, 2, std::pow(pi, 1.5) * rs * rs * rs},
      {4, 1, pi * rs * rs / 3.0},
      {5, 2, 8.0 * pi * rs * rs * rs},
      {6, 0, d},
      {6, 1, pi * d * d},
      {9, 0, 0.94174 * rs},
  };
  for (const auto& c : cases) {
    int shape = c.shape;
    place(shape, c.iord, 2.5e-3, rs, 1e-4);
    EXPECT_EQ(shape, c.shape);
    EXPECT_NEAR(laser(Laser::kQmax), 2.5e-3 / (c.volume * 1e-4), 1e-12 * laser(Laser::kQmax)) << c.shape << ' ' << c.iord;
    EXPECT_DOUBLE_EQ(laser(Laser::kR0), 1e-3);
    EXPECT_DOUBLE_EQ(laser(Laser::kR1), 5e-3);
  }
}

// The deposited energy: the power density integrated over the volume (per area for planar,
// per length for cylindrical geometry) and over time, with a composite three-point
// Gauss-Legendre rule on intervals of rs/100 (the kinks and cut-offs of the shapes fall on
// interval ends); the rounded shape integrals limit the agreement to about 1e-5.
TEST_F(Source, DepositsItsEnergyForEveryShapeAndGeometry) {
  const double pi = std::acos(-1.0);
  const double ene = 2.5e-3, rs = 2e-3, ts = 1e-4;
  struct Case {
    int shape, iord;
  };
  std::vector<Case> cases;
  for (int shape = 1; shape <= 6; ++shape)
    for (int iord = 0; iord <= 2; ++iord) cases.push_back({shape, iord});
  cases.push_back({9, 0});
  const double gx[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)}, gw[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
  for (const auto& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape) + ", geometry " + std::to_string(c.iord));
    // Curved sources sit at the centre; a planar one may sit anywhere.
    const double ri = c.iord == 0 ? 1e-3 : 0.0;
    const double ro = ri + (c.shape == 9 ? 10.0 : 40.0) * rs;
    int shape = c.shape;
    place(shape, c.iord, ene, rs, ts, ri, ro);
    ASSERT_EQ(shape, c.shape);
    // Time: a rectangular pulse, on up to and including ts.
    const double rmid = ri + 0.5 * rs, q0 = source(c.shape, 0.0, rmid);
    ASSERT_GT(q0, 0.0);
    EXPECT_EQ(source(c.shape, ts, rmid), q0);
    EXPECT_EQ(source(c.shape, std::nextafter(ts, 1.0), rmid), 0.0);
    const int nt = 1000;
    double duration = 0.0;
    for (int k = 0; k < nt; ++k) duration += source(c.shape, (k + 0.5) * 2.0 * ts / nt, rmid) / q0 * (2.0 * ts / nt);
    EXPECT_NEAR(duration, ts, 1e-12 * ts);
    // Space, in two halves (shape 9 has one source in each).
    const double h = rs / 100.0;
    const int n = static_cast<int>(std::lround((ro - ri) / h));
    double half[2] = {0.0, 0.0};
    for (int k = 0; k < n; ++k) {
      for (int g = 0; g < 3; ++g) {
        const double r = ri + (k + 0.5 + 0.5 * gx[g]) * h;
        const double area = c.iord == 0 ? 1.0 : (c.iord == 1 ? 2.0 * pi * r : 4.0 * pi * r * r);
        half[2 * k < n ? 0 : 1] += 0.5 * h * gw[g] * area * source(c.shape, 0.0, r);
      }
    }
    if (c.shape == 9) {
      EXPECT_NEAR(half[0] * duration, ene, 1e-4 * ene);
      EXPECT_NEAR(half[1] * duration, ene, 1e-4 * ene);
    } else {
      EXPECT_NEAR((half[0] + half[1]) * duration, ene, 1e-4 * ene);
    }
  }
}

TEST_F(Source, Reports) {
  int shape = 1;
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

TEST_F(Source, NoEnergyNoSource) {
  int shape = 3;
  EXPECT_EQ(place(shape, 0, 0.0, 2e-3, 1.0), "     NO ARTIFICIAL SOURCE IS IN EFFECT\n");
  EXPECT_EQ(shape, 0);
  EXPECT_EQ(laser(Laser::kQmax), 0.0);
  shape = 0;
  EXPECT_EQ(place(shape, 0, 1.0, 2e-3, 1.0), "     NO ARTIFICIAL SOURCE IS IN EFFECT\n");
  EXPECT_EQ(laser(Laser::kQmax), 0.0);
}

TEST_F(Source, UnavailableShapesStop) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string banner = "(3(' ++++++      ERROR IN -TQRSOU-      ++++++',/))";
  int shape = 9;
  EXPECT_EXIT(place(shape, 1, 1.0, 2e-3, 1.0), ::testing::ExitedWithCode(recio::kExitRefused), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "    TWO IGNITIONS FOR CYLINDER OR SPHERE NOT AVAILABLE \n"
            "    OPTION Source = 9 NEEDS A SLAB (GE 0), GIVEN GE = 1\n" +
                recio::fmt(banner) + "\n");
  shape = 7;
  EXPECT_EXIT(place(shape, 0, 1.0, 2e-3, 1.0), ::testing::ExitedWithCode(recio::kExitRefused), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "0      THIS KIND OF ARTIFICIAL SOURCE IS NOT YET AVAILABLE\n      OPTION Source =   7\n" +
                recio::fmt(banner) + "\n");
}

}  // namespace
