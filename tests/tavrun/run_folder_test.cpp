// One run per working folder, and what a run finds of the runs before it: the lock of the folder,
// a restart that keeps the stored blocks paired with the steps of the result table, and a stored
// block that ends early.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "blocks/runlock.hpp"
#include "driver.hpp"
#include "integrators/exint.hpp"
#include "program.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
constexpr unsigned kSeconds = 120;

// A stand-in for the extrapolation integrator: every call advances the time by 1e-4 s.
void standin(int, int, int, pub::ExintLeft, pub::ExintRight, pub::ExintJac, double& t, double*, double*, double tend,
             double, const double*, double, double, double&, double&, int* iopt, int, double*, int, int*, int, double*,
             int*) {
  t = std::min(t + 1.0e-4, tend);
  iopt[pub::ExintOpt::kError - 1] = 0;
}

class RunFolder : public testsupport::InTempDir {
 protected:
  // The hydrogen/air example on `points` grid points, end time `te`, three output times.
  void prepare(const std::string& te, const std::string& points = "21.") {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
    std::string inp = testsupport::slurp(kExample / "INP");
    inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG" + std::string(13 - points.size(), ' ') + points);
    inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE" + std::string(13 - te.size(), ' ') + te);
    inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT           3.");
    testsupport::spit(dir() / "INP", inp);
    ASSERT_EQ(testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", kSeconds).status, 0);
  }
  // The solver with the stand-in integrator, in a child process; returns the listing.
  std::string solve() {
    EXPECT_EXIT(
        {
          alarm(kSeconds);
          tavrun::time_integrators().extrapolation = standin;
          recio::open(units::kListing, "listing.txt");
          tavrun::run();
        },
        ::testing::ExitedWithCode(0), "");
    return testsupport::slurp("listing.txt");
  }
  // The times of the profile blocks of the run file.
  static std::vector<double> block_times() {
    std::vector<double> times;
    for (const std::string& l : runtest_lines(testsupport::slurp("fort.3")))
      if (l.rfind("> TIME (S)", 0) == 0) times.push_back(std::stod(l.substr(25, 25)));
    return times;
  }
  // The first time of each step of the result table.
  static std::vector<double> step_times() {
    std::vector<double> times;
    for (const auto& s : testsupport::read_result_table("fort.87").steps()) times.push_back(s.front().front());
    return times;
  }
  static std::vector<std::string> runtest_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t p = 0, q;
    while ((q = text.find('\n', p)) != std::string::npos) {
      out.push_back(text.substr(p, q - p));
      p = q + 1;
    }
    return out;
  }
  // The end time in the run file's record "T0,TEND,NTSTEPS, NMAX  ".
  static void set_end_time(const std::string& value) {
    std::string text = testsupport::slurp("fort.3");
    const std::size_t at = text.find("T0,TEND,NTSTEPS, NMAX  ");
    text.replace(at + 35, 11, value);
    testsupport::spit("fort.3", text);
  }
};

const std::string kNormal = "CONGRATULATIONS: NORMAL END";

