// The main window and its commands, driven from its menus and buttons, with stand-ins for the two
// programs beside the test program: the controls follow the project, saving and opening, a run
// with its progress, the profile menu, export, raw import, the working folder, About, and closing
// with a modified project or a running program.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>

#include <sys/stat.h>

#include <functional>

#include "app/appinfo.h"
#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/runinputs.h"
#include "app/schemeextras.h"
#include "app/settings.h"
#include "app/simulator.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "graphs/results.h"
#include "model/project.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;
using appsupport::Outcomes;

// Processes whose command line starts with `program`.
int processesOf(const QString& program) {
  int n = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile f("/proc/" + pid + "/cmdline");
    if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith(program.toUtf8() + '\0')) ++n;
  }
  return n;
}

class Window : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(STANDIN_PATH, STANDIN_PATH);
    modes("silent", "flame");
    window = appsupport::openWindow();
  }
  void TearDown() override {
    appsupport::discardWindow(window);
    appsupport::clearStandinModes();
    InTempDir::TearDown();
  }
  void modes(const char* pre, const char* solver) { appsupport::standinModes(pre, solver); }
  QStringList menuTexts(const QString& title) {
    for (QAction* a : window->menuBar()->actions()) {
      if (a->text() != title) continue;
      QStringList texts;
      for (QAction* item : a->menu()->actions()) texts << (item->isSeparator() ? "--" : item->text());
      return texts;
    }
    return {};
  }
  QAction* menuAction(const QString& text) {
    for (QAction* a : window->menuBar()->actions())
      for (QAction* item : a->menu()->actions())
        if (item->text() == text) return item;
    return nullptr;
  }
  void newFromScheme() {
    auto* row = qobject_cast<ListDelegateEditor*>(
        window->starter->schemeList->itemWidget(window->starter->schemeList->item(0)));
    ASSERT_NE(row, nullptr);
    MessageCapture quiet;
    row->click();
  }
  // The side list's entry of a page, or null.
  QListWidgetItem* entry(int page) {
    for (int i = 0; i < window->selector->list->count(); ++i) {
      QListWidgetItem* item = window->selector->list->item(i);
      if (item->data(Qt::UserRole).toInt() == page) return item;
    }
    return nullptr;
  }
  bool pageEnabled(int page) {
    const QListWidgetItem* item = entry(page);
    return item && (item->flags() & Qt::ItemIsEnabled);
  }
  // Runs the project from the Run button and waits for its end (the boxes of a failure answered).
  void runAndWait(Answerer&) {
    Outcomes outcomes(window);
    window->runBtn->click();
    ASSERT_TRUE(outcomes.wait(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  }
  QString path(const QString& name) { return QDir::current().absoluteFilePath(name); }

  MainWindow* window = nullptr;
};

TEST_F(Window, StartsWithTheHomePageAndTheProjectCommands) {
  EXPECT_EQ(window->windowTitle(), "Tavlen GUI");
  // 800 x 600 at most, wholly on the screen with room for a title bar.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_EQ(window->width(), 800);
  EXPECT_LE(window->height(), 600);
  EXPECT_TRUE(area.contains(window->geometry()));
  EXPECT_EQ(menuTexts("&Project"),
            QStringList({"New Project", "Open Project", "Recent Projects", "--", "Save Project",
                         "Save Project As", "--", "Import raw data", "Set working folder",
                         "Show working folder", "Export All Data", "--", "Exit"}));
  EXPECT_EQ(menuTexts("&Help"), QStringList({"First Steps", "About Tavlen GUI"}));
  EXPECT_EQ(window->newAct->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(window->saveAct->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(window->saveAsAct->shortcut(), QKeySequence("Shift+Ctrl+S"));
  EXPECT_EQ(window->helpAct->shortcut(), QKeySequence("F1"));
  // The run commands lie in the menu Run, and on the window, where their shortcuts work.
  EXPECT_EQ(menuTexts("&Run"), QStringList({"Run", "Run with Profile", "Stop"}));
  for (QAction* a : {window->runAct, window->runProfilesAct, window->stopAct})
    EXPECT_TRUE(a->associatedWidgets().contains(window)) << a->text().toStdString();
  EXPECT_EQ(window->stopAct->shortcut(), QKeySequence("Ctrl+."));
  // Without a project there is nothing to save, and no recent project yet.
  EXPECT_FALSE(window->saveAct->isEnabled());
  EXPECT_FALSE(window->saveAsAct->isEnabled());
  ASSERT_EQ(window->recentMenu->actions().size(), 1);
  EXPECT_EQ(window->recentMenu->actions().first()->text(), "No recent projects");
  EXPECT_FALSE(window->recentMenu->actions().first()->isEnabled());
  EXPECT_EQ(window->runState->text(), "No project: click a scheme on the Home page, or open a project");
  EXPECT_EQ(window->runProfilesAct->menu(), window->profileMenu);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::HomePage);
  for (int page : MainWindow::kProjectPages) EXPECT_FALSE(pageEnabled(page)) << page;
  EXPECT_TRUE(pageEnabled(MainWindow::HomePage));
  EXPECT_TRUE(pageEnabled(MainWindow::TerminalPage));
  for (QAction* a : {window->runAct, window->exportAct, window->importRawAct, window->runProfilesAct})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(window->saveBtn->isEnabled());
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_FALSE(window->progress->isVisible());
}

// Each page's name gives its place: the page in the stack and its entry in the side list.
TEST_F(Window, EveryPageStandsUnderItsName) {
  QStackedWidget* stack = window->selector->stack;
  ASSERT_EQ(stack->count(), MainWindow::TerminalPage + 1);
  EXPECT_EQ(stack->widget(MainWindow::HomePage), window->starter);
  EXPECT_EQ(stack->widget(MainWindow::OptionsPage), window->settings);
  EXPECT_NE(qobject_cast<SchemeExtras*>(stack->widget(MainWindow::FilesPage)), nullptr);
  EXPECT_NE(qobject_cast<Results*>(stack->widget(MainWindow::ResultsPage)), nullptr);
  EXPECT_EQ(stack->widget(MainWindow::GraphTimePage), window->graphSplitter);
  EXPECT_EQ(stack->widget(MainWindow::GraphRPage), window->graphRSplitter);
  EXPECT_NE(qobject_cast<Simulator*>(stack->widget(MainWindow::TerminalPage)), nullptr);
  const QStringList texts = {"Home", "Options", "Files", "Results", "Graph Time", "Graph R", "Terminal"};
  for (int page = MainWindow::HomePage; page <= MainWindow::TerminalPage; ++page) {
    ASSERT_NE(entry(page), nullptr) << page;
    EXPECT_EQ(entry(page)->text(), texts.at(page)) << page;
  }
}

TEST_F(Window, NewProjectEnablesThePagesAndControls) {
  newFromScheme();
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage)
      << "the page Options is shown";
  for (int page : MainWindow::kProjectPages) EXPECT_TRUE(pageEnabled(page)) << page;
  EXPECT_TRUE(window->saveBtn->isEnabled());
  EXPECT_TRUE(window->runBtn->isEnabled());
  EXPECT_TRUE(window->runAct->isEnabled());
  EXPECT_TRUE(window->importRawAct->isEnabled());
  EXPECT_TRUE(window->saveAct->isEnabled());
  EXPECT_TRUE(window->saveAsAct->isEnabled());
  EXPECT_FALSE(window->profilesBtn->isEnabled()) << "no stored profiles yet";
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI");
  EXPECT_EQ(window->runState->text(), "Ready to run");
}

TEST_F(Window, SaveAndOpenFromTheMenu) {
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("menu");  // the dialog adds ".tavlen"
  menuAction("Save Project")->trigger();
  ASSERT_TRUE(QFile::exists("menu.tavlen"));
  EXPECT_TRUE(window->project->saved);
  EXPECT_EQ(window->windowTitle(), "menu - Tavlen GUI");
  // The Save button does the same: no dialog now that the project has its file.
  window->project->setUnsaved();
  window->saveBtn->click();
  EXPECT_TRUE(window->project->saved);
  EXPECT_EQ(answers.dialogTitles.size(), 1);
  answers.fileAnswers << path("menu.tavlen");
  menuAction("Open Project")->trigger();
  // Said in the status bar, with the file, instead of a box.
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(window->statusBar()->currentMessage(), "Project has been loaded: " + path("menu.tavlen"));
  EXPECT_EQ(window->starter->history, QStringList({path("menu.tavlen")}));
  // The recent menu lists the file and opens it.
  ASSERT_EQ(window->recentMenu->actions().size(), 1);
  EXPECT_EQ(window->recentMenu->actions().first()->text(), "menu");
  EXPECT_EQ(window->recentMenu->actions().first()->toolTip(), path("menu.tavlen"));
  window->project->clear();
  window->recentMenu->actions().first()->trigger();
  EXPECT_EQ(window->project->name, "H2AIR_FLAME");
  EXPECT_TRUE(answers.texts.isEmpty());
}

// A flame scheme offers reduced chemistry among its options (detailed at first); chosen, the page
// Options shows the chooser of the manifold table.
TEST_F(Window, AFlameSchemeOffersReducedChemistry) {
  newFromScheme();
  Project* project = window->project;
  SchemeNode* reduced = nullptr;
  std::function<void(const QVector<SchemeNode*>&)> find = [&](const QVector<SchemeNode*>& list) {
    for (SchemeNode* n : list) {
      if (n->option && n->option->name == "REDUCED") reduced = n;
      find(n->children);
    }
  };
  find(project->nodes);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(reduced->value, "0");
  EXPECT_EQ(reduced->option->text, "Chemistry detail");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  QApplication::processEvents();
  RunInputs* inputs = window->settings->inputs;
  EXPECT_FALSE(inputs->manifoldBox->isVisible());
  reduced->value = "2";
  emit project->optionsChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] { return inputs->manifoldBox->isVisible(); }, kWaitMs));
  EXPECT_EQ(inputs->manifoldName->text(), "No table chosen");
}

