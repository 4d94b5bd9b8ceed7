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
      ::testing::ExitedWithCode(recio::kExitFault), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"), "   wrong IOX in HORPL2\n");
  EXPECT_EXIT(
      pub::pltsim(1, 1, 1, kUnit, 0, 2, y, 1, 1, xmin, xmax, "X       ", 1.0, 1, y, 1, 0, 1, lo, hi, names, 1.0),
      ::testing::ExitedWithCode(recio::kExitFault), "");
  EXPECT_NE(testsupport::slurp("listing.txt").find("   wrong IOY in HORPL2\n"), std::string::npos);
  recio::close(units::kListing);
}

// Several variables in one panel: only flagged ones are drawn, each with its letter, on their
// common range; the later variable wins a shared character.
TEST_F(Charts, SeveralVariablesInOnePanel) {
  const double x[] = {0.0, 0.001, 0.002, 0.003, 0.004};
  const double y[] = {0.0, 1.0, 2.0, 3.0, 4.0,  // P
                      100.0, 100.0, 100.0, 100.0, 100.0,  // not flagged
                      4.0, 3.0, 2.0, 1.0, 0.0};  // D
  const int flags[] = {1, 0, 1};
  pub::tqrplx(3, flags, 5, y, 1, 5, x, kUnit);
  std::vector<std::string> rows(21, std::string(51, ' '));
  const int p[][2] = {{21, 1}, {16, 14}, {11, 26}, {6, 39}, {1, 51}};
  const int d[][2] = {{1, 1}, {6, 14}, {11, 26}, {16, 39}, {21, 51}};
  for (const auto& a : p) rows[static_cast<std::size_t>(a[0] - 1)][static_cast<std::size_t>(a[1] - 1)] = 'P';
  for (const auto& a : d) rows[static_cast<std::size_t>(a[0] - 1)][static_cast<std::size_t>(a[1] - 1)] = 'D';
  std::vector<std::string> expect = {kAxis};
  const char* labels[] = {" 4.00E+00", " 3.00E+00", " 2.00E+00", " 1.00E+00", " 0.00E+00"};
  for (int l = 1; l <= 21; ++l)
    expect.push_back(panel_line((l - 1) % 5 == 0 ? labels[(l - 1) / 5] : "", rows[static_cast<std::size_t>(l - 1)]));
  expect.push_back(kAxis);
  expect.push_back("           0.00      0.80      1.60      2.40      3.20      4.00    Z(MM)");
  EXPECT_EQ(chart_lines(), expect);
}

// Ranges of the multi-variable panel: a small minimum is drawn from 0; a constant negative curve
// gets a range above it (all points on the bottom line); a point that cannot be placed warns.
TEST_F(Charts, SeveralVariablesRanges) {
  const double x[] = {0.0, 0.002, 0.004};
  const int flag[] = {1};
  const double small[] = {0.001, 1.0, 2.0};
  pub::tqrplx(1, flag, 3, small, 1, 3, x, kUnit);
  auto l = chart_lines();
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(l[21].substr(0, 10), "  0.00E+00");
  EXPECT_EQ(l[1].substr(0, 10), "  2.00E+00");

  std::filesystem::remove("fort.21");
  const double flat[] = {-5.0, -5.0, -5.0};
  pub::tqrplx(1, flag, 3, flat, 1, 3, x, kUnit);
  l = chart_lines();
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(l[21], panel_line("-5.00E+00", "P" + std::string(24, ' ') + "P" + std::string(24, ' ') + "P"));

  std::filesystem::remove("fort.21");
  const double gap[] = {0.0, std::numeric_limits<double>::quiet_NaN(), 1.0};
  pub::tqrplx(1, flag, 3, gap, 2, 3, x, kUnit);  // points 2 and 3 only
  l = chart_lines();
  ASSERT_EQ(l.size(), 25u);
  EXPECT_EQ(l[0], "    WARNING IN PLOTS3  ");
  EXPECT_EQ(l[22], panel_line(" 1.00E+00", std::string(50, ' ') + "P"));  // a single value: on the bottom line
}

TEST(Defbar, Bars) {
  struct Row {
    double v, vmax;
    int left, right;  // X marks left and right of the middle
    char first, last;
  };
  for (const Row r : {Row{0.0, 1.0, 0, 0, ' ', ' '}, Row{0.02, 1.0, 0, 0, ' ', ' '}, Row{0.05, 1.0, 0, 1, ' ', ' '},
                      Row{0.5, 1.0, 0, 10, ' ', ' '}, Row{-1.0, 2.0, 10, 0, ' ', ' '},
                      Row{1.0, 1.0, 0, 20, ' ', 'X'}, Row{3.0, 2.0, 0, 20, ' ', '>'},
                      Row{-1.5, 1.0, 20, 0, '<', ' '}, Row{1.0, 0.0, 0, 0, ' ', ' '}}) {
    const std::string bar = pub::defbar(r.v, r.vmax);
    ASSERT_EQ(bar.size(), 41u);
    std::string expect(41, ' ');
    expect[20] = 'I';
    for (int k = 1; k <= r.right; ++k) expect[static_cast<std::size_t>(20 + k)] = 'X';
    for (int k = 1; k <= r.left; ++k) expect[static_cast<std::size_t>(20 - k)] = 'X';
    if (r.first != ' ') expect[0] = r.first;
    if (r.last != ' ') expect[40] = r.last;
    EXPECT_EQ(bar, expect) << r.v << " / " << r.vmax;
  }
}

// Sensitivity bars: the larger of the two sets, normalised by the largest, shown from 1 %;
// a count that does not match writes the missing-data message.
TEST_F(Charts, SensitivityBars) {
  const std::string track[] = {"T       ", "OH      "};
  const std::string spec[] = {"H2      ", "O2      "};
  // reactions x tracked quantities
  const double sr1[] = {0.5, 0.001, -2.0, 0.0, 0.0, 0.0};
  const double sr2[] = {-1.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  const double si1[] = {0.0, 0.0, 3.0, 0.003};
  const double si2[] = {0.0, 0.0, 0.0, 0.0};
  pub::horogs(kUnit, 1, track, 3, 3, sr1, sr2, 3, 2, 0, spec, si1, si2, 2);
  auto l = chart_lines();
  const std::string gap(7, ' ');
  const std::vector<std::string> expect = {
      " " + std::string(19, ' ') + "Sensitivity analysis with respect to T       ",
      "",
      " Reaction    1 :  S = -5.00E-01" + gap + pub::defbar(-0.5, 1.0),
      " Reaction    3 :  S = -1.00E+00" + gap + pub::defbar(-1.0, 1.0),
      "  Global sensitivity with respect to initial values cannot be computed",
      "  -> missing data"};
  EXPECT_EQ(l, expect);

  // Reaction counts that differ; for OH the initial value of H2 is shown, O2's stays below 1 %,
  // and for T no species has a sensitivity.
  std::filesystem::remove("fort.21");
  pub::horogs(kUnit, 2, track, 3, 2, sr1, sr2, 3, 2, 2, spec, si1, si2, 2);
  l = chart_lines();
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[2], "  Global sensitivity with respect to reactions cannot be computed");
  EXPECT_EQ(l[3], "  -> missing data");
  EXPECT_EQ(l[4], " " + std::string(19, ' ') + "Sensitivity analysis with respect to OH      ");
  EXPECT_EQ(l[6], l[2]);
  EXPECT_EQ(l[8], "     :  Initial value of species H2      :" + std::string(15, ' ') + "Sensitivity =  1.00E+00" +
                      std::string(8, ' ') + pub::defbar(1.0, 1.0));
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
