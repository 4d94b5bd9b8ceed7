// The time-step toolbar: step slider and number, profile menu and profile page.
#include "widgets/timetoolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "model/profile.h"
#include "model/project.h"
#include "model/translation.h"

namespace {

// The time of step k (first value of the time column's step), false without one.
bool stepTime(Project* project, int k, double& t) {
  // Leaves t untouched when it returns false, so callers must test the result before using t.
  const int idx = project->getTimeFieldIdx();
  if (idx < 0) return false;
  const QVector<StepValues>& steps = project->outData.at(idx).steps;
  if (k < 0 || k >= steps.size() || steps.at(k).isEmpty()) return false;
  t = static_cast<double>(steps.at(k).first());
  return true;
}

QPushButton* flatButton(const char* icon, const char* tip, QWidget* parent) {
  auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), QString(), parent);
  b->setToolTip(QString::fromLatin1(tip));
  b->setFlat(true);
  b->setFixedWidth(30);
  return b;
}

}  // namespace

TimeToolBar::TimeToolBar(Project* p, QWidget* parent) : QWidget(parent) {
  if (!p) qFatal("TimeToolBar::TimeToolBar. Pointer to Project is not provided.");
  project = p;
  // Must be -1 before createMenus: that calls updateProfileList, which would otherwise go back to
  // the step page while the pages and the slider do not exist yet.
  currentProfile = -1;
  // Comes before the buttons, since two of them take the menu it creates.
  createMenus();
  updateDelay = 200;

  zeroLabel = new QLabel(QStringLiteral("0"), this);
  timeLabel = new QLabel(QStringLiteral("0 s"), this);
  stepEdit = new QLineEdit(QStringLiteral("0"), this);
  stepEdit->setFixedWidth(40);
  stepEdit->setToolTip(QStringLiteral("Time Step Number"));
  // Allows only 0 until onOutDataUpdate raises the top to the last step.
  stepValidator = new QIntValidator(0, 0, this);
  stepEdit->setValidator(stepValidator);

  const QIcon bookmark(QStringLiteral(":/images/bookmark.png"));
  addButton = new QToolButton(this);
  addButton->setIcon(bookmark);
  addButton->setText(QStringLiteral("Add Profile"));
  addButton->setToolButtonStyle(Qt::ToolButtonFollowStyle);
  addButton->setToolTip(QStringLiteral("Created Profile from selected time Step"));
  addButton->setAutoRaise(true);
  // A click on the button itself stores a profile; its arrow opens the menu, which profileButton
  // shares.
  addButton->setPopupMode(QToolButton::MenuButtonPopup);
  addButton->setMenu(profilesMenu);
  addButton->setEnabled(false);

  removeButton = flatButton(":/images/edit-clear-32.png", "Remove selected profile", this);
  closeButton = flatButton(":/images/cancel.png", "Close profile", this);
  editButton = flatButton(":/images/pen_32x32.png", "Edit profile name", this);
  profileButton = new QPushButton(this);
  profileButton->setFlat(true);
  profileButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  profileButton->setMenu(profilesMenu);
  profileButton->setIcon(bookmark);

  showLastBox = new QCheckBox(translator.translate(QStringLiteral("SHOW_LAST_STEP")), this);
  showLastBox->setToolTip(translator.translate(QStringLiteral("SHOW_LAST_STEP")));

  slider = new QSlider(Qt::Horizontal, this);
  slider->setRange(0, 0);
  slider->setValue(0);
  slider->setFocusPolicy(Qt::StrongFocus);

  delayTimer = new QTimer(this);

  auto* stepPage = new QWidget(this);
  auto* stepBox = new QHBoxLayout(stepPage);
  stepBox->setContentsMargins(0, 0, 0, 0);
  stepBox->addWidget(addButton);
  stepBox->addWidget(zeroLabel);
  stepBox->addWidget(slider);
  stepBox->addWidget(timeLabel);
  stepBox->addWidget(stepEdit);
  stepBox->addWidget(showLastBox);
  auto* profilePage = new QWidget(this);
  auto* profileBox = new QHBoxLayout(profilePage);
  profileBox->setContentsMargins(0, 0, 0, 0);
  profileBox->addWidget(profileButton);
  profileBox->addStretch();
  profileBox->addWidget(editButton);
  profileBox->addWidget(removeButton);
  profileBox->addWidget(closeButton);
  // Page 0 picks a step, page 1 shows the selected profile; actionProfile and backToStepPage
  // switch between them by these numbers.
  pages = new QStackedLayout(this);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->setSpacing(0);
  pages->addWidget(stepPage);
  pages->addWidget(profilePage);
  pages->setCurrentIndex(0);

  // Connected after the widgets have their initial values, so that setting these up reports
  // nothing.
  connect(project, &Project::outDataUpdated, this, &TimeToolBar::onOutDataUpdate);
  connect(project, &Project::profilesChanged, this, &TimeToolBar::onProfilesChanged);
  connect(slider, &QSlider::valueChanged, this, &TimeToolBar::onSliderChange);
  connect(stepEdit, &QLineEdit::editingFinished, this, &TimeToolBar::onManualEdit);
  connect(delayTimer, &QTimer::timeout, this, &TimeToolBar::updateValue);
  connect(addButton, &QToolButton::clicked, this, &TimeToolBar::addProfile);
  connect(removeButton, &QPushButton::clicked, this, &TimeToolBar::delProfile);
  connect(closeButton, &QPushButton::clicked, this, &TimeToolBar::closeProfile);
  connect(editButton, &QPushButton::clicked, this, &TimeToolBar::editProfile);
  connect(showLastBox, &QCheckBox::toggled, this, &TimeToolBar::showLastStep);
}

