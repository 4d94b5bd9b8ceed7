// Initial grid and profiles of a new calculation from the hydrogen/air run file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"
#include "start/tqriva.hpp"

namespace {

using namespace tavrun;

constexpr double kR = pub::rgas;

class InitialProfile : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    load();
  }
  // The blocks as the run-file reader leaves them, laid out for the run file's flow.
  void load() {
    testsupport::spit("fort.3", testsupport::slurp(runtest::fixture()));
    nspec = runtest::read_runfile().nspec;
    recio::close(3);
    for (int e = 0; e < 4; ++e) boco(421 + e) = boco(431 + e) = 0.0;
    lay();
  }
  // The layout of the current INFO, and the temperature as fixing variable.
  void lay() {
    int nf = 0, ndif = 0, bflag = 0;
    setloc(binfo.info, nspec, locs(1), locs(2), locs(3), locs(4), locs(5), locs(6), locs(7), locs(8), locs(9),
           locs(10), vardef.w, npde, nf, ndif, bflag, bpsym.names, 6);
    bfix.ifix = locs(5);
  }
  void build(int ngrin) {
    y.assign(static_cast<std::size_t>(npde) * MNGRI, -1.0);
    std::fill(banal.w.begin(), banal.w.end(), 5.0);
    ngrid = 0;
    tqriva(ngrin, nspec, bnele, npde, ngrid, y.data(), nullptr, nullptr, nullptr, nullptr);
  }
  double v(int var, int k) const { return y[static_cast<std::size_t>((k - 1) * npde + var - 1)]; }
  static double r(int k) { return mesh.r(k); }
  static double psi(int k) { return mesh.psi(k); }
  static double rho(int k) { return mesh.rho(k); }
  // The inner/outer state blended with weight f of the outer one: T and species i.
  static double tmix(double f) { return (1.0 - f) * boco(3) + f * boco(4); }
  static double wmix(int i, double f) { return (1.0 - f) * boco(20 + i) + f * boco(220 + i); }

  int nspec = 0, npde = 0, ngrid = 0;
  std::vector<double> y;
};

TEST_F(InitialProfile, HydrogenAirGridAndProfiles) {
  build(61);
  ASSERT_EQ(ngrid, 61);
  const double ri = boco(1), ro = boco(2);
  EXPECT_EQ(r(1), ri);
  EXPECT_EQ(r(61), ro);
  for (int k = 1; k <= 61; ++k) {
    SCOPED_TRACE(k);
    if (k > 1) {
      EXPECT_NEAR(r(k) - r(k - 1), (ro - ri) / 60, 1e-15);
    }
    EXPECT_EQ(mesh.s(k), 1.0);
    EXPECT_EQ(banal(Banal::kSource, k), 0.0);
    EXPECT_EQ(v(locs(1), k), r(k));
    EXPECT_EQ(v(locs(2), k), 1.0e5);
    EXPECT_EQ(v(locs(6), k), boco(7));
    const double t = v(locs(5), k);
    EXPECT_GE(t, boco(3));
    EXPECT_LE(t, boco(4));
    double sum = 0.0;
    for (int i = 1; i <= nspec; ++i) {
      const double w = v(locs(9) + i - 1, k);
      EXPECT_GE(w, std::min(boco(20 + i), boco(220 + i)) - 1e-16);
      EXPECT_LE(w, std::max(boco(20 + i), boco(220 + i)) + 1e-16);
      sum += w;
    }
    EXPECT_NEAR(sum, 1.0, 1e-13);
    EXPECT_DOUBLE_EQ(mesh.m(k), rho(k));
  }
  EXPECT_EQ(banal(Banal::kSource, 62), 5.0);
  // Far below RM the inner state, from RM on the outer state, one width below RM exp(-1) of the way.
  EXPECT_EQ(v(locs(5), 1), boco(3));
  EXPECT_EQ(v(locs(5), 31), boco(4));
  EXPECT_EQ(v(locs(5), 61), boco(4));
  EXPECT_EQ(v(locs(9), 1), boco(21));
  EXPECT_NEAR(v(locs(5), 25), tmix(std::exp(-1.0)), 1e-9);
  EXPECT_NEAR(v(locs(9) + 2, 25), wmix(3, std::exp(-1.0)), 1e-14);
  // Ideal gas of the unburnt mixture from its mole fractions.
  double xm = 0.0, xs = 0.0;
  for (int i = 1; i <= nspec; ++i) {
    xm += init1(7 + i) * pub::bxmol.xmol[i - 1];
    xs += init1(7 + i);
  }
  EXPECT_NEAR(rho(1), 1.0e5 * (xm / xs) / (kR * 298.0), 1e-12);
  // Element fractions of both boundary states.
  double zi = 0.0, zo = 0.0;
  for (int e = 0; e < 4; ++e) {
    zi += boco(421 + e);
    zo += boco(431 + e);
  }
  EXPECT_NEAR(zi, 1.0, 1e-14);
  EXPECT_NEAR(zo, 1.0, 1e-14);
  EXPECT_NEAR(boco(421), boco(21), 1e-15);  // hydrogen is all in H2 on the cold side
}

