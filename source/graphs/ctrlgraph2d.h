// The graph panel over position: rows that each draw one field of the output data against
// another over the grid points of one output step or of one stored profile.
#ifndef CTRLGRAPH2D_H
#define CTRLGRAPH2D_H

#include "graphs/ctrlgraphcore.h"

class TimeToolBar;

class CtrlGraph2d : public CtrlGraphCore<CtrlGraph2d, CG2Set> {
  Q_OBJECT

 public:
  CtrlGraph2d(Project* project, Graph2d* graph, QWidget* parent);

  void createActions();
  void createToolBar();

  int timeStep = 0;
  int profileIndex = -1;
  TimeToolBar* timeBar = nullptr;
  QAction* actExport = nullptr;

 public slots:
  void updateData();
  void actionTriggered();
  void updateGraphs();
  void sliderChanged(int val);
  void profileSelected(int index);
  void loadPairs();

 private:
  friend CtrlGraphCore;
  // New rows draw the coordinate horizontally.
  int axisField() const;
  // The name an export proposes: the project's, and the step or profile shown.
  QString exportName();
  // Saves the shown step or profile as an export table.
  void exportTable();
};

#endif  // CTRLGRAPH2D_H
