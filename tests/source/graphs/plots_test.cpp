// Plots that explain themselves: axis titles from the result table's heading, a legend, a first
// graph of the temperature over the coordinate (and over the time), rows drawn as soon as their fields are
// chosen, and exports in PNG and SVG at a chosen size. Pictures land in "pictures" beside the
// test program.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QSvgRenderer>
#include <QTableView>
#include <QVBoxLayout>

#include "graphs/ctrlgraph2d.h"
#include "graphs/ctrlgraph2dr.h"
#include "graphs/graph2d.h"
#include "graphsupport.h"
#include "model/settingsfile.h"
#include "widgets/floatinput.h"
#include "widgets/timetoolbar.h"

namespace {

int column(Project* p, const QString& name) {
  for (int i = 0; i < p->outData.size(); ++i)
    if (p->outData.at(i).name == name) return i;
  return -1;
}

bool isInk(QRgb c) { return qGray(c) < 160; }

// Dark pixels inside the rectangle.
int inkIn(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.valid(x, y) && isInk(img.pixel(x, y))) ++n;
  return n;
}

// The plot above its panel in a window of its own, as on a graph page.
struct Page {
  QWidget window;
  QSplitter* split = nullptr;
  Graph2d* graph = nullptr;
  Page() {
    split = new QSplitter(Qt::Vertical);
    graph = new Graph2d(split);
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(split);
  }
  void show(QWidget* panel) {
    split->addWidget(panel);
    split->setSizes({440, 220});
    window.resize(1000, 660);
    window.show();
  }
};

void save(QWidget* w, const QString& name) {
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QDir(pictureDir()).filePath(name))) << name.toStdString();
}

