// The graph pages of the main window: after a restart (a new window reading the settings the
// last one left) both panes of a graph page have room and the divider shows; a flame's results
// open on the temperature over the coordinate. Pictures land in "pictures" beside the test
// program.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QScreen>
#include <QCheckBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QSlider>
#include <QSettings>
#include <QTest>

#include "app/mainwindow.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "graphs/ctrlgraph2d.h"
#include "graphs/ctrlgraph2dr.h"
#include "graphs/graphsplitter.h"
#include "model/settingsfile.h"
#include "widgets/listdelegate.h"
#include "widgets/floatinput.h"
#include "widgets/selector.h"
#include "widgets/timetoolbar.h"

namespace {

using appsupport::Answerer;

// A splitter state as QSplitter::saveState() writes it, with the given pane sizes.
QByteArray splitterState(const QList<int>& sizes) {
  QByteArray state;
  QDataStream out(&state, QIODevice::WriteOnly);
  out << qint32(0xff) << qint32(0) << sizes << true << qint32(-1) << true << qint32(Qt::Vertical)
      << false;
  return state;
}

class GraphPages : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(STANDIN_PATH, STANDIN_PATH);
    QFile::remove(settingsFile());
    qputenv("STANDIN_TAVINP.X", "silent");
    qputenv("STANDIN_TAVRUN.X", "flame");
  }
  void TearDown() override {
    closeWindow();
    qunsetenv("STANDIN_TAVINP.X");
    qunsetenv("STANDIN_TAVRUN.X");
    InTempDir::TearDown();
  }
  // A new window, as at a start of the application.
  void openWindow() {
    MessageCapture quiet;
    window = new MainWindow;
    window->show();
    window->resize(1000, 720);
    QApplication::processEvents();
  }
  // Closed as a user closes it (unsaved work discarded): the window keeps its settings.
  void closeWindow() {
    if (!window) return;
    {
      Answerer answers;
      answers.buttonAnswers << "Discard";
      window->close();
    }
    delete window;
    window = nullptr;
  }
  void showPage(int page) {
    window->selector->setCurrentIndex(page);
    QApplication::processEvents();
  }
  void newFromScheme() {
    auto* row = qobject_cast<ListDelegateEditor*>(
        window->starter->schemeList->itemWidget(window->starter->schemeList->item(0)));
    ASSERT_NE(row, nullptr);
    MessageCapture quiet;
    row->click();
  }
  // Both panes of the page have room, the plot the larger share, and the divider is a band.
  void expectUsable(GraphSplitter* split, const char* when) {
    const QList<int> sizes = split->sizes();
    ASSERT_EQ(sizes.size(), 2) << when;
    EXPECT_GE(sizes[0], GraphSplitter::kMinPlot) << when;
    EXPECT_GE(sizes[1], GraphSplitter::kMinPanel) << when;
    EXPECT_GT(sizes[0], sizes[1]) << when;
    EXPECT_EQ(split->handleWidth(), GraphSplitter::kHandleWidth) << when;
    EXPECT_FALSE(split->childrenCollapsible()) << when;
    EXPECT_TRUE(split->handle(1)->isVisible()) << when;
  }

  MainWindow* window = nullptr;
};

TEST_F(GraphPages, ARestartLeavesThePlotOverTimeItsRoom) {
  // A session that never showed the page, then a restart.
  openWindow();
  closeWindow();
  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    ASSERT_TRUE(store.contains("MainWindow/GraphRSplitter"));
  }
  openWindow();
  showPage(MainWindow::GraphRPage);
  expectUsable(window->graphRSplitter, "after a session that never showed the page");
  EXPECT_GE(window->graphR->height(), GraphSplitter::kMinPlot);
  apppictures::save(window, "restart_graph_r.png");

  // The divider moved by the user comes back where it was left.
  window->graphRSplitter->setSizes({300, 320});
  QApplication::processEvents();
  const QList<int> left = window->graphRSplitter->sizes();
  closeWindow();
  openWindow();
  showPage(MainWindow::GraphRPage);
  EXPECT_EQ(window->graphRSplitter->sizes(), left);

  // A pane cannot be pushed to nothing.
  window->graphRSplitter->setSizes({0, 620});
  QApplication::processEvents();
  EXPECT_GE(window->graphRSplitter->sizes().at(0), GraphSplitter::kMinPlot);
  closeWindow();

  // A stored split with a pane of no size (as a state written before the page was ever laid
  // out) gives way to the default split, on both graph pages.
  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    store.setValue("MainWindow/GraphRSplitter", splitterState({0, 560}));
    store.setValue("MainWindow/GraphSplitter", splitterState({560, 0}));
  }
  openWindow();
  for (int page : {MainWindow::GraphRPage, MainWindow::GraphTimePage}) {
    showPage(page);
    const bool overTime = page == MainWindow::GraphRPage;
    GraphSplitter* split = overTime ? window->graphRSplitter : window->graphSplitter;
    expectUsable(split, overTime ? "Graph R from a zero state" : "Graph Time from a zero state");
    const QList<int> sizes = split->sizes();
    EXPECT_NEAR(static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]), GraphSplitter::kPlotShare, 0.02);
  }
  apppictures::save(window, "restart_graph_time.png");
}

