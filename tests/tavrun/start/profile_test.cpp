// Profile search and restart read on run files with stored profile blocks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "reset.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"
#include "start/run_plan.hpp"
#include "start/tqrinp.hpp"
#include "start/tqrinp_checks.hpp"
#include "output/stored_checks.hpp"
#include "output/tqrout.hpp"

namespace {

using namespace tavrun;

constexpr int kNpde = 4;  // r, p, T and one species
// The stored names: of the gas variables, of every droplet variable and of every surface species.
const char* const kNames[kNpde] = {"  r(m)  ", "  p(Pa) ", "  T(K)  ", "H2      "};
const char* const kDrop = "  drop  ";
const char* const kSurf = "PT(S)   ";

// Value k of point i of the block stored for time t (and its derivative); the one species (k = 4)
// is all of the mixture.
double value(double t, int k, int i) { return k == kNpde ? 1.0 : 1000.0 * t + 10.0 * k + 0.01 * i; }
double rate(double t, int k, int i) { return -value(t, k, i); }

// Writes one profile block at time t with ngrid points on unit 3. With npdep > 0 a droplet
// part of ngridp points comes first; nsurf surface entries stand before and after the gas part.
void write_block(double t, int ngrid, bool closed = true, int npdep = 0, int ngridp = 0, int nsurf = 0) {
  recio::write(3, "('>DATA',75X)");
  recio::write(3, "('> TIME (S) ',1PE10.3,4X,1PE25.18)", t, t);
  auto values = [&](int n, double base) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) v.push_back(base + 0.01 * i);
    return v;
  };
  if (npdep > 0) {
    recio::write(3, "('> GRIDS:   ',I10,'> NPDE     ',I10)", ngridp, npdep);
    recio::write(3, "('> PSI      ')");
    recio::write(3, "(1PE25.18,2X,1PE25.18,2X,1PE25.18)", values(ngridp, 0.0));
    for (int k = 1; k <= npdep; ++k) {
      recio::write(3, "(A8)", kDrop);
      // The liquid species (after the eight droplet variables) are all of the liquid.
      recio::write(3, "(5(1PE15.8,1X))", k > 8 ? std::vector<double>(static_cast<std::size_t>(ngridp), 1.0)
                                               : values(ngridp, 500.0 + k));
      recio::write(3, "(5(1PE15.8,1X))", values(ngridp, -500.0 - k));
    }
  }
  recio::write(3, "('> GRIDS:   ',I10,'> NPDE     ',I10)", ngrid, kNpde);
  recio::write(3, "('> PSI      ')");
  recio::write(3, "(1PE25.18,2X,1PE25.18,2X,1PE25.18)", values(ngrid, 100.0));
  auto surface = [&](double base) {
    for (int j = 1; j <= nsurf; ++j) {
      recio::write(3, "(A8)", kSurf);
      recio::write(3, "(5(1PE15.8,1X))", base + j, -(base + j));
    }
  };
  surface(700.0);
  for (int k = 1; k <= kNpde; ++k) {
    std::vector<double> v, d;
    for (int i = 1; i <= ngrid; ++i) {
      v.push_back(value(t, k, i));
      d.push_back(rate(t, k, i));
    }
    recio::write(3, "(A8)", kNames[k - 1]);
    recio::write(3, "(5(1PE15.8,1X))", v);
    recio::write(3, "(5(1PE15.8,1X))", d);
  }
  surface(800.0);
  if (closed) recio::write(3, "('<    ',75X)");
}

