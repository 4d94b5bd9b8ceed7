// The graph panel over time.
#include "graphs/ctrlgraph2dr.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "graphs/graph2d.h"
#include "model/project.h"
#include "widgets/delegates.h"
#include "widgets/floatinput.h"

namespace {
const QString kPrefix = QStringLiteral("CtrlGraphR/");
}

CtrlGraph2dr::CtrlGraph2dr(Project* p, Graph2d* g, QWidget* parent) : QWidget(parent) {
  if (!p) qFatal("CtrlGraph2dr::CtrlGraph2dr. Pointer to Project is not provided.");
  if (!g) qFatal("CtrlGraph2dr::CtrlGraph2dr. Pointer to Graph2d is not provided.");
  position = 0.0;
  updating = true;
  project = p;
  graph = g;

  createActions();
  createToolBar();

  model = new QStandardItemModel(0, graphrows::ColumnCount, this);
  graphrows::setUpModel(model);

  lineSample = new LineDelegate(nullptr);
  colorDelegate = new ColorDelegate(nullptr);
  table = new QTableView(this);
  table->setModel(model);
  xDelegate = new ComboDelegate(nullptr);
  yDelegate = new ComboDelegate(nullptr);
  widthDelegate = new ComboDelegate(nullptr);
  lineDelegate = new ComboDelegate(nullptr);
  lineDelegate->setItemDelegate(lineSample);
  graphrows::setUpTable(table, xDelegate, yDelegate, widthDelegate, lineDelegate, colorDelegate);

  tableMenu = new QMenu(this);
  tableMenu->addAction(actAddGraph);
  tableMenu->addAction(actRemoveGraph);

  connect(project, &Project::outDataUpdated, this, &CtrlGraph2dr::updateData);
  connect(project, &Project::dataUpdated, this, &CtrlGraph2dr::loadPairs);
  connect(project, &Project::aboutToSave, this, &CtrlGraph2dr::savePairs);
  connect(table, &QTableView::customContextMenuRequested, this,
          &CtrlGraph2dr::tableMenuRequested);
  connect(model, &QStandardItemModel::itemChanged, this, &CtrlGraph2dr::modelDataChanged);

  auto* box = new QVBoxLayout(this);
  box->addWidget(toolBar);
  box->addWidget(table);

  restoreTable();
}

CtrlGraph2dr::~CtrlGraph2dr() {
  saveTable();
  // The table goes before the editors it shows its cells with.
  delete table;
  table = nullptr;
  delete xDelegate;
  delete yDelegate;
  delete widthDelegate;
  delete lineDelegate;
  delete lineSample;
  delete colorDelegate;
}

int CtrlGraph2dr::dHue(int a, int b) { return graphrows::hueDistance(a, b); }

void CtrlGraph2dr::offerDefaults() {
  defaults = true;
  defaultDue = sets.isEmpty();
  actLegend->setChecked(true);
  addDefaultRow();
  updateGraphs();
}

void CtrlGraph2dr::addDefaultRow() {
  if (!defaults || !defaultDue || !sets.isEmpty()) return;
  if (!graphrows::appendTemperatureRow(sets, project->outData, project->getTimeFieldIdx())) return;
  defaultDue = false;
  updateTable();
}

void CtrlGraph2dr::createActions() {
  auto make = [this](const QString& text, const char* icon, const QString& tip,
                     const QKeySequence& key, bool checkable, int data) {
    auto* a = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
    a->setToolTip(tip);
    a->setShortcut(key);
    a->setCheckable(checkable);
    a->setData(data);
    a->setEnabled(true);
    return a;
  };
  actExportGraph = make(QStringLiteral("Export Graph"), ":/images/filesave.png",
                        tr("Export the current graph to a file"), QKeySequence(tr("Alt+S")), false,
                        graphrows::ExportImage);
  connect(actExportGraph, &QAction::triggered, this, &CtrlGraph2dr::actionTriggered);
  actGrid = make(QStringLiteral("Grid off"), ":/images/grid.png", tr("Turn Grid on or off"),
                 QKeySequence(tr("Alt+G")), true, graphrows::Grid);
  actGrid->setChecked(true);
  connect(actGrid, &QAction::toggled, this, &CtrlGraph2dr::actionToggled);
  actLegend = make(QStringLiteral("Show Legend"), ":/images/insert-text-64.png",
                   tr("Show or hide Legend"), QKeySequence(tr("Alt+L")), true, graphrows::Legend);
  connect(actLegend, &QAction::toggled, this, &CtrlGraph2dr::actionToggled);
  actAddGraph = make(QStringLiteral("Add Graph"), ":/images/add.png", tr("Add a graph to the image"),
                     QKeySequence(tr("Alt+A")), false, graphrows::AddRow);
  connect(actAddGraph, &QAction::triggered, this, &CtrlGraph2dr::actionTriggered);
  actRemoveGraph = make(QStringLiteral("Remove Graph"), ":/images/remove.png",
                        tr("Remove current graph from the image"), QKeySequence(tr("Alt+R")),
                        false, graphrows::RemoveRow);
  connect(actRemoveGraph, &QAction::triggered, this, &CtrlGraph2dr::actionTriggered);
}

