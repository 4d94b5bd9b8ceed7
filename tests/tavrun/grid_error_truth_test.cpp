// The grid error a steady run states, held against the truth: per small flame (free flame and
// counterflow, upwind and fitted convection, the estimate from every other point and from the
// halved grid) the stated error against the distance of the run's value from a grid limit measured
// apart on finer grids, within a tolerance narrower than the error; the extrapolation worked again
// from the listing's grids, and every key of "fort.88" by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "grid_error_file.hpp"
#include "result_table.hpp"

namespace {

// A result's grid limit, measured with the Release build by scripts/grid-error-truth.sh (the case
// at three point counts finer than the test's, their steady values extrapolated at the order they
// show); the order the estimate takes for it (the scheme's, the first at a free flame's outlet);
// and how close the stated error must come to the distance measured: within `share` of it (below
// 1: narrower than the error), or, with kAtLeast, of its sign and no smaller (a result whose
// error falls faster than the scheme's order, or not monotonically, is overstated, never hidden).
constexpr double kAtLeast = -1.0;
// A result the grid does not change (the counterflow's strain rate, from the given J): no error.
constexpr double kExact = 0.0;
struct Truth {
  double limit;
  double order;
  double share;
};

struct Case {
  const char* name;
  const char* example;
  const char* points;
  const char* end;
  std::vector<std::pair<std::string, std::string>> edits;
  const char* run;
  const char* method;
  double scheme_order;
  std::map<std::string, Truth> truth;
};

// The measured limits (their counts, orders and the stated errors at each count: tests/tavrun/README.md).
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // 124, 248, 496 points: orders 2.05, 2.07, 2.04.
      {"counterflow, faces' terms, every other point", "h2-counterflow", "62.", "1.0E-2", {}, "counterflow", "coarser",
       2.0,
       {{"x_stag", {9.34115186, 2.0, 0.1}},
        {"x_Tmax", {10.1556105, 2.0, 0.1}},
        {"T_max", {1908.30526, 2.0, 0.15}},
        {"a", {0.0, 2.0, kExact}}}},
      // 240, 480, 960 points: orders 2.11, 1.39.
      {"free flame, fitted terms, every other point", "h2-air-flame", "120.", "4.0E-3", {}, "free-flame", "coarser", 2.0,
       {{"S_L", {2.1550719, 2.0, 0.15}}, {"T_max", {2385.70244, 1.0, 0.25}}}},
      // 120, 240, 480 points: orders 2.60 (S_L) and 1.18.
      {"free flame, upwind terms, every other point", "h2-air-flame", "60.", "4.0E-3", {{"Convec  1 ", ""}},
       "free-flame", "coarser", 1.0, {{"S_L", {2.15524141, 1.0, kAtLeast}}, {"T_max", {2384.99154, 1.0, 0.1}}}},
      // 200, 400, 800 points: orders 2.35, 1.37.
      {"free flame, fitted terms, the halved grid", "h2-air-flame", "100.", "4.0E-3",
       {{"Convec  1 ", "Convec  1 ErrEst  1 "}}, "free-flame", "finer", 2.0,
       {{"S_L", {2.15507618, 2.0, 0.25}}, {"T_max", {2385.71739, 1.0, 0.35}}}},
      // 320, 640, 1280 points (S_L not monotone from 160 to 320 points): orders 2.25, 1.07.
      {"free flame refined and thinned, every other point", "h2-air-flame", "160.", "4.0E-3",
       {{"ReGrid  3 ", "ReGrid  1 "}}, "free-flame", "coarser", 1.0,
       {{"S_L", {2.15525936, 1.0, kAtLeast}}, {"T_max", {2385.83126, 1.0, 0.4}}}},
  };
  return c;
}

