#include "app/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/accesskeys.h"
#include "app/appinfo.h"
#include "app/schemeextras.h"
#include "app/settings.h"
#include "app/simulator.h"
#include "app/starter.h"
#include "graphs/ctrlgraph2d.h"
#include "graphs/ctrlgraph2dr.h"
#include "graphs/graph2d.h"
#include "graphs/graphsplitter.h"
#include "graphs/results.h"
#include "model/options.h"
#include "model/project.h"
#include "model/settingsfile.h"
#include "model/translation.h"
#include "ui_aboutdialog.h"
#include "widgets/filedialogs.h"
#include "widgets/selector.h"
#include "widgets/statusnote.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;

QString tr_(const char* tag) { return translator.translate(QString::fromLatin1(tag)); }

QString appDir() { return QCoreApplication::applicationDirPath(); }

// The window's place in the settings: its geometry when not maximised, and whether it was.
const char* const kNormalKey = "MainWindow/Normal";
const char* const kMaximizedKey = "MainWindow/Maximized";
const int kTitleRoom = 32;  // room above the window for the title bar the window manager adds

// `r` moved (and shrunk where it must) into `area`.
QRect keptInside(QRect r, const QRect& area) {
  r.setSize(r.size().boundedTo(area.size()));
  r.moveLeft(qBound(area.left(), r.left(), area.left() + area.width() - r.width()));
  r.moveTop(qBound(area.top(), r.top(), area.top() + area.height() - r.height()));
  return r;
}

// Puts the window where it was left (maximised again if it was), on the screen it lay on and
// wholly inside that screen's free area; the first time 800 x 600 (or its least size) in the
// middle of the primary screen.
void restorePlace(QMainWindow* window) {
  const QSettings store(settingsFile(), QSettings::IniFormat);
  QRect wanted = store.value(QString::fromLatin1(kNormalKey)).toRect();
  QScreen* screen = wanted.isValid() ? QGuiApplication::screenAt(wanted.center()) : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry().adjusted(0, kTitleRoom, 0, 0) : QRect(0, 0, kWidth, kHeight);
  if (!wanted.isValid()) {
    wanted = QRect(QPoint(), QSize(kWidth, kHeight).expandedTo(window->minimumSizeHint()));
    wanted.moveCenter(area.center());
  }
  window->setGeometry(keptInside(wanted, area));
  if (store.value(QString::fromLatin1(kMaximizedKey)).toBool())
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

// The edit commands of the Edit menu: the slot each calls on the widget with the focus (the first it
// has), and whether the widget must take typing.
struct EditCommand {
  const char* names[2];
  bool writes;
};
const EditCommand kCut{{"cut", nullptr}, true};
const EditCommand kCopy{{"copy", "copySelection"}, false};
const EditCommand kCopyTable{{"copyTable", nullptr}, false};
const EditCommand kPaste{{"paste", nullptr}, true};
const EditCommand kSelectAll{{"selectAll", nullptr}, false};

// The slot of `command` that `w` has (the line edit of an editable box for the box), empty for none.
QByteArray editSlot(QWidget*& w, const EditCommand& command) {
  if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit()) w = box->lineEdit();
  if (!w) return QByteArray();
  if (command.writes) {
    const QVariant readOnly = w->property("readOnly");
    if (readOnly.isValid() && readOnly.toBool()) return QByteArray();
    if (!w->isEnabled()) return QByteArray();
  }
  for (const char* slot : command.names) {
    if (!slot) continue;
    if (w->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0) return slot;
  }
  return QByteArray();
}

// Calls `command` on `target` (the widget that had the focus before the menu took it); whether it
// could.
bool runEdit(QWidget* target, const EditCommand& command) {
  QWidget* w = target;
  QByteArray slot = editSlot(w, command);
  if (slot.isEmpty() && &command == &kCopy) {
    w = target;
    slot = editSlot(w, kCopyTable);
  }
  return !slot.isEmpty() && QMetaObject::invokeMethod(w, slot.constData());
}

bool canEdit(QWidget* target, const EditCommand& command) {
  QWidget* w = target;
  if (!editSlot(w, command).isEmpty()) return true;
  w = target;
  return &command == &kCopy && !editSlot(w, kCopyTable).isEmpty();
}

