// The option tree grown by what it must show: the options a flow configuration needs, and the
// settings of a keyword text taken into it; and the text's settings as the preprocessor reads
// them, for the Options page to show while the tree cannot.
#include "model/project.h"

#include "model/keywordtext.h"
#include "model/projectcommon.h"
#include "physchem/runfile.hpp"

using keywordtext::Kind;
using keywordtext::kOwnedBlocks;
using projectcommon::inGroup;
using projectcommon::kSurfaceGroup;
using projectcommon::tr_;

namespace {

// What a flow configuration needs beyond a flame's options: a counterflow its inner boundary, the
// kinds of its nozzles' conditions, the fixing of the flame, and v and PHI (J) of each side.
const char* const kCounterflowOptions[] = {"INNERB", "V_IN", "V_OUT", "G_IN", "G_OUT", "J_IN", "J_OUT", "FIX",
                                           "BCL_v", "BCR_v", "BCL_PHI", "BCR_PHI"};

bool isCounterflow(const QString& impuls) {
  const QString v = impuls.trimmed();
  return v == QString::number(pub::flow::kCounterflow) || v == QString::number(pub::flow::kRotatingPlate);
}

// The catalogue option whose entry the preprocessor reads under `name` in the owned block `block`.
OOption* catalogueOption(Options* options, int block, const QString& name) {
  const Kind kind = kOwnedBlocks[block].kind;
  for (OGroup& g : options->groups)
    for (OOption& o : g.options) {
      if (kind == Kind::Options) {
        if (o.configType == OOption::Option && optionWord(o) != 0 &&
            optionWord(o) == pub::option_word(name.toStdString()))
          return &o;
      } else if (kind == Kind::Conditions || kind == Kind::Surface) {
        if (o.configType == OOption::Condition && (kind == Kind::Surface) == (g.name == QLatin1String(kSurfaceGroup)) &&
            optionKeyword(o.name).left(4).compare(name.left(4), Qt::CaseInsensitive) == 0)
          return &o;
      }
    }
  return nullptr;
}

}  // namespace

SchemeNode* Project::_addCatalogueNode(OOption* option) {
  if (!option) return nullptr;
  // The group of the tree named as the option's group of the catalogue, or a new one.
  QString groupText;
  for (const OGroup& g : options->groups)
    for (const OOption& o : g.options)
      if (&o == option) groupText = g.text;
  if (option->configType == OOption::BoundaryLeft) groupText = tr_("BOUND_COND_L");
  if (option->configType == OOption::BoundaryRight) groupText = tr_("BOUND_COND_R");
  SchemeNode* group = nullptr;
  for (SchemeNode* n : std::as_const(nodes))
    if (n->isGroup && n->name == groupText) group = n;
  if (!group) group = addGroup(groupText, nullptr, nullptr, true);
  SchemeNode* node = addOption(option, group, nullptr, true);
  // Not set until a value is chosen (or read back from the text).
  if (node) {
    node->value = tr_("OFF");
    node->enabled = true;
  }
  return node;
}

SchemeNode* Project::_nodeOf(QVector<SchemeNode*>& list, const OOption* option) {
  if (!option) return nullptr;
  for (SchemeNode* node : list) {
    if (node->option == option) return node;
    if (SchemeNode* found = _nodeOf(node->children, option)) return found;
  }
  return nullptr;
}

bool Project::offerFlowOptions() {
  if (!isCounterflow(getValueForOption(QStringLiteral("IMPULS")))) return false;
  bool added = false;
  for (const char* name : kCounterflowOptions) {
    OOption* option = getOption(QString::fromLatin1(name));
    if (!option || hasOption(option)) continue;
    added = _addCatalogueNode(option) != nullptr || added;
  }
  return added;
}

bool Project::takeTextIntoTree() {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return false;
  const QString text = inp->text;
  bool changed = false;
  // The species of the text's list: those it lacks go, those it adds come, in its order.
  const QStringList wanted = keywordtext::speciesList(text);
  if (!wanted.isEmpty()) {
    for (const QString& s : QStringList(species)) {
      if (wanted.contains(s, Qt::CaseInsensitive)) continue;
      for (const char* side : {"BCL_", "BCR_"})
        while (SchemeNode* node = _nodeOf(nodes, getOption(QString::fromLatin1(side) + s))) {
          removeNode(node);
          _deleteNode(node);
        }
      changed = removeSpecies(s) || changed;
    }
    for (const QString& s : wanted)
      if (speciesIndex(s) < 0) changed = addSpecies(s, true) || changed;
    // In the text's order.
    QStringList ordered;
    for (const QString& s : wanted)
      if (const int at = speciesIndex(s); at >= 0) ordered << species.at(at);
    if (ordered.size() == species.size() && ordered != species) {
      species = ordered;
      changed = true;
    }
  }
  const QStringList surface = keywordtext::surfaceSpecies(text);
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    const keywordtext::OwnedBlock& owned = kOwnedBlocks[b];
    for (const keywordtext::Entry& e :
         keywordtext::entriesOf(keywordtext::blockLines(text, QString::fromLatin1(owned.title)), owned.kind)) {
      if (e.name.trimmed().isEmpty() || !e.fault.isEmpty()) continue;
      if (owned.kind == Kind::Options && e.name.left(3).compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) break;
      if (owned.kind == Kind::Boundary && surface.contains(e.name)) continue;
      const QString key = owned.kind == Kind::Boundary ? e.name.left(8) : e.name.left(4).toUpper();
      if (_nodeFor(nodes, b, key)) continue;
      OOption* option = owned.kind == Kind::Boundary
                            ? getOption(QString::fromLatin1(b == 1 ? "BCL_" : "BCR_") + e.name.trimmed())
                            : catalogueOption(options, b, e.name);
      if (option && !hasOption(option)) changed = _addCatalogueNode(option) != nullptr || changed;
    }
  }
  if (!changed) return false;
  readKeywordText();
  setUnsaved();
  noteEdit(EditKind::OptionChange);
  emit dataUpdated();
  return true;
}

