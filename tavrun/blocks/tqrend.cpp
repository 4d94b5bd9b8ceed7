// Ends of the solver run that are not the normal end.
#include "blocks/tqrend.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <fstream>
#include <sstream>
#include <string>

#include "physchem/combinations.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

LastOutput last_output = nullptr;
bool banner_written = false;

}  // namespace

void set_last_output(LastOutput f) { last_output = f; }

void abnormal_banner() {
  if (banner_written) return;
  banner_written = true;
  recio::write(units::kListing, "('0',3(/,32('+'),' ABNORMAL END ',32('+')))");
}

void abnormal_end(recio::ExitStatus status) {
  // An output that fails itself must not come back here.
  if (LastOutput f = last_output) {
    last_output = nullptr;
    f();
  }
  abnormal_banner();
  recio::stop(status);
}

void fatal(std::string_view message, recio::ExitStatus status) {
  recio::write_list(units::kListing, std::string(message));
  abnormal_end(status);
}

void refuse_run(recio::ExitStatus status) {
  abnormal_banner();
  recio::stop(status);
}

void refuse_combination(std::string_view why, std::initializer_list<OptionGiven> given) {
  std::string line = " ";
  line += pub::combination_line(why, given);
  recio::write_list(units::kListing, line);
  refuse_run(recio::kExitRefused);
}

void write_failure(int unit, const std::string& file, std::string_view message) {
  if (!message.empty()) recio::write_list(units::kListing, std::string(message));
  recio::write_failed(unit, file);
}

namespace {

// A value of kB from "/proc/meminfo" (label with its colon), or -1.
long long meminfo_kb(const std::string& label) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, label.size(), label) != 0) continue;
    std::istringstream v(line.substr(label.size()));
    long long kb = -1;
    v >> kb;
    return kb;
  }
  return -1;
}

// Size and data pages of the process ("/proc/self/statm"), in bytes.
void process_size(long long& size, long long& data) {
  size = data = 0;
  std::ifstream in("/proc/self/statm");
  long long pages[6] = {};
  for (long long& p : pages) in >> p;
  const long long page = sysconf(_SC_PAGESIZE);
  size = pages[0] * page;
  data = pages[5] * page;
}

}  // namespace

std::int64_t address_space_available() {
  rlimit as{}, data_limit{};
  const bool as_limited = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool data_limited = getrlimit(RLIMIT_DATA, &data_limit) == 0 && data_limit.rlim_cur != RLIM_INFINITY;
  if (!as_limited && !data_limited) return LLONG_MAX;
  long long available = LLONG_MAX;
  long long size = 0, data = 0;
  process_size(size, data);
  if (as_limited) available = std::min(available, static_cast<long long>(as.rlim_cur) - size);
  if (data_limited) available = std::min(available, static_cast<long long>(data_limit.rlim_cur) - data);
  return std::max(available, 0LL);
}

bool mappings_may_fail() {
  if (address_space_available() < LLONG_MAX) return true;
  // Mode 2 of the kernel's accounting refuses what exceeds its commit limit.
  int mode = 0;
  std::ifstream("/proc/sys/vm/overcommit_memory") >> mode;
  return mode == 2;
}

std::int64_t memory_available() {
  long long available = LLONG_MAX;
  const long long kb = meminfo_kb("MemAvailable:");
  if (kb >= 0) {
    available = kb * 1024;
  } else if (const long pages = sysconf(_SC_AVPHYS_PAGES); pages > 0) {
    available = static_cast<long long>(pages) * sysconf(_SC_PAGESIZE);
  }
  return std::min<long long>(available, address_space_available());
}

void claim_memory(long long bytes, long long available, long long mapped) {
  if (available < 0) available = memory_available();
  if (bytes > available) out_of_memory(bytes, available);
  if (mapped > 0) {
    const long long space = address_space_available();
    if (bytes + mapped > space) out_of_memory(bytes + mapped, space);
  }
}

namespace {

// Given back when an allocation fails, so that the end can write its message.
constexpr std::size_t kReserve = 8u << 20;
void* reserve = nullptr;
std::atomic_flag ending = ATOMIC_FLAG_INIT;

constexpr const char* kNoMemory = "1     NOT ENOUGH MEMORY: AN ALLOCATION OF THE RUN FAILED, THE MACHINE GIVES NO MORE";

// When even the message cannot be formed: it goes out as it stands.
void last_resort() {
  recio::flush_standard_output();
  std::fprintf(stdout, "%s\n0\n", kNoMemory);
  for (int k = 0; k < 3; ++k)
    std::fprintf(stdout, "++++++++++++++++++++++++++++++++ ABNORMAL END ++++++++++++++++++++++++++++++++\n");
  std::fflush(stdout);
  std::_Exit(recio::kExitNoMemory);
}

void failed_allocation() {
  // One thread writes the end; any other that fails meanwhile waits for it.
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  std::set_new_handler(last_resort);
  if (reserve == nullptr) last_resort();
  std::free(reserve);
  reserve = nullptr;
  recio::write_record(units::kListing, kNoMemory);
  abnormal_banner();
  // The other threads may still work on the shared blocks: the program ends without their
  // destruction, after the files are written out.
  const bool written = recio::flush_all();
  std::fflush(stdout);
  std::_Exit(written ? recio::kExitNoMemory : recio::kExitWriteFailed);
}

}  // namespace

void end_on_failed_allocation() {
  if (!reserve) reserve = std::malloc(kReserve);
  std::set_new_handler(failed_allocation);
}

void out_of_memory(long long bytes, long long available) {
  if (available < 0) available = memory_available();
  constexpr long long mb = 1024 * 1024;
  recio::write_wide(units::kListing, "(1H1,5X,'NOT ENOUGH MEMORY: THE RUN NEEDS',I8,' MB MORE, THE MACHINE GIVES',I8,' MB')",
                    (bytes + mb - 1) / mb, available / mb);
  abnormal_end(recio::kExitNoMemory);
}

}  // namespace tavrun
