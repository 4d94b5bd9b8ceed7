#include "model/settingsfile.h"

#include <QCoreApplication>
#include <QDir>

QString settingsFile() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("settings.ini"));
}
