// Output of one solver state: banner, printed results, result tables and the dispatcher's
// choice of the profile-block unit, on a small synthetic flame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "outcase.hpp"
#include "output/tqrout_table.hpp"
#include "result_table.hpp"
#include "recio/unit_numbers.hpp"

namespace {

using namespace outcase;

// Trailing blanks removed.
std::string rt(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The processor time of the run (a real reading) shown as "T.TT" in its field of six.
std::string time_blanked(std::string s) {
  return std::regex_replace(s, std::regex("USED CPU- TIME: [ 0-9]{3}\\.[0-9]{2} SEC"), "USED CPU- TIME:   T.TT SEC");
}

std::vector<std::string> trimmed_lines(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& l : lines(path)) out.push_back(time_blanked(rt(l)));
  return out;
}

// Expected rows of the flat flame at t = 0.25 (values computed independently).
const std::vector<std::string> kRows87 = {
    "  2.50000000E-001  0.00000000E+000  1.00000000E+005  2.50000000E-001  3.00000000E+002  3.20732553E-001  "
    "5.60000000E+004  8.00000000E-003  2.00000000E-001  8.00000000E-001  0.00000000E+000  8.00000000E-001  "
    "2.00000000E-001  0.00000000E+000  2.00000000E-001  8.00000000E-001",
    "  2.50000000E-001  1.00000000E-003  1.00000000E+005  2.50000000E-001  5.00000000E+002  2.26030119E-001 "
    "-1.72000000E+006  9.39641109E-003  1.50000000E-001  6.50000000E-001  2.00000000E-001  7.04730832E-001  "
    "1.90864600E-001  1.04404568E-001  1.75000000E-001  8.25000000E-001",
    "  2.50000000E-001  2.00000000E-003  1.00000000E+005  2.50000000E-001  7.00000000E+002  1.95590716E-001 "
    "-3.67000000E+006  1.13833992E-002  1.00000000E-001  5.00000000E-001  4.00000000E-001  5.69169960E-001  "
    "1.77865613E-001  2.52964427E-001  1.50000000E-001  8.50000000E-001",
    "  2.50000000E-001  3.00000000E-003  1.00000000E+005  2.50000000E-001  9.00000000E+002  1.92921836E-001 "
    "-5.79400000E+006  1.44360902E-002  5.00000000E-002  3.50000000E-001  6.00000000E-001  3.60902256E-001  "
    "1.57894737E-001  4.81203008E-001  1.25000000E-001  8.75000000E-001",
    "  2.50000000E-001  4.00000000E-003  1.00000000E+005  2.50000000E-001  1.10000000E+003  2.15685652E-001 "
    "-8.09200000E+006  1.97260274E-002  0.00000000E+000  2.00000000E-001  8.00000000E-001  0.00000000E+000  "
    "1.23287671E-001  8.76712329E-001  1.00000000E-001  9.00000000E-001",
};

const std::string kHead87 =
    "    Time (s)           r(m)             p(Pa)            rho*v            T(K)          rho (kg/m3)      H "
    "(J/kg)         M (kg/mol)        w_H2             w_O2             w_H2O            x_H2             x_O2    "
    "         x_H2O            z_H              z_O          ";

const std::string kHead200 =
    "      TIME        NGRID            r            p        rho*v            T          psi            H         "
    "   O            h          rho         w_H2         w_O2        w_H2O         x_H2         x_O2        x_H2O   ";

const std::vector<std::string> kRows200 = {
    "  2.50000000E-001  1.00000000E+000  0.00000000E+000  1.00000000E+005  2.50000000E-001  3.00000000E+002  "
    "0.00000000E+000  2.00000000E-001  8.00000000E-001  5.60000000E+004  3.20732553E-001  2.00000000E-001  "
    "8.00000000E-001  0.00000000E+000  8.00000000E-001  2.00000000E-001  0.00000000E+000",
    "  2.50000000E-001  2.00000000E+000  1.00000000E-003  1.00000000E+005  2.50000000E-001  5.00000000E+002  "
    "2.50000000E-001  1.75000000E-001  8.25000000E-001 -1.72000000E+006  2.26030119E-001  1.50000000E-001  "
    "6.50000000E-001  2.00000000E-001  7.04730832E-001  1.90864600E-001  1.04404568E-001",
    "  2.50000000E-001  3.00000000E+000  2.00000000E-003  1.00000000E+005  2.50000000E-001  7.00000000E+002  "
    "5.00000000E-001  1.50000000E-001  8.50000000E-001 -3.67000000E+006  1.95590716E-001  1.00000000E-001  "
    "5.00000000E-001  4.00000000E-001  5.69169960E-001  1.77865613E-001  2.52964427E-001",
    "  2.50000000E-001  4.00000000E+000  3.00000000E-003  1.00000000E+005  2.50000000E-001  9.00000000E+002  "
    "7.50000000E-001  1.25000000E-001  8.75000000E-001 -5.79400000E+006  1.92921836E-001  5.00000000E-002  "
    "3.50000000E-001  6.00000000E-001  3.60902256E-001  1.57894737E-001  4.81203008E-001",
    "  2.50000000E-001  5.00000000E+000  4.00000000E-003  1.00000000E+005  2.50000000E-001  1.10000000E+003  "
    "1.00000000E+000  1.00000000E-001  9.00000000E-001 -8.09200000E+006  2.15685652E-001  0.00000000E+000  "
    "2.00000000E-001  8.00000000E-001  0.00000000E+000  1.23287671E-001  8.76712329E-001",
};

const std::vector<std::string> kElementRows = {"     1    2.000E-01   8.000E-01   5.600E+04   3.207E-01",
                                               "     2    1.750E-01   8.250E-01  -1.720E+06   2.260E-01",
                                               "     3    1.500E-01   8.500E-01  -3.670E+06   1.956E-01",
                                               "     4    1.250E-01   8.750E-01  -5.794E+06   1.929E-01",
                                               "     5    1.000E-01   9.000E-01  -8.092E+06   2.157E-01"};

using Output = InCase;

TEST_F(Output, ResultTablesOfTheFlatFlame) {
  Case c = setup();
  int nout = 7, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  flush();
  auto t87 = lines("fort.87");
  ASSERT_EQ(t87.size(), 1u + kNgrid);
  EXPECT_EQ(t87[0], kHead87);
  EXPECT_EQ(t87[0].size(), 16u * 17u);
  for (int k = 1; k <= kNgrid; ++k)
    EXPECT_EQ(t87[static_cast<std::size_t>(k)], kRows87[static_cast<std::size_t>(k - 1)]);
  auto t200 = lines("fort.200");
  ASSERT_EQ(t200.size(), 1u + kNgrid);
  EXPECT_EQ(t200[0], kHead200);
  for (int k = 1; k <= kNgrid; ++k)
    EXPECT_EQ(t200[static_cast<std::size_t>(k)], kRows200[static_cast<std::size_t>(k - 1)]);
  EXPECT_FALSE(std::filesystem::exists("fort.500"));
  EXPECT_EQ(nout, 0);
}

TEST_F(Output, ListingOfTheFirstCall) {
  Case c = setup();
  int nout = 7, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1, 0, 1.5e-3, 42);
  flush();
  const std::string stars77(77, '*'), stars79(79, '*');
  std::vector<std::string> expect = {
      "1",
      "",
      "",
      "**************   TAVLEN   VERSION         7.12.2005   **************",
      "",
      "",
      "",
      "0",
      " " + stars77,
      " NSPEC=  3         NGRID=  5         NPDE =  7         IORD =  0",
      " P(IN)= 1.00E+05   TEMP = 298.150    RIB  =   0.000    ROB =   0.004",
      " SOENG= 1.500E-03  SOWID= 2.00E-04   SOTIM= 1.000E-03",
      " GAS XINI(I)       5.00E-01          2.50E-01          2.50E-01",
      " " + stars77,
      " " + stars79,
      " ****                    RESULTS AT TIME =  2.5000E-01 S                    ****",
      " " + stars79,
      "       7 RETURNS FROM INTEGRATOR SINCE LAST OUTPUT, USED CPU- TIME:   T.TT SEC",
      "  NGRID   R(MM)     P(PA)       T(K)         PSI     SOURCE(K/S)",
      "     1   0.0000   1.000E+05   3.000E+02   0.000E+00   2.000E+01",
      "     2   1.0000   1.000E+05   5.000E+02   2.500E-01   2.000E+01",
      "     3   2.0000   1.000E+05   7.000E+02   5.000E-01   3.000E+01",
      "     4   3.0000   1.000E+05   9.000E+02   7.500E-01   4.000E+01",
      "     5   4.0000   1.000E+05   1.100E+03   1.000E+00   4.000E+01",
      "0",
      "          H2          O2          H2O",
      "",
      "     1    2.000E-01   8.000E-01   0.000E+00",
      "     2    1.500E-01   6.500E-01   2.000E-01",
      "     3    1.000E-01   5.000E-01   4.000E-01",
      "     4    5.000E-02   3.500E-01   6.000E-01",
      "     5    0.000E+00   2.000E-01   8.000E-01",
      "0",
      "0",
      "          H           O            H(J/kg)      rho",
      "",
  };
  expect.insert(expect.end(), kElementRows.begin(), kElementRows.end());
  expect.push_back("MAX RES.:   0.150E-02     Variable No.:   42");
  auto got = lines("listing.txt");
  EXPECT_EQ(trimmed_lines("listing.txt"), expect);
  ASSERT_GT(got.size(), 8u);
  EXPECT_EQ(got[0], "1" + std::string(79, ' '));
  EXPECT_EQ(got[1], " ");
  EXPECT_EQ(got[7], "0" + std::string(79, ' '));
  // The source term keeps the values of the inner neighbours at the ends.
  EXPECT_EQ(banal(Banal::kSource, 1), 20.0);
  EXPECT_EQ(banal(Banal::kSource, kNgrid), 40.0);
}