TEST_F(Window, RunFollowsTheProgressAndEnds) {
  newFromScheme();
  // The run file ends at 1.0E-02 s, the option at 4.0E-03 s: progress follows the run file.
  modes("runfile", "flame-paced");
  Answerer answers;
  QStringList titles;
  bool barShown = false, rowAdded = false, drawnWhileRunning = false;
  Project* project = window->project;
  auto* panel = qobject_cast<CtrlGraph2d*>(window->graphSplitter->widget(1));
  ASSERT_NE(panel, nullptr);
  QObject::connect(project, &Project::outDataUpdated, window, [&] {
    titles << window->windowTitle();
    barShown = barShown || window->progress->isVisible();
    if (project->status != Project::Running || project->outData.isEmpty()) return;
    // The user draws the temperature as soon as the table has its columns.
    if (!rowAdded) {
      rowAdded = true;
      apppictures::addRows(panel, project, {{"T", "r(m)", "T(K)", 1.0, 1}});
    }
    if (!window->graph->pairs.isEmpty() && window->graph->pairs.first().x->size() > 1)
      drawnWhileRunning = true;
  });
  // The solver stops after its first output until the graph has shown it.
  Outcomes outcomes(window);
  window->runBtn->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return drawnWhileRunning; }, kWaitMs))
      << "the result table fills the graph while the solver runs";
  ASSERT_TRUE(writeAll(QDir(window->workPath).filePath("release"), ""));
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  // The end of the run is said in the status bar and on the Terminal page, in no box.
  EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join('|').toStdString();
  EXPECT_TRUE(outcomes.succeeded(0)) << outcomes.texts.join('|').toStdString();
  EXPECT_EQ(window->statusBar()->currentMessage(),
            "Simulation Successful! You may want to go to the Graphs and check the results.");
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(titles.filter(QRegExp("^Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI \\(\\d+\\.\\d %\\)$")).size() > 0)
      << titles.join('|').toStdString();
  EXPECT_TRUE(titles.contains("Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI (100.0 %)")) << titles.join('|').toStdString();
  EXPECT_TRUE(titles.filter(QRegExp("\\((\\d\\d\\d\\d|[2-9]\\d\\d|1[1-9]\\d|10[1-9])\\.")).isEmpty())
      << "never beyond 100 %: " << titles.join('|').toStdString();
  // The results are new: the project has unsaved changes.
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  EXPECT_EQ(window->runState->text(), "Run finished");
  EXPECT_FALSE(window->progress->isVisible());
  EXPECT_EQ(window->project->outData.size(), 32);
  EXPECT_EQ(window->project->outData.first().steps.size(), 10);
  // The programs ran in the private working folder with the project's input files.
  EXPECT_TRUE(QFile::exists(QDir(window->workPath).filePath("INP")));
  EXPECT_TRUE(QFile::exists(QDir(window->workPath).filePath("tavrun.x.ran")));

  // Export of all data through the menu.
  // The export proposes the project's name and says how it went in the status bar, no box.
  const int boxes = answers.texts.size();
  answers.fileAnswers << path("all.tsv");
  menuAction("Export All Data")->trigger();
  EXPECT_EQ(QFileInfo(answers.requests.back().start).fileName(), "Hydrogen-air flat flame, stoichiometric, 1 bar.tsv");
  EXPECT_EQ(window->statusBar()->currentMessage(), "Exported to " + path("all.tsv"));
  EXPECT_TRUE(readAll("all.tsv").startsWith("Time (s)\tr(m)\tp(Pa)\t"));
  answers.fileAnswers << path("no/such/folder/all.tsv");
  {
    MessageCapture quiet;
    menuAction("Export All Data")->trigger();
  }
  EXPECT_EQ(window->statusBar()->currentMessage(),
            "Export failed: " + path("no/such/folder/all.tsv") + " could not be written");
  EXPECT_EQ(answers.texts.size(), boxes);
}

