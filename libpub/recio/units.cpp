// Numbered units: sequential files held as records, their positions, reads and writes.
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

namespace fs = std::filesystem;

namespace detail {

// Gives the unit of number n, connecting it on first use. The unit found last is tried before the
// map, as reads of many records name the same unit each time. Pointers and references to a unit
// stay valid while others are added, because a std::map never moves its nodes; whoever erases a
// unit must set `last` to null.
Unit& get(int n) {
  Registry& r = reg();
  if (r.last != nullptr && r.last_number == n) return *r.last;
  hook();
  auto& m = r.units;
  auto it = m.find(n);
  if (it != m.end()) {
    r.last = &it->second;
    r.last_number = n;
    return it->second;
  }
  Unit u;
  if (n == 5) {
    u.kind = Kind::Stdin;
  } else if (n == 6) {
    u.kind = Kind::Stdout;
  } else if (n == 0) {
    u.kind = Kind::Stderr;
  } else {
    std::string path = "fort." + std::to_string(n);
    bool exists = std::filesystem::exists(path);
    u = make_file_unit(path, exists);
    if (!exists) u.rewrite = true;  // created on first write-out
  }
  u.number = n;
  Unit& made = m.emplace(n, std::move(u)).first->second;
  r.last = &made;
  r.last_number = n;
  return made;
}

// Writes one record at the unit's position. While muted, a record is dropped before it is counted,
// so the record number does not move either; standard error still gets its records.
void put(Unit& u, std::string_view rec) {
  if (reg().muted && u.kind != Kind::Stderr) return;
  ++u.last;
  switch (u.kind) {
    case Kind::Stdout: put_standard_output(rec); return;
    case Kind::Stderr: {
      // After the listing's lines before it, as one write.
      write_standard_output();
      std::string line(rec);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stderr);
      return;
    }
    case Kind::Stdin: return;
    case Kind::File: break;
  }
  u.at_eof = false;
  // The cut must come before the push: it makes the position the end of the records, so the pushed
  // one lands at index `pos`. With 10 records and pos 3, records 0 to 2 stay, the new one becomes
  // index 3 and pos 4.
  cut(u);  // a write ends the file after the record written
  u.recs.push(rec);
  ++u.pos;
}

// The next record of a loaded file as a view into its text; false at its end.
bool take_loaded(Unit& u, std::string_view& rec) {
  // Records before `dropped` are no longer in memory, and the subtraction below would wrap around
  // for them. A unit opened after its first records has not loaded what follows them, so its end
  // is unknown until the reload.
  if (u.pos < u.dropped || u.kept_bytes >= 0) reload(u);
  if (u.pos >= u.dropped + u.recs.size()) {
    u.at_eof = true;
    return false;
  }
  // `pos` counts from the start of the file, `recs` from the first record held: with dropped 100
  // and pos 103 this is recs[3].
  rec = u.recs[u.pos - u.dropped];
  ++u.pos;
  ++u.last;
  return true;
}

bool take(Unit& u, std::string& rec) {
  if (u.kind == Kind::Stdin) {
    rec.clear();
    int c;
    // Tells an empty line, which is a record, from the end of the input, which is not. A last line
    // without its line end still counts as a record.
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
      any = true;
      if (c == '\n') break;
      rec += static_cast<char>(c);
    }
    if (!any) return false;
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
    ++u.last;
    return true;
  }
  if (u.kind != Kind::File) return false;
  std::string_view view;
  if (!take_loaded(u, view)) return false;
  rec = view;
  return true;
}


// As take, the record as a view (see read_record_view).
bool take_view(Unit& u, std::string_view& rec) {
  // Standard input has no loaded text to point into, so the view refers to `u.line` and lasts only
  // until the next such read of the unit.
  if (u.kind != Kind::File) {
    if (!take(u, u.line)) return false;
    rec = u.line;
    return true;
  }
  return take_loaded(u, rec);
}

}  // namespace detail

