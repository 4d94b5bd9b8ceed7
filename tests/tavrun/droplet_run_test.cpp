// Droplet runs of the methanol example: its burning-rate constant on a coarse grid, the switch-off
// of the droplet interior with a stand-in integrator, a short run with the smallest interior grid,
// and the refused temperature option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "blocks/blocks.hpp"
#include "driver.hpp"
#include "integrators/exint.hpp"
#include "physchem/runfile.hpp"
#include "profile_block.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "methanol-droplet";

// The example's keyword file with its option cards and conditions changed.
std::string example_inp(const std::string& options, const std::map<std::string, std::string>& conditions,
                        const std::string& nrgp = "10") {
  std::string inp = testsupport::slurp(kExample / "INP");
  inp = std::regex_replace(inp, std::regex("OPTIONS\n[\\s\\S]*?\nEND\n"), "OPTIONS\n" + options + "\nEND\n");
  for (const auto& [key, value] : conditions) {
    std::string field = key;
    field.resize(5, ' ');
    inp = std::regex_replace(inp, std::regex("\n" + key + " +[^\n]*"),
                             "\n" + field + std::string(10 - value.size(), ' ') + value);
  }
  inp = std::regex_replace(inp, std::regex("NRGP +[0-9]+"), "NRGP " + std::string(6 - nrgp.size(), ' ') + nrgp);
  return inp;
}

// The example's options without regridding (seven fields to a card).
const std::string kOptions = "Impuls -5 Inner   1 T_in    4 T_out   1 w_out   1 PCon    1 Extr    1 \nStore   1 ";

// The rows of "fort.87" split as the front end splits them: a new step where the second cell
// drops.
struct Table {
  std::size_t heading = 0;
  std::vector<std::vector<std::vector<double>>> steps;
  std::vector<std::size_t> lengths;
};

Table read_table(const fs::path& p) {
  Table t;
  std::istringstream in(testsupport::slurp(p));
  std::string line;
  std::getline(in, line);
  t.heading = line.size();
  double last = 0.0;
  while (std::getline(in, line)) {
    t.lengths.push_back(line.size());
    std::vector<double> v;
    for (std::size_t k = 0; k + 17 <= line.size(); k += 17)
      v.push_back(std::strtod(line.substr(k, 17).c_str(), nullptr));
    if (v.size() < 2) continue;
    if (t.steps.empty() || static_cast<float>(v[1]) < static_cast<float>(last)) t.steps.emplace_back();
    last = v[1];
    t.steps.back().push_back(v);
  }
  return t;
}

// The profile blocks of the run file: per block the NPDE of each grid head and, for the gas
// part, each variable's value lines by name.
struct Block {
  std::vector<int> npde;
  std::map<std::string, std::vector<std::string>> gas;
};

std::vector<Block> blocks(const fs::path& p) {
  std::vector<Block> out;
  std::istringstream in(testsupport::slurp(p));
  std::string line, name;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind(">DATA", 0) == 0) {
      out.emplace_back();
      inside = true;
      name.clear();
      continue;
    }
    if (!inside) continue;
    if (line.rfind("<", 0) == 0) {
      inside = false;
      continue;
    }
    if (line.rfind("> GRIDS:", 0) == 0) {
      out.back().npde.push_back(std::stoi(line.substr(32, 10)));
      out.back().gas.clear();
      name.clear();
      continue;
    }
    if (line.rfind(">", 0) == 0) continue;
    if (line.size() <= 8) {
      name = line;
      continue;
    }
    if (!name.empty()) out.back().gas[name].push_back(line);
  }
  return out;
}

// The example's own options (regridding after every step).
const std::string kExampleOptions =
    "Impuls -5 Inner   1 T_in    4 T_out   1 w_out   1 ReGrid  1 PCon    1 \nExtr    1 Store   1 ";

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class DropletRun : public testsupport::InTempDir {
 protected:
  void prepare(const std::string& inp) {
    for (const char* f : {"MEC", "MOLNEW", "THERMO", "THERMLIQ"})
      fs::copy_file(kExample / f, dir() / f, fs::copy_options::overwrite_existing);
    testsupport::spit(dir() / "INP", inp);
    const std::string prep = std::string(RF_BIN_DIR) + "/tavinp/tavinp > tavinp.out";
    ASSERT_EQ(std::system(prep.c_str()), 0);
  }
  // Runs the solver, which must end with exit status `status`; returns its listing.
  std::string run_program(int status = 0) {
    const std::string cmd = std::string(RF_BIN_DIR) + "/tavrun/tavrun > listing.txt";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == status) << rc;
    return testsupport::slurp(dir() / "listing.txt");
  }
};

