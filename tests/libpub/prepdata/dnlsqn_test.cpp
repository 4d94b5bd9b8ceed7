// Damped Gauss-Newton least squares and its QR kernels.
#include "prepdata/dnlsqn.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

// Passed to the models through their void pointer, so each run has its own tally of model calls
// without a global. It counts calls, not points: one call that fills all m values adds one.
struct Count {
  int calls = 0;
};

// The extra pointer is cast without a check, so whoever passes this model must hand over a Count.
// The same holds for exp_model. Each call fills f for all m abscissas.
void line_model(int, const double* x, const double* t, double* f, int m, void* extra) {
  static_cast<Count*>(extra)->calls++;
  for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * t[i];
}

void exp_model(int, const double* x, const double* t, double* f, int m, void* extra) {
  static_cast<Count*>(extra)->calls++;
  for (int i = 0; i < m; ++i) f[i] = x[0] * std::exp(x[1] * t[i]);
}

// What one run leaves behind. The tests compare calls with ierr, so the count is kept next to the
// return code.
struct Fit {
  std::vector<double> x;
  int ierr = 0;
  double eps = 0.0;
  int calls = 0;
};

// Fits with work space of the required size, less the given shortfalls.
Fit run(pub::NlsqnFcn fcn, std::vector<double> x, const std::vector<double>& t, const std::vector<double>& y,
        int print, int itmax = 50, int lrw_short = 0, int liw_short = 0) {
  const int n = static_cast<int>(x.size()), m = static_cast<int>(t.size());
  // Work space length for n parameters and m points. Two parameters and ten points need 20 + 4 +
  // 20 + 50 = 94 doubles; the integer work array needs n.
  const int need = m * n + n * n + 10 * n + 5 * m;
  std::vector<double> rw(static_cast<std::size_t>(need), 0.0);
  std::vector<int> iw(static_cast<std::size_t>(n), 0);
  Count count;
  Fit f;
  f.eps = 1.0e-10;
  // ierr works both ways: it takes the print level in and brings the return code out, so it must
  // be set again before each call.
  f.ierr = print;
  // A shortfall lowers only the length that is declared, while the vectors keep their full size.
  // The fit works on the local copy of x, which is stored in the result afterwards.
  pub::dnlsqn(n, x.data(), fcn, m, t.data(), y.data(), f.eps, itmax, rw.data(), need - lrw_short, iw.data(),
              n - liw_short, f.ierr, 6, &count);
  f.x = x;
  f.calls = count.calls;
  return f;
}

class DnlsqnTest : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    // The base class goes first, because listing.txt is a relative name and has to be opened
    // inside the test's own directory.
    InTempDir::SetUp();
    recio::open(6, "listing.txt");
  }
  void TearDown() override {
    recio::close(6);
    InTempDir::TearDown();
  }
  std::string listing() {
    // Closes unit 6 before reading, so that the text is complete. Call it once the last run of a
    // test is over, as later output would no longer go to this open unit.
    recio::close(6);
    return slurp("listing.txt");
  }
};

const std::vector<double> kT = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST_F(DnlsqnTest, LinearModelTakesSmallThenFullStep) {
  std::vector<double> y;
  for (double t : kT) y.push_back(2.0 + 3.0 * t);
  Fit f = run(line_model, {1.0, 1.0}, kT, y, 0);
  ASSERT_GE(f.ierr, 0);
  // On success the return code is the number of model calls, which the tally confirms
  // independently.
  EXPECT_EQ(f.ierr, f.calls);
  EXPECT_NEAR(f.x[0], 2.0, 1e-9);
  EXPECT_NEAR(f.x[1], 3.0, 1e-9);
  const std::string lst = listing();
  // find gives the first place of each damping factor in the listing, so comparing the two offsets
  // checks that the step of 0.010 was listed before the full step of 1.000.
  const auto small = lst.find("  0.010  ");
  const auto full = lst.find("  1.000  ");
  ASSERT_NE(small, std::string::npos) << lst;
  ASSERT_NE(full, std::string::npos) << lst;
  EXPECT_LT(small, full);
  EXPECT_NE(lst.find("SOLUTION OBTAINED AFTER"), std::string::npos) << lst;
  EXPECT_NE(lst.find("INCOMPATIBILITY FACTOR    :    0.000000"), std::string::npos) << lst;
  EXPECT_NE(lst.find("NUMBER OF COMPONENTS OF MODEL FUNCTION  10"), std::string::npos) << lst;
}