// Later calls append rows; a new first call starts the result table anew; the profile table
// holds only the latest output.
TEST_F(Output, RowsAccumulateUntilTheNextFirstCall) {
  Case c = setup();
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  call_output(c, 0.5, nout, toggle, 0);
  call_output(c, 0.75, nout, toggle, 0);
  recio::close(87);
  profile_table();
  recio::close(200);
  EXPECT_EQ(lines("fort.87").size(), 1u + 3u * kNgrid);
  auto t200 = lines("fort.200");
  ASSERT_EQ(t200.size(), 1u + kNgrid);
  EXPECT_EQ(t200[1].substr(0, 17), "  7.50000000E-001");
  call_output(c, 1.0, nout, toggle, 1);
  flush();
  auto t87 = lines("fort.87");
  ASSERT_EQ(t87.size(), 1u + kNgrid);
  EXPECT_EQ(t87[0], kHead87);
  EXPECT_EQ(t87[1].substr(0, 17), "  1.00000000E+000");
  // Each first call prints the banner.
  std::size_t banners = 0;
  for (const auto& l : lines("listing.txt")) banners += l.find("TAVLEN   VERSION") != std::string::npos;
  EXPECT_EQ(banners, 2u);
}

// The listing sections by output level and layout switches.
TEST_F(Output, ListingByOutputLevel) {
  struct Row {
    int level, wide;
    int zeros;          // "0" records
    bool global_table;  // the global-variable table is printed
  };
  for (const Row r : {Row{0, 1, 1, false}, Row{1, 1, 2, false}, Row{2, 1, 3, true}, Row{2, 0, 3, true}}) {
    SCOPED_TRACE("INFO(36) = " + std::to_string(r.level) + ", INFO(37) = " + std::to_string(r.wide));
    Case c = setup();
    tavrun::binfo(tavrun::Binfo::kOutput) = r.level;
    tavrun::binfo(tavrun::Binfo::kTso) = r.wide;
    recio::open(units::kListing, "level.txt", recio::OpenStatus::Replace);
    int nout = 0, toggle = 0;
    call_output(c, 0.25, nout, toggle, 0);
    recio::close(units::kListing);
    auto l = trimmed_lines("level.txt");
    EXPECT_EQ(std::count(l.begin(), l.end(), "0"), r.zeros);
    EXPECT_EQ(std::count(l.begin(), l.end(), "  NGRID   R(MM)     P(PA)       T(K)         PSI     SOURCE(K/S)"),
              r.global_table ? 1 : 0);
    if (r.level == 2 && r.wide == 0) {  // five species to a block, six values to a line
      EXPECT_NE(std::find(l.begin(), l.end(), "     1    2.000E-01   8.000E-01   0.000E+00"), l.end());
    }
    EXPECT_EQ(l.back().substr(0, 9), "MAX RES.:");
    EXPECT_EQ(l[l.size() - 2], kElementRows.back());
  }
}

