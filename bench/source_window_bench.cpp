// The window against the command line: each shipped scheme's run (preprocessor and solver, as
// shipped) started with Run in the front end's main window (offscreen, the page Terminal shown)
// and the same input files run by the two programs on the command line (listing to a file). The
// window writes the inputs; the command-line run gets the very same files in a folder of its own.
// Runs alternate, window then command line, `rounds` times; it prints the medians of the walls and
// of the pairwise ratios, for the whole run and for the solver alone, and the window's own processor
// time from Run to the end (its threads, without the programs). The target: the window within 1.2
// times the command line.
//
//   build/source/bench_source_window_bench [--rounds N] [--only SCHEME] [--page terminal|options]
//
// It lies beside TavlenGUI, where the schemes file and the programs are. With WINDOWBENCH_PHASES
// set it also says, on the error stream, when each program of a window run started and ended, and
// when the run started on the steady clock (for `perf record -k CLOCK_MONOTONIC`).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support.hpp"

#include "app/mainwindow.h"
#include "app/starter.h"
#include "app/startup.h"
#include "model/project.h"
#include "model/settingsfile.h"
#include "widgets/listdelegate.h"
#include "widgets/selector.h"

namespace {

const char* const kSchemes[] = {"H2AIR_FLAME", "H2AIR_IGNITION", "CH4AIR_FLAME",  "METHANOL_DROPLET",
                                "H2_PT_WALL",  "H2_COUNTERFLOW", "NC12AIR_FLAME"};

// Wall times of one run: the whole chain and the solver alone; whether it ended normally.
struct Walls {
  double whole = NAN, solver = NAN;
  double own = NAN;  // the window's own processor time from Run to the end
  bool normal = false;
};

struct Inputs {
  QVector<QPair<QString, QByteArray>> files;  // name in the working folder, content
};

// The processor time of this process's own threads (the window's), without its programs.
double ownProcessorSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The scheme's run in a fresh window: the wall from Run to the end of the run and of the solver;
// the input files the window wrote for it.
Walls windowRun(const QString& scheme, bool terminal, Inputs& inputs) {
  Walls w;
  auto* window = new MainWindow;
  window->resize(1600, 1000);
  window->show();
  QListWidget* list = window->starter->schemeList;
  for (int i = 0; i < list->count(); ++i) {
    auto* row = qobject_cast<ListDelegateEditor*>(list->itemWidget(list->item(i)));
    if (row && row->data.toString() == scheme) row->click();
  }
  if (window->project->name != scheme) {
    std::printf("%-18s no such scheme\n", scheme.toLatin1().constData());
    delete window;
    return w;
  }
  Project* project = window->project;
  inputs.files.clear();
  for (const SchemeExtra& extra : std::as_const(project->extras))
    if (!extra.fileName.isEmpty()) inputs.files.append({extra.fileName, extra.text.toLocal8Bit()});
  window->selector->setCurrentIndex(terminal ? MainWindow::TerminalPage : MainWindow::OptionsPage);
  QApplication::processEvents();

  std::chrono::steady_clock::time_point solverStart;
  QEventLoop loop;
  std::chrono::steady_clock::time_point preStart, preEnd;
  QObject::connect(project, &Project::programStarted, &loop, [&](int i) {
    if (i == 0) preStart = std::chrono::steady_clock::now();
    if (i == 1) solverStart = std::chrono::steady_clock::now();
  });
  QObject::connect(project, &Project::progFinished, &loop, [&](int i) {
    if (i == 0) preEnd = std::chrono::steady_clock::now();
    if (i == 1 && std::isnan(w.solver)) w.solver = seconds(solverStart);
  });
  QObject::connect(project, &Project::simulationFinished, &loop, [&] {
    if (project->status != Project::Running) loop.quit();
  });
  QObject::connect(project, &Project::simulationFailure, &loop, [&] {
    QTimer::singleShot(0, &loop, [&] {
      if (project->status != Project::Running) loop.quit();
    });
  });
  if (!window->runBtn->isEnabled()) {
    std::printf("%-18s Run is disabled: %s\n", scheme.toLatin1().constData(),
                window->runBtn->toolTip().toLocal8Bit().constData());
    delete window;
    return w;
  }
  const double own0 = ownProcessorSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  window->runBtn->click();
  const double clickSeconds = seconds(t0);
  if (project->status == Project::Running || project->current >= 0) loop.exec();
  w.whole = seconds(t0);
  w.own = ownProcessorSeconds() - own0;
  if (getenv("WINDOWBENCH_PHASES")) {
    const auto at = [&](std::chrono::steady_clock::time_point t) { return std::chrono::duration<double>(t - t0).count(); };
    // The start on the steady clock (CLOCK_MONOTONIC), for `perf report --time` of a run recorded
    // with `perf record -k CLOCK_MONOTONIC`.
    std::fprintf(stderr, "%s: click %.3f s, preprocessor %.3f to %.3f s, solver %.3f to %.3f s, end %.3f s (from %.6f)\n",
                 scheme.toLatin1().constData(), clickSeconds, at(preStart), at(preEnd), at(solverStart), at(solverStart) + w.solver,
                 w.whole, std::chrono::duration<double>(t0.time_since_epoch()).count());
  }
  w.normal = project->wasSimulationSuccessful();
  delete window;
  QApplication::processEvents();
  return w;
}

// Runs `program` in `dir` with its listing to `listing`; whether it ended with 0.
bool runProgram(const std::string& program, const std::string& dir, const std::string& listing) {
  std::fflush(stdout);  // the child would write what waits in the buffer again
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (std::freopen(listing.c_str(), "w", stdout) == nullptr) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same inputs on the command line, in a fresh folder.
Walls commandLineRun(const Inputs& inputs, const QString& appDir) {
  Walls w;
  QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("windowbench-XXXXXX")));
  if (!dir.isValid()) return w;
  for (const auto& [name, content] : inputs.files) {
    QFile out(QDir(dir.path()).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) return w;
  }
  const std::string folder = dir.path().toStdString();
  const std::string inp = QDir(appDir).filePath(QStringLiteral("tavinp.x")).toStdString();
  const std::string run = QDir(appDir).filePath(QStringLiteral("tavrun.x")).toStdString();
  const auto t0 = std::chrono::steady_clock::now();
  const bool preOk = runProgram(inp, folder, "tavinp.out");
  const auto t1 = std::chrono::steady_clock::now();
  const bool runOk = preOk && runProgram(run, folder, "tavrun.out");
  w.whole = seconds(t0);
  w.solver = seconds(t1);
  const QByteArray listing = [&] {
    QFile in(QDir(dir.path()).filePath(QStringLiteral("tavrun.out")));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }();
  w.normal = runOk && listing.contains("CONGRATULATIONS: NORMAL END");
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  QString only;
  bool terminal = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = QString::fromLatin1(argv[++i]);
    else if (!std::strcmp(argv[i], "--page") && i + 1 < argc) terminal = std::strcmp(argv[++i], "options") != 0;
  }
  // The window offscreen, with a home of its own: the user's settings stay untouched.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir home(QDir(QDir::tempPath()).filePath(QStringLiteral("windowbench-home-XXXXXX")));
  if (!home.isValid()) return 2;
  setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit().constData(), 1);
  setenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toLocal8Bit().constData(), 1);
  beforeApplication();
  QApplication app(argc, argv);
  startUp();
  setSettingsFile(QDir(home.path()).filePath(QStringLiteral("settings.ini")));
  const QString appDir = QCoreApplication::applicationDirPath();

  std::printf("%-18s %12s %12s %7s   %12s %12s %7s   %12s\n", "scheme", "cmd line s", "window s", "ratio",
              "solver cmd s", "solver win s", "ratio", "window cpu s");
  std::fflush(stdout);
  for (const char* s : kSchemes) {
    const QString scheme = QString::fromLatin1(s);
    if (!only.isEmpty() && only != scheme) continue;
    std::vector<double> cw, ww, rw, cs, ws, rs, own;
    bool normal = true;
    for (int k = 0; k < rounds; ++k) {
      Inputs inputs;
      const Walls win = windowRun(scheme, terminal, inputs);
      if (inputs.files.isEmpty() || std::isnan(win.whole)) break;
      const Walls cmd = commandLineRun(inputs, appDir);
      normal = normal && win.normal && cmd.normal;
      cw.push_back(cmd.whole);
      ww.push_back(win.whole);
      rw.push_back(win.whole / cmd.whole);
      cs.push_back(cmd.solver);
      ws.push_back(win.solver);
      rs.push_back(win.solver / cmd.solver);
      own.push_back(win.own);
    }
    std::printf("%-18s %12.2f %12.2f %7.2f   %12.2f %12.2f %7.2f   %12.2f%s\n", s, bench::median(cw), bench::median(ww),
                bench::median(rw), bench::median(cs), bench::median(ws), bench::median(rs), bench::median(own),
                normal ? "" : "  (a run did not end normally)");
    std::fflush(stdout);
  }
  return 0;
}
