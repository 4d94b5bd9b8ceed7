// Switching projects in the main window with stand-ins for the programs: after a new project from
// a scheme (the results of the one before discarded) or a project opened from the start page, every
// page shows the new project's data only, and copying from the result table works at any moment.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QTest>
#include <QPlainTextEdit>

#include "app/mainwindow.h"
#include "app/simulator.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "graphs/datatable.h"
#include "graphs/graph2d.h"
#include "graphs/results.h"
#include "model/project.h"
#include "widgets/griderrorview.h"
#include "widgets/selector.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;
using appsupport::Outcomes;

class Switching : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(STANDIN_PATH, STANDIN_PATH);
    window = appsupport::openWindow();
    window->resize(1000, 700);
    results = qobject_cast<Results*>(window->selector->stack->widget(MainWindow::ResultsPage));
    terminal = qobject_cast<Simulator*>(window->selector->stack->widget(MainWindow::TerminalPage));
    ASSERT_NE(results, nullptr);
    ASSERT_NE(terminal, nullptr);
  }
  void TearDown() override {
    appsupport::discardWindow(window);
    appsupport::clearStandinModes();
    InTempDir::TearDown();
  }
  // A new project from `scheme` (what the project before holds discarded), run with the solver
  // stand-in in mode `solver`.
  void newAndRun(const char* scheme, const char* solver, Answerer& answers) {
    answers.buttonAnswers << "Discard";
    window->selector->setCurrentIndex(MainWindow::HomePage);
    ASSERT_TRUE(appsupport::clickScheme(window, scheme));
    ASSERT_EQ(window->project->name, scheme);
    answers.buttonAnswers.clear();
    run(solver);
  }
  void run(const char* solver) {
    appsupport::standinModes("silent", solver);
    Outcomes outcomes(window);
    window->runBtn->click();
    ASSERT_TRUE(outcomes.wait(1));
    ASSERT_TRUE(outcomes.succeeded(0)) << outcomes.texts.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  }
  // A click on a cell of the result table, on its page.
  void clickCell(int row, int column) {
    window->selector->setCurrentIndex(MainWindow::ResultsPage);
    QApplication::processEvents();
    DataTable* table = results->table;
    ASSERT_GT(table->model->rowCount(), row);
    ASSERT_GT(table->model->columnCount(), column);
    const QModelIndex cell = table->model->index(row, column);
    table->scrollTo(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(cell).center());
    ASSERT_FALSE(table->selectedText().isEmpty());
  }
  // Ctrl+A, Ctrl+C in the result table: what the clipboard holds then ("unchanged" when the copy
  // put nothing there).
  QString selectAllAndCopy() {
    window->selector->setCurrentIndex(MainWindow::ResultsPage);
    QApplication::processEvents();
    QGuiApplication::clipboard()->setText("unchanged");
    DataTable* table = results->table;
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  }
  // Whether every curve of the plot is drawn from the current project's results.
  bool plotsOwnData(const Graph2d* graph) {
    QSet<const float*> own;
    for (const OutData& column : std::as_const(window->project->outData))
      for (const StepValues& step : column.steps) own.insert(step.constData());
    for (const G2dPair& pair : graph->pairs)
      if (!own.contains(pair.x.constData()) || !own.contains(pair.y.constData())) return false;
    return true;
  }
  // Whether every curve over the time has a point per output of the current project's results
  // (the curves over the time are the panel's own series, taken from the results).
  bool historiesOwnData() {
    const QVector<OutData>& data = window->project->outData;
    const int steps = data.isEmpty() ? 0 : data.first().steps.size();
    for (const G2dPair& pair : window->graphR->pairs)
      if (pair.x.isNull() || pair.x.size() != steps) return false;
    return true;
  }
  // Every page shows nothing of a run: the table and plots empty, no grid error, empty consoles.
  void expectNoResultsShown() {
    EXPECT_TRUE(results->table->columns.isEmpty());
    EXPECT_EQ(results->table->model->rowCount(), 0);
    EXPECT_EQ(results->table->model->columnCount(), 0);
    EXPECT_TRUE(window->graph->pairs.isEmpty());
    EXPECT_TRUE(window->graphR->pairs.isEmpty());
    EXPECT_FALSE(window->project->gridError.read);
    for (QPlainTextEdit* console : terminal->logs) EXPECT_TRUE(console->toPlainText().isEmpty());
    EXPECT_TRUE(terminal->outcome->text().isEmpty());
  }

  MainWindow* window = nullptr;
  Results* results = nullptr;
  Simulator* terminal = nullptr;
};