TEST_F(Output, MaxResLine) {
  struct Row {
    double value;
    int position;
    const char* line;
  };
  for (const Row r :
       {Row{1.5e-3, 42, "MAX RES.:   0.150E-02     Variable No.:   42"},
        Row{-2.0, 9999, "MAX RES.:  -0.200E+01     Variable No.: 9999"},
        // A position beyond the field is printed in full.
        Row{1.0e120, 123456, "MAX RES.:   0.100+121     Variable No.: 123456"},
        Row{std::numeric_limits<double>::quiet_NaN(), 1, "MAX RES.:         NaN     Variable No.:    1"}}) {
    Case c = setup();
    tavrun::binfo(tavrun::Binfo::kOutput) = 0;
    recio::open(units::kListing, "max.txt", recio::OpenStatus::Replace);
    int nout = 0, toggle = 0;
    call_output(c, 0.25, nout, toggle, 0, 0, r.value, r.position);
    recio::close(units::kListing);
    EXPECT_EQ(lines("max.txt").back(), r.line);
  }
}

TEST_F(Output, PipeHeader) {
  Case c = setup(pub::flow::kPipe);
  tavrun::binfo(tavrun::Binfo::kOutput) = 0;
  int nout = 12, toggle = 0;
  call_output(c, 1.25, nout, toggle, 0);
  flush();
  auto l = trimmed_lines("listing.txt");
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "0" + std::string(79, '*'));
  EXPECT_EQ(l[1], " ****               RESULTS AT DISPLACEMENT  =  1.2500E+00 M                ****");
  EXPECT_EQ(l[2], " " + std::string(79, '*'));
  EXPECT_EQ(l[3], "      12 RETURNS FROM INTEGRATOR SINCE LAST OUTPUT,");
  EXPECT_EQ(l[4], "USED CPU- TIME:   T.TT SEC");
}