// A tooltip of long lines that wraps them (rich text), each line a paragraph.
QString wrappedTip(const QStringList& lines) {
  QString tip;
  for (const QString& line : lines) tip += QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped());
  return QStringLiteral("<qt>%1</qt>").arg(tip);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowIcon(QIcon(QStringLiteral(":/Logo/TavLen_Logo_32.png")));
  setAcceptDrops(true);
  setWindowTitle(QCoreApplication::applicationName());
  profileMenu = new QMenu(this);
  createActions();
  createMenus();

  options = new Options(nullptr);
  options->loadOptions(QStringLiteral(":/optstruct.xml"));

  schemesFile = QDir(appDir()).filePath(QString::fromLatin1(appinfo::schemesFile));
  if (!QFileInfo::exists(schemesFile)) qFatal("Schemes Database has not been found!");

  project = new Project(options, nullptr);

  // The private working folder is made when a run first needs it.
  project->usePrivateFolder();

  // Pages.
  settings = new Settings(project, this);
  starter = new Starter(project, schemesFile, this);
  connect(starter, &Starter::selected, this, &MainWindow::updateProject);
  auto* simulator = new Simulator(project, this);
  simulator->setRunCommands(runAct, stopAct);
  extras = new SchemeExtras(this);
  extras->setScheme(project);
  extras->setEditActions(undoAct, redoAct);
  graph = new Graph2d(this);
  auto* graphPanel = new CtrlGraph2d(project, graph, this);
  graphPanel->offerDefaults();
  graphSplitter = new GraphSplitter;
  graphSplitter->addWidget(graph);
  graphSplitter->addWidget(graphPanel);
  graphR = new Graph2d(this);
  auto* graphRPanel = new CtrlGraph2dr(project, graphR, this);
  graphRPanel->offerDefaults();
  graphRSplitter = new GraphSplitter;
  graphRSplitter->addWidget(graphR);
  graphRSplitter->addWidget(graphRPanel);
  auto* results = new Results(project, this);
  selector = new Selector;

  // The pages in the order of `Page`.
  const auto addPage = [this](Page id, QWidget* page, const char* icon, const char* tag) {
    const int index = selector->addWidget(page, QIcon(QString::fromLatin1(icon)), tr_(tag));
    Q_ASSERT(index == id);
  };
  addPage(HomePage, starter, ":/images/home0_48.png", "MENU_HOME");
  selector->addSeparator();
  addPage(OptionsPage, settings, ":/images/run-build-configure_48.png", "MENU_SETTINGS");
  addPage(FilesPage, extras, ":/images/documents_64.png", "MENU_FILES");
  addPage(ResultsPage, results, ":/images/table_32.png", "MENU_RESULTS");
  addPage(GraphTimePage, graphSplitter, ":/images/graph-time_64.png", "MENU_GRAPH2_TIME");
  addPage(GraphRPage, graphRSplitter, ":/images/graph-pos_64.png", "MENU_GRAPH2_POS");
  selector->addSeparator();
  addPage(TerminalPage, simulator, ":/images/terminal_32.png", "MENU_CONSOLE");

  // Bottom bar.
  saveBtn = new QPushButton(saveAct->icon(), tr_("SAVE"));
  saveBtn->setToolTip(saveAct->toolTip());
  saveBtn->setEnabled(false);
  connect(saveBtn, &QPushButton::clicked, saveAct, &QAction::trigger);
  runBtn = new QPushButton(QIcon(QStringLiteral(":/images/run.png")), tr_("RUN"));
  runBtn->setEnabled(false);
  connect(runBtn, &QPushButton::clicked, this, &MainWindow::startSimulation);
  // Stop on every page, while a run goes on.
  stopBtn = new QPushButton(stopAct->icon(), tr_("STOP"));
  stopBtn->setObjectName(QStringLiteral("StopButton"));
  stopBtn->setToolTip(stopAct->toolTip());
  stopBtn->setEnabled(false);
  connect(stopBtn, &QPushButton::clicked, stopAct, &QAction::trigger);
  profilesBtn = new QPushButton(runProfilesAct->text());
  profilesBtn->setEnabled(false);
  profilesBtn->setMenu(profileMenu);
  progress = new QProgressBar;
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->hide();
  auto* bar = new QGridLayout;
  auto* left = new QHBoxLayout;
  left->addWidget(saveBtn);
  auto* right = new QHBoxLayout;
  right->addWidget(profilesBtn);
  right->addWidget(stopBtn);
  right->addWidget(runBtn);
  bar->addLayout(left, 0, 0, Qt::AlignLeft);
  bar->addWidget(progress, 0, 1);
  bar->addLayout(right, 0, 2, Qt::AlignRight);
  bar->setContentsMargins(5, 5, 10, 5);
  bar->setSpacing(0);

  giveAccessKeys();

  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(selector);
  column->addLayout(bar);
  setCentralWidget(central);

  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    restoreState(store.value(QStringLiteral("MainWindow/State")).toByteArray(), 0);
    graphSplitter->restore(store.value(QStringLiteral("MainWindow/GraphSplitter")).toByteArray());
    graphRSplitter->restore(store.value(QStringLiteral("MainWindow/GraphRSplitter")).toByteArray());
  }

  runState = new StatusLabel;
  runState->setObjectName(QStringLiteral("RunState"));
  connect(runState, &QLabel::linkActivated, this, [this](const QString& field) {
    selector->setCurrentIndex(OptionsPage);
    settings->showOption(field);
  });
  // The state of the run at the right; passing notes ("loaded", the end of a run) at the left.
  // It takes the room the passing notes leave, and a long text never widens the window.
  runState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addPermanentWidget(runState, 1);
  restorePlace(this);

  updateProject();

  connect(project, &Project::profilesChanged, this, &MainWindow::profilesChanged);
  connect(project, &Project::simulationStarted, this, &MainWindow::simStarted);
  connect(project, &Project::simulationFinished, this, &MainWindow::simFinished);
  connect(project, &Project::outDataUpdated, this, &MainWindow::simUpdated);
  connect(project, &Project::progressChanged, this, &MainWindow::simUpdated);
  connect(project, &Project::simulationFailure, this, &MainWindow::simFailed);
  connect(project, &Project::statusChanged, this, &MainWindow::updateRunState);
  connect(project, &Project::statusChanged, this, &MainWindow::updateLocks);
  connect(project, &Project::programStarted, this, &MainWindow::updateRunState);
  connect(project, &Scheme::optionsChanged, this, &MainWindow::updateRunState);
  for (auto signal : {&Scheme::savedChanged, &Scheme::changed})
    connect(project, signal, this, &MainWindow::updateTitle);
  connect(project, &Project::dataUpdated, this, &MainWindow::updateTitle);
  connect(starter, &Starter::historyChanged, this, &MainWindow::fillRecentMenu);
  connect(project, &Project::optionValuesRead, this, &MainWindow::updateRunState);
  connect(project, &Scheme::optionsChanged, this, &MainWindow::inputsEdited);
  connect(project, &Scheme::textEdited, this, &MainWindow::inputsEdited);
  connect(project, &Project::historyChanged, this, &MainWindow::inputsEdited);
  connect(project, &Project::inputsChanged, this, &MainWindow::inputsEdited);
  connect(undoAct, &QAction::triggered, project, &Project::undo);
  connect(redoAct, &QAction::triggered, project, &Project::redo);
  connect(project, &Project::historyChanged, this, &MainWindow::updateEditActions);
  fillRecentMenu();
}

