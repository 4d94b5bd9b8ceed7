// The layout of the run file's condition records, one definition for the writer (tavinp), the
// reader (tavrun) and the front end, which reads the end time back. Header only, so the front end
// takes it with the record layer (pub_recio) alone.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pub {

// The seven condition records that follow the grid-size and geometry records, in file order (the
// order of ConditionRecords and of ConditionFault::record).
namespace condition_record {
inline constexpr int kRadii = 0;
inline constexpr int kTimes = 1;
inline constexpr int kSource = 2;
inline constexpr int kIntegration = 3;
inline constexpr int kProfile = 4;
inline constexpr int kStop = 5;
inline constexpr int kWeights = 6;
inline constexpr int kCount = 7;
}  // namespace condition_record

// The places of the four values of the times record "T0,TEND,NTSTEPS, NMAX  ".
namespace times_value {
inline constexpr int kT0 = 0;
inline constexpr int kTend = 1;
inline constexpr int kNtsteps = 2;
inline constexpr int kNmax = 3;
}  // namespace times_value

// A condition record is one line: its label in the first kConditionLabelWidth columns, then four
// values of 12 columns each.
inline constexpr std::size_t kConditionLabelWidth = 23;
inline constexpr std::array<std::string_view, condition_record::kCount> kConditionLabels = {
    "INNER AND OUTER RADIUS ", "T0,TEND,NTSTEPS, NMAX  ", "SOURCE ENE,WIDTH,T,GRA ", "STEP,ATOL,RTOL,RSTEP   ",
    "AM,SIG,RM,ALPHA        ", "TSOP,MSTOP,ART,RB      ", "WFR,WFP,WFU,WFT        "};
static_assert([] {
  for (std::string_view label : kConditionLabels)
    if (label.size() != kConditionLabelWidth) return false;
  return true;
}());

// Writes a record: the label (condition_label), then the four values.
inline constexpr std::string_view kConditionWriteFormat = "(A23,4(1PE11.4,1X))";
// Reads the four values of a record, past its label.
inline constexpr std::string_view kConditionReadFormat = "(23X,4(E11.4,1X))";

// The label of condition record k (condition_record::k...); empty for any other k.
inline std::string_view condition_label(int k) {
  return k >= 0 && k < condition_record::kCount ? kConditionLabels[static_cast<std::size_t>(k)] : std::string_view();
}

}  // namespace pub
