// The damped Newton method: convergence, options, input check, failures and listing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "nonlin/nlsol1.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

// Callback data: ipar[0] counts FCN calls; other words as each function says.

// x^2 - 2; ipar[1] = 1: points above 5 are rejected with IFAIL = ipar[2] and F(1) = rpar[0].
void sqrt2_fcn(int, const double* x, double* f, double* rpar, int* ipar, int& ifail) {
  // The count is raised before a point can be rejected, so refused trial points are counted as
  // well.
  ipar[0] += 1;
  f[0] = x[0] * x[0] - 2.0;
  ifail = 0;
  if (ipar[1] == 1 && x[0] > 5.0) {
    ifail = ipar[2];
    // With IFAIL = 2 the first word of F no longer holds a residual but the factor by which the
    // damping factor is to be reduced.
    if (ifail == 2) f[0] = rpar[0];
  }
}

// Rosenbrock-type system: 10 (x2 - x1^2), 1 - x1; root (1, 1).
void rosen_fcn(int, const double* x, double* f, double*, int* ipar, int& ifail) {
  ipar[0] += 1;
  f[0] = 10.0 * (x[1] - x[0] * x[0]);
  f[1] = 1.0 - x[0];
  ifail = 0;
}

// The matrix is stored by columns with m1 words between them, so a[0] and a[1] are the derivatives
// with respect to x1, and a[m1] and a[m1 + 1] those with respect to x2.
void rosen_jac(int, int m1, const double* x, double* a, double*, int*, int& ifail) {
  a[0] = -20.0 * x[0];
  a[1] = -1.0;
  a[m1] = 10.0;
  a[m1 + 1] = 0.0;
  ifail = 0;
}

// Bratu problem -u'' = lambda exp(u) on (0, 1), u(0) = u(1) = 0, central differences; lambda = rpar[0].
void bratu_fcn(int n, const double* u, double* f, double* rpar, int* ipar, int& ifail) {
  ipar[0] += 1;
  // h2 is 1/h^2, not h^2. For n = 1000 it is 1001^2 = 1002001, which sets the size of the
  // residuals.
  const double h = 1.0 / (n + 1), h2 = 1.0 / (h * h);
  for (int i = 0; i < n; ++i) {
    const double ul = i > 0 ? u[i - 1] : 0.0, ur = i < n - 1 ? u[i + 1] : 0.0;
    f[i] = (2.0 * u[i] - ul - ur) * h2 - rpar[0] * std::exp(u[i]);
  }
  ifail = 0;
}

// Analytic band Jacobian of bratu_fcn (ml = mu = 1): element (i,j) at row 2+i-j of m1 rows.
void bratu_band_jac(int n, int m1, const double* u, double* a, double* rpar, int*, int& ifail) {
  const double h = 1.0 / (n + 1), h2 = 1.0 / (h * h);
  for (int j = 1; j <= n; ++j) {
    // Column j starts (j - 1)*m1 words into the array. With ml = mu = 1, the row number 2+i-j runs
    // from 1 to 3, which gives the offsets 0 to 2 used here.
    double* col = a + (j - 1) * m1;
    // The first column has no element above the diagonal and the last has none below it. Those
    // corner words are set to zero so that they hold no stale values.
    col[0] = j > 1 ? -h2 : 0.0;                       // (j-1, j)
    col[1] = 2.0 * h2 - rpar[0] * std::exp(u[j - 1]);  // (j, j)
    col[2] = j < n ? -h2 : 0.0;                       // (j+1, j)
  }
  ifail = 0;
}

// Value of the continuous Bratu solution at x = 1/2 for lambda = 1.
double bratu_mid() {
  // A fixed-point iteration: near the solution, about 1.517, an error shrinks to roughly a seventh
  // per pass, so 200 passes go far beyond double precision. The value returned is about 0.14.
  double theta = 1.0;  // theta = sqrt(2 lambda) cosh(theta / 4)
  for (int k = 0; k < 200; ++k) theta = std::sqrt(2.0) * std::cosh(theta / 4.0);
  return 2.0 * std::log(std::cosh(theta / 4.0));
}

// x_i - i: a linear system with the root (1, 2, ..., n).
void shift_fcn(int n, const double* x, double* f, double*, int* ipar, int& ifail) {
  ipar[0] += 1;
  for (int i = 0; i < n; ++i) f[i] = x[i] - (i + 1);
  ifail = 0;
}

// The empty Jacobian routine of the system: leaves IFAIL at its preset.
void empty_jac(int, int, const double*, double*, double*, int*, int&) {}

// One call of nlsol1; option and workspace words are addressed by their 1-based numbers.
struct Solve {
  // The order of the members matters: n is initialised from x0 before x takes over its contents,
  // and xscal is sized from x, which must exist by then.
  int n;
  std::vector<double> x, xscal;
  double rtol = 1.0e-10;
  std::array<int, 50> iopt{};
  std::vector<int> iwk;
  std::vector<double> rwk;
  std::vector<double> rpar = std::vector<double>(4, 0.0);
  std::vector<int> ipar = std::vector<int>(4, 0);
  // This preset differs from the codes the tests expect, so a call that fails to set its result
  // cannot pass for a success.
  int ierr = -99;

  // A length of 0 picks a default. The real default 60 + n*(n + 40) exceeds the minimum 60 + n*(n
  // + 12) for full storage by 28n words, room for options such as rank-1 updates. The integer
  // default adds n pivot words to the 50 fixed ones.
  Solve(std::vector<double> x0, int liwk = 0, int lrwk = 0)
      : n(static_cast<int>(x0.size())), x(std::move(x0)), xscal(x.size(), 0.0) {
    iwk.assign(liwk > 0 ? liwk : 50 + n, 0);
    rwk.assign(lrwk > 0 ? lrwk : 60 + n * (n + 40), 0.0);
  }
  int& io(int i) { return iopt[i - 1]; }
  int& iw(int i) { return iwk[i - 1]; }
  double& rw(int i) { return rwk[i - 1]; }
  // This works just for callbacks that raise ipar[0]; with those that don't, it stays 0.
  int calls() const { return ipar[0]; }
  // The arrays are passed in place and keep what the solver leaves in them. A second run on the
  // same object therefore starts from the first one's results, options and workspace, which
  // one-step mode relies on.
  void run(pub::Nl1Fcn fcn, pub::Nl1Jac jac = empty_jac) {
    pub::nlsol1(n, fcn, jac, x.data(), xscal.data(), rtol, iopt.data(), ierr, static_cast<int>(iwk.size()),
                iwk.data(), static_cast<int>(rwk.size()), rwk.data(), rpar.data(), ipar.data());
  }
};

