// The graph panels: hues of new rows, rows that cannot be switched on, what the plot is handed
// for a step, a profile or a position, the rows' trip through a saved project, the column
// widths and the two exports.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>

#include "graphs/ctrlgraph2d.h"
#include "graphs/ctrlgraph2dr.h"
#include "graphs/graph2d.h"
#include "graphsupport.h"
#include "model/settingsfile.h"
#include "widgets/delegates.h"
#include "widgets/floatinput.h"
#include "widgets/timetoolbar.h"

namespace {

int column(Project* p, const QString& name) {
  for (int i = 0; i < p->outData.size(); ++i)
    if (p->outData.at(i).name == name) return i;
  return -1;
}

// Sets the fields of row r through the model and switches it on, as a user would.
template <class Panel>
void chooseAndEnable(Panel& panel, int r, int x, int y) {
  panel.model->setData(panel.model->index(r, 1), x, Qt::EditRole);
  panel.model->setData(panel.model->index(r, 2), y, Qt::EditRole);
  panel.model->item(r, 0)->setCheckState(Qt::Checked);
}

QStringList texts(const QVector<ComboDelegateData>& items) {
  QStringList t;
  for (const ComboDelegateData& d : items) t << d.text;
  return t;
}

}  // namespace

class GraphPanel : public FlameProject {
 protected:
  Graph2d graph;
  Graph2d graphR;
};

TEST_F(GraphPanel, HuesOfNewRows) {
  CtrlGraph2d panel(project, &graph, nullptr);
  const int expected[] = {0, 124, 186, 248, 310, 12, 74, 136, 198, 260, 322, 24};
  for (int h : expected) {
    panel.addPair();
    const QColor c = panel.sets.last().color;
    EXPECT_EQ(c.hue(), h);
    EXPECT_EQ(c.saturation(), 255);
    EXPECT_EQ(c.value(), 255);
    EXPECT_EQ(c.alpha(), 255);
  }
  EXPECT_EQ(panel.model->rowCount(), 12);
  // With rows 0, 124 and 186 left after removing the first: 62 * 2 = 124 and 186 are taken.
  CtrlGraph2dr twin(project, &graphR, nullptr);
  for (int i = 0; i < 3; ++i) twin.addPair();
  twin.table->setCurrentIndex(twin.model->index(0, 0));
  twin.removePair();
  twin.addPair();
  EXPECT_EQ(twin.sets.last().color.hue(), 248);

  const struct {
    int a, b, d;
  } distances[] = {{0, 350, 10}, {370, 5, 5}, {-1, 10, 11}, {180, 0, 180}, {359, 0, 1}, {720, 60, 60}};
  for (const auto& c : distances) EXPECT_EQ(CtrlGraph2d::dHue(c.a, c.b), c.d) << c.a << " " << c.b;
}