TEST_F(DnlsqnTest, InconsistentDataGiveTheLeastSquaresLine) {
  std::vector<double> y;
  // Even t lie 0.1 above the line and odd t 0.1 below, so no straight line passes through all
  // points and a residual remains at the solution.
  for (double t : kT) y.push_back(1.0 + 0.5 * t + (static_cast<int>(t) % 2 == 0 ? 0.1 : -0.1));
  Fit f = run(line_model, {0.5, 0.2}, kT, y, -1);
  ASSERT_GE(f.ierr, 0);
  // Normal equations of the straight line.
  double st = 0, sy = 0, stt = 0, sty = 0;
  const double m = static_cast<double>(kT.size());
  for (std::size_t i = 0; i < kT.size(); ++i) {
    st += kT[i];
    sy += y[i];
    stt += kT[i] * kT[i];
    sty += kT[i] * y[i];
  }
  // With st = 45 and stt = 285 the denominator is 2850 - 2025 = 825. The alternating offsets shift
  // the slope from 0.5 to about 0.4939 and the intercept from 1 to about 1.0273, so the expected
  // values are not those used to make the data.
  const double slope = (m * sty - st * sy) / (m * stt - st * st);
  const double icpt = (sy - slope * st) / m;
  EXPECT_NEAR(f.x[0], icpt, 1e-8);
  EXPECT_NEAR(f.x[1], slope, 1e-8);
  // Print level -1 leaves the listing empty even after a successful fit.
  EXPECT_EQ(listing(), "");
}

TEST_F(DnlsqnTest, ExponentialModelConverges) {
  std::vector<double> y;
  for (double t : kT) y.push_back(2.0 * std::exp(-0.5 * t));
  Fit f = run(exp_model, {1.0, -0.1}, kT, y, 1);
  ASSERT_GE(f.ierr, 0) << listing();
  EXPECT_NEAR(f.x[0], 2.0, 1e-7);
  EXPECT_NEAR(f.x[1], -0.5, 1e-7);
  EXPECT_LT(f.eps, 1e-6);
}

TEST_F(DnlsqnTest, ReturnCodesForWorkSpaceAndIterations) {
  std::vector<double> y;
  for (double t : kT) y.push_back(2.0 * std::exp(-0.5 * t));
  // Declares 93 of the 94 doubles needed. The zero call count shows that the lengths are checked
  // before the model is evaluated at all.
  Fit shortr = run(exp_model, {1.0, -0.1}, kT, y, 0, 50, 1, 0);
  EXPECT_EQ(shortr.ierr, -9);
  EXPECT_EQ(shortr.calls, 0);
  Fit shorti = run(exp_model, {1.0, -0.1}, kT, y, 0, 50, 0, 1);
  EXPECT_EQ(shorti.ierr, -10);
  EXPECT_EQ(shorti.calls, 0);
  // All three runs share unit 6, so the listing is read only after this last one. One iteration is
  // not enough from this start, which gives -2.
  Fit one = run(exp_model, {1.0, -0.1}, kT, y, 0, 1);
  EXPECT_EQ(one.ierr, -2);
  EXPECT_NE(listing().find("USER-PRESCRIBED TERMINATION AFTER   1 ITERATIONS"), std::string::npos);
}

