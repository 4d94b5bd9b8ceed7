// The run page with stand-ins for the programs: the buttons follow the run, each program's output
// reaches its console, the simulated time and the progress follow the result table, and the end of
// a run is reported as success or failure.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QPlainTextEdit>

#include "app/simulator.h"
#include "apppictures.h"
#include "appsupport.h"
#include "model/log.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;
using appsupport::Outcomes;

class RunPage : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(QFile::link(STANDIN_PATH, "pre"));
    ASSERT_TRUE(QFile::link(STANDIN_PATH, "solver"));
    project->clearExecutors();
    ASSERT_EQ(project->addExecutor("TavInp", QDir::current().absoluteFilePath("pre"), "ABNORMAL END", ""), 0);
    ASSERT_EQ(project->addExecutor("TavRun", QDir::current().absoluteFilePath("solver"), "ABNORMAL END",
                                   "CONGRATULATIONS: NORMAL END"),
              1);
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
    Scheme s(&o);
    s.setName("S", "Flame");
    SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
    s.addOption(o.getOption("TE"), g, nullptr, true)->value = "1.0E-2";
    project->newProject(&s);
    project->setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
    page = new Simulator(project, nullptr);
    page->resize(700, 500);
    page->show();
  }
  void TearDown() override {
    delete page;
    qunsetenv("STANDIN_PRE");
    qunsetenv("STANDIN_SOLVER");
    ProjectTest::TearDown();
  }
  void modes(const char* pre, const char* solver) {
    qputenv("STANDIN_PRE", pre);
    qputenv("STANDIN_SOLVER", solver);
  }
  bool finished() {
    return QTest::qWaitFor([&] { return project->status == Project::Finished && page->startBtn->isEnabled(); },
                           kWaitMs);
  }
  QTabWidget* tabs() { return page->findChild<QTabWidget*>(); }

  Simulator* page = nullptr;
};

TEST_F(RunPage, ConsolesAreThePrograms) {
  ASSERT_EQ(tabs()->count(), 2);
  EXPECT_EQ(tabs()->tabText(0), "TavInp");
  EXPECT_EQ(tabs()->tabText(1), "TavRun");
  EXPECT_TRUE(page->logs.at(0)->isReadOnly());
  EXPECT_EQ(page->logs.at(0)->palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(page->timeLabel->text(), "No results yet: Run (Ctrl+R) starts the project's run.");
  EXPECT_FALSE(page->cbPrf->isEnabled());
  EXPECT_EQ(page->cbPrf->count(), 1);
  EXPECT_EQ(page->cbPrf->itemText(0), "none");
}

// Before any run nothing is done (the bar empty, no time of results); without a project neither
// Go nor Stop can be pressed.
TEST_F(RunPage, NothingDoneBeforeARunAndNothingToRunWithoutAProject) {
  EXPECT_EQ(page->progress->value(), 0);
  EXPECT_TRUE(page->phaseLabel->isHidden());
  EXPECT_TRUE(page->startBtn->isEnabled());
  EXPECT_FALSE(page->stopBtn->isEnabled());
  QObject parent;
  Project none(&o, &parent);
  Simulator empty(&none, nullptr);
  EXPECT_FALSE(empty.startBtn->isEnabled());
  EXPECT_FALSE(empty.stopBtn->isEnabled());
  EXPECT_EQ(empty.progress->value(), 0);
  EXPECT_EQ(empty.timeLabel->text(), "No project: make one on the page Home, or open one (Ctrl+O).");
}

TEST_F(RunPage, SuccessfulRunShowsOutputProgressAndOutcome) {
  modes("silent", "flame-paced");
  Answerer answers;
  Outcomes outcomes(page);
  bool sawRunning = false;
  QObject::connect(project, &Project::statusChanged, page, [&] {
    if (project->status == Project::Running && !page->startBtn->isEnabled() && page->stopBtn->isEnabled())
      sawRunning = true;
  });
  page->startBtn->click();
  // While the solver writes its table the time and the bar move (it waits after its first output).
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->progress->value() > 0 && project->status == Project::Running; },
                              kWaitMs));
  ASSERT_TRUE(writeAll("release", ""));
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(finished());
  EXPECT_TRUE(sawRunning);
  EXPECT_FALSE(page->stopBtn->isEnabled());
  // The end is said on the page (and in the log), not in a box that stops the user.
  EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join('|').toStdString();
  EXPECT_EQ(outcomes.texts,
            QStringList({"Simulation Successful! You may want to go to the Graphs and check the results."}));
  EXPECT_TRUE(page->outcome->isVisible());
  EXPECT_TRUE(gLog.getData().contains("Simulation Successful!"));
  EXPECT_EQ(page->progress->value(), 1000);
  EXPECT_EQ(page->timeLabel->text(), "Results available till: 0.010000 s");
  EXPECT_TRUE(page->logs.at(1)->toPlainText().contains("OUTPUT 10 AT TIME (S)  1.000E-02"));
  EXPECT_TRUE(page->logs.at(1)->toPlainText().endsWith("CONGRATULATIONS: NORMAL END  ***\n"));
}

