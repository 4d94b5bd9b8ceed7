// Ends of the solver run that are not the normal end.
#pragma once

#include <string_view>

namespace tavrun {

// The routine that writes the last output of the current state before an abnormal end.
using LastOutput = void (*)();

// Registers (or, with nullptr, clears) the routine of the last output.
void set_last_output(LastOutput f);

// Ends the run abnormally: the last output (once, when one is registered), then the record
// "('0',3(/,32('+'),' ABNORMAL END ',32('+')))" on the listing; exit status 0.
[[noreturn]] void abnormal_end();

// Writes `message` as a free-format line on the listing and ends the run abnormally.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tavrun
