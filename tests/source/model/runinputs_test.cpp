// Inputs of a run beside the option tree: the surface species list and the start coverages in
// the boundary blocks of the keyword text, found and edited as the preprocessor reads them; the
// coverages survive the regeneration of the blocks; the runs the programs can do are no longer
// refused, and those they cannot do are refused with what to give.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "model/keywordtext.h"
#include "schemesupport.h"

namespace {

using keywordtext::Side;

const char* const kInp =
    "OPTIONS\n"
    "PCon    1 w_in    3 \n"
    "END\n"
    "Surface species\n"
    "**** the platinum sites\n"
    "PT(S)    H(S)     O(S)     \n"
    "END\n"
    "SURFACE COND\n"
    "TW         700.\n"
    "END\n"
    "Left boundary\n"
    "P       :       1.0 \n"
    "PT(S)   :       1.0 \n"
    "END\n"
    "Right boundary\n"
    "P       :       1.0 \n"
    "END\n";

TEST(KeywordText, SurfaceSpeciesAsThePreprocessorFindsThem) {
  const struct {
    const char* text;
    QStringList names;
  } cases[] = {
      {kInp, {"PT(S)", "H(S)", "O(S)"}},
      {"surface species\nA(S)     B(S)     C(S)     D(S)     E(S)     F(S)     G(S)     \nH(S)\nend\n",
       {"A(S)", "B(S)", "C(S)", "D(S)", "E(S)", "F(S)", "G(S)", "H(S)"}},
      // The conditions' heading first: the preprocessor takes it for the list, and there is none.
      {"SURFACE COND\nTW 700.\nEND\nSurface species\nPT(S)\nEND\n", {}},
      {"Surface species\nPT(S)\n", {}},  // no end line: no list
      {"OPTIONS\nEND\n", {}},
      {"Surface species\r\nPT(S)    O(S)\r\nEND\r\n", {"PT(S)", "O(S)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keywordtext::surfaceSpecies(c.text), c.names) << c.text;
}

TEST(KeywordText, EntriesOfABoundaryBlock) {
  const QStringList names = keywordtext::surfaceSpecies(kInp);
  EXPECT_EQ(keywordtext::entriesFor(kInp, Side::Left, names), QStringList({"PT(S)   :       1.0 "}));
  EXPECT_TRUE(keywordtext::entriesFor(kInp, Side::Right, names).isEmpty());
  // Names are compared exactly, letter case included.
  EXPECT_TRUE(keywordtext::entriesFor(kInp, Side::Left, {"pt(s)"}).isEmpty());
  EXPECT_EQ(keywordtext::entryName("PT(S)   :       1.0 "), "PT(S)");
  EXPECT_EQ(keywordtext::entryValue("PT(S)   :       1.0 "), "1.0");
  EXPECT_EQ(keywordtext::entryLine("O(S)", "2"), "O(S)    :        2.");
  EXPECT_EQ(keywordtext::entryLine("O(S)", "1.234567890123e-5"), "O(S)    :1.23457E-5");
}

TEST(KeywordText, SettingAnEntry) {
  QString text = kInp;
  // Replaced where it stands, added before the end line, removed.
  EXPECT_TRUE(keywordtext::setEntry(text, Side::Left, "PT(S)", "0.25"));
  EXPECT_TRUE(text.contains("Left boundary\nP       :       1.0 \nPT(S)   :      0.25\nEND\n"));
  EXPECT_FALSE(keywordtext::setEntry(text, Side::Left, "PT(S)", "0.25"));
  EXPECT_TRUE(keywordtext::setEntry(text, Side::Right, "O(S)", "1"));
  EXPECT_TRUE(text.contains("Right boundary\nP       :       1.0 \nO(S)    :        1.\nEND\n"));
  EXPECT_TRUE(keywordtext::setEntry(text, Side::Left, "PT(S)", ""));
  EXPECT_TRUE(text.contains("Left boundary\nP       :       1.0 \nEND\n"));
  EXPECT_FALSE(keywordtext::setEntry(text, Side::Left, "PT(S)", " "));
  // A missing block is appended; line ends stay as they were.
  QString bare = "OPTIONS\r\nEND\r\n";
  EXPECT_TRUE(keywordtext::setEntry(bare, Side::Left, "PT(S)", "1"));
  EXPECT_EQ(bare, "OPTIONS\r\nEND\r\nLeft boundary\r\nPT(S)   :        1.\r\nEND\r\n");
  // A block without its end line gets one.
  QString open = "Right boundary\nP       :       1.0 ";
  EXPECT_TRUE(keywordtext::setEntry(open, Side::Right, "O(S)", "1"));
  EXPECT_EQ(open, "Right boundary\nP       :       1.0 \nO(S)    :        1.\nEND");
}

class RunInputs : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
    project->setName("Wall", "");
    ASSERT_TRUE(project->addSpecies("O2"));
    ASSERT_TRUE(project->addSpecies("N2"));
    SchemeNode* g = project->addGroup("G", nullptr, nullptr, true);
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"W_IN", "3"}, {"PCON", "1"}, {"TE", "1.0E-3"}}) {
      SchemeNode* n = project->addOption(o.getOption(name), g, nullptr, true);
      ASSERT_NE(n, nullptr) << name;
      n->value = value;
    }
    SchemeNode* left = project->addGroup("L", nullptr, nullptr, true);
    for (const char* s : {"BCL_O2", "BCL_N2"}) project->addOption(project->getOption(s), left, nullptr, true)->value = "1.0";
    project->addOption(o.getOption("BCL_P"), left, nullptr, true)->value = "1.0";
    project->addOption(o.getOption("BCL_T"), left, nullptr, true)->value = "700.0";
    if (!project->hasExtra("CUSTOM_INP")) project->addExtra("CUSTOM_INP", QString());
    // The thermochemical data of the platinum sites, as the wall's scheme has them.
    QFile thermo(TAVLEN_EXAMPLES_DIR "/h2-pt-wall/THERMO");
    ASSERT_TRUE(thermo.open(QIODevice::ReadOnly));
    const QString data = QString::fromLocal8Bit(thermo.readAll());
    for (SchemeExtra& x : project->extras)
      if (x.fileName == "THERMO") x.text = data;
  }
  QString inp() { return project->getExtra("CUSTOM_INP")->text; }
  void setInp(const QString& text) {
    *project->pointerToExtra("CUSTOM_INP") = text;
    project->generateFiles();
  }
  QString refused() { return project->refusedSettings().join("; "); }
};