void TimeToolBar::createMenus() {
  profilesMenu = new QMenu(this);
  actAddProfile = new QAction(QIcon(QStringLiteral(":/images/bookmark.png")),
                              QStringLiteral("Add Profile"), this);
  actAddProfile->setToolTip(tr("Save selected Time Step as a Profile"));
  actAddProfile->setVisible(true);
  connect(actAddProfile, &QAction::triggered, this, &TimeToolBar::addProfile);
  actCloseProfile = new QAction(QIcon(QStringLiteral(":/images/cancel.png")),
                                QStringLiteral("Close Profile"), this);
  actCloseProfile->setToolTip(tr("Close selected profile"));
  actCloseProfile->setVisible(false);
  connect(actCloseProfile, &QAction::triggered, this, &TimeToolBar::closeProfile);
  profilesMenu->addAction(actAddProfile);
  profilesMenu->addAction(actCloseProfile);
  // The stored profiles are appended below this line by updateProfileList; the two fixed actions
  // above it take turns being visible.
  profilesMenu->addSeparator();
  updateProfileList();
}

void TimeToolBar::setUpdateDelay(int ms) { updateDelay = std::max(ms, 0); }

// Counts the steps of the first column, read from the project at each call, so the slider's range
// can lag behind it until the next update.
int TimeToolBar::stepCount() const {
  if (project->outData.isEmpty()) return 0;
  return project->outData.first().steps.size();
}

// A paused run counts as running, so newestStep leaves out its last step too.
bool TimeToolBar::running() const {
  return project->status == Project::Running || project->status == Project::Paused;
}

int TimeToolBar::newestStep() const {
  const int n = stepCount();
  if (n == 0) return -1;
  // With 5 steps a finished run gives 4 and a running one 3; a running one with a single step
  // gives -1.
  if (!running()) return n - 1;
  return n >= 2 ? n - 2 : -1;
}

void TimeToolBar::moveTo(int step) {
  // Also takes the -1 of newestStep, so showNewest does nothing while no step is complete.
  if (step < 0 || step >= stepCount()) return;
  {
    // Reported at once below, not after the delay of a slider drag.
    const QSignalBlocker quiet(slider);
    // The maximum is raised first because the slider clamps its value: step 7 under a maximum of 5
    // would end up at 5.
    if (slider->maximum() < step) slider->setMaximum(step);
    slider->setValue(step);
  }
  // Drops the delayed report of an earlier slider move, which would repeat the one sent below.
  delayTimer->stop();
  slider->setToolTip(stepTip(step));
  // A number being typed is not overwritten while the field has the focus.
  if (!stepEdit->hasFocus()) stepEdit->setText(QString::number(step));
  emit valueChanged(step);
}

void TimeToolBar::showNewest() { moveTo(newestStep()); }

