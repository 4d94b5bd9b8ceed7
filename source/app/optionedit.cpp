/*
 * Shows options in trees and edits their values in place. The trees keep a list of the widgets
 * laid on their items and delete these along with the items, so both must be emptied together. The
 * combo box and the line field each hold a pointer to the string they show, which has to outlive
 * them. A choice or a finished entry runs onChange, which writes that string and then emits
 * edited, while check marks a bad value by colour, tooltip and the "invalid" property. Problems
 * found in the keyword text come in through setTextProblem and are shown by the same check.
 */
#include "app/optionedit.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

#include "app/appinfo.h"
#include "model/keywordtext.h"
#include "model/options.h"

// ---------------------------------------------------------------------------------------------
// OptionTree

OptionTree::OptionTree(QWidget* parent) : QTreeWidget(parent) {}

OptionTree::~OptionTree() {
  QTreeWidget::clear();
  qDeleteAll(widgets);
  widgets.clear();
}

// Columns added beyond the present count get ratio 1 unless they already have one; a negative
// count is ignored. The widths themselves change only at the next updateSizes.
void OptionTree::setColumnCount(int n) {
  if (n < 0) return;
  const int old = columnCount();
  ratios.resize(n);
  for (int i = old; i < n; ++i) {
    if (ratios.at(i) <= 0) ratios[i] = 1;
  }
  QTreeWidget::setColumnCount(n);
}

// A ratio of 0 is allowed and gives the column no width; negative ratios and unknown columns are
// ignored.
void OptionTree::setColumnRatio(int column, int ratio) {
  if (column < 0 || column >= columnCount() || column >= ratios.size() || ratio < 0) return;
  ratios[column] = ratio;
}

// Shares the width left beside a visible scroll bar among the columns by their ratios. At a width
// of 403 without a scroll bar 400 remain, so ratios 3 and 1 give 300 and 100. The division rounds
// down, so the columns never take more than there is.
void OptionTree::updateSizes() {
  int avail = width() - 3;
  if (verticalScrollBar() && verticalScrollBar()->isVisible())
    avail -= verticalScrollBar()->width() + 1;
  int sum = 0;
  for (int r : std::as_const(ratios)) sum += r;
  // With all ratios 0 the division below would be by zero.
  if (sum == 0) return;
  const int n = qMin(ratios.size(), columnCount());
  for (int i = 0; i < n; ++i) setColumnWidth(i, ratios.at(i) * avail / sum);
}

// The tree takes ownership of the widget. One that is already in the list is left where it is, so
// no pointer is listed, and later deleted, twice.
void OptionTree::setItemWidget(QTreeWidgetItem* item, int column, QWidget* widget) {
  if (widgets.contains(widget)) return;
  widgets.append(widget);
  QTreeWidget::setItemWidget(item, column, widget);
}

void OptionTree::updateWidgets() {
  for (QWidget* w : std::as_const(widgets)) w->update();
}

void OptionTree::removeItemWidget(QTreeWidgetItem* item, int column) {
  // Looked up before the removal, because afterwards the item no longer leads to its widget. Only
  // a widget found in the list is deleted here.
  QWidget* w = itemWidget(item, column);
  if (!w) return;
  QTreeWidget::removeItemWidget(item, column);
  if (widgets.removeOne(w)) delete w;
}

// Deletes the item with everything below it, the children first, so that the widgets of each level
// are released while their items are still in the tree.
void OptionTree::removeTreeWidgetItem(QTreeWidgetItem* item) {
  if (!item) return;
  // Runs from the last child to the first, since each call takes a child out and would shift the
  // indexes of those after it.
  for (int i = item->childCount() - 1; i >= 0; --i) removeTreeWidgetItem(item->child(i));
  for (int c = 0; c < columnCount(); ++c) removeItemWidget(item, c);
  if (QTreeWidgetItem* parent = item->parent())
    parent->removeChild(item);
  else
    takeTopLevelItem(indexOfTopLevelItem(item));
  delete item;
}