// The progress in the title and the status bar comes from the end time of the run file that runs
// (1.0E-02 s; the solver reaches 2.0E-03 s), not from the option (4.0E-03 s).
TEST_F(Window, ProgressOfTheRunFileInTitleAndStatusBar) {
  newFromScheme();
  modes("runfile", "solve");
  Answerer answers;
  QStringList titles, states;
  QObject::connect(window->project, &Project::outDataUpdated, window, [&] {
    titles << window->windowTitle();
    states << window->runState->text();
  });
  runAndWait(answers);
  EXPECT_TRUE(titles.contains("Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI (20.0 %)")) << titles.join('|').toStdString();
  EXPECT_TRUE(states.contains("Running: TavRun, 20.0 %")) << states.join('|').toStdString();
  EXPECT_EQ(window->runState->text(), "Run finished");
  window->resize(800, 600);
  EXPECT_TRUE(window->grab().save(QDir(appsupport::appDir()).filePath("window_run_finished.png")));
}

TEST_F(Window, ProfileMenuRunsFromAStoredProfile) {
  EXPECT_TRUE(window->profileMenu->actions().isEmpty()) << "empty before the first change of profiles";
  newFromScheme();
  Answerer answers;
  runAndWait(answers);
  ASSERT_EQ(window->profileMenu->actions().size(), 1);
  EXPECT_EQ(window->profileMenu->actions().first()->text(), "No Profiles");
  EXPECT_FALSE(window->profileMenu->actions().first()->isEnabled());
  for (int step : {1, 4, 7}) ASSERT_EQ(window->project->addProfile(QString("step %1").arg(step), step), 0);
  const QList<QAction*> entries = window->profileMenu->actions();
  ASSERT_EQ(entries.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries.at(i)->data().toInt(), i);
  EXPECT_TRUE(window->profilesBtn->isEnabled());
  EXPECT_TRUE(window->runProfilesAct->isEnabled());
  const QString block = window->project->getProfile(1)->block;
  Outcomes outcomes(window);
  entries.at(1)->trigger();
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(readAll(QDir(window->workPath).filePath("solver-saw.fort3")).contains(block.toUtf8()));
  // The Run button starts without a profile.
  QFile::remove(QDir(window->workPath).filePath("solver-saw.fort3"));
  runAndWait(answers);
  EXPECT_FALSE(readAll(QDir(window->workPath).filePath("solver-saw.fort3")).contains(block.toUtf8()));
}

TEST_F(Window, RunWithoutAProjectDisablesTheRunControls) {
  window->runBtn->setEnabled(true);
  window->runBtn->click();
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_FALSE(window->runAct->isEnabled());
  EXPECT_FALSE(window->importRawAct->isEnabled());
  EXPECT_EQ(window->project->status, Project::Empty);
}

TEST_F(Window, AboutShowsVersionAndDate) {
  menuAction("About Tavlen GUI")->trigger();
  QDialog* about = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "AboutDialog" && w->isVisible()) about = qobject_cast<QDialog*>(w);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), "About Tavlen GUI");
  EXPECT_TRUE(about->isModal());
  const QString text = about->findChild<QTextEdit*>("textEdit")->toPlainText();
  // The version and the date of the sources built.
  EXPECT_TRUE(text.contains(appinfo::version())) << text.toStdString();
  EXPECT_TRUE(text.contains(appinfo::releaseDate()));
  EXPECT_NE(appinfo::releaseDate(), "01.03.2015");
  EXPECT_FALSE(text.contains("%DATE"));
  EXPECT_FALSE(text.contains("%VERSIONGUI"));
  about->close();
}

