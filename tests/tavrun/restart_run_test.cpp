// The restart block "fort.29" of a real run: the platinum-wall example mirrored to the outer side
// (the wall at x = 2 mm, the unburnt mixture at x = 0). After the run the block holds the state of
// the last output, surface coverages included; while the run goes on, and after it is killed at a
// random moment, the file is always one complete block. An ignition killed after some outputs
// goes on from its block; killed with its profile blocks stored in the run file, it leaves every
// output it made whole and goes on from the last one. The kills come from a test build of the
// solver (tests/tavrun/tool/killable.cpp); the program tavrun has no such hook.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "blocks/blocks.hpp"
#include "driver.hpp"
#include "killed_run.hpp"
#include "profile_block.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kWall = fs::path(RF_DATA_DIR).parent_path() / "h2-pt-wall";
const fs::path kIgnition = fs::path(RF_DATA_DIR).parent_path() / "h2-air-ignition";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
const std::string kKillable = RF_TAVRUN_KILLABLE;  // tavrun with the kill after an output
const std::vector<std::string> kSurface = {"PT(S)   ", "H(S)    ", "O(S)    ", "OH(S)   ", "H2O(S)  "};

// The example's keyword file with the wall and its surface species on the right.
std::string mirrored_inp(const std::string& end_time) {
  std::string inp = testsupport::slurp(kWall / "INP");
  inp = std::regex_replace(inp, std::regex("T_in    1 w_in    3 T_out   1 w_out   1"),
                           "T_in    1 w_in    1 T_out   1 w_out   3");
  const std::string gas = "P               1.0\nT             %T\nH2             0.02\nO2           0.2058\nN2           0.7742\n";
  auto state = [&](const std::string& t) { return std::regex_replace(gas, std::regex("%T"), t); };
  inp = std::regex_replace(inp, std::regex("Left boundary\n[\\s\\S]*?\nEND\nRight boundary\n[\\s\\S]*?\nEND\n"),
                           "Left boundary\n" + state("300.0") + "END\nRight boundary\n" + state("700.0") +
                               "PT(S)           1.0\nEND\n");
  inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE " + std::string(10 - end_time.size(), ' ') + end_time);
  return inp;
}

// Whether the text is one whole restart block of NGRID points with `surface` coverages (the five
// of the outer wall unless told otherwise).
bool complete(const std::string& text, std::string& why, std::size_t surface = kSurface.size()) {
  const std::vector<std::string> l = testsupport::lines_of(text);
  if (l.size() < 5 || l[0] != ">DATA" + std::string(75, ' ') || l[2].rfind("> GRIDS:", 0) != 0) {
    why = "no head";
    return false;
  }
  const int ngrid = std::atoi(l[2].substr(12, 10).c_str()), npde = std::atoi(l[2].substr(32, 10).c_str());
  const std::size_t want = 4 + static_cast<std::size_t>((ngrid + 2) / 3) + 2 * surface +
                           static_cast<std::size_t>(npde * (1 + 2 * ((ngrid + 4) / 5))) + 1;
  if (l.size() != want || l.back() != "<" + std::string(79, ' ') || text.back() != '\n') {
    why = std::to_string(l.size()) + " records instead of " + std::to_string(want);
    return false;
  }
  return true;
}

int run_and_kill(int kill_after, std::size_t surface);

class RestartRun : public testsupport::InTempDir {
 protected:
  void prepare(const std::string& end_time) {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kWall / f, dir() / f);
    testsupport::spit("INP", mirrored_inp(end_time));
    ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  }
};

