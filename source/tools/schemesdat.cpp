// Build tool: writes the predefined schemes file "schemes.dat" from keyword files.
//   schemesdat OUT NAME DESCRIPTION INP MEC [NAME DESCRIPTION INP MEC ...]
// Each keyword file becomes one scheme: its options, conditions and boundary values become option
// nodes, grouped as in the catalogue; its species the scheme's species; the keyword file itself
// and the mechanism the scheme's texts "CUSTOM_INP" and "MECHANISM". The other input texts are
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

// The catalogue option of the keyword `name` in the "OPTIONS" block: the first four letters count.
OOption* optionByPrefix(Options& options, const QString& name) {
  const QString key = name.left(4).toUpper();
  for (OGroup& g : options.groups)
    for (OOption& o : g.options)
      if (o.configType == OOption::Option && o.name.left(4).toUpper() == key) return &o;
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
  QVector<QPair<QString, QString>> boundary[2];  // left, right: name and value
  for (QString line : lines) {
    line.remove(QLatin1Char('\r'));
    if (line.startsWith(QLatin1String("****"))) continue;
    const QString head = line.trimmed().toUpper();
    if (block.isEmpty()) {
      if (head.startsWith(QLatin1String("OPTIONS")))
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
        OOption* o = optionByPrefix(options, name);
        if (!o) {
          std::fprintf(stderr, "schemesdat: unknown option %s\n", qPrintable(name));
          return false;
        }
        const QString value = line.mid(k * 10 + 6, 3).trimmed();
        entries.append({o, value.isEmpty() ? translator.translate(QStringLiteral("ON")) : value});
      }
    } else if (block == QLatin1String("SPECIES")) {
      for (int k = 0; k < 7; ++k) {
        const QString name = line.mid(k * 9, 8).trimmed();
        if (!name.isEmpty()) species << name;
      }
    } else if (block == QLatin1String("LEFT") || block == QLatin1String("RIGHT")) {
      const QString name = line.left(8).trimmed();
      if (!name.isEmpty())
        boundary[block == QLatin1String("LEFT") ? 0 : 1].append({name, line.mid(9, 10).trimmed()});
    } else if (block == QLatin1String("COND")) {
      const QString name = line.left(4).trimmed();
      if (name.isEmpty()) continue;
      OOption* o = options.getOption(name);
      if (!o || o->configType != OOption::Condition) {
        std::fprintf(stderr, "schemesdat: unknown condition %s\n", qPrintable(name));
        return false;
      }
      entries.append({o, line.mid(5, 10).trimmed()});
    }
  }
  for (const QString& s : std::as_const(species))
    if (!scheme.addSpecies(s)) return false;
  QVector<Entry> sides[2];
  for (int side = 0; side < 2; ++side) {
    for (const auto& b : std::as_const(boundary[side])) {
      OOption* o = scheme.getOption(QString::fromLatin1(side == 0 ? "BCL_" : "BCR_") + b.first);
      if (!o) {
        std::fprintf(stderr, "schemesdat: unknown boundary value %s\n", qPrintable(b.first));
        return false;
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 6 || (args.size() - 2) % 4 != 0) {
    std::fprintf(stderr, "usage: schemesdat OUT NAME DESCRIPTION INP MEC ...\n");
    return 2;
  }
  Q_INIT_RESOURCE(tavlen);
  qInstallMessageHandler(quiet);
  translator.load(QStringLiteral(":/translate.xml"));
  Options options;
  if (!options.loadOptions(QStringLiteral(":/optstruct.xml"))) return 1;

  QVector<Scheme*> schemes;
  bool ok = true;
  for (int i = 2; ok && i + 3 < args.size(); i += 4) {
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
  }
  if (ok) ok = SchemesFile::_write(args.at(1), schemes);
  qDeleteAll(schemes);
  return ok ? 0 : 1;
}
