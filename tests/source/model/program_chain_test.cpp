// The run chain: the programs of a run started one after the other in the working folder, their
// output judged by the success and failure texts, stop and pause, the result table followed while
// the solver runs, a chosen profile handed to the solver. Stand-in programs play the preprocessor
// and the solver; one test runs the real preprocessor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "schemesupport.h"

namespace {

const int kWaitMs = 60000;  // a limit for waiting, not a measured time

class Chain : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(QFile::link(STANDIN_PATH, "pre"));
    ASSERT_TRUE(QFile::link(STANDIN_PATH, "solver"));
    use("pre", "solver");
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
    Scheme s(&o);
    project->newProject(&s);
    project->setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
    project->setExtra("MECHANISM", "mechanism text\n");
  }
  void TearDown() override {
    qunsetenv("STANDIN_PRE");
    qunsetenv("STANDIN_SOLVER");
    ProjectTest::TearDown();
  }
  // The chain: a preprocessor without a success text, then a solver.
  void use(const QString& pre, const QString& solver) {
    project->clearExecutors();
    ASSERT_EQ(project->addExecutor("TavInp", QDir::current().absoluteFilePath(pre), "ABNORMAL END", ""), 0);
    ASSERT_EQ(project->addExecutor("TavRun", QDir::current().absoluteFilePath(solver), "ABNORMAL END",
                                   "CONGRATULATIONS: NORMAL END"),
              1);
  }
  void modes(const char* pre, const char* solver) {
    qputenv("STANDIN_PRE", pre);
    qputenv("STANDIN_SOLVER", solver);
  }
  // Starts a run and waits for its end.
  void run(SignalLog& sig) {
    const int before = sig.count("simulationFinished");
    project->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sig.count("simulationFinished") > before; }, kWaitMs));
    // The stop of a run sends a second end; let every queued event of the run arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  }
  bool waitForFile(const char* file) {
    return QTest::qWaitFor([&] { return QFile::exists(file); }, kWaitMs);
  }
  // Signals of a run without the frequent ones.
  QStringList course(const SignalLog& sig) {
    return sig.without({"changed", "extrasChanged", "outDataUpdated"});
  }
};

// The working folder keeps nothing of another project's run: before a run of another project the
// input files that run wrote and the programs' outputs go; the manifold table and the user's own
// files stay, and a run of the same project removes nothing.
TEST_F(Chain, AnotherProjectsFilesGoBeforeARun) {
  modes("silent", "silent");
  SchemeExtra liquid;
  liquid.id = "THERMLIQ";
  liquid.fileName = "THERMLIQ";
  liquid.text = "liquid data\n";
  ASSERT_TRUE(project->addExtra(liquid));
  SignalLog sig(project);
  run(sig);
  ASSERT_TRUE(QFile::exists("THERMLIQ"));
  for (const char* f : {"fort.7", "fort.94", "notes.txt"}) ASSERT_TRUE(writeAll(f, "kept?\n"));
  run(sig);
  EXPECT_TRUE(QFile::exists("THERMLIQ") && QFile::exists("fort.7")) << "the same project's files stay";
  Scheme other(&o);
  project->newProject(&other);
  project->setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
  run(sig);
  EXPECT_FALSE(QFile::exists("THERMLIQ"));
  EXPECT_FALSE(QFile::exists("fort.7"));
  EXPECT_TRUE(QFile::exists("fort.94")) << "the manifold table stays";
  EXPECT_TRUE(QFile::exists("notes.txt")) << "the user's own file stays";
  EXPECT_TRUE(QFile::exists("INP"));
}

TEST_F(Chain, SilentPreprocessorThenSolver) {
  modes("silent", "solve");
  ASSERT_TRUE(writeAll("fort.3", "stale run file\n"));
  ASSERT_TRUE(writeAll("fort.30", "stale state of the run file\n"));
  ASSERT_TRUE(writeAll("fort.87", "stale table\n"));
  SignalLog sig(project);
  run(sig);
  EXPECT_EQ(course(sig), QStringList({"simulationStarted", "statusChanged", "progFinished(0)",
                                      "progFinished(1)", "statusChanged", "simulationFinished"}));
  EXPECT_EQ(project->status, Project::Finished);
  EXPECT_TRUE(project->wasSimulationSuccessful());
  EXPECT_EQ(project->current, 2);
  // Both ran in the working folder; the old run file and its state were gone before the solver started.
  EXPECT_TRUE(QFile::exists("pre.ran"));
  EXPECT_TRUE(QFile::exists("solver.ran"));
  EXPECT_FALSE(QFile::exists("solver-saw.fort3"));
  EXPECT_FALSE(QFile::exists("solver-saw.fort30"));
  // The input texts with file names were written.
  EXPECT_EQ(readAll("INP"), "OPTIONS\nEND\n");
  EXPECT_EQ(readAll("MEC"), "mechanism text\n");
  EXPECT_EQ(readAll("THERMO"), project->getExtra("THERM_DATA")->text.toLocal8Bit());
  EXPECT_TRUE(QFile::exists("MOLNEW"));
  // The results were read and stored.
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(readAll("fort.87")));
  EXPECT_EQ(project->getExtra("COMPUT_DATA")->text, QString::fromUtf8(readAll("fort.3")));
  ASSERT_EQ(project->outData.size(), 3);
  EXPECT_EQ(project->outData.at(2).steps.size(), 2);
  EXPECT_EQ(project->outData.at(2).steps.at(1).toVector(), QVector<float>({301.0f, 1501.0f}));
  EXPECT_FLOAT_EQ(project->simTime, 2e-3f);
  EXPECT_TRUE(project->executors.at(1).output.contains("CONGRATULATIONS: NORMAL END"));
}