TEST_F(RestartRun, HoldsTheLastOutputOfAnOuterPlatinumWall) {
  prepare("0.1");
  ASSERT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
  const std::string listing = testsupport::slurp("tavrun.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 3000);
  const std::string text = testsupport::slurp("fort.29");
  std::string why;
  ASSERT_TRUE(complete(text, why)) << why;
  // The run ends at an output: the restart block and the last profile block hold one state.
  const auto restart = runtest::gas_records(runtest::last_block(text));
  const auto stored = runtest::gas_records(runtest::last_block(testsupport::slurp("fort.3")));
  EXPECT_EQ(restart.size(), stored.size());
  for (const auto& [name, records] : stored) {
    ASSERT_TRUE(restart.count(name)) << name;
    EXPECT_EQ(restart.at(name), records) << name;
  }
  // Near the steady state the platinum is covered by oxygen.
  const auto value = [&](const std::string& name) { return std::strtod(restart.at(name).at(0).c_str(), nullptr); };
  double sum = 0.0;
  for (const auto& s : kSurface) sum += value(s);
  EXPECT_NEAR(sum, 1.0, 1e-6);
  EXPECT_NEAR(value("PT(S)   "), 0.026, 0.003);
  EXPECT_NEAR(value("O(S)    "), 0.973, 0.003);
  EXPECT_LT(value("H(S)    "), 1.0e-8);
}

TEST_F(RestartRun, AlwaysOneCompleteBlockEvenWhenKilled) {
  prepare("0.1");
  std::random_device seed;
  const unsigned s = seed();
  SCOPED_TRACE("seed " + std::to_string(s));
  std::mt19937 random(s);
  // Killed once it has replaced the block this many times (as far as seen here): the block is
  // written after the first integrator return, then at most once a second, and at the end.
  const int kill_after = std::uniform_int_distribution<int>(1, 2)(random);
  std::string why;
  const int status = run_and_kill(kill_after, kSurface.size());
  // A fast build may end the run between two looks at the block: then it must have ended normally.
  if (!WIFSIGNALED(status)) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_TRUE(complete(testsupport::slurp("fort.29"), why)) << why;
}

// Runs tavrun in the test's folder and kills it once it has seen the restart block replaced
// `kill_after` times, each state of the file a whole block; the wait status of the run.
int run_and_kill(int kill_after, std::size_t surface) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    if (std::freopen("tavrun.out", "w", stdout) == nullptr) _exit(126);
    execl(kTavrun.c_str(), "tavrun", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string last, why;
  int seen = 0, status = 0;
  bool ended = false;
  while (seen < kill_after && !(ended = waitpid(pid, &status, WNOHANG) == pid)) {
    if (!fs::exists("fort.29")) continue;  // once there, it is only ever replaced
    const std::string text = testsupport::slurp("fort.29");
    EXPECT_TRUE(complete(text, why, surface)) << "block " << seen + 1 << ": " << why << "\n" << text;
    if (text != last) ++seen;
    last = text;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return status;
}

int run_killed_at_output(int n) { return runtest::run_with_kill_variable(kKillable, std::to_string(n)); }

class KilledIgnition : public testsupport::InTempDir {
 protected:
  // The ignition example over its first 100 outputs (20 microseconds) in `folder`, with the
  // options line `options` added (or over the end time and output count given).
  void prepare(const fs::path& folder, const std::string& options = "", const std::string& te = "-2.0E-5",
               const std::string& nt = "101.") {
    fs::create_directories(folder);
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kIgnition / f, folder / f);
    std::string inp = testsupport::slurp(kIgnition / "INP");
    inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE   " + std::string(10 - te.size(), ' ') + te);
    inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT   " + std::string(10 - nt.size(), ' ') + nt);
    if (!options.empty()) inp = std::regex_replace(inp, std::regex("\nOPTIONS\n"), "\nOPTIONS\n" + options + "\n");
    testsupport::spit(folder / "INP", inp);
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && " + kTavinp + " > tavinp.out").c_str()), 0);
  }
};

// The program users run has no kill hook: with the variable set it runs to its normal end. The
// test program takes a whole number above 0 only.
TEST_F(KilledIgnition, OnlyTheTestProgramKillsItself) {
  prepare(dir(), "", "-1.0E-6", "3.");
  const int status = runtest::run_with_kill_variable(kTavrun, "1");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(testsupport::slurp("tavrun.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  EXPECT_GT(testsupport::read_result_table("fort.87").steps().size(), 1u);
  for (const char* wrong : {"1e1", "0", "-3", "", "2 ", "99999999999"}) {
    SCOPED_TRACE(std::string("'") + wrong + "'");
    const int refused = runtest::run_with_kill_variable(kKillable, wrong);
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == recio::kExitRefused) << refused;
    EXPECT_NE(testsupport::slurp("tavrun.err").find("is no whole number above 0"), std::string::npos);
  }
}

// Killed after a few outputs: the restart block, appended to the run file, is where the next run
// goes on.
TEST_F(KilledIgnition, GoesOnFromItsRestartBlock) {
  prepare(dir());
  std::random_device seed;
  const unsigned s = seed();
  SCOPED_TRACE("seed " + std::to_string(s));
  std::mt19937 random(s);
  const int status = run_killed_at_output(std::uniform_int_distribution<int>(5, 60)(random));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const std::string block = testsupport::slurp("fort.29");
  std::string why;
  ASSERT_TRUE(complete(block, why, 0)) << why;
  const double killed_at = std::stod(block.substr(block.find("> TIME (S)") + 25, 25));
  EXPECT_GT(killed_at, 0.0);

  testsupport::spit("fort.3", testsupport::slurp("fort.3") + block);
  ASSERT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
  const std::string listing = testsupport::slurp("tavrun.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 3000);
  EXPECT_EQ(listing.find("NO INITIAL PROFILE AVAILABLE"), std::string::npos);
  // The first output is the state of the block.
  const std::size_t at = listing.find("RESULTS AT TIME =");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(listing.substr(at + 17, 12)), killed_at, 1e-4 * killed_at);
}

// The listing with the processor times it shows (from run to run another reading) blanked.
std::string times_blanked(const std::string& listing) {
  return std::regex_replace(listing, std::regex("USED CPU- TIME: [ 0-9]{3}\\.[0-9]{2} SEC"), "USED CPU- TIME:   T.TT SEC");
}

// The number of profile blocks of a run file and the text up to the end of the n-th.
int blocks_of(const std::string& text) {
  int n = 0;
  for (std::size_t k = text.find("\n>DATA"); k != std::string::npos; k = text.find("\n>DATA", k + 1)) ++n;
  return n;
}
std::string through_block(const std::string& text, int n) {
  std::size_t end = 0;  // after the line end of the n-th block's end record ("<" and 79 blanks)
  for (int k = 0; k < n; ++k) end = text.find("\n<", text.find("\n>DATA", end > 0 ? end - 1 : 0) + 1) + 82;
  return text.substr(0, end);
}

// The block a state file names, from its head.
int state_block(const std::string& state) { return std::stoi(state.substr(state.find(" BLOCK") + 6, 10)); }

// A run of many blocks stores the states of blocks ever farther apart beyond its first ones, and
// that of its last block at its end. Killed after a block whose state waited, it goes on from the
// newest state stored, as if never stopped; the blocks after that state's are made again.
TEST_F(KilledIgnition, ManyBlocksStoreFewerStatesAndGoOnFromTheNewest) {
  prepare(dir() / "whole", "Store   1 ");
  ASSERT_EQ(std::system(("cd whole && " + kTavrun + " > tavrun.out").c_str()), 0);
  const std::string whole_table = testsupport::slurp("whole/fort.87");
  const std::string whole_runfile = testsupport::slurp("whole/fort.3");
  const int blocks = blocks_of(whole_runfile);
  ASSERT_GT(blocks, 90);
  EXPECT_EQ(state_block(testsupport::slurp("whole/fort.30")), blocks);
  // Block 90 is stored with its state and 91 without: killed after 91, the state is 90's.
  prepare(dir() / "killed", "Store   1 ");
  fs::current_path("killed");
  const int status = run_killed_at_output(91);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_EQ(blocks_of(testsupport::slurp("fort.3")), 91);
  EXPECT_EQ(state_block(testsupport::slurp("fort.30")), 90);
  ASSERT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
  EXPECT_NE(testsupport::slurp("again.out").find("THE RUN GOES ON AFTER OUTPUT      90"), std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.87"), whole_table);
  EXPECT_EQ(testsupport::slurp("fort.3"), whole_runfile);
  EXPECT_EQ(testsupport::slurp("fort.30"), testsupport::slurp("../whole/fort.30"));
}

// With the profile blocks stored in the run file (Store 1), killed at its 40th output: each
// growing file (listing, result table, run file) holds every output made, whole and as the run
// that is not killed writes it; started again, the run goes on from the last block and keeps the
// result table's steps of the blocks before it.
TEST_F(KilledIgnition, LeavesEveryOutputWholeAndGoesOn) {
  constexpr int kKilledAt = 40;
  prepare(dir() / "whole", "Store   1 ");
  prepare(dir() / "killed", "Store   1 ");
  ASSERT_EQ(std::system(("cd whole && " + kTavrun + " > tavrun.out").c_str()), 0);
  const auto whole = testsupport::read_result_table("whole/fort.87").steps();
  const std::string whole_table = testsupport::slurp("whole/fort.87");
  const std::string whole_runfile = testsupport::slurp("whole/fort.3");
  ASSERT_EQ(blocks_of(whole_runfile), static_cast<int>(whole.size()));

  fs::current_path("killed");
  const int status = run_killed_at_output(kKilledAt);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // Every output up to the kill, whole: the first pass makes three, each at the start time.
  const std::string table = testsupport::slurp("fort.87");
  ASSERT_EQ(testsupport::read_result_table("fort.87").steps().size(), static_cast<std::size_t>(kKilledAt));
  EXPECT_EQ(table, whole_table.substr(0, table.size()));
  EXPECT_EQ(table.back(), '\n');
  const std::string runfile = testsupport::slurp("fort.3");
  EXPECT_EQ(blocks_of(runfile), kKilledAt);
  EXPECT_EQ(runfile, through_block(whole_runfile, kKilledAt));
  const std::string listing = testsupport::slurp("tavrun.out");
  // The processor times shown differ from run to run.
  EXPECT_EQ(times_blanked(listing), times_blanked(testsupport::slurp("../whole/tavrun.out").substr(0, listing.size())));
  EXPECT_NE(listing.rfind("MAX RES.:"), std::string::npos);
  EXPECT_EQ(listing.substr(listing.rfind('\n', listing.size() - 2) + 1, 9), "MAX RES.:");

  // Started again: from the last block, the steps of the blocks before it kept.
  ASSERT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
  ASSERT_NE(testsupport::slurp("again.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  const auto again = testsupport::read_result_table("fort.87").steps();
  const std::string again_runfile = testsupport::slurp("fort.3");
  EXPECT_EQ(blocks_of(again_runfile), static_cast<int>(again.size()));
  const std::string kept = through_block(runfile, kKilledAt - 1);
  EXPECT_EQ(again_runfile.substr(0, kept.size()), kept);
  ASSERT_GE(again.size(), static_cast<std::size_t>(kKilledAt));
  for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(kKilledAt); ++k)
    EXPECT_EQ(again[k], whole[k]) << "step " << k;
  EXPECT_EQ(again.back()[0][0], whole.back()[0][0]);
  // It went on from its own stored state, as if it had never stopped: the same table, byte for
  // byte, and the same blocks.
  EXPECT_EQ(testsupport::slurp("fort.87"), whole_table);
  EXPECT_EQ(again_runfile, whole_runfile);
  EXPECT_NE(testsupport::slurp("again.out").find("THE RUN GOES ON AFTER OUTPUT      40"), std::string::npos);
  // Started once more after its end: it says so and leaves its files.
  ASSERT_EQ(std::system((kTavrun + " > ended.out").c_str()), 0);
  EXPECT_NE(testsupport::slurp("ended.out").find("THE RUN IN THIS FOLDER HAS ENDED"), std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.87"), whole_table);
  EXPECT_EQ(testsupport::slurp("fort.3"), again_runfile);
}

// A block that its restart would refuse is never written: a start time planted in memory after
// the third output puts the fourth output's time outside T0 .. |TEND|. The run ends before anything
// of that output is written (status 3, the message naming the time record the block would have
// had); the run file ends with the third block whole, no state after it, and the run started again
// in its folder goes on from that block to the table and run file of the run never stopped.
TEST_F(KilledIgnition, ABlockItsRestartWouldRefuseIsNotWritten) {
  GTEST_FLAG_SET(death_test_style, "fast");
  prepare(dir() / "whole", "Store   1 ", "-1.0E-6", "6.");
  prepare(dir() / "planted", "Store   1 ", "-1.0E-6", "6.");
  ASSERT_EQ(std::system(("cd whole && " + kTavrun + " > tavrun.out").c_str()), 0);
  fs::current_path("planted");
  EXPECT_EXIT(
      {
        tavrun::set_after_output([](long outputs) {
          if (outputs == 3) tavrun::btime(tavrun::Btime::kT0) = 1.0;
        });
        recio::open(units::kListing, "listing.txt");
        tavrun::run();
      },
      ::testing::ExitedWithCode(recio::kExitRefused), "");
  const std::string listing = testsupport::slurp("listing.txt");
  const std::size_t said = listing.find(" STORED PROFILE, RECORD");
  ASSERT_NE(said, std::string::npos) << testsupport::tail(listing, 2000);
  const std::string line = listing.substr(said, listing.find('\n', said) - said);
  EXPECT_EQ(line.substr(31, 19), " OF fort.3: TIME = ") << line;
  EXPECT_NE(line.find(" OUTSIDE T0 = 1.0000E+00 .. |TEND| = 1.0000E-06"), std::string::npos) << line;
  EXPECT_NE(listing.find(" THE RUN ENDS BEFORE IT WRITES THIS RECORD: ITS RESTART WOULD REFUSE IT", said),
            std::string::npos);
  EXPECT_NE(listing.find(" ABNORMAL END ", said), std::string::npos);
  const std::string runfile = testsupport::slurp("fort.3");
  ASSERT_EQ(blocks_of(runfile), 3);
  EXPECT_EQ(runfile, through_block(testsupport::slurp("../whole/fort.3"), 3));
  // The record named lies past the records written: the time record of the block not written, the
  // second after them.
  const long named = std::stol(listing.substr(said + 23, 8));
  EXPECT_EQ(named, static_cast<long>(testsupport::lines_of(runfile).size()) + 2);
  EXPECT_EQ(testsupport::read_result_table("fort.87").steps().size(), 3u);

  ASSERT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
  EXPECT_EQ(testsupport::slurp("fort.87"), testsupport::slurp("../whole/fort.87"));
  EXPECT_EQ(testsupport::slurp("fort.3"), testsupport::slurp("../whole/fort.3"));
}

}  // namespace

namespace {

const fs::path kFlame = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";

// "fort.88" without the lines that state processor times.
std::string without_times(const std::string& text) {
  return std::regex_replace(text, std::regex("(^|\n)(seconds|share) [^\n]*"), "$1");
}

class KilledFlame : public testsupport::InTempDir {
 protected:
  // The hydrogen flame on 30 points to 2 ms with an asked grid error of 2 %, met after four rounds
  // (on 30, 43, 86 and 120 points; on 43 and 86 every fourth point withholds the number of S_L):
  // about 12 outputs, the first three of the first pass, then those of the transient, of the rounds
  // (past 2 ms) and the last before the estimate. How many fall in the transient follows the
  // steps, which the BLAS kernels' rounding moves.
  void prepare(const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kFlame / f, folder / f);
    std::string inp = testsupport::slurp(kFlame / "INP");
    inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG          30.");
    inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE       2.0E-3");
    inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT           5.");
    inp = std::regex_replace(inp, std::regex("\nConditions\n"), "\nConditions\nACCU     2.0E-2\n");
    testsupport::spit(folder / "INP", inp);
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && " + kTavinp + " > tavinp.out").c_str()), 0);
  }
};

// The lines of a text that begin with `head`.
int lines_beginning(const std::string& text, const std::string& head) {
  int n = 0;
  for (const std::string& line : testsupport::lines_of(text)) n += line.rfind(head, 0) == 0 ? 1 : 0;
  return n;
}

// Killed in its first pass, a round of its asked grid error and its estimate (the transient: the
// ignition above), each run started again in its folder ends as the run never stopped: the same result table and
// "fort.88" byte for byte (apart from the processor times), the same status; started once more it
// says that it has ended and leaves its files. The run file holds the blocks alone, the state file
// "fort.30" the state of the newest one. So does a run killed after a block was appended, its state
// not yet stored (the state file of the block before), and a run file of the earlier form with the
// state before its last block; a damaged state file is refused, naming it and the record.
TEST_F(KilledFlame, EveryKindOfMomentGoesOnAsIfNeverStopped) {
  prepare(dir() / "whole");
  ASSERT_EQ(std::system(("cd whole && " + kTavrun + " > tavrun.out").c_str()), 0);
  // One state of the run, in its own file: of the last block, after which the run ended.
  const std::string runfile = testsupport::slurp("whole/fort.3"), state = testsupport::slurp("whole/fort.30");
  EXPECT_EQ(lines_beginning(runfile, "#RUN STATE"), 0);
  EXPECT_EQ(lines_beginning(runfile, "#RUN ENDED"), 1);
  EXPECT_EQ(lines_beginning(state, "#RUN STATE"), 1);
  EXPECT_EQ(state.substr(0, 14), "#RUN STATE   2");
  EXPECT_EQ(std::stoi(state.substr(37, 10)), blocks_of(runfile));
  // After the input part, every line of the run file belongs to a block but the line of the end.
  {
    int outside = 0;
    bool input = true, in_block = false;
    for (const std::string& line : testsupport::lines_of(runfile)) {
      if (input) {
        input = line.rfind("<   ", 0) != 0;
      } else if (line.rfind(">DATA", 0) == 0) {
        in_block = true;
      } else if (!in_block) {
        ++outside;
      } else if (line.rfind("<", 0) == 0) {
        in_block = false;
      }
    }
    EXPECT_EQ(outside, 1);
  }
  const std::string listing = testsupport::slurp("whole/tavrun.out");
  ASSERT_NE(listing.find("MET AFTER  4 ROUNDS"), std::string::npos) << testsupport::tail(listing, 2000);
  const std::string table = testsupport::slurp("whole/fort.87"), error = without_times(testsupport::slurp("whole/fort.88"));
  const auto steps = testsupport::read_result_table("whole/fort.87").steps();
  ASSERT_GE(steps.size(), 10u);
  const int last = static_cast<int>(steps.size());
  int rounds = last;  // the first output of the rounds
  while (rounds > 1 && steps[rounds - 2][0][0] > 2.0e-3 * (1.0 + 1.0e-9)) --rounds;
  ASSERT_GT(rounds, 4);
  ASSERT_LT(rounds + 1, last);
  for (int k : {3, rounds + 1, last}) {
    SCOPED_TRACE("killed after output " + std::to_string(k));
    const fs::path folder = dir() / ("killed" + std::to_string(k));
    prepare(folder);
    fs::current_path(folder);
    const int status = run_killed_at_output(k);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (k == rounds + 1) fs::copy(folder, dir() / "kept", fs::copy_options::recursive);
    ASSERT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
    EXPECT_NE(testsupport::slurp("again.out").find("THE RUN GOES ON AFTER OUTPUT"), std::string::npos);
    EXPECT_EQ(testsupport::slurp("fort.87"), table);
    EXPECT_EQ(without_times(testsupport::slurp("fort.88")), error);
    fs::current_path(dir());
  }
  // Killed after the block of the first round's second output was appended and its rows written,
  // before its state was stored: the state file is that of the block before (a state of a pass of
  // the time loop). The run goes on from that block.
  const int kept = rounds + 1;
  prepare(dir() / "torn");
  fs::current_path(dir() / "torn");
  const int torn = run_killed_at_output(kept + 1);
  ASSERT_TRUE(WIFSIGNALED(torn) && WTERMSIG(torn) == SIGKILL) << torn;
  ASSERT_EQ(blocks_of(testsupport::slurp("fort.3")), kept + 1);
  fs::copy_file(dir() / "kept" / "fort.30", "fort.30", fs::copy_options::overwrite_existing);
  ASSERT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
  EXPECT_NE(testsupport::slurp("again.out").find(recio::fmt("(' THE RUN GOES ON AFTER OUTPUT',I8)", kept)),
            std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.87"), table);
  EXPECT_EQ(without_times(testsupport::slurp("fort.88")), error);
  EXPECT_EQ(testsupport::slurp("fort.3"), runfile);

  // A run file of the earlier form: the state stands before its last block (the same head without
  // the block's lines, form 1), no state file.
  fs::copy(dir() / "kept", dir() / "inline", fs::copy_options::recursive);
  fs::current_path(dir() / "inline");
  {
    std::string head_and_parts = testsupport::slurp("fort.30");
    head_and_parts.replace(0, head_and_parts.find('\n'), "#RUN STATE   1" + head_and_parts.substr(14, 142 - 14));
    const std::string text = testsupport::slurp("fort.3");
    const std::size_t last = text.rfind("\n>DATA") + 1;
    testsupport::spit("fort.3", text.substr(0, last) + head_and_parts + text.substr(last));
    fs::remove("fort.30");
  }
  ASSERT_EQ(std::system((kTavrun + " > again.out").c_str()), 0);
  EXPECT_NE(testsupport::slurp("again.out").find(recio::fmt("(' THE RUN GOES ON FROM ITS STATE STORED WITH OUTPUT',I8)", kept)),
            std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.87"), table);
  EXPECT_EQ(without_times(testsupport::slurp("fort.88")), error);

  // Damaged state files: refused with status 3, the file and the record named, the files untouched.
  struct Damage {
    const char* what;
    std::function<std::string(std::string)> damage;
    const char* said;
  };
  for (const Damage& d :
       {Damage{"a value's digit", [](std::string t) { const std::size_t at = t.find("E-0", t.find("#STATE")) - 3;
                                                      t[at] = t[at] == '7' ? '8' : '7';
                                                      return t; },
               "RECORD       1 OF fort.30: ITS VALUES DO NOT GIVE THE SUM"},
        Damage{"cut within its parts", [](std::string t) { return t.substr(0, t.size() / 2); }, " OF fort.30: "},
        Damage{"its head garbled", [](std::string t) { return t.substr(0, 29) + "x" + t.substr(30); },
               "RECORD       1 OF fort.30: ITS HEAD IS NOT READ"}}) {
    SCOPED_TRACE(d.what);
    const fs::path folder = dir() / "damaged";
    fs::remove_all(folder);
    fs::copy(dir() / "kept", folder, fs::copy_options::recursive);
    fs::current_path(folder);
    testsupport::spit("fort.30", d.damage(testsupport::slurp("fort.30")));
    const std::string before = testsupport::slurp("fort.3") + testsupport::slurp("fort.87");
    const int refused = std::system((kTavrun + " > again.out").c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == recio::kExitRefused) << refused;
    EXPECT_NE(testsupport::slurp("again.out").find(d.said), std::string::npos) << testsupport::tail(testsupport::slurp("again.out"), 800);
    EXPECT_EQ(testsupport::slurp("fort.3") + testsupport::slurp("fort.87"), before);
  }

  fs::current_path(dir() / "whole");
  const std::string stored = testsupport::slurp("fort.3");
  ASSERT_EQ(std::system((kTavrun + " > ended.out").c_str()), 0);
  // At the time of its last output.
  const double end = testsupport::read_result_table("fort.87").steps().back()[0][0];
  EXPECT_NE(testsupport::slurp("ended.out").find(recio::fmt("(' THE RUN IN THIS FOLDER HAS ENDED AT TIME',1PE16.8,' S')", end)),
            std::string::npos)
      << testsupport::slurp("ended.out");
  EXPECT_EQ(testsupport::slurp("fort.3"), stored);
  EXPECT_EQ(testsupport::slurp("fort.87"), table);
  EXPECT_EQ(without_times(testsupport::slurp("fort.88")), error);
}

}  // namespace
