// The result table of a project: reading it while a program runs and from the stored copy, its
// look-ups, the exports and the raw import of a finished run's files.
#include "model/project.h"

#include <functional>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "model/projectcommon.h"

using projectcommon::kGrowingPollMs;
using projectcommon::kPollMs;
using projectcommon::kTablePollMs;
using projectcommon::withName;

namespace {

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

// The most of a result table taken in by one read, and by one read during a run.
constexpr qint64 kMaxTableRead = qint64(1) << 30;
constexpr qint64 kTableSlice = qint64(1) << 18;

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

// Appends the `size` bytes at `bytes` to `text` as a project keeps an output file: every line up
// to its first NUL byte (which drops the rest of the line with its line end), the stretches
// between whole. Plain ASCII, the common case, is widened in bulk without a copy.
void appendKeptText(QString& text, const char* bytes, qint64 size) {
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

// The index of the column named `field`, -1 when there is none (or no name).
int columnIndex(const QVector<OutData>& data, const QString& field) {
  if (field.isEmpty()) return -1;
  for (int i = 0; i < data.size(); ++i) {
    if (data.at(i).name == field) return i;
  }
  return -1;
}

// Writes the export table of steps `first` to `last` - 1 of the columns into the file `target`
// (comma-separated for a ".csv" name); `who` begins the warning when it cannot be opened. `going`
// is told the steps written of all after each; false from it ends the export and removes the file.
bool writeExport(const QVector<OutData>& data, int first, int last, const QString& target, const char* who,
                 const std::function<bool(int, int)>& going = {}) {
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qWarning() << who << withName("FILE_OPEN", QFileInfo(target).absoluteFilePath());
    return false;
  }
  QStringList names;
  for (const OutData& column : data) names << column.name;
  const char separator = exportTable::separatorFor(target);
  out.write(exportTable::heading(names, separator));
  for (int s = first; s < last; ++s) {
    QVector<StepValues> columns;
    for (const OutData& column : data) columns << (s < column.steps.size() ? column.steps.at(s) : StepValues());
    const int rows = data.first().steps.at(s).size();
    for (int r = 0; r < rows; ++r) out.write(exportTable::row(columns, r, separator));
    if (going && !going(s - first + 1, last - first)) {
      out.remove();
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Result table

void Project::readOutput() {
  // A poll that comes after the end of the run (from an event loop run meanwhile) reads nothing:
  // the table shown is then the run's or the stored one, read to its end.
  if (status != Running && status != Paused) return;
  const qint64 before = readOffset;
  const int columns = outData.size();
  _readOutFile(false);
  if (readOffset != before || outData.size() != columns) {
    tableUnshown = true;
    _takeSimTime();
  }
  // Said only when the table took something in, at most at the pace of the polls: the views
  // redraw at each report. What a closer read took in is said by a later one.
  if (tableUnshown && (!tableShown.isValid() || tableShown.elapsed() >= kPollMs)) {
    tableUnshown = false;
    tableShown.start();
    _updateSimTime();
  }
  _readStepTime();
}

bool Project::_readOutFile(bool final) {
  if (resultFile.isEmpty()) return false;
  pollTimer->stop();
  QFile in(QDir(path).filePath(resultFile));
  // The final read ends the polling.
  if (!in.open(QIODevice::ReadOnly)) {
    if (status == Running && !final) pollTimer->start(kGrowingPollMs);
    return false;
  }
  const qint64 before = readOffset;
  static QElapsedTimer tclock; if (!tclock.isValid()) tclock.start();
  const qint64 tsz = in.size(); const qint64 t0 = tclock.nsecsElapsed();
  _readOutData(in, &runTable, final);
  fprintf(stderr, "TMPDBG poll at %.1f ms took %.1f ms: size %lld read %lld->%lld final %d behind %d\n", t0/1e6, (tclock.nsecsElapsed()-t0)/1e6, (long long)tsz, (long long)before, (long long)readOffset, int(final), int(tableBehind));
  in.close();
  // While the table grows it is followed closely, so that little is left to read at the end; the
  // rest of a table read in part is read as soon as the events that came meanwhile are served.
  // A table not begun yet is looked for closely too: a short run writes it all in moments.
  if (status == Running && !final)
    pollTimer->start(tableBehind                ? 0
                     : readOffset != before ? kTablePollMs
                     : readOffset == 0      ? kGrowingPollMs
                                            : kPollMs);
  return true;
}

QString Project::withUnit(const QString& name) {
  // The solver's names of the variables without a unit.
  static const struct {
    const char* name;
    const char* titled;
  } kUnits[] = {{"J", "J (Pa/m2)"}, {"G", "G (1/s)"}, {"rho*v", "rho*v (kg/(m2 s))"}};
  for (const auto& u : kUnits)
    if (name == QLatin1String(u.name)) return QString::fromLatin1(u.titled);
  return name;
}

bool Project::readResultTable(const QString& file, QVector<OutData>& table, QString* name) {
  // A project file holds its result table as a text; any other file is taken as a result table.
  QByteArray bytes;
  const QVector<Scheme*> schemes = file.endsWith(QLatin1String(".tavlen"), Qt::CaseInsensitive)
                                       ? Scheme::loadAll(file, options)
                                       : QVector<Scheme*>();
  if (!schemes.isEmpty()) {
    if (schemes.first()->hasExtra(QStringLiteral("OUTPUT_DATA")))
      bytes = schemes.first()->getExtra(QStringLiteral("OUTPUT_DATA"))->text.toUtf8();
    qDeleteAll(schemes);
  } else {
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
  }
  // Read as this project's own table is read, then given away.
  QVector<OutData> own;
  own.swap(outData);
  const qint64 offset = readOffset;
  readOffset = 0;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  _readOutData(buffer, nullptr, true);
  table.clear();
  table.swap(outData);
  outData.swap(own);
  readOffset = offset;
  if (name) *name = QFileInfo(file).fileName();
  // A table with its time and at least one step.
  for (const OutData& column : std::as_const(table))
    if (column.name.compare(timeField, Qt::CaseInsensitive) == 0 && !column.steps.isEmpty()) return true;
  table.clear();
  return false;
}

void Project::_readStoredTable() {
  const QString outputId = QStringLiteral("OUTPUT_DATA");
  QByteArray table;
  if (hasExtra(outputId)) {
    if (const SchemeExtra* extra = getExtra(outputId)) table = extra->text.toUtf8();
  }
  outData.clear();
  QBuffer buffer(&table);
  buffer.open(QIODevice::ReadOnly);
  readOffset = 0;
  _readOutData(buffer, nullptr, true);
  buffer.close();
}

void Project::_readOutData(QIODevice& device, QString* text, bool final) {
  // A final read takes every slice; one that takes nothing ends it (a device that fails).
  for (;;) {
    const qint64 before = readOffset;
    _readOutSlice(device, text, final);
    if (!final || !tableBehind || readOffset == before) return;
  }
}

void Project::_readOutSlice(QIODevice& device, QString* text, bool final) {
  // A table shorter than what was read of it was written anew (the solver replaces it whole, at
  // a stop too): it is read from its heading again.
  if (!device.isSequential() && readOffset > device.size()) {
    readOffset = 0;
    outData.clear();
  }
  if (!device.seek(readOffset)) return;
  if (readOffset == 0 && text) text->clear();
  // What was added since the last read, taken a slice at a time into a buffer kept between the
  // reads (so that during a run the program's output is taken in between), and cut into lines
  // here. A line longer than a slice is taken with all that follows it.
  tableBehind = false;
  if (device.isSequential()) {
    readBuffer = device.readAll();
  } else {
    const qint64 rest = device.size() - readOffset;
    for (const qint64 most : {kTableSlice, kMaxTableRead}) {
      const qint64 want = std::clamp<qint64>(rest, 0, most);
      tableBehind = rest > want;
      if (!device.seek(readOffset)) return;
      readBuffer.resize(int(want));
      const qint64 got = want > 0 ? device.read(readBuffer.data(), want) : 0;
      readBuffer.resize(int(std::max<qint64>(got, 0)));
      if (!tableBehind || std::memchr(readBuffer.constData(), '\n', size_t(readBuffer.size()))) break;
    }
  }
  // A final read in slices takes the last line as it stands only in its last slice.
  final = final && !tableBehind;
  const char* const data = readBuffer.constData();
  const int size = readBuffer.size();
  int n = outData.size();
  int skipped = 0;
  int at = 0;  // where the next line begins in data
  while (at < size) {
    const auto* lf = static_cast<const char*>(std::memchr(data + at, '\n', size_t(size - at)));
    const int end = lf ? int(lf - data) + 1 : size;  // one past the line and its line end
    // During a run the last line may still be written: it waits for the next read.
    if (end == size && !final) break;
    const int begin = at;
    at = end;
    if (readOffset + begin == 0) {
      outData.clear();
      n = fieldSize > 0 ? (end - begin) / fieldSize : 0;
      for (int i = 0; i < n; ++i) {
        QByteArray cell(data + begin + i * fieldSize, fieldSize);
        const int nul = cell.indexOf('\0');
        if (nul >= 0) cell.truncate(nul);
        OutData column;
        column.name = withUnit(QString::fromUtf8(cell).trimmed());
        outData.append(std::move(column));
      }
      continue;
    }
    if (n <= 0) continue;
    // Rows hold every column. A line that does not reach the last column is no row, unless it is
    // the last line of a final read cut off without its line end (a run that ended while writing
    // it): so the table never holds more values than the file has cells.
    int length = end - begin;
    while (length > 0 && (data[begin + length - 1] == '\n' || data[begin + length - 1] == '\r')) --length;
    bool blank = true;
    for (int i = begin; i < begin + length && blank; ++i) blank = data[i] == ' ' || data[i] == '\t';
    const bool cut = !lf;
    if (blank || (length <= qint64(n - 1) * fieldSize && !cut)) {
      if (!blank) ++skipped;
      continue;
    }
    const char* line = data + begin;
    const int lineSize = end - begin;
    // With fewer than two columns there is no coordinate: the rows form one step.
    OutData& coordinate = outData[n >= 2 ? 1 : 0];
    bool newStep = coordinate.steps.isEmpty() || coordinate.steps.last().isEmpty();
    if (!newStep && n >= 2) newStep = cellValue(line, lineSize, 1, fieldSize) < coordinate.steps.last().last();
    if (newStep) {
      // A step mostly has the rows of the one before.
      const int rows = coordinate.steps.isEmpty() ? 0 : coordinate.steps.last().size();
      for (int i = 0; i < n; ++i) outData[i].addStep(rows);
    }
    for (int i = 0; i < n; ++i) outData[i].append(cellValue(line, lineSize, i, fieldSize));
  }
  if (text) {
    // Room for the rest of the table as it stands, and then some: the text of a growing table is
    // not moved at every read.
    const qint64 rest = device.isSequential() ? at : device.size() - readOffset;
    const qint64 want = text->size() + std::max<qint64>(rest, at);
    if (want > text->capacity() && want < kMaxTableRead) {
      // During a run, room for the table the run is expected to write in all, as far as the time
      // of the rows taken tells: the text is then moved a few times at most. Room is only
      // reserved; the memory is taken as the text fills it.
      qint64 room = want + want / 2;
      const double reach = double(_reach());
      if (!final && duration > 0.0f && reach > 0.0 && reach < double(duration))
        room = std::clamp(qint64(double(text->size() + at) * double(duration) / reach * 1.05), want, 64 * want);
      text->reserve(int(std::min(room, kMaxTableRead)));
    }
    // What is written now is made present in one call, not a page at a time as it fills.
    if (text->capacity() >= text->size() + at) populate(text->data() + text->size(), text->data() + text->size() + at);
    appendKeptText(*text, data, at);
  }
  readOffset += at;
  // The buffer is kept only while a run reads its table piece by piece.
  if (final) readBuffer = QByteArray();
  if (skipped > 0)
    qWarning() << "Project::_readOutData(). Skipped" << skipped
               << "lines of the result table that are no complete row.";
}

void Project::_updateSimTime() {
  _takeSimTime();
  // Said also without a time: the table may have been replaced by one without steps.
  emit outDataUpdated();
}

void Project::_takeSimTime() {
  const QString key = timeField.toUpper();
  for (const OutData& column : std::as_const(outData)) {
    if (column.name.toUpper() != key) continue;
    if (column.steps.isEmpty() || column.steps.last().isEmpty()) continue;
    simTime = column.steps.last().last();
    break;
  }
}

float Project::_reach() const {
  const QString key = timeField.toUpper();
  for (const OutData& column : outData) {
    if (column.name.toUpper() != key) continue;
    if (column.steps.isEmpty() || column.steps.last().isEmpty()) return -1.0f;
    return column.steps.last().last();
  }
  return -1.0f;
}

void Project::_keepGridError() {
  const QString id = QStringLiteral("GRID_ERROR");
  const QString file = QString::fromLatin1(griderror::kFile);
  if (path.isEmpty() || !QFile::exists(QDir(path).filePath(file)) || !_addOutputFile(id, file)) {
    if (hasExtra(id)) removeExtra(id);
  }
  _readStoredGridError();
}

void Project::_readStoredGridError() {
  const SchemeExtra* extra = hasExtra(QStringLiteral("GRID_ERROR")) ? getExtra(QStringLiteral("GRID_ERROR")) : nullptr;
  _setGridError(extra ? griderror::parse(extra->text.toUtf8()) : GridError());
}

void Project::_setGridError(const GridError& value) {
  gridError = value;
  emit gridErrorChanged();
}

bool Project::hasStoredResults() {
  return hasExtra(QStringLiteral("OUTPUT_DATA")) && !getExtra(QStringLiteral("OUTPUT_DATA"))->text.isEmpty();
}

void Project::_clearOutData() {
  outData.clear();
  emit outDataUpdated();
}

int Project::getTimeFieldIdx() { return columnIndex(outData, options->settings.timefield); }

int Project::getRFieldIdx() { return columnIndex(outData, options->settings.coordfield); }

float Project::getMaximalR() {
  const QString option = options->settings.maxROption;
  if (option.isEmpty()) return 0.0f;
  QString value = getValueForOption(option);
  if (value.isEmpty()) return 0.0f;
  value = value.toLower();
  if (value.endsWith(QLatin1Char('e'))) value.chop(1);
  bool ok = false;
  const float r = value.toFloat(&ok);
  return ok ? r : 0.0f;
}

QString Project::getValueForOption(QString name) {
  const QString key = name.trimmed();
  if (key.isEmpty()) return QString();
  QString value;
  if (_getValueForOption(key, nodes, value)) return value;
  return QString();
}

bool Project::_getValueForOption(QString name, QVector<SchemeNode*>& nodes, QString& value) {
  const QString key = name.toUpper();
  for (SchemeNode* node : nodes) {
    if (!node->isGroup && node->option && node->option->name.toUpper() == key) {
      value = node->value;
      return true;
    }
    if (node->isGroup && !node->children.isEmpty() && _getValueForOption(name, node->children, value))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Exports and raw import

bool Project::exportOutData(QString file, const std::function<bool(int, int)>& going) {
  if (file.isEmpty()) {
    qWarning() << "Project::exportOutData(). File name is not specified.";
    return false;
  }
  qDebug() << "Exporting Simulation Data to" << file;
  const int steps = outData.isEmpty() ? 0 : outData.first().steps.size();
  if (!writeExport(outData, 0, steps, QDir(path).filePath(file), "Project::exportOutData().", going)) return false;
  qDebug() << "Simulation data has been exported successfully.";
  return true;
}

bool Project::exportStep(int step, QString file) {
  if (file.isEmpty()) {
    qWarning() << "Project::exportStep(). File name is not specified.";
    return false;
  }
  if (outData.isEmpty()) {
    qWarning() << "Project::exportStep(). Project is empty.";
    return false;
  }
  if (step < 0 || step >= outData.first().steps.size()) {
    qWarning() << "Project::exportStep(). Step index is out of the range.";
    return false;
  }
  qDebug() << "Exporting Simulation Data to" << file;
  if (!writeExport(outData, step, step + 1, QDir(path).filePath(file), "Project::exportStep().")) return false;
  qDebug() << "Simulation step #" << step << "has been exported successfully to" << file;
  return true;
}

void Project::testRead() {
  _readOutFile(true);
  exportOutData(QStringLiteral("test87.txt"));
}

bool Project::_addOutputFile(QString id, QString fileName) {
  if (fileName.isEmpty()) return false;
  QFile in(QDir(path).filePath(fileName));
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = in.readAll();
  QString text;
  appendKeptText(text, data.constData(), data.size());
  _keepOutputText(id, text);
  return true;
}

void Project::_keepOutputText(const QString& id, const QString& text) {
  if (hasExtra(id))
    setExtra(id, text);
  else
    addExtra(id, text);
  qDebug() << "Saved to Extra" << id << text.size() << "bytes";
}

bool Project::importRaw() {
  if (status == Running) {
    qWarning() << "Cannot import raw during a calculation";
    return false;
  }
  _clearOutData();
  _setGridError(GridError());
  readOffset = 0;
  shortRunReach = -1.0f;
  qDebug() << QByteArray(39, '=').constData() << "Loading raw data from" << path;
  if (!_readOutFile(true)) {
    qWarning() << " File read failed " << resultFile;
    return false;
  }
  _updateSimTime();
  _setStatus(Finished);
  _keepOutputText(QStringLiteral("OUTPUT_DATA"), std::exchange(runTable, QString()));
  if (!_addOutputFile(QStringLiteral("COMPUT_DATA"), compuFile)) {
    qWarning() << " File read failed " << compuFile;
    return false;
  }
  _keepGridError();
  emit simulationFinished();
  return true;
}
