// The programs end to end on runs with reacting surfaces, photochemical and global reactions:
// the platinum-wall example as its README runs it, the site balance at every step, a heated wire
// with the wall energy balance, photolysis by the light source and a global wall reaction.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(RF_DATA_DIR);
const fs::path kWall = kData.parent_path() / "h2-pt-wall";
const fs::path kFlame = kData.parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
const std::string kNormalEnd = "CONGRATULATIONS: NORMAL END";

// The result table: its column names and its rows (time first).
struct Table : testsupport::ResultTable {
  // The rows of the last output step (the last rows whose time equals the last time).
  std::vector<std::vector<double>> last_step() const {
    std::vector<std::vector<double>> step;
    for (auto it = rows.rbegin(); it != rows.rend() && (*it)[0] == rows.back()[0]; ++it) {
      if (!step.empty() && (*it)[1] >= step.back()[1]) break;  // an earlier output at the same time
      step.push_back(*it);
    }
    return {step.rbegin(), step.rend()};
  }
};

Table read_table(const fs::path& p) {
  Table t;
  static_cast<testsupport::ResultTable&>(t) = testsupport::read_result_table(p);
  return t;
}

// Replaces the line of keyword `key` (the first that begins with it) of a keyword file.
std::string set_line(std::string text, const std::string& key, const std::string& line) {
  const std::regex re("\n" + key + "[^\n]*");
  EXPECT_TRUE(std::regex_search(text, re)) << key;
  return std::regex_replace(text, re, "\n" + line, std::regex_constants::format_first_only);
}

// The values of the surface species `names` in every profile block of a run file.
std::vector<std::vector<double>> coverages(const fs::path& p, const std::vector<std::string>& names) {
  std::vector<std::vector<double>> blocks;
  std::istringstream in(testsupport::slurp(p));
  std::string line;
  std::vector<double> cur;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind(">DATA", 0) == 0) {
      inside = true;
      cur.clear();
    } else if (inside && line.rfind("<    ", 0) == 0) {
      blocks.push_back(cur);
      inside = false;
    } else if (inside) {
      std::string name = line;
      name.erase(name.find_last_not_of(' ') + 1);
      for (const auto& n : names) {
        if (name == n) {
          std::getline(in, line);
          cur.push_back(std::strtod(line.c_str(), nullptr));
        }
      }
    }
  }
  return blocks;
}