void CtrlGraph2dr::createToolBar() {
  toolBar = new QToolBar(QStringLiteral("Graph Controls"), this);
  rInput = new FloatInput(this);
  connect(rInput, &FloatInput::valueChanged, this, &CtrlGraph2dr::sliderChanged);
  rInput->setStepsCount(1000);
  rInput->setRange(0.0, static_cast<double>(project->getMaximalR()));
  rInput->setUnit(QStringLiteral("m"));
  toolBar->setIconSize(QSize(16, 16));
  toolBar->addAction(actExportGraph);
  toolBar->addSeparator();
  toolBar->addAction(actGrid);
  toolBar->addAction(actLegend);
  toolBar->addSeparator();
  toolBar->addAction(actAddGraph);
  toolBar->addAction(actRemoveGraph);
  toolBar->addSeparator();
  toolBar->addWidget(rInput);
}

void CtrlGraph2dr::updateData() {
  graphrows::updateFields(fields, project->outData);
  graphrows::setChoices(fields, project->getRFieldIdx(), xDelegate, yDelegate, widthDelegate,
                        lineDelegate);
  const double m = static_cast<double>(project->getMaximalR());
  if (position > m) position = m;
  rInput->setRange(0.0, m);
  addDefaultRow();
  updateGraphs();
}

void CtrlGraph2dr::getDataFor(int field, double r, QVector<float>& out) {
  out.clear();
  const QVector<OutData>& data = project->outData;
  if (field < 0 || field >= data.size()) return;
  const int k = project->getRFieldIdx();
  if (k < 0 || data.at(k).steps.isEmpty()) return;
  const QVector<QVector<float>*>& grid = data.at(k).steps;
  const QVector<QVector<float>*>& values = data.at(field).steps;
  const float none = std::numeric_limits<float>::quiet_NaN();
  for (int s = 0; s < grid.size(); ++s) {
    const QVector<float>& c = *grid.at(s);
    const QVector<float> empty;
    const QVector<float>& f = s < values.size() ? *values.at(s) : empty;
    auto value = [&](int i) { return i >= 0 && i < f.size() ? f.at(i) : none; };
    const int n = c.size();
    float v = none;  // also where unordered coordinates enclose no pair
    if (n == 0) {
      v = 0.0f;
    } else if (static_cast<double>(c.at(0)) >= r) {
      v = value(0);
    } else if (r >= static_cast<double>(c.at(n - 1))) {
      v = value(f.size() - 1);
    } else {
      for (int i = 0; i + 1 < n; ++i) {
        if (static_cast<double>(c.at(i)) <= r && r < static_cast<double>(c.at(i + 1))) {
          const float d = c.at(i + 1) - c.at(i);
          if (d == 0.0f) {
            v = value(i);
          } else {
            const auto t = static_cast<float>((r - static_cast<double>(c.at(i))) /
                                              static_cast<double>(d));
            v = value(i) + (value(i + 1) - value(i)) * t;
          }
          break;
        }
      }
    }
    out.append(v);
  }
}

void CtrlGraph2dr::updateGraphs() {
  graph->pairs.clear();
  const int n = project->outData.size();
  QStringList xNames, yNames;
  for (CG2SetR& row : sets) {
    if (!row.enabled || row.idxX < 0 || row.idxY < 0 || row.idxX >= n || row.idxY >= n) continue;
    getDataFor(row.idxX, position, row.dataX);
    getDataFor(row.idxY, position, row.dataY);
    graph->pairs.append(
        G2dPair{&row.dataX, &row.dataY, row.scaleX, row.scaleY, graphrows::penOf(row), row.title});
    xNames << graphrows::fieldLabel(project->outData.at(row.idxX).name, row.scaleX);
    yNames << graphrows::fieldLabel(project->outData.at(row.idxY).name, row.scaleY);
  }
  graph->setAxisTitles(graphrows::axisTitle(xNames), graphrows::axisTitle(yNames));
  if (n > 0) graph->setInfo(QStringLiteral("r = %1 m").arg(position, 0, 'g', 6));
  graph->update();
}

