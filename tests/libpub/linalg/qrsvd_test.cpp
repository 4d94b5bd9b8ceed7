/*
 * Tests the QR factorisation, its solver, the singular value decomposition and the pseudo-inverse
 * by multiplying the factors back together and by small cases with known results. Mat holds the
 * matrices in the column-major layout the routines take, and the helpers build, multiply,
 * transpose and compare them. The routines overwrite their input, so a test that needs the
 * original later factors a copy. In the QR tests dqrdc must run before dqrsl, which reads both the
 * factored matrix and qraux. The pseudo-inverse tests go through pinv, which moves the data into
 * arrays with a chosen leading dimension and back.
 */
#include "linalg/qrsvd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Column-major dense matrix with 1-based access.
struct Mat {
  // ld is the distance between the starts of two columns and may exceed rows; a lead passed in
  // must be at least rows. With ld 5, element (2,3) sits at index 1 + 2*5 = 11.
  int rows, cols, ld;
  std::vector<double> a;
  // The lower limit of 1 on both sizes keeps the storage non-empty even for a matrix without rows
  // or columns. Entries start at zero, which the tests use to set only the nonzero ones.
  Mat(int r, int c, int lead = 0) : rows(r), cols(c), ld(lead > 0 ? lead : std::max(r, 1)), a(ld * std::max(c, 1), 0.0) {}
  double& operator()(int i, int j) { return a[(i - 1) + (j - 1) * ld]; }
  double operator()(int i, int j) const { return a[(i - 1) + (j - 1) * ld]; }
  double* data() { return a.data(); }
  double* col(int j) { return &a[(j - 1) * ld]; }
};

Mat random_matrix(int r, int c, unsigned seed) {
  // The generator is local, so the values depend on the seed and shape alone and not on which
  // tests ran before.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat m(r, c);
  for (int j = 1; j <= c; ++j)
    for (int i = 1; i <= r; ++i) m(i, j) = u(gen);
  return m;
}

Mat multiply(const Mat& a, const Mat& b) {
  Mat c(a.rows, b.cols);
  for (int i = 1; i <= a.rows; ++i)
    for (int j = 1; j <= b.cols; ++j) {
      // The caller must pass a.cols equal to b.rows; the sizes are not checked here.
      double s = 0.0;
      for (int k = 1; k <= a.cols; ++k) s += a(i, k) * b(k, j);
      c(i, j) = s;
    }
  return c;
}

Mat transpose(const Mat& a) {
  Mat t(a.cols, a.rows);
  for (int i = 1; i <= a.rows; ++i)
    for (int j = 1; j <= a.cols; ++j) t(j, i) = a(i, j);
  return t;
}

void expect_near(const Mat& a, const Mat& b, double tol, const char* what) {
  // A failed ASSERT leaves only this helper, before elements are read at mismatched sizes; the
  // calling test carries on.
  ASSERT_EQ(a.rows, b.rows) << what;
  ASSERT_EQ(a.cols, b.cols) << what;
  for (int j = 1; j <= a.cols; ++j)
    for (int i = 1; i <= a.rows; ++i) EXPECT_NEAR(a(i, j), b(i, j), tol) << what << " (" << i << "," << j << ")";
}

Mat identity(int n) {
  Mat m(n, n);
  for (int i = 1; i <= n; ++i) m(i, i) = 1.0;
  return m;
}

// Q*R from a factorisation: Q applied (dqrsl JOB 10000) to each column of the upper triangle.
Mat q_times_r(Mat& f, int n, int p, const std::vector<double>& qraux) {
  Mat qr(n, p);
  std::vector<double> r(n), qy(n);
  int info = -1;
  for (int j = 1; j <= p; ++j) {
    // Below the diagonal f holds the reflection vectors, not R, so those entries are replaced by
    // zeros. For j > n the whole column belongs to R.
    for (int i = 1; i <= n; ++i) r[i - 1] = i <= j ? f(i, j) : 0.0;
    // At most min(n, p) reflections exist, so that is the count passed even when the matrix is
    // wide. The results not asked for are null.
    pub::dqrsl(f.data(), f.ld, n, std::min(n, p), qraux.data(), r.data(), qy.data(), nullptr, nullptr, nullptr,
               nullptr, 10000, info);
    EXPECT_EQ(info, 0);
    for (int i = 1; i <= n; ++i) qr(i, j) = qy[i - 1];
  }
  return qr;
}

