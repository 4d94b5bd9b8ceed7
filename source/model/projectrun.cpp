// The run of a project: readiness, the start of a run with its input files, the chain of
// programs with their output and markers, stop, pause and progress.
#include "model/project.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/childprocess.h"
#include "model/projectcommon.h"
#include "physchem/option_words.hpp"
#include "physchem/runfile_records.hpp"
#include "recio/recio.hpp"

using projectcommon::kGrowingPollMs;
using projectcommon::kPollMs;
using projectcommon::tr_;
using projectcommon::withName;

namespace {

const int kOutputLimit = 81920;  // characters of a program's output that are kept

// The solver's restart block, rewritten whole after every integrator step, and its time line
// ("> TIME (S) ", the time short and in full).
const char* const kRestartFile = "fort.29";
const std::string_view kRestartTimeLabel = "> TIME (S) ";
const std::string_view kRestartTimeFormat = "(11X,E10.3,4X,E25.18)";
// The solver's own state with the newest profile block of the run file: it belongs to that run file
// and goes with it.
const char* const kRunStateFile = "fort.30";

// The text tag of each error of the process object; any other error is "PRJ_UKNOWNERR".
struct ErrorTag {
  QProcess::ProcessError error;
  const char* tag;
};
const ErrorTag kErrorTags[] = {
    {QProcess::FailedToStart, "PRJ_FAILED_2START"}, {QProcess::Crashed, "PRJ_CRASHED"},
    {QProcess::Timedout, "PRJ_TIMEDOUT"},           {QProcess::ReadError, "PRJ_READERR"},
    {QProcess::WriteError, "PRJ_WRITEERR"},
};

// A name under which a project text may be written into the working folder: a bare file name.
bool isBareFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  if (name.contains(QChar(0))) return false;
  return !QDir::isAbsolutePath(name);
}

// Whether the `size` bytes at `data` hold `marker`, in either case of its ASCII letters.
bool containsNoCase(const char* data, int size, const QByteArray& marker) {
  if (marker.isEmpty()) return true;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  const auto hash = [&](char c) { return std::hash<char>()(upper(c)); };
  const auto same = [&](char a, char b) { return upper(a) == upper(b); };
  const std::boyer_moore_horspool_searcher searcher(marker.constBegin(), marker.constEnd(), hash, same);
  return std::search(data, data + size, searcher) != data + size;
}