MainWindow::~MainWindow() {
  // The focus moves while the pages go: the edit commands no longer follow it.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  // The pages save their texts when they are hidden: that happens while the project exists.
  hide();
  _stopRun();
  // The project's last signals, sent while it is destroyed, are not the window's business.
  disconnect(project, nullptr, this, nullptr);
  project->removePrivateFolder(false);
  delete project;
  project = nullptr;
  delete options;
  options = nullptr;
}

void MainWindow::createActions() {
  const auto make = [this](const QString& text, const QString& tip, const char* icon,
                           const char* shortcut, int id, bool enabled) {
    auto* a = new QAction(this);
    a->setText(text);
    if (!tip.isEmpty()) a->setToolTip(tip);
    if (icon) a->setIcon(QIcon(QString::fromLatin1(icon)));
    if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut), QKeySequence::NativeText));
    if (id > 0) a->setData(id);
    a->setCheckable(false);
    a->setEnabled(enabled);
    return a;
  };
  // Saving needs a project: the commands are enabled with one (updateProject).
  saveAct = make(tr_("PRJ_SAVE0"), tr_("PRJ_SAVE1"), ":/images/filesave.png", "Ctrl+S", SaveCmd, false);
  openAct = make(tr_("PRJ_OPEN0"), tr_("PRJ_OPEN1"), ":/images/folder_green.png", "Ctrl+O", OpenCmd, true);
  saveAsAct = make(tr_("PRJ_SAVEAS0"), tr_("PRJ_SAVEAS1"), ":/images/filesaveas.png", "Shift+Ctrl+S",
                   SaveAsCmd, false);
  runAct = make(tr_("RUN"), tr_("RUN_INFO"), ":/images/run.png", "Ctrl+R", RunCmd, false);
  stopAct = make(tr_("STOP"), tr_("STOP_TIP"), ":/images/cancel.png", "Ctrl+.", 0, false);
  stopAct->setObjectName(QStringLiteral("StopAction"));
  runProfilesAct = make(tr_("RUN_PROFILES"), tr_("RUN_PROFILES"), nullptr, "Ctrl+P", 0, false);
  runProfilesAct->setMenu(profileMenu);
  exportAct = make(tr_("EXPORT_ALL_DATA"), tr_("EXPORT_DATA_INFO"), nullptr, "Ctrl+E", ExportCmd, false);
  showDirAct = make(QStringLiteral("Show working folder"),
                    QStringLiteral("Show folder where raw simulation data is created"), nullptr, nullptr,
                    0, true);
  exitAct = make(tr_("EXIT"), tr_("EXIT_INFO"), nullptr, "Ctrl+Q", 0, true);
  aboutAct = make(QStringLiteral("About %1").arg(QString::fromLatin1(appinfo::name)), QString(), nullptr, nullptr,
                  AboutCmd, true);
  importRawAct = make(QStringLiteral("Import raw data"),
                      QStringLiteral("Import raw simulation data from fort.87 and fort.3"), nullptr,
                      nullptr, 0, false);
  setDirAct = make(QStringLiteral("Set working folder"),
                   QStringLiteral("Select path where raw simulation data will be created"), nullptr,
                   nullptr, 0, true);
  newAct = make(tr_("PRJ_NEW0"), tr_("PRJ_NEW1"), nullptr, "Ctrl+N", 0, true);
  helpAct = make(tr_("HELP_STEPS0"), tr_("HELP_STEPS1"), nullptr, "F1", 0, true);
  undoAct = make(tr_("UNDO"), tr_("UNDO"), nullptr, "Ctrl+Z", 0, false);
  redoAct = make(tr_("REDO"), tr_("REDO"), nullptr, "Ctrl+Shift+Z", 0, false);
  redoAct->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
  // The clipboard commands act on the focus widget; a text field takes their keys itself.
  const auto editAct = [this](const char* tag, QKeySequence::StandardKey key, const EditCommand& command) {
    auto* a = new QAction(tr_(tag), this);
    a->setShortcut(key);
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, &command] { runEdit(editFocus, command); });
    return a;
  };
  cutAct = editAct("EDIT_CUT", QKeySequence::Cut, kCut);
  copyAct = editAct("EDIT_COPY", QKeySequence::Copy, kCopy);
  pasteAct = editAct("EDIT_PASTE", QKeySequence::Paste, kPaste);
  selectAllAct = editAct("EDIT_SELECT_ALL", QKeySequence::SelectAll, kSelectAll);
  // The menu bar and its menus take the focus while they are used: the commands act on the widget
  // that had it before.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && !qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenu*>(now)) editFocus = now;
    updateClipboardActions();
  });
  // The run commands: in the menu Run, their shortcuts on the window.
  addAction(runAct);
  addAction(runProfilesAct);
  addAction(stopAct);
  connect(stopAct, &QAction::triggered, this, [this] { _stopRun(); });

  for (QAction* a : {saveAct, openAct, saveAsAct, runAct, exportAct, aboutAct})
    connect(a, &QAction::triggered, this, &MainWindow::actionTriggered);
  connect(showDirAct, &QAction::triggered, this, &MainWindow::showTempDir);
  connect(exitAct, &QAction::triggered, this, &MainWindow::close);
  connect(importRawAct, &QAction::triggered, this, &MainWindow::loadRaw);
  connect(setDirAct, &QAction::triggered, this, &MainWindow::setDir);
  connect(newAct, &QAction::triggered, this, &MainWindow::newProject);
  connect(helpAct, &QAction::triggered, this, &MainWindow::showHelp);
}