TEST(QrSvd, LeastSquaresOnExactQuadraticData) {
  const int n = 7, p = 3;
  Mat x(n, p);
  std::vector<double> y(n);
  for (int i = 1; i <= n; ++i) {
    // The seven points run from -0.6 to 1.8, and y is an exact combination of the columns 1, t and
    // t*t. The fit must therefore return the coefficients and leave no residual beyond rounding.
    const double t = -1.0 + 0.4 * i;
    x(i, 1) = 1.0;
    x(i, 2) = t;
    x(i, 3) = t * t;
    y[i - 1] = 2.0 - t + 0.5 * t * t;
  }
  const double coef[3] = {2.0, -1.0, 0.5};
  for (int job : {0, 1}) {
    Mat f = x;
    std::vector<double> qraux(p), work(p), qty(n), b(p), rsd(n), xb(n);
    // Zeros leave all the columns free to be exchanged when job is 1.
    std::vector<int> jpvt(p, 0);
    pub::dqrdc(f.data(), f.ld, n, p, qraux.data(), jpvt.data(), work.data(), job);
    int info = -1;
    pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), y.data(), nullptr, qty.data(), b.data(), rsd.data(), xb.data(),
               111, info);
    EXPECT_EQ(info, 0);
    // With pivoting, b follows the exchanged column order. If jpvt[0] is 3, then b[0] belongs to
    // the t*t column and must equal coef[2] = 0.5.
    for (int k = 1; k <= p; ++k) EXPECT_NEAR(b[k - 1], coef[(job ? jpvt[k - 1] : k) - 1], 1e-12) << "job " << job;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(rsd[i], 0.0, 1e-13);
      EXPECT_NEAR(xb[i], y[i], 1e-13);
    }
  }
}

TEST(QrSvd, LeastSquaresResidualIsOrthogonal) {
  const int n = 9, p = 4;
  const Mat x = random_matrix(n, p, 11);
  const Mat ym = random_matrix(n, 1, 12);
  std::vector<double> y(ym.a.begin(), ym.a.begin() + n);
  Mat f = x;
  std::vector<double> qraux(p), qy(n), qty(n), b(p), rsd(n), xb(n);
  pub::dqrdc(f.data(), f.ld, n, p, qraux.data(), nullptr, nullptr, 0);
  // Copied after the factorisation, so the comparison below isolates what dqrsl does to the
  // factors.
  const Mat fcopy = f;
  int info = -1;
  pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), y.data(), qy.data(), qty.data(), b.data(), rsd.data(), xb.data(),
             11111, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(f.a, fcopy.a);  // the factors are restored exactly
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(xb[i] + rsd[i], y[i], 1e-14);
    // Multiplying the unfactored x by b gives the fitted values independently of Q, which checks b
    // and xb against each other.
    double xbi = 0.0;
    for (int k = 1; k <= p; ++k) xbi += x(i + 1, k) * b[k - 1];
    EXPECT_NEAR(xb[i], xbi, 1e-13);
  }
  // At the least squares solution the residual is orthogonal to each column of x, so these inner
  // products vanish up to rounding.
  for (int k = 1; k <= p; ++k) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += x(i, k) * rsd[i - 1];
    EXPECT_NEAR(s, 0.0, 1e-13);
  }
  // Q is orthogonal: Q'(Q y) = y and |Q'y| = |y|.
  std::vector<double> back(n);
  // Job 1000 asks for Q' times the input. Feeding it qy, which is Q times y, must return y.
  pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), qy.data(), nullptr, back.data(), nullptr, nullptr, nullptr, 1000,
             info);
  double ny = 0.0, nqty = 0.0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(back[i], y[i], 1e-14);
    ny += y[i] * y[i];
    nqty += qty[i] * qty[i];
  }
  EXPECT_NEAR(ny, nqty, 1e-13);
}

