// Each shipped scheme gives the keyword text of its example: a new project of the scheme holds a
// keyword text that the preprocessor reads as it reads the example's (every option, species,
// boundary value and condition, each difference named), the Options page can show all of it, and
// the preprocessor writes the same run file from the project's input files as from the example's.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

#include "model/keywordtext.h"
#include "physchem/runfile.hpp"
#include "schemesupport.h"

namespace {

struct Example {
  const char* scheme;
  const char* folder;
};
const Example kExamples[] = {{"H2AIR_FLAME", "h2-air-flame"},       {"H2AIR_IGNITION", "h2-air-ignition"},
                             {"CH4AIR_FLAME", "ch4-air-flame"},     {"METHANOL_DROPLET", "methanol-droplet"},
                             {"H2_PT_WALL", "h2-pt-wall"},          {"H2_COUNTERFLOW", "h2-counterflow"},
                             {"NC12AIR_FLAME", "nc12-air-flame"}};

QString exampleDir(const char* folder) { return QDir(QStringLiteral(TAVLEN_EXAMPLES_DIR)).filePath(QString::fromLatin1(folder)); }

QString readText(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(in.readAll()) : QString();
}

// A keyword text as the preprocessor reads it: "block key" -> the value it takes, and the species
// lists in their order.
QMap<QString, QString> reading(const QString& text) {
  using keywordtext::Kind;
  QMap<QString, QString> read;
  read.insert(QStringLiteral("GAS PHASE SPECIES"), keywordtext::speciesList(text).join(' '));
  read.insert(QStringLiteral("SURFACE SPECIES"), keywordtext::surfaceSpecies(text).join(' '));
  for (const keywordtext::OwnedBlock& block : keywordtext::kOwnedBlocks) {
    bool found = false;
    const QStringList lines = keywordtext::blockLines(text, QString::fromLatin1(block.title), &found);
    if (!found) continue;
    for (const keywordtext::Entry& e : keywordtext::entriesOf(lines, block.kind)) {
      if (block.kind == Kind::Options && e.name.left(3).compare("END", Qt::CaseInsensitive) == 0) break;
      if (e.name.trimmed().isEmpty()) continue;
      double v = 0.0;
      QString value = keywordtext::readField(e.value, block.kind, &v) && e.spill.isEmpty() && e.fault.isEmpty()
                          ? QString::number(v, 'g', 12)
                          : QStringLiteral("unreadable \"%1\"").arg(e.text);
      QString key = e.name.trimmed();
      if (block.kind == Kind::Options) {
        // The word it sets, a blank or 0 taken as 1.
        key = QString::fromStdString(pub::option_name(pub::option_word(e.name.toStdString())));
        if (value == "0") value = "1";
      } else if (block.kind == Kind::Conditions) {
        const int i = pub::condition_index(e.name.toStdString());
        if (i >= 0) key = QString::fromLatin1(pub::condition_keys()[std::size_t(i)].key).trimmed();
      } else if (block.kind == Kind::Surface) {
        key = key.left(4).toUpper();
      }
      read.insert(QStringLiteral("%1 %2").arg(QString::fromLatin1(block.title), key), value);
    }
  }
  return read;
}

// The differences of two readings, one line each.
QStringList differences(const QMap<QString, QString>& scheme, const QMap<QString, QString>& example) {
  QStringList keys = scheme.keys() + example.keys();
  keys.removeDuplicates();
  keys.sort();
  QStringList diff;
  for (const QString& k : keys)
    if (scheme.value(k) != example.value(k))
      diff << QStringLiteral("%1: scheme %2, example %3")
                  .arg(k, scheme.contains(k) ? scheme.value(k) : "(not given)",
                       example.contains(k) ? example.value(k) : "(not given)");
  return diff;
}

class SchemeExamples : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    MessageCapture quiet;
    schemes = Scheme::loadAll(QStringLiteral(SCHEMES_DAT), &o);
    project = new Project(&o, nullptr);
  }
  void TearDown() override {
    delete project;
    qDeleteAll(schemes);
    CatalogueTest::TearDown();
  }
  Scheme* scheme(const char* name) {
    for (Scheme* s : schemes)
      if (s->name == QLatin1String(name)) return s;
    return nullptr;
  }
  QVector<Scheme*> schemes;
  Project* project = nullptr;
};

