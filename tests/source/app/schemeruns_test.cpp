// Every shipped scheme runs from the window with the real programs to a normal end: a project is
// made by a click on the scheme's name, shortened on the page Options where a test needs speed,
// and run with the Run button; then its graph over position shows the temperature. The platinum
// wall runs with the start coverages given below the options; a run with reduced chemistry runs
// with the manifold table chosen there. Pictures land in "pictures" beside the test program.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <functional>

#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/runinputs.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "model/settingsfile.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"

namespace {

using appsupport::Answerer;

const int kRunMs = 30 * 60 * 1000;  // a limit for a run, not a measured time

class SchemeRuns : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    if (QString(TAVRUN_PATH).isEmpty() || !QFileInfo::exists(TAVRUN_PATH))
      GTEST_SKIP() << "the solver tavrun is not built in this tree";
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(TAVINP_PATH, TAVRUN_PATH);
    QFile::remove(settingsFile());
    window = appsupport::openWindow();
    window->resize(1000, 720);
  }
  void TearDown() override {
    if (window) appsupport::discardWindow(window);
    InTempDir::TearDown();
  }

  // A click on the scheme's name on the start page.
  void newFrom(const QString& scheme) {
    if (!appsupport::clickScheme(window, scheme)) FAIL() << "no scheme " << scheme.toStdString() << " on the start page";
    ASSERT_EQ(window->project->name, scheme);
  }
  // Types a value into the field of option `name` on the page Options and presses Return.
  void typeOption(const QString& name, const QString& value) {
    appsupport::typeOption(window, name, value);
  }
  // Runs the project from the Run button (the boxes of a failure answered); its outcome as the
  // Terminal page says it.
  QStringList run(Answerer&) {
    appsupport::Outcomes outcomes(window);
    // A run that cannot start says why at once rather than after the time limit.
    if (!window->runBtn->isEnabled()) return {QStringLiteral("Run disabled: ") + window->runBtn->toolTip()};
    window->runBtn->click();
    EXPECT_TRUE(outcomes.wait(1, kRunMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->project->status != Project::Running; }, kRunMs));
    return outcomes.texts;
  }
  QString solverListing() { return window->project->executors.value(1).output; }
  // Largest temperature of the last output step.
  double lastPeakTemperature() {
    const int t = apppictures::column(window->project, "T(K)");
    if (t < 0 || window->project->outData.at(t).steps.isEmpty()) return 0.0;
    double peak = 0.0;
    for (float v : window->project->outData.at(t).steps.last().toVector()) peak = std::max(peak, static_cast<double>(v));
    return peak;
  }
  QString workFile(const QString& name) { return QDir(window->project->path).filePath(name); }

  MainWindow* window = nullptr;
};

struct SchemeCase {
  const char* scheme;
  const char* te;  // a shorter end time for the test, or nullptr
  const char* nt;
  double minPeak;  // the temperature the last output reaches at least (K)
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.scheme; }

class EveryScheme : public SchemeRuns, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(EveryScheme, RunsToANormalEndFromTheWindow) {
  const SchemeCase& c = GetParam();
  newFrom(c.scheme);
  if (c.te) typeOption("TE", c.te);
  if (c.nt) typeOption("NT", c.nt);
  Answerer answers;
  const QStringList boxes = run(answers);
  EXPECT_EQ(boxes, QStringList({Simulator::successText()})) << solverListing().right(3000).toStdString();
  EXPECT_TRUE(solverListing().contains("CONGRATULATIONS: NORMAL END"));
  ASSERT_FALSE(window->project->outData.isEmpty());
  EXPECT_GE(window->project->outData.first().steps.size(), 2);
  EXPECT_GE(lastPeakTemperature(), c.minPeak);
  // The graph over position opens on the temperature.
  window->selector->setCurrentIndex(MainWindow::GraphTimePage);
  ASSERT_FALSE(window->graph->pairs.isEmpty());
  EXPECT_EQ(window->graph->yTitle, "T(K)");
  apppictures::save(window, QStringLiteral("scheme_%1.png").arg(QString(c.scheme).toLower()));
  // The graph over time opens on the temperature over the time.
  window->selector->setCurrentIndex(MainWindow::GraphRPage);
  ASSERT_FALSE(window->graphR->pairs.isEmpty());
  EXPECT_EQ(window->graphR->xTitle, "Time (s)");
  apppictures::save(window, QStringLiteral("scheme_%1_over_time.png").arg(QString(c.scheme).toLower()));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, EveryScheme,
    ::testing::Values(
        // The ignition as shipped: the mixture burns to about 2690 K within 1 ms.
        SchemeCase{"H2AIR_IGNITION", nullptr, nullptr, 2600.0},
        // GRI-Mech 3.0 on 151 points: the first outputs of the flame.
        SchemeCase{"CH4AIR_FLAME", "2.0E-5", "2", 2000.0},
        // The droplet through the first millisecond of its ignition source.
        SchemeCase{"METHANOL_DROPLET", "1.0E-3", "3", 299.0},
        // The platinum wall held at 700 K.
        SchemeCase{"H2_PT_WALL", "2.0E-2", "3", 699.0}),
    [](const ::testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.scheme); });

