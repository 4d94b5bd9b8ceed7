// Dense and band direct solvers.
#include "linalg/linpac.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "linsys_fixtures.hpp"

namespace {

using namespace linsys_fixtures;

// Solves through lingl, then through subst with a second right-hand side.
TEST(Lingl, SolvesAndSubstReusesTheFactors) {
  Rng rng(11);
  for (int n : {1, 2, 5, 12}) {
    Dense d = random_dense(n, rng);
    const Vec xs = rng.vec(n), xs2 = rng.vec(n);
    Vec a = d.a, b = d.mul(xs);
    std::vector<int> ipvt(n, -7);
    int ifail = 0;
    pub::lingl(n, a.data(), ipvt.data(), b.data(), ifail);
    ASSERT_EQ(ifail, 0) << n;
    EXPECT_LT(max_abs_diff(b, xs), 1e-10) << n;
    Vec b2 = d.mul(xs2);
    pub::subst(n, a.data(), ipvt.data(), b2.data());
    EXPECT_LT(max_abs_diff(b2, xs2), 1e-10) << n;
    // Same right-hand side again: the same solution to the last bit.
    Vec b3 = d.mul(xs);
    pub::subst(n, a.data(), ipvt.data(), b3.data());
    EXPECT_EQ(b3, b) << n;
  }
}

// The strict lower triangle is the unit lower factor of P*A = L*U (whole rows swapped).
TEST(Lingl, FactorsAreTheLuOfThePermutedMatrix) {
  Rng rng(5);
  const int n = 6;
  Dense d = random_dense(n, rng);
  Vec a = d.a, b(n, 1.0);
  std::vector<int> ipvt(n);
  int ifail = 0;
  pub::lingl(n, a.data(), ipvt.data(), b.data(), ifail);
  ASSERT_EQ(ifail, 0);
  Dense pa = d;
  for (int k = 1; k <= n; ++k) {
    ASSERT_GE(ipvt[k - 1], k);
    for (int j = 1; j <= n; ++j) std::swap(pa(k, j), pa(ipvt[k - 1], j));
  }
  Dense f(n);
  f.a = a;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= std::min(i, j); ++k) s += (k == i ? 1.0 : f(i, k)) * f(k, j);
      EXPECT_NEAR(s, pa(i, j), 1e-12) << i << "," << j;
    }
}