// A second run in the folder refuses at once; the lock of a killed run goes with it.
TEST_F(RunFolder, SecondRunRefusesAndAKilledRunLeavesNoLock) {
  prepare("-1.0", "41.");  // a grid on which the integration goes on until the run is killed
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t first = testsupport::start_program(kTavrun, "", "first.err", kSeconds, [&] { close(pipe_fds[0]); },
                                                 pipe_fds[1]);
  close(pipe_fds[1]);
  // The first run locks the folder before it writes anything; once its listing comes, it holds
  // the lock. It then stops on the full pipe, which is not read any further.
  char c = 0;
  ASSERT_EQ(read(pipe_fds[0], &c, 1), 1);

  const testsupport::Ended second = testsupport::run_program(kTavrun, "second.out", "second.err", kSeconds);
  EXPECT_EQ(second.status, 5);
  const std::string listing = testsupport::slurp("second.out");
  EXPECT_NE(listing.find(" THE WORKING FOLDER IS IN USE BY ANOTHER RUN (LOCK FILE tavrun.lock)\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  EXPECT_EQ(listing.find("PROGRAM TAVRUN"), std::string::npos);  // refused before anything else

  kill(first, SIGKILL);
  EXPECT_EQ(testsupport::wait_for(first).signal, SIGKILL);
  close(pipe_fds[0]);
  // The lock file stays in the folder, but nothing holds it any more.
  EXPECT_TRUE(fs::exists(tavrun::kLockFile));
  const pid_t probe = fork();
  if (probe == 0) _exit(tavrun::lock_folder(tavrun::kLockFile) == tavrun::FolderLock::kHeld ? 0 : 1);
  EXPECT_EQ(testsupport::wait_for(probe).status, 0);
}

// A restart keeps the blocks stored before the one it reads, and block n of the run file stays
// step n of the result table: with the table of the earlier run (its rows of the blocks before
// the last), or rebuilt from the blocks when that table is gone or does not hold those rows.
TEST_F(RunFolder, RestartKeepsTheStoredBlocksPairedWithTheSteps) {
  prepare("-1.0E-3");
  ASSERT_NE(solve().find(kNormal), std::string::npos);
  const std::vector<double> first = block_times();
  ASSERT_GE(first.size(), 5u);
  ASSERT_EQ(step_times(), first);
  const std::string stored = testsupport::slurp("fort.3");
  const std::string table = testsupport::slurp("fort.87");
  testsupport::spit("first.87", table);
  // The bytes of the table's heading and the rows of the blocks before the last.
  const auto steps = testsupport::read_result_table("first.87").steps();
  std::size_t lines = 1;
  for (std::size_t k = 0; k + 1 < first.size(); ++k) lines += steps[k].size();
  std::size_t kept_bytes = 0;
  for (std::size_t k = 0; k < lines; ++k) kept_bytes = table.find('\n', kept_bytes) + 1;
  const std::size_t second_row = table.find('\n', table.find('\n') + 1) + 1;
  ASSERT_EQ(table.compare(second_row, 3, "  0"), 0);  // a row of the first step, at its time 0

  // Longer: the run goes on from its last block.
  set_end_time("-2.0000E-03");
  const std::string extended = testsupport::slurp("fort.3");
  const std::size_t last_block = stored.rfind(">DATA");
  struct Case {
    const char* name;
    std::string table;  // "fort.87" before the restart; none when empty
    bool kept;
  };
  std::string other_time = table;
  other_time.replace(second_row, 17, recio::fmt("(1X,1PE16.8E3)", 9.5e-4));
  const Case cases[] = {
      {"result table kept", table, true},
      {"result table gone", "", false},
      {"a row of another time", other_time, false},
      {"the table ends within the kept rows", table.substr(0, kept_bytes / 2), false},
      {"no rows after the kept ones", table.substr(0, kept_bytes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::spit("fort.3", extended);
    fs::remove("fort.87");
    if (!c.table.empty()) testsupport::spit("fort.87", c.table);
    const std::string listing = solve();
    ASSERT_NE(listing.find(kNormal), std::string::npos);
    EXPECT_EQ(listing.find("NO INITIAL PROFILE AVAILABLE"), std::string::npos);
    // The run file up to its last block stays as it was (with the longer end time).
    const std::string now = testsupport::slurp("fort.3");
    EXPECT_EQ(now.compare(0, last_block, extended, 0, last_block), 0);
    const std::vector<double> times = block_times();
    ASSERT_GT(times.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), times.begin()));
    EXPECT_DOUBLE_EQ(times.back(), 2.0e-3);
    EXPECT_EQ(step_times(), times);
    // The steps of the earlier blocks: as the earlier run wrote them, when its table held them.
    const std::string after = testsupport::slurp("fort.87");
    if (c.kept) {
      EXPECT_EQ(after.compare(0, kept_bytes, table, 0, kept_bytes), 0);
    } else {
      EXPECT_EQ(after.compare(second_row, 3, "  0"), 0);
    }
  }
}

// A stored block that ends early is no start: the new calculation starts at T0 (0 here), not at
// the time of that block, and its first block takes the place of the broken one.
TEST_F(RunFolder, BlockThatEndsEarlyGivesANewCalculationAtTheStartTime) {
  prepare("-1.0E-3");
  std::string text = testsupport::slurp("fort.3");
  // A block of one variable for a run of many, without the variable count in its grid head.
  text += recio::fmt("('>DATA',75X)") + "\n" + recio::fmt("('> TIME (S) ',1PE10.3,4X,1PE25.18)", 5.0e-4, 5.0e-4) +
          "\n> GRIDS:            3\n> PSI\n" + recio::fmt("(1PE25.18,2X,1PE25.18,2X,1PE25.18)", 0.0, 1.0, 2.0) +
          "\n  r(m)\n" + recio::fmt("(5(1PE15.8,1X))", 0.0, 0.01, 0.02) + "\n" +
          recio::fmt("(5(1PE15.8,1X))", 0.0, 0.0, 0.0) + "\n<" + std::string(79, ' ') + "\n";
  testsupport::spit("fort.3", text);
  const std::string listing = solve();
  EXPECT_NE(listing.find(" END OF FILE DETECTED DURING INPUT OF PROFILES"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  NO INITIAL PROFILE AVAILABLE, NEW CALCULATION STARTED"), std::string::npos);
  ASSERT_NE(listing.find(kNormal), std::string::npos);
  const std::vector<double> times = block_times();
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.front(), 0.0);
  EXPECT_EQ(step_times(), times);
}

}  // namespace
