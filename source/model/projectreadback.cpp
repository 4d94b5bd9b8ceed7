// The keyword text read back into the option tree as the preprocessor reads it, entry by entry,
// with what the tree cannot show and the problems of the entries.
#include "model/project.h"

#include <QMap>

#include <optional>

#include "model/keywordtext.h"
#include "model/projectcommon.h"
#include "physchem/runfile.hpp"

using keywordtext::Kind;
using keywordtext::kOwnedBlocks;
using projectcommon::inGroup;
using projectcommon::kSurfaceGroup;
using projectcommon::tr_;

namespace {

// How the preprocessor tells the entries of a block apart: option, condition and surface condition
// keywords by their first four characters in either case, boundary names by all eight.
QString entryKey(const QString& name, Kind kind) {
  return kind == Kind::Boundary ? name.left(8) : name.left(4).toUpper();
}

// The name an option's entry carries in its block.
QString entryName(const OOption& option) {
  if (option.configType == OOption::BoundaryLeft || option.configType == OOption::BoundaryRight)
    return option.name.mid(4);
  return optionKeyword(option.name);
}

// The entries the preprocessor reads of a block: every entry of an options block up to its END
// field, none without a name; the surface species of a boundary block left out (their start
// coverages are no values of the tree).
QVector<keywordtext::Entry> readEntries(const QVector<keywordtext::Entry>& entries, Kind kind,
                                        const QStringList& surface) {
  QVector<keywordtext::Entry> read;
  for (const keywordtext::Entry& e : entries) {
    if (kind == Kind::Options && e.name.left(3).compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) break;
    if (e.name.trimmed().isEmpty()) continue;
    if (kind == Kind::Boundary && surface.contains(e.name)) continue;
    read << e;
  }
  return read;
}

// The last entry of each key.
QMap<QString, keywordtext::Entry> byKey(const QVector<keywordtext::Entry>& entries, Kind kind) {
  QMap<QString, keywordtext::Entry> map;
  for (const keywordtext::Entry& e : entries) map.insert(entryKey(e.name, kind), e);
  return map;
}

// The number the preprocessor takes for a named option: its field, a blank or 0 taken as 1.
std::optional<int> optionTaken(const keywordtext::Entry& e) {
  double v = 0.0;
  if (!e.spill.isEmpty() || !keywordtext::readField(e.value, Kind::Options, &v)) return std::nullopt;
  const int n = int(v);
  return n == 0 ? 1 : n;
}

// Whether the preprocessor reads the two entries alike.
bool readAlike(const keywordtext::Entry& a, const keywordtext::Entry& b, Kind kind) {
  if (!a.spill.isEmpty() || !b.spill.isEmpty()) return a.text == b.text;
  if (kind == Kind::Options) return optionTaken(a) && optionTaken(a) == optionTaken(b);
  double x = 0.0, y = 0.0;
  if (!keywordtext::readField(a.value, kind, &x) || !keywordtext::readField(b.value, kind, &y))
    return a.value == b.value;
  // A number without its point is read with implied decimals: such an entry is taken as meant.
  return x == y && a.value.contains(QLatin1Char('.')) == b.value.contains(QLatin1Char('.'));
}

// An entry as a list item: "SE = 1.0E4", with its block where the name does not say it.
QString entryItem(const keywordtext::Entry& e, const char* title) {
  const QString item = QStringLiteral("%1 = %2").arg(e.name.trimmed(), e.text.isEmpty() ? e.value : e.text);
  const QString block = QString::fromLatin1(title);
  return block == QLatin1String("Conditions") ? item : QStringLiteral("%1 (%2)").arg(item, block);
}

}  // namespace

Project::BlockRole Project::_roleOf(int block) {
  switch (kOwnedBlocks[block].kind) {
    case Kind::Options:
      return {OOption::Option, false};
    case Kind::Boundary:
      return {block == 1 ? OOption::BoundaryLeft : OOption::BoundaryRight, false};
    case Kind::Conditions:
      return {OOption::Condition, false};
    case Kind::Surface:
      break;
  }
  return {OOption::Condition, true};
}

QStringList Project::_writtenEntries(int block) {
  QStringList written;
  const BlockRole role = _roleOf(block);
  if (role.surface)
    _scanSurfaceConditions(nodes, written);
  else
    _scanFor(role.type, nodes, written);
  return written;
}

