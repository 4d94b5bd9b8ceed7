// Continuation: augmented solvers, corrector stages, zero finder and curve tracing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nonlin/pcont.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

// ---------------------------------------------------------------- a linear bordered system

// F(x) = M x - r with M (neqn x nvar) banded in the first neqn columns (ml = 1, mu = 2) and a
// dense last column. fpar holds M column-major, then r.
constexpr int kNvar = 7, kNeqn = 6, kMl = 1, kMu = 2;

double mat(int i, int j) {
  if (j == kNvar) return 0.5 + 0.1 * i;
  if (j - i < -kMl || j - i > kMu) return 0.0;
  return i == j ? 4.0 + i : 1.0 / (1.0 + i + 2.0 * j) - 0.3 * ((i + j) % 2);
}

void lin_fx(int nvar, double*, int*, double* x, double* f, int& ierror) {
  for (int i = 1; i < nvar; ++i) {
    double s = -0.25 * i;
    for (int j = 1; j <= nvar; ++j) s += mat(i, j) * x[j - 1];
    f[i - 1] = s;
  }
  ierror = 0;
}

// Dense user Jacobian (rows 1..neqn of an nvar x nvar matrix).
void lin_df_dense(int nvar, double*, int*, double*, double* a, int& ierror) {
  for (int j = 1; j <= nvar; ++j)
    for (int i = 1; i < nvar; ++i) a[(i - 1) + (j - 1) * nvar] = mat(i, j);
  ierror = 0;
}

// Band user Jacobian: band block (2ml+mu+1 rows) then the border column.
void lin_df_band(int nvar, double*, int* ipar, double*, double* a, int& ierror) {
  const int ml = ipar[0], mu = ipar[1], nband = 2 * ml + mu + 1, neqn = nvar - 1;
  for (int j = 1; j <= neqn; ++j)
    for (int i = std::max(1, j - mu); i <= std::min(neqn, j + ml); ++i)
      a[(ml + mu + i - j) + (j - 1) * nband] = mat(i, j);
  for (int i = 1; i <= neqn; ++i) a[nband * neqn + i - 1] = mat(i, nvar);
  ierror = 0;
}

// Determinant of the augmented matrix by plain elimination (reference for the sign).
double augmented_det(int ipc) {
  std::vector<double> a(kNvar * kNvar);
  for (int i = 1; i <= kNvar; ++i)
    for (int j = 1; j <= kNvar; ++j) a[(i - 1) * kNvar + j - 1] = i < kNvar ? mat(i, j) : (j == ipc ? 1.0 : 0.0);
  double det = 1.0;
  for (int k = 0; k < kNvar; ++k) {
    int p = k;
    for (int i = k + 1; i < kNvar; ++i)
      if (std::fabs(a[i * kNvar + k]) > std::fabs(a[p * kNvar + k])) p = i;
    if (p != k) {
      for (int j = 0; j < kNvar; ++j) std::swap(a[k * kNvar + j], a[p * kNvar + j]);
      det = -det;
    }
    det *= a[k * kNvar + k];
    for (int i = k + 1; i < kNvar; ++i) {
      const double m = a[i * kNvar + k] / a[k * kNvar + k];
      for (int j = k; j < kNvar; ++j) a[i * kNvar + j] -= m * a[k * kNvar + j];
    }
  }
  return det;
}

struct Work {
  std::vector<int> iw;
  std::vector<double> rw;
  Work(int liw, int lrw) : iw(liw, 0), rw(lrw, 0.0) {
    iw[7] = 6;       // unit
    iw[12] = 30;     // solver integer space
    iw[14] = 4 * kNvar + 30;
    rw[7] = std::ldexp(1.0, -52);
  }
};

