/*
 * Fills a page with recent project files and predefined schemes, and carries out opening,
 * creating, saving and leaving a project. A click on a row arrives in projectSelected() or
 * schemeSelected() with the data stored in that row; both go through releaseProject() before the
 * open project is replaced, and selected() is emitted once the new one is in place. Saving runs in
 * two steps, _saveTarget() for the file name and _writeTo() for the writing, so that
 * releaseProject() can stop a run between them. The recent files live in `history`, which is read
 * from the settings at construction and written back at destruction.
 */
#include "app/starter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "model/project.h"
#include "model/scheme.h"
#include "model/settingsfile.h"
#include "model/translation.h"
#include "widgets/filedialogs.h"
#include "widgets/listdelegate.h"
#include "widgets/statusnote.h"

namespace {

// Time between two looks at which recent files exist (ms). Each look asks the file system once per
// entry in the GUI thread: 20 entries make up to 40 lookups a second.
const int kCheckMs = 500;
// A project file is binary (".tavlen") or readable text (".xml", for version control).
const char* const kProjectFilter = "Tavlen Project (*.tavlen);;Tavlen Project as readable text (*.xml)";
const char* const kOpenFilter = "Tavlen Project (*.tavlen *.xml)";
// Without the dot: _saveTarget() puts one in front when it builds the proposed name.
const char* const kProjectSuffix = "tavlen";
const char* const kProjectDialog = "Project";  // the key of the project dialogs' last folder

QString tr_(const char* tag) { return translator.translate(QString::fromLatin1(tag)); }

// Base folder for history entries with a relative path; absolute entries ignore it.
QString appDir() { return QCoreApplication::applicationDirPath(); }

// Index 0 is the newest file, so "PrjHistory/file0" is the top row of the list.
QString historyKey(int i) { return QStringLiteral("PrjHistory/file%1").arg(i); }

// A modal message box without parent; the informative text is left out when empty.
int tell(const QString& text, const QString& info = QString()) {
  QMessageBox box;
  box.setText(text);
  if (!info.isEmpty()) box.setInformativeText(info);
  return box.exec();
}

}  // namespace

Starter::Starter(Project* project, QString schemesFile, QWidget* parent)
    : QWidget(parent), project(project) {
  // Without a project no widget is made and no timer runs: the list pointers stay null, which is
  // why checkFiles() tests recentList and the slots test project.
  if (!project) {
    qCritical() << "Cannot initialise Starter(). Project is not provided";
    return;
  }
  this->schemesFile = schemesFile.trimmed();

  recentList = new QListWidget(this);
  schemeList = new QListWidget(this);
  QFont font = schemeList->font();
  font.setPixelSize(16);
  schemeList->setFont(font);
  recentList->setFont(font);
  schemeList->setItemDelegate(new ListDelegate(schemeList));
  recentList->setItemDelegate(new ListDelegate(recentList));

  auto* newLabel = new QLabel(tr_("PRJ_SCHEM"));
  schemeHint = new QLabel(tr_("PRJ_SCHEM_HINT"));
  schemeHint->setWordWrap(true);
  auto* recentLabel = new QLabel(tr_("RECENT_PRJ"));
  auto* openBtn = new QPushButton(tr_("PRJ_OPEN"));
  connect(openBtn, &QPushButton::clicked, this, &Starter::loadProject);

  auto* newBox = new QGroupBox;
  auto* newColumn = new QVBoxLayout(newBox);
  newColumn->addWidget(newLabel);
  newColumn->addWidget(schemeHint);
  newColumn->addWidget(schemeList);
  auto* recentBox = new QGroupBox;
  auto* recentColumn = new QVBoxLayout(recentBox);
  recentColumn->addWidget(recentLabel);
  recentColumn->addWidget(recentList);
  recentColumn->addWidget(openBtn);
  // The schemes' names are long: their column takes two thirds of the room.
  auto* row = new QHBoxLayout(this);
  row->addWidget(recentBox, 1);
  row->addWidget(newBox, 2);

  // Return or Enter on the list's current row chooses it, as a click on the row does.
  for (QListWidget* list : {recentList, schemeList})
    connect(list, &QListWidget::itemActivated, this, [list](QListWidgetItem* item) {
      if (auto* row = qobject_cast<ListDelegateEditor*>(list->itemWidget(item))) row->click();
    });

  // Both calls fill the list widgets, so they come after these are made.
  loadHistory();
  loadSchemeList();

  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &Starter::checkFiles);
  // Checked once at once, or rows of missing files would show until the timer first fires. It
  // needs the rows that loadHistory() has made.
  checkFiles();
  timer->start(kCheckMs);
}