TEST_F(SchemeRuns, TheDropletTakesItsLiquidDataIntoTheWorkingFolder) {
  newFrom("METHANOL_DROPLET");
  const SchemeExtra* liquid = window->project->getExtra("LIQ_DATA");
  ASSERT_NE(liquid, nullptr);
  EXPECT_EQ(liquid->fileName, "THERMLIQ");
  EXPECT_TRUE(liquid->hasFlag(SchemeExtra::Visible));
  typeOption("TE", "1.0E-4");
  typeOption("NT", "2");
  Answerer answers;
  EXPECT_EQ(run(answers), QStringList({Simulator::successText()}));
  EXPECT_EQ(readAll(workFile("THERMLIQ")), liquid->text.toLocal8Bit());
  EXPECT_TRUE(window->project->executors.at(0).output.isEmpty() ||
              !window->project->executors.at(0).output.contains("ABNORMAL END"));
}

TEST_F(SchemeRuns, SurfaceCoveragesGivenBelowTheOptionsStartThePlatinumWall) {
  newFrom("H2_PT_WALL");
  typeOption("TE", "1.0E-2");
  typeOption("NT", "2");
  RunInputs* inputs = window->settings->inputs;
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  QApplication::processEvents();
  ASSERT_TRUE(inputs->isVisible());
  ASSERT_TRUE(inputs->coverageBox->isVisible());
  QTableWidget* table = inputs->coverages;
  ASSERT_EQ(table->rowCount(), 5);
  EXPECT_EQ(table->verticalHeaderItem(0)->text(), "PT(S)");
  // The scheme's clean platinum: PT(S) 1 at the wall, nothing on the right.
  EXPECT_EQ(table->item(0, 0)->text(), "1.0");
  EXPECT_TRUE(table->item(0, 1)->text().isEmpty());
  apppictures::save(window, "scheme_h2_pt_wall_coverages.png");

  // Without a coverage at the wall no run starts: Run is disabled and says why.
  table->item(0, 0)->setText("");
  EXPECT_TRUE(window->project->coverage(true, "PT(S)").isEmpty());
  EXPECT_FALSE(window->runBtn->isEnabled());
  const QString refusal = window->runBtn->toolTip();
  EXPECT_TRUE(refusal.contains("W_IN = 3")) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains("start coverages")) << refusal.toStdString();
  EXPECT_FALSE(QFileInfo::exists(workFile("fort.3")));
  Answerer answers;
  QStringList boxes;

  // Half the sites free, half covered by oxygen: both reach the preprocessor.
  table->item(0, 0)->setText("0.5");
  table->item(2, 0)->setText("5e-1");
  const QString inp = window->project->getExtra("CUSTOM_INP")->text;
  EXPECT_TRUE(inp.contains("PT(S)   :       0.5")) << inp.toStdString();
  EXPECT_TRUE(inp.contains("O(S)    :     5.e-1")) << inp.toStdString();
  // An option changed afterwards regenerates the block and keeps the coverages.
  typeOption("NT", "3");
  EXPECT_EQ(window->project->coverage(true, "O(S)"), "5.e-1");
  boxes = run(answers);
  EXPECT_EQ(boxes, QStringList({Simulator::successText()})) << solverListing().right(3000).toStdString();
  EXPECT_TRUE(solverListing().contains("CONGRATULATIONS: NORMAL END"));
  // The left state of the run file carries the normalised coverages 0.5 and 0.5.
  const QString pre = window->project->executors.at(0).output;
  EXPECT_TRUE(readAll(workFile("INP")).contains("O(S)    :     5.e-1"));
  EXPECT_FALSE(pre.contains("ABNORMAL END"));
}