TEST_F(Chain, FailureTextStopsTheChain) {
  for (const char* mode : {"abnormal", "abnormal-lower"}) {
    modes(mode, "congrats");
    SignalLog sig(project);
    run(sig);
    EXPECT_EQ(course(sig), QStringList({"simulationStarted", "statusChanged", "progFinished(0)",
                                        "simulationFailure", "statusChanged", "simulationFinished"}))
        << mode;
    EXPECT_FALSE(QFile::exists("solver.ran")) << mode;
    EXPECT_EQ(project->current, 0) << mode;
    EXPECT_FALSE(project->wasSimulationSuccessful()) << mode;
    EXPECT_FALSE(project->executors.at(0).ok) << mode;
  }
}

TEST_F(Chain, HowTheSolverIsJudged) {
  struct Case {
    const char* mode;
    bool ok;
  } cases[] = {
      {"congrats", true},
      {"stderr", true},  // standard error counts as well
      {"silent", false},
      {"crash", false},  // a crash fails although the success text came
      {"split", true},   // a text split between two pieces of output is found
      {"both", false},   // the failure text stays in the collected output
      {"abnormal", false},
  };
  for (const Case& c : cases) {
    modes("silent", c.mode);
    SignalLog sig(project);
    MessageCapture quiet;
    run(sig);
    EXPECT_EQ(project->executors.at(1).ok, c.ok) << c.mode;
    EXPECT_EQ(project->wasSimulationSuccessful(), c.ok) << c.mode;
    EXPECT_EQ(sig.count("simulationFailure"), c.ok ? 0 : 1) << c.mode;
    EXPECT_EQ(sig.count("simulationFinished"), 1) << c.mode;
    EXPECT_EQ(project->status, Project::Finished) << c.mode;
  }
}

TEST_F(Chain, OutputKeepsItsLast81920Characters) {
  modes("silent", "flood");
  SignalLog sig(project);
  run(sig);
  const QString& out = project->executors.at(1).output;
  EXPECT_EQ(out.size(), 81920);
  EXPECT_TRUE(out.endsWith("TAIL\n ***  CONGRATULATIONS: NORMAL END  ***\n"));
  EXPECT_FALSE(out.contains("HEAD"));
  EXPECT_TRUE(project->executors.at(1).ok);
  EXPECT_EQ(project->getExecutorOutput("tavrun"), &project->executors[1].output);
}

TEST_F(Chain, AProgramThatCannotBeStartedEndsTheRunAsFailed) {
  ASSERT_TRUE(writeAll("not-a-program", "plain text\n"));
  for (const char* which : {"solver", "pre"}) {
    if (QString(which) == "solver")
      use("pre", "not-a-program");
    else
      use("not-a-program", "solver");
    modes("silent", "congrats");
    SignalLog sig(project);
    MessageCapture log;
    run(sig);
    EXPECT_EQ(sig.count("simulationFailure"), 1) << which;
    EXPECT_EQ(sig.count("simulationFinished"), 1) << which;
    EXPECT_EQ(project->status, Project::Finished) << which;
    EXPECT_FALSE(project->wasSimulationSuccessful()) << which;
    EXPECT_TRUE(log.warnings().contains(
        "Error in \"" + QDir::current().absoluteFilePath("not-a-program") +
        "\" : \"The calculating programme is missing, or you may have insufficient permissions to "
        "invoke the programme.\""))
        << which;
    QFile::remove("pre.ran");
  }
  EXPECT_FALSE(QFile::exists("solver.ran"));
}

