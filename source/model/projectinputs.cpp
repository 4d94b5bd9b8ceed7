// The inputs of a run beside the keyword file: the settings of the keyword text that the programs
// refuse, and the inputs beside the tree (start coverages, manifold table).
#include "model/project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <array>
#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include "model/keywordtext.h"
#include "model/projectcommon.h"
#include "linalg/vecutil.hpp"
#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "physchem/runfile.hpp"
#include "prepdata/molnew.hpp"
#include "prepdata/reaction_card.hpp"
#include "prepdata/thermo.hpp"

using projectcommon::tr_;

namespace {

// Options the programs do not know (the preprocessor refuses their names), with advice.
struct Refused {
  const char* option;
  const char* why;
};
const Refused kRefused[] = {
    {"TPRO", "the programs take no temperature profile: switch it off"},
    {"RTOS", "the programs solve no sensitivity equations: set it to 0"},
    {"ATOS", "the programs solve no sensitivity equations: set it to 0"},
};

const char* const kManifoldKey = "Run/ManifoldTable";  // the chosen table in the settings store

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

// The number of complex (global surface) reactions of a mechanism text: the count below its
// heading "COMP", as the preprocessor reads it; 0 without one.
int complexReactions(const QString& mechanism) {
  const QStringList lines = mechanism.split(QLatin1Char('\n'));
  for (int i = 0; i + 1 < lines.size(); ++i)
    if (lines.at(i).left(4).compare(QLatin1String("COMP"), Qt::CaseInsensitive) == 0)
      return std::max(0, lines.at(i + 1).left(4).trimmed().toInt());
  return 0;
}

// What the programs' rules look at, read from the keyword text as the preprocessor reads it: the
// option vector of its OPTIONS block, the boundary states, the conditions and the surface
// conditions. The tree's values do not count: the text is what a run writes.
struct TextReading {
  std::array<int, pub::numopt> vector{};
  QMap<QString, int> named;  // every option entry by its first four characters, as taken
  std::array<QMap<QString, double>, 2> state;  // the left, the right boundary state by entry name
  std::array<bool, 2> surfaceValues{};
  std::array<double, pub::kConditionCount> conditions{};
  double cwir = 0.0;
  QStringList species;
  int word(int w) const { return vector[std::size_t(w - 1)]; }
};

TextReading readText(const QString& text) {
  using keywordtext::Kind;
  using keywordtext::kOwnedBlocks;
  TextReading r;
  const QStringList surface = keywordtext::surfaceSpecies(text);
  const std::span<const pub::ConditionKey> keys = pub::condition_keys();
  for (std::size_t i = 0; i < keys.size(); ++i) r.conditions[i] = keys[i].default_value;
  QMap<QString, double> surfaceConditions;
  for (int b = 0; b < int(std::size(kOwnedBlocks)); ++b) {
    const keywordtext::OwnedBlock& owned = kOwnedBlocks[b];
    for (const keywordtext::Entry& e :
         keywordtext::entriesOf(keywordtext::blockLines(text, QString::fromLatin1(owned.title)), owned.kind)) {
      if (owned.kind == Kind::Options && e.name.left(3).compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) break;
      double v = 0.0;
      if (e.name.trimmed().isEmpty() || !e.fault.isEmpty() || !keywordtext::readField(e.value, owned.kind, &v)) continue;
      switch (owned.kind) {
        case Kind::Options: {
          // A named option without a value (or 0) is 1.
          const int taken = int(v) == 0 ? 1 : int(v);
          r.named.insert(e.name.left(4).toUpper(), taken);
          if (const int w = pub::option_word(e.name.toStdString()); w > 0) r.vector[std::size_t(w - 1)] = taken;
          break;
        }
        case Kind::Boundary: {
          const std::size_t side = b == 1 ? 0 : 1;
          if (surface.contains(e.name)) r.surfaceValues[side] = r.surfaceValues[side] || v > 0.0;
          r.state[side].insert(e.name, v);
          break;
        }
        case Kind::Conditions:
          if (const int i = pub::condition_index(e.name.toStdString()); i >= 0) r.conditions[std::size_t(i)] = v;
          break;
        case Kind::Surface:
          surfaceConditions.insert(e.name.left(4).toUpper(), v);
          break;
      }
    }
  }
  // The surface conditions are read with surface species or Solid 1 only.
  if (!surface.isEmpty() || r.word(pub::option::kSolid) == pub::kOn) r.cwir = surfaceConditions.value(QStringLiteral("CWIR"));
  r.species = keywordtext::speciesList(text);
  return r;
}

// The run input of the programs' combination rules.
pub::RunInput runInput(const TextReading& r, int complex) {
  pub::RunInput in;
  for (const QString& s : r.species) in.species.push_back(s.leftJustified(8, QLatin1Char(' ')).toStdString());
  in.complex_reactions = complex;
  in.surface_values = r.surfaceValues;
  const auto condition = [&r](const char* key) { return r.conditions[std::size_t(pub::condition_index(key))]; };
  in.radius = {condition("RI"), condition("RO")};
  in.temperature = {r.state[0].value(QStringLiteral("T")), r.state[1].value(QStringLiteral("T"))};
  in.cwir = r.cwir;
  in.sogr = condition("SOGR");
  in.inflow = r.state[0].value(QStringLiteral("v"));
  in.source = {condition("SE"), condition("SW"), condition("ST")};
  return in;
}


// The text of the input file of that name in the working folder, or null.
const SchemeExtra* inputFile(const QVector<SchemeExtra>& extras, const char* name) {
  for (const SchemeExtra& x : extras)
    if (x.fileName == QLatin1String(name)) return &x;
  return nullptr;
}

// The lines of a text as the programs read its file.
std::vector<std::string> fileLines(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  std::vector<std::string> out;
  out.reserve(std::size_t(lines.size()));
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    out.push_back(line.toLocal8Bit().toStdString());
  }
  return out;
}