TEST(ContinuationSolvers, DenseAndBandSolveTheAugmentedSystem) {
  struct Case {
    pub::PcSolver solver;
    pub::PcDf df;
    int method;  // IWORK(9)
  };
  const Case cases[] = {
      {pub::denslv, lin_df_dense, 0}, {pub::denslv, nullptr, 1}, {pub::denslv, nullptr, 2},
      {pub::banslv, lin_df_band, 0},  {pub::banslv, nullptr, 1}, {pub::banslv, nullptr, 2},
  };
  for (const Case& c : cases) {
    for (int ipc : {1, 4, kNvar}) {
      SCOPED_TRACE("method " + std::to_string(c.method) + " ipc " + std::to_string(ipc));
      Work w(40, 400);
      w.iw[8] = c.method;
      int ipar[2] = {kMl, kMu};
      std::vector<double> x(kNvar), rhs(kNvar), wk(kNvar);
      for (int i = 0; i < kNvar; ++i) {
        x[i] = 0.3 * i - 1.0;
        rhs[i] = std::sin(1.0 + i);
      }
      wk = rhs;
      double det = 0.0;
      int ierror = -1;
      c.solver(det, lin_fx, c.df, nullptr, ierror, ipc, ipar, w.iw.data(), 40, 0, kNvar, w.rw.data(), 400, x.data(),
               wk.data());
      ASSERT_EQ(ierror, 0);
      EXPECT_EQ(det, augmented_det(ipc) > 0 ? 1.0 : -1.0);
      // The augmented matrix times the solution gives the right-hand side back.
      const double tol = c.method == 1 ? 1e-6 : 1e-9;
      for (int i = 1; i <= kNvar; ++i) {
        double s = 0.0;
        for (int j = 1; j <= kNvar; ++j) s += (i < kNvar ? mat(i, j) : (j == ipc ? 1.0 : 0.0)) * wk[j - 1];
        EXPECT_NEAR(s, rhs[i - 1], tol) << "row " << i;
      }
      // A second solve with the kept factors gives the same solution.
      std::vector<double> again = rhs;
      c.solver(det, lin_fx, c.df, nullptr, ierror, ipc, ipar, w.iw.data(), 40, 1, kNvar, w.rw.data(), 400, x.data(),
               again.data());
      ASSERT_EQ(ierror, 0);
      for (int i = 0; i < kNvar; ++i) EXPECT_DOUBLE_EQ(again[i], wk[i]);
      EXPECT_EQ(w.iw[19], 1);                                   // one factorisation
      EXPECT_EQ(w.iw[18], c.method == 0 ? 1 : 0);                // user Jacobian calls
      const int groups = c.solver == pub::banslv ? kMl + kMu + 1 + 1 : kNvar;
      const int evals = c.method == 0 ? 0 : (c.method == 1 ? groups + 1 : 2 * groups);
      EXPECT_EQ(w.iw[21], evals);
    }
  }
}

class ContinuationListing : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    recio::open(6, "listing.txt");
  }
  std::string listing() {
    recio::close(6);
    return slurp("listing.txt");
  }
};

TEST_F(ContinuationListing, BandWidthsAndSpaceChecks) {
  struct Case {
    pub::PcSolver solver;
    int ml, mu, liw, lrw, method;
    std::vector<std::string> lines;
  };
  const int nband = 2 * kNeqn + kNeqn + 1;
  const Case cases[] = {
      {pub::banslv, kNeqn + 1, 0, 40, 400, 0, {" BANSLV - Illegal ML=     7"}},
      {pub::banslv, 0, -1, 40, 400, 0, {" BANSLV - Illegal MU=    -1"}},
      // ml = mu = neqn are legal; the space need is then 4*nvar+30 + nband*neqn + 2*nvar - 1
      {pub::banslv, kNeqn, kNeqn, 34, 58 + nband * kNeqn + 2 * kNvar - 1, 0, {" BANSLV - Need LIW=    35, have LIW=    34",
        " BANSLV - Need LRW=   185, have LRW=   185"}},
      {pub::denslv, 0, 0, 36, 57 + 49 + 14 - 1, 1, {" DENSLV - Need LIW=    36, have LIW=    36",
        " DENSLV - Need LRW=   120, have LRW=   119"}},
  };
  for (const Case& c : cases) {
    Work w(c.liw, c.lrw);
    w.iw[8] = c.method;
    int ipar[2] = {c.ml, c.mu};
    std::vector<double> x(kNvar, 0.0), wk(kNvar, 1.0);
    double det = 0.0;
    int ierror = 0;
    c.solver(det, lin_fx, lin_df_band, nullptr, ierror, kNvar, ipar, w.iw.data(), c.liw, 0, kNvar, w.rw.data(), c.lrw,
             x.data(), wk.data());
    EXPECT_EQ(ierror, 1);
  }
  const std::string text = listing();
  for (const Case& c : cases)
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
}

