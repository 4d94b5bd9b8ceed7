// The graph panel over position.
#include "graphs/ctrlgraph2d.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "graphs/graph2d.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/translation.h"
#include "widgets/filedialogs.h"
#include "widgets/statusnote.h"
#include "widgets/timetoolbar.h"

// Plots rows of one output field against another at a single moment: output step timeStep, or
// stored profile profileIndex, where -1 means that a step is shown. The slots for the slider, the
// profile list, new output and a newly loaded project set this state and redraw through
// updateGraphs(), which rebuilds the plot's series from nothing and, with a step shown, has
// _addCompared() add the other run. The constructor's calls must keep their order: the toolbar
// takes the actions, and createTable() puts the row actions in its menu and the toolbar in its
// layout.
CtrlGraph2d::CtrlGraph2d(Project* p, Graph2d* g, QWidget* parent)
    : CtrlGraphCore(p, g, parent, "CtrlGraph2d", QStringLiteral("CtrlGraph/")) {
  createActions();
  createToolBar();
  createTable();
}

int CtrlGraph2d::axisField() const { return project->getRFieldIdx(); }

void CtrlGraph2d::createActions() {
  QAction* exportData = makeAction(QStringLiteral("Export Data"), nullptr,
                                   tr("Export the current graph to a file"), QKeySequence(), false,
                                   graphrows::ExportTable);
  connect(exportData, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  actExportGraph = makeAction(QStringLiteral("Export Graph"), nullptr,
                              tr("Export the current graph to a file"), QKeySequence(), false,
                              graphrows::ExportImage);
  connect(actExportGraph, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  // Triggered itself, this action carries ExportTable and saves the data; the menu attached to it
  // below also offers the image.
  actExport = makeAction(QStringLiteral("Export"), ":/images/filesave.png",
                         tr("Export the current graph or data to a file"),
                         QKeySequence(tr("Alt+S")), false, graphrows::ExportTable);
  connect(actExport, &QAction::triggered, this, &CtrlGraph2d::actionTriggered);
  createRowActions();

  // Both comparison actions are connected to handlers of their own rather than to
  // actionTriggered(), so the command 0 they carry is not looked up.
  actCompare = makeAction(QStringLiteral("Compare with Run..."), nullptr,
                          tr("Draw the same rows of another run (its project file or result table) at the time shown"),
                          QKeySequence(), false, 0);
  // The lambda drops the checked flag that triggered() passes and calls compareWith() with its
  // empty default, which makes it ask for the file.
  connect(actCompare, &QAction::triggered, this, [this] { compareWith(); });
  actClearCompare = makeAction(QStringLiteral("End Comparison"), nullptr, tr("Draw this run only"), QKeySequence(),
                               false, 0);
  actClearCompare->setEnabled(false);
  connect(actClearCompare, &QAction::triggered, this, &CtrlGraph2d::clearComparison);

  auto* menu = new QMenu(QStringLiteral("Export"), this);
  menu->setIcon(QIcon(QStringLiteral(":/images/filesave.png")));
  menu->addAction(exportData);
  menu->addAction(actExportGraph);
  // QAction::setMenu() does not take ownership; the menu is deleted with the panel, its parent.
  actExport->setMenu(menu);
}

void CtrlGraph2d::createToolBar() {
  timeBar = new TimeToolBar(project, this);
  connect(timeBar, &TimeToolBar::valueChanged, this, &CtrlGraph2d::sliderChanged);
  connect(timeBar, &TimeToolBar::profileSelected, this, &CtrlGraph2d::profileSelected);
  timeBar->setUpdateDelay(0);
  // A finished run shows its last output.
  connect(project, &Project::simulationFinished, timeBar, &TimeToolBar::showNewest);
  // fillToolBar() creates toolBar, so the comparison actions can be added only after it.
  fillToolBar(actExport, timeBar);
  toolBar->addSeparator();
  toolBar->addAction(actCompare);
  toolBar->addAction(actClearCompare);
}

bool CtrlGraph2d::compareWith(QString file) {
  if (file.isEmpty()) {
    file = filedialogs::openFile(this, tr("Run to compare with"), filedialogs::startIn(QStringLiteral("Compare")),
                                 tr("Projects and result tables (*.tavlen fort.87);;All files (*)"));
    filedialogs::remember(QStringLiteral("Compare"), file);
    if (file.isEmpty()) return false;
  }
  // The table is read into a local first, so a file that cannot be used leaves a running
  // comparison as it was.
  QVector<OutData> table;
  QString name;
  if (!project->readResultTable(file, table, &name)) {
    statusNote(this, tr("%1 holds no result table to compare with").arg(file), true);
    return false;
  }
  // After the swap the local holds the earlier comparison until this method returns, by which time
  // updateGraphs() has dropped the series made from it.
  compared.swap(table);
  comparedName = name;
  actClearCompare->setEnabled(true);
  statusNote(this, tr("Compared with %1: its rows dashed, at the output time nearest to the one shown").arg(name));
  updateGraphs();
  return true;
}

void CtrlGraph2d::clearComparison() {
  // The series go before the table that the dashed ones were made from; updateGraphs() then draws
  // this run's rows again.
  graph->pairs.clear();
  compared.clear();
  comparedName.clear();
  actClearCompare->setEnabled(false);
  updateGraphs();
}

void CtrlGraph2d::_addCompared(float time, QStringList& xNames, QStringList& yNames) {
  const QVector<OutData>& data = project->outData;
  // Columns are matched by name because the other run may hold its fields in another order; -1
  // means it lacks the field.
  const auto column = [this](const QString& name) {
    for (int i = 0; i < compared.size(); ++i)
      if (compared.at(i).name == name) return i;
    return -1;
  };
  const int t = column(data.value(project->getTimeFieldIdx()).name);
  if (t < 0) return;
  // The output nearest to the time shown.
  int step = -1;
  for (int k = 0; k < compared.at(t).steps.size(); ++k) {
    const StepValues v = compared.at(t).steps.at(k);
    if (v.isEmpty()) continue;
    // The strict comparison keeps the earlier of two equally near outputs. With outputs at 0, 1
    // and 3 s and 2 s shown, the distances are 2, 1 and 1, so the output at 1 s stays chosen.
    // Empty outputs were skipped above, so first() has a value to read.
    if (step < 0 || std::fabs(v.first() - time) < std::fabs(compared.at(t).steps.at(step).first() - time)) step = k;
  }
  // No output of the other run holds a time, so there is nothing to draw.
  if (step < 0) return;
  const float at = compared.at(t).steps.at(step).first();
  for (const CG2Set& row : std::as_const(sets)) {
    // The row's indexes refer to this run's columns and pass the same tests as in updateGraphs();
    // only the names found through them lead into the other table.
    if (!row.enabled || row.idxX < 0 || row.idxY < 0 || row.idxX >= data.size() || row.idxY >= data.size()) continue;
    const int x = column(data.at(row.idxX).name), y = column(data.at(row.idxY).name);
    // A field the other run lacks, or one with too few steps, drops just this row from the
    // comparison.
    if (x < 0 || y < 0 || step >= compared.at(x).steps.size() || step >= compared.at(y).steps.size()) continue;
    QPen pen = graphrows::penOf(row);
    pen.setStyle(Qt::DashLine);
    graph->pairs.append(G2dPair{compared.at(x).steps.at(step), compared.at(y).steps.at(step), row.scaleX, row.scaleY,
                                pen, QStringLiteral("%1 \u2014 %2, t = %3 s").arg(row.title, comparedName).arg(double(at), 0, 'g', 6)});
    xNames << graphrows::fieldLabel(data.at(row.idxX).name, row.scaleX);
    yNames << graphrows::fieldLabel(data.at(row.idxY).name, row.scaleY);
  }
}

void CtrlGraph2d::updateData() {
  // The fields come first, since the editors' choices are built from them; the time is left out of
  // the choices because it is the same over a whole step. The redraw comes last so that the series
  // follow the new output.
  takeFields(project->getTimeFieldIdx());
  addDefaultRow();
  updateGraphs();
}

void CtrlGraph2d::updateGraphs() {
  graph->pairs.clear();
  QStringList xNames, yNames;
  if (profileIndex >= 0) {
    Profile* p = project->getProfile(profileIndex);
    // A profile that can no longer be found leaves an empty plot with titles made from empty
    // lists, not the output step shown before it.
    if (!p) {
      setAxisTitles(xNames, yNames);
      graph->update();
      return;
    }
    const int n = p->fields.size();
    for (const CG2Set& row : std::as_const(sets)) {
      // Rows keep their indexes when the data changes, so an index may lie beyond the fields at
      // hand; such a row is passed over but stays in the table.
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
    // The profile branch ends here, so a comparison is drawn only while an output step is shown.
    return;
  }
  const QVector<OutData>& data = project->outData;
  const int n = data.size();
  for (const CG2Set& row : std::as_const(sets)) {
    if (!row.enabled || row.idxX < 0 || row.idxY < 0 || row.idxX >= n || row.idxY >= n) continue;
    const int m = data.at(row.idxX).steps.size();
    if (m == 0) continue;
    // A run with fewer outputs pulls the member itself back, not just this row's view: step 9 with
    // 5 outputs becomes 4, and later rows and the export then use 4 as well.
    if (timeStep >= m) timeStep = m - 1;
    // The vertical field may have fewer steps than the horizontal one; the row is then left out.
    if (timeStep >= data.at(row.idxY).steps.size()) continue;
    graph->pairs.append(G2dPair{data.at(row.idxX).steps.at(timeStep),
                                data.at(row.idxY).steps.at(timeStep), row.scaleX, row.scaleY,
                                graphrows::penOf(row), row.title});
    xNames << graphrows::fieldLabel(data.at(row.idxX).name, row.scaleX);
    yNames << graphrows::fieldLabel(data.at(row.idxY).name, row.scaleY);
  }
  // The first value of the first column serves as the time of the step, both for finding the other
  // run's output and for the caption, so all three conditions must hold before it is read.
  const bool shown = n > 0 && timeStep < data.first().steps.size() && !data.first().steps.at(timeStep).isEmpty();
  if (shown && !compared.isEmpty()) _addCompared(data.first().steps.at(timeStep).first(), xNames, yNames);
  setAxisTitles(xNames, yNames);
  if (shown)
    graph->setInfo(QStringLiteral("t = %1 s")
                       .arg(static_cast<double>(data.first().steps.at(timeStep).first()), 0, 'g', 6));
  graph->update();
}

void CtrlGraph2d::sliderChanged(int val) {
  const QVector<OutData>& data = project->outData;
  if (data.isEmpty() || data.first().steps.isEmpty()) {
    graph->pairs.clear();
    return;
  }
  // The return above guarantees at least one step, so the upper bound is never below zero. With 10
  // steps, a value of 12 becomes 9.
  timeStep = std::clamp(val, 0, static_cast<int>(data.first().steps.size()) - 1);
  // Moving the slider leaves the profile view; updateGraphs() would otherwise go on drawing the
  // profile.
  profileIndex = -1;
  updateGraphs();
}

void CtrlGraph2d::profileSelected(int index) {
  // Only the upper end is checked: a negative index is stored and makes updateGraphs() draw the
  // output step again. timeStep is kept, so the same step comes back.
  if (index >= project->profileList().size()) return;
  profileIndex = index;
  updateGraphs();
}

void CtrlGraph2d::actionTriggered() {
  // sender() is set only while a signal runs this slot; called directly, the method does nothing.
  auto* a = qobject_cast<QAction*>(sender());
  if (!a) return;
  const int command = a->data().toInt();
  // The table export belongs to this panel alone; runCommand() in the core ignores commands it
  // does not know.
  if (command == graphrows::ExportTable)
    exportTable();
  else
    runCommand(command);
}

QString CtrlGraph2d::exportName() {
  const Profile* shown = profileIndex >= 0 ? project->getProfile(profileIndex) : nullptr;
  QString name = QStringLiteral("%1 %2").arg(project->fileBaseName(), shown ? QStringLiteral("profile %1").arg(shown->name)
                                                                           : QStringLiteral("step %1").arg(timeStep));
  // A slash would be read as a folder separator in the proposed path, so a profile named "a/b" is
  // offered as "a-b".
  return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

void CtrlGraph2d::exportTable() {
  qDebug() << "Export DATA, timeStep" << timeStep << ", profile index" << profileIndex;
  if (timeStep < 0 && profileIndex < 0) return;
  const QString file = filedialogs::saveFile(this, tr("Output table Name"),
                                             filedialogs::startIn(QStringLiteral("Table"), exportName() + QStringLiteral(".tsv")),
                                             translator.translate(QStringLiteral("EXPORT_FILTER")), QStringLiteral("tsv"));
  filedialogs::remember(QStringLiteral("Table"), file);
  // A cancelled dialog gives an empty name, and nothing is written or reported.
  if (file.trimmed().isEmpty()) return;
  QString message;
  bool ok = false;
  // The profile wins over the step, as in updateGraphs(), so the file holds what the plot shows.
  if (profileIndex >= 0) {
    Profile* p = project->getProfile(profileIndex);
    if (!p) {
      message = QStringLiteral("Profile is not found");
    } else {
      ok = p->exportData(file);
      // Both texts go into one arg() call, so a "%2" inside the profile's name is not taken for a
      // placeholder.
      message = (ok ? QStringLiteral("Profile %1 has been saved to %2") : QStringLiteral("Failed to save profile %1 to %2"))
                    .arg(p->name, file);
    }
  } else {
    ok = project->exportStep(timeStep, file);
    message = (ok ? QStringLiteral("Step #%1 has been saved to %2") : QStringLiteral("Failed to save step #%1 to %2"))
                  .arg(timeStep)
                  .arg(file);
  }
  statusNote(this, message, !ok);
}

void CtrlGraph2d::loadPairs() {
  loadRows();
  // A project opens on its last output, and the toolbar shows the step the graph shows.
  timeStep = timeBar ? std::max(0, timeBar->newestStep()) : 0;
  profileIndex = -1;
  // The slider is touched only when it differs from the step already stored.
  if (timeBar && timeBar->slider->value() != timeStep) timeBar->slider->setValue(timeStep);
  // loadRows() replaces the rows without writing them to the table, except when it adds the
  // default row, so the table is filled here.
  updateTable();
  updateGraphs();
}
