// A read-only step slider over the result table's output steps that paints itself with the
// times of the first, the last and the shown step.
#ifndef TIMESLIDER_H
#define TIMESLIDER_H

#include <QWidget>

class Project;

class TimeSlider : public QWidget {
  Q_OBJECT

 public:
  TimeSlider(Project* project, QWidget* parent);

  QSize minimumSizeHint() const override;

  Project* project = nullptr;
  int maximum = 100;
  int value = 200;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

#endif  // TIMESLIDER_H
