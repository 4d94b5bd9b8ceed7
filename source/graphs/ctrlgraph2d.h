// The graph panel over position: rows that each draw one field of the output data against
// another over the grid points of one output step or of one stored profile; and, compared with
// another run (its project file or result table), the same fields of that run at the output time
// nearest to the one shown, dashed, in the same graph.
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
  QAction* actCompare = nullptr;       // compares with another run
  QAction* actClearCompare = nullptr;  // ends the comparison
  QVector<OutData> compared;           // the result table of the run compared with
  QString comparedName;                // its file's name

 public slots:
  void updateData();
  void actionTriggered();
  void updateGraphs();
  void sliderChanged(int val);
  void profileSelected(int index);
  void loadPairs();
  // Compares with the run of `file` (a project file or a result table); false, said in the status
  // bar, when it holds no result table. An empty name asks for the file.
  bool compareWith(QString file = QString());
  void clearComparison();

 private:
  friend CtrlGraphCore;
  // New rows draw the coordinate horizontally.
  int axisField() const;
  // The name an export proposes: the project's, and the step or profile shown.
  QString exportName();
  // Saves the shown step or profile as an export table.
  void exportTable();
  // The rows drawn again for the run compared with, at its output time nearest to `time`.
  void _addCompared(float time, QStringList& xNames, QStringList& yNames);
};

#endif  // CTRLGRAPH2D_H
