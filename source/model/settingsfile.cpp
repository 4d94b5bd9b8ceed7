#include "model/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const kSettingsName = "settings.ini";
const char* const kLogName = "log.txt";

QString& chosenFile() {
  static QString file;
  return file;
}

// The folder of `location` for this application, made when missing.
QString userFolder(QStandardPaths::StandardLocation location) {
  const QString dir = QStandardPaths::writableLocation(location);
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

QString settingsFile() {
  if (!chosenFile().isEmpty()) return chosenFile();
  return QDir(userFolder(QStandardPaths::AppConfigLocation)).filePath(QString::fromLatin1(kSettingsName));
}

void setSettingsFile(const QString& file) { chosenFile() = file; }

QString logFilePath() {
  return QDir(userFolder(QStandardPaths::AppLocalDataLocation)).filePath(QString::fromLatin1(kLogName));
}

QString earlierLogPath(int session) {
  const QFileInfo log(logFilePath());
  return log.dir().filePath(QStringLiteral("%1.%2.%3").arg(log.completeBaseName()).arg(session).arg(log.suffix()));
}

void keepEarlierLogs() {
  // The oldest goes; each other moves one back; this session starts a new "log.txt".
  QFile::remove(earlierLogPath(kEarlierLogs));
  for (int k = kEarlierLogs - 1; k >= 1; --k)
    if (QFile::exists(earlierLogPath(k))) QFile::rename(earlierLogPath(k), earlierLogPath(k + 1));
  if (QFile::exists(logFilePath())) QFile::rename(logFilePath(), earlierLogPath(1));
  QFile::remove(logFilePath());
}

bool adoptSettingsBesideExecutable() {
  const QString old = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kSettingsName));
  const QString file = settingsFile();
  if (QFileInfo(old).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) return false;
  if (QFile::exists(file) || !QFile::exists(old)) return false;
  if (!QFile::copy(old, file)) return false;
  // The copy is the user's own, also when the old file was read-only.
  return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}