// ---------------------------------------------------------------- curves

// The circle x1^2 + x2^2 = 1: x2 has turning points at (0, +-1).
void circle_fx(int, double*, int* ipar, double* x, double* f, int& ierror) {
  // ipar = {-, -, calls before failing, failure code}: from that call on every call fails.
  if (ipar && ipar[3] != 0) {
    if (ipar[2] > 0) --ipar[2];
    if (ipar[2] == 0) {
      ierror = ipar[3];
      return;
    }
  }
  f[0] = x[0] * x[0] + x[1] * x[1] - 1.0;
  ierror = 0;
}

void circle_df(int nvar, double*, int*, double* x, double* a, int& ierror) {
  a[0] = 2.0 * x[0];
  a[nvar] = 2.0 * x[1];
  ierror = 0;
}

// A folded curve in three unknowns with band structure: x2 = x1, x1^2 + x3^2 = 1.
void fold_fx(int, double*, int*, double* x, double* f, int& ierror) {
  f[0] = x[0] * x[0] + x[2] * x[2] - 1.0;
  f[1] = x[1] - x[0];
  ierror = 0;
}

struct Curve {
  std::vector<int> iw;
  std::vector<double> rw;
  std::vector<double> x;
  int ierror = 0;
  int ipar[4] = {0, 0, 0, 0};
  Curve(int nvar, int lrw) : iw(60, 0), rw(lrw, 0.0), x(nvar, 0.0) {
    iw[6] = 0;   // quiet
    rw[0] = 1e-10;
    rw[1] = 1e-10;
    rw[2] = 1e-4;
    rw[3] = 0.2;
    rw[4] = 0.1;
  }
  void call(pub::PcSolver s, pub::PcFx fx, pub::PcDf df) {
    pub::pcont(df, nullptr, fx, ierror, ipar, iw.data(), static_cast<int>(iw.size()), static_cast<int>(x.size()),
               rw.data(), static_cast<int>(rw.size()), x.data(), s);
  }
};

TEST_F(ContinuationListing, CircleTracedThroughTargetAndTurningPoint) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Curve c(2, 200);
    c.iw[1] = 2;   // hold x2 while correcting the start
    c.iw[4] = 1;   // target on x1
    c.rw[6] = 0.5;
    c.iw[5] = 2;   // limit points in x2
    c.iw[8] = method;
    c.x = {0.83, 0.6};
    c.call(pub::denslv, circle_fx, circle_df);
    ASSERT_EQ(c.ierror, 0);
    EXPECT_EQ(c.iw[0], 1);
    EXPECT_NEAR(c.x[0], 0.8, 1e-10);
    EXPECT_EQ(c.x[1], 0.6);

    std::vector<int> kinds;
    double arc = 0.0;
    for (int k = 0; k < 60 && c.ierror == 0; ++k) {
      c.call(pub::denslv, circle_fx, circle_df);
      ASSERT_EQ(c.ierror, 0);
      kinds.push_back(c.iw[0]);
      EXPECT_NEAR(c.x[0] * c.x[0] + c.x[1] * c.x[1], 1.0, 1e-9);
      if (c.iw[0] == 3) {
        EXPECT_DOUBLE_EQ(c.x[0], 0.5);
        EXPECT_NEAR(c.x[1], std::sqrt(0.75), 1e-9);
        EXPECT_EQ(c.iw[10], 1);
        EXPECT_EQ(c.rw[27], 0.5);
      }
      if (c.iw[0] == 4) {
        // Forward differences shift the zero of the tangent component by half an increment.
        const double tol = method == 1 ? 1e-4 : 1e-7;
        EXPECT_NEAR(c.x[0], 0.0, tol);
        EXPECT_NEAR(c.x[1], 1.0, tol * tol);
        // The arc length from (0.8, 0.6) to the top is the angle between them (sum of chords).
        EXPECT_NEAR(c.rw[13], std::acos(0.6), 5e-3);
      }
      if (c.iw[0] == 2) {
        EXPECT_LE(c.rw[4], c.rw[3]);  // step used within HMAX
        arc = c.rw[12];
      }
      if (c.iw[0] == 2 && c.x[0] < -0.5) break;
    }
    // Increasing x2 from the start: the target comes once, then the turning point, then the
    // curve goes on with x1 < 0.
    int targets = 0, limits = 0;
    for (int k : kinds) {
      targets += k == 3;
      limits += k == 4;
    }
    EXPECT_EQ(targets, 1);
    EXPECT_EQ(limits, 1);
    EXPECT_LT(c.x[0], -0.5);
    EXPECT_GT(arc, std::acos(0.6));
    EXPECT_EQ(c.iw[26], static_cast<int>(kinds.size()) + 1);  // points returned
  }
  listing();
}