// Hangs the item at the end of newParent's children, or at the top level when newParent is null,
// and makes it current. The widgets on the item's own columns are deleted, not moved, so the
// caller has to set new ones. Returns false for a null item or one that is not found in this tree.
bool OptionTree::moveTreeWidgetItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent) {
  if (!item) return false;
  QTreeWidgetItem* parent = item->parent();
  const int at = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
  if (at < 0) return false;
  for (int c = 0; c < columnCount(); ++c) removeItemWidget(item, c);
  if (parent)
    parent->takeChild(at);
  else
    takeTopLevelItem(at);
  if (newParent)
    newParent->addChild(item);
  else
    addTopLevelItem(item);
  setCurrentItem(item);
  return true;
}

// Hides QTreeWidget::clear, which is not virtual: a call through a QTreeWidget pointer would skip
// this one and leave pointers to the removed widgets in the list.
void OptionTree::clear() {
  QTreeWidget::clear();
  qDeleteAll(widgets);
  widgets.clear();
}

// Works on release and does not pass keys on to the base class. Accepting needs a current item,
// rejecting does not.
void OptionTree::keyReleaseEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == 0x7C) {
    if (currentItem()) emit accepted();
  } else if (key == Qt::Key_Escape) {
    emit rejected();
  }
}

void OptionTree::resizeEvent(QResizeEvent*) { updateSizes(); }

void OptionTree::showEvent(QShowEvent*) { updateSizes(); }

// ---------------------------------------------------------------------------------------------
// OptButton

OptButton::OptButton(QWidget* parent) : QPushButton(parent) {
  setAttribute(Qt::WA_LayoutUsesWidgetRect);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  setCheckable(true);
  setChecked(false);
  setMinimumHeight(15);
  setText(QStringLiteral("[group button]"));
}

// Key and mouse handlers run inside QPushButton::event, so comparing the state before and after
// catches each change they make. Releasing the Right key, for example, checks the button in
// keyReleaseEvent and the item is expanded here. A setChecked from elsewhere does not move the
// item.
bool OptButton::event(QEvent* event) {
  const bool was = isChecked();
  const bool result = QPushButton::event(event);
  if (isChecked() != was && item && item->treeWidget()) item->setExpanded(isChecked());
  return result;
}

void OptButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  setFocus();
}

// These keys only show the button pressed; the state changes on release. They are kept from the
// base class, which would use the arrow keys to move the focus.
void OptButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
      setDown(true);
      break;
    default:
      QPushButton::keyPressEvent(event);
  }
}

// Enter toggles the group, Left closes it and Right opens it; Left on a closed group or Right on
// an open one changes nothing.
void OptButton::keyReleaseEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      setDown(false);
      toggle();
      break;
    case Qt::Key_Left:
      setDown(false);
      setChecked(false);
      break;
    case Qt::Key_Right:
      setDown(false);
      setChecked(true);
      break;
    default:
      QPushButton::keyReleaseEvent(event);
  }
}

void OptButton::paintEvent(QPaintEvent*) {
  const int W = width();
  const int H = height();
  // Moves the text and the arrow down by one pixel while the button is pressed.
  const int d = isDown() ? 1 : 0;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);

  if (isDown()) {
    p.fillRect(rect(), QColor(46, 93, 127));
    p.setPen(QColor(255, 255, 255, 192));
  } else {
    const bool over = underMouse();
    const bool focus = hasFocus();
    QColor c1, c2;
    if (over && focus) {
      c1 = QColor::fromHsl(200, 255, 220);
      c2 = QColor::fromHsl(200, 255, 130);
    } else if (over) {
      c1 = QColor(240, 240, 240);
      c2 = QColor(208, 208, 208);
    } else if (focus) {
      c1 = QColor::fromHsl(200, 255, 190);
      c2 = QColor::fromHsl(200, 255, 100);
    } else {
      c1 = QColor(224, 224, 224);
      c2 = QColor(192, 192, 192);
    }
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, c1);
    g.setColorAt(1, c2);
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255));
  }

  // The text is cut from its end until it leaves room for the arrow at the left edge.
  const QFontMetrics fm(font());
  QString t = text();
  while (!t.isEmpty() && fm.horizontalAdvance(t) > W - H - 10) t.chop(1);
  const int tw = fm.horizontalAdvance(t);
  const int fh = fm.height();
  p.setFont(font());
  p.drawText(QRect((W - tw) / 2, (H - fh) / 2 + d, tw, fh), Qt::AlignCenter, t);

  // The arrow's side follows the height up to 12 pixels: a height of 15 gives 7, one of 24 gives
  // 12. With 12, the closed arrow has its corners 3.46 left of cx and 6 above and below cy, and
  // its tip 6.93 right of cx, which makes all sides 12 long.
  const double s = H - 8 <= 12 ? H - 8 : 12;
  const int cx = static_cast<int>(0.2887 * s + 8);
  const int cy = H / 2;
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  if (!isChecked()) {
    path.moveTo(cx - 0.2887 * s, cy - 0.5 * s + d);
    path.lineTo(cx + 0.5774 * s, cy + d);
    path.lineTo(cx - 0.2887 * s, cy + 0.5 * s + d);
  } else {
    path.moveTo(cx + 0.5 * s, cy - 0.2887 * s + d);
    path.lineTo(cx, cy + 0.5774 * s + d);
    path.lineTo(cx - 0.5 * s, cy - 0.2887 * s + d);
  }
  path.closeSubpath();
  p.setPen(QColor(255, 255, 255));
  p.setBrush(QColor(255, 255, 255));
  p.drawPath(path);
}