Starter::~Starter() {
  // Within this class the history reaches the settings only here; updateHistory() changes just the
  // list in memory.
  if (project) saveHistory();
  qDeleteAll(schemes);
  schemes.clear();
}

// ---------------------------------------------------------------------------------------------
// Recent project files

void Starter::loadHistory() {
  QSettings store(settingsFile(), QSettings::IniFormat);
  history.clear();
  for (int i = 0; i < maxHistory; ++i) {
    const QString entry = store.value(historyKey(i), QString()).toString();
    // The first empty key ends the list: with file0 and file1 set and file2 missing, two entries
    // are read and file3 is not looked at.
    if (entry.isEmpty()) break;
    history.append(entry);
  }
  updatePrjList();
}

void Starter::saveHistory() {
  QSettings store(settingsFile(), QSettings::IniFormat);
  // Stored as UTF-8 bytes; QVariant::toString() in loadHistory() decodes a byte array as UTF-8, so
  // the path comes back unchanged.
  for (int i = 0; i < history.size(); ++i) store.setValue(historyKey(i), history.at(i).toUtf8());
}

// Builds one row per history entry in the same order. checkFiles() and projectSelected() rely on
// row i being history.at(i), so a change to `history` must be followed by this call. New rows
// start visible; the next checkFiles() hides those whose file is gone.
void Starter::updatePrjList() {
  recentList->clear();
  for (int i = 0; i < history.size(); ++i) {
    const QString& entry = history.at(i);
    // The name without its ending, whichever it is (".tavlen", ".xml"), as the title shows it.
    const QString text = QFileInfo(entry).completeBaseName();
    auto* item = new QListWidgetItem(text, recentList);
    item->setToolTip(entry);
    auto* editor = new ListDelegateEditor;
    editor->text = text;
    // Stored as an int because projectSelected() ignores data of another type.
    editor->data = i;
    editor->setToolTip(entry);
    recentList->setItemWidget(item, editor);
    connect(editor, &ListDelegateEditor::clicked, this, &Starter::projectSelected);
  }
}

void Starter::updateHistory() {
  const QString file = project->dataFile;
  if (file.isEmpty()) return;
  // Removed before it is put in front, so a file opened again moves up instead of showing twice:
  // A, B, C becomes C, A, B when C is opened. The paths are compared as text, so another spelling
  // of the same path counts as another file.
  history.removeOne(file);
  history.prepend(file);
  while (history.size() > maxHistory) history.removeLast();
  updatePrjList();
  emit historyChanged();
}

// Rows are hidden, not removed: the indexes keep matching `history`, and a file that comes back,
// on a drive plugged in again for instance, shows up at the next check.
void Starter::checkFiles() {
  if (!recentList) return;
  const QDir base(appDir());
  for (int i = 0; i < history.size() && i < recentList->count(); ++i)
    recentList->item(i)->setHidden(!QFileInfo(base, history.at(i)).exists());
}

// ---------------------------------------------------------------------------------------------
// New projects

void Starter::loadSchemeList() {
  if (!project) return;
  // The old schemes are owned here and deleted before the new ones are taken in, so a Scheme
  // pointer got earlier must not be used after this call.
  qDeleteAll(schemes);
  schemes = Scheme::loadAll(schemesFile, project->options);
  schemeList->clear();
  for (Scheme* scheme : std::as_const(schemes)) {
    auto* item = new QListWidgetItem(scheme->description, schemeList);
    item->setToolTip(scheme->description);
    auto* editor = new ListDelegateEditor;
    editor->text = scheme->description;
    // The row carries the scheme's name, not its index; schemeSelected() looks the name up, and
    // the first match wins.
    editor->data = scheme->name;
    editor->setToolTip(scheme->description);
    schemeList->setItemWidget(item, editor);
    connect(editor, &ListDelegateEditor::clicked, this, &Starter::schemeSelected);
  }
}

void Starter::schemeSelected(QVariant& var) {
  if (!project || var.type() != QVariant::String) return;
  const QString wanted = var.toString();
  int index = -1;
  for (int i = 0; i < schemes.size(); ++i) {
    if (schemes.at(i)->name == wanted) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    qCritical() << "Starter::schemeSelected(). Unexpected Error. Cannot find scheme" << wanted
                << "among loaded schemes.";
    loadSchemeList();
    return;
  }
  Scheme* scheme = schemes.at(index);
  // Asked only once the scheme is found, so a failed lookup does not bother the user with a
  // question about the open project.
  if (!releaseProject()) return;
  project->newProject(scheme);
  qDebug() << "Selected scheme:" << scheme->name << " / " << scheme->name << " / " << wanted << " / "
           << index;
  emit selected();
}