TEST_F(Window, ImportFromAFolderWithoutResultsSaysWhatIsMissing) {
  newFromScheme();
  Answerer answers;
  QDir().mkdir("empty");
  answers.fileAnswers << path("empty");
  {
    MessageCapture quiet;
    menuAction("Import raw data")->trigger();
  }
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(window->statusBar()->currentMessage(), "Nothing imported: " + path("empty") + " lacks fort.87 or fort.3.");
  EXPECT_EQ(window->project->path, window->workPath);
}

TEST_F(Window, WorkingFolderIsPrivateAndGoesAtTheEnd) {
  // Made when a run first needs it.
  EXPECT_TRUE(window->workPath.isEmpty());
  newFromScheme();
  Answerer answers;
  runAndWait(answers);
  const QString work = window->workPath;
  EXPECT_TRUE(QFileInfo(work).fileName().startsWith("TAVLENG-"));
  EXPECT_EQ(QFileInfo(work).absolutePath(), QDir(QDir::tempPath()).absolutePath());
  struct stat st {};
  ASSERT_EQ(stat(work.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(window->project->path, work);
  // A folder of the user's choice becomes the working folder and keeps its files.
  QDir().mkdir("mine");
  ASSERT_TRUE(writeAll("mine/keep.txt", "x"));
  answers.fileAnswers << path("mine");
  menuAction("Set working folder")->trigger();
  EXPECT_EQ(window->workPath, path("mine"));
  EXPECT_EQ(window->project->path, path("mine"));
  ASSERT_TRUE(writeAll(QDir(work).filePath("fort.87"), "left over"));
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  window = new MainWindow;
  EXPECT_FALSE(QFileInfo::exists(work)) << "the private folder is gone";
  EXPECT_TRUE(QFile::exists("mine/keep.txt"));
  // A subfolder made in the private folder survives, and so does the folder.
  newFromScheme();
  runAndWait(answers);
  const QString next = window->workPath;
  ASSERT_NE(next, work);
  ASSERT_TRUE(QDir(next).mkdir("sub"));
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  window = new MainWindow;
  EXPECT_TRUE(QFileInfo::exists(next + "/sub"));
  QDir(next).removeRecursively();
}

// No working folder is left that holds nothing: not after a run refused before it wrote a file,
// not after switching projects through the save prompt, not after the window closes.
TEST_F(Window, NoEmptyWorkingFolderIsLeft) {
  QDir().mkdir("tmp");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", path("tmp").toLocal8Bit());
  const auto folders = [] { return QDir("tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
  Answerer answers;
  newFromScheme();
  // Refused: a field without a number.
  window->project->setUnsaved();
  appsupport::typeOption(window, "TE", "soon");
  EXPECT_FALSE(window->runBtn->isEnabled());
  {
    MessageCapture quiet;
    window->project->start();
  }
  EXPECT_TRUE(window->project->refusal.startsWith("The run was not started"));
  EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
  // Switching to a new project through the prompt, saving the changed one.
  answers.buttonAnswers << "Save";
  answers.fileAnswers << path("changed.tavlen");
  newFromScheme();
  EXPECT_EQ(answers.texts.last(), "The project has been modified.");
  ASSERT_TRUE(QFile::exists("changed.tavlen"));
  EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
  // A run that writes its files makes the folder; it goes with the window.
  runAndWait(answers);
  EXPECT_EQ(folders().size(), 1);
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  window = new MainWindow;
  EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
  if (tmpdir.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", tmpdir);
}

TEST_F(Window, ClosingAModifiedProjectAsks) {
  newFromScheme();
  window->project->setUnsaved();
  Answerer answers;
  answers.buttonAnswers << "Cancel";
  EXPECT_FALSE(window->close());
  EXPECT_EQ(answers.texts, QStringList({"The project has been modified."}));
  EXPECT_EQ(answers.infos, QStringList({"Do you want to save your changes?"}));
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  answers.buttonAnswers << "Save";
  answers.fileAnswers << QString();  // the file dialog is cancelled
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  answers.buttonAnswers << "Discard";
  EXPECT_TRUE(window->close());
  QSettings store(settingsFile(), QSettings::IniFormat);
  for (const char* key : {"MainWindow/Geometry", "MainWindow/State", "MainWindow/GraphSplitter",
                          "MainWindow/GraphRSplitter"})
    EXPECT_TRUE(store.contains(key)) << key;
  // A saved project closes without a question.
  window->show();
  answers.fileAnswers << path("closing.tavlen");
  window->starter->saveProject();
  const int boxes = answers.texts.size();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(answers.texts.size(), boxes);
}

TEST_F(Window, ClosingStopsARunningProgram) {
  newFromScheme();
  modes("silent", "ignoreterm");
  const QString solver = appsupport::appFile("tavrun.x");
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QDir(window->workPath).filePath("ready")); }, kWaitMs));
  ASSERT_EQ(processesOf(solver), 1);
  Answerer answers;
  answers.buttonAnswers << "Discard";
  EXPECT_TRUE(window->close());
  EXPECT_EQ(processesOf(solver), 0) << "the program that ignored the request to end was killed";
  EXPECT_EQ(window->project->status, Project::Finished) << "the end of the run was taken in before closing";
  EXPECT_EQ(answers.texts, QStringList({"A run is going on."})) << "a stopped run is no failure";
  ASSERT_EQ(answers.infos.size(), 1);
  EXPECT_TRUE(answers.infos.first().startsWith("Save stops the run and saves the project with the results "
                                               "that reach further"));
}

// Closing during a run says so; Cancel leaves the run going, Save stops it and saves the project
// with the complete results it held (the stopped solver made no new table).
TEST_F(Window, ClosingDuringARunKeepsTheStoredResults) {
  newFromScheme();
  Answerer answers;
  runAndWait(answers);
  answers.fileAnswers << path("full.tavlen");
  window->starter->saveProject();
  const QByteArray full = readAll("full.tavlen");
  const QString table = window->project->getExtra("OUTPUT_DATA")->text;
  ASSERT_GT(table.size(), 100000);
  modes("silent", "wait");
  window->runBtn->click();
  const QString ready = QDir(window->workPath).filePath("ready");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Running; }, kWaitMs));
  // The status bar follows the chain on its next refresh.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->runState->text() == "Running: TavRun, 0.0 %"; }, kWaitMs))
      << window->runState->text().toStdString();
  answers.buttonAnswers << "Cancel";
  EXPECT_FALSE(window->close());
  EXPECT_EQ(answers.texts.last(), "A run is going on.");
  EXPECT_EQ(window->project->status, Project::Running) << "Cancel leaves the run going";
  answers.buttonAnswers << "Save";
  EXPECT_TRUE(window->close());
  EXPECT_EQ(window->project->status, Project::Finished);
  QObject parent2;
  Project saved(window->options, &parent2);
  MessageCapture quiet;
  ASSERT_TRUE(saved.load(path("full.tavlen")));
  EXPECT_EQ(saved.getExtra("OUTPUT_DATA")->text, table);
  EXPECT_EQ(saved.outData.first().steps.size(), 10);
  EXPECT_GT(readAll("full.tavlen").size(), full.size() * 9 / 10);
}

