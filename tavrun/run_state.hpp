// The run's own state: what the time loop, its rounds and the outputs need to go on exactly from a
// moment of the run. It is kept in memory at each such moment (the start, and each pass of the time
// loop whose integration goes on from the state alone, see Integration::builds_matrix_anew) and
// stored at full precision with each profile block of the run file (Store 1): the state file
// "fort.30" (units::kRunState), rewritten whole after the block, holds the state of the newest
// block and names it. A run started again in its folder goes on from that block as if it had never
// stopped: from the moment stored with it, making again the outputs between that moment and the
// block without writing them (recio::mute). Run files of the earlier form hold the states before
// their blocks, and the line of the run's end after the last one; other readers of the run file
// pass these lines by: they begin with "#RUN" (kStateHead, kEndedHead).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "start/tqrinp.hpp"

namespace tavrun::drive {

struct Sizes;
struct State;
struct Loop;
struct Outputs;

// The kinds of moment a state is kept at.
enum class Moment { kNone, kStart, kReturn };

// The moment before the first pass of a run started anew (nothing integrated yet).
void keep_start();
// No moment (a run gone on from a profile block alone, until its time loop starts).
void keep_none();
// The state at the top of a pass of the time loop, when the integration goes on from it alone.
void keep_return(Sizes& n, State& s, Loop& loop, Outputs& out);

// After the profile block of output `call` (block `block` of the run file, time t, its lines
// `first` to `last` counted from 1) is on disk: the state of the moment kept last into the state
// file, which names the block (none without a moment: the file is removed). Beyond the first
// blocks only the states of blocks ever farther apart are written; the newest waits in memory. A
// file that cannot be written ends the run (write_failure).
void write_state(long call, int block, double t, long first, long last);
// The state of the newest block, when write_state left it waiting, into the state file.
void write_waiting_state();
// What write_state would write now: its records (0: none) and the first of them that its restart
// would refuse (stored_state's checks of each part): the message, empty when none, and the record
// counted from the state's head (1).
struct StateFault {
  long records = 0;
  std::string what;
  long record = 0;
};
StateFault state_fault();
// On the run file, after the last profile block (output `call`) of a run that ends with `status`:
// the line that says so.
void write_ended(long call, int status);

// The fingerprint of the input part of the run file (its records up to its first end line): a
// state stored by a run of another input is not this run's.
std::uint64_t input_fingerprint();

// What a restart found stored with the blocks of the run file.
struct StoredState {
  bool found = false;       // this run's state, of block `block`
  int block = 0;            // the block it belongs to (from 1): the run goes on from it
  Moment moment = Moment::kNone;
  long call = 0;            // the output number of the block (counted from the run's start)
  bool ended = false;       // the run ended after the block
  int status = 0;           // with this exit status
};
// Reads the newest state of the complete blocks `blocks` of the run file, and the line after its
// block that says the run ended: one stored before the last block (the earlier form), else the state
// file's when the block it names stands in the run file as it names it (number, time, lines). A
// state of another input, or of a block the run file does not hold, is not taken (the listing says
// so); one that cannot be read ends the run (status 3, the file and record named), so does a state
// file that is not a regular file.
StoredState stored_state(const std::vector<StoredBlock>& blocks, std::uint64_t fingerprint);
// Puts the state read by stored_state (a moment kReturn) back into the driver's state, after the
// start-up has sized the run; kept again as the latest moment. A state that does not fit the run
// ends it (status 3, the record named).
void restore(Sizes& n, State& s, Loop& loop, Outputs& out);

}  // namespace tavrun::drive
