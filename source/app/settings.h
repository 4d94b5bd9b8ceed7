// The page "Options": the project's option tree with a menu or a number field per option; every
// edit marks the project unsaved and regenerates its keyword text (asking first when blocks of it
// were edited by hand beyond what the tree holds), and values read back from the text are shown. A project without option nodes
// shows the whole catalogue and its file texts instead.
#ifndef SETTINGS_H
#define SETTINGS_H

#include <QVector>
#include <QWidget>

class OptionFiles;
class OptionTree;
class OptViewer;
class Project;
class QLabel;
class QSplitter;
class RunInputs;
class QTreeWidgetItem;
struct SchemeNode;

class Settings : public QWidget {
  Q_OBJECT

 public:
  Settings(Project* project, QWidget* parent);
  ~Settings() override;

  // Rebuilds the tree from the project's nodes.
  void updateScheme(SchemeNode* current);
  void updateSchemeNode(QVector<SchemeNode*>& nodes, QTreeWidgetItem*& parent, SchemeNode* current);
  // A new row for a node below `parent` (at `index`, or appended when negative).
  QTreeWidgetItem* newWidgetItem(SchemeNode* node, QTreeWidgetItem* parent, int index);

  Project* project = nullptr;  // not owned
  OptionTree* tree = nullptr;
  OptionFiles* files = nullptr;
  OptViewer* viewer = nullptr;
  QSplitter* splitter = nullptr;
  RunInputs* inputs = nullptr;  // what a run needs beside the tree
  QLabel* runHint = nullptr;    // says that the options are locked while a run goes on

 public slots:
  void updateData();
  // An editor of the tree changed its value: the keyword text follows.
  void optionEdited();
  // The editors show the values of the tree again (after a read-back, undo or redo).
  void showValues();
  // The editors whose entries in the keyword text the programs would misread are marked.
  void showProblems();
  // Locks the editors while a run goes on (the run takes the options as they were at its start),
  // with a line that says so; unlocks them after.
  void setRunning(bool running);

 signals:
  void dataChanged();

 private:
  bool locked = false;  // a run goes on
  // Cuts the editors of the tree off the values they point into, before the tree is emptied.
  void _releaseEditors();
};

#endif  // SETTINGS_H
