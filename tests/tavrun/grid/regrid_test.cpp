// Adaptive regridding: equidistribution of the grid monitor, the decision whether to regrid,
// grid rebuilding and smoothing, and the transfer of the solution to the new grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "blocks/blocks_grid.hpp"
#include "grid/modgri.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;

constexpr int kNgmax = 301;
constexpr int kLrw = 2709;
// Grid-point vector of the fixtures: r, p, v, T, two species.
constexpr int kNpde = 6;
constexpr int kR = 1, kP = 2, kV = 3, kT = 4, kS1 = 5, kS2 = 6;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A grid with its solution and derivatives, sized for the capacity.
struct Field {
  int ngrid = 0;
  std::vector<double> x = std::vector<double>(kNgmax, 0.0);
  std::vector<double> y = std::vector<double>(kNpde * kNgmax, 0.0);
  std::vector<double> yp = std::vector<double>(kNpde * kNgmax, 0.0);
  double& at(int k, int j) { return y[static_cast<std::size_t>((k - 1) + kNpde * (j - 1))]; }
  double& dt(int k, int j) { return yp[static_cast<std::size_t>((k - 1) + kNpde * (j - 1))]; }
};

double front(double x, double centre, double width) { return 0.5 * (1.0 + std::tanh((x - centre) / width)); }

// A flame-like front on n uniform points of [0, 1]; r equals the grid coordinate.
Field tanh_front(int n, double centre = 0.5, double width = 0.02) {
  Field f;
  f.ngrid = n;
  for (int j = 1; j <= n; ++j) {
    const double x = static_cast<double>(j - 1) / (n - 1);
    const double s = front(x, centre, width);
    f.x[static_cast<std::size_t>(j - 1)] = x;
    f.at(kR, j) = x;
    f.at(kP, j) = 1.0e5;
    f.at(kV, j) = 0.3 + 2.0 * s;
    f.at(kT, j) = 300.0 + 1700.0 * s;
    f.at(kS1, j) = 0.2 * (1.0 - s);
    f.at(kS2, j) = 0.1 * s;
    for (int k = 1; k <= kNpde; ++k) f.dt(k, j) = -1e3 * f.at(k, j);
  }
  return f;
}

// A temperature front alone; the other variables are constant.
Field temperature_front(int n, double centre, double width) {
  Field f = tanh_front(n, centre, width);
  for (int j = 1; j <= n; ++j) {
    f.at(kV, j) = 0.3;
    f.at(kS1, j) = 0.2;
    f.at(kS2, j) = 0.1;
  }
  return f;
}

// A gently rising temperature, everything else constant.
Field smooth(int n) {
  Field f;
  f.ngrid = n;
  for (int j = 1; j <= n; ++j) {
    const double x = static_cast<double>(j - 1) / (n - 1);
    f.x[static_cast<std::size_t>(j - 1)] = x;
    f.at(kR, j) = x;
    f.at(kP, j) = 1.0e5;
    f.at(kV, j) = 0.3;
    f.at(kT, j) = 300.0 + 10.0 * x;
    f.at(kS1, j) = 0.2;
    f.at(kS2, j) = 0.1;
  }
  return f;
}

class Regrid : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    reset_blocks();
    binfo(Binfo::kFlow) = -1;
    locs(Locs::kR) = kR;
    locs(Locs::kP) = kP;
    locs(Locs::kU) = kV;
    locs(Locs::kT) = kT;
    locs(Locs::kNpdeg) = 4;
    bindrg(Bindrg::kFirst) = 1;
    bindrg(Bindrg::kThird) = 2;
    bgrid(1) = 0.1;  // WFR
    bgrid(2) = 1.0;
    bgrid(3) = 1.0;
    bgrid(4) = 1.0;  // WFT
    bgrid(5) = 1.0;  // RB: no end limits
    laser(Laser::kTime) = -1.0;  // the source has ended
    rw.assign(kLrw, 0.0);
    iw.assign(kNgmax, 0);
  }

  // Runs modgri with the listing in "listing.txt"; returns the listing.
  std::string run(int mode, int ngdes, Field& f, int& ichang, int ngmax = kNgmax, int lrw = kLrw, int liw = kNgmax) {
    recio::open(units::kListing, "listing.txt");
    modgri(mode, kNpde, ngdes, 1.0, f.ngrid, f.x.data(), f.y.data(), f.yp.data(), ichang, ngmax, lrw, rw.data(), liw,
           iw.data());
    recio::close(units::kListing);
    return testsupport::slurp("listing.txt");
  }

  // calgri on the n points of f (n asked), with the listing in "listing.txt".
  struct Equidistributed {
    std::vector<double> x, xm;  // the new points and the cumulative monitor
    int ichang = 0;
    std::string listing;
  };
  static Equidistributed equidistribute(const Field& f, int n) {
    Equidistributed e;
    e.x.assign(kNgmax, 0.0);
    e.xm.assign(kNgmax, 0.0);
    std::vector<double> der1(kNgmax), der2(kNgmax), yv(kNgmax), wk(2 * kNgmax + 2);
    recio::open(units::kListing, "listing.txt");
    calgri(kNpde, kNgmax, n, n, f.x.data(), f.y.data(), e.x.data(), e.ichang, e.xm.data(), der1.data(), der2.data(),
           yv.data(), 2 * kNgmax + 2, wk.data());
    recio::close(units::kListing);
    e.listing = testsupport::slurp("listing.txt");
    return e;
  }

  // The cumulative monitor left in the work array by the last equidistribution.
  double xmesh(int j) const { return rw[static_cast<std::size_t>(4 * kNgmax + j - 1)]; }

  std::vector<double> rw;
  std::vector<int> iw;
};

int points_in(const std::vector<double>& x, int n, double lo, double hi) {
  return static_cast<int>(std::count_if(x.begin(), x.begin() + n, [&](double v) { return v > lo && v < hi; }));
}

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

TEST_F(Regrid, UniformModeSpacesPointsEvenly) {
  Field f = tanh_front(21);
  int ichang = 0;
  run(0, 41, f, ichang);
  EXPECT_EQ(ichang, 1);
  ASSERT_EQ(f.ngrid, 41);
  for (int i = 1; i <= 41; ++i) EXPECT_NEAR(f.x[static_cast<std::size_t>(i - 1)], (i - 1) / 40.0, 1e-15);
}

