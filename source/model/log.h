// The front end's log: every Qt message of the run, kept in memory and appended to the log file.
#ifndef LOG_H
#define LOG_H

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <string>

class QTextStream;

// One line of the log.
struct LogMessage {
  enum Type { Info = 1, Warning = 2, Error = 3 };

  Type type = Info;
  QString text;    // without line end
  QDateTime time;  // when the line was opened
};

class Log : public QObject {
  Q_OBJECT

 public:
  explicit Log(QString file = QString(), QObject* parent = nullptr);
  ~Log() override;

  void setLogFile(QString file);
  void consoleOutput(bool on);

  void addInfo(const char* text);
  void addInfo(char c);
  void addInfo(double value);
  void addInfo(int value);
  void addInfo(const QString& text);
  void addInfo(const std::string& text);
  void addInfo(QTextStream& stream);

  void addWarning(const char* text);
  void addWarning(char c);
  void addWarning(double value);
  void addWarning(int value);
  void addWarning(const QString& text);
  void addWarning(const std::string& text);
  void addWarning(QTextStream& stream);

  void addError(const char* text);
  void addError(char c);
  void addError(double value);
  void addError(int value);
  void addError(const QString& text);
  void addError(const std::string& text);
  void addError(QTextStream& stream);

  Log& operator<<(const QString& text);
  Log& operator<<(QTextStream& stream);
  Log& operator<<(int value);
  Log& operator<<(double value);
  Log& operator<<(const char* text);
  Log& operator<<(char c);
  Log& operator<<(const std::string& text);

  // Takes in the buffer of one type; with force a line still open is written as it stands.
  void doCheck(LogMessage::Type type, bool force);
  // Appends one line to the log file.
  void writeToFile(LogMessage& line);
  void flush();

  QString getData() const;
  QString getDataHtml() const;

 public slots:
  void clear();

 signals:
  void logUpdated();
  void warning();

 private:
  friend void logOutput(QtMsgType, const QMessageLogContext&, const QString&);

  // Appends the bytes to the buffer of the type and takes it in.
  void _add(LogMessage::Type type, const QByteArray& bytes);
  QByteArray& _buffer(LogMessage::Type type);
  int& _openIndex(LogMessage::Type type);
  QByteArray& _pending(LogMessage::Type type);

  bool echo = true;
  QString logFile;
  QByteArray infoBuffer, warningBuffer, errorBuffer;
  QList<LogMessage> messages;
  int openInfo = -1, openWarning = -1, openError = -1;
  QElapsedTimer updateTimer;
  // Bytes gathered so far for the open line of each type (decoded as a whole, so a character
  // split between two intakes stays intact).
  QByteArray infoPending, warningPending, errorPending;
};

// Qt message handler: forwards every message to gLog (installed by the start-up code).
void logOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The front end's one log (defined in globals.cpp, prepared by the start-up code).
extern Log gLog;

#endif  // LOG_H