namespace {

// Files on disk are compared by identity, so links to one file match. When that gives no match, as
// for a file not created yet, the absolute names are compared with "." and ".." resolved as text.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace

using namespace detail;

// Connects a unit to a file and loads its records when they are to be kept. A unit already on the
// same file keeps its records and position under Unknown or Old; otherwise the old connection is
// closed, and so written out, first.
int open(int unit, const std::string& path, OpenStatus status, OpenPosition position) {
  hook();
  auto it = reg().units.find(unit);
  if (it != reg().units.end()) {
    Unit& u = it->second;
    // the file the unit is connected to: the connection and its position stay
    if (u.kind == Kind::File && !u.scratch && (status == OpenStatus::Unknown || status == OpenStatus::Old) &&
        same_file(u.path, path)) {
      if (position == OpenPosition::Append) append(unit);
      return kOk;
    }
    close(unit);
  }
  std::string p = path;
  bool scratch = status == OpenStatus::Scratch;
  if (scratch) {
    std::string tmpl = (fs::temp_directory_path() / "recio.XXXXXX").string();
    // mkstemp creates the file and puts its real name into `tmpl`; the handle is not needed, since
    // the unit works by path.
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return kError;
    ::close(fd);
    p = tmpl;
  }
  std::error_code ec;
  bool exists = fs::exists(p, ec);
  if (status == OpenStatus::Old && !exists) return kError;
  if (status == OpenStatus::New && exists) return kError;
  if (exists && fs::is_directory(p, ec)) return kError;
  // Tested before anything is emptied, so a refused file keeps its content, and the reason is kept
  // for write_error().
  if ((status == OpenStatus::Replace || status == OpenStatus::Rewrite) && exists && read_only(p)) {
    failure(unit, kReadOnly);
    return kError;
  }
  // The unit starts without records, but the file is not emptied here as Replace does with "wb"
  // below: its old content is left until the write-out.
  if (status == OpenStatus::Rewrite) {
    Unit u = make_file_unit(p, false);
    u.rewrite = true;
    u.number = unit;
    reg().units[unit] = std::move(u);
    return kOk;
  }
  if (status == OpenStatus::Replace || status == OpenStatus::New || (!exists && !scratch)) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) {
      failure(unit, std::strerror(errno));  // a file that cannot be created is a failed write
      return kError;
    }
    std::fclose(f);
    exists = false;
  }
  Unit u = make_file_unit(p, exists && status != OpenStatus::Replace);
  u.scratch = scratch;
  u.number = unit;
  if (position == OpenPosition::Append) u.pos = u.recs.size();
  reg().units[unit] = std::move(u);
  return kOk;
}

// Writes out and disconnects a unit; true when it was not connected. The write-out comes before
// the handle is closed and the unit erased, and `last` is cleared because it may point to the
// erased unit.
bool close(int unit) {
  auto& m = reg().units;
  auto it = m.find(unit);
  if (it == m.end()) return true;
  Unit& u = it->second;
  bool ok = true;
  if (u.kind == Kind::File && u.scratch)
    std::remove(u.path.c_str());
  else
    ok = flush_unit(u);
  close_handle(u);
  m.erase(it);
  reg().last = nullptr;
  return ok;
}

bool flush(int unit) {
  auto& m = reg().units;
  auto it = m.find(unit);
  if (it == m.end()) return true;
  if (it->second.kind == Kind::Stderr) std::fflush(stderr);
  return flush_unit(it->second);
}

bool flush_all() {
  bool ok = true;
  // flush_unit stands before `&&` so that one failure does not keep the remaining units from being
  // written.
  for (auto& [n, u] : reg().units) ok = flush_unit(u) && ok;
  std::fflush(stderr);
  return ok;
}

int failed_unit() { return reg().failed; }

bool check_writable(int unit, const std::string& path) { return !read_only(path) || failure(unit, kReadOnly); }

std::string write_error() { return reg().reason; }

// Moves the position only: the records stay until a write, which then cuts the file at its start.
void rewind(int unit) {
  Unit& u = get(unit);
  u.pos = 0;
  u.last = 0;
  u.at_eof = false;
}

// Places the unit after `record` records, so position(unit, 3) makes the fourth the next one read.
// Past the end it stops there with the end-of-file mark passed: with 10 records, 12 gives pos 10
// and at_eof.
void position(int unit, long record) {
  Unit& u = get(unit);
  rewind(unit);
  if (record <= 0) return;
  // A stream cannot go back, so records are skipped from where it stands now.
  if (u.kind != Kind::File) {
    std::string rec;
    for (long k = 0; k < record && take(u, rec); ++k) {
    }
    return;
  }
  const auto at = static_cast<std::size_t>(record);
  // Up to `flushed` the count of records is known without loading; beyond it only the loaded file
  // tells where the end is.
  if (u.kept_bytes >= 0 && at > u.flushed) reload(u);
  const std::size_t end = u.dropped + u.recs.size();
  u.pos = std::min(at, end);
  u.last = static_cast<long>(u.pos);
  u.at_eof = at > end;
}

void backspace(int unit) {
  Unit& u = get(unit);
  if (u.at_eof) {  // back over the end-of-file mark only: a write now appends
    u.at_eof = false;
    return;
  }
  if (u.pos > 0) --u.pos;
  if (u.last > 0) --u.last;
}

void write_in_place(int unit) {
  Unit& u = get(unit);
  if (u.kind == Kind::File && !u.scratch) u.in_place = true;
}

