// Two-dimensional block grids: line relaxation, incomplete block factorisation with its
// splitting iteration, and both structures through the linear-system entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grid_fixtures.hpp"
#include "linalg/grid5.hpp"
#include "linalg/grid9.hpp"
#include "linalg/linsol.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using namespace grid_fixtures;
using linsys_fixtures::max_abs_diff;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int count_with(const std::vector<std::string>& lines, const std::string& what) {
  int c = 0;
  for (const auto& l : lines) c += l.find(what) != std::string::npos;
  return c;
}

// Runs the body with the listing (unit 6) captured; returns its lines.
template <class F>
std::vector<std::string> listing_of(F body) {
  recio::open(6, "listing.txt");
  body();
  recio::close(6);
  return lines_of(testsupport::slurp("listing.txt"));
}

class GridTest : public testsupport::InTempDir {};

// ------------------------------------------------------------ through the linear-system entry

struct GridCase {
  int type, nb, nd1, nd2;
};

class LinsolGrid : public GridTest, public ::testing::WithParamInterface<GridCase> {};

int linsol_call(int mode, std::vector<int>& matdes, Vec& a, Vec& b, Vec& x, Vec& w, int& maxit, double srtol) {
  const int n = matdes[1];
  int la = static_cast<int>(a.size()), ifail = 0, iw = 0;
  double rw = 0.0;
  std::vector<int> ipvt(n);
  pub::linsol(mode, matdes.data(), n, 1e-14, srtol, maxit, x.data(), w.data(), 1, &rw, 1, &iw, ipvt.data(), la,
              a.data(), b.data(), ifail);
  return ifail;
}

// Factorise and solve, then two more right-hand sides with the stored factors (modes 1, 2);
// every sweep of the nine-point iteration writes one progress line.
TEST_P(LinsolGrid, SolvesAndReusesTheFactors) {
  const GridCase c = GetParam();
  Rng rng(31 + c.nb * 7 + c.nd1 * 3 + c.nd2);
  Vec a;
  Dense dense(0);
  if (c.type == 3) {
    Grid5 g = random_grid5(c.nb, c.nd1, c.nd2, rng, 4.0 * c.nb);
    dense = g.dense();
    a = g.packed();
  } else {
    Grid9 g = random_grid9(c.nb, c.nd1, c.nd2, rng, 4.0 * c.nb);
    dense = g.dense();
    a = g.a;
  }
  const int n = dense.n;
  const int mm1 = c.nd2 > 1 ? c.nd2 - 1 : 1;
  const int len =
      c.nb * c.nb * (c.type == 3 ? 3 * c.nd1 * c.nd2 + 2 * c.nd1 * mm1 : 3 * c.nd1 * c.nd2 + 6 * c.nd1 * mm1);
  ASSERT_EQ(static_cast<int>(a.size()), len);
  std::vector<int> matdes = {c.type, n, c.nb, c.nd1, c.nd2, 0, len, len, 0, 0};
  Vec x(n, 0.0), w(n, 0.0);
  for (int mode : {0, 1, 2}) {
    const Vec xs = rng.vec(n);
    Vec b = dense.mul(xs);
    int maxit = 77, ifail = 0;
    const auto listing = listing_of([&] { ifail = linsol_call(mode, matdes, a, b, x, w, maxit, 1e-11); });
    EXPECT_LT(max_abs_diff(b, xs), 1e-9) << "mode " << mode;
    if (c.type == 3) {
      EXPECT_EQ(maxit, 77);
      if (c.nd2 == 1) {
        EXPECT_EQ(ifail, 0);  // one direct line solve
      } else {
        EXPECT_LT(ifail, 0);
      }
      EXPECT_TRUE(listing.empty());
    } else {
      EXPECT_EQ(maxit, mode == 0 ? 50 : 100);
      EXPECT_LT(ifail, 0);
      EXPECT_EQ(count_with(listing, " MAX. ERR.: "), -ifail);
    }
  }
  // Mode 2 repeats mode 1.
  Vec b1 = dense.mul(rng.vec(n)), b2 = b1;
  int maxit = 77, f1 = 99, f2 = 99;
  listing_of([&] {
    f1 = linsol_call(1, matdes, a, b1, x, w, maxit, 1e-11);
    f2 = linsol_call(2, matdes, a, b2, x, w, maxit, 1e-11);
  });
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(b1, b2);
}

