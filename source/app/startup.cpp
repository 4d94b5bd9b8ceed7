#include "app/startup.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStyleFactory>
#include <QtGlobal>

#include <malloc.h>

#include "app/appinfo.h"
#include "app/mainwindow.h"
#include "model/log.h"
#include "model/settingsfile.h"
#include "model/translation.h"

void beforeApplication() {
#ifdef M_MMAP_THRESHOLD
  // A run's tables are large blocks made and dropped again and again (columns that grow, the
  // text of a table): taken from the heap and left there, their memory serves the next ones
  // instead of fresh pages the system has to clear at each.
  constexpr int kHeapBlock = 32 << 20;
  constexpr int kKeptFree = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFree);
#endif
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void startUp() {
  // The resources live in a static library: register them explicitly.
  Q_INIT_RESOURCE(tavlen);
  // The identity first: it names the user's folders of the settings and the log.
  QCoreApplication::setOrganizationName(QString::fromLatin1(appinfo::organisation));
  QCoreApplication::setOrganizationDomain(QString::fromLatin1(appinfo::domain));
  QCoreApplication::setApplicationName(QString::fromLatin1(appinfo::name));
  QCoreApplication::setApplicationVersion(appinfo::version());
  const QString logPath = logFilePath();
  keepEarlierLogs();
  qInstallMessageHandler(logOutput);
  gLog.setLogFile(logPath);
  gLog.consoleOutput(false);
  qDebug().noquote() << QStringLiteral("%1 ver. %2.%3, release date %4")
                            .arg(QString::fromLatin1(appinfo::name))
                            .arg(appinfo::versionMajor)
                            .arg(appinfo::versionMinor)
                            .arg(appinfo::releaseDate());
  if (adoptSettingsBesideExecutable())
    qDebug().noquote() << "Settings taken from beside the executable into" << settingsFile();

  QFile css(QStringLiteral(":/styles.css"));
  if (css.open(QIODevice::ReadOnly)) {
    gStyleSheet = QString::fromUtf8(css.readAll());
    css.close();
  }
  translator.load(QStringLiteral(":/translate.xml"));
  errFile = stderr;
  if (QStyle* style = QStyleFactory::create(QString::fromLatin1(appinfo::style)))
    QApplication::setStyle(style);
  gAppDate = appinfo::releaseDate();
}

int runApplication() {
  const QString schemes =
      QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(appinfo::schemesFile));
  if (QFile::exists(schemes)) {
    auto* window = new MainWindow(nullptr);
    window->show();
    const int result = QApplication::exec();
    if (result == 0) qDebug() << "Tavlen GUI terminated normally.";
    delete window;
    return result;
  }
  QMessageBox box;
  box.setText(translator.translate(QStringLiteral("SCHEMES_DAT_MISSING")));
  box.setInformativeText(translator.translate(QStringLiteral("SCHEMES_DAT_MISSING_INFO"))
                             .replace(QLatin1String("%FILE"), QString::fromLatin1(appinfo::schemesFile),
                                      Qt::CaseSensitive));
  box.exec();
  qDebug() << appinfo::schemesFile << "cannot be found. Terminated.";
  return 0;
}
