// From the window with the real programs: a project made from the hydrogen/air scheme, shortened
// on the scheme page, runs tavinp and tavrun to a normal end while the result table fills the
// graph panels; a stored profile of it starts a second run; pictures of every page at the end.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>

#include "app/optionedit.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "widgets/listdelegate.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;

const int kRunMs = 15 * 60 * 1000;  // a limit for a flame run, not a measured time

// The grid and the values of a gas-phase profile block, without its time line and the time
// derivatives (the time is reset in a stored profile, the derivatives are recomputed at a start).
QStringList stateLines(const QString& block) {
  const QStringList lines = block.split('\n');
  if (lines.size() < 4 || !lines[2].startsWith("> GRIDS:")) return {};
  const int n = lines[2].mid(11, 10).trimmed().toInt();
  const int psiLines = (n + 2) / 3, valueLines = (n + 4) / 5;
  QStringList state = lines.mid(2, 2 + psiLines);
  for (int i = 4 + psiLines; i < lines.size() && !lines[i].startsWith('<'); i += 1 + 2 * valueLines)
    state << lines.mid(i, 1 + valueLines);
  return state;
}

class EndToEnd : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    if (QString(TAVRUN_PATH).isEmpty() || !QFileInfo::exists(TAVRUN_PATH))
      GTEST_SKIP() << "the solver tavrun is not built in this tree yet; this test runs once it is";
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(TAVINP_PATH, TAVRUN_PATH);
    MessageCapture quiet;
    window = new MainWindow;
    window->show();
  }
  void TearDown() override {
    if (!window) return;
    {
      Answerer answers;
      answers.buttonAnswers << "Discard";
      window->close();
    }
    delete window;
    InTempDir::TearDown();
  }
  // Types a value into the field of option `name` on the scheme page and presses Return.
  void typeOption(const QString& name, const QString& value) {
    appsupport::typeOption(window, name, value);
  }

  MainWindow* window = nullptr;
};

TEST_F(EndToEnd, FlameRunsFromTheWindowAndAgainFromAProfile) {
  auto* row = qobject_cast<ListDelegateEditor*>(
      window->starter->schemeList->itemWidget(window->starter->schemeList->item(0)));
  ASSERT_NE(row, nullptr);
  row->click();
  ASSERT_EQ(window->project->name, "H2AIR_FLAME");
  // A short flame: a few outputs over a short time.
  typeOption("TE", "2e-3");
  typeOption("NT", "4");
  EXPECT_TRUE(window->project->pointerToExtra("CUSTOM_INP")->contains("TE  =     2.e-3"));

  Project* project = window->project;
  auto* overR = qobject_cast<CtrlGraph2d*>(window->graphSplitter->widget(1));
  ASSERT_NE(overR, nullptr);
  // As soon as the first rows of the table are read, the user adds a row to the graph; the graph
  // then shows data while the solver is still running.
  bool rowAdded = false, drawnWhileRunning = false;
  QObject::connect(project, &Project::outDataUpdated, window, [&] {
    if (project->status != Project::Running || project->outData.isEmpty()) return;
    if (!rowAdded && apppictures::column(project, "T(K)") >= 0) {
      rowAdded = true;
      apppictures::addRows(overR, project, {{"Temperature (K)", "r(m)", "T(K)", 1.0, 1}});
    }
    if (rowAdded && !window->graph->pairs.isEmpty() && window->graph->pairs.first().x.size() > 1)
      drawnWhileRunning = true;
  });
  int most = -1;          // the largest progress seen while running
  bool pastEnd = false;   // the phase after the end time seen (the grid error estimate)
  for (auto signal : {&Project::outDataUpdated, &Project::progressChanged})
    QObject::connect(project, signal, window, [&] {
      if (project->status != Project::Running) return;
      most = qMax(most, project->progressPromille());
      pastEnd = pastEnd || project->runPhase() == RunPhases::Estimate;
    });
  Answerer answers;
  appsupport::Outcomes outcomes(window);
  window->runBtn->click();
  ASSERT_TRUE(outcomes.wait(1, kRunMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(outcomes.succeeded(0))
      << project->executors.value(1).output.right(2000).toStdString();
  EXPECT_TRUE(project->executors.at(1).output.contains("CONGRATULATIONS: NORMAL END"));
  EXPECT_TRUE(drawnWhileRunning) << "the result table fills the graph while the solver runs";
  ASSERT_FALSE(project->outData.isEmpty()) << "no result table was read";
  // The progress runs against the end time of the run file the preprocessor wrote.
  EXPECT_FLOAT_EQ(Project::runFileEndTime(QDir(window->workPath).filePath("fort.3")), 2e-3f);
  // To the end time and past it: the grid error estimate; nothing at 1000 while the run goes on.
  EXPECT_TRUE(pastEnd || most >= 990) << most;
  EXPECT_LE(most, 999);
  const int steps = project->outData.first().steps.size();
  ASSERT_GE(steps, 2);

  // A stored profile of the last output starts a second run from the profile menu.
  ASSERT_EQ(project->addProfile("flame at the end", steps - 1), 0);
  const QString block = project->getProfile(0)->block;
  ASSERT_EQ(window->profileMenu->actions().size(), 1);
  window->profileMenu->actions().first()->trigger();
  ASSERT_TRUE(outcomes.wait(2, kRunMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(outcomes.succeeded(1))
      << project->executors.value(1).output.right(2000).toStdString();
  // The solver's first block after the restart holds the grid and every value of the profile.
  const QString& comput = project->getExtra("COMPUT_DATA")->text;
  const qsizetype first = comput.indexOf(">DATA");
  ASSERT_GE(first, 0);
  const QStringList restored = stateLines(comput.mid(first, comput.indexOf("\n<", first) - first));
  EXPECT_GT(restored.size(), 100);
  EXPECT_EQ(restored, stateLines(block)) << "the solver started from the profile";
  EXPECT_FALSE(project->executors.at(1).output.contains("NO INITIAL PROFILE AVAILABLE"));

  apppictures::addFlameRows(window);
  apppictures::takePictures(window, "flame");
}

}  // namespace
