// The application's start as TavlenGUI's main makes it, for the start-up tests: a timer answers
// the message box about a missing schemes file and closes the main window once it is up (or, with
// PROBE_END=exit3, ends the event loop with the value 3).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/mainwindow.h"
#include "app/startup.h"

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=1"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

int main(int argc, char** argv) {
  beforeApplication();
  QApplication app(argc, argv);
  const bool exit3 = qEnvironmentVariable("PROBE_END") == QLatin1String("exit3");
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [exit3] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->accept();
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<MainWindow*>(w);
      if (!window || !window->isVisible()) continue;
      if (exit3)
        QApplication::exit(3);
      else
        window->close();
    }
  });
  closer.start(50);
  startUp();
  return runApplication();
}
