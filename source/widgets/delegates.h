// Item delegates of the graph panels' row tables: integer cells shown as the text of a choice,
// line-style samples and colour swatches; and a small colour chooser for forms.
#ifndef DELEGATES_H
#define DELEGATES_H

#include <QColor>
#include <QItemDelegate>
#include <QString>
#include <QVector>
#include <QWidget>

class QColorDialog;
class QPushButton;

// One choice of a combo cell.
struct ComboDelegateData {
  QString text;
  int value = 0;
};

// Shows an integer cell (edit role) as the text of the first choice of that value, the
// placeholder in grey when none matches, and edits it with a combo box.
class ComboDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  explicit ComboDelegate(QObject* parent);

  // Replaces the choices and the placeholder.
  void setData(QVector<ComboDelegateData> items, QString placeholder);
  // Painter of the combo box's popup list; not owned.
  void setItemDelegate(QAbstractItemDelegate* delegate);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  QVector<ComboDelegateData> items;
  QString placeholder;
  QAbstractItemDelegate* itemDelegate = nullptr;
};

// Paints a line sample in the pen style held in the user role (a combo box entry's value).
class LineDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  explicit LineDelegate(QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  QColor color = Qt::black;
};

// Paints the colour of a cell (edit role) as a rounded swatch and edits it with a colour dialog.
class ColorDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  explicit ColorDelegate(QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
};

// The swatch of a ColorWidget; shows its owner's colour.
class ColorWidgetPrivate : public QWidget {
 public:
  ColorWidgetPrivate(const QColor* color, QWidget* parent);

  const QColor* color;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A colour chooser for forms: a swatch and a palette button that opens a colour dialog.
class ColorWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ColorWidget(QWidget* parent);

  void setColor(const QColor& c);

  QColor color = Qt::white;
  QPushButton* button = nullptr;
  ColorWidgetPrivate* swatch = nullptr;
  QColorDialog* dialog = nullptr;

 public slots:
  void onColorChange(const QColor& c);
};

#endif  // DELEGATES_H
