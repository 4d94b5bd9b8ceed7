#include "model/tablereader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "model/project.h"

namespace {

// The most the follower takes in by one read, and by one read of a line longer than that.
constexpr qint64 kFollowSlice = qint64(1) << 20;
constexpr qint64 kMostRead = qint64(1) << 30;
// How long the follower rests when the file gave nothing new: at first kRest, twice as long
// after each look that found nothing, up to kLongestRest (a table that stands still costs little).
constexpr auto kRest = std::chrono::milliseconds(5);
constexpr auto kLongestRest = std::chrono::milliseconds(80);

// The number from `first` to `last` when it is written plainly (a minus, digits with a point,
// an exponent) and exactly what the full conversion gives by one rounded product or quotient:
// at most 2^53 in its digits, a power of ten up to 22 (the solver's cells all are). False
// otherwise, `d` then untouched.
bool plainNumber(const char* first, const char* last, double& d) {
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  std::uint64_t m = 0;
  int digits = 0, decimals = 0;
  for (; p < last && digit(*p); ++p, ++digits) m = m * 10 + std::uint64_t(*p - '0');
  if (p < last && *p == '.') {
    for (++p; p < last && digit(*p); ++p, ++digits, ++decimals) m = m * 10 + std::uint64_t(*p - '0');
  }
  if (digits == 0 || digits > 19) return false;
  int exponent = 0;
  if (p < last && (*p == 'E' || *p == 'e')) {
    ++p;
    const bool down = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    const char* const from = p;
    for (; p < last && digit(*p) && p - from < 5; ++p) exponent = exponent * 10 + (*p - '0');
    if (p == from) return false;
    if (down) exponent = -exponent;
  }
  if (p != last) return false;
  if (m == 0) {
    d = negative ? -0.0 : 0.0;
    return true;
  }
  const int power = exponent - decimals;
  if (m > (std::uint64_t(1) << 53) || power < -22 || power > 22) return false;
  const double v = power >= 0 ? double(m) * kTens[power] : double(m) / kTens[-power];
  d = negative ? -v : v;
  return true;
}

// One cell of a result-table row as a number; 0 when it is missing or no number.
// Read in place, without a copy: a table has a cell per column and row.
float cellValue(const char* line, int length, int index, int width) {
  const qint64 from = qint64(index) * width;
  if (width <= 0 || from >= length) return 0.0f;
  const char* first = line + from;
  const char* last = line + std::min<qint64>(length, from + width);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (first < last && blank(*first)) ++first;
  while (last > first && blank(last[-1])) --last;
  if (first < last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
  double d = 0.0;
  if (plainNumber(first, last, d)) return narrowToFloat(d);
  const auto [end, error] = std::from_chars(first, last, d);
  if (first == last || error != std::errc() || end != last) return 0.0f;
  return narrowToFloat(d);
}

// Asks for large pages for the room from `begin` to `end` (its whole large pages): a fault per
// large page instead of one per small page where faults cost more than clearing the memory.
void adviseLargePages(QChar* begin, QChar* end) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(kLarge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  Q_UNUSED(begin);
  Q_UNUSED(end);
#endif
}

// Makes the memory from `begin` to `end` present at once, as far as the system does that (Linux
// 5.14): one call instead of a fault per page as a long table's text fills it.
void populate(QChar* begin, QChar* end) {
#ifdef __linux__
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
  const int populateWrite = 23;  // MADV_POPULATE_WRITE
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, populateWrite);
#else
  Q_UNUSED(begin);
  Q_UNUSED(end);
#endif
}

// Widens `count` bytes at `from` into `to`, one character each; false when one of them is a NUL
// byte or no ASCII (the text is then made otherwise).
bool widenPlain(const char* from, qint64 count, QChar* to) {
  unsigned odd = 0;
  for (qint64 i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(from[i]);
    odd |= unsigned(c == 0) | unsigned(c >> 7);
    to[i] = QChar(char16_t(c));
  }
  return odd == 0;
}

// The text of a long table of plain ASCII without NUL bytes, made by several threads at once, each
// into its own part of the text; false (and `text` empty) for any other bytes.
bool keepPlainText(QString& text, const char* bytes, qint64 size) {
  constexpr qint64 kPartBytes = qint64(2) << 20;
  constexpr int kMostParts = 4;
  if (size >= kMostRead) return false;
  const int parts = int(std::clamp<qint64>(size / kPartBytes, 1, kMostParts));
  text = QString(int(size), Qt::Uninitialized);
  QChar* const out = text.data();
  adviseLargePages(out, out + size);
  const qint64 part = size / parts;
  std::vector<char> plain(std::size_t(parts), 0);
  std::vector<std::thread> helpers;
  const auto widen = [&](int k) {
    const qint64 from = k * part;
    const qint64 to = k + 1 == parts ? size : from + part;
    plain[std::size_t(k)] = widenPlain(bytes + from, to - from, out + from) ? 1 : 0;
  };
  for (int k = 1; k < parts; ++k) helpers.emplace_back(widen, k);
  widen(0);
  for (std::thread& t : helpers) t.join();
  if (std::find(plain.begin(), plain.end(), 0) == plain.end()) return true;
  text = QString();
  return false;
}

}  // namespace