TEST(QrSvd, QrReproducesTheMatrix) {
  struct Case {
    int n, p, job;
  };
  for (const Case& c : {Case{5, 3, 0}, Case{5, 3, 1}, Case{4, 4, 1}, Case{2, 4, 0}, Case{3, 5, 1}}) {
    const Mat x = random_matrix(c.n, c.p, 100 + c.n * 10 + c.p + c.job);
    Mat f = x;
    // The preset -1 shows that the zero expected in qraux[n-1] for wide matrices was really
    // stored.
    std::vector<double> qraux(c.p, -1.0), work(c.p);
    std::vector<int> jpvt(c.p, 0);
    pub::dqrdc(f.data(), f.ld, c.n, c.p, qraux.data(), jpvt.data(), work.data(), c.job);
    // Q*R equals the matrix with its columns exchanged, so column j of the reference is column
    // jpvt[j-1] of x when pivoting is on.
    Mat xp(c.n, c.p);
    for (int j = 1; j <= c.p; ++j)
      for (int i = 1; i <= c.n; ++i) xp(i, j) = x(i, c.job ? jpvt[j - 1] : j);
    expect_near(q_times_r(f, c.n, c.p, qraux), xp, 1e-13, "Q*R");
    if (c.job) {
      // Sorted, jpvt must read 1 to p, which proves that no column was lost or used twice.
      std::vector<int> sorted = jpvt;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < c.p; ++k) EXPECT_EQ(sorted[k], k + 1);
      // Pivoting takes the largest remaining column at each step, so the diagonal of R cannot grow
      // in magnitude; the small slack allows for rounding.
      for (int l = 1; l < std::min(c.n, c.p); ++l) EXPECT_GE(std::fabs(f(l, l)), std::fabs(f(l + 1, l + 1)) - 1e-14);
    }
    if (c.n < c.p) {
      EXPECT_EQ(qraux[c.n - 1], 0.0);  // the step l = N makes no reflection
    }
  }
}

TEST(QrSvd, PivotingKeepsInitialAndFinalColumns) {
  // Input columns: A final (largest norm), B free, C initial (tiny), D free.
  struct Case {
    double dnorm_scale;
    std::vector<int> expected;
  };
  // C has entries only in row 1, where B and D are zero, so the first step leaves their norms at 5
  // and 5 or 6. On the tie B keeps its earlier place; at scale 1.2 D overtakes it. A stays last
  // despite its norm of about 112.
  for (const Case& c : {Case{1.0, {3, 2, 4, 1}}, Case{1.2, {3, 4, 2, 1}}}) {
    Mat x(4, 4);
    x(1, 1) = 100.0;
    x(2, 1) = 50.0;
    x(2, 2) = 3.0;
    x(3, 2) = 4.0;  // |B| = 5
    x(1, 3) = 0.1;  // C
    x(3, 4) = 3.0 * c.dnorm_scale;
    x(4, 4) = 4.0 * c.dnorm_scale;  // |D| = 5 or 6
    Mat f = x;
    std::vector<double> qraux(4), work(4);
    // A positive entry fixes a column at the front, a negative one at the end, and zero leaves it
    // free.
    std::vector<int> jpvt = {-1, 0, 1, 0};
    pub::dqrdc(f.data(), f.ld, 4, 4, qraux.data(), jpvt.data(), work.data(), 1);
    EXPECT_EQ(jpvt, c.expected) << c.dnorm_scale;
    Mat xp(4, 4);
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 4; ++i) xp(i, j) = x(i, jpvt[j - 1]);
    expect_near(q_times_r(f, 4, 4, qraux), xp, 1e-12, "Q*R pivoted");
  }
}

TEST(QrSvd, RankDeficientLeastSquares) {
  // Second column parallel to the first: R(2,2) = 0.
  Mat x(3, 2);
  // Rows 2 and 3 stay zero, so the reflection only flips the sign of the first component. No
  // rounding enters, which is why the checks below can ask for exact equality.
  x(1, 1) = 1.0;
  x(1, 2) = 2.0;
  Mat f = x;
  std::vector<double> qraux(2);
  pub::dqrdc(f.data(), f.ld, 3, 2, qraux.data(), nullptr, nullptr, 0);
  EXPECT_EQ(f(2, 2), 0.0);
  EXPECT_EQ(qraux[1], 0.0);
  const std::vector<double> y = {1.0, 2.0, 3.0};
  std::vector<double> qty(3), b(2), rsd(3), xb(3);
  int info = -1;
  pub::dqrsl(f.data(), f.ld, 3, 2, qraux.data(), y.data(), nullptr, qty.data(), b.data(), rsd.data(), xb.data(), 111,
             info);
  // info gives the index of the zero diagonal element of R that stops the solve for b.
  EXPECT_EQ(info, 2);
  EXPECT_EQ(qty, (std::vector<double>{-1.0, 2.0, 3.0}));
  // The projection uses the first two columns of Q although the rank is 1. Of qty = (-1, 2, 3) the
  // first two components go to xb, giving (1, 2, 0), and the third goes to rsd.
  EXPECT_EQ(xb, (std::vector<double>{1.0, 2.0, 0.0}));
  EXPECT_EQ(rsd, (std::vector<double>{0.0, 0.0, 3.0}));

  // All of R zero: the largest index is reported.
  Mat z(3, 2);
  std::vector<double> qz(2);
  pub::dqrdc(z.data(), z.ld, 3, 2, qz.data(), nullptr, nullptr, 0);
  pub::dqrsl(z.data(), z.ld, 3, 2, qz.data(), y.data(), nullptr, qty.data(), b.data(), nullptr, nullptr, 100, info);
  EXPECT_EQ(info, 2);
}