class Profiles : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    reset_blocks();
    // The run's names of the variables that write_block stores, and its times 0 .. 1 s.
    locs(Locs::kNpdeg) = 3;
    locs(Locs::kP) = 2;
    locs(Locs::kT) = 3;
    for (int k = 1; k <= 3; ++k) bpsym(k) = kNames[k - 1];
    pub::bnsymb(1) = "H2";
    locsp(Locsp::kNpdegp) = 8;
    for (int k = 1; k <= 8; ++k) bpsym(8 + k) = kDrop;
    pub::bnsymb(pub::Bnsymb::kDroplet) = kDrop;
    for (int j = 0; j < 2; ++j) pub::bnsymb(pub::Bnsymb::kSurface + j) = kSurf;
    btime(Btime::kT0) = 0.0;
    btime(Btime::kTend) = 1.0;
    // The fit of the one species from 20 K to 5000 K: block temperatures (about 30 K) within
    // 10 K .. 10000 K.
    pub::brspec.itemp = 1;
    pub::brspec.rspec[0] = 20.0;
    pub::brspec.rspec[1] = 1000.0;
    pub::brspec.rspec[2] = 5000.0;
    y.assign(2 * MNEQU, 0.0);
    yp.assign(2 * MNEQU, 0.0);
    // The preprocessor section.
    auto base = runtest::base_lines();
    for (const auto& l : base) recio::write_record(3, l);
  }
  void TearDown() override {
    recio::close(3);
    InTempDir::TearDown();
  }
  // posit in mode 1, then the restart read; returns the stored time.
  double restart(int& found, int& ngrid) {
    posit(1, 3, found);
    double t = -1.0;
    if (found == 0) return t;
    recio::open(6, "listing.txt");
    int ngridp = 0;
    tqrin2(kNpde, 0, 0, ngrid, t, 0, ngridp, y, yp, found);
    recio::close(6);
    return t;
  }
  // posit in mode 1, the restart read of a run with npdep droplet variables and the check of
  // its time.
  void read_stored(int npdep) {
    int found = 0;
    int ngrid = 0;
    int ngridp = 0;
    double t = 0.0;
    posit(1, 3, found);
    recio::open(6, "listing.txt");
    tqrin2(kNpde, 0, 0, ngrid, t, npdep, ngridp, y, yp, found);
    if (found == 1) restart_time(t, profile_blocks(3).back());
  }
  // The gas value k of point i as the restart left it.
  double gas(int k, int i) const { return y[static_cast<std::size_t>(locs(12) + (i - 1) * kNpde + k - 2)]; }
  double gasp(int k, int i) const { return yp[static_cast<std::size_t>(locs(12) + (i - 1) * kNpde + k - 2)]; }
  std::vector<double> y, yp;
};

TEST_F(Profiles, LastOfTwoBlocksIsRead) {
  write_block(1.0e-3, 5);
  write_block(2.5e-3, 7);
  recio::rewind(3);
  int found = -1, ngrid = 61;
  double t = restart(found, ngrid);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(t, 2.5e-3);
  EXPECT_EQ(ngrid, 7);
  EXPECT_EQ(locs(11), 1);
  EXPECT_EQ(locs(12), 1);
  EXPECT_EQ(locs(13), 1 + kNpde * 7);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_DOUBLE_EQ(mesh.psi(i), 100.0 + 0.01 * i);
    for (int k = 1; k <= kNpde; ++k) {
      EXPECT_DOUBLE_EQ(gas(k, i), std::stod(recio::fmt("(1PE15.8)", value(2.5e-3, k, i)))) << k << ' ' << i;
      EXPECT_DOUBLE_EQ(gasp(k, i), -gas(k, i));
    }
  }
}

TEST_F(Profiles, WritingAfterTheSearchReplacesTheLastBlock) {
  write_block(1.0e-3, 5);
  write_block(2.5e-3, 7);
  write_block(4.0e-3, 3);
  recio::rewind(3);
  int found = -1, ngrid = 61;
  EXPECT_DOUBLE_EQ(restart(found, ngrid), 4.0e-3);
  // The driver searches again and the next block goes where the restart block stood.
  posit(1, 3, found);
  EXPECT_EQ(found, 1);
  recio::write_record(3, "NEXT");
  recio::close(3);
  auto lines = runtest::lines_of(testsupport::slurp("fort.3"));
  EXPECT_EQ(lines.back(), "NEXT");
  std::size_t blocks = 0;
  for (const auto& l : lines) blocks += l.compare(0, 5, ">DATA") == 0;
  EXPECT_EQ(blocks, 2u);
  EXPECT_EQ(lines[lines.size() - 2].compare(0, 5, "<    "), 0);
}

TEST_F(Profiles, IncompleteLastBlockIsPassedOver) {
  write_block(1.0e-3, 5);
  write_block(2.5e-3, 7);
  write_block(4.0e-3, 6, false);
  recio::rewind(3);
  int found = -1, ngrid = 61;
  EXPECT_DOUBLE_EQ(restart(found, ngrid), 2.5e-3);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(ngrid, 7);
}

