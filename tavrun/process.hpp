// The solver as a process: what main() runs.
#pragma once

namespace tavrun {

// Runs the solver in the current folder (run) with the program's set-up: a limit on the file size
// fails the write instead of killing the program, and an exception that nothing else catches ends
// it with "INTERNAL ERROR" and status 8. Never returns.
[[noreturn]] void solver();

}  // namespace tavrun
