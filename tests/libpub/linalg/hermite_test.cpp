/*
 * Checks piecewise cubic Hermite interpolation: derivatives built from data points, evaluation,
 * definite integrals and status codes. Where a curve built from data is tested, derivs fills d
 * through dpchic and evaluate passes the same x, f and d on to dpchfe, so d must belong to the
 * data it is evaluated with. Expected values come from polynomials the method reproduces, from
 * hand-worked fractions, or from a second routine or call that must agree. Status variables start
 * at 99, a value no test expects, so a routine that leaves its status unset is noticed.
 */
#include "linalg/hermite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Vec = std::vector<double>;

// Derivatives by dpchic with the given end conditions; returns ierr.
int derivs(const Vec& x, const Vec& f, Vec& d, int ic1 = 0, int ic2 = 0, double vc1 = 0.0, double vc2 = 0.0,
           double sw = 0.0) {
  const int n = static_cast<int>(x.size());
  // The filler -99 makes a derivative that was never written stand out in the comparisons that
  // follow.
  d.assign(n, -99.0);
  // 2*n is slightly more than needed: ErrorCodes shows that for n = 4 a work array of 6, that is
  // 2*(n-1), is accepted and 5 is refused.
  Vec wk(2 * n);
  const int ic[2] = {ic1, ic2};
  const double vc[2] = {vc1, vc2};
  int ierr = 99;
  pub::dpchic(ic, vc, sw, n, x.data(), f.data(), d.data(), 1, wk.data(), static_cast<int>(wk.size()), ierr);
  return ierr;
}

// Returns the status of dpchfe: 0 when every point lies inside the data range, a positive count of
// extrapolated points, or a negative error code. fe is resized to match xe.
int evaluate(const Vec& x, const Vec& f, const Vec& d, const Vec& xe, Vec& fe) {
  fe.assign(xe.size(), 0.0);
  // Starting with false makes dpchfe check the data itself.
  bool skip = false;
  int ierr = 99;
  pub::dpchfe(static_cast<int>(x.size()), x.data(), f.data(), d.data(), 1, skip, static_cast<int>(xe.size()),
              xe.data(), fe.data(), ierr);
  // A call that does not fail must have set skip to true, which marks the data as checked for
  // later calls.
  EXPECT_TRUE(skip || ierr < 0);
  return ierr;
}

// Second derivative of the Hermite cubic of one interval at its left and right ends.
double second_left(double h, double f1, double f2, double d1, double d2) {
  // With slope s = (f2 - f1)/h this is (6s - 4*d1 - 2*d2)/h. A straight line has d1 = d2 = s, and
  // the terms cancel to 0.
  return (6.0 * (f2 - f1) / h - 4.0 * d1 - 2.0 * d2) / h;
}
double second_right(double h, double f1, double f2, double d1, double d2) {
  // Mirror image of second_left: the weights 4 and 2 change places and the signs flip.
  return (-6.0 * (f2 - f1) / h + 2.0 * d1 + 4.0 * d2) / h;
}

