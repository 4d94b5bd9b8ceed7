// What every front-end test process gets from the test entry: a home, a working folder and a
// settings file of its own, so that tests run side by side never share settings, the user's
// settings or the file dialogs' settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "model/settingsfile.h"

namespace {

TEST(TestIsolation, SettingsHomeAndWorkingFolderAreTheTestsOwn) {
  const QString home = qEnvironmentVariable("HOME");
  ASSERT_FALSE(home.isEmpty());
  EXPECT_TRUE(QFileInfo(home).fileName().startsWith("tavlen-test.")) << home.toStdString();
  EXPECT_EQ(QDir::homePath(), home);
  EXPECT_TRUE(QDir::currentPath().startsWith(QDir(home).canonicalPath()) ||
              QDir::currentPath().startsWith(home))
      << QDir::currentPath().toStdString();
  // The settings file lies in that home, not beside the test program, and starts empty.
  const QString file = settingsFile();
  EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(home).absolutePath());
  EXPECT_NE(QFileInfo(file).absolutePath(), QCoreApplication::applicationDirPath());
  EXPECT_FALSE(QFile::exists(file));
  // The settings the application keeps by its name (the small windows' places) go there too.
  const QString named = QSettings().fileName();
  EXPECT_TRUE(named.startsWith(QDir(home).absolutePath())) << named.toStdString();
}

// Each of these two finds no trace of the other, whichever runs first, in one process or in two:
// with a shared settings file the second would find the first one's key.
void leavesAKey() {
  QSettings store(settingsFile(), QSettings::IniFormat);
  EXPECT_FALSE(store.contains("left/by/a/test"));
  store.setValue("left/by/a/test", 1);
}

TEST(TestIsolation, FirstTestLeavesAKey) { leavesAKey(); }

TEST(TestIsolation, SecondTestLeavesAKey) { leavesAKey(); }

}  // namespace
