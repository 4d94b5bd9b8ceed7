// Widgets that show and edit option values: a tree that owns the editors in its cells and shares
// its width among its columns by ratios, the header button of a group row, a menu and a number
// field bound to a value text, and a view of the whole catalogue.
#ifndef OPTIONEDIT_H
#define OPTIONEDIT_H

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVector>

#include "model/options.h"

class Options;
struct OOption;

class OptionTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit OptionTree(QWidget* parent = nullptr);
  ~OptionTree() override;

  // Sets the column count; new columns without a share get the share 1.
  void setColumnCount(int n);
  // Sets the share of one column in the width (0 allowed).
  void setColumnRatio(int column, int ratio);
  // Places a widget in a cell; the tree owns it from then on.
  void setItemWidget(QTreeWidgetItem* item, int column, QWidget* widget);
  // Repaints every placed widget.
  void updateWidgets();
  // Deletes the widget of a cell (when the tree owns it) and empties the cell.
  void removeItemWidget(QTreeWidgetItem* item, int column);
  // Deletes an item with its children and the widgets of their cells.
  void removeTreeWidgetItem(QTreeWidgetItem* item);
  // Moves an item below a new parent (the top level for null); its cells lose their widgets.
  bool moveTreeWidgetItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent);

  QVector<QWidget*> widgets;  // owned
  QVector<int> ratios;

 public slots:
  void clear();
  void updateSizes();

 signals:
  void accepted();
  void rejected();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

class OptButton : public QPushButton {
  Q_OBJECT

 public:
  explicit OptButton(QWidget* parent = nullptr);

  QTreeWidgetItem* item = nullptr;  // the row it expands and collapses; not owned

 protected:
  bool event(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class OptionCombo : public QComboBox {
  Q_OBJECT

 public:
  OptionCombo(OOption* option, QString* rec, QWidget* parent = nullptr);

  OOption* option = nullptr;  // not owned
  QString* rec = nullptr;     // the value text written on a choice; not owned, null: none

  // Shows the value text: its choice, or the value itself, marked, when it is none of them.
  void showValue();
  // Choices beyond the catalogue's that the project offers (a species number of the fixing).
  void addChoices(const QVector<OValue>& more);
  QVector<OValue> extra;
  // Marks the menu for what is wrong with its entry in the keyword text (empty: nothing).
  void setTextProblem(const QString& why);
  QString textProblem;

 signals:
  // The value text changed.
  void edited();

 private slots:
  void onChange();

 private:
  // Marks the menu and sets its tooltip when its value is none the programs take.
  void check();
};

// A number field. What is typed is checked at once against the option (a number, within the
// catalogue's range): a bad value is marked and its tooltip says why. A valid number is stored as
// typed (a decimal comma as the point) while the keyword file's field holds it, otherwise with as
// many digits as the field holds; a bad one as typed (so that a run refuses it). The entry of the
// value in the keyword text, when the programs would misread it, marks the field too.
class OptionField : public QLineEdit {
  Q_OBJECT

 public:
  // A field that stores what is typed into the value text.
  OptionField(OOption* option, QString* rec, QWidget* parent = nullptr);
  // A field that shows the option's own value and stores nothing.
  OptionField(OOption* option, QWidget* parent = nullptr);

  // What is wrong with the text shown; empty when it is a valid value.
  QString problem() const;
  // Marks the field for what is wrong with its entry in the keyword text or its value by the
  // programs' rules (red), or for what the preprocessor takes of it where that is not what it
  // shows (a number without a decimal point: amber); empty: nothing.
  void setTextProblem(const QString& why, const QString& warning = QString());

  OOption* option = nullptr;  // not owned
  QString* rec = nullptr;     // not owned, null: none
  int width = 10;             // the columns of the value in the keyword file
  QString textProblem;
  QString textWarning;

 signals:
  // The value text changed (not only the text shown).
  void edited();

 protected:
  // Undo and redo are the window's (by edit) while nothing is typed here that is not stored yet.
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private slots:
  void onChange();
  // Marks the field and sets its tooltip after the text changed.
  void check();
};

class OptViewer : public QTreeWidget {
  Q_OBJECT

 public:
  OptViewer(Options* options, QWidget* parent = nullptr);
  ~OptViewer() override;

  // Rebuilds the tree from the catalogue.
  virtual void updateView();
  // Gives the first column the width that is left, at least 500 pixels.
  void updateSizes();

  Options* options = nullptr;  // not owned
  QVector<QWidget*> widgets;   // owned

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

#endif  // OPTIONEDIT_H
