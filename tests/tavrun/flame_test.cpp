// The programs end to end on the hydrogen/air example, on its own grid to half its end time (the
// flame is steady from 1.5 ms on): the burning velocity against the example's value, the pairing
// of profile blocks with output steps, and a run killed midway that is started again; the fitted
// convection terms on a coarse grid, and a grid beyond the fixed capacity.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
const std::string kKillable = RF_TAVRUN_KILLABLE;  // tavrun with the kill after an output

// The burning velocity of the example (2.1566 m/s at 106 points at 4 ms on ReGrid 1; its smooth
// grid, ReGrid 3, gives 2.1553 m/s at 100 points; its README), and the
// tolerance of the runs here: a fault that moves it by 1 % is caught, and so are the reverse rates
// fitted by the preprocessor in place of those from the equilibrium constant (0.7 % slower).
constexpr double kStudyVelocity = 2.1566, kTolerance = 3e-3;

// One output step of the result table: its rows of values.
using Step = std::vector<std::vector<double>>;

struct Table {
  std::vector<std::string> names;
  std::vector<Step> steps;
  int column(const std::string& name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return static_cast<int>(k);
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  // Inlet mass flux over the unburnt density at the first point of a step.
  double velocity(const Step& s) const {
    return s[0][static_cast<std::size_t>(column("rho*v"))] / s[0][static_cast<std::size_t>(column("rho (kg/m3)"))];
  }
  double tmax(const Step& s) const {
    double t = 0.0;
    for (const auto& row : s) t = std::max(t, row[static_cast<std::size_t>(column("T(K)"))]);
    return t;
  }
};

// "fort.87" split into its steps: a new step starts where the coordinate drops.
Table read_table(const fs::path& p) {
  const testsupport::ResultTable r = testsupport::read_result_table(p);
  return {r.names, r.steps()};
}

// The times of the profile blocks of the run file.
std::vector<double> block_times(const fs::path& p) {
  std::vector<double> times;
  std::istringstream in(testsupport::slurp(p));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("> TIME (S)", 0) == 0) times.push_back(std::strtod(line.substr(25, 25).c_str(), nullptr));
  return times;
}

int blocks_in(const fs::path& p) {
  const std::string text = testsupport::slurp(p);
  int n = 0;
  for (std::size_t k = text.find("\n<    "); k != std::string::npos; k = text.find("\n<    ", k + 1)) ++n;
  return n;
}

class Flame : public testsupport::InTempDir {
 protected:
  // The example to `end` (negative: the integrator stops at the output times), with outputs every
  // 0.25 ms as in the example, on its own grid unless `points` are given. The convection form is
  // the example's fitted one unless not `fitted`; `conditions` are more lines of the "Conditions"
  // block; `edits` are further replacements (pattern, text) of the keyword file.
  void prepare(const std::string& points = "", const std::string& end = "-2.0E-3", bool fitted = true,
               const std::string& conditions = "",
               const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
    std::string inp = testsupport::slurp(kExample / "INP");
    for (const auto& [pattern, text] : edits) inp = std::regex_replace(inp, std::regex(pattern), text);
    if (!points.empty())
      inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG" + std::string(13 - points.size(), ' ') + points);
    inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE" + std::string(13 - end.size(), ' ') + end);
    inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT          9." + conditions);
    // An option named with the value 0 is still switched on: the upwind form drops the word.
    if (!fitted) inp = std::regex_replace(inp, std::regex("Convec  1 "), "");
    testsupport::spit(dir() / "INP", inp);
    ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  }
  // The solver on the thread count TAVRUN_THREADS of the test's environment, or `threads`.
  std::string solve(const char* listing = "tavrun.out", const char* threads = nullptr) {
    const std::string env = threads != nullptr ? std::string("TAVRUN_THREADS=") + threads + " " : "";
    EXPECT_EQ(std::system((env + kTavrun + " > " + listing).c_str()), 0);
    return testsupport::slurp(dir() / listing);
  }
};

