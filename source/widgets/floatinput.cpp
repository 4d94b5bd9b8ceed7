// The number input: slider mapping, text entry and range.
#include "widgets/floatinput.h"

#include <QDebug>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

FloatInput::FloatInput(QWidget* parent) : QWidget(parent) {
  minLabel = new QLabel(QStringLiteral("0.0"), this);
  maxLabel = new QLabel(QStringLiteral("0.0"), this);
  slider = new QSlider(Qt::Horizontal, this);
  // The range, position and text are set before the signals are connected, so building the widget
  // emits no valueChanged.
  slider->setRange(0, static_cast<int>(stepsCount));
  slider->setValue(0);
  edit = new QLineEdit(QStringLiteral("0.0"), this);
  edit->setFixedWidth(80);
  edit->setValidator(new QDoubleValidator(this));
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(minLabel);
  box->addWidget(slider);
  box->addWidget(maxLabel);
  box->addWidget(edit);
  connect(slider, &QSlider::valueChanged, this, &FloatInput::onSliderChange);
  connect(edit, &QLineEdit::editingFinished, this, &FloatInput::onManualEdit);
}

// Value distance of one slider step; 0 without steps.
double FloatInput::stepSize() const {
  if (stepsCount == 0) return 0.0;
  return (maximum - minimum) / static_cast<double>(stepsCount);
}

// Slider position of a value, rounded half away from zero; 0 when the steps have no size.
int FloatInput::positionOf(double v) const {
  const double d = stepSize();
  if (d == 0.0) return 0;
  // With a range of 0 to 10 and 1000 steps, a step is 0.01 and the value 2.5 gives position 250.
  return static_cast<int>(std::lround((v - minimum) / d));
}

// std::clamp requires minimum <= maximum, which setRange keeps by refusing an inverted range.
double FloatInput::limited(double v) const { return std::clamp(v, minimum, maximum); }

void FloatInput::updateLabels() {
  minLabel->setText(QString::number(minimum, 'g', 6));
  if (unit.isEmpty())
    maxLabel->setText(QString::number(maximum, 'g', 6));
  else
    maxLabel->setText(QStringLiteral("%1 %2").arg(maximum).arg(unit));
}

void FloatInput::setUnit(QString u) {
  if (u == unit) return;
  unit = u;
  updateLabels();
}

void FloatInput::setRange(double min, double max) {
  if (max < min) {
    qWarning() << "FloatInput::setRange(). Min Value cannot be bigger than Max Value.";
    return;
  }
  minimum = min;
  maximum = max;
  updateLabels();
  const double v = limited(value);
  if (v != value) {
    value = v;
    updateView();
    emit valueChanged(value);
  }
}

void FloatInput::setStepsCount(unsigned int n) {
  // Stored before the slider changes: a lower maximum can pull the slider back, and onSliderChange
  // then runs at once and needs the new step size.
  stepsCount = n;
  slider->setMaximum(static_cast<int>(n));
}

void FloatInput::setValue(double v) {
  const double w = limited(v);
  // Stopping at an equal value ends the loop when two inputs are connected to each other.
  if (w == value) return;
  value = w;
  updateView();
  emit valueChanged(value);
}

void FloatInput::updateView() {
  // The maximum comes first because QSlider limits a new position to its current range.
  slider->setMaximum(static_cast<int>(stepsCount));
  // A moved slider comes back through onSliderChange and snaps the value to its step.
  slider->setValue(positionOf(value));
  // Written after the slider, so the text shows the value as snapped. With a range of 0 to 1 and
  // 10 steps, 0.234 moves a slider from 0 to position 2, and both the value and the text become
  // 0.2.
  edit->setText(QString::number(value, 'g', 6));
}

void FloatInput::onSliderChange(int p) {
  const double v = minimum + static_cast<double>(p) * stepSize();
  if (v == value) return;
  value = v;
  edit->setText(QString::number(v, 'g', 6));
  emit valueChanged(v);
}

void FloatInput::onManualEdit() {
  bool ok = false;
  double v = edit->text().toDouble(&ok);
  // Unreadable text counts as 0, which limited() then moves into the range: 5 for a range of 5 to
  // 10.
  if (!ok) v = 0.0;
  v = limited(v);
  if (v == value) return;
  value = v;
  updateView();
  emit valueChanged(value);
}
