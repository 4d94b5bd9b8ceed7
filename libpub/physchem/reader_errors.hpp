// Messages of the run-file readers: the routine's framed error lines and the shared refusals.
#pragma once

#include <string_view>

#include "recio/recio.hpp"

namespace pub {

// The three framed lines "++++++      ERROR IN -<routine>-      ++++++" of a reader.
inline void framed(int unit, std::string_view frame) {
  for (int k = 0; k < 3; ++k) recio::write(unit, frame);
}

// A count that no record may hold (negative): message, framed lines, ierr = 4.
inline void fail_count(int necho, std::string_view frame, const char* record, int value, int& ierr) {
  recio::write(necho, "('  INVALID COUNT',I10,' IN RECORD ',A)", value, record);
  framed(necho, frame);
  ierr = 4;
}

}  // namespace pub
