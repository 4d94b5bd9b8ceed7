// The graph panel over time: rows that each draw the history of one field of the output data
// against the history of another, both taken at one position r of the domain.
#ifndef CTRLGRAPH2DR_H
#define CTRLGRAPH2DR_H

#include <QPoint>
#include <QVector>
#include <QWidget>

#include "graphs/graphrows.h"

class ColorDelegate;
class ComboDelegate;
class FloatInput;
class Graph2d;
class LineDelegate;
class Project;
class QAction;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolBar;

using CG2FieldR = CG2Field;

// A row with the histories it draws, one value per output step; the row owns them and the plot
// points at them.
struct CG2SetR : CG2Set {
  QVector<float> dataX;
  QVector<float> dataY;
};

class CtrlGraph2dr : public QWidget {
  Q_OBJECT

 public:
  CtrlGraph2dr(Project* project, Graph2d* graph, QWidget* parent);
  ~CtrlGraph2dr() override;

  void createActions();
  void createToolBar();
  // Angular distance of two hues in degrees.
  static int dHue(int a, int b);
  // From now on a project whose results hold the temperature and the time, and that brings no
  // rows of its own, starts with the temperature over the time; the legend is shown.
  void offerDefaults();
  // The history of column `field` at position r: per output step the value interpolated
  // linearly between the enclosing grid points, the end value outside the grid.
  void getDataFor(int field, double r, QVector<float>& out);

  double position = 0.0;
  Graph2d* graph = nullptr;
  Project* project = nullptr;
  QMenu* tableMenu = nullptr;
  QToolBar* toolBar = nullptr;
  FloatInput* rInput = nullptr;
  ComboDelegate* xDelegate = nullptr;
  ComboDelegate* yDelegate = nullptr;
  ComboDelegate* widthDelegate = nullptr;
  ComboDelegate* lineDelegate = nullptr;
  QStandardItemModel* model = nullptr;
  QTableView* table = nullptr;
  QVector<CG2FieldR> fields;
  QVector<CG2SetR> sets;
  bool updating = true;
  QAction* actExportGraph = nullptr;
  QAction* actGrid = nullptr;
  QAction* actLegend = nullptr;
  QAction* actAddGraph = nullptr;
  QAction* actRemoveGraph = nullptr;

 public slots:
  void updateData();
  void actionTriggered();
  void actionToggled(bool on);
  void addPair();
  void modelDataChanged(QStandardItem* item);
  void removePair();
  void updateTable();
  void updateGraphs();
  void sliderChanged(double val);
  void tableMenuRequested(QPoint pos);
  void restoreTable();
  void loadPairs();
  void saveTable();
  void savePairs();

 private:
  // Adds the first graph (temperature over the time) when it is offered and due.
  void addDefaultRow();

  bool defaults = false;    // offerDefaults() was called
  bool defaultDue = false;  // the project shown has no rows of its own yet
  LineDelegate* lineSample = nullptr;
  ColorDelegate* colorDelegate = nullptr;
};

#endif  // CTRLGRAPH2DR_H
