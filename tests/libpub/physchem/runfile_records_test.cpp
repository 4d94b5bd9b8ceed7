// The condition records of the run file: what the writer's format puts on a line, the reader's
// format takes back, for every record.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

#include "physchem/runfile_records.hpp"
#include "recio/recio.hpp"

namespace {

TEST(ConditionRecords, EveryRecordReadsBackWhatItsWriterWrote) {
  const std::array<double, 4> values = {-1.2345e-3, 0.0, 6.5e10, 1.0e30};
  for (int k = 0; k < pub::condition_record::kCount; ++k) {
    const std::string line =
        recio::fmt(pub::kConditionWriteFormat, pub::condition_label(k), std::span<const double>(values));
    EXPECT_EQ(line.size(), pub::kConditionLabelWidth + 4 * 12) << line;
    EXPECT_EQ(line.substr(0, pub::kConditionLabelWidth), pub::condition_label(k));
    std::array<double, 4> back{};
    ASSERT_EQ(recio::read_str(line, pub::kConditionReadFormat, std::span<double>(back)), recio::kOk) << line;
    EXPECT_EQ(back, values) << line;
  }
  EXPECT_EQ(recio::fmt(pub::kConditionWriteFormat, pub::condition_label(pub::condition_record::kTimes),
                       std::span<const double>(values)),
            "T0,TEND,NTSTEPS, NMAX  -1.2345E-03  0.0000E+00  6.5000E+10  1.0000E+30 ");
  EXPECT_TRUE(pub::condition_label(-1).empty());
  EXPECT_TRUE(pub::condition_label(pub::condition_record::kCount).empty());
}

}  // namespace
