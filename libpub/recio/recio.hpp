// Fixed-format record input/output on numbered units.
//
// Every line that the computing programs read or write goes through this layer:
// formats are written as the programs hold them, e.g. "(1X,' GIVEN SPACE:',I8)",
// parsed once and cached. Units 5, 6 and 0 are standard input, output and error;
// any other unit that was not opened by name is the file "fort.N" in the current folder.
// Standard output is written in whole lines (at a write-out, or once 1 MiB has gathered; on a
// terminal at once), so that a program stopped at any moment leaves no line cut; each record of
// standard error is one write.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recio {

namespace detail {
struct Format;
struct Layout;
}  // namespace detail

// Status of a read or open (the IOSTAT convention): 0 success, -1 end of file, > 0 error.
inline constexpr int kOk = 0;
inline constexpr int kEnd = -1;
inline constexpr int kError = 1;

// Exit statuses of the computing programs (the table "Exit statuses" of README.md): 0 only after
// the normal end, every other end one of the others.
enum ExitStatus : int {
  kExitNormal = 0,          // the normal end
  kExitUnreadable = 2,      // a record that the program does not check cannot be read
  kExitRefused = 3,         // the input holds a value, an index or an option that the checks refuse
  kExitWriteFailed = 4,     // a file could not be written or closed
  kExitLocked = 5,          // the working folder is in use by another run
  kExitNoMemory = 6,        // the run needs more memory than the machine gives
  kExitFailed = 7,          // the integration failed: the integrator, the grid or a solve of the run gave up
  kExitFault = 8,           // the program met a case it does not handle or a limit of its own work space
  kExitAccuracyNotMet = 9,  // a steady run did not meet its asked grid error within its cap
};
// Every exit status, in the order of the table.
inline constexpr ExitStatus kExitStatuses[] = {kExitNormal, kExitUnreadable, kExitRefused, kExitWriteFailed, kExitLocked,
                                               kExitNoMemory, kExitFailed,     kExitFault,   kExitAccuracyNotMet};

// Writes out and closes every unit and ends the program with `status`. A unit that cannot be
// written out ends it through write_failed instead. The routine of at_stop runs first; with a
// status other than kExitNormal, the routine of on_abnormal_stop after it.
[[noreturn]] void stop(ExitStatus status);
// Registers the routine that stop() calls (once) before it ends the program with a status other
// than kExitNormal: the program's "ABNORMAL END" text, unless it has written it already.
void on_abnormal_stop(void (*f)());
// Registers a routine that stop() calls once before it writes out the units (nullptr: none).
// It writes the records of a file that the program writes only when they are due.
void at_stop(void (*last_records)());
// Ends the program after a read without handling failed: a message naming the unit,
// its file and the record, with the text "ABNORMAL END", on the listing and on standard
// error; then every unit is written out and the program ends with status 2.
[[noreturn]] void read_failed(int unit, int status);
// Ends the program after a write-out or close of `unit` failed (`file`: the name to show, by
// default the unit's file): a message with the text "ABNORMAL END", the unit, the file and the
// reason on standard error and, unless the listing is what failed, on the listing. Records not
// yet written out are dropped, so every file ends at its last complete write-out; status 4.
[[noreturn]] void write_failed(int unit, std::string_view file = {});
// The reason of the last write-out that failed ("" when none has).
std::string write_error();

// ---------------------------------------------------------------- output lists

// One value of an output list.
struct OutItem {
  enum class Kind : unsigned char { Int, Real, Text };
  Kind kind = Kind::Int;
  long long i = 0;
  double r = 0.0;
  std::string_view s;
};

// The values of one write, in the order the format takes them; arrays are flattened.
// Texts are held by view: build the list in the statement that writes it.
// A text is taken as a blank-padded variable: Aw writes its first w characters, and
// fills with blanks on the right when it is shorter (so "H2" in A8 is "H2      ").
// nX writes n blanks, also at the end of a record ("('>DATA',75X)" is 80 characters).
class OutList {
 public:
  OutList() = default;
  template <class... A>
  explicit OutList(const A&... a) {
    (add(a), ...);
  }
  OutList(const OutList& other) { add(other); }
  OutList& operator=(const OutList& other) {
    if (this != &other) {
      clear();
      add(other);
    }
    return *this;
  }
  OutList& add(int v) { return push_int(v); }
  OutList& add(long v) { return push_int(v); }
  OutList& add(long long v) { return push_int(v); }
  OutList& add(unsigned v) { return push_int(v); }
  OutList& add(unsigned long v) { return push_int(static_cast<long long>(v)); }
  OutList& add(double v);
  OutList& add(float v) { return add(static_cast<double>(v)); }
  OutList& add(char c) = delete;  // write a one-character text as a string
  OutList& add(const char* s) { return add(std::string_view(s)); }
  OutList& add(const std::string& s) { return add(std::string_view(s)); }
  OutList& add(std::string_view s);
  OutList& add(std::span<const int> v);
  OutList& add(std::span<const double> v);
  OutList& add(std::span<const std::string> v);
  OutList& add(const std::vector<int>& v) { return add(std::span<const int>(v)); }
  OutList& add(const std::vector<double>& v) { return add(std::span<const double>(v)); }
  OutList& add(const std::vector<std::string>& v) { return add(std::span<const std::string>(v)); }
  OutList& add(std::span<int> v) { return add(std::span<const int>(v)); }
  OutList& add(std::span<double> v) { return add(std::span<const double>(v)); }
  OutList& add(std::span<std::string> v) { return add(std::span<const std::string>(v)); }
  OutList& add(const OutList& other);

