// The result table page: which step or profile it shows, the table's columns and the grid error below.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelection>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QSlider>
#include <QStandardItemModel>

#include "graphs/ctrlgraph2d.h"
#include "graphs/datatable.h"
#include "graphs/graph2d.h"
#include "graphs/results.h"
#include "graphsupport.h"
#include "widgets/griderrorview.h"
#include "widgets/timetoolbar.h"

namespace {

QStringList headers(DataTable* t) {
  QStringList h;
  for (int c = 0; c < t->model->columnCount(); ++c)
    h << t->model->headerData(c, Qt::Horizontal).toString();
  return h;
}

QVariant cell(DataTable* t, int r, int c) { return t->model->data(t->model->index(r, c)); }

}  // namespace

TEST(DataTable, ColumnsByName) {
  DataTable t(nullptr);
  QVector<float> a{1, 2, 3};
  QVector<float> b{10, 20, 30, 40, 50};
  QVector<float> c{7};
  EXPECT_EQ(t.addData("a", &a), 0);
  EXPECT_EQ(t.addData("b", &b), 1);
  // As many rows as the longest column; cells past a shorter column's end hold nothing.
  EXPECT_EQ(t.model->rowCount(), 5);
  EXPECT_FALSE(cell(&t, 3, 0).isValid());
  EXPECT_EQ(cell(&t, 4, 1).toDouble(), 50.0);
  // The same name replaces the values in place; a trailing blank makes another column.
  EXPECT_EQ(t.addData("a", &c), 0);
  EXPECT_EQ(cell(&t, 0, 0).toDouble(), 7.0);
  EXPECT_FALSE(cell(&t, 1, 0).isValid());
  EXPECT_EQ(t.addData("a ", &a), 2);
  EXPECT_EQ(headers(&t), QStringList({"a", "b", "a "}));
  // Refused: a null vector or a blank name.
  EXPECT_EQ(t.addData("x", nullptr), -1);
  EXPECT_EQ(t.addData("  ", &a), -1);
  EXPECT_EQ(t.columns.size(), 3);

  MessageCapture log;
  t.removeData("b");
  t.removeData("none");
  t.removeData(7);
  EXPECT_EQ(log.debugs(), QStringList({"DataTable::removeData(). Removing data vector \"b\" , index = 1"}));
  t.removeData(1);
  EXPECT_EQ(headers(&t), QStringList({"a"}));
  t.clear();
  EXPECT_EQ(t.model->columnCount(), 0);
  EXPECT_EQ(t.model->rowCount(), 0);
  EXPECT_EQ(t.selectionMode(), QAbstractItemView::ContiguousSelection);
}

// Copy takes the selected range with its column names, TAB-separated; a cell past a shorter
// column's end is an empty item.
TEST(DataTable, CopyTakesTheSelectedRangeWithItsNames) {
  DataTable t(nullptr);
  QVector<float> a{1, 2, 3};
  QVector<float> b{10, 20.5f, 30};
  QVector<float> c{7};
  t.addData("a", &a);
  t.addData("b", &b);
  t.addData("T(K)", &c);
  EXPECT_EQ(t.selectedText(), "");
  t.selectionModel()->select(QItemSelection(t.model->index(1, 1), t.model->index(2, 2)),
                             QItemSelectionModel::Select);
  QApplication::clipboard()->clear();
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(&t, &copy);
  EXPECT_EQ(QApplication::clipboard()->text(), "b\tT(K)\n20.5\t\n30\t\n");
}

// Copy takes what the table shows, from the table's own model: the vectors it was given may be
// gone already (another project, a new run), and are never read again.
TEST(DataTable, CopyReadsWhatIsShownNotTheVectorsGiven) {
  DataTable t(nullptr);
  auto* a = new QVector<float>{1, 2, 3};
  t.addData("a", a);
  t.selectAll();
  delete a;  // the owner dropped its results before the table was refilled
  EXPECT_EQ(t.selectedText(), "a\n1\n2\n3\n");
  t.clear();
  EXPECT_EQ(t.selectedText(), "");
}

