// Build tool: writes the predefined schemes file "schemes.dat" from keyword files.
//   schemesdat OUT NAME DESCRIPTION INP MEC [ID[:FILE]=PATH ...] [NAME DESCRIPTION INP MEC ...]
// Each keyword file becomes one scheme: its options, conditions, surface conditions and boundary
// values become option nodes, grouped as in the catalogue; its gas-phase species the scheme's
// species; the keyword file itself and the mechanism the scheme's texts "CUSTOM_INP" and
// "MECHANISM". The start coverages of surface species stay in the keyword text. ID=PATH replaces
// the text of a catalogue file ("THERM_DATA=..."); ID:FILE=PATH adds an input file of the scheme
// written into the working folder as FILE ("LIQ_DATA:THERMLIQ=..."). The other input texts are
// the catalogue's.
#include <QApplication>
#include <QFile>
#include <QMap>
#include <QVector>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

#include "model/options.h"
#include "model/scheme.h"
#include "model/translation.h"
#include "physchem/runfile.hpp"

namespace {

void quiet(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  std::fprintf(stderr, "schemesdat: %s\n", qPrintable(text));
}

bool readText(const QString& file, QString& text) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "schemesdat: cannot read %s\n", qPrintable(file));
    return false;
  }
  text = QString::fromUtf8(in.readAll());
  return true;
}

// One value of the keyword file: the option and its value text.
struct Entry {
  OOption* option = nullptr;
  QString value;
};

// The value text as the option's menu holds it: a menu entry of the same number when there is one.
QString menuValue(const OOption* option, const QString& value) {
  if (option->type != 1) return value;
  for (const OValue& v : option->values)
    if (v.value.trimmed() == value) return v.value;
  bool ok = false;
  const double d = value.toDouble(&ok);
  if (ok) {
    for (const OValue& v : option->values) {
      bool okv = false;
      if (v.value.toDouble(&okv) == d && okv) return v.value;
    }
  }
  return value;
}

// The catalogue option of the keyword `name` in the "OPTIONS" block: the one that sets the word of
// the option vector the preprocessor finds for the name.
OOption* optionByKeyword(Options& options, const QString& name) {
  const int word = pub::option_word(name.toStdString());
  for (OGroup& g : options.groups)
    for (OOption& o : g.options)
      if (word != 0 && o.configType == OOption::Option && optionWord(o) == word) return &o;
  return nullptr;
}

// Index of the catalogue group that holds `option`; -1 for a species' own option.
int groupOf(Options& options, const OOption* option) {
  for (int gi = 0; gi < options.groups.size(); ++gi)
    for (const OOption& o : options.groups[gi].options)
      if (&o == option) return gi;
  return -1;
}