TEST_F(Profiles, NoBlockLeavesTheFileAtItsEnd) {
  recio::rewind(3);
  int found = -1;
  posit(1, 3, found);
  EXPECT_EQ(found, 0);
  recio::write_record(3, "APPENDED");
  recio::close(3);
  auto lines = runtest::lines_of(testsupport::slurp("fort.3"));
  EXPECT_EQ(lines.size(), runtest::base_lines().size() + 1);
  EXPECT_EQ(lines[lines.size() - 2], "<   ");
  EXPECT_EQ(lines.back(), "APPENDED");
}

TEST_F(Profiles, SingleIncompleteBlockIsOverwritten) {
  write_block(1.0e-3, 5, false);
  recio::rewind(3);
  int found = -1;
  posit(1, 3, found);
  EXPECT_EQ(found, 0);
  recio::write_record(3, "NEW");
  recio::close(3);
  auto lines = runtest::lines_of(testsupport::slurp("fort.3"));
  EXPECT_EQ(lines.size(), runtest::base_lines().size() + 1);
  EXPECT_EQ(lines.back(), "NEW");
}

TEST_F(Profiles, FirstBlockModeAndTheWalkThroughAllBlocks) {
  write_block(1.0e-3, 5);
  write_block(2.5e-3, 7);
  write_block(4.0e-3, 3);
  int found = -1;
  posit(-1, 3, found);
  EXPECT_EQ(found, 1);
  std::vector<double> times;
  recio::open(6, "listing.txt");
  for (;;) {
    int ngrid = 0, ngridp = 0;
    double t = 0.0;
    tqrin2(kNpde, 0, 0, ngrid, t, 0, ngridp, y, yp, found);
    if (found == 0) break;
    times.push_back(t);
  }
  recio::close(6);
  EXPECT_EQ(times, (std::vector<double>{1.0e-3, 2.5e-3, 4.0e-3}));
  EXPECT_NE(testsupport::slurp("listing.txt").find(" END OF FILE DETECTED DURING INPUT OF PROFILES \n"),
            std::string::npos);
}

// Hundreds of blocks: each found by its record (profile_blocks, position_at), in any order, is the
// block that a read of the file from the start meets in turn; the last is the one posit finds.
TEST_F(Profiles, EachBlockFoundByItsRecordIsTheBlockReadInTurn) {
  constexpr int kBlocks = 300;
  auto points = [](int b) { return 3 + b % 7; };
  for (int b = 0; b < kBlocks; ++b) write_block(1.0e-3 * (b + 1), points(b));
  struct Read {
    double t = 0.0;
    int ngrid = 0;
    std::vector<double> y;
  };
  recio::open(6, "listing.txt");
  auto read_next = [&](int& found) {
    Read r;
    int ngridp = 0;
    tqrin2(kNpde, 0, 0, r.ngrid, r.t, 0, ngridp, y, yp, found);
    r.y.assign(y.begin(), y.begin() + kNpde * r.ngrid);
    return r;
  };
  int found = -1;
  posit(-1, 3, found);
  std::vector<Read> in_turn;
  for (;;) {
    Read r = read_next(found);
    if (found == 0) break;
    in_turn.push_back(r);
  }
  ASSERT_EQ(in_turn.size(), static_cast<std::size_t>(kBlocks));
  const std::vector<long> starts = profile_blocks(3);
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(kBlocks));
  for (int b : {kBlocks - 1, 0, 150, 149, 151, 7, kBlocks - 2}) {
    SCOPED_TRACE(b);
    position_at(3, starts[static_cast<std::size_t>(b)]);
    found = 1;
    const Read r = read_next(found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(r.t, in_turn[static_cast<std::size_t>(b)].t);
    EXPECT_EQ(r.ngrid, points(b));
    EXPECT_EQ(r.y, in_turn[static_cast<std::size_t>(b)].y);
  }
  posit(1, 3, found);
  ASSERT_EQ(found, 1);
  const Read last = read_next(found);
  recio::close(6);
  EXPECT_EQ(last.t, in_turn.back().t);
  EXPECT_EQ(last.y, in_turn.back().y);
}