// The table's context menu offers Copy and Select All with their access keys and shortcuts: Copy
// only with a selection, Select All only with cells; what they do is what the keys do.
TEST(DataTable, ContextMenuCopiesAndSelectsAll) {
  DataTable t(nullptr);
  t.resize(300, 200);
  t.show();
  QVector<float> a{1, 2};
  QVector<float> b{3, 4};
  struct Offer {
    QStringList texts;
    QList<bool> enabled;
  };
  // Opens the menu, notes what it offers, picks `pick` (or nothing) and lets it close.
  const auto open = [&t](const QString& pick) {
    Offer offer;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* act : menu->actions()) {
        offer.texts << act->text() + " " + act->shortcut().toString();
        offer.enabled << act->isEnabled();
      }
      for (QAction* act : menu->actions())
        if (act->text().remove('&') == pick) act->trigger();
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), t.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(t.viewport(), &event);
    return offer;
  };
  Offer offer = open(QString());
  EXPECT_EQ(offer.texts, QStringList({"&Copy Ctrl+C", "Select &All Ctrl+A"}));
  EXPECT_EQ(offer.enabled, QList<bool>({false, false})) << "an empty table";
  t.addData("a", &a);
  t.addData("b", &b);
  offer = open("Select All");
  EXPECT_EQ(offer.enabled, QList<bool>({false, true}));
  QApplication::clipboard()->clear();
  offer = open("Copy");
  EXPECT_EQ(offer.enabled, QList<bool>({true, true}));
  EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\n1\t3\n2\t4\n");
  // Ctrl+A from the keyboard selects all too.
  t.clearSelection();
  QTest::keyClick(&t, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(t.selectedText(), "a\tb\n1\t3\n2\t4\n");
}

TEST(DataTable, ABatchRebuildsOnceAtItsEnd) {
  DataTable t(nullptr);
  QVector<float> a{1, 2};
  t.addData("a", &a);
  QStandardItemModel* before = t.model;
  {
    const DataTable::Batch outer(&t);
    {
      const DataTable::Batch inner(&t);
      t.clear();
      EXPECT_EQ(t.addData("b", &a), 0);
      EXPECT_EQ(t.addData("c", &a), 1);
    }
    EXPECT_EQ(t.model, before);  // still the old content
    EXPECT_EQ(headers(&t), QStringList({"a"}));
  }
  EXPECT_EQ(headers(&t), QStringList({"b", "c"}));
  EXPECT_EQ(t.model, t.QTableView::model());
  EXPECT_EQ(t.model->parent(), &t);
  EXPECT_EQ(cell(&t, 1, 1).toDouble(), 2.0);
}

class ResultsPage : public FlameProject {};

TEST_F(ResultsPage, StepsAndProfiles) {
  Results page(project, nullptr);
  EXPECT_EQ(page.toolBar->maximumHeight(), 32);
  EXPECT_EQ(page.toolBar->updateDelay, 200);
  flameRun(4, 5);
  DataTable* t = page.table;
  auto show = [&](int step) { emit page.toolBar->valueChanged(step); };
  const int T = 2;

  show(-5);  // the first step
  EXPECT_EQ(headers(t), QStringList({"Time (s)", "r(m)", "T(K)", "H2", "O2", "H2O", "OH"}));
  EXPECT_EQ(t->model->rowCount(), 5);
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(0)));
  EXPECT_FLOAT_EQ(cell(t, 4, 1).toFloat(), 0.02f);
  show(99);  // the last step
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(3)));
  EXPECT_FLOAT_EQ(cell(t, 2, T).toFloat(), project->outData.at(T).steps.at(3).at(2));

  // A profile shows its fields; a step afterwards the results again.
  ASSERT_EQ(project->addProfile("p1", 1), 0);
  emit page.toolBar->profileSelected(0);
  EXPECT_EQ(t->columns.at(T).data, project->getProfile(0)->fields.at(T).values);
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(1)));
  emit page.toolBar->profileSelected(4);  // not in the list: nothing changes
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(1)));
  show(2);
  EXPECT_EQ(t->columns.at(T).data, project->outData.at(T).steps.at(2));

  // Emptied results: the table lets go of the columns that went, at once (a cell chosen before
  // copies nothing).
  t->selectAll();
  ASSERT_FALSE(t->selectedText().isEmpty());
  ASSERT_TRUE(writeAll("fort.87", QByteArray()));
  MessageCapture quiet;
  project->importRaw();
  EXPECT_TRUE(t->columns.isEmpty());
  EXPECT_EQ(t->model->rowCount(), 0);
  EXPECT_TRUE(t->selectedText().isEmpty());
}