void appendKeptText(QString& text, const char* bytes, qint64 size) {
  // Room at least for these bytes; what is written is made present in one call.
  if (qint64(text.size()) + size < kMostRead && text.capacity() < text.size() + size) {
    // The new room is advised before the text moves into it.
    QString room;
    room.reserve(int(std::min<qint64>(std::max<qint64>(text.size() + size, 2 * qint64(text.capacity())), kMostRead)));
    adviseLargePages(room.data(), room.data() + room.capacity());
    room.append(text);
    text.swap(room);
  }
  if (text.capacity() >= text.size() + size) populate(text.data() + text.size(), text.data() + text.size() + size);
  const auto add = [&text](const char* from, qint64 count) {
    if (count <= 0) return;
    // Plain ASCII reads the same as Latin-1, which Qt widens in bulk.
    const char* const end = from + count;
    bool plain = true;
    const char* c = from;
    for (; plain && end - c >= 8; c += 8) {
      std::uint64_t word;
      std::memcpy(&word, c, sizeof word);
      plain = (word & 0x8080808080808080ULL) == 0;
    }
    for (; plain && c < end; ++c) plain = static_cast<uchar>(*c) < 0x80;
    if (plain)
      text.append(QLatin1String(from, int(count)));
    else
      text += QString::fromUtf8(from, int(count));
  };
  qint64 from = 0;
  while (from < size) {
    const auto* nul = static_cast<const char*>(std::memchr(bytes + from, '\0', size_t(size - from)));
    if (!nul) {
      add(bytes + from, size - from);
      return;
    }
    add(bytes + from, nul - (bytes + from));
    const auto* lf = static_cast<const char*>(std::memchr(nul, '\n', size_t(bytes + size - nul)));
    from = lf ? lf - bytes + 1 : size;
  }
}

// ---------------------------------------------------------------------------------------------
// Rows

void TableRows::add(TableRows&& later) {
  // Nothing held yet: the rows are taken over as they are, without a copy.
  if (!heading && values.isEmpty() && stepStarts.isEmpty() && (columns == 0 || columns == later.columns)) {
    const int skippedBefore = skipped;
    *this = std::move(later);
    skipped += skippedBefore;
    return;
  }
  if (later.heading) {
    const int skippedBefore = skipped;
    *this = std::move(later);
    skipped += skippedBefore;
    return;
  }
  if (columns == 0) columns = later.columns;
  const int rows = columns > 0 ? values.size() / columns : 0;
  for (const int s : std::as_const(later.stepStarts)) stepStarts.append(rows + s);
  values += later.values;
  skipped += later.skipped;
}

