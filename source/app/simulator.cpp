#include "app/simulator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "model/project.h"
#include "model/translation.h"

namespace {

// Output that comes while the page is shown reaches its console within this time (ms).
const int kFeedMs = 100;

QString tr_(const char* tag) { return translator.translate(QString::fromLatin1(tag)); }

}  // namespace

Simulator::Simulator(Project* project, QWidget* parent) : QWidget(parent), project(project) {
  if (!project) qFatal("Simulator::Simulator. Pointer to project is not provided.");
  connect(project, &Project::statusChanged, this, &Simulator::onPrjStatusChange);

  startBtn = new QPushButton(tr_("START"));
  stopBtn = new QPushButton(tr_("STOP"));
  startBtn->setFocusPolicy(Qt::StrongFocus);
  stopBtn->setFocusPolicy(Qt::StrongFocus);
  connect(startBtn, &QPushButton::clicked, this, [this] {
    if (runAct)
      runAct->trigger();
    else if (!this->project->name.isEmpty())
      this->project->start();
  });
  connect(stopBtn, &QPushButton::clicked, this, [this] {
    if (stopAct)
      stopAct->trigger();
    else
      this->project->stop();
  });

  cbPrf = new QComboBox;
  cbPrf->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  connect(cbPrf, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Simulator::onCbPrfChange);
  updateCbPrf();

  progress = new QProgressBar;
  progress->setRange(0, 1000);
  timeLabel = new QLabel;
  timeLabel->setObjectName(QStringLiteral("ResultsTime"));
  phaseLabel = new QLabel;
  phaseLabel->setObjectName(QStringLiteral("RunPhase"));
  outcome = new QLabel;
  outcome->setObjectName(QStringLiteral("RunOutcome"));
  outcome->setWordWrap(true);
  outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);

  tabs = new QTabWidget;
  QFont console(QStringLiteral("Menlo"));
  console.setPointSize(10);
  console.setStyleHint(QFont::TypeWriter);  // listings are columns: a fixed-pitch stand-in
  for (const PrjProg& prog : std::as_const(project->executors)) {
    auto* edit = new QPlainTextEdit;
    edit->setReadOnly(true);
    edit->setFont(console);
    QPalette palette = edit->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::Base, Qt::black);
      palette.setColor(group, QPalette::Text, Qt::white);
    }
    edit->setPalette(palette);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->document()->setMaximumBlockCount(kConsoleLines);
    edit->document()->setUndoRedoEnabled(false);
    logs.append(edit);
    tabs->addTab(edit, prog.name);
    fed.append(-1);
  }

  auto* row = new QHBoxLayout;
  row->addWidget(startBtn);
  row->addWidget(stopBtn);
  row->addWidget(cbPrf);
  row->addStretch();
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(progress);
  column->addWidget(phaseLabel);
  column->addWidget(timeLabel);
  column->addWidget(outcome);
  column->addWidget(tabs);

  timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(kFeedMs);
  connect(project, &Project::progUpdated, this, &Simulator::onProgUpdated);
  // A program's end shows its last words at once.
  connect(project, &Project::progFinished, this, [this](int idx) {
    if (isVisible()) updateLogs(idx);
    onDataUpdated();
  });
  connect(project, &Project::outDataUpdated, this, &Simulator::onDataUpdated);
  connect(project, &Project::progressChanged, this, &Simulator::onDataUpdated);
  connect(project, &Project::dataUpdated, this, &Simulator::onProjUpdated);
  connect(project, &Project::simulationStarted, this, [this] {
    runGoing = true;
    reached = 0;
    showReached = false;
    outcome->clear();
    for (int i = 0; i < logs.size(); ++i) {
      logs.at(i)->clear();
      fed[i] = 0;
    }
  });
  connect(project, &Project::simulationFinished, this, &Simulator::onFinished);
  connect(project, &Project::simulationFailure, this, &Simulator::onFailed);
  connect(project, &Project::profilesChanged, this, &Simulator::updateCbPrf);
  connect(timer, &QTimer::timeout, this, &Simulator::feedConsoles);
  connect(tabs, &QTabWidget::currentChanged, this, &Simulator::showEnd);
  onPrjStatusChange();
}