// Every scheme is an example and every example a scheme.
TEST_F(SchemeExamples, EverySchemeIsAnExample) {
  QStringList names;
  for (const Scheme* s : schemes) names << s->name;
  QStringList expected;
  for (const Example& e : kExamples) {
    expected << e.scheme;
    EXPECT_TRUE(QFile::exists(QDir(exampleDir(e.folder)).filePath("INP"))) << e.folder;
  }
  EXPECT_EQ(names, expected);
  QStringList folders = QDir(QStringLiteral(TAVLEN_EXAMPLES_DIR)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  folders.removeAll("data");
  EXPECT_EQ(folders.size(), int(std::size(kExamples))) << folders.join(' ').toStdString();
}

// A new project of each scheme reads as its example, and the Options page shows all of it.
TEST_F(SchemeExamples, ANewProjectReadsAsItsExample) {
  for (const Example& e : kExamples) {
    SCOPED_TRACE(e.scheme);
    Scheme* s = scheme(e.scheme);
    ASSERT_NE(s, nullptr);
    {
      MessageCapture quiet;
      project->newProject(s);
    }
    const QString text = project->getExtra("CUSTOM_INP")->text;
    const QStringList diff = differences(reading(text), reading(readText(QDir(exampleDir(e.folder)).filePath("INP"))));
    EXPECT_TRUE(diff.isEmpty()) << e.scheme << " differs from examples/" << e.folder << "/INP:\n"
                                << diff.join('\n').toStdString();
    EXPECT_TRUE(project->heldInText.isEmpty()) << project->heldInText.join(", ").toStdString();
    EXPECT_TRUE(project->unrepresented.isEmpty()) << project->unrepresented.join(", ").toStdString();
    EXPECT_TRUE(project->invalidValues().isEmpty()) << project->invalidValues().join('\n').toStdString();
    EXPECT_TRUE(project->refusedSettings().isEmpty()) << project->refusedSettings().join('\n').toStdString();
    EXPECT_TRUE(project->entryWarnings().isEmpty());
  }
}

// The preprocessor writes the same run file from the project's input files as from the example's.
TEST_F(SchemeExamples, ThePreprocessorWritesTheExamplesRunFile) {
  if (QString(TAVINP_PATH).isEmpty() || !QFile::exists(TAVINP_PATH)) GTEST_SKIP() << "tavinp is not built in this tree";
  for (const Example& e : kExamples) {
    SCOPED_TRACE(e.scheme);
    Scheme* s = scheme(e.scheme);
    ASSERT_NE(s, nullptr);
    {
      MessageCapture quiet;
      project->newProject(s);
    }
    const QDir dir = QDir::current();
    const QString mine = QStringLiteral("scheme_%1").arg(e.folder), theirs = QStringLiteral("example_%1").arg(e.folder);
    ASSERT_TRUE(dir.mkpath(mine) && dir.mkpath(theirs));
    for (const SchemeExtra& x : project->extras) {
      if (x.fileName.isEmpty()) continue;
      QFile out(QDir(mine).filePath(x.fileName));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(x.text.toLocal8Bit());
    }
    for (const QString& f : QDir(exampleDir(e.folder)).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(QDir(exampleDir(e.folder)).filePath(f), QDir(theirs).filePath(f)));
    QByteArray runFile[2];
    for (int k = 0; k < 2; ++k) {
      QProcess tavinp;
      tavinp.setWorkingDirectory(k == 0 ? mine : theirs);
      tavinp.start(QStringLiteral(TAVINP_PATH), QStringList());
      ASSERT_TRUE(tavinp.waitForFinished(300000));
      QFile in(QDir(k == 0 ? mine : theirs).filePath("fort.3"));
      ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << (k == 0 ? "scheme" : "example");
      runFile[k] = in.readAll();
    }
    if (runFile[0] != runFile[1]) {
      const QList<QByteArray> a = runFile[0].split('\n'), b = runFile[1].split('\n');
      int line = 0;
      while (line < a.size() && line < b.size() && a.at(line) == b.at(line)) ++line;
      ADD_FAILURE() << "the run files differ from line " << line + 1 << ":\n scheme:  "
                    << a.value(line).constData() << "\n example: " << b.value(line).constData();
    }
  }
}

// Each example's keyword text pasted whole into a new project of each scheme (the page Files, select
// all and paste): the page is ready to run exactly when the preprocessor, given the project's input
// files with that text, writes its run file (the page's checks read the text, not the option tree,
// by the programs' own rules, and its species against the project's data files and mechanism).
TEST_F(SchemeExamples, APastedTextIsReadyWhereThePreprocessorTakesIt) {
  if (QString(TAVINP_PATH).isEmpty() || !QFile::exists(TAVINP_PATH)) GTEST_SKIP() << "tavinp is not built in this tree";
  // Each pair: what the page says, and the set of input files the preprocessor reads (once for
  // each set: schemes may share their mechanism and data).
  struct Pair {
    QString name;
    QStringList page;
    QByteArray key;
  };
  QVector<Pair> pairs;
  QVector<QPair<QByteArray, QString>> runs;  // a folder for each set of files
  for (const Example& into : kExamples) {
    for (const Example& from : kExamples) {
      Scheme* s = scheme(into.scheme);
      ASSERT_NE(s, nullptr);
      {
        MessageCapture quiet;
        project->newProject(s);
        project->editExtra("CUSTOM_INP", readText(QDir(exampleDir(from.folder)).filePath("INP")));
      }
      QCryptographicHash files(QCryptographicHash::Sha1);
      for (const SchemeExtra& x : project->extras)
        if (!x.fileName.isEmpty()) files.addData((x.fileName + '\n' + x.text + '\n').toUtf8());
      const QString name = QStringLiteral("%1 into %2").arg(from.folder, into.folder);
      pairs.append({name, project->invalidValues() + project->refusedSettings(), files.result()});
      bool known = false;
      for (const auto& r : runs) known = known || r.first == pairs.last().key;
      if (known) continue;
      const QString dir = QStringLiteral("paste_%1_into_%2").arg(from.folder, into.folder);
      ASSERT_TRUE(QDir::current().mkpath(dir));
      for (const SchemeExtra& x : project->extras) {
        if (x.fileName.isEmpty()) continue;
        QFile out(QDir(dir).filePath(x.fileName));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(x.text.toLocal8Bit());
      }
      runs.append({pairs.last().key, dir});
    }
  }
  // The preprocessor, two at a time; taken or not, and its reason: the first line of its listing
  // that names an error.
  QHash<QByteArray, bool> takenBy;
  QHash<QByteArray, QString> reasonOf;
  for (int k = 0; k < runs.size(); k += 2) {
    QProcess tavinp[2];
    const int n = std::min(2, int(runs.size()) - k);
    for (int i = 0; i < n; ++i) {
      tavinp[i].setWorkingDirectory(runs.at(k + i).second);
      tavinp[i].start(QStringLiteral(TAVINP_PATH), QStringList());
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(tavinp[i].waitForFinished(300000));
      const QByteArray& key = runs.at(k + i).first;
      takenBy.insert(key, tavinp[i].exitStatus() == QProcess::NormalExit && tavinp[i].exitCode() == 0);
      // (A species list the text need not have, absent, is said as an error too: not the reason.)
      for (const QString& line : QString::fromLocal8Bit(tavinp[i].readAllStandardOutput()).split('\n'))
        if ((line.contains("ERROR", Qt::CaseInsensitive) || line.contains("UNKNOWN SPECIES")) &&
            !line.contains("In species input") && !reasonOf.contains(key))
          reasonOf.insert(key, line.trimmed());
    }
  }
  QStringList table, wrong;
  for (const Pair& p : pairs) {
    const bool taken = takenBy.value(p.key);
    const QString reason = reasonOf.value(p.key);
    const QString row = QStringLiteral("%1: page %2, tavinp %3")
                            .arg(p.name, p.page.isEmpty() ? "ready" : "refuses \"" + p.page.first() + "\"",
                                 taken ? "takes it" : "refuses it: " + reason);
    table << row;
    if (taken != p.page.isEmpty()) wrong << row;
  }
  EXPECT_TRUE(wrong.isEmpty()) << "the page and the preprocessor disagree:\n"
                               << wrong.join('\n').toStdString() << "\n\nall:\n" << table.join('\n').toStdString();
  // Each example in its own scheme is taken, and the counterflow's text in a flame project too.
  for (const Example& e : kExamples)
    EXPECT_TRUE(table.contains(QStringLiteral("%1 into %1: page ready, tavinp takes it").arg(e.folder))) << e.folder;
  EXPECT_TRUE(table.contains("h2-counterflow into h2-air-flame: page ready, tavinp takes it")) << table.join('\n').toStdString();
}

// The counterflow's text pasted into a flame and into a droplet project: ready as it stands in the
// flame (the checks read the text, whatever the tree held; the droplet's mechanism needs species
// of its own), the tree grown by what a counterflow needs; the
// summary of a text the tree cannot show names the source energy's unit.
TEST_F(SchemeExamples, ACounterflowTextPastedIntoAnotherSchemeIsReady) {
  const QString counterflow = readText(QDir(exampleDir("h2-counterflow")).filePath("INP"));
  for (const char* into : {"H2AIR_FLAME", "METHANOL_DROPLET"}) {
    SCOPED_TRACE(into);
    {
      MessageCapture quiet;
      project->newProject(scheme(into));
      project->editExtra("CUSTOM_INP", counterflow);
    }
    // The droplet's mechanism names species the counterflow's list lacks, which the preprocessor
    // refuses too: that, and nothing else.
    const bool droplet = QString(into) == "METHANOL_DROPLET";
    const auto besidesMechanism = [&] {
      QStringList r = project->refusedSettings();
      if (droplet && !r.isEmpty() && r.first().startsWith("MEC: UNKNOWN SPECIES -CH2 -IN THE FOLLOWING REACTION")) r.removeFirst();
      return r;
    };
    EXPECT_EQ(project->refusedSettings().size(), droplet ? 1 : 0) << project->refusedSettings().join('\n').toStdString();
    EXPECT_TRUE(besidesMechanism().isEmpty()) << project->refusedSettings().join('\n').toStdString();
    EXPECT_TRUE(project->invalidValues().isEmpty()) << project->invalidValues().join('\n').toStdString();
    for (const char* name : {"INNERB", "V_IN", "V_OUT", "G_IN", "G_OUT", "J_IN", "J_OUT", "FIX"})
      EXPECT_TRUE(project->hasOption(project->getOption(name))) << name;
    EXPECT_EQ(project->getValueForOption("J_OUT"), "1");
    EXPECT_EQ(project->getValueForOption("V_IN"), "1");
    // Without J_out the programs' refusal, in their words.
    QString noJ = counterflow;
    noJ.replace(QRegularExpression("J_out +1 "), "          ");
    project->editExtra("CUSTOM_INP", noJ);
    EXPECT_EQ(besidesMechanism(),
              QStringList({"IMPULS = -2: counterflow boundary conditions J_outer 0 without v_outer refused: J has no "
                           "condition; use v_inner 1 with J_outer 1 (J as PHI of the right boundary), or v_inner 1 "
                           "with v_outer 1 (J found from the two velocities)"}));
  }
  // The summary of a text the tree cannot show: the source energy with its unit (a slab's).
  {
    MessageCapture quiet;
    project->newProject(scheme("H2AIR_FLAME"));
    project->editExtra("CUSTOM_INP", counterflow);
  }
  QStringList items;
  for (const auto& block : project->textSettings()) items += block.second;
  EXPECT_TRUE(items.filter("%GEOUNIT").isEmpty()) << items.join('\n').toStdString();
  EXPECT_FALSE(items.filter(QString::fromUtf8("Source energy [J/m\u00b2]")).isEmpty()) << items.join('\n').toStdString();
}

// A new counterflow project has every option a counterflow takes from the start, not set, and the
// fixing offers each species by its number as the solver takes it.
TEST_F(SchemeExamples, ANewCounterflowOffersAllItsOptions) {
  {
    MessageCapture quiet;
    project->newProject(scheme("H2_COUNTERFLOW"));
  }
  for (const char* name : {"FIX", "V_OUT", "G_IN", "G_OUT", "J_IN", "CONVEC"})
    EXPECT_TRUE(project->hasOption(project->getOption(name))) << name;
  EXPECT_TRUE(project->saved) << "offered, not changed";
  const QVector<OValue> fix = project->projectChoices(project->getOption("FIX"));
  ASSERT_EQ(fix.size(), keywordtext::speciesList(project->getExtra("CUSTOM_INP")->text).size());
  EXPECT_EQ(fix.first().value, "1");
  EXPECT_EQ(fix.first().text, "species 1: mass fraction of H2");
  // Convec 2 is among the choices.
  bool balanced = false;
  for (const OValue& v : project->getOption("CONVEC")->values) balanced = balanced || v.value == "2";
  EXPECT_TRUE(balanced);
  EXPECT_TRUE(project->projectChoices(project->getOption("IMPULS")).isEmpty());
}

// What the preprocessor refuses of a text against the names it knows, the page refuses first, in
// the preprocessor's words with what to do: a boundary entry that is neither a keyword nor a
// species, a species the data files lack, a species of the mechanism the lists lack.
TEST_F(SchemeExamples, NamesThePreprocessorDoesNotKnowAreRefusedInItsWords) {
  const QString h2 = readText(QDir(exampleDir("h2-air-flame")).filePath("INP"));
  struct Case {
    const char* scheme;
    QString text;
    QString first;  // the start of the first refusal
  };
  QString boundary = h2;
  // An entry of the left boundary as typed, but under a name the lists lack.
  const QStringList left = keywordtext::blockLines(h2, "Left boundary");
  QString entry;
  for (const QString& line : left)
    if (line.startsWith("O2 ")) entry = line;
  ASSERT_FALSE(entry.isEmpty());
  boundary.replace(entry, QString(entry).replace(0, 2, "Q2"));
  QString extra = h2;
  extra.replace(QRegularExpression("(GAS PHASE SPECIES[^\n]*\n)"), "\\1FOO\n");
  const Case cases[] = {
      {"H2AIR_FLAME", boundary,
       "Left boundary: ERROR - Wrong symbol in reaction conditions : Q2... (Q2 is neither a boundary keyword"},
      {"H2AIR_FLAME", extra,
       "GAS PHASE SPECIES: ERROR - Species FOO not found in thermochemical database (the file THERMO on the page "
       "Files has no record of it"},
      {"NC12AIR_FLAME", h2, "GAS PHASE SPECIES: ERROR - Species AR not found in thermochemical database"},
      {"CH4AIR_FLAME", h2, "MEC: UNKNOWN SPECIES -CH -IN THE FOLLOWING REACTION O +CH =H +CO"},
      {"H2AIR_FLAME", readText(QDir(exampleDir("nc12-air-flame")).filePath("INP")),
       "GAS PHASE SPECIES: ERROR - Species c12h26 not found in thermochemical database, and "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.toStdString());
    {
      MessageCapture quiet;
      project->newProject(scheme(c.scheme));
      EXPECT_TRUE(project->refusedSettings().isEmpty()) << project->refusedSettings().join('\n').toStdString();
      project->editExtra("CUSTOM_INP", c.text);
    }
    const QStringList refused = project->refusedSettings();
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused.first().startsWith(c.first)) << refused.join('\n').toStdString();
  }
  // Many missing: the first named in the preprocessor's words, the count of the others and the
  // next six of them.
  EXPECT_TRUE(QRegularExpression("^GAS PHASE SPECIES: ERROR - Species c12h26 not found in thermochemical database, "
                                 "and [1-9][0-9] more: c12h25 c12h25o2 c12ket c10h21 c10h21o2 c10ket21 \\.\\.\\. \\(the file THERMO")
                  .match(project->refusedSettings().value(0))
                  .hasMatch())
      << project->refusedSettings().value(0).toStdString();
  // The species lacking from the molecular data too: both files named.
  {
    MessageCapture quiet;
    project->newProject(scheme("H2AIR_FLAME"));
    project->editExtra("CUSTOM_INP", extra);
  }
  EXPECT_EQ(project->refusedSettings().filter("ERROR - Species FOO not found in species database").size(), 1)
      << project->refusedSettings().join('\n').toStdString();
}

