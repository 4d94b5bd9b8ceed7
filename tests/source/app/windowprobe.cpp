// The main window on a real X server with a window manager, for the real-window test. In its
// current folder (the schemes file and the programs beside it) it makes a project from the first
// scheme, types a bad value into a field, saves the project, and runs it with Ctrl+R typed by
// xdotool through the X server. It prints what the window shows ("TITLE ...", "STATE ...", the
// window names the X server holds) and writes pictures of the whole screen, the window manager's
// title bar included, into the current folder. Message boxes are answered with their default
// button as soon as they are shown.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>

#include "app/mainwindow.h"
#include "app/optionedit.h"
#include "app/settings.h"
#include "app/starter.h"
#include "app/startup.h"
#include "model/project.h"
#include "model/settingsfile.h"
#include "widgets/filedialogs.h"
#include "widgets/listdelegate.h"

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=1"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0,detect_leaks=0"; }

namespace {

const int kWaitMs = 60000;  // a limit for waiting, not a measured time

class BoxAnswerer : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(object);
    if (event->type() != QEvent::Show || !box) return false;
    QPointer<QMessageBox> target(box);
    QMetaObject::invokeMethod(
        this,
        [target] {
          if (!target) return;
          std::printf("BOX %s\n", qPrintable(target->text()));
          if (QAbstractButton* b = target->defaultButton())
            b->click();
          else
            target->accept();
        },
        Qt::QueuedConnection);
    return false;
  }
};

void say(const QString& what, const QString& text) {
  std::printf("%s %s\n", qPrintable(what), qPrintable(text));
  std::fflush(stdout);
}

// The whole screen as the X server shows it.
void shoot(const QString& name) {
  QApplication::processEvents();
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  say("SHOT", screen.save(QDir::current().filePath(name)) ? name : QStringLiteral("failed ") + name);
}

// The names of the X server's windows that belong to the application.
void windowNames() {
  QProcess p;
  p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  p.waitForFinished(kWaitMs);
  for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n'))
    if (line.contains(QLatin1String("Tavlen GUI"))) say(QStringLiteral("XNAME"), line.trimmed());
}

OptionField* field(MainWindow& window, const QString& name) {
  for (QWidget* w : window.settings->tree->widgets)
    if (auto* f = qobject_cast<OptionField*>(w); f && f->option->name == name) return f;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  beforeApplication();
  QApplication app(argc, argv);
  startUp();
  setSettingsFile(QDir::current().filePath(QStringLiteral("settings.ini")));
  BoxAnswerer answerer;
  app.installEventFilter(&answerer);
  filedialogs::setHook([](const filedialogs::Request&) { return QDir::current().filePath("realwindow"); });

  auto* window = new MainWindow;
  window->resize(900, 640);
  window->move(40, 30);
  window->show();
  // The window manager frames the window: its title bar is there.
  if (!QTest::qWaitFor([&] { return window->windowHandle()->frameMargins().top() > 0; }, kWaitMs)) {
    say("ERROR", "the window manager did not frame the window");
    return 1;
  }
  say("TITLE", window->windowTitle());
  say("STATE", window->runState->text());

  // A project from the first scheme; a bad end time.
  auto* row = qobject_cast<ListDelegateEditor*>(
      window->starter->schemeList->itemWidget(window->starter->schemeList->item(0)));
  if (!row) return 1;
  row->click();
  QTreeWidgetItem* root = window->settings->tree->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i)
    if (root->child(i)->text(0) == QLatin1String("Output parameters")) root->child(i)->setExpanded(true);
  OptionField* te = field(*window, QStringLiteral("TE"));
  if (!te) return 1;
  te->setText(QStringLiteral("2.0E-3s"));
  emit te->editingFinished();
  say("TITLE", window->windowTitle());
  say("STATE", window->runState->text());
  say("INVALID", te->property("invalid").toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
  windowNames();
  shoot(QStringLiteral("realwindow_unsaved.png"));

  // A good value, saved under a name without extension.
  te->setText(QStringLiteral("2.0E-3"));
  emit te->editingFinished();
  window->saveAct->trigger();
  say("TITLE", window->windowTitle());
  say("FILE", window->project->dataFile);
  windowNames();

  // Ctrl+R typed on the keyboard of the X server, into the focused window.
  const QString id = QString::number(window->winId());
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
  if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, kWaitMs))
    say("FOCUS", QStringLiteral("not taken"));
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+r")});
  const bool ran = QTest::qWaitFor([&] { return window->project->status == Project::Finished; }, kWaitMs);
  say("RUN", ran ? QStringLiteral("finished") : QStringLiteral("not run"));
  say("TITLE", window->windowTitle());
  say("STATE", window->runState->text());
  shoot(QStringLiteral("realwindow_run.png"));

  window->close();  // the box about the new results is answered with Save
  filedialogs::setHook(nullptr);
  delete window;
  return 0;
}