TEST(QrSvd, OnlyRequestedResultsAreTouched) {
  const int n = 4, p = 2;
  Mat f = random_matrix(n, p, 7);
  std::vector<double> qraux(p);
  pub::dqrdc(f.data(), f.ld, n, p, qraux.data(), nullptr, nullptr, 0);
  const std::vector<double> y = {1.0, -2.0, 0.5, 3.0};
  // The arrays preset to 7 are passed in although job 10000 asks for qy alone, so a stray write
  // into them would show.
  std::vector<double> qy(n), qty(n, 7.0), b(p, 7.0), rsd(n, 7.0), xb(n, 7.0);
  int info = -1;
  pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), y.data(), qy.data(), qty.data(), b.data(), rsd.data(), xb.data(),
             10000, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(qty, std::vector<double>(n, 7.0));
  EXPECT_EQ(b, std::vector<double>(p, 7.0));
  EXPECT_EQ(rsd, std::vector<double>(n, 7.0));
  EXPECT_EQ(xb, std::vector<double>(n, 7.0));
  // Not requested: not referenced at all.
  pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), y.data(), qy.data(), nullptr, nullptr, nullptr, nullptr, 10000, info);
  // qty is supplied though only xb is requested, because Q'y is the intermediate result from which
  // xb is formed; the same holds for rsd in the next call.
  pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), y.data(), nullptr, qty.data(), nullptr, nullptr, xb.data(), 1, info);
  pub::dqrsl(f.data(), f.ld, n, p, qraux.data(), y.data(), nullptr, qty.data(), nullptr, rsd.data(), nullptr, 10, info);
  EXPECT_EQ(info, 0);
}

TEST(QrSvd, SingleRow) {
  struct Case {
    double x11;
    int info;
  };
  for (const Case& c : {Case{4.0, 0}, Case{0.0, 1}}) {
    Mat x(1, 3);
    x(1, 1) = c.x11;
    x(1, 2) = 1.0;
    x(1, 3) = 2.0;
    // With one row there is nothing to eliminate, so the element stays as it is and the preset -1
    // must become 0.
    std::vector<double> qraux(3, -1.0);
    pub::dqrdc(x.data(), x.ld, 1, 3, qraux.data(), nullptr, nullptr, 0);
    EXPECT_EQ(qraux[0], 0.0);
    EXPECT_EQ(x(1, 1), c.x11);
    const double y = 6.0;
    // Plain scalars serve as arrays of length one here, because both n and k are 1.
    double qy = 0, qty = 0, b = 99, rsd = 99, xb = 0;
    int info = -1;
    pub::dqrsl(x.data(), x.ld, 1, 1, qraux.data(), &y, &qy, &qty, &b, &rsd, &xb, 11111, info);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(qy, 6.0);
    EXPECT_EQ(qty, 6.0);
    EXPECT_EQ(xb, 6.0);
    EXPECT_EQ(rsd, 0.0);
    // b is defined only for a nonzero element: 6 / 4 = 1.5. With x11 = 0 the call reports index 1,
    // and b is not examined.
    if (c.info == 0) {
      EXPECT_EQ(b, 1.5);
    }
  }
}

