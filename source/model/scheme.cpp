/*
 * Keeps one scheme in memory as a tree of groups and options, a list of species and a set of named
 * texts, and stores several schemes in one binary file. Edits mark the scheme unsaved and emit
 * signals for the views, though adding or removing a species leaves both to the caller. Each
 * species brings two options of its own, which tree nodes point to, so copying and loading take
 * the species before the nodes. Saving into a shared file loads all its schemes, replaces the one
 * of the same name and writes the whole list again. Loading checks each record by a sum and takes
 * the counts in the scheme's header as the number of records to read.
 */
#include "model/scheme.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include "model/translation.h"

namespace {

// Stream settings of the schemes file: Qt 5.3's defaults.
void setUpStream(QDataStream& stream) {
  // Writer and reader both come through here, because the stream version decides how a QString is
  // laid out. Changing a setting on one side only, or for both once files exist, makes the stored
  // files unreadable.
  stream.setVersion(QDataStream::Qt_5_3);
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// Streamed as a QString, so the file starts with a four-byte length and UTF-16 text, not with
// these seven bytes.
const char* const kMagic = "TAVLENG";
// Written into new files. The loader also takes version 2, whose text records have no description,
// file name or flags. Raising this number needs the loader's upper limit and _loadExtras changed
// with it.
const qint32 kVersion = 3;

// The file argument of save, load and deleteFromFile.
QString resolveFile(const QString& file, const QString& dataFile) {
  // A file that is given wins and a blank one falls back to the scheme's data file. Both may be
  // blank, so the callers test the result for empty.
  const QString f = file.trimmed();
  return f.isEmpty() ? dataFile.trimmed() : f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SchemeExtra

void SchemeExtra::setFlag(Flags flag, bool on) {
  // NoFlags has no bit of its own, and the shift below would be by -1.
  if (flag == NoFlags) return;
  // A flag's value is the number of its bit counted from 1, not a mask: value 1 gives mask 1,
  // value 3 gives 1 << 2 = 4.
  const quint16 mask = static_cast<quint16>(1u << (static_cast<int>(flag) - 1));
  if (on)
    flags = static_cast<quint16>(flags | mask);
  else
    flags = static_cast<quint16>(flags & ~mask);
}

bool SchemeExtra::hasFlag(Flags flag) const {
  // Asking for NoFlags means asking whether no flag at all is set.
  if (flag == NoFlags) return flags == 0;
  const quint16 mask = static_cast<quint16>(1u << (static_cast<int>(flag) - 1));
  return (flags & mask) != 0;
}

// ---------------------------------------------------------------------------------------------
// Construction

Scheme::Scheme(Options* options, QObject* parent) : QObject(parent), options(options) {
  // qFatal ends the program, so the rest of the class uses options without testing it again.
  if (!options)
    qFatal("Scheme Constructor: Error Initialising class Scheme. 'Options' is a NULL Pointer");
  extras.clear();
  // A new scheme starts with one text per catalogue file that has both an id and a name, filled
  // with the file's default text. _loadExtras later overwrites these by id.
  for (const OFile& file : std::as_const(options->files)) {
    if (file.id.trimmed().isEmpty() || file.name.trimmed().isEmpty()) continue;
    SchemeExtra extra;
    extra.id = file.id;
    extra.description = file.detail;
    extra.fileName = file.name;
    extra.text = file.defaultText;
    extra.setFlag(SchemeExtra::Visible, true);
    extra.setFlag(SchemeExtra::Editable, true);
    // addExtra upper-cases the id and refuses one already present, so of two catalogue files with
    // the same id the first stays.
    addExtra(extra);
  }
  _setSaved(false);
}

// By now any derived part of the object is gone, and clear still emits its signals, so receivers
// connected at this point hear from a plain Scheme.
Scheme::~Scheme() { Scheme::clear(); }

// savedChanged is emitted only when the state flips. Repeated edits of an unsaved scheme are
// announced by changed, which the callers emit themselves.
void Scheme::_setSaved(bool value) {
  if (saved == value) return;
  saved = value;
  emit savedChanged();
}

void Scheme::setUnsaved() {
  _setSaved(false);
  emit changed();
}

// ---------------------------------------------------------------------------------------------
// Tree

int Scheme::_getNewId(QVector<SchemeNode*>* list) {
  // Returns the highest id in use, not a free one: the callers add 1. With ids 1, 2 and 11 the
  // result is 11 and the next node gets 12. An empty tree gives 0, so numbering starts at 1 and 0
  // stays free to mean "no parent" in the file.
  const QVector<SchemeNode*>& l = list ? *list : nodes;
  int id = 0;
  for (SchemeNode* node : l) {
    if (node->id > id) id = node->id;
    if (node->isGroup && !node->children.isEmpty()) {
      const int sub = _getNewId(&node->children);
      if (sub > id) id = sub;
    }
  }
  return id;
}

// Links the node and tells the views, but leaves the saved state and the changed signal to the
// caller.
void Scheme::_insertNode(SchemeNode* node, SchemeNode* parent, SchemeNode* sibling, bool after) {
  if (!node) return;
  QVector<SchemeNode*>& list = parent ? parent->children : nodes;
  node->parent = parent;
  // Without a sibling, or with one that is not in this list, the node goes to the end. For a
  // sibling at index 2 it lands at 3 with after set and at 2 without.
  int position = list.size();
  if (sibling) {
    const int at = list.indexOf(sibling);
    if (at >= 0) position = after ? at + 1 : at;
  }
  // The place is announced before the list changes and the node after it, the two steps that an
  // item model needs around an insertion. Code listening here still sees the old list.
  emit nodeAboutToAdd(parent, position);
  list.insert(position, node);
  emit nodeAdded(node);
}

SchemeNode* Scheme::addGroup(QString name, SchemeNode* parent, SchemeNode* sibling, bool after) {
  const QString n = name.trimmed();
  if (n.isEmpty()) {
    qCritical() << "Scheme::addGroup(). Scheme" << this->name << ": Group Name is empty.";
    return nullptr;
  }
  // Names must differ only within one parent, and the comparison is case-sensitive. Two groups in
  // different branches may share a name.
  const QVector<SchemeNode*>& list = parent ? parent->children : nodes;
  for (const SchemeNode* node : list) {
    if (node->name == n) {
      qCritical() << "Scheme::addGroup(). Scheme" << this->name << ": Group Name" << n
                  << "is not unique within its parent node.";
      return nullptr;
    }
  }
  auto* node = new SchemeNode;
  // The id is taken over the whole tree, not just this parent, because getNode and the file's
  // parent references find nodes by id alone.
  node->id = _getNewId() + 1;
  node->name = n;
  node->isGroup = true;
  node->enabled = true;
  _insertNode(node, parent, sibling, after);
  _setSaved(false);
  emit changed();
  return node;
}

SchemeNode* Scheme::addOption(OOption* option, SchemeNode* parent, SchemeNode* sibling,
                              bool after) {
  if (!option) {
    qCritical() << "Scheme::addOption(). Scheme" << name << ": Null pointer provided for the Option.";
    return nullptr;
  }
  OOption* known = options->getOption(option->name);
  if (known && _hasOption(known, nodes)) {
    qCritical() << "Scheme::addOption(). Scheme" << name << ": the Option" << option->name
                << " already exists";
    return nullptr;
  }
  auto* node = new SchemeNode;
  node->id = _getNewId() + 1;
  node->isGroup = false;
  node->option = option;
  // The node starts with the catalogue's default and switched off. Project::_addCatalogueNode
  // overwrites both right after this call.
  node->value = option->defaultValue;
  node->enabled = false;
  _insertNode(node, parent, sibling, after);
  _setSaved(false);
  emit changed();
  return node;
}

bool Scheme::_hasOption(OOption* option, QVector<SchemeNode*>& list) {
  for (SchemeNode* node : list) {
    // Options are compared by address, not by name, so the pointer must come from the catalogue or
    // from ownOptions of this same scheme.
    if (!node->isGroup && node->option == option) return true;
    if (node->isGroup && !node->children.isEmpty() && _hasOption(option, node->children))
      return true;
  }
  return false;
}

bool Scheme::hasOption(OOption* option) {
  if (!option) return false;
  return _hasOption(option, nodes);
}

// Searches depth first and returns the first match. The start node itself is not tested, only what
// lies below it; a null start means the whole tree.
SchemeNode* Scheme::getNode(int id, SchemeNode* start) {
  const QVector<SchemeNode*>& list = start ? start->children : nodes;
  for (SchemeNode* node : list) {
    if (node->id == id) return node;
    if (node->isGroup && !node->children.isEmpty()) {
      if (SchemeNode* found = getNode(id, node)) return found;
    }
  }
  return nullptr;
}

OOption* Scheme::getOption(QString name) {
  const QString key = name.trimmed().toUpper();
  // The scheme's own species options come before the catalogue, so on equal names the own one is
  // returned. Names are compared without regard to case.
  for (OOption* option : std::as_const(ownOptions)) {
    if (option->name.toUpper() == key) return option;
  }
  return options->getOption(key);
}

// Looks through all levels below the node, not just its direct children; moveNode relies on that
// to refuse a cycle.
bool Scheme::hasChild(const SchemeNode* node, const SchemeNode* child) {
  if (!node || !child) return false;
  for (const SchemeNode* c : node->children) {
    if (c == child || hasChild(c, child)) return true;
  }
  return false;
}

// Only takes the node out of its list. The node, its children and its parent pointer stay as they
// were, and the caller now owns it: moveNode inserts it again, Project::takeTextIntoTree deletes
// it.
bool Scheme::removeNode(SchemeNode* node) {
  if (!node) return false;
  QVector<SchemeNode*>& list = node->parent ? node->parent->children : nodes;
  const int at = list.indexOf(node);
  if (at < 0) return false;
  // Sent while the node is still in its list, so a receiver can still work out its row.
  emit nodeAboutToRemove(node);
  list.remove(at);
  emit nodeRemoved();
  _setSaved(false);
  emit changed();
  return true;
}

bool Scheme::moveNode(SchemeNode* node, SchemeNode* newParent, SchemeNode* sibling, bool after) {
  if (!node) return false;
  if (newParent && !newParent->isGroup) {
    qCritical() << "Scheme::moveNode(). Scheme" << name << ": Error moving Node #" << node->id
                << ". Parent is not a group.";
    return false;
  }
  // Checked before anything is detached. Moving a group below its own descendant would cut the
  // branch off from the root and make a ring that the recursive walks never leave.
  if (newParent && (newParent == node || hasChild(node, newParent))) {
    qCritical() << "Scheme::moveNode(). Scheme" << name << ": Node #" << node->id << "("
                << node->name << ")" << "Cannot be parent for its parent" << newParent->name;
    return false;
  }
  if (!removeNode(node)) {
    if (node->parent)
      qCritical() << "Scheme::moveNode(). Scheme" << name << ": Node #" << node->id << "("
                  << node->name << ")" << "cannpt be found within its Parent" << node->parent->name;
    else
      qCritical() << "Scheme::moveNode(). Scheme" << name << ": Node #" << node->id << "("
                  << node->name << ")" << "cannpt be found within its Parent" << "<Root>";
    return false;
  }
  // The sibling's index is looked up after the removal, so a move within one list needs no
  // correction. Moving A behind C in A, B, C leaves B, C with C at 1, and A goes in at 2. If the
  // sibling is the node itself it is no longer found, and the node goes to the end.
  _insertNode(node, newParent, sibling, after);
  _setSaved(false);
  emit changed();
  return true;
}

bool Scheme::changeGroupName(SchemeNode* node, QString name) {
  if (!node) {
    qCritical() << "Scheme.changeGroupName(). Node is a null pointer.";
    return false;
  }
  if (!node->isGroup) {
    qCritical() << "Scheme.changeGroupName(). Node is not a group.";
    return false;
  }
  const QString n = name.trimmed();
  if (n.isEmpty()) {
    qCritical() << "Scheme.changeGroupName(). New Name is empty.";
    return false;
  }
  // The same name counts as success but does not mark the scheme unsaved or emit changed.
  if (n == node->name) {
    qDebug() << "Scheme.changeGroupName(). The New Name is equal to the Old Name.";
    return true;
  }
  node->name = n;
  _setSaved(false);
  emit changed();
  return true;
}

// Frees the whole branch but does not take the node out of its parent's list. The caller must do
// that, or the list keeps a dangling pointer.
void Scheme::_deleteNode(SchemeNode* node) {
  if (!node) return;
  for (SchemeNode* child : std::as_const(node->children)) _deleteNode(child);
  node->children.clear();
  delete node;
}

// Keeps the data file and the catalogue pointer. The nodes go without nodeAboutToRemove or
// nodeRemoved, so a view must rebuild itself on changed instead of following single removals.
void Scheme::clear() {
  while (!nodes.isEmpty()) {
    _deleteNode(nodes.last());
    nodes.removeLast();
  }
  extras.clear();
  name.clear();
  description.clear();
  _setSaved(false);
  // Nodes hold plain pointers to these options, so the tree is gone before they are freed.
  qDeleteAll(ownOptions);
  ownOptions.clear();
  species.clear();
  emit changed();
  emit extrasChanged();
}

void Scheme::copy(Scheme* source) {
  // Copying onto itself would clear the source before reading it.
  if (!source || source == this) return;
  qDebug() << "Copy scheme" << source->name;
  clear();
  name = source->name;
  description = source->description;
  options = source->options;
  // Appended directly rather than through addExtra, since the ids already stand together in the
  // source; the signals follow once at the end.
  for (const SchemeExtra& extra : std::as_const(source->extras)) extras.append(extra);
  // Must come before the nodes. A node for BCL_H2 can only be bound once addSpecies has made that
  // option in this scheme; otherwise _copyNodes drops it.
  for (const QString& s : std::as_const(source->species)) addSpecies(s, true);
  _copyNodes(source->nodes, nodes);
  _setSaved(false);
  emit changed();
  emit extrasChanged();
}

// The new nodes' parent is the copy of the source parent; for trees with unique ids that is the
// node getNode finds by the source parent's id.
void Scheme::_copyNodes(QVector<SchemeNode*>& source, QVector<SchemeNode*>& target,
                        SchemeNode* targetParent) {
  // Empties the list without freeing the nodes in it, so the target must hold none that are still
  // owned there. copy has cleared the scheme before.
  target.clear();
  for (SchemeNode* from : source) {
    // Every node is bound to this scheme's option of the same name, a group as well: the source's
    // own options (species options) are deleted with the source.
    OOption* option = from->option ? getOption(from->option->name) : nullptr;
    // A group may lack an option, an option node may not. A node skipped here takes its children
    // with it, because they are copied only below its own copy.
    if (!from->isGroup && !option) {
      qDebug() << "Scheme::_copyNodes(). Cannot copy node" << from->id << from->name
               << "because it referes to a non-existing option.";
      continue;
    }
    auto* node = new SchemeNode;
    // Ids are carried over, so references by id stay valid in the copy.
    node->id = from->id;
    node->name = from->name;
    node->isGroup = from->isGroup;
    node->parent = targetParent;
    node->option = option;
    node->value = from->value;
    node->enabled = from->enabled;
    target.append(node);
    if (!from->children.isEmpty()) _copyNodes(from->children, node->children, node);
  }
}

bool Scheme::setName(QString name) {
  const QString n = name.trimmed();
  if (n.isEmpty()) {
    qCritical() << "Scheme.setName: Scheme Name cannot be empty.";
    return false;
  }
  if (n == this->name) return true;
  this->name = n;
  _setSaved(false);
  emit changed();
  return true;
}

// Unlike the form with one argument, this one accepts an empty name. Such a scheme can be edited,
// but _save refuses it until it has a name.
bool Scheme::setName(QString name, QString description) {
  const QString n = name.trimmed();
  const QString d = description.trimmed();
  if (n == this->name && d == this->description) return true;
  this->name = n;
  this->description = d;
  _setSaved(false);
  emit changed();
  return true;
}

bool Scheme::setDataFile(QString file) {
  const QString f = file.trimmed();
  // A new path alone marks the scheme unsaved, since its contents are not yet in that file.
  if (f != dataFile) {
    dataFile = f;
    _setSaved(false);
    emit changed();
  }
  return true;
}

void Scheme::print(FILE* stream, int indent, QVector<SchemeNode*>* list) {
  if (!stream) return;
  // A null list marks the outermost call, which prints the whole tree between two rules. Nested
  // calls pass the children and print no rules.
  const bool top = list == nullptr;
  const QVector<SchemeNode*>& l = top ? nodes : *list;
  const QByteArray rule(80, '-');
  if (top) std::fprintf(stream, "%s\n", rule.constData());
  const QByteArray pad(indent > 0 ? indent : 0, ' ');
  for (SchemeNode* node : l) {
    std::fputs(pad.constData(), stream);
    if (node->isGroup) {
      std::fprintf(stream, "#%i group: '%s' \n", node->id, node->name.toUtf8().constData());
      print(stream, indent + 1, &node->children);
    } else {
      const QByteArray option =
          node->option ? node->option->name.toUtf8() : QByteArray("< empty pointer >");
      std::fprintf(stream, "#%i option: '%s'' \n", node->id, option.constData());
    }
  }
  if (top) std::fprintf(stream, "%s\n", rule.constData());
}

void Scheme::createTest() {
  clear();
  name = QStringLiteral("TEST");
  description = QStringLiteral("Scheme for Testing");
  struct Row {
    int id;
    const char* name;
    int parent;           // 0: top level
    const char* option;   // null: group
  };
  static const Row rows[] = {
      {1, "Group A", 0, nullptr},      {2, "Group B", 0, nullptr},
      {3, "Group C", 0, nullptr},      {4, "Group D", 0, nullptr},
      {11, "Group A.1", 1, nullptr},   {12, "Group A.2", 1, nullptr},
      {13, "Group A.3", 1, nullptr},   {21, "Group B.01", 2, nullptr},
      {22, "Group B.02", 2, nullptr},  {31, "Group C.1", 3, nullptr},
      {32, "Group C.2", 3, nullptr},   {33, "Group C.3", 3, nullptr},
      {111, "___ A.1.1", 11, "REVSIM"}, {112, "___ A.1.2", 11, "REGRID"},
      {121, "___ A.2.1", 12, "T_IN"},  {122, "___ A.2.2", 12, "W_IN"},
      {123, "___ A.2.3", 12, "W_OUT"}, {131, "___ A.3.1", 13, "T_OUT"},
      {211, "___ B.1.1", 21, "V_IN"},  {212, "___ B.1.2", 21, "V_OUT"},
      {221, "___ B.2.1", 22, "J_IN"},  {222, "___ B.2.2", 22, "J_OUT"},
      {223, "___ B.2.3", 22, "G_IN"},  {224, "___ B.2.4", 22, "G_OUT"},
      {311, "___ C.1.1", 31, "ANALYSE"}, {321, "___ C.2.1", 32, "STOM"},
      {331, "___ C.3.1", 33, "EXTRA"},
  };
  // The rows must list parents before children, because each parent is looked up in the tree built
  // so far. Row 111 finds group 11 only because rows 1 and 11 are already in place.
  for (const Row& row : rows) {
    auto* node = new SchemeNode;
    node->id = row.id;
    node->name = QString::fromLatin1(row.name);
    node->isGroup = row.option == nullptr;
    // Null when the catalogue lacks the name; print then shows "< empty pointer >" for the node.
    node->option = row.option ? options->getOption(QString::fromLatin1(row.option)) : nullptr;
    // Groups are enabled, option nodes not, except the one the test scheme shows enabled.
    node->enabled = node->isGroup || row.id == 211;
    SchemeNode* parent = row.parent ? getNode(row.parent) : nullptr;
    node->parent = parent;
    (parent ? parent->children : nodes).append(node);
  }
  _setSaved(false);
  emit changed();
}

// ---------------------------------------------------------------------------------------------
// Species

int Scheme::speciesIndex(QString name) {
  // Compares without regard to case and returns a position counted from 0, or -1. The species
  // numbers that Project::projectChoices offers are one higher.
  const QString key = name.trimmed().toUpper();
  for (int i = 0; i < species.size(); ++i) {
    if (species.at(i).toUpper() == key) return i;
  }
  return -1;
}

bool Scheme::hasSpecies(QString name) { return speciesIndex(name) >= 0; }

bool Scheme::addSpecies(QString name, bool asGiven) {
  const QString n = name.trimmed();
  // Tested before the spelling is settled, so a name that differs from a known species only by
  // case is refused.
  if (speciesIndex(n) >= 0) {
    qWarning() << translator.translate(QStringLiteral("SPECIES_EXIST"))
                      .replace(QLatin1String("%NAME"), n, Qt::CaseSensitive);
    return false;
  }
  // A name as given is the mechanism's own (the preprocessor takes its elements from the
  // thermodynamic data): any name of up to 8 characters without blanks (c12ket, A1c2h-).
  const bool mechanismName = asGiven && !n.isEmpty() && n.size() <= 8 && !n.contains(QLatin1Char(' '));
  // A mechanism's name such as c12ket, six characters without a blank, skips the element check.
  // One of nine characters, even when given as it stands, must pass isSpeciesGood like a typed
  // one.
  if (!mechanismName && !options->isSpeciesGood(n)) {
    qWarning() << translator.translate(QStringLiteral("SPECIES_WRONG"))
                      .replace(QLatin1String("%NAME"), n, Qt::CaseSensitive);
    return false;
  }
  // A name taken from a keyword text or a file keeps its spelling (the mechanism's); one typed is
  // spelt as its elements are.
  const QString s = asGiven ? n : options->fixSpecies(n);
  // The amounts the preprocessor normalises to mole fractions.
  const QString text = tr("%1 %2 [-, normalised]").arg(translator.translate(QStringLiteral("BC_CONCENTR")), s);
  const struct {
    OOption::ConfigType type;
    const char* prefix;
    const char* tag;
  } sides[] = {{OOption::BoundaryLeft, "BCL_%1", "BOUND_COND_L"},
               {OOption::BoundaryRight, "BCR_%1", "BOUND_COND_R"}};
  // Makes one option for each side: H2 gives BCL_H2 and BCR_H2. Both prefixes have four
  // characters, and removeSpecies depends on that when it cuts them off to find the species.
  for (const auto& side : sides) {
    auto* option = new OOption;
    option->type = 2;
    option->configType = side.type;
    option->index = -1;
    option->name = QString::fromLatin1(side.prefix).arg(s);
    option->text = text;
    option->detail =
        QStringLiteral("%1: %2").arg(translator.translate(QString::fromLatin1(side.tag)), text);
    option->defaultValue = QStringLiteral("1.0");
    option->inputMask = QStringLiteral("#000.00");
    option->minimum = QStringLiteral("0");  // amounts of substance, normalised by the preprocessor
    // ownOptions owns the object from here on; removeSpecies and clear free it.
    ownOptions.append(option);
  }
  // In the order given: the keyword file's species list keeps its order (the run file's species
  // numbers, which Fix and the result table's columns follow).
  species.append(s);
  return true;
}

bool Scheme::removeSpecies(QString name) {
  const QString key = name.trimmed().toUpper();
  const int at = speciesIndex(key);
  // A species that is not there counts as removed, so the result tells whether it is absent
  // afterwards.
  if (at < 0) return true;
  int used = 0;
  for (OOption* option : std::as_const(ownOptions)) {
    if (option->name.mid(4).toUpper() != key) continue;
    // An option still shown in the tree blocks the removal, since deleting it would leave the node
    // with a dangling pointer. Project::takeTextIntoTree therefore deletes the nodes of both sides
    // first.
    if (!_hasOption(option, nodes)) continue;
    qDebug().noquote() << translator.translate(QStringLiteral("SPECIES_USED"))
                              .replace(QLatin1String("%NAME"), key, Qt::CaseSensitive)
                              .replace(QLatin1String("%OPTION"), option->detail, Qt::CaseSensitive);
    ++used;
  }
  if (used != 0) {
    qWarning().noquote() << translator.translate(QStringLiteral("SPECIES_DLT_FAIL"))
                                .replace(QLatin1String("%NAME"), key, Qt::CaseSensitive);
    return false;
  }
  // Runs backwards so that a removal does not shift the entries still to be visited.
  for (int i = ownOptions.size() - 1; i >= 0; --i) {
    if (ownOptions.at(i)->name.mid(4).toUpper() == key) {
      delete ownOptions.at(i);
      ownOptions.remove(i);
    }
  }
  // Later species move up and their numbers change: after O2 leaves H2, O2, N2, the number of N2
  // falls from 3 to 2.
  species.removeAt(at);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Named texts

bool Scheme::addExtra(SchemeExtra& extra) {
  // Changes the caller's object too: its id comes back trimmed and in upper case. The lookups
  // normalise only their argument and compare it with the stored id as it stands.
  extra.id = extra.id.trimmed().toUpper();
  if (hasExtra(extra.id)) return false;
  extras.append(extra);
  _setSaved(false);
  emit changed();
  emit extrasChanged();
  return true;
}

bool Scheme::addExtra(QString id, QString text) {
  // Description, file name and flags keep the defaults of SchemeExtra; only the id and the text
  // are set.
  SchemeExtra extra;
  extra.id = id.trimmed().toUpper();
  if (hasExtra(extra.id)) return false;
  extra.text = text;
  extras.append(extra);
  _setSaved(false);
  emit changed();
  emit extrasChanged();
  return true;
}

bool Scheme::hasExtra(QString id) {
  const QString key = id.trimmed().toUpper();
  for (const SchemeExtra& extra : std::as_const(extras)) {
    if (extra.id == key) return true;
  }
  return false;
}

const SchemeExtra* Scheme::getExtra(QString id) {
  const QString key = id.trimmed().toUpper();
  for (const SchemeExtra& extra : std::as_const(extras)) {
    // Points into the extras vector, so it holds only until a text is added or removed. A missing
    // id logs a warning, which is why callers that expect a gap ask hasExtra first.
    if (extra.id == key) return &extra;
  }
  qWarning() << "Scheme::getExtra(). Extra Data with the name" << key << "doesn't exist.";
  return nullptr;
}

QVector<QString> Scheme::getExtrasList() {
  QVector<QString> ids;
  for (const SchemeExtra& extra : std::as_const(extras)) ids.append(extra.id);
  return ids;
}

// Writing through the result neither marks the scheme unsaved nor emits a signal; editExtra adds
// both. The pointer is valid only as long as the extras vector keeps its entries in place.
QString* Scheme::pointerToExtra(QString id) {
  const QString key = id.trimmed().toUpper();
  for (SchemeExtra& extra : extras) {
    if (extra.id == key) return &extra.text;
  }
  qWarning() << "Scheme::pointerToExtra(). Extra Data with the name" << key << "doesn't exist.";
  return nullptr;
}

void Scheme::removeExtra(QString id) {
  const QString key = id.trimmed().toUpper();
  for (int i = 0; i < extras.size(); ++i) {
    if (extras.at(i).id == key) {
      // The loop must end here, as the removal has shifted the entries behind it. An unknown id
      // changes nothing and gives no message.
      extras.remove(i);
      _setSaved(false);
      emit changed();
      emit extrasChanged();
      return;
    }
  }
}

bool Scheme::editExtra(const QString& id, const QString& text) {
  QString* target = pointerToExtra(id);
  // An unchanged text returns false without a signal, so an editor that sends back what it was
  // given does not mark the scheme unsaved.
  if (!target || *target == text) return false;
  *target = text;
  setUnsaved();
  // Names the one text that changed, where setExtra emits extrasChanged for the whole set. A
  // listener to just one of the two signals misses the other kind of change.
  emit textEdited(id.trimmed().toUpper());
  return true;
}

bool Scheme::setExtra(QString id, QString text) {
  const QString key = id.trimmed().toUpper();
  for (SchemeExtra& extra : extras) {
    if (extra.id == key) {
      extra.text = text;
      _setSaved(false);
      emit changed();
      emit extrasChanged();
      return true;
    }
  }
  qWarning() << "Scheme::setExtraData(). Extra Data with the name" << key << "doesn't exist.";
  return false;
}

bool Scheme::setExtra(QString id, const SchemeExtra& extra) {
  const QString key = id.trimmed().toUpper();
  // Replacing may also rename. The new id may equal the old one, but not that of another text, or
  // lookups would reach only the first of the two.
  if (extra.id != key && hasExtra(extra.id)) {
    qWarning().nospace() << "Scheme::setExtra(). Cannot replace " << key << " to " << extra.id
                         << ". New name is not unique!";
    return false;
  }
  for (SchemeExtra& e : extras) {
    if (e.id == key) {
      e = extra;
      _setSaved(false);
      emit changed();
      emit extrasChanged();
      return true;
    }
  }
  qWarning() << "Scheme::setExtra(). Extra Data with the name" << key << "doesn't exist.";
  return false;
}

// ---------------------------------------------------------------------------------------------
// Schemes file

int Scheme::checkSum(QString text) {
  // Adds up the UTF-16 units, so "AB" gives 65 + 66 = 131 and "BA" the same: changed characters
  // mostly show, a changed order does not. The unsigned type lets a long text wrap round without
  // undefined behaviour. Stored files depend on this exact sum.
  quint32 sum = 0;
  for (const QChar c : std::as_const(text)) sum += c.unicode();
  return static_cast<int>(sum);
}

int Scheme::_nodesCount(const QVector<SchemeNode*>& list) {
  int count = 0;
  for (const SchemeNode* node : list) {
    ++count;
    // Goes below groups only, exactly as _saveNodes does. The header's node count comes from here,
    // and if the two walks differed the reader would take nodes for texts or the reverse.
    if (node->isGroup) count += _nodesCount(node->children);
  }
  return count;
}

void Scheme::_saveSpecies(QDataStream& out) {
  for (const QString& s : std::as_const(species)) out << s << qint32(checkSum(s));
}

void Scheme::_saveNodes(QDataStream& out, const QVector<SchemeNode*>& list) {
  for (const SchemeNode* node : list) {
    // A top-level node names itself as parent. _addNode reads that, or 0, as "no parent".
    const qint32 parentId = node->parent ? node->parent->id : node->id;
    const QString option = node->option ? node->option->name : QStringLiteral("");
    // Must cover the same fields as the sum in _loadNodes. A top-level group with id 1 and name
    // "A", enabled and without option or value, gives 1 + 1 + 65 + 1 + 1 = 69.
    const quint32 sum = quint32(node->id) + quint32(parentId) + quint32(checkSum(node->name)) +
                        (node->isGroup ? 1u : 0u) + quint32(checkSum(option)) +
                        quint32(checkSum(node->value)) + (node->enabled ? 1u : 0u);
    out << qint32(node->id) << node->name << node->isGroup << parentId << option << node->value
        << node->enabled << qint32(sum);
    // Children follow their parent, which the reader needs: it attaches a node only to a parent it
    // has already read.
    if (node->isGroup) _saveNodes(out, node->children);
  }
}

void Scheme::_saveExtras(QDataStream& out) {
  for (const SchemeExtra& extra : std::as_const(extras)) {
    const qint32 length = static_cast<qint32>(extra.text.size());
    const quint32 sum = quint32(checkSum(extra.id)) + quint32(length) +
                        quint32(checkSum(extra.description)) + quint32(checkSum(extra.fileName)) +
                        quint32(extra.flags) + quint32(checkSum(extra.text));
    // The flags are stored signed but summed unsigned; the reader casts them back before summing,
    // so a set top bit does not upset the check.
    out << extra.id << extra.description << extra.fileName << qint16(extra.flags) << length
        << extra.text << qint32(sum);
  }
}

// Keeps the other schemes of the file. With alone set, _save writes a file that holds just this
// scheme.
bool Scheme::save(QString file) { return _save(file, false); }

bool Scheme::_save(QString file, bool alone) {
  if (name.trimmed().isEmpty()) {
    qCritical() << "Scheme::save(). Scheme name is not specified.";
    return false;
  }
  const QString f = resolveFile(file, dataFile);
  if (f.isEmpty()) {
    qCritical() << "Scheme::save(). Scheme" << name << ": Data File is not specified";
    return false;
  }
  // A project file named ".xml" is readable text.
  if (alone && f.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
    const bool ok = _writeText(f);
    if (ok) {
      _setSaved(true);
      emit changed();
    }
    return ok;
  }
  // A file that does not exist yet gives an empty list, and this scheme becomes its first entry.
  const QVector<Scheme*> loaded = alone ? QVector<Scheme*>() : loadAll(f, options);
  // Two lists, because this scheme may join the one that is written. Only the loaded ones are
  // deleted below; deleting from the joined list would destroy this object as well.
  QVector<Scheme*> list = loaded;
  bool matched = false;
  for (Scheme* s : std::as_const(list)) {
    // Names are matched without regard to case here and in deleteFromFile, while load wants the
    // exact spelling.
    if (s->name.toUpper() != name.toUpper()) continue;
    qDebug() << "Replacing scheme" << s->name << "in" << f;
    // Copying into the loaded scheme keeps its place in the file.
    s->copy(this);
    matched = true;
  }
  if (!matched) list.append(this);
  const bool ok = _write(f, list);
  qDeleteAll(loaded);
  if (ok) {
    _setSaved(true);
    emit changed();
  }
  return ok;
}

// The file is written beside the old one and takes its place only when complete, so a failed
// save leaves the old file as it was.
bool Scheme::_write(const QString& f, const QVector<Scheme*>& list) {
  QSaveFile out(f);
  if (!out.open(QIODevice::WriteOnly)) {
    qCritical() << "Scheme::save(). Cannot create file" << f;
    return false;
  }
  QDataStream stream(&out);
  setUpStream(stream);
  // The count is written signed and read unsigned, which are the same four bytes.
  stream << QString::fromLatin1(kMagic) << kVersion << qint32(list.size());
  for (Scheme* s : list) {
    const qint32 ns = static_cast<qint32>(s->species.size());
    const qint32 nn = s->_nodesCount(s->nodes);
    const qint32 nt = static_cast<qint32>(s->extras.size());
    // Two species, three nodes, one text, the name "A" and no description give 2 + 3 + 1 + 65 =
    // 71. The counts are covered because the reader relies on them to find where the next scheme
    // begins.
    const quint32 sum = quint32(ns) + quint32(nn) + quint32(nt) + quint32(checkSum(s->name)) +
                        quint32(checkSum(s->description));
    stream << s->name << s->description << ns << nn << nt << qint32(sum);
    s->_saveSpecies(stream);
    s->_saveNodes(stream, s->nodes);
    s->_saveExtras(stream);
  }
  // The commit stands last, so it runs only if nothing failed before it. Without a commit
  // QSaveFile drops the new file and the old one stays.
  if (stream.status() != QDataStream::Ok || out.error() != QFileDevice::NoError || !out.commit()) {
    qWarning() << "Scheme Data File" << f << "cannot be written. Reason:" << out.errorString();
    return false;
  }
  qDebug() << "Scheme Data File" << f << "has been successfully written.";
  return true;
}

// The caller owns the schemes returned and must delete them. On failure the list is empty or holds
// those read before the damage, so an empty list alone does not tell why.
QVector<Scheme*> Scheme::loadAll(QString file, Options* options) {
  QVector<Scheme*> result;
  const QString f = file.trimmed();
  if (f.isEmpty()) {
    qCritical() << "Scheme::loadAll(). Data file is not specified.";
    return result;
  }
  if (isTextFile(f)) return _loadText(f, options);
  QFile in(f);
  if (!in.open(QIODevice::ReadOnly)) {
    qCritical() << "Scheme::loadAll(). Cannot read file" << f;
    return result;
  }
  QDataStream stream(&in);
  setUpStream(stream);
  QString magic;
  qint32 version = 0;
  quint32 count = 0;
  stream >> magic >> version >> count;
  qDebug().nospace() << "Opened Schemes File ver. " << quint32(version) << ": " << f;
  if (magic.trimmed() != QLatin1String(kMagic)) {
    qCritical() << "Cannot load Schemes File: File is corrupt or wrong.";
    return result;
  }
  // The cast also catches negative versions: -1 becomes 4294967295 and counts as too high. That
  // leaves only 0 and 1 for the test below.
  if (quint32(version) >= 4) {
    qCritical() << "Cannot load Schemes File: file version" << quint32(version)
                << "is higher than the programme supports" << kVersion;
    return result;
  }
  if (version < 2) {
    qCritical() << "Cannot load data file: uknown file version" << quint32(version);
  } else {
    // The format has no record lengths: after a damaged header or a record that runs past the
    // end of the file no later position can be trusted, so reading stops there.
    for (quint32 i = 0; i < count; ++i) {
      QString name, description;
      qint32 ns = 0, nn = 0, nt = 0, sum = 0;
      stream >> name >> description >> ns >> nn >> nt >> sum;
      const quint32 computed = quint32(ns) + quint32(nn) + quint32(nt) + quint32(checkSum(name)) +
                               quint32(checkSum(description));
      // Both tests matter: the status shows a file that ended too soon, the sum shows counts that
      // must not be used to drive the readers.
      if (stream.status() != QDataStream::Ok || computed != quint32(sum)) {
        qWarning() << "Cannot Load scheme #" << i << ": file is corrupt.";
        break;
      }
      auto* scheme = new Scheme(options);
      scheme->name = name.trimmed();
      scheme->description = description.trimmed();
      // Set because the constructor leaves the scheme unsaved. An addExtra further down would
      // clear the mark again.
      scheme->_setSaved(true);
      // The order is that of _write, since each reader starts where the last one stopped. It also
      // makes the species options exist before the nodes that refer to them.
      const bool complete = _loadAllpecies(stream, scheme, quint32(ns)) &&
                            _loadNodes(stream, scheme, quint32(nn)) &&
                            _loadExtras(stream, scheme, quint32(nt), quint32(version));
      if (!complete) {
        qWarning() << "Cannot Load scheme #" << i << ": file is corrupt.";
        delete scheme;
        break;
      }
      // The constructor has already added the catalogue files that have an id and a name, so this
      // is for ids still absent. It takes the file's text, not its default text.
      for (const OFile& catalogueFile : std::as_const(options->files)) {
        if (!scheme->hasExtra(catalogueFile.id)) scheme->addExtra(catalogueFile.id, catalogueFile.text);
      }
      result.append(scheme);
      qDebug() << "Scheme" << scheme->name << "has been loaded:" << scheme->_nodesCount(scheme->nodes)
               << "nodes," << scheme->species.size() << "species," << scheme->extras.size()
               << "extras.";
    }
  }
  in.close();
  if (result.isEmpty())
    qDebug() << "No valid schemes found.";
  else
    qDebug() << "Successfully loaded" << result.size() << "schemes";
  return result;
}

// The readers consume every record whole; false when the file ended inside a record.
bool Scheme::_loadAllpecies(QDataStream& in, Scheme* scheme, quint32 count) {
  for (quint32 i = 0; i < count; ++i) {
    QString name;
    qint32 sum = 0;
    in >> name >> sum;
    if (in.status() != QDataStream::Ok) return false;
    // A damaged name is skipped and reading goes on, since the record was consumed whole. Nodes
    // for that species then find no option and are skipped in turn.
    if (quint32(checkSum(name)) == quint32(sum) && !name.isEmpty())
      scheme->addSpecies(name, true);
    else
      qWarning() << "Scheme::_loadAllpecies(). Cannot load Species, file is corrupt.";
  }
  return true;
}

bool Scheme::_loadNodes(QDataStream& in, Scheme* scheme, quint32 count) {
  // Parents are looked up by id; the index lives while the records are read.
  scheme->loadIndex.clear();
  // Counts the node and its ancestors: null gives 0, a top-level node 1, its child 2. The count
  // stops just past maxDepth, so a long chain costs no more than that.
  const auto depth = [](const SchemeNode* node) {
    int d = 0;
    for (; node && d <= maxDepth; node = node->parent) ++d;
    return d;
  };
  for (quint32 i = 0; i < count; ++i) {
    qint32 id = 0, parentId = 0, sum = 0;
    QString name, option, value;
    bool group = false, enabled = false;
    in >> id >> name >> group >> parentId >> option >> value >> enabled >> sum;
    if (in.status() != QDataStream::Ok) return false;
    const quint32 computed = quint32(id) + quint32(parentId) + quint32(checkSum(name)) +
                             (group ? 1u : 0u) + quint32(checkSum(option)) +
                             quint32(checkSum(value)) + (enabled ? 1u : 0u);
    // The record is dropped but the stream stands at the next one. Nodes that name this id as
    // parent are later refused by _addNode, unless another node has the same id.
    if (computed != quint32(sum)) {
      qWarning() << "Scheme::_loadNodes(). Cannot Load Node, file is corrupt.";
      continue;
    }
    auto* node = new SchemeNode;
    node->id = id;
    node->name = name;
    node->isGroup = group;
    node->value = value;
    node->enabled = enabled;
    node->option = scheme->getOption(option);
    if (!node->option && !group) {
      qWarning() << "Scheme::_loadNodes(). Cannot load Node #" << id << "," << name
                 << ". Uknown Option" << option;
      delete node;
      continue;
    }
    // No scheme nests that deep; a deeper tree from a file is cut there, so that every walk over
    // the tree stays shallow.
    if (parentId != 0 && parentId != id && depth(scheme->loadIndex.value(parentId)) >= maxDepth) {
      qWarning() << "Scheme::_loadNodes(). Cannot load Node #" << id << "," << name
                 << ". It is nested deeper than" << maxDepth << "levels. Skipped.";
      delete node;
      continue;
    }
    if (!scheme->_addNode(node, parentId)) {
      qWarning() << "Scheme::_loadNodes(). Cannot load Node #" << id << "," << name
                 << ". It refers to non-existing parent #" << quint32(parentId) << ". Skipped.";
      delete node;
    }
  }
  // The index holds plain pointers that would go stale once the tree is edited.
  scheme->loadIndex.clear();
  return true;
}

bool Scheme::_addNode(SchemeNode* node, int parentId) {
  if (!node->children.isEmpty()) node->isGroup = true;
  if (parentId == 0 || parentId == node->id) {
    node->parent = nullptr;
    nodes.append(node);
  } else {
    // The first node read with that id, as a search of the tree in reading order finds it.
    SchemeNode* parent = loadIndex.value(parentId);
    // On false the node has not been taken over, and the caller must delete it.
    if (!parent) return false;
    node->parent = parent;
    parent->children.append(node);
  }
  // Nodes a search of the tree reaches: below groups only.
  const bool reachable = !node->parent || node->parent->isGroup;
  // With a repeated id the first node keeps the entry, so later children go to it. Children of a
  // node that is no group are not entered, and records naming them as parent are refused.
  if (reachable && !loadIndex.contains(node->id)) loadIndex.insert(node->id, node);
  return true;
}

bool Scheme::_loadExtras(QDataStream& in, Scheme* scheme, quint32 count, quint32 version) {
  if (version != 2 && version != 3) {
    qWarning() << "Scheme::_loadExtras(). Cannot load an Extra Data, unknown file version.";
    return true;
  }
  for (quint32 i = 0; i < count; ++i) {
    SchemeExtra extra;
    qint32 length = 0, sum = 0;
    quint32 computed = 0;
    if (version == 3) {
      qint16 flags = 0;
      in >> extra.id >> extra.description >> extra.fileName >> flags >> length >> extra.text >> sum;
      extra.flags = static_cast<quint16>(flags);
      computed = quint32(checkSum(extra.id)) + quint32(length) +
                 quint32(checkSum(extra.description)) + quint32(checkSum(extra.fileName)) +
                 quint32(extra.flags) + quint32(checkSum(extra.text));
    } else {
      in >> extra.id >> length >> extra.text >> sum;
      computed = quint32(checkSum(extra.id)) + quint32(length) + quint32(checkSum(extra.text));
    }
    if (in.status() != QDataStream::Ok) return false;
    // The length is checked against the text as read, in UTF-16 units, besides the sum. A bad
    // record is skipped and the text the constructor made for that id stays.
    if (computed != quint32(sum) || length != extra.text.size() || extra.id.isEmpty()) {
      qWarning() << "Scheme::_loadExtras(). Cannot load an Extra Data, file is corrupt.";
      continue;
    }
    const QString key = extra.id.toUpper();
    bool merged = false;
    for (SchemeExtra& e : scheme->extras) {
      if (e.id.toUpper() != key) continue;
      // A version 3 record replaces the whole entry. Version 2 stored only the text, so
      // description, file name and flags stay as the constructor took them from the catalogue.
      if (version == 3)
        e = extra;
      else
        e.text = extra.text;
      merged = true;
      break;
    }
    if (!merged) scheme->extras.append(extra);
  }
  return true;
}

bool Scheme::load(QString schemeName, QString file) {
  if (schemeName.isEmpty()) {
    qCritical() << "Scheme::load(). Scheme Name is not specified.";
    return false;
  }
  const QString f = resolveFile(file, dataFile);
  if (f.isEmpty()) {
    qCritical() << "Scheme::load(). Scheme" << schemeName << " Data file is not specified.";
    return false;
  }
  const QVector<Scheme*> list = loadAll(f, options);
  bool found = false;
  for (Scheme* s : list) {
    if (s->name != schemeName) continue;
    // Must come before the list is deleted. The copy binds its nodes to this scheme's own options,
    // so nothing in it points into the loaded scheme afterwards.
    copy(s);
    // copy leaves the scheme unsaved, but here it matches the file. If the name is not found,
    // neither the contents nor the mark change.
    _setSaved(true);
    found = true;
    break;
  }
  qDeleteAll(list);
  if (!found) qWarning() << "Scheme::load(). Scheme" << schemeName << "is not found in" << f;
  return found;
}

bool Scheme::deleteFromFile(QString file) {
  const QString f = resolveFile(file, dataFile);
  if (f.isEmpty()) {
    qCritical() << "Scheme::deleteSchemeFromFile(). Data File is not specified";
    return false;
  }
  QVector<Scheme*> list = loadAll(f, options);
  int removed = 0;
  // The index advances only past schemes that stay, since a removal brings the next one to the
  // same place.
  for (int i = 0; i < list.size();) {
    if (list.at(i)->name.toUpper() != name.toUpper()) {
      ++i;
      continue;
    }
    qDebug() << "Removing scheme" << list.at(i)->name << "in" << f;
    delete list.at(i);
    list.remove(i);
    ++removed;
  }
  // A scheme that is not in the file counts as deleted, and the file is not rewritten. The scheme
  // in memory is left alone in either case.
  if (removed == 0) {
    qWarning() << "Scheme::deleteSchemeFromFile(). Scheme" << name << "doesn't exist in data file"
               << f;
    qDeleteAll(list);
    return true;
  }
  // The remaining schemes replace the file in one piece; none left: the file goes.
  if (list.isEmpty())
    QFile::remove(f);
  else if (!_write(f, list))
    qWarning() << "Could not save all schemes to" << f;
  qDeleteAll(list);
  return true;
}