TEST_F(InitialProfile, FlatFlameFixedWhereTheTemperaturePassesSixTenths) {
  build(61);
  const int t = locs(5);
  const double target = v(t, 1) + 0.6 * (v(t, 61) - v(t, 1));
  const int jf = bfix.jfix;
  ASSERT_GT(jf, 1);
  ASSERT_LT(jf, 61);
  for (int j = 1; j <= 61; ++j) {
    if (j < jf) {
      EXPECT_GT(std::fabs(v(t, j) - target), std::fabs(v(t, jf) - target)) << j;
    }
    if (j > jf) {
      EXPECT_GE(std::fabs(v(t, j) - target), std::fabs(v(t, jf) - target)) << j;
    }
  }
  EXPECT_EQ(bfix.rfix, r(jf));
  EXPECT_EQ(psi(jf), 0.0);
  EXPECT_LT(psi(1), 0.0);
  for (int j = 2; j <= 61; ++j) EXPECT_GT(psi(j), psi(j - 1)) << j;
  // Over the cold part the coordinate grows by the cold density per metre.
  for (int j = 2; j <= 10; ++j) EXPECT_NEAR(psi(j) - psi(j - 1), (r(j) - r(j - 1)) * rho(1), 1e-15) << j;
  EXPECT_NEAR(psi(61) - psi(60), (r(61) - r(60)) * rho(61), 1e-15);
}

TEST_F(InitialProfile, ChecksStopWithTheFramedMessage) {
  struct Case {
    const char* what;
    int ngrin, nspec;
    double ri, ro;
    int iord;
    const char* message;
  };
  const Case cases[] = {
      {"too many species", 302, 201, 0.0, 0.02, 0, "  NSPEC(201)  >  MNSPE(200)\n"},
      {"too many points", 302, 10, 0.0, 0.02, 0, "  NGRID(302)  >  MNGRI(301)\n"},
      {"one point", 1, 10, 0.0, 0.02, 0, "  NGRID < 2  \n"},
      {"no width", 61, 10, 0.02, 0.02, 0, "  ROB = RIB  \n"},
      {"geometry", 61, 10, 0.0, 0.02, 3, "  value of IORD (  3 not allowed\n"},
  };
  const std::string framed =
      "0++++++      ERROR IN -TQRINI-      ++++++\n"
      "0++++++      ERROR IN -TQRINI-      ++++++\n"
      "0++++++      ERROR IN -TQRINI-      ++++++\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("listing.txt");
    EXPECT_EXIT(
        {
          recio::open(6, "listing.txt");
          boco(1) = c.ri;
          boco(2) = c.ro;
          locs(14) = c.iord;
          nspec = c.nspec;
          build(c.ngrin);
        },
        ::testing::ExitedWithCode(recio::kExitRefused), "");
    EXPECT_EQ(testsupport::slurp("listing.txt"), c.message + framed);
  }
}