TEST(QrSvd, SvdOfDiagonalMatrices) {
  struct Case {
    std::vector<double> diag;
    std::vector<double> s;
  };
  for (const Case& c : {Case{{-3.0, 2.0, 1.0}, {3.0, 2.0, 1.0}}, Case{{1.0, -3.0, 2.0}, {3.0, 2.0, 1.0}},
                        Case{{0.0, -5.0, 0.0}, {5.0, 0.0, 0.0}}}) {
    Mat x(3, 3);
    for (int i = 1; i <= 3; ++i) x(i, i) = c.diag[i - 1];
    Mat f = x, u(3, 3), v(3, 3);
    std::vector<double> s(3), e(3), work(3);
    int info = -1;
    pub::dsvdc(f.data(), f.ld, 3, 3, s.data(), e.data(), u.data(), u.ld, v.data(), v.ld, work.data(), 11, info);
    EXPECT_EQ(info, 0);
    // Singular values come out non-negative and in descending order whatever the order and signs
    // on the diagonal: (1, -3, 2) gives (3, 2, 1).
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.s[i], 1e-15);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e[i], 0.0);
    Mat sig(3, 3);
    for (int i = 1; i <= 3; ++i) sig(i, i) = s[i - 1];
    expect_near(multiply(multiply(u, sig), transpose(v)), x, 1e-15, "U S V'");
  }
  // diag(-3, 2, 1): the vectors stay unit vectors, the signs of the entries are carried by U*V'.
  Mat x(3, 3);
  const double dg[3] = {-3.0, 2.0, 1.0};
  for (int i = 1; i <= 3; ++i) x(i, i) = dg[i - 1];
  Mat u(3, 3), v(3, 3);
  std::vector<double> s(3), e(3), work(3);
  int info = -1;
  pub::dsvdc(x.data(), x.ld, 3, 3, s.data(), e.data(), u.data(), u.ld, v.data(), v.ld, work.data(), 11, info);
  EXPECT_EQ(s, (std::vector<double>{3.0, 2.0, 1.0}));
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(std::fabs(u(i, j)), i == j ? 1.0 : 0.0);
      EXPECT_EQ(std::fabs(v(i, j)), i == j ? 1.0 : 0.0);
    }
  // Since x(i,i) = u(i,i) * s(i) * v(i,i) and s(i) is positive, the product of the two vector
  // entries must carry the sign: -3 = -1 * 3.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(u(i, i) * v(i, i), dg[i - 1] < 0 ? -1.0 : 1.0);
}

TEST(QrSvd, SvdReproducesRandomMatrices) {
  struct Case {
    int n, p, job;
  };
  for (const Case& c : {Case{5, 3, 11}, Case{5, 3, 21}, Case{3, 5, 11}, Case{4, 4, 21}, Case{1, 3, 11},
                        Case{3, 1, 11}, Case{6, 2, 1}, Case{6, 2, 10}}) {
    const Mat x = random_matrix(c.n, c.p, 1000 + 7 * c.n + c.p + c.job);
    const int mn = std::min(c.n, c.p);
    // A tens digit of 1 in job asks for all n left vectors, and 2 for only the first min(n, p).
    // For 5 by 3, job 11 needs a 5 by 5 u and job 21 a 5 by 3 one.
    const int ncu = c.job / 10 == 1 ? c.n : mn;
    Mat f = x, u(c.n, ncu), v(c.p, c.p);
    // s can be one longer than the number of singular values: for 3 by 5 it has 4 entries but only
    // 3 values. The loop over i >= mn below requires the extra entry to be zero.
    std::vector<double> s(std::min(c.n + 1, c.p)), e(c.p), work(c.n);
    int info = -1;
    pub::dsvdc(f.data(), f.ld, c.n, c.p, s.data(), e.data(), u.data(), u.ld, v.data(), v.ld, work.data(), c.job,
               info);
    ASSERT_EQ(info, 0);
    for (int i = 0; i + 1 < static_cast<int>(s.size()); ++i) EXPECT_GE(s[i], s[i + 1]);
    for (double si : s) EXPECT_GE(si, 0.0);
    for (int i = mn; i < static_cast<int>(s.size()); ++i) EXPECT_EQ(s[i], 0.0);
    // Frobenius norm is kept.
    double fx = 0.0, fs = 0.0;
    for (int j = 1; j <= c.p; ++j)
      for (int i = 1; i <= c.n; ++i) fx += x(i, j) * x(i, j);
    // Orthogonal factors do not change the sum of squares, so this checks the values even for jobs
    // that compute vectors on one side only.
    for (double si : s) fs += si * si;
    EXPECT_NEAR(fx, fs, 1e-13);
    // Jobs 1 and 10 leave out one set of vectors, so the product cannot be rebuilt.
    if (c.job / 10 == 0 || c.job % 10 == 0) continue;
    expect_near(multiply(transpose(u), u), identity(ncu), 1e-14, "U'U");
    expect_near(multiply(transpose(v), v), identity(c.p), 1e-14, "V'V");
    // sig takes its row count from the columns of u, so the product fits both sizes of u: 5 by 3
    // under job 11 and 3 by 3 under job 21.
    Mat sig(ncu, c.p);
    for (int i = 1; i <= mn; ++i) sig(i, i) = s[i - 1];
    expect_near(multiply(multiply(u, sig), transpose(v)), x, 1e-14, "U S V'");
  }
}

