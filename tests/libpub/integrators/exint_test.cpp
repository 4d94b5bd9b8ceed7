// The extrapolation integrator through its entry: accuracy on problems with known solutions,
// the calling protocol, the step bound, Jacobian reuse, error codes and their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "exint_driver.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using exint_test::Driver;
using exint_test::left_identity;


// y' = -y
void right_decay(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
                 int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  f[0] = -y[0];
}


// The first argument is not the number of unknowns: singular-pencil tests further down pass 1 with
// two start values. Without an end time the run ends at t = 1, which the first test relies on.
Driver decay() { return exint_test::problem(1, right_decay, {1.0}); }

TEST(ExintIntegration, DecayWithinTolerance) {
  for (double rtol : {1.0e-4, 1.0e-6, 1.0e-8}) {
    SCOPED_TRACE(rtol);
    Driver d = decay();
    d.rtol = rtol;
    EXPECT_EQ(d.integrate(), 0);
    EXPECT_EQ(d.t, 1.0);
    // The bound is relative to the exact value: for rtol = 1e-4 it is 20 * 1e-4 * 0.368, about
    // 7.4e-4. The derivative below gets a looser, absolute bound.
    EXPECT_NEAR(d.y[0], std::exp(-1.0), 20.0 * rtol * std::exp(-1.0));
    EXPECT_NEAR(d.yp[0], -std::exp(-1.0), 100.0 * rtol);
    EXPECT_EQ(d.io(8), d.calls);  // one accepted step per call
  }
}

// At t = 2 the second expected value, e^-4, is the square of the first, e^-2. Both share one
// absolute bound, so the smaller component is checked less strictly relative to its size.
TEST(ExintIntegration, IndexOneDaeWithinTolerance) {
  for (double rtol : {1.0e-4, 1.0e-7}) {
    SCOPED_TRACE(rtol);
    Driver d = exint_test::index1_dae(2.0);
    d.rtol = rtol;
    EXPECT_EQ(d.integrate(), 0);
    EXPECT_EQ(d.t, 2.0);
    EXPECT_NEAR(d.y[0], std::exp(-2.0), 20.0 * rtol);
    EXPECT_NEAR(d.y[1], std::exp(-4.0), 20.0 * rtol);
  }
}

// (1 + y_i^2/20) * y_i' = -y_i * (1 + y_i^2/20) * (i + 2)/2: B varies with the state, and
// y_i = y_i(0) e^{-(i+2)t/2}.
void right_varying_b(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                     double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)nzv, (void)t, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  for (int i = 0; i < n; ++i) {
    const double b = 1.0 + 0.05 * y[i] * y[i];
    // The factor b stands on both sides of the equation and cancels, so the exact solution stays a
    // plain exponential although B moves with y. The decay rates for i = 0..3 are 1, 1.5, 2 and
    // 2.5.
    f[i] = -y[i] * b * (i + 2) / 2.0;
    bv[i] = b;
    // Row and column numbers count from 1, so entry i describes the diagonal element (i+1, i+1).
    // One entry is written per unknown, hence nzv must equal n in the test.
    ir[i] = ic[i] = i + 1;
  }
}

class ExintVaryingB : public testsupport::InTempDir {};

// (1 + y^2) * y' = -y * (1 + y^2): B changes by a factor of five over the run, y = y(0) e^{-t}.
void right_strong_b(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                    double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)t, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  // From y = 2 the factor starts at 1 + 4 = 5 and falls to about 1.07 at t = 2, where y = 2e^-2 =
  // 0.27.
  const double b = 1.0 + y[0] * y[0];
  f[0] = -y[0] * b;
  bv[0] = b;
  ir[0] = ic[0] = 1;
}

// The Jacobian-reuse test evaluates B at the end of the first column; the later columns must
// still use B of the step start, or the extrapolation tableau mixes two matrices.
TEST(ExintStrongB, AccuracyAndStepCountLikeConstantB) {
  for (double rtol : {1.0e-4, 1.0e-6}) {
    SCOPED_TRACE(rtol);
    Driver d;
    d.n = 1;
    d.nzv = 1;
    d.right = right_strong_b;
    d.y = {2.0};
    d.tend = 2.0;
    d.rtol = rtol;
    EXPECT_EQ(d.integrate(), 0);
    EXPECT_EQ(d.t, 2.0);
    EXPECT_NEAR(d.y[0], 2.0 * std::exp(-2.0), 20.0 * rtol * 2.0 * std::exp(-2.0));
    // Each call makes one accepted step, so this bounds the step count. Accuracy alone could still
    // be reached with many tiny steps; the bound makes a tableau that converges badly show up.
    EXPECT_LT(d.calls, 40);
  }
}

TEST_F(ExintVaryingB, CorrectedSubStepsKeepTheAccuracy) {
  struct Case {
    int type, s4, s5;
  };
  // Three matrix structures for the same diagonal problem: dense, a band with one diagonal on
  // either side, and two blocks of order 2. Each must be able to hold the four diagonal entries of
  // B.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 2}}) {
    SCOPED_TRACE(c.type);
    Driver d;
    d.n = 4;
    d.nzv = 4;
    d.right = right_varying_b;
    d.y = {2.0, 1.5, -3.0, 0.5};
    const std::vector<double> y0 = d.y;
    d.io(3) = c.type;
    d.io(4) = c.s4;
    d.io(5) = c.s5;
    d.rtol = 1.0e-5;
    d.tend = 1.5;
    // Level 4 switches on the detailed listing that is searched below. A successful run leaves
    // this value in place, so the expected return code is 4 and not 0.
    d.io(7) = 4;
    std::remove("listing.txt");
    recio::open(6, "listing.txt");
    const int code = d.integrate();
    recio::close(6);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(d.t, 1.5);
    for (int i = 0; i < 4; ++i) {
      // At t = 1.5 the exponents are -1.5, -2.25, -3 and -3.75. The tolerance is scaled by the
      // start value, not by the much smaller final one.
      const double exact = y0[i] * std::exp(-(i + 2) / 2.0 * 1.5);
      EXPECT_NEAR(d.y[i], exact, 30.0 * d.rtol * std::fabs(y0[i])) << i;
    }
    const std::string out = testsupport::slurp("listing.txt");
    // Shows that the iteration for the sub-steps really ran; otherwise the accuracy checks above
    // would say nothing about corrected sub-steps.
    EXPECT_NE(out.find("     FOR K=1: ITER="), std::string::npos);
  }
}

}  // namespace

