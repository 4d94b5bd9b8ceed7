// Files the preprocessor cannot write end it with exit status 4 and a message naming the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "program.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
constexpr unsigned kSeconds = 60;

class PrepWriteFailure : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    if (!fs::exists(kTavinp)) GTEST_SKIP() << "program not built: " << kTavinp;
    for (const char* f : {"INP", "MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
    testsupport::spit("fort.3", "an earlier run file\n");
  }
  void expect_refused(const testsupport::Ended& e, const std::string& reason) {
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 4);
    const std::string message = " ABNORMAL END: WRITE ERROR ON UNIT   3 (fort.3): " + reason;
    EXPECT_NE(testsupport::slurp("error.txt").find(message), std::string::npos) << testsupport::slurp("error.txt");
    EXPECT_FALSE(fs::exists("fort.3.new"));
  }
};

// A run file whose permission bits let nobody write it is not replaced, also by root.
TEST_F(PrepWriteFailure, ReadOnlyRunFile) {
  fs::permissions("fort.3", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  expect_refused(testsupport::run_program(kTavinp, "listing.txt", "error.txt", kSeconds),
                 "Permission denied (read-only file)");
  EXPECT_EQ(testsupport::slurp("fort.3"), "an earlier run file\n");
}

// A limit on the file size, with the signal as the shell leaves it, ends the program as a full
// disk does instead of killing it.
TEST_F(PrepWriteFailure, FileSizeLimit) {
  const testsupport::Ended e = testsupport::run_program(kTavinp, "/dev/null", "error.txt", kSeconds, [] {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit r{10000, 10000};
    setrlimit(RLIMIT_FSIZE, &r);
  });
  expect_refused(e, "File too large");
}

}  // namespace
