/*
 * Turns pieces of text into timed, typed log lines, keeps them in memory and appends the finished
 * ones to the log file. Every add function puts its bytes into the buffer of one type and calls
 * doCheck(), which cuts them at line ends, hands lines to writeToFile() and emits the signals.
 * Each type has its own open line, so a warning that arrives in the middle of an information line
 * does not split it. logOutput() feeds Qt messages into gLog under _logMutex, and the two alive
 * flags keep it away from objects not yet built or already destroyed.
 */
#include "model/log.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Constant-initialised, so the handler can test them before and after the objects below live.
std::atomic<bool> unitAlive{false};
std::atomic<bool> globalLogAlive{false};

QString _lastLogOut;
QMutex _logMutex;

// Marks the handler's state usable while _lastLogOut and _logMutex exist (built after them,
// destroyed before them).
struct UnitGuard {
  UnitGuard() { unitAlive = true; }
  ~UnitGuard() {
    // Taking the lock waits for a handler call still running; a call that gets the lock afterwards
    // finds unitAlive false in its second test and leaves.
    _logMutex.lock();
    unitAlive = false;
    _logMutex.unlock();
  }
} unitGuard;

const char* typeCode(LogMessage::Type type) {
  switch (type) {
    case LogMessage::Error:
      return "ERR";
    case LogMessage::Warning:
      return "WRN";
    default:
      return "INF";
  }
}

}  // namespace

Log::Log(QString file, QObject* parent) : QObject(parent) {
  messages.clear();
  if (!file.trimmed().isEmpty()) setLogFile(file);
  updateTimer.start();
  // Set last, so that logOutput() drops messages until the members are ready.
  if (this == &gLog) globalLogAlive = true;
}

Log::~Log() {
  if (this == &gLog) {
    // gLog may outlive the objects of this unit; the lock is then gone and the flag is cleared
    // without it.
    if (unitAlive) {
      _logMutex.lock();
      globalLogAlive = false;
      _logMutex.unlock();
    } else {
      globalLogAlive = false;
    }
  }
  // Writes out lines that never got a line end; the handler is already shut out by now.
  flush();
}

void Log::setLogFile(QString file) {
  const QString name = file.trimmed();
  // An unchanged name is left alone, so the dashes and the lines in memory are not written a
  // second time.
  if (name == logFile) return;
  logFile = name;
  if (logFile.isEmpty()) return;
  QFile out(logFile);
  if (!out.open(out.exists() ? QIODevice::Append : QIODevice::WriteOnly)) return;
  out.write(QByteArray(100, '-') + "\r\n");
  out.close();
  // Lines logged before the file was named are written now, below the dashes.
  for (LogMessage& line : messages) writeToFile(line);
}

void Log::consoleOutput(bool on) { echo = on; }

QByteArray& Log::_buffer(LogMessage::Type type) {
  if (type == LogMessage::Warning) return warningBuffer;
  if (type == LogMessage::Error) return errorBuffer;
  return infoBuffer;
}

int& Log::_openIndex(LogMessage::Type type) {
  if (type == LogMessage::Warning) return openWarning;
  if (type == LogMessage::Error) return openError;
  return openInfo;
}

QByteArray& Log::_pending(LogMessage::Type type) {
  if (type == LogMessage::Warning) return warningPending;
  if (type == LogMessage::Error) return errorPending;
  return infoPending;
}

// Walks the buffer byte by byte. With "a\nb" the line "a" is finished and written, while "b" stays
// open and already shows in messages; a later "c\n" completes it as "bc", which then goes to the
// file.
void Log::doCheck(LogMessage::Type type, bool force) {
  QByteArray& buf = _buffer(type);
  int& open = _openIndex(type);
  QByteArray& pending = _pending(type);
  if (type == LogMessage::Warning || type == LogMessage::Error) emit warning();

  LogMessage fresh;
  fresh.type = type;
  fresh.time = QDateTime::currentDateTime();
  bool completed = false;
  for (const char c : std::as_const(buf)) {
    // Comes before the tests for line ends, so a lone "\n" opens and closes an empty line, which
    // messages keeps but writeToFile() leaves out.
    if (open == -1) {
      messages.append(fresh);
      open = messages.size() - 1;
      pending.clear();
    }
    if (c == '\r') continue;
    if (c == '\n') {
      LogMessage& line = messages[open];
      line.text = QString::fromUtf8(pending);
      writeToFile(line);
      open = -1;
      pending.clear();
      completed = true;
      continue;
    }
    pending.append(c);
  }
  if (open != -1) {
    messages[open].text = QString::fromUtf8(pending);
    if (force) writeToFile(messages[open]);
  }
  buf.clear();
  // A finished line is signalled at once; mere pieces of a line only when more than 500 ms have
  // passed since the last signal.
  if (completed || updateTimer.elapsed() > 500) {
    emit logUpdated();
    updateTimer.restart();
  }
}

void Log::writeToFile(LogMessage& line) {
  if (logFile.isEmpty() || line.text.isEmpty()) return;
  QFile out(logFile);
  if (!out.open(out.exists() ? QIODevice::Append : QIODevice::WriteOnly)) return;
  // One pass, so markers inside the text stay as they are.
  const QString record = QStringLiteral("%1 %2\t%3\r\n")
                             .arg(line.time.toString(QStringLiteral("yyMMdd hh:mm:ss")),
                                  QString::fromLatin1(typeCode(line.type)), line.text);
  out.write(record.toUtf8());
  // close() empties QFile's buffer, so a line written here is not lost when logOutput() later
  // calls abort().
  out.close();
}

