// Structured manifold tables: set-up, the file blocks written and read back, multilinear
// interpolation of known functions, the Tecplot file, names, mixing coefficients, and the
// messages of the family.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks_manifold.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "reduced/itabrou.hpp"
#include "reset.hpp"
#include "runfile.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun::itabrou;
using TView = View<int, double>;

constexpr int kLiw = 400, kLrw = 300, kUnit = 31;

struct Work {
  std::vector<int> iw = std::vector<int>(kLiw, 0);
  std::vector<double> rw = std::vector<double>(kLrw, 0.0);
  TView view() { return TView(iw.data(), rw.data()); }
};

// Fine lattice point -> vertex number.
using Lattice = std::map<std::array<int, 3>, int>;

// Corners of every cell from its position and size.
void set_corners(TView t, const Lattice& at) {
  for (int c = 1; c <= t.ncell(); ++c)
    for (int k = 1; k <= t.ncorn(); ++k) {
      std::array<int, 3> p{};
      for (int j = 1; j <= t.ndim(); ++j) p[static_cast<std::size_t>(j - 1)] = t.pos(j, c) + t.ioff(k, j) * t.size(j, c);
      t.corner(k, c) = at.at(p);
    }
}

// Physical coordinate of fine lattice index i on axis j.
double coord(TView t, int j, int i) { return t.axis(Rw::kLower, j) + i * t.axis(Rw::kRange, j) / (1 << t.ref(j)); }

// f1 = 1 + 2x - 0.5y (linear), f2 = x y (bilinear), on x in [0, 2], y in [-1, 3].
double f1(double x, double y) { return 1.0 + 2.0 * x - 0.5 * y; }
double f2(double x, double y) { return x * y; }

// Two dimensions, 2 x 2 coarse cells refined to 4 x 4 steps; the first coarse cell is split into
// its four children (cells 5 to 8). 9 coarse vertices and 5 inside the split cell; the vertex of
// the upper right corner is flagged.
Work refined_table() {
  Work w;
  TView t = w.view();
  t.head(Iw::kNdim) = 2;
  t.head(Iw::kNprop) = 2;
  t.head(Iw::kNcell) = 8;
  t.head(Iw::kNvert) = 14;
  for (int j = 1; j <= 2; ++j) {
    t.lev(j) = 1;
    t.ref(j) = 2;
  }
  t.axis(Rw::kLower, 1) = 0.0;
  t.axis(Rw::kUpper, 1) = 2.0;
  t.axis(Rw::kLower, 2) = -1.0;
  t.axis(Rw::kUpper, 2) = 3.0;
  setgri(1, kLiw, w.iw.data(), kLrw, w.rw.data());

  Lattice at;
  std::vector<std::array<int, 3>> pts;
  for (int i2 = 0; i2 <= 4; i2 += 2)
    for (int i1 = 0; i1 <= 4; i1 += 2) pts.push_back({i1, i2, 0});
  for (auto p : {std::array<int, 3>{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}}) pts.push_back(p);
  for (int v = 1; v <= 14; ++v) {
    const auto& p = pts[static_cast<std::size_t>(v - 1)];
    at[p] = v;
    t.vpos(1, v) = p[0];
    t.vpos(2, v) = p[1];
    const double x = coord(t, 1, p[0]), y = coord(t, 2, p[1]);
    t.values(v)[0] = f1(x, y);
    t.values(v)[1] = f2(x, y);
    t.vflag(v) = p[0] == 4 && p[1] == 4 ? 1 : 0;
  }
  for (int c = 1; c <= 4; ++c) {
    t.pos(1, c) = 2 * ((c - 1) % 2);
    t.pos(2, c) = 2 * ((c - 1) / 2);
    t.size(1, c) = t.size(2, c) = 2;
  }
  t.child(1) = 5;
  t.status(1) = 1;
  for (int k = 1; k <= 4; ++k) {
    const int c = 4 + k;
    t.level(c) = 1;
    t.parent(1, c) = 1;
    t.parent(2, c) = k;
    t.pos(1, c) = (k - 1) & 1;
    t.pos(2, c) = ((k - 1) >> 1) & 1;
    t.size(1, c) = t.size(2, c) = 1;
  }
  set_corners(t, at);
  return w;
}

