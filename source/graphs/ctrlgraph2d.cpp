// The graph panel over position.
#include "graphs/ctrlgraph2d.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "graphs/graph2d.h"
#include "model/profile.h"
#include "model/project.h"
#include "widgets/delegates.h"
#include "widgets/timetoolbar.h"

namespace {
const QString kPrefix = QStringLiteral("CtrlGraph/");
}

CtrlGraph2d::CtrlGraph2d(Project* p, Graph2d* g, QWidget* parent) : QWidget(parent) {
  if (!p) qFatal("CtrlGraph2d::CtrlGraph2d. Pointer to Project is not provided.");
  if (!g) qFatal("CtrlGraph2d::CtrlGraph2d. Pointer to Graph2d is not provided.");
  timeStep = 0;
  profileIndex = -1;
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

  connect(project, &Project::outDataUpdated, this, &CtrlGraph2d::updateData);
  connect(project, &Project::dataUpdated, this, &CtrlGraph2d::loadPairs);
  connect(project, &Project::aboutToSave, this, &CtrlGraph2d::savePairs);
  connect(table, &QTableView::customContextMenuRequested, this, &CtrlGraph2d::tableMenuRequested);
  connect(model, &QStandardItemModel::itemChanged, this, &CtrlGraph2d::modelDataChanged);

  auto* box = new QVBoxLayout(this);
  box->addWidget(toolBar);
  box->addWidget(table);

  restoreTable();
}