INSTANTIATE_TEST_SUITE_P(Structures, LinsolGrid,
                         ::testing::Values(GridCase{3, 2, 4, 3}, GridCase{3, 1, 5, 4}, GridCase{3, 3, 3, 1},
                                           GridCase{3, 2, 2, 2}, GridCase{4, 2, 4, 3}, GridCase{4, 1, 3, 4},
                                           GridCase{4, 2, 2, 2}, GridCase{4, 3, 5, 3}),
                         [](const auto& info) {
                           const GridCase c = info.param;
                           return "type" + std::to_string(c.type) + "_nb" + std::to_string(c.nb) + "_" +
                                  std::to_string(c.nd1) + "x" + std::to_string(c.nd2);
                         });

// Descriptors whose sizes do not fit N or the array length: status 9, nothing touched.
TEST(LinsolGridSizes, MismatchedSizesAreRefused) {
  struct Case {
    int type, n, nb, nd1, nd2, la, word9;
  };
  for (const Case c :
       {Case{3, 4, 2, 2, 2, 64, 0}, Case{3, 16, 2, 2, 2, 50, 0}, Case{3, 6, 2, 1, 3, 200, 0},
        Case{4, 16, 2, 2, 2, 100, 0}, Case{4, 16, 2, 2, 2, 60, 0}, Case{4, 12, 2, 1, 6, 900, 0},
        Case{4, 8, 2, 4, 1, 900, 0}, Case{4, 16, 2, 2, 2, 60, 3}, Case{5, 4, 2, 2, 4, 80, 1},
        Case{4, 16, 2, 70000, 70000, 100, 0}, Case{4, 16, 2, 70000, 70000, 100, 1}, Case{5, 6, 2, 3, 6, 20, 2}}) {
    for (int mode : {0, 1}) {
      std::vector<int> matdes = {c.type, c.n, c.nb, c.nd1, c.nd2, 0, c.la, c.la, c.word9, 0};
      Vec a(c.la, 2.5), b(c.n, 1.0), x(c.n, 0.0), w(c.n, 0.0);
      int maxit = 10;
      EXPECT_EQ(linsol_call(mode, matdes, a, b, x, w, maxit, 1e-8), 9) << c.type << " " << c.n << " " << c.la;
      EXPECT_EQ(b, Vec(c.n, 1.0));
      EXPECT_EQ(a, Vec(c.la, 2.5));
    }
  }
}

// ------------------------------------------------------------ five-point line relaxation

struct Five {
  Grid5 g;
  Dense dense{0};
  Vec xs, b, x, w;
  explicit Five(int nb, int l, int m, unsigned seed = 5) : g(make(nb, l, m, seed)) {
    dense = g.dense();
    Rng rng(seed + 1);
    xs = rng.vec(g.n());
    b = dense.mul(xs);
    x.assign(g.n(), 0.0);
    w.assign(g.n(), 0.0);
  }
  static Grid5 make(int nb, int l, int m, unsigned seed) {
    Rng rng(seed);
    return random_grid5(nb, l, m, rng, 4.0 * nb);
  }
  int solve(int flag, int maxit, int ifail = 0, double rtol = 1e-12) {
    const int mm1 = g.m > 1 ? g.m - 1 : 1;
    pub::dpitsl(g.n(), g.nb, g.l, g.m, mm1, g.s.data(), g.d.data(), g.u.data(), b.data(), x.data(), w.data(), rtol, 0.0,
                maxit, flag, ifail);
    return ifail;
  }
};

