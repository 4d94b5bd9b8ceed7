// Sensitivity right-hand sides: (df/dy)*S_k + df/dp_k by forward differences, dense and band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "integrators/exint.hpp"

namespace {

// f_i = sum_j A_ij*y_j + 0.1*y_i^2 + sum_k C_ik*p_k^2, with A tridiagonal plus a(1,n).
struct SensProblem {
  // In y the state takes the first n values and sensitivity vector k the n values from index k*n
  // on.
  int n = 6, npar = 2;
  int calls = 0;
  std::vector<double> rpar_seen;  // rpar(1) at every call
  double a(int i, int j) const {
    // This coupling separates the two storage types: dense differencing picks it up, while band
    // differencing loses it, so the expected values differ in row 1.
    if (i == 1 && j == n) return 0.7;  // outside a band with ML = MU = 1
    if (i == j) return -2.0 - 0.1 * i;
    if (std::abs(i - j) == 1) return 0.5 + 0.05 * (i + j);
    return 0.0;
  }
  double c(int i, int k) const { return 0.3 * k - 0.1 * i; }
  void eval(const double* y, const double* p, double* f) const {
    for (int i = 1; i <= n; ++i) {
      double s = 0.1 * y[i - 1] * y[i - 1];
      for (int j = 1; j <= n; ++j) s += a(i, j) * y[j - 1];
      for (int k = 1; k <= npar; ++k) s += c(i, k) * p[k - 1] * p[k - 1];
      f[i - 1] = s;
    }
  }
  // Exact sensitivity right-hand side of vector k at (y, p) for the given coupling columns.
  double exact(const double* y, const double* p, int k, int i, bool band_only) const {
    // Derivative of c*p_k^2 with respect to p_k. The loop adds the product of row i of df/dy with
    // vector k, where 0.1*y_i^2 contributes 0.2*y_i on the diagonal.
    double s = 2.0 * c(i, k) * p[k - 1];
    for (int j = 1; j <= n; ++j) {
      if (band_only && std::abs(i - j) > 1) continue;
      const double dfdy = a(i, j) + (i == j ? 0.2 * y[i - 1] : 0.0);
      s += dfdy * y[k * n + j - 1];
    }
    return s;
  }
};
// The callback is a plain function without a context argument, so it finds its problem here.
// Constructing a SensRun redirects the pointer, so a test that counts calls must run an object
// before constructing the next.
SensProblem* g_p = nullptr;

void right(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
           int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)ipar, (void)ifcn, (void)iwn;
  ++g_p->calls;
  // Recording the parameter as the callback receives it makes the perturbed value visible, since
  // rpar is restored by the time the run returns.
  g_p->rpar_seen.push_back(rpar[0]);
  g_p->eval(y, rpar, f);
}

struct SensRun {
  SensProblem pb;
  std::vector<double> y, f, wa, wb, yscal, eta, rpar;
  std::vector<int> konvp, iwn;
  double bv[1];
  int ir[1], ic[1];
  explicit SensRun(std::vector<double> params = {0.8, 1.3})
      : y(6 * 3), f(6 * 3, 99.0), wa(6), wb(6), yscal(6), eta(6, 1.0e-6), rpar(std::move(params)), konvp(2, 0),
        iwn(6, 0) {
    for (int i = 0; i < 18; ++i) y[i] = 0.5 + 0.1 * std::cos(1.0 + i);
    for (int i = 0; i < 6; ++i) yscal[i] = std::max(std::fabs(y[i]), 0.3);
    // The address of a member is stored, so this object must stay in place and alive until its run
    // is over.
    g_p = &pb;
    // Fills the first six values with the undisturbed derivative that the differences start from.
    // The others keep 99.0, so a right-hand side that was never written stands out.
    pb.eval(y.data(), rpar.data(), f.data());
    pb.calls = 0;
    pb.rpar_seen.clear();
  }
  void run(int type, bool original = false) {
    // The band case has ML = MU = 1 and the column height 2*1 + 1 + 1 = 4.
    int matdes[10] = {type, 6, type == 1 ? 1 : 6, type == 1 ? 1 : 6, type == 1 ? 4 : 6, 3, 0, 0, 0, 0};
    int ifcn = 0;
    auto fn = original ? pub::orhsvg : pub::rhsvg;
    fn(6, 0, 1, 18, pb.npar, pb.npar, 0.0, y.data(), f.data(), wa.data(), wb.data(), bv, ir, ic, yscal.data(),
       eta.data(), konvp.data(), right, matdes, rpar.data(), nullptr, ifcn, iwn.data());
  }
};