TEST_F(Flame, PropagatesAtTheBurningVelocityOfHydrogenAir) {
  prepare();
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  const Table t = read_table("fort.87");
  ASSERT_GE(t.steps.size(), 5u);
  const Step& last = t.steps.back();
  const double s = t.velocity(last);
  EXPECT_NEAR(s, kStudyVelocity, kTolerance * kStudyVelocity);
  // Steady over the last quarter of the run.
  for (std::size_t k = t.steps.size() - 3; k < t.steps.size(); ++k) EXPECT_NEAR(t.velocity(t.steps[k]), s, 1e-3 * s);
  // Burnt gas near its adiabatic temperature (2386.6 K for this mixture).
  EXPECT_NEAR(t.tmax(last), 2386.6, 50.0);
  // Profile block n belongs to output step n.
  const std::vector<double> times = block_times("fort.3");
  ASSERT_EQ(times.size(), t.steps.size());
  for (std::size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], t.steps[k][0][0]) << k;
}

// The exponentially fitted convection terms settle to a steady flame whose burning velocity is
// within a few tenths of a percent of the grid limit already at 80 points (2.1559 m/s from 200
// points on), where the upwind terms are still about 3 % above it.
TEST_F(Flame, FittedConvectionSettlesNearTheGridLimit) {
  prepare("80.");
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  const Table t = read_table("fort.87");
  ASSERT_GE(t.steps.size(), 5u);
  const double s = t.velocity(t.steps.back());
  EXPECT_NEAR(s, 2.1559, 0.005 * 2.1559);
  for (std::size_t k = t.steps.size() - 3; k < t.steps.size(); ++k) EXPECT_NEAR(t.velocity(t.steps[k]), s, 1e-3 * s);
}

// A thin flame: the example at 10 bar (about ten times thinner than at 1 bar in the same 4 cm),
// the inlet mass flux guessed as 12.6 kg/(m2 s), on the example's smooth equidistribution
// (ReGrid 3) at 100 points to 2 ms. Its burning velocity lies within 0.3 % of the grid limit
// 1.38452 m/s, computed once from the same keyword file run to 4 ms at 200, 400 and 800 points
// (1.384314, 1.384455, 1.384507 m/s; limit at second order from the last two); 100 points give
// 1.38410 m/s (-0.03 %). The equidistribution at the asked count without the smooth grid
// (ReGrid 2) gives 1.39108 m/s, 0.47 % above the limit.
TEST_F(Flame, ThinFlameAtTenBarLiesNearItsGridLimitAt100Points) {
  constexpr double kLimit = 1.38452;
  prepare("100.", "-2.0E-3", true, "",
          {{"\nP +1\\.0\n", "\nP              10.0\n"}, {"\nv +1\\.9\n", "\nv              12.6\n"}});
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  const Table t = read_table("fort.87");
  ASSERT_GE(t.steps.size(), 5u);
  EXPECT_EQ(t.steps.back().size(), 100u);
  EXPECT_NEAR(t.velocity(t.steps.back()), kLimit, 3e-3 * kLimit);
}

// The steep start profile on 32 points is regridded after the first step: the algebraic values
// (the coordinates, the mass flux held by the fixing point) are made consistent on the new grid
// before the integrator goes on, which then starts without taking fast transients of the new
// points for inconsistent data ("PROBLEM NOT SOLVABLE" twice ended this run).
TEST_F(Flame, RegridsKeepTheValuesConsistent) {
  prepare("32.", "-2.0E-4");
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_EQ(listing.find("PROBLEM NOT SOLVABLE"), std::string::npos);
  // Every regrid is followed by the consistent values of the new grid.
  std::size_t regrids = 0;
  for (std::size_t p = listing.find("RE-GRID DONE"); p != std::string::npos; p = listing.find("RE-GRID DONE", p + 1)) {
    ++regrids;
    const std::size_t next = listing.find("RE-GRID DONE", p + 1);
    const std::size_t solved = listing.find(" IERR from NLSOL1 in CONIVA = 0", p);
    EXPECT_LT(solved, next) << "regrid " << regrids;
  }
  EXPECT_GE(regrids, 3u);
}