TEST_F(RunPage, FailedRunSaysSoAndEmptiesTheBar) {
  modes("abnormal", "flame");
  Answerer answers;
  Outcomes outcomes(page);
  page->startBtn->click();
  ASSERT_TRUE(finished());
  // No box: the page names the program that failed and where its reason stands, once.
  EXPECT_TRUE(answers.texts.isEmpty());
  const QString why = "TavInp ended abnormally: the reason stands at the end of its console";
  EXPECT_EQ(outcomes.texts, QStringList({"Simulation Failed! " + why + " below."}));
  apppictures::save(page, "terminal_failed_run.png");
  EXPECT_EQ(page->progress->value(), 0);
  EXPECT_TRUE(page->logs.at(0)->toPlainText().contains("ABNORMAL END"));
  EXPECT_TRUE(page->logs.at(1)->toPlainText().isEmpty());
}

// A preprocessor that fails at the end of a long listing: its console comes to the front, scrolled
// to the end where the reason stands, also when the page was hidden meanwhile.
TEST_F(RunPage, FailedProgramShowsTheEndOfItsConsole) {
  modes("silent", "congrats");
  {
    Outcomes outcomes(page);
    page->startBtn->click();
    ASSERT_TRUE(outcomes.wait(1));
    ASSERT_TRUE(finished());
  }
  tabs()->setCurrentIndex(1);  // the solver's console, as after the good run
  page->hide();
  modes("longfail", "congrats");
  Answerer answers;
  Outcomes outcomes(page);
  page->startBtn->click();
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(finished());
  ASSERT_TRUE(outcomes.texts.first().startsWith("Simulation Failed!"));
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(tabs()->currentIndex(), 0);
  page->show();
  QApplication::processEvents();
  QPlainTextEdit* console = page->logs.at(0);
  QScrollBar* bar = console->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0) << "the listing is longer than the console";
  EXPECT_EQ(bar->value(), bar->maximum());
  // The reason's line is within the console's view.
  QTextCursor reason = console->document()->find("THE NUMBER OF GRID POINTS NG MUST BE AT LEAST 3");
  ASSERT_FALSE(reason.isNull());
  const QRect line = console->cursorRect(reason);
  EXPECT_TRUE(console->viewport()->rect().contains(line))
      << line.y() << " in " << console->viewport()->height();
  EXPECT_TRUE(page->grab().save(QDir(appsupport::appDir()).filePath("terminal_failure.png")));
}

// A run refused before any program starts says why once, on the page, and opens no box.
TEST_F(RunPage, RefusedRunShowsItsReasonOnThePage) {
  std::function<void(QVector<SchemeNode*>&)> setTe = [&](QVector<SchemeNode*>& nodes) {
    for (SchemeNode* n : nodes) {
      if (n->option && n->option->name == "TE") n->value = "soon";
      setTe(n->children);
    }
  };
  setTe(project->nodes);
  tabs()->setCurrentIndex(1);
  Answerer answers;
  MessageCapture quiet;
  page->startBtn->click();
  QApplication::processEvents();
  EXPECT_TRUE(answers.texts.isEmpty());
  // The reason itself, not the generic failure of a program.
  EXPECT_TRUE(page->outcome->text().startsWith(
      "The run was not started: fields on the Options page hold values the keyword file cannot take:\n"
      "  TE = \"soon\" (\"soon\" is no number)"))
      << page->outcome->text().toStdString();
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_TRUE(page->logs.at(0)->toPlainText().isEmpty()) << "no program ran";
  EXPECT_EQ(page->progress->value(), 0);
  EXPECT_FALSE(QFile::exists("pre.ran"));
}

