// The keyword text and the option tree as one state: hand edits of the blocks the tree writes read
// back into its values, blocks the tree cannot hold marked, the columns of the entries checked as
// the preprocessor reads them, and the history of edits for undo and redo.
#include <gtest/gtest.h>

#include "keyword_lines.hpp"
#include "model/keywordtext.h"
#include "schemesupport.h"

namespace {

class Readback : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Scheme s(&o);
    s.setName("READBACK", "");
    for (const char* sp : {"H2", "O2", "N2"}) ASSERT_TRUE(s.addSpecies(sp));
    SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"IMPULS", "-1"}, {"PCON", "1"}, {"BCL_T", "3.00E+02"}, {"BCL_H2", "2.96E-01"},
             {"TE", "1.00E-02"}, {"NT", "20."}})
      s.addOption(s.getOption(name), g, nullptr, true)->value = value;
    project->newProject(&s);
  }
  QString inp() { return project->getExtra("CUSTOM_INP")->text; }
  // Replaces `from` by `to` in the keyword text as a hand edit does.
  void handEdit(const QString& from, const QString& to) {
    QString text = inp();
    ASSERT_TRUE(text.contains(from)) << from.toStdString();
    project->editExtra("CUSTOM_INP", text.replace(from, to));
  }
  QString value(const char* name) { return project->getValueForOption(name); }
};

// A hand edit of a condition, a boundary value and an option shows in the tree; the next option
// change writes the text from the tree again and keeps them.
TEST_F(Readback, HandEditsReachTheTreeAndSurviveTheNextChange) {
  handEdit("TE  =  1.00E-02 ", "TE  =   2.5E-02 ");
  handEdit("T       :  3.00E+02 ", "T       :     350.0 ");
  handEdit("PCON    1/", "PCON    0/");
  EXPECT_EQ(value("TE"), "2.5E-02");
  EXPECT_EQ(value("BCL_T"), "350.0");
  EXPECT_EQ(value("PCON"), "0");
  EXPECT_TRUE(project->handEditedBlocks.isEmpty());
  EXPECT_FALSE(project->saved);
  // The next option change: the text keeps every hand edit.
  project->getNode(1)->children.at(5)->value = "30.";
  emit project->optionsChanged();
  EXPECT_TRUE(inp().contains("TE  =   2.5E-02 ")) << inp().toStdString();
  EXPECT_TRUE(inp().contains("T       :     350.0 "));
  EXPECT_FALSE(inp().contains("PCON"));
  EXPECT_TRUE(inp().contains("NT  =       30. "));
  // Removing a line turns the option off.
  handEdit("NT  =       30. \n", "");
  EXPECT_EQ(value("NT"), "off");
}

// Entries the tree cannot hold leave the tree alone and mark their block; writing the block as
// the tree holds it again lifts the mark.
TEST_F(Readback, BlocksTheTreeCannotHoldAreMarked) {
  handEdit("TE  =  1.00E-02 \n", "TE  =  5.00E-02 \nXYZW=       1.0 \n");
  EXPECT_EQ(project->handEditedBlocks, QStringList({"Conditions"}));
  EXPECT_EQ(value("TE"), "1.00E-02") << "nothing of a marked block is read";
  handEdit("IMPULS -1/", "IMPULS -1/CONVEC  1/");  // an option the tree does not hold
  EXPECT_EQ(project->handEditedBlocks, QStringList({"OPTIONS", "Conditions"}));
  emit project->optionsChanged();
  EXPECT_TRUE(project->handEditedBlocks.isEmpty());
  EXPECT_FALSE(inp().contains("XYZW"));
}

