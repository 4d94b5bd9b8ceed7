// Write failures of the solver's output files: every one ends the run with a message naming the
// file and exit status 4, and what stood on disk before stays whole. A full disk is /dev/full
// behind the file's name, or for the run file a limit on the file size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <regex>
#include <string>

#include "program.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
constexpr unsigned kSeconds = 120;

class FullDisk : public testsupport::InTempDir {
 protected:
  // The hydrogen/air example on a coarse grid with a short end time and upwind convection terms;
  // store option `store`.
  void prepare(const char* store = "1") {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
    std::string inp = testsupport::slurp(kExample / "INP");
    inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG          41.");
    inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE     -2.0E-4");
    inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT           3.");
    inp = std::regex_replace(inp, std::regex("\nStore +1"), std::string("\nStore   ") + store);
    // Upwind convection terms: the fitted ones do not start from this profile on 41 points.
    inp = std::regex_replace(inp, std::regex("Convec  1 "), "          ");
    testsupport::spit(dir() / "INP", inp);
    ASSERT_EQ(testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", kSeconds).status, 0);
    runfile = testsupport::slurp("fort.3");
  }
  // Runs the solver; its listing goes to `out`.
  testsupport::Ended solve(const std::string& out = "listing.txt", const std::function<void()>& prepare = {}) {
    return testsupport::run_program(kTavrun, out, "error.txt", kSeconds, prepare);
  }
  static void full(const char* name) { fs::create_symlink("/dev/full", name); }
  static int blocks(const std::string& text) {
    int n = 0;
    for (std::size_t k = text.find(">DATA"); k != std::string::npos; k = text.find(">DATA", k + 1)) ++n;
    return n;
  }
  // Steps of the result table: rows whose coordinate drops start a new one.
  static int steps(const std::string& table) {
    int n = 0;
    double last = 1e300;
    std::size_t p = table.find('\n');
    while (p != std::string::npos && p + 35 < table.size()) {
      const double r = std::stod(table.substr(p + 18, 17));
      if (r < last) ++n;
      last = r;
      p = table.find('\n', p + 1);
    }
    return n;
  }
  std::string runfile;
};

const std::string kNormal = "CONGRATULATIONS: NORMAL END";

TEST_F(FullDisk, TheWholeRunWritesEveryFile) {
  prepare();
  const testsupport::Ended e = solve();
  EXPECT_EQ(e.status, 0);
  EXPECT_NE(testsupport::slurp("listing.txt").find(kNormal), std::string::npos);
  EXPECT_EQ(blocks(testsupport::slurp("fort.3")), steps(testsupport::slurp("fort.87")));
}

TEST_F(FullDisk, Listing) {
  prepare();
  const testsupport::Ended e = solve("/dev/full");
  EXPECT_EQ(e.status, 4);
  EXPECT_NE(testsupport::slurp("error.txt").find(
                " ABNORMAL END: WRITE ERROR ON UNIT   6 (standard output): No space left on device"),
            std::string::npos)
      << testsupport::slurp("error.txt");
}

// The result table fails at the first output: the run file gets no block. The profile table,
// rewritten whole, goes to disk with the restart block after the first integrator return: the run
// file holds the blocks of the first pass.
TEST_F(FullDisk, ResultTables) {
  for (const char* table : {"fort.87", "fort.200"}) {
    SCOPED_TRACE(table);
    prepare();
    full(table);
    const testsupport::Ended e = solve();
    EXPECT_EQ(e.status, 4);
    const std::string message = std::string(" ABNORMAL END: WRITE ERROR ON UNIT") + (table[5] == '8' ? "  87" : " 200") +
                                " (" + table + "): No space left on device";
    EXPECT_NE(testsupport::slurp("error.txt").find(message), std::string::npos) << testsupport::slurp("error.txt");
    EXPECT_NE(testsupport::slurp("listing.txt").find(message), std::string::npos);
    EXPECT_EQ(testsupport::slurp("listing.txt").find(kNormal), std::string::npos);
    const std::string stored = testsupport::slurp("fort.3");
    EXPECT_EQ(stored.substr(0, runfile.size()), runfile);
    EXPECT_EQ(blocks(stored), table[5] == '8' ? 0 : 3);
    for (const auto& f : fs::directory_iterator(dir())) fs::remove_all(f.path());
  }
}

// The run file cannot grow by its first profile block: it keeps the preprocessor's section whole.
TEST_F(FullDisk, ProfileBlocksOfTheRunFile) {
  prepare();
  const rlim_t limit = runfile.size() + 100;
  // The signal as the shell leaves it: the solver itself turns the limit into a failed write.
  const testsupport::Ended e = solve("/dev/null", [limit] {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
  });
  EXPECT_EQ(e.signal, 0);
  EXPECT_EQ(e.status, 4);
  EXPECT_NE(testsupport::slurp("error.txt").find(" ABNORMAL END: WRITE ERROR ON UNIT   3 (fort.3): File too large"),
            std::string::npos)
      << testsupport::slurp("error.txt");
  EXPECT_EQ(testsupport::slurp("fort.3"), runfile);
}

// The restart block on a device that refuses writes: the file it would replace stays as it was,
// and the outputs before it stay paired.
TEST_F(FullDisk, RestartBlock) {
  prepare();
  testsupport::spit("fort.29", "an earlier restart block\n");
  full("fort.29.new");
  const testsupport::Ended e = solve();
  EXPECT_EQ(e.status, 4);
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_NE(listing.find("  THE RESTART BLOCK CANNOT BE WRITTEN: fort.29\n"
                         " ABNORMAL END: WRITE ERROR ON UNIT  29 (fort.29): No space left on device"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find(kNormal), std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.29"), "an earlier restart block\n");
  const std::string stored = testsupport::slurp("fort.3");
  EXPECT_EQ(blocks(stored), 3);  // the outputs of the first pass
  EXPECT_EQ(testsupport::tail(stored, 81), "<" + std::string(79, ' ') + "\n");
  EXPECT_EQ(steps(testsupport::slurp("fort.87")), 3);
}

// Read-only files the run writes are refused as a full disk is, also for a process that may write
// anything: the restart block (rewritten whole), the result table and the run file (written on).
TEST_F(FullDisk, ReadOnlyFiles) {
  for (const char* file : {"fort.29", "fort.87", "fort.3"}) {
    SCOPED_TRACE(file);
    prepare();
    if (!fs::exists(file)) testsupport::spit(file, "an earlier file\n");
    const std::string before = testsupport::slurp(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const testsupport::Ended e = solve();
    EXPECT_EQ(e.status, 4);
    const int unit = std::stoi(std::string(file).substr(5));
    char number[8];
    std::snprintf(number, sizeof number, "%4d", unit);
    const std::string message = std::string(" ABNORMAL END: WRITE ERROR ON UNIT") + number + " (" + file +
                                "): Permission denied (read-only file)";
    EXPECT_NE(testsupport::slurp("error.txt").find(message), std::string::npos) << testsupport::slurp("error.txt");
    EXPECT_EQ(testsupport::slurp("listing.txt").find(kNormal), std::string::npos);
    EXPECT_EQ(testsupport::slurp(file), before);
    EXPECT_FALSE(fs::exists(std::string(file) + ".new"));
    for (const auto& f : fs::directory_iterator(dir())) fs::remove_all(f.path());
  }
}

// Store option 2: the profile file written aside cannot be written; the file it would replace
// (here the preprocessor's copy of MEC) stays as it was.
TEST_F(FullDisk, ProfileFileOfStoreOption2) {
  prepare("2");
  const std::string before = testsupport::slurp("fort.11");
  full("fort.11.new");
  const testsupport::Ended e = solve();
  EXPECT_EQ(e.status, 4);
  EXPECT_NE(testsupport::slurp("listing.txt")
                .find("  THE PROFILE FILE CANNOT BE WRITTEN: fort.11\n"
                      " ABNORMAL END: WRITE ERROR ON UNIT  11 (fort.11): No space left on device"),
            std::string::npos)
      << testsupport::slurp("listing.txt");
  EXPECT_EQ(testsupport::slurp("fort.11"), before);
}

}  // namespace
