// The keyword text read back into the option tree as the preprocessor reads it, with the problems
// of its entries.
#include "model/project.h"

#include <QMap>

#include <optional>

#include "model/keywordtext.h"
#include "model/projectcommon.h"
#include "physchem/runfile.hpp"

using projectcommon::inGroup;
using projectcommon::kSurfaceGroup;
using projectcommon::kSurfaceTitle;
using projectcommon::tr_;

namespace {

using keywordtext::kOwnedBlocks;

// The options that write the entries of the owned block `block`.
OOption::ConfigType typeOf(int block) {
  switch (block) {
    case 0:
      return OOption::Option;
    case 1:
      return OOption::BoundaryLeft;
    case 2:
      return OOption::BoundaryRight;
    default:
      return OOption::Condition;
  }
}

// The lines of a block without blank ones and without blanks at their ends.
QStringList meaningfulLines(const QStringList& lines) {
  QStringList kept;
  for (const QString& line : lines) {
    QString l = line;
    while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
    if (!l.isEmpty()) kept << l;
  }
  return kept;
}

// How the preprocessor tells the entries of a block apart: option and condition keywords by
// their first four characters in either case, boundary names by all eight.
QString entryKey(const QString& name, keywordtext::Kind kind) {
  return kind == keywordtext::Kind::Boundary ? name.left(8) : name.left(4).toUpper();
}

// The name an option's entry carries in its block.
QString entryName(const OOption& option) {
  if (option.configType == OOption::BoundaryLeft || option.configType == OOption::BoundaryRight)
    return option.name.mid(4);
  return optionKeyword(option.name);
}

// The last entry of each key, surface species left out.
QMap<QString, keywordtext::Entry> byKey(const QVector<keywordtext::Entry>& entries, keywordtext::Kind kind,
                                        const QStringList& surface) {
  QMap<QString, keywordtext::Entry> map;
  for (const keywordtext::Entry& e : entries)
    if (kind != keywordtext::Kind::Boundary || !surface.contains(e.name)) map.insert(entryKey(e.name, kind), e);
  return map;
}

// Whether the preprocessor reads the two entries alike.
bool readAlike(const keywordtext::Entry& a, const keywordtext::Entry& b, keywordtext::Kind kind) {
  if (!a.spill.isEmpty() || !b.spill.isEmpty()) return a.text == b.text;
  double x = 0.0, y = 0.0;
  if (!keywordtext::readField(a.value, kind, &x) || !keywordtext::readField(b.value, kind, &y))
    return a.value == b.value;
  if (kind == keywordtext::Kind::Options) return x == y && a.value.isEmpty() == b.value.isEmpty();
  // A number without its point is read with implied decimals: such an entry is taken as meant.
  return x == y && a.value.contains(QLatin1Char('.')) == b.value.contains(QLatin1Char('.'));
}

}  // namespace

SchemeNode* Project::_nodeFor(QVector<SchemeNode*>& list, OOption::ConfigType type, const QString& key) {
  const keywordtext::Kind kind = type == OOption::Option      ? keywordtext::Kind::Options
                                 : type == OOption::Condition ? keywordtext::Kind::Conditions
                                                              : keywordtext::Kind::Boundary;
  for (SchemeNode* node : list) {
    if (!node->children.isEmpty()) {
      if (SchemeNode* found = _nodeFor(node->children, type, key)) return found;
      continue;
    }
    const OOption* option = node->option;
    if (!option || option->configType != type) continue;
    if (type == OOption::Condition && inGroup(options, option, kSurfaceGroup)) continue;
    if (entryKey(entryName(*option), kind) == key) return node;
  }
  return nullptr;
}

int Project::_readBlock(const QString& text, int block, bool apply) {
  const keywordtext::OwnedBlock& owned = kOwnedBlocks[block];
  const OOption::ConfigType type = typeOf(block);
  bool found = false;
  const QStringList lines = keywordtext::blockLines(text, QString::fromLatin1(owned.title), &found);
  if (!found) return 0;
  QStringList written;
  _scanFor(type, nodes, written);
  const QStringList surface = keywordtext::surfaceSpecies(text);
  const QVector<keywordtext::Entry> entries = keywordtext::entriesOf(lines, owned.kind);
  // What the preprocessor refuses is no value of the tree.
  for (const keywordtext::Entry& e : entries)
    if (!e.fault.isEmpty()) return -1;
  auto inText = byKey(entries, owned.kind, surface);
  // An option named with 0 is an option not named.
  if (owned.kind == keywordtext::Kind::Options) {
    for (auto it = inText.begin(); it != inText.end();) {
      double v = 0.0;
      const bool zero = !it->value.isEmpty() && it->spill.isEmpty() &&
                        keywordtext::readField(it->value, owned.kind, &v) && v == 0.0;
      it = zero ? inText.erase(it) : std::next(it);
    }
  }
  const auto inTree = byKey(keywordtext::entriesOf(written, owned.kind), owned.kind, surface);
  QStringList keys = inText.keys() + inTree.keys();
  keys.removeDuplicates();
  const QString on = tr_("ON"), off = tr_("OFF");
  QVector<QPair<SchemeNode*, QString>> changes;
  for (const QString& key : std::as_const(keys)) {
    const bool given = inText.contains(key);
    if (given && inTree.contains(key) && readAlike(inText.value(key), inTree.value(key), owned.kind)) continue;
    SchemeNode* node = _nodeFor(nodes, type, key);
    if (!node) return -1;
    QString value = off;
    if (!given && owned.kind == keywordtext::Kind::Options) {
      for (const OValue& v : node->option->values)
        if (v.value.trimmed() == QLatin1String("0")) value = v.value;
    } else if (given && owned.kind == keywordtext::Kind::Options) {
      // The menu entry that writes this value; a value none of them writes is taken as it is,
      // and the menu shows it so, marked when the programs refuse it.
      const keywordtext::Entry& entry = inText.value(key);
      if (!entry.spill.isEmpty()) return -1;
      const QString wanted = entry.value;
      bool matched = false;
      for (const OValue& v : node->option->values) {
        const std::optional<QString> w = v.value == on ? std::optional<QString>(QString())
                                                       : optionVectorValue(node->option->name, v.value);
        if (!w || w->left(3).trimmed() != wanted) continue;
        value = v.value;
        matched = true;
        if (v.value == node->value) break;
      }
      if (!matched) value = wanted;
    } else if (given) {
      value = inText.value(key).text;
      if (value.isEmpty()) value = node->option->values.isEmpty() ? QStringLiteral("0") : on;
    }
    changes.append({node, value});
  }
  int result = 0;
  for (const auto& [node, value] : changes) {
    if (node->value == value) continue;
    result = 1;
    if (apply) node->value = value;
  }
  return result;
}