// A run stopped through the prompt after its first output (1 ms) leaves the saved results that
// reach further (10 ms) in place; the prompt offers to keep the earlier results outright.
TEST_F(Window, SaveDuringARunKeepsResultsThatReachFurther) {
  newFromScheme();
  Answerer answers;
  runAndWait(answers);
  answers.fileAnswers << path("full.tavlen");
  window->starter->saveProject();
  const QString table = window->project->getExtra("OUTPUT_DATA")->text;
  modes("silent", "flame-paced");
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QDir(window->workPath).filePath("ready")); }, kWaitMs));
  answers.buttonAnswers << "Save";
  {
    MessageCapture quiet;
    EXPECT_TRUE(window->close());
  }
  EXPECT_TRUE(window->project->keptEarlierResults);
  EXPECT_EQ(window->project->getExtra("OUTPUT_DATA")->text, table);
  EXPECT_EQ(window->project->outData.first().steps.size(), 10) << "the shown results are the kept ones";
  QObject parent2;
  Project saved(window->options, &parent2);
  MessageCapture quiet;
  ASSERT_TRUE(saved.load(path("full.tavlen")));
  EXPECT_EQ(saved.getExtra("OUTPUT_DATA")->text, table);
  // Keep Earlier Results: offered while a run goes on, it stops the run and keeps them.
  window->show();
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Running; }, kWaitMs));
  answers.buttonAnswers << "Keep Earlier Results";
  answers.fileAnswers << path("full.tavlen");
  window->openAct->trigger();
  EXPECT_EQ(answers.texts.filter("A run is going on.").size(), 2);
  EXPECT_EQ(window->project->getExtra("OUTPUT_DATA")->text, table);
}

// A run that ends while the close prompt is open: the prompt says so, and no second box comes.
TEST_F(Window, RunEndingUnderThePromptUpdatesIt) {
  newFromScheme();
  modes("silent", "flame-paced");
  window->runBtn->click();
  const QString ready = QDir(window->workPath).filePath("ready");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready); }, kWaitMs));
  QString during, after;
  int boxes = 0;
  testanswers::whenShown<QMessageBox>(window, [&](QMessageBox* box) {
    during = box->text();
    writeAll(QDir(window->workPath).filePath("release"), "");
    QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs);
    QTest::qWait(0);
    after = box->text();
    for (QWidget* w : QApplication::topLevelWidgets()) boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(window->close());
  EXPECT_EQ(during, "A run is going on.");
  EXPECT_EQ(after, "The run has ended.");
  EXPECT_EQ(boxes, 1);
}

// "*" only after a real change: not on leaving the Files page, not on opening a project there.
TEST_F(Window, UnsavedMarkOnlyAfterAChange) {
  newFromScheme();
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI");
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI");
  Answerer answers;
  answers.fileAnswers << path("plain.tavlen");
  window->starter->saveProject();
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  answers.fileAnswers << path("plain.tavlen");
  window->openAct->trigger();
  EXPECT_EQ(window->windowTitle(), "plain - Tavlen GUI");
  // A field left without a change, then one changed.
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  appsupport::expandGroup(window, "Output parameters");
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_NE(te, nullptr);
  te->setFocus();
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_EQ(window->windowTitle(), "plain - Tavlen GUI");
  appsupport::typeOption(window, "TE", "3.0E-3");
  EXPECT_EQ(window->windowTitle(), "plain* - Tavlen GUI");
  // Undo, with the focus still in the field, takes the change back to the state saved: no "*".
  EXPECT_EQ(window->undoAct->text(), "Undo Option Change");
  ASSERT_EQ(QApplication::focusWidget(), te);
  QTest::keyClick(te, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->windowTitle(), "plain - Tavlen GUI");
  EXPECT_EQ(te->text(), window->project->getValueForOption("TE"));
  EXPECT_EQ(window->redoAct->text(), "Redo Option Change");
  QTest::keyClick(te, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->windowTitle(), "plain* - Tavlen GUI");
  EXPECT_EQ(te->text(), "3.0E-3");
}

// The keyword editor of the Files page.
QTextEdit* keywordEditor(MainWindow* window) {
  auto* page = qobject_cast<SchemeExtras*>(window->selector->stack->widget(MainWindow::FilesPage));
  for (const SESources& s : page->sources)
    if (s.id == "CUSTOM_INP") return s.edit;
  return nullptr;
}

