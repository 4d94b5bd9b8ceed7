// The result table page.
#include "graphs/results.h"

#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

#include "graphs/datatable.h"
#include "model/profile.h"
#include "model/project.h"
#include "widgets/griderrorview.h"
#include "widgets/timetoolbar.h"

Results::Results(Project* p, QWidget* parent) : QWidget(parent) {
  if (!p) qFatal("Results::Results. Pointer to Project is not provided.");
  project = p;
  table = new DataTable(this);
  createToolBar();
  toolBar->setMaximumHeight(32);
  auto* box = new QVBoxLayout(this);
  box->addWidget(toolBar);
  box->addWidget(table);
  // The project's own estimate only: it goes with a new run or another project.
  gridError = new GridErrorView(this);
  box->addWidget(gridError);
  gridError->setGridError(project->gridError);
  connect(project, &Project::gridErrorChanged, this, [this] { gridError->setGridError(project->gridError); });
  connect(project, &Project::outDataUpdated, this, &Results::onDataUpdated);
  // Another project, or the same one anew: nothing of the results before stays in the table.
  connect(project, &Project::dataUpdated, this, [this] {
    stale = true;
    if (project->outData.isEmpty()) table->clear();
    onDataUpdated();
  });
  // A project opened shows its last output, as the graph over position does.
  connect(project, &Project::dataUpdated, toolBar, &TimeToolBar::showNewest);
}

void Results::createToolBar() {
  toolBar = new TimeToolBar(project, this);
  connect(toolBar, &TimeToolBar::valueChanged, this, &Results::updateTable);
  // A finished run shows its last output.
  connect(project, &Project::simulationFinished, toolBar, &TimeToolBar::showNewest);
  connect(toolBar, &TimeToolBar::profileSelected, this, &Results::profileSelected);
}

// New results are shown at the chosen step at once; otherwise the page would keep an empty table,
// or the numbers of an earlier run, until the step is changed. While a run goes on most reports
// leave the shown step as it is: the table is then not refilled (which would also scroll it back).
void Results::onDataUpdated() {
  const QVector<OutData>& data = project->outData;
  if (data.isEmpty() || data.first().steps.isEmpty()) {
    // The columns point into the results that went: the table lets go of them at once.
    stale = true;
    if (toolBar->currentProfile < 0 && !table->columns.isEmpty()) table->clear();
    return;
  }
  if (toolBar->currentProfile >= 0) return;
  const int s = std::clamp(toolBar->slider->value(), 0, static_cast<int>(data.first().steps.size()) - 1);
  const StepValues shown = data.first().steps.at(s);
  if (!stale && table->columns.size() == data.size() && table->columns.first().data == shown &&
      table->model->rowCount() == shown.size())
    return;
  updateTable(s);
}

void Results::updateTable(int step) {
  QVector<OutData>& data = project->outData;
  if (data.isEmpty() || data.first().steps.isEmpty()) {
    table->clear();
    return;
  }
  const int s = std::clamp(step, 0, static_cast<int>(data.first().steps.size()) - 1);
  {
    const DataTable::Batch batch(table);
    table->clear();
    for (OutData& column : data) {
      if (s < column.steps.size()) table->addData(column.name, column.steps.at(s));
    }
  }
  // Every refill builds the columns anew; numbers are shown whole, not elided.
  table->resizeColumnsToContents();
  stale = false;
}

void Results::profileSelected(int val) {
  if (val < 0 || val >= project->profileList().size()) return;
  {
    const DataTable::Batch batch(table);
    table->clear();
    if (Profile* p = project->getProfile(val)) {
      for (const ProfData& field : std::as_const(p->fields)) table->addData(field.name, field.values);
    }
  }
  table->resizeColumnsToContents();
}
