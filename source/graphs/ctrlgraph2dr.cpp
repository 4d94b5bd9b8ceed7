// The graph panel over time.
#include "graphs/ctrlgraph2dr.h"

#include <QAction>

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphs/graph2d.h"
#include "model/project.h"
#include "widgets/floatinput.h"

// Plots the history of one field against another at a fixed position of the domain, with one point
// per output step. updateGraphs() has getDataFor() fill each drawn row's own buffers at that
// position and hands the plot pointers to them, so the series must be rebuilt whenever the rows
// change. The position follows the steepest temperature change until the user moves the input, and
// starts following again when a project is loaded. Actions, toolbar and table are created in that
// order because each uses what the one before it made.
CtrlGraph2dr::CtrlGraph2dr(Project* p, Graph2d* g, QWidget* parent)
    : CtrlGraphCore(p, g, parent, "CtrlGraph2dr", QStringLiteral("CtrlGraphR/")) {
  createActions();
  createToolBar();
  createTable();
}

int CtrlGraph2dr::axisField() const { return project->getTimeFieldIdx(); }

void CtrlGraph2dr::createActions() {
  actExportGraph = makeAction(QStringLiteral("Export Graph"), ":/images/filesave.png",
                              tr("Export the current graph to a file"), QKeySequence(tr("Alt+S")),
                              false, graphrows::ExportImage);
  connect(actExportGraph, &QAction::triggered, this, &CtrlGraph2dr::actionTriggered);
  createRowActions();
}

void CtrlGraph2dr::createToolBar() {
  rInput = new FloatInput(this);
  connect(rInput, &FloatInput::valueChanged, this, &CtrlGraph2dr::sliderChanged);
  rInput->setStepsCount(1000);
  rInput->setRange(0.0, static_cast<double>(project->getMaximalR()));
  rInput->setUnit(QStringLiteral("m"));
  fillToolBar(actExportGraph, rInput);
}

void CtrlGraph2dr::updateData() {
  // The coordinate is left out of the choices: at a fixed position its history says nothing.
  takeFields(project->getRFieldIdx());
  const double m = static_cast<double>(project->getMaximalR());
  // A smaller domain pulls a chosen position inside it: 0.05 becomes 0.03 when the largest r is
  // 0.03.
  if (position > m) position = m;
  rInput->setRange(0.0, m);
  followFlame();
  addDefaultRow();
  updateGraphs();
}

double CtrlGraph2dr::flamePosition() {
  const QVector<OutData>& data = project->outData;
  const int k = project->getRFieldIdx();
  const int t = graphrows::columnIndex(data, QString::fromLatin1(graphrows::kTemperature));
  // The temperature must have at least as many steps as the grid, since both are read at the
  // grid's last step.
  if (k < 0 || t < 0 || data.at(k).steps.isEmpty() || data.at(t).steps.size() < data.at(k).steps.size())
    return 0.0;
  const int last = data.at(k).steps.size() - 1;
  const StepValues r = data.at(k).steps.at(last);
  const StepValues temp = data.at(t).steps.at(last);
  double best = 0.0, at = 0.0;
  for (int i = 0; i + 1 < std::min(r.size(), temp.size()); ++i) {
    const double dr = static_cast<double>(r.at(i + 1)) - static_cast<double>(r.at(i));
    // Written as a negation so that a NaN distance is skipped along with repeated or falling
    // coordinates, and the division below has a positive divisor.
    if (!(dr > 0.0)) continue;
    const double slope = std::fabs(static_cast<double>(temp.at(i + 1) - temp.at(i)) / dr);
    // For r = 0, 1, 2, 4 and temperatures 300, 400, 1500, 1900 the slopes are 100, 1100 and 200,
    // so the result is 1.5, the middle of the second interval. Equal slopes keep the first
    // interval, and a flat profile gives 0.
    if (slope > best) {
      best = slope;
      at = 0.5 * (static_cast<double>(r.at(i)) + static_cast<double>(r.at(i + 1)));
    }
  }
  return at;
}

void CtrlGraph2dr::followFlame() {
  if (positionChosen) return;
  position = flamePosition();
  {
    // Without the blocker, valueChanged would run sliderChanged(), which sets positionChosen, and
    // the position would stop following the flame after its first move.
    const QSignalBlocker quiet(rInput);
    rInput->setValue(position);
  }
  // The input may snap the value to its slider's step: plot where the input says.
  position = rInput->value;
}

