// Line-printer charts: panels, zero line, marks, labels, the chart driver and number labels.
#include "outlib/charts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

constexpr int kUnit = 21;

std::vector<std::string> chart_lines() {
  recio::close(kUnit);
  std::vector<std::string> out;
  std::string text = testsupport::slurp("fort.21"), l;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(l);
      l.clear();
    } else {
      l += c;
    }
  }
  return out;
}

const std::string kAxis = "           I+---------+---------+---------+---------+---------+";

// A panel line: label (or blanks), the axis mark and the 51 characters.
std::string panel_line(const std::string& label, const std::string& row) {
  return " " + (label.empty() ? std::string(9, ' ') : label) + " I" + row;
}

using Charts = testsupport::InTempDir;

// One curve from -1 to 3: zero line on line 16, points at the corners and in between.
TEST_F(Charts, SinglePanelWithZeroLine) {
  const double x[] = {0.0, 0.001, 0.002, 0.003, 0.004};
  const double y[] = {-1.0, 0.0, 1.0, 2.0, 3.0};
  pub::tqrpl3(1, 5, 1, x, 0.0, 0.004, 1, y, -1.0, 3.0, "T       ", 1, y, 0.0, 0.0, "        ", kUnit, 0, 0);
  std::vector<std::string> rows(21, std::string(51, ' '));
  rows[15] = std::string(51, '-');
  const int at[][2] = {{21, 1}, {16, 14}, {11, 26}, {6, 39}, {1, 51}};
  for (const auto& p : at) rows[static_cast<std::size_t>(p[0] - 1)][static_cast<std::size_t>(p[1] - 1)] = '*';
  std::vector<std::string> expect = {std::string(24, ' ') + "PROFILE OF T       " + std::string(19, ' '), " ", kAxis};
  const char* labels[] = {" 3.00E+00", " 2.00E+00", " 1.00E+00", " 0.00E+00", "-1.00E+00"};
  for (int l = 1; l <= 21; ++l)
    expect.push_back(panel_line((l - 1) % 5 == 0 ? labels[(l - 1) / 5] : "", rows[static_cast<std::size_t>(l - 1)]));
  expect.push_back(kAxis);
  expect.push_back("           0.00      0.80      1.60      2.40      3.20      4.00    Z(MM)");
  EXPECT_EQ(chart_lines(), expect);
}

// Ranges: a constant curve lies on the bottom line; a shared panel marks curve 2 with '+'
// over curve 1; a zero abscissa range or a value that is not a number places no mark.
TEST_F(Charts, MarksByRange) {
  const double x[] = {0.0, 0.002, 0.004};
  const double two[] = {2.0, 2.0, 2.0};
  pub::tqrpl3(1, 3, 1, x, 0.0, 0.004, 1, two, 2.0, 2.0, "C       ", 1, two, 0.0, 0.0, "        ", kUnit, 0, 0);
  auto l = chart_lines();
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[3 + 20], panel_line(" 2.00E+00", "*" + std::string(24, ' ') + "*" + std::string(24, ' ') + "*"));
  EXPECT_EQ(l[3], panel_line(" 2.00E+00", std::string(51, ' ')));

  std::filesystem::remove("fort.21");
  const double y1[] = {1.0, 2.0, 3.0};
  const double y2[] = {3.0, 2.0, 1.0};
  pub::tqrpl3(2, 3, 1, x, 0.0, 0.004, 1, y1, 1.0, 3.0, "A       ", 1, y2, 1.0, 3.0, "B       ", kUnit, 1, 0);
  l = chart_lines();
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[0], std::string(24, ' ') + "PROFILE OF A        (*)  AND B        (+)");
  EXPECT_EQ(l[3 + 10].substr(12), std::string(25, ' ') + "+" + std::string(25, ' '));  // both curves at the middle
  EXPECT_EQ(l[3].substr(12), "+" + std::string(49, ' ') + "*");

  std::filesystem::remove("fort.21");
  const double same[] = {0.001, 0.001, 0.001};
  const double nan[] = {std::numeric_limits<double>::quiet_NaN(), 1.0, 2.0};
  pub::tqrpl3(2, 3, 1, same, 0.001, 0.001, 1, y1, 1.0, 3.0, "A       ", 1, nan, 1.0, 3.0, "B       ", kUnit, 0, 1);
  l = chart_lines();
  ASSERT_EQ(l.size(), 52u);
  for (int k = 3; k < 24; ++k) EXPECT_EQ(l[static_cast<std::size_t>(k)].substr(12), std::string(51, ' '));
  EXPECT_EQ(l[25], "           1.00      1.00      1.00      1.00      1.00      1.00    Z(MM)");
}