// The example on 25 gas points to 50 ms: the burning-rate constant that the example's summary
// script fits to d^2(t) over the burning phase from 20 ms on, against the example's 1.28 mm^2/s
// (this grid gives 1.34). The restart block after the run holds the gas state of the last output
// block, which follows the droplet interior there.
TEST_F(DropletRun, BurningRateConstantOfTheExample) {
  prepare(example_inp(kExampleOptions, {{"NG", "25."}, {"TE", "-5.0E-2"}, {"NT", "11."}}));
  const std::string l = run_program();
  ASSERT_EQ(count(l, "CONGRATULATIONS: NORMAL END"), 1) << testsupport::tail(l, 3000);
  const fs::path script = kExample.parent_path().parent_path() / "scripts" / "droplet-summary.awk";
  ASSERT_EQ(std::system(("awk -f " + script.string() + " fort.77 fort.87 > summary.txt").c_str()), 0);
  const std::string summary = testsupport::slurp(dir() / "summary.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(summary, m, std::regex("burning-rate constant K = ([0-9.]+) mm\\^2/s"))) << summary;
  EXPECT_NEAR(std::stod(m[1]), 1.28, 0.06 * 1.28) << summary;

  const auto restart = runtest::gas_records(runtest::last_block(testsupport::slurp(dir() / "fort.29")));
  const auto stored = runtest::gas_records(runtest::last_block(testsupport::slurp(dir() / "fort.3")));
  ASSERT_EQ(restart.size(), stored.size());
  EXPECT_GT(restart.size(), 20u);
  for (const auto& [name, records] : stored) {
    ASSERT_TRUE(restart.count(name)) << name;
    EXPECT_EQ(restart.at(name), records) << name;
  }
}

// Each return of the stand-in advances the time by 1e-4 s and shrinks the droplet by 0.6, as
// long as there is one; the gas is left as it is.
void shrinking(int, int, int, pub::ExintLeft, pub::ExintRight, pub::ExintJac, double& t, double* y, double*,
               double tend, double, const double*, double, double, double&, double&, int* iopt, int, double*, int, int*,
               int, double*, int* ipar) {
  t = std::min(t + 1.0e-4, tend);
  iopt[pub::ExintOpt::kError - 1] = 0;
  if (tavrun::binfo(tavrun::Binfo::kFlow) != pub::flow::kDroplet) return;
  const int npdep = ipar[12], ngridp = ipar[11];
  for (int k = 1; k <= ngridp; ++k) y[(k - 1) * npdep + tavrun::locsp(tavrun::Locsp::kR) - 1] *= 0.6;
  tavrun::boco(tavrun::Boco::kRi) = y[(ngridp - 1) * npdep + tavrun::locsp(tavrun::Locsp::kR) - 1];
}

// The droplet shrinks below 0.1 of its radius after five returns: the run goes on as a gas-phase
// run on the same grid, and every output stays one step of the result table with its block.
TEST_F(DropletRun, SwitchOffGoesOnWithTheGasPhase) {
  prepare(example_inp(kOptions, {{"TE", "1.0E-3"}, {"NT", "11."}}, "4"));
  EXPECT_EXIT(
      {
        tavrun::time_integrators().extrapolation = shrinking;
        recio::open(units::kListing, "listing.txt");
        tavrun::run();
      },
      ::testing::ExitedWithCode(0), "");
  const std::string l = testsupport::slurp(dir() / "listing.txt");
  EXPECT_EQ(count(l, "**********   DROPLET COMPLETELY VAPORIZED    **********"), 1);
  EXPECT_EQ(count(l, "CONGRATULATIONS: NORMAL END"), 1);
  const int outputs = count(l, "RESULTS AT TIME =");

  // Rows complete after the switch-off too; one step per output, paired with its block.
  const Table t = read_table(dir() / "fort.87");
  for (std::size_t n : t.lengths) EXPECT_EQ(n, t.heading);
  const std::vector<Block> b = blocks(dir() / "fort.3");
  EXPECT_EQ(static_cast<int>(t.steps.size()), outputs);
  EXPECT_EQ(t.steps.size(), b.size());

  // Blocks with the droplet (9 variables per droplet point, 24 per gas point), then without.
  auto it = std::find_if(b.begin(), b.end(), [](const Block& x) { return x.npde.size() == 1; });
  ASSERT_NE(it, b.end());
  ASSERT_NE(it, b.begin());
  EXPECT_EQ((it - 1)->npde, (std::vector<int>{9, 24}));
  EXPECT_EQ(it->npde, std::vector<int>{23});
  EXPECT_EQ(b.back().npde, std::vector<int>{23});
  // The droplet rows of a step precede its gas rows, from the centre outwards.
  const auto& before = t.steps[static_cast<std::size_t>(it - b.begin() - 1)];
  const auto& after = t.steps[static_cast<std::size_t>(it - b.begin())];
  EXPECT_EQ(before.size(), after.size() + 4);
  EXPECT_LT(std::fabs(before[0][1]), 1.0e-12);
  // The gas state goes on unchanged where it is integrated (interior temperatures and species);
  // the flux column of the heading holds 0 after the switch-off.
  const auto& g0 = (it - 1)->gas;
  const auto& g1 = it->gas;
  EXPECT_EQ(g1.count(" rho*v  "), 0u);
  for (const std::string name : {"  T(K)  ", "CH3OH   ", "O2      ", "CO2     "}) {
    ASSERT_TRUE(g0.count(name) && g1.count(name)) << name;
    ASSERT_EQ(g0.at(name).size(), g1.at(name).size());
    // Points 2 to 4 of the first value line (interior points).
    EXPECT_EQ(g0.at(name)[0].substr(16, 48), g1.at(name)[0].substr(16, 48)) << name;
  }
  EXPECT_EQ(after[0][3], 0.0);

  // The Tecplot profiles get the heading of the new layout.
  const std::string tec = testsupport::slurp(dir() / "fort.89");
  EXPECT_EQ(count(tec, "VARIABLES ="), 2);
  EXPECT_NE(tec.find("\"Time (s)\",\"  r(m)  \",\"  p(Pa) \",\"  T(K)  \",", tec.rfind("VARIABLES =")),
            std::string::npos)
      << tec;
}

// A run started again in its folder after the droplet was switched off: its last block holds the
// gas alone, and the run goes on as the gas-phase run that stored it. Started as it ended, it ends
// at once and keeps the table's rows; with a later end time it integrates on, its blocks and rows
// of the gas alone in the columns the table began with (the flux column 0).
TEST_F(DropletRun, RestartAfterTheSwitchOffGoesOnWithTheGas) {
  prepare(example_inp(kOptions, {{"TE", "1.0E-3"}, {"NT", "11."}}, "4"));
  const auto run_shrinking = [] {
    EXPECT_EXIT(
        {
          tavrun::time_integrators().extrapolation = shrinking;
          recio::open(units::kListing, "listing.txt");
          tavrun::run();
        },
        ::testing::ExitedWithCode(0), "");
    return testsupport::slurp("listing.txt");
  };
  ASSERT_EQ(count(run_shrinking(), "DROPLET COMPLETELY VAPORIZED"), 1);
  const std::string stored = testsupport::slurp("fort.3"), table = testsupport::slurp("fort.87");
  const std::string gas_alone =
      " THE LAST STORED PROFILE HOLDS THE GAS ALONE (THE DROPLET WAS SWITCHED OFF): THE RUN GOES ON WITHOUT THE DROPLET";

  // Started again as it ended: the rows before the last step stay as they were.
  std::string l = run_shrinking();
  EXPECT_EQ(count(l, gas_alone), 1) << testsupport::tail(l, 2000);
  EXPECT_EQ(count(l, "CONGRATULATIONS: NORMAL END"), 1);
  const Table before = read_table(dir() / "fort.87");
  ASSERT_GE(before.steps.size(), 2u);
  const std::string again = testsupport::slurp("fort.87");
  // The bytes of the table before its last step (the rows of the last time).
  std::size_t last_step = table.size();
  const std::string last_time = table.substr(table.rfind('\n', table.size() - 2) + 1, 17);
  while (last_step > 0) {
    const std::size_t start = table.rfind('\n', last_step - 2) + 1;
    if (table.compare(start, 17, last_time) != 0) break;
    last_step = start;
  }
  EXPECT_EQ(again.substr(0, last_step), table.substr(0, last_step));

  // A later end time: five more outputs of the gas alone.
  std::string later = stored;
  const std::size_t at = later.find("T0,TEND,NTSTEPS, NMAX");
  ASSERT_NE(at, std::string::npos);
  later.replace(at, later.find('\n', at) - at,
                recio::fmt("(A22,1X,4(1PE11.4,1X))", std::string("T0,TEND,NTSTEPS, NMAX"), 0.0, 1.5e-3, 16.0, 1.0e30));
  testsupport::spit("fort.3", later);
  testsupport::spit("fort.87", table);
  l = run_shrinking();
  EXPECT_EQ(count(l, gas_alone), 1) << testsupport::tail(l, 2000);
  EXPECT_EQ(count(l, "CONGRATULATIONS: NORMAL END"), 1);
  const std::vector<Block> b = blocks(dir() / "fort.3");
  const Table t = read_table(dir() / "fort.87");
  EXPECT_GT(static_cast<int>(b.size()), count(stored, ">DATA"));
  EXPECT_EQ(t.steps.size(), b.size());
  EXPECT_EQ(b.back().npde, std::vector<int>{23});
  EXPECT_NEAR(t.steps.back()[0][0], 1.5e-3, 1.0e-12);
  for (std::size_t n : t.lengths) EXPECT_EQ(n, t.heading);
  EXPECT_EQ(t.steps.back()[0][3], 0.0);
  EXPECT_EQ(testsupport::slurp("fort.87").substr(0, last_step), table.substr(0, last_step));
}

// The smallest interior grid (centre and surface) with the integrator for a tenth of a
// millisecond: the droplet evaporates, and every output is one step of two droplet rows.
TEST_F(DropletRun, SmallestInteriorGridRuns) {
  prepare(example_inp(kOptions, {{"TE", "1.0E-4"}, {"NT", "3."}}, "2"));
  const std::string l = run_program();
  ASSERT_EQ(count(l, "CONGRATULATIONS: NORMAL END"), 1) << testsupport::tail(l, 3000);
  const Table t = read_table(dir() / "fort.87");
  EXPECT_EQ(static_cast<int>(t.steps.size()), count(l, "RESULTS AT TIME ="));
  for (const auto& s : t.steps) {
    // Two droplet rows (a radius in the third cell), then the gas rows (the pressure there).
    ASSERT_GE(s.size(), 3u);
    EXPECT_LT(std::fabs(s[0][1]), 1.0e-12);
    EXPECT_LT(s[1][2], 1.0);
    EXPECT_GT(s[2][2], 1.0e4);
    EXPECT_LE(s[1][1], s[2][1]);
  }
  // The droplet loses mass.
  std::istringstream h(testsupport::slurp(dir() / "fort.77"));
  std::string line;
  std::vector<double> mass;
  std::getline(h, line);
  while (std::getline(h, line)) mass.push_back(std::stod(line.substr(26, 12)));
  ASSERT_GE(mass.size(), 2u);
  EXPECT_LT(mass.back(), mass.front());
}

// The preprocessor refuses another inner temperature option before it writes the run file; the
// solver refuses a run file that has one.
TEST_F(DropletRun, OtherInnerTemperatureOptionsAreRefused) {
  const std::string message = "A DROPLET NEEDS THE INNER TEMPERATURE OPTION 4 (T_inner 1 GIVEN); WHAT TO DO: T_inner 4 FOR A DROPLET\n";
  std::string options = kOptions;
  options.replace(options.find("T_in    4"), 9, "T_in    1");
  for (const char* f : {"MEC", "MOLNEW", "THERMO", "THERMLIQ"})
    fs::copy_file(kExample / f, dir() / f, fs::copy_options::overwrite_existing);
  testsupport::spit(dir() / "INP", example_inp(options, {{"TE", "1.0E-4"}}));
  const int rc = std::system((std::string(RF_BIN_DIR) + "/tavinp/tavinp > tavinp.out").c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == recio::kExitRefused) << rc;
  const std::string p = testsupport::slurp(dir() / "tavinp.out");
  EXPECT_NE(p.find("ERROR - " + message), std::string::npos) << p;
  EXPECT_EQ(testsupport::slurp(dir() / "fort.3").find("\n<   "), std::string::npos);

  // The run file of the example with the inner temperature word (twenty words to a record
  // " OPTIONS :", three columns each) set to 1.
  prepare(example_inp(kOptions, {{"TE", "1.0E-4"}}));
  std::string run_file = testsupport::slurp(dir() / "fort.3");
  const int word = pub::option::kTInner;
  std::size_t at = run_file.find(" OPTIONS :");
  for (int line = 0; line < (word - 1) / 20; ++line) at = run_file.find(" OPTIONS :", at + 1);
  ASSERT_NE(at, std::string::npos);
  const std::size_t column = at + 12 + 3 * static_cast<std::size_t>((word - 1) % 20);
  ASSERT_EQ(run_file.substr(column, 3), "  4");
  run_file.replace(column, 3, "  1");
  testsupport::spit(dir() / "fort.3", run_file);
  const std::string l = run_program(recio::kExitRefused);
  EXPECT_NE(l.find(" " + message), std::string::npos) << l;
  EXPECT_GE(count(l, " ABNORMAL END "), 1);
  EXPECT_FALSE(fs::exists(dir() / "fort.87"));
}

}  // namespace
