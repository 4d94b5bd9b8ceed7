// Option cards of the keyword file and the option vector of the run file.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "physchem/runfile.hpp"

namespace pub {

// Option names in the order of the option vector, 8 characters each (word j of the vector,
// named option::k..., is entry j - 1).
const std::array<std::string, numopt>& ntopt();

// Reads the COMM cards and the OPTI block of the keyword unit into iopt(1..numopt) and writes the
// three " OPTIONS :" lines to the run file; ierr = 1 on success, 0 on failure.
void genopt(int numopt, int nfil10, int msgfil, int nfisto, std::span<const std::string> ntopt, int* iopt, int& ierr);

// Message for a read of the keyword or data files that met the end of the file (iostat < 0) or
// data it cannot convert (iostat > 0); `record` is the record that could not be read.
void inperr(int msgfil, int unit, int iostat, std::string_view record);

}  // namespace pub