// The window comes back wholly on the screen, also from a place that is off it now (a larger
// screen, another screen), and maximised when it was left maximised.
TEST_F(GraphPages, TheWindowComesBackOnTheScreenAndMaximisedAsLeft) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    store.setValue("MainWindow/Normal", QRect(area.right() - 100, area.bottom() - 50, area.width() / 2, area.height() / 2));
  }
  {
    MessageCapture quiet;
    window = new MainWindow;
  }
  EXPECT_TRUE(area.contains(window->geometry())) << window->geometry().x() << "," << window->geometry().y();
  EXPECT_EQ(window->size(), QSize(area.width() / 2, area.height() / 2));
  window->show();
  window->setWindowState(Qt::WindowMaximized);
  QApplication::processEvents();
  closeWindow();
  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(store.value("MainWindow/Maximized").toBool());
  }
  {
    MessageCapture quiet;
    window = new MainWindow;
  }
  window->show();
  QApplication::processEvents();
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(GraphPages, AFlameRunOpensOnTheTemperatureOverTheCoordinate) {
  openWindow();
  newFromScheme();
  Answerer answers;
  appsupport::Outcomes outcomes(window);
  window->runBtn->click();
  ASSERT_TRUE(outcomes.wait(1));
  EXPECT_TRUE(outcomes.succeeded(0)) << outcomes.texts.join('|').toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, appsupport::kWaitMs));
  showPage(MainWindow::GraphTimePage);
  ASSERT_EQ(window->graph->pairs.size(), 1);
  // The last output is shown first, and the slider says so.
  auto* overR = qobject_cast<CtrlGraph2d*>(window->graphSplitter->widget(1));
  ASSERT_NE(overR, nullptr);
  const int last = window->project->outData.first().steps.size() - 1;
  EXPECT_EQ(last, 9);
  EXPECT_EQ(overR->timeStep, last);
  EXPECT_EQ(overR->timeBar->slider->value(), last);
  EXPECT_EQ(window->graph->info, "t = 0.01 s");
  EXPECT_EQ(overR->timeBar->showLastBox->text().remove('&'), "Show last step");
  EXPECT_EQ(window->graph->xTitle, "r(m)");
  EXPECT_EQ(window->graph->yTitle, "T(K)");
  EXPECT_TRUE(window->graph->showLegend);
  EXPECT_EQ(window->graph->pairs.first().title, "T(K)");
  apppictures::save(window, "window_first_graph.png");
  // The page over time opens on the temperature over the time.
  showPage(MainWindow::GraphRPage);
  ASSERT_EQ(window->graphR->pairs.size(), 1);
  EXPECT_EQ(window->graphR->xTitle, "Time (s)");
  EXPECT_EQ(window->graphR->yTitle, "T(K)");
  EXPECT_TRUE(window->graphR->showLegend);
  // It opens inside the flame: the last output's front stands at 5.9 mm.
  auto* overT = qobject_cast<CtrlGraph2dr*>(window->graphRSplitter->widget(1));
  ASSERT_NE(overT, nullptr);
  EXPECT_NEAR(overT->position, 0.0059, 0.0004);
  EXPECT_DOUBLE_EQ(overT->rInput->value, overT->position);
  apppictures::save(window, "window_first_graph_r.png");
  apppictures::saveScaled(window, "window_first_graph_r@2x.png");
  showPage(MainWindow::GraphTimePage);
  apppictures::saveScaled(window, "window_first_graph@2x.png");
  // A position the user chose stays while the project is open; another project follows its flame.
  overT->rInput->setValue(0.01);
  EXPECT_NEAR(overT->position, 0.01, 1e-6);
  emit window->project->outDataUpdated();
  EXPECT_NEAR(overT->position, 0.01, 1e-6);
}

}  // namespace