SchemeNode* Project::_nodeFor(QVector<SchemeNode*>& list, int block, const QString& key) {
  const BlockRole role = _roleOf(block);
  const Kind kind = kOwnedBlocks[block].kind;
  for (SchemeNode* node : list) {
    if (!node->children.isEmpty()) {
      if (SchemeNode* found = _nodeFor(node->children, block, key)) return found;
      continue;
    }
    const OOption* option = node->option;
    if (!option || option->configType != role.type) continue;
    if (role.type == OOption::Condition && inGroup(options, option, kSurfaceGroup) != role.surface) continue;
    if (entryKey(entryName(*option), kind) == key) return node;
  }
  return nullptr;
}

bool Project::_readBlock(const QString& text, int block) {
  const keywordtext::OwnedBlock& owned = kOwnedBlocks[block];
  const QString title = QString::fromLatin1(owned.title);
  bool found = false;
  const QStringList lines = keywordtext::blockLines(text, title, &found);
  const QStringList written = _writtenEntries(block);
  if (!found) {
    // A block the tree writes that the text lacks: the preprocessor reads nothing of the tree.
    if (!written.isEmpty()) unrepresented << tr_("TEXT_NO_BLOCK").replace(QLatin1String("%BLOCK"), title);
    return false;
  }
  const QStringList surface = keywordtext::surfaceSpecies(text);
  const QVector<keywordtext::Entry> entries = readEntries(keywordtext::entriesOf(lines, owned.kind), owned.kind, surface);
  const QMap<QString, keywordtext::Entry> inText = byKey(entries, owned.kind);
  const QMap<QString, keywordtext::Entry> inTree =
      byKey(readEntries(keywordtext::entriesOf(written, owned.kind), owned.kind, surface), owned.kind);
  QStringList keys = inText.keys() + inTree.keys();
  keys.removeDuplicates();
  const QString on = tr_("ON"), off = tr_("OFF");
  bool changed = false;
  for (const QString& key : std::as_const(keys)) {
    const bool given = inText.contains(key);
    const keywordtext::Entry entry = inText.value(key);
    if (given && inTree.contains(key) && readAlike(entry, inTree.value(key), owned.kind)) continue;
    // A refused entry gives no value: its mark and the run's refusal say why.
    if (given && !entry.fault.isEmpty()) continue;
    SchemeNode* node = _nodeFor(nodes, block, key);
    if (!node) {
      // What the tree cannot show: an option is part of the configuration, a value is listed.
      if (owned.kind == Kind::Options)
        unrepresented << tr_("TEXT_OPTION").replace(QLatin1String("%ENTRY"), QStringLiteral("%1 %2").arg(entry.name, entry.value).trimmed());
      else
        heldInText << entryItem(entry, owned.title);
      continue;
    }
    QString value = off;
    if (!given && owned.kind == Kind::Options) {
      for (const OValue& v : node->option->values)
        if (v.value.trimmed() == QLatin1String("0")) value = v.value;
    } else if (given && owned.kind == Kind::Options) {
      // The menu entry that writes the number the preprocessor takes (a named option with a blank
      // or 0 is 1); a number none of them writes is taken as it is, and the menu shows it so,
      // marked when the programs refuse it.
      const std::optional<int> taken = optionTaken(entry);
      if (!taken) continue;  // the columns say it
      value = QString::number(*taken);
      for (const OValue& v : node->option->values) {
        const std::optional<QString> w = v.value == on ? std::optional<QString>(QString())
                                                       : optionVectorValue(node->option->name, v.value);
        if (!w) continue;
        keywordtext::Entry menu;
        menu.value = w->left(3).trimmed();
        if (optionTaken(menu) != taken) continue;
        value = v.value;
        if (v.value == node->value) break;
      }
    } else if (given) {
      value = entry.text;
      if (value.isEmpty()) value = node->option->values.isEmpty() ? QStringLiteral("0") : on;
    }
    if (node->value == value) continue;
    node->value = value;
    changed = true;
  }
  return changed;
}

QStringList Project::_optionEntryProblems() {
  // The options the tree does not hold: their values checked against the programs' table.
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return {};
  const QString title = QString::fromLatin1(kOwnedBlocks[0].title);
  QStringList problems;
  const QVector<keywordtext::Entry> entries =
      readEntries(keywordtext::entriesOf(keywordtext::blockLines(inp->text, title), Kind::Options), Kind::Options, {});
  for (const keywordtext::Entry& e : entries) {
    if (!e.fault.isEmpty() || _nodeFor(nodes, 0, entryKey(e.name, Kind::Options))) continue;
    const std::optional<int> taken = optionTaken(e);
    if (!taken) continue;  // the columns say it
    const int word = pub::option_word(e.name.toStdString());
    QString why;
    if (word == 0)
      why = tr_("OPTION_UNKNOWN").replace(QLatin1String("%NAME"), e.name);
    else if (!pub::option_allowed(word, *taken))
      why = tr_("VALUE_NOT_ALLOWED")
                .replace(QLatin1String("%VALUE"), QString::number(*taken))
                .replace(QLatin1String("%ALLOWED"), QString::fromStdString(pub::option_values_text(word)));
    if (!why.isEmpty()) problems << QStringLiteral("%1 = \"%2\" (%3: %4)").arg(e.name, e.value, title, why);
  }
  return problems;
}

