// A 1-D reaction-diffusion system (Brusselator, two species on 100 grid points) in band,
// block-tridiagonal and cyclic storage against tight-tolerance references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "exint_driver.hpp"

namespace {

using exint_test::Driver;

constexpr int kPoints = 100;

void left_identity(int nzc, double* b, int* ir, int* ic) {
  for (int k = 0; k < nzc; ++k) {
    b[k] = 1.0;
    ir[k] = ic[k] = k + 1;
  }
}

// u' = 1 + u^2 v - 4u + a*u_xx, v' = 3u - u^2 v + a*v_xx, a = 1/50; unknowns (u_i, v_i) per
// point. rpar(1) = 1 closes the grid into a ring, otherwise u = 1, v = 3 at both ends.
void right_brusselator(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                       double* rpar, int* ipar, int& ifcn, int* iwn) {
  (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)ipar, (void)ifcn, (void)iwn;
  const int np = n / 2;
  const bool ring = rpar[0] == 1.0;
  const double h = ring ? 1.0 / np : 1.0 / (np + 1);
  const double c = (1.0 / 50.0) / (h * h);
  auto u = [&](int i) {
    if (i < 1) return ring ? y[2 * (np - 1)] : 1.0;
    if (i > np) return ring ? y[0] : 1.0;
    return y[2 * (i - 1)];
  };
  auto v = [&](int i) {
    if (i < 1) return ring ? y[2 * np - 1] : 3.0;
    if (i > np) return ring ? y[1] : 3.0;
    return y[2 * (i - 1) + 1];
  };
  for (int i = 1; i <= np; ++i) {
    const double ui = u(i), vi = v(i);
    f[2 * (i - 1)] = 1.0 + ui * ui * vi - 4.0 * ui + c * (u(i - 1) - 2.0 * ui + u(i + 1));
    f[2 * (i - 1) + 1] = 3.0 * ui - ui * ui * vi + c * (v(i - 1) - 2.0 * vi + v(i + 1));
  }
}

// The ring's initial state is rotated by `shift` points (the ring problem does not change).
Driver brusselator(bool ring, int type, double rtol, int shift = 0) {
  Driver d;
  d.n = 2 * kPoints;
  d.nzc = d.n;
  d.left = left_identity;
  d.right = right_brusselator;
  d.rpar[0] = ring ? 1.0 : 0.0;
  d.y.resize(d.n);
  for (int i = 1; i <= kPoints; ++i) {
    const double x = ring ? (i - 1.0 + shift) / kPoints : i / (kPoints + 1.0);
    d.y[2 * (i - 1)] = 1.0 + std::sin(2.0 * std::numbers::pi * x);
    d.y[2 * (i - 1) + 1] = 3.0;
  }
  d.tend = 1.0;
  d.rtol = rtol;
  d.atol = {1.0e-6};
  d.io(3) = type;
  if (type == 1) {
    d.io(4) = 2;
    d.io(5) = 2;
  } else if (type >= 2) {
    d.io(4) = 2;
    d.io(5) = kPoints;
  }
  d.rw.assign(2 * d.n * d.n + 100000, 0.0);
  return d;
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

TEST(ExintBrusselator, BandAndBlockTridiagonalAgainstTightReference) {
  Driver ref = brusselator(false, 1, 1.0e-10);
  ASSERT_EQ(ref.integrate(), 0);
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    for (double rtol : {1.0e-4, 1.0e-6}) {
      Driver d = brusselator(false, type, rtol);
      ASSERT_EQ(d.integrate(), 0);
      EXPECT_EQ(d.t, 1.0);
      EXPECT_LT(max_difference(d.y, ref.y), 10.0 * rtol) << rtol;
      EXPECT_GT(max_difference(d.y, ref.y), 0.0);
      // a band Jacobian costs ML+MU+1 = 5 evaluations, a block-tridiagonal one 3*NB = 6
      EXPECT_EQ(d.io(12) % (type == 1 ? 5 : 6), 0);
    }
  }
}

TEST(ExintBrusselator, CyclicAgainstTightReferenceAndRotatedRing) {
  Driver ref = brusselator(true, 5, 1.0e-10);
  ASSERT_EQ(ref.integrate(), 0);
  for (double rtol : {1.0e-4, 1.0e-6}) {
    Driver d = brusselator(true, 5, rtol);
    ASSERT_EQ(d.integrate(), 0);
    EXPECT_EQ(d.t, 1.0);
    EXPECT_LT(max_difference(d.y, ref.y), 10.0 * rtol) << rtol;
    EXPECT_EQ(d.io(12) % 14, 0);  // 7*NB evaluations per Jacobian
  }
  // The same ring started 37 points further on: the closing couplings now join other points.
  const int shift = 37;
  Driver r = brusselator(true, 5, 1.0e-6, shift);
  ASSERT_EQ(r.integrate(), 0);
  std::vector<double> back(r.y.size());
  for (int i = 0; i < kPoints; ++i) {
    const int from = (i - shift + kPoints) % kPoints;
    back[2 * i] = r.y[2 * from];
    back[2 * i + 1] = r.y[2 * from + 1];
  }
  EXPECT_LT(max_difference(back, ref.y), 1.0e-5);
}

}  // namespace