bool buildScheme(Options& options, Scheme& scheme, const QString& inp) {
  const QStringList lines = inp.split(QLatin1Char('\n'));
  QString block;
  QVector<Entry> entries;
  QStringList species;
  QStringList surface;  // surface species: their coverages stay in the keyword text
  QVector<QPair<QString, QString>> boundary[2];  // left, right: name and value
  for (QString line : lines) {
    line.remove(QLatin1Char('\r'));
    if (line.startsWith(QLatin1String("****"))) continue;
    const QString head = line.trimmed().toUpper();
    if (block.isEmpty()) {
      if (head.startsWith(QLatin1String("SURFACE COND")))
        block = QStringLiteral("SURFCOND");
      else if (head.startsWith(QLatin1String("SURF")))
        block = QStringLiteral("SURFLIST");
      else if (head.startsWith(QLatin1String("OPTIONS")))
        block = QStringLiteral("OPTIONS");
      else if (head.startsWith(QLatin1String("GAS PHASE SPECIES")))
        block = QStringLiteral("SPECIES");
      else if (head.startsWith(QLatin1String("LEFT")))
        block = QStringLiteral("LEFT");
      else if (head.startsWith(QLatin1String("RIGH")))
        block = QStringLiteral("RIGHT");
      else if (head.startsWith(QLatin1String("COND")))
        block = QStringLiteral("COND");
      continue;
    }
    if (head == QLatin1String("END")) {
      block.clear();
      continue;
    }
    if (block == QLatin1String("OPTIONS")) {
      for (int k = 0; k < 7; ++k) {
        const QString name = line.mid(k * 10, 6).trimmed();
        if (name.isEmpty()) continue;
        OOption* o = optionByKeyword(options, name);
        // One the catalogue lacks stays in the keyword text (the Options page lists it).
        if (!o) {
          std::fprintf(stderr, "schemesdat: warning: the catalogue has no option %s\n", qPrintable(name));
          continue;
        }
        const QString value = line.mid(k * 10 + 6, 3).trimmed();
        entries.append({o, value.isEmpty() ? translator.translate(QStringLiteral("ON")) : value});
      }
    } else if (block == QLatin1String("SPECIES") || block == QLatin1String("SURFLIST")) {
      for (int k = 0; k < 7; ++k) {
        const QString name = line.mid(k * 9, 8).trimmed();
        if (name.isEmpty()) continue;
        (block == QLatin1String("SPECIES") ? species : surface) << name;
      }
    } else if (block == QLatin1String("SURFCOND")) {
      // "(A8,1X,E11.4)": the surface conditions of the catalogue.
      const QString name = line.left(8).trimmed();
      if (name.isEmpty()) continue;
      OOption* o = options.getOption(name);
      if (!o || o->configType != OOption::Condition) {
        std::fprintf(stderr, "schemesdat: warning: the catalogue has no surface condition %s\n", qPrintable(name));
        continue;
      }
      entries.append({o, line.mid(9, 11).trimmed()});
    } else if (block == QLatin1String("LEFT") || block == QLatin1String("RIGHT")) {
      const QString name = line.left(8).trimmed();
      if (!name.isEmpty())
        boundary[block == QLatin1String("LEFT") ? 0 : 1].append({name, line.mid(9, 10).trimmed()});
    } else if (block == QLatin1String("COND")) {
      const QString name = line.left(4).trimmed();
      if (name.isEmpty()) continue;
      OOption* o = options.getOption(name);
      if (!o || o->configType != OOption::Condition) {
        std::fprintf(stderr, "schemesdat: warning: the catalogue has no condition %s\n", qPrintable(name));
        continue;
      }
      entries.append({o, line.mid(5, 10).trimmed()});
    }
  }
  for (const QString& s : std::as_const(species))
    if (!scheme.addSpecies(s, true)) return false;
  QVector<Entry> sides[2];
  for (int side = 0; side < 2; ++side) {
    for (const auto& b : std::as_const(boundary[side])) {
      if (surface.contains(b.first)) continue;
      OOption* o = scheme.getOption(QString::fromLatin1(side == 0 ? "BCL_" : "BCR_") + b.first);
      if (!o) {
        std::fprintf(stderr, "schemesdat: warning: the catalogue has no boundary value %s\n", qPrintable(b.first));
        continue;
      }
      sides[side].append({o, b.second});
    }
  }

  const auto add = [&scheme](SchemeNode* group, const Entry& e) {
    SchemeNode* node = scheme.addOption(e.option, group, nullptr, true);
    if (!node) return false;
    node->value = menuValue(e.option, e.value);
    node->enabled = true;
    return true;
  };
  // Offered in every scheme at their 0 (not written) unless named: the chemistry (detailed), the
  // form of the convection terms (upwind; the counterflow's balanced faces among its choices) and
  // the solver's listing (the element table).
  for (const char* name : {"REDUCED", "CONVEC", "OUTPUT"}) {
    OOption* offered = options.getOption(QString::fromLatin1(name));
    if (!offered) continue;
    bool named = false;
    for (const Entry& e : std::as_const(entries)) named = named || e.option == offered;
    if (!named) entries.append({offered, QStringLiteral("0")});
  }
  // Options and conditions in the catalogue's groups, in the catalogue's order.
  QMap<int, QVector<Entry>> byGroup;
  for (const Entry& e : std::as_const(entries)) byGroup[groupOf(options, e.option)].append(e);
  for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it) {
    SchemeNode* group = scheme.addGroup(options.groups[it.key()].text, nullptr, nullptr, true);
    if (!group) return false;
    for (const Entry& e : it.value())
      if (!add(group, e)) return false;
  }
  const char* titles[2] = {"BOUND_COND_L", "BOUND_COND_R"};
  for (int side = 0; side < 2; ++side) {
    if (sides[side].isEmpty()) continue;
    SchemeNode* group = scheme.addGroup(translator.translate(QString::fromLatin1(titles[side])),
                                        nullptr, nullptr, true);
    if (!group) return false;
    for (const Entry& e : std::as_const(sides[side]))
      if (!add(group, e)) return false;
  }
  return true;
}