void TableRows::applyTo(QVector<OutData>& data) const {
  if (heading) {
    data.clear();
    data.reserve(names.size());
    for (const QString& name : names) {
      OutData column;
      column.name = name;
      data.append(std::move(column));
    }
  }
  const int n = data.size();
  if (n == 0 || columns != n) return;
  const int rows = values.size() / n;
  // Room for the new steps at once: a long run's batch holds thousands of them.
  const int newSteps = stepStarts.size() + (data.first().steps.isEmpty() && (stepStarts.isEmpty() || stepStarts.first() > 0) ? 1 : 0);
  for (OutData& column : data) {
    const int need = column.steps.size() + newSteps;
    if (column.steps.capacity() < need) column.steps.reserve(std::max(need, 2 * column.steps.capacity()));
  }
  // Column by column, each column's rows of the batch in one go.
  for (int i = 0; i < n; ++i) data[i].appendSteps(values.constData() + i, rows, n, stepStarts);
}

int TableCutter::cut(const char* data, int size, qint64 offset, bool final, TableRows& rows) {
  // Room for the rows these bytes can hold at most: the values never move while they are cut.
  if (columns > 0 && fieldSize > 0) {
    const qint64 most = qint64(size) / (qint64(columns - 1) * fieldSize + 1) + 1;
    rows.values.reserve(int(std::min<qint64>(qint64(rows.values.size()) + most * columns, qint64(1) << 28)));
  }
  int at = 0;  // where the next line begins in data
  while (at < size) {
    const auto* lf = static_cast<const char*>(std::memchr(data + at, '\n', size_t(size - at)));
    const int end = lf ? int(lf - data) + 1 : size;  // one past the line and its line end
    // Until the end the last line may still be written: it waits for the next read.
    if (end == size && !final) break;
    const int begin = at;
    at = end;
    if (offset + begin == 0) {
      rows = TableRows();
      rows.heading = true;
      columns = fieldSize > 0 ? (end - begin) / fieldSize : 0;
      stepOpen = false;
      for (int i = 0; i < columns; ++i) {
        QByteArray cell(data + begin + i * fieldSize, fieldSize);
        const int nul = cell.indexOf('\0');
        if (nul >= 0) cell.truncate(nul);
        rows.names << Project::withUnit(QString::fromUtf8(cell).trimmed());
      }
      rows.columns = columns;
      continue;
    }
    const int n = columns;
    if (n <= 0) continue;
    rows.columns = n;
    // Rows hold every column. A line that does not reach the last column is no row, unless it is
    // the last line of a final read cut off without its line end (a run that ended while writing
    // it): so the table never holds more values than the file has cells.
    int length = end - begin;
    while (length > 0 && (data[begin + length - 1] == '\n' || data[begin + length - 1] == '\r')) --length;
    bool blank = true;
    for (int i = begin; i < begin + length && blank; ++i) blank = data[i] == ' ' || data[i] == '\t';
    const bool cutOff = !lf;
    if (blank || (length <= qint64(n - 1) * fieldSize && !cutOff)) {
      if (!blank) ++rows.skipped;
      continue;
    }
    const char* line = data + begin;
    const int lineSize = end - begin;
    // With fewer than two columns there is no coordinate: the rows form one step.
    const float coordinate = n >= 2 ? cellValue(line, lineSize, 1, fieldSize) : 0.0f;
    if (!stepOpen || (n >= 2 && coordinate < lastCoordinate)) {
      rows.stepStarts.append(rows.values.size() / n);
      stepOpen = true;
    }
    lastCoordinate = coordinate;
    const int first = rows.values.size();
    rows.values.resize(first + n);
    float* out = rows.values.data() + first;
    out[0] = cellValue(line, lineSize, 0, fieldSize);
    if (n >= 2) out[1] = coordinate;
    for (int i = 2; i < n; ++i) out[i] = cellValue(line, lineSize, i, fieldSize);
  }
  return at;
}

// ---------------------------------------------------------------------------------------------
// The follower