QString TimeToolBar::stepTip(int step) const {
  double t = 0.0;
  if (stepTime(project, step, t)) return QStringLiteral("t = %1 s\ni = %2").arg(t).arg(step);
  return QStringLiteral("t = ? s\ni = %2").arg(step);
}

void TimeToolBar::backToStepPage() {
  actAddProfile->setVisible(true);
  actCloseProfile->setVisible(false);
  pages->setCurrentIndex(0);
  currentProfile = -1;
  // Reported even if the step page was showing already, so that a view which showed a profile
  // returns to the slider's step.
  emit valueChanged(slider->value());
}

void TimeToolBar::clearData() {
  {
    // Emptied without passing through the move handler, which would come back here.
    const QSignalBlocker quiet(slider);
    slider->setMaximum(0);
    slider->setValue(0);
  }
  slider->setToolTip(QStringLiteral("no data"));
  timeLabel->setText(QStringLiteral("0 s"));
  stepEdit->setText(QStringLiteral("0"));
  emit valueChanged(-1);
}

void TimeToolBar::onOutDataUpdate() {
  const int n = stepCount();
  if (n == 0) {
    addButton->setEnabled(false);
    clearData();
    return;
  }
  // Steps count from 0: with 12 of them the field accepts 0 to 11.
  stepValidator->setTop(n - 1);
  updateSlider(false);
  // The slider stands where the plot is.
  if (showLastBox->isChecked()) showNewest();
  // This is the time of the very last step, even during a run, when the slider goes no further
  // than the step before it.
  double t = 0.0;
  timeLabel->setText(stepTime(project, n - 1, t) ? QStringLiteral("%1 s").arg(t)
                                                  : QStringLiteral("? s"));
  // While the newest step is followed, the button stays as showLastStep left it, disabled.
  if (!showLastBox->isChecked()) addButton->setEnabled(true);
}

void TimeToolBar::updateSlider(bool toLast) {
  const int n = stepCount();
  if (n == 0) {
    clearData();
    return;
  }
  const int last = n - 1;
  // Happens when the table has shrunk: with 8 steps left, a slider at 10 goes to 7. Signals are
  // not blocked here, so the move passes through onSliderChange and is reported like one by hand.
  if (slider->value() > last) {
    slider->setValue(last);
    slider->setToolTip(stepTip(last));
    if (!stepEdit->hasFocus()) stepEdit->setText(QString::number(last));
  }
  if (slider->maximum() != last) slider->setMaximum(last);
  if (toLast && newestStep() >= 0) slider->setValue(newestStep());
}

void TimeToolBar::onSliderChange(int v) {
  const int n = stepCount();
  if (n == 0) {
    clearData();
    return;
  }
  // The slider's range may be older than the data. updateSlider then moves it back, which enters
  // this handler again with the last step; that one is below n, so it goes no deeper.
  if (v >= n) {
    updateSlider(false);
    v = n - 1;
  }
  slider->setToolTip(stepTip(v));
  if (!stepEdit->hasFocus()) stepEdit->setText(QString::number(v));
  // Starting a running timer restarts it, so a drag is reported only once it rests: with a delay
  // of 200 ms, moves at 0, 100 and 250 ms give one report at 450 ms.
  if (updateDelay == 0)
    emit valueChanged(v);
  else
    delayTimer->start(updateDelay);
}

void TimeToolBar::updateValue() {
  // The timer repeats by default; stopping it here makes each start yield a single report. The
  // value is read from the slider now, so it is the latest one.
  delayTimer->stop();
  emit valueChanged(slider->value());
}

void TimeToolBar::onManualEdit() {
  const int n = stepCount();
  if (n == 0) {
    clearData();
    return;
  }
  bool ok = false;
  int v = stepEdit->text().toInt(&ok, 10);
  if (!ok) v = 0;
  // Clamped to the current step count, not the validator's top: with 12 steps, 50 would become 11.
  // The report comes through onSliderChange, so entering the step already shown reports nothing.
  slider->setValue(std::clamp(v, 0, n - 1));
}

