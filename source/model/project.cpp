// The open project: set-up and the run chain's programs, project files and clearing, the
// settings store and the stored profiles. The inputs of a run are in projectinputs.cpp, the keyword
// file made from the tree in projectkeywords.cpp, the text read back in projectreadback.cpp, undo
// and redo in projecthistory.cpp, the run chain in projectrun.cpp, the result table and its
// exports in projectresults.cpp.
#include "model/project.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <signal.h>
#include <unistd.h>

#include "model/childprocess.h"
#include "model/projectcommon.h"
#include "model/storestream.h"

using projectcommon::withName;

namespace {

// Value types the settings store reads back: plain values whose stream form cannot promise
// more data than it holds. Other types (containers, polygons, images) read a count from the text
// and reserve for it before reading, so a damaged or forged store could exhaust memory; such a
// value ends the store like any other damage.
bool isPlainSettingType(quint32 type) {
  switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and set-up

Project::Project(Options* options, QObject* parent) : Scheme(options, parent) {
  if (!options) qFatal("Project::Project. Null pointer for Options.");
  qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
  qRegisterMetaType<QProcess::ProcessError>("QProcess::ProcessError");
  // The process belongs to the project's parent; without one the project keeps it.
  process = new ChildProcess(parent ? parent : static_cast<QObject*>(this));
  status = Empty;
  current = -1;
  readOffset = 0;
  simTime = 0.0f;
  stepTime = 0.0f;
  duration = 0.0f;
  selectedProfile = -1;
  stoppedByUser = false;

  timeField = options->settings.timefield;
  resultFile = options->settings.datafile;
  compuFile = options->settings.compufile;
  fieldSize = options->settings.fieldsize;
  durOptionName = options->settings.durOptionName;

  for (const OExecutor& executor : std::as_const(options->executors))
    addExecutor(executor.name, executor.path, executor.failure, executor.success);

  pollTimer = new QTimer(this);
  pollTimer->stop();

  connect(pollTimer, &QTimer::timeout, this, &Project::readOutput);
  outputTimer = new QTimer(this);
  outputTimer->setSingleShot(true);
  outputTimer->setInterval(projectcommon::kGrowingPollMs);
  connect(outputTimer, &QTimer::timeout, this, &Project::_takeOutput);
  connect(process, &ChildProcess::errorOccurred, this, &Project::procError);
  connect(process, &ChildProcess::started, this, &Project::procStarted, Qt::QueuedConnection);
  connect(process, &ChildProcess::finished, this, &Project::procFinished, Qt::QueuedConnection);
  connect(process, &ChildProcess::readyReadStandardError, this, &Project::readyErr);
  connect(process, &ChildProcess::readyReadStandardOutput, this, &Project::readyStd);
  connect(this, &Scheme::optionsChanged, this, &Project::generateFiles);
  connect(this, &Scheme::textEdited, this, &Project::_textEdited);
}

Project::~Project() {
  qDeleteAll(profiles);
  profiles.clear();
}

void Project::_setStatus(ProjectStatus s) {
  if (status == s) return;
  status = s;
  emit statusChanged();
}

void Project::newProject() {
  clear();
  unsavedIdentity = QUuid::createUuid().toString();
  for (OGroup& group : options->groups) {
    SchemeNode* node = addGroup(group.text, nullptr, nullptr, true);
    if (!node) continue;
    for (const OOption& option : group.options)
      addOption(options->getOption(option.name), node, nullptr, true);
  }
  _resetHistory();
  _setSaved(true);
  emit dataUpdated();
}

void Project::newProject(Scheme* scheme) { _takeScheme(scheme, true); }

void Project::_takeScheme(Scheme* scheme, bool generate) {
  clear();
  unsavedIdentity = QUuid::createUuid().toString();
  copy(scheme);
  if (!hasExtra(QStringLiteral("OUTPUT_DATA"))) addExtra(QStringLiteral("OUTPUT_DATA"), QString());
  // The options its flow configuration needs are there from the start (not set).
  offerFlowOptions();
  const QString inpId = QStringLiteral("CUSTOM_INP");
  const SchemeExtra* inp = hasExtra(inpId) ? getExtra(inpId) : nullptr;
  if (generate || !inp || inp->text.isEmpty())
    generateFiles();
  else
    readKeywordText();
  _resetHistory();
  _setSaved(true);
  emit dataUpdated();
}

QString Project::displayName() const {
  if (!dataFile.isEmpty()) return QFileInfo(dataFile).completeBaseName();
  if (!description.trimmed().isEmpty()) return description.trimmed();
  return name;
}

QString Project::fileBaseName() const {
  QString file = displayName().trimmed();
  for (QChar& c : file) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
      c = QLatin1Char('-');
    else if (c < QLatin1Char(' ') || QStringLiteral(":*?\"<>|").contains(c))
      c = QLatin1Char('_');
  }
  while (file.startsWith(QLatin1Char('.'))) file.remove(0, 1);
  return file.trimmed().isEmpty() ? QStringLiteral("untitled") : file.trimmed();
}

bool Project::setPath(QString path, bool create) {
  if (!QDir(path).exists()) {
    if (!create || !QDir().mkpath(path)) return false;
  }
  this->path = path;
  privateMode = false;
  qDebug() << "New Project Path:" << path;
  return true;
}

void Project::usePrivateFolder() {
  privateMode = true;
  path = privateFolder;
}

QString Project::workingFolder(bool make) {
  if (!privateMode) return path;
  // A private folder that went meanwhile (a cleaner of the temporary folder) is made anew.
  if (!privateFolder.isEmpty() && !QDir(privateFolder).exists()) privateFolder.clear();
  if (privateFolder.isEmpty() && make) {
    QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("TAVLENG-XXXXXX")));
    dir.setAutoRemove(false);
    if (dir.isValid()) {
      privateFolder = QDir(dir.path()).absolutePath();
      qDebug() << "Private working folder:" << privateFolder;
    }
  }
  path = privateFolder;
  return path;
}

