// A 2-D reaction-diffusion system (Brusselator, two species on an 8 x 6 grid) integrated with
// the five-point and nine-point grid structures against a dense tight-tolerance reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "exint_driver.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using exint_test::Driver;

constexpr int kNx = 8, kNy = 6;

void left_identity(int nzc, double* b, int* ir, int* ic) {
  for (int k = 0; k < nzc; ++k) {
    b[k] = 1.0;
    ir[k] = ic[k] = k + 1;
  }
}

// u' = 1 + u^2 v - 4u + a*lap(u), v' = 3u - u^2 v + a*lap(v), a = 1/50, on the unit square with
// u = 1, v = 3 on the boundary; unknowns (u, v) per point, points along the x lines first.
void right_brusselator(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
                       int* ipar, int& ifcn, int* iwn) {
  (void)n, (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  const double hx = 1.0 / (kNx + 1), hy = 1.0 / (kNy + 1);
  const double cx = (1.0 / 50.0) / (hx * hx), cy = (1.0 / 50.0) / (hy * hy);
  auto at = [&](int c, int i, int j) {
    if (i < 1 || i > kNx || j < 1 || j > kNy) return c == 0 ? 1.0 : 3.0;
    return y[2 * ((i - 1) + kNx * (j - 1)) + c];
  };
  for (int j = 1; j <= kNy; ++j) {
    for (int i = 1; i <= kNx; ++i) {
      const double u = at(0, i, j), v = at(1, i, j);
      double lap[2];
      for (int c = 0; c < 2; ++c) {
        const double s = at(c, i, j);
        lap[c] =
            cx * (at(c, i - 1, j) - 2.0 * s + at(c, i + 1, j)) + cy * (at(c, i, j - 1) - 2.0 * s + at(c, i, j + 1));
      }
      double* fp = f + 2 * ((i - 1) + kNx * (j - 1));
      fp[0] = 1.0 + u * u * v - 4.0 * u + lap[0];
      fp[1] = 3.0 * u - u * u * v + lap[1];
    }
  }
}

Driver brusselator(int type, double rtol) {
  Driver d;
  d.n = 2 * kNx * kNy;
  d.nzc = d.n;
  d.left = left_identity;
  d.right = right_brusselator;
  d.y.resize(d.n);
  for (int j = 1; j <= kNy; ++j) {
    for (int i = 1; i <= kNx; ++i) {
      const double x = i / (kNx + 1.0), y = j / (kNy + 1.0);
      d.y[2 * ((i - 1) + kNx * (j - 1))] = 1.0 + std::sin(std::numbers::pi * x) * std::sin(2.0 * std::numbers::pi * y);
      d.y[2 * ((i - 1) + kNx * (j - 1)) + 1] = 3.0;
    }
  }
  d.tend = 1.0;
  d.rtol = rtol;
  d.atol = {1.0e-6};
  d.io(3) = type;
  if (type >= 3) {
    d.io(4) = 2;
    d.io(5) = kNx;
    d.io(6) = kNy;
  }
  d.rw.assign(2 * d.n * d.n + 100000, 0.0);
  return d;
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

class ExintGrid : public testsupport::InTempDir {};

TEST_F(ExintGrid, GridStructuresAgainstDenseReference) {
  Driver ref = brusselator(0, 1.0e-10);
  ASSERT_EQ(ref.integrate(), 0);
  for (int type : {3, 4}) {
    SCOPED_TRACE(type);
    for (double rtol : {1.0e-4, 1.0e-6}) {
      Driver d = brusselator(type, rtol);
      recio::open(6, "listing.txt");  // the nine-point iteration lists its sweeps
      const int code = d.integrate();
      recio::close(6);
      ASSERT_EQ(code, 0) << rtol;
      EXPECT_EQ(d.t, 1.0);
      EXPECT_LT(max_difference(d.y, ref.y), 10.0 * rtol) << rtol;
      EXPECT_EQ(testsupport::slurp("listing.txt").find(" MAX. ERR.: ") != std::string::npos, type == 4);
    }
  }
}

}  // namespace