  std::span<const OutItem> items() const { return {data(), n_}; }
  std::size_t size() const { return n_; }
  // Empties the list and keeps its room: a list kept between writes of the same shape then
  // takes its values without allocating.
  void clear() {
    n_ = 0;
    heap_.clear();
  }

 private:
  // Lists of up to kInline values (most writes) are held in the list itself.
  static constexpr std::size_t kInline = 8;
  const OutItem* data() const { return on_heap_ ? heap_.data() : inline_.data(); }
  OutList& push_int(long long v);
  OutList& push(const OutItem& it);
  void room(std::size_t more);  // capacity for `more` further items, grown geometrically
  void store(const OutItem& it);  // the item after the last, its room made
  std::array<OutItem, kInline> inline_{};
  std::vector<OutItem> heap_;  // every item, once there have been more than kInline
  bool on_heap_ = false;
  std::size_t n_ = 0;
};

// ---------------------------------------------------------------- input lists

// A text target with a declared length, read as a CHARACTER*len variable:
// Aw with w >= len takes the rightmost len characters, otherwise the w characters
// padded with blanks to len; A without a width reads len characters.
struct Chars {
  std::string& s;
  int len;
};

// One target of an input list.
struct InItem {
  enum class Kind : unsigned char { Int, Real, Single, Text };
  Kind kind = Kind::Int;
  int* ip = nullptr;
  double* rp = nullptr;
  float* fp = nullptr;
  std::string* sp = nullptr;
  int len = 0;  // declared text length; 0: the text is the field as read
};

// The targets of one read, in the order the format fills them; arrays are flattened.
class InList {
 public:
  InList() = default;
  template <class... A>
  explicit InList(A&&... a) {
    items_.reserve(sizeof...(a));
    (add(std::forward<A>(a)), ...);
  }
  InList& add(int& v);
  InList& add(double& v);
  InList& add(float& v);
  InList& add(std::string& s);  // receives the field as read (Aw: w characters; A: rest of record)
  InList& add(Chars c);
  InList& add(std::span<int> v);
  InList& add(std::span<double> v);
  InList& add(std::span<float> v);
  InList& add(std::vector<int>& v) { return add(std::span<int>(v)); }
  InList& add(std::vector<double>& v) { return add(std::span<double>(v)); }
  InList& add(std::span<std::string> v);  // each receives the field as read

  const std::vector<InItem>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<InItem> items_;
};

// ---------------------------------------------------------------- formats in memory

// Validates a format text; throws std::invalid_argument naming the fault.
void check_format(std::string_view fmt);

// The records that a write of `values` with format `fmt` produces (wide: as write_items_wide).
std::vector<std::string> format_records(std::string_view fmt, const OutList& values, bool wide = false);

// Writes into one string: the records joined by '\n' (an internal write).
template <class... A>
std::string fmt(std::string_view format, const A&... a) {
  std::vector<std::string> recs = format_records(format, OutList(a...));
  std::string out;
  for (std::size_t k = 0; k < recs.size(); ++k) {
    if (k) out += '\n';
    out += recs[k];
  }
  return out;
}

// Reads `targets` from `records` with format `fmt`, starting at records[0].
// Returns kOk, kEnd when the records run out, kError for a field that cannot be read.
// On return *used (when given) is the number of records consumed.
int parse_records(std::string_view fmt, std::span<const std::string> records, const InList& targets,
                  std::size_t* used = nullptr);

// Reads from one record in memory (an internal read); reading past it is kEnd.
template <class... A>
int read_str(std::string_view record, std::string_view format, A&&... t) {
  std::string rec(record);
  return parse_records(format, std::span<const std::string>(&rec, 1), InList(std::forward<A>(t)...));
}

// The list-directed (free-format) record of the values: one leading blank, items separated
// by blanks, texts as they stand, integers in decimal, reals in their shortest exact form;
// no values give an empty record.
std::string list_record(const OutList& values);