// The species names of a data file's text as the preprocessor takes them, read once for each text.
const std::vector<std::string>& dataNames(const QString& text, bool thermo) {
  struct Read {
    QString text;
    std::vector<std::string> names;
    bool done = false;
  };
  static Read cache[2];
  Read& r = cache[thermo ? 0 : 1];
  if (!r.done || r.text != text) {
    const std::vector<std::string> lines = fileLines(text);
    r.names = thermo ? pub::thermo_names(lines) : pub::molnew_names(lines);
    r.text = text;
    r.done = true;
  }
  return r.names;
}

std::string padded8(const QString& name) { return name.leftJustified(8, QLatin1Char(' '), true).toLocal8Bit().toStdString(); }

// The names of `species` that the data base lacks, compared as the preprocessor compares them.
QStringList missingFrom(const QStringList& species, const std::vector<std::string>& base) {
  QStringList missing;
  for (const QString& s : species) {
    const std::string name = padded8(s);
    bool found = false;
    for (const std::string& b : base) found = found || pub::equsym(8, name, b);
    if (!found) missing << s;
  }
  return missing;
}

// The boundary keywords of the preprocessor, by the first four columns of an entry.
const char* const kBoundaryKeywords[] = {"RHO ", "P   ", "T   ", "H(T0", "PHI ", "G   ", "v   ", "FREQ", "FAC ", "OMEG"};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings the programs refuse