TEST(DnlsqnKernels, OverdeterminedLeastSquares) {
  // Columns of A (4 x 2) and b; the solution of the normal equations A'A x = A'b.
  std::vector<double> a = {1, 2, 3, 4, 1, -1, 2, 0.5};
  // decomp leaves its factors in a, where solve reads them, so the check below needs the untouched
  // matrix.
  const std::vector<double> a0 = a;
  std::vector<double> b = {1, 0, 2, 1}, d(2), ah(4), v(2), x(2);
  std::array<int, 2> ip{};
  int rank = 2;
  pub::decomp(a.data(), 4, 2, rank, 1.0e16, d.data(), ip.data(), 0, ah.data(), v.data());
  EXPECT_EQ(rank, 2);
  const std::vector<double> b0 = b;
  pub::solve(a.data(), 4, 2, rank, d.data(), ip.data(), 0, ah.data(), v.data(), b.data(), x.data());
  double g11 = 0, g12 = 0, g22 = 0, r1 = 0, r2 = 0;
  for (int i = 0; i < 4; ++i) {
    // The matrix is stored by columns, so a0[4 + i] is row i of the second column. The sums are
    // g11 = 30, g12 = 7, g22 = 6.25, r1 = 11 and r2 = 5.5; with det = 138.5 the solution is about
    // (0.2184, 0.6354).
    g11 += a0[i] * a0[i];
    g12 += a0[i] * a0[4 + i];
    g22 += a0[4 + i] * a0[4 + i];
    r1 += a0[i] * b0[i];
    r2 += a0[4 + i] * b0[i];
  }
  const double det = g11 * g22 - g12 * g12;
  EXPECT_NEAR(x[0], (g22 * r1 - g12 * r2) / det, 1e-12);
  EXPECT_NEAR(x[1], (g11 * r2 - g12 * r1) / det, 1e-12);
}

TEST(DnlsqnKernels, RankDeficiencyGivesTheMinimalNormSolution) {
  // Two equal columns: every x with x1 + x2 = 2 fits best; the shortest is (1, 1).
  std::vector<double> a = {1, 1, 1, 1, 1, 1};
  std::vector<double> b = {1, 2, 3}, d(2), ah(4), v(2), x(2);
  std::array<int, 2> ip{};
  int rank = 2;
  // rank goes in as 2 and comes back as 1, and solve has to get the value returned. The mean of b
  // is 2, hence the sum of 2 for the two unknowns.
  pub::decomp(a.data(), 3, 2, rank, 1.0e10, d.data(), ip.data(), 0, ah.data(), v.data());
  EXPECT_EQ(rank, 1);
  pub::solve(a.data(), 3, 2, rank, d.data(), ip.data(), 0, ah.data(), v.data(), b.data(), x.data());
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 1.0, 1e-12);
}

TEST(DnlsqnKernels, LowerRankKeepsDecompositionAndRightHandSide) {
  // diag(1, 1e-3) with a zero third row: full rank gives (1, 2000); rank 1 drops the weak column.
  std::vector<double> a = {1, 0, 0, 0, 1e-3, 0};
  std::vector<double> b = {1, 2, 3}, d(2), ah(4), v(2), x(2);
  std::array<int, 2> ip{};
  int rank = 2;
  pub::decomp(a.data(), 3, 2, rank, 1.0e16, d.data(), ip.data(), 0, ah.data(), v.data());
  ASSERT_EQ(rank, 2);
  pub::solve(a.data(), 3, 2, rank, d.data(), ip.data(), 0, ah.data(), v.data(), b.data(), x.data());
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 2000.0, 1e-9);
  rank = 1;
  // The argument -1 in place of 0 lowers the rank on the factors already in a, without a fresh
  // matrix. b is not refilled either, so x[0] = 1 also shows that the first solve left it usable.
  pub::decomp(a.data(), 3, 2, rank, 1.0e16, d.data(), ip.data(), -1, ah.data(), v.data());
  pub::solve(a.data(), 3, 2, rank, d.data(), ip.data(), -1, ah.data(), v.data(), b.data(), x.data());
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 0.0, 1e-12);
}

}  // namespace
