// The plot widget's navigation: the tool actions, mouse and wheel, gestures and the range dialog.
#include "graphs/graph2d.h"

#include <QAction>
#include <QDebug>
#include <QDialog>
#include <QDoubleValidator>
#include <QGestureEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/translation.h"

namespace {

// Turns mouse, wheel, pinch, menu and dialog input into a new userRange and asks for a repaint.
// Pixel offsets are converted with the range shown last, viewRange, and its pixel area, plotRect.
// A press stores both, and drag steps return to that snapshot before _move or _scale works from
// the whole distance since the press. mouseMode decides which branch a move or release takes,
// while tool picks the mode a left press starts. Equal ends on an axis span no data per pixel, so
// moving, selecting and wheel steps leave such a view alone.
bool degenerate(const G2dRange& r) { return r.xMin == r.xMax || r.yMin == r.yMax; }

}  // namespace

// The table holds the address of each action's member pointer, so one loop can create the actions
// and store them. The last column is what actionTriggered switches on; it differs from the values
// of tool, where 2 is scaling and 3 is move.
void Graph2d::_createActions() {
  struct Spec {
    QAction** member;
    const char* text;
    const char* icon;
    const char* tip;
    const char* key;
    bool checkable;
    int data;
  };
  const Spec specs[] = {
      {&actSelect, "Selection Zoom", ":/images/select_32.png", "Zoom to the selected region",
       "Ctrl+1", true, 1},
      {&actMove, "Move", ":/images/move_32.png", "Move viewport", "Ctrl+2", true, 2},
      {&actScale, "Scaling", ":/images/zoom_32.png", "Interactive Scaling", "Ctrl+3", true, 3},
      {&actFit, "Auto Fit", ":/images/fullscreen_32.png", "Fit all data in the viewport",
       "Ctrl+0", false, 4},
      {&actRange, "Set Range", ":/images/settings.png", nullptr, nullptr, false, 5},
  };
  for (const Spec& s : specs) {
    QAction* a = new QAction(QIcon(QString::fromLatin1(s.icon)), QString::fromLatin1(s.text), this);
    if (s.tip) a->setToolTip(tr(s.tip));
    if (s.key) a->setShortcut(QKeySequence(tr(s.key)));
    a->setCheckable(s.checkable);
    a->setData(s.data);
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, &Graph2d::actionTriggered);
    *s.member = a;
  }
  _updateActions();
}

// setChecked emits toggled but not triggered, so marking the actions does not run actionTriggered
// again. A tool value outside 1 to 3 leaves the marks as they are.
void Graph2d::_updateActions() {
  QAction* on = nullptr;
  if (tool == 1)
    on = actSelect;
  else if (tool == 2)
    on = actScale;
  else if (tool == 3)
    on = actMove;
  if (!on) return;
  for (QAction* a : {actSelect, actScale, actMove}) a->setChecked(a == on);
}

void Graph2d::actionTriggered() {
  auto* a = qobject_cast<QAction*>(sender());
  if (!a) return;
  switch (a->data().toInt()) {
    case 1:
      tool = 1;
      break;
    case 2:
      tool = 3;
      break;
    case 3:
      tool = 2;
      break;
    case 4:
      userRange = G2dRange();
      update();
      return;
    case 5:
      _visSetRange();
      return;
    default:
      return;
  }
  // Clicking the tool already in use unchecks its action, so the marks are set again even when
  // tool did not change.
  _updateActions();
  update();
}

// addAction(QAction*) takes no ownership, so the shared actions outlive this local menu as
// children of the widget.
void Graph2d::showContextMenu(QPoint pos) {
  QMenu menu;
  menu.addAction(actSelect);
  menu.addAction(actMove);
  menu.addAction(actScale);
  menu.addAction(actFit);
  menu.addSeparator();
  menu.addAction(actRange);
  menu.exec(mapToGlobal(pos));
}

// Shifts the view by a pixel offset, dy counted upward, at half the data width of a pixel. With 0
// to 10 over 500 pixels mx is 0.01, so dx = 100 gives 1 to 11.
void Graph2d::_move(int dx, int dy) {
  if (degenerate(viewRange)) return;
  const float mx = static_cast<float>((viewRange.xMax - viewRange.xMin) * 0.5 / plotRect.width());
  const float my =
      static_cast<float>((viewRange.yMax - viewRange.yMin) * 0.5 / plotRect.height());
  userRange = viewRange;
  userRange.xMin += static_cast<float>(dx) * mx;
  userRange.xMax += static_cast<float>(dx) * mx;
  userRange.yMin += static_cast<float>(dy) * my;
  userRange.yMax += static_cast<float>(dy) * my;
  update();
}