void Starter::advancedSelected() {
  if (!project || !releaseProject()) return;
  project->newProject();
  emit selected();
}

// ---------------------------------------------------------------------------------------------
// Project files

void Starter::projectSelected(QVariant& var) {
  if (!project || var.type() != QVariant::Int) return;
  const int index = var.toInt();
  if (index < 0 || index >= history.size()) {
    updatePrjList();
    return;
  }
  openFile(history.at(index));
}

void Starter::openFile(const QString& file) {
  // The order of the tests matters: an empty name, as after a cancelled dialog, returns before
  // releaseProject() could ask anything or stop a run.
  if (!project || file.trimmed().isEmpty() || !releaseProject()) return;
  _loadProject(file);
}

void Starter::_loadProject(QString file) {
  // Only a successful load enters the history and emits selected(). updateHistory() reads the name
  // from project->dataFile, so it has to come after load().
  if (project->load(file)) {
    updateHistory();
    emit selected();
    statusNote(this, QStringLiteral("Project has been loaded: %1").arg(file));
  } else {
    statusNote(this, QStringLiteral("Failed to load the project: %1 holds no project that can be read.").arg(file), true);
  }
}

void Starter::loadProject() {
  if (!project) return;
  const QString file = filedialogs::openFile(nullptr, QStringLiteral("Project to load"),
                                             filedialogs::startIn(kProjectDialog), QString::fromLatin1(kOpenFilter));
  filedialogs::remember(kProjectDialog, file);
  openFile(file);
}

void Starter::saveProject() { _save(false); }

void Starter::saveAsProject() { _save(true); }

void Starter::_save(bool askAlways) {
  if (!project || project->name.isEmpty()) return;
  const QString target = _saveTarget(askAlways);
  if (!target.isEmpty()) _writeTo(target);
}

QString Starter::_saveTarget(bool askAlways) {
  const QString own = project->dataFile;
  // A plain save of a project that has a file needs no dialog; Save As goes on and proposes that
  // file's name.
  if (!own.isEmpty() && !askAlways) return own;
  const QString proposal =
      own.isEmpty() ? filedialogs::startIn(kProjectDialog, project->fileBaseName() + QLatin1Char('.') +
                                                               QString::fromLatin1(kProjectSuffix))
                    : own;
  // A name without a suffix gets ".tavlen"; a suffix other than ".tavlen" and ".xml" is refused.
  const QString answer =
      filedialogs::saveFile(nullptr, QStringLiteral("New Project Name"), proposal,
                            QString::fromLatin1(kProjectFilter), QString::fromLatin1(kProjectSuffix));
  if (answer.isEmpty()) return QString();
  filedialogs::remember(kProjectDialog, answer);
  // Holds the whole file name in lower case, so the endings are matched in any case: "Plan.XML"
  // passes as "plan.xml", "plan.txt" is refused.
  const QString suffix = QFileInfo(answer).fileName().toLower();
  if (!suffix.endsWith(QLatin1String(".tavlen")) && !suffix.endsWith(QLatin1String(".xml"))) {
    statusNote(this, QStringLiteral("Not saved: a project file ends with \".tavlen\", or \".xml\" as readable text (%1).").arg(answer), true);
    return QString();
  }
  return answer;
}

void Starter::_writeTo(const QString& target) {
  if (project->save(target)) {
    qDebug() << "Project" << project->description << "saved to:" << target;
    // Every saved project is a recent one.
    updateHistory();
    statusNote(this, QStringLiteral("Project has been saved: %1").arg(target));
  } else {
    statusNote(this, QStringLiteral("Failed to save the project: %1 could not be written.").arg(target), true);
  }
}

// ---------------------------------------------------------------------------------------------
// Leaving the project

