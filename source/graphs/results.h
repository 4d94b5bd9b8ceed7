// The page "Results": the result table at one output step, or one stored profile, chosen with
// the time-step toolbar above it; below it the grid error of a steady run's results.
#ifndef RESULTS_H
#define RESULTS_H

#include <QVector>
#include <QWidget>

#include "model/outdata.h"

class DataTable;
class GridErrorView;
class QLabel;
class Project;
class TimeToolBar;

// The rows of a step of the result table that are a droplet's liquid points: the leading rows whose
// "p(Pa)" cell holds a radius (below 1 m) where a gas point has its pressure. 0 for none.
int liquidRows(const QVector<OutData>& data, int step);

class Results : public QWidget {
  Q_OBJECT

 public:
  Results(Project* project, QWidget* parent);

  void createToolBar();

  Project* project = nullptr;
  DataTable* table = nullptr;
  // The liquid points of a droplet at the step shown, under their own column names (the result
  // table holds them first in each step, under the gas columns' names); hidden without them.
  DataTable* liquid = nullptr;
  QLabel* liquidTitle = nullptr;
  TimeToolBar* toolBar = nullptr;
  GridErrorView* gridError = nullptr;

 private slots:
  void onDataUpdated();
  // Shows output step `step`, limited to the steps there are.
  void updateTable(int step);
  // Shows stored profile `val`.
  void profileSelected(int val);

 private:
  bool stale = true;  // the table shows no step of the present results
  // Fills the liquid table with the `rows` droplet rows of step `step` (hides it for none).
  void _showLiquid(int step, int rows);
  void _fillLiquid(int step, int rows);
};

#endif  // RESULTS_H
