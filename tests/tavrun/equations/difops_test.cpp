// Difference operators of the mass-coordinate grid against linear and quadratic profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "equations/difops.hpp"

namespace {

using namespace tavrun;

// f(psi) = a + b*(psi - psi0) + c*(psi - psi0)^2 with its derivatives.
struct Profile {
  double a, b, c;
  double operator()(double x) const { return a + b * x + c * x * x; }  // x = psi - psi0
  double d1(double x) const { return b + 2.0 * c * x; }
  double d2() const { return 2.0 * c; }
};

double near(double v) { return 1e-13 * (1.0 + std::fabs(v)); }

TEST(DifferenceOperators, LinearAndQuadraticProfiles) {
  struct Case {
    const char* what;
    double hm, hp;   // spacings psi(l) - psi(l-1), psi(l+1) - psi(l)
    Profile f;       // the differenced profile (for the divergences: s*g)
  };
  const std::vector<Case> cases = {
      {"uniform, linear", 0.1, 0.1, {2.0, -3.5, 0.0}},
      {"uniform, quadratic", 0.1, 0.1, {2.0, -3.5, 40.0}},
      {"stretched, linear", 0.04, 0.25, {-1.0, 7.0, 0.0}},
      {"stretched, quadratic", 0.04, 0.25, {-1.0, 7.0, -12.0}},
      {"compressed, quadratic", 0.3, 0.02, {0.5, 0.25, 3.0}},
  };
  const double c = 1.7, c1 = 0.8, c2 = 1.3;  // coefficients m at the points
  const double sm = 0.6, s0 = 0.9, sp = 1.4;   // s = r^alpha at the points
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Profile& f = k.f;
    const double hm = k.hm, hp = k.hp;
    const double fm = f(-hm), f0 = f(0.0), fp = f(hp);
    // The one-sided differences are the slopes at the midpoints, exactly for a quadratic.
    const double slope_m = f.d1(-0.5 * hm), slope_p = f.d1(0.5 * hp);
    EXPECT_NEAR(dfdx(f0, fp, hp), slope_p, near(slope_p));
    EXPECT_NEAR(grad1(c1, c2, f0, fp, hp), 0.5 * (c1 + c2) * slope_p, near(slope_p));
    EXPECT_NEAR(gra1(c, fm, f0, hm), c * slope_m, near(slope_m));
    // Point gradient: the mean of the two midpoint slopes, f' + f''*(h+ - h-)/4.
    const double centred = f.d1(0.0) + f.d2() * (hp - hm) / 4.0;
    EXPECT_NEAR(gradce(c, fm, f0, fp, hm, hp), c * centred, near(c * centred));
    // Upwind on the sign of the velocity.
    EXPECT_NEAR(derup(2.5, fm, f0, fp, hm, hp), 2.5 * slope_m, near(2.5 * slope_m));
    EXPECT_NEAR(derup(-2.5, fm, f0, fp, hm, hp), -2.5 * slope_p, near(2.5 * slope_p));
    // Divergences of g with s*g = f.
    const double gm = fm / sm, g0 = f0 / s0, gp = fp / sp;
    EXPECT_NEAR(div1(c1, c2, s0, sp, g0, gp, hp), (c1 + c2) / (s0 + sp) * slope_p, near(slope_p));
    EXPECT_NEAR(divce(c, sm, s0, sp, gm, g0, gp, hm, hp), c / s0 * centred, near(c / s0 * centred));
    // The parabolic divergence is exact for a quadratic on any spacing.
    EXPECT_NEAR(divpa(c, sm, s0, sp, gm, g0, gp, hm, hp), c / s0 * f.d1(0.0), near(c / s0 * f.d1(0.0)));
    if (hm == hp) {
      const double both = c * (sp * gp - sm * gm) / (2.0 * hm * s0);
      EXPECT_NEAR(divpa(c, sm, s0, sp, gm, g0, gp, hm, hp), both, near(both));
      EXPECT_NEAR(divce(c, sm, s0, sp, gm, g0, gp, hm, hp), both, near(both));
    }
  }
}

TEST(DifferenceOperators, UpwindWithoutVelocityIgnoresTheSpacings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(derup(0.0, 1.0, 2.0, 5.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(derup(-0.0, 1.0, 2.0, 5.0, 0.0, 0.1), 0.0);
  EXPECT_EQ(derup(0.0, nan, 2.0, nan, 0.1, 0.0), 0.0);
  // Only the upwind side is read.
  EXPECT_EQ(derup(1.0, 1.0, 2.0, nan, 0.5, 0.0), 2.0);
  EXPECT_EQ(derup(-1.0, nan, 2.0, 5.0, 0.0, 0.5), -6.0);
}

}  // namespace