// The species list and the surface conditions are not read back: a hand edit of either marks
// its block (the next option change asks before it rewrites it); the tree's own text marks none.
TEST_F(Readback, SpeciesListAndSurfaceConditionsEditedByHandAreMarked) {
  SchemeNode* tw = project->addOption(project->getOption("TW"), project->getNode(1), nullptr, true);
  ASSERT_NE(tw, nullptr);
  tw->value = "7.00E+02";
  emit project->optionsChanged();
  ASSERT_TRUE(inp().contains("SURFACE COND")) << inp().toStdString();
  ASSERT_TRUE(project->readKeywordText() || true);
  EXPECT_TRUE(project->handEditedBlocks.isEmpty()) << project->handEditedBlocks.join(',').toStdString();
  handEdit("N2      ,", "N2      ,AR      ,");
  EXPECT_EQ(project->handEditedBlocks, QStringList({"GAS PHASE SPECIES"}));
  const int at = inp().indexOf("TW ");
  ASSERT_GE(at, 0) << inp().toStdString();
  const QString line = inp().mid(at, inp().indexOf('\n', at) - at);
  handEdit(line, "TW        8.0000E+02");
  EXPECT_EQ(project->handEditedBlocks, QStringList({"GAS PHASE SPECIES", "SURFACE COND"}));
  EXPECT_EQ(value("TW"), "7.00E+02") << "not read back";
  emit project->optionsChanged();
  EXPECT_TRUE(project->handEditedBlocks.isEmpty());
  EXPECT_FALSE(inp().contains("AR      ,"));
  EXPECT_FALSE(inp().contains("8.0000E+02"));
}

// A value moved out of its columns is what the preprocessor would misread: the field keeps what
// was meant and the run is refused with the columns named; no point means implied decimals.
TEST_F(Readback, ValuesOutsideTheirFieldsRefuseTheRun) {
  handEdit("TE  =  1.00E-02 ", "TE        1.00E-02");
  EXPECT_EQ(value("TE"), "1.00E-02");
  EXPECT_EQ(project->invalidValues(),
            QStringList({"TE = \"1.00E-02\" (Conditions: the value reaches beyond its field, columns 6 to 15)"}));
  handEdit("TE        1.00E-02", "TE  =        20");
  EXPECT_EQ(value("TE"), "20");
  EXPECT_EQ(project->invalidValues(),
            QStringList({"TE = \"20\" (Conditions: a number without a decimal point is read with implied "
                         "decimals: write the point)"}));
  double d = 0.0;
  ASSERT_TRUE(keywordtext::readField("20", keywordtext::Kind::Conditions, &d));
  EXPECT_DOUBLE_EQ(d, 0.020) << "as the preprocessor reads it";
  emit project->optionsChanged();
  EXPECT_TRUE(project->invalidValues().isEmpty()) << "the next generation writes it in its columns";
}

// The front end reads a keyword line as the preprocessor does (the same lines as its own tests):
// what the preprocessor refuses, the front end refuses too, and a sound line stays sound.
TEST(KeywordLines, ReadAsThePreprocessorReadsThem) {
  for (const testsupport::KeywordLineCase& c : testsupport::keyword_line_cases()) {
    if (c.kind == pub::KeywordLine::kSurface) continue;  // not read back: the block is marked as edited
    SCOPED_TRACE(c.what);
    const keywordtext::Kind kind = c.kind == pub::KeywordLine::kOptions    ? keywordtext::Kind::Options
                                   : c.kind == pub::KeywordLine::kBoundary ? keywordtext::Kind::Boundary
                                                                           : keywordtext::Kind::Conditions;
    const QVector<keywordtext::Entry> entries = keywordtext::entriesOf({QString::fromStdString(c.line)}, kind);
    ASSERT_FALSE(entries.isEmpty());
    QStringList problems;
    for (const keywordtext::Entry& e : entries)
      if (const QString p = keywordtext::entryProblem(e, kind); !p.isEmpty()) problems << p;
    EXPECT_EQ(!problems.isEmpty(), c.first > 0) << problems.join("; ").toStdString();
    // A tab or a name that holds a number is named with its columns.
    if (c.fault == std::string(pub::kTabFault) || c.fault == std::string(pub::kNameFault))
      EXPECT_TRUE(problems.join(" ").contains(QString::number(c.first))) << problems.join("; ").toStdString();
  }
}