void Project::removePrivateFolder(bool onlyEmpty) {
  if (privateFolder.isEmpty()) return;
  const QDir dir(privateFolder);
  if (dir.exists()) {
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (onlyEmpty && !entries.isEmpty()) return;
    for (const QFileInfo& entry : entries)
      if (!entry.isDir() || entry.isSymLink()) QFile::remove(entry.absoluteFilePath());
    if (!QDir().rmdir(privateFolder)) return;  // a subfolder keeps it
  }
  if (path == privateFolder) path.clear();
  privateFolder.clear();
}

int Project::addExecutor(QString name, QString path, QString failure, QString success) {
  if (path.trimmed().isEmpty() || name.trimmed().isEmpty()) return -1;
  if (!QFileInfo::exists(path)) {
    qWarning() << withName("WRONG_PRJ_EXEC", path);
    return -1;
  }
  const QString n = name.trimmed();
  int index = -1;
  for (int i = 0; i < executors.size(); ++i) {
    if (executors.at(i).name.toUpper() == n.toUpper()) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    executors.append(PrjProg());
    index = executors.size() - 1;
  }
  PrjProg& prog = executors[index];
  prog.name = n;
  prog.path = path;
  prog.successMarker = success;
  prog.failureMarker = failure;
  prog.output.clear();
  prog.received = 0;
  prog.successAt = prog.failureAt = -1;
  return index;
}

void Project::clearExecutors() {
  process->close();
  executors.clear();
}