Simulator::~Simulator() = default;

QString Simulator::phaseText(Project* project, int promille) {
  const QString value = QString::number(qMax(promille, 0) * 0.1, 'f', 1);
  const QString phase = project->phaseName();
  if (phase.isEmpty()) return promille >= 0 ? tr_("PHASE_TO_END").replace(QLatin1String("%VALUE"), value) : QString();
  return tr_(promille >= 0 ? "PHASE_AFTER_END_AT" : "PHASE_AFTER_END")
      .replace(QLatin1String("%PHASE"), phase)
      .replace(QLatin1String("%VALUE"), value);
}

void Simulator::setRunCommands(QAction* run, QAction* stop) {
  runAct = run;
  stopAct = stop;
  const auto follow = [this] {
    startBtn->setEnabled(runAct->isEnabled());
    startBtn->setToolTip(runAct->toolTip());
    stopBtn->setEnabled(stopAct->isEnabled());
    stopBtn->setToolTip(stopAct->toolTip());
  };
  connect(run, &QAction::changed, this, follow);
  connect(stop, &QAction::changed, this, follow);
  follow();
}

QString Simulator::successText() {
  return QStringLiteral("Simulation Successful! You may want to go to the Graphs and check the results.");
}

void Simulator::_tellOutcome(const QString& text, bool failure) {
  outcome->setText(text);
  outcome->setStyleSheet(failure ? QStringLiteral("QLabel { color: #c00000; }") : QString());
  qDebug().noquote() << text;
}

void Simulator::onPrjStatusChange() {
  const bool idle = project->status == Project::Empty || project->status == Project::Finished;
  if (idle) timer->stop();
  onDataUpdated();
  if (runAct) return;  // the buttons follow the window's commands
  // Without a project there is nothing to run or stop.
  startBtn->setEnabled(idle && !project->name.isEmpty());
  stopBtn->setEnabled(project->status == Project::Running);
}

void Simulator::updateLogs(int idx) {
  if (idx < 0 || idx >= logs.size() || idx >= project->executors.size()) return;
  const PrjProg& prog = project->executors.at(idx);
  QPlainTextEdit* edit = logs.at(idx);
  const qint64 fresh = prog.received - fed.at(idx);
  if (fresh == 0) return;
  QScrollBar* bar = edit->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  if (fed.at(idx) < 0 || fresh < 0 || fresh > prog.output.size()) {
    // Set whole: a console set anew, or more came than the output keeps.
    edit->setPlainText(prog.output);
  } else {
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(prog.output.right(int(fresh)));
  }
  fed[idx] = prog.received;
  // The console follows the output unless the user scrolled back.
  if (atEnd || fresh < 0) bar->setValue(bar->maximum());
}

void Simulator::onProgUpdated(int idx) {
  if (idx < 0 || idx >= logs.size()) return;
  if (!isVisible()) return;  // fed when the page is shown
  if (!timer->isActive()) timer->start();
}

void Simulator::feedConsoles() {
  if (!isVisible()) return;
  for (int i = 0; i < logs.size(); ++i) updateLogs(i);
}

void Simulator::onDataUpdated() {
  const bool going = project->status == Project::Running || project->status == Project::Paused;
  if (project->name.isEmpty())
    timeLabel->setText(tr_("SIM_NO_PROJECT"));
  else if (!going && project->outData.isEmpty())
    timeLabel->setText(tr_("SIM_NO_RESULTS"));
  else
    timeLabel->setText(tr_("SIM_TIME").replace(QLatin1String("%TIME"),
                                               QString::number(double(std::max(project->simTime, project->stepTime)), 'f', 6),
                                               Qt::CaseSensitive));
  const int p = project->progressPromille();
  // The integration's progress stays what the run reached before its phases after the end time.
  if (going && p >= 0 && project->runPhase() == RunPhases::Integration) reached = p;
  phaseLabel->setText(going ? phaseText(project, p) : QString());
  phaseLabel->setVisible(going);
  if (going && !showReached) {
    // Each phase with its own measure; a phase without one busy.
    if (p >= 0) {
      progress->setMaximum(1000);
      progress->setValue(p);
    } else {
      progress->setRange(0, 0);
    }
  } else if (showReached) {
    progress->setMaximum(1000);
    progress->setValue(reached);
  } else {
    // No run of this page: the results shown are whole, none is nothing.
    progress->setMaximum(1000);
    progress->setValue(project->outData.isEmpty() ? 0 : 1000);
  }
}