TEST_F(Regrid, RefineModeConcentratesAndCapsTheLastInterval) {
  // A front next to the right end: the equidistributed grid puts several points into the last
  // interval, the rebuilt grid only one.
  Field f = tanh_front(31, 0.98, 0.01);
  const Field old = f;
  ASSERT_GE(points_in(equidistribute(old, 31).x, 31, old.x[29], old.x[30]), 3);
  int ichang = 0;
  run(1, 31, f, ichang);
  ASSERT_EQ(ichang, 1);
  EXPECT_NE(f.ngrid, 31);
  EXPECT_EQ(points_in(f.x, f.ngrid, old.x[29], old.x[30]), 1);
  EXPECT_EQ(f.x[static_cast<std::size_t>(f.ngrid - 1)], 1.0);
  EXPECT_EQ(f.at(kR, f.ngrid), 1.0);
  EXPECT_GT(points_in(f.x, f.ngrid, 0.9, 1.0), points_in(old.x, 31, 0.9, 1.0));
  EXPECT_LT(points_in(f.x, f.ngrid, 0.0, 0.5), points_in(old.x, 31, 0.0, 0.5));
  // The rebuilt grid holds old points and, inside an old interval, evenly spaced new ones.
  for (int i = 0; i < 30; ++i) {
    const double a = old.x[static_cast<std::size_t>(i)], b = old.x[static_cast<std::size_t>(i + 1)];
    std::vector<double> inside;
    for (int k = 0; k < f.ngrid; ++k) {
      const double v = f.x[static_cast<std::size_t>(k)];
      if (v > a && v < b) inside.push_back(v);
    }
    const int n = static_cast<int>(inside.size());
    for (int l = 1; l <= n; ++l) EXPECT_NEAR(inside[static_cast<std::size_t>(l - 1)], a + l * (b - a) / (n + 1), 1e-14);
  }
}

TEST_F(Regrid, SourceKeepsTheFirstIntervalShort) {
  // While the source acts, a first interval longer than 0.2 source widths is refined at the ends.
  Field f = tanh_front(31);
  laser(Laser::kWidth) = 0.05;
  laser(Laser::kTime) = 10.0;
  int ichang = 0;
  run(1, 31, f, ichang);
  ASSERT_EQ(ichang, 1);
  EXPECT_LE(f.at(kR, 2) - f.at(kR, 1), 0.2 * 0.05);
}

TEST_F(Regrid, RegridLimitGrowsWithTheGrid) {
  // The limit on the sum of additions follows the largest recent grid size.
  const std::vector<std::pair<int, int>> calls = {{40, 4}, {60, 4}, {80, 5}, {90, 6}, {40, 6}, {55, 4}};
  for (auto [n, limit] : calls) {
    Field f = smooth(n);
    int ichang = 0;
    run(2, n, f, ichang);
    EXPECT_EQ(modgri_state().icont[1], limit) << n;
  }
}

TEST_F(Regrid, RegridDecision) {
  // A regrid is due when an interval gains 2 points, or the additions reach the limit for the
  // grid size (4, 5 or 6, kept from the last large grid), or the removals reach 8.
  struct Case {
    int n;
    double wfr, centre, width;  // width 0: the gently rising fixture
    int ngdes;
    bool fresh;
    const char* counts;
    int ichang;
  };
  const std::vector<Case> cases = {
      {60, 1.0, 0.5, 0.45, 60, true, "  MAX IADD  1  IGESP   3  IGESN   4", 0},
      {60, 1.0, 0.3, 0.46, 60, true, "  MAX IADD  1  IGESP   4  IGESN   5", 1},
      {90, 3.0, 0.5, 0.30, 90, true, "  MAX IADD  1  IGESP   5  IGESN   6", 0},
      {90, 3.0, 0.3, 0.345, 90, true, "  MAX IADD  1  IGESP   6  IGESN   7", 1},
      {40, 1.0, 0.3, 0.35, 40, false, "  MAX IADD  1  IGESP   4  IGESN   5", 0},  // limit 6 kept
      {40, 1.0, 0.3, 0.35, 40, true, "  MAX IADD  1  IGESP   4  IGESN   5", 1},
      {40, 10.0, 0.3, 0.0225, 40, true, "  MAX IADD  2  IGESP   3  IGESN   4", 1},
      {40, 1.0, 0.0, 0.0, 34, true, "  MAX IADD  0  IGESP   0  IGESN   7", 0},
      {40, 1.0, 0.0, 0.0, 33, true, "  MAX IADD  0  IGESP   0  IGESN   8", 1},
  };
  btest(9) = 1;
  for (const auto& c : cases) {
    if (c.fresh) modgri_state() = ModgriState{};
    bgrid(1) = c.wfr;
    Field f = c.width > 0.0 ? temperature_front(c.n, c.centre, c.width) : smooth(c.n);
    int ichang = -1;
    const std::string listing = run(2, c.ngdes, f, ichang);
    EXPECT_TRUE(contains(listing, std::string(c.counts) + "\n")) << c.n << ' ' << c.width << '\n' << listing;
    EXPECT_EQ(ichang, c.ichang) << c.n << ' ' << c.width;
    EXPECT_EQ(f.ngrid, c.ichang == 1 ? c.ngdes : c.n);
  }
}

TEST_F(Regrid, ComparisonOfGrids) {
  struct Case {
    std::vector<double> xold, xnew;
    std::vector<int> iadd;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {-1, 0, 0, 0}},
      {{0, 1, 2, 3}, {0, 0.3, 0.6, 0.9, 2.5, 3}, {1, 0, 0}},    // (2, -1, 0) cancelled
      {{0, 1, 2, 3}, {0, 0.5, 1.5, 1.7, 1.9, 3}, {0, 1, 0}},    // (0, 2, -1)
      {{0, 1, 2, 3, 4}, {0, 2.5, 4}, {-1, -1, 0, -1}},
      {{0, 1, 2, 3}, {0, 0.2, 0.4, 0.6, 0.8, 2.5, 2.6, 2.7, 3}, {2, 0, 2}},  // (3, -1, 2)
      {{0, 1, 2}, {0, 1.2, 1.5, 2}, {0, 0}},                 // (-1, 1): the larger right count absorbs
      {{0, 1, 2, 3}, {0, 1.2, 1.4, 1.6, 3}, {0, 0, 0}},      // (-1, 2, -1): changed values chain on
  };
  for (const auto& c : cases) {
    std::vector<int> iadd(c.xold.size() - 1, 99);
    comgri(static_cast<int>(c.xold.size()), static_cast<int>(c.xnew.size()), c.xold.data(), c.xnew.data(), iadd.data());
    EXPECT_EQ(iadd, c.iadd);
  }
}

