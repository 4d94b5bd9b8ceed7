// The grid monitor and its equidistribution: the monitored variables, thresholds and weights,
// and flat or smooth profiles.
#include "regrid_fixture.hpp"

namespace {

using namespace tavrun;

TEST_F(Regrid, SteepFrontGetsEquidistributedPoints) {
  Field f = tanh_front(41);
  const Field old = f;
  int ichang = -1;
  const std::string listing = run(2, 41, f, ichang);
  ASSERT_EQ(ichang, 1);
  ASSERT_EQ(f.ngrid, 41);
  // Every monitored variable that varies takes part and is reported.
  for (int pos : {kT, kS1, kS2}) EXPECT_TRUE(contains(listing, "variable " + std::to_string(pos) + " ")) << pos;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3);
  // Each variable adds the weights of its two shares; the coordinate adds WFR.
  EXPECT_NEAR(xmesh(41), 3 * (1.0 + 0.2) + 0.1, 1e-9);
  EXPECT_EQ(xmesh(1), 0.0);
  // Equidistribution: the new points in an old interval are exactly the equally spaced
  // monitor levels that fall into that interval's monitor range.
  const double step = xmesh(41) / 40;
  for (int j = 1; j <= 40; ++j) {
    int levels = 0, points = 0;
    for (int i = 1; i <= 41; ++i) {
      const double level = (i - 1) * step;
      if (level >= xmesh(j) && level < xmesh(j + 1)) ++levels;
      const double xn = f.x[static_cast<std::size_t>(i - 1)];
      if (xn >= old.x[static_cast<std::size_t>(j - 1)] && xn < old.x[static_cast<std::size_t>(j)]) ++points;
    }
    EXPECT_EQ(points, levels) << "old interval " << j;
  }
  // Concentration at the front, ends kept exactly.
  EXPECT_GE(points_in(f.x, 41, 0.45, 0.55), 20);
  EXPECT_LE(points_in(old.x, 41, 0.45, 0.55), 4);
  EXPECT_EQ(f.x[0], 0.0);
  EXPECT_EQ(f.x[40], 1.0);
  for (int i = 1; i < 41; ++i) EXPECT_GT(f.x[static_cast<std::size_t>(i)], f.x[static_cast<std::size_t>(i - 1)]);
  // The transferred profile follows the front; r stays the grid coordinate (planar).
  for (int i = 1; i <= 41; ++i) {
    const double xn = f.x[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(f.at(kR, i), xn, 1e-14);
    EXPECT_NEAR(f.at(kT, i), 300.0 + 1700.0 * front(xn, 0.5, 0.02), 60.0) << xn;
    EXPECT_GE(f.at(kT, i), 300.0 - 1e-9);
    EXPECT_LE(f.at(kT, i), 2000.0 + 1e-9);
  }
}

// The monitor of one temperature profile on an uneven grid, by hand:
//   x = r = 0, 1, 3, 4, 7; T = 300, 400, 800, 900, 900; intervals h = 1, 2, 1, 3; slopes 100, 200, 100, 0.
//   DER1 = 100, 150, 150, 50, 0 (mean of the neighbouring slopes, one-sided at the ends);
//   DER2 = 0, 100/3, 100/3, 25, 0 (slope change over the two intervals h(j-1) + h(j)).
//   Integrals G1 = 600, G2 = 150; with the weights 1 (first differences) and 0.2 (second) the
//   intervals take 5/24 + 1/45, 1/2 + 4/45, 1/6 + 7/180 and 1/8 + 1/20 (together 1.2); the
//   coordinate share adds 0.1 r / 7.
TEST_F(Regrid, CurvatureMonitorOnAnUnevenGrid) {
  Field f = smooth(5);
  const double x[] = {0.0, 1.0, 3.0, 4.0, 7.0}, t[] = {300.0, 400.0, 800.0, 900.0, 900.0};
  for (int j = 1; j <= 5; ++j) {
    f.x[static_cast<std::size_t>(j - 1)] = x[j - 1];
    f.at(kR, j) = x[j - 1];
    f.at(kT, j) = t[j - 1];
  }
  const Equidistributed e = equidistribute(f, 5);
  EXPECT_EQ(e.listing.find("variable"), e.listing.rfind("variable"));  // the temperature alone
  double sum = 0.0;
  const double share[] = {5.0 / 24 + 1.0 / 45, 1.0 / 2 + 4.0 / 45, 1.0 / 6 + 7.0 / 180, 1.0 / 8 + 1.0 / 20};
  EXPECT_EQ(e.xm[0], 0.0);
  for (int j = 2; j <= 5; ++j) {
    sum += share[j - 2];
    EXPECT_NEAR(e.xm[static_cast<std::size_t>(j - 1)], sum + 0.1 * x[j - 1] / 7.0, 1e-14) << j;
  }
  EXPECT_NEAR(e.xm[4], 1.3, 1e-14);
}

TEST_F(Regrid, MonitorThresholds) {
  // A species whose relative range is below 1e-6 takes no part; the range scale is at least 0.001.
  struct Case {
    double s2_low, s2_high;
    bool counted;
  };
  const std::vector<Case> cases = {
      {0.1, 0.1 * (1.0 + 0.9e-6), false},
      {0.1, 0.1 * (1.0 + 2e-6), true},
      {0.0, 1e-4, true},       // range 1e-4 over scale 0.001
      {0.0, 0.9e-9, false},    // range 0.9e-9 over scale 0.001 is 0.9e-6
  };
  for (const auto& c : cases) {
    Field f = tanh_front(21);
    for (int j = 1; j <= 21; ++j) {
      const double q = (j - 1) / 20.0;
      f.at(kS2, j) = c.s2_low + (c.s2_high - c.s2_low) * q * q;
    }
    const Equidistributed e = equidistribute(f, 21);
    EXPECT_EQ(std::count(e.listing.begin(), e.listing.end(), '\n'), c.counted ? 3 : 2) << c.s2_high;
    EXPECT_NEAR(e.xm[20], (c.counted ? 3 : 2) * 1.2 + 0.1, 1e-9);
  }
}

TEST_F(Regrid, MonitoredVariablesPerConfiguration) {
  bgrid(1) = 0.4;
  bgrid(2) = 0.5;
  bgrid(3) = 0.6;
  bgrid(4) = 0.7;
  bindrg(Bindrg::kThird) = 0;  // a single reduced variable: the third variable is the last global one
  struct Case {
    int config, energy;
    std::vector<int> ivar;
    std::vector<double> dmin, fac1, fac2;
  };
  const std::vector<Case> cases = {
      {-1, 0, {kT, 5, 4}, {1e-4, 1e-6, 1e-6}, {0.7, 1.0, 1.0}, {0.2 * 0.7, 0.2, 0.2}},
      {-2, 2, {5, 5, 4}, {1e-6, 1e-6, 1e-6}, {0.7, 1.0, 1.0}, {0.2 * 0.7, 0.2, 0.2}},
      {2, 0, {kT, kP, kV, 5}, {1e-4, 1e-3, 1e-2, 1e-6}, {0.7, 0.5, 0.6, 0.7}, {0.7, 0.5, 0.6, 0.7}},
      {1, 2, {kT, kP, kV, 5}, {1e10, 1e-3, 1e-2, 1e-6}, {0.7, 0.5, 0.6, 0.7}, {0.7, 0.5, 0.6, 0.7}},
  };
  for (const auto& c : cases) {
    binfo(Binfo::kFlow) = c.config;
    binfo(Binfo::kEnergy) = c.energy;
    replan();
    std::vector<int> ivar(MNPDE, -9);
    std::vector<double> fac(2 * MNPDE, -9.0), dmin(MNPDE, -9.0);
    int nvar = 0;
    double wfr = 0.0;
    inigri(MNPDE, nvar, ivar.data(), fac.data(), dmin.data(), wfr);
    ASSERT_EQ(nvar, static_cast<int>(c.ivar.size())) << c.config;
    EXPECT_EQ(wfr, 0.4);
    for (int k = 0; k < nvar; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      EXPECT_EQ(ivar[uk], c.ivar[uk]) << c.config << ' ' << k;
      EXPECT_DOUBLE_EQ(dmin[uk], c.dmin[uk]) << c.config << ' ' << k;
      EXPECT_DOUBLE_EQ(fac[2 * uk], c.fac1[uk]) << c.config << ' ' << k;
      EXPECT_DOUBLE_EQ(fac[2 * uk + 1], c.fac2[uk]) << c.config << ' ' << k;
    }
    EXPECT_EQ(ivar[static_cast<std::size_t>(nvar)], 0);
  }
  // The smooth equidistribution: the temperature, the pressure and velocity of a flow with
  // momentum, and every species from the first on.
  binfo(Binfo::kFlow) = 2;
  binfo(Binfo::kEnergy) = 0;
  replan();
  std::vector<int> ivar(MNPDE, 0);
  std::vector<double> fac(2 * MNPDE), dmin(MNPDE);
  int nvar = 0;
  double wfr = 0.0;
  inigri_smooth(kS2, MNPDE, nvar, ivar.data(), fac.data(), dmin.data(), wfr);
  EXPECT_EQ(std::vector<int>(ivar.begin(), ivar.begin() + nvar), std::vector<int>({kT, kP, kV, kS1, kS2}));
}

TEST_F(Regrid, SingleSpeciesMonitorsOnlyWhatExists) {
  // With one species the second monitored species is not in the grid-point vector: it is left out.
  const int npde = 5, n = 21;
  std::vector<double> x(n), y(static_cast<std::size_t>(npde * n));
  for (int j = 0; j < n; ++j) {
    x[static_cast<std::size_t>(j)] = j / 20.0;
    const double s = front(j / 20.0, 0.5, 0.05);
    double* p = &y[static_cast<std::size_t>(npde * j)];
    p[0] = j / 20.0;
    p[1] = 1e5;
    p[2] = 0.3;
    p[3] = 300.0 + 1700.0 * s;
    p[4] = 1.0 - s;
  }
  std::vector<double> xnew(kNgmax), der1(kNgmax), der2(kNgmax), yv(kNgmax), xm(kNgmax), wk(2 * kNgmax + 2);
  int ichang = 0;
  recio::open(units::kListing, "listing.txt");
  calgri(npde, kNgmax, n, n, x.data(), y.data(), xnew.data(), ichang, xm.data(), der1.data(), der2.data(), yv.data(),
         2 * kNgmax + 2, wk.data());
  recio::close(units::kListing);
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2) << listing;
  EXPECT_NEAR(xm[static_cast<std::size_t>(n - 1)], 2 * 1.2 + 0.1, 1e-9);
}

