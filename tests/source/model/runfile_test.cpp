// What the front end reads back from the run file, against the preprocessor's own writer: the
// end time of the times record that the preprocessor writes from the keyword file's conditions.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "model/project.h"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tavinp2.hpp"

namespace {

// One condition line of the keyword file: keyword in columns 1-4, value in columns 6-15.
std::string line(std::string key, std::string value) {
  key.resize(4, ' ');
  return key + ' ' + std::string(value.size() < 10 ? 10 - value.size() : 0, ' ') + value + '\n';
}

// Writes the condition records with the preprocessor's writer into "fort.3".
bool writeConditions(const std::string& te) {
  std::ofstream("fort.10") << "OPTIONS\nEND\nConditions\n" + line("GE", "0.") + line("NG", "11.") +
                                   line("RI", "0.") + line("RO", "0.02") + line("TE", te) + line("NT", "5.") +
                                   "END\n";
  recio::open(units::kListing, "listing.txt");
  recio::open(3, "fort.3", recio::OpenStatus::Replace);
  std::array<int, 60> iopt{};
  std::array<double, pub::kConditionCount> cond{};
  int ierr = -1;
  tavinp::inicon(iopt.data(), 10, units::kListing, 3, cond.data(), ierr);
  recio::close(10);
  recio::close(3);
  recio::close(units::kListing);
  return ierr == 1;
}

TEST(RunFile, EndTimeReadAsThePreprocessorWroteIt) {
  const struct {
    const char* te;
    float end;
  } cases[] = {
      {"1.0E-3", 1.0e-3f},
      {"2.5", 2.5f},
      {"1234.5678", 1234.6f},  // five significant digits in the record
      {"1.0D+02", 100.0f},
      {"-1.0E-2", 1.0e-2f},  // a negative end time runs to its magnitude
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeConditions(c.te)) << c.te;
    EXPECT_FLOAT_EQ(Project::runFileEndTime("fort.3"), c.end) << c.te;
  }
}

}  // namespace
