// Write failures of the preprocessor: a run file that cannot be written ends the program with the
// record layer's message naming "fort.3" and exit status 4, and the run file of before stays as it
// was. A full disk is /dev/full behind the file written aside, or a limit on the file size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "prep_run.hpp"
#include "program.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kEarlier = "an earlier run file\n";

class FullDisk : public preptest::PrepRun {
 protected:
  void SetUp() override {
    PrepRun::SetUp();
    if (!fs::exists(kTavinp)) GTEST_SKIP() << "program not built: " << kTavinp;
    inp = preptest::inert_inp("");
    testsupport::spit("INP", inp);
    testsupport::spit("MEC", mec);
    testsupport::spit("THERMO", thermo);
    testsupport::spit("MOLNEW", molnew);
    testsupport::spit("fort.3", kEarlier);
  }
  testsupport::Ended prepare_run(const std::function<void()>& prepare = {}) {
    return testsupport::run_program(kTavinp, "listing.txt", "error.txt", 60, prepare);
  }
};

TEST_F(FullDisk, RunFileOnAFullDevice) {
  fs::create_symlink("/dev/full", "fort.3.new");
  const testsupport::Ended e = prepare_run();
  EXPECT_EQ(e.status, recio::kExitWriteFailed);
  const std::string message = " ABNORMAL END: WRITE ERROR ON UNIT   3 (fort.3): No space left on device";
  EXPECT_NE(testsupport::slurp("error.txt").find(message), std::string::npos) << testsupport::slurp("error.txt");
  EXPECT_NE(testsupport::slurp("listing.txt").find(message), std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.3"), kEarlier);
}

TEST_F(FullDisk, RunFileBeyondTheFileSizeLimit) {
  const testsupport::Ended e = prepare_run([] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &r);
  });
  EXPECT_EQ(e.status, recio::kExitWriteFailed);
  EXPECT_NE(testsupport::slurp("error.txt").find(" ABNORMAL END: WRITE ERROR ON UNIT   3 (fort.3): File too large"),
            std::string::npos)
      << testsupport::slurp("error.txt");
  EXPECT_EQ(testsupport::slurp("fort.3"), kEarlier);
}

// Written whole, the new run file replaces the old one and nothing is left aside.
TEST_F(FullDisk, NormalEndReplacesTheRunFile) {
  const testsupport::Ended e = prepare_run();
  EXPECT_EQ(e.status, recio::kExitNormal);
  const std::string runfile = testsupport::slurp("fort.3");
  EXPECT_EQ(runfile.rfind(">INPUT DATA FROM PROGRAM TAVINP\n", 0), 0u);
  EXPECT_EQ(testsupport::tail(runfile, 5), "<   \n");
  EXPECT_FALSE(fs::exists("fort.3.new"));
}

}  // namespace
