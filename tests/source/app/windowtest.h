// The main window's test fixture: a window opened with stand-ins for the two programs beside the
// test program, with helpers for its menus, its side list and a run from the Run button.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>

#include <sys/stat.h>

#include <functional>

#include "app/accesskeys.h"
#include "app/appinfo.h"
#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/runinputs.h"
#include "app/schemeextras.h"
#include "app/settings.h"
#include "app/simulator.h"
#include "app/starter.h"
#include "apppictures.h"
#include "appsupport.h"
#include "graphs/results.h"
#include "model/project.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"

namespace windowtest {

using appsupport::Answerer;
using appsupport::kWaitMs;
using appsupport::Outcomes;

// Processes whose command line starts with `program`.
inline int processesOf(const QString& program) {
  int n = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile f("/proc/" + pid + "/cmdline");
    if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith(program.toUtf8() + '\0')) ++n;
  }
  return n;
}

// The keyword editor of the Files page.
inline QTextEdit* keywordEditor(MainWindow* window) {
  auto* page = qobject_cast<SchemeExtras*>(window->selector->stack->widget(MainWindow::FilesPage));
  for (const SESources& s : page->sources)
    if (s.id == "CUSTOM_INP") return s.edit;
  return nullptr;
}

// Replaces the line beginning with `start` in the keyword editor, as typing does.
inline void replaceLine(QTextEdit* edit, const QString& start, const QString& line) {
  QStringList lines = edit->toPlainText().split('\n');
  for (QString& l : lines)
    if (l.startsWith(start)) l = line;
  edit->setPlainText(lines.join('\n'));
}

class Window : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    appsupport::placeSchemes();
    appsupport::linkPrograms(STANDIN_PATH, STANDIN_PATH);
    modes("silent", "flame");
    window = appsupport::openWindow();
  }
  void TearDown() override {
    appsupport::discardWindow(window);
    appsupport::clearStandinModes();
    InTempDir::TearDown();
  }
  void modes(const char* pre, const char* solver) { appsupport::standinModes(pre, solver); }
  QStringList menuTexts(const QString& title) {
    for (QAction* a : window->menuBar()->actions()) {
      if (a->text() != title) continue;
      QStringList texts;
      // The entries' texts without their access keys.
      for (QAction* item : a->menu()->actions()) texts << (item->isSeparator() ? "--" : item->text().remove('&'));
      return texts;
    }
    return {};
  }
  QAction* menuAction(const QString& text) {
    for (QAction* a : window->menuBar()->actions())
      for (QAction* item : a->menu()->actions())
        if (item->text().remove('&') == text) return item;
    return nullptr;
  }
  void newFromScheme() {
    auto* row = qobject_cast<ListDelegateEditor*>(
        window->starter->schemeList->itemWidget(window->starter->schemeList->item(0)));
    ASSERT_NE(row, nullptr);
    MessageCapture quiet;
    row->click();
  }
  // The side list's entry of a page, or null.
  QListWidgetItem* entry(int page) {
    for (int i = 0; i < window->selector->list->count(); ++i) {
      QListWidgetItem* item = window->selector->list->item(i);
      if (item->data(Qt::UserRole).toInt() == page) return item;
    }
    return nullptr;
  }
  bool pageEnabled(int page) {
    const QListWidgetItem* item = entry(page);
    return item && (item->flags() & Qt::ItemIsEnabled);
  }
  // Runs the project from the Run button and waits for its end (the boxes of a failure answered).
  void runAndWait(Answerer&) {
    Outcomes outcomes(window);
    window->runBtn->click();
    ASSERT_TRUE(outcomes.wait(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs));
  }
  QString path(const QString& name) { return QDir::current().absoluteFilePath(name); }

  MainWindow* window = nullptr;
};

}  // namespace windowtest