TEST_F(Chain, StopKillsASolverThatIgnoresTheRequest) {
  modes("silent", "ignoreterm");
  SignalLog sig(project);
  MessageCapture quiet;
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->current == 1 && project->status == Project::Running; },
                              kWaitMs));
  project->stop();
  // The stop reports the end at once; the process's own end follows and ends the run.
  EXPECT_EQ(sig.count("simulationFinished"), 1);
  EXPECT_EQ(sig.count("progFinished(1)"), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_EQ(sig.count("simulationFinished"), 2);
  EXPECT_EQ(sig.count("progFinished(1)"), 2);
  EXPECT_EQ(sig.count("simulationFailure"), 0);
  EXPECT_FALSE(project->wasSimulationSuccessful());
}

TEST_F(Chain, StopDuringTheFirstProgram) {
  modes("wait", "congrats");
  SignalLog sig(project);
  MessageCapture quiet;
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Running; }, kWaitMs));
  project->start();  // while running: nothing
  EXPECT_EQ(sig.count("simulationStarted"), 1);
  EXPECT_FALSE(project->importRaw());
  EXPECT_TRUE(quiet.warnings().contains("Cannot import raw during a calculation"));
  project->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_EQ(sig.count("simulationFinished"), 2);
  EXPECT_EQ(sig.count("simulationFailure"), 0);
  EXPECT_EQ(project->current, 0);
  EXPECT_FALSE(QFile::exists("solver.ran"));
}

TEST_F(Chain, PauseAndContinue) {
  modes("silent", "wait");
  SignalLog sig(project);
  MessageCapture quiet;
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->current == 1 && project->status == Project::Running; },
                              kWaitMs));
  project->pause();
  EXPECT_EQ(project->status, Project::Paused);
  project->stop();  // a paused run is not stopped
  EXPECT_EQ(project->status, Project::Paused);
  EXPECT_EQ(sig.count("simulationFinished"), 0);
  project->pause();
  EXPECT_EQ(project->status, Project::Running);
  ASSERT_TRUE(writeAll("release", ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(project->wasSimulationSuccessful());
  EXPECT_EQ(sig.without({"changed", "extrasChanged", "outDataUpdated"}).filter("status").size(), 4);
}

// The reader follows the table while the solver runs: the last line is always kept back.
TEST_F(Chain, ResultTableFollowedWhileTheSolverRuns) {
  modes("silent", "wait");
  SignalLog sig(project);
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->current == 1 && project->status == Project::Running; },
                              kWaitMs));
  const auto cell = [](double v) { return QString(" %1").arg(v, 16, 'E', 9).toUtf8(); };
  const auto line = [&](double t, double r) { return cell(t) + cell(r) + "\n"; };
  QByteArray table = QString("     Time (s)").leftJustified(17).toUtf8() +
                     QString("      r(m)").leftJustified(17).toUtf8() + "\n";
  const auto sizes = [this] {
    QStringList s;
    if (project->outData.size() < 2) return QString("no columns");
    for (const StepValues& step : project->outData.at(1).steps) s << QString::number(step.size());
    return s.join(' ');
  };
  // The table is read on a thread of its own and taken in at the polls: the rows of a write come
  // a few polls after it.
  const auto grow = [&](const QByteArray& more, const QString& expected) {
    table += more;
    ASSERT_TRUE(writeAll("fort.87", table));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sizes() == expected; }, kWaitMs));
    EXPECT_EQ(sizes(), expected);
  };

  grow("", "no columns");  // the heading alone is the last line
  grow(line(1e-3, 0.0) + line(1e-3, 0.5), "1");
  EXPECT_FLOAT_EQ(project->simTime, 1e-3f);
  grow(cell(2e-3) + " 1.00", "2");  // a partial line
  grow(QByteArray(" ") + "\n" + line(2e-3, 0.0) + line(2e-3, 0.25), "3 1");  // r drops: a new step
  EXPECT_FLOAT_EQ(project->outData.at(1).steps.at(0).last(), 1.0f);
  EXPECT_FLOAT_EQ(project->simTime, 2e-3f);
  // The growth was reported while the solver ran (at most at the pace of the polls).
  EXPECT_GE(sig.count("outDataUpdated"), 2);
  ASSERT_TRUE(writeAll("release", ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_EQ(sizes(), "3 2");
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(table));
}

