// Return of the solver's blocks and kept states to their start.
#pragma once

namespace tavrun {

// Returns every shared data block of the solver (those of blocks/, and the species and
// mechanism blocks of physchem/blocks.hpp) and every state
// that its routines, integrators and solvers keep between calls to the state at program start.
// A second run in one process, and every test that sets blocks up, calls it first.
void reset_blocks();

}  // namespace tavrun