// Another project (or the same one anew): nothing of an earlier run is shown as this one's.
void Simulator::onProjUpdated() {
  if (project->status != Project::Running && project->status != Project::Paused) {
    runGoing = false;
    showReached = false;
    outcome->clear();
    for (int i = 0; i < logs.size() && i < project->executors.size(); ++i) {
      logs.at(i)->setPlainText(project->executors.at(i).output);
      fed[i] = project->executors.at(i).received;
    }
  }
  onPrjStatusChange();
  onDataUpdated();
}

// The end of a run: said on the page and in the log, never in a box (the window's status bar
// says it too). A stop, or results taken in without a run, are no successful run.
void Simulator::onFinished() {
  if (project->status == Project::Running) return;  // a stop: the program's end follows
  const bool ran = runGoing;
  runGoing = false;
  progress->setMaximum(1000);
  if (ran && project->wasSimulationSuccessful()) {
    progress->setValue(1000);
    _tellOutcome(successText());
  } else {
    // A stopped run shows how far it got.
    showReached = ran;
    progress->setValue(ran ? reached : 0);
    if (ran && !outcome->text().isEmpty()) return;  // the failure has said its reason
    if (ran) _tellOutcome(QStringLiteral("Run stopped."));
  }
}

void Simulator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  feedConsoles();
  showEnd();
}

void Simulator::showEnd() {
  const int i = tabs->currentIndex();
  if (i < 0 || i >= logs.size()) return;
  QPlainTextEdit* edit = logs.at(i);
  edit->moveCursor(QTextCursor::End);
  edit->ensureCursorVisible();
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

void Simulator::onFailed() {
  // The console of the program that failed, at its end.
  const int failed = qBound(0, project->current, logs.size() - 1);
  if (failed >= 0 && failed < logs.size()) {
    tabs->setCurrentIndex(failed);
    if (isVisible()) {
      updateLogs(failed);
      showEnd();
    }
  }
  progress->setMaximum(1000);
  showReached = true;
  progress->setValue(reached);  // how far the run got
  // Said once, here (the window's status bar gives the state); no box: nothing is to decide.
  if (!project->refusal.isEmpty()) {
    _tellOutcome(project->refusal, true);  // no program ran: the reason itself
    return;
  }
  const QString program =
      failed >= 0 && failed < project->executors.size() ? project->executors.at(failed).name : QString();
  if (project->endSignal > 0) {
    // Killed from outside or crashed: its console ends where the signal came.
    _tellOutcome(QStringLiteral("Simulation Failed! %1 %2; its console below shows what it printed until then.")
                     .arg(program, Project::signalEnd(project->endSignal)),
                 true);
    return;
  }
  _tellOutcome(QStringLiteral("Simulation Failed! %1 ended abnormally: the reason stands at the end of its console below.")
                   .arg(program),
               true);
}

// The box is rebuilt without reporting its own changes, so the project keeps its chosen profile.
void Simulator::updateCbPrf() {
  const QStringList names = project->profileList();
  const QSignalBlocker quiet(cbPrf);
  cbPrf->clear();
  cbPrf->addItem(QStringLiteral("none"), -1);
  cbPrf->setCurrentIndex(0);
  if (names.isEmpty()) {
    cbPrf->setEnabled(false);
    return;
  }
  cbPrf->setEnabled(true);
  for (int i = 0; i < names.size(); ++i) {
    cbPrf->addItem(names.at(i), i);
    if (i == project->selectedProfile) cbPrf->setCurrentIndex(cbPrf->count() - 1);
  }
}

void Simulator::onCbPrfChange(int idx) {
  if (idx < 0 || idx >= cbPrf->count()) return;
  const int v = cbPrf->itemData(idx).toInt();
  if (!project->selectProfile(v)) updateCbPrf();
}
