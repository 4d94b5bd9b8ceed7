// Units of the solver's files.
#pragma once

namespace tavrun {

inline constexpr int kListing = 6;    // the listing (standard output)
inline constexpr int kRunFile = 3;    // the run file "fort.3"
inline constexpr int kMechData = 10;  // mechanism data block and analysis records
inline constexpr int kRestart = 29;   // the restart block

}  // namespace tavrun
