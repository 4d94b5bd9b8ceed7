// The one top-level window: it owns the option catalogue and the project, keeps the working
// folder of runs, shows the pages in a side list above a bar with Save, progress, the stored
// profiles and Run, and carries the project commands in its menus.
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QDir>
#include <QMainWindow>
#include <QString>

#include "graphs/graphsplitter.h"

class Graph2d;
class Options;
class Project;
class QAction;
class QMenu;
class QProgressBar;
class QPushButton;
class Selector;
class Settings;
class Starter;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Command numbers carried in the actions' data.
  enum Command { SaveCmd = 1, OpenCmd = 2, SaveAsCmd = 3, RunCmd = 5, ExportCmd = 6, AboutCmd = 10 };

  Options* options = nullptr;  // owned
  Project* project = nullptr;  // owned
  QString schemesFile;
  Selector* selector = nullptr;
  GraphSplitter* graphSplitter = nullptr;
  Graph2d* graph = nullptr;
  GraphSplitter* graphRSplitter = nullptr;
  Graph2d* graphR = nullptr;
  Starter* starter = nullptr;
  QDir tempDir;      // the system's temporary folder
  QString workPath;  // the working folder in use
  QAction* saveAct = nullptr;
  QAction* saveAsAct = nullptr;
  QAction* openAct = nullptr;
  QAction* runAct = nullptr;
  QAction* showDirAct = nullptr;
  QAction* exitAct = nullptr;
  QAction* aboutAct = nullptr;
  QAction* runProfilesAct = nullptr;
  QAction* exportAct = nullptr;
  QAction* importRawAct = nullptr;
  QAction* setDirAct = nullptr;
  Settings* settings = nullptr;
  QPushButton* saveBtn = nullptr;
  QPushButton* profilesBtn = nullptr;
  QPushButton* runBtn = nullptr;
  QMenu* profileMenu = nullptr;
  QProgressBar* progress = nullptr;

 public slots:
  // Brings actions, buttons and pages in line with the project.
  void updateProject();
  void showAbout();
  void exportData();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void actionTriggered();
  void startSimulation();
  void showTempDir();
  void profilesChanged();
  void runProfile();
  void simStarted();
  void simFinished();
  void simUpdated();
  void loadRaw();
  void setDir();

 private:
  void createActions();
  void createMenus();
  // Makes this user's private default working folder in the temporary folder.
  void _makeWorkFolder();
  // Deletes the files of the default working folder, then the folder when nothing is left in it.
  void _removeWorkFolder();
  // Ends a running program (terminate, then kill when it does not end in time).
  void _stopRun();

  QString defaultWorkPath;  // the private folder made at start, removed at the end
};

#endif  // MAINWINDOW_H