// Three dimensions, 2 x 2 x 2 cells without refinement, the counts from setgri; values
// g = 1 + x + 2y + 3z + xyz on [0, 1] x [0, 2] x [-1, 1].
double g(double x, double y, double z) { return 1.0 + x + 2.0 * y + 3.0 * z + x * y * z; }

Work cube_table() {
  Work w;
  TView t = w.view();
  t.head(Iw::kNdim) = 3;
  t.head(Iw::kNprop) = 1;
  const double lo[] = {0.0, 0.0, -1.0}, hi[] = {1.0, 2.0, 1.0};
  for (int j = 1; j <= 3; ++j) {
    t.lev(j) = t.ref(j) = 1;
    t.axis(Rw::kLower, j) = lo[j - 1];
    t.axis(Rw::kUpper, j) = hi[j - 1];
  }
  setgri(0, kLiw, w.iw.data(), kLrw, w.rw.data());
  Lattice at;
  int v = 0;
  for (int i3 = 0; i3 <= 2; ++i3)
    for (int i2 = 0; i2 <= 2; ++i2)
      for (int i1 = 0; i1 <= 2; ++i1) {
        at[{i1, i2, i3}] = ++v;
        t.vpos(1, v) = i1;
        t.vpos(2, v) = i2;
        t.vpos(3, v) = i3;
        t.values(v)[0] = g(coord(t, 1, i1), coord(t, 2, i2), coord(t, 3, i3));
      }
  for (int c = 1; c <= 8; ++c)
    for (int j = 1; j <= 3; ++j) {
      t.pos(j, c) = ((c - 1) >> (j - 1)) & 1;
      t.size(j, c) = 1;
    }
  set_corners(t, at);
  return w;
}

class Structured : public testsupport::InTempDir {
 protected:
  void TearDown() override {
    tavrun::reset_blocks();
    InTempDir::TearDown();
  }
  static std::vector<std::string> lines(const std::string& path) { return runtest::lines_of(testsupport::slurp(path)); }
};

TEST_F(Structured, SetUp) {
  Work w = cube_table();
  TView t = w.view();
  // Full refinement: 8 cells, 27 vertices; the integer data after the 100 words of the head.
  EXPECT_EQ(t.ncorn(), 8);
  EXPECT_EQ(t.head(Iw::kN2dim), 6);
  EXPECT_EQ(t.ncell(), 8);
  EXPECT_EQ(t.nvert(), 27);
  EXPECT_EQ(t.head(Iw::kNmax), 27);
  EXPECT_EQ(t.ncoarse(), 8);
  EXPECT_EQ(t.head(Iw::kNfine), 8);
  EXPECT_EQ(t.head(Iw::kPiend), 101 + 8 * 3 + 16 + 24 + 24 + 64 + 81 + 27 + 24);
  EXPECT_EQ(t.head(Iw::kPrend), 71 + 24 + 27);
  EXPECT_EQ(t.axis(Rw::kRange, 2), 2.0);
  EXPECT_EQ(t.axis(Rw::kFine, 2), 0.5);
  EXPECT_EQ(t.axis(Rw::kRcoarse, 2), 2.0);
  // Corner offsets: corner 6 (binary 101) lies up on axes 1 and 3.
  EXPECT_EQ(t.ioff(6, 1), 1);
  EXPECT_EQ(t.ioff(6, 2), 0);
  EXPECT_EQ(t.roff(6, 3), 1.0);

  Work r = refined_table();
  TView u = r.view();
  EXPECT_EQ(u.ratio(1), 2);
  EXPECT_EQ(u.ncoarse(), 4);
  EXPECT_EQ(u.head(Iw::kNfine), 16);
  EXPECT_EQ(u.ncell(), 8);  // kept from the head in mode 1
}