TEST_F(Regrid, RebuildFromTheOldGrid) {
  struct Case {
    std::vector<int> iadd;
    std::vector<double> xnew;
  };
  const std::vector<double> xold = {0, 3, 6, 9};
  const std::vector<Case> cases = {
      {{2, -1, 0}, {0, 1, 2, 3, 9}},
      {{0, -3, -1}, {0, 3, 9}},          // one point dropped, the last point kept
      {{0, 0, 2}, {0, 3, 6, 7, 8, 9}},
      {{-1, 0, 0}, {0, 6, 9}},
  };
  for (const auto& c : cases) {
    std::vector<double> xnew(20, -1.0);
    int nnew = 0;
    idegri(4, nnew, c.iadd.data(), xold.data(), xnew.data());
    ASSERT_EQ(nnew, static_cast<int>(c.xnew.size()));
    for (int i = 0; i < nnew; ++i) EXPECT_DOUBLE_EQ(xnew[static_cast<std::size_t>(i)], c.xnew[static_cast<std::size_t>(i)]);
  }
}

TEST_F(Regrid, NeighbourRatioSmoothing) {
  struct Case {
    std::vector<double> in, out;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 5}, {0, 1, 2, 3.5, 5}},
      {{0, 2, 7.1}, {0, 2, 4.55, 7.1}},   // a ratio of exactly 2.55 splits
      {{0, 2, 7.09}, {0, 2, 7.09}},
      {{0, 5, 6, 7}, {0, 2.5, 5, 6, 7}},  // from the right end
      {{0, 8, 9}, {0, 4, 6, 8, 9}},       // halved until the ratios are below 2.55
  };
  for (const auto& c : cases) {
    std::vector<double> x(20, 0.0);
    std::copy(c.in.begin(), c.in.end(), x.begin());
    int n = static_cast<int>(c.in.size()), iflag = 0;
    disgri(n, x.data(), 20, iflag);
    EXPECT_EQ(iflag, 1);
    ASSERT_EQ(n, static_cast<int>(c.out.size()));
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(x[static_cast<std::size_t>(i)], c.out[static_cast<std::size_t>(i)]);
  }
}

TEST_F(Regrid, CyclicEndBalancing) {
  struct Case {
    std::vector<double> in, out;
    int ngmax, ierr;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 5}, {0, 1, 2, 3.5, 5}, 10, 0},
      {{0, 1, 2, 3.4}, {0, 1, 2, 3.4}, 10, 0},
      {{0, 3, 4, 5}, {0, 1.5, 3, 4, 5}, 10, 0},
      {{0, 1, 2, 5}, {}, 4, 1},
      {{0, 3, 4, 5}, {}, 4, 2},
  };
  for (const auto& c : cases) {
    std::vector<double> x(20, 0.0);
    std::copy(c.in.begin(), c.in.end(), x.begin());
    int n = static_cast<int>(c.in.size()), ierr = -1;
    cidgri(c.ngmax, n, x.data(), ierr);
    EXPECT_EQ(ierr, c.ierr);
    if (c.ierr != 0) continue;
    ASSERT_EQ(n, static_cast<int>(c.out.size()));
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(x[static_cast<std::size_t>(i)], c.out[static_cast<std::size_t>(i)]);
  }
}