namespace {

// RIGHT routines whose failures and B entries the tests steer.
struct Steer {
  // The defaults switch every failure off: no test time exceeds 1e300, and a fail_time of -1 is
  // not met by runs that start at t = 0.
  double fail_after = 1e300;   // evaluations at t > fail_after report failure
  int fail_calls = 1 << 30;    // number of such failures before RIGHT recovers
  bool fail_start = false;     // the very first evaluation fails
  bool fail_jacobian = false;  // evaluations for difference quotients fail
  double fail_time = -1.0;     // ordinary evaluations at exactly this time fail ...
  int skip = 0;                // ... except the next `skip` of them
  int calls = 0;
};
// Shared between a test and the callback. steered() resets it, so a test must set its fields after
// calling steered(), or the settings are lost.
Steer g_steer;

void right_steered(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                   double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)iwn;
  Steer& s = g_steer;
  // Counts evaluations of either kind, including those for difference quotients. fail_start
  // compares this with 1, so the increment must come first.
  ++s.calls;
  f[0] = -y[0];
  // On entry ifcn tells the purpose of the evaluation, 0 for an ordinary one and 1 for a
  // difference quotient; on return 9 reports failure.
  if (s.fail_start && s.calls == 1) ifcn = 9;
  if (s.fail_jacobian && ifcn == 1) ifcn = 9;
  // The comparison is exact, so fail_time has to be computed with the same arithmetic as the
  // integrator's own time. Because ifcn must still be 0, an evaluation already failed above does
  // not use up a skip.
  if (t == s.fail_time && ifcn == 0) {
    if (s.skip > 0) {
      --s.skip;
    } else {
      ifcn = 9;
    }
  }
  // This case does not look at ifcn, so difference quotients at later times also fail and use up
  // fail_calls.
  if (t > s.fail_after && s.fail_calls > 0) {
    --s.fail_calls;
    ifcn = 9;
  }
}

Driver steered() {
  g_steer = Steer{};
  Driver d = decay();
  d.right = right_steered;
  return d;
}

// Work space of a problem as the layout tables give it.
int min_rw(int n, int nzc, int nzv, int npar, int km, int litm, int ljac) {
  // With sensitivities each of the npar parameters adds another n components, so the extended
  // vector has n * (npar + 1) entries. For n = 3 and npar = 2 that is 9.
  const int next = n * (npar + 1);
  // For the scalar decay problem with km = 5 the sum is 1 + 1 + 1 + 2 + 5 + 5 + 50 + 5 + 3 + 7 =
  // 80, the number printed in the work-space box below. The max(1, ...) terms keep one place for
  // an empty array.
  return litm + ljac + std::max(1, nzc) + 2 * std::max(1, nzv) + km * next + km * n + 2 * km * km + km + 3 * next +
         7 * n;
}
int min_iw(int n, int nzc, int nzv, int npar, int km) {
  // Scalar decay with km = 5 gives 2 + 15 - 1 + 2 + 2 + 1 = 21 integers, again the number printed
  // in the work-space box.
  return 2 * n + 3 * km - 1 + 2 * std::max(1, nzc) + 2 * std::max(1, nzv) + std::max(1, npar);
}

const char* const kCodeLine = "\n  ### ERROR CODE FROM EXINT :%3d ###\n\n";
// The code fills a field of width three, so -8 is printed with a leading blank and -11 without
// one.
std::string code_line(int code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, kCodeLine, code);
  return buf;
}

class ExintEntryListing : public testsupport::InTempDir {
 protected:
  // Makes one call with unit 6 directed to a file and returns just what that call wrote. The unit
  // is closed before the file is read, so that the output is complete. Mode 0 starts a new
  // integration.
  std::string run(Driver& d, int mode = 0) {
    std::remove("listing.txt");
    recio::open(6, "listing.txt");
    d.call(mode);
    recio::close(6);
    return testsupport::slurp("listing.txt");
  }
};

TEST_F(ExintEntryListing, WorkSpaceOneShortIsRefused) {
  Driver d = decay();
  // The 5 is the number of tableau columns kept, one more than the highest column 4 that the
  // header prints. The two ones are the lengths of the 1 x 1 matrices.
  const int need = min_rw(1, 1, 0, 0, 5, 1, 1);
  d.rw.assign(need - 1, 0.0);
  EXPECT_EQ(run(d), "  +++++ REAL WORK-SPACE EXHAUSTED +++++\n"
                    "  GIVEN SPACE:      " + std::to_string(need - 1) + "     NEEDED SPACE:      " +
                        std::to_string(need) + "\n" + code_line(-8));
  EXPECT_EQ(d.io(7), -8);
  // A refused call must leave time and state as the caller passed them.
  EXPECT_EQ(d.t, 0.0);
  EXPECT_EQ(d.y[0], 1.0);

  Driver e = decay();
  const int ineed = min_iw(1, 1, 0, 0, 5);
  e.iw.assign(ineed - 1, 0);
  e.rw.assign(need - 1, 0.0);
  // With both arrays one place short, the two complaints appear in one call, integer space first,
  // followed by a single code line. A caller can thus correct both lengths at once.
  EXPECT_EQ(run(e), "  +++++ INTEGER WORK-SPACE EXHAUSTED +++++\n"
                    "  GIVEN SPACE:      " + std::to_string(ineed - 1) + "     NEEDED SPACE:      " +
                        std::to_string(ineed) + "\n"
                    "  +++++ REAL WORK-SPACE EXHAUSTED +++++\n"
                    "  GIVEN SPACE:      " + std::to_string(need - 1) + "     NEEDED SPACE:      " +
                        std::to_string(need) + "\n" + code_line(-8));
}