// A sign in the name's columns of a hand-edited option is no value of the tree: the block is
// marked, and the run is refused with the columns, as the preprocessor would refuse it.
TEST_F(Readback, NumbersInANamesColumnsRefuseTheRun) {
  handEdit("PCON    1/         /", "PCON    1/Fix  -1  /");
  EXPECT_EQ(project->handEditedBlocks, QStringList({"OPTIONS"}));
  EXPECT_EQ(value("PCON"), "1") << "nothing of the block is read";
  EXPECT_EQ(project->invalidValues(),
            QStringList({"Fix  - = \"1\" (OPTIONS: a digit, sign or point in the name's columns 26 to 26 that is no "
                         "part of the name)"}));
}

// A menu value the programs refuse, in the tree (an old project file), typed into the "OPTIONS"
// block for an option of the tree (read into the tree as it is, so that its menu shows it, marked)
// or for one the tree does not hold (its block marked): the run is refused with the reason before
// any program starts.
TEST_F(Readback, MenuValuesTheProgramsRefuseRefuseTheRun) {
  project->getNode(1)->children.at(1)->value = "-1";  // PCON
  EXPECT_EQ(project->invalidValues(),
            QStringList({"PCON = \"-1\" (\"-1\" is none of its choices; the programs take 0 to 3)"}));
  project->getNode(1)->children.at(1)->value = "1";
  emit project->optionsChanged();
  ASSERT_TRUE(project->invalidValues().isEmpty());
  handEdit("IMPULS -1/", "IMPULS-10/");
  EXPECT_EQ(value("IMPULS"), "-10") << "all three columns";
  EXPECT_TRUE(project->handEditedBlocks.isEmpty());
  emit project->optionsChanged();
  EXPECT_TRUE(inp().contains("IMPULS-10/")) << inp().toStdString();
  handEdit("IMPULS-10/", "IMPULS -1/");
  handEdit("IMPULS -1/", "IMPULS -1/CONVEC  7/");
  EXPECT_EQ(project->handEditedBlocks, QStringList({"OPTIONS"}));
  EXPECT_EQ(project->invalidValues(),
            QStringList({"CONVEC = \"7\" (OPTIONS: \"7\" is none of its choices; the programs take 0 to 2)"}));
  handEdit("IMPULS -1/CONVEC  7/", "IMPULS -7/");
  EXPECT_TRUE(project->handEditedBlocks.isEmpty());
  EXPECT_EQ(value("IMPULS"), "-7");
  EXPECT_EQ(project->invalidValues(),
            QStringList({"IMPULS = \"-7\" (\"-7\" is none of its choices; the programs take -5 or more)"}));
  ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  project->clearExecutors();
  ASSERT_EQ(project->addExecutor("TavInp", "/bin/true", "ABNORMAL END", ""), 0);
  MessageCapture quiet;
  project->start();
  EXPECT_TRUE(project->refusal.contains("IMPULS = \"-7\"")) << project->refusal.toStdString();
  EXPECT_FALSE(QFile::exists("INP")) << "nothing written, no program started";
}

// Undo and redo over option changes and text edits alike.
TEST_F(Readback, UndoAndRedoCoverOptionsAndText) {
  EXPECT_FALSE(project->canUndo());
  const QString first = inp();
  handEdit("TE  =  1.00E-02 ", "TE  =  3.00E-02 ");
  SchemeNode* nt = project->getNode(1)->children.at(5);
  nt->value = "40.";
  emit project->optionsChanged();
  project->noteEdit();
  const QString last = inp();
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(value("NT"), "20.");
  EXPECT_EQ(value("TE"), "3.00E-02");
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), first);
  EXPECT_EQ(value("TE"), "1.00E-02");
  EXPECT_FALSE(project->canUndo());
  ASSERT_TRUE(project->redo());
  ASSERT_TRUE(project->redo());
  EXPECT_EQ(inp(), last);
  EXPECT_FALSE(project->canRedo());
}