TEST_F(ContinuationListing, ListingOfATraceAtFullPrintLevel) {
  Curve c(2, 200);
  c.iw[1] = 2;
  c.iw[4] = 1;
  c.rw[6] = 0.5;
  c.iw[5] = 2;
  c.iw[6] = 3;
  c.iw[7] = 6;
  c.x = {0.83, 0.6};
  c.call(pub::denslv, circle_fx, circle_df);
  std::vector<int> kinds;
  for (int k = 0; k < 12 && c.ierror == 0; ++k) {
    c.call(pub::denslv, circle_fx, circle_df);
    kinds.push_back(c.iw[0]);
  }
  EXPECT_EQ(c.ierror, 0);
  const std::string text = testsupport::trimmed(listing());
  const char* lines[] = {
      "\n PCONT 6.1\n",
      " PCONT - Machine epsilon=  0.222045E-15\n",
      " START  - Correct initial point, fixing index     2\n",
      // 0.83^2 + 0.6^2 - 1
      " CORECT - Residual      0=  0.489000E-01 I=     1\n",
      " PCONT - Continuation index: First choice    2\n PCONT -                    Second choice    1\n",
      " PCONT - Tangent vector has limit component =  0.800000\n",
      " PCONT - Predictor using stepsize   0.100000\n PCONT - Corrector fixing index    2\n",
      " PCONT - Expect limit point in index     2\n",
      " PCONT - Attempt correction of approximate target point.\n",
      " PCONT - Attempt correction of approximate limit point.\n PCONT - For S=   0.00000     TAN(X(S))(LIM)=",
      " COQUAL - Corrector convergence quality factor=",
      " 0.2 htan7\n",  // the step proposal ends clipped to HMAX
  };
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("FATAL"), std::string::npos);
}