TEST(MonotoneHermite, MonotoneDataGiveMonotoneInterpolantThroughTheNodes) {
  // The fixed seed repeats the same generator sequence in each run, so a failing trial number can
  // be reproduced with the same standard library.
  std::mt19937 gen(20240611);
  std::uniform_real_distribution<double> step(0.01, 2.0), rise(0.0, 3.0), coin(0.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    // n runs from 2 to 13, so the two-point case, which has a single interval, comes up regularly.
    // Even trials rise and odd ones fall.
    const int n = 2 + trial % 12;
    const double dir = trial % 2 == 0 ? 1.0 : -1.0;
    Vec x(n), f(n);
    x[0] = step(gen);
    f[0] = rise(gen);
    for (int i = 1; i < n; ++i) {
      x[i] = x[i - 1] + step(gen);
      // Some flat intervals and some very steep ones.
      const double c = coin(gen);
      // About one interval in five is flat and one in ten rises by up to 150 instead of 3. Such
      // jumps in slope are where a cubic with unlimited derivatives would overshoot.
      f[i] = f[i - 1] + dir * (c < 0.2 ? 0.0 : c < 0.3 ? 50.0 * rise(gen) : rise(gen));
    }
    // Every third trial also asks for a zero derivative at the start. Zero never has the wrong
    // sign, so no correction is made and the status stays 0.
    const bool zero_start = trial % 3 == 0;
    Vec d;
    const int ierr = zero_start ? derivs(x, f, d, -1, 0, 0.0) : derivs(x, f, d);
    ASSERT_EQ(ierr, 0) << "trial " << trial;

    // 17 samples per interval, both ends included. An inner node is therefore sampled twice, once
    // from each side, and the two values may differ by rounding.
    Vec xe;
    for (int i = 0; i < n - 1; ++i)
      for (int k = 0; k <= 16; ++k) xe.push_back(x[i] + (x[i + 1] - x[i]) * k / 16.0);
    Vec fe;
    ASSERT_EQ(evaluate(x, f, d, xe, fe), 0);
    // Multiplying by dir turns falling data into rising data, so one comparison serves both. The
    // small negative allowance, scaled by the value, absorbs rounding.
    for (std::size_t j = 1; j < fe.size(); ++j)
      ASSERT_GE(dir * (fe[j] - fe[j - 1]), -1e-12 * (1.0 + std::fabs(fe[j]))) << "trial " << trial << " j " << j;
    // Through the nodes.
    Vec fn;
    ASSERT_EQ(evaluate(x, f, d, x, fn), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(fn[i], f[i], 1e-13 * (1.0 + std::fabs(f[i])));
  }
}

// A straight line must come back unchanged inside and outside the data, which leaves the count of
// outside points as the real subject. Points equal to the first or last node are not counted: in
// "both sides" -3, -1 and 4.5 count, while 0 and 4 do not.
TEST(MonotoneHermite, LinearDataReproducedWithExtrapolationCounts) {
  struct Case {
    const char* name;
    Vec x;
    Vec xe;
    int extrapolated;
  };
  // The orders differ on purpose: sorted, mixed and descending points make the search for the
  // right interval move forwards and backwards, and the count must not change when points are
  // revisited.
  const std::vector<Case> cases = {
      {"two points", {1.0, 3.0}, {0.0, 1.0, 2.5, 3.0, 7.0}, 2},
      {"inside only", {0.0, 0.5, 2.0, 2.25, 4.0}, {0.1, 0.5, 1.0, 2.1, 3.9}, 0},
      {"both sides", {0.0, 0.5, 2.0, 2.25, 4.0}, {-3.0, -1.0, 0.0, 2.2, 4.0, 4.5}, 3},
      {"unsorted", {0.0, 0.5, 2.0, 2.25, 4.0}, {3.0, 0.2, 5.0, -1.0, 2.1, 0.7, 3.9}, 2},
      {"unsorted, right points revisited", {0.0, 1.0, 2.0}, {1.5, 0.5, 5.0, 6.0}, 2},
      {"descending", {0.0, 0.5, 2.0, 2.25, 4.0}, {6.0, 4.0, 3.0, 2.0, 1.0, 0.0, -2.0}, 2},
  };
  for (const auto& c : cases) {
    Vec f(c.x.size());
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = 2.0 - 0.75 * c.x[i];
    Vec d, fe;
    ASSERT_EQ(derivs(c.x, f, d), 0) << c.name;
    // Each interval has slope -0.75, so any weighted mean of neighbouring slopes, and the end
    // formulas too, must give that value.
    for (double di : d) EXPECT_DOUBLE_EQ(di, -0.75) << c.name;
    EXPECT_EQ(evaluate(c.x, f, d, c.xe, fe), c.extrapolated) << c.name;
    for (std::size_t j = 0; j < c.xe.size(); ++j) EXPECT_NEAR(fe[j], 2.0 - 0.75 * c.xe[j], 1e-13) << c.name;
  }
}

// A point one rounding step right of x(n), seen from a far-away x(n-1), lies inside the last
// interval for the evaluation; revisiting it after unsorted points must not count it at all,
// in either order (a negative count would read as an error code).
TEST(MonotoneHermite, ExtrapolationCountDoesNotDependOnTheOrderAtRoundingLevel) {
  const Vec x = {-2e10, -1e10, 1.0}, f = {0.0, 1.0, 2.0}, d = {0.0, 0.0, 0.0};
  // edge exceeds 1 by about 2e-16, but doubles near 1e10 are about 2e-6 apart. Measured from
  // -1e10, edge and 1.0 therefore give the same distance, and edge does not count as outside.
  const double edge = std::nextafter(1.0, 2.0);
  Vec fe;
  const int sorted = evaluate(x, f, d, {-1.5e10, 0.5, edge}, fe);
  EXPECT_EQ(sorted, 0);
  EXPECT_EQ(evaluate(x, f, d, {0.5, -1.5e10, edge}, fe), sorted);
  // With edge first, the search has to go back to the left for -1.5e10 afterwards, the order in
  // which points may be handled twice.
  EXPECT_EQ(evaluate(x, f, d, {edge, -1.5e10, 0.5}, fe), sorted);
}

TEST(MonotoneHermite, CubicEvaluatedExactlyFromItsHermiteData) {
  // p(x) = x^3 - 2x + 1 with exact derivatives; points in any order and outside.
  auto p = [](double t) { return t * t * t - 2.0 * t + 1.0; };
  // Exact derivatives make the Hermite cubic of each interval equal to p itself, so extending the
  // first or last one beyond the data still gives p.
  auto dp = [](double t) { return 3.0 * t * t - 2.0; };
  const Vec x = {-1.0, 0.0, 0.5, 2.0};
  Vec f, d;
  for (double t : x) {
    f.push_back(p(t));
    d.push_back(dp(t));
  }
  const Vec xe = {1.7, -0.3, 0.25, -2.0, 3.0, 0.0, 1.0};
  Vec fe;
  // Outside [-1, 2] lie -2 and 3; the node 0 is inside.
  EXPECT_EQ(evaluate(x, f, d, xe, fe), 2);
  for (std::size_t j = 0; j < xe.size(); ++j) EXPECT_NEAR(fe[j], p(xe[j]), 1e-12) << xe[j];

  int next[2] = {-1, -1}, ierr = 99;
  const Vec xe2 = {-1.0, 0.5, 3.0, -4.0, 2.0};
  Vec fe2(xe2.size());
  // dchfev handles a single cubic, here on [0, 2]. Points outside are still evaluated and leave
  // the status at 0; they are reported in next, left of the interval first (-1 and -4), then right
  // of it (3). The end point 2 is in neither count.
  pub::dchfev(0.0, 2.0, p(0.0), p(2.0), dp(0.0), dp(2.0), 5, xe2.data(), fe2.data(), next, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(next[0], 2);
  EXPECT_EQ(next[1], 1);
  for (std::size_t j = 0; j < xe2.size(); ++j) EXPECT_NEAR(fe2[j], p(xe2[j]), 1e-12);
}

TEST(MonotoneHermite, FlatIntervalsAndExtremaGetZeroDerivatives) {
  // The interval slopes are 1, 0, 4/3, -2, 0.5 and -0.5. An inner derivative is zero when a
  // neighbouring slope is zero or the two neighbours differ in sign, which covers d[1] to d[5].
  const Vec x = {0.0, 1.0, 2.0, 3.5, 4.0, 5.0, 6.0};
  const Vec f = {0.0, 1.0, 1.0, 3.0, 2.0, 2.5, 2.0};
  Vec d;
  ASSERT_EQ(derivs(x, f, d), 0);
  EXPECT_EQ(d[1], 0.0);  // flat interval [1, 2]
  EXPECT_EQ(d[2], 0.0);
  EXPECT_EQ(d[3], 0.0);  // local maximum
  EXPECT_EQ(d[4], 0.0);  // local minimum
  EXPECT_EQ(d[5], 0.0);  // local maximum
  Vec xe = {1.1, 1.5, 1.9}, fe;
  ASSERT_EQ(evaluate(x, f, d, xe, fe), 0);
  // Exact equality holds because both end values are 1 and the slope and both derivatives are 0,
  // so every correction term vanishes.
  for (double v : fe) EXPECT_EQ(v, 1.0);
}

TEST(MonotoneHermite, ZeroSlopeStartCondition) {
  const Vec x = {0.0, 0.1, 0.3, 0.7, 1.5};
  const Vec f = {1.0, 2.0, 2.5, 4.0, 9.0};
  Vec d;
  EXPECT_EQ(derivs(x, f, d, -1, 0, 0.0), 0);
  EXPECT_EQ(d[0], 0.0);
  Vec d0;
  ASSERT_EQ(derivs(x, f, d0), 0);
  EXPECT_GT(d0[0], 0.0);
  // The start condition may change d[0] alone; the other derivatives must be identical to those of
  // the default run.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(d[i], d0[i]);
}

TEST(MonotoneHermite, EndConditions) {
  const Vec x = {0.0, 0.5, 1.25, 2.0, 3.0, 3.5};
  auto q = [](double t) { return 1.0 + t * (0.5 + t * (-0.3 + 0.1 * t)); };  // a cubic
  auto dq = [](double t) { return 0.5 + t * (-0.6 + 0.3 * t); };
  Vec f;
  for (double t : x) f.push_back(q(t));
  const int n = static_cast<int>(x.size());
  Vec d;

  // Given first derivatives.
  ASSERT_EQ(derivs(x, f, d, 1, 1, 0.25, -7.0), 0);
  EXPECT_EQ(d[0], 0.25);
  // The data rise at the end, yet -7 is kept: a positive condition code takes the value without a
  // monotonicity check.
  EXPECT_EQ(d[n - 1], -7.0);

  // Given second derivatives: the end cubics take them.
  ASSERT_EQ(derivs(x, f, d, 2, 2, 1.5, -2.5), 0);
  {
    // The condition fixes a second derivative, but the routine returns first derivatives. Putting
    // d[0] and d[1] back into the cubic shows whether the requested 1.5 really results.
    EXPECT_NEAR(second_left(x[1] - x[0], f[0], f[1], d[0], d[1]), 1.5, 1e-12);
    EXPECT_NEAR(second_right(x[n - 1] - x[n - 2], f[n - 2], f[n - 1], d[n - 2], d[n - 1]), -2.5, 1e-12);
  }

  // Four-point polynomial: exact for cubic data; three-point exact for quadratic data.
  ASSERT_EQ(derivs(x, f, d, 4, 4), 0);
  // Code 4 selects the four-point formula and code 3 the three-point one. Each is tested with the
  // highest degree it reproduces, so d must equal the analytic derivative.
  EXPECT_NEAR(d[0], dq(x[0]), 1e-12);
  EXPECT_NEAR(d[n - 1], dq(x[n - 1]), 1e-12);
  Vec g;
  for (double t : x) g.push_back(2.0 - t + 0.4 * t * t);
  ASSERT_EQ(derivs(x, g, d, 3, 3), 0);
  EXPECT_NEAR(d[0], -1.0, 1e-12);
  EXPECT_NEAR(d[n - 1], -1.0 + 0.8 * x[n - 1], 1e-12);

  // Continuous second derivative at x(2) and x(n-1).
  ASSERT_EQ(derivs(x, f, d, 5, 5), 0);
  // Code 5 joins the first two cubics, and likewise the last two, with equal second derivatives,
  // so the value from the left of the node is compared with that from the right.
  EXPECT_NEAR(second_right(x[1] - x[0], f[0], f[1], d[0], d[1]), second_left(x[2] - x[1], f[1], f[2], d[1], d[2]),
              1e-12);
  EXPECT_NEAR(second_left(x[n - 1] - x[n - 2], f[n - 2], f[n - 1], d[n - 2], d[n - 1]),
              second_right(x[n - 2] - x[n - 3], f[n - 3], f[n - 2], d[n - 3], d[n - 2]), 1e-12);

  // |IC| > N counts as no condition.
  const Vec x3 = {0.0, 1.0, 2.0}, f3 = {0.0, 1.0, 4.0};
  Vec dfree, d5;
  ASSERT_EQ(derivs(x3, f3, dfree), 0);
  // With three points both 5 and -4 are too large in size and are ignored without an error. A code
  // beyond 5 in size is an error instead, as ErrorCodes shows.
  ASSERT_EQ(derivs(x3, f3, d5, 5, -4), 0);
  EXPECT_EQ(d5, dfree);
}

TEST(MonotoneHermite, EndConditionsMadeMonotone) {
  const Vec x = {0.0, 1.0, 2.0, 3.0};
  const Vec f = {0.0, 1.0, 2.0, 3.0};  // slope 1 everywhere
  struct Case {
    int ic1, ic2;
    double vc1, vc2;
    int ierr;
    double d1, dn;
  };
  // The status adds 1 for a corrected start and 2 for a corrected end. In the third case 4 is cut
  // to 3 and -1 is raised to 0, giving 3. Negative codes request the correction.
  const std::vector<Case> cases = {
      {-1, -1, -2.0, 0.5, 1, 0.0, 0.5},  // wrong sign at the start: 0
      {-1, -1, 0.5, 5.0, 2, 0.5, 3.0},   // too steep at the end: 3*slope
      {-1, -1, 4.0, -1.0, 3, 3.0, 0.0},
      {1, 1, -2.0, 5.0, 0, -2.0, 5.0},   // positive IC: taken as given
      {-1, 0, 3.0, 0.0, 0, 3.0, 1.0},    // exactly 3*slope is allowed
  };
  for (const auto& c : cases) {
    Vec d;
    EXPECT_EQ(derivs(x, f, d, c.ic1, c.ic2, c.vc1, c.vc2), c.ierr) << c.ic1 << " " << c.vc1 << " " << c.vc2;
    EXPECT_DOUBLE_EQ(d[0], c.d1);
    EXPECT_DOUBLE_EQ(d[3], c.dn);
  }
  // A zero end slope forces a zero derivative.
  const Vec g = {1.0, 1.0, 2.0, 3.0};
  // The first slope of g is 0, so the limit of three times the slope is 0 as well, and 0.7 is
  // corrected at the start.
  Vec d;
  EXPECT_EQ(derivs(x, g, d, -1, 0, 0.7), 1);
  EXPECT_EQ(d[0], 0.0);
}

TEST(MonotoneHermite, SwitchTreatmentLimitsTheExtremum) {
  // One isolated change of direction at x = 2.
  const Vec x = {0.0, 1.0, 2.0, 3.0, 4.0};
  const Vec f = {0.0, 1.0, 2.0, 1.5, 1.0};
  Vec d0, dlim, dfree, dneg;
  ASSERT_EQ(derivs(x, f, d0), 0);
  EXPECT_EQ(d0[2], 0.0);
  ASSERT_EQ(derivs(x, f, dlim, 0, 0, 0.0, 0.0, 0.1), 0);
  // A switch of 1e6 is far too large to take effect, so this run shows the unlimited derivatives
  // that a negative switch must match.
  ASSERT_EQ(derivs(x, f, dfree, 0, 0, 0.0, 0.0, 1.0e6), 0);
  ASSERT_EQ(derivs(x, f, dneg, 0, 0, 0.0, 0.0, -1.0), 0);
  EXPECT_NE(dlim[2], 0.0);  // the extremum moves off the data point
  EXPECT_EQ(dneg, dfree);   // negative switch: no limit

  Vec xe, fe;
  for (int k = 0; k <= 400; ++k) xe.push_back(4.0 * k / 400.0);
  ASSERT_EQ(evaluate(x, f, dlim, xe, fe), 0);
  // Sampling every 0.01 is fine enough to catch the peak, which lies between nodes and rises only
  // about 0.011 above 2.
  const double peak = *std::max_element(fe.begin(), fe.end());
  EXPECT_GT(peak, 2.0);
  EXPECT_LE(peak, 2.0 + 0.1 * 1.0 + 1e-12);  // SWITCH * max |slope|*h nearby
}

// The same data worked by hand: the change of direction at x = 2 lies in the interval [2, 3]
// (weighted slope 0.25 keeps the sign of the left slope), so D(3) moves to 0.25 while D(4) = -0.5
// stays; the extremum of that cubic rises h*|phi|*D(3) above f(3), phi = (6*sqrt(3) - 10)/9,
// and a small SWITCH scales D(3) and D(4) down together to bring it to SWITCH * 1.
TEST(MonotoneHermite, SwitchTreatmentWorkedExample) {
  const Vec x = {0.0, 1.0, 2.0, 3.0, 4.0};
  const Vec f = {0.0, 1.0, 2.0, 1.5, 1.0};
  Vec d;
  ASSERT_EQ(derivs(x, f, d, 0, 0, 0.0, 0.0, 0.1), 0);  // 0.25 * phi = 0.0109 < 0.1: no limit
  EXPECT_EQ(d, (Vec{1.0, 1.0, 0.25, -0.5, -0.5}));
  ASSERT_EQ(derivs(x, f, d, 0, 0, 0.0, 0.0, 0.01), 0);
  const double phi = (6.0 * std::sqrt(3.0) - 10.0) / 9.0;
  // The free rise of 0.0109 is now above the limit of 0.01, so both derivatives shrink by a factor
  // of about 0.92: 0.25 becomes 0.229 and -0.5 becomes -0.459. Their ratio of -2 is kept, and d[4]
  // lies outside the interval and does not change.
  EXPECT_NEAR(d[2], 0.01 / phi, 1e-13);
  EXPECT_NEAR(d[3], -2.0 * 0.01 / phi, 1e-13);
  EXPECT_EQ(d[4], -0.5);
}

TEST(MonotoneHermite, StrideIncfd) {
  const Vec x = {0.0, 1.0, 3.0, 4.0, 7.0};
  const Vec f = {1.0, 2.0, 2.5, 5.0, 5.5};
  Vec d1;
  ASSERT_EQ(derivs(x, f, d1, -1, 2, 0.0, 0.3), 0);
  // With stride 2 the data sit at even positions. The 1e30 between them would ruin any result that
  // read a wrong slot, and in d2 it must survive untouched. The work array has 2*(5-1) = 8
  // entries.
  Vec f2(10, 1e30), d2(10, 1e30), wk(8);
  for (int i = 0; i < 5; ++i) f2[2 * i] = f[i];
  const int ic[2] = {-1, 2};
  const double vc[2] = {0.0, 0.3};
  int ierr = 99;
  pub::dpchic(ic, vc, 0.0, 5, x.data(), f2.data(), d2.data(), 2, wk.data(), 8, ierr);
  ASSERT_EQ(ierr, 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d2[2 * i], d1[i]);
    EXPECT_EQ(d2[2 * i + 1], 1e30);
  }
  const Vec xe = {0.5, 6.0, 8.0};
  Vec fe1, fe2(3);
  // Of the three points only 8 lies beyond the last node at 7.
  ASSERT_EQ(evaluate(x, f, d1, xe, fe1), 1);
  bool skip = false;
  pub::dpchfe(5, x.data(), f2.data(), d2.data(), 2, skip, 3, xe.data(), fe2.data(), ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(fe2, fe1);
}

// Three-point end derivatives and the weighted harmonic mean inside, on unequal spacing, by
// hand: x = 0, 1, 3 and f = 0, 1, 4 have H = (1, 2), SLOPE = (1, 3/2), so
// D(1) = (4/3)*1 - (1/3)*(3/2) = 5/6, D(3) = (5/3)*(3/2) - (2/3)*1 = 11/6 and
// D(2) = 1/((4/9)*(1/(3/2)) + 5/9) = 27/23; the mirrored data swap the two ends.
TEST(MonotoneHermite, DefaultDerivativesOnUnequalSpacing) {
  struct Case {
    Vec x, f, d;
  };
  const std::vector<Case> cases = {
      {{0, 1, 3}, {0, 1, 4}, {5.0 / 6.0, 27.0 / 23.0, 11.0 / 6.0}},
      {{0, 2, 3}, {0, 3, 4}, {11.0 / 6.0, 27.0 / 23.0, 5.0 / 6.0}},
  };
  for (const auto& c : cases) {
    Vec d;
    ASSERT_EQ(derivs(c.x, c.f, d), 0);
    Vec dm(3);
    int ierr = 99;
    // dpchim has no end conditions or switch, so it must agree with dpchic called with its
    // defaults.
    pub::dpchim(3, c.x.data(), c.f.data(), dm.data(), 1, ierr);
    EXPECT_EQ(ierr, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d[i], c.d[i], 1e-15) << c.x[1] << " " << i;
      EXPECT_NEAR(dm[i], c.d[i], 1e-15) << c.x[1] << " " << i;
    }
  }
}

TEST(MonotoneHermite, DpchimMatchesAndCountsSwitches) {
  struct Case {
    Vec x, f;
    int switches;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4}, {0, 1, 3, 4, 8}, 0},
      {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 3},
      {{0, 1, 2, 3, 4, 5}, {0, 1, 1, 1, 0, 0}, 1},  // zero slopes between do not count
      {{0, 1, 2, 3}, {0, 1, 1, 2}, 0},
      {{0, 2}, {1, 5}, 0},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    Vec dm(n), dc;
    int ierr = 99;
    pub::dpchim(n, c.x.data(), c.f.data(), dm.data(), 1, ierr);
    // The status of dpchim counts changes of direction. Data 0, 1, 0, 1, 0 have slopes 1, -1, 1,
    // -1 and give 3, while 1, 0, 1 gives 0 because the direction is the same after the flat part.
    EXPECT_EQ(ierr, c.switches);
    // dpchic returns 0 for the same data: it does not report changes of direction in its status.
    ASSERT_EQ(derivs(c.x, c.f, dc), 0);
    EXPECT_EQ(dm, dc);
  }
}

