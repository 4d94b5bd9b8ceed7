// Iteration matrix of the DAE integrator by difference quotients (dense and banded column
// groups), the solve with its factors, and the small shared routines (norm, weights,
// interpolation from the history).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrators/bdfdae.hpp"

namespace {

int calls = 0;
std::vector<double> first_y;

// G_i = a*y_i' + (i+2)*y_i + y_{i-1}^2 + 0.5*y_{i+2}  (lower band 1, upper band 2), a = rpar(1)
void res_band(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t;
  const int n = ipar[0];
  if (calls == 0) first_y.assign(y, y + n);
  ++calls;
  for (int i = 0; i < n; ++i) {
    delta[i] = rpar[0] * yp[i] + (i + 2) * y[i];
    if (i >= 1) delta[i] += y[i - 1] * y[i - 1];
    if (i + 2 < n) delta[i] += 0.5 * y[i + 2];
  }
  if (ipar[1] != 0 && calls > ipar[1]) ires = -2;
}

// Exact dG/dy + cj*dG/dy' of res_band.
double exact(int i, int j, const std::vector<double>& y, double cj, double a) {
  if (i == j) return (i + 2) + cj * a;
  if (j == i - 1) return 2.0 * y[j];
  if (j == i + 2) return 0.5;
  return 0.0;
}

struct MatrixCase {
  int n, ml, mu, mtype;
  std::vector<double> y, yp, delta, wt, e, wm;
  std::vector<int> iwm;
  double rpar[1] = {1.5};
  int ipar[2] = {0, 0};

  MatrixCase(int n_, int ml_, int mu_, int mtype_) : n(n_), ml(ml_), mu(mu_), mtype(mtype_) {
    y.resize(n);
    yp.resize(n);
    for (int i = 0; i < n; ++i) {
      y[i] = 0.3 + 0.1 * i;
      yp[i] = -0.2 * i;
    }
    delta.assign(n, 0.0);
    wt.assign(n, 1.0e-3);
    e.assign(n, 0.0);
    const int lenpd = mtype >= 4 ? (2 * ml + mu + 1) * n : n * n;
    const int msave = n / (ml + mu + 1) + 1;
    wm.assign(lenpd + 2 * msave, 0.0);
    iwm.assign(20 + n, 0);
    iwm[0] = ml;
    iwm[1] = mu;
    iwm[2] = 5;
    iwm[3] = mtype;
    pub::BdfdaeState& st = pub::bdfdae_state();
    st.nwm001 = {1, lenpd + 1, 1, 2, 3, 4, 11, 12, 13, 14, 15, 21};
    ipar[0] = n;
  }
  // Residual at the point, then the matrix; returns IER.
  int form(double cj, double h, int& ires) {
    int ir = 0;
    calls = 0;
    res_band(0.0, y.data(), yp.data(), delta.data(), ir, rpar, ipar);
    calls = 0;
    int ier = -1;
    pub::njac(n, 0.0, y.data(), yp.data(), delta.data(), cj, h, ier, wt.data(), e.data(), wm.data(), iwm.data(),
              res_band, ires, std::ldexp(1.0, -52), rpar, ipar);
    return ier;
  }
  // PD(i, j) (1-based) before factorisation.
  double pd(int i, int j) const {
    if (mtype >= 4) {
      if (i - j > ml || j - i > mu) return 0.0;
      return wm[static_cast<std::size_t>((i - j + ml + mu) + (j - 1) * (2 * ml + mu + 1))];
    }
    return wm[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
  }
};

TEST(BdfdaeMatrix, DifferenceQuotientsDenseAndBanded) {
  struct Case {
    int n, ml, mu, mtype, groups;
  };
  for (const Case c : {Case{7, 0, 0, 2, 7}, Case{7, 1, 2, 5, 4}, Case{7, 3, 3, 5, 7}, Case{9, 6, 8, 5, 9},
                       Case{2, 1, 1, 5, 2}}) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.ml << " " << c.mu << " " << c.mtype);
    MatrixCase s(c.n, c.ml, c.mu, c.mtype);
    const std::vector<double> y0 = s.y, yp0 = s.yp;
    const double cj = 40.0;
    int ires = 0;
    ASSERT_EQ(s.form(cj, 0.01, ires), 0);
    EXPECT_EQ(ires, 0);
    EXPECT_EQ(calls, c.groups);  // one residual per column group
    EXPECT_EQ(s.y, y0);          // perturbed components restored
    EXPECT_EQ(s.yp, yp0);
    // Solve: PD*x = b for x = (1, 2, ...): b from the exact matrix.
    std::vector<double> x(c.n), b(c.n, 0.0);
    for (int i = 0; i < c.n; ++i) x[i] = i + 1.0;
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.n; ++j) b[i - 1] += exact(i - 1, j - 1, y0, cj, s.rpar[0]) * x[j - 1];
    pub::solve(c.n, b.data(), s.wm.data(), s.iwm.data());
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(b[i], x[i], 1.0e-6 * c.n) << i;
  }
}

