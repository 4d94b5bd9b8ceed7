// The time-step toolbar: steps reported from the slider, the step field and the "show last"
// box, the delay that coalesces slider moves, and the profile menu and page.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "graphsupport.h"
#include "widgets/timeslider.h"
#include "widgets/timetoolbar.h"

namespace {

QVector<int> reported(const QSignalSpy& spy) {
  QVector<int> v;
  for (const QList<QVariant>& args : spy) v << args.at(0).toInt();
  return v;
}

// Names of the profile entries of the toolbar's menu.
QStringList menuProfiles(TimeToolBar& bar) {
  QStringList names;
  for (QAction* a : bar.profilesMenu->actions())
    if (bar.profileActions.contains(a)) names << a->text();
  return names;
}

QAction* profileEntry(TimeToolBar& bar, int i) { return bar.profileActions.at(i); }

}  // namespace

class TimeBar : public FlameProject {};

TEST_F(TimeBar, StartsOnTheStepPageWithoutData) {
  TimeToolBar bar(project, nullptr);
  EXPECT_EQ(bar.updateDelay, 200);
  EXPECT_EQ(bar.currentProfile, -1);
  EXPECT_EQ(bar.pages->currentIndex(), 0);
  EXPECT_FALSE(bar.addButton->isEnabled());
  EXPECT_EQ(bar.timeLabel->text(), "0 s");
  EXPECT_EQ(bar.stepEdit->toolTip(), "Time Step Number");
  EXPECT_EQ(bar.showLastBox->toolTip(), "Show last step");
  EXPECT_TRUE(bar.actAddProfile->isVisible());
  EXPECT_FALSE(bar.actCloseProfile->isVisible());
  EXPECT_FALSE(bar.addButton->icon().isNull());
  bar.setUpdateDelay(-5);
  EXPECT_EQ(bar.updateDelay, 0);
}

TEST_F(TimeBar, NewDataSetTheSliderLabelAndField) {
  TimeToolBar bar(project, nullptr);
  flameRun(10);
  EXPECT_EQ(bar.slider->maximum(), 9);
  EXPECT_EQ(bar.stepValidator->top(), 9);
  EXPECT_EQ(bar.timeLabel->text(), "0.005 s");
  EXPECT_TRUE(bar.addButton->isEnabled());
  // The step field accepts 0 to 9 only; a finished entry moves the slider and is reported.
  int pos = 0;
  QString twelve = "12", nine = "9";
  EXPECT_EQ(bar.stepValidator->validate(twelve, pos), QValidator::Invalid);
  EXPECT_EQ(bar.stepValidator->validate(nine, pos), QValidator::Acceptable);
  bar.setUpdateDelay(0);
  QSignalSpy spy(&bar, &TimeToolBar::valueChanged);
  bar.stepEdit->setText("7");
  bar.onManualEdit();
  EXPECT_EQ(bar.slider->value(), 7);
  EXPECT_EQ(bar.slider->toolTip(), "t = 0.004 s\ni = 7");
  bar.stepEdit->setText("x");
  bar.onManualEdit();
  EXPECT_EQ(reported(spy), QVector<int>({7, 0}));
}

TEST_F(TimeBar, ShowLastStep) {
  // During a run the last step may still grow: the one before it is the newest shown.
  struct Case {
    int steps;
    bool running;
    QVector<int> reports;
  } cases[] = {{5, true, {3}}, {1, true, {}}, {5, false, {4}}, {1, false, {0}}};
  for (const Case& c : cases) {
    flameRun(c.steps);
    const Project::ProjectStatus was = project->status;
    project->status = c.running ? Project::Running : Project::Finished;
    TimeToolBar bar(project, nullptr);
    bar.setUpdateDelay(0);
    bar.showLastBox->setChecked(true);
    EXPECT_EQ(bar.showLastBox->text(), "Show last step");
    EXPECT_FALSE(bar.slider->isEnabled());
    EXPECT_FALSE(bar.stepEdit->isEnabled());
    QSignalSpy spy(&bar, &TimeToolBar::valueChanged);
    emit project->outDataUpdated();
    EXPECT_EQ(reported(spy), c.reports) << c.steps << (c.running ? " running" : " loaded");
    // The slider and the step field stand where the plot is.
    const int shown = c.reports.isEmpty() ? 0 : c.reports.last();
    EXPECT_EQ(bar.slider->value(), shown);
    EXPECT_EQ(bar.stepEdit->text(), QString::number(shown));
    EXPECT_FALSE(bar.addButton->isEnabled());
    // Unchecking reports the slider's step again.
    spy.clear();
    bar.showLastBox->setChecked(false);
    EXPECT_TRUE(bar.slider->isEnabled());
    EXPECT_EQ(reported(spy), QVector<int>({shown}));
    project->status = was;
  }
}

