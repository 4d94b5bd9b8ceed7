// The restart block: what it holds and where each value comes from (gas, surfaces on both sides,
// behind a droplet interior), and its replacement, which leaves the previous block whole when the
// program is killed while writing or the disk refuses the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outcase.hpp"
#include "output/stopro.hpp"

namespace {

using namespace outcase;

using RestartBlock = InCase;

// The block as the reader of a profile block sees it: the header, then (per side, when present)
// the surface species as name and value pair, then per variable its name, values and derivatives.
struct Named {
  std::string name;
  std::vector<double> v, d;
};
struct Parsed {
  std::vector<std::string> lines;
  double time = 0.0;
  int ngrid = 0, npde = 0;
  std::vector<double> psi;
  std::vector<Named> inner, outer, gas;
  bool complete = false;
};

std::vector<double> numbers(const std::vector<std::string>& l, std::size_t& at, int n, int per_line, int width) {
  std::vector<double> v;
  while (static_cast<int>(v.size()) < n && at < l.size()) {
    const std::string& s = l[at++];
    for (int k = 0; k < per_line && static_cast<int>(v.size()) < n; ++k)
      v.push_back(std::strtod(s.substr(static_cast<std::size_t>(k * width), static_cast<std::size_t>(width)).c_str(),
                              nullptr));
  }
  return v;
}

std::string name_of(const std::string& line) {
  std::string n = line.substr(0, 8);
  n.erase(n.find_last_not_of(' ') + 1);
  n.erase(0, n.find_first_not_of(' '));
  return n;
}

// Reads "fort.29" with nsi inner and nso outer surface species.
Parsed parse(int nsi, int nso) {
  Parsed p;
  p.lines = lines("fort.29");
  const auto& l = p.lines;
  if (l.size() < 5 || l[0] != ">DATA" + std::string(75, ' ')) return p;
  p.time = std::strtod(l[1].substr(25).c_str(), nullptr);
  p.ngrid = std::stoi(l[2].substr(12, 10));
  p.npde = std::stoi(l[2].substr(32, 10));
  std::size_t at = 4;
  p.psi = numbers(l, at, p.ngrid, 3, 27);
  auto surface = [&](std::vector<Named>& side, int n) {
    for (int i = 0; i < n && at + 1 < l.size(); ++i) {
      Named s{name_of(l[at++]), {}, {}};
      const auto pair = numbers(l, at, 2, 2, 16);
      s.v = {pair[0]};
      s.d = {pair[1]};
      side.push_back(s);
    }
  };
  surface(p.inner, nsi);
  surface(p.outer, nso);
  for (int k = 0; k < p.npde && at < l.size(); ++k) {
    Named g{name_of(l[at++]), {}, {}};
    g.v = numbers(l, at, p.ngrid, 5, 16);
    g.d = numbers(l, at, p.ngrid, 5, 16);
    p.gas.push_back(g);
  }
  p.complete = at + 1 == l.size() && l[at] == "<" + std::string(79, ' ');
  return p;
}

// The case's state with value n + 0.5 at position n of the solution vector and derivative -n/8,
// so that every number of the block tells the position it was taken from.
void number_positions(Case& c) {
  for (std::size_t n = 0; n < c.y.size(); ++n) {
    c.y[n] = static_cast<double>(n + 1) + 0.5;
    c.yp[n] = -static_cast<double>(n + 1) / 8.0;
  }
}

void write(const Case& c, double t, int nsspec) {
  stopro(c.npde, kNspec, nsspec, kNgrid, t, c.y.data(), c.yp.data());
}

// Per configuration: the gas values of every point, the surface species of both sides from
// their own blocks, and nothing of the droplet interior.
TEST_F(RestartBlock, EveryValueComesFromItsPosition) {
  struct Row {
    const char* what;
    int flow, nsi, nso, ngridp;
  };
  const Row rows[] = {
      {"flat flame", pub::flow::kFlatFlame, 0, 0, 0},
      {"surfaces on both sides", pub::flow::kFlatFlame, 3, 3, 0},
      {"surface on the outer side", pub::flow::kFlatFlame, 0, 3, 0},
      {"surface on the inner side", pub::flow::kFlatFlame, 3, 0, 0},
      {"droplet", pub::flow::kDroplet, 0, 0, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Case c = setup(r.flow, 0, r.nsi, r.nso, r.ngridp);
    number_positions(c);
    const int nsspec = std::max(r.nsi, r.nso);
    write(c, 0.25, nsspec);
    const Parsed p = parse(r.nsi, r.nso);
    ASSERT_TRUE(p.complete) << testsupport::slurp("fort.29");
    EXPECT_EQ(p.lines[1], "> TIME (S)  2.500E-01     2.500000000000000000E-01");
    EXPECT_EQ(p.time, 0.25);
    EXPECT_EQ(p.ngrid, kNgrid);
    EXPECT_EQ(p.npde, c.npde);
    EXPECT_EQ(p.psi, std::vector<double>(kPsi.begin(), kPsi.end()));
    const char* surface[] = {"PT(S)", "H(S)", "O(S)"};
    auto expect_side = [&](const std::vector<Named>& side, int n, int start, const char* which) {
      ASSERT_EQ(static_cast<int>(side.size()), n) << which;
      for (int i = 1; i <= n; ++i) {
        const Named& s = side[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(s.name, surface[i - 1]) << which;
        EXPECT_EQ(s.v[0], start + i - 1 + 0.5) << which << " species " << i;
        EXPECT_EQ(s.d[0], -(start + i - 1) / 8.0) << which << " species " << i;
      }
    };
    expect_side(p.inner, r.nsi, locs(Locs::kInnerSurf), "inner");
    expect_side(p.outer, r.nso, locs(Locs::kOuterSurf), "outer");
    ASSERT_EQ(static_cast<int>(p.gas.size()), c.npde);
    const char* species[] = {"H2", "O2", "H2O"};
    for (int k = 1; k <= c.npde; ++k) {
      const Named& g = p.gas[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(g.name, k <= c.npdeg ? name_of(bpsym(k)) : species[k - c.npdeg - 1]);
      for (int j = 1; j <= kNgrid; ++j) {
        const int at = locs(Locs::kGas) + (j - 1) * c.npde + k - 1;
        EXPECT_EQ(g.v[static_cast<std::size_t>(j - 1)], at + 0.5) << g.name << " at point " << j;
        EXPECT_EQ(g.d[static_cast<std::size_t>(j - 1)], -at / 8.0) << g.name << " at point " << j;
      }
    }
    if (r.ngridp > 0) {
      EXPECT_GT(locs(Locs::kGas), c.npdep * r.ngridp);  // the interior lies before
    }
  }
}

// Records of a grid of seven points: the coordinates three to a line, the values five to a line.
TEST_F(RestartBlock, RecordsOfSevenPoints) {
  Case c = setup(pub::flow::kFlatFlame, 0, 3, 0);
  std::vector<double> y(static_cast<std::size_t>(3 + 7 * c.npde), 0.25), yp(y.size(), -0.25);
  for (int k = 6; k <= 7; ++k) mesh.psi(k) = 0.25 * (k - 1);
  stopro(c.npde, kNspec, 3, 7, 1.0, y.data(), yp.data());
  const auto l = lines("fort.29");
  ASSERT_EQ(l.size(), 4u + 3u + 3u * 2u + static_cast<std::size_t>(c.npde) * 5u + 1u);
  EXPECT_EQ(l[2], "> GRIDS:            7> NPDE              7");
  EXPECT_EQ(l[3], "> PSI      ");
  EXPECT_EQ(l[4], " 0.000000000000000000E+00   2.500000000000000000E-01   5.000000000000000000E-01");
  EXPECT_EQ(l[6], " 1.500000000000000000E+00  ");
  EXPECT_EQ(l[7], "PT(S)   ");
  EXPECT_EQ(l[8], " 2.50000000E-01 -2.50000000E-01 ");
  EXPECT_EQ(l[13], "  r(m)  ");
  EXPECT_EQ(l[14], " 2.50000000E-01  2.50000000E-01  2.50000000E-01  2.50000000E-01  2.50000000E-01 ");
  EXPECT_EQ(l[15], " 2.50000000E-01  2.50000000E-01 ");
  EXPECT_EQ(l[16], "-2.50000000E-01 -2.50000000E-01 -2.50000000E-01 -2.50000000E-01 -2.50000000E-01 ");
  EXPECT_EQ(l.back(), "<" + std::string(79, ' '));
}

TEST_F(RestartBlock, HoldsOnlyTheLastState) {
  Case c = setup(pub::flow::kFlatFlame, 0, 3, 3);
  write(c, 1.0e-3, 3);
  const std::string first = testsupport::slurp("fort.29");
  number_positions(c);
  write(c, 2.0e-3, 3);
  const std::string second = testsupport::slurp("fort.29");
  EXPECT_NE(second, first);
  std::filesystem::remove("fort.29");
  write(c, 2.0e-3, 3);
  EXPECT_EQ(testsupport::slurp("fort.29"), second);
  EXPECT_EQ(second.find(">DATA"), second.rfind(">DATA"));
  EXPECT_FALSE(std::filesystem::exists("fort.29.new"));
}

// A program that may write files of `limit` bytes at most: killed by SIGXFSZ at the write that
// goes beyond, or, with the signal ignored, the write fails as on a full disk.
void limit_file_size(std::size_t limit, bool kill) {
  if (!kill) signal(SIGXFSZ, SIG_IGN);
  rlimit rl{};
  rl.rlim_cur = rl.rlim_max = limit;
  if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(99);
}

class RestartReplacement : public InCase {
 protected:
  void SetUp() override {
    InCase::SetUp();
    GTEST_FLAG_SET(death_test_style, "fast");
    c = setup(pub::flow::kFlatFlame, 0, 3, 3);
    write(c, 1.0e-3, 3);
    recio::close(units::kListing);
    before = testsupport::slurp("fort.29");
    ASSERT_GT(before.size(), 1000u);
    number_positions(c);  // the next state: a block of the same size
  }
  Case c;
  std::string before;
};

TEST_F(RestartReplacement, KilledWhileWritingLeavesThePreviousBlock) {
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        limit_file_size(before.size() / 2, true);
        write(c, 2.0e-3, 3);
        _exit(42);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_TRUE(testsupport::slurp("fort.29") == before) << "the previous block was damaged:\n"
                                                      << testsupport::slurp("fort.29");
}

TEST_F(RestartReplacement, FullDiskLeavesThePreviousBlockAndEndsTheRun) {
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        limit_file_size(before.size() / 2, false);
        write(c, 2.0e-3, 3);
        _exit(42);  // the run went on as if the block had been written
      },
      ::testing::ExitedWithCode(recio::kExitWriteFailed), "");
  EXPECT_TRUE(testsupport::slurp("fort.29") == before) << "the previous block was damaged:\n"
                                                      << testsupport::slurp("fort.29");
  EXPECT_FALSE(std::filesystem::exists("fort.29.new"));
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_NE(listing.find("THE RESTART BLOCK CANNOT BE WRITTEN: fort.29"), std::string::npos) << listing;
}

}  // namespace