// Opens a file positioned after its first `keep` records, each of which `check` must accept. Where
// possible they are only read through, not held in memory; otherwise the file is loaded and the
// same check is made record by record.
int open_after(int unit, const std::string& path, std::size_t keep, const RecordCheck& check) {
  close(unit);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kError;
  struct stat st {};
  long long bytes = 0;
  // None kept: the file is written anew, as a cut at its start is.
  const Through through = keep > 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                              ? read_through(fd, static_cast<std::size_t>(st.st_size), keep, check, bytes)
                              : Through::kLoad;
  ::close(fd);
  if (through == Through::kRefused) return kError;
  if (through == Through::kKept) {
    hook();
    Unit u = make_file_unit(path, false);
    u.number = unit;
    // The kept records count as written out and released. With keep 200 the next record has index
    // 200 and is number 201.
    u.dropped = u.flushed = u.pos = keep;
    u.last = static_cast<long>(keep);
    u.in_place = true;
    u.kept_bytes = bytes;
    reg().units[unit] = std::move(u);
    return kOk;
  }
  // Read as loaded.
  if (open(unit, path, OpenStatus::Old) != kOk) return kError;
  std::string_view rec;
  for (std::size_t n = 0; n < keep; ++n)
    if (read_record_view(unit, rec) != kOk || !check(n, rec)) {
      close(unit);
      return kError;
    }
  write_in_place(unit);
  return kOk;
}

// Number, from 1, of the first loaded record that had a carriage return before its line end; 0
// when there is none.
long carriage_return_record(int unit) {
  const Unit& u = get(unit);
  if (u.kind != Kind::File) return 0;
  const std::size_t i = u.recs.first_carriage_return();
  return i < u.recs.size() ? static_cast<long>(u.dropped + i) + 1 : 0;
}

void endfile(int unit) {
  Unit& u = get(unit);
  if (u.kind != Kind::File || reg().muted) return;
  cut(u);
  // As after a read that met the end: a backspace now steps over the mark alone, and a following
  // write appends.
  u.at_eof = true;
}

void append(int unit) {
  Unit& u = get(unit);
  if (u.kept_bytes >= 0) reload(u);
  u.pos = u.dropped + u.recs.size();
  u.at_eof = false;
}

void mute(bool on) { reg().muted = on; }

bool muted() { return reg().muted; }

bool is_open(int unit) { return reg().units.count(unit) != 0; }

// Looks the unit up without connecting it, unlike get(), so that naming a unit in a message
// creates nothing.
std::string unit_file(int unit) {
  auto& m = reg().units;
  auto it = m.find(unit);
  if (it != m.end()) {
    switch (it->second.kind) {
      case Kind::Stdin: return "standard input";
      case Kind::Stdout: return "standard output";
      case Kind::Stderr: return "standard error";
      case Kind::File: return it->second.name;
    }
  }
  if (unit == 5) return "standard input";
  if (unit == 6) return "standard output";
  if (unit == 0) return "standard error";
  return "fort." + std::to_string(unit);
}

long record_number(int unit) { return get(unit).last; }

void write_record(int unit, std::string_view record) { put(get(unit), record); }

int read_record(int unit, std::string& record) { return take(get(unit), record) ? kOk : kEnd; }

int read_record_view(int unit, std::string_view& record) { return take_view(get(unit), record) ? kOk : kEnd; }

// Fills `records` with up to its size of the next records and returns how many. With 10 records,
// pos 7 and room for 5, it gives 3 and sets at_eof; taking exactly the last ones leaves at_eof
// unset, as single reads do.
std::size_t read_record_views(int unit, std::span<std::string_view> records) {
  Unit& u = get(unit);
  if (records.empty()) return 0;
  // One at a time for a stream, since a second view would overwrite the line behind the first.
  if (u.kind != Kind::File) return take_view(u, records[0]) ? 1 : 0;
  if (u.pos < u.dropped || u.kept_bytes >= 0) reload(u);
  const std::size_t end = u.dropped + u.recs.size();
  const std::size_t n = u.pos < end ? std::min(records.size(), end - u.pos) : 0;
  u.recs.views(u.pos - u.dropped, records.first(n));
  u.pos += n;
  u.last += static_cast<long>(n);
  if (n < records.size()) u.at_eof = true;
  return n;
}

void write_items(int unit, std::string_view fmt, const OutList& values) {
  Unit& u = get(unit);
  detail::write_format(detail::parsed(fmt), values, [&](std::string_view r) { put(u, r); });
}

void write_items_wide(int unit, std::string_view fmt, const OutList& values) {
  Unit& u = get(unit);
  detail::write_format(detail::parsed(fmt), values, [&](std::string_view r) { put(u, r); }, true);
}

void PreparedFormat::write(int unit, const OutList& values) {
  Unit& u = get(unit);
  put_records(values, [&](std::string_view r) { put(u, r); });
}

void write_list_items(int unit, const OutList& values) { put(get(unit), list_record(values)); }

int read_items(int unit, std::string_view fmt, const InList& targets) {
  Unit& u = get(unit);
  // Cleared first, because read_failed() adds this text to its message and would otherwise report
  // an earlier read's error.
  last_read_error().clear();
  int st = detail::read_format(detail::parsed(fmt), targets, [&](std::string& r) { return take(u, r); }, &last_read_error());
  return st;
}

int read_list_items(int unit, const InList& targets) {
  Unit& u = get(unit);
  last_read_error().clear();
  return detail::read_list(targets, [&](std::string& r) { return take(u, r); }, &last_read_error());
}

}  // namespace recio