// Another project shows nothing of the run before it: no outcome, empty consoles.
TEST_F(RunPage, AnotherProjectShowsNothingOfTheEarlierRun) {
  modes("abnormal", "flame");
  Answerer answers;
  page->startBtn->click();
  ASSERT_TRUE(finished());
  ASSERT_TRUE(page->outcome->text().startsWith("Simulation Failed!"));
  ASSERT_FALSE(page->logs.at(0)->toPlainText().isEmpty());
  Scheme other(&o);
  other.setName("T", "Other");
  project->newProject(&other);
  EXPECT_TRUE(page->outcome->text().isEmpty());
  EXPECT_TRUE(page->logs.at(0)->toPlainText().isEmpty());
  EXPECT_TRUE(project->refusal.isEmpty());
  EXPECT_FALSE(project->wasSimulationSuccessful());
}

TEST_F(RunPage, StoppedRunShowsNoBox) {
  modes("silent", "wait");
  Answerer answers;
  Outcomes outcomes(page);
  page->startBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists("ready"); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->stopBtn->isEnabled(); }, kWaitMs));
  page->stopBtn->click();
  ASSERT_TRUE(finished());
  QCoreApplication::processEvents();  // the end of the stopped program, posted during the stop
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(outcomes.texts, QStringList({"Run stopped."}));
  EXPECT_EQ(page->progress->value(), 0);
  EXPECT_TRUE(page->logs.at(1)->toPlainText().contains("waiting"));
}

// A run the user stops after a longer one: its program's end by the stop signal is no crash, no
// read of the result table follows the end of the run, and the page shows the stopped run itself:
// its progress (the step at 1.7 ms of 10 ms), not the earlier run's 100 %, and its own output.
TEST_F(RunPage, AStopIsNoCrashAndShowsTheStoppedRun) {
  modes("silent", "flame");
  Outcomes outcomes(page);
  page->startBtn->click();
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(finished());
  const int steps = project->outData.first().steps.size();
  modes("silent", "flame-paced");
  MessageCapture log;
  page->startBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists("ready"); }, kWaitMs));
  // Stopped once the window has taken the step (its file is polled; on a loaded machine later
  // than the first output).
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page->stopBtn->isEnabled() && !project->outData.isEmpty() && project->progressPromille() == 170; },
      kWaitMs));
  page->stopBtn->click();
  ASSERT_TRUE(finished());
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(log.warnings().filter("crashed").isEmpty()) << log.warnings().join('\n').toStdString();
  EXPECT_TRUE(log.warnings().filter("maxSize").isEmpty()) << log.warnings().join('\n').toStdString();
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(project->outData.first().steps.size(), 1) << "the stopped run's own output";
  EXPECT_FALSE(project->keptEarlierResults);
  EXPECT_EQ(project->progressPromille(), 170);
  EXPECT_EQ(page->progress->value(), 170);
  EXPECT_EQ(page->outcome->text(), "Run stopped.");
}

// Progress is the time reached over the end time's magnitude, for either sign of TE (a negative
// TE runs to |TE| with its outputs at the times asked for): held at a step at 1.7 ms of 10 ms.
TEST_F(RunPage, ProgressIsTheTimeReachedOverTheEndTimesMagnitude) {
  for (const char* te : {"1.0E-2", "-1.0E-2"}) {
    SCOPED_TRACE(te);
    QFile::remove("ready");
    QFile::remove("release");
    std::function<void(QVector<SchemeNode*>&)> setTe = [&](QVector<SchemeNode*>& nodes) {
      for (SchemeNode* n : nodes) {
        if (n->option && n->option->name == "TE") n->value = te;
        setTe(n->children);
      }
    };
    setTe(project->nodes);
    modes("silent", "flame-paced");
    Outcomes outcomes(page);
    page->startBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists("ready"); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->progress->value() == 170; }, kWaitMs))
        << page->progress->value();
    EXPECT_EQ(project->progressPromille(), 170);
    if (te[0] == '-') apppictures::save(page, "terminal_progress_negative_te.png");
    ASSERT_TRUE(writeAll("release", ""));
    ASSERT_TRUE(outcomes.wait(1));
    ASSERT_TRUE(finished());
    EXPECT_EQ(page->progress->value(), 1000);
  }
}