TEST_F(GraphPanel, ANewRowCannotBeSwitchedOnWithoutFields) {
  CtrlGraph2d panel(project, &graph, nullptr);
  flameRun(3);
  panel.addPair();
  const CG2Set& row = panel.sets.at(0);
  EXPECT_EQ(row.title, "New Graph");
  EXPECT_FALSE(row.enabled);
  EXPECT_EQ(panel.model->item(0, 3)->textAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  panel.model->item(0, 0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(panel.sets.at(0).enabled);
  EXPECT_EQ(panel.model->item(0, 0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(graph.pairs.isEmpty());
  // With both fields chosen it draws.
  chooseAndEnable(panel, 0, column(project, "r(m)"), column(project, "T(K)"));
  EXPECT_TRUE(panel.sets.at(0).enabled);
  EXPECT_EQ(graph.pairs.size(), 1);
  // Edits of the other cells reach the row.
  panel.model->item(0, 0)->setText("Temperature");
  panel.model->setData(panel.model->index(0, 3), 3, Qt::EditRole);
  panel.model->setData(panel.model->index(0, 4), 2, Qt::EditRole);
  panel.model->setData(panel.model->index(0, 6), 0.5, Qt::EditRole);
  panel.model->setData(panel.model->index(0, 7), QColor(1, 2, 3), Qt::EditRole);
  const CG2Set& edited = panel.sets.at(0);
  EXPECT_EQ(edited.title, "Temperature");
  EXPECT_EQ(edited.width, 3);
  EXPECT_EQ(edited.penStyle, 2);
  EXPECT_EQ(edited.scaleY, 0.5f);
  EXPECT_EQ(edited.color, QColor(1, 2, 3));
  ASSERT_EQ(graph.pairs.size(), 1);
  EXPECT_EQ(graph.pairs[0].pen.width(), 3);
  EXPECT_EQ(graph.pairs[0].pen.style(), Qt::DashLine);
  EXPECT_EQ(graph.pairs[0].pen.capStyle(), Qt::RoundCap);
  EXPECT_EQ(graph.pairs[0].title, "Temperature");
}

TEST_F(GraphPanel, StepsProfilesAndFields) {
  CtrlGraph2d panel(project, &graph, nullptr);
  flameRun(5);
  const int r = column(project, "r(m)");
  const int t = column(project, "T(K)");
  // The time column is never offered.
  EXPECT_EQ(texts(panel.xDelegate->items), QStringList({"r(m)", "T(K)", "H2", "O2", "H2O", "OH"}));
  EXPECT_EQ(panel.yDelegate->placeholder, "<select a field>");
  EXPECT_EQ(texts(panel.widthDelegate->items), QStringList({"1 px", "2 px", "3 px", "4 px", "5 px"}));
  EXPECT_EQ(texts(panel.lineDelegate->items),
            QStringList({"Solid", "Dash", "Dot", "Dash-Dot", "Dash-Dot-Dot"}));
  panel.addPair();
  chooseAndEnable(panel, 0, r, t);
  graph.setShowLegend(true);

  // A step beyond the last shows the last.
  emit panel.timeBar->valueChanged(7);
  EXPECT_EQ(panel.timeStep, 4);
  ASSERT_EQ(graph.pairs.size(), 1);
  EXPECT_EQ(graph.pairs[0].x, project->outData.at(r).steps.at(4));
  EXPECT_EQ(graph.pairs[0].y, project->outData.at(t).steps.at(4));
  EXPECT_EQ(graph.info, "t = 0.0025 s");

  // A profile: the same column indices pick its fields by position.
  ASSERT_EQ(project->addProfile("front", 2), 0);
  emit panel.timeBar->profileSelected(0);
  EXPECT_EQ(panel.profileIndex, 0);
  ASSERT_EQ(graph.pairs.size(), 1);
  EXPECT_EQ(graph.pairs[0].y, project->getProfile(0)->fields.at(t).values);
  EXPECT_EQ(graph.info, "front");
  panel.model->setData(panel.model->index(0, 2), 9, Qt::EditRole);  // beyond the profile's fields
  EXPECT_TRUE(graph.pairs.isEmpty());
  panel.model->setData(panel.model->index(0, 2), t, Qt::EditRole);
  panel.profileSelected(3);  // no such profile: nothing changes
  EXPECT_EQ(panel.profileIndex, 0);

  // A removed profile returns the panel to its step, with nothing pointing into the profile.
  project->removeProfile(0);
  EXPECT_EQ(panel.profileIndex, -1);
  ASSERT_EQ(graph.pairs.size(), 1);
  EXPECT_EQ(graph.pairs[0].x, project->outData.at(r).steps.at(panel.timeStep));
  graph.resize(400, 300);
  graph.grab();

  // Fields follow the data: fewer columns rebuild the list, more append to it.
  panel.fields[0].name = "kept";
  project->outData.append(OutData());
  project->outData.last().name = "extra";
  panel.updateData();
  EXPECT_EQ(panel.fields.size(), 8);
  EXPECT_EQ(panel.fields.at(0).name, "kept");
  EXPECT_EQ(panel.fields.at(7).index, 7);
  project->outData.resize(3);
  panel.updateData();
  EXPECT_EQ(panel.fields.size(), 3);
  EXPECT_EQ(panel.fields.at(0).name, "Time (s)");

  // Clearing the project while a profile is shown leaves the plot nothing of it to draw.
  flameRun(5);
  ASSERT_EQ(project->addProfile("again", 3), 0);
  emit panel.timeBar->profileSelected(0);
  ASSERT_EQ(graph.pairs.size(), 1);
  project->clear();
  EXPECT_TRUE(graph.pairs.isEmpty());
  graph.grab();
}

TEST_F(GraphPanel, GridAndLegendSwitches) {
  CtrlGraph2d panel(project, &graph, nullptr);
  EXPECT_TRUE(panel.actGrid->isChecked());
  EXPECT_EQ(panel.actGrid->text(), "Grid off");
  EXPECT_TRUE(graph.showGrid);
  panel.actGrid->setChecked(false);
  EXPECT_EQ(panel.actGrid->text(), "Grid on");
  EXPECT_FALSE(graph.showGrid);
  panel.actLegend->setChecked(true);
  EXPECT_EQ(panel.actLegend->text(), "Hide Legend");
  EXPECT_TRUE(graph.showLegend);
  EXPECT_EQ(panel.actExport->menu()->actions().size(), 2);
  EXPECT_EQ(panel.actExport->shortcut(), QKeySequence("Alt+S"));
  // Adding and removing rows through the commands.
  panel.actAddGraph->trigger();
  panel.actAddGraph->trigger();
  panel.table->setCurrentIndex(panel.model->index(1, 0));
  panel.actRemoveGraph->trigger();
  EXPECT_EQ(panel.sets.size(), 1);
  EXPECT_EQ(panel.model->rowCount(), 1);
}

TEST_F(GraphPanel, RowsSurviveSavingAndLoadingTheProject) {
  flameRun(4);
  CtrlGraph2d panel(project, &graph, nullptr);
  CtrlGraph2dr twin(project, &graphR, nullptr);
  for (int i = 0; i < 3; ++i) {
    panel.addPair();
    twin.addPair();
  }
  auto shape = [](CG2Set& s, int i) {
    s.title = QString("row %1").arg(i);
    s.idxX = 1;
    s.idxY = 2 + i;
    s.scaleX = 1.5f * (i + 1);
    s.scaleY = 0.25f;
    s.enabled = i != 1;
    s.penStyle = 1 + i;
    s.width = 2 + i;
    s.color = QColor(10 * i, 100, 200, 7);  // the alpha is not kept
  };
  for (int i = 0; i < 3; ++i) {
    shape(panel.sets[i], i);
    shape(twin.sets[i], i);
  }
  twin.sets[2].idxX = 0;  // the time column, over time
  panel.actGrid->setChecked(false);
  panel.actLegend->setChecked(true);
  twin.actLegend->setChecked(true);
  MessageCapture quiet;
  ASSERT_TRUE(project->save("flame.tavlen"));

  // Changed after saving, then the saved project is loaded.
  panel.sets.clear();
  twin.sets.clear();
  panel.actGrid->setChecked(true);
  panel.timeStep = 3;
  panel.timeBar->slider->setValue(3);
  ASSERT_TRUE(project->load("flame.tavlen"));
  ASSERT_EQ(panel.sets.size(), 3);
  ASSERT_EQ(twin.sets.size(), 3);
  for (int i = 0; i < 3; ++i) {
    for (const CG2Set* s : {static_cast<const CG2Set*>(&panel.sets[i]),
                            static_cast<const CG2Set*>(&twin.sets[i])}) {
      EXPECT_EQ(s->title, QString("row %1").arg(i));
      EXPECT_EQ(s->idxY, 2 + i);
      EXPECT_EQ(s->scaleX, 1.5f * (i + 1));
      EXPECT_EQ(s->scaleY, 0.25f);
      EXPECT_EQ(s->enabled, i != 1);
      EXPECT_EQ(s->penStyle, 1 + i);
      EXPECT_EQ(s->width, 2 + i);
      EXPECT_EQ(s->color, QColor(10 * i, 100, 200, 255));
    }
    EXPECT_EQ(panel.model->item(i, 0)->text(), QString("row %1").arg(i));
  }
  EXPECT_EQ(twin.sets[2].idxX, 0);
  EXPECT_FALSE(panel.actGrid->isChecked());
  EXPECT_FALSE(graph.showGrid);
  EXPECT_TRUE(panel.actLegend->isChecked());
  EXPECT_TRUE(twin.actLegend->isChecked());
  EXPECT_TRUE(twin.actGrid->isChecked());
  // The loaded project opens on its last output.
  EXPECT_EQ(panel.timeStep, 3);
  EXPECT_EQ(panel.timeBar->slider->value(), 3) << "the toolbar shows the step that is drawn";
  // The loaded results are drawn: two rows are on in each panel.
  EXPECT_EQ(graph.pairs.size(), 2);
  EXPECT_EQ(graphR.pairs.size(), 2);
  EXPECT_EQ(graphR.pairs[1].x.size(), 4);  // one value per output step
  graph.resize(400, 300);
  graphR.resize(400, 300);
  graph.grab();
  graphR.grab();

  // Saving fewer rows writes the smaller count; the stale keys stay and are not read.
  panel.table->setCurrentIndex(panel.model->index(0, 0));
  panel.removePair();
  ASSERT_TRUE(project->save(""));
  EXPECT_EQ(project->getSetting("CtrlGraph/count").toInt(), 2);
  EXPECT_EQ(project->getSetting("CtrlGraph/name2").toString(), "row 2");
  ASSERT_TRUE(project->load("flame.tavlen"));
  EXPECT_EQ(panel.sets.size(), 2);
  EXPECT_EQ(panel.sets[0].title, "row 1");

  // A project without any keys loads no rows and leaves the switches.
  project->clear();
  EXPECT_TRUE(panel.sets.isEmpty());
  EXPECT_TRUE(graph.pairs.isEmpty());
  EXPECT_TRUE(graphR.pairs.isEmpty());  // the panel over time keeps no series on its old rows
  EXPECT_FALSE(panel.actGrid->isChecked());
  graph.grab();
  graphR.grab();
}

TEST_F(GraphPanel, OverTimeInterpolatesBetweenGridPoints) {
  // Three outputs over the grid 0, 0.001, 0.002 m.
  smallRun({{1e-3, 0.0, 300}, {1e-3, 0.001, 400}, {1e-3, 0.002, 500},
            {2e-3, 0.0, 400}, {2e-3, 0.001, 600}, {2e-3, 0.002, 800},
            {3e-3, 0.0, 1000}, {3e-3, 0.001, 1000}, {3e-3, 0.002, 1000}});
  CtrlGraph2dr panel(project, &graphR, nullptr);
  QVector<float> out;
  const struct {
    double r;
    QVector<float> values;
  } cases[] = {
      {0.0005, {350, 500, 1000}},   // a quarter between 300 and 500 by hand: 300 + 0.5 * 100
      {0.0015, {450, 700, 1000}},
      {0.001, {400, 600, 1000}},    // on a grid point inside the domain
      {-1.0, {300, 400, 1000}},     // before the first point: the first value
      {0.003, {500, 800, 1000}},    // beyond the last: the last value
  };
  for (const auto& c : cases) {
    panel.getDataFor(2, c.r, out);
    ASSERT_EQ(out.size(), 3) << c.r;
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(out[s], c.values[s], 1e-3) << c.r << " step " << s;
  }
  panel.getDataFor(0, 0.0015, out);  // the time column itself
  EXPECT_NEAR(out[2], 3e-3, 1e-9);
  panel.getDataFor(7, 0.0015, out);
  EXPECT_TRUE(out.isEmpty());

  // The X and Y lists offer the time column but not the coordinate.
  panel.updateData();
  EXPECT_EQ(texts(panel.xDelegate->items), QStringList({"Time (s)", "T(K)"}));

  // A row of T over time at r = 0.0005 m hands the plot the interpolated histories.
  panel.addPair();
  chooseAndEnable(panel, 0, 0, 2);
  panel.rInput->setValue(0.0005);  // snapped to the input's step of 0.02 m / 1000
  EXPECT_NEAR(panel.position, 0.0005, 1e-10);
  ASSERT_EQ(graphR.pairs.size(), 1);
  EXPECT_EQ(graphR.pairs[0].y, &panel.sets[0].dataY);
  EXPECT_NEAR(panel.sets[0].dataY[0], 350, 1e-3);
  EXPECT_EQ(graphR.info, "r = 0.0005 m");

  // A step without grid points contributes 0.
  for (OutData& c : project->outData) c.addStep();
  panel.getDataFor(2, 0.0005, out);
  ASSERT_EQ(out.size(), 4);
  EXPECT_EQ(out[3], 0.0f);
}

TEST_F(GraphPanel, OverTimeClampsThePositionToTheOuterRadius) {
  flameRun(3);
  CtrlGraph2dr panel(project, &graphR, nullptr);
  EXPECT_EQ(panel.rInput->maxLabel->text(), "0.02 m");
  panel.updateData();
  panel.addPair();
  chooseAndEnable(panel, 0, 0, column(project, "T(K)"));
  panel.sliderChanged(0.015);
  EXPECT_DOUBLE_EQ(panel.position, 0.015);
  EXPECT_EQ(panel.sets[0].dataY.size(), 3);
  panel.sliderChanged(5.0);
  EXPECT_FLOAT_EQ(static_cast<float>(panel.position), 0.02f);
  panel.sliderChanged(0.015);
  project->nodes.first()->children.first()->value = "1.0000e-02";
  panel.updateData();
  EXPECT_FLOAT_EQ(static_cast<float>(panel.position), 0.01f);
  EXPECT_EQ(graphR.info, "r = 0.01 m");
  EXPECT_EQ(panel.rInput->maxLabel->text(), "0.01 m");
  // Many new rows move the rows in memory; the plot's series follow them.
  for (int i = 0; i < 40; ++i) panel.addPair();
  ASSERT_EQ(graphR.pairs.size(), 1);
  EXPECT_EQ(graphR.pairs[0].y, &panel.sets[0].dataY);
  graphR.resize(400, 300);
  graphR.grab();
}

TEST_F(GraphPanel, ColumnWidthsInTheSettingsFile) {
  const QString ini = settingsFile();
  ASSERT_FALSE(QFile::exists(ini)) << "each test starts with a settings file of its own";
  {
    CtrlGraph2d panel(project, &graph, nullptr);
    CtrlGraph2dr twin(project, &graphR, nullptr);
    const int widths[] = {200, 110, 110, 70, 100, 70, 70, 70};
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(panel.table->columnWidth(c), widths[c]) << c;
      EXPECT_EQ(twin.table->columnWidth(c), widths[c]) << c;
    }
    panel.table->setColumnWidth(0, 150);
    twin.table->setColumnWidth(7, 55);
  }
  {
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_EQ(s.value("CtrlGraph/ColWdh0").toInt(), 150);
    EXPECT_EQ(s.value("CtrlGraph/ColWdh7").toInt(), 70);
    EXPECT_EQ(s.value("CtrlGraphR/ColWdh7").toInt(), 55);
  }
  {
    CtrlGraph2d again(project, &graph, nullptr);
    EXPECT_EQ(again.table->columnWidth(0), 150);
  }
}

TEST_F(GraphPanel, ImageExport) {
  CtrlGraph2d panel(project, &graph, nullptr);
  flameRun(3);
  graph.resize(300, 200);
  testanswers::Answerer answers;
  // Nothing drawn: no file and no message.
  answers.fileAnswers << QDir::current().filePath("none.png");
  panel.actExportGraph->trigger();
  EXPECT_FALSE(QFile::exists("none.png"));
  EXPECT_TRUE(answers.texts.isEmpty());
  ASSERT_EQ(answers.requests.size(), 1u);
  EXPECT_EQ(answers.requests.front().kind, filedialogs::Kind::Save);

  panel.addPair();
  chooseAndEnable(panel, 0, 1, 2);
  const QString jpg = QDir::current().filePath("plot.jpg");
  answers.fileAnswers << jpg;
  {
    MessageCapture log;
    panel.actExportGraph->trigger();
    EXPECT_TRUE(log.debugs().contains("Graph saved to " + jpg)) << log.debugs().join('\n').toStdString();
  }
  EXPECT_TRUE(answers.texts.isEmpty()) << "said in the status bar, no box";
  const QImage img(jpg);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(800, 450));
  EXPECT_GT(qGray(img.pixel(799, 449)), 240);  // filled white, the last corner included
  EXPECT_GT(qGray(img.pixel(0, 0)), 240);

  // An unknown format, or a folder that is not there: the failure, and no file at all.
  for (const QString& bad : {QDir::current().filePath("plot.xyz"),
                             QDir::current().filePath("missing/plot.png")}) {
    answers.fileAnswers << bad;
    MessageCapture log;
    panel.actExportGraph->trigger();
    EXPECT_EQ(log.warnings(), QStringList({"Failed to save the graph to " + bad})) << qPrintable(bad);
    EXPECT_FALSE(QFile::exists(bad)) << qPrintable(bad);
  }
  EXPECT_EQ(QDir::current().entryList(QDir::Files).filter("plot"), QStringList({"plot.jpg"}));
  // A cancelled dialog does nothing.
  const int boxes = answers.texts.size();
  panel.actExportGraph->trigger();
  EXPECT_EQ(answers.texts.size(), boxes);
}

TEST_F(GraphPanel, TableExportOfTheShownStepOrProfile) {
  flameRun(5);
  CtrlGraph2d panel(project, &graph, nullptr);
  emit panel.timeBar->valueChanged(7);  // shows step 4
  testanswers::Answerer answers;
  const QString step = QDir::current().filePath("step.tsv");
  answers.fileAnswers << step;
  MessageCapture log;
  panel.actExport->trigger();
  EXPECT_TRUE(answers.texts.isEmpty()) << "said in the status bar, no box";
  EXPECT_TRUE(log.debugs().contains("Step #4 has been saved to " + step));
  EXPECT_TRUE(log.debugs().contains("Export DATA, timeStep 4 , profile index -1"));
  EXPECT_TRUE(QFile::exists(step));
  // The name proposed: the project's and the step shown.
  EXPECT_EQ(QFileInfo(answers.requests.back().start).fileName(), "Flame step 4.tsv");

  ASSERT_EQ(project->addProfile("front", 1), 0);
  emit panel.timeBar->profileSelected(0);
  const QString prof = QDir::current().filePath("profile.tsv");
  answers.fileAnswers << prof;
  panel.actExport->menu()->actions().first()->trigger();  // "Export Data"
  EXPECT_TRUE(log.debugs().contains("Profile front has been saved to " + prof));
  EXPECT_EQ(QFileInfo(answers.requests.back().start).fileName(), "Flame profile front.tsv");
  const QByteArray table = readAll(prof);
  EXPECT_TRUE(table.startsWith("Time (s)\tr(m)\tT(K)\t"));
  EXPECT_TRUE(table.contains(QByteArray::number(timeOf(1))));

  // A ".csv" name gets commas between the items; the next dialog starts in the last folder.
  const QString csv = QDir::current().filePath("profile.csv");
  answers.fileAnswers << csv;
  panel.actExport->menu()->actions().first()->trigger();
  EXPECT_TRUE(readAll(csv).startsWith("Time (s),r(m),T(K),")) << readAll(csv).left(80).constData();
  EXPECT_FALSE(readAll(csv).contains('\t'));
  EXPECT_EQ(answers.requests.back().start, QDir::current().filePath("Flame profile front.tsv"));
}