// Circle started at its top holding x1: the tangent component x2 there is exactly 0.
TEST_F(ContinuationListing, LimitAtThePreviousPointNeedsNoRootFinding) {
  Curve c(2, 200);
  c.iw[1] = 1;
  c.iw[5] = 2;
  c.x = {0.0, 1.0};
  c.call(pub::denslv, circle_fx, circle_df);
  ASSERT_EQ(c.ierror, 0);
  c.call(pub::denslv, circle_fx, circle_df);
  ASSERT_EQ(c.ierror, 0);
  EXPECT_EQ(c.iw[0], 2);
  EXPECT_GT(c.x[0], 0.0);
  c.call(pub::denslv, circle_fx, circle_df);
  ASSERT_EQ(c.ierror, 0);
  EXPECT_EQ(c.iw[0], 4);
  EXPECT_EQ(c.x, (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(c.iw[22], 0);  // no root-finder steps
  listing();
}

TEST_F(ContinuationListing, FoldedCurveWithBandSolver) {
  Curve c(3, 300);
  c.ipar[0] = 1;
  c.ipar[1] = 1;
  c.iw[1] = 3;
  c.iw[5] = 3;  // turning point of x3
  c.iw[8] = 2;
  c.x = {0.6, 0.5, 0.8};
  c.call(pub::banslv, fold_fx, nullptr);
  ASSERT_EQ(c.ierror, 0);
  EXPECT_NEAR(c.x[1], c.x[0], 1e-10);
  bool limit = false;
  for (int k = 0; k < 80 && !limit; ++k) {
    c.call(pub::banslv, fold_fx, nullptr);
    ASSERT_EQ(c.ierror, 0);
    if (c.iw[0] == 4) {
      limit = true;
      // Central differences: the zero of the tangent component is exact to O(h^2).
      EXPECT_NEAR(c.x[0], 0.0, 1e-7);
      EXPECT_NEAR(c.x[1], 0.0, 1e-7);
      EXPECT_NEAR(c.x[2], 1.0, 1e-12);
    }
  }
  EXPECT_TRUE(limit);
  listing();
}

TEST_F(ContinuationListing, NegativeStepReversesTheFirstDirection) {
  Curve c(2, 200);
  c.iw[1] = 2;
  c.x = {0.8, 0.6};
  c.rw[4] = -0.1;
  c.rw[5] = 1.0;
  c.call(pub::denslv, circle_fx, circle_df);
  ASSERT_EQ(c.ierror, 0);
  EXPECT_EQ(c.rw[5], -1.0);
  c.call(pub::denslv, circle_fx, circle_df);
  ASSERT_EQ(c.ierror, 0);
  EXPECT_EQ(c.iw[0], 2);
  // Tangent (0.6, -0.8), step 0.1, corrector holding x2: x2 = 0.52 on the circle.
  EXPECT_DOUBLE_EQ(c.x[1], 0.52);
  EXPECT_NEAR(c.x[0], std::sqrt(1.0 - 0.52 * 0.52), 1e-10);
  EXPECT_EQ(c.rw[4], 0.1);
  listing();
}

TEST_F(ContinuationListing, EntryChecksAndExitMessages) {
  struct Case {
    int nvar, liw, lrw, fail_code, expected;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, 60, 200, 0, 1, {" PCONT - Number of variables must be at least 2.", " PCONT - FATAL ERROR.",
                          "          Storage or data error."}},
      {2, 29, 200, 0, 1, {" PCONT - Input value of LIW= 29", "          Minimal acceptable value= 30",
                          "          Storage or data error."}},
      {2, 60, 37, 0, 1, {" PCONT - Input value of LRW= 37", "          Minimal acceptable value= 38"}},
      // Arrays shorter than the words a new curve clears: reported, not overrun.
      {2, 16, 200, 0, 1, {" PCONT - Input value of LIW= 16", "          Minimal acceptable value= 30"}},
      {2, 60, 20, 0, 1, {" PCONT - Input value of LRW= 20", "          Minimal acceptable value= 38"}},
      {1, 9, 9, 0, 1, {" PCONT - Number of variables must be at least 2."}},
      {2, 60, 200, 2, 2, {" CORECT - Error flag from user function routine.",
                          " START  - Starting point correction failed.", " PCONT - FATAL ERROR.",
                          "          User-defined function or jacobian error."}},
      {2, 60, 200, 11, 9, {"          Unidentified error."}},
      {2, 60, 200, 7, 7, {" PCONT - Nonfatal error.", "          Root finder failed on limit point."}},
  };
  for (const Case& k : cases) {
    Curve c(k.nvar, k.lrw);
    c.iw = std::vector<int>(static_cast<std::size_t>(k.liw), 0);  // exactly LIW words
    c.iw[6] = 7;  // becomes 1
    c.iw[7] = 0;  // becomes 6
    c.ipar[2] = k.fail_code ? 1 : 0;
    c.ipar[3] = k.fail_code;
    c.x.assign(std::max(k.nvar, 1), 0.5);
    c.call(pub::denslv, circle_fx, circle_df);
    EXPECT_EQ(c.ierror, k.expected);
    EXPECT_EQ(c.iw[6], 1);
    EXPECT_EQ(c.iw[7], 6);
  }
  const std::string text = listing();
  EXPECT_NE(text.find("\n PCONT 6.1\n"), std::string::npos);
  for (const Case& k : cases)
    for (const std::string& line : k.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
}

// x2^2 = 1/4 holding x2: the augmented matrix has a zero first column.
void flat_fx(int, double*, int*, double* x, double* f, int& ierror) {
  f[0] = x[1] * x[1] - 0.25;
  ierror = 0;
}

TEST_F(ContinuationListing, SingularJacobianFailsInTheSolver) {
  Curve c(2, 200);
  c.iw[1] = 2;
  c.iw[8] = 2;
  c.x = {1.0, 0.7};
  c.call(pub::denslv, flat_fx, nullptr);
  EXPECT_EQ(c.ierror, 3);
  const std::string text = listing();
  EXPECT_NE(text.find(" DENSLV - Zero pivot, DGEFA returns INFO=     1\n"), std::string::npos);
  EXPECT_NE(text.find(" CORECT - Error flag=     3 from solver.\n"), std::string::npos);
  EXPECT_NE(text.find("          Solver failed.\n"), std::string::npos);
}

// Wrong user Jacobian entry d f1 / d x2 (off by 1).
void circle_df_wrong(int nvar, double* fpar, int* ipar, double* x, double* a, int& ierror) {
  circle_df(nvar, fpar, ipar, x, a, ierror);
  a[nvar] += 1.0;
}

TEST_F(ContinuationListing, JacobianCheckReportsTheLargestDifference) {
  Curve c(2, 200);
  c.iw[0] = -2;
  c.x = {0.3, 0.4};
  c.call(pub::denslv, circle_fx, circle_df_wrong);
  EXPECT_EQ(c.ierror, 0);
  EXPECT_NEAR(c.x[0], 0.3, 0.0);

  Curve d(2, 200);
  d.iw[0] = -1;
  d.iw[8] = 1;  // no user Jacobian: the dense check refuses
  d.call(pub::denslv, circle_fx, nullptr);
  EXPECT_EQ(d.ierror, 4);

  const std::string text = listing();
  EXPECT_NE(text.find(" DENSLV - Maximum difference between user and estimated\n"
                      "          jacobian is    1.00000     row      1 column      2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" DENSLV - Entire difference matrix:\n"), std::string::npos);
  EXPECT_NE(text.find("    1.00000     =FP(I,J)-DELF(I,J), I, J=     1     2\n"), std::string::npos);
  EXPECT_NE(text.find(" DENSLV - Error!  Jacobian check requested\n          but no user Jacobian routine.\n"),
            std::string::npos);
  EXPECT_NE(text.find("          Iteration failed.\n"), std::string::npos);
}

TEST_F(ContinuationListing, BandJacobianCheckNamesRowAndColumn) {
  // User band Jacobian of the linear system with one wrong entry (3, 4).
  auto df = [](int nvar, double* fpar, int* ipar, double* x, double* a, int& ierror) {
    lin_df_band(nvar, fpar, ipar, x, a, ierror);
    const int nband = 2 * ipar[0] + ipar[1] + 1;
    a[(ipar[0] + ipar[1] + 3 - 4) + 3 * nband] -= 2.0;
  };
  Work w(40, 400);
  w.iw[0] = -1;
  int ipar[2] = {kMl, kMu};
  std::vector<double> x(kNvar, 0.2), wk(kNvar);
  double det = 0.0;
  int ierror = 0;
  pub::banslv(det, lin_fx, df, nullptr, ierror, 2, ipar, w.iw.data(), 40, 3, kNvar, w.rw.data(), 400, x.data(),
              wk.data());
  EXPECT_EQ(ierror, 0);
  const std::string text = listing();
  EXPECT_NE(text.find(" BANSLV - Maximum difference between user and estimated\n"
                      "          jacobian is   -2.00000     row      3 column      4\n"),
            std::string::npos)
      << text;
}

// ---------------------------------------------------------------- stages

TEST(ContinuationStages, MachinePrecision) { EXPECT_EQ(pub::reps(), std::ldexp(1.0, -52)); }

TEST(ContinuationStages, RootFinderFindsZeroAndRejectsBadBracket) {
  struct Case {
    double a, b;
    double (*f)(double);
    double zero;
    int ierror;
  };
  const Case cases[] = {
      {0.0, 1.0, [](double u) { return std::cos(u) - u; }, 0.7390851332151607, 0},
      {0.0, 1.0, [](double u) { return u * u * u - 0.001; }, 0.1, 0},
      {0.0, 1.0, [](double u) { return u - 1.0; }, 1.0, 0},  // zero at one end
      {0.0, 1.0, [](double u) { return u * u + 0.5; }, 0.0, 7},
  };
  for (const Case& c : cases) {
    double a = c.a, b = c.b, fa = c.f(a), fb = c.f(b), u = 0.0, fu = 0.0;
    int kount = 0, iflag = 0, ierror = 0;
    int steps = 0;
    for (; steps < 60; ++steps) {
      pub::root(a, fa, b, fb, u, fu, kount, iflag, ierror, std::ldexp(1.0, -52));
      if (ierror != 0 || iflag == -1 || iflag == 0) break;
      fu = c.f(u);
    }
    EXPECT_EQ(ierror, c.ierror);
    if (c.ierror == 0) {
      EXPECT_LT(steps, 60);
      EXPECT_NEAR(u, c.zero, 1e-12);
    } else {
      EXPECT_EQ(kount, 0);
    }
  }
}

TEST(ContinuationStages, ConvergenceQuality) {
  struct Case {
    int k, jac_mode, maxit;
    double total, stepx, qual;
  };
  const Case cases[] = {
      {1, 0, 10, 1.0, 0.1, 8.0},      // one step
      {4, 0, 10, 1.0, 1e-3, 1.0},     // exactly MODCOR = 4 steps
      {10, 0, 10, 1.0, 1e-3, 0.125},  // at the step limit
      {3, 0, 10, 1e-20, 1e-3, 8.0},   // no total correction
      {20, 1, 10, 1.0, 1e-3, 0.125},  // limit doubled with a kept Jacobian
      {10, 1, 10, 1.0, 1e-3, 1.0},    // MODCOR = IWORK(17) with a kept Jacobian
  };
  for (const Case& c : cases) {
    std::vector<int> iw(30, 0);
    std::vector<double> rw(30, 0.0);
    iw[3] = c.jac_mode;
    iw[16] = c.maxit;
    iw[27] = c.k;
    iw[6] = 0;
    rw[7] = std::ldexp(1.0, -52);
    rw[14] = c.total;
    pub::coqual(c.stepx, iw.data(), 30, rw.data(), 30);
    EXPECT_EQ(rw[22], c.qual) << c.k;
  }
  // Quadratic convergence: three steps to 1e-4 of the total predict about the nominal rate.
  std::vector<int> iw(30, 0);
  std::vector<double> rw(30, 0.0);
  iw[16] = 10;
  iw[27] = 3;
  rw[7] = std::ldexp(1.0, -52);
  rw[14] = 1.0;
  pub::coqual(1e-4, iw.data(), 30, rw.data(), 30);
  EXPECT_GT(rw[22], 0.125);
  EXPECT_LT(rw[22], 8.0);
}

TEST(ContinuationStages, StepProposalClippedByMinimumAndMaximum) {
  struct Case {
    double hmin, hmax, expected;
  };
  // Last step 0.1, factor 3: growth bounds [0.0333, 0.3]; HMIN or HMAX win over them.
  const Case cases[] = {{0.5, 2.0, 0.5}, {1e-4, 0.02, 0.02}, {1e-4, 2.0, 0.3}};
  for (const Case& c : cases) {
    std::vector<int> iw(30, 0);
    std::vector<double> rw(30, 0.0);
    iw[2] = 1;
    rw[2] = c.hmin;
    rw[3] = c.hmax;
    rw[9] = 1e-8;
    rw[10] = 1e-6;  // nearly straight
    rw[19] = 3.0;
    rw[20] = 0.1;
    double htan = 0.0;
    pub::setstp(htan, iw.data(), 30, 30, rw.data());
    EXPECT_DOUBLE_EQ(htan, c.expected);
  }
}

// x1 + 0.3 x1^2 - x2 = 0, corrected from x1 = 0 holding x2 = 1.
void slow_fx(int, double*, int*, double* x, double* f, int& ierror) {
  f[0] = x[0] + 0.3 * x[0] * x[0] - x[1];
  ierror = 0;
}

TEST(ContinuationStages, CorrectorStepLimitsAndJacobianRefresh) {
  struct Case {
    int jac_mode, maxit, ierror;
    int least_steps, most_steps, factorisations;
  };
  const Case cases[] = {
      // A kept Jacobian converges linearly at first; refreshed at step 1 and step IWORK(17),
      // the limit doubles, so more than IWORK(17) steps are allowed.
      {1, 10, 0, 11, 20, 2},
      {2, 10, 5, 20, 20, 0},  // the caller's factors only, 20 steps
      {0, 2, 5, 2, 2, 2},     // new Jacobian each step, too few steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jac_mode);
    std::vector<int> iw(40, 0);
    std::vector<double> rw(200, 0.0);
    iw[3] = c.jac_mode;
    iw[6] = 0;
    iw[7] = 6;
    iw[8] = 2;
    iw[12] = 30;
    iw[14] = 38;
    iw[16] = c.maxit;
    rw[0] = 1e-14;
    rw[1] = 1e-14;
    rw[7] = std::ldexp(1.0, -52);
    std::vector<double> x = {0.0, 1.0}, wk(2);
    double stepx = 0.0, det = 0.0;
    int ierror = -1;
    if (c.jac_mode == 2) {
      pub::denslv(det, slow_fx, nullptr, nullptr, ierror, 2, nullptr, iw.data(), 40, 2, 2, rw.data(), 200, x.data(),
                  wk.data());
      ASSERT_EQ(ierror, 0);
      iw[19] = 0;
    }
    pub::corect(nullptr, nullptr, slow_fx, ierror, 2, nullptr, iw.data(), 2, rw.data(), stepx, wk.data(), x.data(),
                200, 40, 0, pub::denslv);
    EXPECT_EQ(ierror, c.ierror);
    EXPECT_GE(iw[27], c.least_steps);
    EXPECT_LE(iw[27], c.most_steps);
    EXPECT_EQ(iw[19], c.factorisations);
    EXPECT_EQ(iw[20], iw[27]);  // one solve per step
    EXPECT_EQ(x[1], 1.0);
    if (c.ierror == 0) {
      EXPECT_NEAR(x[0], (-1.0 + std::sqrt(2.2)) / 0.6, 1e-13);
    }
  }
}

TEST(ContinuationStages, CorrectorAcceptsAPointWithinTolerance) {
  std::vector<int> iw(40, 0);
  std::vector<double> rw(200, 0.0);
  iw[3] = 1;
  iw[6] = 0;
  iw[7] = 6;
  iw[12] = 30;
  iw[14] = 38;
  iw[16] = 10;
  rw[0] = 1e-8;
  rw[1] = 1e-8;
  rw[7] = std::ldexp(1.0, -52);
  std::vector<double> x = {0.6, 0.8 + 1e-9}, wk(2);
  double stepx = -1.0;
  int ierror = -1;
  pub::corect(circle_df, nullptr, circle_fx, ierror, 2, nullptr, iw.data(), 2, rw.data(), stepx, wk.data(), x.data(),
              200, 40, 0, pub::denslv);
  EXPECT_EQ(ierror, 0);
  EXPECT_EQ(stepx, 0.0);
  EXPECT_EQ(iw[27], 0);
  EXPECT_EQ(iw[20], 0);  // no solve
}

}  // namespace
