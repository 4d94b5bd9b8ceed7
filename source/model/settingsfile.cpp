#include "model/settingsfile.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString& chosenFile() {
  static QString file;
  return file;
}

}  // namespace

QString settingsFile() {
  if (!chosenFile().isEmpty()) return chosenFile();
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("settings.ini"));
}

void setSettingsFile(const QString& file) { chosenFile() = file; }
