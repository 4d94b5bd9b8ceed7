// The graph panel over position: rows that each draw one field of the output data against
// another over the grid points of one output step or of one stored profile.
#ifndef CTRLGRAPH2D_H
#define CTRLGRAPH2D_H

#include <QPoint>
#include <QVector>
#include <QWidget>

#include "graphs/graphrows.h"

class ColorDelegate;
class ComboDelegate;
class Graph2d;
class LineDelegate;
class Project;
class QAction;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolBar;
class TimeToolBar;

class CtrlGraph2d : public QWidget {
  Q_OBJECT

 public:
  CtrlGraph2d(Project* project, Graph2d* graph, QWidget* parent);
  ~CtrlGraph2d() override;

  void createActions();
  void createToolBar();
  // Angular distance of two hues in degrees.
  static int dHue(int a, int b);
  // From now on a project whose results hold the temperature and the coordinate, and that
  // brings no rows of its own, starts with the temperature over the coordinate; the legend is
  // shown.
  void offerDefaults();

  int timeStep = 0;
  int profileIndex = -1;
  Graph2d* graph = nullptr;
  Project* project = nullptr;
  QMenu* tableMenu = nullptr;
  QToolBar* toolBar = nullptr;
  TimeToolBar* timeBar = nullptr;
  ComboDelegate* xDelegate = nullptr;
  ComboDelegate* yDelegate = nullptr;
  ComboDelegate* widthDelegate = nullptr;
  ComboDelegate* lineDelegate = nullptr;
  QStandardItemModel* model = nullptr;
  QTableView* table = nullptr;
  QVector<CG2Field> fields;
  QVector<CG2Set> sets;
  bool updating = true;
  QAction* actExportGraph = nullptr;
  QAction* actGrid = nullptr;
  QAction* actLegend = nullptr;
  QAction* actExport = nullptr;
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
  void sliderChanged(int val);
  void profileSelected(int index);
  void tableMenuRequested(QPoint pos);
  void restoreTable();
  void loadPairs();
  void saveTable();
  void savePairs();

 private:
  // Saves the shown step or profile as an export table.
  void exportTable();
  // Adds the first graph (temperature over the coordinate) when it is offered and due.
  void addDefaultRow();
  // Hands the plot the titles of its axes from the drawn rows' fields.
  void setAxisTitles(const QStringList& xNames, const QStringList& yNames);

  bool defaults = false;     // offerDefaults() was called
  bool defaultDue = false;   // the project shown has no rows of its own yet

  LineDelegate* lineSample = nullptr;
  ColorDelegate* colorDelegate = nullptr;
};

#endif  // CTRLGRAPH2D_H
