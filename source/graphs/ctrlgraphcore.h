// The part of a graph panel that does not depend on its axis: the row table with its editors and
// context menu, the grid, legend and row commands, the toolbar around the panel's own chooser,
// the first graph offered, and the rows' keys in the project settings.
#ifndef CTRLGRAPHCORE_H
#define CTRLGRAPHCORE_H

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPoint>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVector>
#include <QWidget>

#include "graphs/graph2d.h"
#include "graphs/graphrows.h"
#include "model/project.h"
#include "widgets/delegates.h"

// Panel is the panel that derives from this core, Row its row record. The panel gives what
// depends on its axis: updateGraphs(), updateData(), loadPairs(), actionTriggered() and
// axisField(), the field its new rows draw horizontally.
template <class Panel, class Row>
class CtrlGraphCore : public QWidget {
 public:
  ~CtrlGraphCore() override;

  // Angular distance of two hues in degrees.
  static int dHue(int a, int b);
  // From now on a project whose results hold the temperature and the panel's axis field, and
  // that brings no rows of its own, starts with the temperature over that field; the legend is
  // shown.
  void offerDefaults();

  void actionToggled(bool on);
  // Appends a row, its horizontal field preset to the panel's axis field.
  void addPair();
  void modelDataChanged(QStandardItem* item);
  void removePair();
  void updateTable();
  void tableMenuRequested(QPoint pos);
  void restoreTable();
  void saveTable();
  void savePairs();

  Graph2d* graph = nullptr;
  Project* project = nullptr;
  QMenu* tableMenu = nullptr;
  QToolBar* toolBar = nullptr;
  ComboDelegate* xDelegate = nullptr;
  ComboDelegate* yDelegate = nullptr;
  ComboDelegate* widthDelegate = nullptr;
  ComboDelegate* lineDelegate = nullptr;
  QStandardItemModel* model = nullptr;
  QTableView* table = nullptr;
  QVector<CG2Field> fields;
  QVector<Row> sets;
  bool updating = true;
  QAction* actExportGraph = nullptr;
  QAction* actGrid = nullptr;
  QAction* actLegend = nullptr;
  QAction* actAddGraph = nullptr;
  QAction* actRemoveGraph = nullptr;

 protected:
  // Ends the program with "<name>::<name>. Pointer to ... is not provided." when the project or
  // the plot is missing. The rows' keys go under `prefix` in the project settings and the
  // column widths under it in "settings.ini".
  CtrlGraphCore(Project* project, Graph2d* graph, QWidget* parent, const char* name,
                const QString& prefix);

  // An enabled action of the panel.
  QAction* makeAction(const QString& text, const char* icon, const QString& tip,
                      const QKeySequence& key, bool checkable, int command);
  // The grid and legend switches and the add and remove commands.
  void createRowActions();
  // The toolbar "Graph Controls": the export action, the switches, the row commands and the
  // panel's chooser of what is shown.
  void fillToolBar(QAction* exportAction, QWidget* chooser);
  // The model, the table with its editors, the context menu, the connections to the project
  // and the table, the layout and the column widths.
  void createTable();

  // The command of a triggered action: image export, add or remove a row.
  void runCommand(int command);
  // The selectable fields from the output data, offered by the editors without field `skip`.
  void takeFields(int skip);
  // Adds the first graph (temperature over the axis field) when it is offered and due.
  void addDefaultRow();
  // Reads the rows and the two switches from the project settings.
  void loadRows();
  // Hands the plot the titles of its axes from the drawn rows' fields.
  void setAxisTitles(const QStringList& xNames, const QStringList& yNames);

 private:
  Panel& self() { return static_cast<Panel&>(*this); }

  const QString prefix;
  bool defaults = false;    // offerDefaults() was called
  bool defaultDue = false;  // the project shown has no rows of its own yet
  LineDelegate* lineSample = nullptr;
  ColorDelegate* colorDelegate = nullptr;
};

// ---------------------------------------------------------------------------------------------

template <class Panel, class Row>
CtrlGraphCore<Panel, Row>::CtrlGraphCore(Project* p, Graph2d* g, QWidget* parent, const char* name,
                                         const QString& prefix)
    : QWidget(parent), prefix(prefix) {
  if (!p) qFatal("%s::%s. Pointer to Project is not provided.", name, name);
  if (!g) qFatal("%s::%s. Pointer to Graph2d is not provided.", name, name);
  updating = true;
  project = p;
  graph = g;
}

