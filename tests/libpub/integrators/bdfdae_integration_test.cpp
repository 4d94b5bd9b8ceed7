// The DAE integrator on problems with known solutions: ODEs, an index-1 DAE, banded against
// dense iteration matrices, and the options of the entry (one step per call, stop time,
// step bound, first step, maximum order, non-negativity, initial derivative).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bdfdae_fixtures.hpp"

namespace {

using bdfdae_test::Dae;

Dae decay() {
  Dae d;
  d.neq = 1;
  d.res = bdfdae_test::res_decay;
  d.y = {1.0};
  d.yp = {-1.0};
  return d;
}

Dae index1() {
  Dae d;
  d.neq = 2;
  d.res = bdfdae_test::res_index1;
  d.y = {1.0, 1.0};
  d.yp = {-1.0, -2.0};
  return d;
}

TEST(BdfdaeSolution, DecayAndOscillatorWithinTolerance) {
  struct Case {
    bool oscillator;
    double rtol;
  };
  for (const Case c : {Case{false, 1.0e-4}, Case{false, 1.0e-7}, Case{true, 1.0e-5}, Case{true, 1.0e-8}}) {
    SCOPED_TRACE(c.rtol);
    Dae d = decay();
    if (c.oscillator) {
      d.neq = 2;
      d.res = bdfdae_test::res_oscillator;
      d.y = {0.0, 1.0};
      d.yp = {1.0, 0.0};
    }
    d.rtol = {c.rtol};
    d.atol = {c.rtol};
    const double tout = 2.0;
    EXPECT_EQ(d.call(tout), 3);
    EXPECT_EQ(d.t, tout);
    EXPECT_EQ(d.in(1), 1);
    const double tol = 50.0 * c.rtol;
    if (c.oscillator) {
      EXPECT_NEAR(d.y[0], std::sin(tout), tol);
      EXPECT_NEAR(d.y[1], std::cos(tout), tol);
      EXPECT_NEAR(d.yp[0], std::cos(tout), 10.0 * tol);
    } else {
      EXPECT_NEAR(d.y[0], std::exp(-tout), tol);
      EXPECT_NEAR(d.yp[0], -std::exp(-tout), 10.0 * tol);
    }
    EXPECT_GT(d.iw(11), 5);           // steps
    EXPECT_GE(d.iw(12), d.iw(11));    // residual evaluations
    EXPECT_GE(d.iw(13), 1);           // matrix evaluations
    EXPECT_GE(d.iw(8), 2);            // the order was raised beyond 1
    EXPECT_GE(d.rw(4), tout);         // TN at or beyond TOUT
    EXPECT_LT(d.rw(4) - tout, 1.0);
  }
}

TEST(BdfdaeSolution, Index1DaeFollowsExactSolution) {
  Dae d = index1();
  for (double tout : {0.5, 1.0, 3.0}) {
    EXPECT_EQ(d.call(tout), 3);
    EXPECT_EQ(d.t, tout);
    EXPECT_NEAR(d.y[0], std::exp(-tout), 1.0e-4 * std::exp(-tout) + 1.0e-7);
    EXPECT_NEAR(d.y[1], std::exp(-2.0 * tout), 1.0e-4 * std::exp(-2.0 * tout) + 1.0e-7);
    EXPECT_NEAR(d.yp[1], -2.0 * std::exp(-2.0 * tout), 1.0e-3);
  }
}

TEST(BdfdaeSolution, BackwardInTime) {
  Dae d = decay();
  d.y = {std::exp(-1.0)};
  d.yp = {-std::exp(-1.0)};
  d.t = 1.0;
  EXPECT_EQ(d.call(0.0), 3);
  EXPECT_EQ(d.t, 0.0);
  EXPECT_NEAR(d.y[0], 1.0, 1.0e-4);
  EXPECT_LT(d.rw(3), 0.0);
}

// Chain systems whose Jacobians have the given bandwidths: ipar(1) = 0 tridiagonal diffusion
// with a quadratic sink (ML = MU = 1); 1 a lower cascade (ML = 2, MU = 0); 2 an upper one
// (ML = 0, MU = 3).
void res_chain(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar;
  const int n = ipar[1];
  auto at = [&](int i) { return i < 0 || i >= n ? 0.0 : y[i]; };
  for (int i = 0; i < n; ++i) {
    switch (ipar[0]) {
      case 0:
        delta[i] = yp[i] - (at(i - 1) - 2.0 * y[i] + at(i + 1)) + 0.1 * y[i] * y[i];
        break;
      case 1:
        delta[i] = yp[i] + y[i] - 0.5 * at(i - 1) * at(i - 2) - 0.2;
        break;
      default:
        delta[i] = yp[i] + 2.0 * y[i] - std::sin(at(i + 3)) - 0.3 * at(i + 1);
        break;
    }
  }
  ipar[2] += 1;
}

TEST(BdfdaeBand, BandedMatrixAgreesWithDense) {
  struct Case {
    int kind, ml, mu;
  };
  const int n = 12;
  for (const Case c : {Case{0, 1, 1}, Case{1, 2, 0}, Case{2, 0, 3}, Case{0, 11, 11}, Case{1, 3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.ml << " " << c.mu);
    std::vector<double> y0(n), yp0(n);
    for (int i = 0; i < n; ++i) y0[i] = 1.0 + 0.1 * i;
    auto make = [&] {
      Dae d;
      d.neq = n;
      d.res = res_chain;
      d.ipar[0] = c.kind;
      d.ipar[1] = n;
      d.y = y0;
      d.yp.assign(n, 0.0);
      d.in(11) = 1;  // consistent derivative first
      d.rtol = {1.0e-7};
      d.atol = {1.0e-9};
      return d;
    };
    Dae dense = make();
    Dae band = make();
    band.in(6) = 1;
    band.iw(1) = c.ml;
    band.iw(2) = c.mu;
    ASSERT_EQ(dense.call(1.5), 3);
    ASSERT_EQ(band.call(1.5), 3);
    EXPECT_EQ(band.iw(4), 5);
    EXPECT_EQ(dense.iw(4), 2);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(band.y[i], dense.y[i], 1.0e-5 * std::abs(dense.y[i]) + 1.0e-8) << i;
    // A band matrix costs min(ML+MU+1, N) residuals, a dense one N.
    const int per_matrix = std::min(c.ml + c.mu + 1, n);
    EXPECT_EQ(band.ipar[2], band.iw(12) + per_matrix * band.iw(13));
    EXPECT_EQ(dense.ipar[2], dense.iw(12) + n * dense.iw(13));
  }
}

TEST(BdfdaeOptions, FirstStepRaisesOrderAndDoublesStep) {
  Dae d = decay();
  d.in(3) = 1;
  d.in(8) = 1;
  d.rw(3) = 1.0e-4;
  ASSERT_EQ(d.call(1.0), 1);
  EXPECT_EQ(d.t, 1.0e-4);
  EXPECT_EQ(d.iw(8), 1);       // order of the step taken
  EXPECT_EQ(d.iw(7), 2);       // order of the next step
  EXPECT_EQ(d.rw(3), 2.0e-4);  // doubled in the start phase
  EXPECT_EQ(d.iw(6), 0);       // still in the start phase
  EXPECT_EQ(d.iw(11), 1);
  EXPECT_EQ(d.iw(13), 1);      // one iteration matrix
  EXPECT_EQ(d.rw(7), 1.0e-4);  // HOLD
}

TEST(BdfdaeOptions, OneStepPerCallThenInterpolatedTout) {
  Dae d = decay();
  d.in(3) = 1;
  const double tout = 1.0;
  int steps = 0;
  double last = d.t;
  while (d.call(tout) == 1) {
    ++steps;
    EXPECT_GT(d.t, last);
    EXPECT_EQ(d.t, d.rw(4));  // T = TN after a plain step
    EXPECT_NEAR(d.y[0], std::exp(-d.t), 1.0e-4);
    last = d.t;
    ASSERT_LT(steps, 1000);
  }
  EXPECT_EQ(d.idid, 3);
  EXPECT_EQ(d.t, tout);
  EXPECT_EQ(steps + 1, d.iw(11));
  EXPECT_NEAR(d.y[0], std::exp(-1.0), 1.0e-4);
  // A TOUT inside the last step is served by interpolation without stepping.
  const int nst = d.iw(11);
  const double tn = d.rw(4);
  ASSERT_GT(tn, tout);
  EXPECT_EQ(d.call(0.5 * (tout + tn)), 3);
  EXPECT_EQ(d.iw(11), nst);
  EXPECT_NEAR(d.y[0], std::exp(-d.t), 1.0e-4);
  // Then a TOUT beyond TN returns TN itself first.
  EXPECT_EQ(d.call(tn + 1.0), 1);
  EXPECT_EQ(d.t, tn);
  EXPECT_EQ(d.iw(11), nst);
}

TEST(BdfdaeOptions, StopTimeIsNeverPassed) {
  for (int one_step : {0, 1}) {
    SCOPED_TRACE(one_step);
    Dae d = decay();
    d.in(3) = one_step;
    d.in(4) = 1;
    d.rw(1) = 0.7;
    int calls = 0;
    while (d.call(0.7) == 1) ASSERT_LT(++calls, 1000);
    ASSERT_TRUE(d.idid == 2 || d.idid == 3) << d.idid;
    EXPECT_EQ(d.t, 0.7);
    EXPECT_LE(d.rw(4), 0.7 * (1.0 + 1.0e-12));
    EXPECT_NEAR(d.y[0], std::exp(-0.7), 1.0e-4);
  }
}

TEST(BdfdaeOptions, StopTimeEqualToToutEndsExactlyThere) {
  // One step per call: the step onto TSTOP lands within round-off of it; the call then returns
  // T = TSTOP exactly with code 2 (or 3 when TN hit TOUT exactly).
  for (double tstop : {0.4, 0.37, 1.0 / 3.0}) {
    SCOPED_TRACE(tstop);
    Dae d = decay();
    d.in(3) = 1;
    d.in(4) = 1;
    d.rw(1) = tstop;
    int calls = 0;
    while (d.call(tstop) == 1) ASSERT_LT(++calls, 1000);
    EXPECT_EQ(d.t, tstop);
    EXPECT_EQ(d.idid, d.rw(4) == tstop ? 3 : 2);
    EXPECT_LE(std::abs(d.rw(4) - tstop), 1.0e-13);
    EXPECT_NEAR(d.y[0], std::exp(-tstop), 1.0e-4);
    // A later TOUT beyond TSTOP is refused while TSTOP stands.
    EXPECT_EQ(d.call(tstop + 0.1), -33);
  }
}

TEST(BdfdaeOptions, StepBoundFirstStepAndMaximumOrder) {
  Dae d = decay();
  d.in(7) = 1;
  d.rw(2) = 0.01;
  d.in(8) = 1;
  d.rw(3) = 0.05;  // cut to HMAX
  d.in(9) = 1;
  d.iw(3) = 2;
  d.in(3) = 1;
  d.rtol = {1.0e-3};
  d.atol = {1.0e-3};
  EXPECT_EQ(d.call(1.0), 1);
  EXPECT_NEAR(d.t, 0.01, 1.0e-15);
  int kmax = 0;
  double prev = d.t;
  while (d.call(1.0) == 1) {
    EXPECT_LE(d.t - prev, 0.01 * (1.0 + 1.0e-12));
    kmax = std::max(kmax, d.iw(8));
    prev = d.t;
  }
  EXPECT_EQ(d.idid, 3);
  EXPECT_EQ(kmax, 2);
  EXPECT_EQ(d.iw(3), 2);
  EXPECT_GE(d.iw(11), 100);
  EXPECT_NEAR(d.y[0], std::exp(-1.0), 1.0e-4);
}

// y' = -1 while y > 0 would go negative: y' = -sqrt(|y|) reaches 0 at t = 2 from y = 1.
void res_sqrt_sink(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar, (void)ipar;
  delta[0] = yp[0] + std::sqrt(std::abs(y[0]));
}

TEST(BdfdaeOptions, NonNegativeSolution) {
  Dae d = decay();
  d.res = res_sqrt_sink;
  d.y = {1.0};
  d.yp = {-1.0};
  d.in(10) = 1;
  d.atol = {1.0e-6};
  d.rtol = {1.0e-6};
  EXPECT_EQ(d.call(1.0), 3);
  EXPECT_NEAR(d.y[0], 0.25, 1.0e-4);  // (1 - t/2)^2
}

TEST(BdfdaeOptions, InitialDerivativeIsMadeConsistent) {
  Dae d = index1();
  d.yp = {0.0, 0.0};
  d.in(11) = 1;
  d.in(3) = 1;
  EXPECT_EQ(d.call(1.0), 1);
  EXPECT_GE(d.iw(12), 3);
  // The first step was taken from the computed derivative, close to the exact one.
  EXPECT_NEAR(d.y[0], std::exp(-d.t), 1.0e-4);
  EXPECT_NEAR(d.y[1], std::exp(-2.0 * d.t), 1.0e-4);
  EXPECT_EQ(d.run(1.0), 3);
  EXPECT_NEAR(d.y[1], std::exp(-2.0), 1.0e-5);
}

TEST(BdfdaeOptions, InitialDerivativeWithAGivenFirstStep) {
  // Derivatives zero on entry; after the first small step they follow the exact solution.
  Dae d = index1();
  d.yp = {0.0, 0.0};
  d.in(11) = 1;
  d.in(3) = 1;
  d.in(8) = 1;
  d.rw(3) = 1.0e-5;
  EXPECT_EQ(d.call(1.0), 1);
  EXPECT_NEAR(d.yp[0], -std::exp(-d.t), 1.0e-3);
  EXPECT_NEAR(d.yp[1], -2.0 * std::exp(-2.0 * d.t), 2.0e-3);
}

TEST(BdfdaeOptions, SensitivityWorkArraysMayBeAbsentWhenOff) {
  double t = 0.0, y[1] = {1.0}, yp[1] = {-1.0};
  int info[11] = {}, isens[6] = {}, idid = 0, iwork[40] = {};
  double rtol = 1.0e-6, atol = 1.0e-8, srtol = 1.0, satol = 1.0;
  std::vector<double> rwork(200, 0.0);
  pub::ubdfdae(bdfdae_test::res_decay, 1, t, y, yp, 1.0, info, isens, &rtol, &atol, &srtol, &satol, idid, nullptr,
               0, nullptr, 0, rwork.data(), static_cast<int>(rwork.size()), iwork, 40, nullptr, nullptr);
  EXPECT_EQ(idid, 3);
  EXPECT_NEAR(y[0], std::exp(-1.0), 1.0e-5);
}

TEST(BdfdaeOptions, ContinuationReachesSuccessiveOutputs) {
  Dae d = index1();
  for (int k = 1; k <= 20; ++k) {
    const double tout = 0.25 * k;
    ASSERT_EQ(d.call(tout), 3);
    EXPECT_EQ(d.t, tout);
    EXPECT_NEAR(d.y[0], std::exp(-tout), 1.0e-4 * std::exp(-tout) + 1.0e-7);
  }
  EXPECT_EQ(d.in(1), 1);
}

}  // namespace
