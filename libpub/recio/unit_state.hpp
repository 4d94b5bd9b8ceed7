// The state of the numbered units, shared by the files of the unit layer: units.cpp (the units,
// their records and positions), unit_files.cpp (loading a file and writing it out) and
// unit_stop.cpp (the standard streams and the stop path). Internal to recio.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/recio.hpp"
#include "recio/room.hpp"

namespace recio::detail {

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
  // The first loaded record (from 0) whose line end a carriage return stood before, or size().
  std::size_t first_carriage_return() const {
    if (verbatim_ || !text_) return size();
    const std::string_view t = text_->view();
    for (std::size_t i = 0; i < loaded_; ++i) {
      const std::size_t end = starts_[i + 1] - 1;
      if (end > starts_[i] && end <= t.size() && t[end - 1] == '\r') return i;
    }
    return size();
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
  bool muted = false;  // records of any unit but standard error dropped, no file cut or written out (mute)
  int failed = -1;     // the unit whose write-out failed last
  std::string reason;  // and why
  void (*abnormal)() = nullptr;  // called by stop() before an end that is not the normal one
};

// The one registry of the units.
Registry& reg();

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

// The one state of standard output.
StandardOutput& standard_output();

// Unit n, connected to "fort.n" (or its standard stream) at its first use.
Unit& get(int n);
// A unit for the file `path`, its records loaded when it exists.
Unit make_file_unit(const std::string& path, bool exists);
// Writes one record on the unit / reads the next one (false at the end).
void put(Unit& u, std::string_view rec);
bool take(Unit& u, std::string& rec);
bool take_view(Unit& u, std::string_view& rec);
// The exit hook and the standard output taken at the first use of a unit.
void hook();
// Writes the lines kept for standard output; false when they could not be.
bool write_standard_output();
// One record of standard output.
void put_standard_output(std::string_view rec);
// Keeps the unit and the reason of the last failure; false.
bool failure(int unit, const std::string& why);
// The reason of a file that must not be written.
inline constexpr const char* kReadOnly = "Permission denied (read-only file)";
// Whether the file on disk must not be written (read_only in unit_files.cpp).
bool read_only(const std::string& path);
// Writes out the records not yet on disk; false (the failure kept) when they could not be.
bool flush_unit(Unit& u);
// Closes the handle a unit writes on with.
void close_handle(Unit& u);
// Brings every record of the file back into memory.
void reload(Unit& u);
// Ends the file at the unit's position.
void cut(Unit& u);
// Writes the whole text to fd; false (errno set) when it could not.
bool write_all(int fd, std::string_view text);

// How the first records of a file opened after them were read (read_through).
enum class Through { kKept, kRefused, kLoad };
// Reads the first `keep` lines of the open file `fd` (of `size` bytes when opened) through once, a
// piece at a time into room that is reused, each shown to `check`: kKept with `bytes` the size of
// those lines, each with its line end; kRefused when `check` refuses one or the file has fewer;
// kLoad when only the loaded file can tell (a carriage return, the last line without its end, a
// read that failed).
Through read_through(int fd, std::size_t size, std::size_t keep, const RecordCheck& check, long long& bytes);

// The message of the last read that failed (read_failed names it).
std::string& last_read_error();

}  // namespace recio::detail