// Write every block of the family, read them back into fresh workspaces: every word of the table
// and of the ">RED" block comes back; other records and the order of the blocks do not matter.
TEST_F(Structured, RoundTrip) {
  Work w = refined_table();
  const std::string spec[] = {"H2      ", "O2      ", "H2O     "};
  const std::string further[] = {"T       "};
  std::vector<std::string> names(10);
  tabsym(2, 3, spec, 1, further, 10, names.data());
  EXPECT_EQ(names, (std::vector<std::string>{"  1-Rate", "  2-Rate", "H2      ", "O2      ", "H2O     ", "rH2     ",
                                             "rO2     ", "rH2O    ", "T       ", "DIF     "}));
  std::vector<int> ints = {7, -3, 123456789, 0, 42, 1, 2, 3, 4, 5, 6};
  std::vector<double> reals = {1.5, -2.25e-7, 3.125e12, 0.0, 1.0, 2.0, 0.75};

  recio::open(kUnit, "table.dat");
  recio::write_record(kUnit, "generated for the test");
  int nn = 10, ni = static_cast<int>(ints.size()), nr = static_cast<int>(reals.size());
  iored(1, kUnit, units::kListing, nn, names.data(), 10, ni, ints.data(), 20, nr, reals.data(), 20);
  iogr1(1, kUnit, kLiw, w.iw.data(), kLrw, w.rw.data());
  recio::write_record(kUnit, "****");
  iogr0(1, kUnit, 2, kLiw, w.iw.data(), kLrw, w.rw.data());
  recio::close(kUnit);
  const auto text = lines("table.dat");
  EXPECT_EQ(text[1], ">RED");
  EXPECT_EQ(text[2], "      10 Properties");
  EXPECT_EQ(text[3], "  1-Rate       2-Rate     H2           O2           H2O          rH2          ");

  Work r;
  recio::open(kUnit, "table.dat");
  recio::open(units::kListing, "listing.txt");
  rildm(kUnit, kLiw, r.iw.data(), kLrw, r.rw.data());
  recio::close(units::kListing);
  EXPECT_EQ(testsupport::slurp("listing.txt"), "");
  EXPECT_EQ(r.iw, w.iw);
  EXPECT_EQ(r.rw, w.rw);

  std::vector<std::string> names2(12);
  std::vector<int> ints2(20, -1);
  std::vector<double> reals2(20, -1.0);
  int nn2 = 0, ni2 = 0, nr2 = 0;
  recio::rewind(kUnit);
  iored(0, kUnit, units::kListing, nn2, names2.data(), 12, ni2, ints2.data(), 20, nr2, reals2.data(), 20);
  recio::close(kUnit);
  ASSERT_EQ(nn2, 10);
  ASSERT_EQ(ni2, static_cast<int>(ints.size()));
  ASSERT_EQ(nr2, static_cast<int>(reals.size()));
  EXPECT_EQ(std::vector<std::string>(names2.begin(), names2.begin() + nn2), names);
  EXPECT_EQ(std::vector<int>(ints2.begin(), ints2.begin() + ni2), ints);
  EXPECT_EQ(std::vector<double>(reals2.begin(), reals2.begin() + nr2), reals);
}

// An empty array of the ">RED" block writes no record, so the block reads back.
TEST_F(Structured, ReducedBlockWithEmptyArrays) {
  std::string names[1];
  int ints[1] = {0};
  double reals[2] = {2.5, -1.0};
  int nn = 0, ni = 0, nr = 2;
  recio::open(kUnit, "red.dat");
  iored(1, kUnit, units::kListing, nn, names, 1, ni, ints, 1, nr, reals, 2);
  recio::close(kUnit);
  EXPECT_EQ(lines("red.dat"), (std::vector<std::string>{">RED", "       0 Properties", "       0 Properties",
                                                         "       2 Properties", "  2.50000000E+00 -1.00000000E+00 ",
                                                         "<   "}));
  double back[2] = {};
  nn = ni = nr = -1;
  recio::open(kUnit, "red.dat");
  iored(0, kUnit, units::kListing, nn, names, 1, ni, ints, 1, nr, back, 2);
  EXPECT_EQ(nn, 0);
  EXPECT_EQ(ni, 0);
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(back[0], 2.5);
  EXPECT_EQ(back[1], -1.0);
  recio::close(kUnit);
}