// Access keys: the menus' own; the bottom bar's beside the menu titles; each page's buttons beside
// both (the Terminal's go with its own controls).
void MainWindow::giveAccessKeys() {
  accesskeys::giveKeys(menuBar());
  QSet<QChar> shared;
  for (const QAction* a : menuBar()->actions()) shared.insert(accesskeys::keyOf(a->text()));
  const QList<QAbstractButton*> bar{saveBtn, profilesBtn, stopBtn, runBtn};
  accesskeys::giveKeys(bar, shared);
  for (const QAbstractButton* b : bar) shared.insert(accesskeys::keyOf(b->text()));
  // A page's buttons when it is shown (some come with the project).
  const auto keyPage = [this, shared](int page) {
    if (page < 0 || page == TerminalPage) return;
    QList<QAbstractButton*> own;
    // Buttons and boxes with a text of their own (not the entries of lists, not tool buttons).
    for (QAbstractButton* b : selector->stack->widget(page)->findChildren<QAbstractButton*>())
      if (!b->text().isEmpty() && !b->inherits("OptButton") &&
          (b->inherits("QCheckBox") || b->inherits("QRadioButton") ||
           (qobject_cast<QPushButton*>(b) && !static_cast<QPushButton*>(b)->isFlat() && !static_cast<QPushButton*>(b)->menu())))
        own << b;
    accesskeys::giveKeys(own, shared);
  };
  for (int i = 0; i < selector->stack->count(); ++i) keyPage(i);
  connect(selector->stack, &QStackedWidget::currentChanged, this, keyPage);
  // The pages one after the other from the keyboard, as the side list's arrow keys go.
  const auto step = [this](int by) {
    const int count = selector->list->count();
    int row = selector->list->currentRow();
    for (int n = 0; n < count; ++n) {
      row = (row + by + count) % count;
      const QListWidgetItem* item = selector->list->item(row);
      if (item->data(Qt::UserRole).toInt() >= 0 && (item->flags() & Qt::ItemIsEnabled)) {
        selector->setCurrentIndex(item->data(Qt::UserRole).toInt());
        return;
      }
    }
  };
  nextPageAct = new QAction(this);
  nextPageAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+PgDown")));
  connect(nextPageAct, &QAction::triggered, this, [step] { step(1); });
  prevPageAct = new QAction(this);
  prevPageAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+PgUp")));
  connect(prevPageAct, &QAction::triggered, this, [step] { step(-1); });
  addAction(nextPageAct);
  addAction(prevPageAct);
  selector->list->setToolTip(tr_("PAGES_TIP"));
}