void Graph2d::_scale(float fx, float fy) {
  if (pairs.isEmpty()) return;
  if (fx == 1.0f || fx == 0.0f || fy == 1.0f || fy == 0.0f) return;
  // Keeps the centre of the range and divides its width by f: 0 to 10 with f = 2 has nw = 5,
  // starts at 0 + (10 - 5) * 0.5 = 2.5 and ends at 7.5.
  auto zoom = [](float lo, float hi, float f, float& nlo, float& nhi) {
    const float w = hi - lo;
    const float nw = w / f;
    nlo = static_cast<float>(lo + (w - nw) * 0.5);
    nhi = nlo + nw;
  };
  G2dRange r;
  zoom(viewRange.xMin, viewRange.xMax, fx, r.xMin, r.xMax);
  zoom(viewRange.yMin, viewRange.yMax, fy, r.yMin, r.yMax);
  userRange = r;
  update();
}

// Converts two opposite corners, in any order, from widget pixels to data. A click without a drag
// passes the same point twice, which yields equal ends and so returns both axes to the automatic
// range.
void Graph2d::_setRange(QPoint a, QPoint b) {
  if (degenerate(viewRange)) {
    update();
    return;
  }
  const float ux = (viewRange.xMax - viewRange.xMin) / static_cast<float>(plotRect.width());
  const float uy = (viewRange.yMax - viewRange.yMin) / static_cast<float>(plotRect.height());
  const int left = std::min(a.x(), b.x());
  const int lower = std::max(a.y(), b.y());
  const int adx = std::abs(b.x() - a.x());
  const int ady = std::abs(b.y() - a.y());
  const int xl = left - plotRect.left();
  // Widget y grows downward, but plotRect counts upward from its lower edge in top(). In a widget
  // 400 high with top() = 50, a lower corner at y = 300 gives yb = 400 - 300 - 50 = 50.
  const int yb = (height() - lower) - plotRect.top();
  G2dRange r;
  r.xMin = viewRange.xMin + static_cast<float>(xl) * ux;
  r.xMax = viewRange.xMin + static_cast<float>(xl + adx) * ux;
  r.yMin = viewRange.yMin + static_cast<float>(yb) * uy;
  r.yMax = viewRange.yMin + static_cast<float>(yb + ady) * uy;
  userRange = r;
  update();
}

// Runs modally, starting from the visible range rounded to six significant digits. Equal numbers
// for one axis select its automatic range; closing the dialog without the button changes nothing.
void Graph2d::_visSetRange() {
  auto* dialog = new QDialog();
  auto* validator = new QDoubleValidator(dialog);
  auto* grid = new QGridLayout();
  auto field = [&](float value) {
    auto* edit = new QLineEdit(QString::number(value, 'g', 6), dialog);
    edit->setValidator(validator);
    return edit;
  };
  QLineEdit* minX = field(viewRange.xMin);
  QLineEdit* maxX = field(viewRange.xMax);
  QLineEdit* minY = field(viewRange.yMin);
  QLineEdit* maxY = field(viewRange.yMax);
  grid->addWidget(new QLabel(QStringLiteral("Min X:"), dialog), 0, 0);
  grid->addWidget(minX, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Max X:"), dialog), 0, 2);
  grid->addWidget(maxX, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Min Y:"), dialog), 1, 0);
  grid->addWidget(minY, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Max Y:"), dialog), 1, 2);
  grid->addWidget(maxY, 1, 3);
  auto* apply = new QPushButton(translator.translate(QStringLiteral("APPLY")), dialog);
  connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(apply);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  if (dialog->exec() == QDialog::Accepted) {
    G2dRange r;
    r.xMin = static_cast<float>(minX->text().toDouble());
    r.xMax = static_cast<float>(maxX->text().toDouble());
    r.yMin = static_cast<float>(minY->text().toDouble());
    r.yMax = static_cast<float>(maxY->text().toDouble());
    // A range must be finite in single precision; otherwise the view stays as it is.
    if (std::isfinite(r.xMin) && std::isfinite(r.xMax) && std::isfinite(r.yMin) &&
        std::isfinite(r.yMax)) {
      userRange = r;
      update();
    } else {
      qWarning() << "Graph2d::_visSetRange(). The range is not finite; it is not taken.";
    }
  }
  // The dialog has no parent, so it is deleted here, after its fields were read; the validator,
  // fields and layouts go with it.
  delete dialog;
}

void Graph2d::recordPress(QPoint pos) {
  pressRect = plotRect;
  pressRange = viewRange;
  pressPos = currentPos = pos;
  update();
}

// Repaints during a drag move viewRange on, so the start state has to return before the full
// offset is applied. Without it, steps at 10 and 20 pixels would add up to 30.
void Graph2d::restorePress() {
  plotRect = pressRect;
  viewRange = pressRange;
}

void Graph2d::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->localPos().toPoint();
  if (e->button() == Qt::MiddleButton) {
    mouseMode = 2;
    recordPress(pos);
  } else if (e->button() == Qt::LeftButton) {
    leftPressed = true;
    if (mouseMode == 4 && hoverItem >= 1 && hoverItem <= 4) {
      if (hoverItem == 4) {
        userRange = G2dRange();
      } else {
        // Strip items 2 and 3 stand for move and scaling, the reverse of the tool numbers.
        tool = hoverItem == 1 ? 1 : (hoverItem == 2 ? 3 : 2);
        _updateActions();
      }
      update();
    } else {
      mouseMode = tool;
      recordPress(pos);
    }
  }
}

void Graph2d::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->localPos().toPoint();
  currentPos = pos;
  switch (mouseMode) {
    case 3:
      if (pos == pressPos) return;
      restorePress();
      _move(pos.x() - pressPos.x(), pressPos.y() - pos.y());
      break;
    case 2: {
      if (pos == pressPos) return;
      restorePress();
      const double half = 0.5 * height();
      // Half the widget height is the unit for both directions: in a widget 400 high, 100 pixels
      // right or up give 1 + 100 / 200 = 1.5, a zoom in, while left or down give 0.5, a zoom out.
      _scale(static_cast<float>(1.0 + (pos.x() - pressPos.x()) / half),
             static_cast<float>(1.0 - (pos.y() - pressPos.y()) / half));
      break;
    }
    case 1:
      update();
      break;
    default:
      if (pos.y() <= 49) {
        mouseMode = 4;
        hoverItem = -1;
        for (int i = 1; i <= 4; ++i) {
          // Items are 32 pixels wide and start 40 apart: 10 to 41, 50 to 81, 90 to 121 and 130 to
          // 161. A position in a gap leaves hoverItem at -1.
          const int left = 10 + 40 * (i - 1);
          if (pos.x() >= left && pos.x() < left + 32 && pos.y() >= 10 && pos.y() <= 41)
            hoverItem = i;
        }
        update();
      } else if (mouseMode == 4 && !leftPressed) {
        mouseMode = 0;
        update();
      }
      break;
  }
}

void Graph2d::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->localPos().toPoint();
  if (e->button() == Qt::LeftButton) leftPressed = false;
  switch (mouseMode) {
    case 3:
      if (pos != pressPos) {
        restorePress();
        _move(pos.x() - pressPos.x(), pressPos.y() - pos.y());
      }
      mouseMode = 0;
      break;
    case 2:
      if (pos != pressPos) {
        restorePress();
        const double half = 0.5 * height();
        _scale(static_cast<float>(1.0 + (pos.x() - pressPos.x()) / half),
               static_cast<float>(1.0 - (pos.y() - pressPos.y()) / half));
      }
      mouseMode = 0;
      break;
    case 1:
      _setRange(pressPos, pos);
      mouseMode = 0;
      break;
    default:
      mouseMode = pos.y() <= 49 ? 4 : 0;
      break;
  }
  update();
}