bool Project::readKeywordText() {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  heldInText.clear();
  unrepresented.clear();
  if (!inp || nodes.isEmpty()) return false;
  const QString text = inp->text;
  bool changed = false;
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) changed = _readBlock(text, b) || changed;
  // The species list is the tree's: one whose names differ from those the tree writes (however
  // the names are laid out) is no list the page can show.
  QString written = text;
  if (_generate(written, true)) {
    const QString t = QStringLiteral("GAS PHASE SPECIES");
    bool inText = false, inWritten = false;
    keywordtext::blockLines(text, t, &inText);
    keywordtext::blockLines(written, t, &inWritten);
    if (inText != inWritten || keywordtext::speciesList(text) != keywordtext::speciesList(written))
      unrepresented << tr_("TEXT_SPECIES");
  }
  return changed;
}

QStringList Project::columnProblems() {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return {};
  QStringList problems;
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    const keywordtext::OwnedBlock& owned = kOwnedBlocks[b];
    const QStringList lines = keywordtext::blockLines(inp->text, QString::fromLatin1(owned.title));
    // An entry as the tree writes it has its problem in the tree's value, said there.
    const auto inTree = byKey(keywordtext::entriesOf(_writtenEntries(b), owned.kind), owned.kind);
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, owned.kind)) {
      const keywordtext::Entry tree = inTree.value(entryKey(e.name, owned.kind));
      if (e.fault.isEmpty() && tree.value == e.value && tree.spill == e.spill && !tree.name.isEmpty()) continue;
      const QString why = keywordtext::entryProblem(e, owned.kind);
      if (!why.isEmpty()) problems << QStringLiteral("%1 = \"%2\" (%3: %4)").arg(e.name, e.text, QString::fromLatin1(owned.title), why);
    }
  }
  return problems + keywordtext::speciesListProblems(inp->text);
}

QHash<const SchemeNode*, QString> Project::_entryMarks(bool warnings) {
  QHash<const SchemeNode*, QString> found;
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return found;
  const QStringList surface = keywordtext::surfaceSpecies(inp->text);
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    const keywordtext::OwnedBlock& owned = kOwnedBlocks[b];
    const QStringList lines = keywordtext::blockLines(inp->text, QString::fromLatin1(owned.title));
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, owned.kind)) {
      if (owned.kind == Kind::Boundary && surface.contains(e.name)) continue;
      const QString why = warnings ? keywordtext::entryWarning(e, owned.kind) : keywordtext::entryProblem(e, owned.kind);
      if (why.isEmpty()) continue;
      if (const SchemeNode* node = _nodeFor(nodes, b, entryKey(e.name, owned.kind)))
        found.insert(node, QStringLiteral("%1: %2").arg(QString::fromLatin1(owned.title), why));
    }
  }
  return found;
}

QStringList Project::misreadValues() {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return {};
  QStringList misread;
  for (const keywordtext::OwnedBlock& owned : kOwnedBlocks) {
    const QStringList lines = keywordtext::blockLines(inp->text, QString::fromLatin1(owned.title));
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, owned.kind)) {
      const QString why = keywordtext::entryWarning(e, owned.kind);
      if (!why.isEmpty())
        misread << QStringLiteral("%1 = \"%2\" (%3: %4)").arg(e.name.trimmed(), e.value, QString::fromLatin1(owned.title), why);
    }
  }
  return misread;
}

QHash<const SchemeNode*, QString> Project::entryProblems() { return _entryMarks(false); }

QHash<const SchemeNode*, QString> Project::entryWarnings() { return _entryMarks(true); }

int Project::valueWidth(const OOption* option) const {
  return inGroup(options, option, kSurfaceGroup) ? 11 : 10;
}

void Project::_textEdited(const QString& id) {
  if (id != QLatin1String("CUSTOM_INP")) return;
  if (readKeywordText()) {
    // A text that makes the flow a counterflow brings the options a counterflow needs.
    if (offerFlowOptions()) {
      readKeywordText();
      emit dataUpdated();
    }
    emit optionValuesRead();
  }
  _noteTyping();
}
