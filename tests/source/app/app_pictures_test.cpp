// Pictures of every page after a finished hydrogen/air run made from the window: the real
// preprocessor and, for the solver, a stand-in that writes a flame's result table and profiles.
#include <gtest/gtest.h>

#include <QListWidget>

#include "app/runinputs.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "widgets/listdelegate.h"

namespace {

using appsupport::Answerer;
using appsupport::kWaitMs;

TEST(AppPictures, EveryPageAfterAFlameRun) {
  if (QString(TAVINP_PATH).isEmpty()) GTEST_SKIP() << "tavinp is not built in this tree";
  appsupport::placeSchemes();
  appsupport::linkPrograms(TAVINP_PATH, STANDIN_PATH);
  qputenv("STANDIN_TAVRUN.X", "flame");
  MainWindow* window = nullptr;
  {
    MessageCapture quiet;
    window = new MainWindow;
  }
  window->show();
  {
    MessageCapture quiet;
    auto* row = qobject_cast<ListDelegateEditor*>(
        window->starter->schemeList->itemWidget(window->starter->schemeList->item(0)));
    ASSERT_NE(row, nullptr);
    row->click();
  }
  Answerer answers;
  appsupport::Outcomes outcomes(window);
  window->runBtn->click();
  ASSERT_TRUE(outcomes.wait(1));
  EXPECT_TRUE(outcomes.succeeded(0)) << outcomes.texts.join('|').toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  EXPECT_TRUE(window->project->executors.at(0).output.contains("TAVINP")) << "the real preprocessor ran";
  // The end of the run as it is said: on the Terminal page and in the status bar.
  window->resize(1000, 720);
  window->selector->setCurrentIndex(MainWindow::TerminalPage);
  apppictures::save(window, "app_run_ended.png");
  apppictures::saveScaled(window, "app_run_ended@2x.png");
  // Saved and opened again, so that the home page lists a recent project.
  const QString file = QDir(QDir::tempPath()).filePath("flame-pictures.tavlen");
  answers.fileAnswers << file << file;
  window->starter->saveProject();
  window->starter->loadProject();
  apppictures::addFlameRows(window);
  apppictures::takePictures(window, "app");
  QFile::remove(file);
  // The platinum wall's Options page: the start coverages below the tree take the room they need.
  answers.buttonAnswers << "Discard";
  for (int i = 0; i < window->starter->schemeList->count(); ++i) {
    auto* row = qobject_cast<ListDelegateEditor*>(
        window->starter->schemeList->itemWidget(window->starter->schemeList->item(i)));
    if (row && row->data.toString() == "H2_PT_WALL") {
      MessageCapture quiet;
      row->click();
    }
  }
  ASSERT_EQ(window->project->name, "H2_PT_WALL");
  window->selector->setCurrentIndex(MainWindow::OptionsPage);
  apppictures::save(window, "app_options_pt_wall.png");
  EXPECT_GT(2 * window->settings->tree->height(), 3 * window->settings->inputs->height())
      << "the tree keeps most of the page: " << window->settings->tree->height() << " against "
      << window->settings->inputs->height();
  answers.buttonAnswers << "Discard";
  window->close();
  delete window;
  qunsetenv("STANDIN_TAVRUN.X");
}

}  // namespace
