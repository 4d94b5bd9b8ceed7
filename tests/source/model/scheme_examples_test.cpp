// Each shipped scheme gives the keyword text of its example: a new project of the scheme holds a
// keyword text that the preprocessor reads as it reads the example's (every option, species,
// boundary value and condition, each difference named), the Options page can show all of it, and
// the preprocessor writes the same run file from the project's input files as from the example's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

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

}  // namespace