void Graph2d::mouseDoubleClickEvent(QMouseEvent*) {
  mouseMode = 0;
  userRange = G2dRange();
  update();
}

void Graph2d::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  // The stronger direction wins and a tie counts as vertical. A notch of 120 on a 0 to 10 axis
  // over 300 pixels shifts the range by 120 * 10 * 0.5 / 300 = 2, so scrolling up leads to -2 to
  // 8.
  const bool horizontal = std::abs(d.x()) > std::abs(d.y());
  if (!degenerate(viewRange)) {
    userRange = viewRange;
    if (horizontal) {
      const float mx =
          static_cast<float>((viewRange.xMax - viewRange.xMin) * 0.5 / plotRect.width());
      userRange.xMin += static_cast<float>(d.x()) * mx;
      userRange.xMax += static_cast<float>(d.x()) * mx;
    } else {
      const float my =
          static_cast<float>((viewRange.yMax - viewRange.yMin) * 0.5 / plotRect.height());
      userRange.yMin -= static_cast<float>(d.y()) * my;
      userRange.yMax -= static_cast<float>(d.y()) * my;
    }
  }
  update();
}

void Graph2d::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && mouseMode != 0) {
    // Ends the mode without calling _setRange, so a selection is dropped; the later release takes
    // the default branch.
    mouseMode = 0;
    update();
  }
}

void Graph2d::leaveEvent(QEvent*) {
  // A drag keeps its mode, since it goes on outside the widget while the button is held.
  if (mouseMode == 4) mouseMode = 0;
  update();
}

bool Graph2d::event(QEvent* e) {
  if (e->type() == QEvent::Gesture) return gestureEvent(static_cast<QGestureEvent*>(e));
  return QWidget::event(e);
}

bool Graph2d::gestureEvent(QGestureEvent* e) {
  if (QGesture* g = e->gesture(Qt::PinchGesture)) {
    auto* pinch = static_cast<QPinchGesture*>(g);
    const float s = static_cast<float>(pinch->scaleFactor());
    if (!pairs.isEmpty()) {
      // Damps the factor to a twentieth of its change: 1.2 becomes 0.2 * 0.05 + 1 = 1.01.
      const float f = static_cast<float>((s - 1.0f) * 0.05 + 1.0);
      if (f != 1.0f && f != 0.0f) _scale(f, f);
    }
  }
  e->accept();
  return true;
}