template <class Panel, class Row>
CtrlGraphCore<Panel, Row>::~CtrlGraphCore() {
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

template <class Panel, class Row>
int CtrlGraphCore<Panel, Row>::dHue(int a, int b) {
  return graphrows::hueDistance(a, b);
}

template <class Panel, class Row>
QAction* CtrlGraphCore<Panel, Row>::makeAction(const QString& text, const char* icon,
                                               const QString& tip, const QKeySequence& key,
                                               bool checkable, int command) {
  auto* a = new QAction(text, this);
  if (icon) a->setIcon(QIcon(QString::fromLatin1(icon)));
  a->setToolTip(tip);
  if (!key.isEmpty()) a->setShortcut(key);
  a->setCheckable(checkable);
  a->setData(command);
  a->setEnabled(true);
  return a;
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::createRowActions() {
  Panel* panel = &self();
  // The grid is checked before its switch is connected: the plot starts with its grid shown.
  actGrid =
      makeAction(QStringLiteral("Grid off"), ":/images/grid.png", Panel::tr("Turn Grid on or off"),
                 QKeySequence(Panel::tr("Alt+G")), true, graphrows::Grid);
  actGrid->setChecked(true);
  connect(actGrid, &QAction::toggled, panel, &Panel::actionToggled);
  actLegend = makeAction(QStringLiteral("Show Legend"), ":/images/insert-text-64.png",
                         Panel::tr("Show or hide Legend"), QKeySequence(Panel::tr("Alt+L")), true,
                         graphrows::Legend);
  connect(actLegend, &QAction::toggled, panel, &Panel::actionToggled);
  actAddGraph = makeAction(QStringLiteral("Add Graph"), ":/images/add.png",
                           Panel::tr("Add a graph to the image"), QKeySequence(Panel::tr("Alt+A")),
                           false, graphrows::AddRow);
  connect(actAddGraph, &QAction::triggered, panel, &Panel::actionTriggered);
  actRemoveGraph = makeAction(QStringLiteral("Remove Graph"), ":/images/remove.png",
                              Panel::tr("Remove current graph from the image"),
                              QKeySequence(Panel::tr("Alt+R")), false, graphrows::RemoveRow);
  connect(actRemoveGraph, &QAction::triggered, panel, &Panel::actionTriggered);
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::fillToolBar(QAction* exportAction, QWidget* chooser) {
  toolBar = new QToolBar(QStringLiteral("Graph Controls"), this);
  toolBar->setIconSize(QSize(16, 16));
  toolBar->addAction(exportAction);
  toolBar->addSeparator();
  toolBar->addAction(actGrid);
  toolBar->addAction(actLegend);
  toolBar->addSeparator();
  toolBar->addAction(actAddGraph);
  toolBar->addAction(actRemoveGraph);
  toolBar->addSeparator();
  toolBar->addWidget(chooser);
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::createTable() {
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

  Panel* panel = &self();
  connect(project, &Project::outDataUpdated, panel, &Panel::updateData);
  connect(project, &Project::dataUpdated, panel, &Panel::loadPairs);
  connect(project, &Project::aboutToSave, panel, &Panel::savePairs);
  connect(table, &QTableView::customContextMenuRequested, panel, &Panel::tableMenuRequested);
  connect(model, &QStandardItemModel::itemChanged, panel, &Panel::modelDataChanged);

  auto* box = new QVBoxLayout(this);
  box->addWidget(toolBar);
  box->addWidget(table);

  restoreTable();
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::offerDefaults() {
  defaults = true;
  defaultDue = sets.isEmpty();
  actLegend->setChecked(true);
  addDefaultRow();
  self().updateGraphs();
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::addDefaultRow() {
  if (!defaults || !defaultDue || !sets.isEmpty()) return;
  if (!graphrows::appendTemperatureRow(sets, project->outData, self().axisField())) return;
  defaultDue = false;
  updateTable();
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::takeFields(int skip) {
  graphrows::updateFields(fields, project->outData);
  graphrows::setChoices(fields, skip, xDelegate, yDelegate, widthDelegate, lineDelegate);
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::setAxisTitles(const QStringList& xNames,
                                              const QStringList& yNames) {
  graph->setAxisTitles(graphrows::axisTitle(xNames), graphrows::axisTitle(yNames));
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::addPair() {
  graphrows::appendRow(sets, self().axisField());
  updateTable();
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::updateTable() {
  graphrows::writeRows(model, sets, updating);
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::modelDataChanged(QStandardItem* item) {
  if (updating) return;
  const graphrows::RowChange change = graphrows::takeEdit(sets, item, fields, updating);
  if (change == graphrows::RowChange::Table) updateTable();
  if (change == graphrows::RowChange::Rows) self().updateGraphs();
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::removePair() {
  const graphrows::RowChange change = graphrows::removeCurrent(sets, table);
  if (change != graphrows::RowChange::None) updateTable();
  if (change == graphrows::RowChange::Rows) self().updateGraphs();
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::tableMenuRequested(QPoint pos) {
  // The view reports the position in its viewport.
  tableMenu->exec(table->viewport()->mapToGlobal(pos));
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::actionToggled(bool on) {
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

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::runCommand(int command) {
  switch (command) {
    case graphrows::ExportImage:
      graphrows::exportImage(this, graph, Panel::tr("New Image Name"), graphrows::imageFilter(), self().exportName());
      break;
    case graphrows::AddRow:
      self().addPair();
      break;
    case graphrows::RemoveRow:
      removePair();
      break;
    default:
      break;
  }
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::restoreTable() {
  graphrows::restoreWidths(table, prefix);
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::saveTable() {
  graphrows::saveWidths(table, prefix);
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::savePairs() {
  project->setSetting(prefix + "count", sets.size());
  for (int i = 0; i < sets.size(); ++i) graphrows::saveRow(project, prefix, i, sets.at(i));
  project->setSetting(prefix + "GridOn", actGrid->isChecked());
  project->setSetting(prefix + "LegendOn", actLegend->isChecked());
}

template <class Panel, class Row>
void CtrlGraphCore<Panel, Row>::loadRows() {
  const int n = project->getSetting(prefix + "count").toInt();
  sets.clear();
  for (int i = 0; i < n; ++i) {
    Row row;
    static_cast<CG2Set&>(row) = graphrows::loadRow(project, prefix, i);
    sets.append(row);
  }
  if (project->hasSetting(prefix + "GridOn"))
    actGrid->setChecked(project->getSetting(prefix + "GridOn").toBool());
  if (project->hasSetting(prefix + "LegendOn"))
    actLegend->setChecked(project->getSetting(prefix + "LegendOn").toBool());
  defaultDue = sets.isEmpty();
  addDefaultRow();
}

#endif  // CTRLGRAPHCORE_H