TEST_F(Chain, AChosenProfileReachesTheSolverOnce) {
  modes("inp", "solve");
  SignalLog sig(project);
  run(sig);
  ASSERT_TRUE(project->wasSimulationSuccessful());
  ASSERT_EQ(project->addProfile("second output", 1), 0);
  const QString block = project->getProfile(0)->block;
  EXPECT_TRUE(block.contains("> TIME (S)  0.000E+00     0.000E+00\n step 1\n<"));
  const QByteArray preprocessor = ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :\n<   \n";

  // Chosen: appended after the preprocessor's section, before the solver starts.
  ASSERT_TRUE(project->selectProfile(0));
  run(sig);
  EXPECT_EQ(readAll("solver-saw.fort3"), preprocessor + block.toUtf8() + "\n");
  // Not chosen: the solver gets the preprocessor's run file alone.
  ASSERT_TRUE(project->selectProfile(-1));
  run(sig);
  EXPECT_EQ(readAll("solver-saw.fort3"), preprocessor);
  // A preprocessor that fails: no profile is appended and the solver does not run.
  ASSERT_TRUE(project->selectProfile(0));
  modes("abnormal", "solve");
  QFile::remove("solver-saw.fort3");
  run(sig);
  EXPECT_FALSE(QFile::exists("solver-saw.fort3"));
  EXPECT_FALSE(QFile::exists("fort.3"));
}

// A start profile that cannot be appended to the run file (a full device) refuses the run with the
// reason: the solver would otherwise start anew from T0 and look like a normal run.
TEST_F(Chain, AProfileThatCannotBeAppendedRefusesTheRun) {
  modes("inp", "solve");
  SignalLog sig(project);
  run(sig);
  ASSERT_EQ(project->addProfile("second output", 1), 0);
  ASSERT_TRUE(project->selectProfile(0));
  modes("inp-full", "solve");
  QFile::remove("solver-saw.fort3");
  MessageCapture quiet;
  run(sig);
  EXPECT_FALSE(project->wasSimulationSuccessful());
  EXPECT_FALSE(QFile::exists("solver-saw.fort3")) << "the solver did not start";
  EXPECT_TRUE(project->refusal.contains("the chosen start profile could not be appended to the run file"))
      << project->refusal.toStdString();
  EXPECT_TRUE(project->refusal.contains("No space left on device")) << project->refusal.toStdString();
  EXPECT_EQ(project->executors.at(1).output, project->refusal + "\n");
  EXPECT_GE(sig.count("simulationFailure"), 1);
}

TEST_F(Chain, ClearingARunningProjectLeavesNothingOfTheRunBehind) {
  modes("silent", "wait");
  SignalLog sig(project);
  MessageCapture quiet;
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->current == 1 && project->status == Project::Running; },
                              kWaitMs));
  ASSERT_TRUE(writeAll("fort.87", "     Time (s)    \n"));
  project->clear();
  EXPECT_EQ(project->status, Project::Empty);
  Scheme s(&o);
  project->newProject(&s);
  QCoreApplication::processEvents();  // the end of the stopped program, posted during the stop
  EXPECT_EQ(project->status, Project::Empty);
  EXPECT_TRUE(project->getExtra("OUTPUT_DATA")->text.isEmpty());
  EXPECT_FALSE(project->hasExtra("COMPUT_DATA"));
  EXPECT_TRUE(project->outData.isEmpty());
}

// The stored results of the last run stay until a run makes its own: a run that fails before its
// solver, and a save while a run goes on, keep them.
TEST_F(Chain, StoredResultsStayUntilARunMakesItsOwn) {
  modes("silent", "solve");
  SignalLog sig(project);
  run(sig);
  const QString table = project->getExtra("OUTPUT_DATA")->text;
  const QString runFile = project->getExtra("COMPUT_DATA")->text;
  ASSERT_TRUE(table.startsWith("     Time (s)"));
  ASSERT_FALSE(runFile.isEmpty());

  // A preprocessor that fails: no new table, the stored one is shown again, never a table left
  // in the working folder by another run (here one that reaches 9 ms).
  modes("abnormal", "solve");
  ASSERT_TRUE(writeAll("fort.87", "     Time (s)             r(m)             T(K)\n"
                                  " 9.000000000E-03  0.000000000E+00  3.000000000E+02\n"));
  run(sig);
  EXPECT_FALSE(project->wasSimulationSuccessful());
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, table);
  EXPECT_EQ(project->getExtra("COMPUT_DATA")->text, runFile);
  ASSERT_EQ(project->outData.size(), 3);
  EXPECT_EQ(project->outData.at(2).steps.size(), 2);
  EXPECT_FLOAT_EQ(project->simTime, 2e-3f);

  // Saved while the solver runs: the file holds the stored results.
  modes("silent", "wait");
  project->setName("CHAIN", "a run chain");
  MessageCapture quiet;
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->current == 1 && project->status == Project::Running; },
                              kWaitMs));
  ASSERT_TRUE(project->save("during.tavlen"));
  ASSERT_TRUE(writeAll("release", ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  QObject parent2;
  Project again(&o, &parent2);
  ASSERT_TRUE(again.load("during.tavlen"));
  EXPECT_EQ(again.getExtra("OUTPUT_DATA")->text, table);
  EXPECT_EQ(again.getExtra("COMPUT_DATA")->text, runFile);
  EXPECT_EQ(again.status, Project::Finished);

  // A run stopped in its solver: its table replaces the stored one only when it reaches further
  // (here first a table begun without a step, then one at 5 ms against the stored 2 ms).
  for (const QString& made : {QString("     Time (s)    \n"), QString("     Time (s)    \n 5.000000000E-03\n")}) {
    QFile::remove("release");
    QFile::remove("ready");
    project->start();
    ASSERT_TRUE(waitForFile("ready"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->current == 1 && project->status == Project::Running; },
                                kWaitMs));
    ASSERT_TRUE(writeAll("fort.87", made.toUtf8()));
    project->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
    const bool further = made.contains("5.0");
    EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, further ? made : table);
    EXPECT_EQ(project->keptEarlierResults, !further);
  }
}

