// Item delegates of the graph panels and the colour chooser.
#include "widgets/delegates.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

// ---- ComboDelegate ----

ComboDelegate::ComboDelegate(QObject* parent) : QItemDelegate(parent) {}

// Replaces the choices; the text is what paint shows for a value that none of them has.
void ComboDelegate::setData(QVector<ComboDelegateData> list, QString text) {
  items = std::move(list);
  placeholder = std::move(text);
}

// Applied to each combo box that createEditor makes from now on, to draw the entries of its list.
void ComboDelegate::setItemDelegate(QAbstractItemDelegate* delegate) { itemDelegate = delegate; }

// Shows the text of the first choice whose value equals the cell's integer. Data that cannot be
// converted reads as 0 and so matches a choice of value 0. Only text is drawn here, no background.
void ComboDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const int v = index.data(Qt::EditRole).toInt();
  const ComboDelegateData* match = nullptr;
  for (const ComboDelegateData& item : items) {
    if (item.value == v) {
      match = &item;
      break;
    }
  }
  const QRect rect = option.rect.adjusted(4, 0, -4, 0);
  const QVariant align = index.data(Qt::TextAlignmentRole);
  // The model may choose the alignment; vertical centring is added in either case.
  const int alignment = align.isValid() ? (align.toInt() | Qt::AlignVCenter)
                                        : int(Qt::AlignLeft | Qt::AlignVCenter);
  const QPalette::ColorRole role =
      option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
  QPalette palette = option.palette;
  // The grey goes into the same role that drawItemText is given below, so the placeholder is grey
  // in selected cells too.
  if (!match) palette.setBrush(role, QBrush(QColor(128, 128, 128), Qt::SolidPattern));
  QApplication::style()->drawItemText(painter, rect, alignment, palette,
                                      option.state & QStyle::State_Enabled,
                                      match ? match->text : placeholder, role);
}

QWidget* ComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
  // Without choices there is no editor, so the view does not start an edit.
  if (items.isEmpty()) return nullptr;
  auto* box = new QComboBox(parent);
  if (itemDelegate) box->setItemDelegate(itemDelegate);
  // The value travels as the entry's user data; setEditorData and setModelData work with it and
  // not with the position in the list.
  for (const ComboDelegateData& item : items) box->addItem(item.text, item.value);
  return box;
}

// Selects the entry that holds the cell's value; if none does, the box keeps its current entry.
void ComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (!box) return;
  const int v = index.data(Qt::EditRole).toInt();
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemData(i).toInt() == v) {
      box->setCurrentIndex(i);
      return;
    }
  }
}

void ComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
  auto* box = qobject_cast<QComboBox*>(editor);
  if (!box || box->currentIndex() < 0) return;
  model->setData(index, box->currentData().toInt(), Qt::EditRole);
}

void ComboDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

// ---- LineDelegate ----

LineDelegate::LineDelegate(QObject* parent) : QItemDelegate(parent) {}

// Draws a sample line across the middle of the cell in the pen style stored under Qt::UserRole.
// QComboBox keeps an entry's user data under that role, so this delegate can draw the list of a
// ComboDelegate box whose values are pen styles. Missing data reads as 0, which is Qt::NoPen, and
// no line appears.
void LineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const QRect& r = option.rect;
  QColor ink = color;
  // Paired with restore below, so the pen does not carry over into cells painted later with the
  // same painter.
  painter->save();
  if (option.state & QStyle::State_Selected) {
    painter->fillRect(r, option.palette.brush(QPalette::Highlight));
    ink = option.palette.color(QPalette::HighlightedText);
  }
  const auto style = static_cast<Qt::PenStyle>(index.data(Qt::UserRole).toInt());
  painter->setPen(QPen(QBrush(ink, Qt::SolidPattern), 2, style, Qt::RoundCap, Qt::RoundJoin));
  const int middle = r.top() + r.height() / 2;
  // The inset of 2 leaves room for the round caps of the 2 pixel pen.
  painter->drawLine(r.left() + 2, middle, r.right() - 2, middle);
  painter->restore();
}

// ---- ColorDelegate ----

ColorDelegate::ColorDelegate(QObject* parent) : QItemDelegate(parent) {}

void ColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const QRect& r = option.rect;
  // Below this size the margins would leave almost nothing to draw.
  if (r.width() < 10 || r.height() < 10) return;
  QColor fill = index.data(Qt::EditRole).value<QColor>();
  QColor outline = Qt::darkGray;
  if (!(option.state & QStyle::State_Enabled)) {
    // Weighted brightness; the weights add up to 32, so white stays 255, while pure red becomes 11
    // * 255 / 32 = 87. Being disabled takes precedence over the selection's white outline.
    const int g = (11 * fill.red() + 16 * fill.green() + 5 * fill.blue()) / 32;
    fill = QColor(g, g, g);
  } else if (option.state & QStyle::State_Selected) {
    outline = Qt::white;
  }
  // QRect::right is left + width - 1, so a cell of 30 by 20 gives 24 by 14 and a radius of 7,
  // which makes the short ends fully round.
  const int w = r.right() - r.left() - 5;
  const int h = r.bottom() - r.top() - 5;
  const int radius = std::min(w, h) / 2;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(outline, 1));
  painter->setBrush(QBrush(fill, Qt::SolidPattern));
  painter->drawRoundedRect(QRect(r.left() + 2, r.top() + 2, w, h), radius, radius);
  painter->restore();
}

QWidget* ColorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
  auto* dialog = new QColorDialog(parent);
  // The dialog is a window of its own: accepting it commits the edit, and either answer ends it.
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    // createEditor is const, so the captured this is too, but the signals are not const members.
    auto* self = const_cast<ColorDelegate*>(this);
    // The commit must come first: it makes the view call setModelData, which reads the dialog that
    // closeEditor then gives up.
    if (result == QDialog::Accepted) emit self->commitData(dialog);
    emit self->closeEditor(dialog, QAbstractItemDelegate::NoHint);
  });
  return dialog;
}

void ColorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* dialog = qobject_cast<QColorDialog*>(editor))
    dialog->setCurrentColor(index.data(Qt::EditRole).value<QColor>());
}

void ColorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
  // Only an accepted choice counts; the view may commit a dialog that was cancelled.
  auto* dialog = qobject_cast<QColorDialog*>(editor);
  // A dialog's result starts as Rejected, so a commit while it is still open writes nothing
  // either.
  if (dialog && dialog->result() == QDialog::Accepted)
    model->setData(index, dialog->currentColor(), Qt::EditRole);
}

// Deliberately empty: the dialog is a separate window and must not be moved or resized to the
// cell.
void ColorDelegate::updateEditorGeometry(QWidget*, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {}

// ---- ColorWidget ----

ColorWidgetPrivate::ColorWidgetPrivate(const QColor* c, QWidget* parent)
    : QWidget(parent), color(c) {}

// Reads the colour through the pointer at each paint, so the owner only has to change its value
// and call update. The pointed-to colour must outlive this widget.
void ColorWidgetPrivate::paintEvent(QPaintEvent*) {
  if (width() < 10 || height() < 10) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white));
  p.setBrush(QBrush(*color, Qt::SolidPattern));
  const int radius = (std::min(width(), height()) - 4) / 2;
  p.drawRoundedRect(QRect(2, 2, width() - 5, height() - 5), radius, radius);
}

ColorWidget::ColorWidget(QWidget* parent) : QWidget(parent) {
  // The swatch points at this widget's own color member and therefore needs no setter.
  swatch = new ColorWidgetPrivate(&color, this);
  button = new QPushButton(QIcon(QStringLiteral(":/images/palette.png")), QString(), this);
  button->setMaximumWidth(40);
  dialog = new QColorDialog(this);
  // Static in Qt: the first custom colour becomes opaque red for every QColorDialog of the
  // program.
  QColorDialog::setCustomColor(0, QColor(255, 0, 0, 255));
  auto* grid = new QGridLayout(this);
  grid->addWidget(swatch, 0, 0);
  grid->addWidget(button, 0, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 0);
  connect(button, &QPushButton::clicked, dialog, &QWidget::show);
  // colorSelected comes only when the dialog is accepted, so trying out colours or cancelling
  // leaves the swatch alone.
  connect(dialog, &QColorDialog::colorSelected, this, &ColorWidget::onColorChange);
}

// Sets the colour from code: the dialog is brought along so that it opens on this colour. Setting
// the present colour again does nothing.
void ColorWidget::setColor(const QColor& c) {
  if (c == color) return;
  color = c;
  dialog->setCurrentColor(c);
  swatch->update();
}

// The dialog already holds the chosen colour, so only the member and the swatch have to follow.
void ColorWidget::onColorChange(const QColor& c) {
  color = c;
  swatch->update();
}