TEST_F(Regrid, TransferReproducesLinearProfiles) {
  for (int nold : {3, 9}) {
    Field f;
    f.ngrid = nold;
    for (int j = 1; j <= nold; ++j) {
      const double x = std::pow(static_cast<double>(j - 1) / (nold - 1), 1.5);  // non-uniform
      f.x[static_cast<std::size_t>(j - 1)] = x;
      for (int k = 1; k <= kNpde; ++k) {
        f.at(k, j) = k + (2.0 - 0.7 * k) * x;
        f.dt(k, j) = -3.0 * k + 5.0 * x;
      }
    }
    std::vector<double> xnew(kNgmax, 0.0);
    const int n = 13;
    for (int i = 1; i <= n; ++i) xnew[static_cast<std::size_t>(i - 1)] = static_cast<double>(i - 1) / (n - 1);
    std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
    int nnew = n;
    intgri(0, kNgmax, f.ngrid, f.x.data(), cold.data(), nnew, xnew.data(), cnew.data(), kNpde, f.y.data(),
           f.yp.data(), d.data(), wk.data(), 2 * kNgmax + 2, 1.0, 1.0);
    ASSERT_EQ(f.ngrid, n);
    for (int i = 1; i <= n; ++i) {
      const double x = xnew[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(f.x[static_cast<std::size_t>(i - 1)], x);
      for (int k = 1; k <= kNpde; ++k) {
        EXPECT_NEAR(f.at(k, i), k + (2.0 - 0.7 * k) * x, 1e-13) << nold << ' ' << k << ' ' << i;
        EXPECT_NEAR(f.dt(k, i), -3.0 * k + 5.0 * x, 1e-13) << nold << ' ' << k << ' ' << i;
      }
    }
  }
}

TEST_F(Regrid, TransferIsMonotone) {
  // A step profile: no overshoot, and the order of the values is kept.
  Field f;
  f.ngrid = 12;
  for (int j = 1; j <= 12; ++j) {
    f.x[static_cast<std::size_t>(j - 1)] = j - 1.0;
    f.at(kR, j) = j - 1.0;
    f.at(kT, j) = j <= 6 ? 300.0 : 2000.0;
    f.at(kS1, j) = j <= 5 ? 0.2 : (j == 6 ? 0.15 : 0.0);
    f.dt(kT, j) = j == 6 ? 1e4 : 0.0;
  }
  std::vector<double> xnew(kNgmax, 0.0);
  const int n = 45;
  for (int i = 1; i <= n; ++i) xnew[static_cast<std::size_t>(i - 1)] = 11.0 * (i - 1) / (n - 1);
  std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
  int nnew = n;
  intgri(0, kNgmax, f.ngrid, f.x.data(), cold.data(), nnew, xnew.data(), cnew.data(), kNpde, f.y.data(), f.yp.data(),
         d.data(), wk.data(), 2 * kNgmax + 2, 1.0, 1.0);
  for (int i = 1; i <= n; ++i) {
    EXPECT_GE(f.at(kT, i), 300.0);
    EXPECT_LE(f.at(kT, i), 2000.0);
    EXPECT_GE(f.at(kS1, i), 0.0);
    EXPECT_LE(f.at(kS1, i), 0.2);
    EXPECT_GE(f.dt(kT, i), 0.0);
    EXPECT_LE(f.dt(kT, i), 1e4);
    if (i > 1) {
      EXPECT_GE(f.at(kT, i), f.at(kT, i - 1));
      EXPECT_LE(f.at(kS1, i), f.at(kS1, i - 1));
    }
  }
}

TEST_F(Regrid, ThreePointsTransferValuesLinearly) {
  Field f;
  f.ngrid = 3;
  const double xs[3] = {0.0, 1.0, 2.0};
  for (int j = 1; j <= 3; ++j) {
    f.x[static_cast<std::size_t>(j - 1)] = xs[j - 1];
    f.at(kR, j) = xs[j - 1];
    f.at(kT, j) = xs[j - 1] * xs[j - 1];
    f.dt(kT, j) = xs[j - 1] * xs[j - 1];
  }
  std::vector<double> xnew = {0.0, 0.5, 1.5, 2.0};
  xnew.resize(kNgmax);
  std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
  int nnew = 4;
  intgri(0, kNgmax, f.ngrid, f.x.data(), cold.data(), nnew, xnew.data(), cnew.data(), kNpde, f.y.data(), f.yp.data(),
         d.data(), wk.data(), 2 * kNgmax + 2, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(f.at(kT, 2), 0.5);
  EXPECT_DOUBLE_EQ(f.at(kT, 3), 2.5);
  // The derivatives go through the cubic, which bends below the chords of x^2.
  EXPECT_LT(f.dt(kT, 2), 0.5);
  EXPECT_LT(f.dt(kT, 3), 2.5);
}

TEST_F(Regrid, CoordinateKeepsTheEnclosedVolume) {
  // Spherical geometry: r^3 varies linearly with the grid coordinate between old points.
  locs(Locs::kIord) = 2;
  Field f;
  f.ngrid = 5;
  const double r[5] = {0.0, 1.0, 1.5, 2.5, 4.0};
  for (int j = 1; j <= 5; ++j) {
    f.x[static_cast<std::size_t>(j - 1)] = j - 1.0;
    f.at(kR, j) = r[j - 1];
  }
  std::vector<double> xnew = {0.0, 0.5, 1.0, 2.25, 3.0, 3.5, 4.0};
  const int n = static_cast<int>(xnew.size());
  xnew.resize(kNgmax);
  std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
  int nnew = n;
  intgri(0, kNgmax, f.ngrid, f.x.data(), cold.data(), nnew, xnew.data(), cnew.data(), kNpde, f.y.data(), f.yp.data(),
         d.data(), wk.data(), 2 * kNgmax + 2, 1.0, 1.0);
  auto cube = [](double v) { return v * v * v; };
  EXPECT_EQ(f.at(kR, 1), 0.0);  // the centre comes back exactly
  EXPECT_NEAR(f.at(kR, 2), std::cbrt(0.5), 1e-12);
  EXPECT_NEAR(f.at(kR, 3), 1.0, 1e-12);
  EXPECT_NEAR(f.at(kR, 4), std::cbrt(cube(1.5) + 0.25 * (cube(2.5) - cube(1.5))), 1e-12);
  EXPECT_NEAR(f.at(kR, 6), std::cbrt(0.5 * (cube(2.5) + cube(4.0))), 1e-12);
  EXPECT_EQ(f.at(kR, 7), 4.0);
}

TEST_F(Regrid, EndIntervalsAreHalvedUntilShort) {
  // Planar, first r-interval 3 x DXEND1: halved twice; the last one is within its limit.
  std::vector<double> xold = {0.0, 0.25, 0.5, 0.75, 1.0};
  std::vector<double> rold = xold;
  std::vector<double> xnew(kNgmax, 0.0), rnew(kNgmax, 0.0);
  std::copy(xold.begin(), xold.end(), xnew.begin());
  int nnew = 5, nins = -1;
  radgri(kNgmax, 5, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 0.25 / 3.0, 0.3, 3, nins);
  EXPECT_EQ(nins, 2);
  ASSERT_EQ(nnew, 7);
  const std::vector<double> want = {0.0, 0.0625, 0.125, 0.25, 0.5, 0.75, 1.0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(xnew[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]);
    if (i > 0) {
      EXPECT_DOUBLE_EQ(rnew[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]);
    }
  }
  EXPECT_EQ(rold[0], 1e-30);  // a centre is raised so that r^K stays defined
  EXPECT_EQ(rnew[0], 1e-30);
  // The last interval too, when its limit asks for it; nothing without refinement.
  std::copy(xold.begin(), xold.end(), xnew.begin());
  nnew = 5;
  radgri(kNgmax, 5, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 1.0, 0.2, 2, nins);
  EXPECT_EQ(nins, 1);
  ASSERT_EQ(nnew, 6);
  EXPECT_DOUBLE_EQ(xnew[4], 0.875);
  EXPECT_DOUBLE_EQ(xnew[5], 1.0);
  std::copy(xold.begin(), xold.end(), xnew.begin());
  nnew = 5;
  radgri(kNgmax, 5, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 0.0, 0.0, 0, nins);
  EXPECT_EQ(nins, 0);
  EXPECT_EQ(nnew, 5);
}

TEST_F(Regrid, ExplicitShockCoordinateMovesWithTheFlow) {
  binfo(Binfo::kFlow) = 1;
  Field f = tanh_front(9);
  std::vector<double> xnew(kNgmax, 0.0);
  for (int i = 1; i <= 17; ++i) xnew[static_cast<std::size_t>(i - 1)] = (i - 1) / 16.0;
  std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
  int nnew = 17;
  intgri(0, kNgmax, f.ngrid, f.x.data(), cold.data(), nnew, xnew.data(), cnew.data(), kNpde, f.y.data(), f.yp.data(),
         d.data(), wk.data(), 2 * kNgmax + 2, 1.0, 1.0);
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(f.dt(kR, i), f.at(kV, i));
}

class RegridStops : public Regrid {
 protected:
  void SetUp() override {
    Regrid::SetUp();
    GTEST_FLAG_SET(death_test_style, "fast");
    recio::open(units::kListing, "listing.txt");
  }
  std::string listing() { return testsupport::trimmed(testsupport::slurp("listing.txt")); }
  void call(Field& f, int mode, int ngdes, int ngmax = kNgmax, int lrw = kLrw, int liw = kNgmax) {
    int ichang = 0;
    modgri(mode, kNpde, ngdes, 1.0, f.ngrid, f.x.data(), f.y.data(), f.yp.data(), ichang, ngmax, lrw, rw.data(), liw,
           iw.data());
  }
  void TearDown() override {
    recio::close(units::kListing);
    Regrid::TearDown();
  }
  const std::string frame = "\n ++++++      ERROR IN -TQRMGR-      ++++++\n ++++++      ERROR IN -TQRMGR-      ++++++\n"
                            " ++++++      ERROR IN -TQRMGR-      ++++++\n";
};

TEST_F(RegridStops, ShortWorkSpace) {
  Field f = smooth(11);
  EXPECT_EXIT(call(f, 2, 11, kNgmax, 2000, 300), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  SPACE NEEDED FOR REAL WORK ARRAY( 2109) EXCEEDS SPACE PROVIDED ( 2000)\n"
                       "  SPACE NEEDED FOR INTEGER WORK ARRAY(  301) EXCEEDS SPACE PROVIDED (  300)\n" +
                           frame);
}

TEST_F(RegridStops, ShortIntegerWorkSpaceAlone) {
  Field f = smooth(11);
  EXPECT_EXIT(call(f, 2, 11, 100, 702, 99), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  SPACE NEEDED FOR INTEGER WORK ARRAY(  100) EXCEEDS SPACE PROVIDED (   99)\n" + frame);
}

TEST_F(RegridStops, TooFewPoints) {
  Field f = smooth(2);
  EXPECT_EXIT(call(f, 2, 11), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "1     NOLD =  2  <  5  IN -TQRMGR-\n" + frame);
  Field three = smooth(3);
  int ichang = -1;
  modgri(2, kNpde, 3, 1.0, three.ngrid, three.x.data(), three.y.data(), three.yp.data(), ichang, kNgmax, kLrw,
         rw.data(), kNgmax, iw.data());
  EXPECT_EQ(three.ngrid, 3);
}

TEST_F(RegridStops, MorePointsThanCapacity) {
  Field f = smooth(40);
  EXPECT_EXIT(call(f, 2, 30, 30, 7 * 30 + 2, 30), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "1     NOLD = 40  >  30 IN -TQRMGR-\n" + frame);
}

TEST_F(RegridStops, SmoothingBeyondCapacity) {
  std::vector<double> x = {0, 1, 2, 10, 0, 0};
  int n = 4, iflag = -1;
  EXPECT_EXIT(disgri(n, x.data(), 5, iflag), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "1     INSUFFICIENT STORAGE PROVIDED FOR NEW MESH\nNNEW =  6  >  NGMAX =  5\n"
                       " ++++++      ERROR IN -DISGRI-      ++++++\n ++++++      ERROR IN -DISGRI-      ++++++\n"
                       " ++++++      ERROR IN -DISGRI-      ++++++\n");
}

TEST_F(RegridStops, EndRefinementBeyondCapacity) {
  std::vector<double> xold = {0.0, 0.5, 1.0};
  std::vector<double> rold = xold, xnew = {0.0, 0.5, 1.0, 0.0}, rnew(4);
  int nnew = 3, nins = 0;
  EXPECT_EXIT(radgri(4, 3, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 0.1, 0.1, 3, nins),
              ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  NOT ENOUGH STORAGE FOR ADDITIONAL GRIDPOINT - IERR =  0\n"
                       " ++++++      ERROR IN -RADGRI-      ++++++\n ++++++      ERROR IN -RADGRI-      ++++++\n"
                       " ++++++      ERROR IN -RADGRI-      ++++++\n");
}

TEST_F(RegridStops, MonitorNotIncreasing) {
  // With a coordinate share, a coordinate that falls somewhere along the grid breaks the inverse interpolation.
  Field f = smooth(11);
  for (int j = 1; j <= 11; ++j) {
    f.at(kT, j) = 300.0;
    const double x = f.x[static_cast<std::size_t>(j - 1)];
    f.at(kR, j) = x - 0.5 * std::sin(2.0 * 3.14159265358979 * x);
  }
  EXPECT_EXIT(call(f, 2, 11), ::testing::ExitedWithCode(recio::kExitFailed), "");
  EXPECT_EQ(listing(), "  ERROR IN DPCHIC IERR =-3 CALLED BY CALGRI\n  X- ARRAY NOT STRICTLY INCREASING\n"
                       " ++++++      ERROR IN -TQRMGR-      ++++++\n ++++++      ERROR IN -TQRMGR-      ++++++\n"
                       " ++++++      ERROR IN -TQRMGR-      ++++++\n");
}

TEST_F(RegridStops, RebuiltGridBeyondCapacity) {
  // The equidistributed grid fits, but the kept end intervals make the rebuilt grid two points
  // larger than the capacity.
  Field f = tanh_front(31, 0.5, 0.15);
  bgrid(1) = 3.0;
  bgrid(5) = 0.01;
  btest(9) = 1;
  EXPECT_EXIT(call(f, 1, 31, 31, 7 * 31 + 2, 31), ::testing::ExitedWithCode(recio::kExitFailed), "");
  const std::string text = listing();
  EXPECT_TRUE(contains(text, "\n  MAX IADD  1  IGESP   7  IGESN   5\n IADD\n  0  0  0 -1")) << text;
  EXPECT_TRUE(contains(text, "\n1     INSUFFICIENT STORAGE PROVIDED FOR NEW MESH\nNNEW = 33  >  NGMAX = 31\n" + frame)) << text;
  EXPECT_FALSE(contains(text, "DISGRI"));
}

}  // namespace

namespace {

// The cumulative monitor of grid intervals holding the given shares of one interval of the
// equidistributed grid of ngdes points (the shares add up to ngdes - 1).
std::vector<double> monitor_of(const std::vector<double>& shares) {
  std::vector<double> xm{0.0};
  for (double s : shares) xm.push_back(xm.back() + 0.25 * s);
  return xm;
}

}  // namespace

TEST(GridKeeping, ResolvedWhileNoIntervalHoldsTwoEquidistributedOnes) {
  struct Case {
    const char* what;
    int mode;
    std::vector<double> shares;
    int ngdes;
    bool resolves;
  };
  const std::vector<Case> cases = {
      {"equidistributed", 1, {1.0, 1.0, 1.0, 1.0}, 5, true},
      {"coarse interval below two", 1, {0.6, 1.99, 0.41, 1.0}, 5, true},
      {"an interval of two", 1, {0.5, 2.0, 0.5, 1.0}, 5, false},
      {"finer than asked", 1, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 5, true},
      {"constant count asked, finer", 2, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 5, false},
      {"constant count", 2, {0.1, 1.9, 1.0, 1.0}, 5, true},
      {"constant count, an interval of two", 2, {0.0, 2.0, 1.0, 1.0}, 5, false},
      {"flat monitor", 2, {0.0, 0.0, 0.0, 0.0}, 5, true},
      {"smooth grid, finer than asked", 3, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 5, false},
      {"smooth grid, the count asked", 3, {0.1, 1.9, 1.0, 1.0}, 5, true},
  };
  for (const auto& c : cases) {
    const std::vector<double> xm = monitor_of(c.shares);
    EXPECT_EQ(grid_resolves(c.mode, static_cast<int>(xm.size()), c.ngdes, xm.data()), c.resolves) << c.what;
  }
}

// A front on a grid that regrids have adapted to it moves by a small part of an interval: the
// regrid is made without grid keeping and skipped with it (grid and solution untouched); a move
// over several intervals regrids all the same.
TEST_F(Regrid, GridKeepingSkipsRegridsTheGridResolves) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Field f = tanh_front(61);
    auto moved = [&](double centre) {
      Field g = f;
      for (int j = 1; j <= g.ngrid; ++j) {
        const double s = front(g.x[static_cast<std::size_t>(j - 1)], centre, 0.02);
        g.at(kV, j) = 0.3 + 2.0 * s;
        g.at(kT, j) = 300.0 + 1700.0 * s;
        g.at(kS1, j) = 0.2 * (1.0 - s);
        g.at(kS2, j) = 0.1 * s;
      }
      return g;
    };
    // The equidistribution of a constant count settles over a few regrids.
    for (int k = 0; k < (mode == 1 ? 1 : 6); ++k) {
      int ichang = -1;
      run(mode, 61, f, ichang);
      ASSERT_TRUE(k > 0 || ichang == 1);
      f = moved(0.5);
    }
    for (const auto& [shift, kept] : {std::pair{0.002, true}, std::pair{0.05, false}}) {
      for (int keep : {0, 1}) {
        SCOPED_TRACE("shift " + std::to_string(shift) + ", grid keeping " + std::to_string(keep));
        tavrun::binfo(tavrun::Binfo::kGridKeep) = keep;
        modgri_state() = ModgriState{};
        Field g = moved(0.5 + shift);
        const Field old = g;
        int ichang = -1;
        run(mode, 61, g, ichang);
        const bool skipped = keep == 1 && kept;
        EXPECT_EQ(ichang, skipped ? 0 : 1);
        if (skipped) {
          EXPECT_EQ(g.ngrid, old.ngrid);
          EXPECT_EQ(g.x, old.x);
          EXPECT_EQ(g.y, old.y);
          EXPECT_EQ(g.yp, old.yp);
        } else {
          EXPECT_NE(g.x, old.x);
        }
      }
    }
    tavrun::binfo(tavrun::Binfo::kGridKeep) = 0;
  }
}

