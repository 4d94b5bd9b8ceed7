// Runs that cannot end well are refused at once, before anything large is taken or written: each
// with its message and a status other than 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "program.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(RF_DATA_DIR).parent_path();
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
constexpr unsigned kSeconds = 60;

class RefusedRun : public testsupport::InTempDir {
 protected:
  // The example's input with the condition `key` (columns 1-4) set to `value` (columns 6-15).
  void prepare(const std::string& example, const std::string& key, const std::string& value) {
    for (const char* f : {"INP", "MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExamples / example / f, dir() / f);
    std::string inp = testsupport::slurp("INP");
    std::string field = key;
    field.resize(5, ' ');
    field += std::string(10 - value.size(), ' ') + value;
    inp = std::regex_replace(inp, std::regex("\n" + key + " +[^\n]*"), "\n" + field);
    testsupport::spit("INP", inp);
  }
  testsupport::Ended preprocess() {
    return testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", kSeconds);
  }
  testsupport::Ended solve() { return testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", kSeconds); }
};

// The methane/air flame on 99,999 points needs tens of GB: the estimate of the start refuses it
// before the state is taken, without an output, with status 6.
TEST_F(RefusedRun, MoreMemoryThanTheMachineGives) {
  prepare("ch4-air-flame", "NG", "99999.");
  ASSERT_EQ(preprocess().status, 0);
  const testsupport::Ended e = solve();
  EXPECT_EQ(e.status, recio::kExitNoMemory);
  const std::string listing = testsupport::slurp("tavrun.out");
  EXPECT_TRUE(std::regex_search(listing, std::regex("NOT ENOUGH MEMORY: THE RUN NEEDS +[0-9]+ MB MORE")));
  EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  EXPECT_EQ(listing.find("RESULTS AT TIME"), std::string::npos);
  EXPECT_FALSE(fs::exists("fort.87"));
}

}  // namespace
