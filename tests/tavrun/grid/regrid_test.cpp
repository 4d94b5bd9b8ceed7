// Adaptive regridding: the modes, the decision whether to regrid, grid rebuilding and smoothing,
// and the transfer of the solution to the new grid.
#include "regrid_fixture.hpp"

namespace {

using namespace tavrun;

// Mode 0 takes no account of the solution: in spite of the front, 41 points come out 1/40 apart.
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
  // The run overwrites f with the new grid, so the old one is copied for the comparisons below.
  const Field old = f;
  // Checks the premise: if plain equidistribution did not crowd the last interval, finding one
  // point there later would prove nothing about the cap.
  ASSERT_GE(points_in(equidistribute(old, 31).x, 31, old.x[29], old.x[30]), 3);
  int ichang = 0;
  run(1, 31, f, ichang);
  ASSERT_EQ(ichang, 1);
  // 31 is the size asked for, not the size obtained: the rebuilt grid has as many points as its
  // additions and removals leave.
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
      // The strict comparisons leave out old points, which must therefore be carried over
      // unchanged; one shifted by rounding would be counted as new and fail the spacing check.
      if (v > a && v < b) inside.push_back(v);
    }
    const int n = static_cast<int>(inside.size());
    // With n points inside, the interval splits into n + 1 equal parts. An interval that gained
    // nothing has n = 0 and passes without a check.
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
  // The limit is 0.01 and applies to the coordinate in the solution, not to f.x. On an even grid
  // of 31 points over 0..1 the first interval would be 0.033 and need two halvings, to 0.0083.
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
    // When false, the state left by the row before is kept, so that its limit carries over.
    bool fresh;
    const char* counts;
    int ichang;
  };
  // The rows come in pairs on either side of a threshold: 3 and 4 additions for 60 points, 5 and 6
  // for 90, 7 and 8 removals for 40. The row with a gain of 2 has 3 additions in all, below its
  // limit of 4, so the single interval decides.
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
    // Starts at a value that is neither answer, so a result of 0 must have been written by the
    // call.
    int ichang = -1;
    const std::string listing = run(2, c.ngdes, f, ichang);
    EXPECT_TRUE(contains(listing, std::string(c.counts) + "\n")) << c.n << ' ' << c.width << '\n' << listing;
    EXPECT_EQ(ichang, c.ichang) << c.n << ' ' << c.width;
    // Without a regrid the old size stays, even where another was asked for: 40 points remain 40
    // when 34 are wanted.
    EXPECT_EQ(f.ngrid, c.ichang == 1 ? c.ngdes : c.n);
  }
}

// The raw entry of an old interval is the number of new points in it less one. A point on a
// boundary counts for the interval to its right, and the two end points are not counted, so
// identical grids give -1 in the first interval. The entries therefore add up to the new size less
// the old size less 1.
TEST_F(Regrid, ComparisonOfGrids) {
  struct Case {
    std::vector<double> xold, xnew;
    std::vector<int> iadd;
  };
  // A -1 is then cancelled against a positive neighbour, the larger one if there are two: (3, -1,
  // 2) becomes (2, 0, 2). In (-1, 2, -1) the first -1 lowers the 2 to 1, and the last one uses up
  // that 1. Beside a 0 a -1 stays.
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
    // There is one entry for each old interval; the 99 would show any that comgri leaves unset.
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
  // An entry n above zero puts n evenly spaced points into its interval. A negative one drops the
  // point at the interval's right end, whatever its size: in {2, -1, 0} the 2 adds 1 and 2 between
  // 0 and 3, and the -1 removes 6.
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
  // An interval is halved once it is at least 2.55 times a neighbour. For {0, 8, 9} the lengths 8,
  // 1 become 4, 4, 1 and then 4, 2, 2, 1, where the largest ratio is 2.
  const std::vector<Case> cases = {
      {{0, 1, 2, 5}, {0, 1, 2, 3.5, 5}},
      {{0, 2, 7.1}, {0, 2, 4.55, 7.1}},   // a ratio of exactly 2.55 splits
      {{0, 2, 7.09}, {0, 2, 7.09}},
      {{0, 5, 6, 7}, {0, 2.5, 5, 6, 7}},  // from the right end
      {{0, 8, 9}, {0, 4, 6, 8, 9}},       // halved until the ratios are below 2.55
  };
  for (const auto& c : cases) {
    // Points are inserted in place and n grows with them, so the array needs room beyond the
    // input.
    std::vector<double> x(20, 0.0);
    std::copy(c.in.begin(), c.in.end(), x.begin());
    int n = static_cast<int>(c.in.size()), iflag = 0;
    disgri(n, x.data(), 20, iflag);
    // The flag is 1 for the grid that needed no point too, so it does not tell whether the grid
    // changed.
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
  // The first and last intervals are weighed against each other: 3 against 1 halves the longer
  // one, 1.4 against 1 leaves both. With no room for the extra point, ierr is 1 if the last
  // interval needed it and 2 if the first did.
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
    // After an error the grid is not compared, hence the empty expected lists.
    if (c.ierr != 0) continue;
    ASSERT_EQ(n, static_cast<int>(c.out.size()));
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(x[static_cast<std::size_t>(i)], c.out[static_cast<std::size_t>(i)]);
  }
}