// Replaces the line beginning with `start` in the keyword editor, as typing does.
void replaceLine(QTextEdit* edit, const QString& start, const QString& line) {
  QStringList lines = edit->toPlainText().split('\n');
  for (QString& l : lines)
    if (l.startsWith(start)) l = line;
  edit->setPlainText(lines.join('\n'));
}

// A hand edit of the keyword text shows on the Options page and Ctrl+Z takes it back; an edit the
// options cannot show is kept until an option change, which asks before it rewrites the block.
TEST_F(Window, KeywordTextAndOptionsAreOneState) {
  newFromScheme();
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  QTextEdit* edit = keywordEditor(window);
  ASSERT_NE(edit, nullptr);
  const QString original = edit->toPlainText();
  replaceLine(edit, "TE  =", "TE  =   2.5E-03 ");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  appsupport::expandGroup(window, "Output parameters");
  EXPECT_EQ(appsupport::optionField(window, "TE")->text(), "2.5E-03");
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  window->activateWindow();
  QApplication::setActiveWindow(window);
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(appsupport::optionField(window, "TE")->text(), "2.5E-03");
  EXPECT_EQ(window->project->getExtra("CUSTOM_INP")->text, original);
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(appsupport::optionField(window, "TE")->text(), "2.5E-03");
  // An entry no option writes: listed above the tree, and kept by the next option change.
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  replaceLine(edit, "TE  =", "TE  =   2.5E-03 \nSE  =     1.0E4 ");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  EXPECT_TRUE(window->settings->heldNote->isVisible());
  EXPECT_TRUE(window->settings->heldNote->text().contains("SE = 1.0E4")) << window->settings->heldNote->text().toStdString();
  Answerer answers;
  appsupport::typeOption(window, "TE", "3.0E-3");
  EXPECT_TRUE(answers.texts.isEmpty()) << "nothing to ask: nothing is lost";
  EXPECT_TRUE(window->project->getExtra("CUSTOM_INP")->text.contains("SE  =     1.0E4"));
  EXPECT_TRUE(window->project->getExtra("CUSTOM_INP")->text.contains("TE  =    3.0E-3 "));
  EXPECT_EQ(window->undoAct->text(), "Undo Option Change");
}

// A number the programs read otherwise than it stands (no decimal point: implied decimals) is
// marked on the Files page, named in the status bar, and Run asks before it runs with it: "Show
// them" opens the page Files and runs nothing, "Run as read" runs (picture beside the test program).
TEST_F(Window, AValueReadOtherwiseThanTypedIsNamedAndRunAsks) {
  newFromScheme();
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  QTextEdit* edit = keywordEditor(window);
  ASSERT_NE(edit, nullptr);
  replaceLine(edit, "NT  =", "NT  =      5001");
  auto* page = qobject_cast<SchemeExtras*>(window->selector->stack->widget(MainWindow::FilesPage));
  EXPECT_TRUE(page->columns->text().contains("\"5001\" has no decimal point and is read with implied decimals as 5.001"))
      << page->columns->text().toStdString();
  EXPECT_TRUE(page->columns->property("misread").toBool());
  bool orange = false;
  for (const QTextEdit::ExtraSelection& s : edit->extraSelections())
    orange = orange || (s.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                        s.format.background().color() == QColor(0xff, 0xd0, 0x80));
  EXPECT_TRUE(orange);
  window->resize(1600, 1000);
  EXPECT_TRUE(window->grab().save(QDir(appsupport::appDir()).filePath("window_misread_files.png")));
  EXPECT_TRUE(window->runState->text().startsWith("Ready to run, but read otherwise than it stands: NT = \"5001\" (Conditions:"))
      << window->runState->text().toStdString();
  EXPECT_TRUE(window->runBtn->isEnabled());
  // Run asks; shown, nothing runs.
  Answerer answers;
  answers.buttonAnswers << "Show them";
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  window->runBtn->click();
  ASSERT_EQ(answers.texts.size(), 1);
  EXPECT_TRUE(answers.texts.first().contains("NT = \"5001\"")) << answers.texts.first().toStdString();
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::FilesPage);
  EXPECT_NE(window->project->status, Project::Running);
  EXPECT_FALSE(QFile::exists(QDir(window->workPath).filePath("tavinp.x.ran")));
  // Run as read: it runs.
  answers.buttonAnswers << "Run as read";
  runAndWait(answers);
  EXPECT_EQ(answers.texts.size(), 2);
  EXPECT_TRUE(window->project->getExtra("CUSTOM_INP")->text.contains("NT  =      5001\n"));
}

// Stop stands beside Run on every page and in the menu Run, enabled while a run goes on.
TEST_F(Window, StopIsReachableFromEveryPage) {
  newFromScheme();
  EXPECT_EQ(menuTexts("&Run"), QStringList({"Run", "Run with Profile", "Stop"}));
  EXPECT_FALSE(window->stopAct->isEnabled());
  EXPECT_FALSE(window->stopBtn->isEnabled());
  modes("silent", "wait");
  window->selector->setCurrentIndex(MainWindow::GraphTimePage);
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Running && window->project->current == 1; }, kWaitMs));
  EXPECT_TRUE(window->stopBtn->isVisible());
  EXPECT_TRUE(window->stopBtn->isEnabled());
  EXPECT_FALSE(window->runBtn->isEnabled());
  window->stopBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status != Project::Running; }, kWaitMs));
  EXPECT_FALSE(window->stopAct->isEnabled());
}