void MainWindow::createMenus() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("&Project"));
  menu->addAction(newAct);
  menu->addAction(openAct);
  recentMenu = menu->addMenu(tr_("RECENT_PRJ"));
  menu->addSeparator();
  menu->addAction(saveAct);
  menu->addAction(saveAsAct);
  menu->addSeparator();
  menu->addAction(importRawAct);
  menu->addAction(setDirAct);
  menu->addAction(showDirAct);
  menu->addAction(exportAct);
  menu->addSeparator();
  menu->addAction(exitAct);
  editMenu = menuBar()->addMenu(tr_("EDIT_MENU"));
  editMenu->addAction(undoAct);
  editMenu->addAction(redoAct);
  editMenu->addSeparator();
  for (QAction* a : {cutAct, copyAct, pasteAct, selectAllAct}) editMenu->addAction(a);
  connect(editMenu, &QMenu::aboutToShow, this, &MainWindow::updateClipboardActions);
  QMenu* run = menuBar()->addMenu(tr_("RUN_MENU"));
  run->addAction(runAct);
  run->addAction(runProfilesAct);
  run->addAction(stopAct);
  QMenu* help = menuBar()->addMenu(tr_("HELP_MENU"));
  help->addAction(helpAct);
  help->addAction(aboutAct);
}

// ---------------------------------------------------------------------------------------------
// Working folder

// A run does not outlive the window: its program is asked to end, and killed if it does not.
void MainWindow::_stopRun() {
  if (project->status == Project::Paused) project->pause();
  if (project->status == Project::Running) project->stop();
}

// ---------------------------------------------------------------------------------------------
// Project state

void MainWindow::updateProject() {
  const bool has = !project->name.isEmpty();
  for (QAction* a : {importRawAct, exportAct, saveAct, saveAsAct}) a->setEnabled(has);
  saveBtn->setEnabled(has);
  for (Page page : kProjectPages) selector->setTabEnabled(page, has);
  if (has) selector->setCurrentIndex(OptionsPage);
  runFailed = false;
  ranHere = false;
  runGoing = false;
  statusBar()->clearMessage();
  updateTitle();
  updateRunState();
}

// While a run goes on, the inputs it took are locked: options, texts, undo and redo.
void MainWindow::updateLocks() {
  const bool running = project->status == Project::Running || project->status == Project::Paused;
  settings->setRunning(running);
  extras->setLocked(running);
  updateEditActions();
}

// Undo and redo name the edit they take back or make again ("Undo Typing").
void MainWindow::updateEditActions() {
  const bool idle = project->status != Project::Running && project->status != Project::Paused;
  const auto name = [](const char* named, const char* plain, const QString& edit) {
    return edit.isEmpty() ? tr_(plain) : tr_(named).replace(QLatin1String("%NAME"), edit);
  };
  undoAct->setText(name("UNDO_NAMED", "UNDO", project->undoName()));
  redoAct->setText(name("REDO_NAMED", "REDO", project->redoName()));
  undoAct->setToolTip(undoAct->text());
  redoAct->setToolTip(redoAct->text());
  undoAct->setEnabled(idle && project->canUndo());
  redoAct->setEnabled(idle && project->canRedo());
  accesskeys::giveKeys(editMenu);
}

void MainWindow::updateClipboardActions() {
  cutAct->setEnabled(canEdit(editFocus, kCut));
  copyAct->setEnabled(canEdit(editFocus, kCopy));
  pasteAct->setEnabled(canEdit(editFocus, kPaste));
  selectAllAct->setEnabled(canEdit(editFocus, kSelectAll));
}

void MainWindow::updateTitle() {
  QString title = QCoreApplication::applicationName();
  if (!project->name.isEmpty()) {
    title = QStringLiteral("%1%2 - %3").arg(project->displayName(), project->saved ? QString() : QStringLiteral("*"), title);
  }
  if (project->status == Project::Running || project->status == Project::Paused) {
    // The run to its end time by its progress; a phase after it by its name (and its own progress).
    const int p = project->progressPromille();
    const QString value = QStringLiteral("%1 %").arg(QString::number(qMax(p, 0) * 0.1, 'f', 1));
    const QString phase = project->phaseName();
    if (!phase.isEmpty())
      title += QStringLiteral(" (%1)").arg(p >= 0 ? phase + QStringLiteral(": ") + value : phase);
    else if (p >= 0)
      title += QStringLiteral(" (%1)").arg(value);
  }
  setWindowTitle(title);
}

