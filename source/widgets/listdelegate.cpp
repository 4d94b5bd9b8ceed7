/*
 * Draws flat list rows in one style, whether a row is a live widget or only painted by the
 * delegate: both end in the static ListDelegateEditor::paint, which takes all it needs as
 * arguments. The widget derives the row's state from the button, mouse and focus, while the
 * delegate uses just the plain and focused looks. A click travels from QAbstractButton through
 * hasClick to the widget's own signal, which carries `data`. Nothing is written back to a model.
 */
#include "widgets/listdelegate.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

// ---------------------------------------------------------------------------------------------
// ListDelegateEditor

ListDelegateEditor::ListDelegateEditor(QWidget* parent) : QAbstractButton(parent) {
  setAutoFillBackground(true);
  setMouseTracking(true);
  // The base class is named because this class declares its own clicked signal, which hides the
  // inherited one.
  connect(this, &QAbstractButton::clicked, this, &ListDelegateEditor::hasClick);
}

// The signal passes `data` by reference, so a directly connected slot can change the row's stored
// value.
void ListDelegateEditor::hasClick() { emit clicked(data); }

void ListDelegateEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// Only paintEvent looks at underMouse(), so the row must be redrawn when the mouse enters or
// leaves.
void ListDelegateEditor::enterEvent(QEvent*) { repaint(); }

void ListDelegateEditor::leaveEvent(QEvent*) { repaint(); }

void ListDelegateEditor::paintEvent(QPaintEvent*) {
  int state = 0;
  // The order sets the priority: pressed beats hovered, and hovered beats focused.
  if (isDown())
    state = 2;
  else if (underMouse())
    state = 3;
  else if (hasFocus())
    state = 1;
  // A row wider than its list is cut by the list: the text ends where the row can be seen.
  const QRect seen = visibleRegion().boundingRect();
  // QRect::right() is the last column inside, hence the + 1: a right edge of 149 means 150 visible
  // pixels. An empty visible region falls back to the full width.
  const int right = seen.isEmpty() ? width() : qMin(width(), seen.right() + 1);
  QPainter p(this);
  paint(&p, QRect(0, 0, right, height()), text, font(), state);
}

void ListDelegateEditor::paint(QPainter* painter, const QRect& rect, const QString& text, QFont font,
                               int state) {
  QRect textRect = rect.adjusted(20, 0, -20, 0);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  QColor top(255, 255, 255), bottom(255, 255, 255), ink(0, 0, 191);
  switch (state) {
    case 1:
      // The focused look has the colours of the hovered one at an alpha of 10 out of 255, so it is
      // a faint tint and keeps the dark ink.
      top = QColor::fromHsl(200, 255, 220, 10);
      bottom = QColor::fromHsl(200, 255, 130, 10);
      break;
    case 2:
      top = bottom = QColor(46, 93, 127);
      ink = QColor(255, 255, 255);
      textRect.setTop(textRect.top() + 1);
      break;
    case 3:
      top = QColor::fromHsl(200, 255, 220, 255);
      bottom = QColor::fromHsl(200, 255, 130, 255);
      ink = QColor(255, 255, 255);
      break;
    default:
      break;
  }
  QLinearGradient g(rect.left(), rect.top(), rect.left(), rect.bottom() + 1);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  painter->setPen(ink);
  // Filled before the clip is set, which would otherwise cut the background off at the 20-pixel
  // side margins.
  painter->fillRect(rect, g);
  painter->setFont(font);
  painter->setClipRect(textRect);
  // A text wider than the row ends in an ellipsis (the row's tooltip holds it whole).
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width());
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
  painter->restore();
}

// ---------------------------------------------------------------------------------------------
// ListDelegate

ListDelegate::ListDelegate(QWidget* parent) : QItemDelegate(parent) {}

bool ListDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (QLatin1String(object->metaObject()->className()) == QLatin1String("ListDelegateEditor"))
        static_cast<ListDelegateEditor*>(object)->setDown(event->type() == QEvent::KeyPress);
      // Consumes Return and Enter for every editor, since the base delegate would take them as a
      // sign to commit and close it. A ListDelegateEditor only shows the key as pressed or
      // released.
      return true;
    }
  }
  return QItemDelegate::eventFilter(object, event);
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), QFontMetrics(option.font).height() + 8);
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  // A selected row in a list without the focus is painted plain.
  const bool focused =
      (option.state & QStyle::State_Selected) && (option.state & QStyle::State_HasFocus);
  ListDelegateEditor::paint(painter, option.rect, index.data(Qt::DisplayRole).toString(), option.font,
                            focused ? 1 : 0);
}

QWidget* ListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex&) const {
  auto* editor = new ListDelegateEditor(parent);
  editor->setFocusPolicy(Qt::StrongFocus);
  return editor;
}

void ListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<ListDelegateEditor*>(editor)) e->text = index.data(Qt::DisplayRole).toString();
}

// The inherited version would write the editor's user property, a button's checked state, into the
// model.
void ListDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}