TEST_F(ExintEntryListing, ExactWorkSpaceIsEnough) {
  Driver d = decay();
  d.rw.assign(min_rw(1, 1, 0, 0, 5, 1, 1), 0.0);
  d.iw.assign(min_iw(1, 1, 0, 0, 5), 0);
  EXPECT_EQ(run(d), "");
  EXPECT_EQ(d.io(7), 0);
  EXPECT_GT(d.t, 0.0);
  // Nothing may be left over either: if the integrator needed less than min_rw or min_iw says,
  // these remainders would be positive.
  EXPECT_EQ(pub::exint_state().leftrw, 0);
  EXPECT_EQ(pub::exint_state().leftiw, 0);
}

TEST_F(ExintEntryListing, VanishingBIsRefusedBeforeTheWorkSpaceCheck) {
  Driver d = decay();
  d.nzc = 0;
  // Far too short on purpose. If the work space were checked first, its message would appear in
  // the listing and the code would be -8.
  d.rw.assign(1, 0.0);
  EXPECT_EQ(run(d), "  PROBLEM IS AN ALGEBRAIC EQUATION, EXINT NOT SUITABLE\n\n" + code_line(-9));
  EXPECT_EQ(d.io(7), -9);
}

TEST_F(ExintEntryListing, SensitivitiesOnlyForDenseAndBand) {
  Driver d = decay();
  d.io(20) = 1;
  d.io(3) = 2;
  d.io(4) = 1;
  d.io(5) = 1;
  // One parameter doubles the vector: the state 1.0 is followed by its derivative with respect to
  // the parameter, which starts at 0.
  d.y = {1.0, 0.0};
  EXPECT_EQ(run(d), "  SUBROUTINE RHSVG NOT YET DESIGNED TO HANDEL OTHER \n"
                    "  THAN DENSE MATRIX                                 \n\n" +
                        code_line(-11));
  EXPECT_EQ(d.io(7), -11);
  for (int type : {0, 1}) {
    Driver e = decay();
    e.io(20) = 1;
    e.io(3) = type;
    e.y = {1.0, 0.0};
    EXPECT_EQ(run(e), "");
    EXPECT_EQ(e.io(7), 0);
  }
}

TEST_F(ExintEntryListing, FailedStartValues) {
  Driver d = steered();
  g_steer.fail_start = true;
  d.tend = 0.5;
  d.hmax = 7.0;
  d.h = 0.1;
  EXPECT_EQ(run(d), "  Initial values lead to error in user  supplied subroutine FCN\n" + code_line(-11));
  EXPECT_EQ(d.io(7), -11);
  EXPECT_EQ(d.t, 0.0);
  EXPECT_EQ(d.y[0], 1.0);
  EXPECT_EQ(d.h, 0.1);
  // The bound is already cut from 7 to the interval length 0.5 when the first evaluation fails,
  // whereas the proposed step h comes back unchanged.
  EXPECT_EQ(d.hmax, 0.5);
}

TEST_F(ExintEntryListing, FailedJacobian) {
  Driver d = steered();
  // Only evaluations entered with ifcn = 1 fail, so the one at the start point succeeds and the
  // error arises in the difference quotients.
  g_steer.fail_jacobian = true;
  EXPECT_EQ(run(d), "  Values lead to error in user  supplied subroutine FCN during computation  of the Jacobian\n" +
                        code_line(-11));
  EXPECT_EQ(d.io(7), -11);
  EXPECT_EQ(d.t, 0.0);
}

TEST_F(ExintEntryListing, FailedSubStepIsAWarning) {
  Driver d = steered();
  // The start evaluation at t = 0 is not later than 0 and succeeds. The first one beyond it fails,
  // and with fail_calls = 1 the repeated attempt goes through.
  g_steer.fail_after = 0.0;
  g_steer.fail_calls = 1;
  const std::string out = run(d);
  EXPECT_EQ(out, "  Values lead to error in user  supplied subroutine FCN during K-loop\n" + code_line(-12));
  // The code is negative although the step was completed: t has moved and one step is counted.
  // Loops that stop on a negative io(7), such as until_failure, also stop at this warning.
  EXPECT_EQ(d.io(7), -12);
  EXPECT_GT(d.t, 0.0);
  EXPECT_EQ(d.io(8), 1);
  // the step was shortened by the failure, and the shortened step bounds the next one
  EXPECT_LE(d.h, d.hmax * (1.0 + 1e-12));
  EXPECT_LT(d.hmax, 0.02);
}