TEST(BdfdaeMatrix, EntriesBeforeFactorisation) {
  // The residual of the last column group fails, so njac returns before factorising and the
  // difference quotients of the other groups can be read.
  struct Case {
    int n, ml, mu, mtype, groups;
  };
  for (const Case c : {Case{6, 0, 0, 2, 6}, Case{8, 1, 2, 5, 4}}) {
    SCOPED_TRACE(c.mtype);
    MatrixCase s(c.n, c.ml, c.mu, c.mtype);
    const std::vector<double> y0 = s.y;
    const double cj = 25.0;
    int ires = 0;
    s.ipar[1] = c.groups - 1;  // the last group's residual fails
    s.form(cj, 0.01, ires);
    EXPECT_EQ(ires, -2);
    EXPECT_EQ(calls, c.groups);
    // Columns of the completed groups hold the difference quotients.
    const int mband = c.mtype == 5 ? c.ml + c.mu + 1 : 1;
    for (int j = 1; j <= c.n; ++j) {
      const int group = c.mtype == 5 ? (j - 1) % mband + 1 : j;
      if (group >= c.groups) continue;
      for (int i = 1; i <= c.n; ++i) {
        if (c.mtype == 5 && (i - j > c.ml || j - i > c.mu)) continue;
        EXPECT_NEAR(s.pd(i, j), exact(i - 1, j - 1, y0, cj, s.rpar[0]), 1.0e-5 * (1.0 + cj)) << i << " " << j;
      }
    }
  }
}

TEST(BdfdaeMatrix, IncrementFollowsTheComponentAndTheSignOfHTimesYprime) {
  struct Case {
    double y, yp, h, wt, increment;
  };
  const double sq = std::ldexp(1.0, -26);
  for (const Case c : {Case{0.0, 0.0, 0.01, 0.25, sq * 0.25}, Case{0.0, -5.0, 1.0, 1.0, -sq * 5.0},
                       Case{0.0, 3.0, -1.0, 1.0, -sq * 3.0}, Case{-8.0, 1.0, 0.5, 1.0, sq * 8.0}}) {
    SCOPED_TRACE(c.increment);
    MatrixCase s(3, 0, 0, 2);
    s.y = {c.y, 1.0, 2.0};
    s.yp = {c.yp, 0.0, 0.0};
    s.wt = {c.wt, 1.0, 1.0};
    int ires = 0;
    s.form(10.0, c.h, ires);
    ASSERT_EQ(first_y.size(), 3u);
    EXPECT_EQ(first_y[0] - c.y, c.increment);
  }
}

TEST(BdfdaeMatrix, SingularMatrixIsReported) {
  MatrixCase s(3, 0, 0, 2);
  // A residual of constants gives a zero matrix.
  auto res_const = [](double, double*, double*, double* delta, int&, double*, int*) {
    delta[0] = delta[1] = delta[2] = 1.0;
  };
  int ier = 0, ires = 0;
  pub::njac(3, 0.0, s.y.data(), s.yp.data(), s.delta.data(), 1.0, 0.1, ier, s.wt.data(), s.e.data(), s.wm.data(),
            s.iwm.data(), res_const, ires, std::ldexp(1.0, -52), s.rpar, s.ipar);
  EXPECT_GT(ier, 0);
}

// y1' = -y1, 0 = y2 - y1^2
void res_index1(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar, (void)ipar;
  delta[0] = yp[0] + y[0];
  delta[1] = y[1] - y[0] * y[0];
}

// The damped step stops once Y is within the weights, so YPRIME is as accurate as WT/H allows;
// YPRIME and Y always satisfy the backward Euler relation YPRIME = (Y - Y0)/H.
TEST(BdfdaeInitialDerivative, ConsistentDerivativeFromOneDampedStep) {
  MatrixCase s(2, 0, 0, 2);
  s.y = {1.0, 1.0};
  s.yp = {0.0, 0.0};
  s.wt = {1.0e-4, 1.0e-4};
  std::vector<double> phi(4, 0.0);
  double h = 1.0e-6;
  int idid = 0;
  pub::inider(0.0, s.y.data(), s.yp.data(), 2, res_index1, h, s.wt.data(), idid, s.rpar, s.ipar, phi.data(),
              s.delta.data(), s.e.data(), s.wm.data(), s.iwm.data(), 1.0e-15, std::ldexp(1.0, -52), 0);
  EXPECT_EQ(idid, 1);
  EXPECT_EQ(h, 1.0e-6);  // accepted at once
  EXPECT_NEAR(s.y[0], std::exp(-h), 0.33 * s.wt[0]);
  EXPECT_NEAR(s.y[1], std::exp(-2.0 * h), 0.33 * s.wt[1]);
  EXPECT_NEAR(s.yp[0], (s.y[0] - 1.0) / h, 1.0e-6);
  EXPECT_NEAR(s.yp[1], (s.y[1] - 1.0) / h, 1.0e-6);
  EXPECT_LT(s.yp[0], -0.5);  // moved from 0 towards -1
  EXPECT_LT(s.yp[1], -1.0);  // and towards -2
  // Entry values saved in the history columns.
  EXPECT_EQ(phi[0], 1.0);
  EXPECT_EQ(phi[2], 0.0);
  EXPECT_EQ(s.iwm[12], 1);  // one matrix
  EXPECT_GE(s.iwm[11], 2);  // residuals
}

