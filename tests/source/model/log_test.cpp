// The log, its file and the message handler.
#include <gtest/gtest.h>

#include <QFile>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdlib>
#include <string>

#include "app/appinfo.h"
#include "model/log.h"
#include "model/settingsfile.h"
#include "testdir.hpp"

namespace {

// The application's log, which the test entry's start-up began.
QString appLog() { return logFilePath(); }

std::string readLog(const QString& path) { return testsupport::slurp(path.toStdString()); }

// Splits log-file records into "TYPE\ttext" strings after checking the time stamp and the
// CR LF ending of each.
QStringList records(const std::string& bytes) {
  static const QRegularExpression stamp("^\\d{6} \\d{2}:\\d{2}:\\d{2} ");
  QStringList out;
  const QString text = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
  if (text.isEmpty()) return out;
  EXPECT_TRUE(text.endsWith("\r\n")) << bytes;
  QStringList lines = text.split("\r\n");
  lines.removeLast();
  for (const QString& line : lines) {
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    out << line.mid(16);
  }
  return out;
}

const std::string separator = std::string(100, '-') + "\r\n";

// Issues a message from its destructor when armed. Built before the library's globals (the
// test's objects are initialised first), so it is destroyed after the log is gone.
struct LateMessenger {
  bool armed = false;
  ~LateMessenger() {
    if (armed) qWarning("a message after the log is gone");
  }
} lateMessenger;

// Bytes the log file gained since `before` was read.
std::string gained(const std::string& before) {
  const std::string now = readLog(appLog());
  EXPECT_EQ(now.substr(0, before.size()), before);
  return now.substr(before.size());
}

TEST(StartUp, FreshLogFileBesideTheExecutable) {
  const std::string log = readLog(appLog());
  ASSERT_EQ(log.substr(0, separator.size()), separator);
  // The version line comes first; the table is loaded after the handler is in place, so its
  // report is the next line.
  const QStringList lines = records(log.substr(separator.size()));
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("INF\tTavlen GUI ver. %1, release date %2").arg(appinfo::version(), appinfo::releaseDate()));
  int tags = 0;
  for (const char* name : {"/translate.xml.in", "/translate_more.xml.in"}) {
    QFile master(QStringLiteral(TAVLEN_RES_DIR) + QLatin1String(name));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly)) << name;
    tags += master.readAll().count("<tag id=\"");
  }
  EXPECT_EQ(lines[1], QStringLiteral("INF\tTranslation::load(). Loaded %1 translations").arg(tags));
}

TEST(MessageHandler, ScriptedSequence) {
  qDebug("handler sequence starts");
  const std::string before = readLog(appLog());
  qDebug("alpha");
  qDebug("alpha");         // repeat: dropped
  qWarning("alpha");       // same text, other type: dropped too
  qWarning("beta");
  qDebug("alpha");         // not the previous message any more
  qCritical("two\r\nlines");
  qDebug().noquote() << "per %1 cent %2 %%";
  qDebug("%s", "Grüße, Привет");
  qDebug("%s", "");        // no file line
  qDebug("%s", "");        // repeat
  qInfo("info");           // not logged, but remembered as the last message
  qDebug("info");          // so this repeat is dropped
  qWarning() << "quoted" << QString("text") << 42;
  EXPECT_EQ(records(gained(before)), (QStringList{
                                          "INF\talpha",
                                          "WRN\tbeta",
                                          "INF\talpha",
                                          "ERR\ttwo",
                                          "ERR\tlines",
                                          "INF\tper %1 cent %2 %%",
                                          QString::fromUtf8("INF\tGrüße, Привет"),
                                          "WRN\tquoted \"text\" 42",
                                      }));
}

TEST(MessageHandler, EmptyMessageKeepsAnEmptyLineInMemory) {
  qDebug("before the empty one");
  qDebug("%s", "");
  EXPECT_TRUE(gLog.getData().endsWith("before the empty one\n\n"));
}

TEST(MessageHandlerDeathTest, FatalMessageIsLoggedThenAborts) {
  GTEST_FLAG_SET(death_test_style, "fast");
  qDebug("fatal test starts");
  const std::string before = readLog(appLog());
  EXPECT_DEATH(qFatal("null pointer handed to %s", "Scheme"), "");
  EXPECT_EQ(records(gained(before)), (QStringList{"ERR\tnull pointer handed to Scheme",
                                                  "ERR\t< Abnormal Termination >"}));
}

TEST(MessageHandlerDeathTest, RepeatedFatalMessageIsDroppedButStillEnds) {
  GTEST_FLAG_SET(death_test_style, "fast");
  qDebug("the same text");
  const std::string before = readLog(appLog());
  EXPECT_DEATH(qFatal("the same text"), "");
  EXPECT_EQ(gained(before), "");
}