int count_of(const std::string& text, const std::string& what) {
  int k = 0;
  // The search resumes one character after a match, so overlapping matches count separately: "aa"
  // is found twice in "aaa". The texts looked for should not overlap themselves in the listing.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++k;
  return k;
}

// Captures the listing (unit 6) of each test.
class Newton : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    // The base set-up has to come first, so that the relative file name is opened in the directory
    // it prepares; TearDown undoes the two steps in reverse order.
    InTempDir::SetUp();
    recio::open(6, "listing.txt");
  }
  void TearDown() override {
    if (open_) recio::close(6);
    InTempDir::TearDown();
  }
  // Closes unit 6 so that the listing is complete on disk before it is read. The flag keeps the
  // unit from being closed twice; later calls read the same file again, and a test that wants more
  // output must reopen the unit.
  std::string listing() {
    if (open_) recio::close(6);
    open_ = false;
    return slurp("listing.txt");
  }

 private:
  bool open_ = true;
};

struct ConvergenceCase {
  const char* what;
  pub::Nl1Fcn fcn;
  pub::Nl1Jac jac;
  std::vector<double> x0, root;
  std::vector<std::pair<int, int>> options;  // (word, value)
};

TEST_F(Newton, ConvergesToTheRoot) {
  const std::vector<double> r2 = {std::sqrt(2.0)}, r11 = {1.0, 1.0}, start = {-1.2, 1.0};
  // Each entry changes a single feature against the same start and root. The last one stores a
  // system of order 2 with both bandwidths 1, which covers the full matrix, so band mode loses no
  // element.
  const ConvergenceCase cases[] = {
      {"x^2 - 2", sqrt2_fcn, empty_jac, {1.0}, r2, {}},
      {"x^2 - 2 from far away, mildly nonlinear", sqrt2_fcn, empty_jac, {0.1}, r2, {{31, 2}}},
      {"Rosenbrock", rosen_fcn, empty_jac, start, r11, {}},
      {"Rosenbrock, feedback Jacobian", rosen_fcn, empty_jac, start, r11, {{3, 3}}},
      {"Rosenbrock, Jacobian routine", rosen_fcn, rosen_jac, start, r11, {{3, 1}}},
      {"Rosenbrock, rank-1 updates", rosen_fcn, empty_jac, start, r11, {{32, 1}}},
      {"Rosenbrock, extremely nonlinear with bounded damping", rosen_fcn, empty_jac, start, r11, {{31, 4}}},
      {"Rosenbrock, ordinary Newton", rosen_fcn, empty_jac, start, r11, {{33, 1}}},
      {"Rosenbrock, simplified Newton", rosen_fcn, empty_jac, start, r11, {{34, 1}}},
      {"Rosenbrock, no row scaling", rosen_fcn, empty_jac, start, r11, {{35, 1}}},
      {"Rosenbrock, band storage", rosen_fcn, empty_jac, start, r11, {{4, 1}, {6, 1}, {7, 1}}},
  };
  for (const ConvergenceCase& c : cases) {
    Solve s(c.x0);
    // The remaining words stay zero, which leaves those options at the solver's defaults.
    for (auto [w, v] : c.options) s.io(w) = v;
    s.run(c.fcn, c.jac);
    EXPECT_EQ(s.ierr, 0) << c.what;
    for (std::size_t i = 0; i < c.root.size(); ++i) EXPECT_NEAR(s.x[i], c.root[i], 1.0e-8) << c.what;
    EXPECT_EQ(s.iw(4) + s.iw(8), s.calls()) << c.what;  // every FCN call is counted once
    EXPECT_GE(s.iw(1), 1) << c.what;
  }
}

TEST_F(Newton, RankOneUpdatesSaveJacobians) {
  // Mildly nonlinear: full steps throughout, so rank-1 updates replace most Jacobians.
  auto cubic = [](int n, const double* x, double* f, double*, int* ipar, int& ifail) {
    ipar[0] += 1;
    // At x_i = 1 the terms 1 + 0.05 - 1.05 cancel and the coupling to the previous component
    // vanishes, so the root is the vector of ones.
    for (int i = 0; i < n; ++i) f[i] = x[i] + 0.05 * x[i] * x[i] * x[i] - 1.05 + 0.01 * (i > 0 ? x[i - 1] - 1.0 : 0.0);
    ifail = 0;
  };
  // The two runs differ in IOPT(32) alone, so a difference in the Jacobian count comes from the
  // rank-1 updates.
  Solve plain(std::vector<double>(4, 0.0)), rank1(std::vector<double>(4, 0.0));
  plain.io(31) = 2;
  rank1.io(31) = 2;
  rank1.io(32) = 1;
  plain.run(cubic);
  rank1.run(cubic);
  ASSERT_EQ(plain.ierr, 0);
  ASSERT_EQ(rank1.ierr, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rank1.x[i], 1.0, 1.0e-8);
  EXPECT_EQ(plain.iw(5), plain.iw(1));  // a Jacobian for every step
  // At least two steps must have managed without a new Jacobian.
  EXPECT_LT(rank1.iw(5), rank1.iw(1) - 1);
  // The word was 0 on entry, which asks for the default.
  EXPECT_EQ(rank1.iw(36), 10);  // default NBROY = max(M2, 10) stored back
  EXPECT_EQ(rank1.iw(16), 51 + 4);
}

