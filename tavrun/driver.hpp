// The solver program: start-up, first pass, time loop, analysis of stored profiles and end.
#pragma once

#include "integration.hpp"

namespace tavrun {

// A routine called with the count of outputs so far.
using AfterOutput = void (*)(long outputs);
// Has `hook` called after the files of each output are written out (a test program stops the run
// there to see what a killed run leaves on disk; the program tavrun sets none).
void set_after_output(AfterOutput hook);

// Stores the capacity words of the shared blocks that the readers check (before any input).
void set_capacities();

// Runs the solver in the current folder: reads "fort.3", integrates to the end time and ends
// the program with "CONGRATULATIONS: NORMAL END" (exit status 0) or an abnormal end (its status,
// recio::kExit...; never 0).
[[noreturn]] void run();

}  // namespace tavrun
