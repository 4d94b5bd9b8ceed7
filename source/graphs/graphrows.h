// What the two graph panels share: the row record, the selectable fields, the row table with
// its columns and editors, the colour rule for new rows, the rows' keys in the project settings,
// the column widths in "settings.ini" and the image export.
#ifndef GRAPHROWS_H
#define GRAPHROWS_H

#include <QColor>
#include <QPen>
#include <QSize>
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

// The name of field i as the result table heads it, with the scale as a factor when it is not
// 1 ("w_H2O × 5000"); empty for an index that is no field.
QString fieldLabel(const QVector<CG2Field>& fields, int i, float scale);
// The same for a heading name.
QString fieldLabel(const QString& name, float scale);
// The distinct labels joined into one axis title.
QString axisTitle(const QStringList& labels);
// Index of the column with the heading `name` (blanks and letter case not counted), or -1.
int columnIndex(const QVector<OutData>& data, const QString& name);
// Heading of the temperature column of the result table.
inline const char* const kTemperature = "T(K)";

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

// Appends a row with a colour away from those of the rows before it, its horizontal field
// preset to `x` (-1: none).
template <class Row>
void appendRow(QVector<Row>& rows, int x = -1) {
  QVector<QColor> colors;
  for (const Row& row : std::as_const(rows)) colors.append(row.color);
  Row row;
  row.color = newRowColor(colors);
  row.idxX = x;
  rows.append(row);
}

// Appends the first graph of a run's results: the temperature over field `x`, drawn; false (and
// nothing appended) when the results have no temperature or no such field.
template <class Row>
bool appendTemperatureRow(QVector<Row>& rows, const QVector<OutData>& data, int x) {
  const int y = columnIndex(data, QString::fromLatin1(kTemperature));
  if (x < 0 || x >= data.size() || y < 0) return false;
  appendRow(rows, x);
  Row& row = rows.last();
  row.idxY = y;
  row.title = data.at(y).name;
  row.width = 2;
  row.enabled = true;
  return true;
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
// on: its check is taken back. A row whose second field is chosen is switched on, and a row
// still named as new (or after its former vertical field) is named after its vertical field and
// the field's scale.
// None for cells that carry no row data, Table when the cell's row no longer exists, Rows when
// the row took the cell.
template <class Row>
RowChange takeEdit(QVector<Row>& rows, QStandardItem* item, const QVector<CG2Field>& fields,
                   bool& updating) {
  if (rows.isEmpty() || !item) return RowChange::None;
  const int r = item->row();
  if (r < 0 || r >= rows.size()) return RowChange::Table;
  const int c = item->column();
  if (c > ColorColumn) return RowChange::None;
  CG2Set& row = rows[r];
  const CG2Set before = row;
  takeCell(row, c, item);
  const int n = fields.size();
  if (c == TitleColumn && row.enabled && !hasFields(row, n)) {
    row.enabled = false;
    updating = true;
    item->setCheckState(Qt::Unchecked);
    updating = false;
  }
  if (c == XColumn || c == YColumn || c == ScaleYColumn) {
    const bool named = row.title.isEmpty() || row.title == CG2Set().title ||
                       row.title == fieldLabel(fields, before.idxY, before.scaleY);
    const bool complete = hasFields(row, n);
    if (complete && named) row.title = fieldLabel(fields, row.idxY, row.scaleY);
    if (complete && !hasFields(before, n)) row.enabled = true;
    QStandardItem* title = item->model() ? static_cast<QStandardItemModel*>(item->model())->item(r, TitleColumn)
                                         : nullptr;
    if (title && (title->text() != row.title || (title->checkState() == Qt::Checked) != row.enabled)) {
      updating = true;
      title->setText(row.title);
      title->setCheckState(row.enabled ? Qt::Checked : Qt::Unchecked);
      updating = false;
    }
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
// Size of an exported image unless the user chooses another.
inline constexpr int kExportWidth = 800;
inline constexpr int kExportHeight = 450;
// Draws the plot on a white image of the given size and writes it in the format the suffix
// names (".svg": a scalable drawing of that size), through a temporary file that replaces the
// target only when complete.
ImageSave saveImage(Graph2d* graph, const QString& file,
                    QSize size = QSize(kExportWidth, kExportHeight));
// The export size last chosen, kept in "settings.ini"; and storing one.
QSize exportSize();
void setExportSize(QSize size);
// Asks for the file (proposing `name` with ".png") and the size, saves the image and says how it
// went in the status bar.
void exportImage(QWidget* parent, Graph2d* graph, const QString& caption, const QString& filter,
                 const QString& name);
// The images the export writes, for the panels' save dialogs.
QString imageFilter();

}  // namespace graphrows

#endif  // GRAPHROWS_H
