// Shared helpers of the application tests: what lies beside the test program (the schemes file,
// the programs under the catalogue's names, their stand-ins' parts), a window opened and closed,
// a scheme clicked, the answerer for the modal boxes and file dialogs the pages open, and small waits.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidgetItem>

#include "answerer.h"
#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/settings.h"
#include "app/simulator.h"
#include "app/starter.h"
#include "messagecapture.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"
#include "model/settingsfile.h"
#include "schemesupport.h"

namespace appsupport {

using testanswers::kWaitMs;

inline QString appDir() { return QCoreApplication::applicationDirPath(); }
inline QString appFile(const QString& name) { return QDir(appDir()).filePath(name); }

// Puts the built schemes file beside the test program (or takes it away).
inline void placeSchemes(bool present = true) {
  const QString target = appFile("schemes.dat");
  QFile::remove(target);
  if (present) {
    ASSERT_TRUE(QFile::copy(SCHEMES_DAT, target));
  }
}

// Links the programs under the catalogue's names beside the test program; an empty path: none.
inline void linkPrograms(const QString& inp, const QString& run) {
  for (const char* name : {"tavinp.x", "tavrun.x"}) QFile::remove(appFile(name));
  if (!inp.isEmpty()) {
    ASSERT_TRUE(QFile::link(inp, appFile("tavinp.x")));
  }
  if (!run.isEmpty()) {
    ASSERT_TRUE(QFile::link(run, appFile("tavrun.x")));
  }
}

using testanswers::Answerer;

// The stand-in programs' parts, as the preprocessor and the solver, for the next runs.
inline void standinModes(const char* pre, const char* solver) {
  qputenv("STANDIN_TAVINP.X", pre);
  qputenv("STANDIN_TAVRUN.X", solver);
}
inline void clearStandinModes() {
  qunsetenv("STANDIN_TAVINP.X");
  qunsetenv("STANDIN_TAVRUN.X");
}

// A new main window, shown and active (what it logs on the way kept quiet).
inline MainWindow* openWindow() {
  MessageCapture quiet;
  auto* window = new MainWindow;
  window->show();
  // Active, as a window the user opens is: the focus goes where the tests put it.
  QApplication::setActiveWindow(window);
  return window;
}

// Closes the window, unsaved work discarded, and deletes it.
inline void discardWindow(MainWindow* window) {
  {
    Answerer answers;
    answers.buttonAnswers << "Discard";
    window->close();
  }
  delete window;
}

// A click on the name of scheme `scheme` on the start page; false where the page has none.
inline bool clickScheme(MainWindow* window, const QString& scheme) {
  QListWidget* list = window->starter->schemeList;
  for (int i = 0; i < list->count(); ++i) {
    auto* row = qobject_cast<ListDelegateEditor*>(list->itemWidget(list->item(i)));
    if (!row || row->data.toString() != scheme) continue;
    MessageCapture quiet;
    row->click();
    return true;
  }
  return false;
}

// The field of option `name` on the window's page Options, nullptr when there is none.
inline OptionField* optionField(MainWindow* window, const QString& name) {
  for (QWidget* w : window->settings->tree->widgets)
    if (auto* f = qobject_cast<OptionField*>(w); f && f->option->name == name) return f;
  return nullptr;
}

// Opens the group `group` of the option tree's first level, so that its fields are shown.
inline void expandGroup(MainWindow* window, const QString& group) {
  QTreeWidgetItem* root = window->settings->tree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == group) root->child(i)->setExpanded(true);
}

// Types a value into the field of option `name` on the window's page Options and presses Return.
inline void typeOption(MainWindow* window, const QString& name, const QString& value) {
  OptionField* field = optionField(window, name);
  if (!field) {
    ADD_FAILURE() << "no field for " << name.toStdString();
    return;
  }
  field->setFocus();
  field->setText(value);
  QTest::keyClick(field, Qt::Key_Return);
}

// The outcome of every run of a Terminal page as the page states it, in order ("Simulation
// Successful! ...", "Simulation Failed! ...", "The run was not started. ..."): the end of a run
// is no box, so the tests wait for these.
class Outcomes : public QObject {
 public:
  explicit Outcomes(Simulator* page) : page_(page) {
    Project* project = page->project;
    // Connected after the page's own slots: the page has said the outcome when these run.
    connect(project, &Project::simulationStarted, this, [this] { told_ = false; });
    connect(project, &Project::simulationFailure, this, [this] { take(); });
    connect(project, &Project::simulationFinished, this, [this, project] {
      if (project->status != Project::Running) take();
    });
  }
  explicit Outcomes(MainWindow* window)
      : Outcomes(qobject_cast<Simulator*>(window->selector->stack->widget(MainWindow::TerminalPage))) {}

  QStringList texts;
  // Waits until `n` runs have ended (bounded).
  bool wait(int n, int ms = kWaitMs) {
    return QTest::qWaitFor([&] { return texts.size() >= n; }, ms);
  }
  // Whether run `i` ended normally.
  bool succeeded(int i) const { return i >= 0 && i < texts.size() && texts.at(i) == Simulator::successText(); }

 private:
  void take() {
    if (told_) return;
    told_ = true;
    texts << page_->outcome->text();
  }
  Simulator* page_;
  bool told_ = false;
};

}  // namespace appsupport