// Two curves side by side, each on its own range.
TEST_F(Charts, SideBySide) {
  const double x[] = {0.0, 0.004};
  const double y1[] = {0.0, 1.0};
  const double y2[] = {-2.0, 2.0};
  pub::tqrpl3(2, 2, 1, x, 0.0, 0.004, 1, y1, 0.0, 1.0, "A       ", 1, y2, -2.0, 2.0, "B       ", kUnit, 0, 0);
  auto l = chart_lines();
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[0], std::string(14, ' ') + "PROFILE OF A       " + std::string(19 + 31, ' ') + "PROFILE OF B       " +
                      std::string(19, ' '));
  EXPECT_EQ(l[2], kAxis + std::string(15, ' ') + " I+---------+---------+---------+---------+---------+");
  EXPECT_EQ(l[3],
            panel_line(" 1.00E+00", std::string(50, ' ') + "*") + "       2.00E+00 I" + std::string(50, ' ') + "*");
  EXPECT_EQ(l[3 + 10], panel_line(" 5.00E-01", std::string(51, ' ')) + "       0.00E+00 I" + std::string(51, '-'));
  EXPECT_EQ(l[25],
            "           0.00      0.80      1.60      2.40      3.20      4.00    Z(MM)     0.00      0.80      1.60"
            "      2.40      3.20      4.00");
}

// The chart driver: unit 0 only counts; a positive unit draws the curves two at a time.
TEST_F(Charts, Driver) {
  const int n = 3, ny = 3;
  const double y[] = {1.0, 10.0, 100.0, 2.0, 20.0, 200.0, 3.0, 30.0, 300.0};  // y(k, j), k fastest
  double ymin[] = {1.0, 10.0, 100.0}, ymax[] = {3.0, 30.0, 300.0};
  const std::string names[] = {"  r(m)  ", "  p(Pa) ", "  T(K)  "};
  const int ipl[] = {2, -3, 1};
  double xmin = 1.0, xmax = 3.0;
  int icount = 4;
  pub::plotou(icount, 0, 3, ipl, 0, 0, 0, "O", "t = 1.00E+00 s", 14, n, y, ny, 2, xmin, xmax, names[0], 1.0, ny, y, ny,
              2, 1, ymin, ymax, names, 1.0);
  EXPECT_EQ(icount, 5);
  EXPECT_FALSE(std::filesystem::exists("fort.21"));

  pub::plotou(icount, 0, 3, ipl, kUnit, 0, 0, "O", "", 0, n, y, ny, 2, xmin, xmax, names[0], 1.0, ny, y, ny, 2, 1, ymin,
              ymax, names, 1.0);
  EXPECT_EQ(icount, 6);
  auto l = chart_lines();
  // "1", then the pair side by side (26 lines), the last curve alone (27 lines), the closing line.
  ASSERT_EQ(l.size(), 1u + 26u + 27u + 1u);
  EXPECT_EQ(l[0], "1 ");
  EXPECT_EQ(l[1], "0" + std::string(21 + 12, ' ') + "  p(Pa) " + std::string(48 + 12, ' ') + "  T(K)  ");
  EXPECT_EQ(l[27], "0" + std::string(21 + 12, ' ') + "  r(m)  ");
  EXPECT_EQ(l.back(), "  ");
  // A positive minimum is drawn from 0; the given ranges stay as they are.
  EXPECT_EQ(l[4].substr(0, 10), "  3.00E+01");
  EXPECT_EQ(ymin[1], 10.0);
}

TEST_F(Charts, WrongStorageStops) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const double y[] = {1.0, 2.0};
  double lo[] = {1.0}, hi[] = {2.0}, xmin = 0.0, xmax = 1.0;
  const std::string names[] = {"Y       "};
  recio::open(units::kListing, "listing.txt");
  EXPECT_EXIT(
      pub::pltsim(1, 1, 1, kUnit, 0, 2, y, 1, 3, xmin, xmax, "X       ", 1.0, 1, y, 1, 1, 1, lo, hi, names, 1.0),
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"), "   wrong IOX in HORPL2\n");
  EXPECT_EXIT(
      pub::pltsim(1, 1, 1, kUnit, 0, 2, y, 1, 1, xmin, xmax, "X       ", 1.0, 1, y, 1, 0, 1, lo, hi, names, 1.0),
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(testsupport::slurp("listing.txt").find("   wrong IOY in HORPL2\n"), std::string::npos);
  recio::close(units::kListing);
}

TEST(Numana, Labels) {
  struct Row {
    float x;
    const char* text;
    int iexp;
  };
  for (const Row r : {Row{12.3f, " 1.23E+01", 1}, Row{-0.5f, "-5.00E-01", -1}, Row{0.0f, " 0.00E+00", 0},
                      Row{1.0f, " 1.00E+00", 0}, Row{9.9999f, " 1.00E+01", 1}, Row{2.5e-7f, " 2.50E-07", -7},
                      Row{-3.0e20f, "-3.00E+20", 20}, Row{std::numeric_limits<float>::quiet_NaN(), "      NaN", 0}}) {
    float xm = -1.0f;
    int iexp = -99, nchar = 0;
    std::string sign, text;
    pub::numana(r.x, xm, iexp, sign, text, nchar);
    EXPECT_EQ(text, r.text) << r.x;
    EXPECT_EQ(iexp, r.iexp) << r.x;
    EXPECT_EQ(nchar, 9);
    EXPECT_EQ(sign, r.x < 0.0f ? "-" : " ");
  }
}

}  // namespace