// The Files page shades the value fields and marks a value moved out of its field; the run is
// refused with that reason (picture beside the test program).
TEST_F(Window, ValueOutsideItsFieldIsMarkedBeforeARun) {
  newFromScheme();
  window->selector->setCurrentIndex(MainWindow::FilesPage);
  QTextEdit* edit = keywordEditor(window);
  ASSERT_NE(edit, nullptr);
  replaceLine(edit, "TE  =", "TE        2.0E-2");
  auto* page = qobject_cast<SchemeExtras*>(window->selector->stack->widget(MainWindow::FilesPage));
  EXPECT_TRUE(page->columns->text().contains("the value reaches beyond its field, columns 6 to 15"))
      << page->columns->text().toStdString();
  bool red = false;
  for (const QTextEdit::ExtraSelection& s : edit->extraSelections())
    red = red || s.format.underlineStyle() == QTextCharFormat::WaveUnderline;
  EXPECT_TRUE(red);
  edit->moveCursor(QTextCursor::End);
  window->resize(900, 700);
  EXPECT_TRUE(window->grab().save(QDir(appsupport::appDir()).filePath("window_field_marks.png")));
  EXPECT_EQ(window->runState->text(),
            "<a href=\"TE\">TE</a> holds a value no run takes (marked red): \"2.0E-2\" (Conditions: the value "
            "reaches beyond its field, columns 6 to 15)");
  // The Options page marks the field where the refusal points.
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_NE(te, nullptr);
  EXPECT_TRUE(te->property("invalid").toBool());
  EXPECT_TRUE(te->toolTip().contains("the value reaches beyond its field")) << te->toolTip().toStdString();
  Answerer answers;
  MessageCapture quiet;
  EXPECT_FALSE(window->runBtn->isEnabled());
  window->project->start();
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_TRUE(window->project->refusal.contains("TE = \"2.0E-2\" (Conditions: the value reaches beyond its field"))
      << window->project->refusal.toStdString();
}

// Opening a recent project during a run asks first, says that a run is going on, and stops it on
// Discard before the other project comes.
TEST_F(Window, SwitchingDuringARunStopsItFirst) {
  newFromScheme();
  Answerer answers;
  answers.fileAnswers << path("first.tavlen");
  window->starter->saveProject();
  window->project->clear();
  answers.fileAnswers << path("first.tavlen");
  window->openAct->trigger();
  newFromScheme();  // a saved project: replaced without a question
  ASSERT_TRUE(answers.texts.isEmpty());
  modes("silent", "wait");
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Running; }, kWaitMs));
  answers.buttonAnswers << "Cancel";
  window->recentMenu->actions().first()->trigger();
  EXPECT_EQ(answers.texts.last(), "A run is going on.");
  EXPECT_EQ(window->project->status, Project::Running);
  EXPECT_TRUE(window->project->dataFile.isEmpty());
  answers.buttonAnswers << "Discard";
  window->recentMenu->actions().first()->trigger();
  EXPECT_EQ(window->project->dataFile, path("first.tavlen"));
  EXPECT_NE(window->project->status, Project::Running);
  EXPECT_EQ(answers.texts.last(), "A run is going on.");
  EXPECT_EQ(window->statusBar()->currentMessage(), "Project has been loaded: " + path("first.tavlen"));
  // The state of the stopped run is not this project's.
  EXPECT_EQ(window->runState->text(), "Ready to run");
}

// Ctrl+R runs the project; Ctrl+N shows the schemes a new project starts from.
TEST_F(Window, ShortcutsRunAndStartANewProject) {
  newFromScheme();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  // A value typed but not yet confirmed is taken before the run starts.
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_NE(te, nullptr);
  appsupport::expandGroup(window, "Output parameters");
  QApplication::processEvents();
  te->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), te);
  te->selectAll();
  QTest::keyClicks(te, "2.0E-3");
  ASSERT_EQ(window->project->getValueForOption("TE"), "4.0E-3");
  Answerer answers;
  Outcomes outcomes(window);
  QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(outcomes.wait(1));
  EXPECT_TRUE(outcomes.succeeded(0)) << outcomes.texts.join('|').toStdString();
  EXPECT_EQ(window->project->getValueForOption("TE"), "2.0E-3");
  EXPECT_TRUE(readAll(QDir(window->workPath).filePath("INP")).contains("TE  =    2.0E-3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::HomePage);
  QWidget* focused = window->focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused == window->starter->schemeList || window->starter->schemeList->isAncestorOf(focused))
      << "the keyboard is on the schemes";
  EXPECT_EQ(window->statusBar()->currentMessage(), "One click on a scheme (or Return on the chosen one) makes a new project from it.");
  EXPECT_TRUE(window->grab().save(QDir(appsupport::appDir()).filePath("window_new_project.png")));
  // Return on the scheme chosen with the arrow keys makes the new project (the unsaved one left).
  answers.buttonAnswers << "Discard";
  QTest::keyClick(window->starter->schemeList, Qt::Key_Down);
  QTest::keyClick(window->starter->schemeList, Qt::Key_Return);
  EXPECT_EQ(window->project->name, "H2AIR_IGNITION");
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage);
}

// The first steps, from the help menu.
TEST_F(Window, HelpShowsTheFirstSteps) {
  menuAction("First Steps")->trigger();
  QDialog* help = window->findChild<QDialog*>("HelpDialog");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "First Steps");
  const QString text = help->findChild<QTextBrowser*>()->toPlainText();
  for (const char* part : {"New project:", "Ctrl+N", "Options:", "marked red", "Run:", "Ctrl+R",
                           "Terminal", "Save:", ".tavlen"})
    EXPECT_TRUE(text.contains(part)) << part;
  EXPECT_TRUE(help->grab().save(QDir(appsupport::appDir()).filePath("help_first_steps.png")));
  help->close();
}