// New results appear without a move of the step: after a run the page shows the last step of the
// new table, not an empty table or the numbers of an earlier run.
TEST_F(ResultsPage, NewResultsAreShownAtOnce) {
  Results page(project, nullptr);
  flameRun(4, 5);
  DataTable* t = page.table;
  ASSERT_EQ(t->columns.size(), 7);
  // A finished run shows its last output.
  EXPECT_EQ(page.toolBar->slider->value(), 3);
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(3)));
  // A report that leaves the shown step as it is does not refill the table.
  t->model->setProperty("mark", 1);
  emit project->outDataUpdated();
  EXPECT_EQ(t->model->property("mark").toInt(), 1);
  page.toolBar->slider->setValue(2);
  emit page.toolBar->valueChanged(2);
  flameRun(4, 6);  // a new run: the step its toolbar shows, of the new table
  const int shown = page.toolBar->slider->value();
  EXPECT_EQ(t->model->rowCount(), 6);
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(shown)));
  EXPECT_EQ(t->columns.at(2).data, project->outData.at(2).steps.at(shown));
  // A profile that is shown stays.
  ASSERT_EQ(project->addProfile("p", 1), 0);
  page.toolBar->profileActions.first()->trigger();
  ASSERT_EQ(page.toolBar->currentProfile, 0);
  emit project->outDataUpdated();
  EXPECT_EQ(t->columns.at(2).data, project->getProfile(0)->fields.at(2).values);
}

// A project opened from its file shows its last output in the table, the step the graph over
// position shows too.
TEST_F(ResultsPage, AnOpenedProjectShowsItsLastOutput) {
  flameRun(4, 5);
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->save("flame.tavlen"));
    Scheme empty(&o);
    project->newProject(&empty);
  }
  QWidget window;
  Results page(project, &window);
  Graph2d graph;
  CtrlGraph2d panel(project, &graph, &window);
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->load("flame.tavlen"));
  }
  DataTable* t = page.table;
  ASSERT_EQ(t->columns.size(), 7);
  EXPECT_EQ(page.toolBar->slider->value(), 3);
  EXPECT_FLOAT_EQ(cell(t, 0, 0).toFloat(), static_cast<float>(timeOf(3)));
  EXPECT_EQ(panel.timeStep, 3);
}

namespace {

const QByteArray kFreeFlame =
    "GRID ERROR OF THE STEADY RESULT\n"
    "run       free-flame\n"
    "points    100\n"
    "coarse    50\n"
    "order     2.00\n"
    "estimate  yes\n"
    "asked     1.000E-03\n"
    "met       yes\n"
    "rounds    1\n"
    "quantity  S_L  m/s  2.15525008E+00  4.21E-04  2.15482908E+00  1.95E-04\n"
    "quantity  T_max  K  2.37530000E+03  -1.20E-01  2.37542000E+03  5.05E-05\n";

}  // namespace

