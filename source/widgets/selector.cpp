/*
 * Shows one of several stacked pages, chosen from a list of icons and texts beside them. Each list
 * item stores its page's stack index in the user role, or -1 for a separator; separators take up
 * rows, so a row number must not be used as a page index. A choice in the list reaches the stack
 * through onItemChange, while the setters change the stack first and then look up the matching
 * item. The delegate sizes and paints the items and reads their flags to tell pages, disabled
 * pages and separators apart.
 */
#include "widgets/selector.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>

namespace {

const Qt::ItemFlags kEnabled = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
// Still selectable, because the delegate takes an item without that flag for a separator. The
// lacking enabled flag is what keeps the user from choosing it.
const Qt::ItemFlags kDisabled = Qt::ItemIsSelectable;

}  // namespace

// ---------------------------------------------------------------------------------------------
// SelectorDelegate

SelectorDelegate::SelectorDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize SelectorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.model() || !(index.flags() & Qt::ItemIsSelectable)) return QSize(32, 16);
  const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
  const QSize s = icon.actualSize(QSize(32, 32), QIcon::Normal, QIcon::Off);
  const QString text = index.data(Qt::DisplayRole).toString();
  const QFontMetrics fm(option.font);
  const int w = qMax(qMin(s.width(), 48), fm.horizontalAdvance(text));
  // A 32-pixel icon over a font 15 pixels high gives 15 + 32 + 4 = 51. The width is that of the
  // text or of the icon, whichever is larger, with the icon counted as 48 at most.
  const int h = fm.height() + s.height() + (s.height() > 48 ? 52 : 4);
  return QSize(w, h);
}

void SelectorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QRect r = option.rect;
  const int x1 = r.left(), x2 = r.right(), y1 = r.top(), y2 = r.bottom();
  const int w = x2 - x1 + 1;
  const int h = y2 - y1 + 1;
  painter->save();
  if (!index.model() || !(index.flags() & Qt::ItemIsSelectable)) {
    painter->setPen(QColor(192, 192, 192));
    // The separator line leaves a tenth of the width free at each end: 8 pixels in a row 80 wide.
    const int dx = static_cast<int>(w * 0.1);
    painter->drawLine(x1 + dx, y1 + h / 2, x2 + 1 - dx, y1 + h / 2);
    painter->restore();
    return;
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
  const int fh = QFontMetrics(option.font).height();
  // The icon in the band above the text's line; the line keeps its place whatever size the icon
  // has on the screen (at a device pixel ratio of 2 an icon may say a larger size than its band).
  const int band = h - fh - 8;
  const QSize s = icon.actualSize(QSize(w, band), QIcon::Normal, QIcon::Off);
  const QIcon::Mode mode = (index.flags() & Qt::ItemIsEnabled) ? QIcon::Normal : QIcon::Disabled;
  const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled)
                                         ? ((option.state & QStyle::State_Active) ? QPalette::Active
                                                                                  : QPalette::Inactive)
                                         : QPalette::Disabled;
  if (option.state & QStyle::State_Selected) {
    painter->fillRect(r, option.palette.brush(group, QPalette::Highlight));
    painter->setPen(QPen(option.palette.brush(group, QPalette::HighlightedText), 1, Qt::SolidLine,
                         Qt::SquareCap, Qt::BevelJoin));
  } else {
    painter->setPen(QPen(option.palette.brush(group, QPalette::Text), 1, Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin));
  }
  int offset = 0;
  if (s.height() != 0) {
    icon.paint(painter, QRect(QPoint(x1, y1 + 4), QPoint(x2, y1 + band + 3)), Qt::AlignCenter, mode,
               QIcon::Off);
    // The text is centred between this offset and the row's bottom. The limit to the band matters
    // when the icon reports more: with a band of 28, a reported 56 would push the text out of a
    // row 51 high.
    offset = qMin(s.height(), band);
  }
  painter->setFont(option.font);
  painter->drawText(QRect(QPoint(x1, y1 + offset), QPoint(x2, y2)), Qt::AlignCenter, text);
  painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Selector