// The grid error file goes from the working folder before a run and the estimate shown with it; a
// run that makes results keeps theirs (or none), a run that makes none shows the stored one again.
TEST_F(Chain, GridErrorGoesWithTheResultsOfItsRun) {
  SignalLog sig(project);
  bool shownDuringRun = true;
  QObject::connect(project, &Project::simulationStarted, project,
                   [&] { shownDuringRun = project->gridError.read; });
  modes("silent", "steady");
  run(sig);
  ASSERT_TRUE(project->gridError.shown());
  EXPECT_EQ(project->gridError.reason, "too few points");
  const QString stored = project->getExtra("GRID_ERROR")->text;
  EXPECT_EQ(stored, QString::fromUtf8(readAll("fort.88")));

  // A failed preprocessor: the stored results and their estimate again, never the file of another run.
  modes("abnormal", "solve");
  ASSERT_TRUE(writeAll("fort.88", "GRID ERROR OF THE STEADY RESULT\nestimate  yes\n"));
  run(sig);
  EXPECT_FALSE(shownDuringRun);
  EXPECT_FALSE(QFile::exists("fort.88"));
  EXPECT_EQ(project->getExtra("GRID_ERROR")->text, stored);
  EXPECT_EQ(project->gridError.reason, "too few points");

  // A run whose solver writes none: its results without an estimate.
  modes("silent", "solve");
  ASSERT_TRUE(writeAll("fort.88", "GRID ERROR OF THE STEADY RESULT\nestimate  yes\n"));
  shownDuringRun = true;
  run(sig);
  EXPECT_FALSE(shownDuringRun);
  EXPECT_TRUE(project->wasSimulationSuccessful());
  EXPECT_FALSE(project->gridError.read);
  EXPECT_FALSE(project->hasExtra("GRID_ERROR"));
}

// Progress is measured against the end time of the run file the solver runs, not the option.
TEST_F(Chain, ProgressFollowsTheRunFileThatRuns) {
  Scheme s(&o);
  s.addOption(o.getOption("TE"), s.addGroup("G", nullptr, nullptr, true), nullptr, true)->value = "1.0E+00";
  project->newProject(&s);
  project->setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
  modes("runfile", "solve");  // the run file ends at 1.0E-02 s; the solver reaches 2.0E-03 s
  SignalLog sig(project);
  run(sig);
  EXPECT_EQ(project->progressPromille(), 200);
  modes("silent", "solve");  // no times record: the option's end time
  run(sig);
  EXPECT_EQ(project->progressPromille(), 2);
}

