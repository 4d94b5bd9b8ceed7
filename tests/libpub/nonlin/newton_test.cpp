// Damped Newton method over the integrator's kernels: dense, band and block-tridiagonal
// systems, work-space checks, failure codes and their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "nonlin/newton.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

// ipar(1) selects the system; ipar(2) counts calls; ipar(3) != 0 makes trial points (ifcn = -7)
// fail, ipar(4) != 0 makes the first evaluation fail.
void systems(int n, int, double, const double* y, double* f, double*, int*, int*, double*, int* ipar, int& ifcn,
             int*) {
  ipar[1] += 1;
  // On entry ifcn tells the kind of call: -7 for a trial point, -1 for the first evaluation. The
  // switches are tested before f is touched, so a refused call leaves f as it was.
  if ((ipar[2] != 0 && ifcn == -7) || (ipar[3] != 0 && ifcn == -1)) {
    // A nonzero value left in ifcn reports the failure; the normal path ends by setting it to 0.
    ifcn = 9;
    return;
  }
  switch (ipar[0]) {
    case 0:  // circle and diagonal: (sqrt 2, sqrt 2)
      f[0] = y[0] * y[0] + y[1] * y[1] - 4.0;
      f[1] = y[0] - y[1];
      break;
    case 1:  // tridiagonal: 2y_i - y_{i-1} - y_{i+1} + 0.1 y_i^3 = 1
      for (int i = 0; i < n; ++i) {
        // Neighbours beyond either end count as zero, so the first row reduces to 2y_0 - y_1 + 0.1
        // y_0^3 - 1.
        const double l = i > 0 ? y[i - 1] : 0.0, r = i + 1 < n ? y[i + 1] : 0.0;
        f[i] = 2.0 * y[i] - l - r + 0.1 * y[i] * y[i] * y[i] - 1.0;
      }
      break;
    case 2:  // singular Jacobian everywhere
      f[0] = y[0] + y[1];
      // The Jacobian rows are (1, 1) and (2, 2), with determinant 1*2 - 1*2 = 0. The equations
      // also contradict each other: where the first is zero, this one gives -1.
      f[1] = 2.0 * (y[0] + y[1]) - 1.0;
      break;
    case 3:  // no real root
      f[0] = y[0] * y[0] + 1.0;
      break;
    case 4:  // linear: y_i = i
      for (int i = 0; i < n; ++i) f[i] = 3.0 * (y[i] - (i + 1));
      break;
  }
  ifcn = 0;
}

struct Problem {
  int n;
  std::vector<double> y, rw;
  std::vector<int> iw;
  // The first word is the print level on entry and the result on return: success leaves the level
  // in place, failure replaces it with a negative code. Word 3 selects the matrix storage, and
  // words 4 to 6 describe its shape.
  int iopt[6] = {0, 0, 0, 0, 0, 0};
  int ipar[4] = {0, 0, 0, 0};
  // The value y0 fills the whole first guess; a test that needs another start assigns y before
  // solve. The work arrays get exactly the lengths given, because solve passes their sizes on as
  // the space available.
  Problem(int n_, int lrw, int liw, double y0) : n(n_), y(n_, y0), rw(lrw, 0.0), iw(liw, 0) {}
  void solve(double rtol = 1e-10, double atol = 1e-8, int nout = 6) {
    pub::newton(n, systems, 0.0, y.data(), rtol, atol, iopt, static_cast<int>(rw.size()), rw.data(),
                static_cast<int>(iw.size()), iw.data(), nullptr, ipar, nout);
  }
};

// Recomputes the residual of system 1 independently of the callback and returns its largest
// absolute component, or 0 for an empty vector. It has to stay in step with case 1 of systems.
double tridiag_residual(const std::vector<double>& y) {
  double big = 0.0;
  const int n = static_cast<int>(y.size());
  for (int i = 0; i < n; ++i) {
    const double l = i > 0 ? y[i - 1] : 0.0, r = i + 1 < n ? y[i + 1] : 0.0;
    big = std::max(big, std::fabs(2.0 * y[i] - l - r + 0.1 * y[i] * y[i] * y[i] - 1.0));
  }
  return big;
}