// Answers the image export's own save dialog: the file and the size typed into its two fields.
// The dialogs' hook is taken away meanwhile, so that the dialog comes up.
void answerExport(QObject* ctx, const QString& file, QSize size, QString* text) {
  whenModal<QFileDialog>(ctx, [ctx, file, size, text](QFileDialog* d) {
    auto* w = d->findChild<QSpinBox*>(QStringLiteral("exportWidth"));
    auto* h = d->findChild<QSpinBox*>(QStringLiteral("exportHeight"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(h, nullptr);
    w->setValue(size.width());
    h->setValue(size.height());
    *text = d->selectedFiles().value(0);  // the name proposed
    d->selectFile(file);
    static_cast<QDialog*>(d)->accept();
  });
}

}  // namespace

class Plots : public FlameProject {
 protected:
  void SetUp() override {
    FlameProject::SetUp();
    QFile::remove(settingsFile());  // the export size starts at its default
  }
};

TEST_F(Plots, TheFirstGraphOfAFlameIsTheTemperatureOverTheCoordinate) {
  Page page;
  auto* panel = new CtrlGraph2d(project, page.graph, nullptr);
  panel->offerDefaults();
  page.show(panel);
  Graph2d graphR;
  CtrlGraph2dr twin(project, &graphR, nullptr);
  twin.offerDefaults();
  EXPECT_TRUE(panel->sets.isEmpty()) << "no results, no graph";
  EXPECT_TRUE(twin.sets.isEmpty());
  EXPECT_TRUE(panel->actLegend->isChecked());
  EXPECT_EQ(panel->actLegend->text(), "Hide Legend");

  flameRun(6);
  ASSERT_EQ(panel->sets.size(), 1);
  const CG2Set& row = panel->sets.first();
  EXPECT_EQ(row.idxX, column(project, "r(m)"));
  EXPECT_EQ(row.idxY, column(project, "T(K)"));
  EXPECT_TRUE(row.enabled);
  EXPECT_EQ(row.title, "T(K)");
  EXPECT_EQ(panel->model->item(0, 0)->checkState(), Qt::Checked);
  ASSERT_EQ(page.graph->pairs.size(), 1);
  EXPECT_EQ(page.graph->xTitle, "r(m)");
  EXPECT_EQ(page.graph->yTitle, "T(K)");
  EXPECT_TRUE(page.graph->showLegend);
  save(&page.window, "plots_first_graph.png");
  // Over time, the temperature over the time.
  ASSERT_EQ(twin.sets.size(), 1);
  EXPECT_EQ(twin.sets.first().idxX, column(project, "Time (s)"));
  EXPECT_EQ(twin.sets.first().idxY, column(project, "T(K)"));
  EXPECT_TRUE(twin.sets.first().enabled);
  ASSERT_EQ(graphR.pairs.size(), 1);
  EXPECT_EQ(graphR.xTitle, "Time (s)");
  EXPECT_EQ(graphR.yTitle, "T(K)");
  EXPECT_TRUE(graphR.showLegend);

  // Removed by the user, it does not come back with new data; a loaded project without rows
  // of its own gets it again.
  panel->table->setCurrentIndex(panel->model->index(0, 0));
  panel->removePair();
  flameRun(4);
  EXPECT_TRUE(panel->sets.isEmpty());
  MessageCapture quiet;
  ASSERT_TRUE(project->save("norows.tavlen"));
  ASSERT_TRUE(project->load("norows.tavlen"));
  ASSERT_EQ(panel->sets.size(), 1);
  // Rows of its own: no default beside them.
  panel->sets[0].title = "kept";
  ASSERT_TRUE(project->save("rows.tavlen"));
  ASSERT_TRUE(project->load("rows.tavlen"));
  ASSERT_EQ(panel->sets.size(), 1);
  EXPECT_EQ(panel->sets[0].title, "kept");
}

TEST_F(Plots, ANewRowIsDrawnOnceItsFieldIsChosen) {
  Page page;
  auto* panel = new CtrlGraph2d(project, page.graph, nullptr);
  page.show(panel);
  Graph2d graphR;
  CtrlGraph2dr twin(project, &graphR, nullptr);
  flameRun(6);
  // "+": the horizontal field is the coordinate; the row waits for its vertical field.
  panel->actAddGraph->trigger();
  ASSERT_EQ(panel->sets.size(), 1);
  EXPECT_EQ(panel->sets[0].idxX, column(project, "r(m)"));
  EXPECT_FALSE(panel->sets[0].enabled);
  EXPECT_TRUE(page.graph->pairs.isEmpty());
  // One choice, and it is drawn, named after its field.
  QStandardItemModel* m = panel->model;
  m->setData(m->index(0, 2), column(project, "OH"), Qt::EditRole);
  EXPECT_TRUE(panel->sets[0].enabled);
  EXPECT_EQ(panel->sets[0].title, "OH");
  EXPECT_EQ(m->item(0, 0)->text(), "OH");
  EXPECT_EQ(m->item(0, 0)->checkState(), Qt::Checked);
  ASSERT_EQ(page.graph->pairs.size(), 1);
  EXPECT_EQ(page.graph->yTitle, "OH");
  // Another field renames a row that still has its field's name; a scale shows as a factor.
  m->setData(m->index(0, 2), column(project, "H2O"), Qt::EditRole);
  EXPECT_EQ(panel->sets[0].title, "H2O");
  m->setData(m->index(0, 6), 5000.0, Qt::EditRole);
  EXPECT_EQ(page.graph->yTitle, QString("H2O %1 5000").arg(QChar(0x00D7)));
  EXPECT_EQ(panel->sets[0].title, QString("H2O %1 5000").arg(QChar(0x00D7)));
  EXPECT_EQ(page.graph->pairs.first().title, panel->sets[0].title) << "the legend names the scale";
  // A title of the user's own stays; a switched-off row is not switched on again.
  m->item(0, 0)->setText("water");
  m->item(0, 0)->setCheckState(Qt::Unchecked);
  m->setData(m->index(0, 2), column(project, "O2"), Qt::EditRole);
  EXPECT_EQ(panel->sets[0].title, "water");
  EXPECT_FALSE(panel->sets[0].enabled);
  EXPECT_TRUE(page.graph->pairs.isEmpty());
  EXPECT_TRUE(page.graph->yTitle.isEmpty());

  // Over time the horizontal field is the time.
  twin.actAddGraph->trigger();
  EXPECT_EQ(twin.sets[0].idxX, column(project, "Time (s)"));
  twin.model->setData(twin.model->index(0, 2), column(project, "T(K)"), Qt::EditRole);
  EXPECT_TRUE(twin.sets[0].enabled);
  ASSERT_EQ(graphR.pairs.size(), 1);
  EXPECT_EQ(graphR.xTitle, "Time (s)");
  EXPECT_EQ(graphR.yTitle, "T(K)");
}

TEST_F(Plots, TitlesAndLegendOnScreen) {
  Page page;
  auto* panel = new CtrlGraph2d(project, page.graph, nullptr);
  panel->offerDefaults();
  page.show(panel);
  flameRun(6);
  QStandardItemModel* m = panel->model;
  for (const char* y : {"H2O", "OH"}) {
    panel->actAddGraph->trigger();
    const int r = m->rowCount() - 1;
    m->setData(m->index(r, 2), column(project, y), Qt::EditRole);
    m->setData(m->index(r, 3), 2, Qt::EditRole);
    m->setData(m->index(r, 6), QString(y) == "OH" ? 50000.0 : 5000.0, Qt::EditRole);
  }
  panel->timeBar->slider->setValue(3);
  ASSERT_EQ(page.graph->pairs.size(), 3);
  const QString times = QString(QChar(0x00D7));
  EXPECT_EQ(page.graph->yTitle, QString("T(K), H2O %1 5000, OH %1 50000").arg(times));
  save(&page.window, "plots_titles_legend.png");

  // The titles take a line beside their axes; the plot is where the titles are not.
  const QImage img = page.graph->grab().toImage();
  const QRect plot = page.graph->plotRect;
  const int H = page.graph->height();
  QFont font(QStringLiteral("times"));
  font.setPixelSize(12);
  const int line = QFontMetrics(font, &img).height() + 2;
  EXPECT_EQ(plot.left(), page.graph->margin + 30 + line);
  EXPECT_EQ(plot.top(), page.graph->margin + 20 + line);
  // Ink of the vertical title left of the tick labels, of the horizontal one under them.
  EXPECT_GT(inkIn(img, QRect(page.graph->margin, H / 3, line - 2, H / 3)), 20);
  EXPECT_GT(inkIn(img, QRect(plot.left() + 40, H - page.graph->margin - line, plot.width() / 2, line - 2)), 20);
  // Without fields there are no titles and no room is taken.
  page.graph->setAxisTitles(QString(), QString());
  page.graph->grab();
  EXPECT_EQ(page.graph->plotRect.left(), page.graph->margin + 30);
}

TEST_F(Plots, ExportsInPngAndSvgAtAChosenSize) {
  Page page;
  auto* panel = new CtrlGraph2d(project, page.graph, nullptr);
  panel->offerDefaults();
  page.show(panel);
  flameRun(6);
  panel->actAddGraph->trigger();
  panel->model->setData(panel->model->index(1, 2), column(project, "OH"), Qt::EditRole);
  panel->model->setData(panel->model->index(1, 6), 50000.0, Qt::EditRole);
  EXPECT_EQ(graphrows::exportSize(), QSize(800, 450));

  QObject ctx;
  QString text;
  const QString png = QDir(pictureDir()).filePath("plots_export.png");
  QFile::remove(png);
  {
    const filedialogs::Hook hook = filedialogs::setHook(nullptr);
    answerExport(&ctx, png, QSize(1200, 500), &text);
    MessageCapture log;
    panel->actExportGraph->trigger();
    filedialogs::setHook(hook);
    // Said in the status bar (and the log), no box.
    EXPECT_TRUE(log.debugs().contains("Graph saved to " + png)) << log.debugs().join('\n').toStdString();
  }
  // The name proposed is the project's, with the step shown.
  EXPECT_EQ(QFileInfo(text).fileName(), "Flame step 5.png");
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1200, 500));
  // The titles are in the export: ink at the left edge and under the axis.
  EXPECT_GT(inkIn(image, QRect(10, 150, 14, 200)), 20);
  EXPECT_GT(inkIn(image, QRect(300, 500 - 10 - 16, 600, 14)), 20);
  // The size chosen is offered next time.
  EXPECT_EQ(graphrows::exportSize(), QSize(1200, 500));

  const QString svg = QDir(pictureDir()).filePath("plots_export.svg");
  QFile::remove(svg);
  // Through the dialogs' hook from here on.
  testanswers::Answerer answers;
  answers.fileAnswers << svg;
  answers.sizeAnswers << QSize(900, 600);
  {
    MessageCapture log;
    panel->actExportGraph->trigger();
    EXPECT_TRUE(log.debugs().contains("Graph saved to " + svg));
  }
  ASSERT_EQ(answers.requests.size(), 1u);
  EXPECT_EQ(answers.requests.front().size, QSize(900, 600));
  EXPECT_TRUE(answers.texts.isEmpty());
  const QByteArray drawing = readAll(svg);
  ASSERT_FALSE(drawing.isEmpty());
  EXPECT_TRUE(drawing.contains("<svg"));
  EXPECT_TRUE(drawing.contains("T(K)")) << "axis title and legend are text of the drawing";
  EXPECT_TRUE(drawing.contains("r(m)"));
  EXPECT_TRUE(drawing.contains(QString("OH %1 50000").arg(QChar(0x00D7)).toUtf8()));
  QSvgRenderer renderer(drawing);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, 600));
  // At 96 dots per inch: 900 pixels are 238.125 mm.
  EXPECT_TRUE(drawing.contains("width=\"238.125mm\"")) << drawing.left(300).toStdString();
  // The drawing rendered as a user's viewer would show it, to look at.
  QImage shown(900, 600, QImage::Format_ARGB32);
  shown.fill(Qt::white);
  {
    QPainter p(&shown);
    renderer.render(&p);
  }
  EXPECT_TRUE(shown.save(QDir(pictureDir()).filePath("plots_export_svg.png")));
  EXPECT_GT(inkIn(shown, QRect(10, 150, 14, 300)), 20);

  // A name without suffix becomes a PNG; the limits of the size hold.
  const QString bare = QDir::current().filePath("bare");
  answers.fileAnswers << bare;
  answers.sizeAnswers << QSize(50, 20000);
  {
    MessageCapture log;
    panel->actExportGraph->trigger();
    EXPECT_TRUE(log.debugs().contains("Graph saved to " + bare + ".png"));
  }
  const QImage clamped(bare + ".png");
  ASSERT_FALSE(clamped.isNull());
  EXPECT_EQ(clamped.size(), QSize(320, 10000));
  EXPECT_EQ(graphrows::exportSize(), QSize(320, 10000));
  // Nothing to draw: no file.
  EXPECT_EQ(graphrows::saveImage(new Graph2d(&page.window), QDir::current().filePath("none.svg")),
            graphrows::ImageSave::NothingDrawn);
  EXPECT_FALSE(QFile::exists("none.svg"));
}