// Interpolation at points of known value: a linear and a bilinear function are reproduced
// exactly in every cell; the gradient is the cell's mean, exact for the linear one.
TEST_F(Structured, InterpolationOfKnownFunctions) {
  Work w = refined_table();
  struct Case {
    double x, y;
    int istat;
    double xc, yc;  // centre of the cell that holds the point
  };
  const Case cases[] = {
      {0.3, -0.2, 0, 0.25, -0.5},   // child cell 5 of the split cell
      {0.8, 0.5, 0, 0.75, 0.5},     // child cell 8
      {1.5, 2.0, 1, 1.5, 2.0},      // coarse cell 4, its upper right corner flagged
      {1.0, 0.0, 0, 1.5, 0.0},      // on the boundary between cells 1 and 2: the upper cell
      {2.5, 0.0, 999, 1.5, 0.0},    // beyond the upper x bound: clamped to x = 2
      {-0.1, 3.5, 999, 0.5, 2.0},   // below x and above y
  };
  std::array<double, 2> val{};
  std::array<double, 4> grad{};
  std::array<double, 6> wk{};
  for (const Case& c : cases) {
    const double x[2] = {c.x, c.y};
    int istat = -5;
    intpol(w.iw.data(), w.rw.data(), x, val.data(), grad.data(), 6, wk.data(), istat);
    const double xe = std::clamp(c.x, 0.0, 2.0), ye = std::clamp(c.y, -1.0, 3.0);
    EXPECT_EQ(istat, c.istat) << c.x << " " << c.y;
    EXPECT_NEAR(val[0], f1(xe, ye), 1e-14) << c.x << " " << c.y;
    EXPECT_NEAR(val[1], f2(xe, ye), 1e-14) << c.x << " " << c.y;
    EXPECT_NEAR(grad[0], 2.0, 1e-14);
    EXPECT_NEAR(grad[2], -0.5, 1e-14);
    EXPECT_NEAR(grad[1], c.yc, 1e-14) << c.x << " " << c.y;  // d(xy)/dx over the cell
    EXPECT_NEAR(grad[3], c.xc, 1e-14) << c.x << " " << c.y;
  }

  // The cube: trilinear interpolation of g is exact; the mean gradient of xyz is (yz, xz, xy) at
  // the cell centre.
  Work cube = cube_table();
  std::array<double, 1> v3{};
  std::array<double, 3> g3{};
  std::array<double, 11> wk3{};
  const double pts[][3] = {{0.1, 0.3, -0.9}, {0.75, 1.9, 0.2}, {0.5, 1.0, 0.0}, {0.99, 0.01, 0.5}};
  for (const auto& p : pts) {
    int istat = -5;
    intpol(cube.iw.data(), cube.rw.data(), p, v3.data(), g3.data(), 11, wk3.data(), istat);
    EXPECT_EQ(istat, 0);
    EXPECT_NEAR(v3[0], g(p[0], p[1], p[2]), 1e-14);
    const double xc = p[0] < 0.5 ? 0.25 : 0.75, yc = p[1] < 1.0 ? 0.5 : 1.5, zc = p[2] < 0.0 ? -0.5 : 0.5;
    EXPECT_NEAR(g3[0], 1.0 + yc * zc, 1e-14);
    EXPECT_NEAR(g3[1], 2.0 + xc * zc, 1e-14);
    EXPECT_NEAR(g3[2], 3.0 + xc * yc, 1e-14);
  }
}