TEST(ExintSensitivityRhs, DenseAndBandAgreeWithTheExactDerivatives) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    SensRun r;
    const std::vector<double> y0 = r.y, p0 = r.rpar, f0(r.f.begin(), r.f.begin() + 6);
    r.run(type);
    // Dense differencing needs one call for each of the 6 columns. In the band, columns three
    // apart share no row, so ML + MU + 1 = 3 groups are enough. Each parameter adds one call.
    EXPECT_EQ(r.pb.calls, (type == 0 ? 6 : 3) + 2);
    EXPECT_EQ(0, std::memcmp(r.y.data(), y0.data(), sizeof(double) * y0.size()));
    EXPECT_EQ(0, std::memcmp(r.rpar.data(), p0.data(), sizeof(double) * p0.size()));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.f[i], f0[i]);
    for (int k = 1; k <= 2; ++k) {
      for (int i = 1; i <= 6; ++i) {
        const double e = r.pb.exact(y0.data(), p0.data(), k, i, type == 1);
        EXPECT_NEAR(r.f[k * 6 + i - 1], e, 1e-5 * (1.0 + std::fabs(e))) << k << "," << i;
      }
    }
  }
}

TEST(ExintSensitivityRhs, ConvergedVectorsStayZero) {
  SensRun r;
  // A nonzero entry marks that vector as converged: its right-hand side becomes zero and its
  // parameter is not perturbed, which saves one call.
  r.konvp = {1, 0};
  r.run(0);
  EXPECT_EQ(r.pb.calls, 6 + 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.f[6 + i], 0.0);
  EXPECT_NE(r.f[12], 0.0);

  SensRun all;
  all.konvp = {1, 2};
  all.run(1);
  // The three calls for the band Jacobian are made even with both vectors converged.
  EXPECT_EQ(all.pb.calls, 3);
  for (int i = 6; i < 18; ++i) EXPECT_EQ(all.f[i], 0.0);
}

TEST(ExintSensitivityRhs, WithoutParametersOnlyTheStateDerivativeIsEvaluated) {
  SensRun r;
  r.pb.npar = 0;
  const std::vector<double> before = r.f;
  r.run(0);
  EXPECT_EQ(r.pb.calls, 6);
  // Equality over the whole array also shows that the 99.0 values behind the state were left
  // alone.
  EXPECT_EQ(r.f, before);
}

TEST(ExintSensitivityRhs, ParameterIsPerturbedRelatively) {
  SensRun r({1.0, 2.0});
  // With the second vector converged, the seventh and last call is the one that perturbs the first
  // parameter.
  r.konvp = {0, 1};
  r.run(0);
  ASSERT_EQ(r.pb.rpar_seen.size(), 7u);
  EXPECT_EQ(r.pb.rpar_seen.back(), 1.0 + 1.0 * 1.0e-7);
  EXPECT_EQ(r.rpar[0], 1.0);
}

TEST(ExintSensitivityRhs, ZeroParameterGetsTheIncrementOfAUnitParameter) {
  SensRun r({0.0, 1.3});
  const std::vector<double> y0 = r.y;
  r.run(0);
  // Index 6 is the first call after the six column perturbations. An increment purely relative to
  // the parameter would be zero here and the quotient not finite.
  EXPECT_EQ(r.pb.rpar_seen.at(6), 1.0e-7);
  EXPECT_EQ(r.rpar[0], 0.0);
  // df/dp_1 = 2*c*p vanishes at p = 0; the forward difference leaves c*1e-7
  for (int i = 1; i <= 6; ++i) {
    const double e = r.pb.exact(y0.data(), r.rpar.data(), 1, i, false);
    ASSERT_TRUE(std::isfinite(r.f[6 + i - 1]));
    EXPECT_NEAR(r.f[6 + i - 1], e, 1e-6);
  }
}

TEST(ExintSensitivityRhs, ExplicitLoopVersionMatches) {
  SensRun a, b;
  a.run(0);
  b.run(0, true);
  // Both runs evaluate through the problem of b, constructed last; its coefficients equal those of
  // a, so the results stay comparable.
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(a.f[i], b.f[i], 1e-12 * (1.0 + std::fabs(a.f[i])));
}

}  // namespace