// The last start of `marker` in `text` at or after `from`, or -1.
int lastMarker(const QString& text, const QString& marker, int from) {
  int last = -1;
  for (int at = text.indexOf(marker, from, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(marker, at + 1, Qt::CaseInsensitive))
    last = at;
  return last;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Readiness, success and progress

bool Project::isReadyForCalculation(bool quiet) {
  bool critical = false;
  const QString why = _notReady(&critical);
  if (critical)
    qCritical().noquote() << why;
  else if (!why.isEmpty() && !quiet)
    qWarning() << why;
  return why.isEmpty();
}

QString Project::_notReady(bool* critical) {
  if (executors.isEmpty()) return tr_("NO_PRJ_EXEC");
  // The private working folder is made when the run writes its first file.
  if (path.isEmpty() && !privateMode) return tr_("NO_PRJ_PATH");
  for (const PrjProg& prog : std::as_const(executors)) {
    if (!QFileInfo::exists(prog.path)) return withName("WRONG_PRJ_EXEC", prog.path);
  }
  if (!privateMode && !QDir(path).exists()) return withName("WRONG_PRJ_PATH", path);
  if (!hasExtra(QStringLiteral("CUSTOM_INP"))) {
    if (critical) *critical = true;
    return QStringLiteral("Project::calculate(). Unexpected error: File \"CUSTOM_INP\" has not been found in "
                          "the project.");
  }
  const SchemeExtra* inp = getExtra(QStringLiteral("CUSTOM_INP"));
  if (!inp || inp->text.isEmpty()) return tr_("PRJ_NO_CONFIG");
  return QString();
}

void Project::_refuse(const QString& why) {
  _dropOutput();
  refusal = why;
  qWarning() << why;
  // No program ran: none has output of this run.
  if (!executors.isEmpty()) current = 0;
  for (PrjProg& prog : executors) {
    prog.ok = false;
    prog.output.clear();
    prog.received = 0;
    prog.successAt = prog.failureAt = -1;
  }
  emit simulationFailure();
}

bool Project::wasSimulationSuccessful() {
  for (const PrjProg& prog : std::as_const(executors)) {
    if (!prog.ok) return false;
  }
  return true;
}

namespace {

// `part` of `whole` in thousandths, 0 to `cap`.
int promilleOf(float part, float whole, int cap) {
  const double promille = static_cast<double>(part / whole) * 1000.0;
  if (std::isnan(promille) || promille <= 0.0) return 0;
  if (promille >= double(cap)) return cap;
  return static_cast<int>(promille);
}

}  // namespace

RunPhases::Phase Project::runPhase() const {
  const RunPhases::Phase told = phases.phase();
  if (told != RunPhases::Integration || (status != Running && status != Paused) || duration <= 0.0f) return told;
  // The end time reached: what follows it.
  if (std::max(simTime, stepTime) < duration * (1.0f - 1.0e-6f)) return told;
  return steadyRun ? RunPhases::Estimate : RunPhases::Ending;
}

int Project::progressPromille() {
  const float reached = std::max(simTime, stepTime);
  if (status == Running || status == Paused) {
    // Nothing is done before the program's end: below 1000 until then.
    const int going = 999;
    switch (runPhase()) {
      case RunPhases::Integration:
        return duration == 0.0f ? -1 : promilleOf(reached, duration, going);
      case RunPhases::Round: {
        if (roundFrom < 0.0f) return 0;
        const float span = float(phases.roundEnd()) - roundFrom;
        return span > 0.0f ? promilleOf(roundReach - roundFrom, span, going) : -1;
      }
      case RunPhases::Estimate:
      case RunPhases::Ending:
        return -1;
    }
  }
  if (duration == 0.0f) return -1;
  return promilleOf(shortRunReach >= 0.0f ? shortRunReach : reached, duration, 1000);
}

QString Project::phaseName() const {
  switch (runPhase()) {
    case RunPhases::Integration:
      return QString();
    case RunPhases::Estimate:
      return phases.round() > 0 ? tr_("PHASE_ESTIMATE_ROUND").replace(QLatin1String("%ROUND"), QString::number(phases.round()))
                                : tr_("PHASE_ESTIMATE");
    case RunPhases::Round:
      return tr_("PHASE_ROUND")
          .replace(QLatin1String("%ROUND"), QString::number(phases.round()))
          .replace(QLatin1String("%POINTS"), QString::number(phases.roundPoints()));
    case RunPhases::Ending:
      return tr_("PHASE_ENDING");
  }
  return QString();
}

double Project::restartBlockTime(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return -1.0;
  // The time line is the second of the block.
  for (int i = 0; i < 2 && !in.atEnd(); ++i) {
    const std::string line = in.readLine(256).toStdString();
    if (line.compare(0, kRestartTimeLabel.size(), kRestartTimeLabel) != 0) continue;
    std::array<double, 2> t{};
    if (recio::read_str(line.substr(0, line.find_first_of("\r\n")), kRestartTimeFormat, std::span<double>(t)) !=
        recio::kOk)
      return -1.0;
    return std::isfinite(t[1]) ? t[1] : -1.0;
  }
  return -1.0;
}

void Project::_readStepTime() {
  if (path.isEmpty()) return;
  const QFileInfo file(QDir(path).filePath(QString::fromLatin1(kRestartFile)));
  if (!file.exists() || file.lastModified() == restartSeen) return;
  const double t = restartBlockTime(file.filePath());
  if (t < 0.0) return;
  if (phases.phase() == RunPhases::Round && t != double(roundReach)) {
    if (roundFrom < 0.0f) roundFrom = static_cast<float>(t);
    roundReach = static_cast<float>(t);
    stepTime = std::max(stepTime, roundReach);
    emit progressChanged();
    return;
  }
  if (t <= static_cast<double>(stepTime)) return;
  stepTime = static_cast<float>(t);
  emit progressChanged();
}

float Project::runFileEndTime(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return 0.0f;
  // The times record, read as the solver reads it.
  const std::string_view label = pub::condition_label(pub::condition_record::kTimes);
  while (!in.atEnd()) {
    const std::string line = in.readLine().toStdString();
    if (line.compare(0, label.size(), label) != 0) continue;
    std::array<double, 4> times{};
    if (recio::read_str(line.substr(0, line.find_first_of("\r\n")), pub::kConditionReadFormat,
                        std::span<double>(times)) != recio::kOk)
      return 0.0f;
    // A negative end time runs to its magnitude, with the outputs at the times asked for.
    const double end = std::fabs(times[pub::times_value::kTend]);
    return std::isfinite(end) && end > 0.0 ? static_cast<float>(end) : 0.0f;
  }
  return 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Run start

void Project::start() {
  if (status == Running) return;
  readOffset = 0;
  stoppedByUser = false;
  const QString value = getValueForOption(durOptionName);
  qDebug() << "Duration:" << value << durOptionName;
  duration = 0.0f;
  if (!value.isEmpty()) {
    bool ok = false;
    const float d = value.toFloat(&ok);
    duration = ok && std::isfinite(d) ? std::fabs(d) : 0.0f;
  }
  // Nothing of the stored results goes before a run really starts (calculate).
  calculate();
}

void Project::calculate() {
  if (status == Running) return;
  refusal.clear();
  if (const QString why = _notReady(nullptr); !why.isEmpty()) {
    _refuse(tr_("PRJ_NOT_READY").replace(QLatin1String("%NAME"), why));
    return;
  }
  // Fields that hold no valid value, then settings the programs do not take: the run does not
  // start, and the reason is shown with the preprocessor's output, to which the failure points.
  QString reason;
  const QStringList invalid = invalidValues();
  if (!invalid.isEmpty()) {
    reason = withName("PRJ_INVALID", QStringLiteral("  ") + invalid.join(QStringLiteral("\n  ")));
  } else {
    const QStringList refused = refusedSettings(selectedProfile >= 0);
    if (!refused.isEmpty()) reason = withName("PRJ_REFUSED", refused.join(QStringLiteral("; ")));
  }
  if (!reason.isEmpty()) {
    _refuse(reason);
    return;
  }
  if (workingFolder(true).isEmpty()) {
    _refuse(tr_("PRJ_NOT_READY").replace(QLatin1String("%NAME"), tr_("NO_PRJ_PATH")));
    return;
  }
  // Nothing of another project's run stays in the folder.
  _clearOtherProjectFiles();
  QStringList written;
  for (int i = 0; i < extras.size(); ++i) {
    if (extras.at(i).fileName.isEmpty()) continue;
    QString text = extras.at(i).text;
    if (!_createTxtFile(extras.at(i).fileName, &text)) {
      _refuse(withName("PRJ_NOT_WRITTEN", QDir(path).filePath(extras.at(i).fileName)));
      removePrivateFolder(true);
      return;
    }
    written << extras.at(i).fileName;
  }
  _markRun(written);
  QString why;
  if (!_placeManifoldTable(why)) {
    _refuse(why);
    return;
  }
  // The run starts: the shown table and grid error empty, and the old result table, run file with
  // the solver's state and grid error file go, so that nothing of a previous run is taken for this
  // one. The stored results ("OUTPUT_DATA", "COMPUT_DATA", "GRID_ERROR") stay until this run has
  // made its own.
  simTime = 0.0f;
  stepTime = 0.0f;
  shortRunReach = -1.0f;
  phases.reset();
  roundFrom = roundReach = -1.0f;
  {
    const int flow = getValueForOption(QStringLiteral("IMPULS")).trimmed().toInt();
    steadyRun = flow == pub::flow::kFlatFlame || flow == pub::flow::kCounterflow;
  }
  // A restart block left by an earlier run tells nothing of this one.
  restartSeen = QFileInfo(QDir(path).filePath(QString::fromLatin1(kRestartFile))).lastModified();
  keepEarlierResults = keptEarlierResults = stopKeepsFurther = false;
  endSignal = 0;
  readOffset = 0;
  runTable.clear();
  tableUnshown = false;
  tableShown.invalidate();
  stepTimeRead.invalidate();
  _clearOutData();
  if (!path.isEmpty() && !resultFile.isEmpty()) QFile::remove(QDir(path).filePath(resultFile));
  if (!path.isEmpty() && !compuFile.isEmpty()) QFile::remove(QDir(path).filePath(compuFile));
  if (!path.isEmpty()) QFile::remove(QDir(path).filePath(QString::fromLatin1(kRunStateFile)));
  if (!path.isEmpty()) QFile::remove(QDir(path).filePath(QString::fromLatin1(griderror::kFile)));
  _setGridError(GridError());
  for (PrjProg& prog : executors) {
    prog.ok = prog.successMarker.isEmpty();
    prog.output.clear();
    prog.received = 0;
    prog.successAt = prog.failureAt = -1;
  }
  _dropOutput();
  _followTable();
  emit simulationStarted();
  current = 0;
  process->setWorkingDirectory(path);
  _startProgram();
}

const char* const Project::kRunMarker = ".tavlen-run";

QString Project::_runIdentity() const {
  return dataFile.isEmpty() ? unsavedIdentity : QFileInfo(dataFile).absoluteFilePath();
}

void Project::_clearOtherProjectFiles() {
  const QDir dir(path);
  QFile marker(dir.filePath(QString::fromLatin1(kRunMarker)));
  if (!marker.open(QIODevice::ReadOnly)) return;  // no run of the front end there yet
  const QStringList lines = QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  marker.close();
  if (lines.isEmpty() || lines.first() == _runIdentity()) return;
  // The input files that run wrote, and the programs' outputs.
  QStringList gone = lines.mid(1);
  for (const QString& f : dir.entryList({QStringLiteral("fort.*")}, QDir::Files))
    if (f != QString::fromLatin1(manifoldFile)) gone << f;
  for (const QString& f : std::as_const(gone))
    if (!f.contains(QLatin1Char('/')) && !f.contains(QLatin1Char('\\'))) QFile::remove(dir.filePath(f));
}

void Project::_markRun(const QStringList& written) {
  QFile marker(QDir(path).filePath(QString::fromLatin1(kRunMarker)));
  if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  marker.write((QStringList{_runIdentity()} + written).join(QLatin1Char('\n')).toUtf8() + '\n');
}

void Project::_startProgram() {
  const QString program =
      QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(executors.at(current).path);
  qDebug() << "Starting:" << program;
  // One program path without arguments, blanks and all.
  process->setProgram(program);
  process->start();
}

bool Project::_createTxtFile(QString fileName, QString* text) {
  if (!isBareFileName(fileName)) {
    qWarning() << "Project::_createTxtFile(). Refused to write" << fileName
               << "into the working folder: not a bare file name.";
    return false;
  }
  const QString target = QDir(path).filePath(fileName);
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qWarning() << withName("FILE_OPEN", QFileInfo(target).absoluteFilePath());
    return false;
  }
  const QByteArray bytes = text ? text->toLocal8Bit() : QByteArray();
  if (out.write(bytes) != bytes.size() || !out.flush()) {
    qWarning() << withName("FILE_WRITE", QFileInfo(target).absoluteFilePath());
    out.close();
    return false;
  }
  out.close();
  return true;
}

void Project::procStarted() {
  if (current < 0 || current >= executors.size()) return;
  qDebug() << "Started" << executors.at(current).name;
  _setStatus(Running);
  // The table is looked for soon: a short run may write it whole in its first moments.
  pollTimer->start(kGrowingPollMs);
  emit programStarted(current);
}

void Project::onProcessStateChange(QProcess::ProcessState state) { Q_UNUSED(state); }

// ---------------------------------------------------------------------------------------------
// Program chain

// What arrives is taken from the pipe at once by the process object, so the program never waits
// on a full pipe; it is handed on to the program's output within kGrowingPollMs.
void Project::readyStd() {
  if (!outputTimer->isActive()) outputTimer->start();
}

void Project::readyErr() { readyStd(); }

void Project::_takeOutput() {
  outputTimer->stop();
  // Taken where it lies: the process object keeps its buffer for what comes next.
  if (!process->standardOutput().isEmpty()) _addProcLine(process->standardOutput());
  process->dropStandardOutput();
}

void Project::_dropOutput() {
  outputTimer->stop();
  process->dropStandardOutput();
}

// The markers are searched in the collected output, so a marker split between two pieces is
// found too; only the stretch that the new piece can complete is scanned.
void Project::_addProcLine(const QByteArray& bytes) {
  if (current < 0 || current >= executors.size()) return;
  // A piece ends at its first NUL byte.
  const char* const data = bytes.constData();
  const int nul = bytes.indexOf('\0');
  const int size = nul >= 0 ? nul : int(bytes.size());
  PrjProg& prog = executors[current];
  // The solver's listing tells the phases of the run.
  if (current == executors.size() - 1 && phases.feed(data, size)) {
    // A round's steps may lie before the estimate's last ones: the round is timed by its own.
    if (phases.phase() == RunPhases::Round) roundFrom = roundReach = -1.0f;
    emit progressChanged();
  }
  // Of a piece longer than what is kept only the end is taken as text (from the start of a
  // character); the markers in the part before it are looked for in its bytes and judge the
  // program as they would have in pieces of their own.
  int tail = std::max(0, size - kOutputLimit);
  while (tail > 0 && tail < size && (uchar(data[tail]) & 0xC0) == 0x80) ++tail;
  if (tail > 0) {
    const auto seen = [&](const QString& marker) {
      if (marker.isEmpty()) return false;
      const QByteArray m = marker.toUtf8();
      // One that begins before the end, and one that the kept output began.
      const int reach = std::min(size, tail + int(m.size()) - 1);
      const QByteArray joint = prog.output.right(marker.size() - 1).toUtf8() + QByteArray(data, std::min(reach, int(m.size()) - 1));
      return containsNoCase(data, reach, m) || containsNoCase(joint.constData(), int(joint.size()), m);
    };
    if (seen(prog.successMarker)) prog.ok = true;
    if (seen(prog.failureMarker)) prog.ok = false;
    prog.output.clear();
    prog.successAt = prog.failureAt = -1;
    prog.received += tail;
  }
  const QString text = QString::fromUtf8(data + tail, size - tail);
  const int old = prog.output.size();
  prog.output += text;
  prog.received += text.size();
  if (!prog.successMarker.isEmpty()) {
    const int at = lastMarker(prog.output, prog.successMarker,
                              qMax(0, old - (prog.successMarker.size() - 1)));
    if (at >= 0) prog.successAt = at;
  }
  if (!prog.failureMarker.isEmpty()) {
    const int at = lastMarker(prog.output, prog.failureMarker,
                              qMax(0, old - (prog.failureMarker.size() - 1)));
    if (at >= 0) prog.failureAt = at;
  }
  if (prog.output.size() > kOutputLimit) {
    const int drop = prog.output.size() - kOutputLimit;
    prog.output.remove(0, drop);
    prog.successAt = prog.successAt >= drop ? prog.successAt - drop : -1;
    prog.failureAt = prog.failureAt >= drop ? prog.failureAt - drop : -1;
  }
  if (!prog.successMarker.isEmpty() && prog.successAt >= 0) prog.ok = true;
  if (!prog.failureMarker.isEmpty() && prog.failureAt >= 0) prog.ok = false;
  emit progUpdated(current);
}

QString Project::signalEnd(int signal) {
  QString name = QString::fromLocal8Bit(::strsignal(signal)).trimmed();
  if (!name.isEmpty()) name[0] = name.at(0).toLower();
  return name.isEmpty() ? QStringLiteral("ended by signal %1").arg(signal)
                        : QStringLiteral("ended by signal %1 (%2)").arg(signal).arg(name);
}

void Project::procFinished(int exitCode, QProcess::ExitStatus exitStatus) {
  // A run that the clearing of the project ended leaves nothing behind.
  if (current < 0 || current >= executors.size()) return;
  // What the program printed last is taken before it is judged.
  _takeOutput();
  // On a crash the exit code is the signal that ended the program; its console says it last.
  if (exitStatus == QProcess::CrashExit && !stoppedByUser && exitCode > 0) {
    endSignal = exitCode;
    PrjProg& prog = executors[current];
    const QString note = QStringLiteral("%1[%2 %3]\n")
                             .arg(prog.output.endsWith(QLatin1Char('\n')) || prog.output.isEmpty() ? QString()
                                                                                                : QStringLiteral("\n"),
                                  prog.name, signalEnd(endSignal));
    _addProcLine(note.toUtf8());
  }
  _programEnded(exitStatus == QProcess::CrashExit);
}

void Project::_programEnded(bool crashed) {
  PrjProg& prog = executors[current];
  if (crashed) prog.ok = false;
  qDebug() << QByteArray(38, '-').constData();
  const bool failed = !prog.ok;
  if (failed)
    qDebug() << "Executor" << prog.name << "has failed to finish its work,";
  else
    qDebug() << "Executor" << prog.name << "has finished its work,";
  emit progFinished(current);
  if (failed) {
    if (!stoppedByUser) emit simulationFailure();
    _endRun();
    return;
  }
  if (stoppedByUser) {
    _endRun();
    return;
  }
  const int ended = current;
  ++current;
  if (current < executors.size()) {
    if (ended == 0) {
      // Progress is measured against the end time of the run file that runs.
      const float end = runFileEndTime(QDir(path).filePath(compuFile));
      if (end > 0.0f) duration = end;
    }
    if (selectedProfile >= 0 && ended == 0) {
      // Without its start profile the solver would start anew from T0: the run is refused.
      const QString why = _appendProfileToFort3(selectedProfile);
      if (!why.isEmpty()) {
        refusal = why;
        qWarning().noquote() << why;
        executors[current].ok = false;
        executors[current].output = why + QLatin1Char('\n');
        executors[current].received = executors[current].output.size();
        emit progFinished(current);
        emit simulationFailure();
        _endRun();
        return;
      }
    }
    _startProgram();
    pollTimer->stop();
    return;
  }
  _endRun();
}

void Project::_endRun() {
  pollTimer->stop();
  qDebug() << QByteArray(39, '=').constData() << "Computation is over.";
  bool made = !path.isEmpty() && QFile::exists(QDir(path).filePath(resultFile));
  // The table is read to its end; what was read during the run is not read again.
  const bool readWhole = _finishTable();
  // The last step the solver took, however short the time since the last look.
  _readStepTime();
  // A run that ended short keeps its own progress, whichever results are shown after it.
  shortRunReach = stoppedByUser || !wasSimulationSuccessful() ? std::max({_reach(), stepTime, 0.0f}) : -1.0f;
  // A run that failed replaces no results that reach further than its own, a stopped one only
  // when it has an output (and, when so asked, reaches further); none replaces them when the
  // earlier ones are to be kept.
  if (made && (stoppedByUser || !wasSimulationSuccessful())) {
    const float reach = _reach();
    QVector<OutData> run;
    run.swap(outData);
    _readStoredTable();
    const float earlier = _reach();
    const bool further = earlier > reach && (!stoppedByUser || stopKeepsFurther);
    if (!outData.isEmpty() && earlier >= 0.0f && (keepEarlierResults || further || reach < 0.0f)) {
      made = false;
      keptEarlierResults = true;
      qWarning().noquote() << tr_("RUN_KEPT_EARLIER")
                                  .replace(QLatin1String("%RUN"), QString::number(double(qMax(reach, 0.0f)), 'g', 4))
                                  .replace(QLatin1String("%EARLIER"), QString::number(double(earlier), 'g', 4));
    } else {
      outData.swap(run);
    }
  }
  if (made) {
    _updateSimTime();
  } else {
    // A run that made no result table keeps the stored results, and the table shows them again.
    _readStoredTable();
    _updateSimTime();
  }
  _setStatus(Finished);
  if (made) {
    if (readWhole)
      _keepOutputText(QStringLiteral("OUTPUT_DATA"), runTable);
    else
      _addOutputFile(QStringLiteral("OUTPUT_DATA"), resultFile);
    _addOutputFile(QStringLiteral("COMPUT_DATA"), compuFile);
    _keepGridError();
  } else {
    _readStoredGridError();  // of the stored results shown again
  }
  runTable.clear();
  emit simulationFinished();
  pollTimer->stop();
}

// A program of the chain that could not be started ends the run as failed.
void Project::_startFailed() {
  if (current < 0 || current >= executors.size()) return;
  if (process->state() != QProcess::NotRunning) return;
  executors[current].ok = false;
  _programEnded(false);
}

void Project::procError(QProcess::ProcessError error) {
  const QString program =
      current >= 0 && current < executors.size() ? executors.at(current).path : QString();
  // A program the user stopped ends by the signal it was sent: no crash.
  if (error == QProcess::Crashed && stoppedByUser) {
    qDebug() << "Stopped by the user:" << program;
    return;
  }
  const char* tag = "PRJ_UKNOWNERR";
  for (const ErrorTag& e : kErrorTags)
    if (e.error == error) tag = e.tag;
  qWarning() << "Error in" << program << ":" << tr_(tag);
  if (error == QProcess::Timedout || (error != QProcess::FailedToStart && error != QProcess::Crashed &&
                                      error != QProcess::ReadError && error != QProcess::WriteError))
    process->close();
  if (error == QProcess::FailedToStart)
    QMetaObject::invokeMethod(this, &Project::_startFailed, Qt::QueuedConnection);
}

void Project::stop() {
  if (status != Running || !process->isOpen()) return;
  stoppedByUser = true;
  process->terminate();
  if (!process->waitForFinished(3000)) {
    process->kill();
    process->waitForFinished(1000);
  }
  emit progFinished(current);
  emit simulationFinished();
}

void Project::pause() {
  const qint64 pid = process->processId();
  if (pid <= 0) return;  // never signal a process group
  if (status == Running) {
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    _setStatus(Paused);
  } else if (status == Paused) {
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    _setStatus(Running);
    pollTimer->start(kPollMs);
  }
}

QString Project::_appendProfileToFort3(int index) {
  if (index < 0 || index >= profiles.size()) return QString();
  qDebug() << "Applying profile #" << index << ", " << profiles.at(index)->name;
  const QString file = QDir(path).filePath(QStringLiteral("fort.3"));
  const qint64 before = QFileInfo(file).size();
  const QByteArray block = profiles.at(index)->block.toUtf8() + '\n';
  QFile out(file);
  bool written = out.open(QIODevice::WriteOnly | QIODevice::Append);
  written = written && out.write(block) == block.size() && out.flush();
  const QString reason = out.errorString();
  out.close();
  if (written && out.error() == QFileDevice::NoError) return QString();
  // A block cut short would read as one that ends early: the run file keeps what it held.
  if (QFileInfo(file).size() > before) QFile::resize(file, before);
  return withName("PRJ_PROFILE_NOT_APPENDED", file).replace(QLatin1String("%WHY"), reason);
}