// A fixed-column record that a read by format would take as another number than it shows:
// columns 1-based, first == 0 when the record is sound.
struct FieldFault {
  int first = 0;
  int last = 0;
  std::string what;  // why the columns are refused
  explicit operator bool() const { return first > 0; }
};

// Checks one record against the fields that a read of `count` items by `fmt` takes from it:
// every numeric field holds one number without blanks inside it, and no column outside the
// fields (skipped columns, literals, the rest of the record) holds a character of a number: a
// digit, a sign or a decimal point. Text fields, and words or separators outside the fields, are
// not looked at. (A number without a point keeps the implied decimals of its field.)
FieldFault field_fault(std::string_view fmt, std::size_t count, std::string_view record);

// A number without a decimal point in a real field of d digits after the point: read, its last d
// digits are decimals ("10" in an E10.2 field is 0.10), as the record formats say.
struct ImpliedPoint {
  int first = 0, last = 0;  // its columns (1-based)
  std::string text;         // as written
  int decimals = 0;         // the digits taken as decimals
  double read = 0.0;        // the value read
  std::string pointed;      // the same with a point after its digits
  double meant = 0.0;       // the value of that
};
// The numbers of a record that a read of `count` items by `fmt` takes with implied decimals
// (those whose digits are all zero read the same either way and are left out).
std::vector<ImpliedPoint> implied_decimals(std::string_view fmt, std::size_t count, std::string_view record);

// List-directed read from text: items separated by blanks or commas, r*v repeats,
// "/" ends the list early (the remaining targets keep their values).
int parse_list(std::span<const std::string> records, const InList& targets, std::size_t* used = nullptr);

// The text of a numeric field that cannot hold a finite number: NaN, Inf or Infinity
// (with its sign) right-aligned in w columns, or w asterisks when it does not fit.
std::string nonfinite_field(double v, int w);

// ---------------------------------------------------------------- units

// Rewrite: the file is written anew, its old content neither read nor touched until the unit is
// written out, and then replaced whole (a file aside takes its place); one that the program may
// not write fails the open.
enum class OpenStatus { Unknown, Old, New, Replace, Scratch, Rewrite };
enum class OpenPosition { AsIs, Append };

// Connects `unit` to the file `path`; returns kOk or kError (Old: file missing; New: file exists).
// A unit connected to another file is closed first; opened again on its own file (status
// Unknown or Old) it keeps the connection and its position. Opening 6 on a file redirects the
// listing until the unit is closed.
int open(int unit, const std::string& path, OpenStatus status = OpenStatus::Unknown,
         OpenPosition position = OpenPosition::AsIs);
// Writes out what is pending and disconnects the unit (a scratch file is deleted). False when
// the records could not be written out: a file rewritten whole keeps its old content, a file
// written on keeps what stood on disk before.
bool close(int unit);
// Writes the lines of standard output not yet written, allocating nothing (for the last resort of a
// failed allocation, before a line written past this layer); false when they could not be.
bool flush_standard_output() noexcept;
// Writes out what is pending on the unit / on every unit; false as for close (flush_all: when
// any unit fails; failed_unit() then names the last one).
bool flush(int unit);
bool flush_all();
// False when `path` is a file on disk that must not be written: its permission bits let nobody
// write it (so also a process that may write anything does not), or the process may not write
// it. Such a file is kept as it stands: a write-out of a unit on it fails in the same way, with
// `unit` and the reason kept as for a failed write-out (failed_unit, write_error).
bool check_writable(int unit, const std::string& path);
// The unit whose write-out failed last (-1 when none has), and why (write_error).
int failed_unit();
void rewind(int unit);
// Positions before record `record` (from 0) as a rewind and that many reads would, in one step:
// past the last record, after it as a read that met the end. Standard input is read through.
void position(int unit, long record);
// Steps back one record; at the first record nothing happens. After a read that met the end
// of the file (or after endfile) it steps back over the end only, so a write then appends.
void backspace(int unit);
// Lets a cut of the unit's file within the records it was loaded with (a write after a position
// before its end) be written out in place: the file cut there on disk, then the records after it
// written on, instead of the file written anew aside (the same bytes). A program stopped in between
// leaves the records before the cut; so does a write-out that fails. For a file whose records after
// the cut can be made again (a table of results that a restart writes on from a step of it).
void write_in_place(int unit);
// A check of a record read through: its number (from 0) and its text; false refuses it.
using RecordCheck = std::function<bool(std::size_t, std::string_view)>;
// Connects `unit` to the file `path` positioned after its first `keep` records, each shown once to
// `check`, as an open (Old), a read of them, a position after them and write_in_place would, but
// without holding them where they are plain lines: read through in pieces, the file is cut after
// them on disk at the first write and written on; a read before the position loads the file. A
// file that must be loaded to be read so (carriage returns, the last record without its line end)
// is loaded, and `check` sees its records again from the first. kOk; kError (the unit not
// connected) when the file is missing, has fewer records, or `check` refuses one.
int open_after(int unit, const std::string& path, std::size_t keep, const RecordCheck& check);
// The first record (from 1) of the unit's file, as loaded, whose line ends in a carriage return
// (the records are given without it); 0 when none does.
long carriage_return_record(int unit);
// Ends the file after the current position; the unit stands after the end.
void endfile(int unit);
// Positions after the last record.
void append(int unit);
// While on, records written on any unit but standard error are dropped, and no file is cut or
// written out (positions still move): a program that makes again outputs that its files hold
// already. Every end of the program (stop, write_failed, read_failed) turns it off first.
void mute(bool on);
bool muted();
bool is_open(int unit);
// Puts the complete file `aside` in the place of `path` in one step; false (errno set) when not.
// `path` holds the old or the new content whole at any moment.
bool replace_file(const std::string& aside, const std::string& path);
// The file name behind a unit ("fort.N" for an implicit unit).
std::string unit_file(int unit);
// One-based number of the record read or written last (0 at the start).
long record_number(int unit);

