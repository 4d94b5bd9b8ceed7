// Project files, clearing, and the project's settings store.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>

#include "schemesupport.h"

namespace {

class ProjectFile : public ProjectTest {
 protected:
  // A scheme file holding schemes of the given names.
  void writeSchemes(const QString& file, const QStringList& names) {
    MessageCapture quiet;
    for (const QString& n : names) {
      Scheme s(&o);
      s.setName(n, "about " + n);
      ASSERT_TRUE(s.addSpecies("H2"));
      SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
      s.addOption(s.getOption("BCL_H2"), g, nullptr, true)->value = "1.0";
      ASSERT_TRUE(s.save(file));
    }
  }
  QStringList fileSchemes(const QString& file) {
    MessageCapture quiet;
    QStringList names;
    const QVector<Scheme*> list = Scheme::loadAll(file, &o);
    for (Scheme* s : list) names << s->name;
    qDeleteAll(list);
    return names;
  }
};

TEST_F(ProjectFile, LoadingTakesTheFirstScheme) {
  writeSchemes("two.tavlen", {"First", "Second"});
  SignalLog sig(project);
  MessageCapture log;
  ASSERT_TRUE(project->load(" two.tavlen "));
  EXPECT_EQ(project->name, "First");
  EXPECT_EQ(project->dataFile, "two.tavlen");
  EXPECT_TRUE(project->saved);
  EXPECT_EQ(project->status, Project::Empty);
  ASSERT_TRUE(project->hasExtra("OUTPUT_DATA"));
  EXPECT_TRUE(project->getExtra("OUTPUT_DATA")->text.isEmpty());
  // The keyword text was generated from the tree.
  EXPECT_TRUE(project->getExtra("CUSTOM_INP")->text.startsWith("OPTIONS\n"));
  const QStringList debugs = log.debugs();
  const int loaded = debugs.indexOf("Project has been loaded.");
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(debugs.mid(loaded + 1, 2),
            QStringList({"deleting scheme 0 , name: \"First\"", "deleting scheme 1 , name: \"Second\""}));
  EXPECT_EQ(sig.names.last(), "dataUpdated");

  EXPECT_FALSE(project->load("missing.tavlen"));
  EXPECT_EQ(project->name, "First");  // untouched
  EXPECT_FALSE(project->load("  "));
  EXPECT_TRUE(log.criticals().contains("Project::load(). Data file is not specified."));
}

TEST_F(ProjectFile, AStoredResultTableIsParsedOnLoading) {
  Scheme s(&o);
  s.setName("R", "");
  const QByteArray table = QString("  Time (s)").leftJustified(17).toUtf8() +
                           QString("  r(m)").leftJustified(17).toUtf8() + "\n" +
                           " 1.000000000E-03 0.000000000E+00\n 2.500000000E-03 1.000000000E+00";
  s.addExtra("OUTPUT_DATA", QString::fromUtf8(table));
  MessageCapture quiet;
  ASSERT_TRUE(s.save("r.tavlen"));
  SignalLog sig(project);
  ASSERT_TRUE(project->load("r.tavlen"));
  EXPECT_EQ(project->status, Project::Finished);
  ASSERT_EQ(project->outData.size(), 2);
  // The last line is parsed although it has no line end.
  EXPECT_EQ(project->outData.at(0).steps.at(0).size(), 2);
  EXPECT_FLOAT_EQ(project->simTime, 2.5e-3f);
  EXPECT_EQ(sig.count("statusChanged"), 1);
}

// A keyword text edited by hand is what the project holds: saving and opening keep it as it is,
// and its values inside the blocks the options write are read back into the options, so that a
// later change of an option keeps them (and the rest of the text).
TEST_F(ProjectFile, HandEditedKeywordTextSurvivesSavingAndOpening) {
  Scheme s(&o);
  s.setName("EDITED", "");
  MessageCapture quiet;
  ASSERT_TRUE(s.addSpecies("H2"));
  SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
  s.addOption(s.getOption("BCL_H2"), g, nullptr, true)->value = "1.0";
  s.addOption(o.getOption("TE"), g, nullptr, true)->value = "1.0000e+04";
  project->newProject(&s);
  QString* text = project->pointerToExtra("CUSTOM_INP");
  ASSERT_TRUE(text->contains("TE  =1.0000e+04")) << text->toStdString();
  *text = "**** edited by hand\n" + text->replace("TE  =1.0000e+04", "TE  =    4.0E-3");
  const QString edited = *text;
  ASSERT_TRUE(project->save("edited.tavlen"));
  ASSERT_TRUE(project->load("edited.tavlen"));
  EXPECT_EQ(project->getExtra("CUSTOM_INP")->text, edited);
  EXPECT_TRUE(project->saved);
  EXPECT_EQ(project->getValueForOption("TE"), "4.0E-3");
  emit project->optionsChanged();
  const QString rewritten = project->getExtra("CUSTOM_INP")->text;
  EXPECT_TRUE(rewritten.contains("TE  =    4.0E-3 ")) << rewritten.toStdString();
  EXPECT_TRUE(rewritten.startsWith("**** edited by hand\n"));
}

// A project saved under a name ending in ".xml" is readable text, and opens with everything the
// binary file keeps: options, species in their order, the keyword text with its blanks, line ends
// and markup characters, the stored results.
TEST_F(ProjectFile, AReadableTextFileKeepsTheWholeProject) {
  Scheme s(&o);
  s.setName("TEXT", "about <text> & more");
  MessageCapture quiet;
  for (const char* sp : {"O2", "H2", "N2"}) ASSERT_TRUE(s.addSpecies(sp));
  SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
  s.addOption(s.getOption("BCL_H2"), g, nullptr, true)->value = "1.0";
  s.addOption(o.getOption("TE"), g, nullptr, true)->value = "-4.0E-3";
  project->newProject(&s);
  QString* text = project->pointerToExtra("CUSTOM_INP");
  *text = "**** <a> & \"b\"  \n\n" + *text + "   ";
  const QString edited = *text;
  project->setExtra("OUTPUT_DATA", "t r T\n0 0 300\n");
  ASSERT_TRUE(project->save("p.xml"));
  QFile f("p.xml");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("<?xml")) << bytes.left(80).toStdString();
  EXPECT_TRUE(bytes.contains("<![CDATA[**** <a> & \"b\"")) << "the keyword text readable as it stands";
  ASSERT_TRUE(project->load("p.xml"));
  EXPECT_EQ(project->name, "TEXT");
  EXPECT_EQ(project->description, "about <text> & more");
  EXPECT_EQ(project->species, QStringList({"O2", "H2", "N2"}));
  EXPECT_EQ(project->getExtra("CUSTOM_INP")->text, edited);
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, "t r T\n0 0 300\n");
  EXPECT_EQ(project->getValueForOption("TE"), "-4.0E-3");
  EXPECT_EQ(project->getValueForOption("BCL_H2"), "1.0");
  EXPECT_TRUE(project->saved);
}

