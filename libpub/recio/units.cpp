// Numbered units: sequential files held as records, the standard streams, and the stop path.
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

namespace recio {

namespace fs = std::filesystem;

bool replace_file(const std::string& aside, const std::string& path) {
#ifdef RENAME_EXCHANGE
  // Renamed over an existing file, the new content is written to disk at once on some file
  // systems (a wait of milliseconds per call); swapped in, it takes the old content's name,
  // which then goes with that name.
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(aside.c_str());
    return true;
  }
#endif
  return std::rename(aside.c_str(), path.c_str()) == 0;
}

namespace {

enum class Kind { File, Stdin, Stdout, Stderr };

// Strings kept for the records of a unit beyond those it holds.
constexpr std::size_t kKeepRecords = 8192;

// The text of a file as loaded (read into room that is never filled first) or as last rewritten.
class Text {
 public:
  using Room = detail::Room;
  explicit Text(std::size_t n) : bytes_(n), view_(bytes_.data(), n) {}
  explicit Text(std::string&& s) : owned_(std::move(s)), view_(owned_) {}
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  char* data() { return bytes_.data(); }
  // Keeps the first n bytes (n <= size()).
  void shorten(std::size_t n) { view_ = view_.substr(0, n); }
  std::string_view view() const { return view_; }

 private:
  Room bytes_;
  std::string owned_;
  std::string_view view_;
};

// The records a unit holds in memory: those of a loaded text are views into it (a line without
// its line end, and without a carriage return before it), those written after them strings of
// their own. Strings let go keep their room for the records that follow (up to kKeepRecords of
// them), so that a unit whose records have the same lengths from one output to the next takes
// them without allocating.
class Records {
 public:
  std::size_t size() const { return loaded_ + owned_n_; }
  std::string_view operator[](std::size_t i) const {
    if (i >= loaded_) return owned_[i - loaded_];
    const std::string_view t = text_->view();
    std::size_t end = starts_[i + 1] - 1;  // the line end, or the end of the text
    if (end > starts_[i] && t[end - 1] == '\r') --end;
    return t.substr(starts_[i], end - starts_[i]);
  }
  // Records first .. first + out.size() - 1 (all held) into `out`.
  void views(std::size_t first, std::span<std::string_view> out) const {
    std::size_t i = 0;
    if (first < loaded_) {
      const char* t = text_->view().data();
      for (const std::size_t n = std::min(out.size(), loaded_ - first); i < n; ++i) {
        const std::size_t from = starts_[first + i];
        std::size_t end = starts_[first + i + 1] - 1;
        if (end > from && t[end - 1] == '\r') --end;
        out[i] = std::string_view(t + from, end - from);
      }
    }
    for (; i < out.size(); ++i) out[i] = (*this)[first + i];
  }
  void push(std::string_view r) {
    if (owned_n_ < owned_.size())
      owned_[owned_n_].assign(r);
    else
      owned_.emplace_back(r);
    ++owned_n_;
  }
  // Keeps the first n records (n <= size()).
  void resize(std::size_t n) {
    if (n <= loaded_) {
      loaded_ = n;
      owned_n_ = 0;
    } else {
      owned_n_ = n - loaded_;
    }
  }
  void clear() {
    loaded_ = 0;
    ended_ = 0;
    owned_n_ = 0;
    text_.reset();
    starts_.clear();
    if (owned_.size() > kKeepRecords) owned_.resize(kKeepRecords);
  }
  // The records become the lines of a text read piece by piece: start, then take each piece
  // read (bytes [from, to) of the text) while it is fresh in the cache, then finish with the text
  // read. Finish is true when its last line lacks the line end.
  void start(std::size_t size) {
    clear();
    // Room for lines of 16 bytes on average: pages never written are never taken.
    starts_.reserve(size / 16 + 2);
    starts_.push_back(0);
    verbatim_ = true;
  }
  void take(const char* text, std::size_t from, std::size_t to) {
    detail::index_lines(text, from, to, starts_);
    verbatim_ = verbatim_ && std::memchr(text + from, '\r', to - from) == nullptr;
  }
  bool finish(std::shared_ptr<const Text> text) {
    const std::string_view t = text->view();
    if (t.empty()) {
      clear();
      return false;
    }
    const bool open = t.back() != '\n';
    ended_ = starts_.size() - 1;
    if (open) starts_.push_back(t.size() + 1);  // as if a line end followed
    loaded_ = starts_.size() - 1;
    text_ = std::move(text);
    return open;
  }
  // The leading records that stand in the loaded text as they are written (each with its line
  // end, no carriage return taken off): their count, and the text of their bytes (empty for none).
  std::size_t verbatim(std::string_view& bytes) const {
    const std::size_t k = verbatim_ ? std::min(loaded_, ended_) : 0;
    bytes = k > 0 ? text_->view().substr(0, starts_[k]) : std::string_view();
    return k;
  }
  const std::shared_ptr<const Text>& text() const { return text_; }
  // Lines of the loaded text held, and where line i of it starts (i up to the lines it had).
  std::size_t loaded() const { return loaded_; }
  std::size_t offset(std::size_t i) const { return starts_[i]; }

