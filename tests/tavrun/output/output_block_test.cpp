// The profile block: its records, and the round trip through the restart read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "outcase.hpp"
#include "start/tqrinp.hpp"

namespace {

using namespace outcase;

using ProfileBlock = InCase;

// Writes the case's block at time t on unit u.
void write_block(const Case& c, double t, int u, int ngrid = kNgrid) {
  tqrous(c.npde, kNspec, ngrid, t, u, c.gas(), c.gasp(), c.inner(), c.innerp(), c.outer(), c.outerp(), c.npdep,
         c.ngridp, c.ldp, c.y.data(), c.yp.data());
}

TEST_F(ProfileBlock, RecordsOfTheFlatFlame) {
  Case c = setup();
  write_block(c, 0.25, 3);
  flush();
  const std::vector<std::string> expect = {
      ">DATA" + std::string(75, ' '),
      "> TIME (S)  2.500E-01     2.500000000000000000E-01",
      "> GRIDS:            5> NPDE              7",
      "> PSI      ",
      " 0.000000000000000000E+00   2.500000000000000000E-01   5.000000000000000000E-01",
      " 7.500000000000000000E-01   1.000000000000000000E+00  ",
      "  r(m)  ",
      " 0.00000000E+00  1.00000000E-03  2.00000000E-03  3.00000000E-03  4.00000000E-03 ",
      "-1.00000000E-03 -8.00000000E-03 -1.50000000E-02 -2.20000000E-02 -2.90000000E-02 ",
      "  p(Pa) ",
      " 1.00000000E+05  1.00000000E+05  1.00000000E+05  1.00000000E+05  1.00000000E+05 ",
      "-2.00000000E-03 -9.00000000E-03 -1.60000000E-02 -2.30000000E-02 -3.00000000E-02 ",
      " rho*v  ",
      " 2.50000000E-01  2.50000000E-01  2.50000000E-01  2.50000000E-01  2.50000000E-01 ",
      "-3.00000000E-03 -1.00000000E-02 -1.70000000E-02 -2.40000000E-02 -3.10000000E-02 ",
      "  T(K)  ",
      " 3.00000000E+02  5.00000000E+02  7.00000000E+02  9.00000000E+02  1.10000000E+03 ",
      "-4.00000000E-03 -1.10000000E-02 -1.80000000E-02 -2.50000000E-02 -3.20000000E-02 ",
      "H2      ",
      " 2.00000000E-01  1.50000000E-01  1.00000000E-01  5.00000000E-02  0.00000000E+00 ",
      "-5.00000000E-03 -1.20000000E-02 -1.90000000E-02 -2.60000000E-02 -3.30000000E-02 ",
      "O2      ",
      " 8.00000000E-01  6.50000000E-01  5.00000000E-01  3.50000000E-01  2.00000000E-01 ",
      "-6.00000000E-03 -1.30000000E-02 -2.00000000E-02 -2.70000000E-02 -3.40000000E-02 ",
      "H2O     ",
      " 0.00000000E+00  2.00000000E-01  4.00000000E-01  6.00000000E-01  8.00000000E-01 ",
      "-7.00000000E-03 -1.40000000E-02 -2.10000000E-02 -2.80000000E-02 -3.50000000E-02 ",
      "<" + std::string(79, ' '),
  };
  EXPECT_EQ(lines("fort.3"), expect);
}

// Surface species: inner pairs after the gas grid, outer pairs before the end record.
TEST_F(ProfileBlock, SurfaceRecordsAndLongExponents) {
  Case c = setup(pub::flow::kFlatFlame, 0, 2, 3);
  c.gas(5, 2) = 1.0e-120;
  c.gas(6, 2) = -2.5e150;
  write_block(c, 0.25, 3);
  flush();
  auto l = lines("fort.3");
  ASSERT_EQ(l.size(), 2u + 2u + 2u + 2u * 2u + 7u * 3u + 3u * 2u + 1u);
  EXPECT_EQ(l[5], " 7.500000000000000000E-01   1.000000000000000000E+00  ");
  EXPECT_EQ(l[6], "PT(S)   ");
  EXPECT_EQ(l[7], " 1.00000000E-01 -1.00000000E-03 ");  // value and derivative of the first inner species
  EXPECT_EQ(l[8], "H(S)    ");
  EXPECT_EQ(l[10], "  r(m)  ");
  EXPECT_EQ(l[23].substr(0, 32), " 2.00000000E-01  1.00000000-120 ");  // H2 at point 2
  EXPECT_EQ(l[26].substr(16, 16), "-2.50000000+150 ");                 // O2 at point 2
  EXPECT_EQ(l[31], "PT(S)   ");
  EXPECT_EQ(l[32].substr(0, 16), " 2.00000000E-01 ");
  EXPECT_EQ(l[35], "O(S)    ");
  EXPECT_EQ(l[36].substr(0, 16), " 6.00000000E-01 ");
  EXPECT_EQ(l.back(), "<" + std::string(79, ' '));
}

// Record counts of the lists: three coordinates and five values to a record, a list without
// entries still one (empty) record.
TEST_F(ProfileBlock, RecordsPerList) {
  struct Row {
    int ngrid, grid_records, value_records;
  };
  for (const Row r : {Row{7, 3, 2}, Row{5, 2, 1}, Row{1, 1, 1}, Row{0, 1, 1}}) {
    SCOPED_TRACE("NGRID = " + std::to_string(r.ngrid));
    Case c = setup();
    std::vector<double> v(static_cast<std::size_t>(c.npde * 7), 0.5), d(v.size(), -0.5);
    for (int k = 6; k <= 7; ++k) mesh.psi(k) = 0.25 * (k - 1);
    std::filesystem::remove("fort.3");
    tqrous(c.npde, kNspec, r.ngrid, 1.0, 3, v.data(), d.data(), v.data(), d.data(), v.data(), d.data(), 0, 0, 1,
           v.data(), d.data());
    recio::close(3);
    auto l = lines("fort.3");
    ASSERT_EQ(l.size(), 4u + static_cast<std::size_t>(r.grid_records) +
                            static_cast<std::size_t>(c.npde * (1 + 2 * r.value_records)) + 1u);
    EXPECT_EQ(l[4 + static_cast<std::size_t>(r.grid_records)], "  r(m)  ");
    if (r.ngrid == 7) {
      EXPECT_EQ(l[4].size(), 79u);
      EXPECT_EQ(l[7 + 1].size(), 80u);
      EXPECT_EQ(l[7 + 2], " 5.00000000E-01  5.00000000E-01 ");
    }
    if (r.ngrid == 0) {
      EXPECT_EQ(l[4], "");
      EXPECT_EQ(l[6], "");
    }
  }
}

// Round trips through the restart reader: the 9-digit values come back bit for bit.
class RoundTrip : public InCase {
 protected:
  // Values that the reader takes, of many digits: the gas mass fractions of the case and the liquid
  // ones shared evenly, each times 1 + sqrt(2)/1E4 (sums 1 within the round-off); the droplet
  // temperature (its eighth variable) within the data, 300 K and up.
  static void physical(Case& c) {
    const double f = 1.0 + std::sqrt(2.0) * 1.0e-4;
    for (int k = 1; k <= kNgrid; ++k)
      for (int i = 1; i <= kNspec; ++i)
        c.gas(c.npdeg + i, k) = kW[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)] * f;
    constexpr int kDropletT = 8;
    for (int k = 1; k <= c.ngridp; ++k) {
      double* v = c.y.data() + static_cast<std::ptrdiff_t>((k - 1) * c.ldp);
      v[kDropletT - 1] = 300.0 * f + k;
      for (int i = kDropletT + 1; i <= c.npdep; ++i) v[i - 1] = f / (c.npdep - kDropletT);
    }
  }
  // Snaps every value to the nine digits of its field, so that it reads back exactly.
  static void snap(std::vector<double>& v) {
    for (double& x : v) x = std::stod(recio::fmt("(1PE15.8)", x));
  }
  // Writes two blocks to the run file, clears the grids and reads the last block back.
  void round_trip(const Case& c, std::vector<double>& y, std::vector<double>& yp, int& ngrid, int& ngridp, double& t) {
    write_block(c, 1.0e-3, 3);
    write_block(c, 2.5e-3, 3);
    for (int k = 1; k <= kNgrid; ++k) mesh.psi(k) = 0.0;
    for (int k = 1; k <= c.ngridp; ++k) meshp(Meshp::kPsi + k) = 0.0;
    locs(Locs::kInnerSurf) = locs(Locs::kGas) = locs(Locs::kOuterSurf) = 0;
    recio::rewind(3);
    int found = -1;
    posit(1, 3, found);
    ASSERT_EQ(found, 1);
    y.assign(c.y.size() + 10, -99.0);
    yp.assign(y.size(), -99.0);
    ngrid = 0;
    ngridp = 0;
    tqrin2(c.npde, 0, 0, ngrid, t, c.npdep, ngridp, y, yp, found);
    EXPECT_EQ(found, 1);
  }
};