TEST_F(ExintEntryListing, EntryOfBOutsideTheBand) {
  Driver d;
  d.n = 4;
  d.nzc = 4;
  d.nzv = 1;
  d.left = left_identity;
  d.right = [](int n, int, double, const double* y, double* f, double* bv, int* ir, int* ic, double*, int*, int&,
               int*) {
    for (int i = 0; i < n; ++i) f[i] = -y[i];
    bv[0] = 0.5;
    ir[0] = 1;
    // Row 1, column 3 lies two places off the diagonal, while the band set below allows only one
    // on either side.
    ic[0] = 3;
  };
  d.y.assign(4, 1.0);
  d.io(3) = 1;
  d.io(4) = 1;
  d.io(5) = 1;
  EXPECT_EQ(run(d), "  ENTRY OF MATRIX B OUTSIDE THE MATRIX STRUCTURE: ROW       1  COLUMN       3\n" + code_line(-10));
  EXPECT_EQ(d.io(7), -10);
  EXPECT_EQ(d.h, 0.0);
  EXPECT_EQ(d.t, 0.0);
}

TEST_F(ExintEntryListing, WorkSpaceBoxHeaderAndStatistics) {
  Driver d = decay();
  d.rtol = 1.0e-4;
  d.io(7) = 1;
  const std::string out = run(d);
  char stats[600];
  std::snprintf(stats, sizeof stats,
                "\n  **********  STATISTICS  **********\n"
                "  ****    TIME      :  0.00     ****\n"
                "  ****    STEPS     :%6d     ****\n"
                "  ****    F.-EV     :%6d     ****\n"
                "  ****    F.-EV(J)  :%6d     ****\n"
                "  ****    DECOMP.   :%6d     ****\n"
                "  ****    SUBST.    :%6d     ****\n"
                "  **********************************\n\n",
                d.io(8), d.io(9), d.io(12), d.io(10), d.io(11));
  const std::string expect = std::string("\n  **********************************\n"
                                         "  *  MINIMAL REQUIRED WORK-SPACE:  *\n"
                                         "  *    REAL ARRAY    RW(      80)  *\n"
                                         "  *    INTEGER ARRAY IW(      21)  *\n"
                                         "  **********************************\n\n"
                                         "  ----------------------------------------------------------------------\n"
                                         "   REL.PREC.  1.000E-04   ABS.PREC. 1.000E-06   MAX. COL.   4\n"
                                         "  ----------------------------------------------------------------------\n"
                                         "\n") +
                             stats;
  EXPECT_EQ(out, expect);
  EXPECT_EQ(d.io(8), 1);
  EXPECT_EQ(d.io(12), 1);
}

TEST(ExintEntry, BandDescriptorAndLengths) {
  Driver d = exint_test::problem(10, right_decay, std::vector<double>(10, 1.0));
  d.io(3) = 1;
  d.io(4) = 2;
  d.io(5) = 2;
  // With t already at the end the call takes no step, but it still lays out the work space and
  // fills the matrix descriptor, which is all this test needs.
  d.t = d.tend;
  d.call(0);
  const int* md = pub::exint_state().matdes();
  // After type, order and the two bandwidths come 2 + 2 + 2 + 1 = 7 rows for the factored band and
  // 2 + 2 + 1 = 5 for the plain one, then their sizes for ten columns, 5 * 10 = 50 and 7 * 10 =
  // 70.
  EXPECT_EQ(std::vector<int>(md, md + 8), (std::vector<int>{1, 10, 2, 2, 7, 5, 50, 70}));
  EXPECT_EQ(pub::exint_state().minrw, min_rw(10, 10, 0, 0, 5, 70, 50));
  EXPECT_EQ(pub::exint_state().miniw, min_iw(10, 10, 0, 0, 5));
}

TEST(ExintEntry, SevenColumnsNeedMoreSpace) {
  for (int npar : {0, 2}) {
    int rw[2], iw[2];
    for (int opt : {0, 1}) {
      Driver d = decay();
      d.n = 3;
      d.y.assign(3 * (npar + 1), 1.0);
      // Option 1 raises the number of columns kept from five to seven, so only the terms with km
      // in the length formulas grow.
      d.io(1) = opt;
      d.io(20) = npar;
      d.t = d.tend;
      d.call(0);
      rw[opt] = pub::exint_state().minrw;
      iw[opt] = pub::exint_state().miniw;
    }
    // The integer formula contains 3 * km, and two more columns give 6.
    EXPECT_EQ(iw[1] - iw[0], 6);
    // Two more columns add 2 * n * (npar + 1) + 2 * n for the vectors, 2 * (49 - 25) = 48 for the
    // square tables and 2 more. With n = 3 this is 62 without parameters and 74 with two.
    EXPECT_EQ(rw[1] - rw[0], 2 * 3 * (npar + 2) + 50);
  }
}

TEST(ExintEntry, LaterCallsRepeatNoCheck) {
  Driver d = decay();
  d.call(0);
  ASSERT_EQ(d.io(7), 0);
  const double t1 = d.t;
  d.nzc = 0;  // would be refused by a new integration
  // Mode 2 continues the integration begun by mode 0. If the entry checks ran again, the zero nzc
  // would end this call with code -9.
  d.call(2);
  EXPECT_EQ(d.io(7), 0);
  EXPECT_GT(d.t, t1);
}

TEST(ExintEntry, MaximalStepAfterTheCall) {
  Driver d = decay();
  d.tend = 0.5;
  d.call(0);
  EXPECT_EQ(d.hmax, 0.5);
  d.integrate();
  ASSERT_EQ(d.t, 0.5);
  const int steps = d.io(8);
  const double h_before = d.h;
  // A negative bound is taken by its absolute value, even in a call that has nothing left to
  // integrate.
  d.hmax = -3.0;
  d.call(2);
  EXPECT_EQ(d.hmax, 3.0);
  EXPECT_EQ(d.io(8), steps);
  EXPECT_EQ(d.t, 0.5);
  EXPECT_GT(d.h, 0.0);
  EXPECT_GE(d.h, h_before);
}

