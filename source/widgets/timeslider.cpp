// The self-painting step slider.
#include "widgets/timeslider.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include "model/project.h"

TimeSlider::TimeSlider(Project* p, QWidget* parent) : QWidget(parent) {
  // qFatal ends the program, so the painting code can use the pointer without a check. The project
  // is not owned.
  if (!p) qFatal("TimeSlider::TimeSlider. Pointer to Project is not provided.");
  project = p;
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFocusPolicy(Qt::StrongFocus);
}

QSize TimeSlider::minimumSizeHint() const { return QSize(64, 32); }

void TimeSlider::paintEvent(QPaintEvent*) {
  const QVector<OutData>& data = project->outData;
  if (data.isEmpty()) return;
  const QVector<StepValues>& steps = data.first().steps;
  const int n = steps.size();
  maximum = n - 1;
  // The range is taken from the data at each paint, not when the data change: with 50 steps the
  // initial value of 200 becomes 49 here.
  if (value > maximum) value = maximum;

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QStyleOptionSlider opt;
  opt.initFrom(this);
  // The slider takes the rows 2 to 19 across the full width; the times are written at the bottom
  // edge.
  opt.rect = QRect(QPoint(0, 2), QPoint(width() - 1, 19));
  opt.orientation = Qt::Horizontal;
  opt.minimum = 0;
  opt.maximum = maximum;
  opt.sliderPosition = value;
  opt.sliderValue = value;
  opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  opt.tickPosition = QSlider::NoTicks;
  opt.state = QStyle::State_Horizontal;
  if (isEnabled()) opt.state |= QStyle::State_Enabled;
  if (hasFocus()) opt.state |= QStyle::State_HasFocus;
  style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
  // The labels below need at least one step; without any, the bare slider is all that is drawn.
  if (n == 0) return;

  auto timeText = [&](int k) {
    // A step that holds no values yet is shown as time 0.
    const StepValues step = steps.at(k);
    return QString::number(step.isEmpty() ? 0.0 : static_cast<double>(step.first()), 'g', 6);
  };
  QFont font(QStringLiteral("times"));
  font.setPixelSize(10);
  const QFontMetrics fm(font);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(2, height() - 2, timeText(0));
  const QString lastText = timeText(n - 1);
  p.drawText(width() - fm.horizontalAdvance(lastText) - 2, height() - 2, lastText);

  // Asks the style with the same option that drew the slider, so the red frame lies on the handle
  // just painted.
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  p.setPen(Qt::red);
  p.setBrush(Qt::NoBrush);
  p.drawRect(handle);

  const QString shown = timeText(value);
  const int w = fm.horizontalAdvance(shown);
  // Centres the box, 4 pixels wider than its text, on the handle, but not left of 0: a handle from
  // 100 to 110 and a text of 20 give x = 94.
  int x = std::max(handle.left() + (handle.right() - handle.left() - 3 - w) / 2, 0);
  // Keeps the box inside at the right: for a width of 200 and a text of 30, x becomes 165 and the
  // box ends at pixel 198.
  if (x + w + 4 > width()) x = width() - 5 - w;
  p.setPen(Qt::darkBlue);
  p.setBrush(QBrush(Qt::yellow, Qt::SolidPattern));
  p.drawRoundedRect(QRect(x, height() - 14, w + 4, 12), 3, 3);
  p.setPen(Qt::black);
  p.drawText(x + 2, height() - 4, shown);
}