// ---------------------------------------------------------------------------------------------
// OptionCombo

OptionCombo::OptionCombo(OOption* option, QString* rec, QWidget* parent)
    : QComboBox(parent), option(option), rec(rec) {
  if (!option) qFatal("OptionCombo Constucor. 'opt' is a NULL Pointer");
  if (!rec) qFatal("OptionCombo Constucor. 'rec' is a NULL Pointer");
  setFocusPolicy(Qt::ClickFocus);
  for (const OValue& v : std::as_const(option->values)) {
    addItem(v.text, v.value);
    setItemData(count() - 1, v.detail, Qt::ToolTipRole);
  }
  showValue();
  // Connected after the filling: the first addItem makes entry 0 current, and onChange would then
  // write that choice over the stored value.
  connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OptionCombo::onChange);
}

void OptionCombo::showValue() {
  // Trimming and selecting change the current index; unblocked, that would call onChange and
  // overwrite the value being shown.
  const QSignalBlocker quiet(this);
  // An entry for a value that is none of the choices goes when the value changes.
  while (count() > option->values.size() + extra.size()) removeItem(count() - 1);
  // Entries stand in the order choices, extra choices, then at most one quoted stray value. With 3
  // choices and 2 extra ones, the second extra has index 4 and a stray value index 5.
  int index = option->choiceIndex(*rec);
  for (int i = 0; i < extra.size() && index < 0; ++i)
    if (extra.at(i).value == rec->trimmed()) index = option->values.size() + i;
  // A value that is none of the choices (a hand edit, an old project) is shown as it is, never as
  // another choice.
  if (index < 0 && !rec->trimmed().isEmpty()) {
    // The entry's data is the stored string untrimmed, so reading it back in onChange finds no
    // difference and reports no edit.
    addItem(QStringLiteral("\"%1\"").arg(rec->trimmed()), *rec);
    index = count() - 1;
  }
  setCurrentIndex(index >= 0 ? index : count() - 1);
  check();
}

// Replaces the earlier extra choices instead of adding to them. The stored value is not changed;
// showValue selects it again, now perhaps as one of the new choices.
void OptionCombo::addChoices(const QVector<OValue>& more) {
  {
    const QSignalBlocker quiet(this);
    while (count() > option->values.size()) removeItem(count() - 1);
    extra = more;
    for (const OValue& v : more) {
      addItem(v.text, v.value);
      setItemData(count() - 1, v.detail, Qt::ToolTipRole);
    }
  }
  showValue();
}

// With no current entry the option's default is written. An unchanged value returns early, so
// edited means that the string really differs.
void OptionCombo::onChange() {
  if (!rec) return;
  const QString value = currentIndex() < 0 ? option->defaultValue : currentData().toString();
  if (value == *rec) return;
  *rec = value;
  check();
  emit edited();
}

