// The preprocessor program as a whole.
#include "process.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tavinp.hpp"

namespace tavinp {

namespace {

// Given back when an allocation fails, so that the end can write its message.
void* reserve = nullptr;

constexpr const char* kNoMemory = "0     ERROR - NOT ENOUGH MEMORY: AN ALLOCATION FAILED, THE MACHINE GIVES NO MORE";
constexpr const char* kAbnormal = "      *******************************ABNORMAL END*******************************";

// When even the message cannot be formed: it goes out as it stands, after the listing so far.
void last_resort() {
  recio::flush_standard_output();
  std::fprintf(stdout, "%s\n%s\n%s\n%s\n", kNoMemory, kAbnormal, kAbnormal, kAbnormal);
  std::fflush(stdout);
  std::_Exit(recio::kExitNoMemory);
}

// The abnormal end of an allocation that fails: its message and status 6; the run file stays as
// it was.
void failed_allocation() {
  std::set_new_handler(last_resort);
  if (reserve == nullptr) last_resort();
  std::free(reserve);
  reserve = nullptr;
  recio::write_record(units::kListing, kNoMemory);
  recio::write(units::kListing, "(3(6X,31('*'),'ABNORMAL END',31('*'),/))");
  recio::stop(recio::kExitNoMemory);
}

}  // namespace

void end_on_no_memory() {
  if (reserve == nullptr) reserve = std::malloc(4u << 20);
  std::set_new_handler(failed_allocation);
}

void preprocessor() {
  // A limit on the file size fails the write (EFBIG) like a full disk instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  end_on_no_memory();
  try {
    recio::stop(tavinp() == 1 ? recio::kExitNormal : recio::kExitRefused);
  } catch (const std::exception& e) {
    // A case the program does not handle ends it with its status, never unseen.
    recio::write(units::kListing, "(1X,'INTERNAL ERROR: ',A)", std::string(e.what()));
    recio::write(units::kListing, "(3(6X,31('*'),'ABNORMAL END',31('*'),/))");
    recio::stop(recio::kExitFault);
  }
}

}  // namespace tavinp