TEST(MonotoneHermite, IntegralsOfACubic) {
  auto p = [](double t) { return t * t * t - 2.0 * t + 1.0; };
  auto dp = [](double t) { return 3.0 * t * t - 2.0; };
  auto ip = [](double t) { return t * t * t * t / 4.0 - t * t + t; };
  int ierr = 99;
  // The limits may lie outside the interval [0, 2]; the cubic is then continued.
  EXPECT_NEAR(pub::dchfiv(0.0, 2.0, p(0.0), p(2.0), dp(0.0), dp(2.0), -1.0, 3.0, ierr), ip(3.0) - ip(-1.0), 1e-12);
  EXPECT_EQ(ierr, 0);
  // Limits in reverse order give the integral with its sign changed.
  EXPECT_NEAR(pub::dchfiv(0.0, 2.0, p(0.0), p(2.0), dp(0.0), dp(2.0), 1.5, 0.5, ierr), ip(0.5) - ip(1.5), 1e-12);

  const Vec x = {-1.0, 0.0, 0.5, 2.0, 2.5};
  Vec f, d;
  for (double t : x) {
    f.push_back(p(t));
    d.push_back(dp(t));
  }
  const int n = static_cast<int>(x.size());
  bool skip = false;
  // dpchid integrates between nodes given by 1-based numbers, so 1 and 5 span the whole range from
  // -1 to 2.5.
  EXPECT_NEAR(pub::dpchid(n, x.data(), f.data(), d.data(), 1, skip, 1, 5, ierr), ip(2.5) - ip(-1.0), 1e-12);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(skip);
  EXPECT_NEAR(pub::dpchid(n, x.data(), f.data(), d.data(), 1, skip, 4, 2, ierr), ip(0.0) - ip(2.0), 1e-12);
  EXPECT_EQ(pub::dpchid(n, x.data(), f.data(), d.data(), 1, skip, 3, 3, ierr), 0.0);

  struct Case {
    double a, b;
    int ierr;
  };
  // The status adds 1 if limit a is outside the data and 2 if b is. It goes by limit, not by side:
  // -3 and -2 both lie to the left and give 3. The pairs cover limits in one interval, in
  // different ones, on nodes, reversed and equal.
  const std::vector<Case> cases = {
      {-1.0, 2.5, 0}, {0.1, 0.4, 0}, {0.2, 2.2, 0},  {2.2, 0.2, 0},  {-0.5, -0.2, 0}, {2.1, 2.4, 0},
      {0.25, 0.3, 0}, {0.6, 1.9, 0}, {-2.0, 1.0, 1}, {1.0, 3.0, 2},  {3.0, -1.5, 3},  {-3.0, -2.0, 3},
      {0.7, 0.7, 0},  {4.0, 4.0, 3}, {0.0, 2.0, 0},  {0.5, 2.0, 0},
  };
  for (const auto& c : cases) {
    // Cleared for each pair so that the data check runs again.
    skip = false;
    const double v = pub::dpchia(n, x.data(), f.data(), d.data(), 1, skip, c.a, c.b, ierr);
    EXPECT_EQ(ierr, c.ierr) << c.a << " " << c.b;
    EXPECT_NEAR(v, ip(c.b) - ip(c.a), 1e-11) << c.a << " " << c.b;
  }
  // Two points.
  const Vec x2 = {0.0, 2.0}, f2 = {p(0.0), p(2.0)}, d2 = {dp(0.0), dp(2.0)};
  skip = false;
  EXPECT_NEAR(pub::dpchia(2, x2.data(), f2.data(), d2.data(), 1, skip, -1.0, 3.0, ierr), ip(3.0) - ip(-1.0), 1e-11);
  EXPECT_EQ(ierr, 3);
}

