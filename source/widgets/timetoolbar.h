// The time-step toolbar: picks one output step of the result table or one stored profile for a
// result view, stores a step as a profile, renames or removes the shown profile and can follow
// the newest step of a running simulation.
#ifndef TIMETOOLBAR_H
#define TIMETOOLBAR_H

#include <QList>
#include <QWidget>

class Project;
class QAction;
class QCheckBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QStackedLayout;
class QTimer;
class QToolButton;

class TimeToolBar : public QWidget {
  Q_OBJECT

 public:
  TimeToolBar(Project* project, QWidget* parent);

  void createMenus();
  // Milliseconds between a slider move and its report; a negative value counts as 0.
  void setUpdateDelay(int ms);

  int updateDelay = 200;
  int currentProfile = -1;
  Project* project = nullptr;
  QLabel* zeroLabel = nullptr;
  QLabel* timeLabel = nullptr;
  QLineEdit* stepEdit = nullptr;
  QToolButton* addButton = nullptr;
  QPushButton* removeButton = nullptr;
  QPushButton* closeButton = nullptr;
  QPushButton* editButton = nullptr;
  QPushButton* profileButton = nullptr;
  QCheckBox* showLastBox = nullptr;
  QAction* actAddProfile = nullptr;
  QAction* actCloseProfile = nullptr;
  QSlider* slider = nullptr;
  QMenu* profilesMenu = nullptr;
  QIntValidator* stepValidator = nullptr;
  QTimer* delayTimer = nullptr;
  QList<QAction*> profileActions;
  QStackedLayout* pages = nullptr;

 signals:
  // The step to show, from 0, or -1 when there is nothing to show.
  void valueChanged(int step);
  // The index of the stored profile to show.
  void profileSelected(int index);

 public slots:
  void onOutDataUpdate();
  void onSliderChange(int v);
  void onProfilesChanged();
  void onManualEdit();
  void clearData();
  void updateSlider(bool toLast = false);
  void updateValue();
  void addProfile();
  void delProfile();
  void closeProfile();
  void editProfile();
  void updateProfileList();
  void actionProfile();
  void showLastStep(bool on);
  // Moves the slider to `step` and reports it at once, also when the slider stood there already.
  void moveTo(int step);
  // Moves to the newest complete step (see newestStep), when there is one.
  void showNewest();

 public:
  // The newest complete step: the last one, or during a run the one before it (the last may
  // still grow); -1 when there is none.
  int newestStep() const;

 private:
  int stepCount() const;
  bool running() const;
  // "t = <time> s\ni = <step>" for the slider's tool tip.
  QString stepTip(int step) const;
  void backToStepPage();
};

#endif  // TIMETOOLBAR_H