// Progress moves with every integrator step (the restart block the solver rewrites after each),
// not only with the outputs; a restart block left by an earlier run counts for nothing.
TEST_F(Chain, ProgressFollowsEveryIntegratorStep) {
  ASSERT_TRUE(writeAll("block", ">DATA\n> TIME (S)  1.700E-03    1.700000000000000000E-03\n"));
  EXPECT_DOUBLE_EQ(Project::restartBlockTime("block"), 1.7e-3);
  ASSERT_TRUE(writeAll("block", ">DATA\n> TIME (S)  garbage\n"));
  EXPECT_EQ(Project::restartBlockTime("block"), -1.0);
  EXPECT_EQ(Project::restartBlockTime("no-such-block"), -1.0);

  ASSERT_TRUE(writeAll("fort.29", ">DATA\n> TIME (S)  9.000E-03    9.000000000000000000E-03\n"));
  modes("runfile", "flame-paced");  // ends at 1.0E-02 s; held after its first output, a step at 1.7E-03 s
  QSignalSpy steps(project, &Project::progressChanged);
  project->start();
  ASSERT_TRUE(waitForFile("ready"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->progressPromille() == 170; }, kWaitMs))
      << project->progressPromille();
  // The table's rows come from the follower's thread: the time reached follows them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->simTime == 1e-3f; }, kWaitMs)) << project->simTime;
  EXPECT_EQ(project->progressPromille(), 170);
  EXPECT_GE(steps.count(), 1);
  ASSERT_TRUE(writeAll("release", ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_EQ(project->progressPromille(), 1000);
}

// Thousands of outputs written at once (an ignition's): every row is in the table at the end, the
// kept text is the file, the views are told in batches, not once per output; the progress is
// the run's last step, also when the run ended before the window looked at it again.
TEST_F(Chain, ManyOutputsAtOnceAllEndUpInTheTable) {
  struct Case {
    const char* mode;
    bool ok;
    float last;       // the time of the last output
    int promille;     // the progress at the end
  };
  // The short one first: a run that failed keeps stored results that reach further than its own.
  for (const Case& c : {Case{"burst-short", false, 5.0e-3f, 700}, Case{"burst", true, 1.0e-2f, 1000}}) {
    SCOPED_TRACE(c.mode);
    modes("runfile", c.mode);  // the run file's end time 1.0E-02 s
    SignalLog sig(project);
    run(sig);
    EXPECT_EQ(project->wasSimulationSuccessful(), c.ok);
    ASSERT_EQ(project->outData.size(), 3);
    const QVector<OutData>& data = project->outData;
    ASSERT_EQ(data.at(0).steps.size(), 4000);
    for (int s = 0; s < 4000; s += 997) {
      EXPECT_EQ(data.at(2).steps.at(s).toVector(), QVector<float>({1000.0f + s, 2000.0f + s})) << s;
    }
    EXPECT_EQ(data.at(2).steps.last().toVector(), QVector<float>({4999.0f, 5999.0f}));
    EXPECT_FLOAT_EQ(project->simTime, c.last);
    if (c.ok) {
      ASSERT_TRUE(project->hasExtra("OUTPUT_DATA"));
      EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(readAll("fort.87")));
    }
    EXPECT_LT(sig.count("outDataUpdated"), 400) << "the views are told per batch of outputs";
    EXPECT_EQ(project->progressPromille(), c.promille);
  }
}