// The convergence-order monitor: quadratic convergence ends with 0, linear convergence with 5.
TEST_F(Newton, ConvergenceOrderIsWatched) {
  auto cube = [](int, const double* x, double* f, double*, int*, int& ifail) {
    f[0] = x[0] * x[0] * x[0];  // triple root: Newton's steps shrink by 2/3 each
    ifail = 0;
  };
  Solve lin({1.0});
  lin.io(31) = 2;
  lin.io(11) = 1;
  lin.rtol = 1.0e-6;
  lin.run(cube);
  EXPECT_EQ(lin.ierr, 5);
  EXPECT_LT(std::fabs(lin.x[0]), 1.0e-5);
  // At a factor of 2/3 per step, coming from 1 to below 1e-5 takes at least 29 steps, because
  // (2/3)^28 is still about 1.2e-5.
  EXPECT_GT(lin.iw(1), 25);
  EXPECT_NE(listing().find("\n Warning: No quadratic or superlinear convergence established yet\n"
                           "          your solution may perhaps may be less accurate \n"
                           "          as indicated by the standard error estimate\n"),
            std::string::npos);

  Solve quad({1.0});
  quad.io(31) = 2;
  quad.run(sqrt2_fcn);
  EXPECT_EQ(quad.ierr, 0);
  // The bound is tighter than RTOL = 1e-10: with quadratic convergence, the last correction leaves
  // an error far smaller than itself.
  EXPECT_NEAR(quad.x[0], std::sqrt(2.0), 1.0e-12);
  EXPECT_EQ(quad.iw(3), 0);  // full steps only
}

// (x - 1) + (x - 1)^2 plus a deterministic noise of size 1e-9: quadratic convergence until the corrections
// reach the noise, then they stop shrinking.
void noisy_fcn(int, const double* x, double* f, double*, int* ipar, int& ifail) {
  // The counter is more than a statistic here, as it selects the noise of the call; the same x
  // gives different values on successive calls.
  ipar[0] += 1;
  const double d = x[0] - 1.0;
  // The remainder lies in 0 to 12, so the noise stays within 1e-9 either way and repeats after 13
  // calls. On the first call 7919 % 13 = 2, which gives (2 - 6)/6 * 1e-9, about -6.7e-10.
  f[0] = d + d * d + 1.0e-9 * ((ipar[0] * 7919) % 13 - 6) / 6.0;
  ifail = 0;
}

void noisy_jac(int, int, const double* x, double* a, double*, int*, int& ifail) {
  // The derivative of the smooth part alone, 1 + 2(x - 1). A difference quotient would divide the
  // noise by a small increment and spoil the matrix.
  a[0] = 1.0 + 2.0 * (x[0] - 1.0);
  ifail = 0;
}

TEST_F(Newton, SlowDownAfterQuadraticConvergence) {
  struct Case {
    int iormon;
    const char* warning;
  };
  const Case cases[] = {
      {3, "\n Warning: quadratic convergence slowed down;\n RTOL requirement may be too stringent\n"},
      {2, "\n Warning: Monotonicity test failed after quadratic convergence was already checked;\n"
          " RTOL requirement may be too stringent\n"},
  };
  for (const Case& c : cases) {
    // Unit 6 is directed to a fresh file for each case, so the messages of one case cannot satisfy
    // the checks of the next.
    recio::open(6, "slow.txt");
    Solve s({3.0});
    s.xscal = {1.0};
    // The tolerance is far below the noise of 1e-9, so the corrections stall before they can meet
    // it.
    s.rtol = 1.0e-14;
    s.io(3) = 1;
    s.io(11) = 1;
    s.io(13) = 4;
    s.io(31) = 2;
    // This word decides how the stall is reported: 3 and 2 end with the same code 4 but with
    // different warnings.
    s.io(39) = c.iormon;
    s.run(noisy_fcn, noisy_jac);
    recio::close(6);
    std::string out = slurp("slow.txt");
    EXPECT_EQ(s.ierr, 4) << c.iormon << "\n" << out;
    EXPECT_NE(out.find(" ** ICONV: 3"), std::string::npos) << out;  // quadratic convergence was seen first
    EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    // The slope at the root is 1, so noise of 1e-9 in F moves x by about as much; 1e-8 leaves a
    // margin of ten.
    EXPECT_NEAR(s.x[0], 1.0, 1.0e-8);
    // The closing message counts the accepted steps only.
    EXPECT_NE(out.find(" Solution of nonlinear system of equations obtained within " + recio::fmt("(I3)", s.iw(1)) +
                       " iteration steps"),
              std::string::npos)
        << out;
  }
}