QVector<QPair<QString, QStringList>> Project::textSettings() {
  QVector<QPair<QString, QStringList>> blocks;
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return blocks;
  const QString text = inp->text;
  const QStringList gas = keywordtext::speciesList(text);
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    const keywordtext::OwnedBlock& owned = kOwnedBlocks[b];
    bool found = false;
    const QStringList lines = keywordtext::blockLines(text, QString::fromLatin1(owned.title), &found);
    if (!found) continue;
    QStringList items;
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, owned.kind)) {
      if (owned.kind == Kind::Options && e.name.left(3).compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) break;
      if (e.name.trimmed().isEmpty() && e.fault.isEmpty()) continue;
      QString item = QStringLiteral("%1 %2").arg(e.name.trimmed(), e.text.isEmpty() ? e.value : e.text).trimmed();
      // What the catalogue calls it.
      const OOption* option = owned.kind == Kind::Boundary ? nullptr : catalogueOption(options, b, e.name);
      if (option) {
        QString meaning = optionText(option);
        if (owned.kind == Kind::Options) {
          double v = 0.0;
          if (keywordtext::readField(e.value, Kind::Options, &v)) {
            const QString number = QString::number(int(v) == 0 ? 1 : int(v));
            const int choice = option->choiceIndex(number);
            if (choice >= 0) meaning += QStringLiteral(": ") + option->values.at(choice).text;
          }
        }
        item += QStringLiteral(" \u2014 ") + meaning;
      }
      if (const QString why = keywordtext::entryProblem(e, owned.kind); !why.isEmpty())
        item += QStringLiteral(" \u2014 ") + why;
      items << item;
    }
    blocks.append({QString::fromLatin1(owned.title), items});
    if (b == 0 && !gas.isEmpty()) blocks.append({QStringLiteral("GAS PHASE SPECIES"), {gas.join(QStringLiteral(", "))}});
  }
  return blocks;
}

QString Project::optionText(const OOption* option) {
  if (!option) return QString();
  if (!option->text.contains(QLatin1String("%GEOUNIT"))) return option->text;
  // GE as the preprocessor reads it from the conditions block.
  QString unit = QStringLiteral("J/m\u00b2 in a slab, J/m in a cylinder, J in a sphere");
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (inp) {
    const QStringList lines = keywordtext::blockLines(inp->text, QString::fromLatin1(kOwnedBlocks[3].title));
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, Kind::Conditions)) {
      double v = 0.0;
      if (!e.fault.isEmpty() || pub::condition_index(e.name.toStdString()) != pub::condition_index("GE") ||
          !keywordtext::readField(e.value, Kind::Conditions, &v))
        continue;
      const int geometry = pub::condition_geometry(v);
      if (geometry == 0) unit = QStringLiteral("J/m\u00b2");
      if (geometry == 1) unit = QStringLiteral("J/m");
      if (geometry == 2) unit = QStringLiteral("J");
    }
  }
  return QString(option->text).replace(QLatin1String("%GEOUNIT"), unit);
}

QVector<OValue> Project::projectChoices(const OOption* option) {
  QVector<OValue> choices;
  if (!option || option->name != QLatin1String("FIX")) return choices;
  // The solver holds the flame where species k (its number in the species list) has the mass
  // fraction between those of the two streams.
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  QStringList list = inp ? keywordtext::speciesList(inp->text) : QStringList();
  if (list.isEmpty()) list = species;
  for (int k = 0; k < list.size(); ++k) {
    OValue v;
    v.index = option->values.size() + k;
    v.value = QString::number(k + 1);
    v.text = tr_("FIX_SPECIES").replace(QLatin1String("%NAME"), list.at(k)).replace(QLatin1String("%N"), v.value);
    v.detail = tr_("FIX_SPECIES_DETAIL").replace(QLatin1String("%NAME"), list.at(k));
    choices << v;
  }
  return choices;
}
