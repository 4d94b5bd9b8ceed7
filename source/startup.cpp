#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include "log.h"
#include "translation.h"

// The foundation's globals: built before main runs, destroyed at exit.
Log gLog(QString(), nullptr);
Translation translator{QString()};

void startUp() {
  // The resources live in a static library: register them explicitly.
  Q_INIT_RESOURCE(tavlen);
  const QString logPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("log.txt"));
  QFile::remove(logPath);
  qInstallMessageHandler(logOutput);
  gLog.setLogFile(logPath);
  gLog.consoleOutput(false);
  translator.load(QStringLiteral(":/translate.xml"));
}