// Surface section: species of each boundary, the wall point and its neighbour, the fluxes.
TEST_F(Output, SurfaceSection) {
  struct Row {
    int nsi, nso;
    const char* temperatures;
    const char* first_species;
  };
  for (const Row r : {Row{3, 0, "  T         300.00000        500.00000",
                          "  H2        0.800000E+00     0.704731E+00    -0.100000E-02"},
                      Row{0, 2, "  T        1100.00000        900.00000",
                          "  H2        0.000000E+00     0.360902E+00    -0.100000E-02"}}) {
    SCOPED_TRACE("NSI = " + std::to_string(r.nsi));
    Case c = setup(pub::flow::kFlatFlame, 0, r.nsi, r.nso);
    recio::open(units::kListing, "surface.txt", recio::OpenStatus::Replace);
    int nout = 0, toggle = 0;
    call_output(c, 0.25, nout, toggle, 0);
    recio::close(units::kListing);
    auto l = trimmed_lines("surface.txt");
    std::vector<std::string> expect = {
        r.nsi > 0 ? "  PT(S)   : 0.100E+00     H(S)    : 0.200E+00     O(S)    : 0.300E+00"
                  : "  PT(S)   : 0.200E+00     H(S)    : 0.400E+00",
        "            wall point       2nd gridpoint     RATL(kg/m**2/s)",
        r.temperatures,
        "            mol. fract.       mol. fract.",
        r.first_species,
    };
    ASSERT_GE(l.size(), 5u + expect.size());
    EXPECT_EQ(std::vector<std::string>(l.begin() + 4, l.begin() + 4 + static_cast<std::ptrdiff_t>(expect.size())),
              expect);
    const std::vector<std::string> fluxes = {
        " Energy flux at surface:",
        "     CON          CHE          CHW          WAL",
        "  0.2000E+03   0.4000E+03   0.6000E+03   0.1000E+03",
        "        RAD          FNT(K/S)",
        "  0.5000E+03   0.8000E+03",
    };
    EXPECT_EQ(std::vector<std::string>(l.begin() + 11, l.begin() + 16), fluxes);
  }
}

// A configuration with a velocity shows it in the last column of the global table.
TEST_F(Output, VelocityColumnOfTheCounterflow) {
  Case c = setup(pub::flow::kCounterflow);
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 0);
  flush();
  auto l = trimmed_lines("listing.txt");
  auto at = std::find(l.begin(), l.end(), "  NGRID   R(MM)     P(PA)       T(K)         PSI       U(M/S)");
  ASSERT_NE(at, l.end());
  EXPECT_EQ(*(at + 2), "     2   1.0000   1.000E+05   5.000E+02   2.500E-01   1.000E+00");
}

// Every row of "fort.87" holds a value under each cell of its heading, in each configuration with
// columns or rows of its own: the counterflow's mixture fractions, the droplet rows before the gas.
TEST_F(Output, RowsAsWideAsTheHeading) {
  struct Config {
    const char* name;
    int flow, ngridp;
  };
  for (const Config& cf : {Config{"flat flame", pub::flow::kFlatFlame, 0},
                           Config{"counterflow", pub::flow::kCounterflow, 0},
                           Config{"droplet", pub::flow::kDroplet, 3}}) {
    SCOPED_TRACE(cf.name);
    Case c = setup(cf.flow, 0, 0, 0, cf.ngridp);
    int nout = 0, toggle = 0;
    call_output(c, 0.25, nout, toggle, 1);
    recio::close(87);
    const auto t87 = lines("fort.87");
    ASSERT_EQ(t87.size(), 1u + static_cast<std::size_t>(cf.ngridp + kNgrid));
    for (std::size_t k = 1; k < t87.size(); ++k) EXPECT_EQ(t87[k].size(), t87[0].size()) << "row " << k;
  }
}