// Writes one record as it stands.
void write_record(int unit, std::string_view record);
// Reads the next record as it stands; kOk or kEnd.
int read_record(int unit, std::string& record);
// Reads the next record as a view without a copy (valid until the next call on the unit); kOk or kEnd.
int read_record_view(int unit, std::string_view& record);
// Reads the next records into `records` as views without a copy (valid until the next call on
// the unit), as many reads of read_record_view would, up to its size: the count read, fewer only
// at the end of the file (a file unit; any other unit reads one record a call).
std::size_t read_record_views(int unit, std::span<std::string_view> records);

void write_items(int unit, std::string_view fmt, const OutList& values);
// As write_items, with integers too wide for their I field written in full.
// The field grows to the digits instead of filling with asterisks; values that fit give the
// same records.
void write_items_wide(int unit, std::string_view fmt, const OutList& values);
void write_list_items(int unit, const OutList& values);
int read_items(int unit, std::string_view fmt, const InList& targets);
int read_list_items(int unit, const InList& targets);

// WRITE(unit, fmt) values...
template <class... A>
void write(int unit, std::string_view format, const A&... a) {
  write_items(unit, format, OutList(a...));
}

// WRITE(unit, fmt) values... with counts printed in full (write_items_wide).
template <class... A>
void write_wide(int unit, std::string_view format, const A&... a) {
  write_items_wide(unit, format, OutList(a...));
}

// List-directed WRITE(unit, *) values...
template <class... A>
void write_list(int unit, const A&... a) {
  write_list_items(unit, OutList(a...));
}

// A format prepared for records written again and again (the rows of a table): the records of a
// write of n values laid out once per n, literals and blanks in place, so that a write puts each
// field straight into its place. The same records as write_items with the format (wide: as
// write_items_wide). One object per thread that writes with it.
class PreparedFormat {
 public:
  explicit PreparedFormat(std::string_view fmt, bool wide = false);
  ~PreparedFormat();
  PreparedFormat(const PreparedFormat&) = delete;
  PreparedFormat& operator=(const PreparedFormat&) = delete;
  // WRITE(unit, fmt) values
  void write(int unit, const OutList& values);
  // The records of that write.
  std::vector<std::string> records(const OutList& values);

 private:
  struct Layouts;
  const detail::Layout& layout(std::size_t n);
  void put_records(const OutList& values, const std::function<void(std::string_view)>& sink);
  const detail::Format* format_;
  std::unique_ptr<Layouts> layouts_;
  bool wide_ = false;
};

// READ with end-of-file and error handling: returns kOk, kEnd or kError.
template <class... A>
[[nodiscard]] int read_stat(int unit, std::string_view format, A&&... t) {
  return read_items(unit, format, InList(std::forward<A>(t)...));
}

// READ without handling: a record that cannot be read ends the program (read_failed).
template <class... A>
void read(int unit, std::string_view format, A&&... t) {
  int st = read_items(unit, format, InList(std::forward<A>(t)...));
  if (st != kOk) read_failed(unit, st);
}

// READ without handling of a prepared target list: a record that cannot be read ends the program.
inline void read_required(int unit, std::string_view format, const InList& targets) {
  int st = read_items(unit, format, targets);
  if (st != kOk) read_failed(unit, st);
}

template <class... A>
[[nodiscard]] int read_list_stat(int unit, A&&... t) {
  return read_list_items(unit, InList(std::forward<A>(t)...));
}

template <class... A>
void read_list(int unit, A&&... t) {
  int st = read_list_items(unit, InList(std::forward<A>(t)...));
  if (st != kOk) read_failed(unit, st);
}

}  // namespace recio
