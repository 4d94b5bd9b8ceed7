// The process object of the run chain: a program started in its folder, both its streams read in
// the order written, its end told with its code or signal, a program that cannot start refused at
// once, a listing longer than the pipe taken whole, a stop that waits for the end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>

#include "model/childprocess.h"

namespace {

const int kWaitMs = 60000;  // a limit for waiting, not a measured time

// A shell script `name` in the test's folder, made executable.
QString script(const QString& name, const QByteArray& body) {
  QFile f(name);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("#!/bin/sh\n" + body);
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return QDir::current().absoluteFilePath(name);
}

// Runs `program` in `folder` to its end: its output, exit code and status.
struct Ended {
  QByteArray output;
  int code = -1;
  QProcess::ExitStatus status = QProcess::NormalExit;
  int errors = 0;
};
Ended runToEnd(const QString& program, const QString& folder = QString()) {
  ChildProcess p;
  Ended e;
  QObject::connect(&p, &ChildProcess::readyReadStandardOutput, [&] { e.output += p.readAllStandardOutput(); });
  QObject::connect(&p, &ChildProcess::errorOccurred, [&] { ++e.errors; });
  QSignalSpy finished(&p, &ChildProcess::finished);
  p.setProgram(program);
  p.setWorkingDirectory(folder);
  p.start();
  EXPECT_EQ(p.state(), QProcess::Running);
  EXPECT_GT(p.processId(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, kWaitMs));
  e.output += p.readAllStandardOutput();
  if (!finished.isEmpty()) {
    e.code = finished.first().at(0).toInt();
    e.status = finished.first().at(1).value<QProcess::ExitStatus>();
  }
  EXPECT_EQ(p.state(), QProcess::NotRunning);
  EXPECT_EQ(p.processId(), 0);
  return e;
}

TEST(ChildProcess, BothStreamsInTheOrderWrittenInItsFolderWithItsCode) {
  ASSERT_TRUE(QDir().mkpath("in folder"));
  const Ended e = runToEnd(script("order.sh", "echo one\necho two >&2\necho three\npwd\nexit 3\n"), "in folder");
  EXPECT_EQ(e.output, "one\ntwo\nthree\n" + QDir("in folder").absolutePath().toUtf8() + "\n");
  EXPECT_EQ(e.code, 3);
  EXPECT_EQ(e.status, QProcess::NormalExit);
  EXPECT_EQ(e.errors, 0);
}

// More than the pipe holds, in many small writes: all of it arrives, in order.
TEST(ChildProcess, AListingLongerThanThePipeArrivesWhole) {
  const Ended e = runToEnd(script("long.sh",
                                  "i=0\nwhile [ $i -lt 30000 ]; do\n"
                                  "  echo \"line $i of a listing that is longer than the pipe holds ........\"\n"
                                  "  i=$((i+1))\ndone\n"));
  const QList<QByteArray> lines = e.output.split('\n');
  ASSERT_EQ(lines.size(), 30001);
  EXPECT_GT(e.output.size(), 1 << 20) << "more than the pipe holds";
  EXPECT_TRUE(lines.at(0).startsWith("line 0 of"));
  EXPECT_TRUE(lines.at(29999).startsWith("line 29999 of"));
  EXPECT_EQ(e.code, 0);
}

// Refused at once, without a run: a program that is not there, one that cannot be executed, a
// folder that is not there.
TEST(ChildProcess, WhatCannotStartIsRefusedAtOnce) {
  QFile plain("plain.txt");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("no program\n");
  plain.close();
  const struct {
    QString program, folder;
  } cases[] = {{QDir::current().absoluteFilePath("missing.sh"), QString()},
               {QDir::current().absoluteFilePath("plain.txt"), QString()},
               {script("fine.sh", "exit 0\n"), QStringLiteral("no such folder")}};
  for (const auto& c : cases) {
    ChildProcess p;
    QSignalSpy errors(&p, &ChildProcess::errorOccurred);
    QSignalSpy started(&p, &ChildProcess::started);
    p.setProgram(c.program);
    p.setWorkingDirectory(c.folder);
    p.start();
    ASSERT_EQ(errors.count(), 1) << c.program.toStdString();
    EXPECT_EQ(errors.first().at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(p.state(), QProcess::NotRunning);
  }
}

// A program ended by a signal is a crash that names it; a stop waits for the end and tells it.
TEST(ChildProcess, EndsBySignalAreCrashesWithTheSignal) {
  const Ended killed = runToEnd(script("suicide.sh", "echo before\nkill -9 $$\necho after\n"));
  EXPECT_EQ(killed.output, "before\n");
  EXPECT_EQ(killed.status, QProcess::CrashExit);
  EXPECT_EQ(killed.code, SIGKILL);
  EXPECT_EQ(killed.errors, 1);

  ChildProcess p;
  QSignalSpy finished(&p, &ChildProcess::finished);
  QSignalSpy errors(&p, &ChildProcess::errorOccurred);
  p.setProgram(script("sleeper.sh", "echo waiting\nexec sleep 30\n"));
  p.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.standardOutput() == "waiting\n"; }, kWaitMs));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(kWaitMs));
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.first().at(0).toInt(), SIGTERM);
  EXPECT_EQ(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.first().at(0).value<QProcess::ProcessError>(), QProcess::Crashed);
  EXPECT_FALSE(p.waitForFinished(0)) << "no program runs";
  EXPECT_TRUE(p.isOpen());
  p.close();
  EXPECT_FALSE(p.isOpen());
}

}  // namespace