// The three numbers after the last listing line that begins with "  <name> " (the wall-point
// and second-point mole fractions and the surface mass rate).
std::vector<double> wall_line(const std::string& listing, const std::string& name) {
  std::string key = "\n  " + name;
  key.resize(12, ' ');
  const std::size_t at = listing.rfind(key);
  if (at == std::string::npos) return {};
  std::istringstream in(listing.substr(at + key.size(), listing.find('\n', at + 1) - at - key.size()));
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

class ReactingRun : public testsupport::InTempDir {
 protected:
  void copy_from(const fs::path& from, const std::vector<std::string>& files) {
    for (const auto& f : files) fs::copy_file(from / f, dir() / f, fs::copy_options::overwrite_existing);
  }
  // The README's steps: the preprocessor, then the solver, in the folder holding the files.
  // `status`: the solver's exit status expected (3 when it refuses the run).
  std::string run(int status = 0) {
    EXPECT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
    const int rc = std::system((kTavrun + " > tavrun.out").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == status) << rc;
    return testsupport::slurp("tavrun.out");
  }
};

const std::vector<std::string> kCoverageNames = {"PT(S)", "H(S)", "O(S)", "OH(S)", "H2O(S)"};

TEST_F(ReactingRun, PlatinumWallExampleRunsFromItsReadme) {
  copy_from(kWall, {"INP", "MEC", "MOLNEW", "THERMO"});
  const std::string listing = run();
  ASSERT_NE(listing.find(kNormalEnd), std::string::npos) << testsupport::slurp("tavinp.out") << listing;
  // Lean hydrogen: the platinum is covered by oxygen, and hydrogen reaches the wall at a small
  // part of its 2 % by volume.
  const auto last = coverages("fort.3", kCoverageNames).back();
  ASSERT_EQ(last.size(), 5u);
  EXPECT_GT(last[2], 0.9);
  const auto h2 = wall_line(listing, "H2"), o2 = wall_line(listing, "O2"), h2o = wall_line(listing, "H2O");
  ASSERT_EQ(h2.size(), 3u);
  ASSERT_EQ(h2o.size(), 3u);
  EXPECT_LT(h2[0], 0.2 * 0.02);
  // Near the steady state the wall turns every H2 into H2O: 2 H2 + O2 -> 2 H2O in moles.
  const double mh2 = 2.01588e-3, mo2 = 3.19988e-2, mh2o = 1.801528e-2;
  EXPECT_LT(h2[2], 0.0);
  EXPECT_NEAR(h2o[2] / mh2o, -h2[2] / mh2, 0.02 * h2o[2] / mh2o);
  EXPECT_NEAR(-o2[2] / mo2, 0.5 * h2o[2] / mh2o, 0.02 * h2o[2] / mh2o);
}

TEST_F(ReactingRun, CoveragesSumToOneAtEveryStep) {
  copy_from(kWall, {"MEC", "MOLNEW", "THERMO"});
  // An output, and so a profile block, after every return of the integrator.
  std::string inp = testsupport::slurp(kWall / "INP");
  inp = set_line(inp, "TE  ", "TE         0.01");
  inp = set_line(inp, "NT  ", "NT           3.\nNmax         1.");
  testsupport::spit("INP", inp);
  const std::string listing = run();
  ASSERT_NE(listing.find(kNormalEnd), std::string::npos) << testsupport::tail(listing, 3000);
  const auto blocks = coverages("fort.3", kCoverageNames);
  ASSERT_GT(blocks.size(), 30u);
  double moved = 0.0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_EQ(blocks[b].size(), 5u) << b;
    double sum = 0.0;
    for (double v : blocks[b]) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-6) << "block " << b;
    moved = std::max(moved, 1.0 - blocks[b][0]);
  }
  EXPECT_GT(moved, 0.5);  // the surface did fill up
}

// A platinum wire of 0.1 mm radius in the same mixture, its temperature an unknown of the wall
// energy balance (heated with 20 kW/m^2); the same on a plane at x = 0 is refused by the
// preprocessor.
TEST_F(ReactingRun, HeatedWireFollowsTheWallEnergyBalance) {
  copy_from(kWall, {"MEC", "MOLNEW", "THERMO"});
  std::string inp = testsupport::slurp(kWall / "INP");
  inp = std::regex_replace(inp, std::regex("T_in    1"), "T_in    5");
  inp = set_line(inp, "POW ", "POW        2.E4");
  inp = set_line(inp, "CWIR", "CWIR      7.E5");
  inp = set_line(inp, "TE  ", "TE         0.02");
  testsupport::spit("INP", inp);
  const int refused = std::system((kTavinp + " > tavinp.out").c_str());
  EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 3) << refused;
  const std::string plane = testsupport::slurp("tavinp.out");
  EXPECT_NE(plane.find("0     ERROR - THE WALL ENERGY BALANCE NEEDS A WALL RADIUS ABOVE 0; INNER RADIUS = 0.0000E+00 "
                       "(OPTION T_inner 5); WHAT TO DO: "),
            std::string::npos)
      << testsupport::tail(plane, 3000);
  EXPECT_NE(plane.find("ABNORMAL END"), std::string::npos);

  inp = set_line(inp, "GE  ", "GE           1.");
  inp = set_line(inp, "RI  ", "RI       1.0E-4");
  inp = set_line(inp, "RO  ", "RO       2.1E-3");
  inp = set_line(inp, "RMAX", "RMAX     1.1E-3");
  testsupport::spit("INP", inp);
  const std::string listing = run();
  ASSERT_NE(listing.find(kNormalEnd), std::string::npos) << testsupport::tail(listing, 3000);
  const Table t = read_table("fort.87");
  const auto step = t.last_step();
  ASSERT_GE(step.size(), 3u);
  const double twire = step[0][t.column("T(K)")];
  // The reaction heat and the heating power outweigh the conduction into the gas.
  EXPECT_GT(twire, 701.0);
  EXPECT_LT(twire, 800.0);
  // The listing's heating rate of the wall at the last output.
  const std::size_t at = listing.rfind("FNT(K/S)");
  ASSERT_NE(at, std::string::npos);
  std::istringstream in(listing.substr(listing.find('\n', at) + 1));
  double qrad = 0.0, fnt = 0.0;
  in >> qrad >> fnt;
  EXPECT_EQ(qrad, 0.0);
  EXPECT_GT(fnt, 0.0);
}

