// The graph panel over time: rows that each draw the history of one field of the output data
// against the history of another, both taken at one position r of the domain.
#ifndef CTRLGRAPH2DR_H
#define CTRLGRAPH2DR_H

#include <QVector>

#include "graphs/ctrlgraphcore.h"
#include "graphs/graphrows.h"

using CG2FieldR = CG2Field;

// A row with the histories it draws, one value per output step; the row owns them and the plot
// points at them.
struct CG2SetR : CG2Set {
  QVector<float> dataX;
  QVector<float> dataY;
};

class FloatInput;

class CtrlGraph2dr : public CtrlGraphCore<CtrlGraph2dr, CG2SetR> {
  Q_OBJECT

 public:
  CtrlGraph2dr(Project* project, Graph2d* graph, QWidget* parent);

  void createActions();
  void createToolBar();
  // The history of column `field` at position r: per output step the value interpolated
  // linearly between the enclosing grid points, the end value outside the grid.
  void getDataFor(int field, double r, QVector<float>& out);

  // Inside the flame: the middle of the grid interval with the steepest temperature change at
  // the last output; 0 without a temperature.
  double flamePosition();

  double position = 0.0;
  bool positionChosen = false;  // the user chose the position; until then it follows the flame
  FloatInput* rInput = nullptr;

 public slots:
  void updateData();
  void actionTriggered();
  // Appends a row over the time and redraws: the rows may have moved, and the plot's series
  // point into them.
  void addPair();
  void updateGraphs();
  // The position the user chose: it stays until another project comes.
  void sliderChanged(double val);
  void loadPairs();

 private slots:
  // Moves the position to the flame, unless the user chose one.
  void followFlame();

 private:
  friend CtrlGraphCore;
  // New rows draw the time horizontally.
  int axisField() const;
  // The name an export proposes: the project's, and the position shown.
  QString exportName();
};

#endif  // CTRLGRAPH2DR_H
