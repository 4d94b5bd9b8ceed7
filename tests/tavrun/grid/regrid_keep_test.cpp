// Grid keeping, the spacing bound and the smooth equidistribution, and the rebuilt grid of a
// settled flame.
#include "regrid_fixture.hpp"

using namespace tavrun;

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
    EXPECT_EQ(grid_resolves(static_cast<GridMode>(c.mode), static_cast<int>(xm.size()), c.ngdes, xm.data()), c.resolves) << c.what;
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
        policy.keep = keep != 0;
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
    policy.keep = false;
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
    if (!c.unchanged) {
      EXPECT_NEAR(density(xm, x, 100), 1000.0, 1e-9);
    }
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
        policy.slope = slope;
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
    rebuild = probe ? GridRebuild::kProbe : GridRebuild::kFresh;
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
      rebuild = fresh ? GridRebuild::kFresh : GridRebuild::kNone;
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