// An artificial source without its duration (SE without ST) and an inflow below 0: the page refuses
// each in the words the preprocessor refuses it with, what to do included, and the preprocessor
// does refuse it in the same line; with its duration the source is taken by both.
TEST_F(SchemeExamples, TheCombinationsThePreprocessorRefusesAreRefusedFirst) {
  if (QString(TAVINP_PATH).isEmpty() || !QFile::exists(TAVINP_PATH)) GTEST_SKIP() << "tavinp is not built in this tree";
  const QString flame = readText(QDir(exampleDir("h2-air-flame")).filePath("INP"));
  ASSERT_TRUE(flame.contains("TE       4.0E-3\n")) << flame.toStdString();
  ASSERT_TRUE(flame.contains("v               1.9\n"));
  struct Case {
    QString from, to, refusal;
  } cases[] = {
      {"TE       4.0E-3\n", "TE       4.0E-3\nSE        1.0E4\n", "DURATION OF THE ARTIFICIAL SOURCE NOT POSITIVE: T = 0.000E+00; WHAT TO DO: GIVE ITS DURATION ST (S) ABOVE 0 IN THE "
       "CONDITIONS, OR SE 0 FOR NO SOURCE"},
      {"TE       4.0E-3\n", "TE       4.0E-3\nSE        1.0E4\nST       1.0E-4\nSW       1.0E-3\n", ""},
      {"v               1.9\n", "v              -1.9\n", "THE VELOCITY v OF THE LEFT BOUNDARY STATE IS BELOW 0: v =-1.9000E+00; WHAT TO DO: GIVE v OF THE LEFT BOUNDARY STATE "
       "AS AN INFLOW (0 OR ABOVE), OR LEAVE IT OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.toStdString());
    {
      MessageCapture quiet;
      project->newProject(scheme("H2AIR_FLAME"));
      project->editExtra("CUSTOM_INP", QString(flame).replace(c.from, c.to));
    }
    const QStringList refused = project->invalidValues() + project->refusedSettings();
    if (c.refusal.isEmpty())
      EXPECT_TRUE(refused.isEmpty()) << refused.join('\n').toStdString();
    else
      EXPECT_EQ(refused.filter(c.refusal).size(), 1) << refused.join('\n').toStdString();
    // The preprocessor on the project's input files.
    const QString dir = QDir::current().absoluteFilePath("combination");
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const SchemeExtra& x : project->extras) {
      if (x.fileName.isEmpty()) continue;
      QFile out(QDir(dir).filePath(x.fileName));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(x.text.toLocal8Bit());
    }
    QProcess tavinp;
    tavinp.setWorkingDirectory(dir);
    tavinp.start(QStringLiteral(TAVINP_PATH), QStringList());
    ASSERT_TRUE(tavinp.waitForFinished(300000));
    const QString listing = QString::fromLocal8Bit(tavinp.readAllStandardOutput());
    EXPECT_EQ(tavinp.exitCode() == 0, c.refusal.isEmpty()) << listing.right(2000).toStdString();
    if (!c.refusal.isEmpty()) {
      EXPECT_TRUE(listing.contains(c.refusal)) << listing.right(2000).toStdString();
    }
  }
}

}  // namespace