// A step shortened to end at tend: that call bounds HMAX by the rest of the interval, and the
// call that finds t at tend hands back exactly the step proposed before the shortening.
TEST(ExintEntry, CallAtTheEndReturnsTheStepBeforeTheShortening) {
  Driver d = decay();
  d.tend = 100.0;
  d.call(0);
  d.call(2);
  ASSERT_EQ(d.io(7), 0);
  const double proposed = d.h;
  // Half the proposed step forces the next call to shorten its step. This needs a proposal from an
  // earlier call, hence the two calls before it.
  d.tend = d.t + 0.5 * proposed;
  d.hmax = 7.0;
  d.call(2);
  ASSERT_EQ(d.io(7), 0);
  ASSERT_DOUBLE_EQ(d.t, d.tend);
  EXPECT_DOUBLE_EQ(d.hmax, 0.5 * proposed);
  EXPECT_LT(d.h, proposed);
  const int steps = d.io(8);
  d.hmax = -7.0;
  d.call(2);
  EXPECT_EQ(d.io(7), 0);
  EXPECT_EQ(d.io(8), steps);
  // Exact equality is intended: the proposal must have been stored before the shortening, since
  // doubling the shortened step or estimating anew need not give the same bits.
  EXPECT_EQ(d.h, proposed);
  EXPECT_EQ(d.hmax, 7.0);
}

// io(12) counts Jacobian evaluations since the start of the integration. Mode 2 may go on with the
// old matrix, mode 3 demands a new one, and mode 1 sets the counters back.
TEST(ExintEntry, JacobianKeptForModeTwoRecomputedForModeThree) {
  Driver d = decay();
  d.tend = 100.0;
  d.call(0);
  EXPECT_EQ(d.io(12), 1);
  d.call(2);
  EXPECT_EQ(d.io(12), 1);
  d.call(3);
  EXPECT_EQ(d.io(12), 2);
  d.call(1);  // a new integration starts afresh
  EXPECT_EQ(d.io(12), 1);
  EXPECT_EQ(d.io(8), 1);
}

void right_sens(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
                int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)ipar, (void)ifcn, (void)iwn;
  f[0] = -rpar[0] * y[0];
}

TEST(ExintEntry, SensitivityOfDecayToItsRate) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    Driver d = decay();
    d.right = right_sens;
    d.rpar[0] = 0.7;
    d.io(3) = type;
    d.io(20) = 1;
    d.y = {1.0, 0.0};
    d.rtols = 1.0e-5;
    d.atols = 1.0e-6;
    d.tend = 2.0;
    EXPECT_EQ(d.integrate(), 0);
    EXPECT_NEAR(d.y[0], std::exp(-1.4), 1e-6);
    // For y = e^(-pt) the derivative with respect to p is -t * e^(-pt). With p = 0.7 and t = 2
    // this is -2e^-1.4, about -0.493.
    EXPECT_NEAR(d.y[1], -2.0 * std::exp(-1.4), 1e-3);
    // The rate belongs to the caller and must have exactly its old value after the run.
    EXPECT_EQ(d.rpar[0], 0.7);
  }
}

}  // namespace