// Element mixture fractions of the counterflow: 1 at the first point, 0 at the last; an element
// whose fractions at the two ends are equal has none (0 at every point, not the 0/0 of the ratio).
TEST_F(Output, ElementMixtureFractions) {
  Case c = setup(pub::flow::kCounterflow);
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  recio::close(87);
  auto t87 = lines("fort.87");
  const int cells = 1 + 6 + 3 + 2 * kNspec + 2 * kNelem;
  ASSERT_EQ(t87[0].size(), static_cast<std::size_t>(17 * cells));
  EXPECT_EQ(rt(t87[0].substr(17 * (cells - 2), 17)), "   xi_H");
  auto cell = [&](int k, int j) {
    return t87[static_cast<std::size_t>(k)].substr(static_cast<std::size_t>(17 * j), 17);
  };
  EXPECT_EQ(cell(1, cells - 2), "  1.00000000E+000");
  EXPECT_EQ(cell(1, cells - 1), "  1.00000000E+000");
  EXPECT_EQ(cell(3, cells - 2), "  5.00000000E-001");
  EXPECT_EQ(cell(5, cells - 2), "  0.00000000E+000");

  // The last point takes the composition of the first.
  for (int i = 1; i <= kNspec; ++i) c.gas(6 + i, kNgrid) = c.gas(6 + i, 1);
  call_output(c, 0.25, nout, toggle, 1);
  recio::close(87);
  t87 = lines("fort.87");
  for (int k = 1; k <= kNgrid; ++k) {
    EXPECT_EQ(cell(k, cells - 2), "  0.00000000E+000") << "point " << k;
    EXPECT_EQ(cell(k, cells - 1), "  0.00000000E+000") << "point " << k;
  }
}

// A value that cannot be formed is written as the record layer's non-finite text.
TEST_F(Output, ValuesThatCannotBeFormed) {
  // A mass fraction that is not a number.
  Case c = setup();
  c.gas(c.npdeg + 1, 3) = std::numeric_limits<double>::quiet_NaN();
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  recio::close(87);
  auto t87 = lines("fort.87");
  EXPECT_EQ(t87[3].substr(17 * 8, 17), "              NaN");  // w_H2
  EXPECT_EQ(t87[3].substr(17 * 7, 17), "              NaN");  // M
  EXPECT_EQ(t87[2], kRows87[1]);

  // The state holds enthalpy and the temperature service fails: T is not a number.
  c = setup(pub::flow::kFlatFlame, 2);
  for (int i = 0; i < kNspec; ++i)
    pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1 + 3 * i + 2)] = 1500.0;
  recio::open(units::kListing, "enthalpy.txt", recio::OpenStatus::Replace);
  call_output(c, 0.25, nout, toggle, 1);
  flush();
  t87 = lines("fort.87");
  EXPECT_EQ(t87[1].substr(17 * 5, 17), "              NaN");  // rho
  EXPECT_EQ(t87[1].substr(17 * 6, 17), "  5.60000000E+004");  // H, the state's enthalpy
  auto t200 = lines("fort.200");
  EXPECT_EQ(t200[1].substr(17 * 9, 17), "              NaN");  // the "h" column holds T
  const std::string listing = testsupport::slurp("enthalpy.txt");
  EXPECT_NE(listing.find("Calculation of enthalpies failed in CALT"), std::string::npos);
  EXPECT_NE(listing.find("     1    2.000E-01   8.000E-01         NaN         NaN"), std::string::npos);
}