TEST_F(Profiles, LargerStoredGridReplacesTheInputCount) {
  write_block(1.0e-3, 120);
  recio::rewind(3);
  int found = -1, ngrid = 100;
  restart(found, ngrid);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(ngrid, 120);
  EXPECT_DOUBLE_EQ(gas(3, 120), std::stod(recio::fmt("(1PE15.8)", value(1.0e-3, 3, 120))));
}

TEST_F(Profiles, BlockEndingEarly) {
  write_block(1.0e-3, 5);
  recio::rewind(3);
  int found = -1;
  posit(1, 3, found);
  ASSERT_EQ(found, 1);
  // Cut the file inside the block's values: the search found it, the read runs out.
  recio::close(3);
  auto lines = runtest::lines_of(testsupport::slurp("fort.3"));
  lines.resize(lines.size() - 4);
  testsupport::spit("fort.3", runtest::joined(lines));
  posit(-1, 3, found);
  recio::open(6, "listing.txt");
  int ngrid = 0, ngridp = 0;
  double t = 0.0;
  found = 1;
  tqrin2(kNpde, 0, 0, ngrid, t, 0, ngridp, y, yp, found);
  recio::close(6);
  EXPECT_EQ(found, 0);
  EXPECT_NE(testsupport::slurp("listing.txt").find(" END OF FILE DETECTED DURING INPUT OF PROFILES "),
            std::string::npos);
}

TEST_F(Profiles, DropletAndSurfaceParts) {
  binfo(15) = 3;
  binfo(20) = 3;
  bnreacs(1) = 2;
  bnreacs(2) = 2;
  locsp(3) = 4;
  const int npdep = 9, ngridp = 6;
  write_block(1.0e-3, 5, true, npdep, ngridp, 2);
  recio::rewind(3);
  int found = -1;
  posit(1, 3, found);
  ASSERT_EQ(found, 1);
  int ngrid = 0, gp = 0;
  double t = 0.0;
  recio::open(6, "listing.txt");
  tqrin2(kNpde, 0, 0, ngrid, t, npdep, gp, y, yp, found);
  recio::close(6);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(gp, ngridp);
  EXPECT_EQ(ngrid, 5);
  const int neqp = npdep * ngridp;
  EXPECT_EQ(locs(11), neqp + 1);
  EXPECT_EQ(locs(12), neqp + 3);
  EXPECT_EQ(locs(13), neqp + 3 + kNpde * 5);
  // Droplet variable k of point i at (i-1)*NPDEP + k.
  EXPECT_DOUBLE_EQ(y[static_cast<std::size_t>((3 - 1) * npdep + 7 - 1)], 507.03);
  EXPECT_DOUBLE_EQ(yp[static_cast<std::size_t>((3 - 1) * npdep + 7 - 1)], -506.97);
  for (int i = 1; i <= ngridp; ++i) {
    EXPECT_DOUBLE_EQ(meshp(150 + i), 0.01 * i);
    EXPECT_DOUBLE_EQ(meshp(50 + i), 504.0 + 0.01 * i);
  }
  // Surface entries: value and derivative.
  EXPECT_DOUBLE_EQ(y[static_cast<std::size_t>(locs(11) - 1)], 701.0);
  EXPECT_DOUBLE_EQ(yp[static_cast<std::size_t>(locs(11))], -702.0);
  EXPECT_DOUBLE_EQ(y[static_cast<std::size_t>(locs(13))], 802.0);
  EXPECT_DOUBLE_EQ(gas(2, 5), std::stod(recio::fmt("(1PE15.8)", value(1.0e-3, 2, 5))));
}

TEST_F(Profiles, UniformTemperatureNeedsEqualBoundaryTemperatures) {
  GTEST_FLAG_SET(death_test_style, "fast");
  write_block(1.0e-3, 5);
  binfo(4) = 1;
  boco(3) = 300.0;
  boco(4) = 301.0;
  recio::rewind(3);
  int found = -1, ngrid = 0;
  EXPECT_EXIT(restart(found, ngrid), ::testing::ExitedWithCode(recio::kExitRefused), "");
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_NE(listing.find(" TIB .NE. TOB for homogeneous temperature\n"), std::string::npos);
  EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  boco(4) = 300.0 * (1.0 + 1e-7);
  recio::rewind(3);
  EXPECT_DOUBLE_EQ(restart(found, ngrid), 1.0e-3);
  EXPECT_EQ(found, 1);
}

