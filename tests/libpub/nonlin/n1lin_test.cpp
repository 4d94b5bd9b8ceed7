// Difference Jacobians, scaling and listing routines of the damped Newton method.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "integrators/exint_kernels.hpp"
#include "nonlin/n1lin.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

#include <functional>
#include <thread>

namespace {

using testsupport::slurp;

// A banded test function: F_i = sum_{j=i-ml..i+mu} (i + 2j) x_j + 0.5 x_i^2 + i.
// ipar = {calls, ml, mu, fail at call (0: never), failure code}.
void band_fcn(int n, const double* x, double* f, double*, int* ipar, int& ifail) {
  // The count goes up before the failure test at the end, so the value in ipar[3] is a 1-based
  // call number.
  ipar[0] += 1;
  const int ml = ipar[1], mu = ipar[2];
  for (int i = 1; i <= n; ++i) {
    double s = 0.5 * x[i - 1] * x[i - 1] + i;
    // The column range is clipped at both ends. For n = 7, ml = 1, mu = 2 and row 7 it is 6 to 7
    // instead of 6 to 9, which keeps x within bounds.
    for (int j = std::max(1, i - ml); j <= std::min(n, i + mu); ++j) s += (i + 2.0 * j) * x[j - 1];
    f[i - 1] = s;
  }
  // The flag is written on each call, also with 0 on success. With ipar[3] = 2 and ipar[4] = -7
  // the first call succeeds and the second returns -7.
  ifail = ipar[3] != 0 && ipar[0] == ipar[3] ? ipar[4] : 0;
}

// Exact derivative of band_fcn for an element inside the band: the linear term gives i + 2j, and
// 0.5 x_i^2 adds x_i on the diagonal. It does not test the band itself, so callers must ask just
// for elements within it.
double band_dfdx(int i, int j, const std::vector<double>& x) { return (i + 2.0 * j) + (i == j ? x[i - 1] : 0.0); }

// Every third component is zero and the signs alternate, so the increments meet zero, positive and
// negative components. For n = 6 the values are 0, -1.3, 1.6, 0, 2.2, -2.5. Calling it again gives
// an identical vector, which the tests use as the reference for a restored x.
std::vector<double> start_point(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = (i % 3 == 0 ? 0.0 : 1.0 + 0.3 * i) * (i % 2 ? -1.0 : 1.0);
  return x;
}

// The expected number of evaluations is the smaller of n and ml + mu + 1. Columns that far apart
// share no row of the band, so a single evaluation can perturb them together.
struct BandCase {
  int n, ml, mu, evaluations;
};

TEST(BandJacobian, EqualsAnalyticWithOneEvaluationPerColumnGroup) {
  const BandCase cases[] = {
      {5, 0, 0, 1},   // diagonal: one evaluation perturbs every column
      {7, 1, 2, 4},   // ml + mu + 1 groups
      {9, 1, 1, 3},
      {4, 2, 3, 4},   // more groups than columns: one column each
  };
  for (const BandCase& c : cases) {
    for (bool feedback : {false, true}) {
      // The leading dimension holds ml rows more than the band needs, the room a banded
      // factorisation uses for fill-in.
      const int n = c.n, lda = 2 * c.ml + c.mu + 1;
      // The matrix starts at 7.0, so the unused corners of the band rows pass the later test for
      // 0.0 only if the routine clears them.
      std::vector<double> x = start_point(n), f(n), a(lda * n, 7.0), scal(n, 1.0), fu(n), u(n), w(n);
      std::vector<double> eta(n, 1.0e-6);
      int ipar[5] = {0, c.ml, c.mu, 0, 0};
      int ifail = 0;
      band_fcn(n, x.data(), f.data(), nullptr, ipar, ifail);
      // The evaluation for the base value f also counted, so the counter is reset and then covers
      // the Jacobian alone.
      ipar[0] = 0;
      int count = 0;
      if (feedback) {
        pub::n1jcfb(band_fcn, n, lda, c.ml, x.data(), f.data(), a.data(), scal.data(), eta.data(), 1.0e-12, 1.0e-4,
                    1.0e-6, 0.0, count, fu.data(), u.data(), w.data(), nullptr, ipar, ifail);
      } else {
        pub::n1jacb(band_fcn, n, lda, c.ml, x.data(), f.data(), a.data(), scal.data(), 1.0e-7, 0.0, count,
                    fu.data(), u.data(), w.data(), nullptr, ipar, ifail);
      }
      SCOPED_TRACE(testing::Message() << "n=" << n << " ml=" << c.ml << " mu=" << c.mu << " feedback=" << feedback);
      EXPECT_EQ(ifail, 0);
      EXPECT_EQ(count, c.evaluations);
      EXPECT_EQ(ipar[0], c.evaluations);
      // The comparison is exact. Taking the increment off again could leave a rounding error, so
      // the old component has to be put back as it was.
      EXPECT_EQ(x, start_point(n));
      const int mh = c.ml + c.mu + 1;
      for (int j = 1; j <= n; ++j) {
        for (int r = 1; r <= mh; ++r) {
          // Here the diagonal sits in row mu + 1. With mu = 2 and column 1, row 3 gives i = 1,
          // while row 1 gives i = -1, which is outside the matrix and must hold 0.
          const int i = r + j - c.mu - 1;  // row r holds element (i, j)
          const double got = a[(r - 1) + (j - 1) * lda];
          if (i < 1 || i > n) {
            EXPECT_EQ(got, 0.0) << "outside the matrix at row " << r << " column " << j;
          } else {
            // A one-sided quotient of the square term is off by about half the increment, so the
            // comparison needs a tolerance. Adding 1 to the magnitude keeps it from shrinking to
            // nothing for small derivatives.
            EXPECT_NEAR(got, band_dfdx(i, j, x), 1.0e-5 * (1.0 + std::fabs(band_dfdx(i, j, x))))
                << "(" << i << "," << j << ")";
          }
        }
      }
    }
  }
}

// The band test function without the call count, safe on several threads at once: it fails with
// -5 when x_2 is perturbed and with -9 when x_4 is (ipar[3] != 0).
void shared_band_fcn(int n, const double* x, double* f, double*, int* ipar, int& ifail) {
  // ipar is only read and the reference point is a local copy, so concurrent calls write nothing
  // in common apart from what their caller passes as f and ifail.
  const int ml = ipar[1], mu = ipar[2];
  const std::vector<double> x0 = start_point(n);
  for (int i = 1; i <= n; ++i) {
    double s = 0.5 * x[i - 1] * x[i - 1] + i;
    for (int j = std::max(1, i - ml); j <= std::min(n, i + mu); ++j) s += (i + 2.0 * j) * x[j - 1];
    f[i - 1] = s;
  }
  ifail = 0;
  // With six groups, columns 2 and 4 fall into different ones: 2 goes with 8, and 4 with 10. Both
  // groups fail, with different codes, so the code returned tells which group was reported.
  if (ipar[3] != 0 && x[3] != x0[3]) ifail = -9;
  if (ipar[3] != 0 && x[1] != x0[1]) ifail = -5;
}

// Ignores its argument and offers three parts, fewer than the six column groups of the test, so
// the groups cannot be spread one to a part.
int three_parts(const int*) { return 3; }
// Runs part 0 on the calling thread and each other part on a thread of its own. All threads are
// joined before the return, because they hold a reference to job and work on arrays that belong to
// the caller.
void on_threads(int parts, const std::function<bool(int)>& job) {
  std::vector<std::thread> others;
  for (int part = 1; part < parts; ++part) others.emplace_back([&job, part] { job(part); });
  job(0);
  for (std::thread& t : others) t.join();
}

// The column groups evaluated side by side (a program that offers threads): the same Jacobian and
// work vectors bit for bit, every group once, X as it was; a failure is the first group's in
// order, as one thread reports it.
TEST(BandJacobian, SideBySideAsOneThreadEvaluatesIt) {
  const int n = 11, ml = 2, mu = 3, lda = 2 * ml + mu + 1;
  for (int fails : {0, 1}) {
    // Each run builds its own x, f and ipar, so the two runs share no input that one of them could
    // have changed. It returns the failure code and leaves the matrix, work vectors and count in
    // the arguments.
    auto jacobian = [&](bool side_by_side, std::vector<double>& a, std::vector<double>& fu, std::vector<double>& u,
                        std::vector<double>& w, int& count) {
      std::vector<double> x = start_point(n), f(n), scal(n, 1.0);
      int ipar[5] = {0, ml, mu, 0, 0};
      int ifail = 0;
      shared_band_fcn(n, x.data(), f.data(), nullptr, ipar, ifail);
      // The failure is switched on after the base evaluation, so f is always a valid starting
      // value.
      ipar[3] = fails;
      // The spread setting is a global of the library. It is saved here and put back right after
      // the call, otherwise later tests would also run on threads.
      const pub::ExintSpread before = pub::exint_spread;
      if (side_by_side) pub::exint_spread = {&three_parts, &on_threads};
      pub::n1jacb(shared_band_fcn, n, lda, ml, x.data(), f.data(), a.data(), scal.data(), 1.0e-7, 0.0, count,
                  fu.data(), u.data(), w.data(), nullptr, ipar, ifail);
      pub::exint_spread = before;
      EXPECT_EQ(x, start_point(n));
      return ifail;
    };
    // The second set is copied from the first before either run, so elements that the routine does
    // not write are equal as well and whole arrays can be compared.
    std::vector<double> a1(lda * n, 7.0), fu1(n), u1(n), w1(n), a3 = a1, fu3 = fu1, u3 = u1, w3 = w1;
    int count1 = 0, count3 = 0;
    const int ifail1 = jacobian(false, a1, fu1, u1, w1, count1);
    const int ifail3 = jacobian(true, a3, fu3, u3, w3, count3);
    EXPECT_EQ(ifail1, fails ? -5 : 0);
    EXPECT_EQ(ifail3, ifail1);
    // After a failure just the code and the restored x are compared. The count and the arrays are
    // left out, as groups behind the failing one may or may not have been evaluated.
    if (fails) continue;
    EXPECT_EQ(count3, count1);
    EXPECT_EQ(count1, ml + mu + 1);
    EXPECT_EQ(a3, a1);
    EXPECT_EQ(fu3, fu1);
    EXPECT_EQ(u3, u1);
    EXPECT_EQ(w3, w1);
  }
}

TEST(FullJacobian, EqualsAnalyticWithOneEvaluationPerColumn) {
  const int n = 6;
  for (bool feedback : {false, true}) {
    std::vector<double> x = start_point(n), f(n), a(n * n), scal(n, 1.0), fu(n), eta(n, 1.0e-6);
    int ipar[5] = {0, n, n, 0, 0};  // every entry non-zero
    int ifail = 0;
    band_fcn(n, x.data(), f.data(), nullptr, ipar, ifail);
    ipar[0] = 0;
    int count = 0;
    if (feedback) {
      pub::n1jcf(band_fcn, n, n, x.data(), f.data(), a.data(), scal.data(), eta.data(), 1.0e-12, 1.0e-4, 1.0e-6, 0.0,
                 count, fu.data(), nullptr, ipar, ifail);
    } else {
      pub::n1jac(band_fcn, n, n, x.data(), f.data(), a.data(), scal.data(), 1.0e-7, 0.0, count, fu.data(), nullptr,
                 ipar, ifail);
    }
    EXPECT_EQ(ifail, 0);
    // A full matrix allows no grouping of columns, so both routines need one evaluation for each
    // of the six columns.
    EXPECT_EQ(count, n);
    EXPECT_EQ(x, start_point(n));
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(a[(i - 1) + (j - 1) * n], band_dfdx(i, j, x), 1.0e-5 * std::fabs(band_dfdx(i, j, x)))
            << "feedback=" << feedback << " (" << i << "," << j << ")";
  }
}

// Increments carry the sign of the component; the floor and SCAL set their size.
TEST(FullJacobian, IncrementSizeAndSign) {
  // F(x) = x^2 per component: the one-sided quotient is 2x + u, so the increment u shows.
  auto sq = [](int n, const double* x, double* f, double*, int*, int& ifail) {
    for (int i = 0; i < n; ++i) f[i] = x[i] * x[i];
    ifail = 0;
  };
  const int n = 4;
  std::vector<double> x = {-3.0, 0.0, 2.0, 0.5}, f(n), a(n * n), scal = {1.0, 1.0, 1.0, 8.0}, fu(n);
  for (int i = 0; i < n; ++i) f[i] = x[i] * x[i];
  int count = 0, ifail = 0;
  const double del = 1.0e-3, floor = 4.0;
  // The function uses neither user array, so both are passed as null and simply handed on.
  pub::n1jac(sq, n, n, x.data(), f.data(), a.data(), scal.data(), del, floor, count, fu.data(), nullptr, nullptr,
             ifail);
  // u = sign(max(|x|, floor, scal) * del, x)
  const double u[] = {-4.0e-3, 4.0e-3, 4.0e-3, 8.0e-3};
  for (int k = 0; k < n; ++k) EXPECT_NEAR(a[k + k * n], 2.0 * x[k] + u[k], 1.0e-9) << k;
}

// The feedback strategy adapts each column's increment towards the target change.
TEST(FullJacobian, FeedbackAdaptsIncrements) {
  // F is linear, so the quotient is 1 for any increment apart from rounding. Changes to the
  // increments can then be tested without the derivative moving.
  auto lin = [](int n, const double* x, double* f, double*, int*, int& ifail) {
    for (int i = 0; i < n; ++i) f[i] = 1.0 + x[i];
    ifail = 0;
  };
  const int n = 2;
  std::vector<double> x = {0.0, 0.0}, f = {1.0, 1.0}, a(n * n), scal(n, 1.0), fu(n);
  // Relative change of F by the increment eta is eta; the target 1e-6 over sumd = eta / sqrt(2).
  for (double conv : {0.0, 1.0}) {
    std::vector<double> eta = {1.0e-10, 1.0e-10};
    int count = 0, ifail = 0;
    pub::n1jcf(lin, n, n, x.data(), f.data(), a.data(), scal.data(), eta.data(), 1.0e-9, 1.0e-4, 1.0e-6, conv, count,
               fu.data(), nullptr, nullptr, ifail);
    // Just one of the two components changes, by 1e-10 relative to F = 1, so the root mean square
    // is 1e-10 / sqrt(2), about 7.07e-11. The factor sqrt(1e-6 / 7.07e-11) is about 118.9, which
    // makes the new increment about 1.19e-8.
    const double sumd = 1.0e-10 / std::sqrt(2.0);
    const double want = std::sqrt(1.0e-6 / sumd) * 1.0e-10;
    // The adapted increment is written back to eta whether or not the column is repeated. Two
    // columns cost two evaluations without repeats and four with one repeat each.
    EXPECT_NEAR(eta[0], want, 1.0e-3 * want);
    // Columns are repeated only once the last correction was not small.
    EXPECT_EQ(count, conv < 0.1 ? 2 : 4) << conv;
    EXPECT_NEAR(a[0], 1.0, 1.0e-5);
    EXPECT_NEAR(a[3], 1.0, 1.0e-5);
  }
}

TEST(Jacobians, FailingFunctionReturnsItsCodeAndRestoresX) {
  const int n = 6, ml = 1, mu = 1, lda = 2 * ml + mu + 1;
  for (int routine = 0; routine < 4; ++routine) {
    // The matrix serves the full and the banded routines, so it takes the larger size: here 4 * 6
    // = 24 against 6 * 6 = 36.
    std::vector<double> x = start_point(n), f(n, 1.0), a(lda * n > n * n ? lda * n : n * n), scal(n, 1.0), fu(n),
        u(n), w(n), eta(n, 1.0e-6);
    // The array is rebuilt for each routine, which starts the call counter at 0 again.
    int ipar[5] = {0, ml, mu, 2, -7};  // the second evaluation fails with -7
    int count = 0, ifail = 0;
    switch (routine) {
      case 0:
        pub::n1jac(band_fcn, n, n, x.data(), f.data(), a.data(), scal.data(), 1.0e-7, 0.0, count, fu.data(), nullptr,
                   ipar, ifail);
        break;
      case 1:
        pub::n1jcf(band_fcn, n, n, x.data(), f.data(), a.data(), scal.data(), eta.data(), 1.0e-12, 1.0e-4, 1.0e-6,
                   0.0, count, fu.data(), nullptr, ipar, ifail);
        break;
      case 2:
        pub::n1jacb(band_fcn, n, lda, ml, x.data(), f.data(), a.data(), scal.data(), 1.0e-7, 0.0, count, fu.data(),
                    u.data(), w.data(), nullptr, ipar, ifail);
        break;
      default:
        pub::n1jcfb(band_fcn, n, lda, ml, x.data(), f.data(), a.data(), scal.data(), eta.data(), 1.0e-12, 1.0e-4,
                    1.0e-6, 0.0, count, fu.data(), u.data(), w.data(), nullptr, ipar, ifail);
    }
    EXPECT_EQ(ifail, -7) << routine;
    // The failing evaluation is included in the count, and no further column is tried after it.
    EXPECT_EQ(count, 2) << routine;
    EXPECT_EQ(x, start_point(n)) << routine;
  }
}

TEST(Jacobians, FunctionThatLeavesTheFlagFails) {
  // This function never touches its flag. The caller passes 0 and gets 1 back, so the routine must
  // preset the flag to a failure value before the evaluation; success has to be reported by
  // writing 0.
  auto silent = [](int n, const double* x, double* f, double*, int*, int&) {
    for (int i = 0; i < n; ++i) f[i] = x[i];
  };
  const int n = 3;
  std::vector<double> x = {1.0, 2.0, 3.0}, f = x, a(n * n), scal(n, 1.0), fu(n);
  int count = 0, ifail = 0;
  pub::n1jac(silent, n, n, x.data(), f.data(), a.data(), scal.data(), 1.0e-7, 0.0, count, fu.data(), nullptr, nullptr,
             ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(count, 1);
}

TEST(Scaling, ScalingVector) {
  const double small = 4.94e-32;
  // Each component takes another path. The second gives (2 + 4) / 2 = 3, above its bound 1. The
  // third gives (1 + 0) / 2 = 0.5, below its bound 5. The first and last have nothing above the
  // smallest allowed value and are raised to it.
  std::vector<double> x = {0.0, 2.0, -1.0, 0.0}, xold = {0.0, 4.0, 0.0, 0.0}, xscal = {0.0, 1.0, 5.0, 1.0e-40};
  std::vector<double> scal(4);
  int iopt[50] = {};
  pub::n1scal(4, x.data(), xold.data(), xscal.data(), scal.data(), 0, true, iopt, 0, nullptr);
  EXPECT_EQ(scal[0], small);  // everything zero
  EXPECT_EQ(scal[1], 3.0);    // mean magnitude of x and xold
  EXPECT_EQ(scal[2], 5.0);    // the caller's lower bound
  EXPECT_EQ(scal[3], small);
  // With 1 in place of 0 the caller's vector is taken over unchanged, even the 0.0 and 1e-40 that
  // the first call raised.
  pub::n1scal(4, x.data(), xold.data(), xscal.data(), scal.data(), 1, true, iopt, 0, nullptr);
  EXPECT_EQ(scal, xscal);
}

TEST(Scaling, RowScalingFullAndBand) {
  // Full: rows scaled to largest magnitude 1; a zero row keeps factor 1.
  std::vector<double> a = {2.0, 0.0, -1.0, -4.0, 0.0, 0.5};  // 3 x 2 by columns
  std::vector<double> rows(3);
  pub::n1scrf(3, 2, a.data(), rows.data());
  // Row 1 holds 2 and -4, so its factor is 1/4 and it becomes 0.5 and -1. Row 3 already has
  // magnitude 1 as its largest. The factor 1 for the zero row avoids a division by zero.
  EXPECT_EQ(rows, (std::vector<double>{0.25, 1.0, 1.0}));
  EXPECT_EQ(a, (std::vector<double>{0.5, 0.0, -1.0, -1.0, 0.0, 0.5}));

  // Band: tridiagonal 3 x 3 in factorisation layout (ml = mu = 1, lda = 4, diagonal in row 3).
  const int n = 3, ml = 1, mu = 1, lda = 4;
  const double dense[3][3] = {{4.0, -2.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, -0.5}};
  std::vector<double> ab(lda * n, 99.0);  // fill-in rows and corners must be left alone
  // Maps 1-based (i, j) to band storage, with ml + mu as the offset of the diagonal within a
  // column. Element (1, 2) lies at 1 + 1 + 1 - 2 + 1 * 4 = 5. It is valid only for elements inside
  // the band.
  auto at = [&](int i, int j) -> double& { return ab[(ml + mu + i - j) + (j - 1) * lda]; };
  for (int j = 1; j <= n; ++j)
    for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) at(i, j) = dense[i - 1][j - 1];
  std::vector<double> brows(n);
  pub::n1scrb(n, lda, ml, mu, ab.data(), brows.data());
  EXPECT_EQ(brows, (std::vector<double>{0.25, 1.0, 1.0}));
  EXPECT_EQ(at(1, 1), 1.0);
  EXPECT_EQ(at(1, 2), -0.5);
  EXPECT_EQ(at(3, 3), -0.5);
  EXPECT_EQ(ab[0], 99.0);                // fill-in row
  EXPECT_EQ(ab[1 + 0 * lda], 99.0);      // above the first column
}

TEST(Levels, NormsOfACorrection) {
  std::vector<double> w = {3.0, -4.0}, scal = {2.0, 0.5}, f = {1.0, 7.0}, d(2);
  double conv = 0, sumx = 0, dlevf = -1.0;
  // Here w is the scaled correction. d is w times scal, giving 3 * 2 = 6 and -4 * 0.5 = -2, while
  // conv is the largest |w| and sumx the sum of squares 9 + 16, both taken from w and not from d.
  pub::n1lvls(2, w.data(), scal.data(), f.data(), d.data(), conv, sumx, dlevf, 1, true);
  EXPECT_EQ(d, (std::vector<double>{6.0, -2.0}));
  EXPECT_EQ(conv, 4.0);
  EXPECT_EQ(sumx, 25.0);
  EXPECT_EQ(dlevf, -1.0);  // level of F only at print level 2 and above
  pub::n1lvls(2, w.data(), scal.data(), f.data(), d.data(), conv, sumx, dlevf, 2, false);
  // The level is the root mean square of f: (1 + 49) / 2 = 25, root 5.
  EXPECT_EQ(dlevf, 5.0);
  // Unlike the step above, wnorm divides by the scale: 3 / 2 = 1.5 and -4 / 0.5 = -8, with squares
  // 2.25 and 64.
  EXPECT_DOUBLE_EQ(pub::wnorm(2, w.data(), scal.data()), std::sqrt((2.25 + 64.0) / 2.0));
}

class Listing : public testsupport::InTempDir {};

TEST_F(Listing, IterationAndTrialLines) {
  // The first two calls differ in iteration number: iteration 0 leaves out the factor 0.5,
  // iteration 3 prints it and uses a leading zero, 0.150D-02. The third call passes 3 for the
  // level, which drops the factor again, and true, which adds the frame and heading.
  pub::n1prv1(1.5e-3, 2.5e-1, 0.5, 0, 0, 2, 40, false);
  pub::n1prv1(1.5e-3, 2.5e-1, 0.5, 3, 1, 2, 40, false);
  pub::n1prv1(1.5e-3, 2.5e-1, 0.5, 3, 1, 3, 40, true);
  pub::n1prv2(1.5e-3, 2.5e-1, 0.25, 4, 3, 40, false, "*");
  recio::close(40);
  const std::string stars = "  " + std::string(66, '*') + "\n";
  const std::string sp6(6, ' ');
  const std::string l1 = sp6 + "   0" + "     " + " 1.500D-03" + "      " + " 2.500D-01" + std::string(17, ' ') + " 0\n";
  const std::string l2 =
      sp6 + "   3" + "     " + " 0.150D-02" + "      " + " 0.250D+00" + "      " + "0.50000" + "    " + " 1\n";
  const std::string head = std::string(8, ' ') + "It" + std::string(7, ' ') + "Normf " + std::string(10, ' ') +
                           "Normx " + std::string(20, ' ') + "New\n";
  const std::string l3 = sp6 + "   3" + "     " + " 1.500D-03" + "      " + " 2.500D-01" + std::string(17, ' ') + " 1\n";
  const std::string l4 = sp6 + "   4" + "   " + " 1.5000000D-03" + "  " + "*" + " " + " 2.5000000D-01" + "  " + "0.25000\n";
  // The order is that of the calls. The heading and both star lines come from the third call
  // alone, and the trial line with its marker and extra digits follows after them.
  EXPECT_EQ(slurp("fort.40"), l1 + l2 + stars + head + l3 + stars + l4);
}

TEST_F(Listing, SolutionValuesInBothLayouts) {
  int iopt[50] = {};
  int iwk[50] = {};
  std::vector<double> rwk(60, 0.0);
  iwk[0] = 3;       // iterations
  // The listing prints the level and not this sum: sqrt(8 / 2) = 2 appears as 0.2000000000D+01
  // behind the level of F.
  rwk[17] = 8.0;    // sum of squares of the correction: level sqrt(8/2) = 2
  rwk[18] = 0.125;  // level of F
  const double x[2] = {1.0, -2.0};
  struct Case {
    int layout;     // option word 46
    int last_mode;  // mode of the second call, after the initial data
    int unit;
    const char* expected;
  };
  // In the second layout the names com001 to com004 stand for N + 2 columns: the two components,
  // then Normf and Normx. The closing plot commands repeat once for each of them.
  const Case cases[] = {
      {0, 4, 41,
       "  Start data:\n  N =    2\n\n  Format: iteration-number, (x(i),i=1,...N), Normf , Normx \n\n"
       "  Initial data:\n\n"
       "     3\n"
       "              0.1000000000D+01  -0.2000000000D+01 \n"
       "              0.1250000000D+00   0.2000000000D+01 \n"
       "  Intermediate data:\n\n"
       "  Final data:\n\n"
       "     3\n"
       "              0.1000000000D+01  -0.2000000000D+01 \n"
       "              0.1250000000D+00   0.2000000000D+01 \n"
       "  End data:\n\n"},
      {1, 3, 42,
       "&name com001, com002, com003, com004\n"
       "&def  com001, com002, com003, com004\n"
       "      : X=1, Y=  4\n"
       "&data     3\n"
       "        0.1000000000D+01 -0.2000000000D+01\n"
       "        0.1250000000D+00  0.2000000000D+01\n"
       "&data     3\n"
       "        0.1000000000D+01 -0.2000000000D+01\n"
       "        0.1250000000D+00  0.2000000000D+01\n"
       "&wktype 3111\n&atext x 'iter'\n"
       "&vars = com001\n&atext y 'x  1'\n&run\n"
       "&vars = com002\n&atext y 'x  2'\n&run\n"
       "&vars = com003\n&atext y 'Normf '\n&run\n"
       "&vars = com004\n&atext y 'Normx '\n&run\n"},
      {2, 3, 43, ""},  // no layout
  };
  for (const Case& c : cases) {
    // Option word 46 is counted from 1, so it is element 45 here.
    iopt[45] = c.layout;
    pub::n1sout(2, x, 1, iopt, rwk.data(), 60, iwk, 50, 2, c.unit);
    // The first call writes the header and the initial data, so it has to come before this one,
    // which appends the last data record and the closing lines.
    pub::n1sout(2, x, c.last_mode, iopt, rwk.data(), 60, iwk, 50, 2, c.unit);
    recio::close(c.unit);
    EXPECT_EQ(slurp("fort." + std::to_string(c.unit)), c.expected) << "layout " << c.layout;
  }
}

}  // namespace
