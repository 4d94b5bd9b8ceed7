// Values of both integrators between the ends of their last step: exact where the interpolant
// must be (a cubic solution for the extrapolation integrator's Hermite form, a quadratic one for
// the step that starts an integration), within the interpolation bound on a decay and an index-1
// DAE, the values at the step's ends as the integrator returned them, and nothing outside the step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bdfdae_fixtures.hpp"
#include "exint_driver.hpp"
#include "integrators/bdfdae.hpp"
#include "integrators/exint.hpp"

namespace {

using exint_test::Driver;


// y' = 3 t^2 (y = t^3) and y' = 2 t (y = t^2).
void right_cubic(int, int, double t, const double*, double* f, double*, int*, int*, double*, int*, int&, int*) {
  f[0] = 3.0 * t * t;
}
void right_quadratic(int, int, double t, const double*, double* f, double*, int*, int*, double*, int*, int&, int*) {
  f[0] = 2.0 * t;
}


// y = t^k from 0 with a step of h proposed: the first call taken.
Driver power(pub::ExintRight right, double h) {
  Driver d = exint_test::problem(1, right, {0.0}, 2.0);
  d.rtol = 1.0e-8;
  d.atol = {1.0e-10};
  d.h = h;
  d.call(0);
  return d;
}

// Fractions of a step at which the tests look.
const double kFractions[] = {0.0, 0.1, 0.25, 0.5, 0.7, 0.9, 1.0};

// The interpolant within the last step against y = t^k and y' = k t^(k-1), within tol (1 + |y|)
// and 10 tol (1 + t^(k-1)).
void expect_power_within_step(const pub::ExintStep& s, int k, double tol) {
  for (double f : kFractions) {
    const double t = s.t0 + f * (s.t1 - s.t0);
    double y = 0.0, yp = 0.0;
    ASSERT_TRUE(pub::exint_interpolate(t, 1, &y, &yp));
    EXPECT_NEAR(y, std::pow(t, k), tol * (1.0 + std::pow(t, k))) << t;
    EXPECT_NEAR(yp, k * std::pow(t, k - 1), 10.0 * tol * (1.0 + std::pow(t, k - 1))) << t;
  }
}

TEST(ExintDenseOutput, HermiteFormIsExactForACubic) {
  Driver d = power(right_cubic, 0.05);
  ASSERT_EQ(d.io(7), 0);
  const pub::ExintStep& s = pub::exint_state().step;
  EXPECT_FALSE(s.start_derivative);  // a step that starts the integration
  int cubic_steps = 0;
  while (d.t < d.tend && d.io(7) >= 0) {
    d.call(2);
    ASSERT_EQ(d.io(7), 0);
    ASSERT_TRUE(s.start_derivative);
    ++cubic_steps;
    expect_power_within_step(s, 3, 1e-9);
  }
  EXPECT_GE(cubic_steps, 2);
}

TEST(ExintDenseOutput, FirstStepIsTheQuadraticThroughItsEnds) {
  Driver d = power(right_quadratic, 0.3);
  ASSERT_EQ(d.io(7), 0);
  const pub::ExintStep& s = pub::exint_state().step;
  ASSERT_FALSE(s.start_derivative);
  ASSERT_GT(s.t1, s.t0);
  ASSERT_LE(s.t1, 0.3);
  expect_power_within_step(s, 2, 5e-11);  // at most 1e-10 in y and 1e-9 in y' over the step
}

// Within the cubic Hermite bound h^4/384 max|y''''| (here e^-t <= 1, and the same for the
// algebraic component's e^-2t times 16) and the integrator's own error; the ends as returned.
TEST(ExintDenseOutput, DecayAndIndexOneDaeWithinTheInterpolationBound) {
  Driver d = exint_test::index1_dae(3.0);
  d.rtol = 1.0e-6;
  d.atol = {1.0e-8};
  d.call(0);
  const pub::ExintStep& s = pub::exint_state().step;
  int steps = 0;
  while (d.io(7) >= 0 && d.t < d.tend) {
    const std::vector<double> before = d.y;
    d.call(2);
    ASSERT_EQ(d.io(7), 0);
    ++steps;
    const double h = s.t1 - s.t0;
    const double bound = std::pow(h, 4) / 384.0 * 16.0 + 100.0 * d.rtol;
    for (double f : kFractions) {
      const double t = s.t0 + f * h;
      double y[2] = {0.0, 0.0}, yp[2] = {0.0, 0.0};
      ASSERT_TRUE(pub::exint_interpolate(t, 2, y, yp));
      EXPECT_NEAR(y[0], std::exp(-t), bound) << t;
      EXPECT_NEAR(y[1], std::exp(-2.0 * t), bound) << t;
      EXPECT_NEAR(yp[0], -std::exp(-t), 10.0 * bound / h) << t;
    }
    // The ends of the step: the values before the call and the ones it returned.
    double y[2], yp[2];
    ASSERT_TRUE(pub::exint_interpolate(s.t0, 2, y, yp));
    EXPECT_EQ(y[0], before[0]);
    EXPECT_EQ(y[1], before[1]);
    ASSERT_TRUE(pub::exint_interpolate(s.t1, 2, y, yp));
    EXPECT_EQ(y[0], d.y[0]);
    EXPECT_EQ(y[1], d.y[1]);
    EXPECT_EQ(yp[0], d.yp[0]);
  }
  EXPECT_GT(steps, 3);
}

TEST(ExintDenseOutput, NothingOutsideTheStepOrForAnotherSize) {
  Driver d = power(right_cubic, 0.0);
  d.call(2);
  const pub::ExintStep& s = pub::exint_state().step;
  double y = 7.0, yp = 8.0;
  EXPECT_FALSE(pub::exint_interpolate(s.t1 + 1e-3 * (s.t1 - s.t0), 1, &y, &yp));
  EXPECT_FALSE(pub::exint_interpolate(s.t0 - 1e-3 * (s.t1 - s.t0), 1, &y, &yp));
  double y2[2] = {7.0, 7.0}, yp2[2] = {8.0, 8.0};
  EXPECT_FALSE(pub::exint_interpolate(0.5 * (s.t0 + s.t1), 2, y2, yp2));
  EXPECT_EQ(y, 7.0);
  EXPECT_EQ(yp, 8.0);
  EXPECT_EQ(y2[1], 7.0);
  // A new integration (mode 0) starts its first step without a derivative at the start.
  d.call(0);
  EXPECT_FALSE(s.start_derivative);
}

// The DAE integrator returning after every step: its history gives the values within the last
// step, the ends as the integrator left them, nothing outside.
TEST(BdfdaeDenseOutput, HistoryGivesTheValuesWithinTheLastStep) {
  bdfdae_test::Dae d;
  d.neq = 2;
  d.res = bdfdae_test::res_index1;
  d.y = {1.0, 1.0};
  d.yp = {-1.0, -2.0};
  d.rtol = {1.0e-7};
  d.atol = {1.0e-9};
  d.in(pub::BdfdaeInfo::kOneStep) = pub::BdfdaeInfo::kYes;
  double before = d.t;
  int steps = 0;
  while (d.t < 2.0 && steps < 1000) {
    const int idid = d.call(2.0);
    if (idid == pub::bdfdae_code::kTout) break;  // the last step passed TOUT
    ASSERT_EQ(idid, pub::bdfdae_code::kStep);
    ++steps;
    const double hold = d.rw(7);
    ASSERT_NEAR(d.t - before, hold, 1e-14 * (1.0 + d.t));
    for (double f : kFractions) {
      const double t = before + f * (d.t - before);
      double y[2], yp[2];
      ASSERT_TRUE(pub::bdfdae_interpolate(t, y, yp, d.rwork.data(), d.iwork.data()));
      EXPECT_NEAR(y[0], std::exp(-t), 1e-5) << t;
      EXPECT_NEAR(y[1], std::exp(-2.0 * t), 1e-5) << t;
      EXPECT_NEAR(yp[0], -std::exp(-t), 1e-3) << t;
      if (f == 1.0) {
        EXPECT_NEAR(y[0], d.y[0], 1e-14);
        EXPECT_NEAR(y[1], d.y[1], 1e-14);
      }
    }
    before = d.t;
  }
  EXPECT_GT(steps, 5);
  double y[2] = {7.0, 7.0}, yp[2] = {8.0, 8.0};
  const double tn = d.rw(4), hold = d.rw(7);  // the end of the last step and its size
  EXPECT_TRUE(pub::bdfdae_interpolate(tn - 0.5 * hold, y, yp, d.rwork.data(), d.iwork.data()));
  y[0] = 7.0;
  EXPECT_FALSE(pub::bdfdae_interpolate(tn + 0.01 * hold, y, yp, d.rwork.data(), d.iwork.data()));
  EXPECT_FALSE(pub::bdfdae_interpolate(tn - 1.01 * hold, y, yp, d.rwork.data(), d.iwork.data()));
  EXPECT_EQ(y[0], 7.0);
}

}  // namespace
