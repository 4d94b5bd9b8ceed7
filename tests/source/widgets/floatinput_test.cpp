// The number input: slider mapping, typed values snapped to the slider, range and labels.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>

#include "messagecapture.h"
#include "widgets/floatinput.h"

namespace {

QVector<double> reported(const QSignalSpy& spy) {
  QVector<double> v;
  for (const QList<QVariant>& args : spy) v << args.at(0).toDouble();
  return v;
}

void type(FloatInput& f, const QString& text) {
  f.edit->setText(text);
  f.onManualEdit();
}

}  // namespace

TEST(FloatInput, StartsEmpty) {
  FloatInput f(nullptr);
  EXPECT_EQ(f.stepsCount, 1000u);
  EXPECT_EQ(f.minLabel->text(), "0.0");
  EXPECT_EQ(f.maxLabel->text(), "0.0");
  EXPECT_EQ(f.edit->text(), "0.0");
  EXPECT_EQ(f.slider->maximum(), 1000);
  EXPECT_EQ(f.edit->width(), 80);
}

TEST(FloatInput, SliderAndTypedValues) {
  struct Case {
    double min, max;
    const char* action;  // "pos" moves the slider, "type" enters text, "set" calls setValue
    double in;
    int position;
    double value;
    const char* text;
    int reports;
  } cases[] = {
      {0, 0.01, "pos", 250, 250, 0.0025, "0.0025", 1},
      {0, 1, "type", 0.1234, 123, 0.123, "0.123", 2},  // snapped: reported twice
      {2, 4, "pos", 0, 0, 2, "2", 0},                  // position 0 is the value already
      {2, 4, "pos", 1000, 1000, 4, "4", 1},
      {2, 4, "set", 3, 500, 3, "3", 1},      // the slider lands on the value
      {0, 1, "type", 7, 1000, 1, "1", 1},              // limited to the range
      {0, 1, "set", -3, 0, 0, "0.0", 0},            // already the nearer end
  };
  for (const Case& c : cases) {
    FloatInput f(nullptr);
    f.setRange(c.min, c.max);
    QSignalSpy spy(&f, &FloatInput::valueChanged);
    const QString what = QString::fromLatin1(c.action);
    if (what == "pos")
      f.slider->setValue(static_cast<int>(c.in));
    else if (what == "type")
      type(f, QString::number(c.in));
    else
      f.setValue(c.in);
    EXPECT_EQ(f.slider->value(), c.position) << c.action << " " << c.in;
    EXPECT_NEAR(f.value, c.value, 1e-12) << c.action << " " << c.in;
    EXPECT_EQ(f.edit->text(), c.text) << c.action << " " << c.in;
    ASSERT_EQ(spy.size(), c.reports) << c.action << " " << c.in;
    for (double v : reported(spy)) EXPECT_NEAR(v, c.value, 1e-12);
  }
}

TEST(FloatInput, TypedValueOnTheSliderPositionStaysExact) {
  FloatInput f(nullptr);
  f.setRange(0, 1);
  type(f, "0.1234");
  QSignalSpy spy(&f, &FloatInput::valueChanged);
  type(f, "0.1231");
  EXPECT_EQ(f.slider->value(), 123);
  EXPECT_EQ(f.value, 0.1231);
  EXPECT_EQ(f.edit->text(), "0.1231");
  EXPECT_EQ(reported(spy), QVector<double>({0.1231}));
  // Text that is no number counts as 0.
  type(f, "abc");
  EXPECT_EQ(f.value, 0.0);
}

TEST(FloatInput, RangeMovesTheValueOnlyWhenItFallsOutside) {
  FloatInput f(nullptr);
  f.setRange(0, 1);
  f.setValue(0.8);
  QSignalSpy spy(&f, &FloatInput::valueChanged);
  f.setRange(0, 2);
  EXPECT_TRUE(spy.isEmpty());
  f.setRange(0, 0.5);
  EXPECT_EQ(f.value, 0.5);
  ASSERT_FALSE(spy.isEmpty());
  EXPECT_EQ(spy.last().at(0).toDouble(), 0.5);
  spy.clear();
  {
    MessageCapture log;
    f.setRange(3, 1);
    EXPECT_TRUE(log.warnings().contains("FloatInput::setRange(). Min Value cannot be bigger than Max Value."));
  }
  EXPECT_EQ(f.minimum, 0.0);
  EXPECT_EQ(f.maximum, 0.5);
  EXPECT_TRUE(spy.isEmpty());
}

TEST(FloatInput, Labels) {
  FloatInput f(nullptr);
  f.setRange(0, 0.0123);
  EXPECT_EQ(f.minLabel->text(), "0");
  EXPECT_EQ(f.maxLabel->text(), "0.0123");
  f.setUnit("m");
  EXPECT_EQ(f.maxLabel->text(), "0.0123 m");
  f.setRange(1.5, 123456789);
  EXPECT_EQ(f.minLabel->text(), "1.5");
  EXPECT_EQ(f.maxLabel->text(), "1.23457e+08 m");
}

TEST(FloatInput, NoStepsMapEverythingToTheMinimum) {
  FloatInput f(nullptr);
  f.setRange(1, 3);
  f.setStepsCount(0);
  EXPECT_EQ(f.slider->maximum(), 0);
  f.setValue(2.5);
  EXPECT_EQ(f.slider->value(), 0);
  EXPECT_EQ(f.value, 2.5);  // the slider did not move, so the value stays as typed
  f.slider->setMaximum(5);  // a slider moved by hand stands for the minimum
  f.slider->setValue(4);
  EXPECT_EQ(f.value, 1.0);
}
