// The preprocessor as a process: what main() runs.
#pragma once

namespace tavinp {

// From here on an allocation that fails ends the program with "NOT ENOUGH MEMORY: AN ALLOCATION
// FAILED", the three "ABNORMAL END" lines and status 6 (recio::kExitNoMemory), the run file as
// it was.
void end_on_no_memory();

// Runs the preprocessor in the current folder (tavinp) and ends the program: status 0 after the
// normal end, 3 after ABNORMAL END; a limit on the file size fails the write instead of killing
// the program, a failed allocation ends it with status 6, an exception that nothing else catches
// with "INTERNAL ERROR" and status 8.
[[noreturn]] void preprocessor();

}  // namespace tavinp