QStringList Project::_optionEntryProblems() {
  // A block the tree holds has its values checked in the tree.
  const QString title = QString::fromLatin1(kOwnedBlocks[0].title);
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp || !handEditedBlocks.contains(title)) return {};
  const keywordtext::Kind kind = kOwnedBlocks[0].kind;
  QStringList problems;
  for (const keywordtext::Entry& e : keywordtext::entriesOf(keywordtext::blockLines(inp->text, title), kind)) {
    double v = 0.0;
    if (!e.fault.isEmpty() || !e.spill.isEmpty() || !keywordtext::readField(e.value, kind, &v))
      continue;  // the columns say it
    for (const OGroup& g : options->groups)
      for (const OOption& option : g.options) {
        if (option.configType != OOption::Option || entryKey(entryName(option), kind) != entryKey(e.name, kind))
          continue;
        const int word = optionWord(option);
        if (word == 0 || pub::option_allowed(word, int(v))) continue;
        problems << QStringLiteral("%1 = \"%2\" (%3: %4)")
                        .arg(option.name, e.value, title,
                             tr_("VALUE_NOT_ALLOWED")
                                 .replace(QLatin1String("%VALUE"), e.value)
                                 .replace(QLatin1String("%ALLOWED"),
                                          QString::fromStdString(pub::option_values_text(word))));
      }
  }
  return problems;
}

bool Project::readKeywordText() {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp || nodes.isEmpty()) return false;
  const QString text = inp->text;
  bool changed = false;
  handEditedBlocks.clear();
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    // A block the tree cannot hold changes none of its values.
    if (_readBlock(text, b, false) < 0) {
      handEditedBlocks << QString::fromLatin1(kOwnedBlocks[b].title);
      continue;
    }
    changed = _readBlock(text, b, true) > 0 || changed;
  }
  // The further blocks the tree writes (species list, surface conditions) are not read back: one
  // that differs from what the tree writes is marked, and rewritten only after a question.
  QString written = text;
  if (_generate(written, true)) {
    for (const char* title : {"GAS PHASE SPECIES", kSurfaceTitle}) {
      const QString t = QString::fromLatin1(title);
      bool inText = false, inWritten = false;
      const QStringList have = meaningfulLines(keywordtext::blockLines(text, t, &inText));
      const QStringList want = meaningfulLines(keywordtext::blockLines(written, t, &inWritten));
      if (inText != inWritten || have != want) handEditedBlocks << t;
    }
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
    QStringList written;
    _scanFor(typeOf(b), nodes, written);
    const auto inTree = byKey(keywordtext::entriesOf(written, owned.kind), owned.kind, {});
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, owned.kind)) {
      const keywordtext::Entry tree = inTree.value(entryKey(e.name, owned.kind));
      if (e.fault.isEmpty() && tree.value == e.value && tree.spill == e.spill && !tree.name.isEmpty()) continue;
      const QString why = keywordtext::entryProblem(e, owned.kind);
      if (!why.isEmpty()) problems << QStringLiteral("%1 = \"%2\" (%3: %4)").arg(e.name, e.text, QString::fromLatin1(owned.title), why);
    }
  }
  return problems;
}

QHash<const SchemeNode*, QString> Project::entryProblems() {
  QHash<const SchemeNode*, QString> found;
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return found;
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    const keywordtext::OwnedBlock& owned = kOwnedBlocks[b];
    if (handEditedBlocks.contains(QString::fromLatin1(owned.title))) continue;  // the tree holds none of it
    const QStringList surface = keywordtext::surfaceSpecies(inp->text);
    for (const keywordtext::Entry& e :
         keywordtext::entriesOf(keywordtext::blockLines(inp->text, QString::fromLatin1(owned.title)), owned.kind)) {
      if (owned.kind == keywordtext::Kind::Boundary && surface.contains(e.name)) continue;
      const QString why = keywordtext::entryProblem(e, owned.kind);
      if (why.isEmpty()) continue;
      if (const SchemeNode* node = _nodeFor(nodes, typeOf(b), entryKey(e.name, owned.kind)))
        found.insert(node, QStringLiteral("%1: %2").arg(QString::fromLatin1(owned.title), why));
    }
  }
  return found;
}

int Project::valueWidth(const OOption* option) const {
  return inGroup(options, option, kSurfaceGroup) ? 11 : 10;
}

void Project::_textEdited(const QString& id) {
  if (id != QLatin1String("CUSTOM_INP")) return;
  if (readKeywordText()) emit optionValuesRead();
  _noteTyping();
}