bool Starter::releaseProject() {
  if (!project) return false;
  const auto isRunning = [this] {
    return project->status == Project::Running || project->status == Project::Paused;
  };
  const bool named = !project->name.isEmpty();
  // Nothing can be lost here: no run goes on, and the project is either saved or has no name,
  // which stands for no project.
  if (!isRunning() && (project->saved || !named)) return true;
  // Over the window it asks for.
  QMessageBox box(window());
  QPushButton* keep = nullptr;
  if (isRunning()) {
    box.setText(tr_("RUN_GOING_ON"));
    // The text names the buttons the box shows: Keep Earlier Results only with earlier results.
    if (named && project->hasStoredResults()) keep = box.addButton(tr_("KEEP_EARLIER"), QMessageBox::AcceptRole);
    box.setInformativeText(tr_(keep ? "RUN_GOING_ON_INFO" : "RUN_GOING_ON_INFO_NO_KEEP"));
  } else {
    box.setText(QStringLiteral("The project has been modified."));
    box.setInformativeText(QStringLiteral("Do you want to save your changes?"));
  }
  box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  // While a run goes on, a hasty Return must not end it, so Cancel is the default; otherwise it is
  // Save.
  box.setDefaultButton(isRunning() ? QMessageBox::Cancel : QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  // A run that ends while the box is open: the box says so instead of a second box over it.
  const QMetaObject::Connection ended = connect(project, &Project::statusChanged, &box, [&] {
    if (isRunning()) return;
    box.setText(tr_("RUN_ENDED"));
    box.setInformativeText(tr_("RUN_ENDED_INFO"));
    if (keep) keep->hide();
  });
  box.exec();
  // Cut before stopRun() below, whose status changes would otherwise still rewrite the closed box.
  disconnect(ended);
  const bool keepEarlier = keep && box.clickedButton() == keep;
  // Keep Earlier Results is a custom button, for which standardButton() gives NoButton, and that
  // counts as Cancel below. It is therefore turned into Save first and differs only in the flag
  // set on the project.
  const int answer = keepEarlier ? int(QMessageBox::Save) : box.standardButton(box.clickedButton());
  if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton) return false;
  if (answer == QMessageBox::Save) {
    // The file is chosen while the run still goes on: a cancelled dialog leaves it running.
    const QString target = named ? _saveTarget(false) : QString();
    if (named && target.isEmpty()) return false;
    // Asked anew, as the run may have ended while the box or the file dialog was open. The flags
    // are set before stopRun(), because the results are taken in during that call.
    if (isRunning()) {
      project->keepEarlierResults = keepEarlier;
      project->stopKeepsFurther = true;  // what is saved is the furthest results there are
      stopRun(project);
    }
    if (named) _writeTo(target);
    // A failed write leaves `saved` false, so the caller does not replace the project, though the
    // run has been stopped by then. Without a name there was nothing to write.
    return !named || project->saved;
  }
  stopRun(project);
  return true;
}

void Starter::stopRun(Project* project) {
  if (!project) return;
  // Only a Running project gets past the next line to stop(), so a paused run is first taken out
  // of its pause.
  if (project->status == Project::Paused) project->pause();
  if (project->status != Project::Running) return;
  project->stop();
  // The program has ended; its end (results stored, Finished) arrives through the event loop.
  QEventLoop loop;
  const QMetaObject::Connection done = connect(project, &Project::statusChanged, &loop, [&loop, project] {
    if (project->status != Project::Running) loop.quit();
  });
  // Tested again because stop() may already have brought the end: its signal would have passed
  // before the connection, and the loop would wait for ever. While the loop runs, other events are
  // handled too, user input included.
  if (project->status == Project::Running) loop.exec();
  disconnect(done);
}

// ---------------------------------------------------------------------------------------------
// Working folder

bool Starter::selectPath() {
  if (!project) return false;
  QString start = project->path.trimmed();
  if (start.isEmpty()) start = QDir::homePath();
  const QString folder = filedialogs::folder(nullptr, tr_("PRJ_PATH"), start);
  if (folder.isEmpty()) return false;
  QDir dir(folder);
  if (!dir.exists()) {
    // mkdir() makes only the last folder of the path; if its parent is missing too, it fails and
    // the message is shown.
    if (!QDir().mkdir(folder)) {
      tell(tr_("DIR_NO_CREATE"));
      return false;
    }
  } else if (!dir.entryList(QDir::Files).isEmpty()) {
    QMessageBox box;
    box.setText(tr_("DIR_NO_EMPTY1"));
    box.setInformativeText(tr_("DIR_NO_EMPTY0"));
    QPushButton* cancel = box.addButton(tr_("CANCEL"), QMessageBox::RejectRole);
    box.addButton(tr_("IGNORE"), QMessageBox::AcceptRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // A box closed without a button counts as Cancel.
    if (box.clickedButton() == cancel || !box.clickedButton()) return false;
  }
  return project->setPath(folder, true);
}
