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

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "model/projectcommon.h"
#include "model/tablereader.h"

using projectcommon::kGrowingPollMs;
using projectcommon::kPollMs;
using projectcommon::kTablePollMs;
using projectcommon::withName;

namespace {

// The most of a result table taken in by one read, and by one read of a line longer than that.
constexpr qint64 kMaxTableRead = qint64(1) << 30;
constexpr qint64 kTableSlice = qint64(1) << 20;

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
  const RunPhases::Phase before = runPhase();
  // The rows the follower cut since the last poll.
  TableRows rows;
  const bool took = follower && follower->take(rows);
  if (took) {
    _addRows(rows);
    tableUnshown = true;
    _takeSimTime();
  }
  pollTimer->start(took ? kTablePollMs : kGrowingPollMs);
  // Said only when the table took something in, at most at the pace of the polls: the views
  // redraw at each report. What a closer read took in is said by a later one.
  if (tableUnshown && (!tableShown.isValid() || tableShown.elapsed() >= kPollMs)) {
    tableUnshown = false;
    tableShown.start();
    _updateSimTime();
  }
  // The restart block at the pace progress is shown, however often the solver rewrites it.
  if (!stepTimeRead.isValid() || stepTimeRead.elapsed() >= kPollMs) {
    stepTimeRead.start();
    _readStepTime();
  }
  // A phase reached by the table's newest time (the end time, and the estimate after it) is said
  // at once, whenever the restart block is read.
  if (runPhase() != before) emit progressChanged();
}

void Project::_followTable() {
  follower.reset();
  if (!path.isEmpty() && !resultFile.isEmpty())
    follower = std::make_unique<TableFollower>(QDir(path).filePath(resultFile), fieldSize);
}

bool Project::_finishTable() {
  if (!follower) return _readOutFile(true);
  follower->finish();
  TableRows rows;
  if (follower->take(rows)) _addRows(rows);
  follower->settle();
  const bool whole = follower->readWhole;
  runTable = std::move(follower->text);
  readOffset = follower->offset;
  follower.reset();
  return whole;
}

void Project::_addRows(const TableRows& rows) {
  rows.applyTo(outData);
  if (rows.skipped > 0)
    qWarning() << "Project::_readOutData(). Skipped" << rows.skipped
               << "lines of the result table that are no complete row.";
}

bool Project::_readOutFile(bool final) {
  if (resultFile.isEmpty()) return false;
  QFile in(QDir(path).filePath(resultFile));
  if (!in.open(QIODevice::ReadOnly)) return false;
  _readOutData(in, &runTable, final);
  in.close();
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
  const TableCutter ownCutter = cutter;
  readOffset = 0;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  _readOutData(buffer, nullptr, true);
  table.clear();
  table.swap(outData);
  outData.swap(own);
  readOffset = offset;
  cutter = ownCutter;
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
  // A table shorter than what was read of it was written anew: it is read from its heading again.
  if (!device.isSequential() && readOffset > device.size()) {
    readOffset = 0;
    outData.clear();
  }
  if (!device.seek(readOffset)) return;
  if (readOffset == 0) {
    if (text) text->clear();
    cutter = TableCutter(fieldSize);
  }
  // What was added since the last read, taken a slice at a time, and cut into lines. A line
  // longer than a slice is taken with all that follows it.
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
  TableRows rows;
  const int at = cutter.cut(readBuffer.constData(), readBuffer.size(), readOffset, final, rows);
  _addRows(rows);
  if (text) appendKeptText(*text, readBuffer.constData(), at);
  readOffset += at;
  // The buffer is kept only while a table is read piece by piece.
  if (final) readBuffer = QByteArray();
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
