/*
 * Sends a short message to the log and, if a main window can be found, to its status bar; the
 * label class picks its alignment anew whenever its text or its size changes.
 */
#include "widgets/statusnote.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>
#include <QStatusBar>

namespace {

const int kNoteMs = 10000;  // how long a passing note stays

// The main window of `widget`, or else the application's one.
QMainWindow* mainWindowOf(QWidget* widget) {
  if (widget)
    if (auto* window = qobject_cast<QMainWindow*>(widget->window())) return window;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<QMainWindow*>(top)) return window;
  return nullptr;
}

}  // namespace

void statusNote(QWidget* widget, const QString& text, bool failure) {
  if (failure)
    qWarning().noquote() << text;
  else
    qDebug().noquote() << text;
  // Without a main window the log entry is all that remains. statusBar() creates the bar on first
  // use, and a timeout of 0 means none.
  if (QMainWindow* window = mainWindowOf(widget)) window->statusBar()->showMessage(text, failure ? 0 : kNoteMs);
}

void StatusLabel::setStatus(const QString& text) {
  setText(text);
  align();
}

void StatusLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  align();
}

void StatusLabel::align() {
  // A text 300 pixels wide in a label of 200 is set to the left.
  const bool fits = sizeHint().width() <= width();
  setAlignment((fits ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}
