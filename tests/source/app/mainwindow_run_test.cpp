// A run from the main window with stand-ins for the two programs: its progress, the profile menu,
// Stop from every page, closing or saving or switching during a run, and what keeps a run from
// starting (a bad field, a menu value none of its choices, a value read otherwise than typed).
#include "windowtest.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;
using appsupport::Outcomes;
using windowtest::keywordEditor;
using windowtest::processesOf;
using windowtest::replaceLine;
using windowtest::Window;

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
    if (!window->graph->pairs.isEmpty() && window->graph->pairs.first().x.size() > 1)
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
  // The end time reached is not yet the end of the run: a flame's grid error estimate follows.
  EXPECT_TRUE(titles.contains("Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI (grid error estimate)"))
      << titles.join('|').toStdString();
  EXPECT_FALSE(titles.contains("Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI (100.0 %)")) << titles.join('|').toStdString();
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

// A steady run after its end time: the title, the status bar and the page Terminal name the grid
// error estimate (its progress busy) and each round of an asked accuracy with its own progress;
// nothing says 100 % before the run has ended.
TEST_F(Window, PhasesAfterTheEndTimeInTitleStatusBarAndTerminal) {
  newFromScheme();
  modes("runfile", "phases");
  auto* terminal = qobject_cast<Simulator*>(window->selector->stack->widget(MainWindow::TerminalPage));
  ASSERT_NE(terminal, nullptr);
  QStringList titles;
  QObject::connect(window->project, &Project::progressChanged, window, [&] { titles << window->windowTitle(); });
  const QString name = "Hydrogen/air flat flame, stoichiometric, 1 bar - Tavlen GUI";
  const auto folder = [&](const char* file) { return QDir(window->workPath).filePath(file); };
  const auto shown = [&](const QString& title) {
    return QTest::qWaitFor([&] { return window->windowTitle() == name + " (" + title + ")"; }, kWaitMs);
  };
  window->runBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder("estimate")); }, kWaitMs));
  EXPECT_TRUE(shown("grid error estimate")) << window->windowTitle().toStdString();
  EXPECT_EQ(window->runState->text(), "Running: TavRun, grid error estimate");
  EXPECT_EQ(terminal->phaseLabel->text(), "After the end time: grid error estimate");
  EXPECT_EQ(terminal->progress->maximum(), 0) << "busy";
  EXPECT_EQ(window->progress->maximum(), 0) << "busy";
  ASSERT_TRUE(writeAll(folder("go-estimate"), ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder("round")); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->roundStart() > 0.0f; }, kWaitMs));
  ASSERT_TRUE(writeAll(folder("go-round"), ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder("round-half")); }, kWaitMs));
  EXPECT_TRUE(shown("round 2 on 120 points: 50.0 %")) << window->windowTitle().toStdString();
  EXPECT_EQ(window->runState->text(), "Running: TavRun, round 2 on 120 points: 50.0 %");
  EXPECT_EQ(terminal->phaseLabel->text(), "After the end time: round 2 on 120 points: 50.0 %");
  EXPECT_EQ(terminal->progress->maximum(), 1000);
  EXPECT_EQ(terminal->progress->value(), 500);
  EXPECT_EQ(window->progress->value(), 500);
  ASSERT_TRUE(writeAll(folder("go-half"), ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder("estimate-2")); }, kWaitMs));
  EXPECT_TRUE(shown("grid error estimate of round 2")) << window->windowTitle().toStdString();
  ASSERT_TRUE(writeAll(folder("go-estimate-2"), ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder("ending")); }, kWaitMs));
  EXPECT_TRUE(shown("writing the results")) << window->windowTitle().toStdString();
  ASSERT_TRUE(writeAll(folder("go-end"), ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  EXPECT_EQ(window->windowTitle(), "Hydrogen/air flat flame, stoichiometric, 1 bar* - Tavlen GUI");
  EXPECT_EQ(terminal->progress->value(), 1000);
  EXPECT_TRUE(terminal->phaseLabel->isHidden());
  EXPECT_TRUE(titles.filter("100.0 %").isEmpty()) << titles.join('|').toStdString();
}

TEST_F(Window, ProfileMenuRunsFromAStoredProfile) {
  EXPECT_TRUE(window->profileMenu->actions().isEmpty()) << "empty before the first change of profiles";
  newFromScheme();
  Answerer answers;
  runAndWait(answers);
  ASSERT_EQ(window->profileMenu->actions().size(), 1);
  EXPECT_EQ(window->profileMenu->actions().first()->text().remove('&'), "No Profiles");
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
  EXPECT_EQ(answers.infos.first(), "Save stops the run and saves the project with its results; Discard stops it and saves nothing.");
}

// The close prompt during a run names the buttons it shows, and only those: Keep Earlier Results
// only where there are earlier results to keep.
TEST_F(Window, ThePromptDuringARunNamesTheButtonsItShows) {
  newFromScheme();
  Answerer answers;
  modes("silent", "wait");
  const QString ready = QDir(window->workPath).filePath("ready");
  const auto prompt = [&] {
    window->runBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Running; }, kWaitMs));
    answers.buttonAnswers << "Cancel";
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(writeAll(QDir(window->workPath).filePath("release"), ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
    QFile::remove(QDir(window->workPath).filePath("release"));
  };
  prompt();  // no results yet
  modes("silent", "flame");
  runAndWait(answers);
  modes("silent", "wait");
  prompt();  // the first run's results
  ASSERT_EQ(answers.buttons.size(), 2);
  EXPECT_EQ(answers.buttons.at(0).size(), 3) << answers.buttons.at(0).join('|').toStdString();
  EXPECT_EQ(answers.buttons.at(1).size(), 4) << answers.buttons.at(1).join('|').toStdString();
  EXPECT_TRUE(answers.buttons.at(1).contains("Keep Earlier Results"));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    for (const char* name : {"Save", "Discard", "Keep Earlier Results"})
      EXPECT_EQ(answers.infos.at(i).contains(name), answers.buttons.at(i).contains(name))
          << name << ": " << answers.infos.at(i).toStdString();
  }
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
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