// The grid error of a steady run stands below the table while the project's results have one: each
// result with its error and extrapolated value, the points, the asked accuracy met or not, or why
// there is no estimate; results without one, and another project, show nothing.
TEST_F(ResultsPage, GridErrorBesideTheResults) {
  Results page(project, nullptr);
  GridErrorView* view = page.gridError;
  QFile::remove("fort.88");
  flameRun(2, 5);
  EXPECT_TRUE(view->isHidden());

  ASSERT_TRUE(writeAll("fort.88", kFreeFlame));
  flameRun(2, 5);
  ASSERT_FALSE(view->isHidden());
  const QString text = view->text();
  for (const char* part : {"Grid error", "free flame", "100 points", "coarser grid 50 points", "order 2.00",
                           "asked 0.1 %: <b style=\"color:#006000\">met</b>", "S_L (m/s)", "2.15525", "0.000421",
                           "0.0195 %", "2.15483", "T_max (K)", "-0.12", "2375.42"})
    EXPECT_TRUE(text.contains(QLatin1String(part))) << part << "\n" << text.toStdString();
  // The grid of every interval halved is the finer one: in a file from before the key "finer" the
  // one grid named, and with it (the careful estimate) beside the coarser one.
  {
    QByteArray finer = kFreeFlame;
    finer.replace("coarse    50\n", "coarse    199\n");
    ASSERT_TRUE(writeAll("fort.88", finer));
    flameRun(2, 5);
    EXPECT_TRUE(view->text().contains(QLatin1String("finer grid 199 points"))) << view->text().toStdString();
    QByteArray both = kFreeFlame;
    both.replace("coarse    50\n", "coarse    50\nfiner       199\n");
    ASSERT_TRUE(writeAll("fort.88", both));
    flameRun(2, 5);
    EXPECT_TRUE(view->text().contains(QLatin1String("coarser grid 50 points"))) << view->text().toStdString();
    EXPECT_TRUE(view->text().contains(QLatin1String("finer grid 199 points"))) << view->text().toStdString();
    ASSERT_TRUE(writeAll("fort.88", kFreeFlame));
    flameRun(2, 5);
  }
  EXPECT_FALSE(text.contains("rounds"));  // one round: nothing to say
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->save("steady.tavlen"));
  }

  // Not met, and no estimate with its reason (markup in it shown as text).
  QByteArray notMet = kFreeFlame;
  notMet.replace("met       yes", "met       no").replace("rounds    1", "rounds    3");
  ASSERT_TRUE(writeAll("fort.88", notMet));
  flameRun(2, 5);
  EXPECT_TRUE(view->text().contains("asked 0.1 %: <b style=\"color:#c00000\">not met</b>")) << view->text().toStdString();
  EXPECT_TRUE(view->text().contains("3 rounds"));
  ASSERT_TRUE(writeAll("fort.88", "GRID ERROR OF THE STEADY RESULT\nrun counterflow\nestimate no\n"
                                  "reason    no coarser grid <2 x 11 points>\n"));
  flameRun(2, 5);
  EXPECT_TRUE(view->text().contains("No estimate: no coarser grid &lt;2 x 11 points&gt;")) << view->text().toStdString();
  EXPECT_FALSE(view->text().contains("<table"));

  // Another project: gone; the saved one brings its own back, a project without one none.
  Scheme empty(&o);
  project->newProject(&empty);
  EXPECT_TRUE(view->isHidden());
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->load("steady.tavlen"));
  }
  ASSERT_FALSE(view->isHidden());
  EXPECT_TRUE(view->text().contains("S_L (m/s)"));
  QFile::remove("fort.88");
  flameRun(2, 5);
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->save("unsteady.tavlen"));
    ASSERT_TRUE(project->load("steady.tavlen"));
    ASSERT_FALSE(view->isHidden());
    ASSERT_TRUE(project->load("unsteady.tavlen"));
  }
  EXPECT_TRUE(view->isHidden());
  // A page made while the project has one shows it at once.
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->load("steady.tavlen"));
  }
  Results later(project, nullptr);
  EXPECT_FALSE(later.gridError->isHidden());
}

// Copy of the grid error (its context menu, Ctrl+C) takes the table as rows, TAB-separated as the
// result table copies, one line per result and none ending in a TAB; the reason alone without an
// estimate.
TEST_F(ResultsPage, GridErrorCopiesItsTableAsRows) {
  Results page(project, nullptr);
  ASSERT_TRUE(writeAll("fort.88", kFreeFlame));
  flameRun(2, 5);
  GridErrorView* view = page.gridError;
  const QString rows =
      "Result\tValue\tError\tError %\tExtrapolated\n"
      "S_L (m/s)\t2.15525\t0.000421\t0.0195\t2.15483\n"
      "T_max (K)\t2375.3\t-0.12\t0.00505\t2375.42\n";
  EXPECT_EQ(GridErrorView::tableText(project->gridError), rows);
  QApplication::clipboard()->clear();
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(view, &copy);
  EXPECT_EQ(QApplication::clipboard()->text(), rows);
  for (const QString& line : rows.split('\n', Qt::SkipEmptyParts)) {
    EXPECT_FALSE(line.endsWith('\t')) << line.toStdString();
    EXPECT_EQ(line.count('\t'), 4) << line.toStdString();
  }
  // The context menu's Copy does the same.
  QApplication::clipboard()->clear();
  QStringList offered;
  QTimer::singleShot(0, [&offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* act : menu->actions()) offered << act->text();
    if (!menu->actions().isEmpty()) menu->actions().first()->trigger();
    menu->close();
  });
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(view, &menu);
  EXPECT_EQ(offered, QStringList({"&Copy Table"}));
  EXPECT_EQ(QApplication::clipboard()->text(), rows);
  ASSERT_TRUE(writeAll("fort.88", "GRID ERROR OF THE STEADY RESULT\nrun counterflow\nestimate no\nreason    too few points\n"));
  flameRun(2, 5);
  EXPECT_EQ(GridErrorView::tableText(project->gridError), "No estimate: too few points\n");
}

