// What the two graph panels share: the row record, the selectable fields, the row table with
// its columns and editors, the colour rule for new rows, the rows' keys in the project settings,
// the column widths in "settings.ini" and the image export.
#ifndef GRAPHROWS_H
#define GRAPHROWS_H

#include <QColor>
#include <QPen>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QVector>
#include <utility>

#include "model/outdata.h"

class ComboDelegate;
class ColorDelegate;
class Graph2d;
class LineDelegate;
class Project;
class QWidget;

// One selectable field: a column of the output data.
struct CG2Field {
  QString name;
  int index = -1;
};

// One row of a graph panel: which fields are drawn against each other, and how.
struct CG2Set {
  QString title = QStringLiteral("New Graph");
  int idxX = -1;
  int idxY = -1;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  bool enabled = false;
  int penStyle = 1;
  int width = 1;
  QColor color;
};

namespace graphrows {

// Columns of the row table.
enum Column {
  TitleColumn = 0,
  XColumn = 1,
  YColumn = 2,
  WidthColumn = 3,
  LineColumn = 4,
  ScaleXColumn = 5,
  ScaleYColumn = 6,
  ColorColumn = 7,
  ColumnCount = 8
};

// Command numbers carried in the panels' action data.
enum Command { ExportImage = 1, ExportTable = 2, Grid = 2, Legend = 3, AddRow = 4, RemoveRow = 5 };

// Angular distance of two hues in degrees; hues of 360 and more are reduced first.
int hueDistance(int a, int b);
// Colour of a new row after rows of the given colours: a hue away from yellow and from theirs.
QColor newRowColor(const QVector<QColor>& existing);

// Sets the model's columns and headers.
void setUpModel(QStandardItemModel* model);
// Hides the row numbers, allows one selected cell, asks for custom context menus and puts the
// editors on their columns.
void setUpTable(QTableView* table, ComboDelegate* x, ComboDelegate* y, ComboDelegate* width,
                ComboDelegate* line, ColorDelegate* color);
// Writes the cells of row r.
void writeRow(QStandardItemModel* model, int r, const CG2Set& row);
// Takes an edited cell over into the row.
void takeCell(CG2Set& row, int column, const QStandardItem* item);
// Both fields of the row are indices of selectable fields.
bool hasFields(const CG2Set& row, int fieldCount);

// The outcome of an edit of the row table: nothing to do, the table must be rewritten (a row it
// showed is gone), or the rows changed (the plot must be redrawn).
enum class RowChange { None, Table, Rows };

// Appends a row with a colour away from those of the rows before it.
template <class Row>
void appendRow(QVector<Row>& rows) {
  QVector<QColor> colors;
  for (const Row& row : std::as_const(rows)) colors.append(row.color);
  Row row;
  row.color = newRowColor(colors);
  rows.append(row);
}

// Writes every row into the model; `updating` is set meanwhile, so the panel ignores the
// model's own change signals.
template <class Row>
void writeRows(QStandardItemModel* model, const QVector<Row>& rows, bool& updating) {
  updating = true;
  model->setRowCount(rows.size());
  for (int i = 0; i < rows.size(); ++i) writeRow(model, i, rows.at(i));
  updating = false;
}

// Takes an edited cell over into its row. A row without two chosen fields cannot be switched
// on: its check is taken back. None for cells that carry no row data, Table when the cell's row
// no longer exists, Rows when the row took the cell.
template <class Row>
RowChange takeEdit(QVector<Row>& rows, QStandardItem* item, int fieldCount, bool& updating) {
  if (rows.isEmpty() || !item) return RowChange::None;
  const int r = item->row();
  if (r < 0 || r >= rows.size()) return RowChange::Table;
  const int c = item->column();
  if (c > ColorColumn) return RowChange::None;
  CG2Set& row = rows[r];
  takeCell(row, c, item);
  if (c == TitleColumn && row.enabled && !hasFields(row, fieldCount)) {
    row.enabled = false;
    updating = true;
    item->setCheckState(Qt::Unchecked);
    updating = false;
  }
  return RowChange::Rows;
}

// Removes the table's current row: None without one, Table when it is no longer a row, Rows
// when it was removed.
template <class Row>
RowChange removeCurrent(QVector<Row>& rows, const QTableView* table) {
  const int r = table->currentIndex().row();
  if (r < 0) return RowChange::None;
  if (r >= rows.size()) return RowChange::Table;
  rows.remove(r);
  return RowChange::Rows;
}

// Rebuilds the field list from scratch when the data have fewer columns, else appends the new ones.
void updateFields(QVector<CG2Field>& fields, const QVector<OutData>& data);
// Hands the selectable fields, leaving out position `skip`, and the width and line-type
// choices to the editors.
void setChoices(const QVector<CG2Field>& fields, int skip, ComboDelegate* x, ComboDelegate* y,
                ComboDelegate* width, ComboDelegate* line);
// The row's pen: its colour, style and width, round joins and caps.
QPen penOf(const CG2Set& row);

// Writes row i under the prefix into the project's settings store, and reads it back.
void saveRow(Project* project, const QString& prefix, int i, const CG2Set& row);
CG2Set loadRow(Project* project, const QString& prefix, int i);

// Column widths in "settings.ini" beside the executable.
void restoreWidths(QTableView* table, const QString& prefix);
void saveWidths(QTableView* table, const QString& prefix);

enum class ImageSave { NothingDrawn, Saved, Failed };
// Draws the plot on a white 800 x 450 image and writes it in the format the suffix names,
// through a temporary file that replaces the target only when complete.
ImageSave saveImage(Graph2d* graph, const QString& file);
// Asks for the file, saves the image and tells the user how it went.
void exportImage(QWidget* parent, Graph2d* graph, const QString& caption, const QString& filter);

}  // namespace graphrows

#endif  // GRAPHROWS_H