TEST(MonotoneHermite, ErrorCodes) {
  const Vec x = {0.0, 1.0, 2.0, 3.0};
  const Vec xrep = {0.0, 1.0, 1.0, 3.0};
  const Vec xdown = {0.0, 2.0, 1.0, 3.0};
  const Vec f = {0.0, 1.0, 4.0, 9.0};
  Vec d(4, 1.0), wk(8), fe(2);
  const Vec xe = {0.5, 1.5};
  const int ic0[2] = {0, 0};
  const double vc[2] = {0.0, 0.0};

  struct IcCase {
    int n, incfd;
    const Vec* xx;
    int ic1, ic2, nwk, expected;
  };
  // Each row breaks one rule, except -7 and 9, which break both condition codes and give -6
  // instead of -4 or -5. The last row has the smallest work array accepted for four points.
  const std::vector<IcCase> ic_cases = {
      {1, 1, &x, 0, 0, 8, -1},    {4, 0, &x, 0, 0, 8, -2},    {4, 1, &xrep, 0, 0, 8, -3},
      {4, 1, &xdown, 0, 0, 8, -3}, {4, 1, &x, 6, 0, 8, -4},    {4, 1, &x, 0, -6, 8, -5},
      {4, 1, &x, -7, 9, 8, -6},    {4, 1, &x, 5, 5, 5, -7},    {4, 1, &x, 0, 0, 6, 0},
  };
  for (const auto& c : ic_cases) {
    const int ic[2] = {c.ic1, c.ic2};
    int ierr = 99;
    pub::dpchic(ic, vc, 0.0, c.n, c.xx->data(), f.data(), d.data(), c.incfd, wk.data(), c.nwk, ierr);
    EXPECT_EQ(ierr, c.expected) << c.n << " " << c.incfd << " " << c.ic1 << " " << c.ic2 << " " << c.nwk;
  }

  struct FeCase {
    int n, incfd;
    const Vec* xx;
    int ne, expected;
  };
  const std::vector<FeCase> fe_cases = {
      {1, 1, &x, 2, -1}, {4, 0, &x, 2, -2}, {4, 1, &xrep, 2, -3}, {4, 1, &x, 0, -4}, {4, 1, &x, 2, 0},
  };
  for (const auto& c : fe_cases) {
    bool skip = false;
    int ierr = 99;
    pub::dpchfe(c.n, c.xx->data(), f.data(), d.data(), c.incfd, skip, c.ne, xe.data(), fe.data(), ierr);
    EXPECT_EQ(ierr, c.expected);
    // skip may turn true only after a successful check, otherwise a later call would pass over bad
    // data.
    EXPECT_EQ(skip, c.expected == 0);
  }
  {
    // With SKIP true the data are not checked, but NE still is.
    bool skip = true;
    int ierr = 99;
    pub::dpchfe(4, x.data(), f.data(), d.data(), 1, skip, 0, xe.data(), fe.data(), ierr);
    EXPECT_EQ(ierr, -4);
  }

  // The repeated abscissa is refused by every routine that checks the data.
  {
    int ierr = 99;
    bool skip = false;
    pub::dpchim(4, xrep.data(), f.data(), d.data(), 1, ierr);
    EXPECT_EQ(ierr, -3);
    pub::dpchia(4, xrep.data(), f.data(), d.data(), 1, skip, 0.0, 1.0, ierr);
    EXPECT_EQ(ierr, -3);
    EXPECT_FALSE(skip);
    pub::dpchid(4, xrep.data(), f.data(), d.data(), 1, skip, 1, 2, ierr);
    EXPECT_EQ(ierr, -3);
    pub::dpchim(1, x.data(), f.data(), d.data(), 1, ierr);
    EXPECT_EQ(ierr, -1);
    pub::dpchid(4, x.data(), f.data(), d.data(), 0, skip, 1, 2, ierr);
    EXPECT_EQ(ierr, -2);
    skip = false;
    // Node numbers run from 1 to 4 here, so 0 and 5 are both refused with -4.
    pub::dpchid(4, x.data(), f.data(), d.data(), 1, skip, 0, 2, ierr);
    EXPECT_EQ(ierr, -4);
    pub::dpchid(4, x.data(), f.data(), d.data(), 1, skip, 2, 5, ierr);
    EXPECT_EQ(ierr, -4);
  }

  int next[2], ierr = 99;
  pub::dchfev(0.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0, xe.data(), fe.data(), next, ierr);
  EXPECT_EQ(ierr, -1);
  // An interval of zero length cannot be divided by, so it is refused. dchfev reports -2, since -1
  // stands for an empty list of points, while dchfiv reports -1.
  pub::dchfev(1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 2, xe.data(), fe.data(), next, ierr);
  EXPECT_EQ(ierr, -2);
  pub::dchfiv(1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1.0, ierr);
  EXPECT_EQ(ierr, -1);

  double s[2] = {1.0, 2.0};
  // Two points are too few for this formula: the result is 0 and the status tells it apart from a
  // true zero derivative.
  EXPECT_EQ(pub::dpchdf(2, x.data(), s, ierr), 0.0);
  EXPECT_EQ(ierr, -1);

  struct SwCase {
    double d1, d2;
    int expected;
  };
  // An extremum inside the interval needs derivatives of opposite sign. One of them may be zero,
  // but two zeros or equal signs give -1.
  for (const SwCase& c : {SwCase{0.0, 0.0, -1}, SwCase{1.0, 2.0, -1}, SwCase{-1.0, -0.5, -1}, SwCase{2.0, -1.0, 0},
                          SwCase{0.0, -1.0, 0}, SwCase{1.0, 0.0, 0}}) {
    // Copies are needed because dpchsw takes both derivatives by reference and c is const.
    double d1 = c.d1, d2 = c.d2;
    pub::dpchsw(10.0, 1, d1, d2, 1.0, 0.1, ierr);
    EXPECT_EQ(ierr, c.expected) << c.d1 << " " << c.d2;
  }
  (void)ic0;
}

