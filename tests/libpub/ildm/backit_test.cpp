// Back-iteration: a linear source loses its fast part in one correction; the failure codes.
#include "ildm/backit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "ildm_fixtures.hpp"

namespace {

using namespace ildmtest;

// Runs pub::backit on small stiff systems whose eigenvalues are known and checks the corrected
// state, the slow dimension, the monitor output and the failure codes. The local backit wrapper
// allocates outputs and workspace, passes the in-out arguments through an Outcome and returns it
// filled. Linear supplies a matrix with two slow and two fast directions, so a state can be judged
// by its coordinates along them. Unit 31 receives the monitor text and has to be closed before
// fort.31 is read. The counters used by counted_linear are shared by its runs and must be reset
// before each one.
struct Outcome {
  int ierr = 0, nslow = 0;
  std::vector<double> y, f, wr, wi;
  Mat dfdy, vr, vl, vs;
};

Outcome backit(int mode, int n, pub::ChemRhs fcn, const std::vector<double>& y0, const std::vector<double>& rpar,
               int nslow = 0, double thr = -1.0e3, int print = 1, int lwork = -1, int luout = 31) {
  Outcome r;
  // ierr works both ways: the print level goes in and the status comes out, so it has to be set
  // before the call.
  r.ierr = print;
  r.nslow = nslow;
  for (auto* v : {&r.y, &r.f, &r.wr, &r.wi}) v->assign(static_cast<std::size_t>(n), 0.0);
  for (auto* m : {&r.dfdy, &r.vr, &r.vl, &r.vs}) m->assign(static_cast<std::size_t>(n * n), 0.0);
  Work w(n);
  // A negative lwork asks for the full size that Work provides; a test passes its own value only
  // to provoke the workspace error.
  if (lwork < 0) lwork = w.lwork();
  pub::backit(mode, n, r.nslow, thr, fcn, y0.data(), r.y.data(), r.f.data(), r.dfdy.data(), n, r.vr.data(), n,
              r.vl.data(), n, r.vs.data(), n, r.wr.data(), r.wi.data(), lwork, w.work.data(), 2000, w.iwork.data(), n,
              w.bwork.data(), rpar.data(), nullptr, r.ierr, luout);
  return r;
}

// Slow eigenvalues -1, -2, fast -1e6, -1e7 behind a similarity s.
struct Linear {
  static constexpr int n = 4;
  // Members are initialised in declaration order, so s has to stand before sinv, which is computed
  // from it.
  Mat s = random_matrix(n, 21, 3.0), sinv = inverse(n, s), a;
  Linear() {
    Mat d(16, 0.0);
    at(d, n, 1, 1) = -1.0;
    at(d, n, 2, 2) = -2.0;
    at(d, n, 3, 3) = -1.0e6;
    at(d, n, 4, 4) = -1.0e7;
    // With a = s * d * s^-1, column k of s is the eigenvector for the k-th diagonal entry of d;
    // columns 1 and 2 are therefore the slow directions.
    a = multiply(n, multiply(n, s, d), sinv);
  }
  // Coordinates of y in the eigenvector basis.
  std::vector<double> coordinates(const std::vector<double>& y) const {
    std::vector<double> c(n, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        c[static_cast<std::size_t>(i - 1)] += at(sinv, n, i, j) * y[static_cast<std::size_t>(j - 1)];
    return c;
  }
};

using Backit = testsupport::InTempDir;

TEST_F(Backit, LinearSourceLosesItsFastPartInOneCorrection) {
  const Linear lin;
  std::vector<double> y0(4, 0.0);
  // Slow coordinates 1 and 0.5, fast ones 0.3 and -0.2.
  const std::vector<double> c0 = {1.0, 0.5, 0.3, -0.2};
  // y0 = s * c0, the inverse of what coordinates() does, so the result can be compared with c0
  // entry by entry.
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      y0[static_cast<std::size_t>(i - 1)] += at(lin.s, 4, i, j) * c0[static_cast<std::size_t>(j - 1)];
  const Outcome r = backit(2, 4, linear_source, y0, lin.a);
  recio::close(31);
  // A successful run is expected to give 1 here, whereas the codes in FailureCodes are negative.
  EXPECT_EQ(r.ierr, 1);
  EXPECT_EQ(r.nslow, 2);
  const auto c = lin.coordinates(r.y);
  // The source is linear, so one Newton step in the fast subspace is exact: 0.3 and -0.2 go to 0
  // while 1 and 0.5 stay.
  EXPECT_NEAR(c[0], 1.0, 1e-9);
  EXPECT_NEAR(c[1], 0.5, 1e-9);
  EXPECT_NEAR(c[2], 0.0, 1e-9);
  EXPECT_NEAR(c[3], 0.0, 1e-9);
  // Two monitor rows: the correction, then one at rounding level.
  const auto l = lines("fort.31");
  const std::regex row(R"( {6}\d \| {4}2 \|.*)");
  std::vector<double> steps;
  // The pattern keeps only numbered monitor rows; the 12 characters from offset 35 hold the step
  // size.
  for (const auto& s : l)
    if (std::regex_match(s, row)) steps.push_back(std::stod(s.substr(35, 12)));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_GT(steps[0], 0.1);
  EXPECT_LT(steps[1], 1e-9);
  EXPECT_EQ(l.front(), " Values before iteration ");
}

TEST_F(Backit, OneAnalysisOrTheSourceAloneLeaveTheStateAndPrintNothing) {
  const Linear lin;
  const std::vector<double> y0 = {1.0, 2.0, 3.0, 4.0};
  const Outcome one = backit(1, 4, linear_source, y0, lin.a);
  EXPECT_EQ(one.ierr, 1);
  EXPECT_EQ(one.y, y0);
  EXPECT_EQ(one.nslow, 2);
  EXPECT_NEAR(one.wr[3], -1.0e7, 1e-3);
  // The slow dimension fixed to n ends after the first analysis even when iterating.
  const Outcome all = backit(2, 4, linear_source, y0, lin.a, 4);
  EXPECT_EQ(all.y, y0);
  const Outcome src = backit(0, 4, linear_source, y0, lin.a);
  EXPECT_EQ(src.y, y0);
  EXPECT_EQ(maxabs(src.dfdy), 0.0);
  // This is row 1 of a times (1, 2, 3, 4). The absolute tolerance of 1e-6 allows for rounding in a
  // matrix with eigenvalues up to 1e7 in size.
  EXPECT_NEAR(src.f[0], at(lin.a, 4, 1, 1) + 2 * at(lin.a, 4, 1, 2) + 3 * at(lin.a, 4, 1, 3) + 4 * at(lin.a, 4, 1, 4),
              1e-6);
  recio::close(31);
  const auto l = lines("fort.31");
  // Only the iterating call writes: values before, the monitor head without rows, values after.
  EXPECT_EQ(l.size(), 7u);
}

int calls = 0;
int fail_call = 0;
void counted_linear(int n, double t, const double* y, double* f, const double* rpar, const int* ipar, int& ifail) {
  ++calls;
  linear_source(n, t, y, f, rpar, ipar, ifail);
  // Calls count from 1 after the increment, so fail_call = 0 never matches and means no failure.
  if (calls == fail_call) ifail = 1;
}

// f = -1e7 * sign(y) * sqrt(|y|): Newton jumps between +y and -y.
void cycling(int, double, const double* y, double* f, const double*, const int*, int& ifail) {
  ifail = 0;
  // At y = 1, f is -1e7 and its slope -5e6, so the Newton step is -2 and lands on -1; from there
  // it returns to 1, and the iteration cannot converge.
  f[0] = -1.0e7 * std::copysign(std::sqrt(std::fabs(y[0])), y[0]);
}

TEST_F(Backit, FailureCodes) {
  const Linear lin;
  const std::vector<double> y0 = {1.0, 2.0, 3.0, 4.0};
  // Two zero eigenvalues with one of them put on the fast side.
  Mat zeros(9, 0.0);
  at(zeros, 3, 3, 3) = -1.0e6;
  struct Case {
    const char* what;
    int want;
    int fail_call, lwork, nslow, n;
  };
  // For n = 4 the smallest workspace is 4*4 + 2*4 = 24, so 23 is refused. A difference Jacobian
  // takes one base evaluation and four perturbed ones, calls 1 to 5: failing call 2 hits the
  // Jacobian, and failing call 6 hits the first evaluation after it.
  const Case cases[] = {
      {"workspace one short", -1, 0, 4 * 4 + 2 * 4 - 1, 0, 4},
      {"Jacobian fails", -2, 2, -1, 0, 4},
      {"source fails after the Jacobian", -3, 6, -1, 0, 4},
      {"zero eigenvalue in the fast block", -6, 0, -1, 1, 3},
  };
  for (const Case& c : cases) {
    calls = 0;
    fail_call = c.fail_call;
    const Outcome r = c.n == 4 ? backit(2, 4, counted_linear, y0, lin.a, c.nslow, -1.0e3, 1, c.lwork)
                               : backit(2, 3, counted_linear, {1.0, 1.0, 1.0}, zeros, c.nslow, -1.0e3, 1, c.lwork);
    EXPECT_EQ(r.ierr, c.want) << c.what;
    // The workspace has to be checked before the source is evaluated even once.
    if (c.want == -1) {
      EXPECT_EQ(calls, 0);
    }
  }
  fail_call = 0;
  const Outcome cyc = backit(2, 1, cycling, {1.0}, {0.0});
  EXPECT_EQ(cyc.ierr, -7);
  recio::close(31);
}

}  // namespace
