// The page "Options": the project's option tree with a menu or a number field per option; every
// edit marks the project unsaved and regenerates its keyword text, and values read back from the
// text are shown. Values of the text the tree does not hold are listed above the tree; a text
// whose configuration the tree cannot show is shown instead of the tree, read only, until the text
// and the tree agree. A project without option nodes shows the whole catalogue and its file texts
// instead.
#ifndef SETTINGS_H
#define SETTINGS_H

#include <QHash>
#include <QVector>
#include <QWidget>

class OptionFiles;
class OptionTree;
class OptViewer;
class Project;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class RunInputs;
struct OOption;
class QTreeWidgetItem;
struct SchemeNode;

class Settings : public QWidget {
  Q_OBJECT

 public:
  Settings(Project* project, QWidget* parent);
  ~Settings() override;

  // Rebuilds the tree from the project's nodes; the groups open before stay open.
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
  QLabel* heldNote = nullptr;   // the values of the keyword text the tree does not hold
  QLabel* refusalNote = nullptr;  // what the programs refuse of the settings, in full
  // Instead of the tree while it cannot show the keyword text: what the text holds, read only.
  QWidget* textView = nullptr;
  QLabel* textNote = nullptr;
  QTreeWidget* textTree = nullptr;
  QPushButton* takeBtn = nullptr;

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
  // Shows the values the tree does not hold, and the keyword text read only while the tree cannot
  // show it.
  void showTextState();
  // Opens the tree at the editor of the option `name` (its groups expanded, the row shown and
  // chosen); false when the tree has none.
  bool showOption(const QString& name);
  // Expands the groups above the editor of the option `name` (scrolled into view when it is
  // another option than the last one revealed), without taking the focus.
  void revealOption(const QString& name);

 signals:
  void dataChanged();

 private:
  bool locked = false;  // a run goes on
  QHash<const SchemeNode*, QTreeWidgetItem*> itemOf;  // the row of each option node
  QString revealed;  // the option last revealed
  QTreeWidgetItem* _itemOf(const QString& name) const;
  // Cuts the editors of the tree off the values they point into, before the tree is emptied.
  void _releaseEditors();
  // An option's text with the unit its geometry gives ("%GEOUNIT": J/m², J/m or J by GE).
  QString _optionText(const OOption* option) const;
  // The tooltip of an option row: its name and text whole, and what it does (the catalogue's detail).
  QString _optionTip(const OOption* option) const;
  // The rows' texts again (after the geometry changed).
  void _showTexts();
};

#endif  // SETTINGS_H
