// The grid error of a steady run's results as the user reads it: each headline result with its
// value, estimated error (absolute and in per cent) and extrapolated value, the point count and
// whether an asked accuracy was met; or why there is no estimate. Hidden while there is nothing.
#ifndef GRIDERRORVIEW_H
#define GRIDERRORVIEW_H

#include <QLabel>

#include "model/griderror.h"

class GridErrorView : public QLabel {
  Q_OBJECT

 public:
  explicit GridErrorView(QWidget* parent = nullptr);

  // Shows `value`; hides the view when it holds nothing to show.
  void setGridError(const GridError& value);
  // The text shown (rich text), empty for nothing.
  static QString html(const GridError& value);
  // The table as Copy puts it on the clipboard: a line of column names, then a line per result,
  // the items separated by TABs; the reason alone without an estimate; empty for nothing.
  static QString tableText(const GridError& value);
  // Puts the table of the grid error shown on the clipboard.
  void copyTable();

 protected:
  // Copy (Ctrl+C and the context menu) takes the whole table as rows, not the selected text.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  GridError shown;
};

#endif  // GRIDERRORVIEW_H