namespace {

// Unknown 2 differential (y2' = y1), unknown 1 algebraic through 0 = y2 - sin(t): index 2.
void left_second(int nzc, double* b, int* ir, int* ic) {
  (void)nzc;
  // The only entry of B sits at row 2, column 2, so the first equation has no derivative and is
  // algebraic.
  b[0] = 1.0;
  ir[0] = ic[0] = 2;
}
void right_index2(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
                  int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  // The constraint forces y2 = sin(t), and the other equation then gives y1 = cos(t). The
  // algebraic unknown is fixed only after differentiating the constraint, which makes the index 2.
  f[0] = y[1] - std::sin(t);
  f[1] = y[0];
}
// y1' = y2, 0 = y1 - sin(t): index 2 with the algebraic equation last.
void right_index2_last(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                       double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  f[0] = y[1];
  f[1] = y[0] - std::sin(t);
}
// y1' = -y1, 0 = c(t)*y2 with c = 0 from t = 0.1 on: the pencil becomes singular.
void right_singular(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                    double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  f[0] = -y[0];
  // Row 2 of B is zero too, so once the factor is 0 the whole row of the iteration matrix vanishes
  // and no smaller step can help. Only a Jacobian computed after t = 0.1 sees this, which is why
  // the tests continue with mode 3.
  f[1] = (t < 0.1 ? 1.0 : 0.0) * y[1];
}

int count(const std::string& s, const std::string& what) {
  int k = 0;
  // The search resumes one character after each hit, so overlapping occurrences would be counted
  // separately.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++k;
  return k;
}

const char* const kSingular = "\n  THE MATRIX-PENCIL B-H*A IS SINGULAR \n\n";
const char* const kIndex2 =
    "  PROBLEM NOT SOLVABLE WITH EXINT, PROBABLE REASON:\n  NILPOTENCY OF THE SYSTEM GREATER THAN ONE\n\n";
const char* const kInconsistent =
    "  PROBLEM NOT SOLVABLE WITH EXINT, PROBABLE REASON:\n"
    "  INITIAL DATA INCONSISTENT OR NILPOTENCY OF THE SYSTEM GREATER THAN ONE\n\n";
const char* const kJrmax = "  MORE THAN JRMAX= 20 STEPSIZE REDUCTIONS DUE TO EXTRAPOLATION TABLEAU\n";

class ExintFailures : public testsupport::InTempDir {
 protected:
  // Integrates with calls of the given later mode until a call fails; returns the listing of
  // the failing call.
  std::string until_failure(Driver& d, int later_mode = 2) {
    // The first call starts the integration with mode 0 and the others use later_mode. A negative
    // code or arrival at tend ends the loop, and the cap of 10000 calls stops a run that does
    // neither; it must stay above the largest step limit tested, 5000.
    for (int mode = 0; d.calls < 10000; mode = later_mode) {
      // Saved before the call because the integrator overwrites hmax. A test can then check that a
      // failing call hands back the bound it was given.
      hmax_in = d.hmax;
      std::remove("listing.txt");
      recio::open(6, "listing.txt");
      d.call(mode);
      recio::close(6);
      if (d.io(7) < 0 || d.t == d.tend) break;
    }
    return testsupport::slurp("listing.txt");
  }
  double hmax_in = 0.0;  // HMAX passed to the last call
};

TEST_F(ExintFailures, SingularPencilAfterMoreThanFiveSingularMatrices) {
  Driver d = exint_test::problem(1, right_singular, {1.0, 0.0}, 5.0);
  const std::string out = until_failure(d, 3);
  EXPECT_EQ(d.io(7), -4);
  // Five singular matrices are tolerated by shortening the step; the sixth ends the call.
  EXPECT_EQ(count(out, "  IFAIL  1\n"), 6);
  EXPECT_NE(out.find(std::string(kSingular) + code_line(-4)), std::string::npos) << out;
  EXPECT_EQ(d.h, 0.0);
  EXPECT_EQ(d.hmax, hmax_in);
  EXPECT_GT(d.t, 0.1);
}

TEST_F(ExintFailures, SingularMatricesAreNotCountedWithSevenColumns) {
  Driver d = exint_test::problem(1, right_singular, {1.0, 0.0}, 5.0);
  d.io(1) = 1;
  const std::string out = until_failure(d, 3);
  EXPECT_EQ(d.io(7), -1);
  // With seven columns the separate limit for singular matrices does not apply, so the general
  // limit of 20 reductions decides and the 21st failure ends the call with -1.
  EXPECT_EQ(count(out, "  IFAIL  1\n"), 21);
  EXPECT_NE(out.find(std::string(kJrmax) + code_line(-1)), std::string::npos) << out;
}

TEST_F(ExintFailures, ConsistencyCheckOfTheFirstSteps) {
  struct Case {
    const char* name;
    pub::ExintLeft left;
    pub::ExintRight right;
    std::vector<double> y;
    int code;
    const char* message;
  };
  // The first start values violate the constraint, since y2 = 0.5 but sin(0) = 0. The second
  // satisfy both equations, y1 = 0 and y2 = cos(0) = 1, so there the refusal comes from the index
  // and not from the data.
  const std::vector<Case> cases = {
      {"increments growing like 1/h", left_second, right_index2, {0.0, 0.5}, -6, kIndex2},
      {"increments independent of h", left_identity, right_index2_last, {0.0, 1.0}, -7, kInconsistent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d = exint_test::problem(1, c.right, c.y);
    d.left = c.left;
    d.rtol = 1.0e-4;
    const std::string out = until_failure(d);
    EXPECT_EQ(d.io(7), c.code);
    EXPECT_EQ(out, std::string(c.message) + code_line(c.code));
    EXPECT_EQ(d.t, 0.0);
    EXPECT_EQ(d.y, c.y);
    EXPECT_EQ(d.h, 0.0);
    EXPECT_EQ(d.io(8), 0);
    // the check fires in the first attempt after more than two reductions
    Driver again;
    again.n = 2;
    again.nzc = 1;
    again.left = c.left;
    again.right = c.right;
    again.y = c.y;
    again.rtol = 1.0e-4;
    // The same problem again with the monitor on. The first run stays silent so that its whole
    // listing can be compared with the message; here the reduction lines are wanted.
    again.io(7) = 2;
    const std::string monitor = until_failure(again);
    EXPECT_EQ(count(monitor, ".REDUCTION, STEPSIZE REDUCTION FACTOR"), 3);
    EXPECT_NE(monitor.find(c.message), std::string::npos);
  }
}

TEST_F(ExintFailures, TooManyReductionsWithinOneCall) {
  // After the first step every evaluation at the accepted time fails, except the one that
  // starts the call: the Jacobian-reuse test of column 1 fails in every attempt.
  Driver d = steered();
  d.call(0);
  ASSERT_EQ(d.io(7), 0);
  const double t1 = d.t, y1 = d.y[0];
  // The failure applies only to ordinary evaluations, so difference quotients at t1 still work.
  // The single skip is used by the evaluation that opens the call.
  g_steer.fail_time = t1;
  g_steer.skip = 1;
  std::remove("listing.txt");
  recio::open(6, "listing.txt");
  d.call(2);
  recio::close(6);
  const std::string out = testsupport::slurp("listing.txt");
  EXPECT_EQ(d.io(7), -1);
  EXPECT_EQ(count(out, "  Values lead to error in user  supplied subroutine FCN during  computation of the second "
                       "newton correction\n"),
            21);
  EXPECT_NE(out.find(std::string(kJrmax) + code_line(-1)), std::string::npos);
  EXPECT_EQ(d.t, t1);
  EXPECT_EQ(d.y[0], y1);
  EXPECT_EQ(d.h, 0.0);
  EXPECT_EQ(d.io(8), 1);
}

TEST_F(ExintFailures, TooManySteps) {
  Driver d = decay();
  // With steps of 1e-4 the interval up to t = 1 needs 10000 steps, so the limit of 4000 is passed
  // at about t = 0.4001.
  d.hmax = 1.0e-4;
  d.h = 1.0e-4;
  const std::string out = until_failure(d);
  EXPECT_EQ(d.io(7), -2);
  EXPECT_EQ(out, "  MORE THAN NSTMAX=4000 INTEGRATION STEPS\n\n\n" + code_line(-2));
  EXPECT_EQ(d.calls, 4001);
  EXPECT_EQ(d.io(8), 4000);  // the count that exceeded the limit is not stored
  EXPECT_NEAR(d.t, 4001 * 1.0e-4, 1e-9);  // but the step is taken
  EXPECT_NEAR(d.y[0], std::exp(-d.t), 1e-6);
  EXPECT_EQ(d.h, 0.0);
}

// The caller's limit in iopt(18) replaces NSTMAX, both smaller and larger.
TEST_F(ExintFailures, StepLimitOfTheCaller) {
  struct Case {
    int limit;
    const char* line;
  };
  // The larger limit is passed at t = 0.5001, still well before the end at t = 1, so both cases
  // stop because of the count.
  for (const Case c : {Case{25, "  MORE THAN NSTMAX=  25 INTEGRATION STEPS\n"}, Case{5000, "  MORE THAN NSTMAX=5000 INTEGRATION STEPS\n"}}) {
    const int limit = c.limit;
    SCOPED_TRACE(limit);
    Driver d = decay();
    d.hmax = 1.0e-4;
    d.h = 1.0e-4;
    d.io(18) = limit;
    const std::string out = until_failure(d);
    EXPECT_EQ(d.io(7), -2);
    EXPECT_EQ(out, std::string(c.line) + "\n\n" + code_line(-2));
    EXPECT_EQ(d.io(8), limit);
    EXPECT_NEAR(d.t, (limit + 1) * 1.0e-4, 1e-9);
  }
}

TEST_F(ExintFailures, StepTooSmallForTheTime) {
  Driver d = decay();
  // Near 1e13 neighbouring doubles are 2^-9, about 0.00195, apart. A step of 0.001 is therefore
  // finer than the time can resolve.
  d.t = 1.0e13;
  d.tend = 2.0e13;
  d.h = 1.0e-3;
  d.hmax = 1.0e-3;
  const std::string out = until_failure(d);
  EXPECT_EQ(d.io(7), -3);
  EXPECT_EQ(out, "\n  STEPSIZE REDUCTION FAILED TO SUCCEED \n\n\n" + code_line(-3));
  EXPECT_EQ(d.io(8), 1);  // the step just taken is counted
  EXPECT_EQ(d.h, 0.0);
  EXPECT_EQ(d.hmax, 1.0e-3);
}

}  // namespace

namespace {

// y' = 4 y with B = 1 and the exact Jacobian: with H = 0.5 the matrix B - (H/2)*J of column 2
// is exactly singular.
void right_growth(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
                  int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  f[0] = 4.0 * y[0];
}
void jac_growth(int n, int ldj, double t, const double* y, double* dfdy, double* rpar, int* ipar, int& ifcn,
                int* iwn) {
  (void)n, (void)ldj, (void)t, (void)y, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  // With H = 0.5 column 1 gives 1 - 0.5 * 4 = -1, which can be factored, but column 2 gives 1 -
  // 0.25 * 4 = 0. The supplied Jacobian avoids rounding that could hide the zero.
  dfdy[0] = 4.0;
}

class ExintFailurePath : public testsupport::InTempDir {
 protected:
  std::string call_listed(Driver& d, int mode) {
    std::remove("listing.txt");
    recio::open(6, "listing.txt");
    d.call(mode);
    recio::close(6);
    return testsupport::slurp("listing.txt");
  }
};

TEST_F(ExintFailurePath, SingularColumnTwoShortensTheStepSixteenfold) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    Driver d = decay();
    d.right = right_growth;
    d.jac = jac_growth;
    d.io(2) = 1;
    d.io(3) = type;
    d.h = 0.5;
    d.tend = 10.0;
    // One failed factorisation is listed, yet the call succeeds with code 0, because the attempt
    // is repeated with the step 0.5 / 16 = 0.03125.
    EXPECT_EQ(call_listed(d, 0), "  IFAIL  1\n");
    EXPECT_EQ(d.io(7), 0);
    EXPECT_GT(d.t, 0.0);
    EXPECT_EQ(d.hmax, 0.5 / 16.0);  // the shortened step, handed back as the bound
  }
}

