// A window listing the catalogue options that a scheme does not hold yet, grouped as in the
// catalogue; it reports the option the user picks.
#ifndef OPTIONSELECTOR_H
#define OPTIONSELECTOR_H

#include <QVector>
#include <QWidget>

class OptionTree;
class Options;
class QTreeWidgetItem;
class Scheme;
struct OOption;

// One row of the list: its catalogue group and its option (null for a group row).
struct Connector4Options {
  QTreeWidgetItem* item = nullptr;
  int group = -1;
  OOption* option = nullptr;
};

class OptionSelector : public QWidget {
  Q_OBJECT

 public:
  OptionSelector(Options* options, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  // Options this scheme holds are left out; null: all are listed.
  void setScheme(Scheme* scheme);

  OOption* selectedOption = nullptr;  // not owned
  Scheme* scheme = nullptr;           // not owned
  Options* options = nullptr;         // not owned
  OOption* currentOption = nullptr;   // not owned
  OptionTree* tree = nullptr;
  QVector<Connector4Options> connectors;

 public slots:
  // Shows the window with the group of `option` as the current row.
  void show(OOption* option);
  void updateOptions();
  void select();
  void cancel();

 signals:
  void selected(OOption* option);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTreeWidgetItem* _addRow(QTreeWidgetItem* groupRow, int group, OOption* option);
};

#endif  // OPTIONSELECTOR_H