// A table whose cells point outside it is never walked: fintab reports it.
TEST_F(Structured, BrokenCellsAreNotWalked) {
  Work w = refined_table();
  TView t = w.view();
  t.child(1) = 7;  // children 7..10, beyond the 8 cells
  std::array<double, 2> val{};
  std::array<double, 4> grad{};
  std::array<double, 4> wk{};
  const double s[2] = {0.1, 0.1};
  int istat = 0;
  fintab(w.iw.data(), w.rw.data(), s, val.data(), grad.data(), wk.data(), istat);
  EXPECT_EQ(istat, -1);
  EXPECT_EQ(val[0], 0.0);
  t.child(1) = 5;
  t.corner(3, 5) = 15;  // a vertex number beyond the table
  fintab(w.iw.data(), w.rw.data(), s, val.data(), grad.data(), wk.data(), istat);
  EXPECT_EQ(istat, -1);
}

TEST_F(Structured, TecplotFile) {
  Work w = refined_table();
  const std::string names[] = {"F1      ", "F2      "};
  tpout(kUnit, w.iw.data(), w.rw.data(), names);
  recio::close(kUnit);
  const auto l = lines("fort.31");
  ASSERT_EQ(l.size(), 4u + 14u + 7u);
  EXPECT_EQ(l[0], "TITLE= \"Intrinsic Low-Dimensional Manifold\"");
  EXPECT_EQ(l[1], "VARIABLES =");
  EXPECT_EQ(l[2], "\"Tabco   \",\"Tabco   \",\"F1      \",\"F2      \"");
  EXPECT_EQ(l[3], "ZONE N=  14, E=   7, ET= QUADRILATERAL, F=FEPOINT");
  // Vertex 6: lattice point (4, 2), x = 2, y = 1.
  EXPECT_EQ(l[4 + 5], " 4.00E+00  2.00E+00  4.50E+00  2.00E+00 ");
  // The split cell is left out; its children follow the coarse cells 2 to 4, corners 1 2 4 3.
  EXPECT_EQ(l[4 + 14], "       2       3       6       5");
  EXPECT_EQ(l[4 + 14 + 3], "       1      10      12      11");

  Work cube = cube_table();
  const std::string gname[] = {"G       "};
  tpout(kUnit + 1, cube.iw.data(), cube.rw.data(), gname);
  recio::close(kUnit + 1);
  const auto c = lines("fort.32");
  ASSERT_EQ(c.size(), 4u + 27u + 8u);
  EXPECT_EQ(c[3], "ZONE N=  27, E=   8, ET= BRICK, F=FEPOINT");
  EXPECT_EQ(c[4 + 27], "       1       2       5       4      10      11      14      13");
}

TEST_F(Structured, MixingCoefficients) {
  using tavrun::bchis;
  using tavrun::bcvb;
  // Set 1: base (0, 0, 2), compositions e1 and e2; set 2: base (0, 0, 1), the same compositions.
  bchis.ncoef = 2;
  const int n = 3;
  const double base1[n] = {0.0, 0.0, 2.0}, base2[n] = {0.0, 0.0, 1.0};
  for (int i = 1; i <= n; ++i) {
    bchis.at(1, 0, i, n) = base1[i - 1];
    bchis.at(2, 0, i, n) = base2[i - 1];
    for (int s = 1; s <= 2; ++s) {
      bchis.at(s, 1, i, n) = i == 1 ? 1.0 : 0.0;
      bchis.at(s, 2, i, n) = i == 2 ? 1.0 : 0.0;
    }
  }
  bcvb(1, 1) = 1.0;
  bcvb(2, 2) = 1.0;

  double comp[n] = {}, coef[2] = {0.25, 0.5};
  chicom(1, n, comp, coef);
  EXPECT_EQ(std::vector<double>(comp, comp + n), (std::vector<double>{0.0, 0.0, 2.0}));
  chicom(2, n, comp, coef);
  EXPECT_EQ(std::vector<double>(comp, comp + n), (std::vector<double>{0.25, 0.5, 0.5}));
  chicom(3, n, comp, coef);
  EXPECT_EQ(std::vector<double>(comp, comp + n), (std::vector<double>{0.25, 0.5, 0.25}));
  double back[2] = {};
  chicom(-2, n, comp, back);
  EXPECT_EQ(back[0], 0.25);
  EXPECT_EQ(back[1], 0.5);

  // State (h, p, composition, one further entry) -> (h, coefficients, entry) and back; the pressure
  // is not part of the reduced form and stays as it is.
  bchis.ifh = 1;
  double psi[6] = {1000.0, 1.0e5, 0.25, 0.5, 0.5, 7.0};
  double red[4] = {};
  cvupd(1, 6, psi, 1, red);
  EXPECT_EQ(std::vector<double>(red, red + 4), (std::vector<double>{1000.0, 0.25, 0.5, 7.0}));
  double psi2[6] = {0.0, 3.0, 0.0, 0.0, 0.0, 0.0};
  cvupd(-1, 6, psi2, 1, red);
  EXPECT_EQ(std::vector<double>(psi2, psi2 + 6), (std::vector<double>{1000.0, 3.0, 0.25, 0.5, 0.5, 7.0}));

  // One coefficient: it is 1, the composition the stored one.
  bchis.ncoef = 1;
  cvupd(1, 6, psi, 1, red);
  EXPECT_EQ(red[1], 1.0);
}