// A program ended by a signal from outside (kill -9) says so by the signal's name, and its console
// keeps what it printed, with the signal said at its end.
TEST_F(RunPage, AProgramKilledBySignalSaysSoAndKeepsItsConsole) {
  modes("silent", "killed");
  Answerer answers;
  Outcomes outcomes(page);
  page->startBtn->click();
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(finished());
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(project->endSignal, 9);
  EXPECT_EQ(outcomes.texts,
            QStringList({"Simulation Failed! TavRun ended by signal 9 (killed); its console below shows what it "
                         "printed until then."}));
  EXPECT_EQ(tabs()->currentIndex(), 1);
  const QString console = page->logs.at(1)->toPlainText();
  EXPECT_TRUE(console.contains(" STEP  40  T =  4.000E-03\n STEP  41  T =\n")) << console.toStdString();
  EXPECT_TRUE(console.endsWith("[TavRun ended by signal 9 (killed)]\n")) << console.right(200).toStdString();
  apppictures::save(page, "terminal_killed_run.png");
  // The next run starts with no signal of its own.
  modes("silent", "flame");
  page->startBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Running; }, kWaitMs));
  EXPECT_EQ(project->endSignal, 0);
  ASSERT_TRUE(finished());
}

TEST_F(RunPage, RunWithoutDurationShowsABusyBarThenAFullOne) {
  std::function<void(QVector<SchemeNode*>&)> clearTe = [&](QVector<SchemeNode*>& nodes) {
    for (SchemeNode* n : nodes) {
      if (n->option && n->option->name == "TE") n->value = "off";
      clearTe(n->children);
    }
  };
  clearTe(project->nodes);
  modes("silent", "flame-paced");
  Outcomes outcomes(page);
  page->startBtn->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->progress->maximum() == 0; }, kWaitMs));
  ASSERT_TRUE(writeAll("release", ""));
  ASSERT_TRUE(outcomes.wait(1));
  ASSERT_TRUE(finished());
  EXPECT_EQ(page->progress->maximum(), 1000);
  EXPECT_EQ(page->progress->value(), 1000);
}

TEST_F(RunPage, ProfileBoxFollowsTheStoredProfiles) {
  modes("silent", "flame");
  Outcomes outcomes(page);
  page->startBtn->click();
  ASSERT_TRUE(finished());
  ASSERT_EQ(project->addProfile("at 3 ms", 2), 0);
  ASSERT_EQ(project->addProfile("at 9 ms", 8), 0);
  ASSERT_EQ(page->cbPrf->count(), 3);
  EXPECT_TRUE(page->cbPrf->isEnabled());
  page->cbPrf->setCurrentIndex(2);
  EXPECT_EQ(project->selectedProfile, 1);
  // A further profile keeps the choice.
  ASSERT_EQ(project->addProfile("at 5 ms", 4), 0);
  EXPECT_EQ(page->cbPrf->currentText(), "at 9 ms");
  EXPECT_EQ(project->selectedProfile, 1);
  // The solver of the next run finds the chosen block at the end of its run file.
  page->startBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Running; }, kWaitMs));
  ASSERT_TRUE(finished());
  EXPECT_EQ(outcomes.texts.size(), 2);
  const QByteArray saw = readAll("solver-saw.fort3");
  EXPECT_TRUE(saw.contains(project->getProfile(1)->block.toUtf8()));
  EXPECT_TRUE(saw.contains("> TIME (S)  0.000E+00")) << saw.left(300).constData();
}

}  // namespace
