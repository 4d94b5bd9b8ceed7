// The records of the run-file readers: each read by its format and, when the listing asks for
// them, written back there as read.
#pragma once

#include <string_view>

#include "recio/recio.hpp"

namespace pub {

// Reads `targets` from unit `nin` with `format` (a record that cannot be read ends the program,
// as recio::read_required) and, when `echo`, writes the values read to unit `necho` with
// `echo_format` (empty: `format` itself).
void read_echoed(int nin, int necho, bool echo, std::string_view format, const recio::InList& targets,
                 std::string_view echo_format = {});

}  // namespace pub