TEST(BdfdaeInitialDerivative, ErrorTestCutsTheTrialStep) {
  // The change of Y over a trial step of 0.1 is far beyond the weights: the step is cut by
  // factors between 0.1 and 0.5 until the change passes.
  MatrixCase s(2, 0, 0, 2);
  s.y = {1.0, 1.0};
  s.yp = {0.0, 0.0};
  s.wt = {1.0e-6, 1.0e-6};
  std::vector<double> phi(4, 0.0);
  double h = 0.1;
  int idid = 0;
  pub::inider(0.0, s.y.data(), s.yp.data(), 2, res_index1, h, s.wt.data(), idid, s.rpar, s.ipar, phi.data(),
              s.delta.data(), s.e.data(), s.wm.data(), s.iwm.data(), 1.0e-15, std::ldexp(1.0, -52), 0);
  EXPECT_EQ(idid, 1);
  EXPECT_LE(h, 1.0e-6);
  EXPECT_GE(h, 1.0e-8);
  EXPECT_NEAR(s.yp[0], (s.y[0] - 1.0) / h, 1.0e-6);
  EXPECT_NEAR(s.y[0], std::exp(-h), 0.33 * s.wt[0]);
}

TEST(BdfdaeNorm, WeightedRootMeanSquare) {
  struct Case {
    std::vector<double> v, wt;
    double norm;
  };
  const std::vector<Case> cases = {
      {{3.0, 4.0}, {1.0, 1.0}, std::sqrt(12.5)},
      {{3.0, 4.0}, {0.5, 2.0}, std::sqrt((36.0 + 4.0) / 2.0)},
      {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, 0.0},
      {{1.0e300, 1.0e300}, {1.0e-5, 1.0e-5}, 1.0e305},  // no overflow in the squares
      {{}, {}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(pub::vnorm(static_cast<int>(c.v.size()), c.v.data(), c.wt.data()), c.norm, 1.0e-12 * c.norm);
  }
}

TEST(BdfdaeNorm, Weights) {
  const double y[3] = {-2.0, 0.0, 4.0};
  double wt[3];
  const double rs = 0.1, as = 0.01;
  pub::wtset(3, 0, &rs, &as, y, wt);
  EXPECT_DOUBLE_EQ(wt[0], 0.21);
  EXPECT_DOUBLE_EQ(wt[1], 0.01);
  EXPECT_DOUBLE_EQ(wt[2], 0.41);
  const double rv[3] = {0.1, 0.2, 0.0}, av[3] = {0.0, 1.0, 2.0};
  pub::wtset(3, 1, rv, av, y, wt);
  EXPECT_DOUBLE_EQ(wt[0], 0.2);
  EXPECT_DOUBLE_EQ(wt[1], 1.0);
  EXPECT_DOUBLE_EQ(wt[2], 2.0);
  EXPECT_EQ(pub::d1mach(4), std::ldexp(1.0, -52));
  EXPECT_EQ(pub::d1mach(1), std::ldexp(1.0, -52));
}

TEST(BdfdaeInterpolation, ReproducesPolynomialsFromTheHistory) {
  // History of the quadratic y(t) = 1 + 2t + 3t^2 at TN = 1 with steps 0.5, 0.25 (order 2):
  // PHI(.,1) = y(TN), PHI(.,2) = PSI(1)*[TN, TN-PSI1], PHI(.,3) = PSI(1)*PSI(2)*[three points].
  auto yq = [](double t) { return 1.0 + 2.0 * t + 3.0 * t * t; };
  const double tn = 1.0, h1 = 0.5, h2 = 0.25;
  const double psi[3] = {h1, h1 + h2, 0.0};
  const double t1 = tn - h1, t2 = tn - h1 - h2;
  const double d1 = (yq(tn) - yq(t1)) / h1;
  const double d2 = ((yq(tn) - yq(t1)) / h1 - (yq(t1) - yq(t2)) / h2) / (h1 + h2);
  const double phi[3] = {yq(tn), psi[0] * d1, psi[0] * psi[1] * d2};
  for (double xout : {1.0, 0.8, 0.3, 1.2}) {
    double y = 0.0, yp = 0.0;
    pub::intrp(tn, xout, &y, &yp, 1, 2, phi, psi);
    EXPECT_NEAR(y, yq(xout), 1.0e-13) << xout;
    EXPECT_NEAR(yp, 2.0 + 6.0 * xout, 1.0e-12) << xout;
  }
}

}  // namespace