// More points than the fixed capacity of 301: the run starts, regrids (the old grid refined and
// thinned, ReGrid 1, whose smoothing adds points beyond the asked count) and ends normally. Coarse
// tolerances and a short end time keep it quick.
TEST_F(Flame, RunsBeyondTheFixedGridCapacity) {
  prepare("320.", "-1.0E-4", false, "\nRTOL     1.0E-2\nATOL     1.0E-6", {{"ReGrid  3", "ReGrid  1"}});
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  // The grid counts of the regrids are printed in full.
  const std::regex regrid("RE-GRID DONE AT TIME = *[0-9.E+-]+  N\\(NEW\\) =([0-9]+),");
  int regrids = 0, largest = 0;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), regrid); it != std::sregex_iterator(); ++it) {
    ++regrids;
    largest = std::max(largest, std::stoi((*it)[1]));
  }
  EXPECT_GT(regrids, 0);
  EXPECT_GT(largest, 320);
  const Table t = read_table("fort.87");
  EXPECT_GT(t.steps.back().size(), 301u);
  EXPECT_GT(t.tmax(t.steps.back()), 2000.0);
}

// On 400 points the block-tridiagonal matrix of this flame (14 unknowns a point) is large enough
// to be factorised from both ends when the solver has a second thread (NB^3 * NBLK >= 1E6). On
// three threads that run ended at t = 0 ("PROBLEM NOT SOLVABLE WITH EXINT", the two ends' block
// products spoiling each other); it must give the flame of one thread: the same steps, the mass
// flux and temperatures within 1E-6. Without regrids and to 5 microseconds, to keep it short.
TEST_F(Flame, FactorisedFromBothEndsOnSeveralThreadsAsOnOne) {
  prepare("400.", "-5.0E-6");
  testsupport::spit(dir() / "INP", std::regex_replace(testsupport::slurp(dir() / "INP"), std::regex("ReGrid  1 "), ""));
  ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  fs::copy_file("fort.3", "start.3");
  std::vector<Table> runs;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    fs::copy_file("start.3", "fort.3", fs::copy_options::overwrite_existing);
    const std::string listing = solve((std::string("threads") + threads + ".out").c_str(), threads);
    ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
    runs.push_back(read_table("fort.87"));
  }
  const Table& one = runs[0];
  const Table& three = runs[1];
  ASSERT_EQ(three.steps.size(), one.steps.size());
  ASSERT_GE(one.steps.back().size(), 400u);
  const int tc = one.column("T(K)");
  for (std::size_t k = 0; k < one.steps.size(); ++k) {
    ASSERT_EQ(three.steps[k].size(), one.steps[k].size()) << "step " << k;
    const double v1 = one.velocity(one.steps[k]);
    EXPECT_NEAR(three.velocity(three.steps[k]), v1, 1e-6 * std::fabs(v1)) << "step " << k;
    for (std::size_t p = 0; p < one.steps[k].size(); ++p) {
      const double t1 = one.steps[k][p][static_cast<std::size_t>(tc)];
      EXPECT_NEAR(three.steps[k][p][static_cast<std::size_t>(tc)], t1, 1e-6 * t1) << "step " << k << " point " << p;
    }
  }
}

TEST_F(Flame, KilledRunContinuesFromItsLastBlock) {
  prepare();
  // The test program kills itself once the files of its sixth output are written.
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    if (std::freopen("first.out", "w", stdout) == nullptr || std::freopen("first.err", "w", stderr) == nullptr)
      _exit(126);
    setenv("TAVRUN_KILL_AFTER_OUTPUT", "6", 1);
    execl(kKillable.c_str(), "tavrun", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the first run was not killed: " << status;
  const int stored = blocks_in("fort.3");
  ASSERT_GE(stored, 6);
  // The run file up to its last complete block: the section and the blocks before it.
  const std::string before = testsupport::slurp("fort.3");
  const std::size_t last_end = before.rfind("\n<    ");
  const std::string kept = before.substr(0, before.rfind("\n>DATA", last_end) + 1);

  const std::string listing = solve("second.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  EXPECT_EQ(listing.find("NO INITIAL PROFILE AVAILABLE"), std::string::npos);
  const Table t = read_table("fort.87");
  // The continued run adapts its grid anew from the stored state and reaches the same flame.
  EXPECT_NEAR(t.velocity(t.steps.back()), kStudyVelocity, kTolerance * kStudyVelocity);
  // The blocks stored before the one read stay as they were, and the result table is rebuilt
  // from them: block n of the run file is still output step n.
  EXPECT_EQ(testsupport::slurp("fort.3").compare(0, kept.size(), kept), 0);
  const std::vector<double> times = block_times("fort.3");
  ASSERT_EQ(times.size(), t.steps.size());
  EXPECT_EQ(times.front(), 0.0);
  for (std::size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], t.steps[k][0][0]) << k;
}

}  // namespace