// The state of the project's run, in words, in the status bar.
void MainWindow::updateRunState() {
  QString text;
  runState->setToolTip(QString());
  switch (project->status) {
    case Project::Running: {
      // The program that runs, or the last one while the end of the run is taken in.
      const int i = qMin(project->current, int(project->executors.size()) - 1);
      const QString program = i >= 0 ? project->executors.at(i).name : QString();
      const int p = project->progressPromille();
      const QString phase = project->phaseName();
      text = tr_(phase.isEmpty() ? (p >= 0 ? "STATE_RUNNING_AT" : "STATE_RUNNING")
                                 : (p >= 0 ? "STATE_RUNNING_PHASE_AT" : "STATE_RUNNING_PHASE"))
                 .replace(QLatin1String("%NAME"), program)
                 .replace(QLatin1String("%PHASE"), phase)
                 .replace(QLatin1String("%VALUE"), QString::number(qMax(p, 0) * 0.1, 'f', 1));
      break;
    }
    case Project::Paused:
      text = tr_("STATE_PAUSED");
      break;
    case Project::Finished:
      // Results that came with the project are no run of this session.
      text = tr_(runFailed                                ? "STATE_FAILED"
                 : !ranHere                               ? "STATE_READY"
                 : project->wasSimulationSuccessful() ? "STATE_FINISHED"
                                                      : "STATE_STOPPED");
      break;
    default:
      text = tr_(runFailed ? "STATE_FAILED" : project->name.isEmpty() ? "STATE_NO_PROJECT" : "STATE_READY");
      break;
  }
  if (runFailed && !project->refusal.isEmpty()) text = tr_("STATE_REFUSED");
  // Before a run: what keeps it from starting, a field with a bad value first, named with a link
  // that opens the tree at it.
  const bool idle = project->status != Project::Running && project->status != Project::Paused;
  QString notReady;
  runState->setTextFormat(Qt::PlainText);
  if (idle && !project->name.isEmpty()) {
    if (const QStringList invalid = project->invalidValues(); !invalid.isEmpty()) {
      const QString first = invalid.first();
      const int eq = first.indexOf(QLatin1String(" = "));
      const QString field = eq > 0 ? first.left(eq) : first;
      const QString why = eq > 0 ? first.mid(eq + 3) : QString();
      notReady = first;
      if (!runFailed) {
        // Rich text: only what would be markup is escaped.
        const auto escaped = [](QString t) {
          return t.replace(QLatin1Char('&'), QLatin1String("&amp;"))
              .replace(QLatin1Char('<'), QLatin1String("&lt;"))
              .replace(QLatin1Char('>'), QLatin1String("&gt;"));
        };
        text = tr_("STATE_INVALID")
                   .replace(QLatin1String("%FIELD"), QStringLiteral("<a href=\"%1\">%2</a>").arg(QString(field).toHtmlEscaped(), escaped(field)))
                   .replace(QLatin1String("%WHY"), escaped(why));
        runState->setTextFormat(Qt::RichText);
        runState->setToolTip(wrappedTip(invalid));
        // The tree opens at the field.
        settings->revealOption(field);
      }
    } else if (const QStringList refused = project->refusedSettings(); !refused.isEmpty()) {
      notReady = refused.first();
      if (!runFailed) {
        text = tr_("STATE_NOT_READY").replace(QLatin1String("%NAME"), refused.first());
        runState->setToolTip(wrappedTip(refused));
      }
    } else if (const QStringList misread = project->misreadValues(); !misread.isEmpty() && !runFailed) {
      // Ready, but a value is read otherwise than it stands: named, and Run asks.
      text = tr_("STATE_READY_MISREAD").replace(QLatin1String("%NAME"), misread.first());
      runState->setToolTip(wrappedTip(misread));
    }
  }
  runState->setStatus(text);
  // Run starts only what can run, and says why not.
  const bool ready = idle && !project->name.isEmpty() && notReady.isEmpty();
  for (QAction* a : {runAct}) a->setEnabled(ready);
  runBtn->setEnabled(ready);
  stopAct->setEnabled(!idle);
  stopBtn->setEnabled(!idle);
  runBtn->setToolTip(ready || !idle || project->name.isEmpty()
                         ? tr_("RUN_TIP")
                         : tr_("RUN_NOT_READY_TIP").replace(QLatin1String("%WHY"), notReady));
  runAct->setToolTip(runBtn->toolTip());
}

// An edit of the inputs: what the last failure said may no longer hold.
void MainWindow::inputsEdited() {
  if (project->status == Project::Running || project->status == Project::Paused) return;
  runFailed = false;
  // Inputs edited since the last run: ready for the next, nothing of that run is its state.
  ranHere = false;
  if (project->refusal.isEmpty()) statusBar()->clearMessage();
  updateRunState();
}