// y' = 4 y from y = 0 with the scale atol = 2^-20: the difference quotients of the block kernels
// are exact, so with H = 0.5 column 2 is exactly singular.
TEST_F(ExintFailurePath, SingularColumnTwoOfBlockTypes) {
  struct Case {
    int type, nblk;
    double factor;
  };
  // Type 2 is run with two blocks and type 5 with four, all of order 1. Their first shortened
  // steps differ: 0.5 / 16 = 0.03125 and 0.5 / 8 = 0.0625.
  for (const Case& c : {Case{2, 2, 16.0}, Case{5, 4, 8.0}}) {
    SCOPED_TRACE(c.type);
    Driver d = decay();
    d.n = c.nblk;
    d.nzc = c.nblk;
    d.right = [](int n, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int&, int*) {
      for (int i = 0; i < n; ++i) f[i] = 4.0 * y[i];
    };
    d.y.assign(c.nblk, 0.0);
    // A power of two keeps the increment and the quotient free of rounding. With atol = 1e-6 the
    // Jacobian might miss 4 by a last bit and the matrix would not be exactly singular.
    d.atol = {std::ldexp(1.0, -20)};
    d.io(3) = c.type;
    d.io(4) = 1;
    d.io(5) = c.nblk;
    d.h = 0.5;
    d.tend = 10.0;
    const std::string out = call_listed(d, 0);
    // Tests for a prefix only, so the number after IFAIL may differ between the block types.
    EXPECT_EQ(out.rfind("  IFAIL ", 0), 0u) << out;
    EXPECT_EQ(d.io(7), 0);
    EXPECT_EQ(d.hmax, 0.5 / c.factor);
  }
}

