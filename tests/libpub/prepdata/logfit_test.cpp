/*
 * Checks pub::logfit, which fits ln y as a polynomial in ln x, and pub::iniagl, the least-squares
 * step, which the last test calls directly. run() turns two vectors into one logfit call, supplies
 * the work arrays and returns the outputs in a Fit. The tests then compare coefficients, worst
 * point and status with values known in closed form. The two failure tests that read messages send
 * unit 6 to listing.txt and close it before reading.
 */
#include "prepdata/logfit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::InTempDir;
using testsupport::slurp;

// status starts at -1 because 0 and 1 are both real results, so a call that leaves it unset cannot
// pass.
struct Fit {
  int status = -1, imax = 0;
  double errmax = -1;
  std::vector<double> c, yf;
};

// x and y must have the same length, since np is taken from x alone. cinit lets a test see whether
// a failed call touched the coefficients.
Fit run(const std::vector<double>& x, const std::vector<double>& y, int nc, double cinit = 0.0) {
  const int np = static_cast<int>(x.size());
  Fit f;
  f.c.assign(nc, cinit);
  f.yf.assign(np, 0.0);
  std::vector<double> a(static_cast<std::size_t>(np) * nc + 1), w1(np + 1), w2(np + 1);
  pub::logfit(np, nc, x.data(), y.data(), f.yf.data(), f.c.data(), f.errmax, f.imax, 6, a.data(), w1.data(),
              w2.data(), f.status);
  return f;
}

std::vector<double> grid() {
  std::vector<double> t;
  for (int i = 2; i <= 26; ++i) t.push_back(100.0 * i);
  return t;
}

// ln y = ln 3e-7 + 1.7 ln x, so two coefficients carry everything and the other two must vanish.
TEST(Logfit, PowerLawHasNoHigherTerms) {
  const auto t = grid();
  std::vector<double> y;
  for (double v : t) y.push_back(3.0e-7 * std::pow(v, 1.7));
  const Fit f = run(t, y, 4);
  EXPECT_EQ(f.status, 1);
  EXPECT_NEAR(f.c[0], std::log(3.0e-7), 1e-6);
  EXPECT_NEAR(f.c[1], 1.7, 1e-6);
  EXPECT_NEAR(f.c[2], 0.0, 1e-7);
  EXPECT_NEAR(f.c[3], 0.0, 1e-8);
  EXPECT_LT(f.errmax, 1e-9);
}

TEST(Logfit, CubicInLogIsRecovered) {
  const auto t = grid();
  const double c[4] = {-12.0, 2.5, -0.2, 0.01};
  std::vector<double> y;
  for (double v : t) {
    const double l = std::log(v);
    y.push_back(std::exp(c[0] + l * (c[1] + l * (c[2] + l * c[3]))));
  }
  const Fit f = run(t, y, 4);
  EXPECT_EQ(f.status, 1);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(f.c[j], c[j], 1e-5 * (1 + std::fabs(c[j]))) << j;
  EXPECT_LT(f.errmax, 1e-8);
}

TEST(Logfit, FourPointsInterpolate) {
  // Four points and four coefficients leave no residual, so the fitted values must equal the data.
  const Fit f = run({300, 700, 1500, 2600}, {2.0e-5, 3.1e-5, 7.0e-5, 6.0e-5}, 4);
  EXPECT_EQ(f.status, 1);
  EXPECT_LT(f.errmax, 1e-9);
  EXPECT_NEAR(f.yf[2], 7.0e-5, 1e-13);
}

TEST(Logfit, WorstPointAndTies) {
  // One coefficient: the fit is the geometric mean 1; the two points 0.5 have error 1.
  const Fit f = run({1, 2, 3, 4}, {2.0, 0.5, 0.5, 2.0}, 1);
  EXPECT_EQ(f.status, 1);
  EXPECT_NEAR(f.c[0], 0.0, 1e-15);
  EXPECT_NEAR(f.errmax, 1.0, 1e-14);
  // The points 2.0 only have error |1 - 2| / 2 = 0.5. Points 2 and 3 tie at |1 - 0.5| / 0.5 = 1,
  // and the later one is reported, counted from 1.
  EXPECT_EQ(f.imax, 3);
}

class LogfitFailure : public InTempDir {};

TEST_F(LogfitFailure, TooFewPoints) {
  recio::open(6, "listing.txt");
  const Fit f = run({300, 700, 1500}, {1.0, 2.0, 3.0}, 4, 7.0);
  recio::close(6);
  EXPECT_EQ(f.status, 0);
  const std::string out = slurp("listing.txt");
  EXPECT_NE(out.find("NUMBER OF UNKNOWN VALUES IN -INIAGL- TOO LARGE"), std::string::npos) << out;
  EXPECT_NE(out.find("STATIONARITY IN -GENLAM-(AGL)"), std::string::npos) << out;
  for (double c : f.c) EXPECT_EQ(c, 7.0);  // left as passed
}

TEST_F(LogfitFailure, SingularNormalEquations) {
  // All points at one temperature: the slope cannot be determined.
  recio::open(6, "listing.txt");
  const Fit f = run({500, 500, 500}, {1.0, std::exp(1.0), std::exp(2.0)}, 2);
  recio::close(6);
  EXPECT_EQ(f.status, 0);
  const std::string out = slurp("listing.txt");
  EXPECT_NE(out.find("STATIONARITY IN -INIAGL-"), std::string::npos) << out;
  EXPECT_NE(out.find("STATIONARITY IN -GENLAM-(AGL)"), std::string::npos) << out;
  // The coefficients hold A'y: sum of ln y and sum of ln x * ln y.
  EXPECT_NEAR(f.c[0], 3.0, 1e-12);
  EXPECT_NEAR(f.c[1], 3.0 * std::log(500.0), 1e-11);
}

TEST(Logfit, RefusesNonPositiveData) {
  // NaN belongs in the list because it compares false with everything: a test for y <= 0 alone
  // would let it through.
  for (double bad : {0.0, -1.0e-5, std::nan("")}) {
    const Fit f = run({300, 700, 1500, 2600, 2700}, {1.0, 2.0, bad, 3.0, 4.0}, 4);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.imax, 3);
    for (double c : f.c) EXPECT_EQ(c, 0.0);
  }
}

TEST(Iniagl, StraightLine) {
  // Least-squares line through (0, 1), (1, 2), (2, 2): 7/6 + x/2.
  const double a[6] = {1, 1, 1, 0, 1, 2};
  const double y[3] = {1, 2, 2};
  double c[2] = {0, 0};
  int st = -1;
  // a is stored by columns, three ones and then x = 0, 1, 2. The normal equations are 3 c0 + 3 c1
  // = 5 and 3 c0 + 5 c1 = 6, hence c1 = 1/2 and c0 = 7/6.
  pub::iniagl(a, y, 3, 2, 1e-5, c, st, 6);
  EXPECT_EQ(st, 1);
  EXPECT_NEAR(c[0], 7.0 / 6.0, 1e-14);
  EXPECT_NEAR(c[1], 0.5, 1e-14);
}

}  // namespace
