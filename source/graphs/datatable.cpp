// The result table's view over named float columns.
#include "graphs/datatable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <algorithm>

#include "model/translation.h"

// The empty model installed here is only a start: updateData replaces it, so keep no pointer to
// it. The widget-level shortcuts are meant for the table with the focus, not the whole window.
DataTable::DataTable(QWidget* parent) : QTableView(parent) {
  model = new QStandardItemModel(this);
  setModel(model);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  copyAct = new QAction(translator.translate(QStringLiteral("TABLE_COPY")), this);
  copyAct->setShortcut(QKeySequence::Copy);
  copyAct->setShortcutContext(Qt::WidgetShortcut);
  connect(copyAct, &QAction::triggered, this, &DataTable::copySelection);
  selectAllAct = new QAction(translator.translate(QStringLiteral("TABLE_SELECT_ALL")), this);
  selectAllAct->setShortcut(QKeySequence::SelectAll);
  selectAllAct->setShortcutContext(Qt::WidgetShortcut);
  connect(selectAllAct, &QAction::triggered, this, &QTableView::selectAll);
  // Fitting a column to its contents measures the rows in view only.
  horizontalHeader()->setResizeContentsPrecision(0);
}

// Names are compared exactly; trimming serves only to reject blank ones. A replaced column keeps
// its place and index, a new one goes last. The index holds only until a column before it is
// removed.
int DataTable::addData(QString name, StepValues data) {
  if (data.isNull() || name.trimmed().isEmpty()) return -1;
  int index = -1;
  for (int i = 0; i < columns.size(); ++i) {
    if (columns.at(i).name == name) {
      columns[i].data = data;
      index = i;
      break;
    }
  }
  if (index < 0) {
    columns.append(TableData{name, data});
    index = columns.size() - 1;
  }
  updateData();
  return index;
}

// Only the first match goes; an unknown name changes nothing and causes no rebuild.
void DataTable::removeData(QString name) {
  for (int i = 0; i < columns.size(); ++i) {
    if (columns.at(i).name == name) {
      removeData(i);
      return;
    }
  }
}

void DataTable::removeData(int index) {
  if (index < 0 || index >= columns.size()) return;
  // Logged before the removal, while the name can still be read at this index.
  qDebug() << "DataTable::removeData(). Removing data vector" << columns.at(index).name
           << ", index =" << index;
  columns.remove(index);
  updateData();
}

void DataTable::clear() {
  columns.clear();
  updateData();
}

void DataTable::updateData() {
  // Under a Batch the change is only noted in pending; the last Batch to end calls this again.
  if (held > 0) {
    pending = true;
    return;
  }
  pending = false;
  int rows = 0;
  // The longest column sets the row count. Shorter ones leave cells without an item, which
  // selectedText turns into empty fields.
  for (const TableData& column : std::as_const(columns)) rows = std::max(rows, column.data.size());
  // Filled apart from the view, which then takes it over whole: far quicker than cell by cell
  // under the view's eyes.
  auto* fresh = new QStandardItemModel(rows, columns.size(), this);
  for (int c = 0; c < columns.size(); ++c) {
    const TableData& column = columns.at(c);
    fresh->setHeaderData(c, Qt::Horizontal, column.name);
    for (int r = 0; r < column.data.size(); ++r) {
      auto* item = new QStandardItem();
      item->setData(static_cast<double>(column.data.at(r)), Qt::EditRole);
      fresh->setItem(r, c, item);
    }
  }
  // setModel gives the view a new selection model but does not delete the old one, so it is
  // fetched first. Both old objects go only after the view has switched over. Any selection is
  // lost with them.
  QItemSelectionModel* oldSelection = selectionModel();
  QStandardItemModel* old = model;
  model = fresh;
  setModel(model);
  delete oldSelection;
  delete old;
}

// Read from the view's own model and selection, never through the columns' vectors: those belong
// to the project and may be gone (another project, a new run) before the table is refilled.
QString DataTable::selectedText() const {
  const QItemSelectionModel* selection = selectionModel();
  // The member named model hides the base class function, hence the qualified call.
  const QAbstractItemModel* shown = QTableView::model();
  if (!selection || !shown || selection->model() != shown) return QString();
  const QModelIndexList cells = selection->selectedIndexes();
  if (cells.isEmpty()) return QString();
  int top = cells.first().row(), bottom = top, left = cells.first().column(), right = left;
  for (const QModelIndex& cell : cells) {
    top = std::min(top, cell.row());
    bottom = std::max(bottom, cell.row());
    left = std::min(left, cell.column());
    right = std::max(right, cell.column());
  }
  // The rectangle is cut to the model's present size, so a range that no longer fits gives fewer
  // cells or none.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, shown->rowCount() - 1);
  right = std::min(right, shown->columnCount() - 1);
  if (top > bottom || left > right) return QString();
  QStringList lines, names;
  for (int c = left; c <= right; ++c) names << shown->headerData(c, Qt::Horizontal).toString();
  lines << names.join(QLatin1Char('\t'));
  for (int r = top; r <= bottom; ++r) {
    QStringList items;
    for (int c = left; c <= right; ++c) {
      const QVariant value = shown->index(r, c).data(Qt::EditRole);
      // Six significant digits hide the float's rounding: 0.1f, held as 0.100000001..., is written
      // 0.1. A missing cell still takes its place, keeping the TAB columns aligned.
      items << (value.isValid() ? QString::number(value.toDouble(), 'g', 6) : QString());
    }
    lines << items.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DataTable::copySelection() {
  const QString text = selectedText();
  // Without a selection the clipboard keeps what it held.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void DataTable::keyPressEvent(QKeyEvent* event) {
  // Taken before the base class sees it, since the view's own copy handling takes just the current
  // cell.
  if (event == QKeySequence::Copy) {
    copySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void DataTable::contextMenuEvent(QContextMenuEvent* event) {
  const QAbstractItemModel* shown = QTableView::model();
  const bool cells = shown && shown->rowCount() > 0 && shown->columnCount() > 0;
  // The states are set each time the menu opens, as selection and size may have changed since.
  copyAct->setEnabled(cells && selectionModel() && selectionModel()->hasSelection());
  selectAllAct->setEnabled(cells);
  QMenu menu(this);
  menu.addAction(copyAct);
  menu.addAction(selectAllAct);
  menu.exec(event->globalPos());
  event->accept();
}

// A count rather than a flag lets batches nest: with two alive, held goes 2, 1, 0 and only the
// last one rebuilds. The table must outlive its batches.
DataTable::Batch::Batch(DataTable* t) : table(t) { ++table->held; }

DataTable::Batch::~Batch() {
  // held must reach 0 before the call, or updateData would defer once more. Without a change in
  // between nothing is rebuilt.
  if (--table->held == 0 && table->pending) table->updateData();
}