TEST_F(ExintFailurePath, FailedEvaluationInColumnThreeShortensTheStepTwelvefold) {
  Driver d = steered();
  // Column 3 divides H = 0.3 into three parts, and the product repeats that arithmetic so that the
  // exact comparison in right_steered matches. Column 2 has its inner point at 0.15 and is not
  // affected. After the cut to 0.025 the repeated attempt no longer reaches this time.
  g_steer.fail_time = 0.0 + 1 * (0.3 / 3);  // first sub-step of column 3
  d.h = 0.3;
  d.tend = 10.0;
  EXPECT_EQ(call_listed(d, 0), "  Values lead to error in user  supplied subroutine FCN during K-loop\n" + code_line(-12));
  EXPECT_EQ(d.io(7), -12);
  EXPECT_GT(d.t, 0.0);
  EXPECT_DOUBLE_EQ(d.hmax, 0.3 / 12.0);
}

// The Van der Pol oscillator (mu = 10) from (2, 0) to tend.
Driver van_der_pol(double tend) {
  Driver d = exint_test::problem(
      2,
      [](int, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int&, int*) {
        f[0] = y[1];
        f[1] = 10.0 * ((1.0 - y[0] * y[0]) * y[1] - y[0]);
      },
      {2.0, 0.0}, tend);
  d.rtol = 1.0e-5;
  return d;
}

TEST(ExintOrderControl, AimedOrderNeverAboveTheHighest) {
  Driver d = van_der_pol(20.0);
  d.call(0);
  while (d.io(7) == 0 && d.t < d.tend) {
    // io(15) is the order aimed at for the next step and io(13) the highest allowed, 4 by default.
    // The check runs between calls because the aim can change with every step.
    EXPECT_LE(d.io(15), d.io(13));
    EXPECT_EQ(d.io(16), d.io(15) + 1);
    EXPECT_EQ(d.io(13), 4);
    d.call(2);
  }
  EXPECT_EQ(d.io(7), 0);
}

class ExintReuseListing : public testsupport::InTempDir {};  // monitor output of whole runs

// Lines of the listing of an integration of the Van der Pol oscillator (mu = 10).
std::vector<std::string> van_der_pol_listing(int level) {
  Driver d = van_der_pol(10.0);
  d.io(7) = level;
  std::remove("listing.txt");
  recio::open(6, "listing.txt");
  d.integrate();
  recio::close(6);
  // Success leaves the monitor level in io(7), whereas an error would have replaced it by a
  // negative code and cut the listing short.
  EXPECT_EQ(d.io(7), level);
  std::istringstream in(testsupport::slurp("listing.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(ExintReuseListing, ColumnsStayInsideTheOrderWindow) {
  // Within a call no column beyond min(kmh, koh + 1) + 1 is built; in the first step columns
  // are tested from the second on, later only from column koh on.
  const int kmh = 4;
  int koh = -1, nstep = -1, max_column = 0, widest = 0;
  // Checks the call whose lines have just been read. A koh still at -1 means that no step header
  // has been seen yet. With koh = 2 the widest column allowed is min(4, 3) + 1 = 4, with koh = 4
  // it is 5.
  auto close_call = [&] {
    if (koh < 0) return;
    EXPECT_LE(max_column, std::min(kmh, koh + 1) + 1) << "step " << nstep;
    if (nstep > 0 && max_column > 0) {
      EXPECT_GE(max_column, koh) << "step " << nstep;
    }
    widest = std::max(widest, max_column);
  };
  for (const std::string& line : van_der_pol_listing(4)) {
    std::istringstream f(line);
    int a, b, k, o;
    std::string t, h;
    // A step header is recognised by its six fields and by the D exponent in the time, which sets
    // it apart from other lines that begin with numbers.
    if (f >> a >> b >> t >> h >> k >> o && t.find('D') != std::string::npos) {
      close_call();
      nstep = a;
      koh = o;
      max_column = 0;
    } else if (line.rfind(" J =", 0) == 0) {
      max_column = std::max(max_column, std::stoi(line.substr(4, 2)));
    }
  }
  // No further header follows the last call, so it has to be checked here.
  close_call();
  // The widest possible column must really occur; otherwise the upper bound would never have been
  // put to the test.
  EXPECT_EQ(widest, kmh + 1);
}

TEST_F(ExintReuseListing, JacobianKeptExactlyWhenTheContractionIsSmall) {
  const std::vector<std::string> lines = van_der_pol_listing(2);
  int kept = 0, renewed = 0;
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].rfind(" THETA= ", 0) != 0) continue;
    const double theta = std::stod(lines[k].substr(8));
    const bool keep_line = lines[k + 1] == "  +++++  JACOBIAN WILL BE KEPT (IF POSSIBLE) ++++";
    // Equality checks both directions: a small theta must be followed by the line about keeping
    // the Jacobian, and a larger one must not.
    EXPECT_EQ(keep_line, theta <= 0.005) << theta;
    (keep_line ? kept : renewed) += 1;
  }
  // Both outcomes have to occur in the run, or the loop would have tested only one side of the
  // threshold, or nothing at all.
  EXPECT_GT(kept, 0);
  EXPECT_GT(renewed, 0);
}

}  // namespace
