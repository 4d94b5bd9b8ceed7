// The DAE integrator's error test on a stiff Van der Pol oscillator (mu = 10), whose step size
// changes sharply at the fast transitions, against a tight reference solution.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "bdfdae_fixtures.hpp"

namespace {

constexpr double kMu = 10.0;

// y1' = y2, y2' = mu (1 - y1^2) y2 - y1
void res_vdp(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar, (void)ipar;
  delta[0] = yp[0] - y[1];
  delta[1] = yp[1] - (kMu * (1.0 - y[0] * y[0]) * y[1] - y[0]);
}

using State = std::array<double, 2>;

State rhs(const State& y) { return {y[1], kMu * (1.0 - y[0] * y[0]) * y[1] - y[0]}; }

// Classical Runge-Kutta with n equal steps from y over the time t.
State runge_kutta(State y, double t, int n) {
  const double h = t / n;
  for (int i = 0; i < n; ++i) {
    const State k1 = rhs(y);
    const State k2 = rhs({y[0] + 0.5 * h * k1[0], y[1] + 0.5 * h * k1[1]});
    const State k3 = rhs({y[0] + 0.5 * h * k2[0], y[1] + 0.5 * h * k2[1]});
    const State k4 = rhs({y[0] + h * k3[0], y[1] + h * k3[1]});
    for (int j = 0; j < 2; ++j) y[j] += h / 6.0 * (k1[j] + 2.0 * k2[j] + 2.0 * k3[j] + k4[j]);
  }
  return y;
}

double max_diff(const State& a, const State& b) { return std::max(std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1])); }

// From (2, 0) the slow branch ends near t = 8 in a fast transition to the other branch, the
// next one follows half a period (about 9.5) later: the step size falls and rises by orders of
// magnitude. The error test must reject steps there and keep the global error near the
// tolerance 1e-5 (with the minimum in place of the maximum in its error constant it rejects
// almost nothing and the errors double).
TEST(BdfdaeVanDerPol, ErrorTestAtTheFastTransitions) {
  bdfdae_test::Dae d;
  d.neq = 2;
  d.res = res_vdp;
  d.y = {2.0, 0.0};
  d.yp = {0.0, -2.0};
  d.rtol = {1.0e-5};
  d.atol = {1.0e-5};
  State y = {2.0, 0.0};
  double t = 0.0;
  struct Out {
    double tout, bound;
  };
  for (const Out o : {Out{10.0, 1.0e-4}, Out{19.0, 2.0e-4}}) {
    // Reference: fourth-order Runge-Kutta with a step of 5e-5, confirmed by halving it.
    const State ref = runge_kutta(y, o.tout - t, static_cast<int>(20000 * (o.tout - t)));
    ASSERT_LT(max_diff(ref, runge_kutta(y, o.tout - t, static_cast<int>(40000 * (o.tout - t)))), 1.0e-11);
    y = ref;
    t = o.tout;
    ASSERT_EQ(d.call(o.tout), 3);
    EXPECT_LT(max_diff({d.y[0], d.y[1]}, ref), o.bound) << o.tout;
  }
  EXPECT_EQ(d.iw(15), 0);  // no corrector failures
  EXPECT_GE(d.iw(14), 6);  // error-test failures
  EXPECT_LE(d.iw(14), 20);
}

}  // namespace
