// Start-up of the application, run as a program of its own (a copy of a probe that starts like
// TavlenGUI and closes what comes up) with configuration and data folders of the test's own: the
// log of the run and the settings in those folders and never beside the executable (settings left
// there are taken once), the check of the schemes file beside the executable, the exit status.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>

#include "app/appinfo.h"
#include "appsupport.h"

namespace {

// The user's folders of the application (organisation, then name) below the probe's
// configuration and data folders.
const char* const kSettings = "config/VKX/Tavlen GUI/settings.ini";
const char* const kLog = "data/VKX/Tavlen GUI/log.txt";

class StartUp : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    ASSERT_TRUE(QDir().mkdir("app"));
    ASSERT_TRUE(QFile::copy(PROBE_PATH, "app/TavlenGUI"));
  }
  // Runs the copy with the current folder as its working folder; its exit status.
  int run(const QString& end = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!end.isEmpty()) env.insert("PROBE_END", end);
    env.insert("XDG_CONFIG_HOME", QDir::current().absoluteFilePath("config"));
    env.insert("XDG_DATA_HOME", QDir::current().absoluteFilePath("data"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::currentPath());
    p.start(QDir::current().absoluteFilePath("app/TavlenGUI"), QStringList());
    EXPECT_TRUE(p.waitForFinished(appsupport::kWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().constData();
    return p.exitCode();
  }
  // The lines of the log: the time stamp dropped, "KIND\ttext".
  QStringList log() {
    QStringList lines = QString::fromUtf8(readAll(kLog)).split("\r\n", Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) lines[i] = lines[i].mid(16);
    return lines;
  }
};

TEST_F(StartUp, WithoutSchemesFileSaysSoAndEnds) {
  ASSERT_TRUE(QDir().mkpath("data/VKX/Tavlen GUI"));
  ASSERT_TRUE(writeAll(kLog, "a log of an earlier run\r\n"));
  for (int k = 1; k <= 4; ++k)
    ASSERT_TRUE(writeAll(QString("data/VKX/Tavlen GUI/log.%1.txt").arg(k), QByteArray("session ") + QByteArray::number(k)));
  ASSERT_TRUE(QFile::copy(SCHEMES_DAT, "schemes.dat"));  // in the current folder: does not count
  EXPECT_EQ(run(), 0);
  const QStringList lines = log();
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.at(0), QString(100, '-'));
  EXPECT_EQ(lines.at(1), QStringLiteral("INF\tTavlen GUI ver. %1, release date %2").arg(appinfo::version(), appinfo::releaseDate()));
  EXPECT_EQ(lines.last(), "INF\tschemes.dat cannot be found. Terminated.");
  EXPECT_FALSE(lines.join('\n').contains("earlier run"));
  // The logs of the sessions before are kept, the last four: the oldest goes.
  EXPECT_EQ(readAll("data/VKX/Tavlen GUI/log.1.txt"), "a log of an earlier run\r\n") << "kept as the last session's";
  for (int k = 2; k <= 4; ++k)
    EXPECT_EQ(readAll(QString("data/VKX/Tavlen GUI/log.%1.txt").arg(k)), QByteArray("session ") + QByteArray::number(k - 1));
  EXPECT_FALSE(QFile::exists("data/VKX/Tavlen GUI/log.5.txt"));
  EXPECT_FALSE(QFile::exists(kSettings)) << "no main window was made";
  EXPECT_FALSE(QFile::exists("app/log.txt"));
}

TEST_F(StartUp, WithSchemesFileShowsTheWindowAndEndsNormally) {
  ASSERT_TRUE(QFile::copy(SCHEMES_DAT, "app/schemes.dat"));
  EXPECT_EQ(run(), 0);
  const QStringList lines = log();
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.at(1), QStringLiteral("INF\tTavlen GUI ver. %1, release date %2").arg(appinfo::version(), appinfo::releaseDate()));
  EXPECT_TRUE(lines.filter("working folder").isEmpty()) << "no working folder before a run needs one";
  EXPECT_EQ(lines.last(), "INF\tTavlen GUI terminated normally.");
  QSettings store(kSettings, QSettings::IniFormat);
  EXPECT_TRUE(store.contains("MainWindow/Geometry"));
  // Nothing is written beside the executable.
  EXPECT_EQ(QDir("app").entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_FALSE(QFile::exists("app/settings.ini"));
  EXPECT_FALSE(QFile::exists("app/log.txt"));
}

// Settings left beside the executable by an earlier version are taken once; that file stays as
// it was, and a later change of it counts for nothing.
TEST_F(StartUp, SettingsBesideTheExecutableAreTakenOnce) {
  ASSERT_TRUE(QFile::copy(SCHEMES_DAT, "app/schemes.dat"));
  ASSERT_TRUE(writeAll("app/settings.ini", "[Earlier]\nkey=1\n"));
  ASSERT_TRUE(QFile::setPermissions("app/settings.ini", QFile::ReadOwner));
  EXPECT_EQ(run(), 0);
  {
    QSettings store(kSettings, QSettings::IniFormat);
    EXPECT_EQ(store.value("Earlier/key").toInt(), 1);
    EXPECT_TRUE(store.contains("MainWindow/Geometry")) << "the taken file is written to";
  }
  EXPECT_EQ(readAll("app/settings.ini"), "[Earlier]\nkey=1\n");
  ASSERT_TRUE(QFile::setPermissions("app/settings.ini", QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(writeAll("app/settings.ini", "[Earlier]\nkey=2\n"));
  EXPECT_EQ(run(), 0);
  QSettings store(kSettings, QSettings::IniFormat);
  EXPECT_EQ(store.value("Earlier/key").toInt(), 1);
}

TEST_F(StartUp, LoopValueIsTheExitStatus) {
  ASSERT_TRUE(QFile::copy(SCHEMES_DAT, "app/schemes.dat"));
  EXPECT_EQ(run("exit3"), 3);
  EXPECT_FALSE(log().join('\n').contains("terminated normally"));
}

}  // namespace