// A project file holds one project: saving onto another project's file replaces that project
// (appending a second record would leave the saved project hidden behind the first on reload).
TEST_F(ProjectFile, SavingReplacesTheProjectInTheFile) {
  writeSchemes("other.tavlen", {"Other"});
  writeSchemes("mine.tavlen", {"Mine"});
  MessageCapture quiet;
  ASSERT_TRUE(project->load("mine.tavlen"));
  SignalLog sig(project);
  ASSERT_TRUE(project->save(""));  // to the file it was loaded from
  EXPECT_EQ(fileSchemes("mine.tavlen"), QStringList({"Mine"}));
  EXPECT_EQ(sig.names.first(), "aboutToSave");
  EXPECT_TRUE(project->saved);

  project->setName("Renamed");
  ASSERT_TRUE(project->save("other.tavlen"));
  EXPECT_EQ(project->dataFile, "other.tavlen");
  EXPECT_EQ(fileSchemes("other.tavlen"), QStringList({"Renamed"}));
  ASSERT_TRUE(project->load("other.tavlen"));
  EXPECT_EQ(project->name, "Renamed");

  // A failed write keeps the data file.
  EXPECT_FALSE(project->save("no/such/folder/x.tavlen"));
  EXPECT_EQ(project->dataFile, "other.tavlen");
  project->clear();
  project->setName("Nameless file");
  MessageCapture log;
  EXPECT_FALSE(project->save(" "));
  EXPECT_EQ(log.criticals(),
            QStringList({"Project::save(). Project \"Nameless file\" : File Name is not specified"}));
}

TEST_F(ProjectFile, Clearing) {
  writeSchemes("p.tavlen", {"P"});
  MessageCapture quiet;
  ASSERT_TRUE(project->load("p.tavlen"));
  ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  ASSERT_TRUE(writeAll("fort.87", QString("  Time (s)").leftJustified(17).toUtf8() + "\n"));
  ASSERT_TRUE(writeAll("fort.3", "x\n"));
  ASSERT_TRUE(project->importRaw());
  ASSERT_EQ(project->status, Project::Finished);

  SignalLog sig(project);
  project->clear();
  EXPECT_EQ(project->status, Project::Empty);
  EXPECT_TRUE(project->dataFile.isEmpty());
  EXPECT_TRUE(project->outData.isEmpty());
  EXPECT_TRUE(project->profiles.isEmpty());
  EXPECT_TRUE(project->nodes.isEmpty());
  EXPECT_TRUE(project->extras.isEmpty());
  EXPECT_EQ(project->simTime, 0.0f);
  // The views let go of the results first, before any other report.
  EXPECT_EQ(sig.without({"changed", "extrasChanged"}),
            QStringList({"outDataUpdated", "statusChanged", "dataUpdated", "profilesChanged"}));
  sig.names.clear();
  project->clear();
  EXPECT_EQ(sig.without({"changed", "extrasChanged"}), QStringList({"dataUpdated", "profilesChanged"}));
  EXPECT_EQ(project->selectProfile(0), false);
}

// ---------------------------------------------------------------------------------------------

