// The split of a graph page.
#include "graphs/graphsplitter.h"

#include <QChildEvent>
#include <QDataStream>
#include <QEvent>
#include <QList>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// The pane sizes a state of QSplitter::saveState() holds; empty when it is no such state.
QList<int> storedSizes(const QByteArray& state) {
  QDataStream in(state);
  qint32 marker = 0, version = 0;
  QList<int> sizes;
  in >> marker >> version;
  // QSplitter's stream opens with the marker 0xff and a version, so a byte array from elsewhere,
  // or an empty one, ends here as an empty list.
  if (in.status() != QDataStream::Ok || marker != 0xff || (version != 0 && version != 1)) return {};
  in >> sizes;
  if (in.status() != QDataStream::Ok) return {};
  return sizes;
}

}  // namespace

GraphSplitter::GraphSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setObjectName(QStringLiteral("GraphSplitter"));
  _applyLimits();
}

bool GraphSplitter::restore(const QByteArray& state) {
  // Set before the early return below: with a rejected state both flags stay true, and the next
  // resizeEvent() with enough height applies the default split.
  checkPending = true;
  useDefault = true;
  const QList<int> sizes = storedSizes(state);
  // A pane stored at no size (a split saved before it was ever laid out) is not taken.
  if (sizes.isEmpty() || std::any_of(sizes.cbegin(), sizes.cend(), [](int s) { return s <= 0; }))
    return false;
  const bool ok = restoreState(state);
  _applyLimits();
  // A restored split is only provisional: resizeEvent() still replaces it if _usable() finds a
  // pane below its least size.
  useDefault = !ok;
  return ok;
}

void GraphSplitter::setDefaultSizes() {
  if (count() < 2) return;
  const QList<int> now = sizes();
  int total = 0;
  for (int s : now) total += s;
  // Before a layout all sizes are 0, so the total comes from the height less one handle: 507
  // pixels give 500, split into 325 for the plot and 175 for the panel.
  if (total <= 0) total = std::max(0, height() - handleWidth());
  const int plot = static_cast<int>(std::lround(total * kPlotShare));
  QList<int> split{plot, total - plot};
  for (int i = 2; i < count(); ++i) split << 0;
  setSizes(split);
}

bool GraphSplitter::_usable() const {
  const QList<int> now = sizes();
  // With fewer than two panes there is no split to judge.
  if (now.size() < 2) return true;
  return now.at(0) >= kMinPlot && now.at(1) >= kMinPanel;
}

void GraphSplitter::_applyLimits() {
  setChildrenCollapsible(false);
  setHandleWidth(kHandleWidth);
  if (count() >= 1) {
    setStretchFactor(0, 3);
    // The minimum is only ever raised, so a pane that asks for more keeps its own; repeated calls
    // change nothing further.
    if (widget(0)->minimumHeight() < kMinPlot) widget(0)->setMinimumHeight(kMinPlot);
  }
  if (count() >= 2) {
    setStretchFactor(1, 1);
    if (widget(1)->minimumHeight() < kMinPanel) widget(1)->setMinimumHeight(kMinPanel);
  }
}

void GraphSplitter::childEvent(QChildEvent* event) {
  // The base class goes first because it may insert the child as a pane, and _applyLimits() works
  // from count().
  QSplitter::childEvent(event);
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) _applyLimits();
}

void GraphSplitter::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  _applyLimits();
  // Checked at the first size that can hold both panes.
  if (!checkPending || count() < 2 || height() < kMinPlot + kMinPanel + handleWidth()) return;
  // Reached from 217 pixels of height (120 + 90 + 7). Later resizes leave the divider where the
  // user put it, until restore() sets the flag again.
  checkPending = false;
  if (useDefault || !_usable()) setDefaultSizes();
}

QSplitterHandle* GraphSplitter::createHandle() { return new GraphSplitterHandle(orientation(), this); }

GraphSplitterHandle::GraphSplitterHandle(Qt::Orientation o, QSplitter* parent)
    : QSplitterHandle(o, parent) {
  // Without this attribute Qt sends no hover events, and event() would never change the colour.
  setAttribute(Qt::WA_Hover, true);
  setToolTip(QString());
}

bool GraphSplitterHandle::event(QEvent* event) {
  if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
    hovered = event->type() == QEvent::HoverEnter;
    update();
  }
  return QSplitterHandle::event(event);
}

void GraphSplitterHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette pal = palette();
  p.fillRect(rect(), hovered ? pal.color(QPalette::Highlight).lighter(160) : pal.color(QPalette::Midlight));
  // Border lines that set the band off from the panes, and a row of dots as the grip.
  p.setPen(pal.color(QPalette::Mid));
  if (orientation() == Qt::Vertical) {
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
  } else {
    p.drawLine(0, 0, 0, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  }
  // Switched on only after the border lines, which stay sharp; the round dots need the smoothing.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(pal.color(QPalette::Dark));
  const QPointF c = QRectF(rect()).center();
  // Seven dots, 6 pixels apart, reach from 18 pixels before the centre to 18 after it, along the
  // band.
  for (int i = -3; i <= 3; ++i) {
    const QPointF at = orientation() == Qt::Vertical ? QPointF(c.x() + 6.0 * i, c.y())
                                                     : QPointF(c.x(), c.y() + 6.0 * i);
    p.drawEllipse(at, 1.5, 1.5);
  }
}
