// Shared helpers of the application tests: what lies beside the test program (the schemes file,
// the programs under the catalogue's names), the answerer for the modal boxes and file dialogs
// the pages open, and small waits.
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

}  // namespace appsupport