// A field with a bad value: the status bar names it (a link that opens the tree at it), Run is
// disabled and says why, and nothing starts.
TEST_F(Window, RunWithABadFieldDoesNotStart) {
  newFromScheme();
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_NE(te, nullptr);
  appsupport::expandGroup(window, "Output parameters");
  te->setFocus();
  te->selectAll();
  QTest::keyClicks(te, "4.0E-3s");
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_TRUE(te->property("invalid").toBool());
  EXPECT_EQ(window->project->getValueForOption("TE"), "4.0E-3s");
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  EXPECT_EQ(window->runState->text(),
            "<a href=\"TE\">TE</a> holds a value no run takes (marked red): \"4.0E-3s\" (\"4.0E-3s\" is no number)");
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_EQ(window->runBtn->toolTip(), "No run can start yet: TE = \"4.0E-3s\" (\"4.0E-3s\" is no number)");
  window->resize(900, 700);
  EXPECT_TRUE(window->grab().save(QDir(appsupport::appDir()).filePath("window_bad_field.png")));
  Answerer answers;
  MessageCapture quiet;
  window->runBtn->click();
  QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_FALSE(QFile::exists(QDir(window->workPath).filePath("tavinp.x.ran")));
  EXPECT_NE(window->selector->stack->currentIndex(), MainWindow::TerminalPage) << "nothing ran";
  // The link opens the Options page at the field.
  window->selector->setCurrentIndex(MainWindow::TerminalPage);
  emit window->runState->linkActivated("TE");
  EXPECT_EQ(window->selector->stack->currentIndex(), MainWindow::OptionsPage);
  // Mending the field lifts the failure from the status bar.
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  te->setFocus();
  te->selectAll();
  QTest::keyClicks(te, "4.0E-3");
  QTest::keyClick(te, Qt::Key_Return);
  EXPECT_EQ(window->runState->text(), "Ready to run");
  EXPECT_TRUE(window->runBtn->isEnabled());
}

// A menu whose value is none of its choices (an old project, a hand edit) shows that value,
// marked as a bad field is, and the run is refused with the reason before any program starts.
TEST_F(Window, MenuValueNoneOfItsChoicesIsMarkedAndRefused) {
  newFromScheme();
  window->resize(900, 700);
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  appsupport::expandGroup(window, "Grid and Flow");
  std::function<void(QVector<SchemeNode*>&)> setPcon = [&](QVector<SchemeNode*>& nodes) {
    for (SchemeNode* n : nodes) {
      if (n->option && n->option->name == "PCON") n->value = "-1";
      setPcon(n->children);
    }
  };
  setPcon(window->project->nodes);
  emit window->project->optionValuesRead();
  OptionCombo* pcon = nullptr;
  for (QWidget* w : window->settings->tree->widgets)
    if (auto* c = qobject_cast<OptionCombo*>(w); c && c->option->name == "PCON") pcon = c;
  ASSERT_NE(pcon, nullptr);
  EXPECT_EQ(pcon->currentText(), "\"-1\"") << "never shown as another choice";
  EXPECT_TRUE(pcon->property("invalid").toBool());
  EXPECT_EQ(pcon->toolTip(), "\"-1\" is none of its choices; the programs take 0 to 3");
  EXPECT_EQ(window->runState->text(), "<a href=\"PCON\">PCON</a> holds a value no run takes (marked red): \"-1\" "
                                      "(\"-1\" is none of its choices; the programs take 0 to 3)");
  apppictures::save(window, "window_menu_marked.png");
  apppictures::saveScaled(window, "window_menu_marked@2x.png");
  Answerer answers;
  {
    MessageCapture quiet;
    window->runBtn->click();
  }
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_FALSE(window->runBtn->isEnabled());
  EXPECT_TRUE(window->project->invalidValues().join('\n').contains("PCON = \"-1\""));
  EXPECT_FALSE(QFile::exists(QDir(window->workPath).filePath("tavinp.x.ran")));
  // A choice lifts the mark.
  pcon->setCurrentIndex(0);
  EXPECT_FALSE(pcon->property("invalid").toBool());
  EXPECT_NE(window->project->getValueForOption("PCON"), "-1");
}

// While a run goes on the options it took are locked, with a line that says so, and so are the
// texts and undo; afterwards they are free again. Before a run, a setting the programs refuse is
// named in the status bar instead of "Ready to run".
TEST_F(Window, OptionsLockedDuringARunAndWhatKeepsARunFromStarting) {
  newFromScheme();
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  appsupport::expandGroup(window, "Output parameters");
  appsupport::typeOption(window, "TE", "3.0E-3");
  OptionField* te = appsupport::optionField(window, "TE");
  ASSERT_TRUE(te->isEnabled());
  modes("silent", "flame-paced");
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Running; }, kWaitMs));
  EXPECT_FALSE(te->isEnabled());
  EXPECT_TRUE(window->settings->runHint->isVisible());
  EXPECT_FALSE(window->undoAct->isEnabled());
  EXPECT_TRUE(keywordEditor(window)->isReadOnly());
  window->resize(900, 700);
  apppictures::save(window, "window_options_locked.png");
  Outcomes outcomes(window);
  ASSERT_TRUE(writeAll(QDir(window->workPath).filePath("release"), ""));
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(te->isEnabled());
  EXPECT_FALSE(window->settings->runHint->isVisible());
  EXPECT_TRUE(window->undoAct->isEnabled());
  EXPECT_FALSE(keywordEditor(window)->isReadOnly());
  // Reduced chemistry without a manifold table: said before Run is pressed.
  std::function<void(QVector<SchemeNode*>&)> setReduced = [&](QVector<SchemeNode*>& nodes) {
    for (SchemeNode* n : nodes) {
      if (n->option && n->option->name == "REDUCED") n->value = "2";
      setReduced(n->children);
    }
  };
  setReduced(window->project->nodes);
  emit window->project->optionsChanged();
  EXPECT_EQ(window->runState->text(),
            "Not ready to run: REDUCED = 2: choose the manifold table on the page Options, below the options");
}

}  // namespace
