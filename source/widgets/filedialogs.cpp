/*
 * Gets a path from the user, either through one replaceable hook or, while none is set, through
 * Qt's own dialogs. The open, save and folder functions each pack their question into a Request,
 * hand it to the hook if there is one, and return the chosen path. They neither read nor write the
 * settings file: a caller gets the start path from startIn beforehand and passes the answer to
 * remember afterwards, with the same key both times.
 */
#include "widgets/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "model/settingsfile.h"

namespace filedialogs {

namespace {

// The static is built on the first call, so setHook works even from the constructor of another
// global object. The reference lets setHook replace the stored hook in place.
Hook& hook() {
  static Hook h;
  return h;
}

}  // namespace

Hook setHook(Hook h) {
  Hook old = std::move(hook());
  hook() = std::move(h);
  return old;
}

bool answer(Request& request, QString& answer) {
  if (!hook()) return false;
  answer = hook()(request);
  return true;
}

QString startIn(const QString& key, const QString& name, const QString& fallback) {
  const QSettings store(settingsFile(), QSettings::IniFormat);
  QString dir = store.value(QStringLiteral("Dialogs/") + key).toString();
  // The test for an empty path is needed because QDir reads one as the working directory, which
  // would pass as existing. A remembered folder that has since been deleted falls through to the
  // fallback, and then to the home folder.
  if (dir.isEmpty() || !QDir(dir).exists()) dir = fallback;
  if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
  return name.isEmpty() ? dir : QDir(dir).filePath(name);
}

void remember(const QString& key, const QString& chosen, bool isFolder) {
  if (chosen.trimmed().isEmpty()) return;
  const QFileInfo info(chosen.trimmed());
  QSettings store(settingsFile(), QSettings::IniFormat);
  // With chosen "/data/run/a.csv" this stores "/data/run". A chosen folder "/data/run" is stored
  // whole, since absolutePath would drop its last part.
  store.setValue(QStringLiteral("Dialogs/") + key, isFolder ? info.absoluteFilePath() : info.absolutePath());
}

QString withSuffix(const QString& name, const QString& suffix) {
  if (name.isEmpty() || suffix.isEmpty()) return name;
  // Whatever follows the last dot counts as a suffix, so "run" with "csv" becomes "run.csv" but
  // "run.v2" stays as it is.
  if (!QFileInfo(name).suffix().isEmpty()) return name;
  return name + QLatin1Char('.') + suffix;
}

QString openFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
  Request request{Kind::Open, caption, start, filter, QSize()};
  if (hook()) return hook()(request);
  return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString filterSuffix(const QString& filter) {
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
  // A filter such as "All files (*)" has no match, and the capture of a failed match is empty.
  return pattern.match(filter).captured(1);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                 const QString& suffix) {
  QString chosen;
  QString wanted = suffix;
  if (hook()) {
    Request request{Kind::Save, caption, start, filter, QSize()};
    chosen = hook()(request);
  } else {
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    // The name proposed follows the kind of file chosen (".tsv" becomes ".csv").
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosenFilter) {
      const QString to = filterSuffix(chosenFilter);
      if (to.isEmpty()) return;
      dialog.setDefaultSuffix(to);
      const QStringList files = dialog.selectedFiles();
      if (files.isEmpty()) return;
      const QFileInfo file(files.first());
      if (file.suffix().isEmpty() || file.suffix() == to) return;
      // completeBaseName cuts at the last dot only: "a.b.tsv" becomes "a.b.csv".
      dialog.selectFile(file.completeBaseName() + QLatin1Char('.') + to);
    });
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first();
      // The filter's suffix counts only when the caller gave one; otherwise `wanted` stays empty
      // and withSuffix returns the name untouched.
      if (const QString s = filterSuffix(dialog.selectedNameFilter()); !s.isEmpty() && !suffix.isEmpty()) wanted = s;
    }
  }
  return withSuffix(chosen.trimmed(), wanted);
}

QString folder(QWidget* parent, const QString& caption, const QString& start) {
  Request request{Kind::Folder, caption, start, QString(), QSize()};
  if (hook()) return hook()(request);
  return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

}  // namespace filedialogs