TEST_F(InitialProfile, LimitsOfThePointCountAndReversedRadii) {
  for (int n : {2, 301}) {
    build(n);
    EXPECT_EQ(ngrid, n);
    EXPECT_EQ(r(1), 0.0);
    EXPECT_EQ(r(n), 0.02);
  }
  boco(1) = 0.02;
  boco(2) = 0.0;
  build(11);
  EXPECT_EQ(r(1), 0.02);
  EXPECT_EQ(r(11), 0.0);
  for (int k = 2; k <= 11; ++k) EXPECT_LT(r(k), r(k - 1));
}

TEST_F(InitialProfile, GridRefinedAtTheSource) {
  laser(1) = 1.0;
  laser(2) = 1.0e-3;  // WIDTH / r_o = 0.05
  build(16);
  const double d = 1.5e-3;
  for (int j = 1; j <= 8; ++j) EXPECT_NEAR(r(j), (j - 1) * d / 7, 1e-16) << j;
  for (int m = 1; m <= 8; ++m) EXPECT_NEAR(r(8 + m), d + m * (0.02 - d) / 8, 1e-16) << m;
  // Fifteen points never refine.
  build(15);
  for (int k = 2; k <= 15; ++k) EXPECT_NEAR(r(k) - r(k - 1), 0.02 / 14, 1e-16) << k;
  // A source at both boundaries: a third of the points at each end, mirror images.
  binfo(22) = -1;
  build(16);
  for (int j = 1; j <= 5; ++j) {
    EXPECT_NEAR(r(j), (j - 1) * d / 4, 1e-16) << j;
    EXPECT_NEAR(r(17 - j), 0.02 - (j - 1) * d / 4, 1e-16) << j;
  }
  for (int k = 2; k <= 16; ++k) EXPECT_GT(r(k), r(k - 1)) << k;
  // One-sided with an inner radius: the two sections join and the grid ends at r_o.
  binfo(22) = 3;
  boco(1) = 2.0e-3;
  build(20);
  EXPECT_NEAR(r(10), 2.0e-3 + d, 1e-16);
  for (int k = 2; k <= 20; ++k) EXPECT_GT(r(k), r(k - 1)) << k;
  EXPECT_NEAR(r(20), 0.02, 1e-16);
}

TEST_F(InitialProfile, WindowOfFinePointsBeforeTheProfilePosition) {
  binfo(52) = 1;
  build(61);  // SIG 2e-3, RM 1e-2: coarse spacing 6e-4, window (7e-3, 9e-3)
  int inside = 0;
  for (int k = 1; k <= 61; ++k) {
    if (k > 1) {
      EXPECT_GT(r(k), r(k - 1)) << k;
    }
    if (r(k) > 7.0e-3 && r(k) < 9.0e-3) ++inside;
  }
  EXPECT_EQ(inside, 30);
  EXPECT_NEAR(r(13), 7.0e-3 + 2.0e-3 / 31, 1e-16);
  EXPECT_NEAR(r(43), 9.2e-3, 1e-15);
  EXPECT_NEAR(r(61), 0.02, 1e-15);
  // A coarse step wider than the window still places it: 0, 6e-3, four fine points, 14e-3, 20e-3.
  build(8);
  const double want[8] = {0.0, 6e-3, 7.4e-3, 7.8e-3, 8.2e-3, 8.6e-3, 14e-3, 20e-3};
  for (int k = 1; k <= 8; ++k) EXPECT_NEAR(r(k), want[k - 1], 1e-15) << k;
  // A window beyond the domain leaves the uniform grid.
  btprof(3) = 0.03;
  build(11);
  for (int k = 1; k <= 11; ++k) EXPECT_NEAR(r(k), (k - 1) * 2.0e-3, 1e-16) << k;
}