// A stored block that the run cannot use ends it with a message naming the record: exit status 3.
TEST_F(Profiles, BlocksThatCannotBeUsedAreRefused) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Edits of the text of the stored block.
  auto nan_value = [](std::string& text) {
    const std::size_t at = text.find("  T(K)  \n") + 9;
    text.replace(at, 15, "            NaN");
  };
  auto head = [](int ngrid, int npde) { return recio::fmt("('> GRIDS:   ',I10,'> NPDE     ',I10)", ngrid, npde); };
  auto other_npde = [&](std::string& text) { text.replace(text.find(head(5, kNpde)), 42, head(5, kNpde + 1)); };
  auto largest_count = [&](std::string& text) { text.replace(text.find(head(5, kNpde)), 42, head(INT_MAX, kNpde)); };
  auto time_line = [](double t) { return recio::fmt("('> TIME (S) ',1PE10.3,4X,1PE25.18)", t, t); };
  auto at_time = [&](double t) {
    return [=](std::string& text) { text.replace(text.find(time_line(1.0e-3)), time_line(t).size(), time_line(t)); };
  };
  // Value 1 of gas variable `name` replaced by the field `v`.
  auto first_value = [](const std::string& name, const std::string& v) {
    return [=](std::string& text) { text.replace(text.find("\n" + name + "\n") + 10, 15, v); };
  };
  auto renamed = [](const std::string& from, const std::string& to) {
    return [=](std::string& text) { text.replace(text.find("\n" + from + "\n") + 1, from.size(), to); };
  };
  // Records of the block: its time line, the name line of the gas variable k (5 points: 2 grid records).
  const long base = static_cast<long>(runtest::base_lines().size());
  const long time_record = base + 2;
  auto name_record = [&](int k) { return base + 6 + 3 * (k - 1) + 1; };
  struct Case {
    const char* what;
    double t;
    int ngrid, npdep, ngridp;
    std::function<void(std::string&)> edit;
    std::string message;
    long record = 0;  // the record named, when checked
  };
  const std::vector<Case> cases = {
      {"two grid points", 1.0e-3, 2, 0, 0, {}, "NGRID =          2 BELOW  3"},
      {"one grid point", 1.0e-3, 1, 0, 0, {}, "NGRID =          1 BELOW  3"},
      {"no grid point", 1.0e-3, 0, 0, 0, {}, "NGRID =          0 BELOW  3"},
      {"one droplet grid point", 1.0e-3, 5, 2, 1, {}, "NGRIDP =          1 BELOW  2"},
      {"time NaN", nan, 5, 0, 0, {}, "TIME =        NaN IS NOT A FINITE NUMBER"},
      {"time Inf", inf, 5, 0, 0, {}, "TIME =   Infinity IS NOT A FINITE NUMBER"},
      {"a value NaN", 1.0e-3, 5, 0, 0, nan_value, "T(K) AT POINT    1 =        NaN IS NOT A FINITE NUMBER"},
      {"another variable count", 1.0e-3, 5, 0, 0, other_npde, "NPDE =          5, THIS RUN HAS          4"},
      {"enthalpy for T", 1.0e-3, 5, 0, 0, renamed("  T(K)  ", " H(J/kg)"), "GAS VARIABLE   3 IS H(J/kg), THIS RUN HAS T(K)",
       name_record(3)},
      {"another species", 1.0e-3, 5, 0, 0, renamed("H2      ", "O2      "), "GAS VARIABLE   4 IS O2, THIS RUN HAS H2"},
      {"another layout", 1.0e-3, 5, 0, 0, renamed("  p(Pa) ", " rho*v  "), "GAS VARIABLE   2 IS rho*v, THIS RUN HAS p(Pa)"},
      {"another droplet variable", 1.0e-3, 5, 9, 3, renamed("  drop  ", "  T(K)  "),
       "DROPLET VARIABLE   1 IS T(K), THIS RUN HAS drop"},
      {"grid above the room", 1.0e-3, MNGRI + 1, 0, 0, {}, "NGRID =        302 ABOVE THE ROOM OF THE RUN,        301"},
      {"largest grid count", 1.0e-3, 5, 0, 0, largest_count, "NGRID = 2147483647 ABOVE THE ROOM OF THE RUN,        301"},
      {"droplet grid above the room", 1.0e-3, 5, 9, MNGRIP + 1, {},
       "NGRIDP =         51 ABOVE THE ROOM OF THE RUN,         50"},
      {"time beyond |TEND|", 2.0, 5, 0, 0, {}, "TIME = 2.0000E+00 OUTSIDE T0 = 0.0000E+00 .. |TEND| = 1.0000E+00",
       time_record},
      {"time 1E+30", 1.0e-3, 5, 0, 0, at_time(1.0e30),
       "TIME = 1.0000E+30 OUTSIDE T0 = 0.0000E+00 .. |TEND| = 1.0000E+00"},
      {"temperature 1E-10 K", 1.0e-3, 5, 0, 0, first_value("  T(K)  ", " 1.00000000E-10"),
       "T(K) AT POINT    1 = 1.0000E-10 outside 1.0000E+01 .. 1.0000E+04 K, the range of the thermodynamic data"},
      {"temperature 1E+6 K", 1.0e-3, 5, 0, 0, first_value("  T(K)  ", " 1.00000000E+06"),
       "T(K) AT POINT    1 = 1.0000E+06 outside 1.0000E+01 .. 1.0000E+04 K, the range of the thermodynamic data"},
      {"pressure 0", 1.0e-3, 5, 0, 0, first_value("  p(Pa) ", " 0.00000000E+00"),
       "p(Pa) AT POINT    1 = 0.0000E+00 not above 0"},
      {"pressure 1E+9 Pa", 1.0e-3, 5, 0, 0, first_value("  p(Pa) ", " 1.00000000E+09"),
       "p(Pa) AT POINT    1 = 1.0000E+09 above 1.0000E+08 Pa"},
      {"time before T0", -1.0e-3, 5, 0, 0, {}, "TIME =-1.0000E-03 OUTSIDE T0 = 0.0000E+00 .. |TEND| = 1.0000E+00"},
      // The mass fractions within 0 .. 1 and their sum 1, up to the round-off; the record named is
      // the one that holds the value.
      {"mass fraction 2", 1.0e-3, 5, 0, 0, first_value("H2      ", " 2.00000000E+00"),
       "H2 AT POINT    1 = 2.0000E+00 outside 0 .. 1 (a mass fraction, within a round-off of 1.0E-02)",
       name_record(4) + 1},
      {"mass fraction -0.5", 1.0e-3, 5, 0, 0, first_value("H2      ", "-5.00000000E-01"),
       "H2 AT POINT    1 =-5.0000E-01 outside 0 .. 1 (a mass fraction, within a round-off of 1.0E-02)",
       name_record(4) + 1},
      {"mass fraction 1E+308", 1.0e-3, 5, 0, 0, first_value("H2      ", " 1.0000000E+308"),
       "H2 AT POINT    1 = 1.0000+308 outside 0 .. 1 (a mass fraction, within a round-off of 1.0E-02)"},
      {"sum of the mass fractions 0.98", 1.0e-3, 5, 0, 0, first_value("H2      ", " 9.80000000E-01"),
       "SUM OF THE MASS FRACTIONS AT POINT    1 = 9.8000E-01 not 1 within a round-off of 1.0E-02",
       name_record(4) + 1},
      {"a derivative NaN", 1.0e-3, 5, 0, 0,
       [](std::string& text) { text.replace(text.find("\nH2      \n") + 10 + 81, 15, "            NaN"); },
       "H2 DERIVATIVE AT POINT    1 =        NaN IS NOT A FINITE NUMBER", name_record(4) + 2},
      {"a field that is no number", 1.0e-3, 5, 0, 0, first_value("  T(K)  ", "            abc"),
       "NOT READ AS THE NUMBERS OF ITS FORMAT: \"            abc", name_record(3) + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recio::close(3);
    std::remove("fort.3");
    for (const auto& l : runtest::base_lines()) recio::write_record(3, l);
    write_block(c.t, c.ngrid, true, c.npdep, c.ngridp);
    recio::close(3);
    if (c.edit) {
      std::string text = testsupport::slurp("fort.3");
      c.edit(text);
      testsupport::spit("fort.3", text);
    }
    std::remove("listing.txt");
    EXPECT_EXIT(
        {
          read_stored(c.npdep);
          recio::stop(recio::kExitNormal);
        },
        ::testing::ExitedWithCode(recio::kExitRefused), "");
    const std::string listing = testsupport::slurp("listing.txt");
    const bool whole = c.message.back() != '"' && c.message.find('"') == std::string::npos;
    EXPECT_NE(listing.find(" OF fort.3: " + c.message + (whole ? "\n" : "")), std::string::npos) << listing;
    if (c.record > 0) {
      EXPECT_NE(listing.find(recio::fmt("(' RECORD',I8,' OF fort.3')", c.record)), std::string::npos);
    }
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos) << listing;
  }
}

