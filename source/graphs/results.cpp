// The result table page.
#include "graphs/results.h"

#include <QLabel>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

#include "graphs/datatable.h"
#include "model/profile.h"
#include "model/project.h"
#include "widgets/griderrorview.h"
#include "widgets/timetoolbar.h"

namespace {

// A droplet row of the result table, cell by cell: time, the radius of the point cut at the first
// gas point's (the cell that keeps a step's radii rising), its radius, pressure, temperature,
// the grid function psi, a zero per element, the mass flux and the density of the liquid, the
// liquid mass fraction of each species (in the places of the gas's w_), the same again (in the
// places of x_). The cells shown, by their place, with their names.
struct LiquidCell {
  int place;          // in the row; the elements' count is added from kAfterElements on
  const char* name;
};
const int kAfterElements = 6;
const LiquidCell kLiquidCells[] = {
    {0, "Time (s)"}, {2, "r(m)"}, {3, "p(Pa)"}, {4, "T(K)"}, {5, "psi"}, {6, "rho*v (kg/(m2 s))"}, {7, "rho (kg/m3)"},
};

bool startsWith(const QString& name, const char* prefix) { return name.trimmed().startsWith(QLatin1String(prefix)); }

// A value of the pressure column below this is a liquid point's radius (m), not a pressure (Pa).
const float kLiquidRadiusBelow = 1.0f;

}  // namespace

int liquidRows(const QVector<OutData>& data, int step) {
  // The pressure column holds the radius of a liquid point (below 1 m), that of a gas point its
  // pressure (far above 1 Pa).
  const auto pressure = std::find_if(data.cbegin(), data.cend(), [](const OutData& c) { return c.name.trimmed() == QLatin1String("p(Pa)"); });
  if (pressure == data.cend() || step < 0 || step >= pressure->steps.size()) return 0;
  const StepValues p = pressure->steps.at(step);
  int liquid = 0;
  while (liquid < p.size() && p.at(liquid) < kLiquidRadiusBelow) ++liquid;
  // A step of liquid rows alone is none of a droplet's (the gas follows them).
  return liquid < p.size() ? liquid : 0;
}

Results::Results(Project* p, QWidget* parent) : QWidget(parent) {
  if (!p) qFatal("Results::Results. Pointer to Project is not provided.");
  project = p;
  table = new DataTable(this);
  createToolBar();
  toolBar->setMaximumHeight(32);
  liquid = new DataTable(this);
  liquid->setObjectName(QStringLiteral("LiquidTable"));
  liquidTitle = new QLabel(QStringLiteral("Droplet (liquid points):"), this);
  auto* box = new QVBoxLayout(this);
  box->addWidget(toolBar);
  box->addWidget(liquidTitle);
  box->addWidget(liquid, 1);
  box->addWidget(table, 3);
  liquidTitle->hide();
  liquid->hide();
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
  const StepValues whole = data.first().steps.at(s);
  const int drop = std::min(liquidRows(data, s), whole.size());
  const StepValues shown(whole.constData() + drop, whole.size() - drop);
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
  // A droplet's liquid rows go to a table of their own, the gas rows under the table's names.
  const int drop = liquidRows(data, s);
  {
    const DataTable::Batch batch(table);
    table->clear();
    for (OutData& column : data) {
      if (s >= column.steps.size()) continue;
      const StepValues all = column.steps.at(s);
      const int from = std::min(drop, all.size());
      table->addData(column.name, StepValues(all.constData() + from, all.size() - from));
    }
  }
  _showLiquid(s, drop);
  // Every refill builds the columns anew; numbers are shown whole, not elided.
  table->resizeColumnsToContents();
  stale = false;
}

void Results::_showLiquid(int step, int rows) {
  liquidTitle->setVisible(rows > 0);
  liquid->setVisible(rows > 0);
  {
    const DataTable::Batch batch(liquid);
    _fillLiquid(step, rows);
  }
  // Fitted once the model is there: the names whole.
  if (rows > 0) liquid->resizeColumnsToContents();
}

void Results::_fillLiquid(int step, int rows) {
  liquid->clear();
  if (rows <= 0) return;
  const QVector<OutData>& data = project->outData;
  int elements = 0;
  QVector<int> species;  // the columns of the gas's mass fractions
  for (int c = 0; c < data.size(); ++c) {
    if (startsWith(data.at(c).name, "z_")) ++elements;
    if (startsWith(data.at(c).name, "w_")) species << c;
  }
  const auto cells = [&](int place) {
    if (place < 0 || place >= data.size() || step >= data.at(place).steps.size()) return StepValues();
    const StepValues all = data.at(place).steps.at(step);
    return StepValues(all.constData(), std::min(rows, all.size()));
  };
  for (const LiquidCell& c : kLiquidCells)
    liquid->addData(QString::fromLatin1(c.name), cells(c.place < kAfterElements ? c.place : c.place + elements));
  // The liquid species: those with a mass fraction in the liquid.
  const int first = kAfterElements + elements + 2;
  for (int i = 0; i < species.size(); ++i) {
    const StepValues w = cells(first + i);
    if (std::any_of(w.begin(), w.end(), [](float v) { return v != 0.0f; }))
      liquid->addData(data.at(species.at(i)).name.trimmed() + QStringLiteral(" (liquid)"), w);
  }
}

void Results::profileSelected(int val) {
  if (val < 0 || val >= project->profileList().size()) return;
  _showLiquid(0, 0);
  {
    const DataTable::Batch batch(table);
    table->clear();
    if (Profile* p = project->getProfile(val)) {
      for (const ProfData& field : std::as_const(p->fields)) table->addData(field.name, field.values);
    }
  }
  table->resizeColumnsToContents();
}