// Air in a slab under uniform light for 1 ms: O2 -> O + O with a = 2e-6 m^3/J. The light intensity
// is the source's power density SE / ((RO - RI) * ST) = 5e5, so k = 1 1/s and at most
// 2 * k * ST * w_O2 * M_O / M_O2 of oxygen atoms by mass are made; their recombination takes a
// little of it back.
TEST_F(ReactingRun, PhotolysisByTheLightSource) {
  copy_from(kFlame, {"MEC", "MOLNEW", "THERMO"});
  std::string mec = testsupport::slurp(kFlame / "MEC");
  mec += "PHOT\n  1\nO2      >O       +O                 2.000E-06\n";
  testsupport::spit("MEC", mec);
  testsupport::spit("INP",
                    "OPTIONS\nPCon    1 Extr    1 Photo   1 Source  6 \nEND\n"
                    "GAS PHASE SPECIES\nH2       O2       H2O      H        O        OH       HO2      \n"
                    "H2O2     AR       N2       \nEND\n"
                    "Left boundary\nP               1.0\nT             300.0\nO2             0.21\n"
                    "N2             0.79\nEND\n"
                    "Right boundary\nP               1.0\nT             300.0\nO2             0.21\n"
                    "N2             0.79\nEND\n"
                    "Conditions\nGE           0.\nNG          11.\nRI           0.\nRO       2.0E-3\nTE       1.0E-3\n"
                    "NT           3.\nSE           1.\nSW       1.0E-3\nST       1.0E-3\nEND\n");
  const std::string listing = run();
  ASSERT_NE(listing.find(kNormalEnd), std::string::npos) << testsupport::tail(listing, 3000);
  const Table t = read_table("fort.87");
  const auto step = t.last_step();
  ASSERT_EQ(step.size(), 11u);
  for (const auto& row : step) {
    const double wo2 = row[t.column("w_O2")], wo = row[t.column("w_O")];
    const double most = 2.0 * 1.0 * 1.0e-3 * wo2 * 0.0159994 / 0.0319988;
    EXPECT_LE(wo, most);
    EXPECT_GT(wo, 0.7 * most);
  }
}

// A global reaction on a wall at 700 K: 2 H2 + O2 -> 2 H2O at the collision rate of hydrogen
// with a reaction probability of 0.1, first order in H2 and of order 0 in O2; the wall takes up
// nearly all the hydrogen that diffuses to it.
TEST_F(ReactingRun, GlobalReactionOnAWall) {
  copy_from(kFlame, {"MOLNEW", "THERMO"});
  std::string mec = testsupport::slurp(kFlame / "MEC");
  mec +=
      "COMP\n   1\n"
      "+ 2.0 H2       1.0 + 1.0 O2       0.0                     1.000E-01\n"
      "+ 2.0 H2O      0.0                                         0.0  0.0\n";
  testsupport::spit("MEC", mec);
  std::string inp = testsupport::slurp(kWall / "INP");
  inp = std::regex_replace(inp, std::regex("w_in    3"), "w_in    2");
  inp = std::regex_replace(inp, std::regex("Surface species\n[^\n]*\nEND\nSURFACE COND\n(.*\n)*?END\n"), "");
  inp = std::regex_replace(inp, std::regex("PT\\(S\\) +1.0\n"), "");
  inp = set_line(inp, "TE  ", "TE         0.02");
  testsupport::spit("INP", inp);
  const std::string listing = run();
  ASSERT_NE(listing.find(kNormalEnd), std::string::npos) << testsupport::slurp("tavinp.out") << listing;
  const Table t = read_table("fort.87");
  const auto step = t.last_step();
  ASSERT_GE(step.size(), 3u);
  const std::size_t h2 = t.column("w_H2"), h2o = t.column("w_H2O");
  EXPECT_LT(step.front()[h2], 0.01 * step.back()[h2]);
  EXPECT_GT(step.front()[h2o], step.back()[h2o]);
}

}  // namespace