Selector::Selector(QWidget* parent) : QWidget(parent) {
  stack = new QStackedWidget(this);
  list = new QListWidget(this);
  list->setMouseTracking(true);
  list->setFixedWidth(80);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list is the parent because setItemDelegate does not take ownership.
  delegate = new SelectorDelegate(list);
  list->setItemDelegate(delegate);
  // Connected before any item exists, so the first entry made current in _addWidget is already
  // reported.
  connect(list, &QListWidget::currentItemChanged, this, &Selector::onItemChange);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(5, 5, 5, 5);
  box->setSpacing(0);
  box->addWidget(list);
  box->addWidget(stack);
}

Selector::~Selector() = default;

void Selector::showEvent(QShowEvent*) {}

int Selector::addWidget(QWidget* page, const QIcon& icon, const QString& text) {
  return _addWidget(page, text, &icon);
}

int Selector::addWidget(QWidget* page, const QString& text) { return _addWidget(page, text, nullptr); }

int Selector::_addWidget(QWidget* page, const QString& text, const QIcon* icon) {
  // A page added twice would get two entries for one stack index, so the second call is refused
  // with -1.
  if (stack->indexOf(page) >= 0) {
    qWarning() << "Selector::addWidget(). Widget" << page << "already exists";
    return -1;
  }
  const int idx = stack->addWidget(page);
  auto* item = new QListWidgetItem(text);
  if (icon) item->setData(Qt::DecorationRole, *icon);
  // The index must be in place before the item becomes current, since onItemChange reads it at
  // once.
  item->setData(Qt::UserRole, idx);
  item->setFlags(kEnabled);
  list->addItem(item);
  if (list->count() == 1) list->setCurrentItem(item);
  _fitWidth();
  return idx;
}

void Selector::_fitWidth() {
  const QFontMetrics fm(list->font());
  int widest = 0;
  for (int i = 0; i < list->count(); ++i) widest = qMax(widest, fm.horizontalAdvance(list->item(i)->text()));
  const int frame = 2 * list->frameWidth() + 12;
  // The list has no horizontal scroll bar, so it must be as wide as its longest text. With a frame
  // width of 1, a text of 90 pixels gives 90 + 14 = 104, while one of 50 gives 64 and is raised to
  // 80.
  list->setFixedWidth(qMax(80, widest + frame));
}

void Selector::addSeparator() {
  auto* item = new QListWidgetItem;
  item->setFlags(Qt::NoItemFlags);
  // Needed explicitly: an unset role converts to 0, which would make the separator an entry of the
  // first page.
  item->setData(Qt::UserRole, -1);
  list->addItem(item);
}

void Selector::_selectEntry(int idx) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->data(Qt::UserRole).toInt() == idx) {
      list->setCurrentItem(list->item(i));
      return;
    }
  }
}

void Selector::setCurrentIndex(int idx) {
  stack->setCurrentIndex(idx);
  // Making the item current calls onItemChange, which sets the same index again and so changes
  // nothing more.
  _selectEntry(idx);
}

void Selector::setCurrentWidget(QWidget* page) {
  stack->setCurrentWidget(page);
  // Reads the index back from the stack, so the list follows the page that is really current.
  _selectEntry(stack->currentIndex());
}

void Selector::onItemChange(QListWidgetItem* current, QListWidgetItem*) {
  // The list reports a null item when it no longer has a current one.
  if (!current) return;
  const int idx = current->data(Qt::UserRole).toInt();
  if (idx < 0) return;
  stack->setCurrentIndex(idx);
}

void Selector::setTabEnabled(int idx, bool enabled) {
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    if (item->data(Qt::UserRole).toInt() != idx) continue;
    // Changes the entry alone: the page keeps its own enabled state and stays visible if it is the
    // current one.
    item->setFlags(enabled ? kEnabled : kDisabled);
    return;
  }
}

// Copies the enabled state of the pages to their entries, the opposite direction to a caller's
// setTabEnabled. It overrides that call: an entry disabled there is enabled again here if its page
// is enabled. A page also counts as disabled while one of its parents is.
void Selector::checkWgtEnable() {
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    const int idx = item->data(Qt::UserRole).toInt();
    if (idx < 0) continue;
    QWidget* page = stack->widget(idx);
    if (!page) continue;
    const bool entry = item->flags() & Qt::ItemIsEnabled;
    // Flags are set only on a difference, as each setFlags makes the list report a changed item.
    if (page->isEnabled() != entry) item->setFlags(page->isEnabled() ? kEnabled : kDisabled);
  }
}