// With the enthalpy in the state the temperature comes from it: the rows match the flame
// given by its temperatures, but H and T trade places in the profile table.
TEST_F(Output, EnthalpyForm) {
  Case c = setup(pub::flow::kFlatFlame, 2);
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  flush();
  auto t87 = lines("fort.87"), t200 = lines("fort.200");
  for (int k = 1; k <= kNgrid; ++k) {
    const auto& row = t87[static_cast<std::size_t>(k)];
    const auto& ref = kRows87[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(row.substr(0, 17 * 4), ref.substr(0, 17 * 4));
    EXPECT_EQ(row.substr(17 * 4, 17), ref.substr(17 * 6, 17));  // the H(J/kg) variable
    EXPECT_EQ(row.substr(17 * 5), ref.substr(17 * 5));
    EXPECT_EQ(t200[static_cast<std::size_t>(k)].substr(17 * 9, 17), ref.substr(17 * 4, 17));  // "h" holds T
  }
  EXPECT_NE(t87[0].find("H(J/kg)"), std::string::npos);
}

// Droplet configuration: droplet rows first (their radius, at most the first gas radius, in the
// second cell), the profile table's count going on after them, and the droplet table growing
// at every output.
TEST_F(Output, DropletRows) {
  Case c = setup(pub::flow::kDroplet, 0, 0, 0, 3);
  // The gas grid begins at 11.25, inside the last droplet interval (droplet radii 10.5 .. 11.5).
  for (int k = 1; k <= kNgrid; ++k) c.gas(locs(Locs::kR), k) = 11.25 + kR[static_cast<std::size_t>(k - 1)];
  int nout = 0, toggle = 0;
  call_output(c, 0.25, nout, toggle, 1);
  call_output(c, 0.5, nout, toggle, 0);
  flush();
  auto t87 = lines("fort.87");
  ASSERT_EQ(t87.size(), 1u + 2u * (3u + kNgrid));
  auto cell = [](const std::string& row, int j) { return row.substr(static_cast<std::size_t>(17 * j), 17); };
  // Droplet point 2: T, its radius, r, p, T|H, psi, zeros, rhovd, rho, the assigned values twice.
  const std::string& d2 = t87[2];
  ASSERT_EQ(d2.size(), 17u * (6 + kNelem + 2 + 2 * kNspec));
  EXPECT_EQ(cell(d2, 1), "  1.10000000E+001");
  EXPECT_EQ(cell(t87[3], 1), "  1.12500000E+001");  // point 3 (11.5) held at the first gas radius
  EXPECT_EQ(cell(t87[3], 2), "  1.15000000E+001");
  EXPECT_EQ(cell(d2, 2), "  1.10000000E+001");  // r at position 1
  EXPECT_EQ(cell(d2, 3), "  3.10000000E+001");  // p at position 3
  EXPECT_EQ(cell(d2, 4), "  8.10000000E+001");  // T at position 8
  EXPECT_EQ(cell(d2, 5), "  5.00000000E-001");  // droplet grid coordinate
  EXPECT_EQ(cell(d2, 6), "  0.00000000E+000");
  EXPECT_EQ(cell(d2, 8), "  6.10000000E+001");   // rhovd at position 6
  EXPECT_EQ(cell(d2, 9), "  4.10000000E+001");   // rho at position 4
  EXPECT_EQ(cell(d2, 10), "  0.00000000E+000");  // H2: no droplet species
  EXPECT_EQ(cell(d2, 11), "  9.10000000E+001");  // O2: droplet species 1 at position 9
  EXPECT_EQ(cell(d2, 14), "  9.10000000E+001");
  EXPECT_EQ(cell(t87[4], 1), "  1.12500000E+001");  // first gas row: the radius
  // The front end starts a step where the second cell drops: one step per output.
  int steps = 0;
  double last = 0.0;
  for (std::size_t k = 1; k < t87.size(); ++k) {
    const double v = std::stod(cell(t87[k], 1));
    if (k == 1 || v < last) ++steps;
    last = v;
  }
  EXPECT_EQ(steps, 2);
  auto t200 = lines("fort.200");
  ASSERT_EQ(t200.size(), 1u + kNgrid);
  EXPECT_EQ(cell(t200[1], 1), "  4.00000000E+000");
  EXPECT_EQ(lines("fort.500"),
            (std::vector<std::string>{"       1   1.050E+01   8.050E+01", "       2   1.100E+01   8.100E+01",
                                      "       3   1.150E+01   8.150E+01", "       1   1.050E+01   8.050E+01",
                                      "       2   1.100E+01   8.100E+01", "       3   1.150E+01   8.150E+01"}));
  auto l = trimmed_lines("listing.txt");
  auto at = std::find(l.begin(), l.end(), "  **********    PARTCILE DATA    **********");
  ASSERT_NE(at, l.end());
  EXPECT_EQ(*(at + 1), "   NGRIDP    R(M)        T(K)");
  EXPECT_EQ(*(at + 2), "       1   1.050E+01   8.050E+01");
}

TEST_F(Output, DropletRowsNeedASingleDropletSpecies) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Case c = setup(pub::flow::kDroplet, 0, 0, 0, 3);
  parin.species(3) = 1;
  int nout = 0, toggle = 0;
  EXPECT_EXIT(call_output(c, 0.25, nout, toggle, 1), ::testing::ExitedWithCode(recio::kExitRefused), "");
  auto l = lines("listing.txt");
  const std::vector<std::string> tail = {"",
                                         " " + std::string(62, '*'),
                                         " OUTPUT ERROR:",
                                         " Gnuplot outp for droplet only works for single droplet species",
                                         "",
                                         " " + std::string(62, '*')};
  ASSERT_GE(l.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(l.end() - static_cast<std::ptrdiff_t>(tail.size()), l.end()), tail);
}