 private:
  std::shared_ptr<const Text> text_;  // the loaded text
  detail::LineStarts starts_;         // where each of its lines starts; then one past the last
  std::size_t loaded_ = 0;            // its lines held (the first ones)
  std::size_t ended_ = 0;             // its lines with a line end
  bool verbatim_ = false;             // it holds no carriage return
  std::vector<std::string> owned_;    // the records after them
  std::size_t owned_n_ = 0;
};

// The content of a file on disk as loaded or last rewritten: the first bytes of a loaded text (a
// rewrite writes the records that stand in it as they are from that text), then a text of its own.
struct Image {
  std::shared_ptr<const Text> loaded;
  std::size_t head = 0;  // its bytes taken
  std::shared_ptr<const Text> rest;
  std::string_view first() const { return loaded ? loaded->view().substr(0, head) : std::string_view(); }
  std::string_view second() const { return rest ? rest->view() : std::string_view(); }
  std::size_t size() const { return first().size() + second().size(); }
  // Whether it holds `r` and a line end from byte `at` on.
  bool holds(std::size_t at, std::string_view r) const {
    const std::string_view a = first(), b = second();
    const std::size_t end = at + r.size();
    if (end >= a.size() + b.size() || (end < a.size() ? a[end] : b[end - a.size()]) != '\n') return false;
    if (end <= a.size()) return r.data() == a.data() + at || a.compare(at, r.size(), r) == 0;
    if (at >= a.size()) return b.compare(at - a.size(), r.size(), r) == 0;
    const std::size_t n = a.size() - at;
    return a.compare(at, n, r.substr(0, n)) == 0 && b.compare(0, r.size() - n, r.substr(n)) == 0;
  }
};

// A sequential file: records [dropped, dropped + recs.size()) are held in memory, the
// position is an absolute record index. Records before `flushed` are on disk as held.
struct Unit {
  int number = 0;
  Kind kind = Kind::File;
  std::string path;  // absolute
  std::string name;  // as given
  bool scratch = false;
  Records recs;
  std::size_t dropped = 0;  // records written out and released from memory
  std::size_t pos = 0;      // absolute index of the next record
  std::size_t flushed = 0;  // absolute count of records on disk as held
  bool rewrite = false;     // the disk file must be written anew
  bool open_line = false;   // the file on disk ends without a line end
  bool in_place = false;    // a cut in its loaded text is written out in place (write_in_place)
  long long truncate_at = -1;  // the bytes the file on disk keeps before what is written on (-1: all)
  long long kept_bytes = -1;   // opened after its first records (open_after): their bytes, cut there at a write
  bool at_eof = false;      // a read met the end: positioned after the end-of-file mark
  long last = 0;            // number of the record read or written last
  Image image;              // the content on disk as loaded or last rewritten, while nothing was added after it
  bool checked = false;     // the file was found writable (looked at once per connection)
  int fd = -1;              // the file opened for writing on, kept open while the unit is connected
  long long disk = -1;      // size of the file behind fd as written (-1: not a regular file)
  std::string out;          // the text of a write-out, kept with its room
  std::string line;         // the record of standard input read last as a view
};

struct Registry {
  std::map<int, Unit> units;
  // The unit found last (a read of many records names the same unit each time); null after a
  // unit is let go.
  Unit* last = nullptr;
  int last_number = 0;
  bool hooked = false;
  void (*at_stop)() = nullptr;  // records written when the program stops
  int failed = -1;     // the unit whose write-out failed last
  std::string reason;  // and why
  void (*abnormal)() = nullptr;  // called by stop() before an end that is not the normal one
};

Registry& reg() {
  static Registry* r = new Registry;  // lives until exit; flushed by the exit hook
  return *r;
}

bool flush_unit(Unit& u);

// Standard output takes its records in whole lines: they are kept here (the C library's buffer
// would write them in pieces of its own size, cutting a line wherever a piece ends) and go out
// at a write-out, or when kListingPiece bytes have gathered, in writes that end at a line end.
// On a terminal each record goes out at once.
constexpr std::size_t kListingPiece = std::size_t{1} << 20;

struct StandardOutput {
  std::string text;     // whole lines not yet written
  bool failed = false;  // a write failed (nothing is tried any more)
  int terminal = -1;    // standard output is a terminal (-1: not looked at yet)
  int fifo = -1;        // it is a pipe: writes of at most PIPE_BUF bytes are never cut
};

StandardOutput& standard_output() {
  static StandardOutput* s = new StandardOutput;  // lives until exit, for the exit hook
  return *s;
}

bool write_all(int fd, std::string_view text);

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

// Loads the records of the file, read in pieces that are indexed as they come; the text loaded,
// or null for a device or pipe, which has no records to load, or a file that cannot be read.
std::shared_ptr<const Text> load_records(Unit& u) {
  u.recs.clear();
  u.open_line = false;
  const int fd = ::open(u.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Pieces that stay in the cache between their read and their index.
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  const auto want = static_cast<std::size_t>(st.st_size);
  auto text = std::make_shared<Text>(want);
  u.recs.start(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, text->data() + got, std::min(kPiece, want - got));
    if (n > 0) {
      u.recs.take(text->data(), got, got + static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  text->shorten(got);
  u.open_line = u.recs.finish(text);
  return text;
}

enum class Through { kKept, kRefused, kLoad };

// Reads the first `keep` lines of the open file `fd` (of `size` bytes when opened) through once, a
// piece at a time into room that is reused, each shown to `check`: kKept with `bytes` the size of
// those lines, each with its line end; kRefused when `check` refuses one or the file has fewer;
// kLoad when only the loaded file can tell (a carriage return, the last line without its end, a
// read that failed).
Through read_through(int fd, std::size_t size, std::size_t keep, const RecordCheck& check, long long& bytes) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // Room as large as a small file, on the heap; from 64 KiB on one large page, cleared once (its
  // pieces are read into it again and again).
  constexpr std::size_t kSmall = std::size_t{64} << 10;
  detail::Room room(size < kSmall ? size + 1 : 2 * kPiece);
  std::size_t held = 0;  // the bytes of a line not yet ended, at the room's start
  std::size_t n = 0;     // lines read
  long long at = 0;      // the file's bytes before the room's start
  while (n < keep) {
    if (held == room.size()) {
      detail::Room more(2 * room.size());
      std::memcpy(more.data(), room.data(), held);
      room = std::move(more);
    }
    const ssize_t got = ::read(fd, room.data() + held, std::min(kPiece, room.size() - held));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Through::kLoad;
    if (got == 0) return held > 0 ? Through::kLoad : Through::kRefused;
    const char* p = room.data();
    const std::size_t end = held + static_cast<std::size_t>(got);
    if (std::memchr(p + held, '\r', static_cast<std::size_t>(got)) != nullptr) return Through::kLoad;
    std::size_t from = 0;
    for (const void* e; n < keep && (e = std::memchr(p + from, '\n', end - from)) != nullptr; ++n) {
      const auto to = static_cast<std::size_t>(static_cast<const char*>(e) - p);
      if (!check(n, std::string_view(p + from, to - from))) return Through::kRefused;
      from = to + 1;
    }
    held = end - from;
    std::memmove(room.data(), p + from, held);
    at += static_cast<long long>(from);
  }
  bytes = at;
  return Through::kKept;
}

// Brings every record of the file back into memory.
void reload(Unit& u) {
  if (u.dropped == 0 && u.kept_bytes < 0) return;
  flush_unit(u);
  // Opened after its first records and nothing written since: the disk holds what is loaded.
  const bool as_opened = u.kept_bytes >= 0;
  u.kept_bytes = -1;
  std::shared_ptr<const Text> text = load_records(u);
  if (as_opened && text) u.image = Image{text, text->view().size(), nullptr};
  u.dropped = 0;
  u.flushed = u.recs.size();
}

// Closes the handle a unit writes on with.
void close_handle(Unit& u) {
  if (u.fd >= 0) ::close(u.fd);
  u.fd = -1;
  u.disk = -1;
}

// Ends the file at the unit's position: the records after it go. Records on disk before it
// come back into memory when the file has to be rewritten, unless none are kept.
// The bytes of the file on disk before record u.pos when the unit may be cut in place there: the
// disk holds the text loaded, nothing written since, and the records before u.pos stand in it as
// they are written. -1 otherwise.
long long in_place_cut(const Unit& u) {
  const std::shared_ptr<const Text>& text = u.recs.text();
  if (!u.in_place || u.dropped != 0 || u.pos == 0 || !text || u.image.loaded != text || u.image.rest ||
      u.image.head != text->view().size() || u.flushed != u.recs.loaded())
    return -1;
  std::string_view head;
  if (u.recs.verbatim(head) < u.pos) return -1;
  return static_cast<long long>(u.recs.offset(u.pos));
}

void cut(Unit& u) {
  // Opened after its first records (open_after), holding none: a write right after them cuts the
  // file there; one elsewhere loads the file first.
  if (u.kept_bytes >= 0) {
    if (u.pos == u.flushed && u.recs.size() == 0) {
      u.truncate_at = std::exchange(u.kept_bytes, -1);
      return;
    }
    reload(u);
  }
  if (u.pos >= u.dropped + u.recs.size()) return;
  const long long in_place = u.pos < u.flushed ? in_place_cut(u) : -1;
  if (u.pos == 0) {
    u.recs.clear();
    u.dropped = 0;
  } else if (u.dropped > 0 && u.pos < u.flushed) {
    reload(u);
  }
  u.recs.resize(u.pos - u.dropped);
  if (u.pos < u.flushed) {
    if (in_place >= 0)
      u.truncate_at = in_place;
    else
      u.rewrite = true;
    u.flushed = u.pos;
  }
}

bool write_out(Unit& u);

constexpr const char* kReadOnly = "Permission denied (read-only file)";

// A file that stands on disk and that the program must not write: one whose permission bits
// let nobody write it (also for a process that may write anything), or that the process may
// not write. A file rewritten whole would otherwise be replaced by the file aside.
bool read_only(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Writes out the records not yet on disk; false when they could not be written whole (the
// failure is kept in the registry). Then the file keeps what stood on disk before: a rewrite
// leaves the old file in place, records written on are cut off again. Whether the file may be
// written is looked at before its first write-out only.
bool flush_unit(Unit& u) {
  errno = 0;
  if (u.kind == Kind::File && !u.checked &&
      (u.rewrite || u.truncate_at >= 0 || u.flushed != u.dropped + u.recs.size())) {
    if (read_only(u.path)) return failure(u.number, kReadOnly);
    u.checked = true;
  }
  if (write_out(u)) return true;
  return failure(u.number, errno != 0 ? std::strerror(errno) : "write error");
}

// The records from the k-th held one on, as they go to disk, after what `text` holds.
void content(const Unit& u, std::size_t k, std::string& text) {
  std::size_t n = text.size();
  for (std::size_t i = k; i < u.recs.size(); ++i) n += u.recs[i].size() + 1;
  text.reserve(n);
  for (std::size_t i = k; i < u.recs.size(); ++i) {
    text += u.recs[i];
    text += '\n';
  }
}

// Whether the records held, as they go to disk, are the image of the file (compared in place).
bool same_as_image(const Unit& u) {
  const std::size_t size = u.image.size();
  if (size == 0) return false;
  // The leading records that stand as they are in the text the image begins with are its bytes.
  std::string_view head;
  std::size_t i = u.recs.verbatim(head), at = 0;
  const std::string_view first = u.image.first();
  if (i > 0 && head.data() == first.data() && head.size() <= first.size())
    at = head.size();
  else
    i = 0;
  for (; i < u.recs.size(); ++i) {
    const std::string_view r = u.recs[i];
    if (!u.image.holds(at, r)) return false;
    at += r.size() + 1;
  }
  return at == size;
}

// Writes the whole text to fd; false (errno set) when it could not.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n >= 0)
      text.remove_prefix(static_cast<std::size_t>(n));
    else if (errno != EINTR)
      return false;
  }
  return true;
}

// Writes the texts, one after the other, as the whole content of the file `path`; false (errno
// set) when they could not be written whole.
bool write_file(const std::string& path, std::string_view head, std::string_view text) {
  const int fd = ::open(path.c_str(), O_TRUNC | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = write_all(fd, head) && write_all(fd, text);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) errno = saved;
  return ok && closed;
}

// A rewritten file goes to a file aside that replaces it when complete, so the old or the new
// content stands whole whenever the program is stopped. A rewrite always happens with every
// record in memory; a file rewritten with what it holds already stays as it is. The leading
// records that stand in the loaded text as they are written go from that text.
bool rewrite_out(Unit& u) {
  close_handle(u);  // it holds the file that is replaced
  if (same_as_image(u) && fs::exists(u.path)) return true;
  std::string_view head;
  const std::size_t k = u.recs.verbatim(head);
  u.out.clear();
  content(u, k, u.out);
  u.image = Image{};
  const std::string aside = u.path + ".new";
  if (!write_file(aside, head, u.out) || !replace_file(aside, u.path)) {
    const int why = errno;
    std::remove(aside.c_str());
    errno = why;
    return false;
  }
  u.image = Image{u.recs.text(), head.size(), std::make_shared<const Text>(std::move(u.out))};
  u.out = std::string();
  return true;
}

// Records written on go to the end of the file, through a handle opened at the first write-out
// and kept: one write per write-out. When they cannot all be written, the file is cut back to
// what stood on disk before. A file cut in place is first cut on disk where its records were.
bool append_out(Unit& u) {
  u.image = Image{};
  u.out.clear();
  if (u.truncate_at >= 0) u.open_line = false;  // cut at the start of a line
  if (u.open_line) u.out += '\n';  // new records start on a line of their own
  content(u, u.flushed - u.dropped, u.out);
  if (u.fd < 0) {
    u.fd = ::open(u.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (u.fd < 0) return false;
    struct stat st {};
    u.disk = ::fstat(u.fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
  }
  if (u.truncate_at >= 0) {
    if (u.disk < 0 || ::ftruncate(u.fd, static_cast<off_t>(u.truncate_at)) != 0) return false;
    u.disk = u.truncate_at;
    u.truncate_at = -1;
  }
  if (write_all(u.fd, u.out)) {
    if (u.disk >= 0) u.disk += static_cast<long long>(u.out.size());
    return true;
  }
  const int why = errno;
  if (u.disk >= 0 && ::ftruncate(u.fd, static_cast<off_t>(u.disk)) != 0) {
    // the file keeps what was written of the records
  }
  errno = why;
  return false;
}

bool write_out(Unit& u) {
  if (u.kind == Kind::Stdout) return write_standard_output();
  if (u.kind != Kind::File) return true;
  std::size_t end = u.dropped + u.recs.size();
  if (!u.rewrite && u.flushed == end && u.truncate_at < 0) return true;
  if (!(u.rewrite ? rewrite_out(u) : append_out(u))) return false;
  u.rewrite = false;
  u.truncate_at = -1;
  u.open_line = false;
  u.flushed = end;
  // Records on disk are let go once the unit stands after them; reading them again loads them.
  if (u.pos == end) {
    u.dropped = end;
    u.recs.clear();
  }
  return true;
}

// The unit keeps the file's absolute path, so a later change of the current folder does not
// move its output; the name as given is what messages show.
Unit make_file_unit(const std::string& path, bool exists) {
  Unit u;
  u.kind = Kind::File;
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  u.path = ec ? path : abs.lexically_normal().string();
  u.name = path;
  // A restart that writes back what it read leaves the file as it stands (rewrite_out).
  if (exists) {
    std::shared_ptr<const Text> text = load_records(u);
    if (text) u.image = Image{text, text->view().size(), nullptr};
  }
  u.flushed = u.recs.size();
  return u;
}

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

void put(Unit& u, std::string_view rec) {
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
  cut(u);  // a write ends the file after the record written
  u.recs.push(rec);
  ++u.pos;
}

// The next record of a loaded file as a view into its text; false at its end.
bool take_loaded(Unit& u, std::string_view& rec) {
  if (u.pos < u.dropped || u.kept_bytes >= 0) reload(u);
  if (u.pos >= u.dropped + u.recs.size()) {
    u.at_eof = true;
    return false;
  }
  rec = u.recs[u.pos - u.dropped];
  ++u.pos;
  ++u.last;
  return true;
}

bool take(Unit& u, std::string& rec) {
  if (u.kind == Kind::Stdin) {
    rec.clear();
    int c;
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
  if (u.kind != Kind::File) {
    if (!take(u, u.line)) return false;
    rec = u.line;
    return true;
  }
  return take_loaded(u, rec);
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace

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
  if ((status == OpenStatus::Replace || status == OpenStatus::Rewrite) && exists && read_only(p)) {
    failure(unit, kReadOnly);
    return kError;
  }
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
  for (auto& [n, u] : reg().units) ok = flush_unit(u) && ok;
  std::fflush(stderr);
  return ok;
}

bool flush_standard_output() noexcept { return write_standard_output(); }

int failed_unit() { return reg().failed; }

bool check_writable(int unit, const std::string& path) { return !read_only(path) || failure(unit, kReadOnly); }

std::string write_error() { return reg().reason; }

void rewind(int unit) {
  Unit& u = get(unit);
  u.pos = 0;
  u.last = 0;
  u.at_eof = false;
}

void position(int unit, long record) {
  Unit& u = get(unit);
  rewind(unit);
  if (record <= 0) return;
  if (u.kind != Kind::File) {
    std::string rec;
    for (long k = 0; k < record && take(u, rec); ++k) {
    }
    return;
  }
  const auto at = static_cast<std::size_t>(record);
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

void endfile(int unit) {
  Unit& u = get(unit);
  if (u.kind != Kind::File) return;
  cut(u);
  u.at_eof = true;
}

void append(int unit) {
  Unit& u = get(unit);
  if (u.kept_bytes >= 0) reload(u);
  u.pos = u.dropped + u.recs.size();
  u.at_eof = false;
}

bool is_open(int unit) { return reg().units.count(unit) != 0; }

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

std::size_t read_record_views(int unit, std::span<std::string_view> records) {
  Unit& u = get(unit);
  if (records.empty()) return 0;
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

namespace {
thread_local std::string last_error;
}

int read_items(int unit, std::string_view fmt, const InList& targets) {
  Unit& u = get(unit);
  last_error.clear();
  int st = detail::read_format(detail::parsed(fmt), targets, [&](std::string& r) { return take(u, r); }, &last_error);
  return st;
}

int read_list_items(int unit, const InList& targets) {
  Unit& u = get(unit);
  last_error.clear();
  return detail::read_list(targets, [&](std::string& r) { return take(u, r); }, &last_error);
}

void on_abnormal_stop(void (*f)()) { reg().abnormal = f; }

void at_stop(void (*last_records)()) { reg().at_stop = last_records; }

void stop(int status) {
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
  std::string what = status == kEnd ? "End of file" : "Bad data";
  if (!last_error.empty()) what += ": " + last_error;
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