// The solver's settings: band mode, IOPT(11) = 2, IOPT(13) = 5, RTOL 1e-5, XSCAL 1e-4, start at zero.
// Newton's corrections shrink quadratically (unscaled about 0.1, 7e-4, 4e-8), but the adaptive scaling vector
// grows from 1e-4 to the size of the solution (0.14) over the first full step, so the order estimated from the
// scaled corrections (193, 1.3e-2, 3.7e-7) is ln(2.8e-5)/ln(6.8e-5) = 1.09: the run converges with the warning
// code 5. With the scaling held at XSCAL the same iterates give order 1.98 and code 0.
TEST_F(Newton, BandedBratuWithTheSolversSettings) {
  struct Case {
    int iscal, ierr;
    const char* order_line;
  };
  // IOPT(9) = 0 lets the scaling adapt and 1 holds it at XSCAL. Nothing else differs between the
  // runs, so the change of order and code is due to the scaling.
  const Case cases[] = {{0, 5, " ** ICONV: 1  ALPHA:  0.11D+01"}, {1, 0, " ** ICONV: 1  ALPHA:  0.20D+01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "IOPT(9) = " << c.iscal);
    recio::open(6, "bratu.txt");
    const int n = 1000;
    // These are the exact lengths for band mode: 2*1 + 1 + 1 = 4 matrix words per column and 12
    // vectors of length n, hence 60 + 1000*16 = 16060 real words and 1050 integer words.
    Solve s(std::vector<double>(n, 0.0), 50 + n, 60 + n * (4 + 12));
    s.rpar[0] = 1.0;
    s.io(4) = 1;
    s.io(6) = 1;
    s.io(7) = 1;
    s.io(9) = c.iscal;
    s.io(11) = 2;
    s.io(13) = 5;
    s.rtol = 1.0e-5;
    s.xscal.assign(n, 1.0e-4);
    s.run(bratu_fcn);
    recio::close(6);
    std::string out = slurp("bratu.txt");
    ASSERT_EQ(s.ierr, c.ierr) << testsupport::tail(out, 3000);
    EXPECT_NE(out.find(c.order_line), std::string::npos) << testsupport::tail(out, 3000);
    EXPECT_EQ(out.find("Warning: No quadratic or superlinear convergence established yet") != std::string::npos,
              c.ierr == 5);
    EXPECT_EQ(s.iw(1), 4);
    // With n even no grid point falls on x = 1/2. Indices 499 and 500 lie at 500/1001 and
    // 501/1001, half a mesh width to either side, so both are compared with the midpoint value.
    EXPECT_NEAR(s.x[n / 2], bratu_mid(), 1.0e-4);
    EXPECT_NEAR(s.x[n / 2 - 1], bratu_mid(), 1.0e-4);
    // Residual of the discrete system at the solution.
    std::vector<double> f(n);
    int ifail = 0;
    // A separate counter array keeps this extra evaluation out of the solver's own call count.
    int ipar[4] = {};
    bratu_fcn(n, s.x.data(), f.data(), s.rpar.data(), ipar, ifail);
    // The equations carry the factor 1/h^2, about 1e6, which magnifies small errors in u; the
    // bound is therefore much looser than that on a correction.
    for (double v : f) EXPECT_LT(std::fabs(v), 1.0e-3);
    // Each difference Jacobian costs ML + MU + 1 = 3 evaluations, each factorisation one marker line.
    EXPECT_EQ(s.iw(8), 3 * s.iw(5));
    EXPECT_EQ(count_of(out, " gggggggggggggggg"), s.iw(5));
    EXPECT_NE(
        out.find(" The Jacobian will be stored in banded mode\n Lower bandwidth :   1   Upper bandwidth :   1\n"),
        std::string::npos);
    EXPECT_NE(out.find("   ***  Newton iterations : " + recio::fmt("(I7)", s.iw(1)) + "  ***"), std::string::npos);
    EXPECT_NE(out.find(" +++ apriori estimate +++"), std::string::npos);  // print level 5
    EXPECT_EQ(s.iw(18), 50 + n);  // the pivot vector
    EXPECT_EQ(s.iw(19), 60 + n * 16);
    EXPECT_EQ(s.iw(17), 60 + n * 16 - 5 * n + 1);
    EXPECT_EQ(s.iopt[2], 2);   // numerical Jacobian stored back
    EXPECT_EQ(s.iopt[30], 3);  // problem class stored back
    // The iteration limit was 0 on entry, and its default is stored back.
    EXPECT_EQ(s.iw(31), 50);
  }
}

TEST_F(Newton, StorageModesAndJacobianSourcesAgree) {
  const int n = 30;
  struct Mode {
    const char* what;
    int mstor, jacgen;
    pub::Nl1Jac jac;
  };
  // Full and band storage are paired with differences and with feedback differences. The routine
  // is tried in band mode alone, as bratu_band_jac writes the band layout and would fill a full
  // matrix wrongly.
  const Mode modes[] = {{"full", 0, 2, empty_jac},
                        {"full feedback", 0, 3, empty_jac},
                        {"band", 1, 2, empty_jac},
                        {"band feedback", 1, 3, empty_jac},
                        {"band routine", 1, 1, bratu_band_jac}};
  std::vector<double> reference;
  for (const Mode& m : modes) {
    // The default workspace is sized for a full matrix of order 30, which also covers the 4 rows
    // of the band.
    Solve s(std::vector<double>(n, 0.0));
    s.rpar[0] = 3.0;
    s.io(3) = m.jacgen;
    s.io(4) = m.mstor;
    if (m.mstor == 1) s.io(6) = s.io(7) = 1;
    s.rtol = 1.0e-10;
    s.run(bratu_fcn, m.jac);
    // Code 5 is accepted too: the run has converged but its order was not confirmed, and agreement
    // of the solutions is what counts here.
    ASSERT_TRUE(s.ierr == 0 || s.ierr == 5) << m.what << " " << s.ierr;
    // The first mode supplies the reference, so its own comparison is trivial and the later ones
    // carry the test.
    if (reference.empty()) reference = s.x;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(s.x[i], reference[i], 1.0e-8) << m.what << " " << i;
    if (m.jacgen == 1) {
      // A Jacobian routine makes the difference evaluations unnecessary, so their counter must
      // stay at zero.
      EXPECT_EQ(s.iw(8), 0) << m.what;
    }
  }
}

TEST_F(Newton, LinearProblemTakesOneFullStep) {
  auto lin = [](int, const double* x, double* f, double*, int* ipar, int& ifail) {
    ipar[0] += 1;
    // The root is (1, 1): 2 + 1 - 3 = 0 and 1 - 4 + 3 = 0.
    f[0] = 2.0 * x[0] + x[1] - 3.0;
    f[1] = x[0] - 4.0 * x[1] + 3.0;
    ifail = 0;
  };
  auto lin_jac = [](int, int m1, const double*, double* a, double*, int*, int& ifail) {
    a[0] = 2.0;
    a[1] = 1.0;
    // The second column starts at m1. The two off-diagonal elements are both 1, while the diagonal
    // holds 2 and -4.
    a[m1] = 1.0;
    a[m1 + 1] = -4.0;
    ifail = 0;
  };
  Solve s({10.0, -7.0});
  // Problem class 1 declares the system linear, so the solver takes one full step and ends without
  // a convergence test.
  s.io(31) = 1;
  s.io(3) = 1;
  s.io(13) = 1;
  s.run(lin, lin_jac);
  EXPECT_EQ(s.ierr, 0);
  EXPECT_NEAR(s.x[0], 1.0, 1.0e-12);
  EXPECT_NEAR(s.x[1], 1.0, 1.0e-12);
  EXPECT_EQ(s.iw(1), 1);
  // F is evaluated once, at the start; the result is not checked by a second call, which fits the
  // message that no accuracy estimate is available.
  EXPECT_EQ(s.iw(4), 1);
  EXPECT_EQ(s.rw(21), 1.0);
  std::string out = listing();
  EXPECT_NE(out.find(" Solution of linear system of equations obtained by NLSOL1\n\n No estimate available for the "
                     "achieved relative accuracy"),
            std::string::npos)
      << out;
}

TEST_F(Newton, QuickReturnOnNegativeVersionWord) {
  Solve s({1.0});
  // A negative value here asks for the version number alone. The call replaces it with that number
  // and returns before it evaluates or prints anything, even though a print level of 3 is set
  // below.
  s.iw(12) = -1;
  // A leftover code from an earlier call must be cleared as well.
  s.ierr = 5;
  s.io(13) = 3;
  s.run(sqrt2_fcn);
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(s.iw(12), 21112300);
  EXPECT_EQ(s.x[0], 1.0);
  EXPECT_EQ(s.calls(), 0);
  EXPECT_EQ(listing(), "");
}

struct CheckCase {
  const char* what;
  int n;
  double rtol;
  std::vector<std::pair<int, int>> options;
  // Goes into the second component of XSCAL when N is at least 2, which is why the message names
  // index 2.
  double xscal2;
  int ierr;
  std::vector<std::string> lines;    // listing lines that must appear
  std::vector<std::string> absent;   // and that must not
};

TEST_F(Newton, InputCheckCodesAndMessages) {
  // The first case also carries a bad option that must not be reported: a bad N ends the check at
  // once. The last case shows that a bad RTOL does not, since both messages appear and the option
  // code 30 replaces 21.
  const CheckCase cases[] = {
      {"N = 0", 0, 1.0e-6, {{5, 1}}, 0.0, 20,
       {"\n Error: Bad input to dimensional parameter N supplied\n        choose N positive, your input is: N =     0\n"},
       {"Invalid option"}},
      {"RTOL = 0", 3, 0.0, {}, 0.0, 21, {"\n Error: Nonpositive RTOL supplied\n"}, {}},
      {"negative XSCAL", 3, 1.0e-6, {}, -1.0, 22, {"\n Error: Negative value in XSCAL(    2) supplied\n"}, {}},
      {"bandwidth in full mode", 3, 1.0e-6, {{6, 2}}, 0.0, 30,
       {" Invalid option specified: IOPT( 6)=           2;\n   range of permitted values is        0 to        0\n"},
       {}},
      {"bandwidth beyond N - 1", 3, 1.0e-6, {{4, 1}, {7, 3}}, 0.0, 30,
       {" Invalid option specified: IOPT( 7)=           3;\n   range of permitted values is        0 to        2\n"},
       {}},
      {"unused word", 3, 1.0e-6, {{5, 1}, {13, 7}}, 0.0, 30,
       {" Invalid option specified: IOPT( 5)=", " Invalid option specified: IOPT(13)=           7;"}, {}},
      {"unit out of range", 3, 1.0e-6, {{16, 100}}, 0.0, 30, {" Invalid option specified: IOPT(16)=         100;"},
       {}},
      {"option error after RTOL error", 3, -1.0, {{1, 2}}, 0.0, 30,
       {"\n Error: Nonpositive RTOL supplied\n", " Invalid option specified: IOPT( 1)=           2;"}, {}},
  };
  for (const CheckCase& c : cases) {
    recio::open(6, "check.txt");
    // At least one element is kept so that the arrays exist for N = 0; the dimension under test is
    // put in afterwards through s.n.
    std::vector<double> x0(static_cast<std::size_t>(std::max(c.n, 1)), 1.0);
    Solve s(x0);
    s.n = c.n;
    s.rtol = c.rtol;
    s.io(11) = 1;
    if (c.n >= 2) s.xscal[1] = c.xscal2;
    for (auto [w, v] : c.options) s.io(w) = v;
    s.run(shift_fcn);
    recio::close(6);
    std::string out = slurp("check.txt");
    EXPECT_EQ(s.ierr, c.ierr) << c.what;
    // Input errors must be found before the callback is used.
    EXPECT_EQ(s.calls(), 0) << c.what;
    for (const std::string& l : c.lines) EXPECT_NE(out.find(l), std::string::npos) << c.what << ":\n" << out;
    for (const std::string& l : c.absent) EXPECT_EQ(out.find(l), std::string::npos) << c.what << ":\n" << out;
  }
}

TEST_F(Newton, ToleranceIsMovedIntoItsRange) {
  struct Case {
    double rtol, want;
    const char* warning;
  };
  const Case cases[] = {
      {1.0e-20, 10.0 * 2.220446049250313e-16 * 10,
       " Warning: User prescribed RTOL increased to reasonable smallest value RTOL =    0.22D-13\n"},
      {0.5, 0.1, " Warning: User prescribed RTOL decreased to reasonable largest value RTOL =    0.10D+00\n"},
  };
  for (const Case& c : cases) {
    recio::open(6, "rtol.txt");
    Solve s(std::vector<double>(10, 0.0));
    s.rtol = c.rtol;
    s.io(11) = 2;
    s.io(31) = 1;
    s.run(shift_fcn);
    recio::close(6);
    // The corrected tolerance is written back to the caller's variable. The comparison is exact,
    // so the expected value has to be formed by the same sequence of products.
    EXPECT_EQ(s.rtol, c.want);
    EXPECT_EQ(s.ierr, 0);  // the computation proceeds
    EXPECT_NEAR(s.x[9], 10.0, 1.0e-6);
    EXPECT_NE(slurp("rtol.txt").find(c.warning), std::string::npos) << slurp("rtol.txt");
  }
}

TEST_F(Newton, ScalingValuesAreChecked) {
  struct Case {
    int nonlin;
    double in, want;
    const char* warning;
  };
  // The upper limit for a scaling value is sqrt(DBL_MAX/10), about 4.2e153, so 1e300 is cut down
  // to it.
  const double great = std::sqrt(1.7976931348623157e+308 / 10.0);
  const Case cases[] = {
      {3, 0.0, 1.0e-6, nullptr},  // default: RTOL for a highly nonlinear problem
      {2, 0.0, 1.0, nullptr},     // 1 for a mildly nonlinear one
      {1, 0.0, 1.0, nullptr},
      {3, 1.0e-40, 4.94e-32, " Warning: XSCAL(    1) =  0.10D-39 too small, increased to 0.49D-31\n"},
      {3, 1.0e300, great, " Warning: XSCAL(    1) = "},
      {3, 2.5, 2.5, nullptr},
  };
  for (const Case& c : cases) {
    recio::open(6, "xscal.txt");
    Solve s({1.0, 1.0});
    s.rtol = 1.0e-6;
    // Level 2 lets warnings through, so a missing warning shows that the value was accepted
    // silently and not merely that printing was off.
    s.io(11) = 2;
    s.io(31) = c.nonlin;
    s.io(5) = 1;  // an option error stops the call right after the check
    s.xscal = {c.in, c.in};
    s.run(shift_fcn);
    recio::close(6);
    EXPECT_EQ(s.ierr, 30);
    // The check stores its result in the caller's XSCAL, so the values can be read even though the
    // call ends with an error.
    EXPECT_EQ(s.xscal[0], c.want) << c.in;
    EXPECT_EQ(s.xscal[1], c.want) << c.in;
    std::string out = slurp("xscal.txt");
    if (c.warning) {
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    }
  }
}

TEST_F(Newton, UncheckedOptionWordsAreNotRejected) {
  Solve s({1.0, 1.0});
  s.io(31) = 5;
  s.io(38) = 3;
  s.io(39) = 4;
  s.io(46) = 9;
  s.run(rosen_fcn);
  // The outcome of such a run is left open; the test requires just that the words are not refused
  // as invalid options.
  EXPECT_NE(s.ierr, 30);
  // A nonzero class is kept as given, whereas 0 would be replaced by the default 3.
  EXPECT_EQ(s.iopt[30], 5);
}

TEST_F(Newton, OneStepModeReturnsAfterEveryStep) {
  Solve whole({-1.2, 1.0});
  whole.io(39) = 1;  // no convergence-order monitor: the one-step sequence cannot build one up
  whole.run(rosen_fcn);
  ASSERT_EQ(whole.ierr, 0);
  (void)listing();

  // The listing call above has closed unit 6, so the one-step run can write to a file of its own
  // and its headings can be counted.
  recio::open(6, "onestep.txt");
  Solve s({-1.2, 1.0});
  s.io(2) = 1;
  s.io(13) = 1;
  s.io(39) = 1;
  int calls = 0;
  // Code -1 means that a step is done and more are needed. The same object is passed in again
  // because the iteration lives on in its x, options and workspace. The cap of 100 calls stops the
  // loop if the run makes no progress.
  do {
    s.run(rosen_fcn);
    ++calls;
    if (s.ierr == -1) {
      // The solver sets this word itself to mark the next call as a continuation; the caller must
      // not reset it.
      EXPECT_EQ(s.io(1), 1);
      EXPECT_EQ(s.iw(1), calls);
    }
  } while (s.ierr == -1 && calls < 100);
  recio::close(6);
  EXPECT_EQ(s.ierr, 0);
  // The uninterrupted run needed as many steps as there were calls here, so no call was spent on
  // anything else.
  EXPECT_EQ(calls, whole.iw(1));
  // The same iterates, counters and result as without interruption.
  EXPECT_EQ(s.x, whole.x);
  EXPECT_EQ(s.iw(1), whole.iw(1));
  EXPECT_EQ(s.iw(4), whole.iw(4));
  EXPECT_EQ(s.iw(5), whole.iw(5));
  EXPECT_EQ(s.iw(3), whole.iw(3));
  std::string out = slurp("onestep.txt");
  // The heading belongs to the first call and the statistics and closing message to the last, so
  // the texts must not repeat at each return.
  EXPECT_EQ(count_of(out, "N L E Q 1"), 1);
  EXPECT_EQ(count_of(out, "Statistics"), 1);
  EXPECT_EQ(count_of(out, "Solution of nonlinear system"), 1);
}

struct FailureCase {
  const char* what;
  int mode;      // ipar[1] of sqrt2_fcn
  int code;      // IFAIL returned for points above 5
  double factor; // F(1) with IFAIL = 2
  std::vector<std::pair<int, int>> options;
  int ierr;
  int failcode;
  const char* line;
};

TEST_F(Newton, FunctionFailuresInTheDampingLoop) {
  // A factor given with IFAIL = 2 has to lie strictly between 0 and 1. With 0.25 the next trial is
  // about 0.1 + 0.25*9.95 = 2.59 and is accepted. Halving first gives about 5.08, still above 5,
  // and needs a second reduction. Ordinary Newton has no damping to fall back on, so the same
  // rejection ends its run.
  const FailureCase cases[] = {
      {"IFAIL 2 with factor 0.25 reduces the damping factor", 1, 2, 0.25, {}, 0, 0,
       "        0 FCN could not be evaluated          1.00000     0\n"},
      {"IFAIL 1 halves the damping factor", 1, 1, 0.0, {}, 0, 0, " FCN could not be evaluated  "},
      {"IFAIL 2 with factor 1 is inadmissible", 1, 2, 1.0, {}, 82, 2,
       "\n Error     2 signalled by user function FCN\n Try to find a better initial guess for the solution\n"},
      {"IFAIL 2 with factor 0 is inadmissible", 1, 2, 0.0, {}, 82, 2, " Error     2 signalled by user function FCN"},
      {"negative IFAIL stops", 1, -5, 0.0, {}, 82, -5, " Error    -5 signalled by user function FCN"},
      {"IFAIL above 2 is success", 1, 5, 0.0, {}, 0, 0, nullptr},
      {"ordinary Newton rejects no point", 1, 1, 0.0, {{33, 1}}, 82, 1,
       " Error     1 signalled by user function FCN"},
  };
  for (const FailureCase& c : cases) {
    recio::open(6, "fail.txt");
    Solve s({0.1});
    s.io(31) = 2;  // full first step: the trial point 10.05 is above 5
    s.io(11) = 1;
    s.io(13) = 2;
    for (auto [w, v] : c.options) s.io(w) = v;
    s.ipar[1] = c.mode;
    s.ipar[2] = c.code;
    s.rpar[0] = c.factor;
    s.run(sqrt2_fcn);
    recio::close(6);
    std::string out = slurp("fail.txt");
    EXPECT_EQ(s.ierr, c.ierr) << c.what << "\n" << out;
    if (c.ierr == 0) {
      EXPECT_NEAR(s.x[0], std::sqrt(2.0), 1.0e-8) << c.what;
    } else {
      // On failure this word holds the flag that the callback returned, which the result code 82
      // alone does not tell.
      EXPECT_EQ(s.iw(23), c.failcode) << c.what;
    }
    if (c.line) {
      EXPECT_NE(out.find(c.line), std::string::npos) << c.what << "\n" << out;
    }
  }
}

TEST_F(Newton, FailuresOfCallbacksAndLinearAlgebra) {
  // The initial guess must be evaluable.
  {
    // The start is above 5 and is rejected at once. No damping factor can help before the first
    // step, so one call settles the result.
    Solve s({10.0});
    s.ipar[1] = 1;
    s.ipar[2] = 1;
    s.run(sqrt2_fcn);
    EXPECT_EQ(s.ierr, 82);
    EXPECT_EQ(s.iw(23), 1);
    EXPECT_EQ(s.calls(), 1);
  }
  // An FCN that never stores its flag fails inside the difference Jacobian.
  {
    auto silent = [](int, const double* x, double* f, double*, int*, int&) { f[0] = x[0] * x[0] - 2.0; };
    Solve s({1.0});
    s.run(silent);
    EXPECT_EQ(s.ierr, 82);
    EXPECT_EQ(s.iw(23), 1);
    // The failure comes before a step is taken, so the initial guess must still be in place.
    EXPECT_EQ(s.x[0], 1.0);
  }
  // The system's empty Jacobian routine leaves its flag at -1.
  {
    Solve s({-1.2, 1.0});
    s.io(3) = 1;
    s.io(11) = 1;
    s.run(rosen_fcn, empty_jac);
    // Failures of the Jacobian routine have a code of their own, 83, while those of FCN give 82.
    EXPECT_EQ(s.ierr, 83);
    EXPECT_EQ(s.iw(23), -1);
    EXPECT_EQ(s.iw(5), 1);
  }
  // Integer workspace without room for the pivots.
  {
    // Fifty words satisfy the solver's own check but leave nothing for the five pivots. The
    // shortage is therefore found by the linear solver and gives 80 instead of 10.
    Solve s(std::vector<double>(5, 0.0), 50);
    s.io(11) = 1;
    s.run(shift_fcn);
    EXPECT_EQ(s.ierr, 80);
    EXPECT_EQ(s.iw(23), 10);
  }
  // A zero row: singular iteration matrix.
  {
    auto zero_row = [](int, const double* x, double* f, double*, int*, int& ifail) {
      f[0] = x[0] - 1.0;
      // The second equation is zero everywhere, so its row in the difference Jacobian is zero as
      // well.
      f[1] = 0.0;
      ifail = 0;
    };
    Solve s({0.0, 0.0});
    s.io(11) = 1;
    s.run(zero_row);
    EXPECT_EQ(s.ierr, 1);
  }
  // The blocks above share one listing, so it is read after the last of them. Those that set
  // IOPT(11) = 1 put their messages in it.
  std::string out = listing();
  EXPECT_NE(out.find("\n Error    -1 signalled by user function JAC\n Try to find a better initial guess for the "
                     "solution\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n Insuffient workspace for linear solver, at least needed more needed : \n Integer workspace :"
                     "    5\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n Error    10 signalled by linear solver N1FACT\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n Iteration terminates due to singular jacobian matrix\n\n"), std::string::npos) << out;
}

TEST_F(Newton, WorkspaceTooSmall) {
  const int n = 3;
  // Full storage needs n*n words for the matrix and 12 vectors besides the 60 fixed ones: 60 +
  // 3*15 = 105.
  const int lrmin = 60 + n * (n + 12);
  // Both arrays are one word short, which checks that the two shortages are reported in the same
  // call.
  Solve s(std::vector<double>(n, 0.0), 49, lrmin - 1);
  s.io(11) = 1;
  s.run(shift_fcn);
  EXPECT_EQ(s.ierr, 10);
  EXPECT_EQ(s.iw(17), lrmin + 1);
  EXPECT_EQ(s.calls(), 0);
  std::string out = listing();
  EXPECT_NE(out.find("\n\n ********************Workspace Error********************\n\n Real Workspace dimensioned as "
                     "      104 must be enlarged at least up to       105\n\n\n\n Integer Workspace dimensioned as "
                     "       49 must be enlarged at least up to        50\n"),
            std::string::npos)
      << out;

  // The exact real minimum must be enough for a complete run; the integer array also needs its n
  // pivot words.
  Solve ok(std::vector<double>(n, 1.0), 50 + n, lrmin);
  ok.run(shift_fcn);
  EXPECT_EQ(ok.ierr, 0);
}

TEST_F(Newton, IterationLimit) {
  Solve s({1.0});
  s.iw(31) = 1;
  s.io(11) = 1;
  s.run(sqrt2_fcn);
  EXPECT_EQ(s.ierr, 2);
  // The counter stands one past the limit of 1 when the run gives up.
  EXPECT_EQ(s.iw(1), 2);
  EXPECT_NE(listing().find("\n Iteration terminates after NITMAX =  1  Iteration steps\n"), std::string::npos);
}

TEST_F(Newton, DampingFactorTooSmall) {
  // Every trial point is rejected: the damping factor falls below FCMIN.
  auto never = [](int, const double* x, double* f, double*, int* ipar, int& ifail) {
    f[0] = x[0] * x[0] - 2.0;
    // The postfix increment compares the old count: calls one and two see 0 and 1 and pass, and
    // from the third on the point is refused. With a single unknown the difference Jacobian takes
    // just one call, so the third is the first trial point.
    ifail = ipar[0]++ > 1 ? 1 : 0;  // the initial guess and the Jacobian succeed
  };
  Solve s({1.0});
  s.io(11) = 1;
  s.run(never);
  EXPECT_EQ(s.ierr, 3);
  std::string out = listing();
  EXPECT_NE(out.find("\n Damping factor has become too small: lambda = 0.500D-04  \n"), std::string::npos) << out;
}

TEST_F(Newton, TimeMonitorCountsTheCalls) {
  Solve s({-1.2, 1.0});
  s.io(19) = 1;
  // The test does not open this unit itself; its output is found under the default name fort.44.
  s.io(20) = 44;
  s.run(rosen_fcn);
  ASSERT_EQ(s.ierr, 0);
  recio::close(44);
  std::string table = slurp("fort.44");
  // Builds the start of a table row: the name padded to 15 characters, the call count in 8 columns
  // and a time of 0.000. The expected time is part of the match.
  auto row = [](std::string name, int calls) {
    name.resize(15, ' ');
    return " #   " + name + recio::fmt("(I8)", calls) + "      0.000";
  };
  EXPECT_NE(table.find("Results from time monitor program for:           NLSOL1"), std::string::npos) << table;
  EXPECT_NE(table.find(row("NLSOL1", 1)), std::string::npos) << table;
  EXPECT_NE(table.find(row("FCN", s.iw(4))), std::string::npos) << table;
  EXPECT_NE(table.find(row("Jacobi", s.iw(5))), std::string::npos) << table;
  // Without rank-1 updates a matrix is factorised once per Jacobian, so both rows show the same
  // count.
  EXPECT_NE(table.find(row("Lin-Fact", s.iw(5))), std::string::npos) << table;
  EXPECT_NE(table.find(row("Output", 0)), std::string::npos) << table;
}

TEST_F(Newton, SolutionValuesAreListed) {
  Solve s({1.0});
  s.io(15) = 2;
  s.io(16) = 45;
  s.run(sqrt2_fcn);
  ASSERT_EQ(s.ierr, 0);
  recio::close(45);
  std::string out = slurp("fort.45");
  // Position 0 is required: the start block must open the file, not just appear in it.
  EXPECT_EQ(out.find("  Start data:\n  N =    1\n"), 0u) << out;
  EXPECT_EQ(count_of(out, "  Initial data:"), 1);
  EXPECT_EQ(count_of(out, "  Intermediate data:"), 1);
  EXPECT_EQ(count_of(out, "  Solution data:"), 1);
  // The line breaks on both sides make the step number a line of its own, so a 1 inside another
  // value is not counted.
  EXPECT_EQ(count_of(out, std::string("\n") + recio::fmt("(' ',I5)", 1) + "\n"), 1);  // the first accepted step, once
  // The final block lists the solution.
  const std::string last = recio::fmt("(' ',I5)", s.iw(1)) + "\n" + recio::fmt("((12X,3(D18.10,1X)))", s.x[0]);
  EXPECT_NE(out.find("  Solution data:\n\n" + last), std::string::npos) << out;
  // The closing text is 13 characters long, counting its two line breaks, so it must be the very
  // end of the file.
  EXPECT_EQ(testsupport::tail(out, 13), "  End data:\n\n");
}

TEST_F(Newton, HeadingAndStatistics) {
  Solve s({-1.2, 1.0});
  s.io(13) = 1;
  s.rtol = 1.0e-8;
  s.run(rosen_fcn);
  ASSERT_EQ(s.ierr, 0);
  std::string out = listing();
  // The figures follow from N = 2 and the default arrays: 60 + 2*42 = 144 real words declared and
  // 60 + 2*14 = 88 used, which is 61.1 percent, and 50 of 52 integer words, which is 96.2 percent.
  // A change to the defaults in Solve alters this text.
  const std::string head =
      "   N L E Q 1  *****  V e r s i o n  2 . 3 ***\n\n Newton-Method for the solution of nonlinear systems\n\n\n"
      " Real    Workspace declared as       144 is used up to        88 ( 61.1 percent)\n\n"
      " Integer Workspace declared as        52 is used up to        50 ( 96.2 percent)\n\n\n\n"
      " N =   2\n\n Prescribed relative precision  0.10D-07\n\n"
      " The Jacobian is supplied by numerical differentiation (without feedback strategy)\n"
      " The Jacobian will be stored in full mode\n"
      " Automatic row scaling of the Jacobian is allowed\n\n"
      " Rank-1 updates are inhibited\n"
      " Problem is specified as being highly nonlinear\n"
      " Bounded damping strategy is off\n"
      " Maximum permitted number of iteration steps :     50\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
  const std::string stats = recio::fmt(
      "(/,'   ******  Statistics * ',A8,' *******',/,'   ***  Newton iterations : ',I7,'  ***',/,"
      "'   ***  Corrector steps   : ',I7,'  ***',/,'   ***  Rejected rk-1 st. : ',I7,'  ***',/,"
      "'   ***  Jacobian eval.    : ',I7,'  ***',/,'   ***  Function eval.    : ',I7,'  ***',/,"
      "'   ***  ...  for Jacobian : ',I7,'  ***',/,'   *************************************',/)",
      "NLSOL1", s.iw(1), s.iw(3), s.iw(9), s.iw(5), s.iw(4), s.iw(8));
  EXPECT_NE(out.find("\n Solution of nonlinear system of equations obtained within "), std::string::npos) << out;
  // The statistics must end the listing, with one more line break after them; the extra character
  // in the substring length stands for it.
  EXPECT_EQ(out.substr(out.size() - stats.size() - 1), stats + "\n") << out;
}

}  // namespace