void OptionCombo::setTextProblem(const QString& why) {
  if (why == textProblem) return;
  textProblem = why;
  check();
}

// Marked as a bad number field is, with the reason in its tooltip.
void OptionCombo::check() {
  // A problem of the value itself goes before one reported for the keyword text.
  QString why = rec ? option->valueProblem(*rec) : QString();
  if (why.isEmpty()) why = textProblem;
  if (why.isEmpty()) {
    setStyleSheet(QString());
    // The value whole (the box may cut it) with what it does.
    const QString detail = currentIndex() >= 0 ? itemData(currentIndex(), Qt::ToolTipRole).toString() : QString();
    setToolTip(currentText().isEmpty() ? QString()
                                       : QStringLiteral("<qt><b>%1</b>%2</qt>")
                                             .arg(currentText().toHtmlEscaped(),
                                                  detail.isEmpty() ? QString() : QStringLiteral("<br>") + detail));
  } else {
    setStyleSheet(QStringLiteral("QComboBox { background: #ffd8d8; border: 2px solid #d00000; }"));
    setToolTip(why);
  }
  setProperty("invalid", !why.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// OptionField

OptionField::OptionField(OOption* option, QString* rec, QWidget* parent)
    : QLineEdit(parent), option(option), rec(rec) {
  if (!option) qFatal("OptionField Constucor. 'opt' is a NULL Pointer");
  if (!rec) qFatal("OptionField Constucor. 'rec' is a NULL Pointer");
  setFocusPolicy(Qt::ClickFocus);
  connect(this, &QLineEdit::textChanged, this, &OptionField::check);
  setText(*rec);
  // setText emits no textChanged when the text stays the same, as with an empty value in a new
  // field, so the first check is called directly.
  check();
  connect(this, &QLineEdit::editingFinished, this, &OptionField::onChange);
}

// Works on the option's own value and does not connect editingFinished: typed text is checked and
// coloured, but the stored value is put back when the focus leaves.
OptionField::OptionField(OOption* option, QWidget* parent) : QLineEdit(parent), option(option) {
  if (!option) qFatal("OptionField Constucor. 'opt' is a NULL Pointer");
  rec = &option->value;
  setFocusPolicy(Qt::ClickFocus);
  connect(this, &QLineEdit::textChanged, this, &OptionField::check);
  setText(*rec);
  check();
}

// A decimal comma is taken as the point.
QString OptionField::problem() const { return option->valueProblem(withDecimalPoint(text())); }

void OptionField::setTextProblem(const QString& why, const QString& warning) {
  if (why == textProblem && warning == textWarning) return;
  textProblem = why;
  textWarning = warning;
  check();
}

// Judges the text as typed, before it is stored. An error is marked red and hides a warning, which
// is marked amber; the allowed range is added to the tooltip in either case.
void OptionField::check() {
  QString why = problem();
  // The entry in the keyword text stands for the value while the field shows it.
  const bool shown = rec && withDecimalPoint(text()).trimmed() == rec->trimmed();
  if (why.isEmpty() && shown) why = textProblem;
  const QString warning = why.isEmpty() && shown ? textWarning : QString();
  const QString range = option->rangeText();
  if (!why.isEmpty()) {
    setStyleSheet(QStringLiteral("QLineEdit { background: #ffd8d8; border: 2px solid #d00000; }"));
    setToolTip(range.isEmpty() ? why : why + QLatin1Char('\n') + range);
  } else if (!warning.isEmpty()) {
    setStyleSheet(QStringLiteral("QLineEdit { background: #ffefc8; border: 2px solid #d08a00; }"));
    setToolTip(range.isEmpty() ? warning : warning + QLatin1Char('\n') + range);
  } else {
    setStyleSheet(QString());
    setToolTip(range);
  }
  setProperty("invalid", !why.isEmpty());
  setProperty("warned", !warning.isEmpty());
}

void OptionField::onChange() {
  if (!rec) return;
  const QString t = withDecimalPoint(text()).trimmed();
  // A valid value the same as stored is written anew only when its entry in the keyword text is
  // wrong (so that the entry is written in its columns).
  const bool valid = problem().isEmpty();
  const bool rewrite = valid && !textProblem.isEmpty();
  // Typing "1,5" over a stored "1.5" ends here, since the comma has already become a point.
  if (t == *rec && !rewrite) return;
  // A valid number as typed while the keyword file's field holds it; anything else as typed,
  // marked, and refused by a run.
  const QString stored = valid && parseKeywordNumber(t, nullptr) ? keywordtext::typedNumber(t, width) : t;
  // The form made for the keyword file may equal the stored one even where the typed text did not.
  if (stored == *rec && !rewrite) return;
  *rec = stored;
  emit edited();
}

// While the field holds nothing but the stored value, the undo and redo keys are left unaccepted,
// so that they reach the window's shortcuts. Once something else is typed, QLineEdit takes them
// for its own text.
bool OptionField::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && rec) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) &&
        withDecimalPoint(text()).trimmed() == rec->trimmed()) {
      event->ignore();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void OptionField::focusInEvent(QFocusEvent* event) { QLineEdit::focusInEvent(event); }

void OptionField::focusOutEvent(QFocusEvent* event) {
  // Comes first because it emits editingFinished, through which onChange stores the entry. The
  // setText below then shows the value as stored; the other way round it would discard what was
  // typed.
  QLineEdit::focusOutEvent(event);
  setInputMask(QString());
  if (rec) setText(*rec);
}

// ---------------------------------------------------------------------------------------------
// OptViewer

OptViewer::OptViewer(Options* options, QWidget* parent) : QTreeWidget(parent), options(options) {
  if (!options) {
    std::fputs("Error Initialising OptionViewer. 'opt' is a NULL Pointer \n", errFile ? errFile : stderr);
    std::exit(1);
  }
  setColumnCount(2);
  setColumnWidth(1, 200);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  updateView();
}

OptViewer::~OptViewer() {
  QTreeWidget::clear();
  qDeleteAll(widgets);
  widgets.clear();
}

// Rebuilds the whole tree. The editors point into the options, so this has to run again after
// groups or options are added or removed.
void OptViewer::updateView() {
  QTreeWidget::clear();
  qDeleteAll(widgets);
  widgets.clear();
  for (int gi = 0; gi < options->groups.size(); ++gi) {
    OGroup& group = options->groups[gi];
    auto* groupItem = new QTreeWidgetItem(this);
    groupItem->setText(0, group.text);
    groupItem->setFirstColumnSpanned(true);
    auto* button = new OptButton(this);
    button->setText(group.text);
    button->setToolTip(group.text);
    button->setFocusPolicy(Qt::ClickFocus);
    // A new item is collapsed and a new button unchecked, so the two start in step.
    button->item = groupItem;
    for (int j = 0; j < group.options.size(); ++j) {
      OOption* option = options->getOption(gi, j);
      if (!option) continue;
      auto* item = new QTreeWidgetItem(groupItem);
      item->setText(0, QStringLiteral("%1 \t %2").arg(option->name, option->text));
      item->setToolTip(0, option->detail);
      item->setText(1, option->value);
      QWidget* editor = nullptr;
      // Type 1 with choices gets a box and type 2 a field; other options show their value as plain
      // text.
      if (option->type == 1 && !option->values.isEmpty())
        editor = new OptionCombo(option, &option->value);
      else if (option->type == 2)
        editor = new OptionField(option);
      if (editor) {
        setItemWidget(item, 1, editor);
        widgets.append(editor);
      }
    }
    setItemWidget(groupItem, 0, button);
    widgets.append(button);
  }
}

// Column 0 takes what the other columns and a visible scroll bar leave, but at least 500. With
// column 1 at 200, a width of 900 gives 697, while 600 would give 397 and is raised to 500, so the
// tree then scrolls sideways.
void OptViewer::updateSizes() {
  int w = width() - 2;
  for (int c = 1; c < columnCount(); ++c) w -= columnWidth(c) + 1;
  if (verticalScrollBar() && verticalScrollBar()->isVisible()) w -= verticalScrollBar()->width() + 1;
  setColumnWidth(0, qMax(w, 500));
}

void OptViewer::resizeEvent(QResizeEvent*) { updateSizes(); }

void OptViewer::showEvent(QShowEvent*) { updateSizes(); }