void CtrlGraph2dr::addPair() {
  // Over time: the time is the first choice for the horizontal field.
  graphrows::appendRow(sets, project->getTimeFieldIdx());
  updateTable();
  // The rows may have moved, and the plot's series point into them.
  updateGraphs();
}

void CtrlGraph2dr::updateTable() { graphrows::writeRows(model, sets, updating); }

void CtrlGraph2dr::modelDataChanged(QStandardItem* item) {
  if (updating) return;
  const graphrows::RowChange change = graphrows::takeEdit(sets, item, fields, updating);
  if (change == graphrows::RowChange::Table) updateTable();
  if (change == graphrows::RowChange::Rows) updateGraphs();
}

void CtrlGraph2dr::removePair() {
  const graphrows::RowChange change = graphrows::removeCurrent(sets, table);
  if (change != graphrows::RowChange::None) updateTable();
  if (change == graphrows::RowChange::Rows) updateGraphs();
}

void CtrlGraph2dr::tableMenuRequested(QPoint pos) {
  // The view reports the position in its viewport.
  tableMenu->exec(table->viewport()->mapToGlobal(pos));
}

void CtrlGraph2dr::sliderChanged(double val) {
  const QVector<OutData>& data = project->outData;
  if (data.isEmpty() || data.first().steps.isEmpty()) {
    graph->pairs.clear();
    return;
  }
  position = std::min(static_cast<double>(project->getMaximalR()), std::max(0.0, val));
  updateGraphs();
}

void CtrlGraph2dr::actionToggled(bool on) {
  auto* a = qobject_cast<QAction*>(sender());
  if (!a) return;
  switch (a->data().toInt()) {
    case graphrows::Legend:
      a->setText(on ? QStringLiteral("Hide Legend") : QStringLiteral("Show Legend"));
      graph->setShowLegend(on);
      break;
    case graphrows::Grid:
      a->setText(on ? QStringLiteral("Grid off") : QStringLiteral("Grid on"));
      graph->setShowGrid(on);
      break;
    default:
      break;
  }
}

void CtrlGraph2dr::actionTriggered() {
  auto* a = qobject_cast<QAction*>(sender());
  if (!a) return;
  switch (a->data().toInt()) {
    case graphrows::ExportImage:
      graphrows::exportImage(this, graph, tr("New Image Name"), graphrows::imageFilter());
      break;
    case graphrows::AddRow:
      addPair();
      break;
    case graphrows::RemoveRow:
      removePair();
      break;
    default:
      break;
  }
}

void CtrlGraph2dr::restoreTable() { graphrows::restoreWidths(table, kPrefix); }

void CtrlGraph2dr::saveTable() { graphrows::saveWidths(table, kPrefix); }

void CtrlGraph2dr::savePairs() {
  project->setSetting(kPrefix + "count", sets.size());
  for (int i = 0; i < sets.size(); ++i) graphrows::saveRow(project, kPrefix, i, sets.at(i));
  project->setSetting(kPrefix + "GridOn", actGrid->isChecked());
  project->setSetting(kPrefix + "LegendOn", actLegend->isChecked());
}

void CtrlGraph2dr::loadPairs() {
  sets.clear();
  if (project->nodes.isEmpty()) {
    // No rows are left for the plot's series to point into.
    graph->pairs.clear();
    graph->update();
    return;
  }
  const int n = project->getSetting(kPrefix + "count").toInt();
  for (int i = 0; i < n; ++i) {
    CG2SetR row;
    static_cast<CG2Set&>(row) = graphrows::loadRow(project, kPrefix, i);
    sets.append(row);
  }
  if (project->hasSetting(kPrefix + "GridOn"))
    actGrid->setChecked(project->getSetting(kPrefix + "GridOn").toBool());
  if (project->hasSetting(kPrefix + "LegendOn"))
    actLegend->setChecked(project->getSetting(kPrefix + "LegendOn").toBool());
  const double m = static_cast<double>(project->getMaximalR());
  if (position > m) position = m;
  defaultDue = sets.isEmpty();
  addDefaultRow();
  updateTable();
  updateGraphs();
}