TEST(MonotoneHermite, SmallHelpers) {
  struct StCase {
    double a, b, expected;
  };
  // The result is the sign of the product: 1 for equal signs, -1 for opposite ones, 0 as soon as
  // one argument is zero.
  for (const StCase& c : {StCase{2, 3, 1}, StCase{-2, 3, -1}, StCase{2, -0.5, -1}, StCase{-1, -1, 1},
                          StCase{0, 5, 0}, StCase{5, 0, 0}, StCase{0, 0, 0}})
    EXPECT_EQ(pub::dpchst(c.a, c.b), c.expected) << c.a << " " << c.b;
  // Each slope is weighted with the length of the other interval, so the slope 1 of the shorter
  // interval gets 3/4 and the result is 1.75.
  EXPECT_DOUBLE_EQ(pub::dpchsd(1.0, 4.0, 1.0, 3.0), (3.0 * 1.0 + 1.0 * 4.0) / 4.0);

  // Derivative at the last point of the polynomial through the points.
  const double xs[4] = {0.0, 1.0, 3.0, 4.0};
  auto c = [](double t) { return 2.0 * t * t * t - t + 1.0; };
  double s[3];
  // The routine takes slopes, not values: here 1, 25 and 73. Their divided differences are 8 and
  // 16, then 2, so the derivative at 4 is 73 + 16*1 + 2*1*3 = 95, equal to 6*16 - 1.
  for (int i = 0; i < 3; ++i) s[i] = (c(xs[i + 1]) - c(xs[i])) / (xs[i + 1] - xs[i]);
  int ierr = 99;
  EXPECT_NEAR(pub::dpchdf(4, xs, s, ierr), 6.0 * 16.0 - 1.0, 1e-12);
  EXPECT_EQ(ierr, 0);
}

}  // namespace