// The stand-in solver's "solve" table, its newest output as the table shows it whole.
const char* const kSolveTable = "Time (s)\tr(m)\tT(K)\n0.002\t0\t301\n0.002\t0.01\t1501\n";

// The flame's results, a cell chosen; a new ignition project from its scheme, the flame
// discarded: nothing of the flame on any page, and a copy of everything copies nothing; once
// the ignition has run, its own table is shown and copied.
TEST_F(Switching, ANewProjectFromASchemeShowsOnlyItsOwnData) {
  Answerer answers;
  newAndRun("H2AIR_FLAME", "flame", answers);
  ASSERT_EQ(results->table->columns.size(), 32);
  clickCell(5, 4);
  window->selector->setCurrentIndex(MainWindow::GraphTimePage);
  QApplication::processEvents();
  ASSERT_FALSE(window->graph->pairs.isEmpty());

  answers.buttonAnswers << "Discard";
  window->selector->setCurrentIndex(MainWindow::HomePage);
  ASSERT_TRUE(appsupport::clickScheme(window, "H2AIR_IGNITION"));
  ASSERT_EQ(window->project->name, "H2AIR_IGNITION");
  EXPECT_EQ(answers.texts.size(), 1) << "the flame's results were offered for saving";
  expectNoResultsShown();
  // The selection of the flame's table is gone with it: nothing to copy, and no crash.
  EXPECT_TRUE(results->table->selectedText().isEmpty());
  EXPECT_EQ(selectAllAndCopy(), "unchanged");
  apppictures::save(window, "switch_results_after_discard.png");

  run("solve");
  EXPECT_EQ(results->table->columns.size(), 3);
  EXPECT_EQ(selectAllAndCopy(), kSolveTable);
  EXPECT_TRUE(plotsOwnData(window->graph));
  EXPECT_TRUE(historiesOwnData());
  apppictures::save(window, "switch_results_of_the_new_project.png");
}

// Projects opened one after the other from the start page (as from the list of recent projects):
// the table shows the one opened last, and a copy copies its cells.
TEST_F(Switching, AProjectOpenedAfterAnotherShowsOnlyItsOwnData) {
  Answerer answers;
  newAndRun("H2AIR_FLAME", "flame", answers);
  answers.fileAnswers << QDir::current().absoluteFilePath("flame.tavlen");
  window->starter->saveProject();
  ASSERT_TRUE(window->project->saved);
  newAndRun("H2AIR_IGNITION", "solve", answers);
  answers.fileAnswers << QDir::current().absoluteFilePath("ignition.tavlen");
  window->starter->saveProject();
  ASSERT_TRUE(window->project->saved);

  MessageCapture quiet;
  window->starter->openFile(QDir::current().absoluteFilePath("flame.tavlen"));
  ASSERT_EQ(window->project->outData.size(), 32);
  window->selector->setCurrentIndex(MainWindow::ResultsPage);
  QApplication::processEvents();
  ASSERT_EQ(results->table->columns.size(), 32);
  clickCell(3, 2);
  window->starter->openFile(QDir::current().absoluteFilePath("ignition.tavlen"));
  ASSERT_EQ(window->project->outData.size(), 3);
  EXPECT_EQ(results->table->columns.size(), 3);
  EXPECT_EQ(selectAllAndCopy(), kSolveTable);
  EXPECT_TRUE(plotsOwnData(window->graph));
  EXPECT_TRUE(historiesOwnData());
}

}  // namespace
