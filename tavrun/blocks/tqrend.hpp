// Ends of the solver run that are not the normal end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "physchem/combinations.hpp"
#include "recio/recio.hpp"

namespace tavrun {

// The routine that writes the last output of the current state before an abnormal end.
using LastOutput = void (*)();

// Registers (or, with nullptr, clears) the routine of the last output.
void set_last_output(LastOutput f);

// Writes the record "('0',3(/,32('+'),' ABNORMAL END ',32('+')))" on the listing, once per run.
// The driver registers it with recio::on_abnormal_stop, so that every end with a status other than
// 0 says so on the listing.
void abnormal_banner();

// Ends the run abnormally: the last output (once, when one is registered), then the "ABNORMAL END"
// record on the listing; exit `status` (not recio::kExitNormal: kExitFailed after a failed
// integration, kExitRefused for input the run cannot take, kExitFault for a case the program does
// not handle).
[[noreturn]] void abnormal_end(recio::ExitStatus status);

// Writes `message` as a free-format line on the listing and ends the run abnormally (exit `status`).
[[noreturn]] void fatal(std::string_view message, recio::ExitStatus status);

// Ends a run that cannot start or go on (input that the checks refuse, a folder in use), after
// its message: the "ABNORMAL END" record, then exit `status`. No output is written (there is no
// state, or not one to trust).
[[noreturn]] void refuse_run(recio::ExitStatus status = recio::kExitRefused);

// An option word and the value it has in the run.
using OptionGiven = pub::OptionGiven;

// Ends a run whose options the solver does not provide together, after the line
// " OPTIONS NOT TAKEN TOGETHER: <why>; GIVEN <name> = <value>, ..." naming each option as "INP"
// names it: the "ABNORMAL END" record, exit status 3 (refuse_run).
[[noreturn]] void refuse_combination(std::string_view why, std::initializer_list<OptionGiven> given);

// Ends a run whose file `file` of `unit` could not be written or closed: `message` (when given)
// as a free-format line, then the record layer's write-error end (exit status 4). No further
// output is tried; the files keep their last complete blocks and steps.
[[noreturn]] void write_failure(int unit, const std::string& file, std::string_view message = {});

// Bytes of memory the machine can still give the run: what the kernel reports available, within
// the address-space and data limits of the process.
std::int64_t memory_available();

// Bytes of address space the process can still map: within its address-space and data limits
// (the largest value without limits).
std::int64_t address_space_available();

// Whether a mapping of fresh address space can fail: under a limit of the process's address space
// or data, or with the kernel's strict accounting of memory (overcommit mode 2).
bool mappings_may_fail();

// Ends the run (out_of_memory) when `bytes` more are needed than `available` (memory_available()),
// or when `bytes` and `mapped` (address space that is mapped but mostly left untouched, as the BLAS
// library's buffer) need more than address_space_available().
void claim_memory(long long bytes, long long available = -1, long long mapped = 0);

// From here on an allocation that fails anywhere in the run (any thread) ends it as out_of_memory
// does, without a further output: a reserve is given back so that the message can be written,
// the files are written out and the program ends with status 6.
void end_on_failed_allocation();

// Ends a run that needs `bytes` more than the machine gives with its message.
// `available` is memory_available() when negative; the record is "(1H1,5X,'NOT ENOUGH MEMORY:
// THE RUN NEEDS',I8,' MB MORE, THE MACHINE GIVES',I8,' MB')" (counts in full), then the
// abnormal end with exit status 6 (recio::kExitNoMemory). Before the state exists (the estimate
// of the start) no output is written.
[[noreturn]] void out_of_memory(long long bytes, long long available = -1);

}  // namespace tavrun