CtrlGraph2d::~CtrlGraph2d() {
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

int CtrlGraph2d::dHue(int a, int b) { return graphrows::hueDistance(a, b); }

void CtrlGraph2d::createActions() {
  auto make = [this](const QString& text, const char* icon, const QString& tip,
                     const QKeySequence& key, bool checkable, int data) {
    auto* a = new QAction(text, this);
    if (icon) a->setIcon(QIcon(QString::fromLatin1(icon)));
    a->setToolTip(tip);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setCheckable(checkable);
    a->setData(data);
    a->setEnabled(true);
    return a;
  };
  QAction* exportData = make(QStringLiteral("Export Data"), nullptr,
                             tr("Export the current graph to a file"), QKeySequence(), false,
                             graphrows::ExportTable);
  connect(exportData, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  actExportGraph = make(QStringLiteral("Export Graph"), nullptr,
                        tr("Export the current graph to a file"), QKeySequence(), false,
                        graphrows::ExportImage);
  connect(actExportGraph, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  actExport = make(QStringLiteral("Export"), ":/images/filesave.png",
                   tr("Export the current graph or data to a file"), QKeySequence(tr("Alt+S")),
                   false, graphrows::ExportTable);
  connect(actExport, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  actGrid = make(QStringLiteral("Grid off"), ":/images/grid.png", tr("Turn Grid on or off"),
                 QKeySequence(tr("Alt+G")), true, graphrows::Grid);
  actGrid->setChecked(true);
  connect(actGrid, &QAction::toggled, this, &CtrlGraph2d::actionToggled);
  actLegend = make(QStringLiteral("Show Legend"), ":/images/insert-text-64.png",
                   tr("Show or hide Legend"), QKeySequence(tr("Alt+L")), true, graphrows::Legend);
  connect(actLegend, &QAction::toggled, this, &CtrlGraph2d::actionToggled);
  actAddGraph = make(QStringLiteral("Add Graph"), ":/images/add.png", tr("Add a graph to the image"),
                     QKeySequence(tr("Alt+A")), false, graphrows::AddRow);
  connect(actAddGraph, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  actRemoveGraph = make(QStringLiteral("Remove Graph"), ":/images/remove.png",
                        tr("Remove current graph from the image"), QKeySequence(tr("Alt+R")),
                        false, graphrows::RemoveRow);
  connect(actRemoveGraph, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);

  auto* menu = new QMenu(QStringLiteral("Export"), this);
  menu->setIcon(QIcon(QStringLiteral(":/images/filesave.png")));
  menu->addAction(exportData);
  menu->addAction(actExportGraph);
  actExport->setMenu(menu);
}

void CtrlGraph2d::createToolBar() {
  toolBar = new QToolBar(QStringLiteral("Graph Controls"), this);
  timeBar = new TimeToolBar(project, this);
  connect(timeBar, &TimeToolBar::valueChanged, this, &CtrlGraph2d::sliderChanged);
  connect(timeBar, &TimeToolBar::profileSelected, this, &CtrlGraph2d::profileSelected);
  timeBar->setUpdateDelay(0);
  toolBar->setIconSize(QSize(16, 16));
  toolBar->addAction(actExport);
  toolBar->addSeparator();
  toolBar->addAction(actGrid);
  toolBar->addAction(actLegend);
  toolBar->addSeparator();
  toolBar->addAction(actAddGraph);
  toolBar->addAction(actRemoveGraph);
  toolBar->addSeparator();
  toolBar->addWidget(timeBar);
}

void CtrlGraph2d::offerDefaults() {
  defaults = true;
  defaultDue = sets.isEmpty();
  actLegend->setChecked(true);
  addDefaultRow();
  updateGraphs();
}

void CtrlGraph2d::addDefaultRow() {
  if (!defaults || !defaultDue || !sets.isEmpty()) return;
  if (!graphrows::appendTemperatureRow(sets, project->outData, project->getRFieldIdx())) return;
  defaultDue = false;
  updateTable();
}

void CtrlGraph2d::setAxisTitles(const QStringList& xNames, const QStringList& yNames) {
  graph->setAxisTitles(graphrows::axisTitle(xNames), graphrows::axisTitle(yNames));
}

void CtrlGraph2d::updateData() {
  graphrows::updateFields(fields, project->outData);
  graphrows::setChoices(fields, project->getTimeFieldIdx(), xDelegate, yDelegate, widthDelegate,
                        lineDelegate);
  addDefaultRow();
  updateGraphs();
}

void CtrlGraph2d::updateGraphs() {
  graph->pairs.clear();
  QStringList xNames, yNames;
  if (profileIndex >= 0) {
    Profile* p = project->getProfile(profileIndex);
    if (!p) {
      setAxisTitles(xNames, yNames);
      graph->update();
      return;
    }
    const int n = p->fields.size();
    for (const CG2Set& row : std::as_const(sets)) {
      if (!row.enabled || row.idxX < 0 || row.idxY < 0 || row.idxX >= n || row.idxY >= n) continue;
      const QVector<float>* x = p->fields.at(row.idxX).values;
      const QVector<float>* y = p->fields.at(row.idxY).values;
      if (!x || !y) continue;
      graph->pairs.append(G2dPair{x, y, row.scaleX, row.scaleY, graphrows::penOf(row), row.title});
      xNames << graphrows::fieldLabel(p->fields.at(row.idxX).name, row.scaleX);
      yNames << graphrows::fieldLabel(p->fields.at(row.idxY).name, row.scaleY);
    }
    setAxisTitles(xNames, yNames);
    graph->setInfo(QStringLiteral("%1").arg(p->name));
    graph->update();
    return;
  }
  const QVector<OutData>& data = project->outData;
  const int n = data.size();
  for (const CG2Set& row : std::as_const(sets)) {
    if (!row.enabled || row.idxX < 0 || row.idxY < 0 || row.idxX >= n || row.idxY >= n) continue;
    const int m = data.at(row.idxX).steps.size();
    if (m == 0) continue;
    if (timeStep >= m) timeStep = m - 1;
    if (timeStep >= data.at(row.idxY).steps.size()) continue;
    graph->pairs.append(G2dPair{data.at(row.idxX).steps.at(timeStep),
                                data.at(row.idxY).steps.at(timeStep), row.scaleX, row.scaleY,
                                graphrows::penOf(row), row.title});
    xNames << graphrows::fieldLabel(data.at(row.idxX).name, row.scaleX);
    yNames << graphrows::fieldLabel(data.at(row.idxY).name, row.scaleY);
  }
  setAxisTitles(xNames, yNames);
  if (n > 0 && timeStep < data.first().steps.size() && !data.first().steps.at(timeStep)->isEmpty())
    graph->setInfo(QStringLiteral("t = %1 s")
                       .arg(static_cast<double>(data.first().steps.at(timeStep)->first()), 0, 'g', 6));
  graph->update();
}

void CtrlGraph2d::addPair() {
  // Over position: the coordinate is the first choice for the horizontal field.
  graphrows::appendRow(sets, project->getRFieldIdx());
  updateTable();
}

void CtrlGraph2d::updateTable() { graphrows::writeRows(model, sets, updating); }

void CtrlGraph2d::modelDataChanged(QStandardItem* item) {
  if (updating) return;
  const graphrows::RowChange change = graphrows::takeEdit(sets, item, fields, updating);
  if (change == graphrows::RowChange::Table) updateTable();
  if (change == graphrows::RowChange::Rows) updateGraphs();
}

void CtrlGraph2d::removePair() {
  const graphrows::RowChange change = graphrows::removeCurrent(sets, table);
  if (change != graphrows::RowChange::None) updateTable();
  if (change == graphrows::RowChange::Rows) updateGraphs();
}

void CtrlGraph2d::tableMenuRequested(QPoint pos) {
  // The view reports the position in its viewport.
  tableMenu->exec(table->viewport()->mapToGlobal(pos));
}

void CtrlGraph2d::sliderChanged(int val) {
  const QVector<OutData>& data = project->outData;
  if (data.isEmpty() || data.first().steps.isEmpty()) {
    graph->pairs.clear();
    return;
  }
  timeStep = std::clamp(val, 0, static_cast<int>(data.first().steps.size()) - 1);
  profileIndex = -1;
  updateGraphs();
}

void CtrlGraph2d::profileSelected(int index) {
  if (index >= project->profileList().size()) return;
  profileIndex = index;
  updateGraphs();
}

void CtrlGraph2d::actionToggled(bool on) {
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

void CtrlGraph2d::actionTriggered() {
  auto* a = qobject_cast<QAction*>(sender());
  if (!a) return;
  switch (a->data().toInt()) {
    case graphrows::ExportImage:
      graphrows::exportImage(this, graph, tr("New Image Name"), graphrows::imageFilter());
      break;
    case graphrows::ExportTable:
      exportTable();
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

void CtrlGraph2d::exportTable() {
  qDebug() << "Export DATA, timeStep" << timeStep << ", profile index" << profileIndex;
  if (timeStep < 0 && profileIndex < 0) return;
  const QString file =
      QFileDialog::getSaveFileName(this, tr("Output table Name"),
                                   QDir::homePath() + QStringLiteral("/untitled.tsv"),
                                   tr("Tables (*.tsv)"));
  if (file.trimmed().isEmpty()) return;
  QString message;
  if (profileIndex >= 0) {
    Profile* p = project->getProfile(profileIndex);
    if (!p)
      message = QStringLiteral("Profile is not found\n");
    else if (p->exportData(file))
      message = QStringLiteral("Profile %1 has been saved.").arg(p->name);
    else
      message = QStringLiteral("Failed to save profile %1!").arg(p->name);
  } else if (project->exportStep(timeStep, file)) {
    message = QStringLiteral("Step #%1 has been saved.").arg(timeStep);
  } else {
    message = QStringLiteral("Failed to save step #%1!").arg(timeStep);
  }
  QMessageBox box;
  box.setText(message);
  box.exec();
}

void CtrlGraph2d::restoreTable() { graphrows::restoreWidths(table, kPrefix); }

void CtrlGraph2d::saveTable() { graphrows::saveWidths(table, kPrefix); }

void CtrlGraph2d::savePairs() {
  project->setSetting(kPrefix + "count", sets.size());
  for (int i = 0; i < sets.size(); ++i) graphrows::saveRow(project, kPrefix, i, sets.at(i));
  project->setSetting(kPrefix + "GridOn", actGrid->isChecked());
  project->setSetting(kPrefix + "LegendOn", actLegend->isChecked());
}

void CtrlGraph2d::loadPairs() {
  const int n = project->getSetting(kPrefix + "count").toInt();
  sets.clear();
  for (int i = 0; i < n; ++i) sets.append(graphrows::loadRow(project, kPrefix, i));
  if (project->hasSetting(kPrefix + "GridOn"))
    actGrid->setChecked(project->getSetting(kPrefix + "GridOn").toBool());
  if (project->hasSetting(kPrefix + "LegendOn"))
    actLegend->setChecked(project->getSetting(kPrefix + "LegendOn").toBool());
  defaultDue = sets.isEmpty();
  addDefaultRow();
  timeStep = 0;
  // The toolbar shows the step the graph shows.
  if (timeBar && timeBar->slider->value() != 0) timeBar->slider->setValue(0);
  updateTable();
  updateGraphs();
}