TEST(NewtonDriver, ConvergesInDenseBandAndBlockStorage) {
  struct Case {
    int type, p4, p5;
    int l;  // storage length of one matrix
  };
  const int n = 8;
  // With n = 8 the lengths are 64 for dense, 8*(2*1+1+1) = 32 and 8*(2*2+3+1) = 64 for the bands,
  // and 3*2*2*4 = 48 for four blocks of order 2.
  const Case cases[] = {
      {0, 0, 0, n * n},
      {1, 1, 1, n * 4},
      {1, 2, 3, n * 8},  // wider band than the system needs
      {2, 2, 4, 3 * 2 * 2 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    // Two matrices and ten vectors of length n are the exact real minimum, and 2n the integer one.
    // For the narrow band that is 2*32 + 80 = 144 real and 16 integer words, so a larger demand
    // would show up as code -8.
    Problem r(n, 2 * c.l + 10 * n, 2 * n, 0.0);
    r.iopt[2] = c.type;
    r.iopt[3] = c.p4;
    r.iopt[4] = c.p5;
    r.ipar[0] = 1;
    r.solve();
    EXPECT_EQ(r.iopt[0], 0);
    EXPECT_LT(tridiag_residual(r.y), 1e-9);
    // Symmetric system: the solution is symmetric about the middle.
    EXPECT_NEAR(r.y[0], r.y[n - 1], 1e-9);
    // The right-hand side is constant and the ends are tied to zero, so the solution rises towards
    // the middle.
    EXPECT_GT(r.y[n / 2], r.y[0]);
  }

  Problem d(2, 2 * 4 + 20, 4, 1.0);
  // Replaces the uniform guess. The system has a second root at (-sqrt 2, -sqrt 2); this start
  // with positive components leads to the positive one.
  d.y = {1.0, 0.5};
  d.solve();
  EXPECT_EQ(d.iopt[0], 0);
  EXPECT_NEAR(d.y[0], std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(d.y[1], std::sqrt(2.0), 1e-9);
}

TEST(NewtonDriver, SolutionAsFirstGuessAndScaleVector) {
  // A linear system started at its solution returns it unchanged after one iteration.
  Problem r(3, 2 * 9 + 30, 6, 0.0);
  r.y = {1.0, 2.0, 3.0};
  r.ipar[0] = 4;
  r.solve();
  EXPECT_EQ(r.iopt[0], 0);
  // Exact comparison is justified: the residual 3*(y_i - i) is exactly zero here, so the
  // correction is zero too and no rounding enters.
  EXPECT_EQ(r.y, (std::vector<double>{1.0, 2.0, 3.0}));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double y[4] = {-3.0, 1e-9, nan, 0.5};
  double s[4] = {7, 7, 7, 7};
  // The expected values follow |y_i| with 1e-3 as the floor. The NaN gets the floor as well, and
  // the preset 7 would expose an entry that was not written.
  pub::smset(4, 0.0, 1e-3, y, s);
  EXPECT_EQ(s[0], 3.0);
  EXPECT_EQ(s[1], 1e-3);
  EXPECT_EQ(s[2], 1e-3);
  EXPECT_EQ(s[3], 0.5);
  pub::smset(0, 0.0, 1e-3, y, s);
  EXPECT_EQ(s[0], 3.0);
}

class NewtonListing : public testsupport::InTempDir {
 protected:
  // Runs the problem with its listing on unit 9 and returns that text. Unit 6 is opened too,
  // because the markers of failed trials go there even when nout is 9. Both units are closed
  // before the file is read, so that the output is complete.
  std::string run_to_file(Problem& r, double rtol = 1e-10) {
    recio::open(6, "listing.txt", recio::OpenStatus::Replace);
    recio::open(9, "newton.txt", recio::OpenStatus::Replace);
    r.solve(rtol, 1e-8, 9);
    recio::close(9);
    recio::close(6);
    return slurp("newton.txt");
  }
};

TEST_F(NewtonListing, WorkSpaceLimits) {
  struct Case {
    int type, lrw, liw, code;
    std::vector<std::string> lines;
  };
  const int n = 4;  // dense L = 16: real 72, integer 8; band 1/1: L = 16 as well
  // Types 5 and -1 select no special structure and need the dense 2*16 + 10*4 = 72 words. The
  // third case is short in both arrays and fixes the order of the messages, integer before real.
  const Case cases[] = {
      {0, 72, 8, 0, {"  *    REAL ARRAY     RW(    72)   *", "  *    INTEGER ARRAY  IW(     8)   *"}},
      {5, 71, 8, -8, {"  +++++ REAL WORK-SPACE EXHAUSTED +++++", "  GIVEN SPACE:    71     NEEDED SPACE:    72",
                      "  ### ERROR CODE FROM NEWSOL : -8 ###"}},
      {-1, 71, 7, -8, {"  +++++ INTEGER WORK-SPACE EXHAUSTED +++++\n  GIVEN SPACE:     7     NEEDED SPACE:     8\n"
                       "  +++++ REAL WORK-SPACE EXHAUSTED +++++\n  GIVEN SPACE:    71     NEEDED SPACE:    72"}},
      {1, 72, 7, -8, {"  +++++ INTEGER WORK-SPACE EXHAUSTED +++++"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    Problem r(n, c.lrw, c.liw, 0.0);
    // Level 1 turns on the box with the array lengths and the error-code line, which the run at
    // level 0 below must not print.
    r.iopt[0] = 1;
    r.iopt[2] = c.type;
    r.iopt[3] = 1;
    r.iopt[4] = 1;
    r.ipar[0] = 1;
    const std::string text = run_to_file(r);
    // On success the word still holds the print level 1, so the expected code 0 appears as 1.
    EXPECT_EQ(r.iopt[0], c.code == 0 ? 1 : c.code);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << text;
    if (c.lrw >= 72) {
      EXPECT_EQ(text.find("REAL WORK-SPACE"), std::string::npos);
    }
  }
  // Print level 0: only the exhaustion message, no box and no error-code line.
  Problem q(n, 71, 8, 0.0);
  q.ipar[0] = 1;
  const std::string text = run_to_file(q);
  EXPECT_EQ(q.iopt[0], -8);
  EXPECT_EQ(text, "  +++++ REAL WORK-SPACE EXHAUSTED +++++\n  GIVEN SPACE:    71     NEEDED SPACE:    72\n");
}

TEST_F(NewtonListing, StorageLengthOfEveryStructure) {
  struct Case {
    int n, type, p4, p5, p6, minr;
  };
  // Each minimum is twice the matrix length plus 10*N. The first two cases both give 2*36 + 60 =
  // 132, the five-point one 2*4*54 + 240 = 672 and the nine-point one 2*4*90 + 240 = 960.
  const Case cases[] = {
      {6, 1, 2, 1, 0, 2 * 6 * 6 + 60},                      // band: N*(2ML+MU+1)
      {6, 2, 2, 3, 0, 2 * 3 * 4 * 3 + 60},                  // block tridiagonal: 3*NB^2*NBLK
      {24, 3, 2, 3, 4, 2 * 4 * (36 + 2 * 3 * 3) + 240},     // five-point, K = IOPT(6) - 1
      {24, 4, 2, 3, 4, 2 * 4 * (36 + 6 * 3 * 3) + 240},     // nine-point
      {6, 3, 2, 3, 1, 2 * 4 * (9 + 2 * 3 * 1) + 60},        // IOPT(6) = 1: K = 1
      {6, 7, 1, 1, 1, 2 * 36 + 60},                          // anything else: dense
  };
  for (const Case& c : cases) {
    // One-word arrays force the work-space failure, and the message then reveals the length
    // computed for the structure without a matrix being solved.
    Problem r(c.n, 1, 1, 0.0);
    r.iopt[0] = 1;
    r.iopt[2] = c.type;
    r.iopt[3] = c.p4;
    r.iopt[4] = c.p5;
    r.iopt[5] = c.p6;
    const std::string text = run_to_file(r);
    EXPECT_EQ(r.iopt[0], -8);
    EXPECT_NE(text.find(recio::fmt("(' *    REAL ARRAY     RW(',I6,')   *')", c.minr)), std::string::npos)
        << c.type << "\n" << text;
    EXPECT_NE(text.find(recio::fmt("(' GIVEN SPACE:',I6,'     NEEDED SPACE:',I6)", 1, c.minr)), std::string::npos);
  }
}

TEST_F(NewtonListing, FailureCodesAndMessages) {
  struct Case {
    int system, n, fail_trials, fail_first, code;
    std::string line;
  };
  // The cases set off one failure each: a singular matrix, refused trial points, a residual that
  // cannot vanish, and a refused first evaluation.
  const Case cases[] = {
      {2, 2, 0, 0, -1, "  JACOBIAN MATRIX IS SINGULAR "},
      {0, 2, 1, 0, -2, "  NUMBER OF REDUCTIONS OF DAMPING FACTOR (31) EXCEEDS MAXIMUM (30)"},
      {3, 1, 0, 0, -3, "  SOLUTION NOT OBTAINED AFTER  150 ITERATIONS"},
      {0, 2, 0, 1, -9, "  TERMINATION DUE TO ERRORS IN USER SUPPLIED ROUTINE "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Problem r(c.n, 2 * c.n * c.n + 10 * c.n, 2 * c.n, 0.7);
    r.iopt[0] = 1;
    r.ipar[0] = c.system;
    r.ipar[2] = c.fail_trials;
    r.ipar[3] = c.fail_first;
    const std::string text = run_to_file(r);
    EXPECT_EQ(r.iopt[0], c.code);
    EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << text.substr(0, 3000);
    EXPECT_NE(text.find(recio::fmt("(/1X,' ### ERROR CODE FROM NEWSOL :',I3,' ###',/)", c.code)), std::string::npos);
    EXPECT_EQ(r.y[0], 0.7);  // the caller's vector keeps the first guess
    const std::string six = slurp("listing.txt");
    // The message names the 31st reduction, the one over the limit, while 30 markers were written.
    if (c.code == -2) {
      // Every failed trial writes its marker line to unit 6.
      EXPECT_EQ(six, [] {
        std::string s;
        for (int j = 0; j < 30; ++j) s += "  ggggggg\n";
        return s;
      }());
    } else {
      // With nout = 9 the messages of the other failures stay out of unit 6.
      EXPECT_EQ(six, "");
    }
  }
}

TEST_F(NewtonListing, IterationListingOfASuccessfulRun) {
  Problem r(2, 28, 4, 0.0);
  // Here the residual is (-2.75, 0.5) and the Jacobian rows are (2, 1) and (1, -1). The correction
  // is therefore (0.75, 1.25), which leads to the point (1.75, 1.75) expected below.
  r.y = {1.0, 0.5};
  r.iopt[0] = 2;
  const std::string text = testsupport::trimmed(run_to_file(r));
  EXPECT_EQ(r.iopt[0], 2);
  EXPECT_NE(text.find("  ----------------------------------------------------------------------\n"
                      "   RELATIVE TOLERANCE  1.000E-10   ABSOLUTE TOLERANCE 1.000E-08\n"),
            std::string::npos);
  EXPECT_NE(text.find("                        ****** VALUES BEFORE ITERATION ******\n  1.000E+00  5.000E-01\n"),
            std::string::npos);
  EXPECT_NE(text.find("  ****  NUMBER OF ITERATIONS        :     0 ****\n"), std::string::npos);
  // Start: residual rms of (1 + 0.25 - 4, 0.5) = sqrt((2.75^2 + 0.5^2)/2).
  EXPECT_NE(text.find(recio::fmt("(/,1X,'   NORM OF RESIDUAL            (HK0)  :',1PE10.3)",
                                 std::sqrt((2.75 * 2.75 + 0.25) / 2.0))),
            std::string::npos);
  // The full first Newton step from (1, 0.5) lands on (1.75, 1.75).
  EXPECT_NE(text.find("   SOLUTION ACCEPTED IN LOOP NO.:  1\n\n\n                     ****** CURRENT VALUES OF SOLUTION "
                      "******\n  1.750E+00  1.750E+00\n"),
            std::string::npos);
  EXPECT_EQ(text.find("ERROR CODE"), std::string::npos);
  // The last statistics block comes before the last iteration, not after convergence.
  EXPECT_LT(text.rfind("STATISTICS"), text.rfind("SOLUTION ACCEPTED"));

}

}  // namespace