TEST(Dpitsl, GaussSeidelAndJacobiSolve) {
  for (int flag : {1, 0, -1}) {
    Five f(2, 4, 4);
    const int ifail = f.solve(flag, 200);
    EXPECT_LT(ifail, 0) << flag;
    EXPECT_LT(max_abs_diff(f.b, f.xs), 1e-10) << flag;
    EXPECT_EQ(f.w, f.b) << flag;  // the iterate holds the solution
  }
  // Gauss-Seidel takes no more sweeps than Jacobi on the same system.
  Five gs(2, 4, 4), jac(2, 4, 4);
  EXPECT_GE(gs.solve(1, 200), jac.solve(-1, 200));
}

TEST(Dpitsl, StoredFactorsAndWarmStart) {
  Five f(2, 3, 3);
  const Vec b0 = f.b;
  const int first = f.solve(1, 200);
  ASSERT_LT(first, 0);
  // Flag 3: the stored line factors and a zero start give the same sweeps again.
  f.b = b0;
  EXPECT_EQ(f.solve(3, 200), first);
  EXPECT_LT(max_abs_diff(f.b, f.xs), 1e-10);
  // The exact solution as start converges after one sweep, for both sweep kinds.
  for (int flag : {2, -2}) {
    Five g(2, 3, 3);
    g.w = g.xs;
    EXPECT_EQ(g.solve(flag, 200), -1) << flag;
    EXPECT_LT(max_abs_diff(g.b, g.xs), 1e-12) << flag;
  }
}

TEST(Dpitsl, EdgeCasesAndFailures) {
  {  // MAXIT = 0: no sweep, the right-hand side kept.
    Five f(2, 3, 3);
    const Vec b0 = f.b;
    EXPECT_EQ(f.solve(1, 0), 2);
    EXPECT_EQ(f.b, b0);
  }
  {  // A single line: one direct solve, the status as it was on entry.
    Five f(2, 4, 1);
    EXPECT_EQ(f.solve(1, 0, -7), -7);
    EXPECT_LT(max_abs_diff(f.b, f.xs), 1e-12);
  }
  {  // A singular pivot block in the second line.
    Five f(2, 3, 3);
    const Vec b0 = f.b;
    double* blk = f.g.d.data() + 3 * f.g.line_blocks() + f.g.line_blocks();  // line 2, layer 2, block 1
    for (int i = 0; i < 4; ++i) blk[i] = 0.0;
    EXPECT_EQ(f.solve(1, 100), 1);
    EXPECT_EQ(f.b, b0);
  }
  {  // No convergence within the limit: status 2, the iterate in w, b kept.
    Five f(2, 3, 3);
    const Vec b0 = f.b;
    EXPECT_EQ(f.solve(1, 2, 0, 1e-300), 2);
    EXPECT_EQ(f.b, b0);
  }
}

TEST(Dpitsl, SizesOutsideTheStructure) {
  Vec s(64, 1.0), d(64, 1.0), u(64, 1.0), b(8, 1.0), x(8), w(8);
  struct Case {
    int n, nb, l, m, mm1;
  };
  for (const Case c :
       {Case{8, 2, 1, 4, 3}, Case{8, 2, 2, 2, 2}, Case{6, 2, 2, 2, 1}, Case{0, 2, 2, 0, 1}, Case{8, 0, 2, 2, 1}}) {
    int ifail = 0;
    pub::dpitsl(c.n, c.nb, c.l, c.m, c.mm1, s.data(), d.data(), u.data(), b.data(), x.data(), w.data(), 1e-8, 0.0, 9, 1,
                ifail);
    EXPECT_EQ(ifail, 9) << c.n << " " << c.l << " " << c.m << " " << c.mm1;
  }
  EXPECT_EQ(d, Vec(64, 1.0));
  EXPECT_EQ(b, Vec(8, 1.0));
}

// ------------------------------------------------------------ nine-point line relaxation