// arctan(x) = 0 from x = 10 as a mildly nonlinear problem: the full first step overshoots to
// -137, the level grows, and the a-posteriori estimates set the next damping factors (0.47044,
// rejected too, then 0.06977); the a-priori estimate the one after (0.78410). The trace is the
// method's own, recorded once: a changed estimate takes another path.
TEST_F(Newton, DampedTraceFollowsTheEstimates) {
  auto atan_fcn = [](int, const double* x, double* f, double*, int* ipar, int& ifail) {
    ipar[0] += 1;
    f[0] = std::atan(x[0]);
    ifail = 0;
  };
  // Undamped Newton on arctan diverges from starts beyond about 1.39 in size, so from 10 the run
  // depends on the damping.
  Solve s({10.0});
  s.io(13) = 3;  // one line per trial point
  s.io(31) = 2;  // mildly nonlinear: the first trial takes the full step
  s.run(atan_fcn);
  ASSERT_EQ(s.ierr, 0);
  // Rejected trial points are not counted as steps: the first accepted step took three trials.
  EXPECT_EQ(s.iw(1), 5);
  EXPECT_NEAR(s.x[0], 0.0, 1.0e-12);
  const std::string out = listing();
  // Within the trace the step number rises when a point is accepted, so the two rejected trials
  // still carry 0. The lines with four columns in other positions report the accepted step.
  const std::string trace =
      "         0    1.5635806D+00  *  1.5792165D+01  1.00000\n"
      "         0    1.5541031D+00  *  1.5696443D+01  0.47044\n"
      "         1    3.5162673D-01  *  3.5514302D+00  0.06977\n"
      "         1      3.516D-01       7.697D-02                  0\n"
      "         2    5.4001092D-02  *  1.1820232D-02  0.78410\n"
      "         2      5.400D-02       5.416D-02                  0\n"
      "         3    1.0522785D-04  *  1.0553531D-04  1.00000\n";
  // The trace is searched for as one piece, so an extra or missing trial between these lines fails
  // the test just as a changed digit does.
  EXPECT_NE(out.find(trace), std::string::npos) << out;
}