TEST_F(RunInputs, SurfaceReactionsNeedSpeciesAndStartCoverages) {
  setInp("OPTIONS\nEND\n");
  EXPECT_TRUE(refused().startsWith("W_IN = 3: the keyword file lists no surface species")) << refused().toStdString();
  setInp(inp() + "Surface species\nPT(S)    O(S)\nEND\n");
  EXPECT_EQ(project->surfaceSpecies(), QStringList({"PT(S)", "O(S)"}));
  EXPECT_TRUE(refused().contains("give the start coverages of the surface species at the left boundary"))
      << refused().toStdString();
  // A coverage of 0 is none.
  project->setCoverage(true, "O(S)", "0");
  EXPECT_FALSE(refused().isEmpty());
  project->saved = true;
  project->setCoverage(true, "PT(S)", "1");
  EXPECT_FALSE(project->saved);
  EXPECT_TRUE(refused().isEmpty()) << refused().toStdString();
  EXPECT_EQ(project->coverage(true, "PT(S)"), "1.");
  EXPECT_TRUE(project->coverage(false, "PT(S)").isEmpty());

  // The tree's blocks are written anew at every change of an option; the coverages stay.
  emit project->optionsChanged();
  const QString text = inp();
  EXPECT_TRUE(text.contains("Left boundary\n")) << text.toStdString();
  const QStringList left = keywordtext::blockLines(text, "Left boundary");
  EXPECT_TRUE(left.contains("PT(S)   :        1.")) << left.join('|').toStdString();
  EXPECT_TRUE(left.contains("O(S)    :        0.")) << left.join('|').toStdString();
  EXPECT_TRUE(left.contains("T       :     700.0 ")) << left.join('|').toStdString();
  EXPECT_EQ(text.count("PT(S)   :"), 1);

  // The outer boundary the same way.
  SchemeNode* wout = project->addOption(o.getOption("W_OUT"), project->nodes.first(), nullptr, true);
  wout->value = "3";
  project->generateFiles();  // the text the run writes, which the checks read
  EXPECT_TRUE(refused().contains("W_OUT = 3: give the start coverages of the surface species at the right boundary"))
      << refused().toStdString();
  project->setCoverage(false, "O(S)", "1.0");
  EXPECT_TRUE(refused().isEmpty()) << refused().toStdString();
}

TEST_F(RunInputs, ReducedChemistryNeedsItsManifoldTable) {
  SchemeNode* reduced = project->addOption(o.getOption("REDUCED"), project->nodes.first(), nullptr, true);
  setInp("OPTIONS\nEND\nSurface species\nPT(S)\nEND\n");
  project->setCoverage(true, "PT(S)", "1");
  for (const char* value : {"1", "2"}) {
    reduced->value = value;
    project->generateFiles();
    EXPECT_EQ(refused(), QString("REDUCED = %1: choose the manifold table on the page Options, below the options").arg(value));
  }
  // One already in the working folder is taken.
  ASSERT_TRUE(writeAll("fort.94", ">TAB\n"));
  EXPECT_TRUE(refused().isEmpty());
  QFile::remove("fort.94");
  // A chosen table that cannot be read is named.
  project->setManifoldTable("elsewhere/table.94");
  const QString missing = QDir::current().absoluteFilePath("elsewhere/table.94");
  EXPECT_EQ(project->manifoldTable(), missing);
  EXPECT_EQ(refused(), QString("REDUCED = 2: the manifold table %1 cannot be read: choose a readable one on the page "
                               "Options, below the options")
                           .arg(missing));
  ASSERT_TRUE(QDir().mkpath("elsewhere"));
  ASSERT_TRUE(writeAll("elsewhere/table.94", ">TAB\n"));
  EXPECT_TRUE(refused().isEmpty());
  // The choice travels with the project file.
  MessageCapture quiet;
  ASSERT_TRUE(project->save("reduced.tavlen"));
  project->setManifoldTable(QString());
  EXPECT_TRUE(project->manifoldTable().isEmpty());
  ASSERT_TRUE(project->load("reduced.tavlen"));
  EXPECT_EQ(project->manifoldTable(), missing);
  // Without reduced chemistry nothing is asked for.
  project->setManifoldTable(QString());
  for (SchemeNode* n : project->nodes.first()->children)
    if (n->option && n->option->name == "REDUCED") n->value = "0";
  project->generateFiles();
  EXPECT_TRUE(refused().isEmpty()) << refused().toStdString();
}

}  // namespace