// Reduced chemistry from the window: a hydrogen/air flame in the enthalpy form with unity Lewis
// number runs with full chemistry, a manifold table is made from its last output, and the same
// project in reduced chemistry, refused while it has no table, runs from the flame's last profile
// once the table is chosen below the options.
TEST_F(SchemeRuns, ReducedChemistryRunsWithTheManifoldTableChosenBelowTheOptions) {
  if (QString(FLAME_TABLE_PATH).isEmpty()) GTEST_SKIP() << "the table tool is not built in this tree";
  newFrom("H2AIR_FLAME");
  Project* project = window->project;
  // The options the scheme lacks, added to its tree as the option selector's caller adds them.
  const auto setOption = [&](const char* name, const char* value) {
    OOption* option = project->options->getOption(name);
    ASSERT_NE(option, nullptr) << name;
    SchemeNode* node = nullptr;
    std::function<void(const QVector<SchemeNode*>&)> find = [&](const QVector<SchemeNode*>& list) {
      for (SchemeNode* n : list) {
        if (n->option == option) node = n;
        find(n->children);
      }
    };
    find(project->nodes);
    if (!node) node = project->addOption(option, project->nodes.first(), nullptr, true);
    ASSERT_NE(node, nullptr) << name;
    node->value = value;
    node->enabled = true;
    emit project->optionsChanged();
  };
  setOption("CONVEC", "0");  // upwind terms on this coarse grid: the menu entry leaves the option out
  setOption("ENERGY", "2");
  setOption("FUSO", "4");
  setOption("FIX", "1");  // the coordinates fixed by H2: the enthalpy form has no temperature
  window->settings->updateScheme(nullptr);
  typeOption("NG", "41");
  typeOption("TE", "2.0E-3");
  typeOption("NT", "9");
  Answerer answers;
  ASSERT_EQ(run(answers), QStringList({Simulator::successText()})) << solverListing().right(3000).toStdString();
  const int steps = project->outData.first().steps.size();
  ASSERT_GE(steps, 2);
  ASSERT_EQ(project->addProfile("full chemistry", steps - 1), 0);

  // The table, made beside the working folder from the full flame.
  const QString tables = QDir::current().absoluteFilePath("tables");
  ASSERT_TRUE(QDir().mkpath(tables));
  for (const char* f : {"fort.3", "fort.87"})
    ASSERT_TRUE(QFile::copy(workFile(f), QDir(tables).filePath(f)));
  QProcess tool;
  tool.setWorkingDirectory(tables);
  tool.start(FLAME_TABLE_PATH, {"50"});
  ASSERT_TRUE(tool.waitForFinished(kRunMs));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  const QString table = QDir(tables).filePath("flame.94");
  ASSERT_TRUE(QFile::rename(QDir(tables).filePath("fort.94"), table));

  // Reduced chemistry without a table: Run disabled before any program starts, saying what to do.
  setOption("REDUCED", "2");
  RunInputs* inputs = window->settings->inputs;
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  QApplication::processEvents();
  ASSERT_TRUE(inputs->manifoldBox->isVisible());
  EXPECT_FALSE(inputs->coverageBox->isVisible());
  EXPECT_EQ(inputs->manifoldName->text(), "No table chosen");
  EXPECT_FALSE(inputs->removeBtn->isEnabled());
  QStringList boxes = run(answers);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.first(), "Run disabled: No run can start yet: REDUCED = 2: choose the manifold table on the page "
                           "Options, below the options");

  // Chosen below the options, the table is copied into the working folder at the start, and the
  // flame continues in reduced chemistry from its last full-chemistry profile.
  answers.fileAnswers << table;
  inputs->chooseBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !project->manifoldTable().isEmpty(); }, appsupport::kWaitMs));
  EXPECT_EQ(project->manifoldTable(), table);
  EXPECT_EQ(inputs->manifoldName->text(), QDir::toNativeSeparators(table));
  EXPECT_TRUE(inputs->removeBtn->isEnabled());
  apppictures::save(window, "scheme_reduced_manifold.png");
  ASSERT_EQ(window->profileMenu->actions().size(), 1);
  appsupport::Outcomes outcomes(window);
  window->profileMenu->actions().first()->trigger();
  ASSERT_TRUE(outcomes.wait(1, kRunMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return project->status != Project::Running; }, kRunMs));
  EXPECT_TRUE(outcomes.succeeded(0)) << solverListing().right(3000).toStdString();
  EXPECT_TRUE(solverListing().contains("CONGRATULATIONS: NORMAL END"));
  // The run that ended normally read the chosen table (a run with reduced chemistry stops at its
  // start without one).
  EXPECT_TRUE(readAll(workFile("INP")).contains("REDUCE  2/"));
  EXPECT_EQ(readAll(workFile("fort.94")), readAll(table));
}

}  // namespace