TEST_F(Regrid, FlatMonitorFollowsTheCoordinate) {
  // Nothing varies: the new points sit where r takes equally spaced values.
  Field f = smooth(11);
  for (int j = 1; j <= 11; ++j) {
    f.at(kT, j) = 300.0;
    const double x = f.x[static_cast<std::size_t>(j - 1)];
    f.at(kR, j) = x * x + x;  // r from 0 to 2
  }
  const Equidistributed e = equidistribute(f, 11);
  EXPECT_EQ(e.listing, "");
  EXPECT_EQ(e.ichang, 1);
  for (int i = 1; i <= 11; ++i) {
    const double r = 2.0 * (i - 1) / 10.0;
    const double exact = (-1.0 + std::sqrt(1.0 + 4.0 * r)) / 2.0;
    EXPECT_NEAR(e.x[static_cast<std::size_t>(i - 1)], exact, 5e-3) << i;
  }
  EXPECT_EQ(e.x[0], 0.0);
  EXPECT_EQ(e.x[10], 1.0);
}

TEST_F(Regrid, FlatMonitorWithoutCoordinateShareKeepsTheGrid) {
  // Nothing varies and WFR is 0 (a uniform start before an ignition source has heated it): the
  // monitor is flat, and the points stay where they are instead of stopping the run with "X- ARRAY
  // NOT STRICTLY INCREASING".
  bgrid(Bgrid::kWfr) = 0.0;
  Field f = smooth(11);
  for (int j = 1; j <= 11; ++j) {
    f.at(kT, j) = 300.0;
    f.at(kR, j) = f.x[static_cast<std::size_t>(j - 1)];
  }
  f.x[3] = 0.25;  // an uneven grid
  const Equidistributed e = equidistribute(f, 11);
  EXPECT_EQ(e.listing, "");
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(e.x[static_cast<std::size_t>(i)], f.x[static_cast<std::size_t>(i)], 1e-15) << i;
}

TEST_F(Regrid, SmoothProfileKeepsItsGrid) {
  for (int mode : {1, 2}) {
    Field f = smooth(31);
    const Field old = f;
    int ichang = -1;
    run(mode, 31, f, ichang);
    EXPECT_EQ(ichang, 0) << mode;
    EXPECT_EQ(f.ngrid, 31);
    EXPECT_EQ(f.x, old.x);
    EXPECT_EQ(f.y, old.y);
    EXPECT_EQ(f.yp, old.yp);
  }
}


}  // namespace
