// The standard streams (standard output in whole lines) and the stop path: the normal and
// abnormal ends of a program, failed writes and reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/format.hpp"
#include "recio/room.hpp"
#include "recio/unit_numbers.hpp"

#include "recio/unit_state.hpp"

namespace recio {

namespace detail {

Registry& reg() {
  static Registry* r = new Registry;  // lives until exit; flushed by the exit hook
  return *r;
}


StandardOutput& standard_output() {
  static StandardOutput* s = new StandardOutput;  // lives until exit, for the exit hook
  return *s;
}


// Writes the whole lines kept for standard output; false (errno set) when they could not be.
// Into a pipe each write holds whole lines of at most PIPE_BUF bytes where it can (a longer line
// goes alone), so that a reader never sees a line cut by the end of the program.
bool write_standard_output() {
  StandardOutput& s = standard_output();
  if (s.text.empty() || s.failed) return !s.failed;
  std::fflush(stdout);  // what went through the C library first (none of the records)
  if (s.fifo < 0) {
    struct stat st {};
    s.fifo = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode) ? 1 : 0;
  }
  std::string_view rest = s.text;
  bool ok = true;
  while (ok && !rest.empty()) {
    std::size_t n = rest.size();
    if (s.fifo == 1 && n > PIPE_BUF) {
      const std::size_t end = rest.rfind('\n', PIPE_BUF - 1);
      n = end != std::string_view::npos ? end + 1 : rest.find('\n') + 1;
    }
    ok = write_all(STDOUT_FILENO, rest.substr(0, n));
    rest.remove_prefix(n);
  }
  s.text.clear();
  if (!ok) s.failed = true;
  return ok;
}

// One record of standard output.
void put_standard_output(std::string_view rec) {
  StandardOutput& s = standard_output();
  if (s.failed) return;  // the end of the program says so
  if (s.terminal < 0) s.terminal = ::isatty(STDOUT_FILENO) ? 1 : 0;
  s.text += rec;
  s.text += '\n';
  if (s.terminal == 1 || s.text.size() >= kListingPiece) write_standard_output();
}

// Keeps the unit and the reason of the last failure.
bool failure(int unit, const std::string& why) {
  Registry& r = reg();
  r.failed = unit;
  r.reason = why;
  return false;
}

constexpr const char* kWriteFailed = "(' ABNORMAL END: WRITE ERROR ON UNIT',I4,' (',A,'): ',A)";

// Units still connected at exit. The programs end through stop(), read_failed() or
// write_failed(), which check every write-out and leave no unit behind.
void at_exit_flush() {
  for (auto& [n, u] : reg().units) {
    if (u.kind == Kind::File && u.scratch)
      std::remove(u.path.c_str());
    else
      flush_unit(u);
  }
  write_standard_output();
  std::fflush(stdout);
  std::fflush(stderr);
}

void hook() {
  if (!reg().hooked) {
    reg().hooked = true;
    standard_output();  // taken now: a last resort after a failed allocation takes nothing
    std::atexit(at_exit_flush);
  }
}

std::string& last_read_error() {
  thread_local std::string text;
  return text;
}

}  // namespace detail

using namespace detail;

bool flush_standard_output() noexcept { return write_standard_output(); }

void on_abnormal_stop(void (*f)()) { reg().abnormal = f; }

void at_stop(void (*last_records)()) { reg().at_stop = last_records; }

void stop(ExitStatus status) {
  reg().muted = false;
  if (void (*last)() = reg().at_stop) {
    reg().at_stop = nullptr;
    last();
  }
  if (void (*f)() = reg().abnormal; f && status != kExitNormal) {
    reg().abnormal = nullptr;
    f();
  }
  auto& m = reg().units;
  bool ok = true;
  for (auto& [n, u] : m) {
    if (u.kind == Kind::File && u.scratch)
      std::remove(u.path.c_str());
    else if (!flush_unit(u))
      ok = false;
  }
  if (!write_standard_output() || std::fflush(stdout) != 0 || std::ferror(stdout))
    ok = failure(units::kListing, std::strerror(errno));
  if (!ok) write_failed(reg().failed);
  m.clear();
  reg().last = nullptr;
  std::fflush(stderr);
  std::exit(status);
}

void write_failed(int unit, std::string_view file) {
  reg().muted = false;
  const std::string name = file.empty() ? unit_file(unit) : std::string(file);
  const std::string why = reg().reason.empty() ? "write error" : reg().reason;
  const OutList v(unit, name, why);
  const char* f = kWriteFailed;
  // The listing gets the message when it is not what failed; nothing else is written any more.
  auto& m = reg().units;
  auto listing = m.find(units::kListing);
  const bool listing_ok = unit != units::kListing && (listing == m.end() || listing->second.kind != Kind::Stdout ||
                                                       !standard_output().failed);
  if (listing_ok) {
    write_items(units::kListing, f, v);
    flush_unit(get(units::kListing));
  }
  write_items(units::kStderr, f, v);
  for (auto& [n, u] : m)
    if (u.kind == Kind::File && u.scratch) std::remove(u.path.c_str());
  m.clear();
  reg().last = nullptr;
  std::fflush(stderr);
  std::exit(kExitWriteFailed);
}

void read_failed(int unit, int status) {
  reg().muted = false;
  std::string what = status == kEnd ? "End of file" : "Bad data";
  if (!last_read_error().empty()) what += ": " + last_read_error();
  std::string file = unit_file(unit);
  long rec = record_number(unit) + (status == kEnd ? 1 : 0);
  // Through the format layer like every other line of the listing.
  OutList v(unit, file, static_cast<int>(rec), what);
  const char* f = "(' ABNORMAL END: READ ERROR ON UNIT',I4,' (',A,'), RECORD',I8,': ',A)";
  write_items(6, f, v);
  write_items(0, f, v);
  flush_all();
  for (auto& [n, u] : reg().units)
    if (u.kind == Kind::File && u.scratch) std::remove(u.path.c_str());
  reg().units.clear();
  reg().last = nullptr;
  write_standard_output();
  std::fflush(stdout);
  std::exit(kExitUnreadable);
}

}  // namespace recio