TEST_F(InitialProfile, WithoutProfileOptionTheInnerStateEverywhere) {
  binfo(9) = 0;
  build(21);
  for (int k = 1; k <= 21; ++k) {
    EXPECT_EQ(v(locs(5), k), boco(3)) << k;
    for (int i = 1; i <= nspec; ++i) EXPECT_EQ(v(locs(9) + i - 1, k), boco(20 + i)) << k;
  }
}

TEST_F(InitialProfile, CosineProfileWithoutWidth) {
  btprof(2) = 0.0;
  build(21);
  for (int k = 1; k <= 21; ++k) {
    const double f = (1.0 - std::cos(2.0 * M_PI * (k - 1) / 20.0)) / 2.0;
    EXPECT_NEAR(v(locs(5), k), tmix(f), 1e-9) << k;
  }
}

TEST_F(InitialProfile, NegativeProfilePositionIsMadePositive) {
  btprof(3) = -0.01;
  boco(1) = 1.0e-3;
  btprof(2) = 0.01;
  build(21);
  EXPECT_EQ(btprof(3), 0.01);
  for (int k = 1; k <= 21; ++k) {
    const double z = (r(k) - 1.0e-3) * -0.01 / ((-0.01 - 1.0e-3) * 1.0e-3 * 0.01);
    EXPECT_NEAR(v(locs(5), k), tmix(1.0 - std::exp(-std::pow(z, 8))), 1e-8) << k;
  }
  // At a centre the inner state stays at the first point and the outer one fills the rest.
  load();
  btprof(3) = -0.01;
  build(21);
  EXPECT_EQ(v(locs(5), 1), boco(3));
  for (int k = 2; k <= 21; ++k) EXPECT_EQ(v(locs(5), k), boco(4)) << k;
}

TEST_F(InitialProfile, PipeFlow) {
  binfo(1) = -4;
  lay();
  boco(1) = 1.0e-3;
  build(21);
  EXPECT_NEAR(r(1), 1.0e-3, 1e-18);
  EXPECT_EQ(r(21), 0.02);
  for (int k = 3; k <= 21; ++k) EXPECT_LT(r(k) - r(k - 1), r(k - 1) - r(k - 2)) << k;
  for (int k = 1; k <= 21; ++k) EXPECT_EQ(v(locs(4), k), k == 21 ? 0.0 : 1.0) << k;
  EXPECT_EQ(v(locs(5), 21), boco(4));
  EXPECT_EQ(bfix.jfix, 1);
  EXPECT_EQ(bfix.rfix, 1.0e-3);
  EXPECT_EQ(psi(1), 0.0);
  EXPECT_NEAR(psi(2), (r(2) - r(1)) * 0.5 * (rho(1) + rho(2)), 1e-18);
  EXPECT_NEAR(psi(21) - psi(20), (r(21) - r(20)) * 0.5 * rho(20), 1e-15);
}

TEST_F(InitialProfile, DropletGridAndProfile) {
  binfo(1) = -5;
  lay();
  boco(1) = 1.0e-4;
  btprof(2) = 100.0;  // (r_i/RM)*SIG = 1
  build(21);
  for (int k = 1; k <= 21; ++k) {
    const double q = (k - 1) / 20.0;
    EXPECT_NEAR(r(k), 1.0e-4 + q * q * (0.02 - 1.0e-4), 1e-17) << k;
    EXPECT_NEAR(v(locs(5), k), tmix(1.0 - std::exp(-(r(k) - 1.0e-4) / (0.01 - 1.0e-4))), 1e-9) << k;
  }
  // With an oscillating outer pressure amplitude below zero: a step at RM.
  balpha(2) = -1.0;
  build(21);
  for (int k = 1; k <= 21; ++k) {
    const double f = r(k) < 0.01 ? std::exp(-std::pow((r(k) - 0.01) / 100.0, 8)) : 1.0;
    EXPECT_NEAR(v(locs(5), k), tmix(f), 1e-9) << k;
  }
}