// A droplet's liquid points, which the result table holds first in each step under the gas
// columns' names (the radius under p(Pa), the density under the third species' w_), stand in a
// table of their own under their names; the gas table starts at the first gas point. A table
// without them shows none.
TEST_F(ResultsPage, DropletLiquidRowsUnderTheirOwnNames) {
  Results page(project, nullptr);
  // One element, two species; the gas heading as the solver writes it for a droplet.
  const QStringList heading{"Time (s)", "r(m)", "p(Pa)", "rho*v", "T(K)", "rho (kg/m3)", "H (J/kg)", "M (kg/mol)",
                            "w_N2", "w_CH3OH", "x_N2", "x_CH3OH", "z_C"};
  const auto liquid = [](double t, double r, double rgas) {
    // time, radius cut at the gas, radius, p, T, psi, a zero per element, rho*v, rho, w twice
    return QStringList{number(t), number(std::min(r, rgas)), number(r), number(1.0e5), number(300.0), number(0.5),
                       number(0.0), number(0.0), number(785.0), number(0.0), number(1.0), number(0.0), number(1.0)};
  };
  const auto gas = [](double t, double r) {
    return QStringList{number(t), number(r), number(1.0e5), number(0.01), number(1500.0), number(0.3), number(-1e5),
                       number(0.028), number(0.9), number(0.1), number(0.92), number(0.08), number(0.04)};
  };
  QByteArray table = cells(heading);
  for (int s = 0; s < 2; ++s) {
    const double t = 1e-3 * (s + 1);
    for (double r : {0.0, 1.0e-4, 2.5e-4}) table += cells(liquid(t, r, 2.5e-4));
    for (double r : {2.5e-4, 1.0e-3, 5.0e-3, 2.0e-2}) table += cells(gas(t, r));
  }
  ASSERT_TRUE(writeAll("fort.87", table));
  ASSERT_TRUE(writeAll("fort.3", QByteArray(">INPUT\n<   \n")));
  {
    MessageCapture quiet;
    ASSERT_TRUE(project->importRaw());
  }
  EXPECT_EQ(liquidRows(project->outData, 1), 3);
  page.toolBar->slider->setValue(1);
  emit project->outDataUpdated();
  ASSERT_FALSE(page.liquid->isHidden());
  EXPECT_EQ(headers(page.liquid), QStringList({"Time (s)", "r(m)", "p(Pa)", "T(K)", "psi", "rho*v (kg/(m2 s))",
                                               "rho (kg/m3)", "w_CH3OH (liquid)"}));
  ASSERT_EQ(page.liquid->model->rowCount(), 3);
  EXPECT_FLOAT_EQ(cell(page.liquid, 1, 1).toFloat(), 1.0e-4f);  // the radius, not the cut one
  EXPECT_FLOAT_EQ(cell(page.liquid, 2, 2).toFloat(), 1.0e5f);   // the pressure
  EXPECT_FLOAT_EQ(cell(page.liquid, 0, 6).toFloat(), 785.0f);   // the density
  EXPECT_FLOAT_EQ(cell(page.liquid, 0, 7).toFloat(), 1.0f);
  ASSERT_EQ(page.table->model->rowCount(), 4);
  EXPECT_FLOAT_EQ(cell(page.table, 0, 2).toFloat(), 1.0e5f) << "the gas rows from the first gas point";
  EXPECT_FLOAT_EQ(cell(page.table, 0, 1).toFloat(), 2.5e-4f);
  // A flame's table: no liquid rows.
  flameRun(2, 5);
  EXPECT_EQ(liquidRows(project->outData, 0), 0);
  EXPECT_TRUE(page.liquid->isHidden());
}