// Messages of the family: each ends the run after its lines on the listing, a table file that
// cannot be read with status 3, a work space too short with status 8.
TEST_F(Structured, Messages) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> expect;  // lines the listing must contain
    int status;                       // a file the table cannot be read from is refused
  };
  const auto table_file = [](const std::function<void(Work&)>& spoil) {
    Work w = refined_table();
    spoil(w);
    recio::open(kUnit, "bad.dat");
    iogr0(1, kUnit, 2, kLiw, w.iw.data(), kLrw, w.rw.data());
    iogr1(1, kUnit, kLiw, w.iw.data(), kLrw, w.rw.data());
    recio::close(kUnit);
  };
  const auto read_back = [] {
    Work r;
    recio::open(kUnit, "bad.dat");
    rildm(kUnit, kLiw, r.iw.data(), kLrw, r.rw.data());
  };
  std::vector<Case> cases;
  cases.push_back({"no >PAR block",
                   [&] {
                     testsupport::spit("bad.dat", "nothing here\n");
                     read_back();
                   },
                   {" Error or end of file during input in RILDM"}, recio::kExitRefused});
  cases.push_back({"dimension above 10",
                   [&] {
                     testsupport::spit("bad.dat", ">PAR\n      11       0       0       1\n");
                     read_back();
                   },
                   {" Dimension of the table (11) exceeds maximum (10", " increase MNDIM in RILDM"}, recio::kExitRefused});
  cases.push_back({"end of file inside >PAR",
                   [&] {
                     testsupport::spit("bad.dat", ">PAR\n       2       4       4       2\n      8\n");
                     read_back();
                   },
                   {" Error or end of file during input in IOGR0"}, recio::kExitRefused});
  cases.push_back({"corner vertex beyond the table", [&] {
                     table_file([](Work& w) { w.view().corner(2, 3) = 99; });
                     read_back();
                   },
                   {"  Cells or vertices of the table do not fit together",
                    " Error or end of file during input in IOGR1"}, recio::kExitRefused});
  cases.push_back({"child cells beyond the table", [&] {
                     table_file([](Work& w) { w.view().child(2) = 6; });
                     read_back();
                   },
                   {" Error or end of file during input in IOGR1"}, recio::kExitRefused});
  cases.push_back({"no >TAB block", [&] {
                     Work w = refined_table();
                     recio::open(kUnit, "bad.dat");
                     iogr0(1, kUnit, 2, kLiw, w.iw.data(), kLrw, w.rw.data());
                     recio::close(kUnit);
                     read_back();
                   },
                   {" Error or end of file during input in IOGR1"}, recio::kExitRefused});
  cases.push_back({"integer workspace too short", [&] {
                     Work w = refined_table();
                     setgri(1, 250, w.iw.data(), kLrw, w.rw.data());
                   },
                   {"  SCHWACHKOPF lig 254 250"}, recio::kExitFault});
  cases.push_back({"real workspace too short", [&] {
                     Work w = refined_table();
                     setgri(1, kLiw, w.iw.data(), 100, w.rw.data());
                   },
                   {"  R  SCHWACHKOPF lrg 106 100"}, recio::kExitFault});
  cases.push_back({"levels out of order", [&] {
                     Work w = refined_table();
                     w.view().ref(2) = 0;
                     setgri(1, kLiw, w.iw.data(), kLrw, w.rw.data());
                   },
                   {"  SCHWACHKOPF axis 2 1 0 -1.0 3.0"}, recio::kExitFault});
  cases.push_back({"interpolation work too short", [&] {
                     Work w = refined_table();
                     double x[2] = {}, val[2], grad[4], wk[5];
                     int istat = 0;
                     intpol(w.iw.data(), w.rw.data(), x, val, grad, 5, wk, istat);
                   },
                   {"  Error in Intpol, real work array too small "}, recio::kExitFault});
  cases.push_back({"more reals than room", [&] {
                     testsupport::spit("red.dat", ">RED\n       0 P\n       0 P\n       3 P\n 1. 2. 3.\n");
                     std::string names[1];
                     int ints[1], nn = 0, ni = 0, nr = 0;
                     double reals[2];
                     recio::open(kUnit, "red.dat");
                     iored(0, kUnit, units::kListing, nn, names, 1, ni, ints, 1, nr, reals, 2);
                   },
                   {"  dimension parameter mldum too small, needed: 3", "  stop in subroutine iored"}, recio::kExitFault});
  cases.push_back({"no >RED block", [&] {
                     testsupport::spit("red.dat", ">TAB\n");
                     std::string names[1];
                     int ints[1], nn = 0, ni = 0, nr = 0;
                     double reals[2];
                     recio::open(kUnit, "red.dat");
                     iored(0, kUnit, units::kListing, nn, names, 1, ni, ints, 1, nr, reals, 2);
                   },
                   {" Error or end of file during input in IORED"}, recio::kExitRefused});
  cases.push_back({"reduced vector longer than 10", [&] {
                     tavrun::bchis.ncoef = 8;
                     tavrun::bchis.ifh = tavrun::bchis.ifp = 1;
                     double psi[12] = {}, red[12] = {};
                     cvupd(1, 12, psi, 1, red);
                   },
                   {"  ERROR IN CVUPD "}, recio::kExitFault});
  int k = 0;
  for (const Case& c : cases) {
    const std::string listing = "listing" + std::to_string(++k) + ".txt";
    recio::open(units::kListing, listing);
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(c.status), "") << c.what;
    recio::close(units::kListing);
    const auto l = lines(listing);
    for (const std::string& e : c.expect)
      EXPECT_NE(std::find(l.begin(), l.end(), e), l.end()) << c.what << ": " << e << "\n" << testsupport::slurp(listing);
  }
}

// The dimension of ">PAR" differs from the caller's: the warning, and the file's table is read.
TEST_F(Structured, DimensionMismatchWarns) {
  Work w = refined_table();
  recio::open(kUnit, "t.dat");
  iogr0(1, kUnit, 2, kLiw, w.iw.data(), kLrw, w.rw.data());
  Work r;
  recio::open(units::kListing, "listing.txt");
  iogr0(0, kUnit, 3, kLiw, r.iw.data(), kLrw, r.rw.data());
  recio::close(units::kListing);
  recio::close(kUnit);
  EXPECT_EQ(lines("listing.txt"), (std::vector<std::string>{"  SCHWACHKOPF "}));
  EXPECT_EQ(r.view().ndim(), 2);
  EXPECT_EQ(r.view().ncell(), 8);
  EXPECT_EQ(r.view().axis(Rw::kUpper, 2), 3.0);
}

}  // namespace