// The spacing bound of the smooth equidistribution. A monitor whose density is a thousand times
// higher on [0.45, 0.55] than elsewhere asks for spacings that jump by that factor at the block's
// edges; bounded, the spacing of its equidistributed grid (total / ((ngdes - 1) density)) grows
// by at most slope/(ngdes - 1) times the distance between the middles of the intervals, no
// density is lowered and the block keeps its own. A density that already satisfies the bound
// (uniform on an uneven grid) is left as it is.
TEST(BoundSpacing, SpacingGrowsAtMostLinearlyAndNoDensityFalls) {
  constexpr int kOld = 201, kAsked = 101;
  constexpr double kSlope = 60.0;
  struct Case {
    const char* what;
    double (*position)(int j);
    double (*density)(double x);
    bool unchanged;
  };
  const Case cases[] = {
      {"block of high density", [](int j) { return (j - 1) / 200.0; },
       [](double x) { return x > 0.45 && x < 0.55 ? 1000.0 : 1.0; }, false},
      {"uniform density, uneven grid", [](int j) { return std::pow((j - 1) / 200.0, 2); }, [](double) { return 1.0; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> x(kOld), xm(kOld, 0.0), work(2 * kOld);
    for (int j = 1; j <= kOld; ++j) x[static_cast<std::size_t>(j - 1)] = c.position(j);
    for (int j = 1; j < kOld; ++j) {
      const double mid = 0.5 * (x[static_cast<std::size_t>(j - 1)] + x[static_cast<std::size_t>(j)]);
      xm[static_cast<std::size_t>(j)] =
          xm[static_cast<std::size_t>(j - 1)] + c.density(mid) * (x[static_cast<std::size_t>(j)] - x[static_cast<std::size_t>(j - 1)]);
    }
    const std::vector<double> before = xm;
    bound_spacing(kOld, x.data(), kAsked, kSlope, xm.data(), work.data());
    auto density = [](const std::vector<double>& m, const std::vector<double>& g, std::size_t j) {
      return (m[j + 1] - m[j]) / (g[j + 1] - g[j]);
    };
    const double total = xm[kOld - 1] - xm[0];
    const double growth = kSlope / (kAsked - 1);
    for (std::size_t j = 0; j + 1 < kOld; ++j) {
      if (c.unchanged) {
        EXPECT_NEAR(xm[j + 1], before[j + 1], 1e-12) << j;
        continue;
      }
      EXPECT_GE(density(xm, x, j), density(before, x, j) * (1 - 1e-12)) << j;
      if (j + 2 < kOld) {
        const double sp = total / ((kAsked - 1) * density(xm, x, j));
        const double next = total / ((kAsked - 1) * density(xm, x, j + 1));
        const double gap = 0.5 * (x[j + 2] - x[j]);
        // Within the tolerance of the passes (the total settles to 1e-3).
        EXPECT_LE(std::fabs(next - sp), 1.002 * growth * gap + 1e-15) << j;
      }
    }
    if (!c.unchanged) EXPECT_NEAR(density(xm, x, 100), 1000.0, 1e-9);
  }
}

// Whether a grid lies near its equidistribution: every inner point within a tenth of its smaller
// neighbouring interval from the point of the same number of the new grid; the ends never count.
TEST(GridSettled, InnerPointsWithinATenthOfTheirSmallerInterval) {
  const std::vector<double> old = {0.0, 1.0, 3.0, 4.0, 8.0};
  struct Case {
    const char* what;
    std::vector<double> fresh;
    bool settled;
  };
  const Case cases[] = {
      {"the same grid", old, true},
      {"point 2 by 0.09 of its smaller interval (1)", {0.0, 1.09, 3.0, 4.0, 8.0}, true},
      {"point 2 by 0.11", {0.0, 0.89, 3.0, 4.0, 8.0}, false},
      {"point 3 by 0.11 of its smaller interval (1, not 2)", {0.0, 1.0, 3.11, 4.0, 8.0}, false},
      {"the last point moved far", {0.0, 1.0, 3.0, 4.0, 9.0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_settled(5, old.data(), c.fresh.data()), c.settled) << c.what;
}

namespace {

// T and two species of a thin front (centre, width) on the grid of `f`.
Field front_on_grid(Field f, double centre, double width) {
  for (int j = 1; j <= f.ngrid; ++j) {
    const double s = front(f.x[static_cast<std::size_t>(j - 1)], centre, width);
    f.at(kT, j) = 300.0 + 1700.0 * s;
    f.at(kS1, j) = 0.2 * (1.0 - s);
    f.at(kS2, j) = 0.1 * s;
  }
  return f;
}

// The largest factor between neighbouring intervals of the grid of `f`.
double largest_neighbour_ratio(const Field& f) {
  double r = 1.0;
  for (int j = 1; j + 1 < f.ngrid; ++j) {
    const double a = f.x[static_cast<std::size_t>(j)] - f.x[static_cast<std::size_t>(j - 1)];
    const double b = f.x[static_cast<std::size_t>(j + 1)] - f.x[static_cast<std::size_t>(j)];
    r = std::max({r, a / b, b / a});
  }
  return r;
}

}  // namespace

// The smooth equidistribution (mode 3) of a thin front on 121 points: the count stays, the ends
// stay, neighbouring intervals differ by at most the factor that the spacing's slope allows
// ((1 + g/2) / (1 - g/2) with g = 60/120), where mode 2 jumps by more than ten; the front still
// holds most points; with the front re-evaluated on each new grid the grid settles (kept, ichang 0)
// within a few regrids and is then left exactly as it was.
TEST_F(Regrid, SmoothModeBoundsNeighbourRatiosAndSettles) {
  constexpr int kN = 121;
  auto on_grid = [](Field f) { return front_on_grid(std::move(f), 0.5, 0.002); };
  double ratio[4] = {};
  int settled_after = 0;
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    Field f = on_grid(tanh_front(kN));
    for (int k = 1; k <= 8; ++k) {
      int ichang = -1;
      const Field old = f;
      run(mode, kN, f, ichang);
      ASSERT_EQ(f.ngrid, kN);
      EXPECT_EQ(f.x[0], 0.0);
      EXPECT_EQ(f.x[kN - 1], 1.0);
      if (ichang == 0) {
        EXPECT_EQ(f.x, old.x);
        if (mode == 3 && settled_after == 0) settled_after = k;
      }
      f = on_grid(f);
    }
    ratio[mode] = largest_neighbour_ratio(f);
    EXPECT_GE(points_in(f.x, kN, 0.49, 0.51), kN / 3);
  }
  EXPECT_GT(ratio[2], 10.0);
  EXPECT_LE(ratio[3], 1.02 * (1.25 / 0.75));
  EXPECT_GT(settled_after, 1);
  EXPECT_LE(settled_after, 6);
}

// The smooth equidistribution at few points, from a start grid: a front about as wide as the
// uniform spacing of 21, 33 or 45 points. The spacing's slope 60/(n - 1) is 1.4 to 3 there, which
// would let neighbouring intervals differ by factors of 5 to any size (a flame's first step on such
// a grid fails); with the slope held at 1 they differ by at most 3, a little more on the first
// regrid, whose old intervals are wider than the new ones.
TEST_F(Regrid, SmoothModeBoundsNeighbourRatiosAtFewPoints) {
  for (int n : {21, 33, 45}) {
    SCOPED_TRACE(n);
    auto on_grid = [](Field f) { return front_on_grid(std::move(f), 0.3, 0.03); };
    Field f = on_grid(tanh_front(n));
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      int ichang = -1;
      run(3, n, f, ichang);
      ASSERT_EQ(f.ngrid, n);
      const double ratio = largest_neighbour_ratio(f);
      // The first regrid starts from intervals wider than the new ones: a little more there.
      EXPECT_LE(ratio, k == 1 ? 4.0 : 1.02 * 3.0);
      EXPECT_GE(points_in(f.x, n, 0.25, 0.35), n / 3);  // a tenth of the points if uniform
      f = on_grid(f);
    }
  }
}

// A field that is the same at every point (a homogeneous reactor) under the smooth regrids
// (ReGrid 3 and 4, the two slopes) on 31 and 101 points: no variable varies beyond its threshold,
// so the monitor is flat and the grid already resolved. The points and the solution stay as they
// were, on an even grid, on an uneven one (a jump that the spacing bound would smooth) and with round-off
// between the points; with a coordinate share the even grid is where r is evenly spaced and stays
// too. (A flat monitor once held its whole share in the first interval: the points crowded at the
// start, moved again at every return and the run failed.)
TEST_F(Regrid, SmoothModesKeepAUniformField) {
  struct Case {
    const char* what;
    double wfr;
    bool uneven;
    double noise;  // relative difference between neighbouring points
  };
  const Case cases[] = {
      {"even grid", 0.0, false, 0.0},
      {"uneven grid", 0.0, true, 0.0},
      {"round-off between the points", 0.0, false, 4e-16},
      {"coordinate share, even grid", 0.3, false, 0.0},
  };
  for (const double slope : {kSmoothSlope, kFineSlope}) {
    for (const int n : {31, 101}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", slope " + std::to_string(slope) + ", " + std::to_string(n) + " points");
        bgrid(Bgrid::kWfr) = c.wfr;
        modgri_state().slope = slope;
        Field f;
        f.ngrid = n;
        for (int j = 1; j <= n; ++j) {
          // Uneven: the second half of the intervals five times as wide as the first.
          const int half = (n - 1) / 2, i = j - 1;
          const double x = c.uneven ? (i <= half ? i : half + 5.0 * (i - half)) / (half + 5.0 * (n - 1 - half))
                                    : static_cast<double>(i) / (n - 1);
          const double wobble = 1.0 + (j % 2 == 0 ? c.noise : -c.noise);
          f.x[static_cast<std::size_t>(j - 1)] = x;
          f.at(kR, j) = x;
          f.at(kP, j) = 1.0e5;
          f.at(kV, j) = 0.0;
          f.at(kT, j) = 1000.0 * wobble;
          f.at(kS1, j) = 0.2 * wobble;
          f.at(kS2, j) = 1e-7 * wobble;
          for (int k = 1; k <= kNpde; ++k) f.dt(k, j) = 1e3 * f.at(k, j);
        }
        const Field old = f;
        int ichang = -1;
        const std::string listing = run(3, n, f, ichang);
        EXPECT_EQ(ichang, 0);
        EXPECT_FALSE(contains(listing, "considered")) << listing;
        ASSERT_EQ(f.ngrid, n);
        EXPECT_EQ(f.x, old.x);
        EXPECT_EQ(f.y, old.y);
        EXPECT_EQ(f.yp, old.yp);
      }
    }
  }
  modgri_state() = ModgriState{};
}