TEST_F(TimeBar, EmptiedResultsReportNothingToShow) {
  flameRun(4);
  TimeToolBar bar(project, nullptr);
  emit project->outDataUpdated();
  bar.slider->setValue(3);
  QSignalSpy spy(&bar, &TimeToolBar::valueChanged);
  ASSERT_TRUE(writeAll("fort.87", QByteArray()));
  MessageCapture quiet;
  project->importRaw();
  ASSERT_FALSE(spy.isEmpty());
  EXPECT_EQ(spy.last().at(0).toInt(), -1);
  EXPECT_EQ(bar.slider->maximum(), 0);
  EXPECT_EQ(bar.slider->value(), 0);
  EXPECT_EQ(bar.slider->toolTip(), "no data");
  EXPECT_EQ(bar.timeLabel->text(), "0 s");
  EXPECT_FALSE(bar.addButton->isEnabled());
}

TEST_F(TimeBar, DelayCoalescesSliderMoves) {
  flameRun(8);
  TimeToolBar bar(project, nullptr);
  emit project->outDataUpdated();
  QSignalSpy spy(&bar, &TimeToolBar::valueChanged);
  for (int v : {1, 2, 3, 5}) bar.slider->setValue(v);
  EXPECT_TRUE(spy.isEmpty());
  EXPECT_TRUE(bar.delayTimer->isActive());
  ASSERT_TRUE(spy.wait(60000));  // a limit, not a measured time
  QCoreApplication::processEvents();
  EXPECT_FALSE(bar.delayTimer->isActive()) << "nothing more can come";
  EXPECT_EQ(reported(spy), QVector<int>({5}));

  bar.setUpdateDelay(0);
  spy.clear();
  for (int v : {6, 2, 7}) bar.slider->setValue(v);
  EXPECT_EQ(reported(spy), QVector<int>({6, 2, 7}));
  EXPECT_EQ(bar.stepEdit->text(), "7");
}