struct LineNine {
  Lines9 g;
  Dense dense{0};
  Vec xs, b, x, w;
  LineNine(int nb, int l, int m) : g(make(nb, l, m)) {
    dense = g.dense();
    Rng rng(12);
    xs = rng.vec(g.n());
    b = dense.mul(xs);
    x.assign(g.n(), 0.0);
    w.assign(g.n(), 0.0);
  }
  static Lines9 make(int nb, int l, int m) {
    Rng rng(11);
    return random_lines9(nb, l, m, rng, 4.0 * nb);
  }
  int solve(int flag, int maxit, double rtol, double atol) {
    int ifail = 0;
    pub::dnitsl(g.n(), g.nb, g.l, g.m, g.m > 1 ? g.m - 1 : 1, g.a.data(), g.b.data(), g.c.data(), b.data(), x.data(),
                w.data(), rtol, atol, maxit, flag, ifail);
    return ifail;
  }
};

class Dnitsl : public GridTest {};

TEST_F(Dnitsl, SolvesWithOneProgressLinePerSweep) {
  for (int flag : {1, -1}) {
    LineNine f(2, 4, 3);
    int ifail = 0;
    const auto listing = listing_of([&] { ifail = f.solve(flag, 100, 1e-12, 0.0); });
    EXPECT_LT(ifail, 0) << flag;
    EXPECT_LT(max_abs_diff(f.b, f.xs), 1e-10) << flag;
    ASSERT_EQ(static_cast<int>(listing.size()), -ifail);
    EXPECT_EQ(listing[0].substr(0, 13), "  MAX. ERR.: ") << listing[0];
  }
  // The absolute test ends the iteration from the second sweep on.
  LineNine f(2, 4, 3);
  int ifail = 0;
  listing_of([&] { ifail = f.solve(1, 100, 0.0, 1e30); });
  EXPECT_EQ(ifail, -2);
}

TEST_F(Dnitsl, FailureDumpsTheRowsAtTheLargestChange) {
  LineNine f(2, 4, 3);
  const Vec b0 = f.b;
  int ifail = 0;
  const auto listing = listing_of([&] { ifail = f.solve(1, 1, 1e-12, 0.0); });
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(f.b, b0);
  ASSERT_EQ(listing.size(), 1u);
  recio::close(80);
  const auto dump = lines_of(testsupport::slurp("fort.80"));
  // The largest change of the sweep lies at component 2 of point 2 of the middle line: the
  // rows of the couplings below it, of its line and of the couplings above it.
  ASSERT_NE(listing[0].find("( 2, 2, 2)"), std::string::npos) << listing[0];
  ASSERT_EQ(dump.size(), 18u);
  const char* names[3] = {" A(", " B(", " C("};
  const int lines[3] = {1, 2, 2};
  for (int g = 0; g < 3; ++g) {
    for (int t = 1; t <= 3; ++t) {
      const std::string layer = std::string(",") + std::to_string(t) + ",";
      EXPECT_EQ(dump[6 * g + 2 * (t - 1)],
                recio::list_record(recio::OutList(names[g], 2, ",J,", 2, layer, lines[g], ")")));
    }
  }
  // Row 2 of block 2, layer 1, of coupling line 1 of A.
  const Vec& a = f.g.a;
  EXPECT_EQ(dump[1], recio::fmt("(13(1PE9.2))", a[1 + 4 * 1], a[1 + 2 + 4 * 1]));
}

// At the first line there are no couplings below it: their rows are named, no values written.
TEST_F(Dnitsl, FailureOnTheFirstLine) {
  LineNine f(2, 4, 3);
  std::fill(f.b.begin(), f.b.end(), 0.0);
  f.b[0] = 1.0;
  int ifail = 0;
  const auto listing = listing_of([&] { ifail = f.solve(1, 1, 1e-12, 0.0); });
  EXPECT_EQ(ifail, 2);
  ASSERT_EQ(listing.size(), 1u);
  ASSERT_NE(listing[0].find("( 1, 1, 1)"), std::string::npos) << listing[0];
  recio::close(80);
  const auto dump = lines_of(testsupport::slurp("fort.80"));
  ASSERT_EQ(dump.size(), 15u);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(dump[t],
              recio::list_record(recio::OutList(" A(", 1, ",J,", 1, std::string(",") + std::to_string(t + 1) + ",", 0, ")")));
  }
  EXPECT_EQ(dump[3], recio::list_record(recio::OutList(" B(", 1, ",J,", 1, ",1,", 1, ")")));
}