TableFollower::TableFollower(const QString& file, int fieldSize)
    : path(QFile::encodeName(file).toStdString()), cutter(fieldSize) {
  worker = std::thread([this] { _run(); });
}

TableFollower::~TableFollower() {
  if (keeper.joinable()) keeper.join();
  {
    const std::lock_guard<std::mutex> hold(lock);
    stopping = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
}

bool TableFollower::take(TableRows& rows) {
  const std::lock_guard<std::mutex> hold(lock);
  if (pending.isEmpty()) return false;
  rows = std::exchange(pending, TableRows());
  pending.columns = rows.columns;
  return true;
}

void TableFollower::finish() {
  {
    const std::lock_guard<std::mutex> hold(lock);
    finishing = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
  // The text as kept, made at once from the file as it ended (no text grows while the run goes),
  // on threads of its own while the rest of the rows is read here.
  keeper = std::thread([this] { kept = _keepText(); });
  _look(true, lastOpened);
  buffer = QByteArray();
}

void TableFollower::settle() {
  if (keeper.joinable()) keeper.join();
  readWhole = lastOpened && kept;
}

bool TableFollower::_keepText() {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool kept = ::fstat(fd, &st) == 0;
  const qint64 size = kept ? qint64(st.st_size) : 0;
  if (kept && size > 0 && size < kMostRead) {
    // Mapped, not copied: the bytes go straight into the text, which takes its room once.
    void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    kept = map != MAP_FAILED;
    if (kept) {
      if (!keepPlainText(text, static_cast<const char*>(map), size)) appendKeptText(text, static_cast<const char*>(map), size);
      ::munmap(map, size_t(size));
    }
  }
  ::close(fd);
  return kept;
}

void TableFollower::_run() {
  // At the window's own priority: on a busy machine what a lower one left would be read after the
  // solver's end, while the user waits for it.
  auto rest = kRest;
  for (;;) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (stopping || finishing) return;
    }
    bool opened = false;
    if (_look(false, opened)) {
      rest = kRest;
      continue;
    }
    std::unique_lock<std::mutex> hold(lock);
    wake.wait_for(hold, rest, [this] { return stopping || finishing; });
    rest = std::min(2 * rest, std::chrono::duration_cast<decltype(rest)>(kLongestRest));
  }
}

bool TableFollower::_look(bool final, bool& opened) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  opened = fd >= 0;
  if (fd < 0) return false;
  bool took = false;
  for (;;) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) break;
    const qint64 size = st.st_size;
    // A table shorter than what was read of it was written anew (the solver replaces it whole,
    // at a stop too): it is read from its heading again.
    if (offset > size) {
      offset = 0;
    }
    const qint64 rest = size - offset;
    if (rest <= 0) break;
    // A slice at a time; a line longer than a slice is taken with all that follows it.
    qint64 got = 0;
    bool behind = false;
    for (const qint64 most : {kFollowSlice, kMostRead}) {
      const qint64 want = std::min(rest, most);
      behind = rest > want;
      buffer.resize(int(want));
      got = 0;
      while (got < want) {
        const ssize_t n = ::pread(fd, buffer.data() + got, size_t(want - got), offset + got);
        if (n <= 0) break;
        got += n;
      }
      buffer.resize(int(got));
      if (!behind || std::memchr(buffer.constData(), '\n', size_t(got))) break;
    }
    TableRows rows;
    const int at = cutter.cut(buffer.constData(), int(got), offset, final && !behind, rows);
    if (at == 0 && (!final || behind)) break;
    offset += at;
    took = true;
    if (!rows.isEmpty()) {
      const std::lock_guard<std::mutex> hold(lock);
      pending.add(std::move(rows));
    }
    if (!final && !behind) break;
    if (at == 0) break;
    // Asked to finish: the caller reads the rest.
    if (!final) {
      const std::lock_guard<std::mutex> hold(lock);
      if (finishing || stopping) break;
    }
  }
  ::close(fd);
  return took;
}