namespace {

// The first local file of a drop.
QString droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return QString();
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile();
  return QString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  // As from the menu: unsaved changes asked about first, the outcome in the status bar.
  starter->openFile(file);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Unsaved changes or a run going on: Save / Discard / Cancel, the run stopped first.
  if (!starter->releaseProject()) {
    event->ignore();
    return;
  }
  {
    QSettings store(settingsFile(), QSettings::IniFormat);
    store.setValue(QStringLiteral("MainWindow/Geometry"), saveGeometry());
    store.setValue(QString::fromLatin1(kNormalKey), normalGeometry());
    store.setValue(QString::fromLatin1(kMaximizedKey), isMaximized());
    store.setValue(QStringLiteral("MainWindow/State"), saveState(0));
    store.setValue(QStringLiteral("MainWindow/GraphSplitter"), graphSplitter->saveState());
    store.setValue(QStringLiteral("MainWindow/GraphRSplitter"), graphRSplitter->saveState());
  }
  _stopRun();
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindow::actionTriggered() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  // A shortcut leaves the focus in a field being typed into: what it holds is taken first.
  if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) emit edit->editingFinished();
  switch (action->data().toInt()) {
    case SaveCmd:
      starter->saveProject();
      break;
    case OpenCmd:
      starter->loadProject();
      break;
    case SaveAsCmd:
      starter->saveAsProject();
      break;
    case RunCmd:
      startSimulation();
      break;
    case ExportCmd:
      exportData();
      break;
    case AboutCmd:
      showAbout();
      break;
    default:
      break;
  }
}

void MainWindow::startSimulation() {
  if (!project->name.isEmpty()) {
    if (!runWithMisread()) return;
    project->selectProfile(-1);
    project->start();
    return;
  }
  for (QWidget* w : {static_cast<QWidget*>(runBtn), static_cast<QWidget*>(profilesBtn)}) w->setEnabled(false);
  for (QAction* a : {runAct, runProfilesAct, importRawAct}) a->setEnabled(false);
}

void MainWindow::runProfile() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action || !runWithMisread()) return;
  if (project->selectProfile(action->data().toInt())) project->start();
}

bool MainWindow::runWithMisread() {
  const QStringList misread = project->misreadValues();
  if (misread.isEmpty()) return true;
  QMessageBox box(QMessageBox::Warning, tr_("MISREAD_TITLE"),
                  tr_("MISREAD_ASK").replace(QLatin1String("%LIST"), QStringLiteral("\n\u2022 ") + misread.join(QStringLiteral("\n\u2022 "))),
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("MisreadBox"));
  QPushButton* run = box.addButton(tr_("MISREAD_RUN"), QMessageBox::AcceptRole);
  QPushButton* show = box.addButton(tr_("MISREAD_SHOW"), QMessageBox::RejectRole);
  box.setDefaultButton(show);
  box.setEscapeButton(show);
  box.exec();
  if (box.clickedButton() == run) return true;
  // The keyword text, where the values stand, marked.
  selector->setCurrentIndex(FilesPage);
  return false;
}

void MainWindow::profilesChanged() {
  const QStringList names = project->profileList();
  profileMenu->clear();
  if (names.isEmpty()) {
    QAction* none = profileMenu->addAction(QStringLiteral("No Profiles"));
    none->setEnabled(false);
    accesskeys::giveKeys(profileMenu);
    profilesBtn->setEnabled(false);
    runProfilesAct->setEnabled(false);
    return;
  }
  for (int i = 0; i < names.size(); ++i) {
    QAction* entry = profileMenu->addAction(QString(names.at(i)).replace(QLatin1String("&"), QLatin1String("&&")));
    entry->setData(i);
    connect(entry, &QAction::triggered, this, &MainWindow::runProfile);
  }
  accesskeys::giveKeys(profileMenu);
  profilesBtn->setEnabled(true);
  runProfilesAct->setEnabled(true);
}

void MainWindow::newProject() {
  selector->setCurrentIndex(HomePage);
  if (starter->schemeList->currentRow() < 0 && starter->schemeList->count() > 0) starter->schemeList->setCurrentRow(0);
  starter->schemeList->setFocus();
  statusBar()->showMessage(tr_("PRJ_SCHEM_HINT"));
}

void MainWindow::fillRecentMenu() {
  recentMenu->clear();
  for (const QString& file : std::as_const(starter->history)) {
    QAction* entry =
        recentMenu->addAction(QFileInfo(file).completeBaseName().replace(QLatin1String("&"), QLatin1String("&&")));
    entry->setToolTip(file);
    entry->setStatusTip(file);
    entry->setEnabled(QFileInfo::exists(file));
    connect(entry, &QAction::triggered, this, [this, file] { starter->openFile(file); });
  }
  if (starter->history.isEmpty()) recentMenu->addAction(tr_("RECENT_NONE"))->setEnabled(false);
  recentMenu->setToolTipsVisible(true);
  accesskeys::giveKeys(recentMenu);
}