void Log::flush() {
  doCheck(LogMessage::Info, true);
  doCheck(LogMessage::Warning, true);
  doCheck(LogMessage::Error, true);
}

QString Log::getData() const {
  QString data;
  for (const LogMessage& line : messages) data += line.text + QLatin1Char('\n');
  return data;
}

QString Log::getDataHtml() const {
  QString html = QStringLiteral(
      "<html><body><basefont size=10 color=black><table border=0 cellspacing=2>");
  for (const LogMessage& line : messages) {
    QString colour = QStringLiteral("<font color = black>");
    if (line.type == LogMessage::Warning) colour = QStringLiteral("<font color = blue>");
    if (line.type == LogMessage::Error) colour = QStringLiteral("<font color = red>");
    html += QStringLiteral("<tr><td>%3</td><td>&nbsp;%1%2</font></td></tr>")
                .arg(colour, line.text, line.time.toString(QStringLiteral("hh:mm:ss")));
  }
  html += QStringLiteral("</table></body></html>");
  return html;
}

void Log::clear() {
  messages.clear();
  // These are positions in messages and must be reset with it, or doCheck() would write to an
  // entry that is gone.
  openInfo = openWarning = openError = -1;
  infoPending.clear();
  warningPending.clear();
  errorPending.clear();
}

// Adding text: append the bytes to the type's buffer, then take it in.

void Log::_add(LogMessage::Type type, const QByteArray& bytes) {
  _buffer(type).append(bytes);
  doCheck(type, false);
}

void Log::addInfo(const char* text) { _add(LogMessage::Info, text); }
void Log::addInfo(char c) { _add(LogMessage::Info, QByteArray(1, c)); }
// Six significant digits: 1234567.0 is logged as 1.23457e+06.
void Log::addInfo(double value) { addInfo(QString::number(value, 'g', 6)); }
void Log::addInfo(int value) { _add(LogMessage::Info, QByteArray::number(value)); }
void Log::addInfo(const QString& text) { _add(LogMessage::Info, text.toUtf8()); }
void Log::addInfo(const std::string& text) { addInfo(text.c_str()); }
void Log::addInfo(QTextStream& stream) { addInfo(stream.readAll()); }

void Log::addWarning(const char* text) { _add(LogMessage::Warning, text); }
void Log::addWarning(char c) { _add(LogMessage::Warning, QByteArray(1, c)); }
void Log::addWarning(double value) { addWarning(QString::number(value, 'g', 6)); }
void Log::addWarning(int value) { _add(LogMessage::Warning, QByteArray::number(value)); }
void Log::addWarning(const QString& text) { _add(LogMessage::Warning, text.toUtf8()); }
void Log::addWarning(const std::string& text) { addWarning(text.c_str()); }
void Log::addWarning(QTextStream& stream) { addWarning(stream.readAll()); }

void Log::addError(const char* text) { _add(LogMessage::Error, text); }
void Log::addError(char c) { _add(LogMessage::Error, QByteArray(1, c)); }
void Log::addError(double value) { addError(QString::number(value, 'g', 6)); }
void Log::addError(int value) { _add(LogMessage::Error, QByteArray::number(value)); }
void Log::addError(const QString& text) { _add(LogMessage::Error, text.toUtf8()); }
void Log::addError(const std::string& text) { addError(text.c_str()); }
void Log::addError(QTextStream& stream) { addError(stream.readAll()); }

// Chained pieces share one information line until a line end comes: "T=", 300 and "\n" give the
// single line T=300.
Log& Log::operator<<(const QString& text) {
  addInfo(text);
  return *this;
}
Log& Log::operator<<(QTextStream& stream) {
  addInfo(stream);
  return *this;
}
Log& Log::operator<<(int value) {
  addInfo(value);
  return *this;
}
Log& Log::operator<<(double value) {
  addInfo(value);
  return *this;
}
Log& Log::operator<<(const char* text) {
  addInfo(text);
  return *this;
}
Log& Log::operator<<(char c) {
  addInfo(c);
  return *this;
}
Log& Log::operator<<(const std::string& text) {
  addInfo(text);
  return *this;
}

void logOutput(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  Q_UNUSED(context);
  // At program end the log or the lock may be gone already: drop the message then.
  if (!unitAlive) return;
  // Held to the end, also while gLog emits its signals. The mutex is not recursive, so a slot
  // called directly from here must not issue a Qt message.
  _logMutex.lock();
  // Either flag may have changed while this call waited for the lock.
  if (!unitAlive || !globalLogAlive) {
    _logMutex.unlock();
    return;
  }
  // Only a direct repeat is dropped, whatever its type: A, A, B, A is logged as A, B, A.
  if (message == _lastLogOut) {
    _logMutex.unlock();
    return;
  }
  _lastLogOut = message;
  const QString text = message + QLatin1Char('\n');
  switch (type) {
    case QtDebugMsg:
      gLog.addInfo(text);
      break;
    case QtWarningMsg:
      gLog.addWarning(text);
      break;
    case QtCriticalMsg:
      gLog.addError(text);
      break;
    case QtFatalMsg:
      gLog.addError(text);
      // abort() runs no destructors, so the closing line is taken in and written here instead of
      // being left to ~Log().
      gLog.errorBuffer.append("< Abnormal Termination >\r\n");
      gLog.doCheck(LogMessage::Error, false);
      _logMutex.unlock();
      std::abort();
    // QtInfoMsg ends up here: it is not added to gLog and reaches only the echo.
    default:
      break;
  }
  if (gLog.echo) {
    const QByteArray bytes = text.toUtf8();
    FILE* out = type == QtDebugMsg ? stdout : stderr;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fflush(out);
  }
  _logMutex.unlock();
}
