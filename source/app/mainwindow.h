// The one top-level window: it owns the option catalogue and the project, keeps the working
// folder of runs, shows the pages in a side list above a bar with Save, progress, the stored
// profiles and Run, carries the project commands in its menus, the project's name and unsaved
// mark in its title and the state of a run in its status bar.
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "graphs/graphsplitter.h"
#include "widgets/statusnote.h"

class Graph2d;
class Options;
class Project;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class Selector;
class SchemeExtras;
class Settings;
class Starter;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Command numbers carried in the actions' data.
  enum Command { SaveCmd = 1, OpenCmd = 2, SaveAsCmd = 3, RunCmd = 5, ExportCmd = 6, AboutCmd = 10 };
  // The pages in the order of the side list, each its index in the selector's stack.
  enum Page {
    HomePage = 0,
    OptionsPage = 1,
    FilesPage = 2,
    ResultsPage = 3,
    GraphTimePage = 4,
    GraphRPage = 5,
    TerminalPage = 6
  };
  // The pages that need an open project: selectable only with one.
  static constexpr Page kProjectPages[] = {OptionsPage, FilesPage, ResultsPage, GraphTimePage,
                                           GraphRPage};

  Options* options = nullptr;  // owned
  Project* project = nullptr;  // owned
  QString schemesFile;
  Selector* selector = nullptr;
  GraphSplitter* graphSplitter = nullptr;
  Graph2d* graph = nullptr;
  GraphSplitter* graphRSplitter = nullptr;
  Graph2d* graphR = nullptr;
  Starter* starter = nullptr;
  // The working folder in use: the user's choice, or the private one once a run has made it
  // (empty before).
  QString workPath;
  QAction* saveAct = nullptr;
  QAction* saveAsAct = nullptr;
  QAction* openAct = nullptr;
  QAction* runAct = nullptr;
  QAction* stopAct = nullptr;  // stops the run, from every page
  QAction* showDirAct = nullptr;
  QAction* exitAct = nullptr;
  QAction* aboutAct = nullptr;
  QAction* runProfilesAct = nullptr;
  QAction* exportAct = nullptr;
  QAction* importRawAct = nullptr;
  QAction* setDirAct = nullptr;
  QAction* newAct = nullptr;    // shows the schemes a new project starts from
  QAction* helpAct = nullptr;   // the first steps
  QAction* undoAct = nullptr;   // undo and redo of option changes and keyword text edits
  QAction* redoAct = nullptr;
  // Cut, Copy, Paste and Select All of the widget with the focus, where it holds text or a table.
  QAction* cutAct = nullptr;
  QAction* copyAct = nullptr;
  QAction* pasteAct = nullptr;
  QAction* selectAllAct = nullptr;
  QPointer<QWidget> editFocus;  // the widget they act on: the last with the focus, menus aside
  QMenu* recentMenu = nullptr;  // the recent project files
  QMenu* editMenu = nullptr;
  QAction* nextPageAct = nullptr;  // the next, the previous page of the side list (Ctrl+PgDown, Ctrl+PgUp)
  QAction* prevPageAct = nullptr;
  StatusLabel* runState = nullptr;  // the state of the run, in the status bar
  Settings* settings = nullptr;
  SchemeExtras* extras = nullptr;  // the page "Files"
  QPushButton* saveBtn = nullptr;
  QPushButton* profilesBtn = nullptr;
  QPushButton* runBtn = nullptr;
  QPushButton* stopBtn = nullptr;  // stopAct in the bottom bar
  QMenu* profileMenu = nullptr;
  QProgressBar* progress = nullptr;

 public slots:
  // Brings actions, buttons and pages in line with the project.
  void updateProject();
  void showAbout();
  void exportData();
  // Shows the start page's schemes: one click on one makes the new project.
  void newProject();
  // The first steps of a user, in a window of their own.
  void showHelp();
  // Title: the project's name, "*" while it has unsaved changes, the progress of a run.
  void updateTitle();
  // The texts and states of undo and redo.
  void updateEditActions();
  // Cut, Copy, Paste and Select All enabled where the focus widget takes them.
  void updateClipboardActions();
  // Locks the inputs of a run while it goes on.
  void updateLocks();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A project file dropped on the window opens as Open would open it (one at a time: the first).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  void simFailed();
  void fillRecentMenu();
  void updateRunState();
  void inputsEdited();

 private:
  void createActions();
  void createMenus();
  void giveAccessKeys();
  // Back to the working folder in use after an import from another folder.
  void _restoreWorkFolder();
  // Ends a running program (terminate, then kill when it does not end in time).
  void _stopRun();
  // Whether a run goes ahead with the values of the keyword text read otherwise than they stand:
  // asked in a box that lists them (none: yes); "Show" opens the page Files.
  bool runWithMisread();

  bool runFailed = false;   // the last run reported a failure
  bool ranHere = false;     // the project shown was run in this window
  bool runGoing = false;    // a run started in this window has not ended yet
};

#endif  // MAINWINDOW_H