TEST(DnitslSizes, LinesOfFewerThanThreePoints) {
  LineNine f(2, 3, 2);
  int ifail = 0;
  Vec a = f.g.a, bb = f.g.b, c = f.g.c;
  pub::dnitsl(8, 2, 2, 2, 1, a.data(), bb.data(), c.data(), f.b.data(), f.x.data(), f.w.data(), 1e-8, 0.0, 9, 1, ifail);
  EXPECT_EQ(ifail, 9);
}

// ------------------------------------------------------------ incomplete factorisation

constexpr unsigned kLower =
    (1u << Grid9::SW) | (1u << Grid9::SS) | (1u << Grid9::SE) | (1u << Grid9::WW) | (1u << Grid9::CC);

struct Nine {
  Grid9 g;
  Dense dense{0};
  Vec xs, b, x, w;
  Nine(int nb, int nx, int ny, unsigned groups = 0x1ff) : g(make(nb, nx, ny, groups)) {
    dense = g.dense();
    Rng rng(22);
    xs = rng.vec(g.n());
    b = dense.mul(xs);
    x.assign(g.n(), 0.0);
    w.assign(g.n(), 0.0);
  }
  static Grid9 make(int nb, int nx, int ny, unsigned groups) {
    Rng rng(21);
    return random_grid9(nb, nx, ny, rng, 4.0 * nb, groups);
  }
  int solve(int flag, int maxit, double rtol = 1e-12, double atol = 0.0) {
    int ifail = 0;
    pub::nlusl(g.n(), g.nb, g.nx, g.np(), g.a.data(), b.data(), x.data(), w.data(), rtol, atol, maxit, flag, ifail);
    return ifail;
  }
};

class Nlusl : public GridTest {};

// With the upper groups zero the incomplete factorisation is exact: sweep 1 finds the solution,
// sweep 2 shows no change.
TEST_F(Nlusl, ExactFactorisationConvergesInTwoSweeps) {
  Nine f(2, 3, 3, kLower);
  // Largest solution entry: component 2 of point 5 = position 2 of line 2.
  f.xs[2 * 4 + 1] = 9.0;
  f.b = f.dense.mul(f.xs);
  int ifail = 0;
  const auto listing = listing_of([&] { ifail = f.solve(1, 50, 1e-8, 1e-30); });
  EXPECT_EQ(ifail, -2);
  EXPECT_LT(max_abs_diff(f.b, f.xs), 1e-13);
  ASSERT_EQ(listing.size(), 2u);
  double ss = 0.0;
  for (double v : f.xs) ss += v * v;
  EXPECT_EQ(listing[0], recio::fmt("(1X,' MAX. ERR.: ',1PE9.2,1X,'(',I2,',',I2,',',I2,')',4X,1X,' EUK. ERR.: ',1PE9.2)",
                                   9.0, 2, 2, 2, std::sqrt(ss / f.g.n())));
  EXPECT_NE(listing[1].find("( 1, 1, 1)"), std::string::npos) << listing[1];
}

TEST_F(Nlusl, ZeroRightHandSideNeedsTheAbsoluteTest) {
  Nine f(2, 3, 3);
  f.b.assign(f.g.n(), 0.0);
  int ifail = 0;
  listing_of([&] { ifail = f.solve(1, 50, 1e-8, 1e-10); });
  EXPECT_EQ(ifail, -2);
  EXPECT_EQ(f.b, Vec(f.g.n(), 0.0));
}