TEST(MessageHandlerDeathTest, MessageAfterTheLogIsGoneIsDropped) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        lateMessenger.armed = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

class LogObject : public testsupport::InTempDir {};

TEST_F(LogObject, LinesHeldBeforeTheFileIsNamedAreWrittenWithIt) {
  Log log;
  log.addInfo(QString("first\n"));
  log.addWarning(QString("second\nthird\n"));
  log.addError(QString("\n"));  // an empty line: kept in memory only
  log.setLogFile("  one.txt  ");
  const std::string one = readLog("one.txt");
  ASSERT_EQ(one.substr(0, separator.size()), separator);
  EXPECT_EQ(records(one.substr(separator.size())),
            (QStringList{"INF\tfirst", "WRN\tsecond", "WRN\tthird"}));
  EXPECT_EQ(log.getData(), "first\nsecond\nthird\n\n");

  log.setLogFile("one.txt");  // same name: nothing written
  EXPECT_EQ(readLog("one.txt"), one);

  log.setLogFile("two.txt");  // a new name gets a separator and everything so far
  EXPECT_EQ(readLog("two.txt"), one);
  log.addInfo(QString("fourth\n"));
  EXPECT_EQ(records(readLog("two.txt").substr(separator.size())).last(), "INF\tfourth");
  EXPECT_EQ(readLog("one.txt"), one);
}

TEST_F(LogObject, OpenLinesAndTypes) {
  {
    Log log("log.txt");
    log.addInfo("par");
    log.addWarning("warn");
    log.addInfo("tial\r\nnext");  // CR vanishes; "next" stays open
    log.addWarning('\n');
    log.addError("Gr\xC3");        // a character split between two intakes
    log.addError("\xBC\xC3\x9F" "e\n");
    log.addInfo("\n\n");           // completes "next", then an empty line
    log.addError("unfinished");
    EXPECT_EQ(records(readLog("log.txt").substr(separator.size())),
              (QStringList{"INF\tpartial", "WRN\twarn", QString::fromUtf8("ERR\tGrüße"), "INF\tnext"}));
  }
  // The destructor writes the line that never got its end.
  EXPECT_EQ(records(readLog("log.txt").substr(separator.size())).last(), "ERR\tunfinished");
}

TEST_F(LogObject, ArgumentKinds) {
  Log log;
  QString streamed = "from a stream\n";
  QTextStream stream(&streamed);
  log.addInfo(3.14159265);
  log.addInfo('\n');
  log.addInfo(1e-7);
  log.addInfo('\n');
  log.addInfo(-42);
  log.addInfo('\n');
  log.addInfo(std::string("ab\0cd\n", 6));  // up to the first NUL
  log.addInfo('\n');
  log.addInfo(stream);
  log << "x=" << 5 << ", y=" << 2.5 << '\n' << QString("q") << std::string("s\n");
  EXPECT_EQ(log.getData(), "3.14159\n1e-07\n-42\nab\nfrom a stream\nx=5, y=2.5\nqs\n");
}

TEST_F(LogObject, UnwritableFileKeepsLinesInMemory) {
  Log log("no/such/folder/log.txt");
  log.addWarning(QString("kept\n"));
  EXPECT_EQ(log.getData(), "kept\n");
  log.setLogFile("later.txt");
  EXPECT_EQ(records(readLog("later.txt").substr(separator.size())), QStringList{"WRN\tkept"});
}

TEST_F(LogObject, HtmlAndSignals) {
  // The counters outlive the log: its destructor flushes and may still signal.
  int warnings = 0;
  int updates = 0;
  Log log;
  QObject::connect(&log, &Log::warning, [&warnings] { ++warnings; });
  QObject::connect(&log, &Log::logUpdated, [&updates] { ++updates; });
  log.addInfo(QString("i\n"));
  log.addWarning(QString("w\n"));
  log.addError(QString("e %1\n"));
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(updates, 3);
  const QString html = log.getDataHtml();
  EXPECT_TRUE(html.startsWith("<html><body>"));
  EXPECT_TRUE(html.endsWith("</table></body></html>"));
  EXPECT_TRUE(html.contains(QRegularExpression(
      "<tr><td>\\d\\d:\\d\\d:\\d\\d</td><td>&nbsp;<font color = blue>w</font></td></tr>")));
  EXPECT_TRUE(html.contains("<font color = red>e %1</font>"));
  EXPECT_TRUE(html.contains("<font color = black>i</font>"));
  log.clear();
  EXPECT_EQ(log.getData(), "");
  log.addInfo(QString("after clear\n"));
  EXPECT_EQ(log.getData(), "after clear\n");
}

}  // namespace
