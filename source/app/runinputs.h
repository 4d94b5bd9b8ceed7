// The inputs of a run that the option tree does not hold, below the tree on the page "Options":
// the start coverages of the surface species at both boundaries (shown when the keyword text
// lists surface species or a boundary has surface reactions) and the manifold table of reduced
// chemistry (shown when reduced chemistry is on or a table is chosen).
#ifndef RUNINPUTS_H
#define RUNINPUTS_H

#include <QStringList>
#include <QWidget>

class Project;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

class RunInputs : public QWidget {
  Q_OBJECT

 public:
  RunInputs(Project* project, QWidget* parent);

  Project* project = nullptr;  // not owned
  QGroupBox* coverageBox = nullptr;
  QLabel* coverageNote = nullptr;
  QTableWidget* coverages = nullptr;  // a row per surface species: left, right
  QGroupBox* manifoldBox = nullptr;
  QLabel* manifoldName = nullptr;
  QPushButton* chooseBtn = nullptr;
  QPushButton* removeBtn = nullptr;

 public slots:
  // Shows what the project holds now.
  void updateData();
  // Asks for the manifold table file and keeps it in the project.
  void chooseTable();
  void removeTable();

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void coverageEdited(QTableWidgetItem* item);

 private:
  bool updating = false;  // the table is being refilled: edits are not taken
  QTimer* refresh = nullptr;
  QStringList species;    // the rows of the coverage table
};

#endif  // RUNINPUTS_H
