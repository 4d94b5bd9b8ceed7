// Generation of the keyword file "INP" from the option tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "schemesupport.h"

namespace {

class KeywordFile : public ProjectTest {
 protected:
  // The scheme of the worked first generation.
  void buildExample(Scheme& s) {
    ASSERT_TRUE(s.addSpecies("CH4"));
    ASSERT_TRUE(s.addSpecies("N2"));
    ASSERT_TRUE(s.addSpecies("O2"));
    SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
    s.addOption(o.getOption("IMPULS"), g, nullptr, true)->value = "-1";
    s.addOption(o.getOption("PCON"), g, nullptr, true)->value = "1";
    s.addOption(o.getOption("BCL_T"), g, nullptr, true)->value = "3.00E+02";
    s.addOption(s.getOption("BCL_O2"), g, nullptr, true)->value = "2.30E-01";
    s.addOption(o.getOption("TE"), g, nullptr, true)->value = "1.00E+04";
  }
  QString inp() {
    const SchemeExtra* e = project->getExtra("CUSTOM_INP");
    return e ? e->text : QStringLiteral("<none>");
  }
  using Values = QVector<QPair<QString, QString>>;
  // A project built from a scheme holding only `nodes` (name, value) in one group, plus species.
  void buildFlat(const QVector<QPair<QString, QString>>& nodes, const QStringList& species = {}) {
    Scheme s(&o);
    for (const QString& sp : species) ASSERT_TRUE(s.addSpecies(sp));
    SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
    for (const auto& n : nodes) {
      OOption* opt = s.getOption(n.first);
      ASSERT_NE(opt, nullptr) << n.first.toStdString();
      s.addOption(opt, g, nullptr, true)->value = n.second;
    }
    project->newProject(&s);
  }
  // The lines of one block of the keyword text, title and END included.
  QStringList block(const QString& title) {
    const QStringList lines = inp().split('\n');
    const int at = lines.indexOf(title);
    if (at < 0) return {};
    const int end = lines.indexOf("END", at);
    return lines.mid(at, end - at + 1);
  }
};

const QString kWorkedExample =
    QStringLiteral("OPTIONS\n") + "IMPULS -1/PCON    1/" + QString("         /").repeated(5) +
    "\nEND\n" + "GAS PHASE SPECIES\n" + "CH4     ,N2      ,O2      ," +
    QString("        ,").repeated(4) + "\nEND\n" +
    "Left boundary\n"
    "T       :  3.00E+02 \n"
    "O2      :  2.30E-01 \n"
    "END\n"
    "Right boundary\n"
    "\n"
    "END\n"
    "Conditions\n"
    "TE  =  1.00E+04 \n"
    "END\n" +
    kBanner;

TEST_F(KeywordFile, WorkedFirstGeneration) {
  Scheme s(&o);
  buildExample(s);
  SignalLog sig(project);
  project->newProject(&s);
  EXPECT_EQ(inp(), kWorkedExample);
  EXPECT_EQ(project->getExtra("CUSTOM_INP")->fileName, "INP");
  EXPECT_TRUE(project->saved);
  EXPECT_EQ(sig.names.last(), "dataUpdated");
  EXPECT_TRUE(project->hasExtra("OUTPUT_DATA"));

  // Regeneration with an unchanged tree changes nothing; a change of a value changes its line.
  project->generateFiles();
  project->generateFiles();
  EXPECT_EQ(inp(), kWorkedExample);
  project->getNode(6)->value = "2.0E-3";
  emit project->optionsChanged();
  QString changed = kWorkedExample;
  changed.replace("TE  =  1.00E+04 ", "TE  =    2.0E-3 ");
  EXPECT_EQ(inp(), changed);
}

TEST_F(KeywordFile, UserTextKeepsItsPlace) {
  Scheme s(&o);
  buildExample(s);
  project->newProject(&s);
  const QString user = "**** my own comment\nSURFACE COND\nTW   = 300.\nEND\n";
  QString* text = project->pointerToExtra("CUSTOM_INP");
  text->insert(text->indexOf("Conditions"), user);
  *text += "PHOT\nend\n";
  const QString before = *text;
  project->generateFiles();
  EXPECT_EQ(inp(), before);

  // A line of the user's own that begins with the word Conditions is taken for the block, as the
  // preprocessor takes it; what the tree does not hold of it stays in it.
  *text = "conditions of my run\nfree text\nEnd of it\n" + kWorkedExample;
  project->generateFiles();
  EXPECT_EQ(inp(), "Conditions\nTE  =  1.00E+04 \nfree text\nEND\n" + kWorkedExample);

  // A block the user removed comes back at the top.
  *text = kWorkedExample;
  text->remove("Left boundary\nT       :  3.00E+02 \nO2      :  2.30E-01 \nEND\n");
  project->generateFiles();
  EXPECT_EQ(inp(), "Left boundary\nT       :  3.00E+02 \nO2      :  2.30E-01 \nEND\n" +
                       QString(kWorkedExample).remove(
                           "Left boundary\nT       :  3.00E+02 \nO2      :  2.30E-01 \nEND\n"));

  // A title without a later END line: the block runs to the end of the text; its entries the tree
  // does not hold stay, ten columns each.
  *text = QString(kBanner) + "OPTIONS\nold entries\nno end";
  project->generateFiles();
  const int species = kWorkedExample.indexOf("GAS PHASE SPECIES");
  const int banner = kWorkedExample.indexOf("****");
  EXPECT_EQ(inp(), kWorkedExample.mid(species, banner - species) + kBanner + "OPTIONS\nIMPULS -1/PCON    1/old entries" +
                       "         no end" + QString(24, ' ') + "\nEND\n");
}

TEST_F(KeywordFile, OptionEntries) {
  buildFlat({{"IMPULS", "-1"}, {"PCON", "0"}, {"EQUI", "on"}, {"INFINITE", "1"},
             {"REGRID", "off"}, {"REFI", " 2 "}, {"SOURCE", "3"}, {"CYCLIC", "1"}, {"FUSO", "-2"},
             {"BCL_H2", "1.0"}},
            {"H2"});
  EXPECT_EQ(block("OPTIONS"),
            QStringList({"OPTIONS",
                         "IMPULS -1/EQUI     /INFINI  1/REFI    2/SOURCE  3/CYCLIC  1/FUSO   -2/",
                         "END"}));
}

TEST_F(KeywordFile, FullLinesGetNoFillers) {
  const char* names[] = {"REVSIM", "REGRID", "T_UNI", "T_IN", "T_OUT", "W_IN", "W_OUT",
                         "V_IN", "V_OUT", "G_IN", "G_OUT", "J_IN", "J_OUT", "ENERGY"};
  for (int count : {7, 14}) {
    QVector<QPair<QString, QString>> nodes;
    for (int i = 0; i < count; ++i) nodes.append(QPair<QString, QString>(names[i], "1"));
    nodes.append(QPair<QString, QString>("BCL_H2", "1.0"));
    buildFlat(nodes, {"H2"});
    const QStringList lines = block("OPTIONS");
    ASSERT_EQ(lines.size(), 2 + count / 7) << count;
    for (int l = 1; l <= count / 7; ++l) {
      EXPECT_EQ(lines.at(l).size(), 70) << count;
      EXPECT_FALSE(lines.at(l).contains("         /")) << count;
    }
  }
}

TEST_F(KeywordFile, EveryOptionOffLeavesAnEmptyOptionsBlock) {
  buildFlat({{"IMPULS", "off"}, {"BCL_H2", "1.0"}}, {"H2"});
  EXPECT_EQ(block("OPTIONS"), QStringList({"OPTIONS", "", "END"}));
}

// Real fields: the preprocessor reads a number without a decimal point with implied decimals,
// and a number must not lose its meaning by being cut to its field: one too long for it keeps as
// many digits as the field holds.
TEST_F(KeywordFile, ConditionAndBoundaryValuesKeepTheirMeaning) {
  struct Case {
    const char* option;
    const char* value;
    const char* field;  // null: the node is not written
  } cases[] = {
      {"TE", "1.00E+04", "  1.00E+04"},
      {"NT", "20", "       20."},
      {"NG", "60", "       60."},
      {"RI", "0", "        0."},
      {"RO", "-5.0000e-01", "      -0.5"},
      {"GE", "123456789012", "1.23457E11"},
      {"SIGM", "0.012345678912", "0.01234568"},
      {"SE", "1e5", "      1.e5"},
      {"ST", "-1.23456789e-100", "-1.23E-100"},
      {"SW", "2d3", "      2.d3"},
      {"WFT", "1.0D-3", "    1.0D-3"},
      {"WFP", "abcdefghijklm", "abcdefghij"},
      {"WFU", "", "          "},
      {"WFR", "on", "          "},
      {"RB", "off", nullptr},
      {"AMPL", " 1700.0 ", "    1700.0"},
  };
  QVector<QPair<QString, QString>> nodes;
  QStringList expected = {"Conditions"};
  for (const Case& c : cases) {
    nodes.append(QPair<QString, QString>(c.option, c.value));
    if (c.field) expected << QString(c.option).leftJustified(4) + "=" + c.field + " ";
  }
  expected << "END";
  nodes.append(QPair<QString, QString>("BCL_H2", "60"));
  nodes.append(QPair<QString, QString>("BCR_H2", "-5.0000e-01"));
  buildFlat(nodes, {"H2"});
  EXPECT_EQ(block("Conditions"), expected);
  EXPECT_EQ(block("Left boundary"), QStringList({"Left boundary", "H2      :       60. ", "END"}));
  EXPECT_EQ(block("Right boundary"), QStringList({"Right boundary", "H2      :      -0.5 ", "END"}));
}

TEST_F(KeywordFile, LongSpeciesNamesAreCut) {
  buildFlat({{"BCL_C12H26O12", "1.0"}, {"BCR_N2", "2.0"}}, {"N2", "C12H26O12"});
  EXPECT_EQ(block("GAS PHASE SPECIES"),
            QStringList({"GAS PHASE SPECIES",
                         "N2      ,C12H26O1," + QString("        ,").repeated(5), "END"}));
  EXPECT_EQ(block("Left boundary"),
            QStringList({"Left boundary", "C12H26O1:       1.0 ", "END"}));
}

TEST_F(KeywordFile, NothingWithoutNodesOnlyTheBannerWithoutBoundarySpecies) {
  project->clear();
  project->generateFiles();
  EXPECT_FALSE(project->hasExtra("CUSTOM_INP"));

  MessageCapture log;
  buildFlat({{"IMPULS", "-1"}, {"BCL_T", "300."}});
  EXPECT_EQ(inp(), kBanner);
  EXPECT_EQ(log.warnings(),
            QStringList({"\"No species in the boundary conditions. Must have at least one\""}));

  // A species boundary option whose species the list lacks.
  static OOption stray;
  stray.name = "BCL_XY";
  stray.configType = OOption::BoundaryLeft;
  Scheme s(&o);
  buildExample(s);
  project->newProject(&s);
  project->getNode(2)->value = "5";
  project->addOption(&stray, nullptr, project->nodes.first(), false);
  MessageCapture log2;
  project->generateFiles();
  EXPECT_EQ(log2.warnings(),
            QStringList({"Project::generateFiles(). Unexpected error: Cannot find species \"XY\" "
                         "from boundary conditions in species list."}));
  EXPECT_EQ(inp(), QString(kWorkedExample).replace("IMPULS -1/", "IMPULS  5/"));
}

TEST_F(KeywordFile, AdvancedModeProject) {
  SignalLog sig(project);
  project->newProject();
  EXPECT_TRUE(project->name.isEmpty());
  EXPECT_TRUE(project->extras.isEmpty());
  EXPECT_TRUE(project->saved);
  EXPECT_EQ(sig.names.last(), "dataUpdated");
  // One group per catalogue group, named by its text, holding every option in catalogue order.
  ASSERT_EQ(project->nodes.size(), o.groups.size());
  for (int g = 0; g < o.groups.size(); ++g) {
    const SchemeNode* group = project->nodes.at(g);
    EXPECT_EQ(group->name, o.groups.at(g).text);
    ASSERT_EQ(group->children.size(), o.groups.at(g).options.size());
    for (int i = 0; i < group->children.size(); ++i) {
      const SchemeNode* n = group->children.at(i);
      EXPECT_EQ(n->option, &o.groups[g].options[i]);
      EXPECT_EQ(n->value, n->option->defaultValue);
      EXPECT_FALSE(n->enabled);
    }
  }
  MessageCapture quiet;
  emit project->optionsChanged();
  const SchemeExtra* inpText = project->getExtra("CUSTOM_INP");
  ASSERT_NE(inpText, nullptr);
  EXPECT_TRUE(inpText->fileName.isEmpty());
  EXPECT_EQ(inpText->flags, 0);
}

// Entries whose catalogue value is not the preprocessor's: a named option is never 0 in the
// option vector, some keywords have other names, and some conditions mean "no limit" at 0.
TEST_F(KeywordFile, EntriesAsThePreprocessorReadsThem) {
  struct Case {
    const char* name;
    const char* value;
    const char* block;
    const char* entry;  // null: not written
  } cases[] = {
      {"PCON", "0", "OPTIONS", nullptr},
      {"IMPULS", "0", "OPTIONS", nullptr},
      {"T_IN", " ", "OPTIONS", nullptr},  // the blank entry "zero gradients"
      {"T_IN", "1", "OPTIONS", "T_IN    1/"},
      {"EQUI", "0", "OPTIONS", "EQUI     /"},  // "enabled"
      {"INFINITE", "-1", "OPTIONS", "INFINI  1/"},
      {"FIX", "-1", "OPTIONS", "FIX    -1/"},
      {"STOM", "3", "OPTIONS", "Mech.A  3/"},
      {"TPRO", "on", "OPTIONS", "TPRO     /"},
      {"XSTO", "0.5", "Conditions", "MSTO=       0.5 "},
      {"XSTO", "0", "Conditions", nullptr},
      {"TSTO", "0.0", "Conditions", nullptr},
      {"TSTO", "2500", "Conditions", "TSTO=     2500. "},
      {"RB", "0", "Conditions", nullptr},
      {"RTOS", "1e-3", "Conditions", nullptr},
      {"ATOS", "0", "Conditions", nullptr},
      {"NT", "0", "Conditions", "NT  =        0. "},
  };
  for (const Case& c : cases) {
    buildFlat({{c.name, c.value}, {"BCL_H2", "1.0"}}, {"H2"});
    const QStringList lines = block(c.block);
    ASSERT_GE(lines.size(), 3) << c.name << " " << c.value;
    const QStringList expected =
        c.entry == nullptr ? QStringList({c.block, "", "END"})
        : QString(c.block) == "OPTIONS"
            ? QStringList({c.block, c.entry + QString("         /").repeated(6), "END"})
            : QStringList({c.block, c.entry, "END"});
    if (c.entry == nullptr && QString(c.block) == "OPTIONS")
      EXPECT_EQ(lines.mid(1, lines.size() - 2).join(""), "") << c.name << " " << c.value;
    else
      EXPECT_EQ(lines, expected) << c.name << " " << c.value;
  }
}

// Surface conditions go to a block "SURFACE COND" in the preprocessor's layout, after an empty
// surface species list when the text holds none; the block is replaced where it stands.
TEST_F(KeywordFile, SurfaceConditionsBlock) {
  buildFlat({{"TW", "300"}, {"SITE", "2.7E-5"}, {"CWIR", "0"}, {"CATD", "1.0E-4"}, {"TE", "1.0"},
             {"BCL_H2", "1.0"}},
            {"H2"});
  const QString expected = "SURFACE SPECIES\nEND\nSURFACE COND\n"
                           "TW              300.\n"
                           "SITE          2.7E-5\n"
                           "CATD          1.0E-4\n"
                           "END\n";
  EXPECT_TRUE(inp().endsWith(QString(kBanner) + expected)) << inp().toStdString();
  EXPECT_EQ(block("Conditions"), QStringList({"Conditions", "TE  =       1.0 ", "END"}));
  // A surface species list of the user's stays before the block; a regeneration changes nothing.
  QString* text = project->pointerToExtra("CUSTOM_INP");
  text->replace("SURFACE SPECIES\nEND\n", "Surface species\nPT(S)    O(S)\nEND\n");
  const QString mine = *text;
  project->generateFiles();
  EXPECT_EQ(inp(), mine);
  project->nodes.first()->children.first()->value = "310";
  project->generateFiles();
  EXPECT_EQ(inp(), QString(mine).replace("TW              300.", "TW              310."));

  // A surface conditions block of the user's own gets the empty list before it too.
  buildFlat({{"SOLID", "1"}, {"BCL_H2", "1.0"}}, {"H2"});
  project->pointerToExtra("CUSTOM_INP")->append("SURFACE COND\nTW         300.\nEND\n");
  project->generateFiles();
  EXPECT_TRUE(inp().endsWith("SURFACE SPECIES\nEND\nSURFACE COND\nTW         300.\nEND\n")) << inp().toStdString();
}

// Settings that the programs do not take refuse the run before any program starts; what they take
// (the mechanism analysis of stored profiles) or never see (the sensitivity tolerances, which the
// keyword file leaves out) is not refused.
TEST_F(KeywordFile, RefusedSettings) {
  struct Case {
    const char* name;
    const char* value;
    bool refused;
  } cases[] = {
      {"TPRO", "on", true},     {"TPRO", "off", false},  {"RTOS", "1e-3", false},
      {"RTOS", "0", false},     {"ATOS", "1e-9", false}, {"STOM", "2", false},
      {"STOM", "1", false},     {"REDUCED", "1", true},  {"REDUCED", "2", true},
      {"REDUCED", "0", false},  {"PCON", "0", false},    {"W_IN", "3", true},
      {"W_OUT", "3", true},     {"W_IN", "1", false},    {"SOLID", "1", true},
      {"SOLID", "0", false},
  };
  for (const Case& c : cases) {
    buildFlat({{c.name, c.value}, {"BCL_H2", "1.0"}}, {"H2"});
    const QStringList refused = project->refusedSettings();
    EXPECT_EQ(refused.size(), c.refused ? 1 : 0) << c.name << " " << c.value;
    if (c.refused && !refused.isEmpty()) {
      EXPECT_TRUE(refused.first().startsWith(QString("%1 = %2: ").arg(c.name, c.value)))
          << refused.first().toStdString();
    }
  }
}

// An advanced-mode project with the catalogue's defaults and one species boundary value: nothing
// is refused but the defaults' inflow without constant pressure, the conditions that start at 0 meaning "no limit" stay out, and the surface
// conditions stand in their own block after an empty surface species list.
TEST_F(KeywordFile, AdvancedModeDefaultsReachThePreprocessor) {
  MessageCapture quiet;
  project->newProject();
  ASSERT_TRUE(project->addSpecies("H2"));
  project->addOption(project->getOption("BCL_H2"), project->nodes.first(), nullptr, false)->value = "1.0";
  emit project->optionsChanged();
  // The defaults' inflow (v 1.0 of the left state) without PCON 1: refused as the programs refuse it.
  EXPECT_EQ(project->refusedSettings(),
            QStringList({"OPTIONS NOT TAKEN TOGETHER: AN INFLOW v OF THE LEFT BOUNDARY STATE NEEDS PConst. 1 WITHOUT "
                         "Infinte AND Impulse 0 OR BELOW; GIVEN Impulse = -1, PConst. = 0; WHAT TO DO: PConst. 1 WITHOUT Infinte AND "
                         "Impulse 0 OR BELOW, OR NO v IN THE LEFT BOUNDARY STATE"}));
  const QStringList conditions = block("Conditions");
  ASSERT_GE(conditions.size(), 3);
  for (const char* name : {"TSTO", "XSTO", "MSTO", "RB  ", "RTOS", "ATOS", "TW  ", "CATL"})
    EXPECT_FALSE(conditions.join('\n').contains(QString("\n") + name)) << name;
  EXPECT_TRUE(conditions.contains("NG  =       60. ")) << conditions.join('\n').toStdString();
  const QStringList surface = block("SURFACE COND");
  ASSERT_EQ(surface.size(), 2 + 13) << surface.join('\n').toStdString();  // CWIR 0 stays out
  EXPECT_EQ(surface.at(1), "TW             300.0") << "a wall temperature above 0 K";
  EXPECT_TRUE(inp().contains("SURFACE SPECIES\nEND\nSURFACE COND\n"));
  EXPECT_EQ(block("OPTIONS").join('\n').count("/"), 7);  // IMPULS, T_IN, W_IN, PROFIL, EXTRA + fillers
}

// Combinations the solver has no equations for, and what they need instead.
TEST_F(KeywordFile, RefusedCombinations) {
  struct Case {
    Values nodes;
    int refused;
  } cases[] = {
      {{{"IMPULS", "-4"}}, 0},
      {{{"IMPULS", "-4"}, {"PCON", "1"}}, 1},
      {{{"IMPULS", "-4"}, {"PCON", "0"}}, 0},
      {{{"IMPULS", "-4"}, {"INFINITE", "-1"}, {"INNERB", "on"}}, 2},
      {{{"IMPULS", "-1"}, {"PCON", "1"}, {"INNERB", "on"}}, 0},
      {{{"SOLID", "1"}, {"TW", "300"}}, 0},
      {{{"SOLID", "1"}, {"TSTO", "3000"}, {"RTOS", "0"}}, 1},
      {{{"T_IN", "4"}}, 1},
      {{{"T_IN", "4"}, {"IMPULS", "-5"}}, 0},
      {{{"T_IN", "4"}, {"SOLID", "1"}, {"TW", "300"}}, 1},  // no wall radius
      {{{"T_IN", "4"}, {"SOLID", "1"}, {"TW", "300"}, {"RI", "1.0E-3"}, {"RO", "1.0E-2"}}, 1},  // no CWIR
      {{{"T_IN", "4"}, {"SOLID", "1"}, {"TW", "300"}, {"RI", "1.0E-3"}, {"RO", "1.0E-2"}, {"CWIR", "1.0"}}, 0},
      {{{"T_IN", "5"}, {"SOLID", "1"}, {"TW", "300"}, {"RI", "1.0E-3"}, {"RO", "1.0E-2"}, {"CWIR", "1.0"}}, 0},
      {{{"T_IN", "5"}}, 1},
      {{{"T_OUT", "4"}}, 1},
      {{{"T_OUT", "4"}, {"IMPULS", "-5"}}, 1},
      {{{"T_OUT", "4"}, {"SOLID", "1"}, {"TW", "300"}, {"RO", "1.0E-2"}, {"CWIR", "1.0"}}, 0},
      {{{"PCON", "3"}}, 1},
      {{{"PCON", "3"}, {"SOGR", "0"}}, 1},
      {{{"PCON", "3"}, {"SOGR", "-1E-4"}}, 0},
      {{{"PCON", "2"}}, 0},
  };
  for (const Case& c : cases) {
    Values nodes = c.nodes;
    nodes.append(QPair<QString, QString>("BCL_H2", "1.0"));
    buildFlat(nodes, {"H2"});
    EXPECT_EQ(project->refusedSettings().size(), c.refused) << project->refusedSettings().join("; ").toStdString();
  }
  // A surface conditions block of the user's own serves as well.
  buildFlat({{"SOLID", "1"}, {"BCL_H2", "1.0"}}, {"H2"});
  project->pointerToExtra("CUSTOM_INP")->append("SURFACE SPECIES\nEND\nSURFACE COND\nTW         300.\nEND\n");
  EXPECT_TRUE(project->refusedSettings().isEmpty());
}

// The counterflow combinations that both programs refuse, by their own rules and in their words,
// with the temperatures and the left v of the boundary blocks.
TEST_F(KeywordFile, CounterflowRefusalsOfThePrograms) {
  const Values nozzle = {{"IMPULS", "-2"}, {"INNERB", "on"}, {"V_IN", "1"}, {"BCL_H2", "1.0"}};
  const auto refused = [&](const Values& more) {
    buildFlat(nozzle + more, {"H2"});
    return project->refusedSettings().join("; ");
  };
  EXPECT_EQ(refused({{"J_OUT", "1"}}), "");
  EXPECT_EQ(refused({{"V_OUT", "1"}, {"J_OUT", "1"}}),
            "IMPULS = -2: counterflow boundary conditions v_outer 1 with J_outer 1 refused: the outer velocity and J "
            "are both given; use v_inner 1 with J_outer 1 (J as PHI of the right boundary), or v_inner 1 with v_outer "
            "1 (J found from the two velocities)");
  EXPECT_TRUE(refused({}).contains("J_outer 0 without v_outer"));
  EXPECT_TRUE(refused({{"FIX", "-1"}, {"BCL_T", "300"}, {"BCR_T", "300"}})
                  .contains("Fix -1 with both streams at one temperature"));
  // A flame held in place starts from a stored profile only.
  EXPECT_EQ(refused({{"FIX", "-1"}, {"BCL_T", "300"}, {"BCR_T", "1000"}}),
            "FIX = -1: COUNTERFLOW WITH FIX -1 NEEDS THE PROFILE OF A FLAME TO HOLD IN PLACE, NONE GIVEN: START WITHOUT "
            "FIX (J_outer 1, J AS PHI) AND RESTART THE BURNING FLAME WITH FIX");
  EXPECT_TRUE(project->refusedSettings(true).isEmpty());
}

// A refused project starts no program; the reason is the project's refusal.
TEST_F(KeywordFile, RefusedRunStartsNoProgram) {
  buildFlat({{"REDUCED", "2"}, {"BCL_H2", "1.0"}}, {"H2"});
  ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  project->clearExecutors();
  {
    MessageCapture quiet;
    ASSERT_EQ(project->addExecutor("TavInp", "/bin/true", "ABNORMAL END", ""), 0);
  }
  SignalLog sig(project);
  MessageCapture log;
  project->start();
  EXPECT_EQ(sig.count("simulationStarted"), 0);
  EXPECT_EQ(sig.count("simulationFailure"), 1);
  EXPECT_FALSE(QFile::exists("INP"));
  // What to do, in one sentence that does not contradict itself.
  const QString why =
      "The run was not started. REDUCED = 2: choose the manifold table on the page Options, below the options.";
  EXPECT_TRUE(log.warnings().contains("\"" + why + "\"")) << log.warnings().join("\n").toStdString();
  EXPECT_EQ(project->refusal, why);
  EXPECT_TRUE(project->executors.at(0).output.isEmpty()) << "no program ran";
}

// A field that holds no valid value refuses the run before anything is written, and says which
// fields and why; the refused settings come after the values are right.
TEST_F(KeywordFile, InvalidValuesRefuseTheRun) {
  buildFlat({{"REDUCED", "2"}, {"TE", "abc"}, {"BCL_T", "-5"}, {"NG", "140."}, {"BCL_H2", "1.0"}}, {"H2"});
  ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  project->clearExecutors();
  {
    MessageCapture quiet;
    ASSERT_EQ(project->addExecutor("TavInp", "/bin/true", "ABNORMAL END", ""), 0);
  }
  EXPECT_EQ(project->invalidValues(),
            QStringList({"TE = \"abc\" (\"abc\" is no number)", "BCL_T = \"-5\" (Must be greater than 0)"}));
  SignalLog sig(project);
  MessageCapture log;
  project->start();
  EXPECT_EQ(sig.count("simulationStarted"), 0);
  EXPECT_EQ(sig.count("simulationFailure"), 1);
  EXPECT_FALSE(QFile::exists("INP"));
  const QString why =
      "The run was not started: fields on the Options page hold values the keyword file cannot take:\n"
      "  TE = \"abc\" (\"abc\" is no number)\n"
      "  BCL_T = \"-5\" (Must be greater than 0)\n"
      "Correct the fields marked in red.";
  EXPECT_EQ(project->refusal, why);
  EXPECT_EQ(project->current, 0);
  EXPECT_FALSE(project->wasSimulationSuccessful());
}

}  // namespace
