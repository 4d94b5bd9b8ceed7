// The page "Results": the result table at one output step, or one stored profile, chosen with
// the time-step toolbar above it; below it the grid error of a steady run's results.
#ifndef RESULTS_H
#define RESULTS_H

#include <QWidget>

class DataTable;
class GridErrorView;
class Project;
class TimeToolBar;

class Results : public QWidget {
  Q_OBJECT

 public:
  Results(Project* project, QWidget* parent);

  void createToolBar();

  Project* project = nullptr;
  DataTable* table = nullptr;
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
};

#endif  // RESULTS_H
