// The rows of the start page's lists: flat, button-like rows that light up under the mouse and
// report a click with the value the row stands for (a text too wide ends in an ellipsis), and the
// item delegate that sizes and paints the rows in the same style.
#ifndef LISTDELEGATE_H
#define LISTDELEGATE_H

#include <QAbstractButton>
#include <QFont>
#include <QItemDelegate>
#include <QVariant>

class ListDelegateEditor : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ListDelegateEditor(QWidget* parent = nullptr);

  // Draws a row: 0 plain, 1 focused, 2 pressed, 3 under the mouse.
  static void paint(QPainter* painter, const QRect& rect, const QString& text, QFont font, int state);

  QString text;  // shown; set by the owner
  QVariant data;  // handed out with every click; set by the owner

 signals:
  void clicked(QVariant& data);

 protected:
  // Return and Enter choose the row, as a click does.
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void hasClick();
};

class ListDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  explicit ListDelegate(QWidget* parent = nullptr);

  bool eventFilter(QObject* object, QEvent* event) override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 signals:
  void activated();
};

#endif  // LISTDELEGATE_H