QString* Project::getExecutorOutput(QString name) {
  const QString key = name.trimmed().toUpper();
  for (PrjProg& prog : executors) {
    if (prog.name.toUpper() == key) return &prog.output;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Project files and clearing

void Project::clear() {
  if (status == Running) {
    stop();
    current = -1;
  }
  Scheme::clear();
  // A private working folder that no run has written into goes with the project.
  removePrivateFolder(true);
  heldInText.clear();
  unrepresented.clear();
  history.clear();
  historyAt = -1;
  savedAt = -1;
  changedBeyond = false;
  typingOpen = false;
  // The views let go of the columns before anything else is said (a view still pointing at them
  // would read freed vectors).
  if (!outData.isEmpty()) _clearOutData();
  _setGridError(GridError());
  qDeleteAll(profiles);
  profiles.clear();
  selectedProfile = -1;
  dataFile.clear();
  // Nothing of an earlier project's run stays with the next one.
  refusal.clear();
  keepEarlierResults = keptEarlierResults = stopKeepsFurther = false;
  endSignal = 0;
  _dropOutput();
  for (PrjProg& prog : executors) {
    prog.output.clear();
    prog.received = 0;
    prog.ok = false;
    prog.successAt = prog.failureAt = -1;
  }
  follower.reset();
  readOffset = 0;
  timeField = options->settings.timefield;
  resultFile = options->settings.datafile;
  fieldSize = options->settings.fieldsize;
  durOptionName = options->settings.durOptionName;
  simTime = 0.0f;
  stepTime = 0.0f;
  shortRunReach = -1.0f;
  duration = 0.0f;
  _setStatus(Empty);
  emit dataUpdated();
  emit profilesChanged();
}

bool Project::load(QString file) {
  const QString f = file.trimmed();
  if (f.isEmpty()) {
    qCritical() << "Project::load(). Data file is not specified.";
    return false;
  }
  const QVector<Scheme*> list = Scheme::loadAll(f, options);
  if (list.isEmpty()) return false;
  // The keyword text stays as it was saved, hand edits included; only a project without one
  // gets it made from its options.
  _takeScheme(list.first(), false);

  _readStoredTable();
  _readStoredGridError();
  if (outData.isEmpty()) {
    _setStatus(Empty);
  } else {
    _updateSimTime();
    _setStatus(Finished);
  }
  dataFile = f;
  _loadProfiles();
  qDebug() << "Project has been loaded.";
  for (int i = 0; i < list.size(); ++i) {
    qDebug() << "deleting scheme" << i << ", name:" << list.at(i)->name;
    delete list.at(i);
  }
  emit dataUpdated();
  return true;
}

bool Project::save(QString file) {
  QString f = file.trimmed();
  if (f.isEmpty()) f = dataFile;
  if (f.isEmpty()) {
    qCritical() << "Project::save(). Project" << name << ": File Name is not specified";
    return false;
  }
  _saveProfiles();
  emit aboutToSave();
  // A project file holds one project: saving onto another project's file replaces it.
  const bool ok = Scheme::_save(f, true);
  if (ok) {
    // Undo and redo find the project saved at this state again.
    savedAt = historyAt;
    changedBeyond = false;
  }
  if (ok && dataFile != f) {
    dataFile = f;
    emit savedChanged();
  }
  return ok;
}


void Project::_loadProfiles() {
  bool added = false;
  const QVector<SchemeExtra> texts = extras;
  for (const SchemeExtra& extra : texts) {
    if (extra.id.left(13) != QLatin1String("PROFILES_DATA")) continue;
    const QVector<Profile*> decoded = Profile::decode(extra.text);
    for (Profile* profile : decoded) profiles.append(profile);
    if (!decoded.isEmpty()) added = true;
  }
  if (added) emit profilesChanged();
}

void Project::_saveProfiles() {
  const QVector<QString> ids = getExtrasList();
  for (int i = ids.size() - 1; i >= 0; --i) {
    if (ids.at(i).startsWith(QLatin1String("PROFILES_DATA"))) removeExtra(ids.at(i));
  }
  for (int i = 0; i < profiles.size(); ++i)
    addExtra(QStringLiteral("%1_%2").arg(QStringLiteral("PROFILES_DATA")).arg(i),
             profiles.at(i)->encode());
}

// ---------------------------------------------------------------------------------------------
// Settings store

QVector<PrjSett> Project::_settingsList() {
  QVector<PrjSett> list;
  const SchemeExtra* extra = getExtra(QStringLiteral("SETTINGS"));
  if (!extra) return list;
  const QByteArray bytes = QByteArray::fromBase64(extra->text.toUtf8());
  if (bytes.isEmpty()) return list;
  QDataStream in(bytes);
  setUpStoreStream(in);
  // A damaged store gives the pairs before the damage.
  while (!in.atEnd()) {
    PrjSett setting;
    in >> setting.key;
    const qint64 value = in.device()->pos();
    quint32 type = 0;
    in >> type;
    if (in.status() != QDataStream::Ok || !isPlainSettingType(type)) break;
    in.device()->seek(value);
    in >> setting.value;
    if (in.status() != QDataStream::Ok) break;
    list.append(setting);
  }
  return list;
}

void Project::setSetting(const QString& key, const QVariant& value) {
  QVector<PrjSett> list = _settingsList();
  const QString id = QStringLiteral("SETTINGS");
  if (!hasExtra(id)) addExtra(id, QString());
  bool replaced = false;
  for (PrjSett& setting : list) {
    if (setting.key == key) {
      setting.value = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) list.append(PrjSett{key, value});
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  setUpStoreStream(out);
  for (const PrjSett& setting : std::as_const(list)) out << setting.key << setting.value;
  setExtra(id, QString::fromLatin1(bytes.toBase64()));
}

QVariant Project::getSetting(const QString& key) {
  const QVector<PrjSett> list = _settingsList();
  for (const PrjSett& setting : list) {
    if (setting.key == key) return setting.value;
  }
  return QVariant();
}

bool Project::hasSetting(const QString& key) {
  const QVector<PrjSett> list = _settingsList();
  for (const PrjSett& setting : list) {
    if (setting.key == key) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Profiles

int Project::addProfile(QString name, int step) {
  const OSettings& settings = options->settings;
  if (settings.profilestart.isEmpty() || settings.profileend.isEmpty() ||
      settings.profilestart == settings.profileend)
    return 10;
  if (name.trimmed().isEmpty()) return 11;
  QString* text = pointerToExtra(QStringLiteral("COMPUT_DATA"));
  if (!text) return 2;
  auto* profile = new Profile;
  const int code =
      profile->newProfile(name, &outData, text, step, settings.profilestart, settings.profileend);
  if (code != 0) {
    delete profile;
    return code;
  }
  profiles.append(profile);
  setUnsaved();  // the project file holds its profiles
  emit profilesChanged();
  return 0;
}

Profile* Project::getProfile(int index) {
  if (index < 0 || index >= profiles.size()) return nullptr;
  return profiles.at(index);
}

void Project::removeProfile(int index) {
  if (index < 0 || index >= profiles.size()) return;
  if (selectedProfile == index)
    selectedProfile = -1;
  else if (selectedProfile > index)
    --selectedProfile;
  delete profiles.at(index);
  profiles.remove(index);
  if (selectedProfile >= profiles.size()) selectedProfile = -1;
  setUnsaved();
  emit profilesChanged();
}

QStringList Project::profileList() {
  QStringList names;
  for (const Profile* profile : std::as_const(profiles)) names << profile->name;
  return names;
}

bool Project::selectProfile(int index) {
  if (index < 0) {
    selectedProfile = -1;
    return true;
  }
  if (profiles.isEmpty()) {
    selectedProfile = -1;
    return false;
  }
  if (index >= profiles.size()) return false;
  selectedProfile = index;
  return true;
}