void TimeToolBar::showLastStep(bool on) {
  const int n = stepCount();
  // Without steps the controls stay as they are; onOutDataUpdate reads the box itself once data
  // arrive.
  if (n == 0) return;
  const int v = std::min(slider->value(), n - 1);
  // While the newest step is followed, the controls that would choose another step or change a
  // profile are disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{slider, stepEdit, addButton, removeButton,
                                                    closeButton, editButton, profileButton})
    w->setEnabled(!on);
  if (!on) {
    // Following ends at the step shown now, which is reported once more; v is limited in case the
    // table has shrunk.
    emit valueChanged(v);
    return;
  }
  if (showLastBox->isChecked()) showNewest();
}

void TimeToolBar::addProfile() {
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, tr("Create a new Profile"), tr("Profile Name:"),
                            QLineEdit::Normal, tr("new profile"), &ok);
  // A cancelled dialog or an empty name stores nothing.
  if (!ok || name.isEmpty()) return;
  // Read after the dialog has closed, because data updates handled while it is open can move the
  // slider. The menu is not touched here; it is rebuilt when the project emits profilesChanged.
  const int step = slider->value();
  const int code = project->addProfile(name, step);
  qDebug() << "SaveProfile with" << step << "returned" << code;
}

void TimeToolBar::updateProfileList() {
  // Removed from the menu at once and deleted later: one of them may be the action being
  // handled.
  for (QAction* a : std::as_const(profileActions)) {
    profilesMenu->removeAction(a);
    a->deleteLater();
  }
  profileActions.clear();
  const QStringList names = project->profileList();
  for (int i = 0; i < names.size(); ++i) {
    auto* a = new QAction(names.at(i), this);
    // The position in the list is how actionProfile finds the profile again, so it holds only
    // until the list changes.
    a->setData(i);
    connect(a, &QAction::triggered, this, &TimeToolBar::actionProfile);
    profileActions.append(a);
    profilesMenu->addAction(a);
  }
  // The shown profile is gone: with index 2 shown and two profiles left, 2 >= 2 leads back to the
  // step page. An index of -1 never gets here.
  if (currentProfile >= names.size()) backToStepPage();
}

void TimeToolBar::onProfilesChanged() {
  // A change of the list can shift the indices, so the profile page is left before the menu is
  // rebuilt, whichever profile was shown.
  backToStepPage();
  updateProfileList();
}

void TimeToolBar::actionProfile() {
  auto* a = qobject_cast<QAction*>(sender());
  if (!a) return;
  const int i = a->data().toInt();
  const QStringList names = project->profileList();
  // The index dates from when the menu was built; if the list is shorter by now, the menu is
  // renewed and nothing is selected.
  if (i < 0 || i >= names.size()) {
    updateProfileList();
    return;
  }
  actAddProfile->setVisible(false);
  actCloseProfile->setVisible(true);
  currentProfile = i;
  // If the box was checked, this runs showLastStep(false) at once, which enables the buttons of
  // the profile page and reports a step. The profile must therefore be reported after it, as the
  // last signal, or the step would replace it in the view.
  showLastBox->setChecked(false);
  profileButton->setText(names.at(i));
  pages->setCurrentIndex(1);
  emit profileSelected(i);
}

void TimeToolBar::closeProfile() { backToStepPage(); }

void TimeToolBar::delProfile() {
  // -1 means that no profile is shown.
  if (currentProfile == -1) return;
  if (currentProfile < project->profileList().size()) {
    project->removeProfile(currentProfile);
    backToStepPage();
  } else {
    // For an index past the end this call renews the menu and also returns to the step page.
    updateProfileList();
  }
}

void TimeToolBar::editProfile() {
  if (currentProfile == -1) return;
  Profile* p = project->getProfile(currentProfile);
  if (!p) {
    updateProfileList();
    return;
  }
  const QString old = p->name.trimmed();
  bool ok = false;
  const QString name = QInputDialog::getText(this, tr("Edit Profile: %1").arg(old),
                                             tr("Profile Name:"), QLineEdit::Normal, old, &ok)
                           .trimmed();
  // Both names are trimmed, so a change in outer spaces alone counts as none and does not mark the
  // project as unsaved.
  if (!ok || name.isEmpty() || name == old) return;
  p->setName(name);
  project->setUnsaved();  // the project file holds the profile's name
  profileButton->setText(name);
  // The menu entry still carries the old name. The index stays valid, so the profile page remains
  // open.
  updateProfileList();
}
