// The window on a real X server (Xvfb) with a real window manager (twm), where only a window shows
// some things: the title bar that the window manager draws from the window's title (project name,
// "*" while unsaved), the keyboard's Ctrl+R reaching the run command, the status bar. A probe
// program plays the user; its screen pictures land beside the test program. Skipped where Xvfb,
// twm or xdotool are not installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "appsupport.h"

namespace {

class RealWindow : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "twm", "xdotool", "xwininfo", "xlsfonts"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    InTempDir::SetUp();
    ASSERT_TRUE(QDir().mkdir("app"));
    ASSERT_TRUE(QFile::copy(WINDOWPROBE_PATH, "app/TavlenGUI"));
    ASSERT_TRUE(QFile::copy(SCHEMES_DAT, "app/schemes.dat"));
    for (const char* name : {"app/tavinp.x", "app/tavrun.x"}) ASSERT_TRUE(QFile::link(STANDIN_PATH, name));
    // The X server picks a free display and says which.
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(appsupport::kWaitMs));
    QByteArray said;
    while (!said.contains('\n') && server.waitForReadyRead(appsupport::kWaitMs))
      said += server.readAllStandardOutput();
    display = ":" + QString::fromLatin1(said).trimmed();
    ASSERT_GT(display.size(), 1);
    env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    // The window manager draws its title bars with the core font "fixed".
    QProcess fonts;
    fonts.setProcessEnvironment(env);
    fonts.start("xlsfonts", {"-fn", "fixed"});
    ASSERT_TRUE(fonts.waitForFinished(appsupport::kWaitMs));
    if (!fonts.readAllStandardOutput().contains("fixed")) GTEST_SKIP() << "the X server has no core fonts";
    // Windows are placed without asking the user; the core fonts every X server has.
    ASSERT_TRUE(writeAll("twmrc", "RandomPlacement\nNoGrabServer\nTitleFont \"fixed\"\nResizeFont \"fixed\"\n"
                                  "MenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n"));
    QProcessEnvironment managerEnv = env;
    managerEnv.insert("LC_ALL", "C");
    manager.setProcessEnvironment(managerEnv);
    manager.start("twm", {"-f", QDir::current().absoluteFilePath("twmrc")});
    ASSERT_TRUE(manager.waitForStarted(appsupport::kWaitMs));
  }
  void TearDown() override {
    for (QProcess* p : {&manager, &server}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(appsupport::kWaitMs)) p->kill();
      p->waitForFinished(appsupport::kWaitMs);
    }
    InTempDir::TearDown();
  }

  QProcess server, manager;
  QString display;
  QProcessEnvironment env;
};

TEST_F(RealWindow, TitleBarStatusBarAndCtrlR) {
  QProcess probe;
  QProcessEnvironment probeEnv = env;
  probeEnv.insert("QT_QPA_PLATFORM", "xcb");
  probeEnv.insert("STANDIN_TAVINP.X", "runfile");
  probeEnv.insert("STANDIN_TAVRUN.X", "solve");
  probe.setProcessEnvironment(probeEnv);
  probe.start(QDir::current().absoluteFilePath("app/TavlenGUI"), QStringList());
  ASSERT_TRUE(probe.waitForFinished(appsupport::kWaitMs * 3));
  const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitCode(), 0) << out.toStdString() << probe.readAllStandardError().constData();
  const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
  const QStringList expected = {
      "TITLE Tavlen GUI",
      "STATE No project: click a scheme on the Home page, or open a project",
      "TITLE Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI",
      "STATE <a href=\"TE\">TE</a> holds a value no run takes (marked red): \"2.0E-3s\" (\"2.0E-3s\" is no number)",
      "INVALID yes",
      "TITLE realwindow - Tavlen GUI",
      "RUN finished",
      "TITLE realwindow* - Tavlen GUI",
      "STATE Run finished",
  };
  int at = 0;
  for (const QString& want : expected) {
    const int found = lines.indexOf(want, at);
    EXPECT_GE(found, 0) << "missing in order: " << want.toStdString() << "\n" << out.toStdString();
    if (found >= 0) at = found + 1;
  }
  // The X server holds the titles as the window's name, which the window manager draws.
  EXPECT_TRUE(out.contains(QRegExp("XNAME 0x[0-9a-f]+ \"Hydrogen/air flat flame, stoichiometric, 1 bar\\* - Tavlen GUI\"")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QRegExp("XNAME 0x[0-9a-f]+ \"realwindow - Tavlen GUI\""))) << out.toStdString();
  EXPECT_TRUE(QFile::exists("realwindow.tavlen"));
  for (const char* shot : {"realwindow_unsaved.png", "realwindow_run.png"}) {
    EXPECT_TRUE(lines.contains(QString("SHOT ") + shot)) << shot;
    const QString kept = appsupport::appFile(shot);
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(shot, kept)) << shot;
  }
}

}  // namespace