TEST_F(InitialProfile, EnthalpyFormulationRecoversTheBoundaryTemperatures) {
  binfo(7) = 2;
  lay();
  build(61);
  EXPECT_EQ(v(locs(5), 1), boco(9));
  EXPECT_EQ(v(locs(5), 61), boco(10));
  // The temperatures behind the density: p / (R rho sum w/M).
  auto temperature = [&](int k) {
    double s = 0.0;
    for (int i = 1; i <= nspec; ++i) s += v(locs(9) + i - 1, k) / pub::bxmol.xmol[i - 1];
    return 1.0e5 / (kR * rho(k) * s);
  };
  EXPECT_NEAR(temperature(1), 298.0, 0.05);
  EXPECT_NEAR(temperature(61), 2386.6, 0.5);
}

TEST_F(InitialProfile, CounterflowAndRotatingPlate) {
  binfo(1) = -2;
  lay();
  boco(7) = 0.5;    // v of the inner state
  boco(8) = -2.0;   // PHI of the outer state
  boco(14) = -0.3;  // v of the outer state
  boco(15) = 10.0;
  boco(16) = 30.0;
  build(21);
  for (int k = 1; k <= 21; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v(locs(6), k), -2.0);
    EXPECT_DOUBLE_EQ(v(locs(4), k), 0.5 / rho(k));
    EXPECT_DOUBLE_EQ(v(locs(7), k), std::sqrt(2.0 / rho(k)));
    EXPECT_EQ(mesh.m(k), 1.0);
    if (k > 1) {
      EXPECT_NEAR(psi(k) - psi(k - 1), r(k) - r(k - 1), 1e-17);
    }
  }
  EXPECT_EQ(bfix.jfix, 1);
  EXPECT_EQ(psi(1), 0.0);
  // Prescribed velocity and strain: blends of the two states.
  binfo(41) = 1;
  binfo(44) = 1;
  build(21);
  const double f = std::exp(-1.0);  // one width below RM at point 9 (r = 8e-3)
  EXPECT_NEAR(v(locs(5), 9), tmix(f), 1e-9);
  EXPECT_NEAR(v(locs(4), 9), ((1 - f) * 0.5 + f * -0.3) / rho(9), 1e-12);
  EXPECT_NEAR(v(locs(7), 9), (1 - f) * 10.0 + f * 30.0, 1e-12);
  // The plate's tangential velocity runs linearly from the inner to the outer value.
  binfo(1) = -3;
  lay();
  boco(11) = 4.0;
  boco(12) = 8.0;
  build(21);
  for (int k = 1; k <= 21; ++k) EXPECT_NEAR(v(locs(8), k), 4.0 + 4.0 * (k - 1) / 20.0, 1e-13) << k;
}

// J found by the run from the two velocities (v_outer 1, no PHI of the outer state): the start J is
// that of two jets meeting with the velocity gradient (|u_o| + |u_i|)/L, which continuity makes
// 2*G, and G = sqrt(-J/rho) at every point (the cold example's steady J lies within 30 % of it;
// the gradient taken as G gave four times that, and the air entered at four times its velocity).
TEST_F(InitialProfile, CounterflowJOfTwoMeetingJets) {
  binfo(1) = -2;
  binfo(Binfo::kVInner) = 1;
  binfo(Binfo::kVOuter) = 1;
  lay();
  boco(Boco::kVi) = 0.5;
  boco(Boco::kPhiO) = 0.0;
  boco(Boco::kVo) = -0.3;
  build(21);
  const double g = 0.5 * (0.3 + 0.5 / rho(1)) / (r(21) - r(1));
  const double j = -rho(21) * g * g;
  for (int k = 1; k <= 21; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(v(locs(6), k), j, 1e-12 * std::fabs(j));
    EXPECT_NEAR(v(locs(7), k), std::sqrt(-j / rho(k)), 1e-12 * g);
  }
}

}  // namespace