void MainWindow::showHelp() {
  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("HelpDialog"));
  dialog->setWindowTitle(tr_("HELP_STEPS0"));
  auto* text = new QTextBrowser;
  text->setHtml(tr_("HELP_STEPS_TEXT"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto* box = new QVBoxLayout(dialog);
  box->addWidget(text);
  box->addWidget(buttons);
  dialog->resize(560, 480);
  dialog->show();
}

void MainWindow::exportData() {
  const QString file = filedialogs::saveFile(
      nullptr, tr_("EXPORT_DATA"),
      filedialogs::startIn(QStringLiteral("Export"), project->fileBaseName() + QStringLiteral(".tsv")),
      tr_("EXPORT_FILTER"), QStringLiteral("tsv"));
  filedialogs::remember(QStringLiteral("Export"), file);
  if (file.isEmpty()) return;
  // A long export shows its progress, with Cancel.
  QProgressDialog progress(tr_("EXPORTING").replace(QLatin1String("%FILE"), file), tr_("CANCEL"), 0, 1, this);
  progress.setObjectName(QStringLiteral("ExportProgress"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoReset(false);
  bool cancelled = false;
  const bool ok = project->exportOutData(file, [&](int done, int all) {
    progress.setMaximum(all);
    progress.setValue(done);
    cancelled = progress.wasCanceled();
    return !cancelled;
  });
  progress.reset();
  if (cancelled) {
    statusNote(this, tr_("EXPORT_CANCELLED").replace(QLatin1String("%FILE"), file));
    return;
  }
  statusNote(this, tr_(ok ? "FILE_SAVE_SUCCESS" : "FILE_SAVE_FAILURE").replace(QLatin1String("%FILE"), file), !ok);
}

void MainWindow::loadRaw() {
  const QString folder =
      filedialogs::folder(nullptr, QStringLiteral("Select Path"), filedialogs::startIn(QStringLiteral("RawData")));
  filedialogs::remember(QStringLiteral("RawData"), folder, true);
  if (folder.isEmpty()) return;
  if (!project->setPath(folder, false)) {
    statusNote(this, QStringLiteral("The folder %1 does not exist.").arg(folder), true);
    return;
  }
  if (project->importRaw())
    statusNote(this, QStringLiteral("Results imported from %1").arg(folder));
  else
    statusNote(this,
               QStringLiteral("Nothing imported: %1 lacks %2 or %3.")
                   .arg(folder, options->settings.datafile, options->settings.compufile),
               true);
  _restoreWorkFolder();
}

void MainWindow::_restoreWorkFolder() {
  if (workPath.isEmpty() || workPath == project->privateFolder)
    project->usePrivateFolder();
  else
    project->setPath(workPath, true);
}

void MainWindow::setDir() {
  const QString folder =
      filedialogs::folder(nullptr, QStringLiteral("Select Path"), filedialogs::startIn(QStringLiteral("WorkFolder")));
  filedialogs::remember(QStringLiteral("WorkFolder"), folder, true);
  if (folder.isEmpty()) return;
  if (!QDir(folder).exists()) QDir().mkpath(folder);
  workPath = folder;
  qDebug() << "Custom absolute project path:" << folder;
  project->removePrivateFolder(true);
  project->setPath(workPath, true);
}

void MainWindow::showTempDir() {
  const QString folder = project->workingFolder(true);
  if (folder.isEmpty()) return;
  workPath = folder;
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void MainWindow::showAbout() {
  auto* dialog = new QDialog(nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  Ui_AboutDialog form;
  form.setupUi(dialog);
  QString html = form.textEdit->toHtml();
  html.replace(QLatin1String("%VERSIONGUI"), QCoreApplication::applicationVersion(), Qt::CaseSensitive);
  html.replace(QLatin1String("%DATE"), gAppDate, Qt::CaseSensitive);
  form.textEdit->setHtml(html);
  dialog->show();
}

// ---------------------------------------------------------------------------------------------
// Progress of a run

void MainWindow::simStarted() {
  runFailed = false;
  ranHere = true;
  runGoing = true;
  workPath = project->path;
  statusBar()->clearMessage();
  progress->show();
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setFormat(QStringLiteral("%p%"));
  progress->setTextVisible(true);
  updateTitle();
  updateRunState();
}

void MainWindow::simUpdated() {
  if (project->status != Project::Running) return;
  // A phase without a measure of its progress (the grid error estimate) is shown busy.
  const int p = project->progressPromille();
  if (p >= 0) {
    progress->setRange(0, 1000);
    progress->setValue(p);
  } else {
    progress->setRange(0, 0);
  }
  progress->setToolTip(Simulator::phaseText(project, p));
  updateTitle();
  updateRunState();
}

void MainWindow::simFinished() {
  progress->setRange(0, 1000);
  progress->setValue(1000);
  progress->hide();
  // A run that ended normally says so in the status bar, where it stays until the next run or
  // project; a stop (its program's end follows) or results taken in without a run say nothing.
  if (runGoing && project->status != Project::Running) {
    runGoing = false;
    if (project->wasSimulationSuccessful()) statusBar()->showMessage(Simulator::successText());
  }
  updateTitle();
  updateRunState();
}

// The reason of a failure stands on the Terminal page: the page is shown.
void MainWindow::simFailed() {
  runFailed = true;
  runGoing = false;
  updateRunState();
  selector->setCurrentIndex(TerminalPage);
}
