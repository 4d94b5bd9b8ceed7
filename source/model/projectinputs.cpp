// The inputs of a run beside the keyword file: the settings of the option tree that the programs
// refuse, and the inputs beside the tree (start coverages, manifold table).
#include "model/project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <array>
#include <functional>
#include <optional>
#include <span>

#include "model/keywordtext.h"
#include "model/projectcommon.h"
#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"

using projectcommon::isZero;
using projectcommon::numberOf;
using projectcommon::tr_;

namespace {

// Settings the programs do not take: an option with any value (no value given) or with one value.
struct Refused {
  const char* option;
  const char* value;
  const char* why;
};
const Refused kRefused[] = {
    {"TPRO", nullptr, "the programs take no temperature profile: switch it off"},
    {"RTOS", nullptr, "the programs solve no sensitivity equations: set it to 0"},
    {"ATOS", nullptr, "the programs solve no sensitivity equations: set it to 0"},
    {"STOM", "2", "the solver would only analyse the stored profiles: choose another analysis"},
};

const char* const kManifoldKey = "Run/ManifoldTable";  // the chosen table in the settings store

// Whether the text is a number above 0 as the preprocessor reads it.
bool isPositive(const QString& value) {
  const std::optional<double> d = numberOf(value);
  return d && *d > 0.0;
}

bool reducedChemistry(const QString& value) {
  const QString v = value.trimmed();
  return v == QLatin1String("1") || v == QLatin1String("2");
}

// Calls f for every option of the tree whose value is not `off`.
void forEachSetOption(const QVector<SchemeNode*>& list, const QString& off,
                      const std::function<void(const SchemeNode&)>& f) {
  for (const SchemeNode* node : list) {
    if (!node->children.isEmpty()) {
      forEachSetOption(node->children, off, f);
    } else if (node->option && node->value != off) {
      f(*node);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings the programs refuse

// The counterflow refusal of the programs for the options of the tree (their values by name), as
// the preprocessor reads them: the option vector of the OPTIONS block, the temperatures and the
// left v of the boundary blocks (0 when not given).
namespace {

pub::CounterflowRefusal counterflowRefusal(Options* options, const QMap<QString, QString>& set) {
  std::array<int, pub::numopt> vector{};
  for (auto it = set.cbegin(); it != set.cend(); ++it) {
    const OOption* o = options ? options->getOption(it.key()) : nullptr;
    const int word = o ? optionWord(*o) : 0;
    if (word == 0) continue;
    // As the keyword file writes it: switched on without a value, else the value's three columns.
    const std::optional<QString> v = it.value() == tr_("ON") ? QString() : optionVectorValue(it.key(), it.value());
    if (!v) continue;
    // The preprocessor takes a named option without a value (or 0) as 1.
    const int n = v->left(3).trimmed().toInt();
    vector[static_cast<std::size_t>(word - 1)] = n == 0 ? 1 : n;
  }
  const auto number = [&set](const char* name) { return numberOf(set.value(QString::fromLatin1(name))).value_or(0.0); };
  const pub::OptionWords words(vector);
  return pub::counterflow_refusal(words, words(pub::option::kInnerBou) != pub::inner_bound::kSymmetry, number("BCL_T"), number("BCR_T"),
                                  number("BCL_v"));
}

}  // namespace

QStringList Project::refusedSettings(bool fromProfile) {
  // The values of the tree's options that are not off, by option name.
  QMap<QString, QString> set;
  forEachSetOption(nodes, tr_("OFF"), [&](const SchemeNode& node) {
    if (node.option->configType == OOption::Condition && isZero(node.value)) return;
    set.insert(node.option->name, node.value.trimmed());
  });

  QStringList refused;
  const auto refuse = [&](const QString& name, const QString& why) {
    refused << QStringLiteral("%1 = %2: %3").arg(name, set.value(name), why);
  };
  for (const Refused& r : kRefused) {
    const QString name = QString::fromLatin1(r.option);
    if (set.contains(name) && (!r.value || set.value(name) == QLatin1String(r.value)))
      refuse(name, QString::fromLatin1(r.why));
  }
  // The solver has no boundary equations for a pipe open at its end or with a fixed inner boundary.
  if (set.value(QStringLiteral("IMPULS")) == QLatin1String("-4")) {
    for (const char* name : {"PCON", "INFINITE", "INNERB"}) {
      const QString v = set.value(QString::fromLatin1(name));
      if (!v.isEmpty() && v != QLatin1String("0"))
        refuse(QString::fromLatin1(name), "a pipe flow (IMPULS -4) needs a closed end and a symmetric inner boundary");
    }
  }
  // Counterflow boundary combinations that the programs refuse, by their rules; a flame held in
  // place (Fix) starts only from a stored profile.
  if (set.value(QStringLiteral("IMPULS")) == QString::number(pub::flow::kCounterflow)) {
    const pub::CounterflowRefusal r = counterflowRefusal(options, set);
    if (r)
      refuse(QStringLiteral("IMPULS"), QString::fromStdString("counterflow boundary conditions " + r.given +
                                                               " refused: " + r.why + "; use " + r.instead));
    bool whole = false;
    const int fix = set.value(QStringLiteral("FIX")).toInt(&whole);
    if (whole && fix != pub::fix::kNone && !fromProfile)
      refuse(QStringLiteral("FIX"), QString::fromStdString(pub::held_flame_refusal(fix)));
  }
  // Without the momentum equation an infinite volume leaves the pressure without an equation, and
  // the integrators find no consistent start for cyclic ends.
  const QString impuls = set.value(QStringLiteral("IMPULS"));
  if (impuls.isEmpty() || impuls == QLatin1String("0")) {
    if (set.contains(QStringLiteral("INFINITE")))
      refuse(QStringLiteral("INFINITE"), "without the momentum equation (IMPULS 0) the pressure has no equation");
    if (set.contains(QStringLiteral("CYCLIC")))
      refuse(QStringLiteral("CYCLIC"), "cyclic ends are not integrated without the momentum equation (IMPULS 0)");
  }
  // Surface reactions at a boundary need surface species and their start coverages there.
  const QStringList surface = surfaceSpecies();
  for (const bool left : {true, false}) {
    const QString name = QString::fromLatin1(left ? "W_IN" : "W_OUT");
    if (set.value(name) != QLatin1String("3")) continue;
    bool covered = false;
    for (const QString& species : surface) covered = covered || isPositive(coverage(left, species));
    if (surface.isEmpty())
      refuse(name, tr_("REFUSED_NO_SURFACE_SPECIES"));
    else if (!covered)
      refuse(name, tr_(left ? "REFUSED_NO_COVERAGES_LEFT" : "REFUSED_NO_COVERAGES_RIGHT"));
  }
  // Reduced chemistry reads its manifold table from the working folder.
  const QString reduced = QStringLiteral("REDUCED");
  if (reducedChemistry(set.value(reduced))) {
    const QString table = manifoldTable();
    if (table.isEmpty()) {
      if (path.isEmpty() || !QFileInfo(QDir(path).filePath(QString::fromLatin1(manifoldFile))).isFile())
        refuse(reduced, tr_("REFUSED_NO_MANIFOLD"));
    } else if (!QFileInfo(table).isFile() || !QFileInfo(table).isReadable()) {
      refuse(reduced, tr_("REFUSED_MANIFOLD_UNREADABLE").replace(QLatin1String("%FILE"), table));
    }
  }
  // Solid particles need surface conditions.
  const bool solid = set.value(QStringLiteral("SOLID")) == QLatin1String("1");
  if (solid) {
    const SchemeExtra* inp = getExtra(QStringLiteral("CUSTOM_INP"));
    if (!inp || !QRegularExpression(QStringLiteral("(^|\\n)SURFACE COND"),
                                    QRegularExpression::CaseInsensitiveOption)
                     .match(inp->text)
                     .hasMatch())
      refuse(QStringLiteral("SOLID"), "solid particles need surface conditions (a SURFACE COND block)");
  }
  // The wall energy balance takes the wall data of the surface conditions, which the preprocessor
  // passes on with solid particles only; a droplet's inner temperature is the droplet's own.
  const QString tIn = set.value(QStringLiteral("T_IN")), tOut = set.value(QStringLiteral("T_OUT"));
  const bool droplet = set.value(QStringLiteral("IMPULS")) == QLatin1String("-5");
  if (!solid && !droplet && (tIn == QLatin1String("4") || tIn == QLatin1String("5")))
    refuse(QStringLiteral("T_IN"), "the wall energy balance needs SOLID 1 with surface conditions");
  if (!solid && tOut == QLatin1String("4"))
    refuse(QStringLiteral("T_OUT"), "the wall energy balance needs SOLID 1 with surface conditions");
  // The differential inner condition has its rows with surface reactions only.
  if (tIn == QLatin1String("5") && set.value(QStringLiteral("W_IN")) != QLatin1String("3"))
    refuse(QStringLiteral("T_IN"), "the differential wall condition needs W_IN 3");
  // A sinusoidal pressure takes its period from SOGR.
  if (set.value(QStringLiteral("PCON")) == QLatin1String("3") && !set.contains(QStringLiteral("SOGR")))
    refuse(QStringLiteral("PCON"), "a sinusoidal pressure needs its period SOGR");
  return refused;
}

QStringList Project::invalidValues() {
  QStringList invalid;
  forEachSetOption(nodes, tr_("OFF"), [&](const SchemeNode& node) {
    const QString problem = node.option->valueProblem(node.value);
    if (!problem.isEmpty())
      invalid << QStringLiteral("%1 = \"%2\" (%3)").arg(node.option->name, node.value, problem);
  });
  return invalid + _optionEntryProblems() + columnProblems() + _conditionProblems(nullptr);
}

QHash<const SchemeNode*, QString> Project::ruleProblems() {
  QHash<const SchemeNode*, QString> found;
  _conditionProblems(&found);
  return found;
}

QStringList Project::_conditionProblems(QHash<const SchemeNode*, QString>* byNode) {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return {};
  const int block = 3;  // "Conditions" of keywordtext::kOwnedBlocks
  const QString title = QString::fromLatin1(keywordtext::kOwnedBlocks[block].title);
  bool present = false;
  const QStringList lines = keywordtext::blockLines(inp->text, title, &present);
  if (!present) return {};  // said by what the page cannot show
  // The conditions as the preprocessor takes them: the defaults, then the block's lines.
  const std::span<const pub::ConditionKey> keys = pub::condition_keys();
  std::array<double, pub::kConditionCount> values{};
  std::array<bool, pub::kConditionCount> given{};
  std::array<QString, pub::kConditionCount> texts;
  for (std::size_t i = 0; i < keys.size(); ++i) values[i] = keys[i].default_value;
  QStringList problems;
  const auto say = [&](const QString& key, const QString& value, const QString& why) {
    const QString name = key.trimmed();
    problems << QStringLiteral("%1 = \"%2\" (%3: %4)").arg(name, value, title, why);
    if (byNode)
      if (const SchemeNode* node = _nodeFor(nodes, block, name.left(4).toUpper()))
        byNode->insert(node, QStringLiteral("%1: %2").arg(title, why));
  };
  for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, keywordtext::Kind::Conditions)) {
    double v = 0.0;
    if (e.name.trimmed().isEmpty() || !e.fault.isEmpty() || !e.spill.isEmpty() ||
        !keywordtext::readField(e.value, keywordtext::Kind::Conditions, &v))
      continue;  // the columns say it
    const int i = pub::condition_index(e.name.toStdString());
    if (i < 0) {
      say(e.name, e.text, tr_("CONDITION_UNKNOWN").replace(QLatin1String("%NAME"), e.name.trimmed()));
      continue;
    }
    values[std::size_t(i)] = v;
    given[std::size_t(i)] = true;
    texts[std::size_t(i)] = e.text;
  }
  // Without the six conditions every block gives the preprocessor refuses the block in its own
  // words; the values are not judged.
  for (const char* key : {"GE", "NG", "RI", "RO", "TE", "NT"})
    if (!given[std::size_t(pub::condition_index(key))]) return problems;
  if (const pub::ConditionsFault f = pub::conditions_fault(values, given)) {
    const auto i = std::size_t(f.index);
    say(QString::fromLatin1(keys[i].key), texts[i].isEmpty() ? QString::number(values[i]) : texts[i],
        QString::fromStdString(f.fault.what + " " + f.fault.wrong));
  }
  return problems;
}

// ---------------------------------------------------------------------------------------------
// Inputs beside the option tree

const char* const Project::manifoldFile = "fort.94";

QStringList Project::surfaceSpecies() {
  if (!hasExtra(QStringLiteral("CUSTOM_INP"))) return {};
  return keywordtext::surfaceSpecies(getExtra(QStringLiteral("CUSTOM_INP"))->text);
}

QString Project::coverage(bool left, const QString& species) {
  if (!hasExtra(QStringLiteral("CUSTOM_INP"))) return QString();
  const QStringList entries =
      keywordtext::entriesFor(getExtra(QStringLiteral("CUSTOM_INP"))->text,
                              left ? keywordtext::Side::Left : keywordtext::Side::Right, {species});
  return entries.isEmpty() ? QString() : keywordtext::entryValue(entries.last());
}

void Project::setCoverage(bool left, const QString& species, const QString& value) {
  QString* text = hasExtra(QStringLiteral("CUSTOM_INP")) ? pointerToExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!text) return;
  if (!keywordtext::setEntry(*text, left ? keywordtext::Side::Left : keywordtext::Side::Right, species, value))
    return;
  setUnsaved();
  noteEdit(EditKind::CoverageChange);
  emit inputsChanged();
}

QString Project::manifoldTable() {
  if (!hasExtra(QStringLiteral("SETTINGS"))) return QString();
  return getSetting(QString::fromLatin1(kManifoldKey)).toString();
}

void Project::setManifoldTable(const QString& file) {
  const QString table = file.trimmed().isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
  if (table == manifoldTable()) return;
  setSetting(QString::fromLatin1(kManifoldKey), table);
  emit inputsChanged();
}

bool Project::_placeManifoldTable(QString& why) {
  if (!reducedChemistry(getValueForOption(QStringLiteral("REDUCED")))) return true;
  const QString table = manifoldTable();
  if (table.isEmpty()) return true;  // one already in the working folder is taken
  const QString target = QDir(path).filePath(QString::fromLatin1(manifoldFile));
  const QString source = QFileInfo(table).canonicalFilePath();
  if (!source.isEmpty() && source == QFileInfo(target).canonicalFilePath()) return true;
  QFile::remove(target);
  if (QFile::copy(table, target)) return true;
  why = tr_("PRJ_MANIFOLD_COPY").replace(QLatin1String("%FILE"), table);
  return false;
}