void CtrlGraph2dr::getDataFor(int field, double r, QVector<float>& out) {
  out.clear();
  const QVector<OutData>& data = project->outData;
  if (field < 0 || field >= data.size()) return;
  const int k = project->getRFieldIdx();
  if (k < 0 || data.at(k).steps.isEmpty()) return;
  const QVector<StepValues>& grid = data.at(k).steps;
  const QVector<StepValues>& values = data.at(field).steps;
  const float none = std::numeric_limits<float>::quiet_NaN();
  // The grid's step count sets the length of every history, so the two histories of a row match
  // point for point even if a field has fewer steps.
  for (int s = 0; s < grid.size(); ++s) {
    const StepValues c = grid.at(s);
    // A step the field lacks becomes an empty one, and its value is then NaN, unless the grid is
    // empty there too, which gives 0.
    const StepValues f = s < values.size() ? values.at(s) : StepValues();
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
        // The interval includes its left end only, so a position exactly on an inner grid point
        // takes that point's value with t = 0.
        if (static_cast<double>(c.at(i)) <= r && r < static_cast<double>(c.at(i + 1))) {
          const float d = c.at(i + 1) - c.at(i);
          if (d == 0.0f) {
            v = value(i);
          } else {
            const auto t = static_cast<float>((r - static_cast<double>(c.at(i))) /
                                              static_cast<double>(d));
            // With coordinates 1 and 2, values 300 and 500 and r = 1.25, t is 0.25 and the result
            // 350. A missing neighbour makes the result NaN.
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
  // The rows are taken by reference, not copied: the histories are written into them and must
  // outlive this loop.
  for (CG2SetR& row : sets) {
    if (!row.enabled || row.idxX < 0 || row.idxY < 0 || row.idxX >= n || row.idxY >= n) continue;
    getDataFor(row.idxX, position, row.dataX);
    getDataFor(row.idxY, position, row.dataY);
    graph->pairs.append(
        G2dPair{&row.dataX, &row.dataY, row.scaleX, row.scaleY, graphrows::penOf(row), row.title});
    xNames << graphrows::fieldLabel(project->outData.at(row.idxX).name, row.scaleX);
    yNames << graphrows::fieldLabel(project->outData.at(row.idxY).name, row.scaleY);
  }
  setAxisTitles(xNames, yNames);
  if (n > 0) graph->setInfo(QStringLiteral("r = %1 m").arg(position, 0, 'g', 6));
  graph->update();
}

void CtrlGraph2dr::addPair() {
  // runCommand() calls addPair() through the derived panel, so this version runs and the redraw is
  // not missed.
  CtrlGraphCore::addPair();
  updateGraphs();
}

void CtrlGraph2dr::sliderChanged(double val) {
  const QVector<OutData>& data = project->outData;
  // Without output the value is not stored and does not count as a choice, so the position still
  // follows the flame once data arrives.
  if (data.isEmpty() || data.first().steps.isEmpty()) {
    graph->pairs.clear();
    return;
  }
  position = std::min(static_cast<double>(project->getMaximalR()), std::max(0.0, val));
  positionChosen = true;
  updateGraphs();
}

void CtrlGraph2dr::actionTriggered() {
  if (auto* a = qobject_cast<QAction*>(sender())) runCommand(a->data().toInt());
}

QString CtrlGraph2dr::exportName() {
  // Four significant digits keep the name short: 0.0123456 is written as 0.01235.
  return QStringLiteral("%1 at r = %2 m").arg(project->fileBaseName(), QString::number(position, 'g', 4));
}

void CtrlGraph2dr::loadPairs() {
  // Cleared here as well as in loadRows(), because the return below for a project without nodes
  // never reaches that call.
  sets.clear();
  // Another project: the position follows its flame again.
  positionChosen = false;
  if (project->nodes.isEmpty()) {
    // No rows are left for the plot's series to point into.
    graph->pairs.clear();
    graph->update();
    return;
  }
  loadRows();
  // The range is set before the flame's position, so that the input takes the value within the new
  // domain; the plot comes last because it needs both the rows and the final position.
  rInput->setRange(0.0, static_cast<double>(project->getMaximalR()));
  followFlame();
  updateTable();
  updateGraphs();
}