TEST_F(Nlusl, IterationLimit) {
  Nine f(2, 3, 3);
  const Vec b0 = f.b;
  int ifail = 0;
  auto listing = listing_of([&] { ifail = f.solve(1, 0); });
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(f.b, b0);
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing[0], "NLUSL: NITER =    1 > MAXIT =    0");
  // Two sweeps allowed, more needed: two progress lines, then the limit line.
  listing = listing_of([&] { ifail = f.solve(3, 2, 1e-300); });
  EXPECT_EQ(ifail, 2);
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[2], "NLUSL: NITER =    3 > MAXIT =    2");
}

TEST_F(Nlusl, StoredFactorsRestartFromZero) {
  Nine f(2, 4, 3);
  const Vec b0 = f.b;
  int first = 0, again = 0;
  listing_of([&] { first = f.solve(1, 100); });
  ASSERT_LT(first, 0);
  f.b = b0;
  listing_of([&] { again = f.solve(3, 100); });  // x holds the last solution, but flag 3 starts from zero
  EXPECT_EQ(again, first);
  EXPECT_LT(max_abs_diff(f.b, f.xs), 1e-10);
  // A warm start from the solution (flag 4) needs only the confirming sweeps.
  f.b = b0;
  int warm = 0;
  listing_of([&] { warm = f.solve(4, 100, 1e-12, 1e-13); });
  EXPECT_GT(warm, first);
  EXPECT_LT(warm, 0);
}

// A singular pivot block reports the stage of its block row.
TEST(Iccfap, StageCodesOfSingularPivots) {
  const int nb = 2, nx = 3, ny = 4;  // NP = 12, NQ = 9
  const int stage[13] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9};
  for (int p = 1; p <= nx * ny; ++p) {
    Rng rng(3);
    Grid9 g = random_grid9(nb, nx, ny, rng, 0.0, 1u << Grid9::CC);
    for (int q = 1; q <= g.np(); ++q) {
      double* c = g.blk(Grid9::CC, q);
      for (int i = 0; i < nb * nb; ++i) c[i] = (i % (nb + 1) == 0) ? 2.0 : 0.0;
    }
    for (int i = 0; i < nb * nb; ++i) g.blk(Grid9::CC, p)[i] = 0.0;
    int info = -1;
    pub::iccfap(nb, nb * nb, nx, g.np(), g.a.data(), info);
    EXPECT_EQ(info, stage[p]) << p;
    if (p > 1) {
      EXPECT_EQ(g.blk(Grid9::CC, 1)[0], 0.5) << p;  // rows before it are factorised
    }
  }
  // Factorisation failure through the iteration: status 1.
  Nine f(2, 3, 3);
  for (int i = 0; i < 4; ++i) f.g.blk(Grid9::CC, 4)[i] = 0.0;
  for (Grid9::Group grp : {Grid9::SS, Grid9::SE, Grid9::SW, Grid9::WW})
    if (f.g.has(grp, 4))
      for (int i = 0; i < 4; ++i) f.g.blk(grp, 4)[i] = 0.0;
  EXPECT_EQ(f.solve(1, 10), 1);
}

TEST(Iccfap, GridsOutsideTheMethod) {
  Vec a(1000, 1.0);
  struct Case {
    int nb, nx, np;
  };
  for (const Case c : {Case{2, 1, 4}, Case{2, 3, 3}, Case{2, 3, 7}, Case{0, 3, 9}}) {
    int info = 0, ifail = 0;
    pub::iccfap(c.nb, c.nb * c.nb, c.nx, c.np, a.data(), info);
    EXPECT_EQ(info, 10);
    Vec b(std::max(c.nb * c.np, 1), 1.0), x(b.size()), w(b.size());
    pub::nlusl(c.nb * c.np, c.nb, c.nx, c.np, a.data(), b.data(), x.data(), w.data(), 1e-8, 0.0, 9, 1, ifail);
    EXPECT_EQ(ifail, 9);
  }
  EXPECT_EQ(a, Vec(1000, 1.0));
}

}  // namespace