// A steady run after its end time: the grid error estimate has no progress of its own (-1, named),
// a round of an asked accuracy is measured from its own first step to its own end time, and
// nothing says 1000 before the program has ended.
TEST_F(Chain, PhasesAfterTheEndTime) {
  Scheme flame(&o);
  flame.addOption(o.getOption("IMPULS"), flame.addGroup("G", nullptr, nullptr, true), nullptr, true)->value = "-1";
  project->newProject(&flame);
  project->setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
  modes("runfile", "phases");
  QStringList names;
  int most = -1;
  QObject::connect(project, &Project::progressChanged, project, [&] {
    if (project->status == Project::Running) most = std::max(most, project->progressPromille());
    const QString name = project->phaseName();
    if (!name.isEmpty() && (names.isEmpty() || names.last() != name)) names << name;
  });
  project->start();
  ASSERT_TRUE(waitForFile("estimate"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->runPhase() == RunPhases::Estimate; }, kWaitMs));
  EXPECT_EQ(project->progressPromille(), -1);
  EXPECT_EQ(project->phaseName(), "grid error estimate");
  ASSERT_TRUE(writeAll("go-estimate", ""));
  ASSERT_TRUE(waitForFile("round"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->runPhase() == RunPhases::Round && project->roundStart() == 1.2e-2f; },
                              kWaitMs))
      << project->runPhase() << " " << project->roundStart();
  EXPECT_EQ(project->runRound(), 2);
  EXPECT_EQ(project->phaseName(), "round 2 on 120 points");
  EXPECT_EQ(project->progressPromille(), 0);
  ASSERT_TRUE(writeAll("go-round", ""));
  ASSERT_TRUE(waitForFile("round-half"));
  // (1.6 - 1.2) / (2.0 - 1.2) of the round, though the estimate had reached 1.5E-02 s before it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->progressPromille() == 500; }, kWaitMs)) << project->progressPromille();
  ASSERT_TRUE(writeAll("go-half", ""));
  ASSERT_TRUE(waitForFile("estimate-2"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->runPhase() == RunPhases::Estimate; }, kWaitMs));
  EXPECT_EQ(project->runRound(), 2);
  EXPECT_EQ(project->progressPromille(), -1);
  ASSERT_TRUE(writeAll("go-estimate-2", ""));
  ASSERT_TRUE(waitForFile("ending"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return project->runPhase() == RunPhases::Ending; }, kWaitMs));
  EXPECT_EQ(project->progressPromille(), -1);
  EXPECT_EQ(project->status, Project::Running);
  EXPECT_LT(most, 1000) << "never 1000 while the run goes on";
  ASSERT_TRUE(writeAll("go-end", ""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(project->wasSimulationSuccessful());
  EXPECT_EQ(project->progressPromille(), 1000);
  EXPECT_EQ(names, QStringList({"grid error estimate", "round 2 on 120 points", "grid error estimate of round 2",
                                "writing the results"}))
      << names.join('|').toStdString();
}

// The listing comes in blocks (the estimate's first line may come with the end of the run): the end
// time reached is the phase after it, the grid error estimate of a steady run, the end of another.
TEST_F(Chain, TheEndTimeReachedIsThePhaseAfterIt) {
  for (const char* flow : {"-1", "0"}) {
    SCOPED_TRACE(flow);
    Scheme s(&o);
    s.addOption(o.getOption("IMPULS"), s.addGroup("G", nullptr, nullptr, true), nullptr, true)->value = flow;
    project->newProject(&s);
    project->setExtra("CUSTOM_INP", "OPTIONS\nEND\n");
    QFile::remove("ready");
    QFile::remove("release");
    modes("runfile", "flame-paced");  // ends at 1.0E-02 s; held at a step of 1.7E-03 s
    project->start();
    ASSERT_TRUE(waitForFile("ready"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return project->progressPromille() == 170; }, kWaitMs));
    EXPECT_EQ(project->runPhase(), RunPhases::Integration);
    // A restart block at the end time, before any line of what follows.
    ASSERT_TRUE(writeAll("fort.29.new", ">DATA\n> TIME (S)  1.000E-02    1.000000000000000021E-02\n"));
    ASSERT_TRUE(QFile::rename("fort.29", "fort.29.old") && QFile::rename("fort.29.new", "fort.29"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return project->runPhase() != RunPhases::Integration; }, kWaitMs));
    EXPECT_EQ(project->runPhase(), QString(flow) == "-1" ? RunPhases::Estimate : RunPhases::Ending);
    EXPECT_EQ(project->progressPromille(), -1);
    ASSERT_TRUE(writeAll("release", ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  }
}

// The phases from the listing as it comes: markers split between pieces, behind the carriage
// control, a round's end time read from its line; what only looks like a marker is none.
TEST(RunPhasesOfTheListing, MarkersInAnyPieces) {
  const std::string listing =
      " OUTPUT  1 AT TIME (S)  5.000E-03\n"
      "  THE GRID ERROR ESTIMATE IS SAID BELOW\n"
      "  ESTIMATE OF THE GRID ERROR: THE FLAME INTEGRATED ON\n"
      "0 ASKED GRID ERROR 1.00E-03, ROUND  1:    61 POINTS\n"
      "  NEXT ROUND ON   120 POINTS, UP TO TIME 2.00000E-02 S\n"
      " ESTIMATE OF THE GRID ERROR: AGAIN\r\n"
      " NO RELIABLE GRID ERROR ESTIMATE: THE FLAME STILL MOVES\n";
  struct Seen {
    RunPhases::Phase phase;
    int round;
  };
  const std::vector<Seen> expected = {{RunPhases::Estimate, 0}, {RunPhases::Estimate, 1}, {RunPhases::Round, 2},
                                      {RunPhases::Estimate, 2}, {RunPhases::Ending, 2}};
  for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(64), listing.size()}) {
    SCOPED_TRACE(piece);
    RunPhases phases;
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < listing.size(); at += piece)
      if (phases.feed(listing.data() + at, int(std::min(piece, listing.size() - at))))
        seen.push_back({phases.phase(), phases.round()});
    // Pieces shorter than a line show every change; a longer one the state it leaves.
    if (piece < 8) {
      ASSERT_EQ(seen.size(), expected.size());
      for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].phase, expected[i].phase) << i;
        EXPECT_EQ(seen[i].round, expected[i].round) << i;
      }
    }
    EXPECT_EQ(phases.phase(), RunPhases::Ending);
    EXPECT_EQ(phases.round(), 2);
    EXPECT_DOUBLE_EQ(phases.roundEnd(), 2.0e-2);
    EXPECT_EQ(phases.roundPoints(), 120);
    phases.reset();
    EXPECT_EQ(phases.phase(), RunPhases::Integration);
  }
}