// After the last settle round the rebuild of the settled flame's grid only probes: a front on a
// uniform grid, which the rebuild of mode 1 moves to another count, keeps its grid, its solution
// and the values stored after them (the outer surface of a run), and `moved` says that the grid
// would have moved; without the probe the rebuilt grid replaces it.
TEST_F(Regrid, ProbeOfTheSettledGridKeepsTheGrid) {
  for (bool probe : {true, false}) {
    SCOPED_TRACE(probe ? "probe" : "rebuild");
    Field f = tanh_front(41);
    std::fill(f.y.begin() + kNpde * 41, f.y.end(), 7.0);
    const Field before = f;
    modgri_state() = ModgriState{};
    modgri_state().fresh = true;
    modgri_state().probe = probe;
    int ichang = -1;
    const std::string listing = run(1, 41, f, ichang);
    EXPECT_NE(listing.find(" GRID OF THE SETTLED FLAME REBUILT ON"), std::string::npos) << listing;
    EXPECT_TRUE(modgri_state().moved);
    if (probe) {
      EXPECT_EQ(ichang, 0);
      EXPECT_EQ(f.ngrid, before.ngrid);
      EXPECT_EQ(f.x, before.x);
      EXPECT_EQ(f.y, before.y);
      EXPECT_EQ(f.yp, before.yp);
    } else {
      EXPECT_EQ(ichang, 1);
      EXPECT_NE(f.ngrid, before.ngrid);
    }
  }
  modgri_state() = ModgriState{};
}

