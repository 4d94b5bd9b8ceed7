// Shared helpers of the application tests: what lies beside the test program (the schemes file,
// the programs under the catalogue's names, the settings file), an answerer for the modal boxes
// and file dialogs the pages open, and small waits.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "schemesupport.h"

namespace appsupport {

const int kWaitMs = 60000;  // a limit for waiting, not a measured time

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

// Answers every modal message box and file dialog that comes up while it lives: a box is closed
// with the next queued button (by text; none queued: its default or only button) and its texts
// are kept; a file dialog gets the next queued path (an empty path cancels it).
class Answerer : public QObject {
 public:
  Answerer() {
    connect(&timer, &QTimer::timeout, this, &Answerer::poll);
    timer.start(10);
  }

  QStringList texts;           // text of every box, in order
  QStringList infos;           // its informative text
  QStringList buttonAnswers;   // button texts for the next boxes
  QStringList fileAnswers;     // paths for the next file dialogs
  QStringList dialogTitles;    // title of every file dialog, in order

  // Waits until `n` boxes have come.
  bool waitBoxes(int n, int ms = kWaitMs) {
    return QTest::qWaitFor([&] { return texts.size() >= n; }, ms);
  }

 private:
  void poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (!box->isVisible()) return;
      texts << box->text();
      infos << box->informativeText();
      QAbstractButton* button = nullptr;
      if (!buttonAnswers.isEmpty()) {
        const QString wanted = buttonAnswers.takeFirst();
        for (QAbstractButton* b : box->buttons())
          if (b->text().remove('&') == wanted) button = b;
      }
      if (!button) button = box->defaultButton();
      if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
      if (button)
        button->click();
      else
        box->close();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
      if (!dialog->isVisible()) return;
      dialogTitles << dialog->windowTitle();
      const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
      if (answer.isEmpty()) {
        dialog->reject();
        return;
      }
      dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
      dialog->selectFile(answer);
      static_cast<QDialog*>(dialog)->accept();
    }
  }

  QTimer timer;
};

}  // namespace appsupport