TEST_F(RoundTrip, LayoutsBitForBit) {
  struct Row {
    const char* name;
    int flow, nsi, nso, ngridp;
  };
  for (const Row r :
       {Row{"gas", pub::flow::kFlatFlame, 0, 0, 0}, Row{"surfaces", pub::flow::kFlatFlame, 3, 3, 0},
        Row{"droplet", pub::flow::kDroplet, 0, 0, 4}, Row{"droplet and surfaces", pub::flow::kDroplet, 2, 3, 4}}) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove("fort.3");
    Case c = setup(r.flow, 0, r.nsi, r.nso, r.ngridp);
    // Values without a short decimal form, snapped to their field; grids of any double.
    for (std::size_t n = 0; n < c.y.size(); ++n) {
      c.y[n] += 1.0 / (3.0 + static_cast<double>(n));
      c.yp[n] *= std::sqrt(2.0);
    }
    physical(c);
    snap(c.y);
    snap(c.yp);
    for (int k = 1; k <= kNgrid; ++k) mesh.psi(k) = std::sqrt(static_cast<double>(k)) / 7.0;
    for (int k = 1; k <= c.ngridp; ++k) meshp(Meshp::kPsi + k) = std::cbrt(static_cast<double>(k)) / 3.0;
    const std::vector<double> psi(mesh.at(Mesh::kPsi), mesh.at(Mesh::kPsi) + kNgrid);
    const std::vector<double> psip(meshp.at(Meshp::kPsi + 1), meshp.at(Meshp::kPsi + 1) + c.ngridp);
    const std::array<int, 3> starts = {locs(Locs::kInnerSurf), locs(Locs::kGas), locs(Locs::kOuterSurf)};
    std::vector<double> y, yp;
    int ngrid = 0, ngridp = 0;
    double t = 0.0;
    round_trip(c, y, yp, ngrid, ngridp, t);
    EXPECT_EQ(t, 2.5e-3);
    EXPECT_EQ(ngrid, kNgrid);
    EXPECT_EQ(ngridp, c.ngridp);
    EXPECT_EQ(locs(Locs::kInnerSurf), starts[0]);
    EXPECT_EQ(locs(Locs::kGas), starts[1]);
    if (r.nso > 0) {  // the reader sets the outer start in any case
      EXPECT_EQ(locs(Locs::kOuterSurf), starts[2]);
    }
    for (std::size_t n = 0; n < c.y.size(); ++n) {
      EXPECT_EQ(y[n], c.y[n]) << n;
      EXPECT_EQ(yp[n], c.yp[n]) << n;
    }
    for (int k = 1; k <= kNgrid; ++k) EXPECT_EQ(mesh.psi(k), psi[static_cast<std::size_t>(k - 1)]);
    for (int k = 1; k <= c.ngridp; ++k) EXPECT_EQ(meshp(Meshp::kPsi + k), psip[static_cast<std::size_t>(k - 1)]);
    recio::close(3);
  }
}

// Values of more digits come back as the nearest nine-digit decimal.
TEST_F(RoundTrip, ValuesReadBackAtTheirPrecision) {
  Case c = setup();
  for (std::size_t n = 0; n < c.y.size(); ++n) c.y[n] = std::exp(-static_cast<double>(n) / 3.0);
  // Temperatures that the data can evaluate, with as many digits.
  for (int k = 1; k <= kNgrid; ++k) c.gas(locs(Locs::kT), k) += 1000.0;
  physical(c);
  std::vector<double> y, yp;
  int ngrid = 0, ngridp = 0;
  double t = 0.0;
  round_trip(c, y, yp, ngrid, ngridp, t);
  for (std::size_t n = 0; n < c.y.size(); ++n) {
    EXPECT_EQ(y[n], std::stod(recio::fmt("(1PE15.8)", c.y[n])));
    EXPECT_NEAR(y[n], c.y[n], 5e-9 * c.y[n]);
  }
}

}  // namespace
