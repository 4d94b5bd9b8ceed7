// Pictures of the panels as a user sees them, rendered from a flame-like run into the folder
// "pictures" beside the test program: the graph over position with its rows and time-step
// toolbar, the graph over time at one position, their image exports and the result table page.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

#include "graphs/ctrlgraph2d.h"
#include "graphs/ctrlgraph2dr.h"
#include "graphs/graph2d.h"
#include "graphs/results.h"
#include "graphsupport.h"
#include "widgets/floatinput.h"
#include "widgets/griderrorview.h"
#include "widgets/timetoolbar.h"

namespace {

int column(Project* p, const QString& name) {
  for (int i = 0; i < p->outData.size(); ++i)
    if (p->outData.at(i).name == name) return i;
  return -1;
}

struct RowSpec {
  const char* title;
  const char* x;
  const char* y;
  float scaleY;
  int penStyle;
  int width;
};

// Rows added through the panel's command and edited through its table, as a user would.
template <class Panel>
void addRows(Panel& panel, Project* project, const std::vector<RowSpec>& rows) {
  for (const RowSpec& spec : rows) {
    panel.actAddGraph->trigger();
    const int r = panel.model->rowCount() - 1;
    QStandardItemModel* m = panel.model;
    m->setData(m->index(r, 1), column(project, spec.x), Qt::EditRole);
    m->setData(m->index(r, 2), column(project, spec.y), Qt::EditRole);
    m->setData(m->index(r, 3), spec.width, Qt::EditRole);
    m->setData(m->index(r, 4), spec.penStyle, Qt::EditRole);
    m->setData(m->index(r, 6), static_cast<double>(spec.scaleY), Qt::EditRole);
    m->item(r, 0)->setText(QString::fromLatin1(spec.title));
    m->item(r, 0)->setCheckState(Qt::Checked);
  }
}

// The plot above its panel, as on the graph pages of the main window, shown at a window's size.
template <class Panel>
struct GraphPage {
  explicit GraphPage(Project* project) : window(std::make_unique<QWidget>()) {
    auto* split = new QSplitter(Qt::Vertical, window.get());
    graph = new Graph2d(split);
    auto* box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(split);
    panel = new Panel(project, graph, split);
    split->setSizes({420, 230});
    window->resize(1000, 650);
    window->show();
  }

  std::unique_ptr<QWidget> window;
  Graph2d* graph = nullptr;
  Panel* panel = nullptr;
};

void save(QWidget* w, const char* name) {
  QApplication::processEvents();  // the layouts follow the new texts, as between two user steps
  const QString file = QDir(pictureDir()).filePath(QString::fromLatin1(name));
  EXPECT_TRUE(w->grab().save(file)) << name;
}

void exportImage(Graph2d* graph, const char* name) {
  const QString file = QDir(pictureDir()).filePath(QString::fromLatin1(name));
  EXPECT_EQ(graphrows::saveImage(graph, file), graphrows::ImageSave::Saved) << name;
}

}  // namespace

class Pictures : public FlameProject {};

TEST_F(Pictures, GraphOverPosition) {
  GraphPage<CtrlGraph2d> page(project);
  auto* panel = page.panel;
  Graph2d* graph = page.graph;
  flameRun(6);
  addRows(*panel, project,
          {{"Temperature, K", "r(m)", "T(K)", 1.0f, 1, 2},
           {"H2O x 5000", "r(m)", "H2O", 5000.0f, 1, 2},
           {"O2 x 5000", "r(m)", "O2", 5000.0f, 2, 2},
           {"OH x 50000", "r(m)", "OH", 50000.0f, 1, 1}});
  panel->actLegend->setChecked(true);
  panel->timeBar->slider->setValue(3);
  ASSERT_EQ(panel->timeStep, 3);
  ASSERT_EQ(graph->pairs.size(), 4);
  save(page.window.get(), "graph_over_position.png");
  exportImage(graph, "graph_over_position_export.png");
  // A stored profile shown instead of a step.
  ASSERT_EQ(project->addProfile("flame at 1 ms", 1), 0);
  panel->timeBar->profileActions.first()->trigger();
  save(page.window.get(), "graph_over_position_profile.png");
}

