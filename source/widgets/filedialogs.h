// The file and folder dialogs of the front end, in one place: a host (a test) can answer them
// through a hook instead of a dialog on the screen.
#ifndef FILEDIALOGS_H
#define FILEDIALOGS_H

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace filedialogs {

enum class Kind { Open, Save, Folder };

// What a dialog asks for.
struct Request {
  Kind kind = Kind::Open;
  QString caption;
  QString start;   // proposed file or folder
  QString filter;  // file filter, empty for none
  QSize size;      // an image's size in pixels, where the dialog asks for one (the hook may change it)
};

// Answers the dialogs with the path it returns (empty: cancelled) while it is set; an empty hook
// brings the dialogs back. The hook that was set before is returned.
using Hook = std::function<QString(Request&)>;
Hook setHook(Hook hook);
// The hook's answer to `request` in `answer`; false (and nothing changed) while no hook is set,
// for a dialog of the caller's own making.
bool answer(Request& request, QString& answer);

// An existing file to open; empty when cancelled.
QString openFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
// A file to save; a chosen name without a suffix gets `suffix` (when one is given: that of the
// filter chosen, when it has one). Choosing another filter in the dialog changes the suffix of
// the name proposed.
QString saveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                 const QString& suffix = QString());
// A folder (folders only shown); empty when cancelled.
QString folder(QWidget* parent, const QString& caption, const QString& start);

// Where the dialog `key` starts: the folder its last answer lay in (kept in the settings file),
// else `fallback`, else the home folder; with `name`, that file in that folder.
QString startIn(const QString& key, const QString& name = QString(), const QString& fallback = QString());
// Keeps the folder of `chosen` (a file, or with `isFolder` a folder) as the start of dialog
// `key`; an empty answer (cancelled) changes nothing.
void remember(const QString& key, const QString& chosen, bool isFolder = false);

// The suffix of the first pattern of a dialog filter ("Tables (*.csv)": "csv"); empty without one.
QString filterSuffix(const QString& filter);

// `name` with ".suffix" appended when its file name has no suffix; unchanged when `suffix` or
// `name` is empty.
QString withSuffix(const QString& name, const QString& suffix);

}  // namespace filedialogs

#endif  // FILEDIALOGS_H