// Store options: where the profile block of each call goes, and the toggle after the calls.
TEST_F(Output, ProfileBlockUnits) {
  struct Row {
    int store, toggle, calls;
    std::vector<double> fort3, fort11, fort12;  // times of the blocks in each file
    int toggle_after;
  };
  const std::vector<Row> rows = {
      {0, 0, 2, {}, {}, {}, 0},         {1, -1, 2, {1.0, 2.0}, {}, {}, -1}, {2, -1, 1, {}, {1.0}, {}, 1},
      {2, -1, 2, {}, {1.0}, {2.0}, -1}, {2, -1, 4, {}, {3.0}, {4.0}, -1},   {2, 0, 3, {}, {}, {}, 0},
      {2, 2, 2, {}, {}, {}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("INFO(35) = " + std::to_string(r.store) + ", toggle " + std::to_string(r.toggle) + ", calls " +
                 std::to_string(r.calls));
    for (const char* f : {"fort.3", "fort.11", "fort.12"}) std::filesystem::remove(f);
    Case c = setup();
    tavrun::binfo(tavrun::Binfo::kStore) = r.store;
    tavrun::binfo(tavrun::Binfo::kOutput) = 0;
    int nout = 0, toggle = r.toggle;
    for (int n = 1; n <= r.calls; ++n) call_output(c, static_cast<double>(n), nout, toggle, n == 1);
    EXPECT_EQ(toggle, r.toggle_after);
    for (int u : {3, 11, 12}) recio::close(u);
    auto times = [](const char* f) {
      std::vector<double> out;
      if (!std::filesystem::exists(f)) return out;
      for (const auto& l : lines(f))
        if (l.compare(0, 11, "> TIME (S) ") == 0) out.push_back(std::stod(l.substr(25)));
      return out;
    };
    EXPECT_EQ(times("fort.3"), r.fort3);
    EXPECT_EQ(times("fort.11"), r.fort11);
    EXPECT_EQ(times("fort.12"), r.fort12);
  }
}

// Widest table of the old record: 168 cells of 17 characters.
class WideTable : public InCase {
 protected:
  // Flat flame with n species and 4 elements; returns the whole gas vector.
  std::vector<double> wide(int n, int& npde) {
    Case c = setup();
    std::array<int, 10> w{};
    std::array<int, MNPDE> infvar{};
    int nf = 0, ndif = 0, bflag = 0;
    setloc(tavrun::binfo.info, n, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvar, npde, nf, ndif,
           bflag, bpsym.names, 6);
    for (int i = 0; i < 10; ++i) locs(i + 1) = w[static_cast<std::size_t>(i)];
    bnele = 4;
    for (int e = 1; e <= 4; ++e)
      pub::bnsymb(pub::Bnsymb::kElements - 1 + e) = std::string(1, "HONC"[e - 1]) + "       ";
    auto& rs = pub::brspec;
    rs.rspec.fill(0.0);
    rs.itemp = 1 + 14 * n;
    for (int i = 0; i < n; ++i) {
      pub::bnsymb(i + 1) = std::string("S") + std::to_string(i + 1) + std::string(8 - 1 - std::to_string(i + 1).size(), ' ');
      pub::bxmol.xmol[static_cast<std::size_t>(i)] = 0.03;
      for (int e = 0; e < 4; ++e) pub::bxmol.xe[static_cast<std::size_t>(e * n + i)] = 0.25;
      for (int set = 0; set < 2; ++set) rs.rspec[static_cast<std::size_t>(7 * n * set + 7 * i)] = 1000.0;
      double* tr = rs.rspec.data() + (rs.itemp - 1) + 3 * i;
      tr[0] = 200.0;
      tr[1] = 1000.0;
      tr[2] = 6000.0;
    }
    std::vector<double> g(static_cast<std::size_t>(npde * kNgrid), 0.0);
    for (int k = 0; k < kNgrid; ++k) {
      g[static_cast<std::size_t>(k * npde)] = 0.001 * k;
      g[static_cast<std::size_t>(k * npde + 1)] = 1.0e5;
      g[static_cast<std::size_t>(k * npde + 3)] = 300.0;
      for (int i = 0; i < n; ++i) g[static_cast<std::size_t>(k * npde + 4 + i)] = 1.0 / n;
    }
    return g;
  }
};

TEST_F(WideTable, WidestTableFits) {
  int npde = 0;
  auto g = wide(78, npde);
  tqroul(npde, 78, kNgrid, 0.5, 0, g.data(), g.data(), g.data(), g.data(), 0, 0, 0, 1, g.data(), 1);
  flush();
  auto t87 = lines("fort.87");
  ASSERT_EQ(t87.size(), 1u + kNgrid);
  EXPECT_EQ(t87[0].size(), 2856u);
  EXPECT_EQ(t87[1].size(), 2856u);
  EXPECT_EQ(t87[0].substr(17 * 8, 17), "    w_S1         ");
  // The profile table of the flat flame carries one column more and takes a longer record.
  auto t200 = lines("fort.200");
  EXPECT_EQ(t200[1].size(), 169u * 17u);
}

// A wider table takes records as long as its rows, up to the 200 species the solver holds: the
// heading has as many cells as each row, every reader's rule (the heading's length over 17) finds
// them, and the banner names the record; a table of the old width adds no banner line.
TEST_F(WideTable, WiderTablesTakeRecordsOfTheirRows) {
  struct Row {
    int nspec;
    int cells;
    const char* banner;  // the banner line, "" for none
  };
  const std::vector<Row> rows = {
      {78, 168, ""},
      {79, 170, " RESULT TABLE fort.87: RECORDS OF  2890 CHARACTERS, 170 COLUMNS OF 17 CHARACTERS"},
      {100, 212, " RESULT TABLE fort.87: RECORDS OF  3604 CHARACTERS, 212 COLUMNS OF 17 CHARACTERS"},
      {200, 412, " RESULT TABLE fort.87: RECORDS OF  7004 CHARACTERS, 412 COLUMNS OF 17 CHARACTERS"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.nspec) + " species");
    std::filesystem::remove("fort.87");
    recio::open(units::kListing, "listing.txt", recio::OpenStatus::Replace);
    int npde = 0;
    auto g = wide(r.nspec, npde);
    tavrun::tqrou1(npde, r.nspec, kNgrid);
    tqroul(npde, r.nspec, kNgrid, 0.5, 0, g.data(), g.data(), g.data(), g.data(), 0, 0, 0, 1, g.data(), 1);
    flush();
    EXPECT_EQ(tavrun::outtab::record_length(r.cells), std::max(2860, 17 * r.cells));
    const auto t87 = lines("fort.87");
    ASSERT_EQ(t87.size(), 1u + kNgrid);
    for (const auto& l : t87) EXPECT_EQ(l.size(), 17u * static_cast<std::size_t>(r.cells));
    const auto table = testsupport::read_result_table("fort.87");
    ASSERT_EQ(table.names.size(), static_cast<std::size_t>(r.cells));
    EXPECT_EQ(table.names[static_cast<std::size_t>(r.cells) - 5], "x_S" + std::to_string(r.nspec));
    EXPECT_EQ(table.names.back(), "z_C");
    ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kNgrid));
    EXPECT_NEAR(table.rows[1][table.column("x_S" + std::to_string(r.nspec))], 1.0 / r.nspec, 1e-8 / r.nspec);
    EXPECT_DOUBLE_EQ(table.rows[1].back(), 0.25);
    const auto l = trimmed_lines("listing.txt");
    if (*r.banner != '\0') {
      EXPECT_NE(std::find(l.begin(), l.end(), std::string(r.banner)), l.end());
    }
    EXPECT_EQ(std::count_if(l.begin(), l.end(),
                            [](const std::string& s) { return s.find("RESULT TABLE fort.87") != std::string::npos; }),
              *r.banner != '\0' ? 1 : 0);
  }
}

// Species tables of 23 species in blocks of 10; four elements take two heading lines.
TEST_F(WideTable, SpeciesBlocksAndElementHeading) {
  int npde = 0;
  auto g = wide(23, npde);
  tavrun::binfo(tavrun::Binfo::kOutput) = 2;
  tavrun::binfo(tavrun::Binfo::kTso) = 1;
  tqroul(npde, 23, kNgrid, 0.5, 0, g.data(), g.data(), g.data(), g.data(), 0, 0, 0, 1, g.data(), 0);
  flush();
  auto l = trimmed_lines("listing.txt");
  std::vector<std::string> headings;
  for (const auto& s : l)
    if (s.compare(0, 11, "          S") == 0) headings.push_back(s);
  ASSERT_EQ(headings.size(), 3u);
  EXPECT_EQ(headings[2], "          S21         S22         S23");
  auto at = std::find(l.begin(), l.end(), "          H           O           N           C            H(J/kg)");
  ASSERT_NE(at, l.end());
  EXPECT_EQ(*(at + 1), "   rho");
  EXPECT_EQ(*(at + 3), "     1    2.500E-01   2.500E-01   2.500E-01   2.500E-01   3.000E+05   1.203E+00");
}

}  // namespace