// The schemes file written in one piece.
struct SchemesFile : Scheme {
  using Scheme::_write;
};

// One input file beyond the keyword file and the mechanism: ID=PATH or ID:FILE=PATH.
struct ExtraFile {
  QString id;
  QString fileName;  // empty: a catalogue file whose text is replaced
  QString path;
};

bool isExtraFile(const QString& arg) {
  const int eq = arg.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  for (const QChar c : arg.left(eq))
    if (!(c.isUpper() || c.isDigit() || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('.')))
      return false;
  return true;
}

ExtraFile extraFile(const QString& arg) {
  const int eq = arg.indexOf(QLatin1Char('='));
  const QString key = arg.left(eq);
  const int colon = key.indexOf(QLatin1Char(':'));
  return {colon < 0 ? key : key.left(colon), colon < 0 ? QString() : key.mid(colon + 1), arg.mid(eq + 1)};
}

// Puts the file's text into the scheme: a catalogue file's text replaced, or a new input file.
bool addExtraFile(Scheme& scheme, const ExtraFile& extra) {
  QString text;
  if (!readText(extra.path, text)) return false;
  if (extra.fileName.isEmpty()) {
    if (!scheme.hasExtra(extra.id)) {
      std::fprintf(stderr, "schemesdat: no catalogue file %s\n", qPrintable(extra.id));
      return false;
    }
    return scheme.setExtra(extra.id, text);
  }
  SchemeExtra e;
  e.id = extra.id;
  QString described = extra.fileName.toLower();
  if (!described.isEmpty()) described[0] = described.at(0).toUpper();
  e.description = described + QStringLiteral(" file");
  e.fileName = extra.fileName;
  e.text = text;
  e.setFlag(SchemeExtra::Visible, true);
  e.setFlag(SchemeExtra::Editable, true);
  return scheme.addExtra(e);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const auto usage = [] {
    std::fprintf(stderr, "usage: schemesdat OUT NAME DESCRIPTION INP MEC [ID[:FILE]=PATH ...] ...\n");
    return 2;
  };
  if (args.size() < 6) return usage();
  Q_INIT_RESOURCE(tavlen);
  qInstallMessageHandler(quiet);
  translator.load(QStringLiteral(":/translate.xml"));
  Options options;
  if (!options.loadOptions(QStringLiteral(":/optstruct.xml"))) return 1;

  QVector<Scheme*> schemes;
  bool ok = true;
  int i = 2;
  while (ok && i < args.size()) {
    if (i + 3 >= args.size()) return usage();
    QString inp, mec;
    if (!readText(args.at(i + 2), inp) || !readText(args.at(i + 3), mec)) {
      ok = false;
      break;
    }
    auto* scheme = new Scheme(&options);
    schemes.append(scheme);
    scheme->setName(args.at(i), args.at(i + 1));
    if (!buildScheme(options, *scheme, inp)) {
      std::fprintf(stderr, "schemesdat: %s cannot be turned into a scheme\n", qPrintable(args.at(i + 2)));
      ok = false;
      break;
    }
    scheme->setExtra(QStringLiteral("CUSTOM_INP"), inp);
    scheme->setExtra(QStringLiteral("MECHANISM"), mec);
    i += 4;
    for (; ok && i < args.size() && isExtraFile(args.at(i)); ++i) ok = addExtraFile(*scheme, extraFile(args.at(i)));
  }
  if (ok) ok = SchemesFile::_write(args.at(1), schemes);
  qDeleteAll(schemes);
  return ok ? 0 : 1;
}