// A block as the run holds it, with one value planted that its restart refuses: the check at the
// write (block_fault) and the restart that reads the block written by tqrous name the same record
// with the same message; the block without the planted value is taken by both.
TEST_F(Profiles, TheWriteRefusesWhatTheReadRefusesAtTheSameRecord) {
  GTEST_FLAG_SET(death_test_style, "fast");
  constexpr int kPoints = 7;
  constexpr double kTime = 1.0e-3;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  using Values = std::vector<double>;
  // Value k of point i (from 1) of the values v (point-major) set to x.
  const auto at = [](Values& v, int k, int i, double x) { v[static_cast<std::size_t>((i - 1) * kNpde + k - 1)] = x; };
  struct Case {
    const char* what;
    std::function<void(Values& v, Values& d)> plant;
    const char* message;  // the start of the message
  };
  const std::vector<Case> cases = {
      {"nothing planted", {}, ""},
      {"grid values out of order", [](Values&, Values&) { mesh.psi(6) = mesh.psi(5); }, "GRID AT POINT    6 ="},
      {"a grid value NaN", [](Values&, Values&) { mesh.psi(2) = std::numeric_limits<double>::quiet_NaN(); },
       "GRID AT POINT    2 =        NaN"},
      {"a derivative NaN", [&](Values&, Values& d) { at(d, 3, 7, nan); }, "T(K) DERIVATIVE AT POINT    7 ="},
      {"a value Inf", [&](Values& v, Values&) { at(v, 1, 6, inf); }, "r(m) AT POINT    6 =   Infinity"},
      {"a temperature 1E+6 K", [&](Values& v, Values&) { at(v, 3, 4, 1.0e6); }, "T(K) AT POINT    4 = 1.0000E+06"},
      {"a pressure 0", [&](Values& v, Values&) { at(v, 2, 3, 0.0); }, "p(Pa) AT POINT    3 = 0.0000E+00"},
      {"a mass fraction 2", [&](Values& v, Values&) { at(v, 4, 7, 2.0); }, "H2 AT POINT    7 = 2.0000E+00"},
      {"a sum of the mass fractions 0.98", [&](Values& v, Values&) { at(v, 4, 6, 0.98); },
       "SUM OF THE MASS FRACTIONS AT POINT    6 = 9.8000E-01"},
  };
  const long base = static_cast<long>(runtest::base_lines().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Values v, d;
    for (int i = 1; i <= kPoints; ++i) {
      mesh.psi(i) = 100.0 + 0.01 * i;
      for (int k = 1; k <= kNpde; ++k) {
        v.push_back(value(kTime, k, i));
        d.push_back(rate(kTime, k, i));
      }
    }
    if (c.plant) c.plant(v, d);
    const BlockFault f = block_fault(runcheck::gas_fits(1), kNpde, kPoints, kTime, v.data(), d.data(), nullptr,
                                     nullptr, nullptr, nullptr, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(f.fault.what.substr(0, std::string(c.message).size()), c.message) << f.fault.what;
    recio::close(3);
    std::remove("fort.3");
    for (const auto& l : runtest::base_lines()) recio::write_record(3, l);
    tqrous(kNpde, 1, kPoints, kTime, 3, v.data(), d.data(), nullptr, nullptr, nullptr, nullptr, 0, 0, 1, nullptr,
           nullptr);
    recio::close(3);
    std::remove("listing.txt");
    EXPECT_EXIT(
        {
          read_stored(0);
          recio::stop(recio::kExitNormal);
        },
        ::testing::ExitedWithCode(f.fault ? recio::kExitRefused : recio::kExitNormal), "");
    const std::string listing = testsupport::slurp("listing.txt");
    if (f.fault)
      EXPECT_NE(listing.find(recio::fmt("(' STORED PROFILE, RECORD',I8,' OF fort.3: ',A)", base + f.record,
                                        f.fault.what) +
                             "\n"),
                std::string::npos)
          << listing;
    else
      EXPECT_EQ(listing.find("STORED PROFILE"), std::string::npos) << listing;
  }
}

// A run of GridKeep 2 with a ReGrid stores the blocks of its settle rounds past |TEND|: at most 8
// rounds of a quarter of |TEND| (a run starts at 0 or later). Their restart is taken up to 3 |TEND|
// (the sums of the rounds' spans a rounding unit beyond it too); past that, and past |TEND| without
// the rounds, the block is refused.
TEST_F(Profiles, BlocksOfTheSettleRoundsRestart) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    int keep, regrid;
    double t;
    std::string message;  // "" for a block taken
  };
  const std::string beyond = "TIME = 1.6000E+00 OUTSIDE T0 = 0.0000E+00 .. |TEND| = 1.0000E+00";
  const std::vector<Case> cases = {
      {"within a round", 2, 1, 1.6, ""},
      {"the last round's end", 2, 3, std::nextafter(3.0, 4.0), ""},
      {"past the rounds", 2, 4, 3.5,
       "TIME = 3.5000E+00 OUTSIDE T0 = 0.0000E+00 .. 3.0000E+00, |TEND| = 1.0000E+00 AND THE ROUNDS OF GridKeep 2"},
      {"GridKeep 2 without ReGrid", 2, 0, 1.6, beyond},
      {"GridKeep 1", 1, 1, 1.6, beyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recio::close(3);
    std::remove("fort.3");
    for (const auto& l : runtest::base_lines()) recio::write_record(3, l);
    write_block(c.t, 5);
    recio::close(3);
    std::remove("listing.txt");
    binfo(Binfo::kGridKeep) = c.keep;
    binfo(Binfo::kRegrid) = c.regrid;
    run_plan() = plan_run(binfo, boco, bint, bgrid);
    EXPECT_EXIT(
        {
          read_stored(0);
          recio::stop(recio::kExitNormal);
        },
        ::testing::ExitedWithCode(c.message.empty() ? 0 : 3), "");
    const std::string listing = testsupport::slurp("listing.txt");
    if (c.message.empty()) EXPECT_EQ(listing.find("OUTSIDE"), std::string::npos) << listing;
    else EXPECT_NE(listing.find(" OF fort.3: " + c.message + "\n"), std::string::npos) << listing;
  }
}