QStringList Project::refusedSettings(bool fromProfile) {
  const SchemeExtra* inp = hasExtra(QStringLiteral("CUSTOM_INP")) ? getExtra(QStringLiteral("CUSTOM_INP")) : nullptr;
  if (!inp) return {};
  const SchemeExtra* mec = hasExtra(QStringLiteral("MECHANISM")) ? getExtra(QStringLiteral("MECHANISM")) : nullptr;
  const TextReading text = readText(inp->text);
  const pub::OptionWords o(text.vector);
  QStringList refused;
  // Named with the value the page shows (the text's number where no node holds the option).
  const auto refuse = [&](const QString& name, const QString& why) {
    QString shown = getValueForOption(name).trimmed();
    if (shown.isEmpty() || shown == tr_("OFF")) shown = QString::number(text.named.value(optionKeyword(name).left(4).toUpper()));
    refused << QStringLiteral("%1 = %2: %3").arg(name, shown, why);
  };
  const auto has = [&](const char* name) { return text.named.contains(optionKeyword(QString::fromLatin1(name)).left(4).toUpper()); };
  refused << _dataRefusals(inp->text);
  for (const Refused& r : kRefused)
    if (has(r.option)) refuse(QString::fromLatin1(r.option), QString::fromLatin1(r.why));
  // The solver has no boundary equations for a pipe open at its end or with a fixed inner boundary.
  const int flow = o(pub::option::kImpulse);
  if (flow == pub::flow::kPipe) {
    for (const char* name : {"PCON", "INFINITE", "INNERB"})
      if (has(name))
        refuse(QString::fromLatin1(name), QStringLiteral("a pipe flow (IMPULS -4) needs a closed end and a symmetric inner "
                                                         "boundary: switch %1 off").arg(QString::fromLatin1(name)));
  }
  // Counterflow boundary combinations that the programs refuse, by their rules; a flame held in
  // place (Fix) starts only from a stored profile.
  if (flow == pub::flow::kCounterflow) {
    const auto& left = text.state[0];
    pub::CounterflowRefusal r = pub::counterflow_refusal(o, o(pub::option::kInnerBou) != pub::inner_bound::kSymmetry,
                                                         left.value(QStringLiteral("T")), text.state[1].value(QStringLiteral("T")),
                                                         left.value(QStringLiteral("v")));
    if (!r) r = pub::counterflow_missing_v(o, text.state[1].contains(QStringLiteral("v")));
    if (r)
      refuse(QStringLiteral("IMPULS"), QString::fromStdString("counterflow boundary conditions " + r.given +
                                                               " refused: " + r.why + "; use " + r.instead));
    const int fix = o(pub::option::kFix);
    if (fix != pub::fix::kNone && !fromProfile) refuse(QStringLiteral("FIX"), QString::fromStdString(pub::held_flame_refusal(fix)));
  }
  // Without the momentum equation an infinite volume leaves the pressure without an equation, and
  // the integrators find no consistent start for cyclic ends.
  if (flow == pub::flow::kNoMomentum) {
    if (has("INFINITE"))
      refuse(QStringLiteral("INFINITE"),
             "without the momentum equation (IMPULS 0) the pressure has no equation: switch INFINITE off, or take "
             "IMPULS 1 or 2");
    if (has("CYCLIC"))
      refuse(QStringLiteral("CYCLIC"),
             "cyclic ends are not integrated without the momentum equation (IMPULS 0): switch CYCLIC off");
  }
  // Surface reactions at a boundary need surface species and their start coverages there.
  const QStringList surface = surfaceSpecies();
  bool surfaceSaid = false;
  for (const bool left : {true, false}) {
    if (o(left ? pub::option::kWInner : pub::option::kWOuter) != pub::species_bc::kSurfaceSpecies) continue;
    const QString name = QString::fromLatin1(left ? "W_IN" : "W_OUT");
    if (surface.isEmpty())
      refuse(name, tr_("REFUSED_NO_SURFACE_SPECIES"));
    else if (!text.surfaceValues[left ? 0 : 1])
      refuse(name, tr_(left ? "REFUSED_NO_COVERAGES_LEFT" : "REFUSED_NO_COVERAGES_RIGHT"));
    else
      continue;
    surfaceSaid = true;
  }
  // Reduced chemistry reads its manifold table from the working folder.
  const QString reduced = QStringLiteral("REDUCED");
  if (reducedChemistry(QString::number(o(pub::option::kReduced)))) {
    const QString table = manifoldTable();
    if (table.isEmpty()) {
      if (path.isEmpty() || !QFileInfo(QDir(path).filePath(QString::fromLatin1(manifoldFile))).isFile())
        refuse(reduced, tr_("REFUSED_NO_MANIFOLD"));
    } else if (!QFileInfo(table).isFile() || !QFileInfo(table).isReadable()) {
      refuse(reduced, tr_("REFUSED_MANIFOLD_UNREADABLE").replace(QLatin1String("%FILE"), table));
    }
  }
  // Solid particles need surface conditions.
  if (o(pub::option::kSolid) == pub::kOn &&
      !QRegularExpression(QStringLiteral("(^|\\n)SURFACE COND"), QRegularExpression::CaseInsensitiveOption)
           .match(inp->text)
           .hasMatch())
    refuse(QStringLiteral("SOLID"),
           "solid particles need surface conditions (a SURFACE COND block): add one on the page Files, or switch SOLID off");
  // The combinations the rows of the solver cannot hold, by the rules of both programs.
  if (!surfaceSaid) {
    const std::string line =
        pub::combination_refusal(o, runInput(text, mec ? complexReactions(mec->text) : 0));
    if (!line.empty()) refused << QString::fromStdString(line);
  }
  return refused;
}

