// An allocation that fails ends the preprocessor with its message, the three "ABNORMAL END"
// lines and status 6 (not 8, the status of a case the program does not handle), the run file
// as it was.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "process.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

class FailedAllocation : public testsupport::InTempDir {};

TEST_F(FailedAllocation, EndsWithStatus6) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testsupport::spit("fort.3", "an earlier run file\n");
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        recio::write_record(units::kListing, "a line before");
        tavinp::end_on_no_memory();
        if (std::new_handler failed = std::get_new_handler()) failed();
      },
      ::testing::ExitedWithCode(recio::kExitNoMemory), "");
  const std::string abnormal = "      *******************************ABNORMAL END*******************************\n";
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "a line before\n0     ERROR - NOT ENOUGH MEMORY: AN ALLOCATION FAILED, THE MACHINE GIVES NO MORE\n" +
                abnormal + abnormal + abnormal + "\n");
  EXPECT_EQ(testsupport::slurp("fort.3"), "an earlier run file\n");
}

}  // namespace
