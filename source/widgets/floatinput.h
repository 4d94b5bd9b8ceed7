// A compact input of one floating-point value within a range: a slider between labels of the
// range's ends and a validated text field for the exact value.
#ifndef FLOATINPUT_H
#define FLOATINPUT_H

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;

class FloatInput : public QWidget {
  Q_OBJECT

 public:
  explicit FloatInput(QWidget* parent);

  // Unit shown after the maximum.
  void setUnit(QString u);
  // New range; an inverted one is refused with a warning. A value outside moves to the nearer end.
  void setRange(double min, double max);
  // Number of slider steps across the range; the slider position is not recomputed.
  void setStepsCount(unsigned int n);
  // Takes the value limited to the range and reports it when it changed.
  void setValue(double v);

  unsigned int stepsCount = 1000;
  double minimum = 0.0;
  double maximum = 0.0;
  double value = 0.0;
  QString unit;
  QLabel* minLabel = nullptr;
  QLabel* maxLabel = nullptr;
  QSlider* slider = nullptr;
  QLineEdit* edit = nullptr;

 signals:
  void valueChanged(double value);

 public slots:
  void onSliderChange(int p);
  void onManualEdit();
  void updateView();

 private:
  double stepSize() const;
  int positionOf(double v) const;
  double limited(double v) const;
  void updateLabels();
};

#endif  // FLOATINPUT_H
