// A table view over named columns of float values that it does not own.
#ifndef DATATABLE_H
#define DATATABLE_H

#include <QString>
#include <QTableView>
#include <QVector>

#include "model/outdata.h"

class QAction;
class QMenu;
class QStandardItemModel;

// One column: its title and its values, one per row; the values belong to their owner (a
// vector seen as it stood when the column was added).
struct TableData {
  QString name;
  StepValues data;
};

class DataTable : public QTableView {
  Q_OBJECT

 public:
  explicit DataTable(QWidget* parent);

  // Adds a column, or replaces the values of the column of exactly that name; its index, or -1
  // for a null vector or a blank name.
  int addData(QString name, StepValues data);
  void removeData(QString name);
  void removeData(int index);
  // Removes all columns.
  void clear();

  // The selected cells (the rectangle around them) as text: the column names, then a line per
  // row, items separated by TABs; empty without a selection.
  QString selectedText() const;

  QVector<TableData> columns;
  QStandardItemModel* model = nullptr;
  // Copy and Select All, with their shortcuts, in the table's context menu.
  QAction* copyAct = nullptr;
  QAction* selectAllAct = nullptr;

  // While one lives, the model is rebuilt once at its end instead of at every change.
  class Batch {
   public:
    explicit Batch(DataTable* table);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    DataTable* table;
  };

 public slots:
  // Rebuilds the model from the columns.
  void updateData();
  // Puts the selected range on the clipboard (nothing without a selection).
  void copySelection();

 protected:
  // Copy (Ctrl+C) puts the selected range on the clipboard.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int held = 0;
  bool pending = false;
};

#endif  // DATATABLE_H
