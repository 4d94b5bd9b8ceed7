// The part of a graph panel that does not depend on its axis: the row table with its editors and
// context menu, the grid, legend and row commands, the toolbar around the panel's own chooser,
// the first graph offered, and the rows' keys in the project settings.
#ifndef CTRLGRAPHCORE_H
#define CTRLGRAPHCORE_H

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "graphs/graphrows.h"

class ColorDelegate;
class ComboDelegate;
class Graph2d;
class LineDelegate;
class Project;
class QAction;
class QKeySequence;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolBar;

// Panel is the panel itself (it draws the rows, takes new output data, loads its rows, names
// the field new rows draw horizontally in axisField()), Row its row record.
template <class Panel, class Row>
class CtrlGraphCore : public QWidget {
 public:
  ~CtrlGraphCore() override;

  // Angular distance of two hues in degrees.
  static int dHue(int a, int b);
  // From now on a project whose results hold the temperature and the panel's axis field, and
  // that brings no rows of its own, starts with the temperature over that field; the legend is
  // shown.
  void offerDefaults();

  void actionToggled(bool on);
  // Appends a row, its horizontal field preset to the panel's axis field.
  void addPair();
  void modelDataChanged(QStandardItem* item);
  void removePair();
  void updateTable();
  void tableMenuRequested(QPoint pos);
  void restoreTable();
  void saveTable();
  void savePairs();

  Graph2d* graph = nullptr;
  Project* project = nullptr;
  QMenu* tableMenu = nullptr;
  QToolBar* toolBar = nullptr;
  ComboDelegate* xDelegate = nullptr;
  ComboDelegate* yDelegate = nullptr;
  ComboDelegate* widthDelegate = nullptr;
  ComboDelegate* lineDelegate = nullptr;
  QStandardItemModel* model = nullptr;
  QTableView* table = nullptr;
  QVector<CG2Field> fields;
  QVector<Row> sets;
  bool updating = true;
  QAction* actExportGraph = nullptr;
  QAction* actGrid = nullptr;
  QAction* actLegend = nullptr;
  QAction* actAddGraph = nullptr;
  QAction* actRemoveGraph = nullptr;

 protected:
  // Ends the program with "<name>::<name>. Pointer to ... is not provided." when the project or
  // the plot is missing. The rows' keys go under `prefix` in the project settings and the
  // column widths under it in "settings.ini".
  CtrlGraphCore(Project* project, Graph2d* graph, QWidget* parent, const char* name,
                const QString& prefix);

  // An enabled action of the panel.
  QAction* makeAction(const QString& text, const char* icon, const QString& tip,
                      const QKeySequence& key, bool checkable, int command);
  // The grid and legend switches and the add and remove commands.
  void createRowActions();
  // The toolbar "Graph Controls": the export action, the switches, the row commands and the
  // panel's chooser of what is shown.
  void fillToolBar(QAction* exportAction, QWidget* chooser);
  // The model, the table with its editors, the context menu, the connections to the project
  // and the table, the layout and the column widths.
  void createTable();

  // The command of a triggered action: image export, add or remove a row.
  void runCommand(int command);
  // The selectable fields from the output data, offered by the editors without field `skip`.
  void takeFields(int skip);
  // Adds the first graph (temperature over the axis field) when it is offered and due.
  void addDefaultRow();
  // Reads the rows and the two switches from the project settings.
  void loadRows();
  // Hands the plot the titles of its axes from the drawn rows' fields.
  void setAxisTitles(const QStringList& xNames, const QStringList& yNames);

 private:
  Panel& self() { return static_cast<Panel&>(*this); }

  const QString prefix;
  bool defaults = false;    // offerDefaults() was called
  bool defaultDue = false;  // the project shown has no rows of its own yet
  LineDelegate* lineSample = nullptr;
  ColorDelegate* colorDelegate = nullptr;
};

#endif  // CTRLGRAPHCORE_H
