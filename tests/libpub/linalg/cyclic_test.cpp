// Cyclic block-tridiagonal solver.
#include "linalg/cyclic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "linalg/block_tridiag.hpp"
#include "linsys_fixtures.hpp"

namespace {

using namespace linsys_fixtures;

// A ring: dominant block-tridiagonal part and six coupling blocks scaled by `coupling`.
struct Ring {
  BlockTri t;
  Vec c;
  Dense dense{0};
  Ring(int nb, int nblk, double coupling, unsigned seed) : t(nb, nblk) {
    Rng rng(seed);
    t = random_blocktri(nb, nblk, rng, 4.0 * nb);
    c = rng.vec(6 * nb * nb);
    for (double& v : c) v *= coupling;
    dense = assemble_ring(t, c);
  }
  int n() const { return t.n(); }
};

constexpr double kSrtol = 1e-8, kSatol = 1e-10;

TEST(Dcitsl, SolvesTheRingAndReusesTheFactors) {
  for (auto [nb, nblk] : {std::pair{1, 4}, std::pair{3, 2}, std::pair{3, 6}, std::pair{5, 3}}) {
    SCOPED_TRACE(testing::Message() << nb << " x " << nblk);
    Ring r(nb, nblk, 0.5, 40 + nb + nblk);
    Rng rng(1);
    const Vec xs = rng.vec(r.n());
    Vec b = r.dense.mul(xs), x(r.n(), 7.0), w(r.n());
    int ifail = 0;
    pub::dcitsl(r.n(), nb, nblk, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 1, ifail);
    ASSERT_LT(ifail, -1);
    EXPECT_LT(max_abs_diff(b, xs), 1e-8);
    EXPECT_EQ(b, x);
    const int sweeps = ifail;

    // Stored factors, zero start: the same number of sweeps for the same right-hand side.
    b = r.dense.mul(xs);
    pub::dcitsl(r.n(), nb, nblk, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 3, ifail);
    EXPECT_EQ(ifail, sweeps);
    EXPECT_LT(max_abs_diff(b, xs), 1e-8);

    // Start from the previous solution: the second sweep meets the absolute test.
    b = r.dense.mul(xs);
    pub::dcitsl(r.n(), nb, nblk, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 4, ifail);
    EXPECT_EQ(ifail, -2);
    EXPECT_LT(max_abs_diff(b, xs), 1e-8);

    // A new right-hand side with the stored factors.
    const Vec xs2 = rng.vec(r.n());
    b = r.dense.mul(xs2);
    pub::dcitsl(r.n(), nb, nblk, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 3, ifail);
    EXPECT_LT(ifail, 0);
    EXPECT_LT(max_abs_diff(b, xs2), 1e-8);
  }
}

// Without couplings the first sweep is the exact solution and the second changes nothing.
TEST(Dcitsl, NoCouplingConvergesInTwoSweeps) {
  Ring r(3, 4, 0.0, 5);
  BlockTri direct = r.t;
  int info = 0;
  pub::dgtfa(4, 3, direct.t.data(), info);
  Rng rng(2);
  Vec b = rng.vec(r.n()), want = b, x(r.n()), w(r.n());
  pub::dgtsl(4, 3, direct.t.data(), want.data());
  int ifail = 0;
  pub::dcitsl(r.n(), 3, 4, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 1, ifail);
  EXPECT_EQ(ifail, -2);
  EXPECT_EQ(b, want);
}

// Zero right-hand side from a zero start: the relative test can never hold.
TEST(Dcitsl, ZeroRightHandSide) {
  Ring r(2, 3, 0.5, 6);
  Vec b(r.n(), 0.0), x(r.n(), 3.0), w(r.n());
  int ifail = 0;
  pub::dcitsl(r.n(), 2, 3, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 1, ifail);
  EXPECT_EQ(ifail, -2);
  EXPECT_EQ(b, Vec(r.n(), 0.0));
  pub::dcitsl(r.n(), 2, 3, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, 0.0, 37, 3, ifail);
  EXPECT_EQ(ifail, 2);
}

TEST(Dcitsl, NoSweepAllowed) {
  Ring r(2, 3, 0.5, 7);
  const Vec a0 = r.t.t;
  Vec b(r.n(), 1.0), x(r.n(), 3.0), w(r.n(), kNaN);
  int ifail = 0;
  pub::dcitsl(r.n(), 2, 3, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 0, 1, ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(b, Vec(r.n(), 1.0));
  EXPECT_EQ(x, Vec(r.n(), 0.0));
  EXPECT_TRUE(std::isnan(w[0]));                                      // no sweep ran
  EXPECT_NE(std::memcmp(a0.data(), r.t.t.data(), a0.size() * 8), 0);  // but A was factorised
}

// Couplings that dominate: the change grows and the call fails, B keeps the right-hand side.
TEST(Dcitsl, DivergenceIsAFailure) {
  Ring r(2, 4, 40.0, 8);
  Rng rng(3);
  const Vec b0 = rng.vec(r.n());
  Vec b = b0, x(r.n()), w(r.n());
  int ifail = 0;
  pub::dcitsl(r.n(), 2, 4, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 1, ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(b, b0);
}

TEST(Dcitsl, FailedFactorisationAndBadSizes) {
  Ring r(2, 3, 0.5, 9);
  std::fill(r.t.blk(1, 2), r.t.blk(1, 2) + 4, 0.0);
  Vec b(r.n(), 1.0), x(r.n()), w(r.n());
  int ifail = 0;
  pub::dcitsl(r.n(), 2, 3, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, -2, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(b, Vec(r.n(), 1.0));
  for (auto [n, nb, nblk] : {std::tuple{5, 2, 3}, std::tuple{2, 2, 1}, std::tuple{0, 0, 3}}) {
    ifail = 0;
    pub::dcitsl(n, nb, nblk, r.t.t.data(), r.c.data(), b.data(), x.data(), w.data(), kSrtol, kSatol, 500, 1, ifail);
    EXPECT_EQ(ifail, 1) << n << " " << nb << " " << nblk;
  }
}

}  // namespace
