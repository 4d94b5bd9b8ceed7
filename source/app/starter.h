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

  QListWidget* recentList = nullptr;
  QListWidget* schemeList = nullptr;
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

 private slots:
  void schemeSelected(QVariant& var);
  void projectSelected(QVariant& var);
  void advancedSelected();

 private:
  void _loadProject(QString file);
  void _save(bool askAlways);
};

#endif  // STARTER_H