using SettingsStore = ProjectTest;

TEST_F(SettingsStore, ValuesKeepTheirTypesAndOrder) {
  {
    MessageCapture log;
    project->setSetting("a", 1);
    EXPECT_EQ(log.warnings(),
              QStringList({"Scheme::getExtra(). Extra Data with the name \"SETTINGS\" doesn't exist."}));
  }
  ASSERT_TRUE(project->hasExtra("SETTINGS"));
  EXPECT_EQ(project->getExtra("SETTINGS")->flags, 0);
  project->setSetting("b", 2.5f);
  project->setSetting("A", QString("text"));
  project->setSetting("c", true);
  project->setSetting("a", 3);

  const QVariant a = project->getSetting("a");
  EXPECT_EQ(a.userType(), QMetaType::Int);
  EXPECT_EQ(a.toInt(), 3);
  const QVariant b = project->getSetting("b");
  EXPECT_EQ(b.userType(), QMetaType::Float);
  EXPECT_EQ(b.toFloat(), 2.5f);
  EXPECT_EQ(project->getSetting("A").toString(), "text");
  EXPECT_TRUE(project->getSetting("c").toBool());
  EXPECT_TRUE(project->hasSetting("A"));
  EXPECT_FALSE(project->hasSetting("C"));
  const QVariant none = project->getSetting("none");
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.toInt(), 0);
  EXPECT_TRUE(none.toString().isEmpty());

  // The store: pairs in the order of their first storing, Qt 5.3's stream, Base64.
  QByteArray expected;
  QDataStream out(&expected, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_5_3);
  out << QString("a") << QVariant(3) << QString("b") << QVariant(2.5f) << QString("A")
      << QVariant(QString("text")) << QString("c") << QVariant(true);
  EXPECT_EQ(project->getExtra("SETTINGS")->text, QString::fromLatin1(expected.toBase64()));
  // The float goes as an 8-byte double after its type id 38 and the null flag.
  EXPECT_NE(expected.indexOf(QByteArray::fromHex("00000026" "00" "4004000000000000")), -1);
}

TEST_F(SettingsStore, EmptyAndDamagedStores) {
  project->addExtra("SETTINGS", "");
  EXPECT_FALSE(project->hasSetting("a"));
  project->setSetting("a", 1);
  project->setSetting("b", 2);
  // Cut into the second pair: the first is still read.
  QString* text = project->pointerToExtra("SETTINGS");
  QByteArray bytes = QByteArray::fromBase64(text->toLatin1());
  *text = QString::fromLatin1(bytes.left(bytes.size() - 3).toBase64());
  EXPECT_EQ(project->getSetting("a").toInt(), 1);
  EXPECT_FALSE(project->hasSetting("b"));
  // Characters outside the Base64 alphabet are skipped.
  QString spaced = QString::fromLatin1(bytes.toBase64());
  for (int i = spaced.size() - 4; i > 0; i -= 4) spaced.insert(i, " \n");
  *text = spaced;
  EXPECT_EQ(project->getSetting("b").toInt(), 2);
}

// A stored value whose type reads a count from the text before its data (a forged or damaged
// project file) ends the store: the pairs before it are read, nothing is reserved for the count.
TEST_F(SettingsStore, ValuesWithForgedCountsEndTheStore) {
  const struct {
    const char* what;
    quint32 type;
  } cases[] = {
      {"polygon", QMetaType::QPolygonF},
      {"polygon of points", QMetaType::QPolygon},
      {"list", QMetaType::QVariantList},
      {"text list", QMetaType::QStringList},
  };
  for (const auto& c : cases) {
    project->clear();
    project->setSetting("a", 1);
    QString* text = project->pointerToExtra("SETTINGS");
    QByteArray bytes = QByteArray::fromBase64(text->toLatin1());
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_5_3);
    out << QString("b") << c.type << qint8(0) << quint32(0xFFFFFFF0u);
    *text = QString::fromLatin1(bytes.toBase64());
    EXPECT_EQ(project->getSetting("a").toInt(), 1) << c.what;
    EXPECT_FALSE(project->hasSetting("b")) << c.what;
  }
}

TEST_F(SettingsStore, SurvivesSavingAndLoading) {
  Scheme s(&o);
  project->newProject(&s);
  project->setName("S");
  project->setSetting("CtrlGraph/rows", 4);
  project->setSetting("CtrlGraph/name", QString("T(K)"));
  project->setSetting("CtrlGraph/scale", 0.125f);
  MessageCapture quiet;
  ASSERT_TRUE(project->save("s.tavlen"));
  project->clear();
  EXPECT_FALSE(project->hasSetting("CtrlGraph/rows"));
  ASSERT_TRUE(project->load("s.tavlen"));
  EXPECT_EQ(project->getSetting("CtrlGraph/rows").toInt(), 4);
  EXPECT_EQ(project->getSetting("CtrlGraph/name").toString(), "T(K)");
  EXPECT_EQ(project->getSetting("CtrlGraph/scale").toFloat(), 0.125f);
}

}  // namespace