TEST_F(Regrid, TransferReproducesLinearProfiles) {
  // Three old points are a case of their own, with values transferred linearly (see
  // ThreePointsTransferValuesLinearly), so both sizes have to reproduce a straight line.
  for (int nold : {3, 9}) {
    Field f;
    f.ngrid = nold;
    for (int j = 1; j <= nold; ++j) {
      const double x = std::pow(static_cast<double>(j - 1) / (nold - 1), 1.5);  // non-uniform
      f.x[static_cast<std::size_t>(j - 1)] = x;
      for (int k = 1; k <= kNpde; ++k) {
        // Each component has its own offset and slope, rising for k = 1 and falling from k = 3 on,
        // so a mix-up of components would show.
        f.at(k, j) = k + (2.0 - 0.7 * k) * x;
        f.dt(k, j) = -3.0 * k + 5.0 * x;
      }
    }
    std::vector<double> xnew(kNgmax, 0.0);
    const int n = 13;
    for (int i = 1; i <= n; ++i) xnew[static_cast<std::size_t>(i - 1)] = static_cast<double>(i - 1) / (n - 1);
    std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
    int nnew = n;
    // The transfer works in place: f.ngrid, f.x, the values and the derivatives all describe the
    // new grid afterwards, so the expected numbers come from the formulas and not from f.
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
    // A single spike in the derivatives: they have to stay within 0 and 1e4 but, unlike the two
    // profiles, have no order to keep.
    f.dt(kT, j) = j == 6 ? 1e4 : 0.0;
  }
  std::vector<double> xnew(kNgmax, 0.0);
  const int n = 45;
  // The spacing is 11 / 44 = 0.25, which puts three new points inside each old interval, the steep
  // one included.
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
  // The chord from 0 to 1 gives 0.5 at x = 0.5 and the one from 1 to 4 gives 2.5 at x = 1.5; the
  // parabola itself would give 0.25 and 2.25.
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
  // Taken before the resize, after which size() would be the capacity and no longer the number of
  // points.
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
  // x = 2.25 lies a quarter of the way from r = 1.5 to r = 2.5: 3.375 + 0.25 * (15.625 - 3.375) =
  // 6.4375, so r is about 1.86, where interpolating r itself would give 1.75.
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
  // The first limit is 0.0833: 0.25 is halved to 0.125 and then to 0.0625, which is short enough.
  // The last interval, 0.25, is already below 0.3.
  radgri(kNgmax, 5, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 0.25 / 3.0, 0.3, 3, nins);
  EXPECT_EQ(nins, 2);
  ASSERT_EQ(nnew, 7);
  const std::vector<double> want = {0.0, 0.0625, 0.125, 0.25, 0.5, 0.75, 1.0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(xnew[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]);
    // The first radius is left out here because it comes back as 1e-30, checked below.
    if (i > 0) {
      EXPECT_DOUBLE_EQ(rnew[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]);
    }
  }
  EXPECT_EQ(rold[0], 1e-30);  // a centre is raised so that r^K stays defined
  EXPECT_EQ(rnew[0], 1e-30);
  // The last interval too, when its limit asks for it; nothing without refinement.
  std::copy(xold.begin(), xold.end(), xnew.begin());
  // Both the grid and its count were enlarged by the call before, so both must be set back.
  nnew = 5;
  // Now the first limit is ample and the last interval, 0.25 against 0.2, gets its midpoint 0.875.
  radgri(kNgmax, 5, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 1.0, 0.2, 2, nins);
  EXPECT_EQ(nins, 1);
  ASSERT_EQ(nnew, 6);
  EXPECT_DOUBLE_EQ(xnew[4], 0.875);
  EXPECT_DOUBLE_EQ(xnew[5], 1.0);
  std::copy(xold.begin(), xold.end(), xnew.begin());
  nnew = 5;
  // Limits of zero could never be met by halving, so the unchanged count shows that the 0 after
  // them switches the refinement off.
  radgri(kNgmax, 5, xold.data(), rold.data(), nnew, xnew.data(), rnew.data(), 1, 0.0, 0.0, 0, nins);
  EXPECT_EQ(nins, 0);
  EXPECT_EQ(nnew, 5);
}

TEST_F(Regrid, ExplicitShockCoordinateMovesWithTheFlow) {
  binfo(Binfo::kFlow) = 1;
  replan();
  Field f = tanh_front(9);
  std::vector<double> xnew(kNgmax, 0.0);
  for (int i = 1; i <= 17; ++i) xnew[static_cast<std::size_t>(i - 1)] = (i - 1) / 16.0;
  std::vector<double> cold(kNgmax), cnew(kNgmax), d(kNgmax), wk(2 * kNgmax + 2);
  int nnew = 17;
  intgri(0, kNgmax, f.ngrid, f.x.data(), cold.data(), nnew, xnew.data(), cnew.data(), kNpde, f.y.data(), f.yp.data(),
         d.data(), wk.data(), 2 * kNgmax + 2, 1.0, 1.0);
  // The comparison is exact: with this flow setting the coordinate's derivative on the new grid is
  // the transferred velocity itself, not an interpolation of the old derivatives.
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(f.dt(kR, i), f.at(kV, i));
}


}  // namespace