class GridErrorTruth : public gridfile::ExampleFolder, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(GridErrorTruth, StatedErrorIsTheDistanceToTheMeasuredLimit) {
  const Case& c = cases()[GetParam()];
  SCOPED_TRACE(c.name);
  prepare(c.example, c.points, c.end, c.edits);
  std::string listing;
  ASSERT_EQ(run(listing), 0) << testsupport::tail(listing, 3000);
  const bool halved = std::string(c.method) == "finer";
  const gridfile::GridErrorFile f = gridfile::read_grid_error("fort.88");
  // Every key, in the file's order, by value.
  std::vector<std::string> keys = {"GRID",  "run",   "method", "points",  "coarse", "finer",  "quarter", "order",
                                   "estimate", "asked", "met", "rounds", "seconds", "share", "sumdefect"};
  for (const auto& [name, t] : c.truth) keys.push_back("quantity " + name);
  std::vector<std::string> got = f.order;
  // Quantities in the order of the results: compared as a set after the keys.
  std::sort(got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), std::size_t{15})), got.end());
  EXPECT_EQ(got, keys);
  EXPECT_EQ(f.keys.at("GRID"), "ERROR OF THE STEADY RESULT");
  EXPECT_EQ(f.keys.at("run"), c.run);
  EXPECT_EQ(f.keys.at("method"), c.method);
  const int points = std::stoi(f.keys.at("points"));
  const auto steps = testsupport::read_result_table("fort.87").steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(points, static_cast<int>(steps.back().size()));
  // Every other point of the final grid and its last point; every interval halved.
  EXPECT_EQ(std::stoi(f.keys.at("coarse")), points % 2 == 0 ? points / 2 + 1 : (points + 1) / 2);
  EXPECT_EQ(std::stoi(f.keys.at("finer")), halved ? 2 * points - 1 : 0);
  // Every fourth point and the last: the check of the default on the scheme's second order.
  const int fourth = (points - 1) / 4 + ((points - 1) % 4 != 0 ? 2 : 1);
  EXPECT_EQ(std::stoi(f.keys.at("quarter")), !halved && c.scheme_order == 2.0 ? fourth : 0);
  EXPECT_DOUBLE_EQ(std::stod(f.keys.at("order")), c.scheme_order);
  EXPECT_EQ(f.keys.at("estimate"), "yes");
  EXPECT_EQ(f.keys.at("asked"), "none");
  EXPECT_EQ(f.keys.at("met"), "-");
  EXPECT_EQ(f.keys.at("rounds"), "1");
  EXPECT_GT(std::stod(f.keys.at("seconds")), 0.0);
  const double share = std::stod(f.keys.at("share"));
  EXPECT_GT(share, 0.0);
  EXPECT_LT(share, 1.0);
  EXPECT_LT(std::stod(f.keys.at("sumdefect")), 1e-5);
  // The listing's table: the same numbers, and the other grid's value.
  const auto listed = gridfile::listed_results(listing);
  ASSERT_EQ(listed.size(), c.truth.size()) << testsupport::tail(listing, 3000);
  for (const auto& [name, truth] : c.truth) {
    SCOPED_TRACE(name);
    const std::vector<double>& q = f.quantities.at(name);
    ASSERT_EQ(q.size(), 6u);
    const double value = q[0], error = q[1], limit = q[2], relative = q[3], order = q[4], drift = q[5];
    const gridfile::ListedResult& l = listed.at(name);
    EXPECT_NEAR(l.value, value, 1e-8 * std::fabs(value));
    EXPECT_NEAR(l.limit, limit, 1e-8 * std::fabs(value));
    EXPECT_NEAR(l.order, order, 1e-9);
    // Error and relative error of the run's value against the extrapolation.
    EXPECT_NEAR(error, value - limit, 1e-3 * std::fabs(error) + 1e-8 * std::fabs(value));
    EXPECT_NEAR(relative, std::fabs(error / limit), 1e-3 * relative);
    // The order: the scheme's (first at the outlet); from three grids at most that, as they show.
    if (halved) {
      EXPECT_LE(order, truth.order + 1e-9);
      EXPECT_GE(order, 0.7);
    } else {
      EXPECT_DOUBLE_EQ(order, truth.order);
    }
    // The extrapolation from the steady value on the final grid (the value and its drift) and the
    // other grid: (Q_c - Q) / (2^p - 1) below Q from every other point, (Q - Q_h) 2^p / (2^p - 1)
    // from the halved grid.
    const double steady = value + drift * std::fabs(value), f2 = std::pow(2.0, order);
    const double expected = halved ? steady - (steady - l.other) * f2 / (f2 - 1.0) : steady - (l.other - steady) / (f2 - 1.0);
    EXPECT_NEAR(limit, expected, 2e-3 * std::fabs(error) + 2e-8 * std::fabs(value))
        << "steady " << steady << " other " << l.other;
    // The run ended settled: its drift far below its error.
    EXPECT_LE(std::fabs(drift * value), 0.05 * std::fabs(error));
    // Against the truth: the stated error is the distance to the measured limit.
    if (truth.share == kExact) {
      EXPECT_EQ(error, 0.0);
      EXPECT_DOUBLE_EQ(limit, value);
      continue;
    }
    const double measured = value - truth.limit;
    if (truth.share == kAtLeast) {
      EXPECT_GT(error * measured, 0.0) << "stated " << error << ", measured " << measured;
      EXPECT_GE(std::fabs(error), std::fabs(measured)) << "stated " << error << ", measured " << measured;
    } else {
      EXPECT_NEAR(error, measured, truth.share * std::fabs(measured)) << "stated " << error << ", measured " << measured;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridErrorTruth, ::testing::Range(std::size_t{0}, cases().size()));

}  // namespace