// The grid of a settled flame (GridKeep 2): a front that stands still, started on two different
// grids and put back on each rebuilt grid, ends on the same grid within the rebuilds' tolerance,
// and a rebuild that finds its grid standing still leaves grid and solution untouched. A regrid of
// mode 1 without the rebuild refines the old grid, so that the two starts end apart.
TEST_F(Regrid, RebuiltGridOfASteadyFrontForgetsTheStart) {
  auto on_grid = [](const std::vector<double>& x, int n) {
    Field f = tanh_front(n);
    for (int j = 1; j <= n; ++j) {
      const double xj = x[static_cast<std::size_t>(j - 1)];
      const double s = front(xj, 0.5, 0.02);
      f.x[static_cast<std::size_t>(j - 1)] = xj;
      f.at(kR, j) = xj;
      f.at(kV, j) = 0.3 + 2.0 * s;
      f.at(kT, j) = 300.0 + 1700.0 * s;
      f.at(kS1, j) = 0.2 * (1.0 - s);
      f.at(kS2, j) = 0.1 * s;
      for (int k = 1; k <= kNpde; ++k) f.dt(k, j) = 0.0;
    }
    return f;
  };
  // Uniform, and crowded towards x = 0.3 (away from the front).
  std::vector<std::vector<double>> starts(2);
  for (int j = 0; j < 41; ++j) {
    const double u = j / 40.0;
    starts[0].push_back(u);
    starts[1].push_back(u + 0.25 * u * (1.0 - u) * std::sin(2.0 * 3.141592653589793 * u));
  }
  for (bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "rebuilt" : "mode 1");
    std::vector<std::vector<double>> ends;
    for (const auto& start : starts) {
      std::vector<double> x = start;
      int ichang = 1, rounds = 0;
      modgri_state() = ModgriState{};
      modgri_state().fresh = fresh;
      for (; ichang == 1 && rounds < 12; ++rounds) {
        Field f = on_grid(x, static_cast<int>(x.size()));
        const Field before = f;
        run(1, 41, f, ichang);
        if (ichang == 0) {
          EXPECT_EQ(f.ngrid, before.ngrid);
          EXPECT_EQ(f.x, before.x);
          EXPECT_EQ(f.y, before.y);
          EXPECT_EQ(f.yp, before.yp);
        }
        x.assign(f.x.begin(), f.x.begin() + f.ngrid);
      }
      EXPECT_EQ(ichang, 0) << "still moving after " << rounds << " rebuilds";
      ends.push_back(x);
    }
    modgri_state() = ModgriState{};
    const bool same = ends[0].size() == ends[1].size() &&
                      grid_settled(static_cast<int>(ends[0].size()), ends[0].data(), ends[1].data(), 0.05);
    EXPECT_EQ(same, fresh);
  }
}