QStringList Project::_dataRefusals(const QString& text) {
  QStringList refused;
  const QStringList gas = keywordtext::speciesList(text);
  const QStringList surface = keywordtext::surfaceSpecies(text);
  // A boundary entry is a keyword or a species of the lists, by its eight columns as typed.
  for (const bool left : {true, false}) {
    const QString title = QString::fromLatin1(keywordtext::kOwnedBlocks[left ? 1 : 2].title);
    for (const keywordtext::Entry& e : keywordtext::entriesOf(keywordtext::blockLines(text, title), keywordtext::Kind::Boundary)) {
      if (e.name.trimmed().isEmpty() || !e.fault.isEmpty()) continue;
      const std::string name = padded8(e.name);
      bool known = false;
      for (const char* k : kBoundaryKeywords) known = known || name.compare(0, 4, k) == 0;
      for (const QString& s : gas + surface) known = known || padded8(s) == name;
      if (known) continue;
      refused << tr_("REFUSED_BOUNDARY_NAME")
                     .replace(QLatin1String("%BLOCK"), title)
                     .replace(QLatin1String("%NAME"), e.name.trimmed());
    }
  }
  // The species lists against the data files that go with the keyword file: as the preprocessor
  // reads them, in its words, the first missing species named and the others counted.
  const auto missing = [&](const QString& list, const QStringList& names, const char* file, bool thermo) {
    const SchemeExtra* data = inputFile(extras, file);
    if (!data || names.isEmpty()) return;
    const QStringList lacked = missingFrom(names, dataNames(data->text, thermo));
    if (lacked.isEmpty()) return;
    QString words = QString::fromStdString(
        pub::species_not_found(padded8(lacked.first()), thermo ? pub::kThermoDatabase : pub::kMolnewDatabase)).simplified();
    if (lacked.size() > 1) {
      const int shown = 6;
      QStringList others = lacked.mid(1, shown);
      if (lacked.size() - 1 > shown) others << QStringLiteral("...");
      words += tr_("REFUSED_MORE_SPECIES")
                   .replace(QLatin1String("%NAMES"), others.join(QLatin1Char(' ')))
                   .replace(QLatin1String("%N"), QString::number(lacked.size() - 1));
    }
    refused << tr_("REFUSED_DATA_SPECIES")
                   .replace(QLatin1String("%LIST"), list)
                   .replace(QLatin1String("%WORDS"), words)
                   .replace(QLatin1String("%FILE"), QString::fromLatin1(file));
  };
  missing(QStringLiteral("GAS PHASE SPECIES"), gas, "THERMO", true);
  missing(QStringLiteral("SURFACE SPECIES"), surface, "THERMO", true);
  missing(QStringLiteral("GAS PHASE SPECIES"), gas, "MOLNEW", false);
  // The mechanism's cards name species of the lists only (the gas block the gas species, the
  // surface block every species).
  if (const SchemeExtra* mec = inputFile(extras, "MEC"); mec && !gas.isEmpty()) {
    const std::vector<std::string> lines = fileLines(mec->text);
    std::vector<std::string> names;
    for (const QString& n : gas) names.push_back(padded8(n));
    pub::UnknownSpecies u = pub::unknown_species(lines, names, false);
    if (u.name.empty() && !surface.isEmpty()) {
      for (const QString& n : surface) names.push_back(padded8(n));
      u = pub::unknown_species(lines, names, true);
    }
    if (!u.name.empty())
      refused << tr_("REFUSED_MECHANISM_SPECIES")
                     .replace(QLatin1String("%WORDS"), QString::fromStdString(pub::unknown_species_line(u.name)).simplified())
                     .replace(QLatin1String("%CARD"), QString::fromLocal8Bit(u.card.c_str()).simplified())
                     .replace(QLatin1String("%NAME"), QString::fromLocal8Bit(u.name.c_str()).trimmed());
  }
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

