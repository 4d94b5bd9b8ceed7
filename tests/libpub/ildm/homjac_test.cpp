// Difference Jacobian: a linear source in both modes, the restored state, the increments and
// the failures.
#include "ildm/homjac.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ildm_fixtures.hpp"

namespace {

using namespace ildmtest;

// Checks the difference Jacobian pub::homjac against sources whose derivatives are known exactly.
// linear_source receives its matrix through the parameter array, so the result has to reproduce
// kA, or tl*A*tr in the transformed mode. recording_source squares the state, stores the points it
// is asked for in seen and can fail at a chosen call, which makes increments and evaluation order
// visible. seen and fail_at are shared between tests and have to be reset before use.
const Mat kA = {1.0, -2.0, 0.5, 3.0, 4.0, -1.0, 0.0, 2.5, -7.0};

TEST(Homjac, LinearSourceGivesItsMatrixInBothModesAndTheStateBackBitForBit) {
  const int n = 3;
  std::vector<double> y = {0.1, 1.0 / 3.0, 2.0};
  const std::vector<double> y0 = y;
  std::vector<double> f0(3), dfdy(9);
  int ierr = -1;
  pub::homjac(0, linear_source, n, 0.0, y.data(), f0.data(), dfdy.data(), nullptr, nullptr, kA.data(), nullptr, 6,
              ierr);
  EXPECT_EQ(ierr, 0);
  // The comparison is bitwise because adding and then subtracting an increment could leave a
  // rounding error; 1/3 is not exact in binary.
  EXPECT_EQ(std::memcmp(y.data(), y0.data(), 3 * sizeof(double)), 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(dfdy[static_cast<std::size_t>(k)], kA[static_cast<std::size_t>(k)], 1e-7);

  // Mode 1 with identities is mode 0; with transformations tl*A*tr.
  const Mat id = identity(3);
  std::vector<double> f1(3), d1(9);
  pub::homjac(1, linear_source, n, 0.0, y.data(), f1.data(), d1.data(), id.data(), id.data(), kA.data(), nullptr, 6,
              ierr);
  EXPECT_EQ(ierr, 0);
  // Exact equality is intended: multiplying by identities must not add rounding.
  EXPECT_EQ(d1, dfdy);
  EXPECT_EQ(f1, f0);
  const Mat tr = random_matrix(3, 3, 2.0), tl = random_matrix(3, 4, 2.0);
  pub::homjac(1, linear_source, n, 0.0, y.data(), f1.data(), d1.data(), tl.data(), tr.data(), kA.data(), nullptr, 6,
              ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(std::memcmp(y.data(), y0.data(), 3 * sizeof(double)), 0);
  const Mat want = multiply(3, multiply(3, tl, kA), tr);
  for (int k = 0; k < 9; ++k)
    EXPECT_NEAR(d1[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)],
                1e-6 * std::fabs(want[static_cast<std::size_t>(k)]) + 1e-7);
}

std::vector<std::vector<double>> seen;
int fail_at = 0;
void recording_source(int n, double, const double* y, double* f, const double*, const int*, int& ifail) {
  seen.emplace_back(y, y + n);
  // The point is stored before the test, so calls count from 1 and fail_at = 0 never matches.
  ifail = static_cast<int>(seen.size()) == fail_at ? 1 : 0;
  for (int i = 0; i < n; ++i) f[i] = y[i] * y[i];
}

TEST(Homjac, IncrementsFollowTheStateWithAFloor) {
  seen.clear();
  fail_at = 0;
  std::vector<double> y = {0.0, 5.0}, f0(2), dfdy(4);
  int ierr = 0;
  pub::homjac(0, recording_source, 2, 0.0, y.data(), f0.data(), dfdy.data(), nullptr, nullptr, nullptr, nullptr, 6,
              ierr);
  // One evaluation at the base state and one for each of the two columns.
  ASSERT_EQ(seen.size(), 3u);
  // A component of 0 gets the floor 1e-12 as its increment; 5 gets 1e-6 times its own size, 5e-6.
  EXPECT_EQ(seen[1][0], 1.0e-12);
  EXPECT_EQ(seen[2][1], 5.0 + 5.0e-6);
}

using HomjacFiles = testsupport::InTempDir;

TEST_F(HomjacFiles, RefusedModesAndAFailingEvaluation) {
  std::vector<double> y = {1.0, 2.0, 3.0}, f0(3, -1.0), dfdy(9, -1.0);
  int ierr = 0;
  fail_at = 0;
  for (int mode : {-1, 2}) {
    seen.clear();
    pub::homjac(mode, recording_source, 3, 0.0, y.data(), f0.data(), dfdy.data(), nullptr, nullptr, nullptr, nullptr, 6,
                ierr);
    EXPECT_EQ(ierr, 1);
    // A refused mode has to return before the source is called.
    EXPECT_TRUE(seen.empty());
  }
  // Failure on the third column: the first two columns are formed, one line on the unit.
  seen.clear();
  // Call 1 is the base state and calls 2 and 3 form the first two columns, so call 4 fails on
  // column 3.
  fail_at = 4;
  pub::homjac(0, recording_source, 3, 0.0, y.data(), f0.data(), dfdy.data(), nullptr, nullptr, nullptr, nullptr, 31,
              ierr);
  fail_at = 0;
  recio::close(31);
  EXPECT_EQ(ierr, 2);
  // The source is y^2, so the diagonal is 2y: 2 for y = 1 and 4 for y = 2. Entry 8 belongs to
  // column 3 and keeps its initial -1.
  EXPECT_NEAR(dfdy[0], 2.0, 1e-5);
  EXPECT_NEAR(dfdy[4], 4.0, 1e-5);
  EXPECT_EQ(dfdy[8], -1.0);
  EXPECT_EQ(lines("fort.31"), (std::vector<std::string>{" Error detected in RHS evaluation called by HOMJAC "}));
}

}  // namespace
