// Homogeneous constant-pressure ignition of stoichiometric hydrogen/air at 1 atm and 1000 K
// (examples/h2-air-ignition) end to end: more integrator steps than the fixed limit of 4000, as
// a run with thousands of outputs takes, end normally, and the ignition delay lies near the
// published value of about 0.3 ms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "program.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-ignition";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

class Ignition : public testsupport::InTempDir {};

TEST_F(Ignition, ThousandsOfOutputsTakeMoreStepsThanTheFixedLimit) {
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
  std::string inp = testsupport::slurp(kExample / "INP");
  // 2,100 output intervals up to 0.42 ms: the integrator stops at each of them and takes two
  // steps per interval, 4,200 in all (the fixed limit of 4,000 ended this run).
  inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE      -4.2E-4");
  inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT        2101.");
  testsupport::spit(dir() / "INP", inp);
  ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  ASSERT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
  const std::string listing = testsupport::slurp(dir() / "tavrun.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << listing.substr(listing.size() - 2000);
  EXPECT_EQ(listing.find("NSTMAX"), std::string::npos);
  // Returns of the integrator, counted at the outputs: more than the fixed limit.
  const std::regex returns("\n +([0-9]+) RETURNS FROM INTEGRATOR SINCE LAST OUTPUT");
  long total = 0;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), returns); it != std::sregex_iterator(); ++it)
    total += std::stol((*it)[1]);
  EXPECT_GT(total, 4000);

  // The time of the largest rise of the temperature between two outputs.
  const testsupport::ResultTable r = testsupport::read_result_table(dir() / "fort.87");
  const auto steps = r.steps();
  const std::size_t kt = r.column("T(K)"), ktime = r.column("Time (s)");
  ASSERT_GT(steps.size(), 2100u);
  double best = 0.0, delay = 0.0;
  for (std::size_t s = 1; s < steps.size(); ++s) {
    const double dt = steps[s][0][ktime] - steps[s - 1][0][ktime];
    if (dt <= 0.0) continue;
    const double rate = (steps[s][0][kt] - steps[s - 1][0][kt]) / dt;
    if (rate > best) {
      best = rate;
      delay = 0.5 * (steps[s][0][ktime] + steps[s - 1][0][ktime]);
    }
  }
  EXPECT_NEAR(delay, 0.31e-3, 0.03e-3);
  // Burning at the end, on the way to the adiabatic temperature (2694 K at 1 ms).
  EXPECT_GT(steps.back()[0][kt], 2300.0);
}

// A negative end time with 41 outputs: the output times, summed from the interval, leave the
// last one a rounding error above where the integrator stops; the run still ends there, with
// every output (it once waited for ever at the last one).
TEST_F(Ignition, OutputTimesSummedUpToTheEndTimeEndTheRun) {
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
  std::string inp = testsupport::slurp(kExample / "INP");
  inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE      -1.0E-3");
  inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT          41.");
  testsupport::spit(dir() / "INP", inp);
  ASSERT_EQ(testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", 120).status, 0);
  const testsupport::Ended e = testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", 300);
  ASSERT_EQ(e.signal, 0) << "the run did not end";
  EXPECT_EQ(e.status, 0);
  EXPECT_NE(testsupport::slurp(dir() / "tavrun.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  const testsupport::ResultTable r = testsupport::read_result_table(dir() / "fort.87");
  const auto steps = r.steps();
  // The start and the end are written more than once; 41 output times in all.
  std::set<double> times;
  for (const auto& s : steps) times.insert(s[0][r.column("Time (s)")]);
  EXPECT_EQ(times.size(), 41u);
  EXPECT_NEAR(*times.rbegin(), 1.0e-3, 1.0e-15);
}

}  // namespace