// The real preprocessor on the hydrogen/air example, written by the project.
TEST_F(Chain, RealPreprocessorOnTheHydrogenAirExample) {
  const QString tavinp = QStringLiteral(TAVINP_PATH);
  if (tavinp.isEmpty() || !QFileInfo(tavinp).isExecutable())
    GTEST_SKIP() << "the preprocessor has not been built";
  const QDir example(TAVLEN_EXAMPLE_DIR);
  const auto text = [&](const char* file) { return QString::fromUtf8(readAll(example.filePath(file))); };

  Scheme s(&o);
  for (const char* sp : {"H2", "O2", "H2O", "H", "O", "OH", "HO2", "H2O2", "AR", "N2"})
    ASSERT_TRUE(s.addSpecies(sp));
  const auto group = [&](const char* name, std::initializer_list<std::pair<const char*, const char*>> nodes) {
    SchemeNode* g = s.addGroup(name, nullptr, nullptr, true);
    for (const auto& n : nodes) {
      OOption* option = s.getOption(n.first);
      ASSERT_NE(option, nullptr) << n.first;
      s.addOption(option, g, nullptr, true)->value = n.second;
    }
  };
  group("Options", {{"IMPULS", "-1"}, {"PROFIL", "1"}, {"FIX", "-1"}, {"REGRID", "1"}});
  group("Left", {{"BCL_P", "1.0"}, {"BCL_T", "298.0"}, {"BCL_H2", "2.0"}, {"BCL_O2", "1.0"},
                 {"BCL_N2", "3.76"}});
  group("Right", {{"BCR_P", "1.0"}, {"BCR_T", "2380.0"}, {"BCR_H2", "0.015"}, {"BCR_O2", "0.005"},
                  {"BCR_H2O", "0.320"}, {"BCR_H", "0.003"}, {"BCR_O", "0.001"}, {"BCR_OH", "0.010"},
                  {"BCR_N2", "0.645"}});
  group("Conditions", {{"GE", "0."}, {"NG", "61"}, {"RI", "0"}, {"RO", "2.0E-2"}, {"TE", "1.0E-2"},
                       {"NT", "10"}, {"STEP", "1.0E-7"}, {"AMPL", "0."}, {"SIGM", "2.0E-3"},
                       {"RMAX", "1.0E-2"}});
  s.setExtra("MECHANISM", text("MEC"));
  s.setExtra("MOL_DATA", text("MOLNEW"));
  s.setExtra("THERM_DATA", text("THERMO"));
  project->newProject(&s);
  project->clearExecutors();
  ASSERT_EQ(project->addExecutor("TavInp", tavinp, "ABNORMAL END", ""), 0);
  ASSERT_EQ(project->addExecutor("TavRun", QDir::current().absoluteFilePath("solver"), "ABNORMAL END",
                                 "CONGRATULATIONS: NORMAL END"),
            1);
  modes("silent", "solve");

  SignalLog sig(project);
  run(sig);
  const QString listing = project->executors.at(0).output;
  EXPECT_TRUE(project->executors.at(0).ok) << listing.toStdString();
  EXPECT_FALSE(listing.contains("ABNORMAL END", Qt::CaseInsensitive));
  // The species in the order given (their spelling the elements').
  EXPECT_TRUE(listing.contains("Species : H2          O2          H2O         H           O"))
      << listing.toStdString();
  // The solver found the preprocessor's run file.
  const QByteArray run = readAll("solver-saw.fort3");
  EXPECT_TRUE(run.startsWith(">INPUT DATA FROM PROGRAM TAVINP\n")) << run.left(200).toStdString();
  // The end time of the tree, read back from the preprocessor's run file.
  EXPECT_FLOAT_EQ(Project::runFileEndTime("solver-saw.fort3"), 1.0e-2f);
  EXPECT_EQ(readAll("INP"), project->getExtra("CUSTOM_INP")->text.toLocal8Bit());

  // The same option vector as the keyword file that these options come from gives (the
  // example's first one).
  ASSERT_TRUE(QDir().mkpath("direct"));
  for (const char* f : {"MEC", "MOLNEW", "THERMO"})
    ASSERT_TRUE(QFile::copy(example.filePath(f), QString("direct/") + f));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TAVLEN_FIRST_INP), "direct/INP"));
  QProcess direct;
  direct.setWorkingDirectory("direct");
  direct.start(tavinp, QStringList());
  ASSERT_TRUE(direct.waitForFinished(kWaitMs));
  const auto optionLines = [](const QByteArray& fort3) {
    QList<QByteArray> lines;
    for (const QByteArray& l : fort3.split('\n'))
      if (l.startsWith(" OPTIONS :")) lines << l;
    return lines;
  };
  const QList<QByteArray> expected = optionLines(readAll("direct/fort.3"));
  EXPECT_FALSE(expected.isEmpty());
  EXPECT_EQ(optionLines(run), expected);
}

}  // namespace
