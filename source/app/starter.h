// The page "Home": a new project from one of the predefined schemes, one of the recent project
// files or any other project file; and the commands that save the project to its file.
#ifndef STARTER_H
#define STARTER_H

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class Project;
class QLabel;
class QListWidget;
class Scheme;

class Starter : public QWidget {
  Q_OBJECT

 public:
  Starter(Project* project, QString schemesFile, QWidget* parent);
  ~Starter() override;

  void loadHistory();
  void saveHistory();
  void loadSchemeList();
  void updatePrjList();
  // Puts the project's file at the top of the recent files.
  void updateHistory();
  // Lets the user choose the project's working folder; whether the project took it.
  bool selectPath();
  // Whether the open project may now be replaced or closed. With unsaved changes or a run going
  // on, the user is asked Save / Discard / Cancel first; Save and Discard stop a run before the
  // project is saved or left. True when the caller may go on.
  bool releaseProject();
  // Opens the project file `file` in place of the open project (asking first as above).
  void openFile(const QString& file);
  // Ends a running (or paused) run of `project` and returns once its end has been taken in.
  static void stopRun(Project* project);

  QListWidget* recentList = nullptr;
  QListWidget* schemeList = nullptr;
  QLabel* schemeHint = nullptr;  // says what one click on a scheme does
  Project* project = nullptr;  // not owned
  QString schemesFile;
  QVector<Scheme*> schemes;  // owned
  QStringList history;       // recent project files, newest first

  static constexpr int maxHistory = 20;

 public slots:
  void loadProject();
  void saveProject();
  void saveAsProject();
  // Hides the recent files that do not exist.
  void checkFiles();

 signals:
  void selected();
  // The list of recent project files changed.
  void historyChanged();

 private slots:
  void schemeSelected(QVariant& var);
  void projectSelected(QVariant& var);
  void advancedSelected();

 private:
  void _loadProject(QString file);
  void _save(bool askAlways);
  // The file to save into: the project's own, or the user's choice (always when `askAlways`);
  // empty when the user cancelled or the name was refused.
  QString _saveTarget(bool askAlways);
  // Writes the project to `target`; says so when it fails.
  void _writeTo(const QString& target);
};

#endif  // STARTER_H