TEST(Lingl, OneByOne) {
  double a = 4.0, b = 2.0;
  int ipvt = 0, ifail = 0;
  pub::lingl(1, &a, &ipvt, &b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(b, 0.5);
  EXPECT_EQ(ipvt, 1);
  a = 0.0;
  b = 2.0;
  pub::lingl(1, &a, &ipvt, &b, ifail);
  EXPECT_EQ(ifail, 1);
}

TEST(Lingl, TieKeepsTheUpperRow) {
  // Column 1 has -3 in row 2 and 3 in row 3: the pivot is row 2.
  Dense d(3);
  d.a = {1, -3, 3, 2, 1, 0, 0, 1, 1};
  Vec b = d.mul({1, 2, 3});
  std::vector<int> ipvt(3);
  int ifail = 0;
  Vec a = d.a;
  pub::lingl(3, a.data(), ipvt.data(), b.data(), ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(ipvt[0], 2);
  EXPECT_LT(max_abs_diff(b, {1, 2, 3}), 1e-14);
}

TEST(Lingl, PermutationMatrixReturnsTransposeTimesB) {
  // P maps e1->e3, e2->e1, e3->e2, e4->e4: column j holds a 1 in row p[j].
  const int p[4] = {3, 1, 2, 4};
  Dense d(4);
  for (int j = 1; j <= 4; ++j) d(p[j - 1], j) = 1.0;
  Vec a = d.a, b = {10, 20, 30, 40};
  std::vector<int> ipvt(4);
  int ifail = 0;
  pub::lingl(4, a.data(), ipvt.data(), b.data(), ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(b, d.tmul({10, 20, 30, 40}));
  Vec b2 = {-1, 5, 7, 9};
  pub::subst(4, a.data(), ipvt.data(), b2.data());
  EXPECT_EQ(b2, d.tmul({-1, 5, 7, 9}));
}

// Singular only at the last step; a non-positive order is rejected.
TEST(Lingl, ZeroPivotAtLastStepAndBadOrder) {
  // Columns (1,2,4), (3,1,2) and their sum: the third pivot comes out exactly zero.
  Dense d(3);
  d.a = {1, 2, 4, 3, 1, 2, 4, 3, 6};
  Vec a = d.a, b(3, 1.0);
  std::vector<int> ipvt(3);
  int ifail = 0;
  pub::lingl(3, a.data(), ipvt.data(), b.data(), ifail);
  EXPECT_EQ(ifail, 1);

  a = d.a;
  int info = -5;
  pub::dgefa(a.data(), 3, 3, ipvt.data(), info);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(ipvt[2], 3);

  ifail = 0;
  pub::lingl(0, a.data(), ipvt.data(), b.data(), ifail);
  EXPECT_EQ(ifail, 1);
}

TEST(Dgefa, SolvesPlainAndTransposed) {
  Rng rng(3);
  for (int n : {1, 3, 9}) {
    const int lda = n + 2;  // leading dimension larger than the order
    Dense d = random_dense(n, rng);
    Vec a(static_cast<std::size_t>(lda) * n, kNaN);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) a[(i - 1) + static_cast<std::size_t>(j - 1) * lda] = d(i, j);
    std::vector<int> ipvt(n);
    int info = -1;
    pub::dgefa(a.data(), lda, n, ipvt.data(), info);
    ASSERT_EQ(info, 0);
    EXPECT_EQ(ipvt[n - 1], n);
    const Vec xs = rng.vec(n);
    Vec b = d.mul(xs);
    pub::dgesl(a.data(), lda, n, ipvt.data(), b.data(), 0);
    EXPECT_LT(max_abs_diff(b, xs), 1e-11) << n;
    Vec bt = d.tmul(xs);
    pub::dgesl(a.data(), lda, n, ipvt.data(), bt.data(), 7);
    EXPECT_LT(max_abs_diff(bt, xs), 1e-11) << n;
  }
}

TEST(Dgefa, TwoZeroPivotColumnsGiveTheLaterOne) {
  // Columns 2 and 4 are zero.
  Dense d(4);
  d.a = {2, 1, 0, 1, 0, 0, 0, 0, 1, 3, 1, 0, 0, 0, 0, 0};
  Vec a = d.a;
  std::vector<int> ipvt(4);
  int info = 0;
  pub::dgefa(a.data(), 4, 4, ipvt.data(), info);
  EXPECT_EQ(info, 4);
  d.a = {2, 1, 0, 1, 0, 0, 0, 0, 1, 3, 1, 0, 1, 1, 1, 5};
  a = d.a;
  pub::dgefa(a.data(), 4, 4, ipvt.data(), info);
  EXPECT_EQ(info, 2);
}

TEST(Dgefa, RejectsSizesOutsideTheArray) {
  std::vector<double> a(4, 1.0);
  std::vector<int> ipvt(2, -9);
  int info = 0;
  pub::dgefa(a.data(), 2, 0, ipvt.data(), info);
  EXPECT_EQ(info, 1);
  pub::dgefa(a.data(), 1, 2, ipvt.data(), info);
  EXPECT_EQ(info, 3);
  EXPECT_EQ(ipvt[0], -9);
  EXPECT_EQ(a, std::vector<double>(4, 1.0));
}

struct BandCase {
  int n, ml, mu;
};

class Band : public ::testing::TestWithParam<BandCase> {};

// A band solver (dgbsl or dgbsl_loops) with its factors.
using BandSolve = void (*)(const double*, int, int, int, int, const int*, double*, int);

// Both solves of band factors of d (job 0: A x = b, job 1: A^T x = b) against the known solution.
void expect_band_solves(BandSolve solve, const Vec& abd, int lda, const BandCase& c, const std::vector<int>& ipvt,
                        const Dense& d, const Vec& xs) {
  for (int job : {0, 1}) {
    Vec b = job == 0 ? d.mul(xs) : d.tmul(xs);
    solve(abd.data(), lda, c.n, c.ml, c.mu, ipvt.data(), b.data(), job);
    EXPECT_LT(max_abs_diff(b, xs), 1e-10) << "job " << job;
  }
}

// Band factorisation and both solves against the known solution; the fill-in rows hold NaN
// on entry, and widths reaching past the order are served too.
TEST_P(Band, SolvesPlainAndTransposed) {
  const BandCase c = GetParam();
  Rng rng(100 + c.n + 7 * c.ml + 13 * c.mu);
  Dense d = random_band(c.n, c.ml, c.mu, rng);
  Vec abd = to_band(d, c.ml, c.mu);
  const int lda = 2 * c.ml + c.mu + 1;
  std::vector<int> ipvt(c.n);
  int info = -1;
  pub::dgbfa(abd.data(), lda, c.n, c.ml, c.mu, ipvt.data(), info);
  ASSERT_EQ(info, 0);
  EXPECT_EQ(ipvt[c.n - 1], c.n);
  for (int k = 1; k <= c.n; ++k) {
    EXPECT_GE(ipvt[k - 1], k);
    EXPECT_LE(ipvt[k - 1], std::min(c.n, k + c.ml));
  }
  const Vec xs = rng.vec(c.n);
  expect_band_solves(pub::dgbsl, abd, lda, c, ipvt, d, xs);

  // The determinant agrees with that of the dense factorisation.
  Vec a = d.a;
  std::vector<int> ip(c.n);
  pub::dgefa(a.data(), c.n, c.n, ip.data(), info);
  double dd[2], db[2];
  Vec w(c.n);
  pub::dgedi(a.data(), c.n, c.n, ip.data(), dd, w.data(), 10);
  pub::dgbdi(abd.data(), lda, c.n, c.ml, c.mu, ipvt.data(), db);
  EXPECT_EQ(db[1], dd[1]);
  EXPECT_NEAR(db[0], dd[0], 1e-12 * std::fabs(dd[0]));

  // With their vector operations as loops: the same pivots, the factors and solutions to rounding.
  Vec loops = to_band(d, c.ml, c.mu);
  std::vector<int> lp(c.n);
  pub::dgbfa_loops(loops.data(), lda, c.n, c.ml, c.mu, lp.data(), info);
  ASSERT_EQ(info, 0);
  EXPECT_EQ(lp, ipvt);
  for (int j = 0; j < c.n; ++j) {
    for (int r = c.ml; r < lda; ++r) {  // the factors' rows of each column (the fill-in rows above)
      const std::size_t at = static_cast<std::size_t>(r + j * lda);
      EXPECT_NEAR(loops[at], abd[at], 1e-12 * (1.0 + std::fabs(abd[at]))) << r << " " << j;
    }
  }
  expect_band_solves(pub::dgbsl_loops, loops, lda, c, lp, d, xs);
}

INSTANTIATE_TEST_SUITE_P(Widths, Band,
                         ::testing::Values(BandCase{8, 2, 3}, BandCase{8, 0, 2}, BandCase{8, 3, 0}, BandCase{1, 0, 0},
                                           BandCase{5, 0, 0}, BandCase{3, 1, 2}, BandCase{4, 2, 3}, BandCase{3, 4, 5},
                                           BandCase{30, 5, 4}));

TEST(Dgbfa, ZeroPivotAndBadSizes) {
  // Tridiagonal with a zero second column: the second pivot is zero.
  Dense d(3);
  d(1, 1) = 1;
  d(3, 3) = 2;
  d(2, 3) = 1;
  Vec abd = to_band(d, 1, 1);
  std::vector<int> ipvt(3);
  int info = 0;
  Vec loops = abd;
  pub::dgbfa(abd.data(), 4, 3, 1, 1, ipvt.data(), info);
  EXPECT_EQ(info, 2);
  std::vector<int> lp(3);
  pub::dgbfa_loops(loops.data(), 4, 3, 1, 1, lp.data(), info);
  EXPECT_EQ(info, 2);
  EXPECT_EQ(lp, ipvt);

  Vec before = abd;
  pub::dgbfa(abd.data(), 3, 3, 1, 1, ipvt.data(), info);  // LDA below 2*ML+MU+1
  EXPECT_EQ(info, 4);
  pub::dgbfa(abd.data(), 4, 3, -1, 1, ipvt.data(), info);
  EXPECT_EQ(info, 4);
  pub::dgbfa(abd.data(), 4, 0, 1, 1, ipvt.data(), info);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(std::memcmp(abd.data(), before.data(), abd.size() * sizeof(double)), 0);
}

// Determinant of a matrix with known value, sign included, and the inverse.
TEST(Dgedi, DeterminantAndInverse) {
  // det = -(2 * 3e-5 * 5) = -3e-4 (one interchange of rows 1 and 2 makes it upper triangular)
  Dense d(3);
  d.a = {0, 2, 0, 3e-5, 7, 0, 1, 1, 5};
  Vec a = d.a, work(3);
  std::vector<int> ipvt(3);
  int info = 0;
  pub::dgefa(a.data(), 3, 3, ipvt.data(), info);
  ASSERT_EQ(info, 0);
  const Vec factors = a;
  double det[2] = {99, 99};
  pub::dgedi(a.data(), 3, 3, ipvt.data(), det, work.data(), 10);
  EXPECT_EQ(a, factors);
  EXPECT_NEAR(det[0], -3.0, 1e-12);
  EXPECT_EQ(det[1], -4.0);

  pub::dgedi(a.data(), 3, 3, ipvt.data(), det, work.data(), 11);
  EXPECT_NEAR(det[0], -3.0, 1e-12);
  EXPECT_EQ(det[1], -4.0);
  Dense inv(3);
  inv.a = a;
  for (int j = 1; j <= 3; ++j) {
    Vec e(3, 0.0);
    e[j - 1] = 1.0;
    Vec col = d.mul({inv(1, j), inv(2, j), inv(3, j)});
    EXPECT_LT(max_abs_diff(col, e), 1e-10) << j;
  }
}

TEST(Dgedi, ZeroDeterminantAndLargeScale) {
  // Singular: the determinant is exactly zero with exponent 0.
  Vec a = {1, 2, 2, 4}, work(2);
  std::vector<int> ipvt(2);
  int info = 0;
  pub::dgefa(a.data(), 2, 2, ipvt.data(), info);
  EXPECT_EQ(info, 2);
  double det[2];
  pub::dgedi(a.data(), 2, 2, ipvt.data(), det, work.data(), 10);
  EXPECT_EQ(det[0], 0.0);
  EXPECT_EQ(det[1], 0.0);
  // diag(4e150, 5e160): 2e311 overflows a double but not the scaled form.
  a = {4e150, 0, 0, 5e160};
  pub::dgefa(a.data(), 2, 2, ipvt.data(), info);
  pub::dgedi(a.data(), 2, 2, ipvt.data(), det, work.data(), 10);
  EXPECT_NEAR(det[0], 2.0, 1e-12);
  EXPECT_EQ(det[1], 311.0);
}

TEST(Dgeinv, InverseInPlaceAndSingular) {
  Rng rng(8);
  const int n = 5;
  Dense d = random_dense(n, rng, 2.0);
  Vec a = d.a, work(n);
  std::vector<int> ipvt(n);
  int info = -1;
  pub::dgeinv(n, a.data(), work.data(), ipvt.data(), info);
  ASSERT_EQ(info, 0);
  Dense inv(n);
  inv.a = a;
  for (int j = 1; j <= n; ++j) {
    Vec col(n);
    for (int i = 1; i <= n; ++i) col[i - 1] = inv(i, j);
    Vec e(n, 0.0);
    e[j - 1] = 1.0;
    EXPECT_LT(max_abs_diff(d.mul(col), e), 1e-12);
  }

  Vec s = {1, 2, 2, 4}, f = s;
  std::vector<int> ip(2);
  pub::dgefa(f.data(), 2, 2, ip.data(), info);
  pub::dgeinv(2, s.data(), work.data(), ipvt.data(), info);
  EXPECT_GT(info, 0);
  EXPECT_EQ(s, f);
}

TEST(Dgeco, ConditionEstimate) {
  std::vector<int> ipvt(4);
  Vec z(4);
  double rcond = -1.0;
  // Identity: exactly 1.
  Vec eye = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  pub::dgeco(eye.data(), 4, 4, ipvt.data(), rcond, z.data());
  EXPECT_EQ(rcond, 1.0);
  // Diagonal with one tiny entry: 1 / (2 * 1e6) to a few digits.
  Vec a = {1, 0, 0, 0, 0, 1e-6, 0, 0, 0, 0, 2, 0, 0, 0, 0, -0.5};
  pub::dgeco(a.data(), 4, 4, ipvt.data(), rcond, z.data());
  EXPECT_NEAR(rcond, 5e-7, 5e-12);
  // The factors are those of dgefa.
  Vec a2 = {1, 0, 0, 0, 0, 1e-6, 0, 0, 0, 0, 2, 0, 0, 0, 0, -0.5};
  int info;
  std::vector<int> ip2(4);
  pub::dgefa(a2.data(), 4, 4, ip2.data(), info);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(ipvt, ip2);
  // Zero matrix: RCOND = 0.
  Vec zero(16, 0.0);
  pub::dgeco(zero.data(), 4, 4, ipvt.data(), rcond, z.data());
  EXPECT_EQ(rcond, 0.0);

  // General matrices: the estimate lies between the true value and a small multiple of it.
  Rng rng(21);
  for (int n : {3, 6, 10}) {
    Dense d = random_dense(n, rng);
    Vec f = d.a, inv = d.a, w(n), zz(n);
    std::vector<int> ip(n);
    pub::dgeco(f.data(), n, n, ip.data(), rcond, zz.data());
    pub::dgeinv(n, inv.data(), w.data(), ip.data(), info);
    ASSERT_EQ(info, 0);
    auto norm1 = [n](const Vec& m) {
      double best = 0.0;
      for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += std::fabs(m[i + static_cast<std::size_t>(j) * n]);
        best = std::max(best, s);
      }
      return best;
    };
    const double truth = 1.0 / (norm1(d.a) * norm1(inv));
    EXPECT_GE(rcond, truth * (1 - 1e-12)) << n;
    EXPECT_LE(rcond, 10.0 * truth) << n;
  }
}

}  // namespace