// Pseudo-inverse through mpinv with leading dimension ld; returns rank.
int pinv(Mat x, int ld, Mat& xp, int& info) {
  const int n = x.rows, p = x.cols;
  // One ld serves x, its pseudo-inverse, u and v, so it must be at least the larger of n and p.
  // The copy goes element by element because the column spacing can differ from that of x.
  Mat xl(n, p, ld);
  for (int j = 1; j <= p; ++j)
    for (int i = 1; i <= n; ++i) xl(i, j) = x(i, j);
  Mat xpl(p, n, ld), u(ld, std::min(n, p), ld), v(ld, p, ld);
  // The filler would survive in the result, and spoil the checks on it, if mpinv left an element
  // unset.
  std::fill(xpl.a.begin(), xpl.a.end(), 123.0);
  std::vector<double> s(std::min(n + 1, p)), e(p), work(n);
  int rank = -1;
  pub::mpinv(ld, n, p, xl.data(), xpl.data(), s.data(), e.data(), u.data(), v.data(), work.data(), rank, info);
  // The result is p by n and is repacked without padding, so the caller's matrix takes a new shape
  // and its old contents are dropped.
  xp = Mat(p, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= p; ++i) xp(i, j) = xpl(i, j);
  return rank;
}

// These four conditions hold together for exactly one matrix, so meeting them identifies the
// pseudo-inverse without a reference solution. Both products are compared with their own
// transposes to test symmetry.
void expect_moore_penrose(const Mat& x, const Mat& xp, double tol) {
  expect_near(multiply(multiply(x, xp), x), x, tol, "X X+ X");
  expect_near(multiply(multiply(xp, x), xp), xp, tol, "X+ X X+");
  const Mat a = multiply(x, xp), b = multiply(xp, x);
  expect_near(a, transpose(a), tol, "X X+ symmetric");
  expect_near(b, transpose(b), tol, "X+ X symmetric");
}

TEST(QrSvd, PseudoInverse) {
  // Rank 2: the third column is the sum of the first two.
  Mat x(3, 3);
  // The third column becomes (1.5, 1, 2). Its singular value is zero only up to rounding, so a
  // rank of 2 requires mpinv to treat a tiny value as zero.
  const double c1[3] = {1.0, 2.0, -1.0}, c2[3] = {0.5, -1.0, 3.0};
  for (int i = 1; i <= 3; ++i) {
    x(i, 1) = c1[i - 1];
    x(i, 2) = c2[i - 1];
    x(i, 3) = c1[i - 1] + c2[i - 1];
  }
  Mat xp(3, 3);
  int info = -1;
  EXPECT_EQ(pinv(x, 3, xp, info), 2);
  EXPECT_EQ(info, 0);
  expect_moore_penrose(x, xp, 1e-13);
  EXPECT_EQ(pinv(x, 5, xp, info), 2);  // leading dimension larger than the matrix
  expect_moore_penrose(x, xp, 1e-13);

  // Full column rank: X+ X = I.
  const Mat t = random_matrix(5, 3, 99);
  EXPECT_EQ(pinv(t, 5, xp, info), 3);
  expect_near(multiply(xp, t), identity(3), 1e-13, "X+ X");
  // Wide, full row rank: X X+ = I.
  const Mat w = random_matrix(2, 4, 98);
  // The leading dimension is 4 and not 2, because the pseudo-inverse and v have four rows.
  EXPECT_EQ(pinv(w, 4, xp, info), 2);
  expect_near(multiply(w, xp), identity(2), 1e-13, "X X+");
  expect_moore_penrose(w, xp, 1e-13);

  // Zero matrix: rank 0 and a zero pseudo-inverse.
  const Mat z(3, 2);
  EXPECT_EQ(pinv(z, 3, xp, info), 0);
  EXPECT_EQ(info, 0);
  // With no nonzero singular value to invert, the result must be exactly zero, so no tolerance is
  // used.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(xp(i, j), 0.0);
}

}  // namespace