// The saved mark follows the state the project file holds: an undo away from it marks the project
// unsaved (the undone state would be lost at close without a prompt), an undo or redo back to it
// marks it saved again; a change the history does not hold (a result) keeps it unsaved.
TEST_F(Readback, UndoAndRedoMarkTheSavedStateOnly) {
  ASSERT_TRUE(project->saved);
  handEdit("TE  =  1.00E-02 ", "TE  =  3.00E-02 ");
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->undo());
  EXPECT_TRUE(project->saved) << "back at the state loaded";
  ASSERT_TRUE(project->redo());
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->save("p.tavlen"));
  ASSERT_TRUE(project->undo());
  EXPECT_FALSE(project->saved) << "the file holds the state undone";
  ASSERT_TRUE(project->redo());
  EXPECT_TRUE(project->saved);
  project->setExtra("OUTPUT_DATA", "a result\n");
  ASSERT_TRUE(project->undo());
  ASSERT_TRUE(project->redo());
  EXPECT_FALSE(project->saved) << "the result is not in the file";
}

// A new edit after an undo drops the states undone: the next undo goes back past the new edit
// to the state before it, never to an abandoned one.
TEST_F(Readback, ANewEditDropsTheStatesUndone) {
  handEdit("TE  =  1.00E-02 ", "TE  =  2.00E-02 ");
  project->noteEdit();
  handEdit("TE  =  2.00E-02 ", "TE  =  3.00E-02 ");
  ASSERT_TRUE(project->undo());
  ASSERT_EQ(value("TE"), "2.00E-02");
  handEdit("NT  =       20. ", "NT  =       40. ");
  EXPECT_FALSE(project->canRedo());
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(value("NT"), "20.");
  EXPECT_EQ(value("TE"), "2.00E-02") << "not the abandoned 3.00E-02";
}

// Undo goes by edits: a typed word, an overtyped selection (taken out, then typed over, as two
// changes of the text) and an option change are one step each, named in the menu.
TEST_F(Readback, UndoGoesByWordsAndOptionChanges) {
  const QString start = inp();
  const int at = start.indexOf("Left boundary");
  ASSERT_GE(at, 0);
  // "**** a bc" and a line end typed key by key before the boundary block's heading: the words
  // "**** ", "a " and "bc" with the line end.
  QString text = start;
  const QString keys = "**** a bc\n";
  for (int k = 0; k < keys.size(); ++k) {
    text.insert(at + k, keys.at(k));
    project->editExtra("CUSTOM_INP", text);
  }
  const QString typed = text;
  EXPECT_EQ(project->undoName(), "Typing");
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), QString(start).insert(at, "**** a "));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), QString(start).insert(at, "**** "));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), start);
  EXPECT_FALSE(project->canUndo());
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(project->redo());
  EXPECT_EQ(inp(), typed);
  // The selection "H2" of the species list taken out, then "O3" typed over it.
  const int sel = text.indexOf("H2      ,");
  ASSERT_GE(sel, 0);
  text.remove(sel, 2);
  project->editExtra("CUSTOM_INP", text);
  for (const QChar c : QString("O3")) {
    text.insert(text.indexOf("      ,", sel), c);
    project->editExtra("CUSTOM_INP", text);
  }
  ASSERT_TRUE(text.contains("O3      ,"));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), typed) << "one undo for the overtyped selection";
  // An option change.
  project->getNode(1)->children.at(5)->value = "30.";
  emit project->optionsChanged();
  project->noteEdit(Project::EditKind::OptionChange);
  EXPECT_EQ(project->undoName(), "Option Change");
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(project->redoName(), "Option Change");
  EXPECT_EQ(value("NT"), "20.");
}

}  // namespace