// Another run's profiles compared in the same graph: each row again, dashed, from that run's
// result table at its output nearest to the time shown; a file without a table changes nothing.
TEST_F(Pictures, GraphComparedWithAnotherRun) {
  GraphPage<CtrlGraph2d> page(project);
  auto* panel = page.panel;
  Graph2d* graph = page.graph;
  flameRun(6);
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->save("other.tavlen"));
  }
  addRows(*panel, project,
          {{"Temperature, K", "r(m)", "T(K)", 1.0f, 1, 2}, {"H2O x 5000", "r(m)", "H2O", 5000.0f, 1, 2}});
  panel->actLegend->setChecked(true);
  panel->timeBar->slider->setValue(3);
  ASSERT_EQ(graph->pairs.size(), 2);
  {
    MessageCapture quiet;
    EXPECT_FALSE(panel->compareWith("missing.tavlen"));
  }
  EXPECT_EQ(graph->pairs.size(), 2);
  ASSERT_TRUE(panel->compareWith("other.tavlen"));
  ASSERT_EQ(graph->pairs.size(), 4);
  for (int k : {2, 3}) {
    EXPECT_EQ(graph->pairs[k].pen.style(), Qt::DashLine);
    EXPECT_EQ(graph->pairs[k].y.size(), graph->pairs[k - 2].y.size());
    EXPECT_TRUE(graph->pairs[k].title.contains("other.tavlen")) << graph->pairs[k].title.toStdString();
  }
  EXPECT_EQ(graph->pairs[2].y.toVector(), graph->pairs[0].y.toVector()) << "the same run at the same time";
  save(page.window.get(), "graph_compared.png");
  panel->clearComparison();
  EXPECT_EQ(graph->pairs.size(), 2);
}

TEST_F(Pictures, GraphOverTime) {
  GraphPage<CtrlGraph2dr> page(project);
  auto* panel = page.panel;
  Graph2d* graph = page.graph;
  flameRun(12);
  addRows(*panel, project,
          {{"Temperature, K", "Time (s)", "T(K)", 1.0f, 1, 2},
           {"H2 x 20000", "Time (s)", "H2", 20000.0f, 1, 2},
           {"H2O x 5000", "Time (s)", "H2O", 5000.0f, 3, 2}});
  panel->actLegend->setChecked(true);
  panel->rInput->setValue(0.012);
  ASSERT_EQ(graph->pairs.size(), 3);
  save(page.window.get(), "graph_over_time.png");
  exportImage(graph, "graph_over_time_export.png");
}

TEST_F(Pictures, ResultTablePage) {
  Results page(project, nullptr);
  page.resize(900, 420);
  page.show();
  flameRun(6, 21);
  emit page.toolBar->valueChanged(2);
  page.toolBar->slider->setValue(2);
  save(&page, "results_page.png");
}

// The grid error of a steady run below the table: a counterflow's four results with an asked
// accuracy not met, and a free flame without estimate.
TEST_F(Pictures, ResultTablePageWithGridError) {
  Results page(project, nullptr);
  page.resize(900, 520);
  page.show();
  ASSERT_TRUE(writeAll("fort.88",
                       "GRID ERROR OF THE STEADY RESULT\n"
                       "run       counterflow\n"
                       "points    81\n"
                       "coarse    41\n"
                       "order     2.00\n"
                       "estimate  yes\n"
                       "asked     1.000E-03\n"
                       "met       no\n"
                       "rounds    3\n"
                       "quantity  x_stag  mm  7.41250000E+00  2.10E-03  7.41040000E+00  1.05E-04\n"
                       "quantity  x_Tmax  mm  8.02500000E+00  -1.35E-02  8.03850000E+00  6.75E-04\n"
                       "quantity  T_max  K  1.98712000E+03  3.42E+00  1.98370000E+03  1.72E-03\n"
                       "quantity  a  1/s  2.01530000E+02  -8.10E-01  2.02340000E+02  4.00E-03\n"));
  flameRun(6, 21);
  ASSERT_FALSE(page.gridError->isHidden());
  save(&page, "results_page_grid_error.png");
  ASSERT_TRUE(writeAll("fort.88",
                       "GRID ERROR OF THE STEADY RESULT\n"
                       "run       free-flame\n"
                       "points    31\n"
                       "coarse    0\n"
                       "estimate  no\n"
                       "reason    the grid of 31 points has no coarser grid of half its points that resolves the flame\n"
                       "asked     none\n"
                       "met       -\n"));
  flameRun(6, 21);
  save(&page, "results_page_no_estimate.png");
  QFile::remove("fort.88");
}