TEST_F(TimeBar, ProfilesFromTheMenu) {
  flameRun(6);
  TimeToolBar one(project, nullptr);
  TimeToolBar two(project, nullptr);
  for (TimeToolBar* b : {&one, &two}) {
    b->setUpdateDelay(0);
    emit project->outDataUpdated();
  }
  one.slider->setValue(4);
  two.slider->setValue(2);
  QObject ctx;

  // A profile stored through the dialog comes from the slider's step; both bars list it and
  // report their step.
  QSignalSpy spyOne(&one, &TimeToolBar::valueChanged);
  QSignalSpy spyTwo(&two, &TimeToolBar::valueChanged);
  QString proposed;
  whenModal<QInputDialog>(&ctx, [&proposed](QInputDialog* d) {
    proposed = d->textValue();
    d->setTextValue("front at 4");
    d->accept();
  });
  MessageCapture log;
  one.addProfile();
  EXPECT_EQ(proposed, "new profile");
  EXPECT_TRUE(log.debugs().contains("SaveProfile with 4 returned 0"));
  ASSERT_EQ(project->profileList(), QStringList({"front at 4"}));
  EXPECT_EQ(project->getProfile(0)->fields.at(0).values->first(), static_cast<float>(timeOf(4)));
  EXPECT_EQ(menuProfiles(one), QStringList({"front at 4"}));
  EXPECT_EQ(menuProfiles(two), QStringList({"front at 4"}));
  EXPECT_EQ(reported(spyOne), QVector<int>({4}));
  EXPECT_EQ(reported(spyTwo), QVector<int>({2}));

  // Choosing the entry shows the profile page.
  QSignalSpy chosen(&one, &TimeToolBar::profileSelected);
  profileEntry(one, 0)->trigger();
  EXPECT_EQ(reported(chosen), QVector<int>({0}));
  EXPECT_EQ(one.pages->currentIndex(), 1);
  EXPECT_EQ(one.currentProfile, 0);
  EXPECT_EQ(one.profileButton->text(), "front at 4");
  EXPECT_FALSE(one.actAddProfile->isVisible());
  EXPECT_TRUE(one.actCloseProfile->isVisible());

  // Renaming shows at once here; the other bar keeps the old name until its list is rebuilt.
  whenModal<QInputDialog>(&ctx, [](QInputDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Edit Profile: front at 4");
    d->setTextValue("  early front ");
    d->accept();
  });
  one.editProfile();
  EXPECT_EQ(project->getProfile(0)->name, "early front");
  EXPECT_EQ(one.profileButton->text(), "early front");
  EXPECT_EQ(menuProfiles(one), QStringList({"early front"}));
  EXPECT_EQ(menuProfiles(two), QStringList({"front at 4"}));

  // An empty answer changes nothing; closing goes back to the step page.
  whenModal<QInputDialog>(&ctx, [](QInputDialog* d) {
    d->setTextValue("   ");
    d->accept();
  });
  one.editProfile();
  EXPECT_EQ(project->getProfile(0)->name, "early front");
  spyOne.clear();
  one.closeProfile();
  EXPECT_EQ(one.pages->currentIndex(), 0);
  EXPECT_EQ(reported(spyOne), QVector<int>({4}));

  // Removing the shown profile: no profiles left, both bars back on the step page.
  profileEntry(two, 0)->trigger();
  EXPECT_EQ(two.pages->currentIndex(), 1);
  two.delProfile();
  EXPECT_TRUE(project->profileList().isEmpty());
  EXPECT_EQ(two.pages->currentIndex(), 0);
  EXPECT_EQ(two.currentProfile, -1);
  EXPECT_TRUE(menuProfiles(one).isEmpty());
  EXPECT_TRUE(menuProfiles(two).isEmpty());
}

TEST_F(TimeBar, ChoosingAProfileEndsFollowingTheLastStep) {
  flameRun(3);
  ASSERT_EQ(project->addProfile("p", 1), 0);
  TimeToolBar bar(project, nullptr);
  emit project->outDataUpdated();
  bar.showLastBox->setChecked(true);
  QSignalSpy steps(&bar, &TimeToolBar::valueChanged);
  profileEntry(bar, 0)->trigger();
  EXPECT_FALSE(bar.showLastBox->isChecked());
  EXPECT_TRUE(bar.slider->isEnabled());
  EXPECT_EQ(reported(steps), QVector<int>({2}));  // the slider's step first: the last one, shown
  EXPECT_EQ(bar.pages->currentIndex(), 1);
  // A vanished profile: the entry only rebuilds the list.
  QAction* stale = profileEntry(bar, 0);
  stale->setData(5);
  stale->trigger();
  EXPECT_EQ(bar.profileActions.size(), 1);
}

TEST_F(TimeBar, TimeSliderFollowsTheData) {
  TimeSlider s(project, nullptr);
  EXPECT_EQ(s.minimumSizeHint(), QSize(64, 32));
  s.resize(300, 36);
  s.grab();  // nothing to paint yet
  EXPECT_EQ(s.maximum, 100);
  flameRun(6);
  const QImage img = s.grab().toImage();
  EXPECT_EQ(s.maximum, 5);
  EXPECT_EQ(s.value, 5);
  img.save(QDir(pictureDir()).filePath("time_slider.png"));
}