// In a run of the enthalpy form the block's third variable is H: negative values are no
// temperatures below the data.
TEST_F(Profiles, EnthalpyFormReadsNegativeEnthalpies) {
  binfo(Binfo::kEnergy) = 2;
  plan_testing::replan();
  bpsym(3) = " H(J/kg)";
  write_block(1.0e-3, 5);
  recio::close(3);
  std::string text = testsupport::slurp("fort.3");
  text.replace(text.find("\n  T(K)  \n"), 10, "\n H(J/kg)\n");
  text.replace(text.find("\n H(J/kg)\n") + 10, 15, "-2.50000000E+06");
  testsupport::spit("fort.3", text);
  int found = -1, ngrid = 0;
  EXPECT_DOUBLE_EQ(restart(found, ngrid), 1.0e-3);
  EXPECT_EQ(found, 1);
  EXPECT_DOUBLE_EQ(gas(3, 1), -2.5e6);
}

TEST_F(Profiles, MessagesOnlyWithTheEchoFlag) {
  GTEST_FLAG_SET(death_test_style, "fast");
  recio::rewind(3);
  btest(9) = 1;
  int found = -1;
  EXPECT_EXIT(
      {
        posit(1, 3, found);
        recio::stop(recio::kExitNormal);
      },
      ::testing::ExitedWithCode(0), "END OF FILE ENCOUNTERED DURING SEARCH FOR \">DAT\", POSITION : END OF FILE");
  EXPECT_EXIT(
      {
        posit(-1, 3, found);
        recio::stop(recio::kExitNormal);
      },
      ::testing::ExitedWithCode(0), "STRING \">DAT\" NOT FOUND, POSITIONED TO THE END");
}

}  // namespace
